// One row of the "Let's catch up!" window: an overdue item of a course, with
// its header band, its description and its task checklist underneath. The
// row draws header and description into a surface of its own; the list
// places it, lays it out and draws its surface into the scrolling panel.
#include <algorithm>
#include <cmath>
#include <string>

#include "app/core/Calls.h"
#include "app/core/DirectCalls.h"
#include "app/core/DirectDrawState.h"
#include "app/core/Scripts.h"

using namespace tovarin::rt;

namespace {

// These are object indices: Create_0 makes an instance of 17 as the row's checklist, and
// instance_find looks up 63 as the panel the rows scroll in.
constexpr int kChecklist = 17, kScrollable = 63;
constexpr int kDueDateSprite = 11;
// Destroy_0 gives this to Number as the fallback. Being negative, it fails the >= 0 test there, so
// nothing is destroyed.
constexpr double kNoone = -4;

ZVRValue Var(CInstance* self, const char* name) { return InstanceVariable(Me(self), name); }
double NumVar(CInstance* self, const char* name) { return Number(Var(self, name)); }
double G(const char* name) { return Number(Global(name)); }

// All edges are inclusive: x = 10 with w = 5 holds 10 through 15. The default box holds only the
// point (0, 0).
struct Box {
    double x = 0, y = 0, w = 0, h = 0;
    bool Holds(double px, double py) const { return x <= px && px <= x + w && y <= py && py <= y + h; }
};

Box PanelBox() {
    const ZVRValue panel = Call(g_Func_instance_find, {Num(kScrollable), Num(0)});
    if (!InstanceOf(panel)) return {};
    return {Number(InstanceVariable(panel, "x")), Number(InstanceVariable(panel, "y")),
            Number(InstanceVariable(panel, "w")), Number(InstanceVariable(panel, "h"))};
}

// The mouse over the row where the panel shows it.
bool OverPanel(CInstance* self) {
    const double mx = Number(BuiltinVariable("mouse_x"_held, self)), my = Number(BuiltinVariable("mouse_y"_held, self));
    const Box row{NumVar(self, "x"), NumVar(self, "y"), NumVar(self, "w"), NumVar(self, "h")};
    // Both tests are needed because a row scrolled partly out of the panel still has its full box
    // in the room, and its hidden part must not react to the mouse.
    return row.Holds(mx, my) && PanelBox().Holds(mx, my);
}

// The description has something to show: not nothing, and not one empty line.
bool HasLines(const ZVRValue& line) {
    // Each line is itself an array with its text at index 0. Only a single empty line counts as
    // nothing; two empty lines still count as content.
    const int count = Length(line);
    if (count == 0) return false;
    return !(count == 1 && TextOf(Element(Element(line, 0), 0)).empty());
}

ZVRValue ContentRow(CInstance* self) {
    const ZVRValue course = Var(self, "course");
    if (!InstanceOf(course)) return ZVRValue{};
    return Element(InstanceVariable(course, "course_content"), int(NumVar(self, "course_item")));
}

// The -1 fallback matches the value Redraw tests for, so a column without a number is treated as
// not set.
double ContentColumn(CInstance* self, int column) { return Number(Element(ContentRow(self), column), -1); }

ZVRValue CourseColour(CInstance* self) {
    const ZVRValue course = Var(self, "course");
    return InstanceOf(course) ? InstanceVariable(course, "color") : Num(0);
}

// The checklist under the header and, when there is one, the description.
void PlaceChecklist(CInstance* self) {
    // Runs both from user event 0 and from inside Redraw. It works in room coordinates, unlike the
    // drawing code, because the checklist is an instance of its own.
    const ZVRValue checklist = Var(self, "tasks_id");
    CInstance* target = InstanceOf(checklist);
    if (!target) return;
    // With y = 100, height_mid = 40 and three description lines of 20 each, the checklist starts
    // at 145 + 60 = 205.
    double y = std::floor(NumVar(self, "y") + G("height_mid") + 5);
    if (!TextOf(Var(self, "description")).empty())
        y += Number(RunScript(ktl_Script_sc_array_length, self, {Var(self, "line")})) * G("event_height_max");
    SetInstanceVariable(checklist, "x", Num(NumVar(self, "x") + 5));
    SetInstanceVariable(checklist, "y", Num(y));
    SetInstanceVariable(checklist, "w", Num(NumVar(self, "w") - 10));
    // The events run with the checklist as self and come after x, y and w are set, so they work
    // from the new place and width.
    Call(g_Func_event_user, {Num(2)}, target);
    Call(g_Func_event_user, {Num(1)}, target);
    SetInstanceVariable(checklist, "update", ZVRValue::Bool(true));
}

// Everything drawn here uses coordinates relative to the row's top left corner; only the mouse
// tests use room coordinates. The surface must exist, which Draw_72 sees to before calling.
void Redraw(CInstance* self, bool over) {
    const double w = NumVar(self, "w"), h = NumVar(self, "h"), mid = G("height_mid");
    const ZVRValue colour = CourseColour(self);
    const ZVRValue textColour = RunScript(ktl_Script_sc_text_color, self, {colour});
    Call(g_Func_surface_set_target, {Var(self, "surface")}, self);
    Call(g_Func_draw_clear, {Global("primary"_held)}, self);
    // Cleared before the later scripts and the checklist's events run, so a request one of them
    // makes for this row survives until the next Draw Begin.
    Set(self, "update", ZVRValue::Bool(false));

    const ZVRValue darker = RunScript(ktl_Script_sc_color_selected_darker, self, {colour});
    Call(g_Func_draw_set_colour, {over ? darker : colour}, self);
    Call(g_Func_draw_rectangle, {Num(1), Num(1), Num(w - 1), Num(mid - 1), ZVRValue::Bool(false)}, self);
    Call(g_Func_draw_set_colour, {Global("primary_inverse"_held)}, self);
    // The last argument true draws an outline instead of a fill. Coming after the band, the frame
    // stays visible on top of it.
    Call(g_Func_draw_rectangle, {Num(1), Num(1), Num(w - 2), Num(h - 2), ZVRValue::Bool(true)}, self);

    Call(g_Func_draw_set_colour, {textColour}, self);
    // Middle alignment makes mid / 2 the vertical centre of the title. It is set back to top
    // alignment before the description, whose position is its upper edge.
    Call(g_Func_draw_set_valign, {Num(1)}, self);
    Call(g_Func_draw_set_halign, {Num(0)}, self);
    SetDrawFont(Global("font_main"_held), self);
    Call(g_Func_draw_text, {Num(5), Num(mid / 2), Var(self, "title")}, self);

    if (ContentColumn(self, 3) != -1) {
        // The highlight follows the square that is drawn: the row's top
        // right corner, in room coordinates.
        const double mx = Number(BuiltinVariable("mouse_x"_held, self)),
                     my = Number(BuiltinVariable("mouse_y"_held, self));
        // With x = 100, w = 300 and mid = 40 this spans 360 to 400 in the room, which is 260 to
        // 300 on the surface.
        const Box corner{NumVar(self, "x") + w - mid, NumVar(self, "y"), mid, mid};
        if (corner.Holds(mx, my)) {
            // A quarter of the way towards the darker shade, so the square still stands out from
            // the band, which takes the full darker shade while the row is hovered.
            Call(g_Func_draw_set_colour, {Call(g_Func_merge_colour, {colour, darker, Num(0.25)})}, self);
            Call(g_Func_draw_rectangle, {Num(w - mid), Num(1), Num(w - 1), Num(mid - 1), ZVRValue::Bool(false)}, self);
        }
        const double side = mid - 4;
        // Sub-image -1 means the instance's current frame. With mid = 40 the icon is 36 wide and
        // runs from w - 39 to w - 3, inside the band.
        Call(g_Func_draw_sprite_stretched_ext,
             {Num(kDueDateSprite), Num(-1), Num(w - mid + 1), Num(2), Num(side), Num(side), textColour, Num(1)}, self);
    }

    Call(g_Func_draw_set_valign, {Num(0)}, self);
    Call(g_Func_draw_set_colour, {Global("primary_inverse"_held)}, self);
    // The wrap width leaves 5 pixels on either side. It runs before PlaceChecklist and HasLines
    // because both read `line`.
    RunScript(ktl_Script_sc_text_multiline, self, {Var(self, "description"), Num(w - 10), ZVRValue::Bool(true)});
    PlaceChecklist(self);
    if (HasLines(Var(self, "line"))) {
        double top = mid + 5;
        if (ContentColumn(self, 9) != -1) top += G("event_height_max");
        // The checklist stays where the layout put it: the list leaves room
        // for one placement only.
        RunScript(ktl_Script_sc_draw_text_links, self,
                  {Num(5), Num(std::floor(top)), Var(self, "line"), Var(self, "line_links"), Var(self, "x"),
                   Var(self, "y"), Global("blue"_held), ZVRValue::Bool(false), ZVRValue::Bool(true)});
    }
    // Done after PlaceChecklist, so the bar follows the checklist's position as its events left it
    // and sits at its right edge.
    const ZVRValue checklist = Var(self, "tasks_id");
    if (InstanceOf(checklist)) {
        const ZVRValue bar = InstanceVariable(checklist, "scrollbar_id");
        if (InstanceOf(bar)) {
            SetInstanceVariable(
                bar, "x", Num(Number(InstanceVariable(checklist, "x")) + Number(InstanceVariable(checklist, "w"))));
            SetInstanceVariable(bar, "y", InstanceVariable(checklist, "y"));
        }
    }
    // Cleared only after drawing: when the mouse leaves, the flag is still set for one more
    // redraw, which removes the highlight, and then the row goes idle.
    if (!OverPanel(self)) Set(self, "mouse_hover", ZVRValue::Bool(false));
    // No path may leave between setting the target and this call, or later drawing would land on
    // this row's surface.
    Call(g_Func_surface_reset_target, {}, self);
}

}  // namespace

ZVRValue& ktl_Object_ob_get_back_on_track_course_event_Create_0(CInstance* self, CInstance*, ZVRValue& result, int,
                                                                ZVRValue**) {
    // A one-pixel placeholder; Draw_72 brings it to the row's size once w and h are known.
    Set(self, "surface", Call(g_Func_surface_create, {Num(1), Num(1)}, self));
    Set(self, "start_date", Num(-1));
    Set(self, "ideal_date", Num(-1));
    Set(self, "time_weight", Num(0));
    Set(self, "time_array", Num(0));
    Set(self, "title", Text(""));
    Set(self, "description", Text(""));
    Set(self, "status", Num(0));
    Set(self, "note", Text("Nothing to comment"));
    Set(self, "mouse_hover", ZVRValue::Bool(false));
    Set(self, "indent", Num(10));
    for (const char* name : {"mouse_x_start", "mouse_y_start", "draw_x", "draw_y", "draw_h", "draw_t"})
        Set(self, name, Num(0));
    const ZVRValue panel = Call(g_Func_instance_find, {Num(kScrollable), Num(0)});
    Set(self, "w", InstanceOf(panel) ? InstanceVariable(panel, "w") : Num(0));
    Set(self, "h", Num(200));
    Set(self, "h_old", Num(200));
    Set(self, "course", Num(-1));
    Set(self, "course_item", Num(-1));
    Set(self, "depth_start", BuiltinVariable("depth"_held, self));
    Set(self, "draw_order", Num(-1));
    Set(self, "line", Array({}));
    // Makes the first Draw Begin paint the row even when the mouse is elsewhere.
    Set(self, "update", ZVRValue::Bool(true));
    Set(self, "change", ZVRValue::Bool(false));
    // The row owns this instance: tasks_id keeps its id for placing it and for Destroy_0, while
    // day_course_event_id lets the checklist find its row.
    const ZVRValue checklist =
        Call(g_Func_instance_create_layer,
             {BuiltinVariable("x"_held, self), BuiltinVariable("y"_held, self), Text("la_10"), Num(kChecklist)}, self);
    SetInstanceVariable(checklist, "day_course_event_id", Me(self));
    SetInstanceVariable(checklist, "h_max", BuiltinVariable("infinity"_held, self));
    Set(self, "tasks_id", checklist);
    return result;
}

ZVRValue& ktl_Object_ob_get_back_on_track_course_event_Destroy_0(CInstance* self, CInstance*, ZVRValue& result, int,
                                                                 ZVRValue**) {
    // A row destroyed while `change` is set leaves its course and item index in this global.
    // HandOverDrag in sc_ai_add_course_events matches the pair, sets `change` on the new object
    // and empties the global.
    if (Truthy(Var(self, "change"))) SetGlobal("course_drag", Array({Var(self, "course"), Var(self, "course_item")}));
    const ZVRValue surface = Var(self, "surface");
    // Surfaces are volatile and may already be gone, hence the check before freeing.
    if (SurfaceExists(surface)) Call(g_Func_surface_free, {surface}, self);
    const ZVRValue checklist = Var(self, "tasks_id");
    if (Number(checklist, kNoone) >= 0) Call(g_Func_instance_destroy, {checklist}, self);
    return result;
}

// User event 0: the checklist's place under the header and description.
ZVRValue& ktl_Object_ob_get_back_on_track_course_event_Other_10(CInstance* self, CInstance*, ZVRValue& result, int,
                                                                ZVRValue**) {
    PlaceChecklist(self);
    return result;
}

// Draw Begin: the row's own picture, redrawn when asked to or while hovered.
ZVRValue& ktl_Object_ob_get_back_on_track_course_event_Draw_72(CInstance* self, CInstance*, ZVRValue& result, int,
                                                               ZVRValue**) {
    const double w = NumVar(self, "w"), h = NumVar(self, "h");
    const ZVRValue surface = Var(self, "surface");
    if (SurfaceExists(surface)) {
        // Surface sizes are whole numbers while w and h may be fractional: 300.6 is compared as
        // 300, so a fraction alone doesn't cause a resize on each draw.
        if (SurfaceWidth(surface) != std::floor(w) || SurfaceHeight(surface) != std::floor(h)) {
            // A surface needs a size of at least one pixel.
            Call(g_Func_surface_resize, {surface, Num(std::max(1.0, w)), Num(std::max(1.0, h))}, self);
            Set(self, "update", ZVRValue::Bool(true));
        }
    } else {
        // The extra pixel makes the size check above fail on the next Draw Begin: for w = 300 the
        // surface is 301 wide, so it is resized and painted once more.
        Set(self, "surface", Call(g_Func_surface_create, {Num(std::max(1.0, w + 1)), Num(std::max(1.0, h + 1))}, self));
        Set(self, "update", ZVRValue::Bool(true));
    }
    const bool over = OverPanel(self);
    // Only ever set here; Redraw clears it, which is what guarantees the final repaint after the
    // mouse has left.
    if (over) Set(self, "mouse_hover", ZVRValue::Bool(true));
    const ZVRValue panel = Call(g_Func_instance_find, {Num(kScrollable), Num(0)});
    // An update of the panel spreads to its rows, so they repaint along with it.
    if (InstanceOf(panel) && Truthy(InstanceVariable(panel, "update"))) Set(self, "update", ZVRValue::Bool(true));
    // An idle row stops here and keeps the picture already on its surface.
    if (!Truthy(Var(self, "mouse_hover")) && !Truthy(Var(self, "update"))) return result;
    Redraw(self, over);
    return result;
}

// The course editor's list, painted into its own surface in Draw Begin
// (rows with their headers, grips, names, expand buttons, due-date icons,
// the detail areas' hints and "Delete item", the drag ghost) and put on
// the screen with its outline in Draw End. The row widgets paint
// themselves into the same surface in between.
//
// Invariants: the surface exists and is floor(`w`) x floor(`h`) after
// Draw Begin; it is repainted only on `update`, while a row is dragged or
// while the pointer is over the expand buttons' column; a scroll offset
// past the list's end is corrected after the frame that showed it, and a
// list that fits sits at offset 0; the ghost stays between a tenth of a
// header above the view and one header above its bottom.
#include <algorithm>
#include <cmath>
#include <string>

#include "app/core/AppIndices.h"
#include "app/core/BuiltinCodes.h"
#include "app/core/Calls.h"
#include "app/core/DirectCalls.h"
#include "app/core/DirectDrawState.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "app/courseeditor/CourseEditor.h"
#include "app/ui/Controls.h"

using namespace tovarin::rt;
using namespace tovarin::courseeditor;

namespace {

constexpr double kGrey = 8421504, kWhite = 16777215, kRed = 255;
// The ghost is painted at 40% opacity and may rise at most a tenth of a header above the view.
constexpr double kGhostAlpha = 0.4;
constexpr double kGhostRise = 0.1;
// kDeleteMargin and kDeleteItem are repeated in EditorGestures.cpp, where the click is tested;
// change both together, or the lit area and the clickable area part.
constexpr double kTextInset = 5, kHintGap = 10, kDeleteMargin = 10;
constexpr double kGripHalf = 10, kGripLow = 3, kGripHigh = 5;
constexpr const char* kDeleteItem = "Delete item";

ZVRValue Bool(bool b) { return ZVRValue::Bool(b); }
double G(const char* name) { return Number(Global(name)); }

// One Draw Begin's snapshot of the editor's geometry and the pointer. x, y, mx and my are room
// positions, while the drawing calls take surface positions with the editor's corner at (0, 0), so
// hit tests add x and y and drawing does not.
struct Painter {
    CInstance* self;
    double x, y, w, h, iw, ih, mx, my;

    void Colour(double c) const { Call(g_Func_draw_set_colour, {Num(c)}, self); }
    void Alpha(double a) const { Call(g_Func_draw_set_alpha, {Num(a)}, self); }
    void Rect(double x1, double y1, double x2, double y2, bool outline) const {
        Call(g_Func_draw_rectangle, {Num(x1), Num(y1), Num(x2), Num(y2), Bool(outline)}, self);
    }
    void Line(double x1, double y1, double x2, double y2) const {
        Call(g_Func_draw_line, {Num(x1), Num(y1), Num(x2), Num(y2)}, self);
    }
    // Inside Painter this name hides the free Text that makes a string value.
    void Text(double tx, double ty, const ZVRValue& text) const {
        Call(g_Func_draw_text, {Num(tx), Num(ty), text}, self);
    }
    void Align(double hAlign, double vAlign) const {
        Call(g_Func_draw_set_halign, {Num(hAlign)}, self);
        Call(g_Func_draw_set_valign, {Num(vAlign)}, self);
    }
    double Mix(double a, double b, double t) const {
        return Number(Call(g_Func_merge_colour, {Num(a), Num(b), Num(t)}, self));
    }
    double TextColour(double background) const {
        return Number(RunScript(ktl_Script_sc_text_color, self, {Num(background)}));
    }
    // The expand button's triangle around (cx, cy): down when collapsed.
    void Triangle(double cx, double cy, bool open) const {
        // The triangle is 2s wide and 2s high: with event_height_max 40, s is 10, and a collapsed
        // row has its base at cy - 10 and its tip at cy + 10.
        const double s = G("event_height_max") / 4;
        const double base = open ? cy + s : cy - s, tip = open ? cy - s : cy + s;
        Call(g_Func_draw_triangle, {Num(cx - s), Num(base), Num(cx + s), Num(base), Num(cx), Num(tip), Bool(false)},
             self);
    }
    void Grip(double top, bool floored) const {
        for (double lift : {kGripLow, kGripHigh}) {
            const double gy = floored ? std::floor(top + ih - lift) : top + ih - lift;
            Line(iw / 2 - kGripHalf, gy, iw / 2 + kGripHalf, gy);
        }
    }
};

void DrawEmptyHint(const Painter& p) {
    const std::string course = TextOf(Call(g_Func_string_lower, {Global("terminology_course"_held)}, p.self));
    p.Align(kAlignCentre, kAlignMiddle);
    p.Colour(G("primary_inverse"));
    const std::string hint = "Get started by adding events to your " + course +
                             " manually below or use the Generate/Import tabs in the top right to auto generate your " +
                             course;
    Call(g_Func_draw_text_ext,
         {Num(std::floor(p.w / 2)), Num(std::floor(p.h / 2)), Text(hint), Num(-1), Num(p.w - kHintGap)}, p.self);
    p.Align(kAlignLeft, kAlignTop);
}

void DrawRow(const Painter& p, int i, double t, const ZVRValue& row, double d, bool selected) {
    const bool open = d != 0;
    const double accent = G("accent"), primary = G("primary"), alpha = G("alpha_highlight");
    const double e = G("event_height_max");
    // The outline spans header and detail area and is drawn first, so the header's fill then
    // covers its upper part.
    p.Colour(kGrey);
    p.Rect(0, std::floor(t), p.iw, std::floor(t + p.ih + d), true);
    // The dragged row keeps its place as an outline without fill, grip or name; the ghost carries
    // those.
    if (FlagField(p.self, "dragging") && selected) {
        p.Line(0, t + p.ih, p.iw, t + p.ih);
    } else {
        // Four base colours: an open row is the accent, a quarter towards white unless selected; a
        // closed one is the accent half towards white when selected, else the primary tinted by
        // alpha_highlight.
        double header = open ? (selected ? accent : p.Mix(accent, kWhite, 0.25))
                             : (selected ? p.Mix(accent, kWhite, 0.5) : p.Mix(primary, accent, alpha));
        // The hover area is cut to the view, so a header half scrolled out does not light up from
        // outside the editor. With y 100, t -10 and a header of 30, the header spans 90 to 120 but
        // lights only from 100.
        if (p.mx >= p.x && p.mx <= p.x + p.iw && p.my >= std::max(p.y, p.y + t) &&
            p.my <= std::min(p.y + p.h, p.y + t + p.ih))
            header = p.Mix(header, accent, alpha);
        p.Colour(header);
        p.Rect(0, t, p.iw, t + p.ih, false);
        p.Colour(kGrey);
        p.Grip(t, true);
    }
    // Chosen by the open state alone, so name, triangle and icon keep their colour when the header
    // is tinted by selection or hover.
    const double textColour = p.TextColour(open ? accent : p.Mix(primary, accent, alpha));
    if (!(FlagField(p.self, "dragging") && selected)) {
        p.Colour(textColour);
        p.Text(kTextInset, std::floor(t + p.ih / 2), Element(row, kName));
    }
    // Expand button, lit under the pointer, and the due-date icon.
    if (p.mx >= p.x + p.iw - p.ih && p.mx <= p.x + p.w && p.my >= p.y + t && p.my <= p.y + t + p.ih) {
        p.Colour(p.Mix(primary, accent, open ? 1 - 2 * alpha : 2 * alpha));
        p.Rect(p.w - p.ih, t, p.w, t + p.ih, false);
    }
    p.Colour(textColour);
    p.Triangle(p.iw - p.ih / 2, t + p.ih / 2, open);
    // The icon sits one header height left of the expand button: with an item width of 400 and a
    // header of 30 the button starts at 370 and the icon at 340.
    if (Number(Element(row, kDue), kNoDate) != kNoDate)
        Call(g_Func_draw_sprite_stretched_ext,
             {Num(kSpriteDueDate), Num(-1), Num(p.iw - 2 * p.ih), Num(t + 2), Num(e), Num(e), Num(textColour), Num(1)},
             p.self);
    // A closed row's widgets are asleep, so nothing below may be read for it.
    if (!open) return;
    // The detail area's hints, separator and "Delete item".
    p.Colour(G("primary_inverse"));
    CInstance* time = InstanceOf(Element(FieldOf(p.self, "weight_time_id"), i));
    // instance_exists is false for a deactivated instance, so the hints are left out while the
    // row's time field sleeps.
    if (time && Truthy(Call(g_Func_instance_exists, {Me(time)}, p.self))) {
        const double hx = std::floor(NumberField(time, "w"_held) + kHintGap);
        // The fields' y is a room position; subtracting the editor's y turns it into a surface
        // position.
        p.Text(hx, std::floor(NumberField(time, "y"_held) - p.y + e / 2), ::Text("(Approximate time in minutes)"));
        CInstance* mark = InstanceOf(Element(FieldOf(p.self, "weight_mark_id"), i));
        p.Text(hx, std::floor(NumberField(mark, "y"_held) - p.y + e / 2), ::Text("(Grade weight)"));
    }
    p.Line(0, std::floor(t + p.ih), p.iw, std::floor(t + p.ih));
    p.Colour(kRed);
    const double sw = Number(Call(g_Func_string_width, {::Text(kDeleteItem)}, p.self));
    const double b = t + p.ih + d;
    // The same area as OnDelete in EditorGestures.cpp: the text's width plus the margin,
    // event_height_max high, at the row's bottom right. Both measure the text in font_main, so the
    // widths agree.
    if (p.mx >= p.x + p.iw - sw - kDeleteMargin && p.mx <= p.x + p.iw && p.my >= p.y + b - e && p.my <= p.y + b &&
        tovarin::ui::PointerOnWidget(p.self)) {
        p.Alpha(G("alpha_highlight"));
        p.Rect(p.iw - sw - kDeleteMargin, b - e, p.iw, b, false);
        // The draw alpha is global state; left lowered, it would fade the text below and the rows
        // after it.
        p.Alpha(1);
    }
    p.Text(std::floor(p.iw - sw - kTextInset), std::floor(b - G("event_height_min")), ::Text(kDeleteItem));
}

void DrawGhost(const Painter& p, const ZVRValue& list, const ZVRValue& dropdown) {
    const int selected = int(NumberField(p.self, "selected"));
    if (selected < 0 || selected >= Length(list)) return;
    // y_offset was stored at the press as header top minus pointer, so the ghost stays where it
    // was grabbed: a header at 150 pressed at 160 gives -10, and with the pointer at 200 and the
    // editor at y 100 the ghost's top is 90.
    const double g = std::min(p.h - p.ih, std::max(-kGhostRise * p.ih, NumberField(p.self, "y_offset") + p.my - p.y));
    const double accent = G("accent");
    p.Alpha(kGhostAlpha);
    p.Colour(Number(RunScript(ktl_Script_sc_color_selected, p.self, {Num(accent)})));
    p.Rect(0, g, p.iw, g + p.ih, false);
    p.Colour(p.TextColour(accent));
    p.Text(kHintGap, g + p.ih / 2, Element(Element(list, selected), kName));
    p.Triangle(p.iw - p.ih / 2, g + p.ih / 2, Number(Element(dropdown, selected)) != 0);
    p.Colour(kGrey);
    p.Grip(g, false);
    p.Alpha(1);
}

// The surface exists and has the editor's size; a new or resized one
// asks for a repaint.
ZVRValue KeepSurface(CInstance* self, double w, double h) {
    // The runtime may drop a surface at any time, so its existence is tested each frame, and a new
    // one has no picture until it is painted.
    ZVRValue surface = FieldOf(self, "surface"_held);
    if (!SurfaceExists(surface)) {
        surface = Call(g_Func_surface_create, {Num(w), Num(h)}, self);
        Set(self, "surface", surface);
        Set(self, "update", Bool(true));
    }
    // Surface sizes are whole numbers; compared without floor, a width of 300.5 would never match
    // and would force a resize and a repaint every frame.
    if (SurfaceWidth(surface) != std::floor(w) || SurfaceHeight(surface) != std::floor(h)) {
        Call(g_Func_surface_resize, {surface, Num(w), Num(h)}, self);
        Set(self, "update", Bool(true));
    }
    return surface;
}

}  // namespace

// Draw Begin: the list painted into the editor's surface.
ZVRValue& ktl_Object_ob_course_editor_Draw_72(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    // Width and height are at least 1, since a surface cannot be made with size zero.
    const Painter p{self,
                    NumberField(self, "x"_held),
                    NumberField(self, "y"_held),
                    std::max(1.0, NumberField(self, "w"_held)),
                    std::max(1.0, NumberField(self, "h"_held)),
                    NumberField(self, "item_width"_held),
                    NumberField(self, "item_height"_held),
                    Number(BuiltinVariable("mouse_x"_held, self)),
                    Number(BuiltinVariable("mouse_y"_held, self))};
    // Must come before the test of `update`, which it may set.
    const ZVRValue surface = KeepSurface(self, p.w, p.h);
    if (p.mx >= p.x + p.iw - p.ih && p.mx <= p.x + p.w && p.my >= p.y && p.my <= p.y + p.h)
        Set(self, "update", Bool(true));
    const bool dragging = FlagField(self, "dragging"_held);
    if (!FlagField(self, "update"_held) && !dragging) return result;
    bool again = false;
    // From here to the reset all drawing lands in the surface; a return in between would leave the
    // target set for whatever draws next.
    Call(g_Func_surface_set_target, {surface}, self);
    Call(g_Func_draw_clear, {Global("primary"_held)}, self);
    SetDrawFont(Global("font_main"_held), self);
    p.Align(kAlignLeft, kAlignMiddle);
    const ZVRValue list = FieldOf(self, "list"_held);
    const ZVRValue dropdown = FieldOf(self, "dropdown"_held);
    // A `list` that is not an array counts as empty and shows the hint.
    const int rows = KIND_OF(&list) == KIND_ARRAY ? Length(list) : 0;
    if (rows == 0) {
        DrawEmptyHint(p);
    } else {
        const double offset = NumberField(self, "draw_y_offset"_held);
        const int selected = int(NumberField(self, "selected"_held));
        // `above` sums the open heights of the rows already drawn. With offset -20, a header of 30
        // and open heights 0, 100 and 0, the tops are -20, 10 and 140.
        double above = 0;
        for (int i = 0; i < rows; ++i) {
            const double d = Number(Element(dropdown, i));
            p.Align(kAlignLeft, kAlignMiddle);
            DrawRow(p, i, std::floor(offset + i * p.ih) + above, Element(list, i), d, i == selected);
            above += d;
        }
        const double bottom = std::floor(offset + rows * p.ih) + above;
        const double total = bottom - offset;
        // The click handlers limit scrolling by this stored total, which is as old as the last
        // repaint; Expand and Collapse therefore add or take off the changing row's height
        // themselves.
        Set(self, "surface_total_h", Num(total));
        // With a view of 300, a total of 500 and offset -230 the result is -200; with a total of
        // 250 the lower bound is 50, and the outer min brings it to 0.
        const double corrected = std::min(0.0, std::max(p.h - total, offset));
        if (corrected != offset) {
            Set(self, "draw_y_offset", Num(corrected));
            // The rows above were painted with the old offset, so `update` stays set for one more
            // pass.
            again = true;
        }
        // Drawn after all rows so that it lies on top of them.
        if (dragging) DrawGhost(p, list, dropdown);
        p.Align(kAlignLeft, kAlignTop);
    }
    Call(g_Func_surface_reset_target, {}, self);
    Set(self, "update", Bool(again));
    // Comes last, once this pass has stored the total height and the corrected offset.
    if (CInstance* bar = InstanceOf(FieldOf(self, "scrollbar_id"_held))) Call(g_Func_event_user, {Num(0)}, bar);
    return result;
}

// Draw End: the surface on the screen with its outline.
ZVRValue& ktl_Object_ob_course_editor_Draw_73(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    const double x = NumberField(self, "x"_held), y = NumberField(self, "y"_held);
    // Runs every frame, also when Draw Begin painted nothing: the surface keeps its last picture.
    Call(g_Func_draw_surface, {FieldOf(self, "surface"_held), Num(x), Num(y)}, self);
    Call(g_Func_draw_set_colour, {Global("primary_inverse"_held)}, self);
    // The outline goes to the screen after the surface, so neither rows nor row widgets can cover
    // it.
    Call(g_Func_draw_rectangle,
         {Num(x), Num(y), Num(x + NumberField(self, "w"_held)), Num(y + NumberField(self, "h"_held)), Bool(true)},
         self);
    return result;
}

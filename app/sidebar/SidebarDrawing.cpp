// The sidebar's drawing. Draw Begin keeps a private surface of the panel's
// size and repaints it only on request (`update`), while hovered or while a
// row is dragged: the view list with the current view filled, a separator,
// the row labels cut to fit (with "..."), the drag preview and the hover highlights; a
// repaint also places the rows' widgets, enables the settings button of each
// lit row, and brings the scroll bar when the content is taller than the
// panel (and takes it away when it fits); `paint_count` counts the repaints,
// so that the check boxes drawn into the panel draw again only after one.
// Draw End paints the full-height backdrop and copies the surface to the
// screen.
//
// Invariants: a repaint leaves the font `font_main`, alignment top-left and
// alpha 1; a settings button is enabled only on a lit row that no pop-up or
// open menu covers; `scrollbar_id` names a live scroll bar exactly when the
// last repaint measured content taller than `h`.
#include <algorithm>
#include <cmath>
#include <string>

#include "app/core/AppIndices.h"
#include "app/core/BuiltinCodes.h"
#include "app/core/Calls.h"
#include "app/core/DirectCalls.h"
#include "app/core/DirectDrawState.h"
#include "app/core/DirectShapes.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "app/sidebar/SidebarWidgets.h"
#include "app/ui/Controls.h"
#include "app/ui/SurfaceKeeping.h"

using namespace tovarin::rt;
using namespace tovarin::sidebar;

namespace {

constexpr double kGrey = 0x808080;
constexpr double kSeparatorWidth = 3;
constexpr double kWidgetInset = 5;
constexpr double kLabelMargin = 10;
constexpr double kEmptyTextTop = 10;
constexpr double kGripHalfLength = 10;
constexpr double kGripLow = 2, kGripHigh = 4;
constexpr double kBackdropMargin = 5;
constexpr double kDayView = 1, kWeekView = 7;

double MouseX(CInstance* self) { return MouseXSeenBy(self); }
double MouseY(CInstance* self) { return MouseYSeenBy(self); }
bool Pointed(CInstance* self) { return tovarin::ui::PointerOnWidget(self); }

// The drawing state set straight: the sidebar sets it many times a frame.
void Colour(CInstance* self, const ZVRValue& colour) { SetDrawColour(colour, self); }
void Alpha(CInstance* self, double alpha) { SetDrawAlpha(Num(alpha), self); }
void Fill(CInstance* self, double x1, double y1, double x2, double y2) { DrawRectangle(x1, y1, x2, y2, false, self); }
void Align(CInstance* self, double h, double v) {
    SetTextHalign(Num(h), self);
    SetTextValign(Num(v), self);
}
void Line(CInstance* self, double x1, double y1, double x2, double y2) { DrawLine(x1, y1, x2, y2, self); }

// The label as it fits the width: whole when it fits, else the longest
// start that fits with "..." after it (as the add buttons shorten their
// texts), so that a cut name never passes for a whole one.
constexpr const char* kEllipsis = "...";

ZVRValue Clipped(CInstance* self, const ZVRValue& text, double width) {
    const ZVRValue whole = RunScript(ktl_Script_sc_text_clip, self, {text, Num(width)});
    if (TextOf(whole) == TextOf(text)) return text;
    const double mark = Number(Call(g_Func_string_width, {Text(kEllipsis)}, self));
    std::string start = TextOf(RunScript(ktl_Script_sc_text_clip, self, {text, Num(width - mark)}));
    start.erase(start.find_last_not_of(" \t") + 1);
    return Text(start + kEllipsis);
}

// A translucent accent fill over a full-width band of the surface.
void Highlight(CInstance* self, double top, double height) {
    Colour(self, Global("accent"_held));
    Alpha(self, 2 * Number(Global("alpha_highlight"_held)));
    Fill(self, 0, top, NumberField(self, "w"_held), top + height);
    Alpha(self, 1);
}

// The view row of the view shown now, or -1.
int CurrentView(CInstance* self) {
    const ZVRValue views = FieldOf(self, "views"_held);
    CInstance* controller = FirstInstance(kObjectPersistent);
    const double days = controller ? NumberField(controller, "days"_held, -1) : -1;
    const bool inDays = InRoom(self, kRoomDays);
    for (int j = 0; j < Length(views); ++j) {
        const std::string label = TextOf(Element(views, j));
        if ((label == "Students" && InRoom(self, kRoomDashboard)) || (label == "Year" && InRoom(self, kRoomYear)) ||
            (label == "Month" && InRoom(self, kRoomMonth)) || (label == "Week" && inDays && days == kWeekView) ||
            (label == "Day" && inDays && days == kDayView))
            return j;
    }
    return -1;
}

// The pointer lies on list row i: right edge inside, bottom edge not.
bool PointerOnRow(CInstance* self, int i) {
    const double x = NumberField(self, "x"_held), mx = MouseX(self), my = MouseY(self);
    const double top = RowTop(self, i);
    return x <= mx && mx <= x + NumberField(self, "w"_held) && top <= my &&
           my < top + NumberField(self, "item_height"_held);
}

bool Lit(CInstance* self, int i) {
    return NumberField(self, "selected"_held, -1) == i || (!FlagField(self, "dragging"_held) && PointerOnRow(self, i));
}

bool MayReorder(CInstance* self) { return Permitted(kPermissionReorder) || InRoom(self, kRoomDashboard); }

// ---- pass 1 -----------------------------------------------------------------

void ViewLabels(CInstance* self, int current, double* drawY) {
    const ZVRValue views = FieldOf(self, "views"_held);
    const double ih = NumberField(self, "item_height"_held), w = NumberField(self, "w"_held);
    Align(self, kAlignLeft, kAlignMiddle);
    for (int j = 0; j < Length(views); ++j) {
        Colour(self, j == current ? RunScript(ktl_Script_sc_text_color, self, {Global("accent"_held)})
                                  : Global("primary_inverse"_held));
        const ZVRValue label = Clipped(self, Element(views, j), w - (ih - 10) - 10);
        Call(g_Func_draw_text, {Num(ih), Num(std::floor(*drawY + ih / 2)), label}, self);
        *drawY += ih;
    }
    if (Length(views) > 0) *drawY += NumberField(self, "section_gap"_held);
    Align(self, kAlignLeft, kAlignTop);
}

void EmptyMessage(CInstance* self) {
    const double w = NumberField(self, "w"_held);
    Colour(self, Global("primary_inverse"_held));
    Call(g_Func_draw_set_halign, {Num(kAlignCentre)}, self);
    const char* text = InRoom(self, kRoomDashboard) ? "Get started by adding a student by clicking the button below..."
                                                    : "Get started by adding a course by clicking the button below...";
    Call(g_Func_draw_text_ext, {Num(std::floor(w / 2)), Num(kEmptyTextTop), Text(text), Num(-1), Num(w - kLabelMargin)},
         self);
    Call(g_Func_draw_set_halign, {Num(kAlignLeft)}, self);
}

void Rows(CInstance* self, double drawY) {
    const ZVRValue list = FieldOf(self, "list"_held);
    const int rows = Length(list);
    const double x = NumberField(self, "x"_held), y = NumberField(self, "y"_held), w = NumberField(self, "w"_held);
    const double ih = NumberField(self, "item_height"_held), gap = NumberField(self, "section_gap"_held);
    const double offset = NumberField(self, "draw_y_offset"_held);
    Align(self, kAlignLeft, kAlignMiddle);
    Colour(self, Num(kGrey));
    const double separator = std::floor(drawY - gap / 2);
    Call(g_Func_draw_line_width, {Num(0), Num(separator), Num(w), Num(separator), Num(kSeparatorWidth)}, self);
    Colour(self, Global("primary_inverse"_held));
    const ZVRValue boxes = FieldOf(self, "visible_id"_held), buttons = FieldOf(self, "settings_id"_held);
    for (int i = 0; i < rows; ++i) {
        if (CInstance* box = InstanceOf(Element(boxes, i))) {
            SetField(box, "x", Num(std::floor(x + kWidgetInset)));
            SetField(box, "y", Num(std::floor(y + drawY + kWidgetInset)));
        }
        if (CInstance* button = InstanceOf(Element(buttons, i))) {
            SetField(button, "x", Num(std::floor(x + w - ih + kWidgetInset)));
            SetField(button, "y", Num(std::floor(y + drawY + kWidgetInset)));
        }
        const double room = Lit(self, i) ? w - 2 * (ih - 10) - kLabelMargin : w - (ih - 10) - kLabelMargin;
        const ZVRValue label = Clipped(self, Element(Element(list, i), 0), room);
        Call(g_Func_draw_text, {Num(ih), Num(std::floor(drawY + ih / 2)), label}, self);
        drawY += ih;
    }
    Set(self, "surface_total_h"_held, Num(drawY - offset));
    if (FlagField(self, "dragging"_held)) {
        const double block = ViewBlock(self);
        const double preview = std::clamp(NumberField(self, "y_offset"_held) + MouseY(self) - y, offset + block,
                                          offset + (rows - 1) * ih + block);
        Highlight(self, preview, ih);
    }
    Align(self, kAlignLeft, kAlignTop);
}

// ---- pass 2 -----------------------------------------------------------------

void DisableAll(CInstance* self) {
    const ZVRValue buttons = FieldOf(self, "settings_id"_held);
    for (int i = 0; i < Length(buttons); ++i)
        if (CInstance* button = InstanceOf(Element(buttons, i))) SetField(button, "disabled", ZVRValue::Bool(true));
}

void ViewHover(CInstance* self, int current) {
    const ZVRValue views = FieldOf(self, "views"_held);
    const double x = NumberField(self, "x"_held), w = NumberField(self, "w"_held),
                 ih = NumberField(self, "item_height"_held);
    const double top = NumberField(self, "y"_held) + NumberField(self, "draw_y_offset"_held);
    const double mx = MouseX(self), my = MouseY(self);
    for (int j = 0; j < Length(views); ++j) {
        if (j == current) continue;
        const double from = top + j * ih;
        if (x <= mx && mx <= x + w && from <= my && my <= from + ih) {
            Highlight(self, NumberField(self, "draw_y_offset"_held) + j * ih, ih);
            return;
        }
    }
}

// An open account drop-down under the pointer (over the header or the panel
// below it, which may be wider than the header), or an open text-toolbar menu.
bool Covered(CInstance* self) {
    const double mx = MouseX(self), my = MouseY(self);
    bool covered = false;
    CInstance* first = FirstInstance(kObjectAccountSelector);
    if (first && FlagField(first, "dropdown"_held)) {
        ForEachWith(Num(kObjectAccountSelector), [&](CInstance* selector) {
            const double sx = NumberField(selector, "x"_held), sy = NumberField(selector, "y"_held);
            const double wide = std::max(NumberField(selector, "w"_held), NumberField(selector, "dropdown_w"_held));
            if (sx <= mx && mx <= sx + wide && sy <= my &&
                my <= sy + NumberField(selector, "h"_held) + NumberField(selector, "dropdown_h"_held))
                covered = true;
        });
    }
    CInstance* toolbar = FirstInstance(kObjectToolbarText);
    if (toolbar && NumberField(toolbar, "selected_1"_held, -1) != -1) covered = true;
    return covered;
}

bool PointerOnPopUp() {
    bool on = false;
    ForEachWith(Num(kObjectSidebarSettings), [&](CInstance* panel) { on = on || Pointed(panel); });
    return on;
}

void Grip(CInstance* self, int i) {
    const double w = NumberField(self, "w"_held), ih = NumberField(self, "item_height"_held);
    const double top = NumberField(self, "draw_y_offset"_held) + ih * i + ViewBlock(self);
    Colour(self, Num(kGrey));
    for (const double lift : {kGripLow, kGripHigh}) {
        const double g = top + ih - lift;
        Line(self, w / 2 - kGripHalfLength, g, w / 2 + kGripHalfLength, g);
    }
}

void RowHighlights(CInstance* self) {
    const int rows = Length(FieldOf(self, "list"_held));
    const ZVRValue buttons = FieldOf(self, "settings_id"_held);
    const double selected = NumberField(self, "selected"_held, -1);
    const double ih = NumberField(self, "item_height"_held);
    for (int i = 0; i < rows; ++i) {
        CInstance* button = InstanceOf(Element(buttons, i));
        if (!Lit(self, i)) {
            if (button) SetField(button, "disabled", ZVRValue::Bool(true));
            continue;
        }
        if (selected != -1 && selected != i && PointerOnPopUp()) continue;
        Highlight(self, NumberField(self, "draw_y_offset"_held) + i * ih + ViewBlock(self), ih);
        if (button) SetField(button, "disabled", ZVRValue::Bool(false));
        if (MayReorder(self)) Grip(self, i);
    }
}

// ---- the scroll bar ---------------------------------------------------------

ZVRValue ViewObject(CInstance* self) {
    int object = -1;
    if (InRoom(self, kRoomDays))
        object = kObjectDays;
    else if (InRoom(self, kRoomMonth))
        object = kObjectMonth;
    else if (InRoom(self, kRoomYear))
        object = kObjectYear;
    else if (InRoom(self, kRoomDashboard))
        object = kObjectDashboard;
    if (object < 0) return Num(kNoInstance);
    return Call(g_Func_instance_find, {Num(object), Num(0)}, self);
}

void ReLayout(CInstance* self) {
    if (Room(self) != kRoomDays && Room(self) != kRoomMonth && Room(self) != kRoomYear && Room(self) != kRoomDashboard)
        return;
    RunScript(ktl_Script_sc_rm_general_arrange_objects, self, {ViewObject(self)});
}

void KeepScrollbar(CInstance* self) {
    const ZVRValue bar = FieldOf(self, "scrollbar_id"_held);
    const bool exists = InstanceExists(bar, self);
    if (NumberField(self, "surface_total_h"_held) > NumberField(self, "h"_held)) {
        if (!exists) {
            const ZVRValue made = Call(g_Func_instance_create_layer,
                                       {Num(NumberField(self, "x"_held) + NumberField(self, "w"_held)),
                                        FieldOf(self, "y"_held), Text(kWidgetLayer), Num(kObjectScrollbar)},
                                       self);
            Set(self, "scrollbar_id"_held, made);
            SetInstanceVariable(made, "parent_id"_held, Me(self));
            SetInstanceVariable(made, "draw_end"_held, ZVRValue::Bool(true));
            ReLayout(self);
            Set(self, "update"_held, ZVRValue::Bool(true));
        }
    } else if (exists) {
        Call(g_Func_instance_destroy, {bar}, self);
        Set(self, "scrollbar_id"_held, Num(kNoInstance));
        ReLayout(self);
        Set(self, "update"_held, ZVRValue::Bool(true));
    }
    const ZVRValue now = FieldOf(self, "scrollbar_id"_held);
    if (InstanceExists(now, self)) Call(g_Func_event_user, {Num(0)}, InstanceOf(now));
}

// The panel's surface at its size (one pixel at least each way: a window made
// very small leaves the panel no height); a repaint is asked for when it is
// new or resized.
ZVRValue KeepSurface(CInstance* self) {
    if (tovarin::ui::KeepSurfaceAt(self, Number(FieldOf(self, "w"_held)), Number(FieldOf(self, "h"_held))))
        Set(self, "update"_held, ZVRValue::Bool(true));
    return FieldOf(self, "surface"_held);
}

}  // namespace

// Draw Begin: the surface kept and, when asked for, repainted.
ZVRValue& ktl_Object_ob_calendar_course_selector_Draw_72(CInstance* self, CInstance*, ZVRValue& result, int,
                                                         ZVRValue**) {
    const ZVRValue surface = KeepSurface(self);
    if (!FlagField(self, "update"_held) && !FlagField(self, "hover"_held) && !FlagField(self, "dragging"_held))
        return result;
    const double w = NumberField(self, "w"_held), h = NumberField(self, "h"_held);
    Call(g_Func_surface_set_target, {surface}, self);
    Call(g_Func_draw_clear, {Global("primary"_held)}, self);
    SetDrawFont(Global("font_button"_held), self);
    Colour(self, Global("accent"_held));
    Alpha(self, Number(Global("alpha_highlight"_held)));
    Fill(self, 0, 0, w, h);
    Alpha(self, 1);

    const int current = CurrentView(self);
    const double ih = NumberField(self, "item_height"_held);
    if (current >= 0) {
        const double top = NumberField(self, "draw_y_offset"_held) + current * ih;
        Colour(self, Global("accent"_held));
        Fill(self, 0, top, w, top + ih);
    }
    double drawY = NumberField(self, "draw_y_offset"_held);
    ViewLabels(self, current, &drawY);
    if (Length(FieldOf(self, "list"_held)) == 0)
        EmptyMessage(self);
    else
        Rows(self, drawY);

    if (Pointed(self) || NumberField(self, "selected"_held, -1) != -1) {
        ViewHover(self, current);
        if (Covered(self)) {
            DisableAll(self);
            Set(self, "hover"_held, ZVRValue::Bool(false));
        } else {
            RowHighlights(self);
        }
    } else {
        DisableAll(self);
        Set(self, "hover"_held, ZVRValue::Bool(false));
    }

    SetDrawFont(Global("font_main"_held), self);
    Call(g_Func_surface_reset_target, {}, self);
    Set(self, "update"_held, ZVRValue::Bool(false));
    Set(self, "paint_count"_held, Num(NumberField(self, "paint_count"_held) + 1));
    KeepScrollbar(self);
    return result;
}

// Draw End: the backdrop from below the header to the room's bottom, then the
// surface. The backdrop is the panel's width and a margin either side wide:
// its last column is the one before the view's first (a rectangle's corners
// are both filled), so the view's left edge (the day view's first hour label
// and tick) stays uncovered.
ZVRValue& ktl_Object_ob_calendar_course_selector_Draw_73(CInstance* self, CInstance*, ZVRValue& result, int,
                                                         ZVRValue**) {
    const double left = NumberField(self, "x"_held) - kBackdropMargin;
    const double right = left + Number(Global("ob_calendar_course_selector_width"_held)) + 2 * kBackdropMargin - 1;
    const double top = Number(Global("event_height_max"_held)),
                 bottom = Number(BuiltinVariable("room_height"_held, self));
    Colour(self, Global("primary"_held));
    Fill(self, left, top, right, bottom);
    Colour(self, Global("accent"_held));
    Alpha(self, Number(Global("alpha_highlight"_held)));
    Fill(self, left, top, right, bottom);
    Alpha(self, 1);
    const ZVRValue surface = FieldOf(self, "surface"_held);
    if (SurfaceExists(surface))
        Call(g_Func_draw_surface, {surface, FieldOf(self, "x"_held), FieldOf(self, "y"_held)}, self);
    return result;
}

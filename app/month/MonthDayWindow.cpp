// The month view's day window `ob_month_day_window`: the framed window over
// one day cell that shows all of the day's items. Its close (user event 0),
// the click rules that close it or keep it open beside a details panel, the
// vertical slide by its title band, and its drawing (frame, title band,
// title, close box and its cross).
//
// Invariants: the window never moves sideways; a slide keeps it across its
// cell and inside the month view (the upper bound wins when they cross);
// every close destroys the span copies and asks the month view to repaint.
#include <algorithm>
#include <cmath>

#include "app/core/AppIndices.h"
#include "app/core/BuiltinCodes.h"
#include "app/core/Calls.h"
#include "app/core/DirectDrawState.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "app/month/MonthGrid.h"
#include "app/ui/Controls.h"

using namespace tovarin::rt;
using namespace tovarin::month;

namespace {

constexpr double kTitleInset = 5;
constexpr double kCellSlack = 7;
constexpr double kCrossWidth = 2;
constexpr double kHoverRed = 200;  // red 200, green 0, blue 0

// Both edges count as inside, so the title band and the close box share the line at x + w -
// Band(). A comparison with NaN is false, so a box with a NaN edge holds no point.
struct Box {
    double x0, y0, x1, y1;
    bool Holds(double px, double py) const { return px >= x0 && px <= x1 && py >= y0 && py <= y1; }
};

// Read afresh on each call, so the title height, both sides of the close box and the slide limits
// change together with the global.
double Band() { return Number(Global("height_mid"_held)); }
Box WindowBox(CInstance* self) {
    const double x = NumberField(self, "x"_held), y = NumberField(self, "y"_held);
    return {x, y, x + NumberField(self, "w"_held), y + NumberField(self, "h"_held)};
}
Box TitleBand(CInstance* self) {
    const double x = NumberField(self, "x"_held), y = NumberField(self, "y"_held);
    return {x, y, x + NumberField(self, "w"_held) - Band(), y + Band()};
}
Box CloseBox(CInstance* self) {
    const double x = NumberField(self, "x"_held), y = NumberField(self, "y"_held), w = NumberField(self, "w"_held);
    return {x + w - Band(), y, x + w, y + Band()};
}

// The user event does not clear `show_more` itself, so it has to be cleared here. Left set,
// FrameOf would still report that day's chips as `windowDay`, and they would go on repainting
// every frame with the window hidden.
void Close(CInstance* self) {
    if (CInstance* month = MonthView()) SetField(month, "show_more", Num(kNoCell));
    Call(g_Func_event_user, {Num(kDayWindowClose)}, self);
}

bool MouseInPanel(CInstance* panel) { return tovarin::ui::PointerOnWidget(panel); }

}  // namespace

TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_month_day_window_Create_0) {
    (void)other, (void)argc, (void)args;
    // A lower depth draws in front. If a chip and the window both start at 0, the window goes to
    // -1 and Other_10 of a chip of the window's day puts that chip at -2, above the window.
    SetField(self, "depth", Num(NumberField(self, "depth"_held) - 1));
    CInstance* month = MonthView();
    SetField(self, "w", Num(NumberField(month, "w"_held) / kColumns + 10));
    SetField(self, "h", Num(NumberField(month, "h"_held) / kWeekRows));
    SetField(self, "color", Global("primary_inverse"_held));
    SetField(self, "title", FieldOf(FirstInstance(kObjectPersistent), "window_title"));
    SetField(self, "dragging", ZVRValue::Bool(false));
    SetField(self, "x_offset", Num(0));
    SetField(self, "y_offset", Num(0));
    // The slide is measured from this rest position: FrameOf moves the chips of the window's day
    // by y - y_start. With y_start 300 and y 280 they are drawn 20 higher.
    SetField(self, "y_start", Num(0));
    return result;
}

// Close; the caller has set the month view's `show_more` to -1.
TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_month_day_window_Other_10) {
    (void)other, (void)argc, (void)args;
    // Has to be read before `visible` is cleared below; closing a window that is already hidden
    // leaves the persistent flag as it was.
    if (FlagField(self, "visible"_held))
        if (CInstance* persistent = FirstInstance(kObjectPersistent))
            SetField(persistent, "ban_create_new_event", ZVRValue::Bool(true));
    SetField(self, "visible", ZVRValue::Bool(false));
    // An object index destroys every instance of that object. The window itself is only hidden and
    // keeps its fields.
    Call(g_Func_instance_destroy, {Num(kObjectMonthEventDayWindow)}, self);
    if (CInstance* month = MonthView()) SetField(month, "update", ZVRValue::Bool(true));
    return result;
}

// Click: the close box closes; a click outside closes unless a details panel
// that belongs to the window's day holds it.
TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_month_day_window_Other_21) {
    (void)other, (void)argc, (void)args;
    if (!FlagField(self, "visible"_held)) return result;
    const double mx = MouseX(self), my = MouseY(self);
    // Tested before the whole window, which contains the close box; in the other order the return
    // for clicks inside would swallow this one.
    if (CloseBox(self).Holds(mx, my)) {
        Close(self);
        return result;
    }
    if (WindowBox(self).Holds(mx, my)) return result;
    // Either open panel can ask for the close, and one reason is enough even if the other panel
    // would keep the window. Close runs once at the end, because it resets the `show_more` that
    // the day comparison still needs.
    bool close = false;
    CInstance* details = FirstInstance(kObjectEventDetails);
    if (PanelOpen(kObjectEventDetails)) {
        if (!MouseInPanel(details)) close = true;
        // A panel opened from a kObjectMonthEvent instance closes the window even when the click
        // landed on the panel. If that instance is gone, only the pointer test decides.
        CInstance* from = InstanceOf(FieldOf(details, "opened_from"_held));
        if (from && Exists(FieldOf(details, "opened_from"_held)) && ObjectOf(from) == kObjectMonthEvent) close = true;
    }
    CInstance* course = FirstInstance(kObjectCourseEventDetails);
    if (PanelOpen(kObjectCourseEventDetails)) {
        if (!MouseInPanel(course)) close = true;
        CInstance* month = MonthView();
        // The same sum by which FrameOf recognises the window's day: a view starting at day 1000
        // with `show_more` 9 shows day 1009, so a panel on an item of day 1008 closes the window.
        const double day = NumberField(month, "view_start_date"_held) + NumberField(month, "show_more"_held);
        if (NumberField(InstanceOf(FieldOf(course, "active_event"_held)), "start_date") != day) close = true;
    }
    if (!PanelOpen(kObjectEventDetails) && !PanelOpen(kObjectCourseEventDetails)) close = true;
    if (close) Close(self);
    return result;
}

// The press point decides, not the present pointer position, which may already have left the band
// when the gesture is recognised.
TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_month_day_window_Other_23) {
    (void)other, (void)argc, (void)args;
    CInstance* gestures = FirstInstance(kObjectGestures);
    if (!gestures) return result;
    const double px = NumberField(gestures, "start_pos_x"_held), py = NumberField(gestures, "start_pos_y"_held);
    if (!TitleBand(self).Holds(px, py)) return result;
    SetField(self, "dragging", ZVRValue::Bool(true));
    SetField(self, "x_offset", Num(px - NumberField(self, "x"_held)));
    // The grip inside the window: a press at 312 on a window at 300 stores 12, so a pointer at 330
    // asks for y 318 and the window does not jump to the pointer.
    SetField(self, "y_offset", Num(py - NumberField(self, "y"_held)));
    return result;
}

// The slide keeps the window across its cell, then inside the month view.
TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_month_day_window_Other_24) {
    (void)other, (void)argc, (void)args;
    if (!FlagField(self, "dragging"_held)) return result;
    CInstance* month = MonthView();
    const double band = Band(), h = NumberField(self, "h"_held), start = NumberField(self, "y_start"_held);
    const double monthY = NumberField(month, "y"_held), monthH = NumberField(month, "h"_held);
    // The min comes last, so crossed bounds give the upper one: clamp(5, 10, 8) is 8. std::clamp
    // is undefined for such bounds.
    const auto clamp = [](double v, double lo, double hi) { return std::min(std::max(v, lo), hi); };
    // With start 300, band 40, a cell height of 100 and h 240, y stays within 193 and 333. When h
    // equals the cell height, both bounds meet at start + band - 7 and the window cannot slide.
    double y = clamp(MouseY(self) - NumberField(self, "y_offset"_held),
                     start + band + monthH / kWeekRows - h - kCellSlack, start + band - kCellSlack);
    // Applied second, so the month view's limits win over the cell's. A window taller than the
    // view ends at the view's bottom and sticks out above it.
    y = clamp(y, monthY, monthY + monthH - h);
    SetField(self, "y", Num(y));
    return result;
}

// `y_start` stays as it is, so repeated slides share the same limits and do not add up.
TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_month_day_window_Other_25) {
    (void)other, (void)argc, (void)args;
    SetField(self, "dragging", ZVRValue::Bool(false));
    return result;
}

TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_month_day_window_Draw_0) {
    (void)other, (void)argc, (void)args;
    CInstance* month = MonthView();
    const double w = NumberField(month, "w"_held) / kColumns + 10;
    // Stored before CloseBox reads it below, so the hover test and the drawn box agree after the
    // month view changes width. The height is not renewed here.
    SetField(self, "w", Num(w));
    const double x = NumberField(self, "x"_held), y = NumberField(self, "y"_held), h = NumberField(self, "h"_held);
    const double band = Band();
    const ZVRValue colour = FieldOf(self, "color"_held);
    const ZVRValue textColour = RunScript(ktl_Script_sc_text_color, self, {colour});
    Call(g_Func_draw_set_colour, {Global("primary"_held)});
    // The last argument chooses between filled (false) and outline (true): background first, then
    // the frame, then the filled title band over both.
    Call(g_Func_draw_rectangle, {Num(x), Num(y), Num(x + w), Num(y + h), ZVRValue::Bool(false)});
    Call(g_Func_draw_set_colour, {colour});
    Call(g_Func_draw_rectangle, {Num(x), Num(y), Num(x + w), Num(y + h), ZVRValue::Bool(true)});
    Call(g_Func_draw_rectangle, {Num(x), Num(y), Num(x + w), Num(y + band), ZVRValue::Bool(false)});

    Call(g_Func_draw_set_colour, {textColour});
    Call(g_Func_draw_set_valign, {Num(kAlignMiddle)});
    Call(g_Func_draw_set_halign, {Num(kAlignLeft)});
    SetDrawFont(Global("font_button"_held));
    Call(g_Func_draw_text, {Num(x + kTitleInset), Num(y + band / 2), FieldOf(self, "title"_held)});
    // Font and alignment are shared drawing state, so the main font and top alignment are set
    // again for whatever draws next.
    SetDrawFont(Global("font_main"_held));
    Call(g_Func_draw_set_valign, {Num(kAlignTop)});

    if (CloseBox(self).Holds(MouseX(self), MouseY(self))) {
        Call(g_Func_draw_set_colour, {Num(kHoverRed)});
        Call(g_Func_draw_rectangle, {Num(x + w - band), Num(y), Num(x + w), Num(y + band), ZVRValue::Bool(false)});
        // The cross below uses the current colour and would otherwise vanish into the red box.
        Call(g_Func_draw_set_colour, {textColour});
    }
    // The cross keeps a quarter of the band free on each side: with band 40 it runs from 10 to 30
    // within the box, both ways.
    const double m = band / 4;
    Call(g_Func_draw_line_width,
         {Num(x + w - band + m), Num(y + m), Num(x + w - m), Num(y + band - m), Num(kCrossWidth)});
    Call(g_Func_draw_line_width,
         {Num(x + w - m), Num(y + m), Num(x + w - band + m), Num(y + band - m), Num(kCrossWidth)});
    return result;
}

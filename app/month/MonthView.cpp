// The month view's controller `ob_month`: its state after Create (the 42
// cells from the shared view date, the event list, the row masks, the
// markers and the three navigation buttons), its Destroy, the selected-day
// outline's end (alarm 9 and the global left press) and the end of a press
// (global left release). The month's own layout pass and its spans live
// beside this unit.
//
// Invariants: `calendar_fill` and `calendar_overflow_count` always hold 42
// elements; Destroy frees only what Create made (the surface when live, the
// event list), the buttons go with the room.
#include <cmath>

#include "app/core/AppIndices.h"
#include "app/core/BuiltinCodes.h"
#include "app/core/Calls.h"
#include "app/core/DirectCalls.h"
#include "app/core/InstanceFields.h"
#include "app/core/LocalDate.h"
#include "app/core/Scripts.h"
#include "app/daysview/HeaderControls.h"
#include "app/month/MonthGrid.h"

using namespace tovarin::rt;
using namespace tovarin::month;

namespace {

constexpr double kStartWidth = 950, kStartHeight = 750, kStartX = 10;
constexpr double kHeaderRows = 2.5;
constexpr int kAlarmOutline = 9;
constexpr int kUserEventBuildSpans = 0;

// Writing the highest index first brings the array to its full length at once.
ZVRValue Zeros() {
    ZVRValue cells = Array({});
    for (int i = kCells - 1; i >= 0; --i) SetElement(cells, i, Num(0));
    return cells;
}

}  // namespace

namespace tovarin::month {

// Steps back from the 1st by its weekday, counted from Sunday as 0: a month starting on a
// Wednesday begins three days earlier, one starting on a Sunday on the 1st itself. `YearGridStart`
// uses this too, so a change here also moves the year view's grids.
double FirstCellDay(double viewDate) {
    core::LocalDate first = core::LocalDateOf(viewDate);
    first.day = 1;
    const double day = core::LocalDayNumber(first);
    return day - daysview::PartsOf(day).weekday;
}

CInstance* MonthView() { return FirstInstance(kObjectMonth); }

// Accepts a reference or a number from 0 up. Negative values such as the -1 that `dragging` starts
// with are turned away before the runtime is asked, and so is anything that is neither number nor
// reference.
bool Exists(const ZVRValue& instance) {
    double id = 0;
    if (KIND_OF(&instance) != KIND_REF && !(NumberOf(instance, &id) && id >= 0)) return false;
    return InstanceExists(instance);
}

// Gives -1 for a null instance, so callers can compare the result without a null test of their
// own.
int ObjectOf(CInstance* instance) {
    return instance ? int(Number(BuiltinVariable("object_index"_held, instance), -1)) : -1;
}

double MouseX(CInstance* self) { return MouseXSeenBy(self); }
double MouseY(CInstance* self) { return MouseYSeenBy(self); }

// The panel object being in the room is not enough: it counts as open only while its
// `active_event` names a living instance.
bool PanelOpen(int panelObject) {
    CInstance* panel = FirstInstance(panelObject);
    return panel && Exists(FieldOf(panel, "active_event"_held));
}

bool AnyPanelOpen() { return PanelOpen(kObjectEventDetails) || PanelOpen(kObjectCourseEventDetails); }

}  // namespace tovarin::month

// Sets plain state first, then links the panels and sidebar, makes the buttons and finally runs
// the layout scripts, which work on this same instance and so need the fields in place.
TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_month_Create_0) {
    (void)other, (void)argc, (void)args;
    using namespace tovarin::daysview;
    const double row = GlobalNumber("event_height_max");
    Set(self, "header_h"_held, Num(kHeaderRows * row));
    Set(self, "w"_held, Num(kStartWidth));
    Set(self, "h"_held, Num(kStartHeight));
    Set(self, "x"_held, Num(kStartX));
    // One row above the header plus the header itself: 3.5 rows, or 70 for a row height of 20.
    Set(self, "y"_held, Num(row + kHeaderRows * row));
    // No surface yet; -1 is also what Destroy can meet if the month goes before it ever draws.
    Set(self, "surface"_held, Num(-1));
    // Grid spans paint on the month's `update` as well as their own, so this covers the first
    // painting of them all.
    Set(self, "update"_held, ZVRValue::Bool(true));
    CInstance* persistent = FirstInstance(kObjectPersistent);
    // Stores the day of cell 0, not the viewed date, so it may fall in the previous month.
    Set(self, "view_start_date"_held, Num(FirstCellDay(NumberField(persistent, "view_date"_held))));
    // A sixth of the height is one cell, 125; one row is taken off and the rest divided by the
    // smallest bar plus 2. With a row of 25 and a smallest bar of 20 that is 100 / 22, rounded
    // down to 4.
    Set(self, "items_max_shown"_held,
        Num(std::floor((kStartHeight / 6 - row) / (GlobalNumber("event_height_min") + 2))));
    // Owned by this instance and not collected by the runtime, so Destroy has to release it.
    Set(self, "event_list"_held, Call(g_Func_ds_grid_create, {Num(2), Num(kEventListRows)}));
    Set(self, "calendar_fill"_held, Zeros());
    Set(self, "calendar_overflow_count"_held, Zeros());
    Set(self, "show_day_selection"_held, ZVRValue::Bool(true));
    Set(self, "mouse_still_down"_held, ZVRValue::Bool(false));
    Set(self, "original_date"_held, Num(0));
    Set(self, "event_counter"_held, Num(0));
    // Span painting compares with exactly -1 to let a hovered span light up, so "nothing dragged"
    // must keep this value.
    Set(self, "dragging"_held, Num(-1));
    Set(self, "show_more"_held, Num(kNoCell));
    Set(self, "only_redraw"_held, ZVRValue::Bool(false));
    const ZVRValue me = Me(self);
    for (int panel : {kObjectEventDetails, kObjectCourseEventDetails})
        ForEachInstance(panel, [&](const ZVRValue& details) {
            // `object` receives this instance, but `object_window` receives an object index, so no
            // day window needs to exist yet.
            SetInstanceVariable(details, "object"_held, me);
            SetInstanceVariable(details, "object_window"_held, Num(kObjectMonthDayWindow));
        });
    ForEachInstance(kObjectSidebar, [&](const ZVRValue& sidebar) { SetInstanceVariable(sidebar, "object"_held, me); });
    // All three buttons start on one spot, the grid's right edge (10 + 950 = 960) at the month's
    // `y`; their ids are stored before the scripts below run.
    const double x = kStartX + kStartWidth, y = Get(me, "y");
    Set(self, "today_id"_held, MakeTextButton(self, x, y, kControlLayer, "Today"));
    Set(self, "back_id"_held, MakeImageButton(self, x, y, kControlLayer, kSpriteBack));
    Set(self, "forward_id"_held, MakeImageButton(self, x, y, kControlLayer, kSpriteForward));
    RunScript(ktl_Script_sc_rm_calendar_month_arrange_objects, self);
    // `event_user` runs the event at once, so its work is done before the next script starts.
    Call(g_Func_event_user, {Num(kUserEventBuildSpans)}, self);
    RunScript(ktl_Script_sc_ai_change, self, {ZVRValue::Bool(true), ZVRValue::Bool(true)});
    return result;
}

TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_month_Destroy_0) {
    (void)other, (void)argc, (void)args;
    const ZVRValue surface = FieldOf(self, "surface"_held);
    // The surface may never have been made, or the runtime may have dropped it, so its number
    // alone does not show that there is something to free.
    if (SurfaceExists(surface)) Call(g_Func_surface_free, {surface});
    const ZVRValue grid = FieldOf(self, "event_list"_held);
    double id = -1;
    // Data structure ids are counted separately for each type, so the check names the grid type;
    // an id that is valid for a list proves nothing here.
    if (NumberOf(grid, &id) && id >= 0 && Truthy(Call(g_Func_ds_exists, {grid, Num(kDsTypeGrid)})))
        Call(g_Func_ds_grid_destroy, {grid});
    return result;
}

// Runs when the countdown started by the global left press reaches zero.
TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_month_Alarm_9) {
    (void)other, (void)argc, (void)args;
    SetField(self, "show_day_selection", ZVRValue::Bool(false));
    return result;
}

// Any left press ends the selected-day outline one step later.
TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_month_Mouse_53) {
    (void)other, (void)argc, (void)args;
    // The delay leaves `show_day_selection` unchanged for everything else that handles the same
    // press in this step.
    SetAlarm(self, kAlarmOutline, 1);
    return result;
}

// Being a global release, it clears the flag wherever the pointer is let go, also outside the
// month.
TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_month_Mouse_56) {
    (void)other, (void)argc, (void)args;
    SetField(self, "mouse_still_down", ZVRValue::Bool(false));
    return result;
}

// The days view controller `ob_days`: its state, the two grids the layout
// pass fills, the two strips under the header, the header controls, and the
// deferred re-layout of alarm 10. The room layout runs last and places
// everything for the window.
#include "app/daysview/DaysController.h"

#include <algorithm>

#include "app/core/AppIndices.h"
#include "app/core/BuiltinCodes.h"
#include "app/core/Calls.h"
#include "app/core/LocalDate.h"
#include "app/core/Scripts.h"
#include "app/daysview/HeaderControls.h"

using namespace tovarin::rt;
using namespace tovarin::daysview;

namespace {

constexpr double kStartWidth = 950;
constexpr int kMonthGridRows = 42;

// Gives an empty value when the persistent object does not exist; ShownDays then settles on the
// week.
ZVRValue Persistent(const char* name) {
    const ZVRValue persistent = FirstOf(kObjectPersistent);
    return InstanceOf(persistent) ? InstanceVariable(persistent, name) : ZVRValue{};
}

// The view shows one day or a week: any other count (a damaged view file)
// shows the week rather than columns no layout is made for.
int ShownDays() {
    // The result is 1 or 7 and so never 0, which lets Create divide the width by it.
    const double days = Number(Persistent("days"), 7);
    return days == 1 ? 1 : 7;
}

// Passes over a field that holds no number, a negative id or a grid already gone, so the destroy
// call gets only an id that still names a grid.
void FreeGrid(CInstance* self, const char* name) {
    const ZVRValue grid = InstanceVariable(Me(self), name);
    double id = -1;
    if (NumberOf(grid, &id) && id >= 0 && Truthy(Call(g_Func_ds_exists, {grid, Num(kDsTypeGrid)})))
        Call(g_Func_ds_grid_destroy, {grid});
}

// All controls start at the header's right end, on one spot; the arrange script that Create runs
// afterwards spreads them out. `x`, `w` and `days` must be set before this is called.
void MakeHeaderControls(CInstance* self) {
    const ZVRValue me = Me(self);
    const double x = Get(me, "x"_held) + Get(me, "w"_held), y = Get(me, "y"_held);
    Set(self, "today_id", MakeTextButton(self, x, y, kControlLayer, "Today"));
    Set(self, "back_id", MakeImageButton(self, x, y, kControlLayer, kSpriteBack));
    Set(self, "forward_id", MakeImageButton(self, x, y, kControlLayer, kSpriteForward));
    // The two range buttons and their id fields are made only in the day view, so code using
    // `toggle_school_id` or `toggle_24_id` has to allow for the week view.
    if (Get(me, "days"_held) == 1) {
        const ZVRValue school = MakeTextButton(self, x, y, kControlLayer, "School");
        const ZVRValue whole = MakeTextButton(self, x, y, kControlLayer, "24 hours");
        Set(self, "toggle_school_id", school);
        Set(self, "toggle_24_id", whole);
        // The first step takes this as a press and applies the stored range.
        const bool schoolRange = TextOf(Global("day_display_type"_held)) == "school";
        SetInstanceVariable(schoolRange ? school : whole, "pressed", ZVRValue::Bool(true));
    }
    Set(self, "only_due_dates_id",
        MakeCheckbox(self, x, y, kControlLayer, "Only show due dates", Global("only_due_dates_in_day_view"_held)));
}

}  // namespace

namespace tovarin::daysview {

// Reads `only_redraw` without clearing it, so the last value written also governs later runs until
// someone sets it again.
void RedrawOrReplan(CInstance* self) {
    if (Truthy(InstanceVariable(Me(self), "only_redraw")))
        RunScript(ktl_Script_sc_ob_day_process_drawing, self);
    else
        RunScript(ktl_Script_sc_ai_change, self, {ZVRValue::Bool(true), ZVRValue::Bool(true)});
}

// Weekdays count from Sunday as 0. For a Wednesday numbered 1000 (weekday 3) the week gives
// max(998, 994) = 998, its Monday, and the day view max(998, 1000) = 1000. For the Sunday 1004 the
// first term is 1005 and wins in both views.
double FirstShownDay(double viewDate, int days) {
    const double day = core::LocalDayNumber(core::LocalDateOf(viewDate));
    const int weekday = PartsOf(day).weekday;
    return std::max(day - weekday + 1, day - days + 1);
}

}  // namespace tovarin::daysview

// The state is set first because MakeHeaderControls reads `days` and `w` back from the instance.
// The arrange script comes last, once the strips and controls it places exist.
TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_days_Create_0) {
    (void)other, (void)argc, (void)args;
    const int days = ShownDays();
    Set(self, "days", Num(days));
    Set(self, "w", Num(kStartWidth));
    Set(self, "h", Global("event_height_max"_held));
    Set(self, "day_w", Num(kStartWidth / days));
    Set(self, "days_title", Text(""));
    Set(self, "title_below", ZVRValue::Bool(false));
    Set(self, "only_redraw", ZVRValue::Bool(false));
    // Both grids are held by id and live until they are destroyed, so a grid added here also needs
    // a FreeGrid call in Destroy.
    Set(self, "event_list", Call(g_Func_ds_grid_create, {Num(2), Num(1)}));
    Set(self, "month_calendar_grid", Call(g_Func_ds_grid_create, {Global("items_max"_held), Num(kMonthGridRows)}));
    // Not an array yet; WriteFill replaces it with one when masks are first stored.
    Set(self, "calendar_fill", Num(0));
    Set(self, "view_start_date", Num(FirstShownDay(Number(Persistent("view_date")), days)));

    Call(g_Func_instance_create_layer, {Num(0), Num(0), Text(kStripLayer), Num(kObjectDaysBottom)}, self);
    Call(g_Func_instance_create_layer, {Num(0), Num(0), Text(kStripLayer), Num(kObjectDaysTop)}, self);
    const ZVRValue me = Me(self);
    // Points every existing sidebar at this controller.
    ForEachInstance(kObjectSidebar, [&](const ZVRValue& sidebar) { SetInstanceVariable(sidebar, "object", me); });
    MakeHeaderControls(self);
    RunScript(ktl_Script_sc_rm_calendar_days_arrange_objects, self);
    return result;
}

TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_days_Destroy_0) {
    (void)other, (void)argc, (void)args;
    FreeGrid(self, "event_list");
    FreeGrid(self, "month_calendar_grid");
    return result;
}

TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_days_Alarm_10) {
    (void)other, (void)argc, (void)args;
    tovarin::daysview::RedrawOrReplan(self);
    return result;
}

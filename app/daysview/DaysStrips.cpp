// The two strips under the days view's header, as far as the header and the
// room layout need them: the calendar event strip `ob_days_top` and the
// course-work area `ob_days_bottom` with their sizes, scroll state and scroll
// bars. Their content and drawing live in EventStrip*.cpp and CourseWorkArea.cpp.
#include <algorithm>

#include "app/core/AppIndices.h"
#include "app/core/CalendarUnits.h"
#include "app/core/Calls.h"
#include "app/core/Scripts.h"
#include "app/daysview/HeaderControls.h"

using namespace tovarin::rt;
using namespace tovarin::daysview;

namespace {

constexpr double kStartWidth = 950;
constexpr double kStartHeight = 10;
constexpr double kTopLeastHeight = 40;
constexpr int kRowsShownBeforeScrolling = 7;
constexpr double kSnapMinutes = 15;
constexpr int kSelectionAlarm = 9;

double PersistentDays() {
    const ZVRValue persistent = FirstOf(kObjectPersistent);
    const double days = InstanceOf(persistent) ? Number(InstanceVariable(persistent, "days"), 7) : 7;
    return days == 1 ? 1 : 7;
}

// The common part: the shown days, the size and the scroll state.
void StartStrip(CInstance* self, double drawYOffset) {
    const double days = PersistentDays();
    Set(self, "days", Num(days));
    Set(self, "surface", Call(g_Func_surface_create, {Num(1), Num(1)}));
    Set(self, "w", Num(kStartWidth));
    Set(self, "h", Num(kStartHeight));
    Set(self, "day_w", Num(kStartWidth / days));
    Set(self, "update", ZVRValue::Bool(true));
    Set(self, "surface_total_h", Num(kStartHeight));
    Set(self, "draw_y_offset", Num(drawYOffset));
}

// The strip's vertical scroll bar, just below it, laid out at once.
void MakeScrollbar(CInstance* self) {
    const ZVRValue me = Me(self);
    const ZVRValue bar = Call(g_Func_instance_create_layer,
                              {Num(Get(me, "x"_held)), Num(Get(me, "y"_held) + Get(me, "h"_held)), Text(kControlLayer),
                               Num(kObjectScrollbar)},
                              self);
    Put(bar, "h"_held, Get(me, "h"_held));
    SetInstanceVariable(bar, "parent_id", me);
    if (CInstance* scroll = InstanceOf(bar)) Call(g_Func_event_user, {Num(0)}, scroll);
    Set(self, "scrollbar_id", bar);
}

}  // namespace

TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_days_top_Create_0) {
    (void)other, (void)argc, (void)args;
    StartStrip(self, -1);
    Set(self, "h_min", Num(kTopLeastHeight));
    Set(self, "h_max",
        Num((GlobalNumber("event_height_min") * 2 + 4) * kRowsShownBeforeScrolling + GlobalNumber("event_height_max")));
    // The time axis starts as whole days; the day view's range toggle narrows it.
    const ZVRValue controller = FirstOf(kObjectDays);
    const double days = InstanceOf(controller) ? std::max(1.0, Get(controller, "days"_held)) : PersistentDays();
    Set(self, "minute_w", Num(kStartWidth / (days * kMinutesPerDay)));
    Set(self, "dragging_snap", Num(kSnapMinutes));
    Set(self, "dragging_min", Num(kSnapMinutes));
    MakeScrollbar(self);
    SetAlarm(self, kSelectionAlarm, GlobalNumber("show_day_selection_time"));
    Set(self, "show_day_selection", ZVRValue::Bool(true));
    Set(self, "mouse_still_down", ZVRValue::Bool(false));
    Set(self, "original_date", Num(0));
    Set(self, "dragging", Num(-1));
    const ZVRValue me = Me(self);
    ForEachInstance(kObjectEventDetails, [&](const ZVRValue& panel) { SetInstanceVariable(panel, "object", me); });
    Call(g_Func_event_user, {Num(0)}, self);
    return result;
}

TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_days_bottom_Create_0) {
    (void)other, (void)argc, (void)args;
    Call(g_Func_variable_instance_set, {Me(self), Text("depth"), Num(Number(BuiltinVariable("depth"_held, self)) + 1)});
    StartStrip(self, 0);
    MakeScrollbar(self);
    Set(self, "show_string", ZVRValue::Bool(false));
    return result;
}

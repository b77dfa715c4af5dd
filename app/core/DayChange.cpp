// The controller's alarm 6: every 15 seconds it keeps `today` current, has
// the open calendar view redraw on a new day, re-plans once per new day,
// offers a student the catch-up room when work is overdue and has the
// dashboard's panel paint again if what it paints from changed.
#include "app/core/DayChange.h"

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/CoreEvents.h"
#include "app/core/LocalDate.h"
#include "app/core/Scripts.h"
#include "runtime/core/support/Timing.h"
#include "runtime/world/Instance.h"

using namespace tovarin::rt;

namespace {

tovarin::core::WallClock g_clock = nullptr;

bool Same(double a, double b) { return a - b <= 0.0001 && b - a <= 0.0001; }

void SetOnEvery(int object, const char* name, const ZVRValue& value) {
    ForEachInstance(object, [&](const ZVRValue& i) { SetInstanceVariable(i, name, value); });
}

}  // namespace

namespace tovarin::core {

void SetDayCheckClock(WallClock clock) { g_clock = clock; }

}  // namespace tovarin::core

ZVRValue& ktl_Object_ob_persistent_Alarm_6(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    const ZVRValue me = Me(self);
    const double day = tovarin::core::TodayDayNumber(g_clock ? g_clock() : std::time_t(Timing_WallSeconds()));
    const double room = Number(BuiltinVariable("room"_held), -1);
    const bool calendarView = room == kRoomDays || room == kRoomMonth || room == kRoomYear;

    double today = Number(Global("today"_held), -1);
    if (!Same(today, day)) {
        today = day;
        SetGlobal("today", Num(day));
        if (room == kRoomDays)
            SetOnEvery(kObjectDays, "update", ZVRValue::Bool(true));
        else if (room == kRoomMonth)
            SetOnEvery(kObjectMonth, "update", ZVRValue::Bool(true));
        else if (room == kRoomYear)
            SetOnEvery(kObjectYear, "update", ZVRValue::Bool(true));
    }

    const bool newDay = !Same(Number(InstanceVariable(me, "today_last"), -1), today);
    if (newDay && calendarView) {
        RunScript(ktl_Script_sc_ai_change, self, {ZVRValue::Bool(false), ZVRValue::Bool(true)});
        if (room == kRoomMonth) {
            // A detail panel left open must not show work the re-plan replaced.
            SetOnEvery(kObjectCourseEventDetails, "active_event", Num(-4));
            ForEachInstance(kObjectCourseEventDetails, [](const ZVRValue& panel) {
                if (CInstance* target = InstanceOf(panel)) Call(g_Func_event_user, {Num(0)}, target);
            });
        }
    }

    const ZVRValue overdue = InstanceVariable(me, "list_of_tasks_to_get_back_on_track");
    const ZVRValue accounts = Global("accounts"_held);
    const bool student = Length(accounts) >= 1 && Truthy(Element(Element(accounts, 0), 2));
    if ((newDay || Truthy(InstanceVariable(me, "list_of_tasks_to_get_back_on_track_first_time"))) && calendarView &&
        Length(overdue) >= 1 && student) {
        SetInstanceVariable(me, "window_color", Global("accent"_held));
        SetInstanceVariable(me, "window_title", Text("Let's catch up!"));
        RunScript(ktl_Script_sc_save_courses, self);
        RunScript(ktl_Script_sc_goto_room_overlay, self, {Num(kRoomBackOnTrack)});
        SetInstanceVariable(me, "list_of_tasks_to_get_back_on_track_first_time", ZVRValue::Bool(false));
    }

    SetInstanceVariable(me, "today_last", Num(today));
    SetAlarm(self, 6, 15 * Number(Call(g_Func_game_get_speed, {Num(0)}), 60));

    // The dashboard's panel paints again so that what moves with the clock
    // (the day view's time marks, the progress view's markers at today)
    // moves; a panel that can tell its picture would come out the same
    // keeps it rather than drawing it again.
    if (room == kRoomDashboard) {
        if (CInstance* dashboard = FirstInstance(kObjectDashboard)) {
            const ZVRValue panel = InstanceVariable(Me(dashboard), "surface_scrollable_id");
            if (InstanceOf(panel)) SetInstanceVariable(panel, "update_if_changed", ZVRValue::Bool(true));
        }
    }
    return result;
}

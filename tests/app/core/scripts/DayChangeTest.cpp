// The controller's day check: `today` follows the clock, a new day re-plans
// once in a calendar view, and a student with overdue work is offered the
// catch-up room once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/core/AppIndices.h"
#include "app/core/DayChange.h"
#include "app/core/OverlaySwitch.h"
#include "app/scheduler/ReplanEntry.h"
#include "runtime/world/RoomChangeCode.h"
#include "tests/app/core/scripts/SceneCalls.h"
#include "tests/app/harness/Harness.h"

namespace {
namespace DayChangeTestLocal {

using namespace apptest::scene;
using apptest::Builtin;

constexpr double kToday = 46000;
constexpr double kUnixEpochDay = 25569;
std::time_t g_now = 0;
std::time_t FakeNow() { return g_now; }
std::time_t At(double day, int seconds) { return std::time_t((day - kUnixEpochDay) * 86400) + seconds; }

int g_replans = 0;
// A distribution that leaves every row planned the day before today.
TOVARIN_SCRIPT_SIGNATURE(PlanBehind) {
    (void)other, (void)argc, (void)args;
    ++g_replans;
    const ZVRValue course = tovarin::rt::BuiltinVariable("id", self);
    const double yesterday = Number(tovarin::rt::Global("today")) - 1;
    const int rows = Length(InstanceVariable(course, "course_content"));
    ZVRValue dates = Array({}), fractions = Array({}), days = Array({}), minutes = Array({});
    for (int r = 0; r < rows; ++r) {
        tovarin::rt::SetElement(dates, r, N(yesterday));
        tovarin::rt::SetElement(fractions, r, Array({N(1)}));
        tovarin::rt::SetElement(days, r, Array({N(yesterday)}));
        tovarin::rt::SetElement(minutes, r, Array({N(60)}));
    }
    SetInstanceVariable(course, "course_ai_dates", dates);
    SetInstanceVariable(course, "course_ai_percents", fractions);
    SetInstanceVariable(course, "course_ai_percents_day", days);
    SetInstanceVariable(course, "course_ai_percents_time", minutes);
    return result;
}

struct Scope {
    Scope() {
        g_replans = 0;
        g_now = At(kToday + 1, 30);  // half a minute past midnight
        tovarin::core::SetDayCheckClock(FakeNow);
        tovarin::core::SetOverlaySaves({});
    }
    ~Scope() { tovarin::core::SetDayCheckClock(nullptr); }
    // The re-planning's passes as every start installs them, with a counting distribution.
    HarnessStartHook hook{[] {
        tovarin::replan::ReplanHooks hooks;
        hooks.automatic = PlanBehind;
        // The day check's re-plan keeps the free time; the scene has no day lists to count.
        hooks.timeLeft = nullptr;
        tovarin::replan::SetReplanHooks(hooks);
    }};
};

// The account data holder's Create asks for the room its view file names;
// these scenes stay in the room they build, so that request is dropped.
ZVRValue Create(int object, const char* layer = "la_9") {
    const ZVRValue made = Builtin("instance_create_layer", {N(0), N(0), Text(layer), N(object)});
    if (object == 53) New_Room = kRoomChangeNone;
    return made;
}
ZVRValue Controller() { return Builtin("instance_find", {N(54), N(0)}); }
double Room() { return Number(tovarin::rt::BuiltinVariable("room")); }

// A signed-in account, a course with one undone row in the sidebar, and the
// planning range around today.
void Account(bool student) {
    tovarin::rt::SetGlobal("accounts",
                           Array({Array({N(0), Text("Ann"), ZVRValue::Bool(student), Text("ann@x.org"), Text("pw")})}));
    const ZVRValue events = Create(53);
    SetInstanceVariable(events, "earliest_course_date", N(kToday - 7));
    SetInstanceVariable(events, "latest_course_date", N(kToday + 30));
    SetInstanceVariable(events, "time_free_array", Array({}));
    const ZVRValue course = Create(20);
    const ZVRValue progress = Builtin("ds_list_create");
    Builtin("ds_list_add", {progress, ZVRValue::Bool(false)});
    SetInstanceVariable(course, "course_content",
                        Array({Array({Text("Essay"), Text(""), N(60), N(-1), N(0), Builtin("ds_list_write", {progress}),
                                      N(-1), N(0), Text(""), N(-1), Text(""), N(-1), N(0), N(0)})}));
    Builtin("ds_list_destroy", {progress});
    SetInstanceVariable(course, "schedule_type", Text("automatic"));
    SetInstanceVariable(course, "days_to_get_back_on_track", N(0));
    SetInstanceVariable(course, "show", ZVRValue::Bool(true));
    ZVRValue selector = Builtin("instance_find", {N(6), N(0)});
    if (Number(selector, -4) < 0) selector = Create(6);
    SetInstanceVariable(selector, "list", Array({Array({N(1), Text("course"), course})}));
}

struct Seen {
    double today = -1, update = -1, activeEvent = -1, room = -1, alarm = -1, armed = -1;
    std::string title;
    int offers = 0;
};

Seen CrossMidnight(double room, bool student) {
    Seen seen;
    const std::string fixture = R"({"globals": {"today": )" + std::to_string(int(kToday)) + "}}";
    Harness_Run(fixture, [&](const HarnessFrames& frames) {
        Builtin("room_goto", {N(room)});
        frames(2);
        Account(student);
        const ZVRValue controller = Controller();
        SetInstanceVariable(controller, "today_last", N(kToday));
        SetInstanceVariable(controller, "list_of_tasks_to_get_back_on_track_first_time", ZVRValue::Bool(false));
        const ZVRValue details = Builtin("instance_find", {N(18), N(0)});
        if (Number(details, -4) >= 0) SetInstanceVariable(details, "active_event", N(5));
        // The month view's draw event ends every repaint request in its frame:
        // hidden, it keeps the request for the test to read.
        const ZVRValue month = Builtin("instance_find", {N(51), N(0)});
        if (Number(month, -4) >= 0) SetInstanceVariable(month, "visible", ZVRValue::Bool(false));
        apptest::BuiltinSpy go("room_goto", true);
        // The check's next run comes within its 15 seconds; here, in two steps.
        seen.armed = tovarin::rt::Alarm(tovarin::rt::InstanceOf(controller), 6);
        tovarin::rt::SetAlarm(tovarin::rt::InstanceOf(controller), 6, 2);
        frames(3);
        seen.today = Number(tovarin::rt::Global("today"));
        const ZVRValue view = Builtin("instance_find", {N(51), N(0)});
        if (Number(view, -4) >= 0) seen.update = Number(InstanceVariable(view, "update"), -1);
        if (Number(details, -4) >= 0 && tovarin::rt::InstanceOf(details))
            seen.activeEvent = Number(InstanceVariable(details, "active_event"), -1);
        seen.title = TextOf(InstanceVariable(controller, "window_title"));
        seen.alarm = tovarin::rt::Alarm(tovarin::rt::InstanceOf(controller), 6);
        // The re-plan's own early check, and more steps: no second offer.
        frames(40);
        seen.room = Room();
        for (const std::string& call : go.Calls()) seen.offers += call == "10";
    });
    return seen;
}

TEST(DayChange, PastMidnightInTheMonthViewAStudentIsReplannedAndOfferedTheCatchUpOnce) {
    Scope scope;
    const Seen seen = CrossMidnight(6, true);
    EXPECT_EQ(seen.today, kToday + 1);
    EXPECT_GT(seen.armed, 0);
    EXPECT_LE(seen.armed, 900);
    EXPECT_EQ(g_replans, 1);
    EXPECT_EQ(seen.title, "Let's catch up!");
    EXPECT_EQ(seen.offers, 1);
    EXPECT_EQ(seen.room, 10);
    // Re-armed for 15 seconds (at 60 steps a second), less the step since.
    EXPECT_GT(seen.alarm, 890);
    EXPECT_LE(seen.alarm, 900);
}

TEST(DayChange, ATeacherIsNeverOfferedTheCatchUp) {
    Scope scope;
    const Seen seen = CrossMidnight(6, false);
    EXPECT_EQ(seen.today, kToday + 1);
    // The month view redraws and its detail panel lets go of replaced work.
    EXPECT_EQ(seen.update, 1);
    EXPECT_EQ(seen.activeEvent, -4);
    EXPECT_EQ(g_replans, 1);
    EXPECT_EQ(seen.title, "");
    EXPECT_EQ(seen.offers, 0);
    EXPECT_EQ(seen.room, 6);
}

TEST(DayChange, OutsideTheCalendarViewsOnlyTheDayMovesOn) {
    for (double room : {9.0, 11.0}) {
        Scope scope;
        const Seen seen = CrossMidnight(room, false);
        EXPECT_EQ(seen.today, kToday + 1) << room;
        EXPECT_EQ(g_replans, 0) << room;
        EXPECT_EQ(seen.offers, 0) << room;
    }
}

TEST(DayChange, TheSameDayChecksAgainWithoutReplanning) {
    Scope scope;
    g_now = At(kToday, 3600);
    double today = -1;
    const std::string fixture = R"({"globals": {"today": )" + std::to_string(int(kToday)) + "}}";
    Harness_Run(fixture, [&](const HarnessFrames& frames) {
        Builtin("room_goto", {N(6)});
        frames(2);
        Account(true);
        SetInstanceVariable(Controller(), "today_last", N(kToday));
        SetInstanceVariable(Controller(), "list_of_tasks_to_get_back_on_track_first_time", ZVRValue::Bool(false));
        tovarin::rt::SetAlarm(tovarin::rt::InstanceOf(Controller()), 6, 1);
        frames(3);
        today = Number(tovarin::rt::Global("today"));
    });
    EXPECT_EQ(today, kToday);
    EXPECT_EQ(g_replans, 0);
}

}  // namespace DayChangeTestLocal
}  // namespace

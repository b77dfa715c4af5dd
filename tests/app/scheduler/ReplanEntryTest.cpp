// The re-planning entry: which passes each argument pair runs, what it keeps
// and what it rebuilds, and the statement for a course that found no time.
#include <gtest/gtest.h>

#include <string>

#include "app/scheduler/ReplanEntry.h"
#include "tests/app/harness/Harness.h"
#include "tests/app/scheduler/ReplanWorld.h"

namespace {

using namespace replantest;
using tovarin::replan::ReplanHooks;

constexpr double kToday = 46000;

struct Calls {
    int freeTime = 0, timeLeft = 0, automatic = 0, manual = 0, days = 0, month = 0, year = 0;
};
Calls g_calls;

// Passes that only count their runs.
template <int Calls::*counter>
TOVARIN_SCRIPT_SIGNATURE(Counted) {
    (void)self, (void)other, (void)argc, (void)args;
    ++(g_calls.*counter);
    return result;
}
// A distribution that plans every row yesterday, whole.
TOVARIN_SCRIPT_SIGNATURE(PlanYesterday) {
    (void)other, (void)argc, (void)args;
    ++g_calls.automatic;
    const ZVRValue course = tovarin::rt::BuiltinVariable("id", self);
    std::vector<std::vector<Piece>> pieces;
    for (int r = 0; r < Length(Var(course, "course_content")); ++r) pieces.push_back({{kToday - 1, 1, 60}});
    SetPieces(course, pieces);
    return result;
}
// A distribution that finds no day for any row.
TOVARIN_SCRIPT_SIGNATURE(PlanNothing) {
    (void)other, (void)argc, (void)args;
    ++g_calls.manual;
    SetPieces(tovarin::rt::BuiltinVariable("id", self), {});
    return result;
}

// A distribution that dates only the last row, as one that could not finish
// the rows before it would leave them.
TOVARIN_SCRIPT_SIGNATURE(PlanLastOnly) {
    (void)other, (void)argc, (void)args;
    ++g_calls.manual;
    const ZVRValue course = tovarin::rt::BuiltinVariable("id", self);
    const int rows = Length(Var(course, "course_content"));
    ZVRValue dates = Array({});
    tovarin::rt::SetElement(dates, rows - 1, N(kToday + 3));
    SetVar(course, "course_ai_dates", dates);
    return result;
}

// Counting stand-ins for the re-planning's passes, installed at every start while held.
struct HooksScope {
    HooksScope() { g_calls = {}; }
    HarnessStartHook hook{[] {
        ReplanHooks hooks;
        hooks.freeTime = Counted<&Calls::freeTime>;
        hooks.timeLeft = Counted<&Calls::timeLeft>;
        hooks.automatic = PlanYesterday;
        hooks.manual = PlanNothing;
        hooks.daysLayout = Counted<&Calls::days>;
        hooks.monthLayout = Counted<&Calls::month>;
        hooks.yearLayout = Counted<&Calls::year>;
        tovarin::replan::SetReplanHooks(hooks);
    }};
};

void GoTo(const HarnessFrames& frames, double room) {
    apptest::Builtin("room_goto", {N(room)});
    frames(2);
}

void Replan(bool freeTime, bool redistribute) {
    apptest::Script(ktl_Script_sc_ai_change, {ZVRValue::Bool(freeTime), ZVRValue::Bool(redistribute)});
}

const std::string kFixture = R"({"globals": {"today": )" + std::to_string(int(kToday)) + "}}";

TEST(ReplanEntry, WithoutCoursesTheObjectsGoAndNothingIsPlanned) {
    HooksScope hooks;
    int blocks = -1, chips = -1;
    double shown = -1, listed = -1;
    bool measured = true;
    Harness_Run(kFixture, [&](const HarnessFrames& frames) {
        GoTo(frames, 6);
        g_calls = {};  // the month room's own start re-plans; only the call below counts
        const ZVRValue events = MakeEvents(-1, -1, {});
        Create(kDayBlock, "la_10");
        Create(kMonthChip, "la_10");
        const ZVRValue strip = Create(kDaysBottom);
        SetVar(strip, "show_string", ZVRValue::Bool(true));
        SetVar(Controller(), "list_of_tasks_to_get_back_on_track", Array({Array({N(1), N(0)})}));
        Replan(true, true);
        blocks = Count(kDayBlock);
        chips = Count(kMonthChip);
        shown = Number(Var(strip, "show_string"));
        listed = Length(Var(Controller(), "list_of_tasks_to_get_back_on_track"));
        measured = Length(Var(events, "minutes_free")) > 0;
    });
    EXPECT_EQ(blocks, 0);
    EXPECT_EQ(chips, 0);
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(listed, 0);
    EXPECT_FALSE(measured);  // no clock times were set, so nothing was saved either
    EXPECT_EQ(g_calls.freeTime, 1);
    EXPECT_EQ(g_calls.automatic + g_calls.manual, 0);
    // The month grid is still laid out for its calendar events.
    EXPECT_EQ(g_calls.month, 1);
}

TEST(ReplanEntry, OnlyTheShownRangeChangingKeepsThePlanAndRemakesTheObjects) {
    HooksScope hooks;
    double planned = -1, listed = -1, alarm = -1;
    std::vector<double> chips;
    Harness_Run(kFixture, [&](const HarnessFrames& frames) {
        GoTo(frames, 6);
        g_calls = {};  // the month room's own start re-plans; only the call below counts
        SetVar(Find(kMonth, 0), "view_start_date", N(kToday - 7));
        MakeEvents(kToday - 7, kToday + 30, {540, 960});
        Row row;
        row.planned = kToday + 2;
        const ZVRValue course = MakeCourse({row}, 38, {540, 960});
        // The plan in memory differs from the row's saved day: only the objects follow it.
        SetPieces(course, {{{kToday + 3, 1, 60}}});
        MakeSidebar({course});
        Create(kMonthChip, "la_10");
        SetVar(Controller(), "list_of_tasks_to_get_back_on_track", Array({Array({course, N(0)})}));
        Replan(false, false);
        planned = Column(course, 0, 11);
        listed = Length(Var(Controller(), "list_of_tasks_to_get_back_on_track"));
        for (int i = 0; i < Count(kMonthChip); ++i) chips.push_back(Number(Var(Find(kMonthChip, i), "start_date")));
        alarm = tovarin::rt::Alarm(tovarin::rt::InstanceOf(Controller()), 6);
    });
    EXPECT_EQ(planned, kToday + 2);
    EXPECT_EQ(listed, 1);
    EXPECT_EQ(chips, (std::vector<double>{kToday + 3}));
    EXPECT_EQ(alarm, 10);
    EXPECT_EQ(g_calls.freeTime + g_calls.timeLeft + g_calls.automatic + g_calls.manual, 0);
    EXPECT_EQ(g_calls.month, 1);
}

TEST(ReplanEntry, CoursesWithoutFreeTimeRaiseOneStatementAndLoseTheirStaleDays) {
    HooksScope hooks;
    int statements = -1, chips = -1;
    std::string title, text;
    std::vector<double> planned;
    Harness_Run(kFixture, [&](const HarnessFrames& frames) {
        GoTo(frames, 6);
        g_calls = {};  // the month room's own start re-plans; only the call below counts
        SetVar(Find(kMonth, 0), "view_start_date", N(kToday - 7));
        MakeEvents(kToday - 7, kToday + 30, {});
        Row stale;
        stale.planned = kToday + 4;
        std::vector<ZVRValue> courses;
        for (int c = 0; c < 2; ++c) {
            courses.push_back(MakeCourse({stale, stale}, 38, {}));
            SetVar(courses.back(), "schedule_type", Text("manual"));
        }
        // A course outside the sidebar is not planned but still shows its plan.
        const ZVRValue loose = MakeCourse({stale}, 38, {});
        SetPieces(loose, {{{kToday + 5, 1, 60}}});
        MakeSidebar(courses);
        Replan(false, true);
        statements = Count(kStatement);
        const ZVRValue statement = Find(kStatement, 0);
        title = TextOf(Var(statement, "title"));
        text = TextOf(Var(statement, "text"));
        for (const ZVRValue& c : courses) planned.push_back(Column(c, 0, 11)), planned.push_back(Column(c, 1, 11));
        planned.push_back(Column(loose, 0, 11));
        chips = Count(kMonthChip);
    });
    EXPECT_EQ(statements, 1);
    EXPECT_EQ(title, "Scheduling error");
    EXPECT_EQ(text, "One or more courses have no available free time in which to be scheduled");
    EXPECT_EQ(planned, (std::vector<double>{-1, -1, -1, -1, kToday + 4}));
    EXPECT_EQ(g_calls.manual, 2);
    EXPECT_EQ(g_calls.timeLeft, 1);
    EXPECT_EQ(chips, 1);
}

TEST(ReplanEntry, RowsSkippedBeforeADatedRowGetNoDay) {
    HooksScope hooks;
    std::vector<double> planned;
    int statements = -1;
    Harness_Run(kFixture, [&](const HarnessFrames& frames) {
        ReplanHooks partial = tovarin::replan::GetReplanHooks();
        partial.manual = PlanLastOnly;
        tovarin::replan::SetReplanHooks(partial);
        GoTo(frames, 6);
        g_calls = {};  // the month room's own start re-plans; only the call below counts
        MakeEvents(kToday - 7, kToday + 30, {540, 960});
        Row stale;
        stale.planned = kToday + 9;
        const ZVRValue course = MakeCourse({stale, stale, stale}, 38, {540, 960});
        SetVar(course, "schedule_type", Text("manual"));
        MakeSidebar({course});
        Replan(false, true);
        for (int r = 0; r < 3; ++r) planned.push_back(Column(course, r, 11));
        statements = Count(kStatement);
    });
    EXPECT_EQ(planned, (std::vector<double>{-1, -1, kToday + 3}));
    EXPECT_EQ(statements, 1);
}

TEST(ReplanEntry, AFullReplanDatesTheRowsCatchesUpTimesThemAndShowsTheStrip) {
    HooksScope hooks;
    double planned = -1, shown = -1, start = -1;
    std::vector<double> listed;
    int blocks = -1;
    Harness_Run(kFixture, [&](const HarnessFrames& frames) {
        GoTo(frames, 4);
        // Entering the room rebuilds its calendar events and lays it out;
        // only the re-plan below counts.
        g_calls = {};
        const ZVRValue days = Find(kDays, 0);
        SetVar(days, "view_start_date", N(kToday - 1));
        SetVar(days, "days", N(1));
        const ZVRValue strip = Create(kDaysBottom);
        MakeEvents(kToday - 7, kToday + 30, {540, 960});
        Row undone;
        undone.tasks = {false};
        const ZVRValue course = MakeCourse({undone}, 38, {540, 960});
        MakeSidebar({course});
        Replan(true, true);
        planned = Column(course, 0, 11);
        start = Column(course, 0, 12);
        const ZVRValue list = Var(Controller(), "list_of_tasks_to_get_back_on_track");
        for (int i = 0; i < Length(list); ++i) listed.push_back(Number(Element(Element(list, i), 1)));
        shown = Number(Var(strip, "show_string"));
        blocks = Count(kDayBlock);
    });
    EXPECT_EQ(planned, kToday - 1);
    EXPECT_EQ(listed, (std::vector<double>{0}));
    EXPECT_EQ(start, 540);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(blocks, 1);
    EXPECT_EQ(g_calls.freeTime, 1);
    EXPECT_EQ(g_calls.timeLeft, 0);
    EXPECT_EQ(g_calls.automatic, 1);
    EXPECT_EQ(g_calls.days, 1);
}

TEST(ReplanEntry, TheYearViewIsToldToRedraw) {
    HooksScope hooks;
    double update = -1;
    Harness_Run(kFixture, [&](const HarnessFrames& frames) {
        GoTo(frames, 7);
        MakeEvents(kToday, kToday + 7, {540, 960});
        g_calls.year = 0;  // the room's own start re-planned once already
        Replan(false, false);
        update = Number(Var(Find(75, 0), "update"), -1);
    });
    EXPECT_EQ(update, 1);
    EXPECT_EQ(g_calls.year, 1);
}

TEST(ReplanEntry, RepeatedReplansLeaveNoListSurfaceOrInstanceBehind) {
    HooksScope hooks;
    std::vector<double> before, after;
    size_t surfacesSeen = 0;
    Harness_Run(kFixture, [&](const HarnessFrames& frames) {
        GoTo(frames, 4);
        const ZVRValue days = Find(kDays, 0);
        SetVar(days, "view_start_date", N(kToday - 3));
        SetVar(days, "days", N(7));
        MakeEvents(kToday - 7, kToday + 30, {540, 960});
        Row undone;
        undone.tasks = {false};
        std::vector<ZVRValue> courses;
        for (int c = 0; c < 3; ++c) courses.push_back(MakeCourse({undone, undone, undone}, 38, {540, 960}));
        MakeSidebar(courses);
        // Freed list slots are handed out again: a probe list made after each
        // re-plan gets the same id unless a list was left behind. Surfaces get
        // new ids, so the blocks' own surfaces must be gone.
        std::vector<ZVRValue> surfaces;
        auto probe = [&] {
            Replan(true, true);
            const ZVRValue list = apptest::Builtin("ds_list_create");
            std::vector<double> ids{Number(list), double(Count(-3))};
            apptest::Builtin("ds_list_destroy", {list});
            return ids;
        };
        before = probe();
        for (int i = 0; i < Count(kDayBlock); ++i) surfaces.push_back(Var(Find(kDayBlock, i), "surface"));
        for (int i = 0; i < 100; ++i) Replan(true, true);
        after = probe();
        double left = 0;
        for (const ZVRValue& surface : surfaces) left += Number(apptest::Builtin("surface_exists", {surface}));
        after.push_back(left);
        before.push_back(0);
        surfacesSeen = surfaces.size();
    });
    EXPECT_EQ(after, before);
    EXPECT_GT(surfacesSeen, 8u);
    EXPECT_GT(before[1], 10);  // the blocks and their task lists were there
}
}  // namespace

// The days view's layout pass: one order for every event box (sidebar
// position, first day, longer first, title), each box placed against those
// before it, and the redraw requests; installed at start-up so every re-plan
// and every resize of the days room reaches it.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/core/RoomLayouts.h"
#include "tests/app/daysview/DaysScene.h"
#include "tests/app/harness/Harness.h"
#include "tests/app/scheduler/ReplanWorld.h"

namespace {

using namespace daysscene;

struct Planned {
    int position;
    double first, last;
    const char* title;
};

// Builds the boxes in the given (instance) order and runs the pass; the
// titles in the sort table's order and each title's row.
void Lay(const std::vector<Planned>& boxes, std::vector<std::string>* order, std::map<std::string, double>* rows) {
    apptest::Builtin("instance_destroy", {N(kDayEvent)});
    std::map<int, ZVRValue> calendars;
    for (const Planned& p : boxes) {
        if (!calendars.count(p.position)) calendars[p.position] = Calendar(p.position);
        EventBox(calendars[p.position], p.first, p.last, p.title);
    }
    RunPass();
    const ZVRValue grid = Get(First(kDays), "event_list");
    const int height = int(Number(apptest::Builtin("ds_grid_height", {grid})));
    for (int r = 0; r < height; ++r) {
        const ZVRValue box = apptest::Builtin("ds_grid_get", {grid, N(0), N(r)});
        order->push_back(TextOf(Get(box, "title")));
        (*rows)[TextOf(Get(box, "title"))] = Number(Get(box, "offset_y"));
    }
}

TEST(DaysLayoutPass, BoxesAreLaidOutBySidebarPositionFirstDayLengthAndTitle) {
    struct Case {
        const char* name;
        std::vector<Planned> boxes;
        std::vector<std::string> order;
        std::map<std::string, double> rows;
    } const cases[] = {
        {"the calendar higher in the sidebar first, though it starts later",
         {{1, 0, 4, "early"}, {0, 3, 3, "first calendar"}},
         {"first calendar", "early"},
         {{"first calendar", 0}, {"early", 2}}},
        {"on the same day the longer event first",
         {{0, 2, 2, "one day"}, {0, 2, 4, "three days"}},
         {"three days", "one day"},
         {{"three days", 0}, {"one day", 2}}},
        {"otherwise by title",
         {{0, 1, 1, "Biology"}, {0, 1, 1, "Art"}},
         {"Art", "Biology"},
         {{"Art", 0}, {"Biology", 2}}},
        {"an earlier day first",
         {{0, 5, 5, "later"}, {0, 4, 5, "earlier"}},
         {"earlier", "later"},
         {{"earlier", 0}, {"later", 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> order;
        std::map<std::string, double> rows;
        Harness_Run("{}", [&](const HarnessFrames&) {
            MakeDaysView(7, 700);
            Lay(c.boxes, &order, &rows);
        });
        EXPECT_EQ(order, c.order);
        EXPECT_EQ(rows, c.rows);
    }
}

TEST(DaysLayoutPass, ASecondRunGivesTheSameRowsAndBars) {
    for (const int days : {1, 7}) {
        SCOPED_TRACE(days);
        std::vector<std::vector<double>> once, twice;
        std::vector<double> fillOnce, fillTwice;
        Harness_Run("{}", [&](const HarnessFrames&) {
            const DaysView view = MakeDaysView(days, 700, true);
            const ZVRValue a = Calendar(0), b = Calendar(1, true);
            EventBox(a, -1, 0, "night", 1200, 120);
            EventBox(b, 0, 2, "trip", 0, 1439);
            EventBox(a, 0, 0, "lesson", 60, 600);
            EventBox(b, 0, 0, "call", 300, 400);
            EventBox(a, 3, 3, "later", 60, 120);
            auto bars = [&] {
                std::vector<std::vector<double>> all;
                for (int i = 0; i < Count(kDayEvent); ++i) {
                    const ZVRValue box = Find(kDayEvent, i);
                    std::vector<double> one = Flat(Get(box, "draw_array"));
                    one.push_back(Number(Get(box, "offset_y")));
                    all.push_back(one);
                }
                return all;
            };
            RunPass();
            once = bars();
            fillOnce = Flat(Get(view.days, "calendar_fill"));
            RunPass();
            twice = bars();
            fillTwice = Flat(Get(view.days, "calendar_fill"));
        });
        EXPECT_EQ(once, twice);
        EXPECT_EQ(fillOnce, fillTwice);
        ASSERT_EQ(once.size(), 5u);
        // Not every box shares one row: the pass did stack them.
        EXPECT_NE(once[1].back(), once[2].back());
    }
}

TEST(DaysLayoutPass, WithoutBoxesOnlyTheRedrawsAreAskedForAndTheMasksAreCleared) {
    std::vector<double> fill, updates;
    double rows = -1, counter = -1;
    Harness_Run("{}", [&](const HarnessFrames&) {
        const DaysView view = MakeDaysView(7, 700);
        // What an earlier pass over other boxes left.
        Set(view.days, "calendar_fill", Array({N(5), N(5), N(5), N(5), N(5), N(5), N(5)}));
        apptest::Builtin("ds_grid_resize", {Get(view.days, "event_list"), N(2), N(3)});
        RunPass();
        fill = Flat(Get(view.days, "calendar_fill"));
        rows = Number(apptest::Builtin("ds_grid_height", {Get(view.days, "event_list")}));
        counter = Number(Get(view.days, "event_counter"));
        for (const ZVRValue& who : {view.days, view.top, view.bottom}) updates.push_back(Number(Get(who, "update")));
    });
    EXPECT_EQ(fill, std::vector<double>(7, 0));
    EXPECT_EQ(rows, 0);
    EXPECT_EQ(counter, 0);
    EXPECT_EQ(updates, (std::vector<double>{1, 1, 1}));
}

TEST(DaysLayoutPass, EachEventLayoutRunsAloneOnWhatThePassLeft) {
    double dayRow = -1, weekRow = -1;
    std::vector<double> fill;
    Harness_Run("{}", [&](const HarnessFrames&) {
        // Day view: the placed list's earlier boxes are read through their bars.
        const DaysView view = MakeDaysView(1, 1440, true);
        const ZVRValue calendar = Calendar(0);
        const ZVRValue first = EventBox(calendar, 0, 0, "first", 600, 700);
        RunPass();
        const ZVRValue second = EventBox(calendar, 0, 0, "second", 650, 660);
        tovarin::rt::RunScript(ktl_Script_sc_ob_day_event_process_single, tovarin::rt::InstanceOf(second),
                               {Array({first, second})});
        dayRow = Number(Get(second, "offset_y"));

        // Week view: the controller's masks are read and marked.
        Set(view.days, "days", N(7));
        Set(view.days, "calendar_fill", Array({N(0), N(0), tovarin::rt::Call(g_Func_int64, {N(3)})}));
        tovarin::rt::RunScript(ktl_Script_sc_ob_day_event_process, tovarin::rt::InstanceOf(first), {Array({})});
        weekRow = Number(Get(first, "offset_y"));
        fill = Flat(Get(view.days, "calendar_fill"));
    });
    EXPECT_EQ(dayRow, 2);
    EXPECT_EQ(weekRow, 0);  // day 0 is free
    EXPECT_EQ(fill, (std::vector<double>{3, 0, 3, 0, 0, 0, 0}));
}

// No stand-ins: the start's own routines are the ones that run.
TEST(DaysLayoutPass, ARePlanAndAResizeInTheDaysRoomLayTheBoxesOut) {
    std::vector<double> afterReplan, afterResize;
    double updated = -1;
    Harness_Run(R"({"globals": {"today": 46000}})", [&](const HarnessFrames& frames) {
        apptest::Builtin("room_goto", {N(4)});
        frames(2);
        const DaysView view = MakeDaysView(7, 700);
        // No course to plan: the calendar events are laid out all the same.
        replantest::MakeEvents(kS - 7, kS + 30, {540, 960});
        const ZVRValue box = EventBox(Calendar(0), -1, 2, "trip");
        apptest::Script(ktl_Script_sc_ai_change, {B(true), B(true)});
        afterReplan = Flat(Get(box, "draw_array"));
        updated = Number(Get(view.top, "update"));
        Set(box, "draw_array", Array({}));
        tovarin::core::RunRoomLayout(4, nullptr, true);
        afterResize = Flat(Get(box, "draw_array"));
    });
    // x 1, the first row, 298 wide, starts earlier, ends here, row 0, columns 0-2.
    const std::vector<double> laid{1, 18, 298, 1, 0, 0, 0, 2};
    ASSERT_EQ(afterReplan.size(), laid.size());
    EXPECT_EQ(afterReplan[0], 1);
    EXPECT_EQ(afterReplan[2], 298);
    EXPECT_EQ(afterReplan[3], 1);
    EXPECT_EQ(afterReplan[7], 2);
    EXPECT_EQ(afterResize, afterReplan);
    EXPECT_EQ(updated, 1);
}

}  // namespace

// The days view controller: the first shown day in every zone, the header
// controls and strips its Create makes, its grids freed with the room, and
// the deferred re-layout of alarm 10.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/core/AppIndices.h"
#include "app/core/ScreenHooks.h"
#include "app/scheduler/ReplanEntry.h"
#include "tests/app/daysview/DaysRoom.h"

namespace {

using namespace daysroom;

TEST(DaysController, TheWeekStartsOnMondayAndASundayShowsTheNextWeekInEveryZone) {
    struct Case {
        int days;
        int day, hour;  // of September 2026
        std::string first;
    } const cases[] = {
        {7, 10, 12, "2026-09-07"},  // Thursday: its Monday
        {7, 7, 0, "2026-09-07"},    // Monday: itself
        {7, 13, 20, "2026-09-14"},  // Sunday: the following Monday
        {1, 12, 15, "2026-09-12"},  // Saturday at 15:00: that day
        {1, 13, 9, "2026-09-14"},   // Sunday: the following Monday
    };
    for (const char* zone : {"EST5", "UTC0", "CET-1"}) {
        SCOPED_TRACE(zone);
        std::vector<std::string> firsts;
        std::vector<double> fractions;
        Harness_Run(std::string(R"({"tz": ")") + zone + R"("})", [&](const HarnessFrames& frames) {
            for (const Case& c : cases) {
                Enter(frames, kRoomDays, c.days, LocalDate(2026, 9, c.day) + c.hour / 24.0);
                const double first = Num(First(kDays), "view_start_date");
                firsts.push_back(DateText(first));
                fractions.push_back(first - std::floor(first));
            }
        });
        ASSERT_EQ(firsts.size(), std::size(cases));
        for (size_t i = 0; i < firsts.size(); ++i) {
            EXPECT_EQ(firsts[i], cases[i].first) << "case " << i;
            EXPECT_EQ(fractions[i], 0) << "case " << i;  // a whole day number
        }
    }
}

TEST(DaysController, CreateMakesTheHeaderControlsAndTheDayViewsToggles) {
    struct Case {
        int days;
        const char* range;
        bool toggles, schoolPressed, wholePressed;
    } const cases[] = {
        {1, "24", true, false, true},
        {1, "school", true, true, false},
        {7, "24", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.days) + " " + c.range);
        double todayW = 0, todayH = 0, wantW = 0, row = 0, checkW = 0, wantCheckW = 0;
        bool toggles = false, school = false, whole = false, sidebarHasController = false, stripsShown = false;
        Harness_Run("{}", [&](const HarnessFrames& frames) {
            tovarin::rt::SetGlobal("day_display_type", Text(c.range));
            Enter(frames, kRoomDays, c.days, LocalDate(2026, 9, 10));
            const ZVRValue days = First(kDays);
            row = GlobalNum("event_height_max");
            const ZVRValue today = Get(days, "today_id");
            todayW = Num(today, "w"), todayH = Num(today, "h");
            wantW = Width("font_button", "Today") + 2 * row;
            const ZVRValue check = Get(days, "only_due_dates_id");
            checkW = Num(check, "w");
            wantCheckW = Width("font_button", "Only show due dates") + 2 * row - 10 + 5;
            toggles = Truthy(apptest::Builtin("variable_instance_exists", {days, Text("toggle_school_id")}));
            // The first step takes the stored range's toggle as pressed and
            // gives it the chosen look.
            if (toggles) {
                const double accent = GlobalNum("accent");
                school = Num(Get(days, "toggle_school_id"), "color") == accent;
                whole = Num(Get(days, "toggle_24_id"), "color") == accent;
            }
            sidebarHasController = Number(Get(First(kSidebar), "object")) == Number(days);
            stripsShown = Count(kDaysTop) == 1 && Count(kDaysBottom) == 1 && Num(First(kDaysTop), "days") == c.days;
        });
        EXPECT_EQ(todayW, wantW);
        EXPECT_EQ(todayH, 2 * row);
        EXPECT_EQ(checkW, wantCheckW);
        EXPECT_EQ(toggles, c.toggles);
        EXPECT_EQ(school, c.schoolPressed);
        EXPECT_EQ(whole, c.wholePressed);
        EXPECT_TRUE(sidebarHasController);
        EXPECT_TRUE(stripsShown);
    }
}

// Each entry makes two grids; freed with the room, their numbers are taken
// again, so 50 entries never reach high grid numbers.
constexpr int kMonthView = 51;

TEST(DaysController, LeavingTheRoomFreesBothGrids) {
    double highest = -1;
    bool live = false;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        for (int i = 0; i < 50; ++i) {
            Enter(frames, kRoomDays, i % 2 ? 1 : 7, LocalDate(2026, 9, 10));
            const ZVRValue days = First(kDays);
            highest = std::max({highest, Num(days, "event_list"), Num(days, "month_calendar_grid")});
        }
        const ZVRValue days = First(kDays);
        const ZVRValue grids[] = {Get(days, "event_list"), Get(days, "month_calendar_grid")};
        apptest::Builtin("room_goto", {N(kRoomMonth)});
        frames(2);
        // The month view makes a grid of its own, which may take a freed number.
        const double monthGrid = Num(First(kMonthView), "event_list");
        for (const ZVRValue& grid : grids)
            live = live || (Number(grid) != monthGrid && Truthy(apptest::Builtin("ds_exists", {grid, N(5)})));
    });
    EXPECT_LT(highest, 10);
    EXPECT_FALSE(live);
}

int g_replans = 0;
ZVRValue& CountedDaysLayout(CInstance* self, CInstance* other, ZVRValue& result, int argc, ZVRValue** args) {
    ++g_replans;
    return ktl_Script_sc_ob_day_process_drawing(self, other, result, argc, args);
}

// A neutral request redraws only; an impactful one re-plans (whose end runs
// the days pass through the re-planning's hook). Requests of one step meet in
// one run, governed by the last value written.
TEST(DaysController, AlarmTenRedrawsOrReplansOnceAsTheLastRequestAsks) {
    struct Case {
        const char* name;
        std::vector<bool> requests;  // `only_redraw` of each request, in order
        int replans;
    } const cases[] = {
        {"neutral", {true}, 0},
        {"impactful", {false}, 1},
        {"neutral then impactful", {true, false}, 1},
        {"impactful then neutral", {false, true}, 0},
        {"impactful twice", {false, false}, 1},
    };
    HarnessStartHook hook([] {
        tovarin::replan::ReplanHooks hooks = tovarin::core::StartReplanHooks();
        hooks.daysLayout = CountedDaysLayout;
        tovarin::replan::SetReplanHooks(hooks);
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int replans = -1;
        bool redrawn = false;
        Harness_Run("{}", [&](const HarnessFrames& frames) {
            Enter(frames, kRoomDays, 7, LocalDate(2026, 9, 10));
            const ZVRValue days = First(kDays);
            // Hidden, the area keeps the redraw request its drawing would clear.
            Set(First(kDaysBottom), "visible", B(false));
            Set(First(kDaysBottom), "update", B(false));
            g_replans = 0;
            for (bool neutral : c.requests) {
                Set(days, "only_redraw", B(neutral));
                tovarin::rt::SetAlarm(tovarin::rt::InstanceOf(days), 10, 1);
            }
            frames(3);
            replans = g_replans;
            redrawn = Truthy(Get(First(kDaysBottom), "update"));
        });
        EXPECT_EQ(replans, c.replans);
        EXPECT_TRUE(redrawn);
    }
}

}  // namespace

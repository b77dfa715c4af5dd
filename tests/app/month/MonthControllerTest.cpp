// The month view's controller: cell 0 in every zone, its state after the
// month room's real start, Destroy, the deferred refresh of alarm 10 and the
// outline's end after a press.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/core/LocalDate.h"
#include "app/month/MonthGrid.h"
#include "tests/app/core/layout/Stubs.h"
#include "tests/app/month/MonthScene.h"

namespace {

using namespace monthscene;
using apptest::BuiltinStub;
using tovarin::core::LocalDate;
using tovarin::core::LocalDateOf;
using tovarin::core::LocalDayNumber;

TEST(MonthController, CellZeroIsTheSundayOnOrBeforeTheFirstInEveryZone) {
    // A zone text of this form counts the hours west of UTC, so EST5 is five hours behind and
    // CET-1 one hour ahead: both sides of UTC are tried.
    for (const char* zone : {"EST5", "UTC0", "CET-1"}) {
        SCOPED_TRACE(zone);
        LocalDate nov, aug, aug31, feb, march1, march14;
        Harness_Run(std::string(R"({"tz": ")") + zone + R"("})", [&](const HarnessFrames&) {
            using tovarin::month::FirstCellDay;
            // 1 November 2026 is itself a Sunday, so cell 0 is the first and not a day a week
            // earlier.
            const double v1 = FirstCellDay(LocalDayNumber({2026, 11, 20}));
            nov = LocalDateOf(v1);
            // 1 August 2026 is a Saturday, the furthest the first can be from cell 0. That cell is
            // 26 July, the first falls on cell 6, and the 31st on 6 + 30 = 36, in the sixth week.
            const double v2 = FirstCellDay(LocalDayNumber({2026, 8, 15}));
            aug = LocalDateOf(v2 + 6);
            aug31 = LocalDateOf(v2 + 36);  // row 5, column 1
            // February 2037 starts on a Sunday and has 28 days, four full weeks. March then begins
            // at cell 28, and the last cell, 41, is 14 March.
            const double v3 = FirstCellDay(LocalDayNumber({2037, 2, 10}));
            feb = LocalDateOf(v3);
            march1 = LocalDateOf(v3 + 28);
            march14 = LocalDateOf(v3 + 41);
        });
        EXPECT_EQ(nov, (LocalDate{2026, 11, 1}));
        EXPECT_EQ(aug, (LocalDate{2026, 8, 1}));
        EXPECT_EQ(aug31, (LocalDate{2026, 8, 31}));
        EXPECT_EQ(feb, (LocalDate{2037, 2, 1}));
        EXPECT_EQ(march1, (LocalDate{2037, 3, 1}));
        EXPECT_EQ(march14, (LocalDate{2037, 3, 14}));
    }
}

TEST(MonthController, TheRoomsStartBuildsTheStateAndTheButtons) {
    double gridW = -1, gridH = -1, fillLength = -1, fillSum = -1, overflowLength = -1, showMore = 0, dragging = 0;
    double todayW = -1, todayH = -1, expectedTodayW = -2, todayFont = -1, boldFont = -2, todayColour = -1, accent = -2,
           backW = -1, backSprite = -1, forwardSprite = -1, backImage = 0, M = 0;
    bool calendarPanel = false, coursePanel = false, coursePanelClosed = false, sidebar = false, windowHidden = false;
    double viewStart = -1, expectedStart = -2;
    Harness_Run(R"({"tz": "EST5", "m_height": 15})", [&](const HarnessFrames& frames) {
        // Written before the room is entered, because its start derives view_start_date from this
        // date; 15 August 2026 leads to 26 July.
        Set(First(kPersistent), "view_date", N(LocalDayNumber({2026, 8, 15})));
        EnterMonth(frames);
        const ZVRValue month = First(kMonth);
        viewStart = Num(month, "view_start_date");
        expectedStart = LocalDayNumber({2026, 7, 26});
        const ZVRValue grid = Get(month, "event_list");
        gridW = Number(apptest::Builtin("ds_grid_width", {grid}));
        gridH = Number(apptest::Builtin("ds_grid_height", {grid}));
        fillLength = Length(Get(month, "calendar_fill"));
        overflowLength = Length(Get(month, "calendar_overflow_count"));
        fillSum = 0;
        for (double v : Flat(Get(month, "calendar_fill"))) fillSum += v;
        showMore = Num(month, "show_more");
        dragging = Num(month, "dragging");
        M = Number(Global("event_height_max"));
        const ZVRValue today = Get(month, "today_id"), back = Get(month, "back_id"), forward = Get(month, "forward_id");
        todayW = Num(today, "w"), todayH = Num(today, "h");
        // string_width measures in the current font, so the font is chosen first and font_main set
        // afterwards. The expected width comes from font_button, though the button itself carries
        // font_button_bold.
        apptest::Builtin("draw_set_font", {Global("font_button")});
        expectedTodayW = Number(apptest::Builtin("string_width", {Text("Today")})) + 2 * M;
        apptest::Builtin("draw_set_font", {Global("font_main")});
        todayFont = Num(today, "font"), boldFont = Number(Global("font_button_bold"));
        todayColour = Num(today, "color"), accent = Number(Global("accent"));
        backW = Num(back, "w"), backImage = Num(back, "image");
        backSprite = Num(back, "sprite"), forwardSprite = Num(forward, "sprite");
        const double me = Number(month);
        calendarPanel =
            Num(First(kCalendarDetails), "object") == me && Num(First(kCalendarDetails), "object_window") == kDayWindow;
        coursePanel =
            Num(First(kCourseDetails), "object") == me && Num(First(kCourseDetails), "object_window") == kDayWindow;
        coursePanelClosed = Num(First(kCourseDetails), "active_event") == -4;
        sidebar = Num(First(6), "object") == me;
        windowHidden = !Number(Get(First(kDayWindow), "visible"));
    });
    EXPECT_EQ(viewStart, expectedStart);
    EXPECT_EQ(gridW, 2);
    EXPECT_EQ(gridH, 420);
    EXPECT_EQ(fillLength, 42);
    EXPECT_EQ(overflowLength, 42);
    EXPECT_EQ(fillSum, 0);
    EXPECT_EQ(showMore, -1);
    EXPECT_EQ(dragging, -1);
    EXPECT_EQ(todayW, expectedTodayW);
    EXPECT_EQ(todayH, 2 * M);
    EXPECT_EQ(todayFont, boldFont);
    EXPECT_EQ(todayColour, accent);
    EXPECT_EQ(backW, 2 * M);
    EXPECT_NE(backImage, 0);
    EXPECT_EQ(backSprite, 4);
    EXPECT_EQ(forwardSprite, 12);
    EXPECT_TRUE(calendarPanel);
    EXPECT_TRUE(coursePanel);
    EXPECT_TRUE(coursePanelClosed);
    EXPECT_TRUE(sidebar);
    EXPECT_TRUE(windowHidden);
}

TEST(MonthController, ItemsShownFollowTheGridsHeight) {
    // "M" of 15 px: rows of 9 px below a 15 px day line; no lower bound.
    double top = 0;
    // This first run only measures where the grid begins. The grid reaches down to the window's
    // bottom, so this top plus a wanted height gives the window height for the runs below.
    Harness_Run(R"({"m_height": 15})", [&](const HarnessFrames& frames) {
        // The stubs have to stand before the month is entered, as its layout takes the window's
        // size from them.
        BuiltinStub width{"window_get_width", N(1280)};
        BuiltinStub height{"window_get_height", N(900)};
        EnterMonth(frames);
        top = Num(First(kMonth), "y");
    });
    ASSERT_GT(top, 0);
    // The row count is (height / 6 - 15) / 9, rounded down: 720 gives 105 / 9, so 11, and 96 gives
    // 1 / 9, so 0. At 60 the cell is 5 px shorter than the day line, and -5 / 9 rounds down to -1,
    // not to 0.
    for (const auto& [gridHeight, shown] : std::vector<std::pair<double, double>>{{720, 11}, {96, 0}, {60, -1}}) {
        SCOPED_TRACE(gridHeight);
        double got = -99, h = -1;
        // C++17 does not let a lambda capture a structured binding, hence the copy under the same
        // name.
        Harness_Run(R"({"m_height": 15})", [&, gridHeight = gridHeight](const HarnessFrames& frames) {
            BuiltinStub width{"window_get_width", N(1280)};
            BuiltinStub height{"window_get_height", N(top + gridHeight)};
            EnterMonth(frames);
            h = Num(First(kMonth), "h");
            got = Num(First(kMonth), "items_max_shown");
        });
        EXPECT_EQ(h, gridHeight);
        EXPECT_EQ(got, shown);
    }
}

TEST(MonthController, DestroyFreesTheGridAndALiveSurfaceOnly) {
    bool gridGone = false, surfaceGone = false, buttonsKept = false, gridGoneWithSurface = false;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        EnterMonth(frames);
        const ZVRValue month = First(kMonth);
        // The script needs the instance itself. Run this way it does not remove the month, so the
        // second half can call it again on the same instance.
        tovarin::rt::ForEachWith(month, [&](CInstance* m) {
            const ZVRValue grid = Get(month, "event_list");
            // -1 names no surface, so the first call has to free the grid without one to free
            // beside it.
            Set(month, "surface", N(-1));
            tovarin::rt::RunScript(ktl_Object_ob_month_Destroy_0, m);
            // The handle was taken before Destroy ran. Type 5 stands for grids; ds_exists needs
            // it, because structures of different kinds can share a number.
            gridGone = !Number(apptest::Builtin("ds_exists", {grid, N(5)}));
            buttonsKept = Number(apptest::Builtin("instance_exists", {Get(month, "today_id")})) != 0;

            // The first call freed the old grid, so the second needs a new one to free.
            Set(month, "event_list", apptest::Builtin("ds_grid_create", {N(2), N(420)}));
            const ZVRValue grid2 = Get(month, "event_list");
            const ZVRValue surface = apptest::Builtin("surface_create", {N(16), N(16)});
            Set(month, "surface", surface);
            tovarin::rt::RunScript(ktl_Object_ob_month_Destroy_0, m);
            surfaceGone = !Number(apptest::Builtin("surface_exists", {surface}));
            gridGoneWithSurface = !Number(apptest::Builtin("ds_exists", {grid2, N(5)}));
        });
    });
    EXPECT_TRUE(gridGone);
    EXPECT_TRUE(buttonsKept);
    EXPECT_TRUE(surfaceGone);
    EXPECT_TRUE(gridGoneWithSurface);
}

TEST(MonthController, AlarmTenLaysOutOrReplansByTheLastRequest) {
    struct Case {
        const char* name;
        // Each request writes only_redraw and sets the alarm to 1 again, so several in a step end
        // in one alarm that sees the last value.
        std::vector<bool> requests;  // values of `only_redraw` written in one step
        int replans;
    } const cases[] = {
        {"layout only", {true}, 0},
        {"a new plan", {false}, 1},
        {"true then false: one re-plan", {true, false}, 1},
        {"false then true: layout only", {false, true}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CountingScope scope;
        int replans = -1;
        bool kept = false, laidOut = false;
        Harness_Run("{}", [&](const HarnessFrames& frames) {
            EnterMonth(frames);
            const ZVRValue month = First(kMonth);
            const double V = Num(month, "view_start_date");
            SetStore(Array({Row(V + 8, V + 9, Calendar("c1"))}));
            UserEvent(month, 0);
            // The -1 is a mark in place of the span's real array; when it is gone after the
            // frames, a layout has written the array anew.
            Set(SpanOfRow(0), "draw_array", Array({Array({N(-1)})}));
            g_counts = {};
            for (bool redraw : c.requests) {
                Set(month, "only_redraw", B(redraw));
                tovarin::rt::ForEachWith(month, [](CInstance* m) { tovarin::rt::SetAlarm(m, 10, 1); });
            }
            // The alarm is due after one step. Three frames leave room for it, and would also show
            // a second re-plan if it fired again.
            frames(3);
            replans = g_counts.replans;
            laidOut = Number(Element(Element(Get(SpanOfRow(0), "draw_array"), 0), 0)) != -1;
            kept = Number(Get(month, "only_redraw")) == double(c.requests.back());
        });
        EXPECT_EQ(replans, c.replans);
        EXPECT_TRUE(laidOut);  // both kinds end in the month's layout
        EXPECT_TRUE(kept);     // the alarm does not reset the request
    }
}

TEST(MonthController, APressEndsTheOutlineOneStepLaterAndAReleaseEndsTheDayDrag) {
    bool before = false, sameFrame = true, after = true, stillDown = true;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        EnterMonth(frames);
        const ZVRValue month = First(kMonth);
        before = Number(Get(month, "show_day_selection")) != 0;
        // Set by hand, in place of a click on an empty day that would leave it on; the release at
        // the end has to clear it.
        Set(month, "mouse_still_down", B(true));
        Harness_Act(R"([{"pointer": [400, 500]}, {"button_down": "left"}, {"steps": 1}])");
        // The outline still stands in the step of the press itself and is gone after the next one.
        sameFrame = Number(Get(month, "show_day_selection")) != 0;
        Harness_Act(R"([{"steps": 1}])");
        after = Number(Get(month, "show_day_selection")) != 0;
        Harness_Act(R"([{"button_up": "left"}, {"steps": 1}])");
        stillDown = Number(Get(month, "mouse_still_down")) != 0;
    });
    EXPECT_TRUE(before);
    EXPECT_TRUE(sameFrame);
    EXPECT_FALSE(after);
    EXPECT_FALSE(stillDown);
}

}  // namespace

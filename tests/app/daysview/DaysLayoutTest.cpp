// The days, month and year rooms' layouts: the header fit test and its two
// forms, the strips and blocks under the header, the month view's lines per
// cell and the year view's squares and controls, each ending with its pass.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/core/AppIndices.h"
#include "app/core/RoomLayouts.h"
#include "tests/app/core/layout/Stubs.h"
#include "tests/app/daysview/DaysRoom.h"

namespace {

using namespace daysroom;
using apptest::BuiltinStub;

void LayDays() { apptest::Script(ktl_Script_sc_rm_calendar_days_arrange_objects); }

// These tests move the view picker through its width; the view menu, which
// the shared layout runs, would measure it anew: it is left out.
void WithoutViewMenu() {
    tovarin::core::RoomLayoutScripts layouts = tovarin::core::InstalledRoomLayoutScripts();
    layouts.menuSetup = nullptr;
    tovarin::core::SetRoomLayoutScripts(layouts);
}
void LayMonth() { apptest::Script(ktl_Script_sc_rm_calendar_month_arrange_objects); }
void LayYear() { apptest::Script(ktl_Script_sc_rm_calendar_year_arrange_objects); }

double RoomWidth() { return Number(tovarin::rt::BuiltinVariable("room_width")); }
double RoomHeight() { return Number(tovarin::rt::BuiltinVariable("room_height")); }

// Moves the view picker (through its width, from which the shared layout
// places it at the room's right) so that it starts at `x`.
void PickerAt(double x) { Set(First(kViewPicker), "w", N(RoomWidth() - GlobalNum("height_mid") / 2 - x)); }

struct Header {
    double generalHeight, pickerH, daysX, daysY, lead, leadY, todayY, todayH, leadH, forwardEnd, titleW, zoom;
};

// Lays the days room out with exactly `extra` pixels more than the controls
// and 5 beside the compact title, and reads where the header put things.
// Positions are kept in single precision, so the tests hide the sidebar: the
// navigation row then stands on whole pixels and the sums stay exact.
Header LayDaysWithRoom(int days, double extra) {
    const ZVRValue view = First(kDays);
    const ZVRValue forward = Get(view, "forward_id");
    const ZVRValue check = Get(view, "only_due_dates_id");
    const double zoom = Width("font_button", "Zoom:");
    double needed = Num(check, "w");
    std::string compact = "Sep 7 - 13";
    if (days == 1) {
        needed += zoom + 5 + Num(Get(view, "toggle_school_id"), "w") + Num(Get(view, "toggle_24_id"), "w") + 15;
        compact = "Thu, Sep 10";
    }
    PickerAt(Num(forward, "x") + Num(forward, "w") + 5 + Width("font_button_bold", compact) + needed + 5 + extra);
    LayDays();
    const ZVRValue lead = days == 1 ? Get(view, "toggle_school_id") : check;
    const ZVRValue today = Get(view, "today_id");
    return {GlobalNum("general_header_height"),
            Num(First(kViewPicker), "h"),
            Num(view, "x"),
            Num(view, "y"),
            Num(lead, "x"),
            Num(lead, "y"),
            Num(today, "y"),
            Num(today, "h"),
            Num(check, "h"),
            Num(forward, "x") + Num(forward, "w"),
            Width("font_button_bold", TextOf(Get(view, "days_title"))),
            zoom};
}

TEST(DaysLayout, TheHeaderTakesASecondRowUnlessTheControlsFitBesideTheTitle) {
    HarnessStartHook keepPickerWidth(WithoutViewMenu);
    for (int days : {7, 1}) {
        SCOPED_TRACE(days);
        Header justTwo{}, one{};
        double row = 0;
        Harness_Run("{}", [&](const HarnessFrames& frames) {
            Enter(frames, kRoomDays, days, LocalDate(2026, 9, 10));
            tovarin::rt::SetGlobal("calendar_course_selector_show", B(false));
            LayDays();  // the navigation row on whole pixels
            row = GlobalNum("event_height_max");
            justTwo = LayDaysWithRoom(days, 0);  // A = N + 5 exactly
            one = LayDaysWithRoom(days, 1);
        });
        EXPECT_EQ(justTwo.generalHeight, 2 * justTwo.pickerH + 5);
        EXPECT_EQ(one.generalHeight, one.pickerH);
        EXPECT_EQ(justTwo.daysY, justTwo.generalHeight - row);
        EXPECT_EQ(justTwo.daysY - one.daysY, one.pickerH + 5);
        if (days == 7) {
            // The check box starts the second row at the view's left edge, or
            // follows the title's width + 10 on the one row.
            EXPECT_EQ(justTwo.lead, justTwo.daysX + 5);
            EXPECT_EQ(justTwo.leadY,
                      std::floor(justTwo.todayY + (justTwo.todayH - justTwo.leadH) / 2 + justTwo.pickerH + 5));
            EXPECT_EQ(one.lead, one.forwardEnd + one.titleW + 10);
            EXPECT_EQ(one.leadY, std::floor(one.todayY + (one.todayH - one.leadH) / 2));
        } else {
            // The "School" toggle leaves room for "Zoom:" in front of it.
            EXPECT_EQ(justTwo.lead, justTwo.zoom + 5 + justTwo.daysX + 5);
            EXPECT_EQ(justTwo.leadY, justTwo.todayY + justTwo.pickerH + 5);
            EXPECT_EQ(one.lead, one.zoom + 5 + one.forwardEnd + one.titleW + 10);
            EXPECT_EQ(one.leadY, one.todayY);
        }
    }
}

TEST(DaysLayout, TheDayViewsTogglesTouchAndTheCheckBoxFollowsThem) {
    double schoolEnd = 0, wholeX = 0, wholeEnd = 0, checkX = 0, checkY = 0, wantCheckY = 0;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        Enter(frames, kRoomDays, 1, LocalDate(2026, 9, 10));
        const ZVRValue view = First(kDays);
        const ZVRValue school = Get(view, "toggle_school_id"), whole = Get(view, "toggle_24_id");
        const ZVRValue check = Get(view, "only_due_dates_id");
        schoolEnd = Num(school, "x") + Num(school, "w");
        wholeX = Num(whole, "x");
        wholeEnd = Num(whole, "x") + Num(whole, "w");
        checkX = Num(check, "x");
        checkY = Num(check, "y");
        wantCheckY = std::floor(Num(school, "y") + (Num(school, "h") - Num(check, "h")) / 2);
    });
    EXPECT_EQ(wholeX, schoolEnd);
    EXPECT_EQ(checkX, wholeEnd + 15);
    EXPECT_EQ(checkY, wantCheckY);
}

TEST(DaysLayout, TheStripsFollowTheHeaderBandAndReachTheRoomsEdges) {
    for (int days : {7, 1}) {
        SCOPED_TRACE(days);
        std::vector<double> got, want;
        Harness_Run("{}", [&](const HarnessFrames& frames) {
            Enter(frames, kRoomDays, days, LocalDate(2026, 9, 10));
            const ZVRValue view = First(kDays), top = First(kDaysTop), bottom = First(kDaysBottom);
            const double row = GlobalNum("event_height_max");
            const double x = GlobalNum("x_start") - 5, w = RoomWidth() - x - 20;
            const double topY = Num(view, "y") + Num(view, "h");
            const double bottomY = topY + Num(top, "h") + 1 + (days == 1 ? row : 0);
            const ZVRValue topBar = Get(top, "scrollbar_id"), bottomBar = Get(bottom, "scrollbar_id");
            got = {Num(view, "x"),      Num(view, "w"),     Num(view, "h"),   Num(top, "x"),        Num(top, "y"),
                   Num(top, "w"),       Num(top, "day_w"),  Num(topBar, "x"), Num(topBar, "y"),     Num(bottom, "x"),
                   Num(bottom, "y"),    Num(bottom, "w"),   Num(bottom, "h"), Num(bottom, "day_w"), Num(bottomBar, "x"),
                   Num(bottomBar, "y"), Num(bottomBar, "h")};
            want = {x,
                    w,
                    GlobalNum("height_mid") + 3 * row + Num(First(kViewPicker), "h_visual"),
                    x,
                    topY,
                    w,
                    w / days,
                    x + w,
                    topY,
                    x,
                    bottomY,
                    w,
                    RoomHeight() - bottomY,
                    w / days,
                    x + w,
                    bottomY,
                    RoomHeight() - bottomY};
        });
        ASSERT_EQ(got.size(), want.size());
        // Positions are stored in single precision.
        for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-3) << i;
    }
}

TEST(DaysLayout, AHiddenSidebarPutsTheViewAtTheRoomsLeftEdge) {
    double x = -1, todayX = -1, wantTodayX = 0;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        Enter(frames, kRoomDays, 7, LocalDate(2026, 9, 10));
        tovarin::rt::SetGlobal("calendar_course_selector_show", B(false));
        LayDays();
        const ZVRValue view = First(kDays);
        const ZVRValue menu = Get(First(kSidebar), "menu_id");
        x = Num(view, "x");
        todayX = Num(Get(view, "today_id"), "x");
        wantTodayX = Num(menu, "x") + Num(menu, "w") + 5;
    });
    EXPECT_EQ(x, 0);
    EXPECT_EQ(todayX, wantTodayX);
}

// Below its width threshold the view picker stands at the room's right edge,
// and the title's room is measured up to there.
TEST(DaysLayout, InANarrowRoomTheFitTestMeasuresToTheRoomsEdge) {
    double pickerX = 0, roomW = 0, general = 0, wantGeneral = 0;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        Enter(frames, kRoomDays, 7, LocalDate(2026, 9, 10));
        tovarin::rt::SetGlobal("calendar_view_picker_show_room_width", N(100000));
        LayDays();
        const ZVRValue view = First(kDays), picker = First(kViewPicker);
        const ZVRValue forward = Get(view, "forward_id");
        pickerX = Num(picker, "x"), roomW = RoomWidth();
        const double available =
            roomW - (Num(forward, "x") + Num(forward, "w") + 5 + Width("font_button_bold", "Sep 7 - 13"));
        const double needed = Num(Get(view, "only_due_dates_id"), "w");
        wantGeneral = available > needed + 5 ? Num(picker, "h") : 2 * Num(picker, "h") + 5;
        general = GlobalNum("general_header_height");
    });
    EXPECT_EQ(pickerX, roomW);
    EXPECT_EQ(general, wantGeneral);
}

// Blocks (the partial ones too) fill their day column less 10, their task
// lists the block less 10, measured again and redrawn; the pass runs last.
TEST(DaysLayout, BlocksAndTaskListsFollowTheColumnsAndThePassRunsLast) {
    double dayW = 0, blockW = 0, partialW = 0, tasksW = 0, tasksH = -1, oneLine = 0;
    bool tasksRedrawn = false, viewRedrawn = false, stripsRedrawn = false;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        Enter(frames, kRoomDays, 7, LocalDate(2026, 9, 10));
        const ZVRValue block = Make(kCourseBlock), partial = Make(25);
        const ZVRValue tasks = Get(block, "tasks_id");
        // Its rebuild measures it again: an item without tasks shows one box.
        Set(tasks, "h", N(99));
        for (const ZVRValue& who : {tasks, First(kDays), First(kDaysTop), First(kDaysBottom)})
            Set(who, "update", B(false));
        LayDays();
        dayW = Num(First(kDaysBottom), "day_w");
        blockW = Num(block, "w");
        partialW = Num(partial, "w");
        tasksW = Num(tasks, "w");
        tasksH = Num(tasks, "h");
        oneLine = GlobalNum("event_height_max") + 1;
        tasksRedrawn = Truthy(Get(tasks, "update"));
        viewRedrawn = Truthy(Get(First(kDays), "update"));
        stripsRedrawn = Truthy(Get(First(kDaysTop), "update")) && Truthy(Get(First(kDaysBottom), "update"));
    });
    EXPECT_GT(dayW, 100);
    EXPECT_EQ(blockW, dayW - 10);
    EXPECT_EQ(partialW, dayW - 10);
    EXPECT_EQ(tasksW, blockW - 10);
    EXPECT_EQ(tasksH, oneLine);
    EXPECT_TRUE(tasksRedrawn);
    EXPECT_TRUE(viewRedrawn);
    EXPECT_TRUE(stripsRedrawn);
}

// With "M" 18 high: E 18, e 9.
TEST(MonthLayout, TheViewFillsTheRoomBelowItsHeaderAndCountsTheLinesOfACell) {
    struct Case {
        double viewHeight, lines;
    } const cases[] = {{600, 7}, {6 * 18 + 6 * 11, 1}, {6 * 18 + 6 * 11 - 1, 0}, {6 * 18 - 6, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.viewHeight);
        double headerH = 0, y = 0, h = 0, x = 0, w = 0, lines = -1, roomW = 0, xStart = 0, todayY = 0;
        bool redrawn = false;
        Harness_Run(R"({"m_height": 18})", [&](const HarnessFrames& frames) {
            BuiltinStub width{"window_get_width", N(1280)};
            BuiltinStub height{"window_get_height", N(4 * 18 + 5 + 7 + c.viewHeight)};
            Enter(frames, kRoomMonth, 7, LocalDate(2026, 9, 10));
            const ZVRValue month = First(kMonth);
            Set(month, "update", B(false));
            LayMonth();
            headerH = Num(month, "header_h"), y = Num(month, "y"), h = Num(month, "h");
            x = Num(month, "x"), w = Num(month, "w"), lines = Num(month, "items_max_shown");
            roomW = RoomWidth(), xStart = GlobalNum("x_start");
            todayY = Num(Get(month, "today_id"), "y");
            redrawn = Truthy(Get(month, "update"));
        });
        EXPECT_EQ(headerH, 54);
        EXPECT_EQ(y, 4 * 18 + 5 + 7);
        EXPECT_EQ(h, c.viewHeight);
        EXPECT_EQ(x, xStart - 5);
        EXPECT_EQ(x + w, roomW);
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(todayY, 18 + 5);
        EXPECT_TRUE(redrawn);  // the month pass ran
    }
}

TEST(YearLayout, SquaresShareTheViewAndTheControlsFollowTheYearOrTakeASecondRow) {
    HarnessStartHook keepPickerWidth(WithoutViewMenu);
    for (double extra : {0.0, 1.0}) {
        SCOPED_TRACE(extra);
        double x = 0, w = 0, h = 0, y = 0, squareW = 0, squareH = 0, eventsX = 0, eventsY = 0, wantEventsX = 0,
               wantEventsY = 0, coursesX = 0, skewEnd = 0, general = 0, pickerH = 0, row = 0, lines = -1;
        int filled = 0;
        Harness_Run("{}", [&](const HarnessFrames& frames) {
            Enter(frames, kRoomYear, 7, LocalDate(2026, 9, 10));
            tovarin::rt::SetGlobal("calendar_course_selector_show", B(false));
            LayYear();  // the navigation row on whole pixels
            const ZVRValue year = First(kYear);
            const ZVRValue forward = Get(year, "forward_id"), today = Get(year, "today_id");
            const ZVRValue events = Get(year, "toggle_event_count_id"), skew = Get(year, "toggle_skew_id");
            const ZVRValue courses = Get(year, "show_courses_id");
            const double label = Width("font_button", "Heat Map:");
            const double needed = label + 5 + Num(events, "w") + Num(skew, "w") + 15 + Num(courses, "w");
            const double digits = Width("font_button_bold", "2026");
            const double forwardEnd = Num(forward, "x") + Num(forward, "w");
            PickerAt(forwardEnd + 5 + digits + needed + 5 + extra);
            Set(year, "calendar_fill_1", N(0));
            LayYear();
            x = Num(year, "x"), w = Num(year, "w"), h = Num(year, "h"), y = Num(year, "y");
            squareW = Num(year, "square_w"), squareH = Num(year, "square_h");
            eventsX = Num(events, "x"), eventsY = Num(events, "y");
            pickerH = Num(First(kViewPicker), "h");
            wantEventsX = extra == 0 ? x + 5 + label + 5 : forwardEnd + digits + label + 15;
            wantEventsY = extra == 0 ? Num(today, "y") + pickerH + 5 : Num(today, "y");
            coursesX = Num(courses, "x"), skewEnd = Num(skew, "x") + Num(skew, "w");
            general = GlobalNum("general_header_height");
            row = GlobalNum("event_height_max");
            lines = Num(year, "items_max_shown");
            filled = tovarin::rt::Length(Get(year, "calendar_fill_1"));
        });
        EXPECT_EQ(general, extra == 0 ? 2 * pickerH + 5 : pickerH);
        EXPECT_NEAR(eventsX, wantEventsX, 1e-3);
        EXPECT_NEAR(eventsY, wantEventsY, 1e-3);
        EXPECT_NEAR(coursesX, skewEnd + 15, 1e-3);
        EXPECT_NEAR(squareW, w / 4 - 7.5, 1e-3);
        EXPECT_NEAR(squareH, h / 3 - 20.0 / 3 - 2 * row, 1e-3);
        EXPECT_EQ(y, std::floor(row + 5 + general + 5));
        EXPECT_GE(lines, 0);
        EXPECT_EQ(filled, 372);  // the year pass ran
        (void)x;
    }
}

// The year room counts a cell's item lines by the month's formula and keeps
// the count as it comes: a view lower than six text lines gives a negative
// count, not 0. With "M" 18 high: E 18, e 9.
TEST(YearLayout, ACellsItemLinesFollowTheViewsHeightUnclamped) {
    for (const double windowHeight : {900.0, 150.0}) {
        SCOPED_TRACE(windowHeight);
        double h = 0, lines = 999;
        Harness_Run(R"({"m_height": 18})", [&](const HarnessFrames& frames) {
            BuiltinStub width{"window_get_width", N(1280)};
            BuiltinStub height{"window_get_height", N(windowHeight)};
            Enter(frames, kRoomYear, 7, LocalDate(2026, 9, 10));
            LayYear();
            const ZVRValue year = First(kYear);
            h = Num(year, "h"), lines = Num(year, "items_max_shown");
        });
        EXPECT_EQ(lines, std::floor((h / 6 - 18) / (9 + 2)));
        if (windowHeight < 200) {
            EXPECT_LT(h, 6 * 18);
            EXPECT_LT(lines, 0);
        } else {
            EXPECT_GT(lines, 0);
        }
    }
}

}  // namespace

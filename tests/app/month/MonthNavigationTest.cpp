// The month view's navigation: Today, back and forward, and the wheel over
// the day grid; what each rebuilds, re-plans and saves, where the wheel is
// refused, and month steps from the end of a month.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "tests/app/month/MonthScene.h"

namespace {

using namespace monthscene;

// These are object indices of the kind Make and First take, for objects that MonthScene.h doesn't
// name.
constexpr int kQuestion = 72, kTextToolbar = 69, kSidebar = 6;

// The defaulted comparison lets a test check a whole date with one EXPECT_EQ.
struct Ymd {
    int y, m, d;
    bool operator==(const Ymd&) const = default;
};

// Midday gives the date a time of day that a month step has to carry over; the step test reads the
// hour back and expects 12.
double Noon(Ymd date) {
    return Number(apptest::Builtin("date_create_datetime", {N(date.y), N(date.m), N(date.d), N(12), N(0), N(0)}));
}
// This drops the time of day, so a test that cares about the hour has to read it separately.
Ymd DateOf(double value) {
    return {int(Number(apptest::Builtin("date_get_year", {N(value)}))),
            int(Number(apptest::Builtin("date_get_month", {N(value)}))),
            int(Number(apptest::Builtin("date_get_day", {N(value)})))};
}
// The view date is kept on the persistent object, while the grid's first day, view_start_date, is
// kept on the month instance. A test of navigation therefore has to read both.
double ViewDate() { return Num(First(kPersistent), "view_date"); }
void SetViewDate(double value) { Set(First(kPersistent), "view_date", N(value)); }

// This sets just the button's flag. Nothing reacts until the month's Step event runs, either
// through Step() or in a harness frame.
void Press(const char* button) { Set(Get(First(kMonth), button), "pressed", B(true)); }
void Step() { RunEvent(ktl_Object_ob_month_Step_0, First(kMonth)); }

// The wheel goes through the harness as input and takes one frame, unlike Press and Step, which
// run the month's event directly with no frame passing. The pointer is placed first, because where
// it stands decides whether the wheel counts.
void Wheel(const char* direction, double x, double y) {
    Harness_Act(R"([{"pointer": [)" + std::to_string(x) + ", " + std::to_string(y) + R"(]}, {"wheel": ")" + direction +
                R"("}, {"steps": 1}])");
}

// Shows the month of the date: the view date and the grid's first day.
void Show(double viewDate) {
    // The date has to be set before Create runs, since Create works out view_start_date from it.
    SetViewDate(viewDate);
    RunEvent(ktl_Object_ob_month_Create_0, First(kMonth));
}

TEST(MonthNavigation, TodayInTheShownMonthOnlyOutlinesAndSaves) {
    // The starting values differ from the expected ones, so the checks fail if the body never
    // runs.
    int layouts = -1, saves = 0;
    double alarm = 0, showMore = 0;
    bool outline = false;
    // This has to exist before Harness_Run, because its start hook puts the counting routines in
    // place.
    CountingScope counting;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        EnterMonth(frames);
        const ZVRValue month = First(kMonth);
        // Both values are set so that a change shows: show_more has to stay at 9, so the open cell
        // is kept, and show_day_selection has to turn from false to true.
        Set(month, "show_more", N(9));
        Set(month, "show_day_selection", B(false));
        // Entering the month may lay it out as well, so the counts start afresh just before the
        // action under test.
        g_counts = {};
        // A save is recognised by its call of room_get_name, so the number of calls the spy
        // records is taken as the number of saves.
        apptest::BuiltinSpy saved("room_get_name", true);
        Press("today_id");
        Step();
        layouts = g_counts.layouts;
        saves = int(saved.Calls().size());
        // Step ran directly and no frame has passed since, so the alarm still holds the full 90 it
        // was given.
        alarm = tovarin::rt::Alarm(tovarin::rt::InstanceOf(month), 9);
        outline = Number(Get(month, "show_day_selection")) != 0;
        showMore = Num(month, "show_more");
    });
    EXPECT_EQ(layouts, 0);
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(alarm, 90);
    EXPECT_TRUE(outline);
    EXPECT_EQ(showMore, 9);
}

TEST(MonthNavigation, TodayInAnotherMonthRebuildsClosesTheWindowAndSaves) {
    int layouts = 0, saves = 0;
    double viewDate = 0, today = 1, first = 0, expectedFirst = 1, showMore = 0;
    bool windowOpen = true;
    CountingScope counting;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        EnterMonth(frames);
        const ZVRValue month = First(kMonth);
        today = Number(Global("today"));
        // The month entered is today's, so its first grid day is what Today has to bring back. It
        // must be read before Show moves the view away.
        expectedFirst = Num(month, "view_start_date");
        // Date values count days, so 70 is ten weeks on, which is never in today's month.
        Show(today + 70);
        // This sets show_more to 9 and makes the window visible; Today has to undo both, leaving
        // -1 and a hidden window.
        OpenWindow(9);
        g_counts = {};
        apptest::BuiltinSpy saved("room_get_name", true);
        Press("today_id");
        Step();
        layouts = g_counts.layouts, saves = int(saved.Calls().size());
        viewDate = ViewDate(), first = Num(month, "view_start_date"), showMore = Num(month, "show_more");
        windowOpen = Number(Get(First(kDayWindow), "visible")) != 0;
    });
    EXPECT_EQ(viewDate, today);
    EXPECT_EQ(first, expectedFirst);
    EXPECT_GT(layouts, 0);
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(showMore, -1);
    EXPECT_FALSE(windowOpen);
}

// Back, forward and the wheel move one month, keeping the day cut to the
// target month's length and the time of day.
TEST(MonthNavigation, AMonthStepKeepsToTheAdjacentMonth) {
    // The expected day is the smaller of the old day and the target month's length: 31 January
    // gives 28 February in 2026 but 29 in the leap year 2028, and 31 May gives 30 June. A day that
    // fits is kept, even across a year: 15 January 2026 goes back to 15 December 2025.
    struct Case {
        const char* how;
        Ymd from;
        Ymd to;
    } const cases[] = {
        {"forward_id", {2026, 1, 31}, {2026, 2, 28}},  {"forward_id", {2028, 1, 31}, {2028, 2, 29}},
        {"back_id", {2026, 3, 31}, {2026, 2, 28}},     {"back_id", {2026, 1, 15}, {2025, 12, 15}},
        {"forward_id", {2026, 12, 31}, {2027, 1, 31}}, {"down", {2026, 5, 31}, {2026, 6, 30}},
        {"up", {2026, 3, 30}, {2026, 2, 28}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.how) + " from " + std::to_string(c.from.m) + "/" + std::to_string(c.from.d));
        Ymd got{};
        double hour = 0, first = 0, expectedFirst = 1, alarm = 0;
        int layouts = 0, saves = 0;
        CountingScope counting;
        Harness_Run("{}", [&](const HarnessFrames& frames) {
            EnterMonth(frames);
            const ZVRValue month = First(kMonth);
            Show(Noon(c.from));
            g_counts = {};
            {
                // The inner block ends the spy before Create runs again for the reference value,
                // so it watches the navigation alone.
                apptest::BuiltinSpy saved("room_get_name", true);
                const std::string how = c.how;
                if (how == "up" || how == "down") {
                    // Fifty pixels in from the grid's top left corner puts the pointer over the
                    // day grid, where the wheel is accepted.
                    Wheel(c.how, Num(month, "x") + 50, Num(month, "y") + 50);
                } else {
                    Press(c.how);
                    Step();
                }
                saves = int(saved.Calls().size());
            }
            // The count is read before the reference Create below, which must not add to it.
            layouts = g_counts.layouts;
            alarm = tovarin::rt::Alarm(tovarin::rt::InstanceOf(month), 9);
            got = DateOf(ViewDate());
            hour = Number(apptest::Builtin("date_get_hour", {N(ViewDate())}));
            first = Num(month, "view_start_date");
            // The expected first day comes from showing the target date afresh through Create, so
            // the step is compared with a grid built without navigating. The results of the step
            // have to be read before this overwrites the view date.
            SetViewDate(Noon(c.to));
            RunEvent(ktl_Object_ob_month_Create_0, month);
            expectedFirst = Num(month, "view_start_date");
        });
        EXPECT_EQ(got, c.to);
        EXPECT_EQ(hour, 12);
        EXPECT_EQ(first, expectedFirst);
        EXPECT_GT(layouts, 0);
        EXPECT_EQ(saves, 1);
        // Today leaves 90 here, but a month step leaves at most 1. An upper bound suits both
        // paths, as the wheel cases run through a frame and the button cases don't.
        EXPECT_LE(alarm, 1);
    }
}

TEST(MonthNavigation, TheWheelNavigatesOnlyOverTheDayGrid) {
    // The before function runs once the month is entered and sets up whatever lies under the
    // pointer. The pointer is then placed and the wheel turned down, and moves tells whether the
    // view date has to change.
    struct Case {
        const char* name;
        std::function<void(const ZVRValue& month)> before;
        double fx, fy;  // the pointer as a fraction of the grid (negative: above it)
        double dy;      // pixels added to the pointer's y
        bool moves;
    };
    // The grid's edges count as inside: fractions 0 and 1 of its height still navigate, while 5
    // pixels above the top does not.
    const Case cases[] = {
        {"a cell", [](const ZVRValue&) {}, 0.5, 0.5, 0, true},
        {"the grid's top left corner", [](const ZVRValue&) {}, 0, 0, 0, true},
        {"the grid's bottom edge", [](const ZVRValue&) {}, 0.5, 1, 0, true},
        {"the header band", [](const ZVRValue&) {}, 0.5, 0, -5, false},
        {"the shown sidebar",
         [](const ZVRValue& month) {
             tovarin::rt::SetGlobal("calendar_course_selector_show", B(true));
             // The sidebar's x is set 20 pixels left of the grid's middle, so the pointer at half
             // the width falls within it.
             Set(First(kSidebar), "x", N(Num(month, "x") + Num(month, "w") / 2 - 20));
         },
         0.5, 0.5, 0, false},
        {"the hidden sidebar's place",
         [](const ZVRValue& month) {
             // The sidebar stands exactly where it did in the previous case, so the flag alone
             // makes the difference: a hidden sidebar doesn't block the wheel.
             tovarin::rt::SetGlobal("calendar_course_selector_show", B(false));
             Set(First(kSidebar), "x", N(Num(month, "x") + Num(month, "w") / 2 - 20));
         },
         0.5, 0.5, 0, true},
        {"under an open panel",
         [](const ZVRValue& month) {
             SetStore(
                 Array({Row(Num(month, "view_start_date") + 3, Num(month, "view_start_date") + 3, Calendar("c1"))}));
             // The span for the stored row exists only after this layout, so it has to come before
             // SpanOfRow looks it up for the panel.
             UserEvent(month, 0);
             Set(First(kCalendarDetails), "active_event", SpanOfRow(0));
         },
         0.5, 0.5, 0, false},
        {"under a modal window", [](const ZVRValue&) { Make(kQuestion); }, 0.5, 0.5, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double before = 0, after = 0;
        Harness_Run("{}", [&](const HarnessFrames& frames) {
            EnterMonth(frames);
            const ZVRValue month = First(kMonth);
            c.before(month);
            before = ViewDate();
            // The pointer stands on whole pixels: the first one inside.
            Wheel("down", std::ceil(Num(month, "x") + c.fx * Num(month, "w")),
                  std::ceil(Num(month, "y") + c.fy * Num(month, "h")) + c.dy);
            after = ViewDate();
            // The value -4 means no instance. It takes the panel off its span before the run ends,
            // and does no harm in the cases that never opened it.
            Set(First(kCalendarDetails), "active_event", N(-4));
        });
        EXPECT_EQ(after != before, c.moves);
    }
}

// A press made while the pointer is over the open list is held back, not lost: the flag stays set
// and the view stays put. Once the pointer has left, the next Step handles that same press.
TEST(MonthNavigation, TheButtonsWaitWhileThePointerIsOverAnOpenDropDown) {
    bool waited = false, handled = false;
    double before = 0, during = 0, after = 0;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        EnterMonth(frames);
        before = ViewDate();
        const ZVRValue bar = First(kTextToolbar);
        // Pointer runs a frame, so the list is opened after it; no frame then passes before the
        // Step that has to find it open.
        auto pointAndOpen = [&](double x, double y) {
            Pointer(x, y);
            Set(bar, "selected_1", N(1));
        };
        const double left = Num(bar, "xx2"), top = Num(bar, "y"), h = Num(bar, "h");
        // This is half a bar height below the bar's bottom edge: with a height of 30, 45 pixels
        // below its top.
        pointAndOpen(left + 5, top + h + h / 2);
        Press("forward_id");
        Step();
        during = ViewDate();
        waited = Number(Get(Get(First(kMonth), "forward_id"), "pressed")) != 0;
        // The list is opened again and the button is not pressed again, so the pointer's place is
        // all that differs from the first try.
        pointAndOpen(left + 5, 700);
        Step();
        after = ViewDate();
        handled = Number(Get(Get(First(kMonth), "forward_id"), "pressed")) == 0;
    });
    EXPECT_EQ(during, before);
    EXPECT_TRUE(waited);
    EXPECT_NE(after, before);
    EXPECT_TRUE(handled);
}

// With no course planned the re-plan stops early, yet the new weeks' spans
// are placed.
TEST(MonthNavigation, BackPlacesTheNewWeeksSpansWithNoCoursePlanned) {
    double firstValue = -1;
    bool found = false;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        EnterMonth(frames);
        const ZVRValue month = First(kMonth);
        const double V = Num(month, "view_start_date");
        // The row lies 20 to 19 days before the grid's first day, so it is out of view until the
        // month steps back. The test doesn't ask for a layout itself, so any span found was made
        // by the step.
        SetStore(Array({Row(V - 20, V - 19, Calendar("c1"))}));
        Press("back_id");
        Step();
        const ZVRValue span = SpanOfRow(0);
        found = Number(span) != -4;
        // SpanOfRow gives -4 when there is no span, and its segments can't be read then.
        if (found) firstValue = Seg(span, 0, 0);
    });
    ASSERT_TRUE(found);
    EXPECT_NE(firstValue, -1);
}

}  // namespace

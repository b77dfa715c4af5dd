// The days view controller's Step: "Today", back and forward with the
// strip's rebuild, the range toggles, the due-dates check box under its
// permission, and the guards that keep flags for a later step.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/core/AppIndices.h"
#include "app/core/ScreenHooks.h"
#include "app/daysview/DaysController.h"
#include "app/scheduler/ReplanEntry.h"
#include "runtime/world/RoomChangeCode.h"
#include "tests/app/daysview/DaysRoom.h"

namespace {
namespace DaysStepTestLocal {

using namespace daysroom;

// Both are object indices that the helpers take: Count, First and instance_create_layer get the
// holder's, Make gets the window's.
constexpr int kEventsHolder = 53, kWindowQuestion = 72;

// Shared by the layout hook and the tests. Nothing resets it between tests, so each test that
// reads it zeroes it just before its press, which leaves out the layouts run while the room was
// entered and filled.
int g_changes = 0;
// Counts the call, then hands the same arguments to the real day layout, so the room behaves as it
// does without the counter.
ZVRValue& CountedLayout(CInstance* self, CInstance* other, ZVRValue& result, int argc, ZVRValue** args) {
    ++g_changes;
    return ktl_Script_sc_ob_day_process_drawing(self, other, result, argc, args);
}
// Installs the counting layout for as long as the object lives. The tests declare it before
// Harness_Run, so the hook is in place when the app starts.
struct CountChanges {
    HarnessStartHook hook{[] {
        // The set begins as a copy of the app's own start hooks and only the layout entry is
        // replaced. Built from nothing, it would drop the other re-plan hooks.
        tovarin::replan::ReplanHooks hooks = tovarin::core::StartReplanHooks();
        hooks.daysLayout = CountedLayout;
        tovarin::replan::SetReplanHooks(hooks);
    }};
};

// Returns the events holder and creates it on the first call if the room has none. Later calls
// return the same instance, so a store set on it stays in use.
ZVRValue Holder() {
    if (Count(kEventsHolder) == 0) {
        // The holder's Create asks for the room its view file names; stay.
        apptest::Builtin("instance_create_layer", {N(0), N(0), Text("la_9"), N(kEventsHolder)});
        // Cleared straight after the create, before another frame can act on the request.
        // Otherwise the next frame could leave the days room in the middle of a test.
        New_Room = kRoomChangeNone;
    }
    return First(kEventsHolder);
}

// Raises a flag on the control that the controller holds in the variable named by `control`, as a
// click would leave it. Nothing happens until the controller's Step runs, so a frame or a direct
// call of that Step must follow.
void Press(const char* control, const char* flag = "pressed") { Set(Get(First(kDays), control), flag, B(true)); }
// The chosen date lives on the persistent object, while the first day of the shown range lives on
// the controller. The two can move apart: choosing another day of the same week changes this one
// and leaves FirstShown as it was.
double ViewDate() { return Num(First(kPersistent), "view_date"); }
double FirstShown() { return Num(First(kDays), "view_start_date"); }

// The week of `date` shown, no course planned, the store holding one event
// per given day.
void EnterWith(const HarnessFrames& frames, int days, double date, const std::vector<double>& eventDays = {}) {
    // The room comes first, because the holder, the controller and the strips used below are
    // looked up as instances in it.
    Enter(frames, kRoomDays, days, date);
    const ZVRValue holder = Holder();
    // -1 in both dates means that no course is planned. A planned range would also give boxes to
    // events outside the shown week, and the paging tests could then not tell one week from the
    // next.
    Set(holder, "earliest_course_date", N(-1));
    Set(holder, "latest_course_date", N(-1));
    // A rebuild that finds this flag set computes the free time anew and clears it. With the flag
    // already down, the rebuild below stays a plain one.
    Set(holder, "uninitiated", B(false));
    // One calendar serves all the rows. It has to be shown, since rows of a hidden calendar get no
    // box.
    const ZVRValue calendar = Make(kCalendar);
    Set(calendar, "show", B(true));
    // Each row holds the first and last day, the start and end in minutes, two texts, the
    // calendar, a flag and the save flag. 600 to 660 is 10:00 to 11:00, and the same day stands
    // twice because each event lasts one day.
    ZVRValue store = Array({});
    for (size_t i = 0; i < eventDays.size(); ++i)
        tovarin::rt::SetElement(store, int(i),
                                Array({N(eventDays[i]), N(eventDays[i]), N(600), N(660), Text("e"), Text(""), calendar,
                                       B(false), B(true)}));
    Set(holder, "calendar_event", store);
    // The strip's rebuild makes boxes from the store as it stands, so it runs after the rows are
    // set. The frame after it lets instances destroyed by the rebuild go.
    tovarin::rt::RunScript(ktl_Object_ob_days_top_Other_10, tovarin::rt::InstanceOf(First(kDaysTop)));
    frames(1);
}

// Lists the first day of each box in instance order. The tests expect one box at a time, so their
// comparisons don't depend on that order.
std::vector<double> BoxDays() {
    std::vector<double> days;
    for (int i = 0; i < Count(kDayEvent); ++i) days.push_back(Num(Find(kDayEvent, i), "start_date"));
    return days;
}

// Starting at noon today makes the move visible: the view date must drop from today + 0.5 to
// exactly today, while the shown week already contains the day and must neither shift nor be laid
// out again.
TEST(DaysStep, TodayOnAShownDayOnlyMovesTheDateAndMarksIt) {
    CountChanges counting;
    double viewDate = 0, today = 0, firstBefore = 0, firstAfter = 0, selection = 0, wantSelection = 0;
    // -1 can't be mistaken for the expected 0, so a run that ends before the reading fails.
    int changes = -1;
    bool marked = false;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        today = GlobalNum("today");
        EnterWith(frames, 7, today + 0.5);
        firstBefore = FirstShown();
        // Lowered first, since entering the room may have raised it. A true value after the press
        // is then the press's own doing.
        Set(First(kDaysTop), "show_day_selection", B(false));
        g_changes = 0;
        Press("today_id");
        frames(1);
        viewDate = ViewDate(), firstAfter = FirstShown(), changes = g_changes;
        marked = Truthy(Get(First(kDaysTop), "show_day_selection"));
        // Alarm 9 is the one that ends the marking of the day. Reading it shows that the press
        // started the full marking time again and didn't just raise the flag.
        selection = tovarin::rt::Alarm(tovarin::rt::InstanceOf(First(kDaysTop)), 9);
        wantSelection = GlobalNum("show_day_selection_time");
    });
    EXPECT_EQ(viewDate, today);
    EXPECT_EQ(firstAfter, firstBefore);
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(marked);
    EXPECT_NEAR(selection, wantSelection, 1);  // counted down once since
}

TEST(DaysStep, TodayFromAnotherWeekResetsBothStripsAndRebuilds) {
    CountChanges counting;
    double topOffset = 1, bottomOffset = 1, firstAfter = 0, wantFirst = 0;
    int changes = -1;
    std::vector<double> boxes;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        const double today = GlobalNum("today");
        // 21 days back is the same weekday three weeks earlier, so today's event lies outside the
        // shown week and has no box. One box after the press therefore proves that the strip was
        // rebuilt for the new week.
        EnterWith(frames, 7, today - 21, {today});
        wantFirst = tovarin::daysview::FirstShownDay(today, 7);
        // Both strips start scrolled by 20 pixels, so that an offset of 0 afterwards can only come
        // from the reset.
        Set(First(kDaysTop), "draw_y_offset", N(-20));
        Set(First(kDaysBottom), "draw_y_offset", N(-20));
        g_changes = 0;
        Press("today_id");
        frames(1);
        firstAfter = FirstShown(), changes = g_changes, boxes = BoxDays();
        topOffset = Num(First(kDaysTop), "draw_y_offset");
        bottomOffset = Num(First(kDaysBottom), "draw_y_offset");
    });
    EXPECT_EQ(firstAfter, wantFirst);
    EXPECT_EQ(changes, 1);  // one re-layout: the rebuild's
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(topOffset, 0);
    EXPECT_EQ(bottomOffset, 0);
}

// Nothing planned: only the shown week's events have boxes, so paging must
// rebuild them.
TEST(DaysStep, ForwardAndBackRebuildTheBoxesOfTheShownWeek) {
    CountChanges counting;
    std::vector<double> before, forward, back;
    int forwardChanges = -1;
    double monday = 0;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        monday = LocalDate(2026, 9, 7);
        const double thisWeek = tovarin::daysview::FirstShownDay(monday, 7);
        // The first event falls on the second day of the shown week. The other falls on the third
        // day of the next, since 9 - 7 = 2. Each page therefore has exactly one box, on a day that
        // identifies it.
        EnterWith(frames, 7, LocalDate(2026, 9, 9), {thisWeek + 1, thisWeek + 9});
        before = BoxDays();
        g_changes = 0;
        Press("forward_id");
        frames(1);
        // The count is read before "back" is pressed, so it covers the forward page alone.
        forward = BoxDays(), forwardChanges = g_changes;
        Press("back_id");
        frames(1);
        back = BoxDays();
        // The variable now carries the week's first day out of the lambda, where the expectations
        // add the event offsets to it.
        monday = thisWeek;
    });
    EXPECT_EQ(before, (std::vector<double>{monday + 1}));
    EXPECT_EQ(forward, (std::vector<double>{monday + 9}));
    EXPECT_EQ(forwardChanges, 1);
    EXPECT_EQ(back, (std::vector<double>{monday + 1}));
}

// Paging over a clock change moves by whole calendar days: in New York the
// week of Monday 8 March 2027 steps to Monday 15 March, over the Sunday the
// clocks go forward, and back, each a whole day number. A step of the local
// clock put the date an hour early after the change, which read as the day
// before.
TEST(DaysStep, PagingOverAClockChangeKeepsWholeCalendarDays) {
    std::vector<std::string> shown;
    std::vector<double> dates;
    Harness_Run(R"({"tz": "America/New_York"})", [&](const HarnessFrames& frames) {
        EnterWith(frames, 7, LocalDate(2027, 3, 10));
        // The view date goes from Wednesday 10 March to the 17th, the 24th and back to the 17th:
        // 46456 + 7 = 46463, then 46470, then 46463. The first press crosses the clock change, and
        // an hour lost there would make the numbers fractional.
        for (const char* control : {"forward_id", "forward_id", "back_id"}) {
            Press(control);
            frames(1);
            shown.push_back(DateText(FirstShown()));
            dates.push_back(ViewDate());
        }
    });
    EXPECT_EQ(shown, (std::vector<std::string>{"2027-03-15", "2027-03-22", "2027-03-15"}));
    // Wednesday 10 March is day 46456.
    EXPECT_EQ(dates, (std::vector<double>{46463, 46470, 46463}));
}

// The Sunday between them, 6 September, is never the day shown. The first press leaves Monday the
// 7th on screen and the second lands on Saturday the 5th.
TEST(DaysStep, BackFromAMondayInTheDayViewShowsThatMondayAgainThenTheSaturday) {
    std::vector<std::string> shown;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        EnterWith(frames, 1, LocalDate(2026, 9, 7));
        for (int i = 0; i < 2; ++i) {
            Press("back_id");
            frames(1);
            shown.push_back(DateText(FirstShown()));
        }
    });
    EXPECT_EQ(shown, (std::vector<std::string>{"2026-09-07", "2026-09-05"}));
}

// The scale is the strip's width divided by the minutes it spans. At 1260 wide, school from 540 to
// 960 gives 1260 / 420 = 3, and the whole day gives 1260 / 1440 = 0.875.
TEST(DaysStep, TheRangeTogglesSetTheTimeScaleAndTheChosenLook) {
    struct Press {
        const char* toggle;
        double minuteW;
        const char* range;
    } const presses[] = {
        {"toggle_school_id", 3, "school"},
        {"toggle_24_id", 0.875, "24"},
        {"toggle_24_id", 0.875, "24"},  // the chosen one again applies it again
        {"toggle_school_id", 3, "school"},
    };
    std::vector<double> minuteW;
    std::vector<std::string> ranges;
    std::vector<bool> looks;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        tovarin::rt::SetGlobal("school_start_time_default", N(540));
        tovarin::rt::SetGlobal("school_end_time_default", N(960));
        EnterWith(frames, 1, LocalDate(2026, 9, 9));
        const ZVRValue strip = First(kDaysTop);
        for (const Press& p : presses) {
            // Width and scale are set again for each press. The impossible scale of -1 means that
            // a repeated toggle has to write its value again to pass.
            Set(strip, "w", N(1260));
            Set(strip, "minute_w", N(-1));
            // The local struct hides the Press function inside this test, so the flag is raised
            // directly.
            Set(Get(First(kDays), p.toggle), "pressed", B(true));
            // Only the controller's Step runs, not a whole frame: drawing would fit the strip to
            // its surface and replace the width that the expected scales are based on.
            tovarin::rt::RunScript(ktl_Object_ob_days_Step_0, tovarin::rt::InstanceOf(First(kDays)));
            minuteW.push_back(Num(strip, "minute_w"));
            ranges.push_back(TextOf(tovarin::rt::Global("day_display_type")));
            const ZVRValue chosen = Get(First(kDays), p.toggle);
            // The chosen toggle is the one in the accent colour with an outline of -1.
            looks.push_back(Num(chosen, "color") == GlobalNum("accent") && Num(chosen, "outline") == -1);
        }
    });
    // The loop below runs over the collected values, so an empty list would pass unnoticed without
    // this check.
    ASSERT_EQ(minuteW.size(), std::size(presses));
    for (size_t i = 0; i < minuteW.size(); ++i) {
        EXPECT_EQ(minuteW[i], presses[i].minuteW) << i;
        EXPECT_EQ(ranges[i], presses[i].range) << i;
        EXPECT_TRUE(looks[i]) << i;
    }
}

// A school day that does not end after it starts has no scale of its own:
// the day view then spans the whole day, in the toggle and in the strip's
// own resize alike, instead of dividing by a span of zero.
TEST(DaysStep, ASchoolDayOfNoLengthSpansTheWholeDay) {
    double toggled = 0, minutesAcross = 0;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        tovarin::rt::SetGlobal("school_start_time_default", N(600));
        tovarin::rt::SetGlobal("school_end_time_default", N(600));
        EnterWith(frames, 1, LocalDate(2026, 9, 9));
        const ZVRValue strip = First(kDaysTop);
        // At 1440 wide, a span of the whole day gives exactly one pixel a minute, which is the
        // value expected from the toggle.
        Set(strip, "w", N(1440));
        Press("toggle_school_id");
        tovarin::rt::RunScript(ktl_Object_ob_days_Step_0, tovarin::rt::InstanceOf(First(kDays)));
        toggled = Num(strip, "minute_w");
        // A width the surface does not have: the next Draw Begin resizes it
        // and derives the scale again.
        Set(strip, "w", N(Num(strip, "w") - 100));
        frames(2);
        // Width divided by scale gives the minutes spanned, so the check holds for whatever width
        // the strip has after the resize.
        minutesAcross = Num(strip, "w") / Num(strip, "minute_w");
    });
    EXPECT_EQ(toggled, 1);
    EXPECT_DOUBLE_EQ(minutesAcross, 1440);
}

// Only a student in their own account is bound by permission 9. A teacher may change the setting
// without it, also when a student's account is loaded.
TEST(DaysStep, TheDueDatesCheckBoxObeysPermissionNine) {
    struct Case {
        const char* name;
        bool student, fromTeacher, permission9, changed;
    } const cases[] = {
        {"a student without 9", true, false, false, false},
        {"a student with 9", true, false, true, true},
        {"a teacher", false, false, false, true},
        {"a teacher in a student's account", true, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // `change` starts true because the refused case expects false for the other two. A run
        // that stops early then still fails.
        bool setting = false, value = false, change = true;
        Harness_Run("{}", [&](const HarnessFrames& frames) {
            EnterWith(frames, 7, LocalDate(2026, 9, 9));
            // The third field of the account row is the student flag.
            tovarin::rt::SetGlobal("accounts", Array({Array({Text("a"), Text("b"), B(c.student)})}));
            tovarin::rt::SetGlobal("loaded_student_from_teacher", B(c.fromTeacher));
            ZVRValue permissions = Array({});
            // Ten entries, so that index 9 exists. All others stay false, which shows that no
            // other permission lets the click through.
            for (int i = 0; i < 10; ++i) tovarin::rt::SetElement(permissions, i, B(i == 9 && c.permission9));
            tovarin::rt::SetGlobal("permissions", permissions);
            // The setting starts opposite to the clicked value, so an accepted click changes it
            // and a refused one leaves it false.
            tovarin::rt::SetGlobal("only_due_dates_in_day_view", B(false));
            const ZVRValue box = Get(First(kDays), "only_due_dates_id");
            Set(box, "value", B(true));  // as the click left it
            Set(box, "change", B(true));
            tovarin::rt::RunScript(ktl_Object_ob_days_Step_0, tovarin::rt::InstanceOf(First(kDays)));
            setting = Truthy(tovarin::rt::Global("only_due_dates_in_day_view"));
            value = Truthy(Get(box, "value"));
            change = Truthy(Get(box, "change"));
        });
        EXPECT_EQ(setting, c.changed);
        EXPECT_EQ(value, c.changed);  // a refused click is undone
        EXPECT_FALSE(change);
    }
}

TEST(DaysStep, UnderAModalWindowTheFlagsWaitForALaterStep) {
    bool waited = false, handled = false;
    double before = 0, during = 0, after = 0;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        EnterWith(frames, 7, LocalDate(2026, 9, 9));
        before = ViewDate();
        const ZVRValue window = Make(kWindowQuestion);
        Press("forward_id");
        // The Step is called directly while the window is open. It must leave both the date and
        // the pressed flag alone, so the click is delayed and not lost.
        tovarin::rt::RunScript(ktl_Object_ob_days_Step_0, tovarin::rt::InstanceOf(First(kDays)));
        during = ViewDate();
        waited = Truthy(Get(Get(First(kDays), "forward_id"), "pressed"));
        apptest::Builtin("instance_destroy", {window});
        // The frame lets the destroyed window go and may already handle the flag. The expected
        // move is 7 days and not 14, so the page turns once even if both this frame and the Step
        // below run with the window gone.
        frames(1);
        tovarin::rt::RunScript(ktl_Object_ob_days_Step_0, tovarin::rt::InstanceOf(First(kDays)));
        after = ViewDate();
        handled = !Truthy(Get(Get(First(kDays), "forward_id"), "pressed"));
    });
    EXPECT_EQ(during, before);
    EXPECT_TRUE(waited);
    EXPECT_NEAR(after - before, 7, 1.0 / 24);
    EXPECT_TRUE(handled);
}

// An open menu of the text menu bar holds the flags while the pointer is
// over its drop-down, and lets them go once it leaves.
TEST(DaysStep, OverAnOpenTextMenuTheFlagsWaitForALaterStep) {
    constexpr int kTextToolbar = 69;
    bool waited = false, handled = false;
    double before = 0, during = 0, after = 0;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        EnterWith(frames, 7, LocalDate(2026, 9, 9));
        before = ViewDate();
        const ZVRValue bar = First(kTextToolbar);
        // Moves the pointer and lets one step run, then marks the first menu as open. The mark
        // comes last so that the step can't undo it before the controller's Step is called.
        auto pointAndOpen = [&](double x, double y) {
            Harness_Act("[{\"pointer\": [" + std::to_string(int(x)) + ", " + std::to_string(int(y)) +
                        "]}, {\"steps\": 1}]");
            Set(bar, "selected_1", N(1));
        };
        const double left = Num(bar, "xx2"), top = Num(bar, "y"), h = Num(bar, "h");
        // top + h is the lower edge of the bar, and another h / 2 puts the pointer inside the
        // drop-down, 5 pixels in from its left edge.
        pointAndOpen(left + 5, top + h + h / 2);
        // Pressed after the pointer's step, so the direct call below is the first Step to see the
        // flag.
        Press("forward_id");
        tovarin::rt::RunScript(ktl_Object_ob_days_Step_0, tovarin::rt::InstanceOf(First(kDays)));
        during = ViewDate();
        waited = Truthy(Get(Get(First(kDays), "forward_id"), "pressed"));
        // The menu is marked open again and only the pointer has moved, well below the drop-down.
        // This shows that the pointer's place, not the open menu alone, holds the flags back.
        pointAndOpen(left + 5, 700);
        tovarin::rt::RunScript(ktl_Object_ob_days_Step_0, tovarin::rt::InstanceOf(First(kDays)));
        after = ViewDate();
        handled = !Truthy(Get(Get(First(kDays), "forward_id"), "pressed"));
    });
    EXPECT_EQ(during, before);
    EXPECT_TRUE(waited);
    EXPECT_NEAR(after - before, 7, 1.0 / 24);
    EXPECT_TRUE(handled);
}

}  // namespace DaysStepTestLocal
}  // namespace

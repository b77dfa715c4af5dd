// The year view's state after the room's start, and its input: "Today",
// back, forward and the wheel (one year, one re-plan, the view saved), the
// display toggles and "Show courses", and the clicks that open the month view
// on a month's first day or on a clicked day.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "app/core/AppIndices.h"
#include "app/month/YearGrid.h"
#include "tests/app/core/layout/Stubs.h"
#include "tests/app/harness/SaveArea.h"
#include "tests/app/yearview/YearScene.h"

namespace {

using namespace yearscene;
using tovarin::core::LocalDateOf;

// The tests remove this file after entering the year and look for it at the end, so its presence
// proves that the action under test saved the view.
const char* const kViewFile = "ann@x.org/view.info";

void Step() { Harness_Act(R"([{"steps": 1}])"); }
// Raises the flag on the control that the year view holds under the given name, then runs a whole
// harness step. Tests that read the view's update flag run the view's step script directly
// instead, because the drawing of a whole frame comes too late for that reading.
void Press(const char* control, const char* flag = "pressed") {
    Set(Get(First(kYear), control), flag, B(true));
    Step();
}

TEST(YearView, EveryGridStartsOnTheSundayOnOrBeforeTheFirstInEveryZone) {
    // In these zone strings the sign counts westward: EST5 is five hours behind UTC and CET-1 one
    // hour ahead. A grid start worked out through local time could slip by a day on one side of
    // UTC and look right on the other.
    for (const char* zone : {"EST5", "UTC0", "CET-1"}) {
        SCOPED_TRACE(zone);
        LocalDate start2034, start2035, october2034, april2035;
        Harness_Run(std::string(R"({"tz": ")") + zone + R"("})", [&](const HarnessFrames& frames) {
            EnterYear(frames, Day(2034, 5, 5));
            start2034 = LocalDateOf(Num(First(kYear), "view_start_date"));
            // The second start comes from pressing forward, so it checks that the view recomputes
            // its start on a year change, not just on entry.
            Set(Get(First(kYear), "forward_id"), "pressed", B(true));
            frames(1);
            start2035 = LocalDateOf(Num(First(kYear), "view_start_date"));
            october2034 = LocalDateOf(tovarin::month::YearGridStart(2034, 10));
            april2035 = LocalDateOf(tovarin::month::YearGridStart(2035, 4) + 6);
        });
        EXPECT_EQ(start2034, (LocalDate{2034, 1, 1}));  // a Sunday 1st keeps its day
        EXPECT_EQ(start2035, (LocalDate{2034, 12, 31}));
        EXPECT_EQ(october2034, (LocalDate{2034, 10, 1}));
        EXPECT_EQ(april2035, (LocalDate{2035, 4, 7}));  // 1 April 2035 a Sunday: column 6 is Saturday the 7th
    }
}

// Follows the path from stored settings to the finished view. The globals and the persistent
// objects are set before room_goto, since the room's start and the first step are what must pick
// them up.
TEST(YearView, TheRoomsStartBuildsTheStateAndTheFirstStepGivesTheChoiceItsLook) {
    double courseH = 0, maxCourses = 0, squareH = 0, slots = 0, eventsOutline = 0, skewOutline = 0, eventsColour = 0,
           skewColour = 0, accent = 0, primary = 0, boxValue = -1, replans = -1, sidebarObject = 0, year = 0;
    bool uninitiated = true, marked = false;
    // Created before the run, so that the re-plan made while the room starts is counted too;
    // exactly one is expected.
    CountingReplans counting;
    Harness_Run(R"({"tz": "EST5"})", [&](const HarnessFrames& frames) {
        tovarin::rt::SetGlobal("show_year_courses", B(false));
        tovarin::rt::SetGlobal("year_display_type", Text("skew"));
        if (Count(kPersistentEvents) == 0) Make(kPersistentEvents, "la_9");
        // An empty event list together with uninitiated set to true puts the events object in the
        // state where the room's start still has to initiate it. The flag must read false
        // afterwards.
        Set(First(kPersistentEvents), "calendar_event", Array({}));
        Set(First(kPersistentEvents), "uninitiated", B(true));
        Set(First(kPersistent), "view_date", N(Day(2035, 3, 3)));
        apptest::Builtin("room_goto", {N(kRoomYear)});
        frames(2);
        const ZVRValue view = First(kYear);
        year = Number(view);
        courseH = Num(view, "course_h"), squareH = Num(view, "square_h");
        maxCourses = Num(view, "max_courses_per_day");
        slots = Length(Get(view, "calendar_fill_1"));
        uninitiated = Truthy(Get(First(kPersistentEvents), "uninitiated"));
        marked = Truthy(Get(view, "show_day_selection"));
        const ZVRValue events = Get(view, "toggle_event_count_id"), skew = Get(view, "toggle_skew_id");
        eventsOutline = Num(events, "outline"), skewOutline = Num(skew, "outline");
        eventsColour = Num(events, "color"), skewColour = Num(skew, "color");
        accent = Number(Global("accent")), primary = Number(Global("primary"));
        boxValue = Number(Get(Get(view, "show_courses_id"), "value"), -1);
        replans = g_replans;
        sidebarObject = Num(First(kSidebar), "object");
    });
    EXPECT_EQ(courseH, 6);
    // Courses are 6 high and only whole ones fit: a square 100 high would hold 16, not 16.67.
    EXPECT_EQ(maxCourses, std::floor(squareH / 6));
    EXPECT_EQ(slots, 372);
    EXPECT_FALSE(uninitiated);
    EXPECT_TRUE(marked);
    EXPECT_EQ(skewColour, accent);  // the stored choice reads as plain text
    EXPECT_EQ(skewOutline, -1);
    EXPECT_EQ(eventsColour, primary);
    EXPECT_EQ(eventsOutline, accent);
    EXPECT_EQ(boxValue, 0);
    EXPECT_EQ(replans, 1);
    // The sidebar must point back at this very year view instance, which is why the instance's
    // number is compared.
    EXPECT_EQ(sidebarObject, year);
}

// The re-plan depends on whether the shown year changes, while the mark and the save happen in
// both cases. The harness's default date lies in 2026, which makes the first case the one that
// needs no re-plan.
TEST(YearView, TodayInTheShownYearMarksTheDayAndSavesTheViewWithoutAReplan) {
    struct Case {
        const char* name;
        int shownYear;
        int replans;
        bool redraw;
    };
    for (const Case& c : {Case{"today's year shown", 2026, 0, false}, Case{"another year shown", 2030, 1, true}}) {
        SCOPED_TRACE(c.name);
        SaveArea area;
        CountingReplans counting;
        double viewDate = 0, today = -1, alarm = -1, selectionTime = 0;
        int replans = -1;
        // The flag starts as the opposite of what is expected, so the check cannot pass unless the
        // run really reads it.
        bool redraw = !c.redraw, marked = false, saved = false;
        Harness_Run("{}", [&](const HarnessFrames& frames) {
            SignIn();
            EnterYear(frames, Day(c.shownYear, 6, 15));
            // Entering the year may already have drawn, marked, saved and re-planned. All four
            // traces are cleared here, so what is found later comes from the press alone.
            Set(First(kYear), "update", B(false));
            Set(First(kYear), "show_day_selection", B(false));
            std::filesystem::remove(area.Path(kViewFile));
            g_replans = 0;
            Set(Get(First(kYear), "today_id"), "pressed", B(true));
            // The step's own re-plan redraws; read before the frame's drawing.
            tovarin::rt::ForEachWith(First(kYear),
                                     [](CInstance* i) { tovarin::rt::RunScript(ktl_Object_ob_year_Step_0, i); });
            redraw = Truthy(Get(First(kYear), "update"));
            replans = g_replans;
            viewDate = Num(First(kPersistent), "view_date");
            today = Number(Global("today"));
            marked = Truthy(Get(First(kYear), "show_day_selection"));
            // Equality with the full selection time shows that the alarm was just started. It
            // holds because only the view's step script has run since the press; a whole frame
            // could already have counted the alarm down.
            tovarin::rt::ForEachWith(First(kYear), [&](CInstance* i) { alarm = tovarin::rt::Alarm(i, 9); });
            selectionTime = Number(Global("show_day_selection_time"));
            saved = area.Has(kViewFile);
        });
        EXPECT_EQ(viewDate, today);
        EXPECT_TRUE(marked);
        EXPECT_EQ(alarm, selectionTime);
        EXPECT_EQ(replans, c.replans);
        EXPECT_EQ(redraw, c.redraw);
        EXPECT_TRUE(saved);
    }
}

TEST(YearView, BackForwardAndTheWheelMoveOneYearWhereNothingElseTakesThem) {
    struct Case {
        const char* name;
        std::function<void()> act;
        int years;
    };
    // Inside the blocks, clear of the sidebar's band.
    const auto wheel = [](const char* direction, std::function<void()> before = {}, double dx = 200, double dy = 50) {
        // The case table is built before any run starts, when there is no view to measure. The
        // closure therefore looks up the view's position only when it is called, and it captures
        // by value because the parameters are gone by then.
        return [=] {
            if (before) before();
            const ZVRValue view = First(kYear);
            const int x = int(Num(view, "x") + dx), y = int(Num(view, "y") + dy);
            Harness_Act(R"([{"pointer": [)" + std::to_string(x) + ", " + std::to_string(y) + R"(]}, {"wheel": ")" +
                        direction + R"("}, {"steps": 1}])");
        };
    };
    // Puts a sidebar 250 wide at 100 to the right of the view's edge. It spans 100 to 350, so the
    // wheel's default point at 200 falls inside it.
    const auto sidebarShown = [] {
        tovarin::rt::SetGlobal("calendar_course_selector_show", B(true));
        tovarin::rt::SetGlobal("ob_calendar_course_selector_width", N(250));
        Set(First(kSidebar), "x", N(Num(First(kYear), "x") + 100));
    };
    const Case cases[] = {
        {"back", [] { Press("back_id"); }, -1},
        {"forward", [] { Press("forward_id"); }, 1},
        {"wheel up", wheel("up"), -1},
        {"wheel down", wheel("down"), 1},
        {"wheel under a message window", wheel("down", [] { Make(kStatement, "la_11"); }), 0},
        {"wheel over the shown sidebar", wheel("down", sidebarShown), 0},
        {"wheel over the header", wheel("down", {}, 200, -20), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SaveArea area;
        CountingReplans counting;
        double years = -99, startMoved = 0, expectedStart = 0;
        int replans = -1;
        bool saved = false, marked = true;
        Harness_Run("{}", [&](const HarnessFrames& frames) {
            SignIn();
            EnterYear(frames, Day(2030, 2, 10));
            // Hidden before the action, so the plain wheel cases find the pointer over the blocks.
            // The sidebar case switches it on again from within its own action.
            tovarin::rt::SetGlobal("calendar_course_selector_show", B(false));
            std::filesystem::remove(area.Path(kViewFile));
            g_replans = 0;
            c.act();
            Step();  // alarm 9 of one step ends the mark
            const auto shown = LocalDateOf(Num(First(kPersistent), "view_date"));
            years = shown.year - 2030;
            startMoved = Num(First(kYear), "view_start_date");
            // Worked out from the year that is now shown, so the comparison also holds in the
            // cases that must not move: there the grid has to start where it did for 2030.
            expectedStart = tovarin::month::YearGridStart(shown.year, 1);
            replans = g_replans;
            saved = area.Has(kViewFile);
            marked = Truthy(Get(First(kYear), "show_day_selection"));
        });
        EXPECT_EQ(years, c.years);
        EXPECT_EQ(startMoved, expectedStart);
        // A wheel turn that something else takes must leave no trace at all: no re-plan and no
        // saved view, not merely an unchanged year.
        EXPECT_EQ(replans, c.years == 0 ? 0 : 1);
        EXPECT_EQ(saved, c.years != 0);
        if (c.years != 0) {
            EXPECT_FALSE(marked);
        }
    }
}

// A year step keeps the calendar day, a whole day number, in every zone:
// from 29 February 2028 on to 28 February 2029 (the month's last day; the
// date built-in, stepping the local clock, gave 1 March, and west of UTC
// the day before in the first place), and back to the 28th of 2028.
TEST(YearView, AYearStepKeepsTheCalendarDayInEveryZone) {
    for (const char* tz : {"America/New_York", "UTC0", "Asia/Tokyo"}) {
        SCOPED_TRACE(tz);
        std::vector<double> dates;
        Harness_Run(std::string(R"({"tz": ")") + tz + R"("})", [&](const HarnessFrames& frames) {
            SignIn();
            EnterYear(frames, Day(2028, 2, 29));
            for (const char* control : {"forward_id", "back_id"}) {
                Press(control);
                Step();
                dates.push_back(Num(First(kPersistent), "view_date"));
            }
        });
        // These are the day numbers of 28 February 2029 and 28 February 2028. They lie 366 apart
        // because 29 February 2028 falls between them. The exact comparison also rejects a date
        // that carries a fraction of a day.
        EXPECT_EQ(dates, (std::vector<double>{47177, 46811}));
    }
}

TEST(YearView, TheTogglesAndTheCheckBoxSetTheirGlobalsAndLooks) {
    std::string afterSkew, afterEvents;
    double skewColour = 0, skewBackground = 0, eventsColour = 0, eventsBackground = 0, accent = 0, primary = 0;
    bool redrawSkew = false, redrawAgain = false, courses = true, redrawCourses = false;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        EnterYear(frames, Day(2030, 2, 10));
        const ZVRValue view = First(kYear);
        const ZVRValue events = Get(view, "toggle_event_count_id"), skew = Get(view, "toggle_skew_id");
        Set(view, "update", B(false));
        Set(skew, "pressed", B(true));
        // Runs just the view's step, so the update flag can be read before a frame's drawing. The
        // flag was lowered beforehand, which ties a true value to this press.
        tovarin::rt::ForEachWith(view, [](CInstance* i) { tovarin::rt::RunScript(ktl_Object_ob_year_Step_0, i); });
        afterSkew = TextOf(Global("year_display_type"));
        redrawSkew = Truthy(Get(view, "update"));
        skewColour = Num(skew, "color"), skewBackground = Num(skew, "color_background");
        eventsColour = Num(events, "color"), eventsBackground = Num(events, "color_background");
        accent = Number(Global("accent")), primary = Number(Global("primary"));
        // Pressing the chosen toggle again applies the same look and redraws.
        Set(view, "update", B(false));
        Set(skew, "pressed", B(true));
        tovarin::rt::ForEachWith(view, [](CInstance* i) { tovarin::rt::RunScript(ktl_Object_ob_year_Step_0, i); });
        redrawAgain = Truthy(Get(view, "update"));
        Press("toggle_event_count_id");
        afterEvents = TextOf(Global("year_display_type"));
        const ZVRValue box = Get(view, "show_courses_id");
        Set(box, "value", B(false));
        Set(view, "update", B(false));
        // The value is changed first and the change flag raised after it, so that the step finds
        // the new value when it handles the flag.
        Set(box, "change", B(true));
        tovarin::rt::ForEachWith(view, [](CInstance* i) { tovarin::rt::RunScript(ktl_Object_ob_year_Step_0, i); });
        courses = Truthy(Global("show_year_courses"));
        redrawCourses = Truthy(Get(view, "update"));
    });
    EXPECT_EQ(afterSkew, "skew");
    EXPECT_TRUE(redrawSkew);
    // The looks were read after the skew press and before the events press, so skew is the chosen
    // one here: accent text without a background, while the other toggle has primary text on an
    // accent background.
    EXPECT_EQ(skewColour, accent);
    EXPECT_EQ(skewBackground, -1);
    EXPECT_EQ(eventsColour, primary);
    EXPECT_EQ(eventsBackground, accent);
    EXPECT_TRUE(redrawAgain);
    EXPECT_EQ(afterEvents, "events");
    EXPECT_FALSE(courses);
    EXPECT_TRUE(redrawCourses);
}

// While a message window is open, or the pointer is over an open drop-down
// of the text menu bar, the header buttons wait: their press stays raised
// and is handled at the first step without the blocker.
TEST(YearView, TheButtonsWaitUnderAMessageWindowOrOverAnOpenMenu) {
    // Both are object indexes, passed to the harness's helpers to make, find or destroy instances.
    constexpr int kQuestion = 72, kTextToolbar = 69;
    struct Case {
        const char* name;
        std::function<void()> block, unblock;
    };
    const auto pointer = [](double x, double y) {
        Harness_Act("[{\"pointer\": [" + std::to_string(x) + ", " + std::to_string(y) + "]}, {\"steps\": 1}]");
    };
    // The pointer in the open drop-down's second line, then well below it.
    const auto overMenu = [pointer](bool inside) {
        // The pointer's step runs before the menu is marked open, so that step cannot undo the
        // mark. Moving away leaves selected_1 at 1, which makes the pointer's position the only
        // difference between waiting and not waiting.
        return [pointer, inside] {
            const ZVRValue bar = First(kTextToolbar);
            const double left = Num(bar, "xx2"), top = Num(bar, "y"), h = Num(bar, "h");
            pointer(left + 5, inside ? top + h + h / 2 : 700);
            Set(bar, "selected_1", N(1));
        };
    };
    // Destroys by object index rather than by instance, so it needs no handle to the window that
    // the block made.
    const auto closeAll = [](int object) { return [object] { apptest::Builtin("instance_destroy", {N(object)}); }; };
    const Case cases[] = {
        {"a question window", [] { Make(kQuestion, "la_11"); }, closeAll(kQuestion)},
        {"a statement window", [] { Make(kStatement, "la_11"); }, closeAll(kStatement)},
        {"the pointer over an open drop-down", overMenu(true), overMenu(false)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int during = 0, after = 0;
        bool waiting = false, taken = false;
        Harness_Run("{}", [&](const HarnessFrames& frames) {
            EnterYear(frames, Day(2030, 2, 10));
            const ZVRValue view = First(kYear);
            const auto step = [&] {
                tovarin::rt::ForEachWith(view,
                                         [](CInstance* i) { tovarin::rt::RunScript(ktl_Object_ob_year_Step_0, i); });
            };
            c.block();
            Set(Get(view, "forward_id"), "pressed", B(true));
            step();
            during = LocalDateOf(Num(First(kPersistent), "view_date")).year;
            waiting = Truthy(Get(Get(view, "forward_id"), "pressed"));
            // The press is not raised again, so the year can only advance if the flag outlived the
            // first step. For the drop-down the unblocking itself runs a whole step, which may
            // already handle the press; the flag must then be down, or the next step would go on
            // to 2032.
            c.unblock();
            step();
            after = LocalDateOf(Num(First(kPersistent), "view_date")).year;
            taken = !Truthy(Get(Get(view, "forward_id"), "pressed"));
        });
        EXPECT_EQ(during, 2030);
        EXPECT_TRUE(waiting);
        EXPECT_EQ(after, 2031);
        EXPECT_TRUE(taken);
    }
}

TEST(YearView, AClickOpensTheMonthViewOnAMonthsFirstDayOrOnTheClickedDay) {
    struct Case {
        const char* name;
        int month;        // 1-12, the block clicked
        double fx, fy;    // the point as fractions of the grid (fy < 0: the title band)
        LocalDate opens;  // none: nothing happens
        bool savesView;
    };
    // March 2030 starts on a Friday, so its grid starts on 24 February. The right edge would be
    // column 7 and is held at column 6: row 2 gives cell 20, which is 16 March. The bottom edge
    // gives row 6, column 0, cell 42, held at 41, which is 6 April. A blank cell opens its own
    // date, even one in the neighbouring month.
    const Case cases[] = {
        {"October's title band", 10, 0.5, -0.05, {2030, 10, 1}, false},
        {"the right edge of a grid in its third row", 3, 1.0, 2.5 / 6, {2030, 3, 16}, true},
        {"the bottom edge of a grid", 3, 0.0, 1.0, {2030, 4, 6}, true},  // cell 41, not 42
        {"a blank cell before the 1st", 5, 0.5 / 7, 0.5 / 6, {2030, 4, 28}, true},
        {"outside every block", 0, 0, 0, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SaveArea area;
        double room = -1, viewRoom = -1;
        LocalDate opened;
        bool saved = false;
        Harness_Run(R"({"tz": "CET-1"})", [&](const HarnessFrames& frames) {
            SignIn();
            EnterYear(frames, Day(2030, 2, 10));
            // Set to the year room so that finding the month room later proves the click changed
            // it.
            Set(First(kPersistent), "view_room", N(kRoomYear));
            std::filesystem::remove(area.Path(kViewFile));
            const ZVRValue view = First(kYear);
            // Whole-pixel blocks (cells of 30 x 28), so a click can land on an edge exactly.
            Set(view, "x", N(100)), Set(view, "y", N(100)), Set(view, "square_w", N(210)),
                Set(view, "square_h", N(168));
            const double e = Number(Global("event_height_max")), g = Number(Global("gap"));
            const double sw = Num(view, "square_w"), sh = Num(view, "square_h");
            double mx = Num(view, "x") - 3, my = Num(view, "y") + 10;  // left of the blocks
            if (c.month > 0) {
                // Finds the block in rows of four months. October has index 9, so it is column 1,
                // row 2. The title band is 2 * e high and lies above the grid, so top - e is the
                // middle of the band.
                const int i = c.month - 1;
                const double left = Num(view, "x") + (i % 4) * (sw + g);
                const double top = Num(view, "y") + (i / 4) * (sh + g + 2 * e) + 2 * e;
                mx = left + c.fx * sw;
                my = c.fy < 0 ? top - e : top + c.fy * sh;
            }
            Harness_Act(R"([{"user_event": {"object": "ob_year", "event": 11, "mouse_x": )" + std::to_string(mx) +
                        ", \"mouse_y\": " + std::to_string(my) + "}}, {\"steps\": 2}]");
            room = Room();
            opened = LocalDateOf(Num(First(kPersistent), "view_date"));
            viewRoom = Num(First(kPersistent), "view_room");
            saved = area.Has(kViewFile);
        });
        // A year of 0 stands for "opens nothing"; then the room and the date from entry must both
        // be unchanged.
        const bool opens = c.opens.year != 0;
        EXPECT_EQ(room, opens ? kRoomMonth : kRoomYear);
        EXPECT_EQ(opened, opens ? c.opens : (LocalDate{2030, 2, 10}));
        EXPECT_EQ(saved, c.savesView);
        if (c.savesView) {
            EXPECT_EQ(viewRoom, kRoomMonth);
        }
    }
}

TEST(YearView, AfterAResizeTheBlocksFillTheViewAndTheSurfaceFollows) {
    struct Size {
        double w, h;
    };
    // The view is entered at 1200 x 800, so the first size grows the window in both directions and
    // the second shrinks it.
    for (const Size window : {Size{1280, 900}, Size{1000, 700}}) {
        SCOPED_TRACE(window.w);
        double w = 0, h = 0, sw = 0, sh = 0, e = 0, g = 0, surfaceW = 0, surfaceH = 0, roomW = 0, x = 0;
        Harness_Run("{}", [&](const HarnessFrames& frames) {
            // The optionals let a stub end in the middle of the run: the entry sizes are taken
            // down before the new ones go up, and the view meets the change as a resize rather
            // than as its first layout.
            std::optional<apptest::BuiltinStub> width, height;
            width.emplace("window_get_width", N(1200)), height.emplace("window_get_height", N(800));
            EnterYear(frames, Day(2030, 2, 10));
            width.reset(), height.reset();
            width.emplace("window_get_width", N(window.w)), height.emplace("window_get_height", N(window.h));
            frames(3);
            const ZVRValue view = First(kYear);
            w = Num(view, "w"), h = Num(view, "h"), sw = Num(view, "square_w"), sh = Num(view, "square_h");
            x = Num(view, "x");
            e = Number(Global("event_height_max")), g = Number(Global("gap"));
            roomW = Number(tovarin::rt::BuiltinVariable("room_width"));
            const ZVRValue surface = Get(view, "surface");
            surfaceW = Number(apptest::Builtin("surface_get_width", {surface}));
            surfaceH = Number(apptest::Builtin("surface_get_height", {surface}));
        });
        EXPECT_EQ(roomW, window.w);
        EXPECT_NEAR(w, roomW - x, 1e-6);
        // Four columns have three gaps between them, and three rows have two, each row being a
        // grid plus its title band of 2 * e. This is the same geometry that the click test uses to
        // find a block.
        EXPECT_NEAR(4 * sw + 3 * g, w, 1e-6);
        EXPECT_NEAR(3 * (sh + 2 * e) + 2 * g, h, 1e-6);
        EXPECT_EQ(surfaceW, std::floor(w));  // the layout leaves no band above the blocks
        EXPECT_EQ(surfaceH, std::floor(h));
    }
}

}  // namespace

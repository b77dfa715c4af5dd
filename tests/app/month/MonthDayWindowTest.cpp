// The month view's day window: its close box, the click rules beside the two
// details panels, the vertical slide by its title band, and its picture.
#include <gtest/gtest.h>

#include <string>

#include "tests/app/month/MonthScene.h"

namespace {

using namespace monthscene;

// Object index handed to Make for the instance that stands as the course panel's active event; the
// tests set only its start_date.
constexpr int kChip = 49;

// A span of a calendar, as the details panel draws it (a span without one
// stops the run in the panel's drawing).
ZVRValue ShownSpan() {
    const ZVRValue span = Make(kSpan);
    Set(span, "calendar", Calendar("impactful"));
    return span;
}

// The window and the month behind it, with the geometry as it was right after opening. The numbers
// are copies and do not follow a drag or a drawn frame, so tests that expect a change read the
// window again with Num.
struct Open {
    ZVRValue month, window;
    double x = 0, y = 0, w = 0, h = 0, band = 0;
};

// Enters the month first, because First(kMonth) needs the month's instance to be there, then opens
// the window on the given cell and measures it.
Open OpenOn(const HarnessFrames& frames, int cell) {
    EnterMonth(frames);
    Open o;
    o.month = First(kMonth);
    o.window = OpenWindow(cell);
    o.x = Num(o.window, "x"), o.y = Num(o.window, "y"), o.w = Num(o.window, "w"), o.h = Num(o.window, "h");
    o.band = Number(Global("height_mid"));
    // Cleared after the opening, so a ban that a test reads later was set after this point and is
    // not left over from the steps above.
    Set(First(kPersistent), "ban_create_new_event", B(false));
    return o;
}

// Runs the window's click event directly. No position is passed, so Pointer has to be called
// before it.
void Click(const Open& o) { RunEvent(ktl_Object_ob_month_day_window_Other_21, o.window); }
bool Visible(const Open& o) { return Number(Get(o.window, "visible")) != 0; }

TEST(MonthDayWindow, TheCloseBoxClosesEvenBesideAnOpenPanel) {
    // Each start value is the opposite of, or differs from, what is expected below, so the test
    // fails if the harness body never runs.
    bool visible = true, banned = false;
    double showMore = 0;
    int copies = -1;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        const Open o = OpenOn(frames, 16);
        // At least one copy exists before the click, which gives the zero count afterwards a
        // meaning.
        Make(kCopy);
        Set(First(kCalendarDetails), "active_event", ShownSpan());
        // Two pixels in from the top right corner: with x = 100 and w = 200 the pointer is at 298.
        Pointer(o.x + o.w - 2, o.y + 2);
        Click(o);
        visible = Visible(o);
        banned = Number(Get(First(kPersistent), "ban_create_new_event")) != 0;
        showMore = Num(o.month, "show_more");
        copies = Count(kCopy);
        // -4 is GameMaker's noone, so the panel no longer refers to the span when the body ends.
        Set(First(kCalendarDetails), "active_event", N(-4));
    });
    EXPECT_FALSE(visible);
    EXPECT_TRUE(banned);
    EXPECT_EQ(showMore, -1);
    EXPECT_EQ(copies, 0);
}

TEST(MonthDayWindow, ClicksOutsideCloseUnlessAPanelOfTheDayHoldsIt) {
    // The two calendar kinds differ only in the panel's opened_from, the two course kinds only in
    // the day of the active event.
    enum Panel { kNone, kCalendarFromCopy, kCalendarFromGrid, kCourseSameDay, kCourseOtherDay };
    struct Case {
        const char* name;
        Panel panel;
        bool insidePanel, insideWindow, closes;
    } const cases[] = {
        {"no panel, outside", kNone, false, false, true},
        {"no panel, inside the window", kNone, false, true, false},
        {"calendar panel from a copy, click in the panel", kCalendarFromCopy, true, false, false},
        {"calendar panel from a copy, click elsewhere", kCalendarFromCopy, false, false, true},
        {"calendar panel from a grid span, click in the panel", kCalendarFromGrid, true, false, true},
        {"course panel on the window's day, click in the panel", kCourseSameDay, true, false, false},
        {"course panel on the window's day, click elsewhere", kCourseSameDay, false, false, true},
        {"course panel on another day, click in the panel", kCourseOtherDay, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool visible = false;
        Harness_Run("{}", [&](const HarnessFrames& frames) {
            const Open o = OpenOn(frames, 16);
            // The day of cell 0; the window opened on cell 16 therefore stands for day V + 16.
            const double V = Num(o.month, "view_start_date");
            const ZVRValue calendarPanel = First(kCalendarDetails), coursePanel = First(kCourseDetails);
            ZVRValue panel = calendarPanel;
            if (c.panel == kCalendarFromCopy || c.panel == kCalendarFromGrid) {
                const ZVRValue span = ShownSpan();
                Set(calendarPanel, "active_event", span);
                // A panel opened from a copy keeps the window open when clicked; one opened from
                // the span itself does not, though span and position are the same.
                Set(calendarPanel, "opened_from", c.panel == kCalendarFromCopy ? Make(kCopy) : span);
            } else if (c.panel == kCourseSameDay || c.panel == kCourseOtherDay) {
                const ZVRValue chip = Make(kChip);
                // V + 16 is the window's own day, V + 17 the day after, which must not hold the
                // window open.
                Set(chip, "start_date", N(V + (c.panel == kCourseSameDay ? 16 : 17)));
                Set(coursePanel, "active_event", chip);
                panel = coursePanel;
            }
            // The panel far from the window.
            const double px = o.x + o.w + 200, py = Num(o.month, "y") + 20;
            // Both panels get the same 150 by 150 box, including the one without an active event,
            // so a case is decided by the panel's state and not by where it lies.
            for (const ZVRValue& p : {calendarPanel, coursePanel}) {
                Set(p, "x", N(px)), Set(p, "y", N(py)), Set(p, "w", N(150)), Set(p, "h", N(150));
            }
            // The panel is tested first, then the window. The last branch lands 300 below the
            // panel's top, 150 past its bottom edge, and right of the window.
            if (c.insidePanel)
                Pointer(px + 75, py + 75);
            else if (c.insideWindow)
                Pointer(o.x + o.w / 2, o.y + o.h / 2);
            else
                Pointer(px + 75, py + 300);
            Click(o);
            visible = Visible(o);
            // Both are reset whichever one the case used, so neither panel keeps a reference to an
            // instance made here.
            Set(calendarPanel, "active_event", N(-4));
            Set(coursePanel, "active_event", N(-4));
        });
        // The table states closing, the harness reads visibility, hence the negation.
        EXPECT_EQ(!visible, c.closes);
    }
}

TEST(MonthDayWindow, TheTitleBandSlidesTheWindowVerticallyWithinItsClamps) {
    // A negative pressDx counts from the right edge: -3 presses at x + w - 3, in the close box.
    // The bound "none" stands for a press that starts no drag and must leave y unchanged.
    struct Case {
        const char* name;
        double pressDx, pressDy;  // from the window's corner
        double moveY;             // pointer y after the press, from the press
        bool drags;
        const char* bound;  // "free", "upper", "lower"
    } const cases[] = {
        {"down past the cell's top", 20, 5, 400, true, "upper"},
        {"up past the cell's bottom", 20, 5, -400, true, "lower"},
        {"a little up", 20, 5, -10, true, "free"},
        {"from the close box", -3, 5, -10, false, "none"},
        {"from the body", 20, 60, -10, false, "none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // x0 and x1 start unequal, so the comparison of x fails if the body is skipped.
        double x0 = 0, x1 = 1, y0 = 0, y1 = 0, upper = 0, lower = 0;
        bool dragging = false;
        Harness_Run("{}", [&](const HarnessFrames& frames) {
            const Open o = OpenOn(frames, 16);
            // The press position is stored on this instance, so one is made when the scene has
            // none.
            if (Count(kGestures) == 0) Make(kGestures);
            const double px = c.pressDx >= 0 ? o.x + c.pressDx : o.x + o.w + c.pressDx, py = o.y + c.pressDy;
            Set(First(kGestures), "start_pos_x", N(px));
            Set(First(kGestures), "start_pos_y", N(py));
            // The press event comes after start_pos is set and decides whether a drag begins;
            // Other_24 then moves the window and Other_25 ends the gesture.
            RunEvent(ktl_Object_ob_month_day_window_Other_23, o.window);
            dragging = Number(Get(o.window, "dragging")) != 0;
            // The pointer also goes 50 pixels sideways, which shows that x stays fixed during a
            // drag.
            Pointer(px + 50, py + c.moveY);
            RunEvent(ktl_Object_ob_month_day_window_Other_24, o.window);
            // Read before Other_25, so the clamps are checked on the move itself and not on the
            // release.
            x0 = o.x, x1 = Num(o.window, "x"), y0 = o.y, y1 = Num(o.window, "y");
            const double start = Num(o.window, "y_start"), cell = Num(o.month, "h") / 6;
            // The upper bound is the largest y, reached by dragging down. With start 100, band 30,
            // a cell of 100 and h 200, upper is 123 and lower is 100 + 30 + 100 - 200 - 7 = 23.
            upper = start + o.band - 7;
            lower = start + o.band + cell - o.h - 7;
            RunEvent(ktl_Object_ob_month_day_window_Other_25, o.window);
        });
        EXPECT_EQ(dragging, c.drags);
        EXPECT_EQ(x1, x0);
        const std::string bound = c.bound;
        // The free case repeats its moveY of -10 here and holds only while y0 - 10 lies between
        // the two clamps.
        const double expected = bound == "upper" ? upper : bound == "lower" ? lower : bound == "free" ? y0 - 10 : y0;
        // Positions are single precision and the pointer lands on whole pixels.
        EXPECT_NEAR(y1, expected, 1.0);
    }
}

TEST(MonthDayWindow, ThePictureShowsFrameBandTitleAndTheHoveredCloseBox) {
    HarnessFrame frame;
    double x = 0, y = 0, w = 0, h = 0, band = 0, primary = 0, inverse = 0, titleW = 0;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        const Open o = OpenOn(frames, 16);
        x = o.x, y = o.y, w = Num(o.window, "w"), h = o.h, band = o.band;
        primary = Number(Global("primary")), inverse = Number(Global("primary_inverse"));
        // string_width measures in the current font, so the title's font is set first and the main
        // font put back before the frame is drawn.
        apptest::Builtin("draw_set_font", {Global("font_button")});
        titleW = Number(apptest::Builtin("string_width", {Text("12")}));
        apptest::Builtin("draw_set_font", {Global("font_main")});
        // Placed before the frame runs, so that the frame is drawn with the close box hovered.
        Pointer(x + w - 2, y + 2);
        frames(1);
        // The width is read again after the frame, since the pixel checks below must match the
        // window as drawn.
        w = Num(o.window, "w");
        frame = Harness_Frame();
        frame.SavePNG("month_day_window");
    });
    ASSERT_FALSE(frame.Empty());
    EXPECT_EQ(frame.At(x + w / 2, y + band + 20), uint32_t(primary));
    EXPECT_EQ(frame.At(x + 2, y + band / 2), uint32_t(inverse));
    EXPECT_EQ(frame.At(x + w - 2, y + 2), uint32_t(200));
    // The search box reaches two pixels past the permitted title span on both sides, so a title
    // that spills over by a pixel is found and fails the bounds below.
    const std::optional<HarnessBox> title =
        frame.BoundingBox({int(x + 3), int(y + 1), int(x + 5 + titleW + 2), int(y + band - 1)}, uint32_t(inverse));
    ASSERT_TRUE(title.has_value());
    EXPECT_GE(title->x1, int(x + 5));
    EXPECT_LE(title->x2, int(x + 5 + titleW));
    // One pixel beyond the right edge at mid height: the frame's colour must not run on past the
    // window.
    EXPECT_NE(frame.At(x + w + 1, y + h / 2), uint32_t(inverse));
}

}  // namespace

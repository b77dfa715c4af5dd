// The month span's copy in the open day window: when one is made, the
// segment it gets, its link with the span, and the hover they share.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/app/month/SpanScene.h"

namespace {

using namespace spanscene;

// One span of the store from cell `first` to cell `last`, laid out.
ZVRValue LaidSpan(const HarnessFrames& frames, int first, int last) {
    EnterMonth(frames);
    const ZVRValue month = First(kMonth);
    const double V = Num(month, "view_start_date");
    // The cells are day offsets from the grid's first day, so cell 8 is the second day of the
    // second week.
    SetStore(Array({Row(V + first, V + last, Calendar("c1"))}));
    // The month's user event 0 lays the store out. Until it has run there is no span for SpanOfRow
    // to find.
    UserEvent(month, 0);
    return SpanOfRow(0);
}

// The link runs both ways: given a span this returns its copy, or -4 when it has none, and a
// copy's own link_id leads back to the span.
ZVRValue CopyOf(const ZVRValue& span) { return Get(span, "link_id"); }

TEST(MonthSpanCopy, NoneForAnUnlaidSpanOrAClosedWindow) {
    int unlaidCopies = -1, closedCopies = -1;
    double closedLink = 0;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        const ZVRValue span = LaidSpan(frames, 8, 11);
        const ZVRValue month = First(kMonth);
        // This span is made directly and never goes through the month's layout, so it has no place
        // in the grid.
        const ZVRValue unlaid = Make(kSpan);
        // Cell 9 is open, so a closed window can't be the reason that no copy appears.
        Set(month, "show_more", N(9));
        UserEvent(unlaid, 0);
        unlaidCopies = Count(kCopy);

        Set(month, "show_more", N(-1));
        // A made-up link shows that the event resets link_id to -4 when the window is closed,
        // instead of leaving the old value.
        Set(span, "link_id", N(123456));
        UserEvent(span, 0);
        closedCopies = Count(kCopy);
        closedLink = Num(span, "link_id");
    });
    EXPECT_EQ(unlaidCopies, 0);
    EXPECT_EQ(closedCopies, 0);
    EXPECT_EQ(closedLink, -4);
}

TEST(MonthSpanCopy, TheCopysSegmentOverTheWindowsDay) {
    // The before and after flags say whether the event goes on beyond the window's day on that
    // side. For the event over cells 11 to 15, day 13 has both, day 11 only after and day 15 only
    // before.
    struct Case {
        const char* name;
        int windowCell;
        bool before, after;
    } const cases[] = {
        {"a middle day of a week-crossing event: arrows at both ends", 13, true, true},
        {"the first day: the start's end and a right arrow", 11, false, true},
        {"the last day: a left arrow and the end's end", 15, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> got, want;
        double depthGap = 0;
        Harness_Run("{}", [&](const HarnessFrames& frames) {
            // Cells 11-13 in week row 1, 14-15 in week row 2.
            const ZVRValue span = LaidSpan(frames, 11, 15);
            const ZVRValue month = First(kMonth);
            // The open cell has to be set before the span's user event 0, which makes the copy for
            // that day.
            Set(month, "show_more", N(c.windowCell));
            UserEvent(span, 0);
            const ZVRValue copy = CopyOf(span);
            got = Flat(Get(copy, "draw_array"));
            // Cell 14 starts week row 2, so windows 11 and 13 use the span's first segment and
            // window 15 its second.
            const int segment = c.windowCell < 14 ? 0 : 1;
            const double x = Num(month, "x"), y = Num(month, "y"), w = Num(month, "w"), h = Num(month, "h");
            const double row = Seg(span, segment, 5);
            // The copy is one day wide and sits in its cell: window 15 is column 1 (15 % 7) of
            // week row 2 (15 / 7 in whole numbers). Below the cell's top come event_height_max and
            // then event_height_min + 2 for each stacking row above it. The vectors are compared
            // exactly, so reordering this arithmetic could fail the test by a rounding error.
            want = {std::ceil(x + w / 7 * (c.windowCell % 7)) + 1,
                    y + h / 6 * (c.windowCell / 7) + row * (Number(Global("event_height_min")) + 2) +
                        Number(Global("event_height_max")),
                    w / 7,
                    double(c.before),
                    double(c.after),
                    row,
                    Seg(span, segment, 6),
                    Seg(span, segment, 7)};
            // A lower depth is drawn in front, so a gap of 2 puts the copy over its span.
            depthGap = Num(span, "depth") - Num(copy, "depth");
        });
        EXPECT_EQ(got, want);
        EXPECT_EQ(depthGap, 2);
    }
}

TEST(MonthSpanCopy, LinkedBothWaysWithTheEventsFieldsButNotReadOnly) {
    double copyLink = 0, span = 1, index = -1, start = 0, spanStart = 1, destroyed = 1;
    bool copyReadOnly = true, spanReadOnly = false;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        const ZVRValue s = LaidSpan(frames, 8, 11);
        span = Number(s);
        // The flag is set before the copy is made, so the copy has had the chance to take it over
        // and must not.
        Set(s, "readonly", B(true));
        Set(First(kMonth), "show_more", N(10));
        UserEvent(s, 0);
        const ZVRValue copy = CopyOf(s);
        copyLink = Num(copy, "link_id");
        index = Num(copy, "calendar_event_index");
        start = Num(copy, "start_date"), spanStart = Num(s, "start_date");
        copyReadOnly = Number(Get(copy, "readonly")) != 0;
        spanReadOnly = Number(Get(s, "readonly")) != 0;
        // Destroying the span has to take its copy with it, which the count of 0 confirms.
        apptest::Builtin("instance_destroy", {s});
        destroyed = Count(kCopy);
    });
    EXPECT_EQ(copyLink, span);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(start, spanStart);
    EXPECT_TRUE(spanReadOnly);
    EXPECT_FALSE(copyReadOnly);
    EXPECT_EQ(destroyed, 0);
}

// Through the frame's events: the pointer over the copy in the window.
TEST(MonthSpanCopy, ThePointerOverTheCopyLightsItsSpanInTheNextFrame) {
    bool copyHover = false, spanHover = false;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        const ZVRValue span = LaidSpan(frames, 8, 11);
        // OpenWindow also sets show_more, so it has to come before the user event that makes the
        // copy.
        const ZVRValue window = OpenWindow(10);
        UserEvent(span, 0);
        const ZVRValue copy = CopyOf(span);
        const double height = Num(Get(span, "calendar"), "event_height");
        // The copy's table holds its place for a window at y_start, so the window's shift since
        // then is added; it is 0 as just opened. The rest aims 20 pixels in from the left and at
        // half the event's height.
        Pointer(Seg(copy, 0, 0) + 20, Seg(copy, 0, 1) + Num(window, "y") - Num(window, "y_start") + height / 2);
        copyHover = Number(Get(copy, "mouse_hover")) != 0;
        spanHover = Number(Get(span, "mouse_hover")) != 0;
    });
    EXPECT_TRUE(copyHover);
    EXPECT_TRUE(spanHover);
}

TEST(MonthSpanCopy, AHoveredCopyLightsItsSpanAndTheReverse) {
    bool spanFromCopy = false, copyFromSpan = false, neither = true;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        const ZVRValue span = LaidSpan(frames, 8, 11);
        Set(First(kMonth), "show_more", N(10));
        UserEvent(span, 0);
        const ZVRValue copy = CopyOf(span);
        Set(copy, "mouse_hover", B(true));
        // The copy's event is run by hand, with no frame and no pointer, so the flags set here are
        // all it has to work from.
        RunEvent(ktl_Object_ob_month_calendar_event_day_window_Step_2, copy);
        spanFromCopy = Number(Get(span, "mouse_hover")) != 0;
        // Only the copy's flag is cleared. The span is still lit from the first run, and that has
        // to light the copy again.
        Set(copy, "mouse_hover", B(false));
        RunEvent(ktl_Object_ob_month_calendar_event_day_window_Step_2, copy);
        copyFromSpan = Number(Get(copy, "mouse_hover")) != 0;
        // With both flags cleared, a further run must leave them off: the two may not keep each
        // other lit.
        Set(copy, "mouse_hover", B(false));
        Set(span, "mouse_hover", B(false));
        RunEvent(ktl_Object_ob_month_calendar_event_day_window_Step_2, copy);
        neither = Number(Get(copy, "mouse_hover")) != 0 || Number(Get(span, "mouse_hover")) != 0;
    });
    EXPECT_TRUE(spanFromCopy);
    EXPECT_TRUE(copyFromSpan);
    EXPECT_FALSE(neither);
}

}  // namespace

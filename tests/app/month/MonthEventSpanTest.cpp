// The month grid's calendar event spans: hover, the click that opens the
// details panel, which part a press grabs, and the drop that saves.
#include <gtest/gtest.h>

#include <string>

#include "tests/app/month/MonthScene.h"

namespace {

using namespace monthscene;

// Everything a test needs from one laid-out span. Segment positions in the span are relative to
// the month's surface, so X and Y add an origin to turn them into room points that Pointer and
// Press can use.
struct Grid {
    ZVRValue month, span;
    // ox and oy are the room point of the surface's top left: the month's x, and its y less
    // header_h, because the surface also covers the header band above the cells. V is the date of
    // cell 0 and H the height of an event bar.
    double ox = 0, oy = 0, V = 0, H = 0;
    // Room point of segment i at dx from its left and the middle of its height.
    double X(int i, double dx) const { return ox + Seg(span, i, 0) + dx; }
    double Y(int i) const { return oy + Seg(span, i, 1) + H / 2; }
};

// One span from `first` to `last` (cells) of the store, laid out.
Grid Lay(const HarnessFrames& frames, int first, int last, double endTime = 660) {
    // The month has to be entered first, because the store row below is dated from its
    // view_start_date. With first = 9 and last = 10 the row runs from V + 9 to V + 10, whatever
    // month is on show.
    EnterMonth(frames);
    Grid g;
    g.month = First(kMonth);
    g.V = Num(g.month, "view_start_date");
    ZVRValue row = Row(g.V + first, g.V + last, Calendar("c1"));
    tovarin::rt::SetElement(row, 3, N(endTime));
    SetStore(Array({row}));
    // The store is filled before this event and the span looked up after it, so SpanOfRow(0) finds
    // the span that belongs to the new row. Swapping these steps would leave g.span without that
    // row's layout.
    UserEvent(g.month, 0);
    g.span = SpanOfRow(0);
    g.ox = Num(g.month, "x"), g.oy = Num(g.month, "y") - Num(g.month, "header_h");
    g.H = Num(Get(g.span, "calendar"), "event_height");
    // Press writes to the first gestures instance, so one is made if entering the month left none.
    // An existing one is kept, as a second would make it unclear which one is read.
    if (Count(kGestures) == 0) Make(kGestures);
    return g;
}

// Records only where a press began. It neither moves the pointer nor runs an event, so a test runs
// the grab event itself afterwards. Lay must have run, since it provides the gestures instance.
void Press(double x, double y) {
    Set(First(kGestures), "start_pos_x", N(x));
    Set(First(kGestures), "start_pos_y", N(y));
}

TEST(MonthEventSpan, HoverFollowsThePointerButNotUnderTheOpenWindow) {
    // Each result starts at the opposite of what is expected, so a callback that never ran would
    // fail the test.
    bool over = false, off = true, underWindow = true, redraw = false;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        const Grid g = Lay(frames, 9, 10);
        // With the flag cleared first, a repaint still owed from the layout cannot stand in for
        // the one the hover should cause.
        Set(g.span, "update", B(false));
        // The span paints itself into the month's surface in the frame that
        // finds the pointer: the bar's pixel there changes with the hover.
        auto bar = [&] {
            // The surface is fetched anew at each call, since a handle kept from an earlier frame
            // could be out of date. Taking ox and oy off again turns the room point back into
            // surface coordinates.
            const ZVRValue surface = Get(g.month, "surface");
            return Number(apptest::Builtin("surface_getpixel", {surface, N(g.X(0, 20) - g.ox), N(g.Y(0) - g.oy)}));
        };
        const double before = bar();
        Pointer(g.X(0, 20), g.Y(0));
        over = Number(Get(g.span, "mouse_hover")) != 0;
        redraw = bar() != before;
        // 200 pixels lower is well clear of the one-row bar, so the hover has to end without any
        // click.
        Pointer(g.X(0, 20), g.Y(0) + 200);
        off = Number(Get(g.span, "mouse_hover")) != 0;
        // The window opens on cell 9, the span's first day. The pointer then returns to the very
        // point that hovered before, so only the window can explain a different result.
        OpenWindow(9);
        Pointer(g.X(0, 20), g.Y(0));
        underWindow = Number(Get(g.span, "mouse_hover")) != 0;
    });
    EXPECT_TRUE(over);
    EXPECT_TRUE(redraw);
    EXPECT_FALSE(off);
    EXPECT_FALSE(underWindow);
}

TEST(MonthEventSpan, AClickFillsThePanelAndACopyGivesItsGridSpan) {
    // The starting values differ within each compared pair, for instance active 0 against span 1,
    // so nothing matches unless the callback filled them in.
    double active = 0, from = 0, segment = -1, span = 1, copyActive = 0, copyFrom = 0, copy = 2;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        // Two segments: cells 12-13 and 14-15.
        const Grid g = Lay(frames, 12, 15);
        span = Number(g.span);
        // A row of the grid has seven cells, so cell 14 starts a new row and segment 1. Pointing
        // there makes the panel's draw_array, which holds the index of the clicked segment, 1 and
        // not the default-looking 0.
        Pointer(g.X(1, 20), g.Y(1));
        RunEvent(ktl_Object_ob_month_calendar_event_Other_21, g.span);
        const ZVRValue panel = First(kCalendarDetails);
        active = Num(panel, "active_event"), from = Num(panel, "opened_from"), segment = Num(panel, "draw_array");

        // The second click is expected to name the same span as the first. Without this reset to
        // -4 (no instance), a click on the copy that did nothing would still pass.
        Set(panel, "active_event", N(-4));
        const ZVRValue window = OpenWindow(20);
        const ZVRValue c = Make(kCopy);
        copy = Number(c);
        // The copy is wired up by hand: link_id leads back to the grid span, which is how the
        // click can report that span as active_event while opened_from names the copy itself.
        Set(c, "link_id", g.span);
        Set(c, "calendar", Get(g.span, "calendar"));
        Set(c, "calendar_event_index", N(0));
        const double wx = Num(window, "x") + 5, wy = Num(window, "y") + 30;
        // One segment in the layout that Seg reads: element 0 is x, 1 is y and 2 the width. Here x
        // and y are room points inside the window, so the pointer below lands 20 pixels into the
        // bar at half its height.
        Set(c, "draw_array", Array({Array({N(wx), N(wy), N(100), B(false), B(false), N(0), N(20), N(20)})}));
        Pointer(wx + 20, wy + g.H / 2);
        RunEvent(ktl_Object_ob_month_calendar_event_Other_21, c);
        copyActive = Num(panel, "active_event"), copyFrom = Num(panel, "opened_from");
    });
    EXPECT_EQ(active, span);
    EXPECT_EQ(from, span);
    EXPECT_EQ(segment, 1);
    EXPECT_EQ(copyActive, span);
    EXPECT_EQ(copyFrom, copy);
}

TEST(MonthEventSpan, APressGrabsTheFirstDayTheLastDayOrTheWhole) {
    struct Case {
        const char* name;
        int first, last, segment;
        // A value of 2 means two pixels in from the left edge; -2 means two pixels before the
        // width less the span's indent, where the last day's strip ends.
        double dx;  // from the segment's left; negative: from its grab end
        bool start, end, middle;
        // The cell expected in change_from, counted from the view's first date; -1 where the case
        // grabs an edge and the value is not compared.
        int pressedCell;
        double width = 0;  // the segment's width, 0: as laid out
    } const cases[] = {
        {"first day's strip", 8, 11, 0, 2, true, false, false, -1},
        {"last day's strip", 8, 11, 0, -2, false, true, false, -1},
        {"the middle", 8, 11, 0, 150, false, false, true, 9},
        {"a continued piece has no first-day strip", 12, 15, 1, 2, false, false, true, 14},
        {"a short span: both strips", 9, 9, 0, 15, true, true, false, -1, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool start = false, end = false, middle = false;
        double from = -1, expectedFrom = -2, dragging = 0, span = 1;
        Harness_Run("{}", [&](const HarnessFrames& frames) {
            tovarin::rt::SetGlobal("event_height_max", N(18));
            const Grid g = Lay(frames, c.first, c.last);
            span = Number(g.span);
            if (c.width > 0) {
                // The width is changed in a row taken out of the array, then row and array are
                // both stored back, so the result does not depend on whether the getters hand out
                // copies.
                ZVRValue rows = Get(g.span, "draw_array");
                ZVRValue row = Element(rows, 0);
                tovarin::rt::SetElement(row, 2, N(c.width));
                tovarin::rt::SetElement(rows, 0, row);
                Set(g.span, "draw_array", rows);
            }
            // Worked out after the width override, so a negative dx counts from the end the span
            // really has now.
            const double right = Seg(g.span, c.segment, 2) - Num(g.span, "indent");
            Press(c.dx >= 0 ? g.X(c.segment, c.dx) : g.X(c.segment, right + c.dx), g.Y(c.segment));
            RunEvent(ktl_Object_ob_month_calendar_event_Other_23, g.span);
            start = Number(Get(g.span, "change_start")) != 0;
            end = Number(Get(g.span, "change_end")) != 0;
            middle = Number(Get(g.span, "change_middle")) != 0;
            from = Num(g.span, "change_from");
            expectedFrom = g.V + c.pressedCell;
            dragging = Num(g.month, "dragging");
        });
        EXPECT_EQ(start, c.start);
        EXPECT_EQ(end, c.end);
        EXPECT_EQ(middle, c.middle);
        if (c.middle) {
            EXPECT_EQ(from, expectedFrom);
        }
        // Whichever part was grabbed, the month's dragging must name the span; the flags on the
        // span alone tell the parts apart.
        EXPECT_EQ(dragging, span);
    }
}

TEST(MonthEventSpan, ReadOnlyAndHiddenSegmentsTakeNoGrab) {
    bool readOnlyGrab = true, hiddenGrab = true, windowDayGrab = false;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        const Grid g = Lay(frames, 8, 11);
        // This is the same point that grabs the middle of an editable span in the test above. It
        // stays in place for the three grab events that follow.
        Press(g.X(0, 150), g.Y(0));
        Set(g.span, "readonly", B(true));
        RunEvent(ktl_Object_ob_month_calendar_event_Other_23, g.span);
        readOnlyGrab = Number(Get(g.span, "change_middle")) != 0;
        // Lifted again before the next step, or the hidden segment would be refused for being
        // read-only and prove nothing.
        Set(g.span, "readonly", B(false));
        // No row shown: the segment is hidden in the overflow of its cells.
        Set(g.month, "items_max_shown", N(0));
        RunEvent(ktl_Object_ob_month_calendar_event_Other_23, g.span);
        hiddenGrab = Number(Get(g.span, "change_middle")) != 0;
        // ... unless the day window is on one of its days (here not shown).
        Set(g.month, "show_more", N(10));
        RunEvent(ktl_Object_ob_month_calendar_event_Other_23, g.span);
        windowDayGrab = Number(Get(g.span, "change_middle")) != 0;
    });
    EXPECT_FALSE(readOnlyGrab);
    EXPECT_FALSE(hiddenGrab);
    EXPECT_TRUE(windowDayGrab);
}

// A drag that starts once the pointer has left the window is the copy's own;
// the copy of a read-only event still may not move it.
TEST(MonthEventSpan, ACopyGrabsOutsideTheWindowOnlyForAnEventThatMayMove) {
    for (const bool readOnly : {false, true}) {
        SCOPED_TRACE(readOnly ? "read-only" : "editable");
        bool grabbed = !readOnly;
        double dragging = 0, span = 0;
        Harness_Run("{}", [&](const HarnessFrames& frames) {
            const Grid g = Lay(frames, 8, 10);
            span = Number(g.span);
            Set(g.span, "readonly", B(readOnly));
            const ZVRValue window = OpenWindow(9);
            // This event makes the copy for the open window and stores it in the span's link_id,
            // so the window must be open before and the link read after.
            UserEvent(g.span, 0);
            const ZVRValue copy = Get(g.span, "link_id");
            ASSERT_GT(Count(kCopy), 0);
            // The copy's segments are placed for the window's y_start. The difference to its
            // present y moves the press onto the bar as it stands now.
            const double dy = Num(window, "y") - Num(window, "y_start");
            Press(Seg(copy, 0, 0) + Seg(copy, 0, 2) / 2, Seg(copy, 0, 1) + dy + g.H / 2);
            // The press stays on the bar while the pointer sits 20 pixels beyond the window's
            // right edge, which is the condition for the copy to start a drag.
            Pointer(Num(window, "x") + Num(window, "w") + 20, Seg(copy, 0, 1) + dy + g.H / 2);
            RunEvent(ktl_Object_ob_month_calendar_event_Other_23, copy);
            grabbed = Number(Get(copy, "change_middle")) != 0;
            dragging = Num(g.month, "dragging");
        });
        EXPECT_EQ(grabbed, !readOnly);
        EXPECT_EQ(dragging, readOnly ? -1 : span);  // a copy's drag names its grid span
    }
}

TEST(MonthEventSpan, ADropSavesEndsTheDragAndClosesTheWindowUnlessAPanelIsOpen) {
    std::string saved, savedWithPanel;
    bool flags = true, windowOpen = true, flagsWithPanel = false;
    double dragging = 0, showMore = 0, draggingWithPanel = -1;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        const Grid g = Lay(frames, 8, 11);
        // The state of a drag in progress is set by hand: a flag on the span and its id in the
        // month. The new title exists only on the span, so finding it in the store proves that the
        // drop wrote it.
        Set(g.span, "change_middle", B(true));
        Set(g.month, "dragging", g.span);
        Set(g.span, "title", Text("Moved"));
        const ZVRValue window = OpenWindow(9);
        RunEvent(ktl_Object_ob_month_calendar_event_Other_25, g.span);
        // Element 4 of the first stored row is the title.
        saved = TextOf(Element(Element(Get(First(kPersistentEvents), "calendar_event"), 0), 4));
        flags = Number(Get(g.span, "change_middle")) != 0;
        dragging = Num(g.month, "dragging");
        windowOpen = Number(Get(window, "visible")) != 0;
        showMore = Num(g.month, "show_more");

        // The second drop uses another flag and another title, so neither result can be left over
        // from the first. With the panel open on this span the save still happens, but the flag
        // and dragging must stay as they are.
        Set(g.span, "change_end", B(true));
        Set(g.month, "dragging", g.span);
        Set(g.span, "title", Text("Again"));
        Set(First(kCalendarDetails), "active_event", g.span);
        RunEvent(ktl_Object_ob_month_calendar_event_Other_25, g.span);
        savedWithPanel = TextOf(Element(Element(Get(First(kPersistentEvents), "calendar_event"), 0), 4));
        flagsWithPanel = Number(Get(g.span, "change_end")) != 0;
        draggingWithPanel = Num(g.month, "dragging");
        Set(First(kCalendarDetails), "active_event", N(-4));
    });
    EXPECT_EQ(saved, "Moved");
    EXPECT_FALSE(flags);
    EXPECT_EQ(dragging, -1);
    EXPECT_FALSE(windowOpen);
    EXPECT_EQ(showMore, -1);
    EXPECT_EQ(savedWithPanel, "Again");
    EXPECT_TRUE(flagsWithPanel);
    EXPECT_NE(draggingWithPanel, -1);
}

TEST(MonthEventSpan, DestroyingASpanTakesItsCopyAndACopyUnlinksItself) {
    bool copyGone = false;
    double unlinked = 0;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        const Grid g = Lay(frames, 8, 11);
        ZVRValue c = Make(kCopy);
        // The two instances are linked in both directions by hand. Destroying the copy must put
        // the span's link_id back to -4, so that the span does not hold on to a dead instance.
        Set(c, "link_id", g.span);
        Set(g.span, "link_id", c);
        apptest::Builtin("instance_destroy", {c});
        unlinked = Num(g.span, "link_id");
        // The first copy is gone, so a new pair is linked to try the other direction: destroying
        // the span has to take its copy along.
        c = Make(kCopy);
        Set(c, "link_id", g.span);
        Set(g.span, "link_id", c);
        apptest::Builtin("instance_destroy", {g.span});
        copyGone = !Number(apptest::Builtin("instance_exists", {c}));
    });
    EXPECT_EQ(unlinked, -4);
    EXPECT_TRUE(copyGone);
}

}  // namespace

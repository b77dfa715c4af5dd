// Dragging a month span: its first day, last day or whole, to the day under
// the pointer, with the store row following.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "tests/app/month/SpanScene.h"

namespace {

using namespace spanscene;

// Lays one stored event as a span on a month grid of 7 columns by 6 rows, moves the pointer and
// runs the span's drag handler, then compares the span's dates with the grid's first day. Lay has
// to run before Move, because it builds the span on which a test then sets change_start,
// change_end or change_middle. Cells count from 0 row by row, so cell 26 is column 5 of row 3, and
// a cell's date is view_start_date plus its number. Results are copied into locals inside the
// harness run and checked after it.
struct Scene {
    ZVRValue month, span;
    double V = 0, x = 0, y = 0, cw = 0, ch = 0;
    double Cx(int i) const { return std::floor(x + cw * (i % 7) + cw / 2); }
    double Cy(int i) const { return std::floor(y + ch * (i / 7) + ch / 2); }
};

// first and last are cell numbers, turned into dates by adding the first day shown. The store is
// filled before the month's user event 0 and the span fetched after it, since that event lays the
// store's rows out as spans.
Scene Lay(const HarnessFrames& frames, int first, int last, const ZVRValue& calendar = ZVRValue{}) {
    EnterMonth(frames);
    Scene s;
    s.month = First(kMonth);
    s.V = Num(s.month, "view_start_date");
    s.x = Num(s.month, "x"), s.y = Num(s.month, "y");
    s.cw = Num(s.month, "w") / 7, s.ch = Num(s.month, "h") / 6;
    // The default argument is an undefined value and means a new calendar c1; a test passes its
    // own when the event's calendar matters.
    const ZVRValue c = KIND_OF(&calendar) == KIND_UNDEFINED ? Calendar("c1") : calendar;
    SetStore(Array({Row(s.V + first, s.V + last, c)}));
    UserEvent(s.month, 0);
    s.span = SpanOfRow(0);
    return s;
}

// The pointer goes first, because the handler takes the day from it. The target may be a grid span
// or the copy of one.
void Move(const ZVRValue& who, double px, double py) {
    Pointer(px, py);
    RunEvent(ktl_Object_ob_month_calendar_event_Other_24, who);
}

// Lay stores a single row, so row 0 is the dragged event; its element 0 is the start date and
// element 1 the end date.
double StoredStart() { return Number(Element(Element(Get(First(kPersistentEvents), "calendar_event"), 0), 0)); }
double StoredEnd() { return Number(Element(Element(Get(First(kPersistentEvents), "calendar_event"), 0), 1)); }

// The span covers cells 9 to 12. An edge pulled past the other end stops on it and leaves a
// one-day span: the start dragged to 20 gives 12 to 12, the end dragged to 3 gives 9 to 9. The
// store row must show the same dates.
TEST(MonthSpanDrag, AnEdgeStopsAtTheOtherEnd) {
    struct Case {
        const char* flag;
        int pointerCell;
        int start, end;  // cells after the move
    } const cases[] = {
        {"change_start", 20, 12, 12},  // past the last day
        {"change_start", 7, 7, 12},
        {"change_end", 3, 9, 9},  // before the first day
        {"change_end", 24, 9, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.flag) + " to cell " + std::to_string(c.pointerCell));
        double start = 0, end = 0, stored = 0, storedEnd = 0, V = 0;
        Harness_Run("{}", [&](const HarnessFrames& frames) {
            const Scene s = Lay(frames, 9, 12);
            V = s.V;
            Set(s.span, c.flag, B(true));
            Move(s.span, s.Cx(c.pointerCell), s.Cy(c.pointerCell));
            start = Num(s.span, "start_date"), end = Num(s.span, "end_date");
            stored = StoredStart(), storedEnd = StoredEnd();
        });
        EXPECT_EQ(start, V + c.start);
        EXPECT_EQ(end, V + c.end);
        EXPECT_EQ(stored, start);
        EXPECT_EQ(storedEnd, end);
    }
}

// A whole drag shifts both dates by the pointer's day less change_from, then sets change_from to
// the pointer's day. From 9 to 26 is 17 days, so 8 to 10 becomes 25 to 27; going back to 9
// subtracts the same 17.
TEST(MonthSpanDrag, AWholeDragMovesBothDatesAndReturningRestoresThem) {
    double V = 0, movedStart = 0, movedEnd = 0, backStart = 0, backEnd = 0, from = 0, laidFirst = 0;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        const Scene s = Lay(frames, 8, 10);
        V = s.V;
        Set(s.span, "change_middle", B(true));
        Set(s.span, "change_from", N(s.V + 9));  // pressed in column 2 of row 1
        Move(s.span, s.Cx(26), s.Cy(26));        // column 5 of row 3
        movedStart = Num(s.span, "start_date"), movedEnd = Num(s.span, "end_date");
        from = Num(s.span, "change_from");
        // Element 6 of a segment is its first cell. Cells 25 to 27 all lie in row 3, so the moved
        // span has its start in segment 0.
        laidFirst = Seg(s.span, 0, 6);
        Move(s.span, s.Cx(9), s.Cy(9));
        backStart = Num(s.span, "start_date"), backEnd = Num(s.span, "end_date");
    });
    EXPECT_EQ(movedStart, V + 8 + 17);
    EXPECT_EQ(movedEnd, V + 10 + 17);
    EXPECT_EQ(from, V + 26);
    EXPECT_EQ(laidFirst, 25);  // laid out again on its new days
    EXPECT_EQ(backStart, V + 8);
    EXPECT_EQ(backEnd, V + 10);
}

// The last day follows the pointer to the nearest cell off the grid and to
// the window's day over the open window.
TEST(MonthSpanDrag, ThePointersDayOffTheGridAndOverTheWindow) {
    struct Case {
        const char* name;
        // A function rather than a fixed point, since the position depends on the grid laid in the
        // run and the last case also opens a window.
        std::function<std::pair<double, double>(const Scene&)> pointer;
        int endCell;
    };
    const Case cases[] = {
        {"above the grid",
         [](const Scene& s) {
             return std::pair{s.Cx(3), s.y - 20};
         },
         3},
        {"left of the grid, row 2",
         [](const Scene& s) {
             return std::pair{s.x - 30, s.Cy(17)};
         },
         14},
        {"right of the grid, row 2",
         [](const Scene& s) {
             return std::pair{s.x + 7 * s.cw + 30, s.Cy(17)};
         },
         20},
        {"below the grid",
         [](const Scene& s) {
             return std::pair{s.Cx(3), s.y + 6 * s.ch + 20};
         },
         38},
        {"over the open window",
         [](const Scene& s) {
             const ZVRValue w = OpenWindow(30);
             // Moved up one row, the window no longer covers its own day's cell, so an answer of
             // 30 has to come from the window and not from the grid beneath.
             Set(w, "y", N(Num(w, "y") - s.ch));  // over the cell above
             return std::pair{Num(w, "x") + 20, Num(w, "y") + 40};
         },
         30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double end = 0, V = 0;
        Harness_Run("{}", [&](const HarnessFrames& frames) {
            // The span starts at cell 1, before every expected end, so the stop at the first day
            // never alters a result.
            const Scene s = Lay(frames, 1, 2);
            V = s.V;
            Set(s.span, "change_end", B(true));
            const auto [px, py] = c.pointer(s);
            Move(s.span, std::floor(px), std::floor(py));
            end = Num(s.span, "end_date");
        });
        EXPECT_EQ(end, V + c.endCell);
    }
}

// Dragging the copy from cell 9 to 11 is a shift of 2 days, so 8 to 10 becomes 10 to 12 on the
// copy and on the grid span it is linked to.
TEST(MonthSpanDrag, ACopysDragMovesItsSpanToo) {
    double V = 0, copyStart = 0, spanStart = 0, spanEnd = 0;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        const Scene s = Lay(frames, 8, 10);
        V = s.V;
        Set(s.month, "show_more", N(9));
        UserEvent(s.span, 0);
        const ZVRValue copy = Get(s.span, "link_id");
        Set(copy, "change_middle", B(true));
        Set(copy, "change_from", N(s.V + 9));
        Move(copy, s.Cx(11), s.Cy(11));
        copyStart = Num(copy, "start_date");
        spanStart = Num(s.span, "start_date"), spanEnd = Num(s.span, "end_date");
    });
    EXPECT_EQ(copyStart, V + 10);
    EXPECT_EQ(spanStart, V + 10);
    EXPECT_EQ(spanEnd, V + 12);
}

TEST(MonthSpanDrag, ANeutralEventOnlyLaysOutAndMovesInOneDayDoNothing) {
    int neutralReplans = -1, otherReplans = 0, sameDayReplans = -1;
    double neutralLaid = 0;
    CountingScope counting;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        EnterMonth(frames);
        const ZVRValue neutral = Calendar("neutral");
        tovarin::rt::SetGlobal("neutral_id", neutral);
        Scene s = Lay(frames, 8, 10, neutral);
        Set(s.span, "change_end", B(true));
        // Cleared after Lay, so that only replans caused by the move are counted.
        g_counts = {};
        Move(s.span, s.Cx(12), s.Cy(12));
        neutralReplans = g_counts.replans;
        // Element 7 is the segment's last cell. It reaches 12 although nothing was replanned,
        // which shows that the span was still laid out.
        neutralLaid = Seg(s.span, 0, 7);

        const ZVRValue other = Calendar("c1");
        Set(s.span, "calendar", other);
        g_counts = {};
        Move(s.span, s.Cx(13), s.Cy(13));
        otherReplans = g_counts.replans;
        g_counts = {};
        // Five pixels from the middle of cell 13 is still cell 13, so the day is unchanged and no
        // replan may follow.
        Move(s.span, s.Cx(13) + 5, s.Cy(13) + 5);
        sameDayReplans = g_counts.replans;
    });
    EXPECT_EQ(neutralReplans, 0);
    EXPECT_EQ(neutralLaid, 12);
    EXPECT_GT(otherReplans, 0);
    EXPECT_EQ(sameDayReplans, 0);
}

TEST(MonthSpanDrag, AFirstDayDragInTheGridWritesADebugLineOnlyInDebugRuns) {
    for (bool debug : {true, false}) {
        SCOPED_TRACE(debug ? "debug run" : "normal run");
        int inGrid = -1, overWindow = -1;
        Harness_Run(debug ? R"({"debug": true})" : "{}", [&](const HarnessFrames& frames) {
            const Scene s = Lay(frames, 8, 10);
            Set(s.span, "change_start", B(true));
            {
                apptest::BuiltinSpy lines("show_debug_message");
                Move(s.span, s.Cx(8), s.Cy(8));  // the same day: a line all the same
                Move(s.span, s.Cx(8) + 3, s.Cy(8));
                inGrid = int(lines.Calls().size());
            }
            const ZVRValue w = OpenWindow(30);
            apptest::BuiltinSpy lines("show_debug_message");
            Move(s.span, Num(w, "x") + 20, Num(w, "y") + 40);
            overWindow = int(lines.Calls().size());
        });
        EXPECT_EQ(inGrid, debug ? 2 : 0);
        EXPECT_EQ(overWindow, 0);
    }
}

}  // namespace

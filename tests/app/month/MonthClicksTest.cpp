// The month view's clicks and drags on days: the overflow label opens the
// day window, an empty spot makes a new event when the account may, and a
// drag from there stretches it.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "tests/app/month/SpanScene.h"

namespace {

using namespace spanscene;

constexpr int kChip = 49;

// What the cases need from the month view, read once by Enter. The geometry is a snapshot: x and y
// are the grid's corner in the room, cw and ch the size of one cell, V the day of cell 0. A case
// that moved or resized the month afterwards would aim with old numbers.
struct Scene {
    ZVRValue month, window;
    double V = 0, x = 0, y = 0, cw = 0, ch = 0;
    // A room point inside cell i, at a fraction of the cell.
    double Cx(int i, double f = 0.5) const { return x + cw * (i % 7) + cw * f; }
    // The integer division picks the week. Cell 16 lies in row 16 / 7 = 2 and column 16 % 7 = 2,
    // so its middle is 2.5 cells right of and below the grid's corner.
    double Cy(int i, double f = 0.5) const { return y + ch * (i / 7) + ch * f; }
};

// The built-in calendars the new events go to.
void BuiltInCalendars() {
    for (const char* name : {"impactful", "neutral"}) {
        const std::string global = std::string(name) + "_id";
        // A global that already names a living instance is kept, so a calendar that is there
        // before is not replaced by a second one.
        if (!Number(apptest::Builtin("instance_exists", {Global(global.c_str())})))
            tovarin::rt::SetGlobal(global.c_str(), Calendar(name));
    }
}

// Enters the month and puts it into the state in which a click may make an event; a case changes
// afterwards what it wants otherwise. The room comes first, because the instances and sizes read
// below depend on its start.
Scene Enter(const HarnessFrames& frames) {
    EnterMonth(frames);
    BuiltInCalendars();
    Scene s;
    s.month = First(kMonth), s.window = First(kDayWindow);
    s.V = Num(s.month, "view_start_date");
    s.x = Num(s.month, "x"), s.y = Num(s.month, "y");
    s.cw = Num(s.month, "w") / 7, s.ch = Num(s.month, "h") / 6;
    Set(First(kPersistent), "ban_create_new_event", B(false));
    if (Count(kGestures) == 0) Make(kGestures);
    Set(First(kGestures), "event", N(-1));
    return s;
}

// Marks rows of a cell as taken, one bit a row. A double holds whole numbers up to 2^53 exactly,
// so the 40 bits of the tallest case survive the cast.
void SetFill(const ZVRValue& month, int cell, double mask) {
    ZVRValue fill = Get(month, "calendar_fill");
    tovarin::rt::SetElement(fill, cell, ZVRValue::Int64(int64_t(mask)));
    Set(month, "calendar_fill", fill);
}

void Click(const Scene& s, double px, double py) {
    Pointer(px, py);
    RunEvent(ktl_Object_ob_month_Other_21, s.month);
}

// The events the store holds: their first days.
std::vector<double> StoredStarts() {
    std::vector<double> out;
    const ZVRValue rows = Get(First(kPersistentEvents), "calendar_event");
    for (int i = 0; i < Length(rows); ++i) out.push_back(Number(Element(Element(rows, i), 0)));
    return out;
}

TEST(MonthClicks, TheOverflowLabelOpensTheWindowOverItsCell) {
    struct Case {
        const char* name;
        int cell;
        // The highest set bit gives the number of rows the window must hold: eleven ones make 11
        // rows, and the last case's 40 rows are too many to hang below the last week.
        double mask;
        int clamp;  // -1: to the grid's top, 0: none, 1: to its bottom
    } const cases[] = {
        {"a middle cell", 16, 0b11111111111, 0},
        {"a cell of the first week: kept in the grid", 3, 0b1111111111111, -1},
        {"a tall day of the last week: kept in the grid", 38, double((int64_t(1) << 40) - 1), 1},
    };
    // The window as the click opens it, from the cell's fill: the month's
    // layout pass, which would refill it from the (empty) store, is left out.
    const HarnessStartHook noLayout([] {
        tovarin::replan::ReplanHooks hooks = tovarin::replan::GetReplanHooks();
        hooks.monthLayout = [](CInstance*, CInstance*, ZVRValue& result, int, ZVRValue**) -> ZVRValue& {
            return result;
        };
        tovarin::replan::SetReplanHooks(hooks);
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double x = 0, y = 0, h = 0, yStart = 0, showMore = -1, wantX = 1, wantY = 1, wantH = 1, wantStart = 1;
        std::string title, wantTitle;
        bool visible = false;
        int stored = -1;
        Harness_Run("{}", [&](const HarnessFrames& frames) {
            const Scene s = Enter(frames);
            // Eight shown rows are fewer than the 11, 13 and 40 of the masks, which is what makes
            // these cells overflow.
            Set(s.month, "items_max_shown", N(8));
            SetFill(s.month, c.cell, c.mask);
            const double rowH = Number(Global("event_height_max"));
            Click(s, s.Cx(c.cell), s.y + s.ch * (c.cell / 7) + rowH / 2);
            x = Num(s.window, "x"), y = Num(s.window, "y"), h = Num(s.window, "h");
            yStart = Num(s.window, "y_start"), showMore = Num(s.month, "show_more");
            visible = Number(Get(s.window, "visible")) != 0;
            title = TextOf(apptest::Builtin("string", {Get(s.window, "title")}));
            wantTitle = TextOf(apptest::Builtin("string", {apptest::Builtin("date_get_day", {N(s.V + c.cell)})}));
            const double band = Number(Global("height_mid"));
            wantX = s.x + s.cw * (c.cell % 7) - 5;
            // The window hangs from its cell's top, raised by its title band less 7 px. This is
            // the place before any clamping, which y_start keeps.
            wantStart = s.y + s.ch * (c.cell / 7) - band + 7;
            // One row for each bit up to the highest. For the first mask log2(2047) is just under
            // 11, so floor gives 10 and the sum is 11 rows, to which the band and 17 px are added.
            wantH = (std::floor(std::log2(c.mask)) + 1) * (Number(Global("event_height_min")) + 2) + band + 17;
            wantY = c.clamp < 0 ? s.y : c.clamp > 0 ? s.y + 6 * s.ch - wantH : wantStart;
            stored = int(StoredStarts().size());
        });
        EXPECT_TRUE(visible);
        EXPECT_EQ(showMore, c.cell);
        EXPECT_NEAR(x, wantX, 0.01);  // positions are single precision
        EXPECT_NEAR(yStart, wantStart, 0.01);
        EXPECT_NEAR(h, wantH, 0.01);
        EXPECT_NEAR(y, wantY, 0.01);
        EXPECT_EQ(title, wantTitle);
        EXPECT_EQ(stored, 0);
    }
}

TEST(MonthClicks, WithAPanelOpenTheLabelOnlyClosesTheWindow) {
    bool visible = true;
    double showMore = 0;
    int stored = -1;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        const Scene s = Enter(frames);
        Set(s.month, "items_max_shown", N(8));
        SetFill(s.month, 16, 0b111111111);
        SetStore(Array({Row(s.V + 2, s.V + 2, Calendar("c1"))}));
        UserEvent(s.month, 0);
        OpenWindow(32);  // open on another day
        const ZVRValue panel = First(kCalendarDetails);
        Set(panel, "active_event", SpanOfRow(0));
        Set(panel, "x", N(s.x + 5 * s.cw));  // beside the event, away from the label
        Set(panel, "y", N(s.y));
        Set(panel, "w", N(100));
        Set(panel, "h", N(100));
        Click(s, s.Cx(16), s.y + s.ch * 2 + 3);
        visible = Number(Get(s.window, "visible")) != 0;
        showMore = Num(s.month, "show_more");
        stored = int(StoredStarts().size());
        Set(First(kCalendarDetails), "active_event", N(-4));
    });
    EXPECT_FALSE(visible);
    // Back at -1, the value without an open day, and not at 16: the click closed the window of
    // cell 32 and opened no other.
    EXPECT_EQ(showMore, -1);
    EXPECT_EQ(stored, 1);
}

// Where a click falls decides whether and on which day an event is made.
TEST(MonthClicks, AClickMakesAnEventOnlyOnAnEmptySpotOfADay) {
    struct Case {
        const char* name;
        std::function<std::pair<double, double>(const Scene&)> arrange;  // the click point
        int madeOnCell;                                                  // -1: nothing made
    };
    const Case cases[] = {
        {"an empty day",
         [](const Scene& s) {
             return std::pair{s.Cx(16), s.Cy(16)};
         },
         16},
        {"a banned click after a close",
         [](const Scene& s) {
             Set(First(kPersistent), "ban_create_new_event", B(true));
             return std::pair{s.Cx(16), s.Cy(16)};
         },
         -1},
        {"a full day",
         [](const Scene& s) {
             // A single bit at position items_max_click, with the rows below it free, is enough
             // for the day to count as full.
             SetFill(s.month, 16, double(int64_t(1) << int(Number(Global("items_max_click")))));
             // With 64 rows allowed no row overflows, so the refusal comes from the full day and
             // not from a label.
             Set(s.month, "items_max_shown", N(64));
             return std::pair{s.Cx(16), s.Cy(16)};
         },
         -1},
        {"a shown span",
         [](const Scene& s) {
             SetStore(Array({Row(s.V + 16, s.V + 16, Calendar("c1"))}));
             UserEvent(s.month, 0);
             const ZVRValue span = SpanOfRow(0);
             // The span's vertical positions include the header, while the month's y is the top of
             // the cells; taking header_h off gives room coordinates.
             const double oy = s.y - Num(s.month, "header_h");
             return std::pair{s.x + Seg(span, 0, 0) + 12, oy + Seg(span, 0, 1) + 4};
         },
         -1},
        {"the last indent pixels of a span's end",
         [](const Scene& s) {
             SetStore(Array({Row(s.V + 16, s.V + 16, Calendar("c1"))}));
             UserEvent(s.month, 0);
             const ZVRValue span = SpanOfRow(0);
             const double oy = s.y - Num(s.month, "header_h");
             // Fields 0 and 2 of the segment are its left edge and width, so the point lies 4 px
             // inside the right end, on the span's own line. The indent there does not count as
             // the span, and the click falls through to the day.
             return std::pair{s.x + Seg(span, 0, 0) + Seg(span, 0, 2) - 4, oy + Seg(span, 0, 1) + 4};
         },
         16},
        {"a shown chip",
         [](const Scene& s) {
             const ZVRValue course = Calendar("course");
             Set(course, "event_height", N(16));
             const ZVRValue chip = Make(kChip);
             Set(chip, "course", course);
             Set(chip, "start_date", N(s.V + 16));
             Set(chip, "draw_order", N(0));
             Set(chip, "draw_x", N(s.cw * 2 + 1));
             // The chip is 16 px high and begins 20 px below the top of row 2, with the header
             // included in draw_y. It covers 20 to 36 px there, and the click at 28 hits its
             // middle.
             Set(chip, "draw_y", N(Num(s.month, "header_h") + s.ch * 2 + 20));
             Set(chip, "w", N(s.cw - 3));
             Set(chip, "indent", N(0));
             return std::pair{s.Cx(16), s.y + s.ch * 2 + 28};
         },
         -1},
        {"the window's title band",
         [](const Scene&) {
             const ZVRValue w = OpenWindow(30);
             return std::pair{Num(w, "x") + 10, Num(w, "y") + 3};
         },
         -1},
        {"lower in the window: the window's day",
         [](const Scene& s) {
             const ZVRValue w = OpenWindow(30);
             // Moved up by one row, the window brings the point over cell 23 of the grid. The
             // event is still expected on 30, so the window's day must win over the cell beneath.
             Set(w, "y", N(Num(w, "y") - s.ch));  // over the cell above
             return std::pair{Num(w, "x") + 10, Num(w, "y") + Number(Global("height_mid")) + 12};
         },
         30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> before, after;
        double V = 0;
        bool stillDown = false;
        Harness_Run("{}", [&](const HarnessFrames& frames) {
            const Scene s = Enter(frames);
            V = s.V;
            const auto [px, py] = c.arrange(s);
            // Read after arrange, because some cases store an event of their own that must not
            // count as made by the click.
            before = StoredStarts();
            Click(s, px, py);
            after = StoredStarts();
            stillDown = Number(Get(s.month, "mouse_still_down")) != 0;
            Set(First(kCalendarDetails), "active_event", N(-4));
        });
        if (c.madeOnCell < 0) {
            EXPECT_EQ(after, before);
        } else {
            // This check ends the test when it fails, since back() on an empty vector is
            // undefined.
            ASSERT_EQ(after.size(), before.size() + 1);
            EXPECT_EQ(after.back(), V + c.madeOnCell);
            EXPECT_TRUE(stillDown);
        }
    }
}

TEST(MonthClicks, TheAccountDecidesWhetherAndInWhichCalendar) {
    struct Case {
        const char* name;
        // may5 and may6 become elements 5 and 6 of the permissions. For a student, 6 gives neutral
        // with or without 5, 5 alone gives impactful, and neither gives nothing. A teacher, or a
        // student opened by one, gets neutral with both off.
        bool student, fromTeacher, may5, may6;
        const char* calendar;  // nullptr: nothing made
        bool replans;
    } const cases[] = {
        {"a student without leave", true, false, false, false, nullptr, false},
        {"a student with leave for impactful events", true, false, true, false, "impactful", true},
        {"a student with leave for notes", true, false, false, true, "neutral", false},
        {"a student with both", true, false, true, true, "neutral", false},
        {"a teacher", false, false, false, false, "neutral", false},
        {"a student opened by the teacher", true, true, false, false, "neutral", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string calendar = "none";
        int replans = 0;
        CountingScope counting;
        Harness_Run("{}", [&](const HarnessFrames& frames) {
            const Scene s = Enter(frames);
            tovarin::rt::SetGlobal("accounts", Array({Array({Text("name"), Text("pw"), B(c.student)})}));
            tovarin::rt::SetGlobal("loaded_student_from_teacher", B(c.fromTeacher));
            tovarin::rt::SetGlobal("permissions",
                                   Array({B(true), B(true), B(true), B(true), B(true), B(c.may5), B(c.may6)}));
            // Zeroed right before the click, so that re-plans from entering the month do not
            // count.
            g_counts = {};
            Click(s, s.Cx(20), s.Cy(20));
            replans = g_counts.replans;
            const ZVRValue rows = Get(First(kPersistentEvents), "calendar_event");
            // Element 6 of a stored row is its calendar, whose unique_id tells the two built-in
            // ones apart. Without a row the text stays "none", which is what a null calendar
            // expects.
            if (Length(rows) > 0) calendar = TextOf(Get(Element(Element(rows, Length(rows) - 1), 6), "unique_id"));
            Set(First(kCalendarDetails), "active_event", N(-4));
        });
        EXPECT_EQ(calendar, c.calendar ? c.calendar : "none");
        EXPECT_EQ(replans > 0, c.replans);
    }
}

// A drag from an empty day makes the event at the press and stretches it to
// the day under the pointer, on either side.
TEST(MonthClicks, ADragFromAnEmptyDayStretchesTheNewEvent) {
    struct Case {
        const char* name;
        std::function<std::pair<double, double>(const Scene&)> pointer;
        // The left and upper edges do not hold the pointer's cell back: left of row 2 gives 14 - 1
        // = 13, and above column 2 gives -7 + 2 = -5. The other two do: right of row 2 stops at 14
        // + 6 = 20, and below the grid at the last cell, 41.
        int first, last;  // cells relative to the grid's first day
    };
    const Case cases[] = {
        {"to a later day",
         [](const Scene& s) {
             return std::pair{s.Cx(18), s.Cy(18)};
         },
         16, 18},
        {"to an earlier day",
         [](const Scene& s) {
             return std::pair{s.Cx(9), s.Cy(9)};
         },
         9, 16},
        {"back over the first day",
         [](const Scene& s) {
             return std::pair{s.Cx(16), s.Cy(16)};
         },
         16, 16},
        {"left of the grid",
         [](const Scene& s) {
             return std::pair{s.x - s.cw / 2, s.Cy(16)};
         },
         13, 16},
        {"above the grid",
         [](const Scene& s) {
             return std::pair{s.Cx(2), s.y - 5};
         },
         -5, 16},
        {"right of the grid",
         [](const Scene& s) {
             return std::pair{s.x + 7 * s.cw + 40, s.Cy(16)};
         },
         16, 20},
        {"below the grid",
         [](const Scene& s) {
             return std::pair{s.Cx(2), s.y + 6 * s.ch + 40};
         },
         16, 41},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double start = 0, end = 0, V = 0, original = 0;
        Harness_Run("{}", [&](const HarnessFrames& frames) {
            const Scene s = Enter(frames);
            V = s.V;
            Set(First(kGestures), "event", N(2));
            Set(First(kGestures), "start_pos_x", N(s.Cx(16)));
            Set(First(kGestures), "start_pos_y", N(s.Cy(16)));
            RunEvent(ktl_Object_ob_month_Other_23, s.month);
            // The day of the press is the fixed end of the stretch, so it is read before the move.
            // With the pointer on cell 9 the event becomes 9 to 16, and on cell 16 it stays one
            // day long.
            original = Num(s.month, "original_date");
            Set(First(kGestures), "event", N(3));
            const auto [px, py] = c.pointer(s);
            Pointer(std::floor(px), std::floor(py));
            RunEvent(ktl_Object_ob_month_Other_24, s.month);
            const ZVRValue event = Get(First(kCalendarDetails), "active_event");
            start = Num(event, "start_date"), end = Num(event, "end_date");
            Set(First(kCalendarDetails), "active_event", N(-4));
        });
        EXPECT_EQ(original, V + 16);
        EXPECT_EQ(start, V + c.first);
        EXPECT_EQ(end, V + c.last);
    }
}

TEST(MonthClicks, ADragOfANeutralEventOnlyLaysOutAndAnyOtherReplans) {
    for (bool neutral : {true, false}) {
        SCOPED_TRACE(neutral ? "neutral" : "impactful");
        int replans = -1;
        double laidTo = -1;
        CountingScope counting;
        Harness_Run("{}", [&](const HarnessFrames& frames) {
            const Scene s = Enter(frames);
            // The account picks the calendar, as in the test before: a teacher's event is neutral,
            // a student's with permission 5 alone is impactful.
            tovarin::rt::SetGlobal("accounts", Array({Array({Text("n"), Text("p"), B(!neutral)})}));
            tovarin::rt::SetGlobal("loaded_student_from_teacher", B(false));
            tovarin::rt::SetGlobal("permissions", Array({B(0), B(0), B(0), B(0), B(0), B(true), B(false)}));
            Set(First(kGestures), "event", N(2));
            Set(First(kGestures), "start_pos_x", N(s.Cx(16)));
            Set(First(kGestures), "start_pos_y", N(s.Cy(16)));
            RunEvent(ktl_Object_ob_month_Other_23, s.month);
            Pointer(std::floor(s.Cx(18)), std::floor(s.Cy(18)));
            // Zeroed after the press, which may re-plan by making the event, so the count holds
            // the move alone.
            g_counts = {};
            RunEvent(ktl_Object_ob_month_Other_24, s.month);
            replans = g_counts.replans;
            // Laid out over the new days either way.
            laidTo = Seg(Get(First(kCalendarDetails), "active_event"), 0, 7);
            Set(First(kCalendarDetails), "active_event", N(-4));
        });
        EXPECT_EQ(replans > 0, !neutral);
        // Field 7 of the first segment has reached the cell under the pointer, so the span was
        // laid out again after the press on 16.
        EXPECT_EQ(laidTo, 18);
    }
}

}  // namespace

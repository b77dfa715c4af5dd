// The month layout pass: the sort keys of spans and chips and their merged
// order, the rows they share, the event list's growth, the open day
// window's height and refill, and the repaint request it always leaves.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/app/month/MonthChipScene.h"

namespace {

using namespace chipscene;

constexpr int kCourseRecord = 20;

// The instances that the layout tests share. `first` is the date of cell 0, so first + 9 is a day
// in cell 9.
struct World {
    ZVRValue month, calendar, course, course2;
    double first = 0;
};

World Build(const HarnessFrames& frames) {
    EnterNovember(frames);
    World w;
    w.month = First(kMonth);
    w.first = Num(w.month, "view_start_date");
    w.calendar = Calendar("impactful");
    // Orders and heights are fixed here because sort keys and rows follow from them. The calendar
    // and the first course share order 0, so their items mix by day and time, while the second
    // course's order of 1 adds 100 to its chips' keys.
    Set(w.calendar, "order", N(0));
    Set(w.calendar, "event_height", Global("event_height_min"));
    Set(w.calendar, "bars_only", B(false));
    w.course = Make(kCourseRecord);
    Set(w.course, "order", N(0));
    w.course2 = Make(kCourseRecord);
    Set(w.course2, "order", N(1));
    return w;
}

// Makes a span directly, with no row in the store behind it. The times are minutes of the day, so
// 600 is 10:00, and the end is always one hour after the start.
ZVRValue Span(const World& w, double start, double end, double minutes, const char* title) {
    const ZVRValue span = Make(kSpan);
    Set(span, "start_date", N(start));
    Set(span, "end_date", N(end));
    Set(span, "start_time", N(minutes));
    Set(span, "end_time", N(minutes + 60));
    Set(span, "title", Text(title));
    Set(span, "calendar", w.calendar);
    return span;
}

ZVRValue Chip(const ZVRValue& course, double day, double item) {
    const ZVRValue chip = Make(kChip);
    Set(chip, "course", course);
    Set(chip, "start_date", N(day));
    Set(chip, "course_item", N(item));
    return chip;
}

// Runs the whole layout over the instances that exist at that moment, so a test creates its spans
// and chips first and reads rows, masks and the list afterwards.
void Pass() { apptest::Script(ktl_Script_sc_ob_month_process_drawing); }

// The ids in the list's used rows, in order.
std::vector<double> ListIds(const ZVRValue& month) {
    std::vector<double> ids;
    const ZVRValue list = Get(month, "event_list");
    // The grid may be taller than its contents, so only event_counter rows count. Column 0 holds
    // the ids and column 1 the sort keys.
    for (int r = 0; r < Num(month, "event_counter"); ++r)
        ids.push_back(Number(apptest::Builtin("ds_grid_get", {list, N(0), N(r)})));
    return ids;
}

// One bit per row taken in the cell. The value can be a 64-bit integer or a plain number; the
// integer is read directly, because going through a double would lose bits above the 53rd.
int64_t Mask(const ZVRValue& month, int cell) {
    const ZVRValue v = Element(Get(month, "calendar_fill"), cell);
    return KIND_OF(&v) == KIND_INT64 ? v.v64 : int64_t(Number(v));
}

TEST(MonthLayoutPass, SpansAndChipsAreOrderedByTheirKeys) {
    std::vector<double> ids, expected;
    std::string key, expectedKey;
    Harness_Run(kFixture, [&](const HarnessFrames& frames) {
        const World w = Build(frames);
        const double d = w.first + 9;
        // Made in the reverse of the order they must take.
        const ZVRValue lateChip = Chip(w.course, d + 1, 0);
        const ZVRValue otherCourse = Chip(w.course2, d, 0);
        const ZVRValue secondItem = Chip(w.course, d, 2);
        const ZVRValue shortSpan = Span(w, d, d, 600, "Short");
        const ZVRValue longSpan = Span(w, d, d + 2, 600, "Long");
        const ZVRValue firstItem = Chip(w.course, d, 1);
        Pass();
        // The keys come to d + 0.01, d + 0.02, d + 1, d + 6.3, d + 6.9 and d + 100, in the order
        // expected below. 0.9 is divided by the number of days, so three days give 0.3 and sort
        // before one day's 0.9.
        ids = ListIds(w.month);
        // Chips: day + item / 100; spans: d + 0.9 / days + 6 (10:00), the
        // longer first; the second course's chip: d + 100.
        expected = {Number(firstItem), Number(secondItem), Number(lateChip),
                    Number(longSpan),  Number(shortSpan),  Number(otherCourse)};
        for (int r = 0; r < int(ids.size()); ++r)
            if (ids[r] == Number(longSpan))
                key = TextOf(apptest::Builtin("ds_grid_get", {Get(w.month, "event_list"), N(1), N(r)}));
        // The app's own string function formats the number, so its rounding matches that of the
        // key under test. The title follows the number in the key.
        expectedKey = TextOf(apptest::Builtin("string", {N(d + 0.3 + 6)})) + "Long";
    });
    EXPECT_EQ(ids, expected);
    EXPECT_EQ(key, expectedKey);
}

TEST(MonthLayoutPass, SpansAndChipsShareTheRowsOfACell) {
    int64_t mask = 0;
    double chipRow = -1, spanRow = -1, nextChipRow = -1;
    Harness_Run(kFixture, [&](const HarnessFrames& frames) {
        const World w = Build(frames);
        const double d = w.first + 9;
        const ZVRValue span = Span(w, d, d, 600, "Meeting");
        const ZVRValue chip = Chip(w.course, d, 0);    // key d: placed first, two rows
        const ZVRValue later = Chip(w.course2, d, 0);  // key d + 100: after the span
        Pass();
        // The first chip takes rows 0 and 1, the one-row span row 2 and the last chip rows 3 and
        // 4, which sets the lowest five bits.
        mask = Mask(w.month, 9);
        chipRow = Num(chip, "draw_order");
        spanRow = Num(span, "offset_y");
        nextChipRow = Num(later, "draw_order");
    });
    EXPECT_EQ(chipRow, 0);
    EXPECT_EQ(spanRow, 2);
    EXPECT_EQ(nextChipRow, 3);
    EXPECT_EQ(mask, 0b11111);
}

TEST(MonthLayoutPass, FiveHundredItemsGrowTheList) {
    double height = 0, counter = 0, placed = 0;
    Harness_Run(kFixture, [&](const HarnessFrames& frames) {
        const World w = Build(frames);
        // The remainder spreads the chips over the 42 cells, 11 or 12 in each, so the list has to
        // hold 500 entries while no single cell gets more than 24 rows.
        for (int i = 0; i < 500; ++i) Chip(w.course, w.first + i % 42, i);
        Pass();
        height = Number(apptest::Builtin("ds_grid_height", {Get(w.month, "event_list")}));
        counter = Num(w.month, "event_counter");
        // Counts the chips that were given a row, so entries lost while the list grew would show
        // up here even if the counter were right.
        for (const ZVRValue& c : Chips()) placed += Num(c, "draw_order") >= 0 ? 1 : 0;
    });
    EXPECT_EQ(counter, 500);
    EXPECT_GE(height, 500);
    EXPECT_EQ(placed, 500);
}

TEST(MonthLayoutPass, TheOpenWindowTakesItsDaysRowsAndIsRefilled) {
    struct Case {
        const char* name;
        bool open;
        int chips;  // two-row chips on the window's day
    };
    for (const Case c :
         {Case{"open, lowest row 3", true, 2}, Case{"open, no row taken", true, 0}, Case{"closed", false, 2}}) {
        SCOPED_TRACE(c.name);
        double h = 0, expected = 0, depth = 0, depthStart = 0;
        int copies = -1;
        Harness_Run(kFixture, [&](const HarnessFrames& frames) {
            const World w = Build(frames);
            const int cell = 12;
            ZVRValue chip = N(-4);
            for (int i = 0; i < c.chips; ++i) chip = Chip(w.course, w.first + cell, i);
            if (c.open) OpenWindow(cell);
            // A leftover copy with no span behind it. The refill of an open window must remove it,
            // and with no spans on the day none is made anew; a closed window leaves it alone.
            Make(kCopy);
            // Taken after the window was opened or left closed, so a closed window is checked for
            // keeping exactly the height it had.
            const double before = Num(First(kDayWindow), "h");
            Pass();
            copies = Count(kCopy);
            h = Num(First(kDayWindow), "h");
            const double pitch = Number(Global("event_height_min")) + 2, line = Number(Global("event_height_max"));
            // Two chips take rows 0 to 3, so four row pitches are added to the band and the fixed
            // 30. With heights of 16 and 18 that is 4 * 18 + 18 + 30 = 120; an empty day gives 48.
            expected = !c.open ? before : c.chips == 0 ? line + 30 : 2 * c.chips * pitch + line + 30;
            if (c.chips > 0) depth = Num(chip, "depth"), depthStart = Num(chip, "depth_start");
        });
        EXPECT_EQ(h, expected);
        EXPECT_EQ(copies, c.open ? 0 : 1);
        if (c.chips > 0) {
            // Chips on the open window's day move two nearer than their starting depth, since a
            // lower depth is drawn in front; with the window closed they stay where they were.
            EXPECT_EQ(depth, c.open ? depthStart - 2 : depthStart);
        }
    }
}

TEST(MonthLayoutPass, NothingToPlaceStillAsksForARepaint) {
    bool update = false;
    int64_t anyMask = -1;
    Harness_Run(kFixture, [&](const HarnessFrames& frames) {
        const World w = Build(frames);
        // Lowered first, so that a raised flag afterwards can only come from the pass.
        Set(w.month, "update", B(false));
        Pass();
        update = Number(Get(w.month, "update")) != 0;
        // The value starts at -1 and is cleared only here, so a callback that never ran cannot
        // pass as an empty grid. Joining the 42 masks with OR shows a stray bit in any cell.
        anyMask = 0;
        for (int i = 0; i < 42; ++i) anyMask |= Mask(w.month, i);
    });
    EXPECT_TRUE(update);
    EXPECT_EQ(anyMask, 0);
}

}  // namespace

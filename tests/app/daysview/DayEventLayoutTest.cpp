// Placing one event box: its bar on the shown day (time axis) or across the
// week's day columns, and its row against the boxes placed before it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/daysview/DayEventLayout.h"

namespace {
namespace DayEventLayoutTestLocal {

using tovarin::daysview::Bar;
using tovarin::daysview::DaysGeometry;
using tovarin::daysview::EventBox;
using tovarin::daysview::LayoutDayBox;
using tovarin::daysview::LayoutWeekBox;

constexpr double kS = 46000;  // the first shown day
// The two heights differ on purpose in the expected y, row * (kMin + 2) + kMax: row 0 gives 18 and
// row 2 gives 2 * 11 + 18 = 40, so swapping them changes the result.
constexpr double kMin = 9, kMax = 18;

DaysGeometry DayView(bool wholeDay, double width) {
    DaysGeometry g;
    g.viewStart = kS;
    g.days = 1;
    g.panelWidth = width;
    g.wholeDay = wholeDay;
    // The axis spans 1440 minutes or the 420 from 540 to 960. Keep test widths at multiples of
    // these: 840 / 420 = 2 and 1440 / 1440 = 1 are exact, and the bars are compared with
    // EXPECT_EQ, without a tolerance.
    g.minuteWidth = wholeDay ? width / 1440 : width / (960 - 540);
    g.heightMin = kMin;
    g.heightMax = kMax;
    return g;
}

DaysGeometry WeekView(double width) {
    // Takes over the school-hours settings, so minuteWidth still describes a single day's axis.
    // The week expectations rest on panelWidth / days instead, 700 / 7 = 100 px a column.
    DaysGeometry g = DayView(false, width);
    g.days = 7;
    return g;
}

EventBox Box(double startDate, double endDate, double startTime, double endTime, bool oneRow = false) {
    EventBox box;
    box.startDate = startDate;
    box.endDate = endDate;
    box.startTime = startTime;
    box.endTime = endTime;
    // Both flags are set together. A box with them takes one row in the stacking tests, a box
    // without them two.
    box.barsOnly = box.oneLine = oneRow;
    return box;
}

// A time counts on its own date: for the event from the day before, the start at 600 is ignored
// and the bar runs from the axis start to (630 - 540) * 2 = 180. In the same way, an end on the
// next day stretches the bar to the axis end, whatever its endTime. The two flags record which
// side was cut.
TEST(DayEventLayout, DayViewBarsFollowTheTimeAxis) {
    struct Case {
        const char* name;
        bool wholeDay;
        double width;
        EventBox box;
        double x, w;
        bool earlier, later;
    } const cases[] = {
        // School hours 540-960 over 840 px: 2 px a minute; the part before 540 is cut off.
        {"starts before school", false, 840, Box(kS, kS, 510, 600), 0, 120, true, false},
        {"inside school", false, 840, Box(kS, kS, 600, 700), 120, 200, false, false},
        {"ends after school", false, 840, Box(kS, kS, 900, 1000), 720, 120, false, true},
        {"from the day before", false, 840, Box(kS - 1, kS, 600, 630), 0, 180, true, false},
        {"on to the next day", false, 840, Box(kS, kS + 1, 600, 60), 120, 720, false, true},
        // The whole day over 1440 px: 1 px a minute.
        {"whole day, from the day before", true, 1440, Box(kS - 1, kS, 1000, 450), 0, 450, true, false},
        {"whole day, one day", true, 1440, Box(kS, kS, 60, 90), 60, 30, false, false},
        {"whole day, on to the next day", true, 1440, Box(kS, kS + 1, 1380, 60), 1380, 60, false, true},
        {"whole day, across it", true, 1440, Box(kS - 2, kS + 2, 0, 1439), 0, 1440, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EventBox box = c.box;
        // With no earlier boxes nothing can push this one down, hence row 0 and y equal to kMax
        // below.
        LayoutDayBox(box, {}, DayView(c.wholeDay, c.width));
        ASSERT_EQ(box.bars.size(), 1u);
        const Bar& bar = box.bars[0];
        EXPECT_EQ(bar.x, c.x);
        EXPECT_EQ(bar.width, c.w);
        EXPECT_EQ(bar.startsEarlier, c.earlier);
        EXPECT_EQ(bar.continuesLater, c.later);
        EXPECT_EQ(bar.row, 0);
        EXPECT_EQ(bar.y, kMax);
        EXPECT_EQ(bar.firstColumn, 0);
        EXPECT_EQ(bar.lastColumn, 0);
    }
}

// One event ends the day before the shown day, the other starts the day after. The box begins with
// a bar in it, so an empty list afterwards shows that the layout drops old bars even when it
// places none.
TEST(DayEventLayout, DayViewEventsOffTheShownDayGetNoBar) {
    for (const EventBox& c : {Box(kS - 3, kS - 1, 0, 1439), Box(kS + 1, kS + 1, 600, 660)}) {
        EventBox box = c;
        box.bars = {Bar{}};  // what an earlier placement left
        LayoutDayBox(box, {}, DayView(true, 1440));
        EXPECT_TRUE(box.bars.empty());
    }
}

// Places the boxes in order, each against those before it; their rows.
std::vector<double> DayRows(std::vector<EventBox> boxes) {
    // Holds pointers into `boxes`, which must not grow or be reordered while they are in use. Each
    // box is added after its own layout, so it is not compared with itself and its row is already
    // settled for the next ones.
    std::vector<const EventBox*> earlier;
    std::vector<double> rows;
    for (EventBox& box : boxes) {
        LayoutDayBox(box, earlier, DayView(true, 1440));
        earlier.push_back(&box);
        rows.push_back(box.row);
    }
    return rows;
}

// Sharing a single minute counts as overlap: 700-760 and 760-800 stack, while 600-659 and 660-720
// share row 0. A two-row box at row 0 pushes the next to row 2, a one-row box to row 1. In the gap
// case the third box (710-800) meets the second, on rows 2-3, but not the first, so rows 0-1 are
// free for it again.
TEST(DayEventLayout, DayViewRowsStackOnlyOverlappingTimes) {
    struct Case {
        const char* name;
        std::vector<EventBox> boxes;
        std::vector<double> rows;
    } const cases[] = {
        {"touching two-row events", {Box(kS, kS, 700, 760), Box(kS, kS, 760, 800)}, {0, 2}},
        {"apart", {Box(kS, kS, 600, 659), Box(kS, kS, 660, 720)}, {0, 0}},
        {"one row, then an overlapping two-row one", {Box(kS, kS, 600, 700, true), Box(kS, kS, 650, 750)}, {0, 1}},
        {"one-row events stack by one", {Box(kS, kS, 600, 700, true), Box(kS, kS, 650, 750, true)}, {0, 1}},
        {"a free gap is reused", {Box(kS, kS, 600, 700), Box(kS, kS, 650, 750), Box(kS, kS, 710, 800)}, {0, 2, 0}},
        {"a whole-day event from the day before blocks the morning",
         {Box(kS - 1, kS, 0, 600), Box(kS, kS, 500, 520), Box(kS, kS, 700, 720)},
         {0, 2, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DayRows(c.boxes), c.rows);
    }
}

TEST(DayEventLayout, DayViewRowsGiveTheBarsTheirHeight) {
    std::vector<EventBox> boxes{Box(kS, kS, 600, 700), Box(kS, kS, 600, 700)};
    std::vector<const EventBox*> earlier;
    for (EventBox& box : boxes) {
        LayoutDayBox(box, earlier, DayView(true, 1440));
        earlier.push_back(&box);
    }
    // The first box holds rows 0 and 1, so the second bar starts at row 2, with y = 2 * 11 + 18 =
    // 40.
    EXPECT_EQ(boxes[1].bars[0].row, 2);
    EXPECT_EQ(boxes[1].bars[0].y, 2 * (kMin + 2) + kMax);
}

// A bar is inset by 1 px on each side of its columns: columns 0-2 give x = 0 * 100 + 1 and width 3
// * 100 - 2 = 298. Times do not narrow it; an event from 600 to 700 on one day still gets 98 px.
TEST(DayEventLayout, WeekViewBarsCoverTheirDayColumns) {
    struct Case {
        const char* name;
        EventBox box;
        double x, w, first, last;
        bool earlier, later;
    } const cases[] = {
        // 700 px over seven days: 100 px a column.
        {"from the day before the week", Box(kS - 1, kS + 2, 600, 700), 1, 298, 0, 2, true, false},
        {"past the week's end", Box(kS + 5, kS + 9, 600, 700), 501, 198, 5, 6, false, true},
        {"one day", Box(kS + 3, kS + 3, 600, 700), 301, 98, 3, 3, false, false},
        {"the whole week and more", Box(kS - 7, kS + 20, 0, 1439), 1, 698, 0, 6, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EventBox box = c.box;
        // One mask per day column, where bit n set means row n is taken. The layout both reads and
        // updates it.
        std::vector<int64_t> fill(7, 0);
        LayoutWeekBox(box, fill, WeekView(700));
        ASSERT_EQ(box.bars.size(), 1u);
        const Bar& bar = box.bars[0];
        EXPECT_EQ(bar.x, c.x);
        EXPECT_EQ(bar.width, c.w);
        EXPECT_EQ(bar.firstColumn, c.first);
        EXPECT_EQ(bar.lastColumn, c.last);
        EXPECT_EQ(bar.startsEarlier, c.earlier);
        EXPECT_EQ(bar.continuesLater, c.later);
        // A two-row box at row 0 sets bits 0 and 1, which is 3, in the columns it covers. The
        // others must stay 0, or later events there would be pushed down for nothing.
        for (int k = 0; k < 7; ++k) EXPECT_EQ(fill[size_t(k)], k >= c.first && k <= c.last ? 3 : 0) << k;
    }
}

// The events touch the week's edges from outside, ending on kS - 1 and starting on kS + 7. A bit
// set for either would reserve a row for a bar that is not drawn.
TEST(DayEventLayout, WeekViewEventsOutsideTheWeekTakeNoRow) {
    for (const EventBox& c : {Box(kS - 5, kS - 1, 0, 1439), Box(kS + 7, kS + 8, 0, 60)}) {
        EventBox box = c;
        std::vector<int64_t> fill(7, 0);
        LayoutWeekBox(box, fill, WeekView(700));
        EXPECT_TRUE(box.bars.empty());
        EXPECT_EQ(fill, std::vector<int64_t>(7, 0));
    }
}

TEST(DayEventLayout, WeekViewRowsComeFromTheMasksOfEveryColumnTheBarCovers) {
    std::vector<int64_t> fill(7, 0);
    const DaysGeometry g = WeekView(700);
    // `fill` is captured by reference and carries over from call to call, so the expected rows
    // below depend on the order of the calls.
    auto place = [&](EventBox box) {
        LayoutWeekBox(box, fill, g);
        return box.row;
    };
    EXPECT_EQ(place(Box(kS, kS + 2, 0, 60)), 0);            // rows 0-1 of columns 0-2
    // The bar needs one row that is free in both its columns. Column 3 is still empty, but the bar
    // takes rows 2-3 there too, leaving rows 0-1 open beneath it.
    EXPECT_EQ(place(Box(kS + 2, kS + 3, 0, 60)), 2);        // column 2 is taken down to row 1
    EXPECT_EQ(place(Box(kS + 3, kS + 3, 0, 60, true)), 0);  // column 3: only rows 2-3 are taken
    EXPECT_EQ(place(Box(kS + 4, kS + 4, 0, 60)), 0);        // a free column
    EXPECT_EQ(place(Box(kS + 1, kS + 1, 0, 60, true)), 2);
    // Column 1 has rows 0-1 from the first box and row 2 from the last one-row box.
    EXPECT_EQ(fill[1], 0b111);
    // Bits 2 and 3 come from the two-day bar, bit 0 from the one-row box that filled the gap; row
    // 1 is still free.
    EXPECT_EQ(fill[3], 0b1101);
}

// Twelve two-row events fill rows 0-23 of one column, and the thirteenth goes to row 24.
TEST(DayEventLayout, WeekViewAFullDayPutsTheNextEventBelowEveryTriedRow) {
    std::vector<int64_t> fill(7, 0);
    std::vector<double> rows;
    for (int i = 0; i < 13; ++i) {
        EventBox box = Box(kS + 2, kS + 2, 600, 700);
        LayoutWeekBox(box, fill, WeekView(700));
        rows.push_back(box.row);
        if (i == 12) {
            // 24 * 11 + 18 = 282, the same formula as for the lower rows.
            EXPECT_EQ(box.bars[0].y, 24 * (kMin + 2) + kMax);
        }
    }
    for (int i = 0; i < 12; ++i) EXPECT_EQ(rows[size_t(i)], 2 * i);
    EXPECT_EQ(rows[12], 24);
    // Thirteen events of two rows each set bits 0-25, so the last one is marked in the mask as
    // well.
    EXPECT_EQ(fill[2], (int64_t(1) << 26) - 1);
}

}  // namespace DayEventLayoutTestLocal
}  // namespace

// The month view's course-work chips: the first free item row of their day
// cell, overflow below the rows the cell shows, and the chip's rectangle.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/app/daysview/DaysScene.h"
#include "tests/app/harness/Harness.h"

namespace {

using namespace daysscene;

// Chip turns the smaller height into the course's event_height: 9 for one line, 9 * 2 + 2 = 20 for
// two. The same 9 plus 2 is the step between item rows in the expected y values, 272 to 283.
constexpr double kHeightMax = 18, kHeightMin = 9;

ZVRValue Mask(int64_t bits) { return ZVRValue::Int64(bits); }
// Bit r stands for item row r, so Rows({0, 3}) is 1 + 8 = 9.
int64_t Rows(std::initializer_list<int> rows) {
    int64_t m = 0;
    for (int r : rows) m |= int64_t(1) << r;
    return m;
}
// A cell may come back as an int64 or as another number kind; an int64 is read directly, so its
// bits never pass through a double.
int64_t MaskOf(const ZVRValue& v) { return KIND_OF(&v) == KIND_INT64 ? v.v64 : int64_t(Number(v)); }

// The month controller: a 700 x 600 grid under a 54 px header, four rows shown.
ZVRValue MakeMonth(int day, int64_t taken) {
    // An existing controller is reused, so its fields are overwritten rather than a second one
    // being made beside it.
    const ZVRValue month = Count(kMonth) > 0 ? First(kMonth) : Make(kMonth);
    Set(month, "w", N(700));
    Set(month, "h", N(600));
    Set(month, "header_h", N(54));
    Set(month, "items_max_shown", N(4));
    Set(month, "view_start_date", N(kS));
    ZVRValue fill = Array({}), overflow = Array({});
    // Six weeks of seven days. Only the tested day starts with taken rows, so a bit found later in
    // another cell must come from the script.
    for (int d = 0; d < 42; ++d) {
        tovarin::rt::SetElement(fill, d, Mask(d == day ? taken : 0));
        tovarin::rt::SetElement(overflow, d, N(0));
    }
    Set(month, "calendar_fill", fill);
    Set(month, "calendar_overflow_count", overflow);
    return month;
}

ZVRValue Chip(int day, bool oneLine, bool barsOnly) {
    const ZVRValue course = Make(kCourse);
    Set(course, "event_height", N(oneLine ? kHeightMin : kHeightMin * 2 + 2));
    Set(course, "bars_only", B(barsOnly));
    const ZVRValue chip = Make(kMonthChip);
    Set(chip, "course", course);
    // The view starts at kS, so the offset from it is also the index of the chip's cell.
    Set(chip, "start_date", N(kS + day));
    return chip;
}

TEST(MonthChipLayout, ChipsTakeTheFirstFreeRowsOfTheirCell) {
    struct Case {
        const char* name;
        int day;
        int64_t taken;
        bool oneLine, barsOnly;
        // The expected row is an index, not pixels. A two-line chip also takes the row below: on
        // row 3 it fills 3 and 4, passes the four shown rows (0 to 3) and adds one to the
        // overflow, not one per row.
        double row;
        int64_t after;
        // Day 16 is column 2 of week row 2. Columns are 700 / 7 = 100 wide, so x is 200 + 1. Week
        // rows are 100 high, so row 0 has y = 200 + 54 + 18 = 272, and row 3 has 272 + 3 * 11 =
        // 305.
        double overflow, x, y;
    } const cases[] = {
        {"one line on an empty cell", 16, 0, true, false, 0, Rows({0}), 0, 201, 272},
        {"two lines skip a taken row", 16, Rows({0, 3}), false, false, 1, Rows({0, 1, 2, 3}), 0, 201, 283},
        {"one line fills a gap", 16, Rows({0, 2}), true, false, 1, Rows({0, 1, 2}), 0, 201, 283},
        {"two lines on row 3 overflow", 16, Rows({0, 1, 2}), false, false, 3, Rows({0, 1, 2, 3, 4}), 1, 201, 305},
        {"a bars-only line on row 3 fits", 16, Rows({0, 1, 2}), true, true, 3, Rows({0, 1, 2, 3}), 0, 201, 305},
        {"a bars-only line on row 4 overflows", 16, Rows({0, 1, 2, 3}), true, true, 4, Rows({0, 1, 2, 3, 4}), 1, 201,
         316},
        {"a full cell", 16, (int64_t(1) << 24) - 1, false, false, 24, (int64_t(1) << 26) - 1, 1, 201, 536},
        {"second week row, fourth column", 10, 0, true, false, 0, Rows({0}), 0, 301, 172},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No case expects -1, so a value that was not read back fails its check.
        double row = -1, obstacles = -1, overflow = -1, x = -1, y = -1, w = -1, order = -1;
        int64_t after = -1;
        std::vector<double> others;
        Harness_Run("{}", [&](const HarnessFrames&) {
            tovarin::rt::SetGlobal("event_height_max", N(kHeightMax));
            tovarin::rt::SetGlobal("event_height_min", N(kHeightMin));
            const ZVRValue month = MakeMonth(c.day, c.taken);
            const ZVRValue chip = Chip(c.day, c.oneLine, c.barsOnly);
            // Only the chip is handed to the script. Its effect on the month shows in the
            // controller's arrays, which are therefore fetched again afterwards.
            tovarin::rt::RunScript(ktl_Script_sc_ob_month_course_process_drawing, tovarin::rt::InstanceOf(chip));
            row = Number(Get(chip, "offset_y"));
            obstacles = Number(Get(chip, "obstacles"));
            x = Number(Get(chip, "draw_x"));
            y = Number(Get(chip, "draw_y"));
            w = Number(Get(chip, "w"));
            order = Number(Get(chip, "draw_order"));
            after = MaskOf(Element(Get(month, "calendar_fill"), c.day));
            overflow = Number(Element(Get(month, "calendar_overflow_count"), c.day));
            for (int d = 0; d < 42; ++d)
                if (d != c.day) others.push_back(MaskOf(Element(Get(month, "calendar_fill"), d)));
        });
        EXPECT_EQ(row, c.row);
        EXPECT_EQ(order, c.row);
        EXPECT_EQ(obstacles, 0);
        EXPECT_EQ(after, c.after);
        EXPECT_EQ(overflow, c.overflow);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
        EXPECT_EQ(w, 97);
        EXPECT_EQ(others, std::vector<double>(41, 0));  // no other cell is touched
    }
}

// Each placement must leave its rows marked in the cell for the next one. The two-line chip takes
// rows 0 and 1, the one-line chip row 2, and the last two-line chip starts at row 3.
TEST(MonthChipLayout, ChipsOfOneDayStackInTheOrderTheyArePlaced) {
    std::vector<double> rows;
    Harness_Run("{}", [&](const HarnessFrames&) {
        tovarin::rt::SetGlobal("event_height_min", N(kHeightMin));
        MakeMonth(3, 0);
        for (const bool oneLine : {false, true, false}) {
            const ZVRValue chip = Chip(3, oneLine, false);
            tovarin::rt::RunScript(ktl_Script_sc_ob_month_course_process_drawing, tovarin::rt::InstanceOf(chip));
            rows.push_back(Number(Get(chip, "offset_y")));
        }
    });
    EXPECT_EQ(rows, (std::vector<double>{0, 2, 3}));
}

}  // namespace

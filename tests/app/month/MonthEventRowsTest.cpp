// The rows of the month grid's calendar event spans: week-row segments, the
// first row free in all of a segment's cells (two for a tall span), the
// overflow below the shown rows, and each segment's geometry and ends.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/app/month/MonthScene.h"

namespace {

using namespace monthscene;

constexpr double kHeightMax = 18, kHeightMin = 9;
constexpr double kV = 46000;  // the day of cell 0

int64_t Rows(std::initializer_list<int> rows) {
    int64_t m = 0;
    for (int r : rows) m |= int64_t(1) << r;
    return m;
}
int64_t MaskOf(const ZVRValue& v) { return KIND_OF(&v) == KIND_INT64 ? v.v64 : int64_t(Number(v)); }

struct Scene {
    ZVRValue month, span;
};

// A 700 x 600 grid under a 54 px header; `taken` rows in the listed cells.
Scene Build(double first, double last, bool tall, bool barsOnly, double shown,
            const std::vector<std::pair<int, int64_t>>& taken) {
    tovarin::rt::SetGlobal("event_height_max", N(kHeightMax));
    tovarin::rt::SetGlobal("event_height_min", N(kHeightMin));
    tovarin::rt::SetGlobal("items_max", N(24));
    Scene s;
    s.month = Count(kMonth) > 0 ? First(kMonth) : Make(kMonth);
    Set(s.month, "w", N(700));
    Set(s.month, "h", N(600));
    Set(s.month, "header_h", N(54));
    Set(s.month, "items_max_shown", N(shown));
    Set(s.month, "view_start_date", N(kV));
    ZVRValue fill = Array({}), overflow = Array({});
    for (int c = 41; c >= 0; --c) {
        int64_t m = 0;
        for (const auto& [cell, rows] : taken)
            if (cell == c) m = rows;
        tovarin::rt::SetElement(fill, c, ZVRValue::Int64(m));
        tovarin::rt::SetElement(overflow, c, N(0));
    }
    Set(s.month, "calendar_fill", fill);
    Set(s.month, "calendar_overflow_count", overflow);
    const ZVRValue calendar = Make(kCalendar);
    Set(calendar, "event_height", N(tall ? 2 * kHeightMin + 2 : kHeightMin));
    Set(calendar, "bars_only", B(barsOnly));
    s.span = Make(kSpan);
    Set(s.span, "start_date", N(kV + first));
    Set(s.span, "end_date", N(kV + last));
    Set(s.span, "calendar", calendar);
    tovarin::rt::ForEachWith(s.span,
                             [](CInstance* i) { tovarin::rt::RunScript(ktl_Script_sc_ob_month_event_process, i); });
    return s;
}

struct Placed {
    std::vector<std::vector<double>> segments;
    std::vector<int64_t> fill;
    std::vector<double> overflow;
};

Placed Read(const Scene& s) {
    Placed p;
    const ZVRValue rows = Get(s.span, "draw_array");
    for (int i = 0; i < Length(rows); ++i) p.segments.push_back(Flat(Element(rows, i)));
    for (int c = 0; c < 42; ++c) {
        p.fill.push_back(MaskOf(Element(Get(s.month, "calendar_fill"), c)));
        p.overflow.push_back(Number(Element(Get(s.month, "calendar_overflow_count"), c)));
    }
    return p;
}

Placed Place(double first, double last, bool tall, bool barsOnly, double shown,
             const std::vector<std::pair<int, int64_t>>& taken) {
    Placed p;
    Harness_Run("{}", [&](const HarnessFrames&) { p = Read(Build(first, last, tall, barsOnly, shown, taken)); });
    return p;
}

TEST(MonthEventRows, AnElevenDayEventIsCutAtTheWeekRowsAndEachPieceSearchesItsOwnRow) {
    // From column 4 of week row 1 (cell 11): rows 0 taken in cell 12 and rows
    // 0-1 in cell 20, so the three pieces land on rows 1, 2 and 0.
    const Placed p = Place(11, 21, false, false, 4, {{12, Rows({0})}, {20, Rows({0, 1})}});
    ASSERT_EQ(p.segments.size(), 3u);
    const std::vector<double> lengths = {p.segments[0][7] - p.segments[0][6] + 1,
                                         p.segments[1][7] - p.segments[1][6] + 1,
                                         p.segments[2][7] - p.segments[2][6] + 1};
    EXPECT_EQ(lengths, (std::vector<double>{3, 7, 1}));
    EXPECT_EQ(p.segments[0][5], 1);
    EXPECT_EQ(p.segments[1][5], 2);
    EXPECT_EQ(p.segments[2][5], 0);
    // Geometry of the first piece: column 4 of week row 1, row 1.
    EXPECT_EQ(p.segments[0][0], std::ceil(700.0 / 7 * 4) + 1);
    EXPECT_EQ(p.segments[0][1], std::floor(54 + 600.0 / 6 * 1 + 1 * (kHeightMin + 2) + kHeightMax));
    EXPECT_EQ(p.segments[0][2], std::floor(700.0 / 7 * 3) - 2);
    // Only the first piece holds the first day, only the last the last day.
    EXPECT_EQ(p.segments[0][3], 0);
    EXPECT_EQ(p.segments[0][4], 1);
    EXPECT_EQ(p.segments[1][3], 1);
    EXPECT_EQ(p.segments[1][4], 1);
    EXPECT_EQ(p.segments[2][3], 1);
    EXPECT_EQ(p.segments[2][4], 0);
    EXPECT_EQ(p.fill[11], Rows({1}));
    EXPECT_EQ(p.fill[12], Rows({0, 1}));
    EXPECT_EQ(p.fill[14], Rows({2}));
    EXPECT_EQ(p.fill[21], Rows({0}));
    EXPECT_EQ(p.fill[22], 0);
}

TEST(MonthEventRows, RowSearchAndOverflow) {
    struct Case {
        const char* name;
        bool tall, barsOnly;
        double shown;
        int64_t taken;
        double row;
        int64_t after;
        double overflow;
    } const cases[] = {
        {"one row between taken rows 0 and 2", false, false, 4, Rows({0, 2}), 1, Rows({0, 1, 2}), 0},
        {"a tall span past rows 1 and 3", true, false, 8, Rows({1, 3}), 4, Rows({1, 3, 4, 5}), 0},
        {"row 1 fits three shown rows", false, false, 3, Rows({0}), 1, Rows({0, 1}), 0},
        {"row 2 overflows three shown rows", false, false, 3, Rows({0, 1}), 2, Rows({0, 1, 2}), 1},
        {"bars only: row 2 fits", false, true, 3, Rows({0, 1}), 2, Rows({0, 1, 2}), 0},
        {"bars only: row 3 overflows", false, true, 3, Rows({0, 1, 2}), 3, Rows({0, 1, 2, 3}), 1},
        {"a full cell gives row 24", false, false, 4, (int64_t(1) << 24) - 1, 24, (int64_t(1) << 25) - 1, 1},
        {"no rows shown: everything overflows", false, true, 0, 0, 0, Rows({0}), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Placed p = Place(16, 16, c.tall, c.barsOnly, c.shown, {{16, c.taken}});
        ASSERT_EQ(p.segments.size(), 1u);
        EXPECT_EQ(p.segments[0][5], c.row);
        EXPECT_EQ(p.fill[16], c.after);
        EXPECT_EQ(p.overflow[16], c.overflow);
    }
}

TEST(MonthEventRows, EndsBeyondTheGridAndSpansOutsideIt) {
    // From five days before cell 0 to three days after cell 41.
    const Placed across = Place(-5, 44, false, false, 4, {});
    ASSERT_EQ(across.segments.size(), 6u);
    EXPECT_EQ(across.segments[0][6], 0);
    EXPECT_EQ(across.segments[0][3], 1);  // days before V
    EXPECT_EQ(across.segments[5][7], 41);
    EXPECT_EQ(across.segments[5][4], 1);  // days after V + 41

    // A start half past a day counts from that day's cell.
    const Placed half = Place(3.5, 3.5, false, false, 4, {});
    EXPECT_EQ(half.segments[0][6], 3);

    for (const auto& [first, last] : std::vector<std::pair<double, double>>{{-9, -1}, {42, 44}}) {
        const Placed outside = Place(first, last, false, false, 4, {});
        EXPECT_EQ(outside.segments, (std::vector<std::vector<double>>{{-1}}));
        EXPECT_EQ(outside.fill, std::vector<int64_t>(42, 0));
    }
}

}  // namespace

// The year view's fill pass: course lanes by start date in runs that keep to
// a week and a month, event and planned work counts, and the skew means
// scaled into 0.5-1.5. Values worked out by hand for 2035 (1 January a
// Monday, so the slots start on Sunday 31 December 2034).
#include <gtest/gtest.h>

#include <vector>

#include "tests/app/yearview/YearScene.h"

namespace {

using namespace yearscene;

// Skew arrays are indexed by days after earliest_course_date, not by slot. The skew test sets that
// date to 5 March minus this offset, so 5 March is index 100 and 6 March index 101, while the slot
// of 5 March is 64.
constexpr double kEarliestOffset = 100;  // the plan's day 0, well before the year

// Each thing that must not count gets a date of its own, so a failure points at the filter that
// let it through: 10 March for the hidden course's plan, 4 July for the hidden calendar. The sum
// over the whole count array catches whatever lands on a day that is not read singly.
TEST(YearFill, WithNoShownCourseOnlyShownCalendarsAndShownPlansCount) {
    std::vector<double> fiveDays, hiddenDay, crossing, outside, lanesLength, skew, hiddenPlan;
    double low = -1, high = -1, slot0 = -1;
    Harness_Run(R"({"tz": "EST5"})", [&](const HarnessFrames& frames) {
        EnterYear(frames, Day(2035, 6, 15));
        slot0 = Num(First(kYear), "view_start_date") - Day(2034, 12, 31);
        const ZVRValue hidden = Course(Day(2035, 3, 1), Day(2035, 4, 1), false);
        Set(hidden, "course_ai_dates", Array({N(Day(2035, 3, 10))}));
        SidebarShows({hidden});
        const ZVRValue shown = Calendar(), other = Calendar(false);
        // Two of the five rows count. 6 to 10 May gives five days, and 20 December to 1 January is
        // cut to the two slots it reaches, 31 December and 1 January. The row starting at -1 must
        // be dropped even though its end, 1 August, lies in the shown year.
        Set(First(kPersistentEvents), "calendar_event",
            Array({Row(Day(2035, 5, 6), Day(2035, 5, 10), shown), Row(Day(2035, 7, 4), Day(2035, 7, 4), other),
                   Row(Day(2034, 12, 20), Day(2035, 1, 1), shown), Row(Day(2037, 1, 1), Day(2037, 1, 3), shown),
                   Row(-1, Day(2035, 8, 1), shown)}));
        RunFill();
        // Reads one day beyond each end of the event, so a start off by one or an end date taken
        // as exclusive shows up.
        for (int d = 5; d <= 11; ++d) fiveDays.push_back(Fill1(Day(2035, 5, d)));
        hiddenDay.push_back(Fill1(Day(2035, 7, 4)));
        hiddenPlan.push_back(Fill1(Day(2035, 3, 10)));
        for (double day : {Day(2034, 12, 31), Day(2035, 1, 1), Day(2035, 1, 2)}) crossing.push_back(Fill1(day));
        double total = 0, skewTotal = 0;
        const ZVRValue counts = Get(First(kYear), "calendar_fill_1");
        for (int k = 0; k < Length(counts); ++k) total += Number(Element(counts, k));
        outside.push_back(total);
        const ZVRValue lanes = Get(First(kYear), "calendar_fill");
        for (int k = 0; k < Length(lanes); ++k) lanesLength.push_back(Length(Element(lanes, k)));
        const ZVRValue skews = Get(First(kYear), "calendar_fill_2");
        for (int k = 0; k < Length(skews); ++k) skewTotal += Number(Element(skews, k));
        skew.push_back(skewTotal);
        skew.push_back(Length(skews));
        low = Num(First(kYear), "calendar_fill_2_min"), high = Num(First(kYear), "calendar_fill_2_max");
    });
    EXPECT_EQ(slot0, 0);
    EXPECT_EQ(fiveDays, (std::vector<double>{0, 1, 1, 1, 1, 1, 0}));
    EXPECT_EQ(hiddenDay, (std::vector<double>{0}));
    EXPECT_EQ(hiddenPlan, (std::vector<double>{0}));
    EXPECT_EQ(crossing, (std::vector<double>{1, 1, 0}));
    EXPECT_EQ(outside, (std::vector<double>{5 + 2}));  // nothing from 2037 or the deleted row
    // Without a shown course each slot still holds a lane array, but an empty one, hence 372 zeros
    // rather than an empty list.
    EXPECT_EQ(lanesLength, std::vector<double>(372, 0));
    EXPECT_EQ(skew, (std::vector<double>{0, 372}));
    // With no mean to measure, the bounds stay crossed, the minimum 1 above the maximum 0. Means
    // that are all exactly 1 give 1 and 1 instead, as the last skew case shows.
    EXPECT_EQ(low, 1);
    EXPECT_EQ(high, 0);
}

TEST(YearFill, TheEarlierStartKeepsLaneZeroAndRunsStopAtWeekAndMonthEnds) {
    // Overlap: b (from Thursday 1 March) holds lane 0 where it runs; a (from
    // Monday 5 March, listed first) takes lane 1 beside it and lane 0 after.
    // Month end: z holds lane 0 on 28-30 January, so x's run to Wednesday
    // 31 January takes lane 1, and its February run, in the same week, lane 0.
    double a = 0, b = 0, x = 0, z = 0;
    std::vector<std::vector<double>> march, janFeb;
    double plannedShown = -1, plannedOutside = -1;
    Harness_Run(R"({"tz": "CET-1"})", [&](const HarnessFrames& frames) {
        EnterYear(frames, Day(2035, 2, 1));
        const ZVRValue ca = Course(Day(2035, 3, 5), Day(2035, 3, 20)), cb = Course(Day(2035, 3, 1), Day(2035, 3, 14));
        const ZVRValue cx = Course(Day(2035, 1, 28), Day(2035, 2, 5)), cz = Course(Day(2035, 1, 20), Day(2035, 1, 30));
        // The same day is listed twice because duplicates add up: 7 March counts 2. The 372 slots
        // end on 6 January 2036, so the total over all of them is 2 as well.
        Set(ca, "course_ai_dates", Array({N(Day(2035, 3, 7)), N(Day(2035, 3, 7)), N(Day(2036, 6, 1))}));
        a = Number(ca), b = Number(cb), x = Number(cx), z = Number(cz);
        // The sidebar's order differs from the start order, and a calendar stands among the
        // courses, so lanes given out in list order would fail the expectations below.
        SidebarShows({ca, Calendar(), cb, cx, cz});
        RunFill();
        // The days sit on both sides of each change: the week ends 10/11 and 17/18 March, b's end
        // 14/15 and a's end 20/21. On 15 and 17 March lane 0 is free, yet a stays in lane 1,
        // because a run keeps one lane until its week ends.
        for (int d : {1, 4, 5, 10, 11, 14, 15, 17, 18, 20, 21}) march.push_back(Lanes(Day(2035, 3, d)));
        for (double day : {Day(2035, 1, 28), Day(2035, 1, 31), Day(2035, 2, 1), Day(2035, 2, 5)})
            janFeb.push_back(Lanes(day));
        plannedShown = Fill1(Day(2035, 3, 7));
        const ZVRValue counts = Get(First(kYear), "calendar_fill_1");
        plannedOutside = 0;
        for (int k = 0; k < Length(counts); ++k) plannedOutside += Number(Element(counts, k));
    });
    const double f = -1;
    // Lanes in start order: z, x, b, a.
    EXPECT_EQ(march, (std::vector<std::vector<double>>{{b, f, f, f},
                                                       {b, f, f, f},
                                                       {b, a, f, f},
                                                       {b, a, f, f},
                                                       {b, a, f, f},
                                                       {b, a, f, f},
                                                       {f, a, f, f},
                                                       {f, a, f, f},
                                                       {a, f, f, f},
                                                       {a, f, f, f},
                                                       {f, f, f, f}}));
    EXPECT_EQ(janFeb, (std::vector<std::vector<double>>{{z, x, f, f}, {f, x, f, f}, {x, f, f, f}, {x, f, f, f}}));
    EXPECT_EQ(plannedShown, 2);
    EXPECT_EQ(plannedOutside, 2);  // the 2036 date lies past the slots
}

// The expected day5 and day6 are scaled values, but low and high are the bounds of the unscaled
// means. An empty second list means that only one course is made.
struct SkewCase {
    const char* name;
    std::vector<double> first, second;  // the two courses' weights on 5 and 6 March
    double day5, day6, low, high;
};

// The larger distance from 1 on either side is stretched to 0.5, and the other side uses the same
// factor. For 0.7 and 1.2 the distance is 0.3, so 0.7 becomes 0.5 and 1.2 becomes 1 + 0.2 * 0.5 /
// 0.3, about 1.33. When all means are 1 that distance is 0 and cannot divide; the days then read
// 0, like a day without a course.
TEST(YearFill, SkewMeansAreScaledAboutOneIntoHalfToOneAndAHalf) {
    const std::vector<SkewCase> cases = {
        {"0.7 and 1.2", {0.7, 1.2}, {}, 0.5, 1.0 + 0.2 * 0.5 / 0.3, 0.7, 1.2},
        {"0.8 and 1.1", {0.8, 1.1}, {}, 0.5, 1.25, 0.8, 1.1},
        {"means of two courses", {0.6, 1.0}, {1.0, 1.4}, 1.0 + (0.8 - 1) * 0.5 / 0.2, 1.5, 0.8, 1.2},
        {"all exactly 1", {1.0, 1.0}, {1.0, 1.0}, 0, 0, 1, 1},
    };
    for (const SkewCase& c : cases) {
        SCOPED_TRACE(c.name);
        double day5 = -1, day6 = -1, day7 = -1, low = -1, high = -1;
        Harness_Run(R"({"tz": "UTC0"})", [&](const HarnessFrames& frames) {
            EnterYear(frames, Day(2035, 3, 1));
            const double earliest = Day(2035, 3, 5) - kEarliestOffset;
            Set(First(kPersistentEvents), "earliest_course_date", N(earliest));
            std::vector<ZVRValue> records;
            for (const auto* weights : {&c.first, &c.second}) {
                if (weights->empty()) continue;
                const ZVRValue course = Course(Day(2035, 3, 5), Day(2035, 3, 6));
                ZVRValue skew = Array({});
                tovarin::rt::SetElement(skew, int(kEarliestOffset) + 1, N((*weights)[1]));
                tovarin::rt::SetElement(skew, int(kEarliestOffset), N((*weights)[0]));
                Set(course, "time_free_array_skew", skew);
                records.push_back(course);
            }
            SidebarShows(records);
            RunFill();
            day5 = Fill2(Day(2035, 3, 5)), day6 = Fill2(Day(2035, 3, 6)), day7 = Fill2(Day(2035, 3, 7));
            low = Num(First(kYear), "calendar_fill_2_min"), high = Num(First(kYear), "calendar_fill_2_max");
        });
        EXPECT_NEAR(day5, c.day5, 1e-9);
        EXPECT_NEAR(day6, c.day6, 1e-9);
        EXPECT_EQ(day7, 0);  // no course runs
        EXPECT_NEAR(low, c.low, 1e-9);
        EXPECT_NEAR(high, c.high, 1e-9);
    }
}

}  // namespace

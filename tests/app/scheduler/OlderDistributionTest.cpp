// The older automatic distribution: loose rows spread over the course's
// combined free time at one rate; dated rows keep their date.
#include <gtest/gtest.h>

#include <array>

#include "tests/app/harness/Harness.h"
#include "tests/app/scheduler/ReplanWorld.h"

namespace {

using namespace replantest;
using Values = std::vector<double>;

constexpr double kDay = 45000;

struct Plan {
    Values dates;
    std::vector<Values> fractions, days;
    double percentsKind = -1;  // 1 when `course_ai_percents` is an array
};

// Rows: (estimate, due, completed, completion time); free time 540-960 each day.
Plan Distribute(const std::vector<std::array<double, 4>>& rows, double end) {
    Plan plan;
    Harness_Run("{}", [&](const HarnessFrames&) {
        MakeEvents(kDay, kDay + 10, {540, 960});
        std::vector<Row> plain(rows.size());
        const ZVRValue course = MakeCourse(plain, 11, {});
        ZVRValue content = Var(course, "course_content");
        for (size_t r = 0; r < rows.size(); ++r) {
            ZVRValue row = Element(content, int(r));
            tovarin::rt::SetElement(row, 2, N(rows[r][0]));
            tovarin::rt::SetElement(row, 3, N(rows[r][1]));
            tovarin::rt::SetElement(row, 6, N(rows[r][2]));
            tovarin::rt::SetElement(row, 7, N(rows[r][3]));
            tovarin::rt::SetElement(content, int(r), row);
        }
        SetVar(course, "course_content", content);
        SetVar(course, "course_start", N(kDay));
        SetVar(course, "course_end", N(end));
        tovarin::rt::RunScript(ktl_Script_sc_ai_set_course_dates_old, tovarin::rt::InstanceOf(course));
        plan.dates = NumbersOf(Var(course, "course_ai_dates"));
        const ZVRValue percents = Var(course, "course_ai_percents");
        plan.percentsKind = tovarin::rt::Truthy(apptest::Builtin("is_array", {percents}));
        for (int r = 0; r < Length(percents); ++r) {
            plan.fractions.push_back(NumbersOf(Element(percents, r)));
            plan.days.push_back(NumbersOf(Element(Var(course, "course_ai_percents_day"), r)));
        }
    });
    return plan;
}

TEST(OlderDistribution, LooseRowsShareTheWholeCourseAtOneRate) {
    // 630 minutes over 3 × 420 free minutes: rate 0.5; the first row needs
    // 420 weighted minutes (day 0), the second 840 more (to day 2).
    const Plan p = Distribute({{{210, -1, -1, 0}}, {{420, -1, -1, 0}}}, kDay + 2);
    EXPECT_EQ(p.dates, (Values{kDay, kDay + 2}));
    ASSERT_EQ(p.fractions.size(), 2u);
    EXPECT_EQ(p.fractions[0], (Values{1}));
    EXPECT_EQ(p.fractions[1], (Values{0, 0.5, 1}));
    EXPECT_EQ(p.days[1], (Values{kDay, kDay + 1, kDay + 2}));
}

TEST(OlderDistribution, PlacingStopsOnceEveryLooseRowIsDone) {
    // The loose row fills both days of the first span; the span after the
    // dated row holds no time and must not touch the finished row again.
    const Plan p = Distribute({{{420, -1, -1, 0}}, {{60, kDay + 1, -1, 0}}}, kDay + 1);
    EXPECT_EQ(p.dates, (Values{kDay + 1, kDay + 1}));
    ASSERT_EQ(p.fractions.size(), 1u);
    EXPECT_EQ(p.fractions[0], (Values{0.5, 1}));
    EXPECT_EQ(p.days[0], (Values{kDay, kDay + 1}));
}

TEST(OlderDistribution, ACompletedRowKeepsItsCompletionDayOverItsDueDate) {
    const Plan p = Distribute({{{60, kDay + 3, kDay + 1, 600}}, {{60, -1, -1, 0}}}, kDay + 4);
    ASSERT_EQ(p.dates.size(), 2u);
    EXPECT_EQ(p.dates[0], kDay + 1);
}

// Loose rows of no estimated time: the rate is 0 and each need 0 / 0, which
// is not below the capacity gathered, so each row finishes in the first slot.
TEST(OlderDistribution, LooseRowsOfNoTimeFinishOnTheFirstFreeDay) {
    const struct {
        const char* name;
        std::vector<std::array<double, 4>> rows;
        Values dates;
    } cases[] = {
        {"two loose rows of 0 minutes", {{{0, -1, -1, 0}}, {{0, -1, -1, 0}}}, {kDay, kDay}},
        {"a loose row of 0 minutes before a dated row", {{{0, -1, -1, 0}}, {{60, kDay + 1, -1, 0}}}, {kDay, kDay + 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Distribute(c.rows, kDay + 4).dates, c.dates);
    }
}

TEST(OlderDistribution, WithoutALooseRowNothingIsPlanned) {
    const Plan p = Distribute({{{60, kDay + 2, -1, 0}}}, kDay + 4);
    EXPECT_TRUE(p.dates.empty());
    EXPECT_EQ(p.percentsKind, 0);
}

}  // namespace

// The automatic distribution walks a course's days as the scripts compare
// them: with a tolerance of a day or more, or a horizon that starts part
// way into a day, the walk must not count whole days on its own.
#include <gtest/gtest.h>

#include "app/core/Scripts.h"
#include "tests/app/harness/Harness.h"
#include "tests/app/scheduler/SchedulerScene.h"

namespace {
namespace DayWalkTestLocal {

using namespace schedtest;
using tovarin::rt::InstanceOf;
using tovarin::rt::RunScript;
constexpr double M = kMonday;

// Seven days of one free hour and forty minutes (600 to 700) each, for the
// course and for the horizon from `first`; one row of 300 minutes from
// Monday to Wednesday.
ZVRValue WeekCourse(double first) {
    NewScene();
    const ZVRValue holder = Holder();
    tovarin::rt::SetInstanceVariable(holder, "earliest_course_date", N(first));
    tovarin::rt::SetInstanceVariable(holder, "latest_course_date", N(first + 6));
    json weights = json::array(), left = json::array();
    for (int d = 0; d < 7; ++d) {
        weights.push_back(1);
        left.push_back(100);
    }
    const ZVRValue course = Course("automatic", M, M + 2, json::array({json::array({300, -1, -1})}));
    for (const ZVRValue& who : {holder, course}) {
        ZVRValue array = tovarin::rt::Array({});
        for (int d = 0; d < 7; ++d) {
            const ZVRValue list = tovarin::rt::Call(g_Func_ds_list_create, {});
            tovarin::rt::Call(g_Func_ds_list_add, {list, N(600), N(700)});
            tovarin::rt::SetElement(array, d, list);
        }
        tovarin::rt::SetInstanceVariable(who, "time_free_array", array);
    }
    SetJson(course, "time_free_array_skew", weights);
    SetJson(Controller(), "time_left_in_schedule", left);
    return course;
}

TEST(AutomaticDayWalk, DaysComparedWithTheScriptsTolerance) {
    struct Case {
        const char* name;
        double epsilon, first;
        json dates, percents, days;
    };
    const Case cases[] = {
        {"whole days", 1e-5, M, json::array({M + 2}), json::array({json::array({1 / 3.0, 2 / 3.0, 1})}),
         json::array({json::array({M, M + 1, M + 2})})},
        // A day past the end compares equal to it, so the walk takes
        // Thursday too (a quarter of the row a day); neighbouring days then
        // compare equal and their entries merge.
        {"a tolerance above a day", 1.5, M, json::array({M + 3}), json::array({json::array({0.5, 1})}),
         json::array({json::array({M, M + 2})})},
        // Monday's offset rounds to -1: it is no day of the arrays.
        {"a horizon from the middle of a day", 1e-5, M + 0.5, json::array({M + 2}),
         json::array({json::array({0.5, 1})}), json::array({json::array({M + 1, M + 2})})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness_Run("{}", [&](const HarnessFrames&) {
            const ZVRValue course = WeekCourse(c.first);
            const double saved = g_KTLMathEpsilon;
            g_KTLMathEpsilon = c.epsilon;
            RunScript(ktl_Script_sc_ai_set_course_dates_automatic, InstanceOf(course));
            g_KTLMathEpsilon = saved;
            EXPECT_EQ(Var(course, "course_ai_dates"), c.dates);
            EXPECT_EQ(Var(course, "course_ai_percents_day"), c.days);
            const json percents = Var(course, "course_ai_percents");
            ASSERT_EQ(percents.size(), 1u);
            ASSERT_EQ(percents[0].size(), c.percents[0].size());
            for (size_t k = 0; k < percents[0].size(); ++k)
                EXPECT_NEAR(percents[0][k].get<double>(), c.percents[0][k].get<double>(), 1e-9) << k;
        });
    }
}

}  // namespace DayWalkTestLocal
}  // namespace

// The automatic and the manual distribution of a course's rows over days.
#include <gtest/gtest.h>

#include <vector>

#include "app/core/Scripts.h"
#include "tests/app/core/scripts/ScriptCalls.h"
#include "tests/app/harness/Harness.h"
#include "tests/app/scheduler/SchedulerScene.h"

namespace {
namespace DistributionTestLocal {

using namespace schedtest;
using apptest::Script;
using tovarin::rt::InstanceOf;
using tovarin::rt::RunScript;
constexpr double M = kMonday;

struct Result {
    json dates, wasDue, percents, days, minutes, left, end, error;
};

Result Read(const ZVRValue& course) {
    return {Var(course, "course_ai_dates"),
            Var(course, "course_dates_was_due"),
            Var(course, "course_ai_percents"),
            Var(course, "course_ai_percents_day"),
            Var(course, "course_ai_percents_time"),
            Var(Controller(), "time_left_in_schedule"),
            Var(course, "course_end"),
            Var(course, "scheduling_error")};
}

void ExpectNear(const json& actual, const json& expected) {
    ASSERT_EQ(actual.size(), expected.size()) << actual << " vs " << expected;
    for (size_t i = 0; i < expected.size(); ++i) {
        if (expected[i].is_array())
            ExpectNear(actual[i], expected[i]);
        else
            EXPECT_NEAR(actual[i].get<double>(), expected[i].get<double>(), 1e-6) << i;
    }
}

// An automatic course over the working week from Monday, planned after the
// free time; `wednesday` is that day's weight.
Result Automatic(const json& rows, double wednesday = 1) {
    NewScene();
    const ZVRValue course = Course("automatic", M, M + 4, rows);
    Script(ktl_Script_sc_ai_free_time);
    ZVRValue weights = tovarin::rt::InstanceVariable(course, "time_free_array_skew");
    tovarin::rt::SetElement(weights, 2, N(wednesday));
    tovarin::rt::SetInstanceVariable(course, "time_free_array_skew", weights);
    RunScript(ktl_Script_sc_ai_set_course_dates_automatic, InstanceOf(course));
    return Read(course);
}

TEST(AutomaticDistribution, WorkSpreadOverTheWeightedFreeTime) {
    struct Case {
        const char* name;
        json rows;
        double wednesday;
        json dates, percents, days, minutes, left;  // left: Monday to Friday
    };
    const json week = json::array({M, M + 1, M + 2, M + 3, M + 4});
    const Case cases[] = {
        {"one undated row over equal days", json::parse("[[210, -1, -1]]"), 1, json::array({M + 4}),
         json::parse("[[0.2, 0.4, 0.6, 0.8, 1]]"), json::array({week}), json::parse("[[42, 42, 42, 42, 42]]"),
         json::parse("[378, 378, 378, 378, 378]")},
        {"a day of weight 2 takes twice the work", json::parse("[[210, -1, -1]]"), 2, json::array({M + 4}),
         json::array({json::array({1 / 6.0, 2 / 6.0, 4 / 6.0, 5 / 6.0, 1})}), json::array({week}),
         json::parse("[[35, 35, 70, 35, 35]]"), json::parse("[385, 385, 350, 385, 385]")},
        // The first uses all the time to the end of Tuesday; the second
        // finishes in the empty slot at that end, whole, in one entry.
        {"two rows due the same day", json::array({json::array({60, M + 1, -1}), json::array({60, M + 1, -1})}), 1,
         json::array({M + 1, M + 1}), json::parse("[[0.5, 1], [1]]"),
         json::array({json::array({M, M + 1}), json::array({M + 1})}), json::parse("[[30, 30], [60]]"),
         json::parse("[390, 330, 420, 420, 420]")},
        // Completed without a due date: one entry on its completion day; its
        // distributed minutes were still taken from the days.
        {"a completed row without a due date", json::array({json::array({60, -1, M + 2}), json::array({120, -1, -1})}),
         1, json::array({M + 2, M + 4}), json::parse("[[1], [0, 0.5, 1]]"),
         json::array({json::array({M + 2}), json::array({M + 2, M + 3, M + 4})}), json::parse("[[60], [0, 60, 60]]"),
         json::parse("[400, 400, 400, 360, 360]")},
    };
    Harness_Run("{}", [&](const HarnessFrames&) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const Result r = Automatic(c.rows, c.wednesday);
            EXPECT_EQ(r.dates, c.dates);
            EXPECT_EQ(r.wasDue, c.dates);
            ExpectNear(r.percents, c.percents);
            EXPECT_EQ(r.days, c.days);
            ExpectNear(r.minutes, c.minutes);
            ExpectNear(json(std::vector<json>(r.left.begin(), r.left.begin() + 5)), c.left);
        }
    });
}

TEST(AutomaticDistribution, EachRowsMinutesAddUpToItsEstimate) {
    Harness_Run("{}", [&](const HarnessFrames&) {
        // The third row is as short as an old file may hold it: it has no
        // completion column, and reads a new row's "not completed".
        tovarin::rt::SetGlobal("default_time_weight", N(30));
        const json rows = json::parse(R"([[100, -1, -1], [50, -1, -1], ["short", "", 30, -1], [250, -1, -1]])");
        const Result r = Automatic(rows);
        ASSERT_EQ(r.minutes.size(), 4u);
        const double estimates[] = {100, 50, 30, 250};
        double planned = 0;
        for (size_t i = 0; i < 4; ++i) {
            double sum = 0;
            for (const json& m : r.minutes[i]) sum += m.get<double>();
            EXPECT_NEAR(sum, estimates[i], 1e-6) << i;
            EXPECT_NEAR(r.percents[i].back().get<double>(), 1, 1e-9) << i;
            EXPECT_EQ(r.days[i].size(), r.percents[i].size());
            EXPECT_EQ(r.dates[i], r.days[i].back());
            planned += sum;
        }
        double left = 0;
        for (size_t d = 0; d < 5; ++d) left += r.left[d].get<double>();
        EXPECT_NEAR(left, 5 * 420 - planned, 1e-6);
        EXPECT_EQ(r.dates.back(), M + 4);
    });
}

TEST(AutomaticDistribution, ADueDatePastTheHorizonPlansOverTheDaysItHas) {
    Harness_Run("{}", [&](const HarnessFrames&) {
        // The horizon ends two weeks after the course; the row is due long after.
        const Result r = Automatic(json::array({json::array({630, M + 100, -1})}));
        // Fifteen working days of 420 minutes: 42 minutes on each, the last
        // on the horizon's last Friday.
        EXPECT_EQ(r.dates, json::array({M + 18}));
        ASSERT_EQ(r.minutes.size(), 1u);
        ASSERT_EQ(r.minutes[0].size(), 15u);
        for (const json& m : r.minutes[0]) EXPECT_NEAR(m.get<double>(), 42, 1e-6);
        EXPECT_EQ(r.days[0][5], M + 7);
        EXPECT_EQ(r.left.size(), 19u);
        EXPECT_NEAR(r.left[18].get<double>(), 378, 1e-6);
    });
}

// The first row, due Wednesday, is done by Tuesday's end, as Wednesday
// weighs nothing. Wednesday still has free time, but it belongs to no row of
// that segment: the second row is planned in the next one, up to Friday,
// not finished whole on Wednesday.
TEST(AutomaticDistribution, DaysLeftInAFinishedSegmentFinishNoFurtherRow) {
    Harness_Run("{}", [&](const HarnessFrames&) {
        const Result r = Automatic(json::array({json::array({60, M + 2, -1}), json::parse("[60, -1, -1]")}), 0);
        EXPECT_EQ(r.dates, json::array({M + 1, M + 4}));
        EXPECT_EQ(r.wasDue, r.dates);
        ASSERT_EQ(r.minutes.size(), 2u);
        ExpectNear(r.minutes[0], json::parse("[30, 30]"));
        EXPECT_EQ(r.days[1].back(), M + 4);
        EXPECT_NEAR(r.percents[1].back().get<double>(), 1, 1e-9);
        double second = 0;
        for (const json& m : r.minutes[1]) second += m.get<double>();
        EXPECT_NEAR(second, 60, 1e-6);
        ExpectNear(json(std::vector<json>(r.left.begin(), r.left.begin() + 5)),
                   json::parse("[390, 390, 420, 390, 390]"));
    });
}

TEST(AutomaticDistribution, NoRowsLeaveFiveEmptyArrays) {
    Harness_Run("{}", [&](const HarnessFrames&) {
        const Result r = Automatic(json::array());
        for (const json* field : {&r.dates, &r.wasDue, &r.percents, &r.days, &r.minutes})
            EXPECT_EQ(*field, json::array());
        ExpectNear(json(std::vector<json>(r.left.begin(), r.left.begin() + 5)), json::parse("[420,420,420,420,420]"));
    });
}

// A manual course from Monday, after the free time of the whole scene.
struct ManualCase {
    const char* name;
    json rows;
    json perDay;
    json weekdays;  // null: weekends off
    json breaks;
    json dates;  // day offsets from Monday; "last" is the horizon's last day
    json left;   // Monday to Saturday
    bool error;
};

TEST(ManualDistribution, RowsPlacedWholeOnDays) {
    const ManualCase cases[] = {
        {"a per-day limit", json::parse("[[60,-1,-1],[60,-1,-1],[60,-1,-1]]"), 2, nullptr, json::array(),
         json::parse("[0, 0, 1]"), json::parse("[300, 360, 420, 420, 420, 0]"), false},
        {"a row longer than the school day", json::parse("[[60,-1,-1],[500,-1,-1]]"), 2, nullptr, json::array(),
         json::parse("[0, 1]"), json::parse("[360, -80, 420, 420, 420, 0]"), false},
        {"a row due on a day off", json::array({json::array({60, M + 5, -1})}), 1, nullptr, json::array(),
         json::parse("[5]"), json::parse("[420, 420, 420, 420, 420, -60]"), false},
        {"an undated row after a later due row", json::array({json::array({60, M + 3, -1}), json::parse("[60,-1,-1]")}),
         1, nullptr, json::array(), json::parse("[3, 4]"), json::parse("[420, 420, 420, 360, 360, 0]"), false},
        {"a completed row and one due earlier",
         json::array({json::array({30, -1, M + 7}), json::array({30, M + 2, -1})}), 1, nullptr, json::array(),
         json::parse("[7, 2]"), json::parse("[420, 420, 390, 420, 420, 0]"), false},
        // No day takes the row: it goes on the horizon's last day, reported.
        {"no rows allowed per day", json::parse("[[60,-1,-1]]"), 0, nullptr, json::array(), json::parse(R"(["last"])"),
         json::parse("[420, 420, 420, 420, 420, 0]"), true},
        {"a per-day limit that is no number", json::parse("[[60,-1,-1]]"), "two", nullptr, json::array(),
         json::parse(R"(["last"])"), json::parse("[420, 420, 420, 420, 420, 0]"), true},
        {"every weekday off", json::parse("[[60,-1,-1]]"), 1, json::parse("[true,true,true,true,true,true,true]"),
         json::array(), json::parse(R"(["last"])"), json::parse("[420, 420, 420, 420, 420, 0]"), true},
        {"too long with no wholly free day", json::parse("[[500,-1,-1]]"), 1, nullptr, json::parse("[720, 750]"),
         json::parse(R"(["last"])"), json::parse("[390, 390, 390, 390, 390, 0]"), true},
        // A due date before the horizon is kept; the next row starts on the horizon's first day.
        {"a fixed day before the horizon", json::array({json::array({60, M - 3, -1}), json::parse("[60,-1,-1]")}), 1,
         nullptr, json::array(), json::parse("[-3, 0]"), json::parse("[360, 420, 420, 420, 420, 0]"), false},
    };
    Harness_Run("{}", [&](const HarnessFrames&) {
        for (const ManualCase& c : cases) {
            SCOPED_TRACE(c.name);
            NewScene();
            SetJson({}, "breaks", c.breaks);
            // A second course, automatic and with no rows, shares the days:
            // Monday to Friday stay wholly free for the manual one.
            Course("automatic", M, M + 4);
            const ZVRValue course = Course("manual", M, M + 30, c.rows);
            SetJson(course, "course_assignments_per_day", c.perDay);
            if (!c.weekdays.is_null()) SetJson(course, "course_weekdays", c.weekdays);
            Script(ktl_Script_sc_ai_free_time);
            const double last = Var(Holder(), "latest_course_date").get<double>();
            const double lastDayLeft = Var(Controller(), "time_left_in_schedule").back().get<double>();
            RunScript(ktl_Script_sc_ai_set_course_dates_manual, InstanceOf(course));
            const Result r = Read(course);
            json dates = json::array(), percents = json::array(), days = json::array(), minutes = json::array();
            double latest = 0;
            for (size_t i = 0; i < c.dates.size(); ++i) {
                const double day = c.dates[i].is_string() ? last : M + c.dates[i].get<double>();
                latest = std::max(latest, day);
                dates.push_back(day);
                percents.push_back(json::array({1}));
                days.push_back(json::array({day}));
                const json& row = c.rows[i];
                minutes.push_back(json::array({row[0]}));
            }
            EXPECT_EQ(r.dates, dates);
            EXPECT_EQ(r.wasDue, dates);
            EXPECT_EQ(r.percents, percents);
            EXPECT_EQ(r.days, days);
            EXPECT_EQ(r.minutes, minutes);
            EXPECT_EQ(r.end, latest);
            EXPECT_EQ(r.error, c.error);
            ExpectNear(json(std::vector<json>(r.left.begin(), r.left.begin() + 6)), c.left);
            if (c.error) {
                EXPECT_EQ(r.left.back(), lastDayLeft - c.rows[0][0].get<double>());
            }
        }
    });
}

TEST(ManualDistribution, NoRowsLeaveFiveEmptyArraysAndTheEnd) {
    Harness_Run("{}", [&](const HarnessFrames&) {
        NewScene();
        const ZVRValue course = Course("manual", M, M + 9);
        Script(ktl_Script_sc_ai_free_time);
        // The horizon pass shortens the end; the distribution keeps it.
        const json end = Var(course, "course_end");
        RunScript(ktl_Script_sc_ai_set_course_dates_manual, InstanceOf(course));
        const Result r = Read(course);
        for (const json* field : {&r.dates, &r.wasDue, &r.percents, &r.days, &r.minutes})
            EXPECT_EQ(*field, json::array());
        EXPECT_EQ(r.end, end);
        EXPECT_EQ(end, M + 1);
    });
}

}  // namespace DistributionTestLocal
}  // namespace

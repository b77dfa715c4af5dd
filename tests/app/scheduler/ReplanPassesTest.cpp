// The re-planning entry over the real planning passes: a week-day course
// spread over its free time, timed, shown in the month grid; courses with no
// free day at all get no dates and one statement.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/app/core/scripts/ScriptCalls.h"
#include "tests/app/harness/Harness.h"
#include "tests/app/scheduler/SchedulerScene.h"

namespace {

using namespace schedtest;
using apptest::Builtin;

TEST(ReplanPasses, AFullReplanPlansTimesAndShowsEveryCourse) {
    json planned, times, chips, dates;
    double statements = -1;
    std::string text;
    const std::string fixture = R"({"globals": {"today": )" + std::to_string(int(kMonday)) + "}}";
    Harness_Run(fixture, [&](const HarnessFrames& frames) {
        Builtin("room_goto", {N(6)});
        frames(2);
        NewScene();
        SetJson(Builtin("instance_find", {N(51), N(0)}), "view_start_date", kMonday - 1);
        // Two weeks of week days, 420 free minutes each: 840 minutes of work
        // run at a fifth of the free time, row 0 to Friday, row 1 to the next.
        const ZVRValue course = Course("automatic", kMonday, kMonday + 11, json::array({{420, -1, -1}, {420, -1, -1}}));
        // No free day at all: neither row gets a day.
        std::vector<ZVRValue> idle;
        for (int c = 0; c < 2; ++c) {
            idle.push_back(Course("automatic", kMonday, kMonday + 11, json::array({{60, -1, -1}, {60, -1, -1}})));
            SetJson(idle.back(), "course_weekdays", json::array({true, true, true, true, true, true, true}));
        }
        ZVRValue list = tovarin::rt::Array({});
        int r = 0;
        for (const ZVRValue& c : {course, idle[0], idle[1]}) {
            SetJson(c, "days_to_get_back_on_track", 0);
            SetJson(c, "show", true);
            SetJson(c, "order", r);
            tovarin::rt::SetElement(list, r++, tovarin::rt::Array({N(1), tovarin::rt::Text("course"), c}));
        }
        ZVRValue selector = Builtin("instance_find", {N(6), N(0)});
        SetJson(selector, "list", json::array());
        tovarin::rt::SetInstanceVariable(selector, "list", list);
        apptest::Script(ktl_Script_sc_ai_change, {ZVRValue::Bool(true), ZVRValue::Bool(true)});
        dates = Var(course, "course_ai_dates");
        planned = json::array();
        times = json::array();
        for (const ZVRValue& c : {course, idle[0], idle[1]})
            for (int row = 0; row < 2; ++row) {
                const json content = Var(c, "course_content");
                planned.push_back(content[row][11]);
                if (tovarin::rt::Number(c) == tovarin::rt::Number(course))
                    times.push_back({content[row][12], content[row][13]});
            }
        chips = json::array();
        for (int i = 0; i < int(tovarin::rt::Number(Builtin("instance_number", {N(49)}))); ++i)
            chips.push_back(Var(Builtin("instance_find", {N(49), N(i)}), "start_date"));
        statements = tovarin::rt::Number(Builtin("instance_number", {N(73)}));
        text = tovarin::rt::TextOf(tovarin::rt::InstanceVariable(Builtin("instance_find", {N(73), N(0)}), "title"));
    });
    EXPECT_EQ(dates, json::array({kMonday + 4, kMonday + 11}));
    EXPECT_EQ(planned, json::array({kMonday + 4, kMonday + 11, -1, -1, -1, -1}));
    // 84 minutes a day from the school day's start.
    EXPECT_EQ(times, json::parse("[[540, 624], [540, 624]]"));
    std::sort(chips.begin(), chips.end());
    EXPECT_EQ(chips, json::array({kMonday + 4, kMonday + 11}));
    EXPECT_EQ(statements, 1);
    EXPECT_EQ(text, "Scheduling error");
}

}  // namespace

// Free time per day and the day weights.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "app/core/Scripts.h"
#include "app/scheduler/FreeTimeKept.h"
#include "tests/app/core/scripts/ScriptCalls.h"
#include "tests/app/harness/Harness.h"
#include "tests/app/scheduler/SchedulerScene.h"

namespace {
namespace FreeTimeTestLocal {

using namespace schedtest;
using apptest::Builtin;
using apptest::Script;
using tovarin::rt::Global;
using tovarin::rt::InstanceVariable;
using tovarin::rt::Text;
constexpr double M = kMonday;

TEST(FreeTime, TheSchoolDayLessBreaksAndEvents) {
    struct Case {
        const char* name;
        json breaks;
        double courseEndTime;
        json events;  // [start date offset, end date offset, start, end, calendar: 0 impactful, 1 neutral, 2 google]
        json monday, tuesday;
    };
    const Case cases[] = {
        {"one break", json::parse("[720, 750]"), 960, json::array(), json::parse("[540, 720, 750, 960]"),
         json::parse("[540, 720, 750, 960]")},
        {"a break before the day starts", json::parse("[480, 570]"), 960, json::array(), json::parse("[570, 960]"),
         json::parse("[570, 960]")},
        {"a break to the end, course ending with the day", json::parse("[900, 960]"), 960, json::array(),
         json::parse("[540, 900]"), json::parse("[540, 900]")},
        // Split into (540, 900) and (960, 960); the empty piece is dropped.
        {"a break to the end, course ending later", json::parse("[900, 960]"), 1000, json::array(),
         json::parse("[540, 900]"), json::parse("[540, 900]")},
        {"an event inside the day", json::array(), 960, json::parse("[[0, 0, 600, 660, 0]]"),
         json::parse("[540, 600, 660, 960]"), json::parse("[540, 960]")},
        {"an event over two days", json::array(), 960, json::parse("[[0, 1, 600, 630, 0]]"), json::parse("[540, 600]"),
         json::parse("[630, 960]")},
        {"neutral and public events", json::array(), 960, json::parse("[[0, 0, 600, 660, 1], [0, 1, 0, 1439, 2]]"),
         json::parse("[540, 960]"), json::parse("[540, 960]")},
        {"pieces of 15 and 14 minutes", json::array(), 960, json::parse("[[0, 0, 555, 946, 0]]"),
         json::parse("[540, 555]"), json::parse("[540, 960]")},
        {"an event covering the morning and a break", json::parse("[720, 750]"), 960,
         json::parse("[[1, 1, 500, 730, 0]]"), json::parse("[540, 720, 750, 960]"), json::parse("[750, 960]")},
        // Breaks as a preference may hold them: out of order, overlapping,
        // backwards and with an odd end.
        {"breaks made sound", json::parse("[750, 800, 720, 760, 700, 650, 900]"), 960, json::array(),
         json::parse("[540, 720, 800, 960]"), json::parse("[540, 720, 800, 960]")},
    };
    Harness_Run("{}", [&](const HarnessFrames&) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            NewScene();
            SetJson({}, "breaks", c.breaks);
            const ZVRValue course = Course("automatic", M, M + 4);
            SetJson(course, "course_end_time", c.courseEndTime);
            const ZVRValue google = Builtin("instance_create_layer", {N(0), N(0), Text("la_10"), N(8)});
            tovarin::rt::SetInstanceVariable(google, "google", ZVRValue::Bool(true));
            for (const json& e : c.events) {
                const int kind = e[4];
                AddEvent(M + e[0].get<double>(), M + e[1].get<double>(), e[2], e[3],
                         kind == 0   ? Global("impactful_id")
                         : kind == 1 ? Global("neutral_id")
                                     : google);
            }
            Script(ktl_Script_sc_ai_free_time);
            const json lists = Lists(InstanceVariable(course, "time_free_array"));
            ASSERT_EQ(lists.size(), 19u);  // Monday to Friday, two weeks of margin
            EXPECT_EQ(lists[0], c.monday);
            EXPECT_EQ(lists[1], c.tuesday);
            EXPECT_EQ(lists[5], json::array()) << "Saturday is off";
            EXPECT_EQ(Lists(InstanceVariable(Holder(), "time_free_array")), lists);
            const json left = Var(Controller(), "time_left_in_schedule");
            double monday = 0;
            for (size_t k = 0; k + 1 < c.monday.size(); k += 2)
                monday += c.monday[k + 1].get<double>() - c.monday[k].get<double>();
            EXPECT_EQ(left[0], monday);
            Builtin("instance_destroy", {google});
        }
    });
}

TEST(FreeTime, AWeekdayOffForOneCourseTakesTheOthersDay) {
    json first, second, combined;
    Harness_Run("{}", [&](const HarnessFrames&) {
        NewScene();
        // With no shortest slot the courses' end times show in their lists.
        SetJson({}, "min_time_slot", 0);
        SetJson({}, "breaks", json::parse("[940, 1000]"));
        Course("automatic", M, M + 4);
        Course("manual", M, M + 4);
        // In the runtime's instance order: the first is off on Mondays.
        const ZVRValue a = Builtin("instance_find", {N(20), N(0)});
        const ZVRValue b = Builtin("instance_find", {N(20), N(1)});
        SetJson(a, "course_weekdays", json::parse("[true, true, false, false, false, false, true]"));
        SetJson(b, "course_end_time", 1000);
        Script(ktl_Script_sc_ai_free_time);
        first = Lists(InstanceVariable(a, "time_free_array"));
        second = Lists(InstanceVariable(b, "time_free_array"));
        combined = Lists(InstanceVariable(Holder(), "time_free_array"));
    });
    EXPECT_EQ(first[0], json::array());
    EXPECT_EQ(second[0], json::parse("[540, 940, 960, 960]"));
    EXPECT_EQ(combined[0], second[0]);
    EXPECT_EQ(first[1], json::parse("[540, 940]"));
    EXPECT_EQ(combined[1], first[1]);
    EXPECT_EQ(combined[5], json::array());
}

TEST(FreeTime, ARunFreesTheListsOfThePreviousOne) {
    int leaked = -1, held = 0;
    Harness_Run("{}", [&](const HarnessFrames&) {
        NewScene();
        const ZVRValue course = Course("automatic", M, M + 4);
        Script(ktl_Script_sc_ai_free_time);
        std::vector<double> old;
        for (const ZVRValue& owner : {course, Holder()}) {
            const ZVRValue lists = InstanceVariable(owner, "time_free_array");
            for (int d = 0; d < tovarin::rt::Length(lists); ++d)
                old.push_back(tovarin::rt::Number(tovarin::rt::Element(lists, d)));
        }
        // A shorter course: the horizon loses two days, and their lists.
        SetJson(course, "course_end", M + 2);
        Script(ktl_Script_sc_ai_free_time);
        std::set<double> now;
        for (const ZVRValue& owner : {course, Holder()}) {
            const ZVRValue lists = InstanceVariable(owner, "time_free_array");
            for (int d = 0; d < tovarin::rt::Length(lists); ++d)
                now.insert(tovarin::rt::Number(tovarin::rt::Element(lists, d)));
        }
        held = int(now.size());
        // A list of the first run still alive is one the second run holds.
        leaked = 0;
        for (double list : old)
            if (tovarin::rt::Truthy(Builtin("ds_exists", {N(list), N(2)})) && !now.count(list)) ++leaked;
    });
    EXPECT_EQ(held, 2 * 17);
    EXPECT_EQ(leaked, 0);
}

TEST(FreeTime, DayWeightsFromTheCurves) {
    struct Case {
        const char* name;
        const char* curve;
        json points;
        double start;                                 // an automatic course of five days from here
        std::vector<std::pair<int, double>> weights;  // day offset, weight of the automatic course
        double manualWeight;                          // of a manual course on the first day
    };
    const double h = 120;
    const double lastWeek = 45656;  // Monday 30 December 2024
    const Case cases[] = {
        {"no curves", "skew_week", json(0), M, {{0, 1}, {3, 1}, {5, 1}, {18, 1}}, 1},
        {"a week curve on the bottom line",
         "skew_week",
         json::parse("[[0, 120], [1, 120]]"),
         M,
         {{0, 0}, {4, 0}, {6, 0}},
         0},
        // Year position (day of year - 1) / 365, so 31 December of a leap year is 1.
        {"a falling year curve",
         "skew_year",
         json::parse("[[0, 0], [1, 120]]"),
         lastWeek,
         {{0, 1.0 / 365}, {1, 0}, {2, 1}, {3, 1 - 1.0 / 365}},
         1.0 / 365},
        // The course curve scales automatic courses inside their range only.
        {"a course curve on the bottom line",
         "skew_course",
         json::parse("[[0, 120], [1, 120]]"),
         M,
         {{0, 0}, {4, 0}, {5, 1}},
         1},
    };
    Harness_Run("{}", [&](const HarnessFrames&) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            NewScene();
            SetJson({}, "skew_h", h);
            SetJson({}, c.curve, c.points);
            const ZVRValue automatic = Course("automatic", c.start, c.start + 4);
            const ZVRValue manual = Course("manual", c.start, c.start + 4);
            Script(ktl_Script_sc_ai_free_time);
            const json weights = Var(automatic, "time_free_array_skew");
            for (const auto& [day, weight] : c.weights) EXPECT_NEAR(weights.at(size_t(day)), weight, 1e-3) << day;
            EXPECT_NEAR(Var(manual, "time_free_array_skew").at(0), c.manualWeight, 1e-3);
            EXPECT_EQ(Var(Holder(), "time_free_array_skew"), json::array());
        }
    });
}

// A second run over the same horizon keeps the lists and arrays it can; what
// changed in between must still show, whether in the inputs or in the
// lists and weights themselves.
TEST(FreeTime, ASecondRunFollowsWhatChangedSinceTheFirst) {
    struct Case {
        const char* name;
        void (*change)(const ZVRValue& course);
        json monday;     // the course's and the combined list on the first day
        double weekday;  // the course's weight on the first day
        json tuesday = json::parse("[540, 720, 750, 960]");
        void (*before)() = nullptr;  // run before the first run
    };
    const Case cases[] = {
        {"nothing", [](const ZVRValue&) {}, json::parse("[540, 720, 750, 960]"), 1},
        {"an event added", [](const ZVRValue&) { AddEvent(M, M, 600, 660, Global("impactful_id")); },
         json::parse("[540, 600, 660, 720, 750, 960]"), 1},
        {"Monday made a day off",
         [](const ZVRValue& course) {
             SetJson(course, "course_weekdays", json::parse("[true, true, false, false, false, false, true]"));
         },
         json::array(), 1},
        {"the lists emptied by hand",
         [](const ZVRValue& course) {
             for (const ZVRValue& owner : {course, Holder()})
                 Builtin("ds_list_clear", {tovarin::rt::Element(InstanceVariable(owner, "time_free_array"), 0)});
         },
         json::parse("[540, 720, 750, 960]"), 1},
        {"a list given other values by hand",
         [](const ZVRValue& course) {
             const ZVRValue list = tovarin::rt::Element(InstanceVariable(course, "time_free_array"), 0);
             Builtin("ds_list_replace", {list, N(0), N(541)});
             Builtin("ds_list_replace", {list, N(1), Text("720")});
         },
         json::parse("[540, 720, 750, 960]"), 1},
        {"a week curve on the bottom line",
         [](const ZVRValue&) { SetJson({}, "skew_week", json::parse("[[0, 120], [1, 120]]")); },
         json::parse("[540, 720, 750, 960]"), 0},
        {"an event moved",
         [](const ZVRValue&) {
             ZVRValue rows = InstanceVariable(Holder(), "calendar_event");
             ZVRValue row = tovarin::rt::Element(rows, 0);
             tovarin::rt::SetElement(row, 2, N(800));
             tovarin::rt::SetElement(row, 3, N(860));
             tovarin::rt::SetElement(rows, 0, row);
             tovarin::rt::SetInstanceVariable(Holder(), "calendar_event", rows);
         },
         json::parse("[540, 720, 750, 800, 860, 960]"), 1, json::parse("[540, 720, 750, 960]"),
         [] { AddEvent(M, M, 600, 660, Global("impactful_id")); }},
        {"the shortest slot made longer than the morning", [](const ZVRValue&) { SetJson({}, "min_time_slot", 190); },
         json::parse("[750, 960]"), 1, json::parse("[750, 960]")},
        {"the school day made shorter", [](const ZVRValue&) { SetJson({}, "school_end_time_default", 900); },
         json::parse("[540, 720, 750, 900]"), 1, json::parse("[540, 720, 750, 900]")},
        {"the weights given other values by hand",
         [](const ZVRValue& course) { SetJson(course, "time_free_array_skew", json::parse("[5, \"1\"]")); },
         json::parse("[540, 720, 750, 960]"), 1},
    };
    Harness_Run("{}", [&](const HarnessFrames&) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            NewScene();
            SetJson({}, "skew_h", 120);
            SetJson({}, "breaks", json::parse("[720, 750]"));
            const ZVRValue course = Course("automatic", M, M + 4);
            if (c.before) c.before();
            Script(ktl_Script_sc_ai_free_time);
            c.change(course);
            Script(ktl_Script_sc_ai_free_time);
            const json lists = Lists(InstanceVariable(course, "time_free_array"));
            ASSERT_EQ(lists.size(), 19u);
            EXPECT_EQ(lists[0], c.monday);
            EXPECT_EQ(lists[1], c.tuesday);
            EXPECT_EQ(Lists(InstanceVariable(Holder(), "time_free_array"))[0], c.monday);
            const json weights = Var(course, "time_free_array_skew");
            ASSERT_EQ(weights.size(), 19u);
            EXPECT_NEAR(weights[0].get<double>(), c.weekday, 1e-3);
            EXPECT_NEAR(weights[7].get<double>(), c.weekday, 1e-3);
            EXPECT_NEAR(weights[1].get<double>(), c.weekday, 1e-3);
        }
        // A curve set back to what it was weighs as it did, read again.
        NewScene();
        SetJson({}, "skew_h", 120);
        const ZVRValue course = Course("automatic", M, M + 4);
        SetJson({}, "skew_course", json::parse("[[0, 0], [1, 120]]"));
        Script(ktl_Script_sc_ai_free_time);
        const json falling = Var(course, "time_free_array_skew");
        SetJson({}, "skew_course", json::parse("[[0, 120], [1, 0]]"));
        Script(ktl_Script_sc_ai_free_time);
        const json rising = Var(course, "time_free_array_skew");
        SetJson({}, "skew_course", json::parse("[[0, 0], [1, 120]]"));
        Script(ktl_Script_sc_ai_free_time);
        EXPECT_EQ(Var(course, "time_free_array_skew"), falling);
        // Sensitivity 0.5: a height at the top line weighs 1, at the bottom 0.
        EXPECT_NEAR(falling[0].get<double>(), 1, 1e-3);
        EXPECT_NEAR(falling[4].get<double>(), 0, 1e-3);
        EXPECT_NEAR(rising[0].get<double>(), 0, 1e-3);
        EXPECT_NEAR(rising[4].get<double>(), 1, 1e-3);

        // A course's range, the curves' height or the sensitivity changed
        // since the last run weighs by the new ones. The falling line gives
        // 1 - y / h + (sensitivity - 0.5) with y rising from 0 to 120 over
        // the range; the weekday and year curves are flat.
        struct Change {
            const char* name;
            void (*apply)(const ZVRValue& course);
            std::vector<std::pair<double, double>> weights;  // date, weight
        };
        const Change changes[] = {
            {"the range longer",
             [](const ZVRValue& c) { SetJson(c, "course_end", M + 8); },
             {{M, 1}, {M + 4, 0.5}, {M + 8, 0}}},
            {"the range later",
             [](const ZVRValue& c) { SetJson(c, "course_start", M + 2); },
             {{M + 2, 1}, {M + 3, 0.5}, {M + 4, 0}}},
            {"the height", [](const ZVRValue&) { SetJson({}, "skew_h", 240); }, {{M, 1}, {M + 4, 0.5}}},
            {"the sensitivity",
             [](const ZVRValue&) { SetJson({}, "skew_sensitivity_course", 0.25); },
             {{M, 0.75}, {M + 4, -0.25}}},
        };
        for (const Change& change : changes) {
            SCOPED_TRACE(change.name);
            NewScene();
            SetJson({}, "skew_h", 120);
            SetJson({}, "skew_course", json::parse("[[0, 0], [1, 120]]"));
            const ZVRValue moved = Course("automatic", M, M + 4);
            // Holds the horizon still (from M - 2) while the range moves inside it.
            Course("manual", M - 2, M + 20);
            Script(ktl_Script_sc_ai_free_time);
            change.apply(moved);
            Script(ktl_Script_sc_ai_free_time);
            const json weights = Var(moved, "time_free_array_skew");
            for (const auto& [date, weight] : change.weights)
                EXPECT_NEAR(weights.at(size_t(date - (M - 2))).get<double>(), weight, 1e-3) << date - M;
        }
    });
}

// Once a run has found every day list holding its day, later runs tell the
// lists from what that run saw; whatever changed since must still show:
// the lists themselves, the arrays holding them, or what the days should hold.
TEST(FreeTime, RunsAfterAnUnchangedOneFollowEachChange) {
    using tovarin::rt::Element;
    using tovarin::rt::SetElement;
    struct Case {
        const char* name;
        void (*change)(const ZVRValue& course);
        json monday = json::parse("[540, 720, 750, 960]");  // the course's and the combined list
    };
    const Case cases[] = {
        {"nothing", [](const ZVRValue&) {}},
        {"a course's list given other values by hand",
         [](const ZVRValue& course) {
             Builtin("ds_list_replace", {Element(InstanceVariable(course, "time_free_array"), 0), N(0), N(541)});
         }},
        {"the combined list emptied by hand",
         [](const ZVRValue&) {
             Builtin("ds_list_clear", {Element(InstanceVariable(Holder(), "time_free_array"), 0)});
         }},
        {"a list destroyed and another made in its slot",
         [](const ZVRValue& course) {
             const ZVRValue list = Element(InstanceVariable(course, "time_free_array"), 0);
             Builtin("ds_list_destroy", {list});
             // Lists take the lowest free slot: freed slots below it fill first.
             ZVRValue again;
             do again = Builtin("ds_list_create", {});
             while (tovarin::rt::Number(again) < tovarin::rt::Number(list));
             ASSERT_EQ(tovarin::rt::Number(again), tovarin::rt::Number(list));
             Builtin("ds_list_add", {again, N(1), N(2)});
         }},
        {"an element of the array made another list",
         [](const ZVRValue& course) {
             const ZVRValue other = Builtin("ds_list_create", {});
             Builtin("ds_list_add", {other, N(1), N(2)});
             ZVRValue lists = InstanceVariable(course, "time_free_array");
             SetElement(lists, 0, other);
         }},
        {"an element of the array made a number that names no list",
         [](const ZVRValue& course) {
             ZVRValue lists = InstanceVariable(course, "time_free_array");
             SetElement(lists, 0, N(-1));
         }},
        {"the array cut short", [](const ZVRValue& course) { SetJson(course, "time_free_array", json::parse("[]")); }},
        {"an event added", [](const ZVRValue&) { AddEvent(M, M, 600, 660, Global("impactful_id")); },
         json::parse("[540, 600, 660, 720, 750, 960]")},
        {"Monday made a day off",
         [](const ZVRValue& course) {
             SetJson(course, "course_weekdays", json::parse("[true, true, false, false, false, false, true]"));
         },
         json::array()},
    };
    Harness_Run("{}", [&](const HarnessFrames&) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            NewScene();
            SetJson({}, "breaks", json::parse("[720, 750]"));
            const ZVRValue course = Course("automatic", M, M + 4);
            for (int run = 0; run < 3; ++run) Script(ktl_Script_sc_ai_free_time);
            c.change(course);
            // The second run after a change is the first told from memory again.
            for (int run = 0; run < 2; ++run) {
                SCOPED_TRACE(run);
                Script(ktl_Script_sc_ai_free_time);
                const json lists = Lists(InstanceVariable(course, "time_free_array"));
                ASSERT_EQ(lists.size(), 19u);
                EXPECT_EQ(lists[0], c.monday);
                EXPECT_EQ(lists[1], json::parse("[540, 720, 750, 960]"));
                EXPECT_EQ(Lists(InstanceVariable(Holder(), "time_free_array"))[0], c.monday);
            }
        }
    });
}

// Runs after an unchanged one keep the arrays of day lists and of weights
// they left, without reading them; a write into either array in place (by
// any path, the same array staying) must still show in the next run.
TEST(FreeTime, RunsAfterAnUnchangedOneFollowEachWriteIntoTheirArrays) {
    using tovarin::rt::Element;
    using tovarin::rt::SetElement;
    struct Case {
        const char* name;
        void (*change)(const ZVRValue& course);
    };
    const Case cases[] = {
        {"nothing", [](const ZVRValue&) {}},
        {"a weight set by hand",
         [](const ZVRValue& course) {
             ZVRValue weights = InstanceVariable(course, "time_free_array_skew");
             SetElement(weights, 1, N(5));
         }},
        {"a weight set through array_set",
         [](const ZVRValue& course) {
             Builtin("array_set", {InstanceVariable(course, "time_free_array_skew"), N(1), N(5)});
         }},
        {"the weights cut short in place",
         [](const ZVRValue& course) {
             Builtin("array_resize", {InstanceVariable(course, "time_free_array_skew"), N(1)});
         }},
        {"a weight pushed on",
         [](const ZVRValue& course) {
             Builtin("array_push", {InstanceVariable(course, "time_free_array_skew"), N(5)});
         }},
        {"the weights sorted",
         [](const ZVRValue& course) {
             ZVRValue weights = InstanceVariable(course, "time_free_array_skew");
             SetElement(weights, 0, N(7));
             Builtin("array_sort", {weights, ZVRValue::Bool(true)});
         }},
        {"a day's list swapped for another through array_set",
         [](const ZVRValue& course) {
             const ZVRValue other = Builtin("ds_list_create", {});
             Builtin("ds_list_add", {other, N(1), N(2)});
             Builtin("array_set", {InstanceVariable(course, "time_free_array"), N(1), other});
         }},
        {"a number that names no list pushed on the lists' array",
         [](const ZVRValue& course) {
             Builtin("array_push", {InstanceVariable(course, "time_free_array"), N(-1)});
         }},
        {"the combined lists' array cut short in place",
         [](const ZVRValue&) {
             Builtin("array_delete", {InstanceVariable(Holder(), "time_free_array"), N(3), N(1)});
         }},
    };
    Harness_Run("{}", [&](const HarnessFrames&) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            NewScene();
            SetJson({}, "skew_h", 120);
            SetJson({}, "skew_course", json::parse("[[0, 0], [1, 120]]"));
            SetJson({}, "breaks", json::parse("[720, 750]"));
            const ZVRValue course = Course("automatic", M, M + 4);
            for (int run = 0; run < 3; ++run) Script(ktl_Script_sc_ai_free_time);
            const json weightsBefore = Var(course, "time_free_array_skew");
            c.change(course);
            for (int run = 0; run < 2; ++run) {
                SCOPED_TRACE(run);
                Script(ktl_Script_sc_ai_free_time);
                EXPECT_EQ(Var(course, "time_free_array_skew"), weightsBefore);
                const json lists = Lists(InstanceVariable(course, "time_free_array"));
                ASSERT_EQ(lists.size(), 19u);
                EXPECT_EQ(lists[1], json::parse("[540, 720, 750, 960]"));
                const json combined = Lists(InstanceVariable(Holder(), "time_free_array"));
                ASSERT_EQ(combined.size(), 19u);
                EXPECT_EQ(combined[3], json::parse("[540, 720, 750, 960]"));
            }
        }
    });
}

// The year and week weights every course starts from are kept from one run
// to the next while the curves, the days they are asked about and the
// numbers they scale are the same: after each change of one of those, a run
// must give the weights a run that kept nothing gives.
TEST(FreeTime, RunsAfterAnUnchangedOneFollowEachChangeOfTheSharedCurves) {
    struct Case {
        const char* name;
        void (*change)(const ZVRValue& course);
    };
    const Case cases[] = {
        {"nothing", [](const ZVRValue&) {}},
        {"the year curve's points",
         [](const ZVRValue&) { SetJson({}, "skew_year", json::parse("[[0, 30], [1, 90]]")); }},
        {"the curves' height", [](const ZVRValue&) { SetJson({}, "skew_h", 150); }},
        {"the year's sensitivity", [](const ZVRValue&) { SetJson({}, "skew_sensitivity_year", 0.25); }},
        {"the week curve's points",
         [](const ZVRValue&) { SetJson({}, "skew_week", json::parse("[[0, 90], [1, 10]]")); }},
        {"the week's sensitivity", [](const ZVRValue&) { SetJson({}, "skew_sensitivity_week", 0.5); }},
        // The horizon starts two days earlier: every day's year and week
        // positions move.
        {"the first day", [](const ZVRValue& course) { SetJson(course, "course_start", M - 2); }},
    };
    Harness_Run("{}", [&](const HarnessFrames&) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            NewScene();
            SetJson({}, "skew_h", 120);
            SetJson({}, "skew_year", json::parse("[[0, 0], [1, 120]]"));
            SetJson({}, "skew_week", json::parse("[[0, 20], [1, 100]]"));
            // A manual course takes the shared weights as they are.
            const ZVRValue course = Course("manual", M, M + 4);
            for (int run = 0; run < 3; ++run) Script(ktl_Script_sc_ai_free_time);
            c.change(course);
            Script(ktl_Script_sc_ai_free_time);
            const json kept = Var(course, "time_free_array_skew");
            tovarin::scheduler::ForgetKeptScalings();
            Script(ktl_Script_sc_ai_free_time);
            EXPECT_EQ(kept, Var(course, "time_free_array_skew"));
        }
    });
}

}  // namespace FreeTimeTestLocal
}  // namespace

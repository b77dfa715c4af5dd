// The planning horizon and the free minutes left per day.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "app/core/Scripts.h"
#include "app/scheduler/SchedulerData.h"
#include "runtime/builtins/values/DateFunctions.h"
#include "tests/app/core/scripts/ScriptCalls.h"
#include "tests/app/harness/Harness.h"
#include "tests/app/scheduler/SchedulerScene.h"
#include "tests/support/core/TestEnvironment.h"

namespace {

using namespace schedtest;
using apptest::Builtin;
using apptest::Script;
// Checks the day range that the scheduler's scripts work out for a set of courses, the free
// minutes they add up per day, and how a day number turns into a weekday. The script tests build a
// new scene inside the harness, add what they need, run a script and then read its answers from
// variables on the holder, the course or the controller. The scene has to be complete before the
// script runs. The range checks rest on one sum: the course end plus 7 days per course plus 7
// more, so a single course gives a margin of 14.
constexpr double M = kMonday;

TEST(CourseRange, HorizonAndManualEndsAsTheRulesCountThem) {
    struct Case {
        const char* name;
        const char* type;
        double start, end;
        // Minutes, due day and completion day per row, with -1 for a date that is not set. The row
        // [60, -1, M - 5] was completed before the start, which pulls the first day of the range
        // back to M - 5.
        json rows;
        bool blockWednesday;
        // A manual course ends on the day after its last counted day. From Monday, three rows take
        // M + 1 to M + 3, so the end is M + 4 and the range ends at M + 18. From Thursday, M + 3,
        // they take M + 4, skip the weekend to M + 7 and M + 8, and end at M + 9.
        double first, last, courseEnd;
    };
    // Automatic: the horizon ends at the course end plus a week per course and one more.
    // Manual: one working day counted per row from the day after the start.
    const Case cases[] = {
        {"automatic span", "automatic", M, M + 30, json::array(), false, M, M + 30 + 14, M + 30},
        {"manual, three undated rows", "manual", M, M + 30, json::parse("[[60,-1,-1],[60,-1,-1],[60,-1,-1]]"), false, M,
         M + 4 + 14, M + 4},
        {"manual, an all-day event on Wednesday", "manual", M, M + 30,
         json::parse("[[60,-1,-1],[60,-1,-1],[60,-1,-1]]"), true, M, M + 5 + 14, M + 5},
        {"completed before the start", "automatic", M, M + 10, json::array({json::array({60, -1, M - 5})}), false,
         M - 5, M + 10 + 14, M + 10},
        {"manual, rows finish over the weekend", "manual", M + 3, M + 30,
         json::parse("[[60,-1,-1],[60,-1,-1],[60,-1,-1]]"), false, M + 3, M + 9 + 14, M + 9},
    };
    Harness_Run("{}", [&](const HarnessFrames&) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // A new scene per case keeps the course count at one; a course left over would add 7
            // days to the margin.
            NewScene();
            const ZVRValue course = Course(c.type, c.start, c.end, c.rows);
            // An event that is not impactful blocks nothing.
            AddEvent(M + 1, M + 1, 0, 1439, tovarin::rt::Global("neutral_id"));
            // One hour, from 600 to 660, is enough to take the whole of Wednesday out of the
            // count: the rows fall on Tuesday, Thursday and Friday.
            if (c.blockWednesday) AddEvent(M + 2, M + 2, 600, 660);
            Script(ktl_Script_sc_ai_get_courses_max_range);
            EXPECT_EQ(Var(Holder(), "earliest_course_date"), c.first);
            EXPECT_EQ(Var(Holder(), "latest_course_date"), c.last);
            EXPECT_EQ(Var(course, "course_end"), c.courseEnd);
        }
    });
}

TEST(CourseRange, NoCourseLeavesTheHorizonEmptyAndTheListsAlone) {
    json first, last, lists;
    Harness_Run("{}", [&](const HarnessFrames&) {
        NewScene();
        const ZVRValue kept = Builtin("ds_list_create");
        Builtin("ds_list_add", {kept, N(540), N(960)});
        tovarin::rt::SetInstanceVariable(Holder(), "time_free_array", tovarin::rt::Array({kept}));
        Script(ktl_Script_sc_ai_free_time);
        first = Var(Holder(), "earliest_course_date");
        last = Var(Holder(), "latest_course_date");
        lists = Lists(tovarin::rt::InstanceVariable(Holder(), "time_free_array"));
    });
    EXPECT_EQ(first, -1);
    // An end of -1, no courses at 7 days, and the extra week: -1 + 0 + 7 = 6.
    EXPECT_EQ(last, 6);
    EXPECT_EQ(lists, json::parse("[[540, 960]]"));
}

TEST(CourseRange, EveryWeekdayOffEndsTheCountInsteadOfHanging) {
    json last;
    Harness_Run("{}", [&](const HarnessFrames&) {
        NewScene();
        const ZVRValue course = Course("manual", M, M + 30, json::parse("[[60,-1,-1]]"));
        // With no working day in the week, a search for the next one would never end. The count
        // has to give up and leave the end at M + 1, from which the margin of 14 days runs.
        SetJson(course, "course_weekdays", json::parse("[true,true,true,true,true,true,true]"));
        Script(ktl_Script_sc_ai_get_courses_max_range);
        last = Var(Holder(), "latest_course_date");
    });
    EXPECT_EQ(last, M + 1 + 14);
}

TEST(CourseRange, TheCourseEditorsCopyWidensTheMarginByAWeek) {
    json last, room;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        Builtin("room_goto", {N(8)});
        frames(3);
        room = ToJson(tovarin::rt::BuiltinVariable("room"));
        NewScene();
        Course("automatic", M, M + 20);
        const ZVRValue controller = Controller();
        // The controller gets course fields of its own, which in this room count as a second
        // course: 20 + 7 * 2 + 7 puts the last day at M + 41, where one course alone would give M
        // + 34.
        SetJson(controller, "schedule_type", "automatic");
        SetJson(controller, "course_start", M);
        SetJson(controller, "course_end", M + 20);
        SetJson(controller, "course_content", json::array());
        Script(ktl_Script_sc_ai_get_courses_max_range);
        last = Var(Holder(), "latest_course_date");
    });
    EXPECT_EQ(room, 8);
    EXPECT_EQ(last, M + 20 + 7 * 2 + 7);
}

TEST(CourseRange, TimeLeftAddsUpEachDaysFreeIntervals) {
    json left;
    Harness_Run("{}", [&](const HarnessFrames&) {
        NewScene();
        SetJson(Holder(), "earliest_course_date", M);
        SetJson(Holder(), "latest_course_date", M + 2);
        ZVRValue lists = tovarin::rt::Array({});
        // A list holds start and end minutes in pairs. The first day gives 720 - 540 = 180 and 960
        // - 750 = 210, so 390; the empty list gives 0 and the last one 15.
        const json days = json::parse("[[540, 720, 750, 960], [], [600, 615]]");
        for (int d = 0; d < 3; ++d) {
            const ZVRValue list = Builtin("ds_list_create");
            for (double minute : days[size_t(d)]) Builtin("ds_list_add", {list, N(minute)});
            tovarin::rt::SetElement(lists, d, list);
        }
        tovarin::rt::SetInstanceVariable(Holder(), "time_free_array", lists);
        Script(ktl_Script_sc_ai_time_left_in_schedule);
        left = Var(Controller(), "time_left_in_schedule");
    });
    EXPECT_EQ(left, json::parse("[390, 0, 15]"));
}

// A day number's weekday is its calendar date's, whatever the time zone or
// the local-time switch: day 45292, 1 January 2024, is a Monday in UTC, nine
// hours east and five hours west alike (read as an instant in local time it
// was a Sunday west of UTC, so a course's weekdays off fell a day early).
TEST(CourseRange, WeekdaysAreTheCalendarDatesInEveryZone) {
    std::optional<test_env::Scoped> keep(std::in_place, "TZ", test_env::Get("TZ"));
    const uint8_t local = g_bLocalTime;
    const double monday = 45292;
    // In TZ strings of this form the sign counts hours west of UTC, so EAST-9 is nine hours ahead
    // and WEST5 five behind.
    for (const char* tz : {"UTC0", "EAST-9", "WEST5"}) {
        for (const uint8_t localTime : {uint8_t(1), uint8_t(0)}) {
            SCOPED_TRACE(std::string(tz) + (localTime ? " local" : " utc"));
            test_env::Set("TZ", tz);
            tzset();
            g_bLocalTime = localTime;
            tovarin::scheduler::Weekdays pass;
            EXPECT_EQ(pass.Of(monday), 1);
            EXPECT_EQ(pass.Of(monday + 1), 2);
            EXPECT_EQ(pass.Of(monday - 1), 0);
        }
    }
    g_bLocalTime = local;
    // The scope has to end before the last tzset, or the C library would read the test's zone
    // again instead of the restored one.
    keep.reset();
    tzset();
}

// What one run read (the events' covered days, the manual rows' dates) is
// not carried into the next: a run after a change counts as a first one.
TEST(CourseRange, ASecondRunFollowsWhatChangedSinceTheFirst) {
    using tovarin::rt::Element;
    using tovarin::rt::InstanceVariable;
    using tovarin::rt::Length;
    using tovarin::rt::SetElement;
    using tovarin::rt::SetInstanceVariable;
    struct Case {
        const char* name;
        bool wednesdayEvent;  // before the first run
        void (*change)(const ZVRValue& course);
        double last;  // the manual course's counted end
    };
    // Three undated rows count Tuesday to Thursday from a Monday start.
    const Case cases[] = {
        {"nothing", false, [](const ZVRValue&) {}, M + 4},
        {"an event added on Wednesday", false, [](const ZVRValue&) { AddEvent(M + 2, M + 2, 600, 660); }, M + 5},
        {"the Wednesday event moved a month on", true,
         [](const ZVRValue&) {
             ZVRValue rows = InstanceVariable(Holder(), "calendar_event");
             ZVRValue row = Element(rows, 0);
             SetElement(row, 0, N(M + 30));
             SetElement(row, 1, N(M + 30));
             SetElement(rows, 0, row);
             SetInstanceVariable(Holder(), "calendar_event", rows);
         },
         M + 4},
        {"a row added", false,
         [](const ZVRValue& course) {
             ZVRValue rows = InstanceVariable(course, "course_content");
             SetElement(rows, Length(rows), Row(60));
             SetInstanceVariable(course, "course_content", rows);
         },
         M + 5},
        {"a row given a due date the next Thursday", false,
         [](const ZVRValue& course) {
             ZVRValue rows = InstanceVariable(course, "course_content");
             ZVRValue row = Element(rows, 0);
             // Element 3 of a row is its due day. The two undated rows are counted from that
             // Thursday, M + 10: Friday M + 11 and Monday M + 14, so the end is M + 15.
             SetElement(row, 3, N(M + 10));
             SetElement(rows, 0, row);
             SetInstanceVariable(course, "course_content", rows);
         },
         M + 15},
        {"the last row given that due date, written into the row alone", false,
         [](const ZVRValue& course) {
             // The row is changed in place and not stored back, so the course keeps the same array
             // of rows. A second run that only looked for a new array would miss the date.
             ZVRValue row = Element(InstanceVariable(course, "course_content"), 2);
             SetElement(row, 3, N(M + 10));
         },
         M + 15},
        {"the start moved a day on", false, [](const ZVRValue& course) { SetJson(course, "course_start", M + 1); },
         M + 5},
        {"Wednesday made a weekday off", false,
         [](const ZVRValue& course) {
             SetJson(course, "course_weekdays", json::parse("[false,false,false,true,false,false,false]"));
         },
         M + 5},
        {"the course's end set back", false, [](const ZVRValue& course) { SetJson(course, "course_end", M + 30); },
         M + 4},
    };
    // Run as the free-time pass runs it, with the events lent, and on its own.
    for (const bool lend : {false, true}) {
        SCOPED_TRACE(lend ? "events lent" : "events read");
        const auto run = [lend] {
            const std::vector<tovarin::scheduler::Event> events = tovarin::scheduler::ImpactfulEvents();
            // Declared after the events it points to, so it is destroyed first and the pointer
            // holds for the whole script call. The events are read anew in every run, so a lent
            // list shows what the change did.
            const tovarin::scheduler::LendEvents lent(lend ? &events : nullptr);
            Script(ktl_Script_sc_ai_get_courses_max_range);
        };
        Harness_Run("{}", [&](const HarnessFrames&) {
            for (const Case& c : cases) {
                SCOPED_TRACE(c.name);
                NewScene();
                const ZVRValue course = Course("manual", M, M + 30, json::parse("[[60,-1,-1],[60,-1,-1],[60,-1,-1]]"));
                if (c.wednesdayEvent) AddEvent(M + 2, M + 2, 600, 660);
                run();
                // A run moves a manual course's end earlier, never later.
                const double firstEnd = Var(course, "course_end");
                c.change(course);
                run();
                EXPECT_EQ(Var(Holder(), "latest_course_date"), c.last + 14);
                // The range follows the new count even where the stored end does not: with a due
                // day of M + 10 the range ends at M + 29, while the course keeps the M + 4 from
                // its first run.
                EXPECT_EQ(Var(course, "course_end"), std::min(firstEnd, c.last));
            }
        });
    }
}

}  // namespace

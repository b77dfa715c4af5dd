// A re-plan that keeps the plans of courses whose inputs did not change
// gives exactly what a re-plan planning every course anew gives, whatever
// was edited between two re-plans: each edit touches one thing a kept
// course's plan depends on. Both worlds are built and planned alike; only
// the second forgets the kept plans before its last re-plan.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/Scripts.h"
#include "app/scheduler/SchedulerData.h"
#include "tests/app/harness/Harness.h"
#include "tests/app/scheduler/ReplanAccounts.h"

namespace {
namespace KeptPlansTestLocal {

using namespace tovarin::rt;
using replanaccounts::Exact;
using replanaccounts::N;

ZVRValue Find(int object, int n) { return Call(g_Func_instance_find, {N(object), N(n)}); }
// Course c in the sidebar's order (a third of them, 0, 3 and 6, planned by hand).
ZVRValue Course(int c) { return Element(Element(InstanceVariable(Find(kObjectSidebar, 0), "list"), c), 2); }

// Row r of course c with column `column` set, stored back as the course editor does.
void StoreColumn(int c, int r, int column, double value) {
    ZVRValue content = InstanceVariable(Course(c), "course_content");
    ZVRValue row = Element(content, r);
    SetElement(row, column, N(value));
    SetElement(content, r, row);
    SetInstanceVariable(Course(c), "course_content", content);
}

std::string Plan() {
    std::ostringstream out;
    const ZVRValue controller = Find(kObjectPersistent, 0);
    out << "left " << Exact(InstanceVariable(controller, "time_left_in_schedule")) << "\n";
    const ZVRValue events = Find(kObjectPersistentEvents, 0);
    for (const char* name : {"minutes_free", "minutes_school_work", "minutes_accelerate_multiple"})
        out << name << " " << Exact(InstanceVariable(events, name)) << "\n";
    for (int c = 0; c < replanaccounts::kTypical.courses; ++c) {
        out << "course " << c << "\n";
        for (const char* name :
             {"course_ai_dates", "course_dates_was_due", "course_ai_percents", "course_ai_percents_day",
              "course_ai_percents_time", "start_times", "end_times", "course_content", "scheduling_error"})
            out << name << " " << Exact(InstanceVariable(Course(c), name)) << "\n";
    }
    return out.str();
}

using replanaccounts::Replan;

// Every course's plan arrays emptied: a re-plan then writes each of their
// rows anew, none left from the re-plan before.
void EmptyPlanArrays() {
    for (int c = 0; c < replanaccounts::kTypical.courses; ++c)
        for (const char* name : {"course_ai_dates", "course_dates_was_due", "course_ai_percents",
                                 "course_ai_percents_day", "course_ai_percents_time"})
            SetInstanceVariable(Course(c), name, Array({}));
}

// The typical account planned twice (the second time keeping plans), edited,
// and planned again: with the kept plans, or with them forgotten first (and,
// with `empty`, the plan arrays emptied too).
std::string PlanAfter(const std::function<void()>& edit, bool forget, bool empty = false) {
    std::string plan;
    std::filesystem::current_path(TOVARIN_BUILD_DIR);
    Harness_Run(replanaccounts::kFixture, [&](const HarnessFrames& frames) {
        replanaccounts::PlanTypicalTwice(frames);
        edit();
        if (forget) tovarin::scheduler::ForgetKeptPlans();
        if (empty) EmptyPlanArrays();
        Replan();
        plan = Plan();
    });
    return plan;
}

using replanaccounts::Edit;

class KeptPlans : public testing::TestWithParam<Edit> {};

void ExpectSamePlans(const std::string& kept, const std::string& anew) {
    ASSERT_NE(kept.find("course 7\n"), std::string::npos);
    std::istringstream a(kept), b(anew);
    std::string lineKept, lineAnew, where;
    while (std::getline(a, lineKept) && std::getline(b, lineAnew)) {
        if (lineKept.rfind("course ", 0) == 0) where = lineKept;
        ASSERT_EQ(lineKept, lineAnew) << "in " << where;
    }
    EXPECT_EQ(kept.size(), anew.size());
}

TEST_P(KeptPlans, AReplanAfterAnEditEqualsOneThatPlansEveryCourseAnew) {
    ExpectSamePlans(PlanAfter(GetParam().apply, false), PlanAfter(GetParam().apply, true));
}

// The distribution leaves the rows the catch-up pass wrote at the re-plan
// before as they are, and the catch-up pass does not write a row that
// already holds its numbers: whatever changed, the arrays must end as a
// re-plan that writes every row of them anew leaves them.
class CaughtUpRows : public testing::TestWithParam<Edit> {};

TEST_P(CaughtUpRows, AReplanAfterAnEditEqualsOneThatWritesEveryRowAnew) {
    ExpectSamePlans(PlanAfter(GetParam().apply, false), PlanAfter(GetParam().apply, true, true));
}

// Row r of course c marked done: every task of its progress ticked.
void Finish(int c, int r) {
    const ZVRValue progress = Call(g_Func_ds_list_create, {});
    Call(g_Func_ds_list_add, {progress, ZVRValue::Bool(true), ZVRValue::Bool(true)});
    const ZVRValue text = Call(g_Func_ds_list_write, {progress});
    Call(g_Func_ds_list_destroy, {progress});
    ZVRValue content = InstanceVariable(Course(c), "course_content");
    ZVRValue row = Element(content, r);
    SetElement(row, 5, text);
    SetElement(content, r, row);
    SetInstanceVariable(Course(c), "course_content", content);
}

// Element i of row r of one of course c's plan arrays, written in place.
void WriteInPlace(int c, const char* name, int r, int i, double value) {
    ZVRValue row = Element(InstanceVariable(Course(c), name), r);
    SetElement(row, i, N(value));
}

// Courses 1, 2, 4, 5 and 7 are planned automatically; each is planned after
// the ones before it in the sidebar took their minutes from the days.
INSTANTIATE_TEST_SUITE_P(
    Edits, KeptPlans,
    testing::Values(Edit{"NothingChanged", [] {}},
                    // The first automatic course: every later course's time left follows.
                    Edit{"AnEarlierCoursesEstimate", [] { StoreColumn(1, 5, 2, 61); }},
                    Edit{"AnEstimateWrittenInPlace",
                         [] {
                             // The row itself, not stored back into the course's rows.
                             ZVRValue row = Element(InstanceVariable(Course(2), "course_content"), 0);
                             SetElement(row, 2, N(95));
                         }},
                    Edit{"ADueDate", [] { StoreColumn(4, 10, 3, Number(Global("today")) + 20); }},
                    Edit{"ACompletionDate", [] { StoreColumn(4, 3, 6, Number(Global("today")) - 5); }},
                    Edit{"ARowAdded",
                         [] {
                             ZVRValue content = InstanceVariable(Course(7), "course_content");
                             SetElement(content, Length(content), Element(content, 0));
                             SetInstanceVariable(Course(7), "course_content", content);
                         }},
                    Edit{"TheCoursesStart",
                         [] { SetInstanceVariable(Course(5), "course_start", N(Number(Global("today")) - 10)); }},
                    Edit{"TheCoursesEnd",
                         [] { SetInstanceVariable(Course(7), "course_end", N(Number(Global("today")) + 30)); }},
                    Edit{"AnEventOnItsDays",
                         [] {
                             const double today = Number(Global("today"));
                             const ZVRValue events = Find(kObjectPersistentEvents, 0);
                             ZVRValue rows = InstanceVariable(events, "calendar_event");
                             SetElement(rows, Length(rows),
                                        Array({N(today + 2), N(today + 4), N(560), N(700), Text("event"), Text(""),
                                               Global("impactful_id"), N(0), N(0)}));
                             SetInstanceVariable(events, "calendar_event", rows);
                         }},
                    Edit{"TheSchoolDaysEnd", [] { SetGlobal("school_end_time_default", N(900)); }},
                    Edit{"ADayListWrittenInPlace",
                         [] {
                             const ZVRValue list = Element(InstanceVariable(Course(2), "time_free_array"), 35);
                             Call(g_Func_ds_list_set, {list, N(1), N(700)});
                         }},
                    Edit{"AWeightWrittenInPlace",
                         [] {
                             ZVRValue weights = InstanceVariable(Course(4), "time_free_array_skew");
                             SetElement(weights, 40, N(3));
                         }},
                    Edit{"TheCourseLosesItsOwnDays", [] { SetInstanceVariable(Course(5), "time_free_array", N(0)); }},
                    Edit{"TheFirstDay",
                         [] {
                             const ZVRValue events = Find(kObjectPersistentEvents, 0);
                             SetInstanceVariable(events, "earliest_course_date",
                                                 N(Number(InstanceVariable(events, "earliest_course_date")) + 1));
                         }}),
    [](const auto& info) { return std::string(info.param.name); });

// The clock times of a course follow from its pieces, its own day lists and
// the cursors the courses before it in the sidebar left on its days; the
// rows and arrays they are written into may be changed by others.
INSTANTIATE_TEST_SUITE_P(
    ClockTimes, KeptPlans,
    testing::Values(Edit{"TheSidebarOrder",
                         [] {
                             // Two automatic courses swapped: the same pieces, laid out in the other order.
                             const ZVRValue selector = Find(kObjectSidebar, 0);
                             ZVRValue list = InstanceVariable(selector, "list");
                             const ZVRValue fourth = Element(list, 4);
                             SetElement(list, 4, Element(list, 5));
                             SetElement(list, 5, fourth);
                             SetInstanceVariable(selector, "list", list);
                         }},
                    Edit{"ARowsTimesWrittenInPlace",
                         [] {
                             ZVRValue row = Element(InstanceVariable(Course(4), "course_content"), 7);
                             SetElement(row, 12, N(3));
                         }},
                    Edit{"ARowsTimesStored", [] { StoreColumn(5, 2, 13, 1000); }},
                    Edit{"TheStartTimesReplaced",
                         [] {
                             SetInstanceVariable(Course(4), "start_times", Array({N(1), N(2)}));
                         }},
                    Edit{"ARowRemoved",
                         [] {
                             ZVRValue content = InstanceVariable(Course(1), "course_content");
                             ZVRValue shorter = Array({});
                             for (int r = 1; r < Length(content); ++r) SetElement(shorter, r - 1, Element(content, r));
                             SetInstanceVariable(Course(1), "course_content", shorter);
                         }},
                    Edit{"AManualCoursesEstimate", [] { StoreColumn(0, 4, 2, 300); }},
                    Edit{"TheCatchingUpDays",
                         [] { SetInstanceVariable(Course(2), "days_to_get_back_on_track", N(5)); }},
                    Edit{"TheLastDay",
                         [] {
                             const ZVRValue events = Find(kObjectPersistentEvents, 0);
                             SetInstanceVariable(events, "latest_course_date",
                                                 N(Number(InstanceVariable(events, "latest_course_date")) - 60));
                         }},
                    Edit{"TheSchoolDayShifted",
                         [] {
                             // The same free minutes each day, later in the day: the same pieces, other times.
                             SetGlobal("school_start_time_default",
                                       N(Number(Global("school_start_time_default")) + 45));
                             SetGlobal("school_end_time_default", N(Number(Global("school_end_time_default")) + 45));
                         }},
                    Edit{"ASharedDayListWrittenInPlace",
                         [] {
                             const ZVRValue events = Find(kObjectPersistentEvents, 0);
                             const ZVRValue list = Element(InstanceVariable(events, "time_free_array"), 12);
                             Call(g_Func_ds_list_set, {list, N(0), N(600)});
                         }}),
    [](const auto& info) { return std::string(info.param.name); });

// Courses 1, 5 and 7 are planned automatically and catch up over a window
// of 3 days: their first rows are behind and moved into the window.
INSTANTIATE_TEST_SUITE_P(
    Edits, CaughtUpRows,
    testing::Values(Edit{"NothingChanged", [] {}},
                    // Different numbers for the rows the window held, and more rows in it.
                    Edit{"TheWindowWidened", [] { SetInstanceVariable(Course(1), "days_to_get_back_on_track", N(5)); }},
                    // No row is moved: each gets the distribution's numbers back.
                    Edit{"NoWindow", [] { SetInstanceVariable(Course(5), "days_to_get_back_on_track", N(0)); }},
                    Edit{"ARowBehindDone", [] { Finish(7, 0); }},
                    Edit{"TheDayMovedOn", [] { SetGlobal("today", N(Number(Global("today")) + 1)); }},
                    Edit{"AnEstimateBehind", [] { StoreColumn(1, 2, 2, 90); }},
                    Edit{"ADueDateBehind", [] { StoreColumn(5, 1, 3, Number(Global("today")) + 10); }},
                    // A row the window holds, and a row it does not, changed by a script.
                    Edit{"AMovedRowWrittenInPlace", [] { WriteInPlace(1, "course_ai_percents", 0, 0, 0.25); }},
                    Edit{"ALaterRowWrittenInPlace", [] { WriteInPlace(1, "course_ai_percents_time", 20, 0, 1); }},
                    Edit{"AnArrayOfRowsReplaced",
                         [] { SetInstanceVariable(Course(7), "course_ai_percents_day", Array({})); }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace KeptPlansTestLocal
}  // namespace

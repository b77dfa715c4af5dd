// A re-plan takes over the entries of the catch-up list it replaces that it
// makes again: whatever changed between two re-plans, the list it leaves
// must hold what a re-plan that found no list to take from leaves, entry by
// entry. Both worlds are built and planned alike; the second empties the
// list before its last re-plan, so that nothing can be taken over.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/Scripts.h"
#include "app/scheduler/SchedulerData.h"
#include "tests/app/harness/Harness.h"
#include "tests/app/scheduler/ReplanAccounts.h"

namespace {

using namespace tovarin::rt;
using replanaccounts::Exact;
using replanaccounts::N;

constexpr const char* kList = "list_of_tasks_to_get_back_on_track";

ZVRValue Controller() { return Call(g_Func_instance_find, {N(kObjectPersistent), N(0)}); }
ZVRValue Course(int c) {
    const ZVRValue selector = Call(g_Func_instance_find, {N(kObjectSidebar), N(0)});
    return Element(Element(InstanceVariable(selector, "list"), c), 2);
}

// Row r of course c with column `column` set, stored back as the course editor does.
void StoreColumn(int c, int r, int column, const ZVRValue& value) {
    ZVRValue content = InstanceVariable(Course(c), "course_content");
    ZVRValue row = Element(content, r);
    SetElement(row, column, value);
    SetElement(content, r, row);
    SetInstanceVariable(Course(c), "course_content", content);
}

// Row r of course c marked done: every task of its progress ticked.
void Finish(int c, int r) {
    const ZVRValue progress = Call(g_Func_ds_list_create, {});
    Call(g_Func_ds_list_add, {progress, ZVRValue::Bool(true), ZVRValue::Bool(true)});
    const ZVRValue text = Call(g_Func_ds_list_write, {progress});
    Call(g_Func_ds_list_destroy, {progress});
    StoreColumn(c, r, 5, text);
}

using replanaccounts::Replan;

std::string ListAfter(const std::function<void()>& edit, bool empty) {
    std::string list;
    std::filesystem::current_path(TOVARIN_BUILD_DIR);
    Harness_Run(replanaccounts::kFixture, [&](const HarnessFrames& frames) {
        replanaccounts::PlanTypicalTwice(frames);
        edit();
        if (empty) SetInstanceVariable(Controller(), kList, Array({}));
        Replan();
        list = Exact(InstanceVariable(Controller(), kList));
    });
    return list;
}

using replanaccounts::Edit;

class CatchUpList : public testing::TestWithParam<Edit> {};

TEST_P(CatchUpList, EqualsTheListOfAReplanThatTookNothingOver) {
    const std::string taken = ListAfter(GetParam().apply, false);
    const std::string anew = ListAfter(GetParam().apply, true);
    // The typical account has rows behind in several courses.
    ASSERT_GT(taken.size(), 100u);
    EXPECT_EQ(taken, anew);
}

// Courses 1, 3, 5 and 7 allow a catch-up window; all report rows behind.
INSTANTIATE_TEST_SUITE_P(
    Edits, CatchUpList,
    testing::Values(Edit{"NothingChanged", [] {}},
                    // The first entries of a course are no longer behind:
                    // every later entry of the course moves up.
                    Edit{"TheFirstRowsDone",
                         [] {
                             Finish(1, 0);
                             Finish(1, 1);
                         }},
                    Edit{"ARowInTheMiddleDone", [] { Finish(2, 4); }},
                    // Every entry of the course names another row.
                    Edit{"ARowAddedFirst",
                         [] {
                             const ZVRValue content = InstanceVariable(Course(4), "course_content");
                             ZVRValue longer = Array({Element(content, 0)});
                             for (int r = 0; r < Length(content); ++r) SetElement(longer, r + 1, Element(content, r));
                             SetInstanceVariable(Course(4), "course_content", longer);
                         }},
                    Edit{"ACourseWithoutRowsBehind",
                         [] {
                             const double later = Number(Global("today")) + 5;
                             for (int r = 0; r < 30; ++r) StoreColumn(0, r, 3, N(later));
                         }},
                    Edit{"TheSidebarReordered",
                         [] {
                             const ZVRValue selector = Call(g_Func_instance_find, {N(kObjectSidebar), N(0)});
                             ZVRValue list = InstanceVariable(selector, "list");
                             const ZVRValue first = Element(list, 0), second = Element(list, 1);
                             SetElement(list, 0, second);
                             SetElement(list, 1, first);
                             SetInstanceVariable(selector, "list", list);
                         }},
                    // An entry of the old list written by a script: it no
                    // longer names what the pass makes.
                    Edit{"AnEntryRewritten",
                         [] {
                             ZVRValue list = InstanceVariable(Controller(), kList);
                             ZVRValue entry = Element(list, 2);
                             SetElement(entry, 1, N(29));
                         }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

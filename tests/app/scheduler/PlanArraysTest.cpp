// A re-plan that changes nothing keeps a course's plan arrays instead of
// making new ones; arrays another pass wrote into are compared as they are
// now, so the re-plan still writes the plan it computes.
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/Scripts.h"
#include "runtime/builtins/world/MiscFunctions.h"
#include "tests/app/harness/Harness.h"
#include "tests/app/scheduler/ReplanAccounts.h"

namespace {
namespace PlanArraysTestLocal {

using namespace tovarin::rt;
using replanaccounts::N;

const char* const kPlanArrays[] = {"course_ai_dates", "course_dates_was_due", "course_ai_percents",
                                   "course_ai_percents_day", "course_ai_percents_time"};

using replanaccounts::Replan;

ZVRValue CourseAt(int c) { return Call(g_Func_instance_find, {N(kObjectCourse), N(c)}); }

// An array's numbers, nested rows included, as text.
std::string Text(const ZVRValue& value) {
    if (KIND_OF(&value) != KIND_ARRAY) return std::to_string(Number(value, -1));
    std::string out = "[";
    for (int i = 0; i < Length(value); ++i) out += Text(Element(value, i)) + " ";
    return out + "]";
}

const void* Identity(const ZVRValue& array) { return KIND_OF(&array) == KIND_ARRAY ? array.pRefArray : nullptr; }

// Runs the body on the typical account after its first plan; every third
// course, from course 0, is planned by hand.
template <typename Body>
void OnPlannedAccount(Body body) {
    std::filesystem::current_path(TOVARIN_BUILD_DIR);
    Harness_Run(replanaccounts::kFixture, [&](const HarnessFrames& frames) {
        Call(g_Func_room_goto, {N(6)});
        frames(2);
        replanaccounts::Build(replanaccounts::kTypical);
        Replan();
        // The first plan's arrays are the variables' alone once the frame's garbage is gone.
        ZVRValue ignored;
        F_GCCollect(ignored, nullptr, nullptr, 0, nullptr);
        frames(1);
        body();
    });
}

TEST(PlanArrays, AnUnchangedReplanKeepsTheArrays) {
    OnPlannedAccount([] {
        // A course planned automatically and one planned by hand, both
        // left as they are by the catching-up pass.
        for (int c : {1, 3}) {
            SCOPED_TRACE(c);
            const ZVRValue course = CourseAt(c);
            std::vector<const void*> before;
            for (const char* name : kPlanArrays) before.push_back(Identity(InstanceVariable(course, name)));
            Replan();
            for (size_t i = 0; i < std::size(kPlanArrays); ++i) {
                SCOPED_TRACE(kPlanArrays[i]);
                EXPECT_NE(before[i], nullptr);
                EXPECT_EQ(Identity(InstanceVariable(course, kPlanArrays[i])), before[i]);
            }
        }
    });
}

TEST(PlanArrays, ArraysWrittenInPlaceAreRestoredByTheNextReplan) {
    OnPlannedAccount([] {
        for (int c : {0, 1}) {
            SCOPED_TRACE(c);
            const ZVRValue course = CourseAt(c);
            std::vector<std::string> planned;
            for (const char* name : kPlanArrays) planned.push_back(Text(InstanceVariable(course, name)));
            // Another pass writes into the kept arrays: a row's day, a piece's minutes, a whole row.
            ZVRValue dates = InstanceVariable(course, "course_ai_dates");
            SetElement(dates, 1, N(-7));
            ZVRValue times = InstanceVariable(course, "course_ai_percents_time");
            ZVRValue row = Element(times, 2);
            SetElement(row, 0, N(-7));
            ZVRValue days = InstanceVariable(course, "course_ai_percents_day");
            SetElement(days, 3, Array({N(-7), N(-8)}));
            Replan();
            for (size_t i = 0; i < std::size(kPlanArrays); ++i)
                EXPECT_EQ(Text(InstanceVariable(course, kPlanArrays[i])), planned[i]) << kPlanArrays[i];
        }
    });
}

}  // namespace PlanArraysTestLocal
}  // namespace

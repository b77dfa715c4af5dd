// The application's own look-ups of instances by object (the count, the
// n-th instance, the first one, every one) answer exactly what the
// instance_number and instance_find built-ins answer: the same kind and the
// same words, for objects with no instance, one or many, positions out of
// range, the whole room, and while instances made or destroyed in the same
// step are still on their way into or out of the object lists.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "runtime/world/Object.h"
#include "tests/app/core/scripts/ScriptCalls.h"
#include "tests/app/harness/Harness.h"

namespace {

using tovarin::rt::Num;

constexpr int kAllInstances = -3;

// Every object of the game and the whole room, each position from before
// the first to past the last instance.
void ExpectSameAnswers(const std::string& when) {
    std::vector<int> targets{kAllInstances};
    for (int object = 0; object < g_ObjectNumber; ++object) targets.push_back(object);
    for (const int target : targets) {
        SCOPED_TRACE(when + ", target " + std::to_string(target));
        const double count = tovarin::rt::Number(apptest::Builtin("instance_number", {Num(target)}));
        ASSERT_EQ(tovarin::rt::InstanceCount(target), count);
        for (int n = -1; n <= int(count) + 1; ++n) {
            const ZVRValue expected = apptest::Builtin("instance_find", {Num(target), Num(n)});
            const ZVRValue found = tovarin::rt::FindInstance(target, n);
            EXPECT_EQ(found.kind, expected.kind) << "position " << n;
            EXPECT_EQ(found.flags, expected.flags) << "position " << n;
            EXPECT_EQ(found.v64, expected.v64) << "position " << n;
        }
        if (target < 0) continue;
        CInstance* first = tovarin::rt::FirstInstance(target);
        EXPECT_EQ(first, tovarin::rt::InstanceOf(apptest::Builtin("instance_find", {Num(target), Num(0)})));
        std::vector<int64_t> visited;
        tovarin::rt::ForEachInstance(target, [&](const ZVRValue& instance) { visited.push_back(instance.v64); });
        ASSERT_EQ(visited.size(), size_t(count));
        for (int n = 0; n < int(count); ++n)
            EXPECT_EQ(visited[size_t(n)], apptest::Builtin("instance_find", {Num(target), Num(n)}).v64);
    }
}

TEST(InstanceLookup, AnswersAsTheBuiltinsDo) {
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        ExpectSameAnswers("at the start");
        // Three courses made and one of them destroyed in this step: the
        // made ones wait in the step's list of changed instances.
        std::vector<ZVRValue> made;
        for (int i = 0; i < 3; ++i)
            made.push_back(apptest::Builtin("instance_create_layer",
                                            {Num(0), Num(0), tovarin::rt::Text("la_9"), Num(kObjectCourse)}));
        ASSERT_EQ(tovarin::rt::Number(apptest::Builtin("instance_number", {Num(kObjectCourse)})), 3);
        ExpectSameAnswers("with courses made this step");
        apptest::Builtin("instance_destroy", {made[1]});
        ExpectSameAnswers("with a course destroyed this step");
        frames(1);
        ExpectSameAnswers("a frame later");
        apptest::Builtin("instance_deactivate_object", {Num(kObjectCourse)});
        ExpectSameAnswers("with the courses deactivated");
    });
}

// The first instance of an object follows every change of the world that
// decides it, even right after a look-up of the same object (or another one
// in between) answered from what the look-ups keep: none yet, one made, a
// second made before it in the object's order, that one destroyed, the
// rest deactivated.
TEST(InstanceLookup, TheFirstInstanceFollowsEachChangeOfTheWorld) {
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        const auto make = [] {
            return tovarin::rt::InstanceOf(apptest::Builtin(
                "instance_create_layer", {Num(0), Num(0), tovarin::rt::Text("la_9"), Num(kObjectCourse)}));
        };
        ASSERT_EQ(tovarin::rt::FirstInstance(kObjectCourse), nullptr) << "no course at the start";
        CInstance* first = make();
        ASSERT_NE(first, nullptr);
        CInstance* second = nullptr;
        struct Step {
            const char* what;
            std::function<void()> change;
            std::function<CInstance*()> expected;
        };
        // The newest instance of an object comes first.
        const Step steps[] = {
            {"one made", [] {}, [&] { return first; }},
            {"a second made", [&] { second = make(); }, [&] { return second; }},
            {"a frame later", [&] { frames(1); }, [&] { return second; }},
            {"the second destroyed", [&] { apptest::Builtin("instance_destroy", {tovarin::rt::Me(second)}); },
             [&] { return first; }},
            {"a frame after that", [&] { frames(1); }, [&] { return first; }},
            {"the courses deactivated", [] { apptest::Builtin("instance_deactivate_object", {Num(kObjectCourse)}); },
             [] { return static_cast<CInstance*>(nullptr); }},
        };
        for (const Step& step : steps) {
            SCOPED_TRACE(step.what);
            // Asked before the change, and another object asked in between:
            // a kept answer from before must not be given after it.
            (void)tovarin::rt::FirstInstance(kObjectCourse);
            (void)tovarin::rt::FirstInstance(kObjectPersistent);
            (void)tovarin::rt::FirstInstance(kObjectCourse);
            step.change();
            EXPECT_EQ(tovarin::rt::FirstInstance(kObjectCourse), step.expected());
            EXPECT_EQ(tovarin::rt::FirstInstance(kObjectCourse),
                      tovarin::rt::InstanceOf(apptest::Builtin("instance_find", {Num(kObjectCourse), Num(0)})));
        }
    });
}

}  // namespace

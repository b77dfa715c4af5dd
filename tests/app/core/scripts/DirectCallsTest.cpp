// The answers the widgets take straight from the routines under
// surface_exists, surface_get_width, surface_get_height and instance_exists
// are the built-ins' own, for each kind of value a caller may hold and after
// each change of what is asked about (a surface resized, freed, another made
// in its place; an instance made, destroyed, deactivated), and a built-in
// replaced in the function table is the one that answers.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/DirectCalls.h"
#include "runtime/world/Instance.h"
#include "tests/app/core/scripts/ScriptCalls.h"
#include "tests/app/harness/Harness.h"

namespace {

using tovarin::rt::Num;
using tovarin::rt::Number;
using tovarin::rt::Truthy;

struct Change {
    const char* what;
    std::function<void()> make;
};

void ExpectSurfaceAnswers(const std::vector<ZVRValue>& values) {
    for (size_t i = 0; i < values.size(); ++i) {
        SCOPED_TRACE("value " + std::to_string(i));
        const ZVRValue& v = values[i];
        EXPECT_EQ(tovarin::rt::SurfaceExists(v), Truthy(apptest::Builtin("surface_exists", {v})));
        EXPECT_EQ(tovarin::rt::SurfaceWidth(v), Number(apptest::Builtin("surface_get_width", {v})));
        EXPECT_EQ(tovarin::rt::SurfaceHeight(v), Number(apptest::Builtin("surface_get_height", {v})));
    }
}

TEST(DirectCalls, TheSurfaceAnswersFollowEachChangeOfTheSurface) {
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        ZVRValue surface = apptest::Builtin("surface_create", {Num(12), Num(7)});
        ASSERT_TRUE(tovarin::rt::SurfaceExists(surface));
        ASSERT_EQ(tovarin::rt::SurfaceWidth(surface), 12);
        ZVRValue later = Num(-1);
        const Change changes[] = {
            {"made", [] {}},
            {"resized",
             [&] {
                 apptest::Builtin("surface_resize", {surface, Num(30), Num(4)});
             }},
            {"a frame later", [&] { frames(1); }},
            {"freed", [&] { apptest::Builtin("surface_free", {surface}); }},
            {"another made, which may take its id",
             [&] {
                 later = apptest::Builtin("surface_create", {Num(5), Num(9)});
             }},
            {"that one freed too", [&] { apptest::Builtin("surface_free", {later}); }},
        };
        for (const Change& change : changes) {
            SCOPED_TRACE(change.what);
            change.make();
            // The reference, its id as a plain number, the window's own
            // surface (whose size is the window's) and no surface.
            ExpectSurfaceAnswers(
                {surface, Num(surface.v32), later, tovarin::rt::BuiltinVariable("application_surface"), Num(-1)});
        }
        // Values only the existence test reads without an error: nothing, a
        // text, a fraction, a reference of another kind.
        for (const ZVRValue& v : {ZVRValue{}, tovarin::rt::Text("1"), Num(1.5),
                                  apptest::Builtin("instance_find", {Num(kObjectPersistent), Num(0)})})
            EXPECT_EQ(tovarin::rt::SurfaceExists(v), Truthy(apptest::Builtin("surface_exists", {v})));
    });
}

TEST(DirectCalls, TheInstanceAnswerFollowsEachChangeOfTheWorld) {
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        CInstance* persistent = tovarin::rt::FirstInstance(kObjectPersistent);
        ASSERT_NE(persistent, nullptr);
        ZVRValue course;
        const Change changes[] = {
            {"no course", [] {}},
            {"a course made",
             [&] {
                 course = apptest::Builtin("instance_create_layer",
                                           {Num(0), Num(0), tovarin::rt::Text("la_9"), Num(kObjectCourse)});
             }},
            {"a frame later", [&] { frames(1); }},
            {"the courses deactivated", [] { apptest::Builtin("instance_deactivate_object", {Num(kObjectCourse)}); }},
            {"activated again", [] { apptest::Builtin("instance_activate_object", {Num(kObjectCourse)}); }},
            {"the course destroyed", [&] { apptest::Builtin("instance_destroy", {course}); }},
            {"a frame after that", [&] { frames(1); }},
        };
        for (const Change& change : changes) {
            SCOPED_TRACE(change.what);
            change.make();
            // An object by index (as a number and as a 32-bit integer), the
            // instance by reference and by id, self and other (which name the
            // asker), all, a fraction, and values that name nothing.
            ZVRValue asInt;
            asInt.v64 = 0;
            asInt.v32 = kObjectCourse;
            asInt.flags = 0;
            asInt.kind = KIND_INT32;
            const std::vector<ZVRValue> values = {
                Num(kObjectCourse), asInt,   course,    Num(Number(course)), Num(-1), Num(-2), Num(-3),
                Num(20.5),          Num(-4), ZVRValue{}};
            for (CInstance* asker : {static_cast<CInstance*>(nullptr), persistent}) {
                for (size_t i = 0; i < values.size(); ++i) {
                    SCOPED_TRACE("value " + std::to_string(i) + (asker ? ", asked by an instance" : ", no asker"));
                    EXPECT_EQ(tovarin::rt::InstanceExists(values[i], asker),
                              Truthy(tovarin::rt::Call(g_Func_instance_exists, {values[i]}, asker)));
                    if (!asker) {
                        EXPECT_EQ(tovarin::rt::InstanceExists(values[i]),
                                  Truthy(apptest::Builtin("instance_exists", {values[i]})));
                    }
                }
            }
        }
    });
}

// A built-in replaced after the application bound it answers in its place:
// the straight answer is only taken while the table holds the routine it
// stands for.
TEST(DirectCalls, AReplacedBuiltinIsTheOneThatAnswers) {
    Harness_Run("{}", [&](const HarnessFrames&) {
        const ZVRValue surface = apptest::Builtin("surface_create", {Num(8), Num(3)});
        const ZVRValue persistent = apptest::Builtin("instance_find", {Num(kObjectPersistent), Num(0)});
        struct Asked {
            const char* builtin;
            std::function<void()> ask;
        };
        const Asked asked[] = {
            {"surface_exists", [&] { (void)tovarin::rt::SurfaceExists(surface); }},
            {"surface_get_width", [&] { (void)tovarin::rt::SurfaceWidth(surface); }},
            {"surface_get_height", [&] { (void)tovarin::rt::SurfaceHeight(surface); }},
            {"instance_exists", [&] { (void)tovarin::rt::InstanceExists(persistent); }},
            {"instance_exists", [&] { (void)tovarin::rt::InstanceExists(Num(kObjectPersistent)); }},
        };
        for (const Asked& a : asked) {
            SCOPED_TRACE(a.builtin);
            {
                const apptest::BuiltinSpy spy(a.builtin);
                a.ask();
                EXPECT_EQ(spy.Calls().size(), 1u) << "the replacement was not asked";
            }
            // Put back, the straight answer is the built-in's again.
            EXPECT_TRUE(tovarin::rt::SurfaceExists(surface));
            EXPECT_EQ(tovarin::rt::SurfaceWidth(surface), 8);
            EXPECT_TRUE(tovarin::rt::InstanceExists(persistent));
        }
        apptest::Builtin("surface_free", {surface});
    });
}

// The running instance's value is its id as the built-in variable gives it,
// for an instance, a struct and no instance.
TEST(DirectCalls, TheRunningInstanceIsItsIdAsTheBuiltinGivesIt) {
    Harness_Run("{}", [&](const HarnessFrames&) {
        CInstance* course = tovarin::rt::InstanceOf(
            apptest::Builtin("instance_create_layer", {Num(0), Num(0), tovarin::rt::Text("la_9"), Num(kObjectCourse)}));
        ASSERT_NE(course, nullptr);
        const ZVRValue structValue = apptest::Builtin("json_parse", {tovarin::rt::Text("{\"a\":1}")});
        ASSERT_EQ(KIND_OF(&structValue), KIND_STRUCT);
        auto* asStruct = reinterpret_cast<CInstance*>(structValue.pObj);
        const auto expectSame = [](CInstance* self) {
            const ZVRValue me = tovarin::rt::Me(self), byText = tovarin::rt::BuiltinVariable("id", self);
            EXPECT_EQ(me.kind, byText.kind);
            EXPECT_EQ(me.v64, byText.v64);
        };
        expectSame(course);
        expectSame(tovarin::rt::FirstInstance(kObjectPersistent));
        expectSame(asStruct);
        expectSame(nullptr);
    });
}

}  // namespace

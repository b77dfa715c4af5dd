// The time-source built-ins: registration, results by id, the debug-console
// messages, validation errors and argument counts.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/values/Array.h"
#include "runtime/run/time/TimeSource.h"
#include "runtime/run/time/TimeSourceFunctions.h"
#include "tests/runtime/run/timesources/TimeSourceFixture.h"

using namespace tstest;

namespace {

// Exercises the time-source built-ins as a script would reach them, by name through Call and
// ErrorOf, and compares results, console text and raised errors. Two kinds of failure are kept
// apart: an unknown id or a refused operation writes a console line and returns, while bad
// arguments raise an error. The fixture gives each of its tests fresh roots, so ids 0 to 2 belong
// to the built-in sources and the first created id is 3. The order of this table matters, because
// the registration test expects consecutive function indices in the same order.
const char* const kNames[] = {"time_source_create",
                              "time_source_destroy",
                              "time_source_start",
                              "time_source_stop",
                              "time_source_pause",
                              "time_source_resume",
                              "time_source_reset",
                              "time_source_reconfigure",
                              "time_source_get_period",
                              "time_source_get_reps_completed",
                              "time_source_get_reps_remaining",
                              "time_source_get_units",
                              "time_source_get_time_remaining",
                              "time_source_get_state",
                              "time_source_get_parent",
                              "time_source_get_children",
                              "time_source_exists",
                              "time_seconds_to_bpm",
                              "time_bpm_to_seconds",
                              "call_later",
                              "call_cancel"};

// This test uses no fixture, since the functions are registered once by the global environment and
// no time source is touched.
TEST(TimeFunctions, RegisteredInOrderWithTheirCounts) {
    int first = -1;
    ASSERT_TRUE(Code_Function_Find(kNames[0], &first));
    for (int i = 0; i < 21; ++i) {
        int id = -1;
        ASSERT_TRUE(Code_Function_Find(kNames[i], &id)) << kNames[i];
        // Only the offset from the first name is fixed. The first index itself depends on what was
        // registered before.
        EXPECT_EQ(id, first + i) << kNames[i];
        // Entries 0, 1, 7 and 19 are create, destroy, reconfigure and call_later. They have
        // optional arguments and are registered with -1, while the others take exactly one.
        const bool any = i == 0 || i == 1 || i == 7 || i == 19;
        EXPECT_EQ(the_functions[id].f_argnumb, any ? -1 : 1) << kNames[i];
    }
}

// Supplies the four required arguments and appends `more`, which must follow the built-in's order:
// argument array, repetitions, expiry type. The callback is the recording built-in's index. The
// result is -1 when the creation was refused for an unknown parent.
int32_t Create(int32_t parent, double period, int units, std::vector<RValue> more = {}) {
    std::vector<RValue> args = {Num(parent), Num(period), Num(units), Index()};
    args.insert(args.end(), more.begin(), more.end());
    RValue r = Call("time_source_create", args);
    return IdOf(r);
}

TEST_F(TimeSourceTest, CreateReturnsAReferenceAndStartsNothing) {
    // The parent is given as a reference here, while the other tests pass plain numbers; both
    // forms are accepted. Unit 1 counts frames and unit 0 seconds.
    RValue r = Call("time_source_create", {Ref(REF_TIME_SOURCE, 1), Num(3), Num(1), Index()});
    const int32_t id = IdOf(r);
    EXPECT_EQ(id, 3);
    EXPECT_EQ(TimeSource_GetState(id), eTimeSourceState_Initial);
    EXPECT_EQ(TimeSource_GetRepsRemaining(id), 1);  // default repetitions
    EXPECT_EQ(Output(), "");
    // A reference of another kind, undefined or a struct is a type error.
    EXPECT_NE(ErrorOf("time_source_start", {Ref(0x01000005u, id)}), "");
    EXPECT_NE(ErrorOf("time_source_start", {Undefined()}), "");
    // The returned reference itself is passed back in. Nothing was counted before this start, so a
    // period of 3 fires once in the three frames that follow, and the single default repetition
    // ends it.
    RValue start = Call("time_source_start", {r});
    TimeSourceTest::Frames(3);
    EXPECT_EQ(g_calls.size(), 1u);
    FREE_RValue(&start);
}

TEST_F(TimeSourceTest, UnknownIdsWriteTheIndexErrorAndGiveNeutralResults) {
    // Creating and destroying a source yields an id that was once valid, which must be treated
    // just like one that never existed.
    const int32_t gone = Create(1, 1, 1);
    TimeSource_Destroy(gone);
    ClearOutput();
    RValue r = Call("time_source_create", {Num(gone), Num(1), Num(1), Index()});
    // A refused creation still returns a time-source reference, with -1 as its id, and not
    // undefined.
    EXPECT_EQ(IdOf(r), -1);
    EXPECT_EQ(Output(), "Error: Index " + std::to_string(gone) + " does not correspond to an existing time source\n");

    for (const char* getter : {"time_source_get_period", "time_source_get_state", "time_source_get_parent",
                               "time_source_get_reps_completed", "time_source_get_units"}) {
        ClearOutput();
        RValue v = Call(getter, {Num(5)});
        // The getters report the problem on the console only. The result is undefined and nothing
        // is raised, so the calls need no try block.
        EXPECT_EQ(KIND_OF(&v), KIND_UNDEFINED) << getter;
        EXPECT_EQ(Output(), "Error: Index 5 does not correspond to an existing time source\n") << getter;
    }
    ClearOutput();
    RValue d = Call("time_source_destroy", {Num(5)});
    EXPECT_EQ(Output(), "Error: Index 5 does not correspond to an existing time source\n");
    // get_children leaves the result as the caller set it.
    int id = -1;
    Code_Function_Find("time_source_get_children", &id);
    // The result is preset to 42 and the routine is called directly, because Call would start from
    // an undefined result and could not show that the value was left alone.
    RValue kept = Num(42);
    RValue arg = Num(5);
    the_functions[id].f_routine(kept, nullptr, nullptr, 1, &arg);
    EXPECT_EQ(KIND_OF(&kept), KIND_NUMBER);
    EXPECT_EQ(kept.val, 42);
    FREE_RValue(&d);
}

TEST_F(TimeSourceTest, OperationsRefusedForBuiltInRoots) {
    struct Case {
        const char* name;
        int32_t id;
        const char* message;
    };
    // The message depends on both the operation and the root. Source 0 has no state, so starting,
    // pausing and resuming it are refused. Source 1 does have one, so only stop, reset and destroy
    // are refused for it. Id 2 is the call_later parent, which call_cancel recognises as built in.
    const Case cases[] = {
        {"time_source_destroy", 1, "Error: Cannot destroy a built-in time source\n"},
        {"time_source_destroy", 0, "Error: Cannot destroy a built-in time source\n"},
        {"time_source_pause", 0, "Error: Cannot change the state of a stateless built-in time source\n"},
        {"time_source_start", 0, "Error: Cannot change the state of a stateless built-in time source\n"},
        {"time_source_resume", 0, "Error: Cannot change the state of a stateless built-in time source\n"},
        {"time_source_stop", 1, "Error: Cannot stop a built-in time source\n"},
        {"time_source_reset", 1, "Error: Cannot reset a built-in time source\n"},
        {"call_cancel", 2, "Error: Cannot destroy a built-in time source\n"},
    };
    for (const Case& c : cases) {
        ClearOutput();
        RValue r = Call(c.name, {Num(c.id)});
        EXPECT_EQ(Output(), c.message) << c.name << " " << c.id;
        FREE_RValue(&r);
    }
    ClearOutput();
    RValue r = Call("time_source_reconfigure", {Num(0), Num(1), Num(1), Index()});
    // Reconfiguring a root is refused with the text used for a reset.
    EXPECT_EQ(Output(), "Error: Cannot reset a built-in time source\n");
    EXPECT_TRUE(TimeSource_Exists(0) && TimeSource_Exists(1));
    FREE_RValue(&r);
}

TEST_F(TimeSourceTest, GameSourceReadsAsStatefulRoot) {
    RValue state = Call("time_source_get_state", {Num(1)});
    EXPECT_EQ(REAL_RValue(&state), 1.0);
    RValue period = Call("time_source_get_period", {Num(1)});
    // A root has no period, so the getter gives undefined, but the id is known and the console
    // stays empty, unlike the case of an unknown id.
    EXPECT_EQ(KIND_OF(&period), KIND_UNDEFINED);
    RValue children = Call("time_source_get_children", {Num(1)});
    ASSERT_EQ(KIND_OF(&children), KIND_ARRAY);
    // A source without children gives an empty array, which still has to be released.
    EXPECT_EQ(children.pRefArray->m_length, 0);
    FREE_RValue(&children);
    EXPECT_EQ(Output(), "");
}

TEST_F(TimeSourceTest, ChildrenParentAndDestroyWithAndWithoutTheTreeFlag) {
    const int32_t parent = Create(1, 1, 1);
    const int32_t child = Create(parent, 1, 1);
    RValue children = Call("time_source_get_children", {Num(parent)});
    ASSERT_EQ(KIND_OF(&children), KIND_ARRAY);
    ASSERT_EQ(children.pRefArray->m_length, 1);
    // Children and parents come back as plain number ids, although creation returns a reference.
    EXPECT_EQ(KIND_OF(&children.pRefArray->m_items[0]), KIND_NUMBER);
    EXPECT_EQ(children.pRefArray->m_items[0].val, child);
    FREE_RValue(&children);
    RValue p = Call("time_source_get_parent", {Num(child)});
    EXPECT_EQ(KIND_OF(&p), KIND_NUMBER);
    EXPECT_EQ(p.val, parent);

    // Without the second argument a source that has children is refused, and neither the parent
    // nor the child changes.
    RValue r = Call("time_source_destroy", {Num(parent)});
    EXPECT_EQ(Output(), "Error: Cannot destroy the time source (index " + std::to_string(parent) +
                            ") until its children have been destroyed\n");
    EXPECT_TRUE(TimeSource_Exists(parent) && TimeSource_Exists(child));
    // A true second argument takes the whole subtree along, so both ids are gone after one call.
    r = Call("time_source_destroy", {Num(parent), Num(1)});
    EXPECT_FALSE(TimeSource_Exists(parent) || TimeSource_Exists(child));
    EXPECT_EQ(g_pGameTimeSource->GetNumChildren(), 0);

    // The tree flag on the game source empties it and keeps it.
    Create(1, 1, 1);
    Create(1, 2, 1);
    ClearOutput();
    // The same id without the flag is refused as built in. With the flag there is no message: the
    // two children go and the root stays.
    r = Call("time_source_destroy", {Num(1), Num(1)});
    EXPECT_EQ(Output(), "");
    EXPECT_EQ(g_pGameTimeSource->GetNumChildren(), 0);
    EXPECT_TRUE(TimeSource_Exists(1));
    // The count leaves out the built-in roots, so an emptied tree gives 0.
    EXPECT_EQ(CountTimeSources(), 0);
}

TEST_F(TimeSourceTest, CallLaterIdsAreNotRegistered) {
    RValue r = Call("call_later", {Num(1), Num(1), Index()});
    const int32_t later = IdOf(r);
    ASSERT_GE(later, 3);
    // The exists query answers false and writes nothing, which is why the console text checked
    // below holds only the one line from time_source_get_state.
    RValue exists = Call("time_source_exists", {r});
    EXPECT_EQ(KIND_OF(&exists), KIND_BOOL);
    EXPECT_EQ(exists.val, 0.0);
    RValue state = Call("time_source_get_state", {r});
    EXPECT_EQ(Output(), "Error: Index " + std::to_string(later) + " does not correspond to an existing time source\n");
    const int32_t user = Create(1, 1, 1);
    ClearOutput();
    // The separation works the other way too: call_cancel looks only among the call_later sources,
    // so a registered user source is unknown to it and survives.
    RValue c = Call("call_cancel", {Num(user)});
    EXPECT_EQ(Output(), "Error: Index " + std::to_string(user) + " does not correspond to an existing time source\n");
    EXPECT_TRUE(TimeSource_Exists(user));
    // The count covers both kinds, here the call_later source and the user's.
    EXPECT_EQ(CountTimeSources(), 2);
    FREE_RValue(&state);
    FREE_RValue(&c);
}

TEST_F(TimeSourceTest, ExistsReadsLeniently) {
    const int32_t id = Create(0, 1, 1);
    struct Case {
        RValue v;
        bool exists;
    };
    // Source 0 exists, but 2, the call_later parent, is not visible to scripts. A reference of
    // another kind and an undefined value simply answer false here, whereas time_source_start
    // raises an error for them.
    const Case cases[] = {{Ref(REF_TIME_SOURCE, id), true}, {Num(id), true},     {Num(0), true}, {Num(2), false},
                          {Ref(0x01000005u, id), false},    {Undefined(), false}};
    for (const Case& c : cases) {
        RValue arg = c.v;
        RValue r = Call("time_source_exists", {arg});
        EXPECT_EQ(r.val != 0.0, c.exists);
    }
    EXPECT_EQ(Output(), "");
}

TEST_F(TimeSourceTest, ValidationErrors) {
    struct Case {
        std::vector<RValue> args;
        std::string error;
    };
    RValue text = Undefined();
    RValue notArray = Num(4);
    // Each case differs from a valid call in one respect, so the expected text can come from one
    // check only. Repetitions must be -1 or positive, which rules out both 0 and -2. The last two
    // cases have three and eight arguments, just outside the accepted four to seven.
    const Case cases[] = {
        {{Num(1), Num(1), Num(1), Index(), Array({}), Num(0)}, "Illegal time source repetition value: 0"},
        {{Num(1), Num(1), Num(1), Index(), Array({}), Num(-2)}, "Illegal time source repetition value: -2"},
        {{Num(1), Num(1), Num(2), Index()}, "Illegal time source unit type: 2"},
        {{Num(1), Num(1), Num(1), Index(), Array({}), Num(1), Num(2)}, "Illegal time source expiry type: 2"},
        {{Num(1), Num(1), Num(1), Num(-3)}, "Time source callback must be a method or function"},
        {{Num(1), Num(1), Num(1), text}, "Time source callback must be a method or function"},
        {{Num(1), Num(1), Num(1), Index(), notArray}, "Time source callback arguments must be an array"},
        {{Num(1), Num(1), Num(1)}, "time_source_create: 4-7 arguments are required"},
        {{Num(1), Num(1), Num(1), Index(), Array({}), Num(1), Num(1), Num(1)},
         "time_source_create: 4-7 arguments are required"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ErrorOf("time_source_create", c.args), c.error);
        // The arrays in the table belong to the test, since ErrorOf does not release its
        // arguments, so each one is freed after its case.
        for (const RValue& a : c.args) {
            RValue v = a;
            if (KIND_OF(&v) == KIND_ARRAY) FREE_RValue(&v);
        }
    }
    // None of the refused creations may leave a half-made child under the game source.
    EXPECT_EQ(g_pGameTimeSource->GetNumChildren(), 0);
    EXPECT_EQ(ErrorOf("time_source_reconfigure", {Num(1), Num(1), Num(1)}),
              "time_source_reconfigure: 4-7 arguments are required");
    EXPECT_EQ(ErrorOf("call_later", {Num(1), Num(3), Index()}), "Illegal time source unit type: 3");

    // A refused reconfiguration leaves the source as it was.
    const int32_t id = Create(1, 4, 1, {Array({}), Num(3)});
    // The new period 9 is valid and only the repetition value is wrong. The period still reads 4
    // afterwards, so every argument has to be checked before the first one is stored.
    EXPECT_EQ(ErrorOf("time_source_reconfigure", {Num(id), Num(9), Num(1), Index(), Array({}), Num(0)}),
              "Illegal time source repetition value: 0");
    EXPECT_EQ(TimeSource_GetPeriod(id), 4);
    EXPECT_EQ(TimeSource_GetRepsRemaining(id), 3);
}

TEST_F(TimeSourceTest, LowPeriodsWarnAndClip) {
    // A period of 0 is raised to one frame, with a warning instead of an error, and the source is
    // created as usual.
    const int32_t frames = Create(1, 0, 1, {Array({}), Num(-1)});
    EXPECT_EQ(Output(), "Warning: Frame-based time source period was too low and will be clipped (min: 1).\n");
    ClearOutput();
    const int32_t seconds = Create(1, 0, 0, {Array({}), Num(-1)});
    EXPECT_EQ(Output(), "Warning: Second-based time source period was too low and will be clipped (min: 1e-6).\n");
    ClearOutput();
    // A fractional frame period gets the conversion warning alone, since 2.5 is not too low. This
    // source is never started, so it adds nothing to the calls counted below.
    Create(1, 2.5, 1);
    EXPECT_EQ(Output(),
              "Warning: Non-integral period for a frame-based time source will be converted to an integer.\n");
    EXPECT_DOUBLE_EQ(TimeSource_GetPeriod(seconds), 1e-6);
    RValue remaining = Call("time_source_get_reps_remaining", {Num(frames)});
    EXPECT_EQ(KIND_OF(&remaining), KIND_UNDEFINED);  // unlimited
    TimeSource_Start(frames);
    TimeSource_Start(seconds);
    // The clipped second-based period is one microsecond, far shorter than a 16667 microsecond
    // frame, yet it fires once per frame. Two sources over three frames therefore give 6 calls.
    TimeSourceTest::Frames(3);
    EXPECT_EQ(g_calls.size(), 6u);  // both fire in every frame
}

TEST_F(TimeSourceTest, TempoConversions) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        double in, out;
    };
    // Both conversions divide 60 by the input: 60 / 0.5 = 120 and 60 / 120 = 0.5. Zero and
    // negative inputs give infinity and raise nothing.
    const Case cases[] = {{"time_seconds_to_bpm", 0.5, 120}, {"time_seconds_to_bpm", 0, inf},
                          {"time_seconds_to_bpm", -1, inf},  {"time_bpm_to_seconds", 120, 0.5},
                          {"time_bpm_to_seconds", 60, 1},    {"time_bpm_to_seconds", 0, inf}};
    for (const Case& c : cases) {
        RValue r = Call(c.name, {Num(c.in)});
        EXPECT_EQ(KIND_OF(&r), KIND_NUMBER);
        EXPECT_EQ(r.val, c.out) << c.name << " " << c.in;
    }
}

TEST_F(TimeSourceTest, MethodCallbackReceivesItsArguments) {
    RValue args = Array({4, 5});
    RValue method = Method();
    // Two repetitions over three frames: the third frame must add no call and find the source
    // stopped. The script's array is released before the start, so the arguments come from the
    // source's own copy.
    RValue r = Call("time_source_create", {Num(0), Num(1), Num(1), method, args, Num(2), Num(1)});
    FREE_RValue(&args);
    const int32_t id = IdOf(r);
    TimeSource_Start(id);
    TimeSourceTest::Frames(3);
    ASSERT_EQ(g_calls.size(), 2u);
    EXPECT_EQ(g_calls[0].args, (std::vector<double>{4, 5}));
    EXPECT_EQ(TimeSource_GetState(id), eTimeSourceState_Stopped);
}

}  // namespace

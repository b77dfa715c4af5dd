// The script, time line and object built-ins: calls by index to built-ins
// and scripts with their arguments, counts and flags, time lines made at run
// time, and object properties with the parent chain.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/builtins/assets/ScriptFunctions.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/code/ScriptArguments.h"
#include "runtime/core/objects/Structs.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/ZVRValue.h"
#include "runtime/run/time/TimeLine.h"
#include "runtime/world/Object.h"
#include "tests/support/builtins/AssetCall.h"
#include "tests/support/builtins/AssetFixture.h"
#include "tests/support/builtins/BuiltinCall.h"

namespace {
namespace ScriptFunctionsTestLocal {

using builtincall::Array;
using builtincall::Call;
using builtincall::ErrorOf;
using builtincall::Number;
using builtincall::TextOf;

// What the last callee saw.
struct Seen {
    // Counts up over the whole test, while the other fields describe the latest call. A count of 0
    // therefore proves that nothing ran.
    int calls = 0;
    // Starts at -1 to tell a callee that was never reached from one called without arguments.
    int argc = -1;
    std::vector<double> args;
    // The global argument count as it stood during the call, which can differ from what it is
    // before and after.
    int argumentCount = -1;
    // Also taken during the call, since the tests expect the flag to be put back afterwards.
    int32_t constructorFlag = -1;
    std::string current;
};
// Global because the callees are plain functions with fixed parameters and no other way to reach
// the test. SetUp resets it.
Seen g_seen;

// The common part of all the callees below. It runs before they return or raise, so the state
// during the call is kept even when the call ends in an error.
void Record(int argc, const RValue* args) {
    ++g_seen.calls;
    g_seen.argc = argc;
    g_seen.args.clear();
    // An argument that is not a number is noted as -999, so the list keeps its length and
    // positions.
    for (int i = 0; i < argc; ++i) g_seen.args.push_back(KIND_OF(&args[i]) == KIND_NUMBER ? args[i].val : -999);
    g_seen.argumentCount = g_ArgumentCount;
    g_seen.constructorFlag = g_ZVCConstructorCalledFromNew;
    // The current function record may be null, in which case the name stays empty.
    g_seen.current = g_pFunction && g_pFunction->f_name ? g_pFunction->f_name : "";
}

void Probe(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Record(argc, args);
    // The old content is released before the fields are overwritten, so a result that owned
    // something would not leak.
    FREE_RValue(&result);
    result.kind = KIND_NUMBER;
    result.flags = 0;
    result.val = 42;
}

// Takes three arguments and reads them without testing the count it is told,
// as a built-in registered with a fixed count does.
std::vector<uint32_t> g_threeKinds;
void ReadsThree(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Record(argc, args);
    g_threeKinds.clear();
    // Reads three values whatever argc says, so the caller has to provide three readable slots.
    // With one argument passed, slots 1 and 2 must hold undefined.
    for (int i = 0; i < 3; ++i) g_threeKinds.push_back(KIND_OF(&args[i]));
    FREE_RValue(&result);
    result.kind = KIND_NUMBER;
    result.flags = 0;
    result.val = 3;
}

void Raises(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    Record(argc, args);
    ZVError("probe failed");
}

ZVRValue& ScriptBody(CInstance*, CInstance*, ZVRValue& result, int argc, ZVRValue** args) {
    // Scripts receive pointers to their arguments, while Record reads a continuous array, so the
    // values are gathered first.
    std::vector<RValue> copies;
    for (int i = 0; i < argc; ++i) copies.push_back(*args[i]);
    Record(argc, copies.data());
    FREE_RValue(&result);
    result.kind = KIND_NUMBER;
    result.flags = 0;
    result.val = 7;
    return result;
}

ZVRValue& ScriptRaises(CInstance* self, CInstance* other, ZVRValue& result, int argc, ZVRValue** args) {
    // Records the call and sets a result before raising, so the tests can see that the script was
    // entered.
    ScriptBody(self, other, result, argc, args);
    ZVError("script failed");
    return result;
}

// The table holds three probes: one that answers 42, one that raises and one that reads three
// arguments. The script slots mirror the first two, with an empty slot between them.
class ScriptBuiltins : public AssetTest {
protected:
    void SetUp() override {
        AssetTest::SetUp();
        builtincall::Console().clear();
        g_seen = Seen{};
        // Clears what earlier tests registered before the probes go in, so their ids start at the
        // bottom of the table.
        FINALIZE_Code_Function();
        probe_ = Function_AddReturn("probe_builtin", Probe);
        raises_ = Function_AddReturn("probe_raises", Raises);
        Function_Add("probe_takes_three", ReadsThree, 3, false);
        // A new built-in goes at the end of the table, so its id is the count less one.
        takesThree_ = the_numb - 1;
        LoadAssets({"o_base", "o_mid", "o_leaf"}, {}, {"tl_data"},
                   {{"ktl_Script_sc_login", 0, ScriptBody}, {"", 0, nullptr}, {"sc_raises", 0, ScriptRaises}});
    }
    void TearDown() override {
        FINALIZE_Code_Function();
        // The current function pointer refers into the table cleared above, so it is reset and
        // cannot be left dangling.
        g_pFunction = nullptr;
        AssetTest::TearDown();
    }
    // Registers with -1, a varying count, so the probes can be called with any number of
    // arguments.
    static int Function_AddReturn(const char* name, BuiltinFn f) {
        Function_Add(name, f, -1, false);
        return the_numb - 1;
    }
    int probe_ = -1;
    int raises_ = -1;
    int takesThree_ = -1;
};

TEST_F(ScriptBuiltins, ScriptExecuteCallsABuiltinByIndexAsTheCurrentFunction) {
    // Indices below 100000 are ids in the function table. The index itself is not passed on, so
    // the callee sees no arguments.
    EXPECT_EQ(Number(F_ScriptExecute, {Num(probe_)}), 42);
    EXPECT_EQ(g_seen.argc, 0);
    EXPECT_EQ(g_seen.current, "probe_builtin");
    EXPECT_EQ(g_pFunction, nullptr);  // the caller's record is back

    EXPECT_EQ(Number(F_ScriptExecute, {Num(probe_), Num(3), Num(4)}), 42);
    EXPECT_EQ(g_seen.args, (std::vector<double>{3, 4}));
}

TEST_F(ScriptBuiltins, ABuiltinCalledByIndexWithFewerArgumentsThanItTakesReadsUndefinedForTheRest) {
    const std::vector<uint32_t> numberThenUndefined = {KIND_NUMBER, KIND_UNDEFINED, KIND_UNDEFINED};
    // script_execute(index, 5), with a value after the arguments that was not passed.
    RValue args[3] = {Num(takesThree_), Num(5), Num(99)};
    RValue result;
    SET_UNDEFINED(&result);
    // Called directly and not through the helper, so that the array can hold one value more than
    // the count of 2 admits. The callee must see undefined in its second slot, not the 99 lying
    // there.
    F_ScriptExecute(result, nullptr, nullptr, 2, args);
    EXPECT_EQ(result.val, 3);
    // The filling is not counted: the callee can read three slots but is told of one argument.
    EXPECT_EQ(g_seen.argc, 1) << "told the count passed";
    EXPECT_EQ(g_threeKinds, numberThenUndefined);
    // No arguments at all.
    EXPECT_EQ(Number(F_ScriptExecute, {Num(takesThree_)}), 3);
    EXPECT_EQ(g_seen.argc, 0);
    EXPECT_EQ(g_threeKinds, std::vector<uint32_t>(3, KIND_UNDEFINED));
    // The arguments taken from an array.
    EXPECT_EQ(Number(F_ScriptExecuteExt, {Num(takesThree_), Array({Num(5)})}), 3);
    EXPECT_EQ(g_seen.args, std::vector<double>{5});
    EXPECT_EQ(g_threeKinds, numberThenUndefined);
}

TEST_F(ScriptBuiltins, ScriptExecuteRunsAScriptWithItsArgumentsAndResult) {
    // Stands for the count of a surrounding script. It has to be 3 while the called script runs
    // and 5 again afterwards.
    g_ArgumentCount = 5;
    EXPECT_EQ(Number(F_ScriptExecute, {Num(100000), Num(1), Num(2), Num(3)}), 7);
    EXPECT_EQ(g_seen.args, (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(g_seen.argumentCount, 3);
    EXPECT_EQ(g_ArgumentCount, 5);
    // The global outlives the test, so it is set back for the next one.
    g_ArgumentCount = 0;
}

TEST_F(ScriptBuiltins, IndicesThatNameNothingRaiseWithoutCallingAnything) {
    // 99999 lies past the built-ins and short of the scripts, and 100099 is past the three script
    // slots. The negative values and the empty slot must be refused before any routine is looked
    // up.
    for (double index : {99999.0, -1.0, -5.0, 100001.0 /* an empty slot */, 100099.0}) {
        EXPECT_EQ(ErrorOf(F_ScriptExecute, {Num(index), Num(1)}), "Trying to execute non-existing script.") << index;
        EXPECT_EQ(ErrorOf(F_ScriptExecuteExt, {Num(index), Array({Num(1)})}), "Trying to execute non-existing script.")
            << index;
    }
    // No index at all.
    EXPECT_EQ(ErrorOf(F_ScriptExecute, {}), "Trying to execute non-existing script.");
    EXPECT_EQ(ErrorOf(F_ScriptExecuteExt, {}), "Trying to execute non-existing script.");
    EXPECT_EQ(g_seen.calls, 0);
}

TEST_F(ScriptBuiltins, CountAndConstructorFlagComeBackAlsoWhenTheCalleeRaises) {
    struct Case {
        BuiltinFn f;
        double index;
    };
    // Both ways of calling are tried with a built-in and with a script that raise, as either may
    // restore the globals along its own path.
    for (const Case& c : {Case{F_ScriptExecute, double(raises_)}, Case{F_ScriptExecute, 100002.0},
                          Case{F_ScriptExecuteExt, double(raises_)}, Case{F_ScriptExecuteExt, 100002.0}}) {
        // 9 differs from the 2 arguments passed, so a count left over from the call would show.
        g_ArgumentCount = 9;
        g_ZVCConstructorCalledFromNew = 0;
        std::vector<RValue> args = {Num(c.index)};
        // One form takes its arguments as an array and the other one by one; the callee sees two
        // either way.
        if (c.f == F_ScriptExecuteExt)
            args.push_back(Array({Num(1), Num(2)}));
        else
            args.insert(args.end(), {Num(1), Num(2)});
        // The text is not compared, because the built-in and the script raise different messages.
        // What matters is that the error gets through.
        EXPECT_NE(ErrorOf(c.f, std::move(args)), "") << c.index;
        // The flag is 1 inside the callee although it was 0 before the call, and the check further
        // down wants it back at 0.
        EXPECT_EQ(g_seen.constructorFlag, 1) << c.index;
        EXPECT_EQ(g_seen.argc, 2) << c.index;
        EXPECT_EQ(g_ArgumentCount, 9) << c.index;
        EXPECT_EQ(g_ZVCConstructorCalledFromNew, 0) << c.index;
    }
    g_ArgumentCount = 0;
}

TEST_F(ScriptBuiltins, ScriptExecuteExtSelectsArgumentsFromTheArray) {
    auto five = [] { return Array({Num(10), Num(11), Num(12), Num(13), Num(14)}); };
    struct Case {
        // May be empty, hold the offset alone, or hold both; the values are appended to the call
        // in that order.
        std::vector<double> extra;  // offset, count
        std::vector<double> passed;
    };
    // With offset 1 and count 2, items 1 and 2 are passed, giving 11 and 12. Offset 5 is the end
    // of the array and passes nothing, count 9 from offset 3 is cut to the two items left, and a
    // negative count passes nothing.
    const std::vector<Case> cases = {
        {{}, {10, 11, 12, 13, 14}}, {{1, 2}, {11, 12}}, {{5}, {}}, {{3, 9}, {13, 14}}, {{1, -3}, {}},
    };
    for (const Case& c : cases) {
        std::vector<RValue> args = {Num(probe_), five()};
        for (double e : c.extra) args.push_back(Num(e));
        EXPECT_EQ(Number(F_ScriptExecuteExt, std::move(args)), 42);
        EXPECT_EQ(g_seen.args, c.passed);
    }
    // Offset 2 without a count takes the rest of the five items, so the script gets three and its
    // argument count is 3.
    EXPECT_EQ(Number(F_ScriptExecuteExt, {Num(100000), five(), Num(2)}), 7);
    EXPECT_EQ(g_seen.args, (std::vector<double>{12, 13, 14}));
    EXPECT_EQ(g_seen.argumentCount, 3);
}

TEST_F(ScriptBuiltins, ScriptExecuteExtErrorsComeInOrder) {
    auto five = [] { return Array({Num(0), Num(1), Num(2), Num(3), Num(4)}); };
    // An offset equal to the length is still allowed, so 5 would pass and 6 is the first to fail.
    EXPECT_EQ(ErrorOf(F_ScriptExecuteExt, {Num(probe_), five(), Num(6)}), "array base offset 6 is out of range 0..5");
    EXPECT_EQ(ErrorOf(F_ScriptExecuteExt, {Num(probe_), five(), Num(-1)}), "array base offset -1 is out of range 0..5");
    EXPECT_EQ(ErrorOf(F_ScriptExecuteExt, {Num(probe_), Num(7)}), "script_execute_ext : argument 2 is not an array");
    // With an offset given, the range is checked before the type of argument 2. A value that is
    // not an array counts as length 0, so the message speaks of the range 0..0 and not of the
    // missing array.
    EXPECT_EQ(ErrorOf(F_ScriptExecuteExt, {Num(probe_), Num(7), Num(3)}), "array base offset 3 is out of range 0..0");
    EXPECT_EQ(g_seen.calls, 0);
}

TEST_F(ScriptBuiltins, ArgumentCopiesAreReleasedAfterTheCall) {
    // 200 arguments are past the stack copy; one of each size, returning and raising.
    for (int n : {4, 200}) {
        // A built-in and a script, each returning and raising, because the copies have to be
        // released on all four paths.
        for (double index : {double(probe_), double(raises_), 100000.0, 100002.0}) {
            RValue text{};
            ZVCreateString(&text, "kept");
            // The shared string record is kept at hand so that its reference count can be read
            // directly.
            RefString* record = text.pRefString;
            std::vector<RValue> items;
            for (int i = 0; i < n; ++i) {
                RValue copy;
                SET_UNDEFINED(&copy);
                // Each item takes its own reference to the same string, so a copy that is not
                // released shows up in the one count.
                COPY_RValue(&copy, &text);
                items.push_back(copy);
            }
            // Taken once the items exist, so their references are already included and any
            // difference afterwards comes from the call.
            const int32_t before = record->m_refCount;
            RValue array = Array(std::move(items));
            RValue args[2] = {Num(index), array};
            RValue result;
            SET_UNDEFINED(&result);
            try {
                // Raising callees throw out of this call. The exception is swallowed, because the
                // count has to be right in that case too.
                F_ScriptExecuteExt(result, nullptr, nullptr, 2, args);
            } catch (const ZVKTLException&) {
            }
            FREE_RValue(&result);
            // Shows that all the arguments reached the callee, so an unchanged count does not come
            // from a call that passed nothing.
            EXPECT_EQ(g_seen.argc, n);
            EXPECT_EQ(record->m_refCount, before) << n << " " << index;
            // The array goes only after the count is checked, as releasing it drops the references
            // of the items.
            FREE_RValue(&array);
            FREE_RValue(&text);
        }
    }
}

TEST_F(ScriptBuiltins, ScriptNamesByIndex) {
    struct Case {
        double index;
        std::string name;
    };
    // An empty slot and -1 give the undefined text, while an id one past the last built-in gives
    // the unknown text. The script's name comes without its prefix.
    const std::vector<Case> cases = {
        {-1, "<undefined>"},
        {100000, "sc_login"},
        {100002, "sc_raises"},
        {100001, "<undefined>"},
        {double(probe_), "probe_builtin"},
        {double(the_numb), "<unknown>"},
    };
    for (const Case& c : cases) EXPECT_EQ(TextOf(F_ScriptGetName, {Num(c.index)}), c.name) << c.index;
    EXPECT_EQ(Number(F_ScriptExists, {Num(100000)}), 1);
    // Index 0 is a built-in, and it counts as an existing script because it can be called by
    // index.
    EXPECT_EQ(Number(F_ScriptExists, {Num(0)}), 1);
    EXPECT_EQ(Number(F_ScriptExists, {Num(100001)}), 0);
}

// ---- time lines ----

TEST_F(ScriptBuiltins, ANewTimeLineIsEmptyAndNamed) {
    // tl_data occupies index 0, so the new time line is number 1, which also ends its name, and
    // the total becomes 2.
    RValue tl = Call(F_TimeLineAdd, {});
    ASSERT_EQ(assetcall::TagOf(tl), 0x1000007u);
    const int index = assetcall::IndexOf(tl);
    EXPECT_EQ(TimeLine_Number(), 2);
    EXPECT_EQ(TextOf(F_TimeLineGetName, {Num(index)}), "__newtimeline1");
    EXPECT_EQ(Number(F_TimeLineSize, {Num(index)}), 0);
    EXPECT_EQ(Number(F_TimeLineMaxMoment, {Num(index)}), 0);
    // Deleting accepts the typed reference, while the calls after it use the plain index.
    EXPECT_EQ(Number(F_TimeLineDelete, {tl}), 1);
    EXPECT_EQ(Number(F_TimeLineExists, {Num(index)}), 0);
    // A deleted time line answers -1, which keeps it apart from an existing but empty one that
    // answers 0. Deleting it a second time is an error.
    EXPECT_EQ(Number(F_TimeLineSize, {Num(index)}), -1);
    EXPECT_EQ(Number(F_TimeLineMaxMoment, {Num(index)}), -1);
    EXPECT_EQ(TextOf(F_TimeLineGetName, {Num(index)}), "<undefined>");
    EXPECT_EQ(ErrorOf(F_TimeLineDelete, {Num(index)}), "Trying to delete non-existing timeline.");
}

// A script added at a step that has a moment takes the place of what the moment ran.
TEST_F(ScriptBuiltins, AScriptAddedAtAnExistingStepReplacesThatMoment) {
    const int index = assetcall::IndexOf(Call(F_TimeLineAdd, {}));
    Call(F_TimeLineMomentAddScript, {Num(index), Num(30), Num(100000)});
    Call(F_TimeLineMomentAddScript, {Num(index), Num(10), Num(100000)});
    // Step 30 already has a moment, so the size stays at 2. The greatest step is still 30 although
    // step 10 was added after it.
    Call(F_TimeLineMomentAddScript, {Num(index), Num(30), Num(100002)});
    EXPECT_EQ(Number(F_TimeLineSize, {Num(index)}), 2);
    EXPECT_EQ(Number(F_TimeLineMaxMoment, {Num(index)}), 30);
    CTimeLine* tl = TimeLine_Data(index);
    // Find turns a step into the position of its moment, and GetEvent reads by position. A script
    // is stored as its index shifted left by one with the lowest bit set, so 100002 becomes
    // 200005.
    EXPECT_EQ(tl->GetEvent(tl->Find(30)), (intptr_t(100002) << 1) | 1);
    EXPECT_EQ(tl->GetEvent(tl->Find(10)), (intptr_t(100000) << 1) | 1);
    // Adding the scripts ran nothing, so the one call counted here comes from performing the
    // moment at step 10.
    Perform_Event_TimeLine(nullptr, nullptr, index, tl->Find(10));
    EXPECT_EQ(g_seen.calls, 1);

    // A moment with code of its own loses it to the script too.
    tl->AddMoment(20);
    Call(F_TimeLineMomentAddScript, {Num(index), Num(20), Num(100000)});
    EXPECT_EQ(tl->GetEvent(tl->Find(20)), (intptr_t(100000) << 1) | 1);

    // Steps 10 and 20 remain after this, so the greatest one drops to 20.
    Call(F_TimeLineMomentClear, {Num(index), Num(30)});
    EXPECT_EQ(Number(F_TimeLineMaxMoment, {Num(index)}), 20);
    Call(F_TimeLineClearAll, {Num(index)});
    EXPECT_EQ(Number(F_TimeLineSize, {Num(index)}), 0);
}

// ---- objects ----

TEST_F(ScriptBuiltins, ObjectFlagSettersChangeOnlyTheirBit) {
    CObjectKT* obj = Object_Data(0);
    // All four bits start set, so a setter that wrote the whole word instead of its own bit would
    // show at once. The last one has no setter here and must survive to the end.
    obj->m_Flags = OBJECT_SOLID | OBJECT_VISIBLE | OBJECT_PERSISTENT | OBJECT_IN_TREES;
    Call(F_ObjectSetVisible, {Num(0), builtincall::Bool(false)});
    EXPECT_EQ(obj->m_Flags, uint32_t(OBJECT_SOLID | OBJECT_PERSISTENT | OBJECT_IN_TREES));
    EXPECT_EQ(Number(F_ObjectGetVisible, {Num(0)}), 0);
    EXPECT_EQ(Number(F_ObjectGetSolid, {Num(0)}), 1);
    EXPECT_EQ(Number(F_ObjectGetPersistent, {Num(0)}), 1);
    Call(F_ObjectSetSolid, {Num(0), builtincall::Bool(false)});
    Call(F_ObjectSetPersistent, {Num(0), builtincall::Bool(false)});
    // Setting the bit again is tested as well as clearing it; in the end visible is back while
    // solid and persistent are gone.
    Call(F_ObjectSetVisible, {Num(0), builtincall::Bool(true)});
    EXPECT_EQ(obj->m_Flags, uint32_t(OBJECT_VISIBLE | OBJECT_IN_TREES));

    Call(F_ObjectSetSprite, {Num(0), Num(12)});
    Call(F_ObjectSetMask, {Num(0), Num(-1)});
    // The sprite was set as a plain number and is read back as a typed sprite reference. The mask
    // gives -1 back, the value for none.
    RValue sprite = Call(F_ObjectGetSprite, {Num(0)});
    EXPECT_EQ(assetcall::TagOf(sprite), 0x1000001u);
    EXPECT_EQ(assetcall::IndexOf(sprite), 12);
    EXPECT_EQ(assetcall::IndexOf(Call(F_ObjectGetMask, {Num(0)})), -1);
}

TEST_F(ScriptBuiltins, MissingObjectsAnswerWithDefaults) {
    // Deleting leaves a gap and does not move the others, so o_leaf is still object 2 below.
    Object_Delete(1);
    // Even without an object the answer is a typed object reference, with -1 as its index, so
    // callers always get the same kind of value.
    RValue parent = Call(F_ObjectGetParent, {Num(1)});
    EXPECT_EQ(assetcall::TagOf(parent), 0x1000000u);
    EXPECT_EQ(assetcall::IndexOf(parent), -1);
    EXPECT_EQ(assetcall::IndexOf(Call(F_ObjectGetSprite, {Num(1)})), -1);
    EXPECT_EQ(Number(F_ObjectGetVisible, {Num(1)}), 0);
    EXPECT_EQ(Number(F_ObjectGetPhysics, {Num(1)}), 0);
    EXPECT_EQ(Number(F_ObjectExists, {Num(1)}), 0);
    EXPECT_EQ(Number(F_ObjectExists, {Num(-4)}), 0);
    EXPECT_EQ(TextOf(F_ObjectGetName, {Num(1)}), "<undefined>");
    EXPECT_EQ(TextOf(F_ObjectGetName, {Num(2)}), "o_leaf");
    Call(F_ObjectSetVisible, {Num(1), builtincall::Bool(false)});  // nothing to change
    // A gap inside the table is answered with defaults, but an index past its end raises.
    EXPECT_NE(ErrorOf(F_ObjectGetSolid, {Num(99)}), "");           // outside the table
}

TEST_F(ScriptBuiltins, AncestorsAlongTheParentChain) {
    // Builds the chain from 2 to 1 to 0, so object 0 is the parent of 1 and the grandparent of 2.
    Object_Data(1)->m_ParentIndex = 0;
    Object_Data(2)->m_ParentIndex = 1;
    struct Case {
        int obj, parent;
        double expected;
    };
    // Object 2 finds both 1 and 0 on its way up. The reverse question gives 0, and so does asking
    // whether an object is its own ancestor, because the walk begins at the parent.
    for (const Case& c : {Case{2, 1, 1}, Case{2, 0, 1}, Case{0, 0, 0}, Case{1, 2, 0}, Case{2, 2, 0}})
        EXPECT_EQ(Number(F_ObjectIsAncestor, {Num(c.obj), Num(c.parent)}), c.expected) << c.obj << " " << c.parent;
    RValue parent = Call(F_ObjectGetParent, {Num(2)});
    EXPECT_EQ(assetcall::IndexOf(parent), 1);
}

TEST_F(ScriptBuiltins, AParentCycleEndsTheAncestorWalk) {
    // Objects 0 and 1 are each other's parent, so a walk that waits for the end of the chain would
    // never stop.
    Object_Data(0)->m_ParentIndex = 1;
    Object_Data(1)->m_ParentIndex = 0;
    // Object 2 is not in the loop, so the walk has to notice that it has gone round and answer 0.
    EXPECT_EQ(Number(F_ObjectIsAncestor, {Num(0), Num(2)}), 0);
    EXPECT_EQ(Number(F_ObjectIsAncestor, {Num(0), Num(0)}), 1);  // the chain leads back to it
}

}  // namespace ScriptFunctionsTestLocal
}  // namespace

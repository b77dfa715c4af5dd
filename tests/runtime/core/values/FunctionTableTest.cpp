// The function table, name lookup across scripts and built-ins, and the call
// path from compiled code.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/code/BuiltinValueCalls.h"
#include "runtime/core/code/CodeSources.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/code/ScriptCallForms.h"
#include "runtime/core/code/ScriptTable.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/support/ProfileHooks.h"
#include "runtime/core/values/String.h"
#include "runtime/core/values/ZVRValue.h"
#include "tests/runtime/core/values/ValuesTestSupport.h"
#include "tests/support/core/ScriptTableFixture.h"

namespace {

// These recorders carry what a routine saw back to the test that called it. They keep their values
// from one test to the next, so a test that could be fooled by an old value resets the one it
// reads first.
RValue g_seenResult;
int g_seenArgc = -1;
double g_seenFirst = 0;
RFunction* g_seenFunction = nullptr;

// Copies the result before overwriting it, so a test can see the state in which the call handed it
// over. The count guards the read of the first argument, since calls with no arguments pass a null
// array. Returning the count gives the test a value to check.
void F_Record(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    g_seenResult = result;
    g_seenArgc = argc;
    g_seenFirst = argc > 0 ? args[0].val : 0;
    g_seenFunction = g_pFunction;
    result = Num(argc);
}

// Set by the nesting test before F_Outer runs. The starting -1 is outside the table, so a call
// made without setting it is reported as an error.
int g_innerId = -1;

// Notes the current built-in after the nested call, not before. F_Record has by then stored the
// inner record in g_seenFunction, so the outer record shows up there if the nested call put
// g_pFunction back and this line overwrote the inner one.
void F_Outer(RValue& result, CInstance* self, CInstance* other, int, RValue*) {
    ZVRValue inner;
    ZVKTL_CallLegacyFunction(self, other, inner, 0, g_innerId, nullptr);
    g_seenFunction = g_pFunction;
    result = Num(1);
}

void F_Nothing(RValue&, CInstance*, CInstance*, int, RValue*) {}

// Drops the found flag, because the id tells the same: it stays or becomes -1 when nothing has the
// name. Scripts are searched as well as built-ins, so the answer may be 100000 or more while a
// script table is in place.
int IdOf(const char* name) {
    int id = -1;
    Code_Function_Find(name, &id);
    return id;
}

// The report comes after the second record is added, not instead of it. If the table held 40
// records, the two calls take ids 40 and 41, the lookup gives 41 with its 2 arguments, and record
// 40 still holds F_Nothing.
TEST(FunctionTable, DuplicateRegistrationKeepsBothAndFindsTheNewer) {
    // The table is shared by the tests in the program, so positions are counted from its present
    // size. This number is also the id that the first registration will take.
    const int before = the_numb;
    Function_Add("ft_foo", F_Nothing, 0, false);
    try {
        Function_Add("ft_foo", F_Record, 2, false);
        ADD_FAILURE() << "no duplicate report";
    } catch (const ZVKTLException& e) {
        EXPECT_EQ(e.message(), "Function_Add being called twice for the same function name ft_foo");
    }
    EXPECT_EQ(the_numb, before + 2);
    EXPECT_EQ(IdOf("ft_foo"), before + 1);
    EXPECT_EQ(Function_GetArguments(before + 1), 2);
    EXPECT_EQ(the_functions[before].f_routine, &F_Nothing);
}

TEST(FunctionTable, LookupsAndIdRanges) {
    // Starts at a value that is no expected answer, so the -1 below must have been written by the
    // failed lookup.
    int id = 7;
    EXPECT_FALSE(Code_Function_Find("ft_no_such_function", &id));
    EXPECT_EQ(id, -1);
    EXPECT_FALSE(Code_Function_Find("", &id));
    // Two different answers are pinned here. An id outside the built-ins and the scripts gives
    // -100, with the_numb being the first one past the end. An id in the script range gives -1,
    // even with no such script, and -1 is also what a built-in registered for any number of
    // arguments gives.
    EXPECT_EQ(Function_GetArguments(-1), -100);
    EXPECT_EQ(Function_GetArguments(the_numb), -100);
    EXPECT_EQ(Function_GetArguments(100005), -1);
    EXPECT_EQ(Function_GetArguments(500000), -100);
    Function_Add("ft_any", F_Nothing, -1, false);
    const int any = IdOf("ft_any");
    EXPECT_EQ(Function_GetArguments(any), -1);
    const char* name = nullptr;
    void* routine = nullptr;
    int argc = 0;
    Code_Function_GET_the_function(any, &name, &routine, &argc);
    EXPECT_STREQ(name, "ft_any");
    EXPECT_EQ(routine, reinterpret_cast<void*>(&F_Nothing));
    // Replacing changes the routine within the same record, so ids looked up earlier stay good.
    Function_Replace("ft_any", F_Record);
    EXPECT_EQ(the_functions[any].f_routine, &F_Record);
}

// A built-in with an entry for compiled calls: which entry ran, the first
// argument's address and value as that entry saw them, and the record
// current during the call.
const char* g_entryRan = "";
const RValue* g_seenAddress = nullptr;

// Reads the first value only if it is a number and notes -1 otherwise, so a string's pointer is
// not taken for a double. The address noted is that of the copy, which differs from the address of
// the caller's value.
void F_ByCopies(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    g_entryRan = "copies";
    g_seenAddress = argc > 0 ? &args[0] : nullptr;
    g_seenFirst = argc > 0 && KIND_OF(&args[0]) == KIND_NUMBER ? args[0].val : -1;
    g_seenFunction = g_pFunction;
    result = Num(argc);
}

// The twin of F_ByCopies for calls that hand over pointers. The address it notes is the caller's
// own value when nothing was copied, which is how the tests tell reading in place from reading a
// copy.
void F_ByPointers(RValue& result, CInstance*, CInstance*, int argc, ZVRValue* const* args) {
    g_entryRan = "pointers";
    g_seenAddress = argc > 0 ? args[0] : nullptr;
    g_seenFirst = argc > 0 && KIND_OF(args[0]) == KIND_NUMBER ? args[0]->val : -1;
    g_seenFunction = g_pFunction;
    result = Num(argc);
}

TEST(FunctionTable, CompiledCallsReachTheEntryThatReadsArgumentsInPlace) {
    Function_Add("ft_in_place", F_ByCopies, -1, false);
    const int id = IdOf("ft_in_place");
    Function_SetByPointer("ft_in_place", F_ByPointers);
    // Giving an entry to a name that was not registered must pass quietly: an exception here would
    // end the test.
    Function_SetByPointer("ft_not_registered", F_ByPointers);
    ZVRValue arg(3.0);
    ZVRValue second(4.0);
    ZVRValue* args[2] = {&arg, &second};
    ZVRValue result;
    // The result starts as a string, so the call has an old value to release before the number 2
    // takes its place.
    ZVCreateString(&result, "old");
    ZVKTL_CallLegacyFunction(nullptr, nullptr, result, 2, id, args);
    EXPECT_STREQ(g_entryRan, "pointers");
    EXPECT_EQ(g_seenAddress, &arg);
    EXPECT_EQ(g_seenFirst, 3.0);
    EXPECT_EQ(g_seenFunction, &the_functions[id]);
    EXPECT_EQ(result.kind, KIND_NUMBER);
    EXPECT_EQ(result.val, 2.0);
    // The result among the arguments: releasing it first would change what
    // the built-in reads, so it reads a copy made before, as ever.
    result = ZVRValue(9.0);
    ZVRValue* aliased[2] = {&result, &arg};
    ZVKTL_CallLegacyFunction(nullptr, nullptr, result, 2, id, aliased);
    EXPECT_STREQ(g_entryRan, "copies");
    EXPECT_NE(g_seenAddress, &result);
    EXPECT_EQ(g_seenFirst, 9.0);
    // A replaced routine is the only one: the old entry for compiled calls goes.
    Function_Replace("ft_in_place", F_Record);
    // F_Record does not write g_entryRan, so the count is what shows that it ran. Resetting it to
    // -1 makes sure the 2 below comes from this call and not from an earlier one.
    g_seenArgc = -1;
    ZVKTL_CallLegacyFunction(nullptr, nullptr, result, 2, id, args);
    EXPECT_EQ(g_seenArgc, 2);
    EXPECT_EQ(g_seenFirst, 3.0);
    EXPECT_EQ(the_functions[id].f_routineByPointer, nullptr);
}

// Tries each count from 0 to 11 with the result at no place and then at each place in turn. With 3
// arguments and place 1 the array is the first value, the result and the third value, and the
// copies must be used; with place -1 the pointers go straight through. One overlooked position
// would let the routine read a result that was already released.
TEST(FunctionTable, TheResultAmongAnyNumberOfArgumentsAtAnyPlaceTakesTheCopies) {
    Function_Add("ft_alias_places", F_ByCopies, -1, false);
    const int id = IdOf("ft_alias_places");
    Function_SetByPointer("ft_alias_places", F_ByPointers);
    constexpr int kMost = 11;
    ZVRValue values[kMost];
    for (int argc = 0; argc <= kMost; ++argc) {
        // -1: the result is none of them.
        for (int place = -1; place < argc; ++place) {
            // Made anew for each call, because the call before has overwritten it with its
            // argument count.
            ZVRValue result(5.0);
            ZVRValue* args[kMost];
            for (int i = 0; i < argc; ++i) args[i] = i == place ? &result : &values[i];
            g_entryRan = "";
            ZVKTL_CallLegacyFunction(nullptr, nullptr, result, argc, id, args);
            EXPECT_STREQ(g_entryRan, place < 0 ? "pointers" : "copies") << argc << " arguments, result at " << place;
            EXPECT_EQ(result.val, double(argc)) << argc << " arguments, result at " << place;
        }
    }
}

int g_timedCalls = 0;
// Counts the ends of timed calls, that is, runs of the pop hook, and not calls that went without
// timing. A balanced run leaves it equal to g_timedCalls.
int g_untimedCalls = 0;

// Profiling hooks counting the built-in calls timed and their ends.
ProfileHooks CountingTimedCalls() {
    ProfileHooks counting;
    // Only pushes of the built-in kind are counted, while each pop is counted whatever it closes.
    // The two totals therefore agree only if nothing of another kind is timed in between.
    counting.push = [](int kind, int) {
        if (kind == kProfileFunction) ++g_timedCalls;
        return true;
    };
    counting.pop = [] { ++g_untimedCalls; };
    return counting;
}

// Runs the same call four ways: with profiling off and on, and with a number and then a string as
// the old result. Each profiling setting covers two calls, hence the expected 2 pushes and 2 pops
// when it is on and 0 when it is off.
TEST(FunctionTable, ACompiledCallIsTimedWhileProfilingAndReleasesTheOldResultEitherWay) {
    Function_Add("ft_timed", F_ByCopies, -1, false);
    const int id = IdOf("ft_timed");
    Function_SetByPointer("ft_timed", F_ByPointers);
    Profile_SetHooks(CountingTimedCalls());
    ZVRValue arg(3.0);
    ZVRValue* args[1] = {&arg};
    RFunction* const current = g_pFunction;
    for (const bool profiling : {false, true}) {
        g_timedCalls = g_untimedCalls = 0;
        g_bProfile = profiling;
        for (const bool stringResult : {false, true}) {
            ZVRValue result(1.0);
            if (stringResult) ZVCreateString(&result, "released");
            RefString* old = stringResult ? result.pRefString : nullptr;
            // The extra count keeps the string alive past the call, so its count can still be
            // read. It goes from 2 to 1 if the call released the result's share; the test then
            // gives back its own.
            if (old) old->inc();
            g_entryRan = "";
            ZVKTL_CallLegacyFunction(nullptr, nullptr, result, 1, id, args);
            EXPECT_STREQ(g_entryRan, "pointers");
            EXPECT_EQ(g_seenFunction, &the_functions[id]);
            EXPECT_EQ(result.val, 1.0);
            if (old) {
                EXPECT_EQ(old->m_refCount, 1) << "the old result's count was given back";
                old->dec();
            }
        }
        EXPECT_EQ(g_timedCalls, profiling ? 2 : 0);
        EXPECT_EQ(g_untimedCalls, profiling ? 2 : 0);
        EXPECT_EQ(g_pFunction, current) << "the caller's current built-in is back";
    }
    // The flag and the hooks are global. Left set, they would go on timing and counting the calls
    // of later tests.
    g_bProfile = false;
    Profile_SetHooks({});
}

// An entry that owns its result reads it as the caller left it, whether or
// not it is also an argument, profiling or not; replacing the routine drops
// the entry and its claim together.
const RValue* g_seenResultAddress = nullptr;
// A plain copy that holds no count of its own, as the expected count of 1 after the call shows.
// Its pointer is good for comparing, but the text behind it may be gone once the test drops its
// count.
RValue g_seenOldResult;

// Everything is noted before the release. When the result is also the first argument, FREE_RValue
// ends both at once, so a read after it would find the old value gone. A routine registered this
// way has to do the release itself, since the call leaves the old value alone.
void F_OwnsResult(RValue& result, CInstance*, CInstance*, int argc, ZVRValue* const* args) {
    g_entryRan = "owns";
    g_seenAddress = argc > 0 ? args[0] : nullptr;
    g_seenResultAddress = &result;
    g_seenOldResult = result;
    g_seenFunction = g_pFunction;
    FREE_RValue(&result);
    result = Num(argc);
}

TEST(FunctionTable, AnEntryOwningItsResultGetsItUntouchedEvenAmongTheArguments) {
    Function_Add("ft_owns_result", F_ByCopies, -1, false);
    const int id = IdOf("ft_owns_result");
    // The third argument is the claim that the routine looks after the old result. It is what lets
    // an aliased call keep to the pointer entry, where F_ByPointers would have been passed over
    // for the copies.
    Function_SetByPointer("ft_owns_result", F_OwnsResult, ByPointerResult::kOwnedByTheRoutine);
    Profile_SetHooks(CountingTimedCalls());
    RFunction* const current = g_pFunction;
    ZVRValue other(4.0);
    for (const bool profiling : {false, true}) {
        g_bProfile = profiling;
        for (const bool aliased : {false, true}) {
            g_timedCalls = g_untimedCalls = 0;
            ZVRValue result;
            ZVCreateString(&result, "held");
            RefString* old = result.pRefString;
            old->inc();
            // In the aliased round the result stands first among the arguments, so the routine
            // receives the same address twice: once as its result and once as an argument.
            ZVRValue* args[2] = {aliased ? &result : &other, &other};
            g_entryRan = "";
            ZVKTL_CallLegacyFunction(nullptr, nullptr, result, 2, id, args);
            EXPECT_STREQ(g_entryRan, "owns");
            EXPECT_EQ(g_seenAddress, aliased ? static_cast<const RValue*>(&result) : &other);
            EXPECT_EQ(g_seenResultAddress, &result);
            EXPECT_EQ(KIND_OF(&g_seenOldResult), uint32_t(KIND_STRING)) << "the result was not emptied first";
            EXPECT_EQ(g_seenOldResult.pRefString, old);
            EXPECT_EQ(g_seenFunction, &the_functions[id]);
            EXPECT_EQ(result.val, 2.0);
            // The count was 2 before the call, one for the result and one for the test. A 2 here
            // would mean that nobody released the old result, and anything lower that both the
            // call and the routine did.
            EXPECT_EQ(old->m_refCount, 1) << "the routine gave the old result back, once";
            old->dec();
            EXPECT_EQ(g_timedCalls, profiling ? 1 : 0);
            EXPECT_EQ(g_untimedCalls, profiling ? 1 : 0);
            EXPECT_EQ(g_pFunction, current);
        }
    }
    g_bProfile = false;
    Profile_SetHooks({});
    Function_Replace("ft_owns_result", F_Record);
    EXPECT_FALSE(the_functions[id].f_byPointerOwnsResult);
    // Registering an entry without the third argument must leave the claim unset. The aliased call
    // below then goes to F_Record, the replaced routine, which reads 9 from a copy although a
    // pointer entry exists.
    Function_SetByPointer("ft_owns_result", F_ByPointers);
    EXPECT_FALSE(the_functions[id].f_byPointerOwnsResult);
    ZVRValue result(9.0);
    ZVRValue* aliased[1] = {&result};
    ZVKTL_CallLegacyFunction(nullptr, nullptr, result, 1, id, aliased);
    EXPECT_EQ(g_seenArgc, 1) << "an entry that does not own its result takes the copies when aliased";
    EXPECT_EQ(g_seenFirst, 9.0);
}

TEST(FunctionTable, TableGrowsPastFiveHundred) {
    // All names are stored before the first c_str is taken. Adding to the vector can move its
    // strings, and a short string keeps its characters inside itself, so pointers taken during the
    // filling could go stale. Being static, the names also outlive the test, as the table's
    // records do.
    static std::vector<std::string> names;
    names.clear();
    for (int i = 0; i < 600; ++i) names.push_back("ft_many_" + std::to_string(i));
    for (const std::string& n : names) Function_Add(n.c_str(), F_Nothing, 0, false);
    // Samples seven names, from 0 to 582 in steps of 97, so records added before and after the
    // table grew are both checked.
    for (int i = 0; i < 600; i += 97) EXPECT_STREQ(the_functions[IdOf(names[i].c_str())].f_name, names[i].c_str());
    EXPECT_EQ(the_functions_capacity % 500, 0);
}

TEST(FunctionTable, ScriptsShadowBuiltIns) {
    Function_Add("ft_shadowed", F_Nothing, 0, false);
    // Looked up before the scripts exist; afterwards the same name gives the script's id. A
    // script's id is 100000 plus its place in the table, so the second script here gets 100001.
    const int builtin = IdOf("ft_shadowed");
    TestScriptTable scripts({{"ft_first", 0}, {"ft_shadowed", 1}});
    EXPECT_EQ(IdOf("ft_shadowed"), 100000 + 1);
    EXPECT_EQ(IdOf("ft_first"), 100000);
    ZVRValue scriptId(100001.0);
    EXPECT_TRUE(RValue_IsCallable(&scriptId));
    ZVRValue builtinId(static_cast<double>(builtin));
    EXPECT_TRUE(RValue_IsCallable(&builtinId));
    ZVRValue missing(100007.0);
    EXPECT_FALSE(RValue_IsCallable(&missing));
    ZVRValue undef;
    EXPECT_FALSE(RValue_IsCallable(&undef));
    // With the scripts gone, the name must lead to the built-in again under its old id: a script
    // hides the record and does not replace it.
    Script_Free();
    EXPECT_EQ(IdOf("ft_shadowed"), builtin);
}

int g_scriptCalls = 0;
int g_scriptArgc = -1;
RValue g_scriptResultOnEntry;

// Leaves the result as it was given, so both the noted copy and the caller's value show what the
// call itself put there before the body ran.
ZVRValue& ScriptBody(CInstance*, CInstance*, ZVRValue& result, int argc, ZVRValue**) {
    ++g_scriptCalls;
    g_scriptArgc = argc;
    g_scriptResultOnEntry = result;
    return result;
}

TEST(CallScript, ByIdOrIndexAndNothingOutOfRange) {
    TestScriptTable scripts({{"ft_s0", 0}, {"ft_s1", 1}});
    // The script holds a pointer to this entry, so it has to stay in place for as long as calls
    // are made through the table.
    CompiledCodeEntry entry{"ktl_Script_ft_s1", ScriptBody, nullptr};
    Script_Data(1)->m_pCompiledEntry = &entry;
    ZVRValue result;
    ZVCreateString(&result, "before");
    g_scriptCalls = 0;
    // The count of 3 goes with a null array. That works because ScriptBody passes the count on to
    // the test and does not touch the arguments. The string in the result must have become the
    // number 0 by the time the body starts.
    ZVKTL_CallScriptFunction(nullptr, nullptr, result, 3, 100001, nullptr);
    EXPECT_EQ(g_scriptCalls, 1);
    EXPECT_EQ(g_scriptArgc, 3);
    EXPECT_EQ(g_scriptResultOnEntry.kind, KIND_NUMBER);
    EXPECT_EQ(g_scriptResultOnEntry.val, 0.0);
    // An id below 100000 is taken as the script's index itself.
    ZVKTL_CallScriptFunction(nullptr, nullptr, result, 0, 1, nullptr);
    EXPECT_EQ(g_scriptCalls, 2);
    // A script without a compiled body leaves the number 0.
    ZVCreateString(&result, "kept");
    ZVKTL_CallScriptFunction(nullptr, nullptr, result, 0, 100000, nullptr);
    EXPECT_EQ(result.kind, KIND_NUMBER);
    ZVCreateString(&result, "kept");
    // The table has two slots, so 100002 is the first id past it and -3 is below it. Unlike the
    // script without a body, which gives 0, such a call leaves the result alone, string and all.
    ZVKTL_CallScriptFunction(nullptr, nullptr, result, 0, 100002, nullptr);
    EXPECT_STREQ(RValueStringText(&result), "kept");
    ZVKTL_CallScriptFunction(nullptr, nullptr, result, 0, -3, nullptr);
    EXPECT_STREQ(RValueStringText(&result), "kept");
    EXPECT_EQ(g_scriptCalls, 2);
    Script_Free();
    EXPECT_EQ(g_ppScriptArray, nullptr);
}

int g_bodyACalls = 0;
int g_bodyBCalls = 0;

// Adds the count to the first argument, so the result depends on both being passed correctly.
// CallWith passes one argument of 5, which gives the 6 that the tests below expect.
ZVRValue& BodyA(CInstance*, CInstance*, ZVRValue& result, int argc, ZVRValue** args) {
    ++g_bodyACalls;
    result = ZVRValue(static_cast<double>(argc) + (argc > 0 ? args[0]->val : 0.0));
    return result;
}

// Writes the string straight over the result without releasing anything. It can do so because a
// script call has already put the number 0 there.
ZVRValue& BodyB(CInstance*, CInstance*, ZVRValue& result, int, ZVRValue**) {
    ++g_bodyBCalls;
    ZVCreateString(&result, "from B");
    return result;
}

// What a script call gave: the result's kind and text, and which bodies ran.
struct CallOutcome {
    uint32_t kind;
    std::string text;
    int a;
    int b;
    // Compares the counts as well as the value, so two calls that give the same result by running
    // different bodies, or by running one twice, are told apart.
    bool operator==(const CallOutcome& o) const { return kind == o.kind && text == o.text && a == o.a && b == o.b; }
};

std::ostream& operator<<(std::ostream& os, const CallOutcome& o) {
    return os << "kind " << o.kind << " \"" << o.text << "\" a " << o.a << " b " << o.b;
}

// Makes one call under fixed conditions, so outcomes can be compared whatever form the call takes:
// a function, an inline one or a lambda with the same parameters. The result starts as the text
// "untouched", which marks a call that did nothing, as opposed to one that left the number 0.
template <typename Call>
CallOutcome CallWith(Call call, int id) {
    g_bodyACalls = 0;
    g_bodyBCalls = 0;
    ZVRValue result;
    ZVCreateString(&result, "untouched");
    ZVRValue arg(5.0);
    ZVRValue* args[1] = {&arg};
    call(nullptr, nullptr, result, 1, id, args);
    std::string text;
    if (result.kind == KIND_STRING)
        text = RValueStringText(&result);
    else if (result.kind == KIND_NUMBER)
        text = std::to_string(static_cast<long long>(result.val));
    return CallOutcome{result.kind, text, g_bodyACalls, g_bodyBCalls};
}

TEST(CallScript, TheInlinePathMatchesTheGeneralCallForEveryKindOfId) {
    TestScriptTable scripts({{"ft_a", 0}, {"ft_none", 1}, {"ft_b", 2}, {"", 0}});
    CompiledCodeEntry a{"ktl_Script_ft_a", BodyA, nullptr};
    CompiledCodeEntry b{"ktl_Script_ft_b", BodyB, nullptr};
    Script_Data(0)->m_pCompiledEntry = &a;
    Script_Data(2)->m_pCompiledEntry = &b;
    // Slots with code, without code, an empty slot, ids past the table, slot
    // numbers given as ids, and ids around the ranges' edges.
    for (const int id : {100000, 100001, 100002, 100003, 100004, 0, 2, 3, -1, 99999, 500000, INT_MIN, INT_MAX}) {
        // The first call of each round makes the slot tables; run both ways twice.
        ZVKTL_ForgetScriptArray();
        const CallOutcome general = CallWith(ZVKTL_CallScriptFunctionSlow, id);
        const CallOutcome inlined = CallWith(ZVKTL_CallScriptFunction, id);
        EXPECT_EQ(inlined, general) << id;
        // Above, the general call came first, so the inline path found the tables made. Here it
        // comes first after the forgetting and has to cope without them.
        ZVKTL_ForgetScriptArray();
        EXPECT_EQ(CallWith(ZVKTL_CallScriptFunction, id), general) << id;
    }
    // Comparing the two paths would also pass if both were wrong in the same way, so one id of
    // each sort is checked against a written outcome as well.
    EXPECT_EQ(CallWith(ZVKTL_CallScriptFunction, 100000), (CallOutcome{KIND_NUMBER, "6", 1, 0}));
    EXPECT_EQ(CallWith(ZVKTL_CallScriptFunction, 100001), (CallOutcome{KIND_NUMBER, "0", 0, 0}));
    EXPECT_EQ(CallWith(ZVKTL_CallScriptFunction, 100002), (CallOutcome{KIND_STRING, "from B", 0, 1}));
    EXPECT_EQ(CallWith(ZVKTL_CallScriptFunction, 100004), (CallOutcome{KIND_STRING, "untouched", 0, 0}));
}

// A call straight to a script's body, as a unit that names the script makes
// it, gives what the call by the script's id gives: the old result released
// and the number 0 before the body runs, then the body's result.
TEST(CallScript, ACallOfTheBodyIsTheCallByItsId) {
    TestScriptTable scripts({{"ft_a", 0}, {"ft_none", 1}, {"ft_b", 2}});
    CompiledCodeEntry a{"ktl_Script_ft_a", BodyA, nullptr};
    CompiledCodeEntry b{"ktl_Script_ft_b", BodyB, nullptr};
    CompiledCodeEntry entry{"ktl_Script_ft_none", ScriptBody, nullptr};
    Script_Data(0)->m_pCompiledEntry = &a;
    Script_Data(1)->m_pCompiledEntry = &entry;
    Script_Data(2)->m_pCompiledEntry = &b;
    // Wraps a body in the parameter list that CallWith expects. The id has no name and is ignored,
    // which is why the calls below can pass 0 for it.
    const auto byBody = [](CompiledScriptFn body) {
        return [body](CInstance* self, CInstance* other, ZVRValue& result, int argc, int, ZVRValue** args) {
            return ZVKTL_CallScriptBody(body, self, other, result, argc, args);
        };
    };
    EXPECT_EQ(CallWith(byBody(BodyA), 0), CallWith(ZVKTL_CallScriptFunction, 100000));
    EXPECT_EQ(CallWith(byBody(BodyB), 0), CallWith(ZVKTL_CallScriptFunction, 100002));
    // The body sees the number 0 in place of the string the result held, and
    // a body that sets nothing leaves it.
    g_scriptResultOnEntry = RValue{};
    // The counts of both bodies are 0 because ScriptBody keeps its own counter. What shows that it
    // ran is the noted result, which was cleared just before.
    EXPECT_EQ(CallWith(byBody(ScriptBody), 0), (CallOutcome{KIND_NUMBER, "0", 0, 0}));
    EXPECT_EQ(g_scriptResultOnEntry.kind, KIND_NUMBER);
    EXPECT_EQ(g_scriptResultOnEntry.val, 0.0);
    EXPECT_EQ(CallWith(byBody(ScriptBody), 0), CallWith(ZVKTL_CallScriptFunction, 100001));
}

TEST(CallScript, CallsFollowTheScriptTableAfterTheFirstCall) {
    CompiledCodeEntry a{"ktl_Script_ft_a", BodyA, nullptr};
    CompiledCodeEntry b{"ktl_Script_ft_b", BodyB, nullptr};
    Script_Free();
    Script_Table_Reset(2);
    auto* first = new CScript();
    first->m_pName = "ft_first";
    first->m_pCompiledEntry = &a;
    Script_Table_Set(0, first);
    // This call comes while slot 1 is still empty, so anything remembered about the table at this
    // point is out of date once the second script is set.
    EXPECT_EQ(CallWith(ZVKTL_CallScriptFunction, 100000).a, 1);
    // A slot filled after the first call is called, not the empty slot it was.
    auto* second = new CScript();
    second->m_pName = "ft_second";
    second->m_pCompiledEntry = &b;
    Script_Table_Set(1, second);
    EXPECT_EQ(CallWith(ZVKTL_CallScriptFunction, 100001).b, 1);
    // A script cleared of its code gives the number 0 and calls nothing.
    first->Clear();
    EXPECT_EQ(CallWith(ZVKTL_CallScriptFunction, 100000), (CallOutcome{KIND_NUMBER, "0", 0, 0}));
    // A new table: the old slots' bodies are gone, the new ones are called.
    Script_Free();
    EXPECT_EQ(g_pScriptFunctions, nullptr);
    EXPECT_EQ(CallWith(ZVKTL_CallScriptFunction, 100001), (CallOutcome{KIND_STRING, "untouched", 0, 0}));
    {
        // The bodies have changed places compared with the first table. A slot remembered from
        // before would run the wrong body, not merely none, and the counts would show it.
        TestScriptTable scripts({{"ft_b", 0}, {"ft_a", 1}});
        CompiledCodeEntry nb{"ktl_Script_ft_b", BodyB, nullptr};
        CompiledCodeEntry na{"ktl_Script_ft_a", BodyA, nullptr};
        Script_Data(0)->m_pCompiledEntry = &nb;
        Script_Data(1)->m_pCompiledEntry = &na;
        EXPECT_EQ(CallWith(ZVKTL_CallScriptFunction, 100000).b, 1);
        EXPECT_EQ(CallWith(ZVKTL_CallScriptFunction, 100001).a, 1);
    }
    EXPECT_EQ(g_nScriptFunctions, 0);
}

// The inline path reads a table of a fixed size: scripts past it are still
// called, through the general call, and a later, smaller table calls none of
// the bodies the large one had.
TEST(CallScript, ScriptsPastTheFixedSlotTableAreCalledAndForgotten) {
    // The last script the fixed table has room for. The table below has two more, at last + 1 and
    // last + 2, and the bodies alternate A, B, A, so a call that lands one slot off is noticed.
    const int last = kScriptFunctionSlots - 1;
    {
        std::vector<TestScript> table;
        for (int i = 0; i < kScriptFunctionSlots + 2; ++i) table.push_back({"ft_many_" + std::to_string(i), 0});
        table[static_cast<size_t>(last)].function = BodyA;
        table[static_cast<size_t>(last + 1)].function = BodyB;
        table[static_cast<size_t>(last + 2)].function = BodyA;
        TestScriptTable scripts(table);
        for (const int slot : {last, last + 2}) {
            EXPECT_EQ(CallWith(ZVKTL_CallScriptFunction, FUNCTION_ID_SCRIPT_BASE + slot),
                      (CallOutcome{KIND_NUMBER, "6", 1, 0}))
                << slot;
        }
        EXPECT_EQ(CallWith(ZVKTL_CallScriptFunction, FUNCTION_ID_SCRIPT_BASE + last + 1),
                  (CallOutcome{KIND_STRING, "from B", 0, 1}));
        EXPECT_EQ(CallWith(ZVKTL_CallScriptFunction, FUNCTION_ID_SCRIPT_BASE + 1),
                  (CallOutcome{KIND_NUMBER, "0", 0, 0}));
    }
    // With two scripts these ids are all past the end. A body left over from the large table would
    // change the result or a count, where the expected outcome is an untouched string.
    TestScriptTable scripts({{"ft_small", 0}, {"ft_small_b", 0}});
    for (const int slot : {last, last + 1, last + 2}) {
        EXPECT_EQ(CallWith(ZVKTL_CallScriptFunction, FUNCTION_ID_SCRIPT_BASE + slot),
                  (CallOutcome{KIND_STRING, "untouched", 0, 0}))
            << slot;
    }
}

TEST(CallLegacy, ReleasesAStringResultAndPassesShallowCopies) {
    Function_Add("ft_record", F_Record, -1, false);
    const int id = IdOf("ft_record");
    ZVRValue result;
    ZVCreateString(&result, "old result");
    RefString* old = result.pRefString;
    // This copy takes a second count on the string, which keeps it readable after the call has
    // released the result's share.
    ZVRValue keep = result;
    ZVRValue a0(4.5), a1;
    ZVCreateString(&a1, "arg");
    ZVRValue* args[2] = {&a0, &a1};
    ZVKTL_CallLegacyFunction(nullptr, nullptr, result, 2, id, args);
    // A built-in finds its result undefined, where a script body finds the number 0.
    EXPECT_EQ(g_seenResult.kind, KIND_UNDEFINED);
    EXPECT_EQ(old->m_refCount, 1);  // only `keep` holds it now
    EXPECT_EQ(g_seenArgc, 2);
    EXPECT_EQ(g_seenFirst, 4.5);
    EXPECT_EQ(g_seenFunction, &the_functions[id]);
    EXPECT_EQ(a1.pRefString->m_refCount, 1);
    EXPECT_EQ(result.kind, KIND_NUMBER);
    EXPECT_EQ(result.val, 2.0);
}

void F_Exclaim(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    // The text is taken into its own string before the result is written, since the argument and
    // the result may come from the same value.
    std::string text = RValueStringText(&args[0]);
    text += "!";
    ZVCreateString(&result, text.c_str());
}

// A result that is also the argument (s = f(s)): the built-in reads the old
// string through its copy, which must keep it when the result's old value is
// given back; afterwards nothing else holds it.
TEST(CallLegacy, AResultThatIsAlsoAnArgumentIsReadBeforeItGoes) {
    Function_Add("ft_exclaim", F_Exclaim, 1, false);
    const int id = IdOf("ft_exclaim");
    ZVRValue s;
    ZVCreateString(&s, "hello");
    RefString* old = s.pRefString;
    ZVRValue watch = s;
    ZVRValue* args[1] = {&s};
    ZVKTL_CallLegacyFunction(nullptr, nullptr, s, 1, id, args);
    EXPECT_STREQ(RValueStringText(&s), "hello!");
    EXPECT_EQ(old->m_refCount, 1) << "only `watch` holds the old text";
    // In the first round this second holder would keep the old string alive even if it were
    // released too soon. With it gone, the string "bye" has no holder but the result itself, so
    // the call alone has to keep it until the routine has read it.
    watch = ZVRValue();
    ZVCreateString(&s, "bye");
    ZVKTL_CallLegacyFunction(nullptr, nullptr, s, 1, id, args);
    EXPECT_STREQ(RValueStringText(&s), "bye!");
}

TEST(CallLegacy, RestoresTheCurrentFunctionAfterANestedCall) {
    Function_Add("ft_inner", F_Record, 0, false);
    Function_Add("ft_outer", F_Outer, 0, false);
    g_innerId = IdOf("ft_inner");
    const int outer = IdOf("ft_outer");
    // A record outside the table, so that putting back the caller's built-in can be told from
    // merely setting null. It lives on the stack, so g_pFunction is cleared before the test ends.
    RFunction marker{"marker", nullptr, 0};
    g_pFunction = &marker;
    ZVRValue result;
    ZVKTL_CallLegacyFunction(nullptr, nullptr, result, 0, outer, nullptr);
    EXPECT_EQ(g_seenFunction, &the_functions[outer]);
    EXPECT_EQ(g_pFunction, &marker);
    g_pFunction = nullptr;
}

TEST(CallLegacy, AnIdOutsideTheTableIsAnError) {
    ZVRValue result;
    EXPECT_THROW(ZVKTL_CallLegacyFunction(nullptr, nullptr, result, 0, the_numb + 3, nullptr), ZVKTLException);
    EXPECT_THROW(ZVKTL_CallLegacyFunction(nullptr, nullptr, result, 0, -1, nullptr), ZVKTLException);
}

// A routine that reads its first argument and then overwrites every one of
// them, as a routine may: the caller's values must not see it.
std::vector<RValue> g_seenArguments;  // every argument as the routine was given it
// Saves the arguments before overwriting them. The overwriting releases nothing, which suits plain
// copies that hold no count; done to the caller's own values it would lose their strings.
void F_Overwrites(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    g_entryRan = "copies";
    g_seenArguments.assign(args, args + argc);
    g_seenAddress = argc > 0 ? &args[0] : nullptr;
    g_seenFirst = argc > 0 && KIND_OF(&args[0]) == KIND_NUMBER ? args[0].val : -1;
    g_seenFunction = g_pFunction;
    for (int i = 0; i < argc; ++i) args[i] = Num(-7);
    result = Num(argc);
}

// Values the caller owns (numbers and a shared string at every place) given
// to both kinds of routine and to counts past the pointer block: each
// routine sees them, in place when it reads by pointer, and afterwards the
// values and the string's count are as before; the old result is given back.
TEST(CallWithValues, EachRoutineSeesTheCallersValuesAndLeavesThemAsTheyWere) {
    Function_Add("ft_values_in_place", F_ByCopies, -1, false);
    Function_SetByPointer("ft_values_in_place", F_ByPointers);
    Function_Add("ft_values_overwritten", F_Overwrites, -1, false);
    const int inPlace = IdOf("ft_values_in_place"), overwritten = IdOf("ft_values_overwritten");
    struct Case {
        int id;
        int argc;
        const char* entry;
    };
    // The limit for reading in place is 16 arguments: the same routine is reached by pointers at
    // 16 and by copies at 17. The routine that has no pointer entry takes copies at every count.
    const Case cases[] = {
        {inPlace, 0, "pointers"},    {inPlace, 3, "pointers"},   {inPlace, 16, "pointers"},
        {inPlace, 17, "copies"},     {overwritten, 0, "copies"}, {overwritten, 3, "copies"},
        {overwritten, 8, "copies"},  {overwritten, 9, "copies"}, {overwritten, 16, "copies"},
        {overwritten, 17, "copies"},
    };
    ZVRValue text;
    ZVCreateString(&text, "shared");
    RefString* shared = text.pRefString;
    for (const Case& c : cases) {
        std::vector<ZVRValue> values;
        // Numbers go to the even places and the shared string to the odd ones, so 3 arguments are
        // 10, the string and 12. Each string place adds a count: with 17 arguments there are 8 of
        // them, and with the test's own value the count is 9.
        for (int i = 0; i < c.argc; ++i) values.push_back(i % 2 == 0 ? ZVRValue(double(10 + i)) : text);
        const int countBefore = shared->m_refCount;
        ZVRValue result;
        ZVCreateString(&result, "old result");
        RefString* old = result.pRefString;
        old->inc();
        g_entryRan = "";
        g_seenAddress = nullptr;
        ZVKTL_CallBuiltinWithValues(nullptr, nullptr, result, c.argc, c.id, values.data());
        const std::string what = std::string(c.entry) + ", " + std::to_string(c.argc) + " arguments";
        EXPECT_STREQ(g_entryRan, c.entry) << what;
        EXPECT_EQ(g_seenFunction, &the_functions[c.id]) << what;
        EXPECT_EQ(result.kind, KIND_NUMBER) << what;
        EXPECT_EQ(result.val, double(c.argc)) << what;
        EXPECT_EQ(old->m_refCount, 1) << what << ": the old result was given back";
        old->dec();
        if (c.argc > 0) {
            EXPECT_EQ(g_seenFirst, 10.0) << what;
            // Checked both ways: a pointer entry must be given the caller's own value, and a
            // routine over copies must not, since this one would overwrite it.
            EXPECT_EQ(g_seenAddress == &values[0], std::string(c.entry) == "pointers") << what;
        }
        // A routine over copies is given each value bit for bit.
        if (std::string(c.entry) == "copies" && c.id == overwritten) {
            ASSERT_EQ(g_seenArguments.size(), size_t(c.argc)) << what;
            for (int i = 0; i < c.argc; ++i) {
                const RValue& seen = g_seenArguments[size_t(i)];
                const RValue& given = values[size_t(i)];
                EXPECT_TRUE(seen.kind == given.kind && seen.flags == given.flags && seen.v64 == given.v64)
                    << what << ", value " << i;
            }
        }
        for (int i = 0; i < c.argc; ++i) {
            if (i % 2 == 0) {
                EXPECT_EQ(values[size_t(i)].kind, KIND_NUMBER) << what << ", value " << i;
                EXPECT_EQ(values[size_t(i)].val, double(10 + i)) << what << ", value " << i;
            } else {
                EXPECT_EQ(values[size_t(i)].pRefString, shared) << what << ", value " << i;
            }
        }
        // The copies are made without taking counts, so neither the call nor the overwriting may
        // move the string's count. A higher one would be a leak, and a lower one would free the
        // text while the caller's values still point to it.
        EXPECT_EQ(shared->m_refCount, countBefore) << what << ": no count moved";
    }
}

TEST(CallWithValues, IsTimedWhileProfilingRestoresTheCurrentBuiltInAndReportsAnUnknownId) {
    Function_Add("ft_values_timed", F_ByCopies, -1, false);
    Function_SetByPointer("ft_values_timed", F_ByPointers);
    Function_Add("ft_values_timed_copies", F_Overwrites, -1, false);
    Profile_SetHooks(CountingTimedCalls());
    RFunction marker{"marker", nullptr, 0};
    g_pFunction = &marker;
    const ZVRValue arg(3.0);
    for (const bool profiling : {false, true}) {
        g_timedCalls = g_untimedCalls = 0;
        g_bProfile = profiling;
        // One name is reached by pointers and the other through copies, so both ways are timed and
        // both restore the caller's record. That makes 2 timed calls in the profiling round.
        for (const char* name : {"ft_values_timed", "ft_values_timed_copies"}) {
            ZVRValue result;
            ZVKTL_CallBuiltinWithValues(nullptr, nullptr, result, 1, IdOf(name), &arg);
            EXPECT_EQ(g_seenFunction, &the_functions[IdOf(name)]) << name;
            EXPECT_EQ(g_pFunction, &marker) << name;
        }
        EXPECT_EQ(g_timedCalls, profiling ? 2 : 0);
        EXPECT_EQ(g_untimedCalls, profiling ? 2 : 0);
    }
    g_bProfile = false;
    Profile_SetHooks({});
    g_pFunction = nullptr;
    ZVRValue result;
    // Both ends are tried: an id past the last record, and a negative one with no arguments at
    // all. The id has to be refused before any record is read with it.
    EXPECT_THROW(ZVKTL_CallBuiltinWithValues(nullptr, nullptr, result, 1, the_numb + 3, &arg), ZVKTLException);
    EXPECT_THROW(ZVKTL_CallBuiltinWithValues(nullptr, nullptr, result, 0, -1, nullptr), ZVKTLException);
}

}  // namespace

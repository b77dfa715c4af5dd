// Native routines called with an argument count chosen while the program
// runs (method values, function indices held in values, built-ins as global
// variables, script calls by id) read undefined for the arguments they take
// and were not handed, and are still told the count that was passed.
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "runtime/core/code/CodeSources.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/code/GlobalVariables.h"
#include "runtime/core/code/Methods.h"
#include "runtime/core/code/PaddedCalls.h"
#include "runtime/core/code/ScriptTable.h"
#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/objects/ScriptRef.h"
#include "runtime/core/support/MainThread.h"
#include "runtime/core/values/RValue.h"
#include "runtime/core/values/String.h"
#include "runtime/core/values/ZVRValue.h"
#include "tests/runtime/core/values/ValuesTestSupport.h"

namespace {
namespace PaddedCallsTestLocal {

// What a routine saw of its first `g_reads` arguments.
struct Seen {
    int calls = 0;
    int argc = -1;
    const RValue* args = nullptr;
    std::vector<uint32_t> kinds;
    std::vector<double> numbers;  // -1 for what is not a number
};
Seen g_seen;
int g_reads = 3;

// Reads its arguments without testing the count it is told, as a built-in
// registered with a fixed count does.
void ReadsWithoutCounting(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    ++g_seen.calls;
    g_seen.argc = argc;
    g_seen.args = args;
    g_seen.kinds.clear();
    g_seen.numbers.clear();
    for (int i = 0; i < g_reads; ++i) {
        g_seen.kinds.push_back(KIND_OF(&args[i]));
        g_seen.numbers.push_back(KIND_OF(&args[i]) == KIND_NUMBER ? args[i].val : -1);
    }
    result = Num(argc);
}

// A built-in registered once for this program, taking three arguments.
int ReadsThreeId() {
    int id = -1;
    if (!Code_Function_Find("padded_reads_three", &id)) {
        Function_Add("padded_reads_three", ReadsWithoutCounting, 3, false);
        Code_Function_Find("padded_reads_three", &id);
    }
    return id;
}

// The arguments the caller hands, followed by values it did not count: a
// routine that read past the count would see them.
constexpr double kNotPassed = 99;

void ExpectOnePassedTwoUndefined(const char* what) {
    ASSERT_EQ(g_seen.calls, 1) << what;
    EXPECT_EQ(g_seen.argc, 1) << what << ": told the count passed";
    ASSERT_EQ(g_seen.kinds.size(), 3u) << what;
    EXPECT_EQ(g_seen.numbers[0], 1) << what;
    EXPECT_EQ(g_seen.kinds[1], uint32_t(KIND_UNDEFINED)) << what;
    EXPECT_EQ(g_seen.kinds[2], uint32_t(KIND_UNDEFINED)) << what;
}

class PaddedCalls : public testing::Test {
protected:
    void SetUp() override {
        SetMainThread();
        g_seen = Seen{};
        g_reads = 3;
    }
};

}  // namespace PaddedCallsTestLocal
}  // namespace

using namespace PaddedCallsTestLocal;

TEST_F(PaddedCalls, ARoutineHandedFewerThanItReadsGetsUndefinedForTheRest) {
    struct Case {
        const char* what;
        int reads;  // the routine's registered count
        int argc;
        bool padded;
    };
    const Case cases[] = {
        {"any number", -1, 1, false},        {"as many as it takes", 3, 3, false},
        {"more than it takes", 2, 3, false}, {"one of three", 3, 1, true},
        {"none of three", 3, 0, true},       {"two of twenty", 20, 2, true},  // more than fit without the heap
    };
    for (const Case& c : cases) {
        g_seen = Seen{};
        g_reads = c.reads < 0 ? c.argc : c.reads;
        std::vector<RValue> caller(size_t(c.argc) + 1, Num(kNotPassed));
        for (int i = 0; i < c.argc; ++i) caller[size_t(i)] = Num(i + 1);
        RValue result;
        SET_UNDEFINED(&result);
        CallPadded(ReadsWithoutCounting, c.reads, result, nullptr, nullptr, c.argc,
                   c.argc > 0 ? caller.data() : nullptr);
        ASSERT_EQ(g_seen.calls, 1) << c.what;
        EXPECT_EQ(g_seen.argc, c.argc) << c.what;
        EXPECT_EQ(g_seen.args == caller.data(), !c.padded) << c.what << ": the caller's own array when no padding";
        for (int i = 0; i < g_reads; ++i) {
            if (i < c.argc)
                EXPECT_EQ(g_seen.numbers[size_t(i)], i + 1) << c.what << " argument " << i;
            else
                EXPECT_EQ(g_seen.kinds[size_t(i)], uint32_t(KIND_UNDEFINED)) << c.what << " argument " << i;
        }
    }
}

namespace {
namespace PaddedCallsTestLocal {

RValue g_kept;  // a string the routine stores into its padding
bool g_throw = false;

// Changes its passed argument and leaves a string in an argument that was not
// passed, then returns or raises.
void ChangesItsArguments(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    args[0] = Num(7);
    COPY_RValue(&args[2], &g_kept);
    result = Num(1);
    if (g_throw) throw std::runtime_error("routine failed");
}

}  // namespace PaddedCallsTestLocal
}  // namespace

TEST_F(PaddedCalls, WhatTheRoutineLeavesInThePassedSlotsReachesTheCallerAndThePaddingIsReleased) {
    SET_UNDEFINED(&g_kept);
    ZVCreateString(&g_kept, "kept");
    for (bool raises : {false, true}) {
        g_throw = raises;
        RValue caller[2] = {Num(1), Num(kNotPassed)};
        RValue result;
        SET_UNDEFINED(&result);
        if (raises)
            EXPECT_THROW(CallPadded(ChangesItsArguments, 3, result, nullptr, nullptr, 1, caller), std::runtime_error);
        else
            CallPadded(ChangesItsArguments, 3, result, nullptr, nullptr, 1, caller);
        EXPECT_EQ(caller[0].val, 7) << (raises ? "raised" : "returned");
        EXPECT_EQ(caller[1].val, kNotPassed) << "what was not passed is not written";
        EXPECT_EQ(g_kept.pRefString->m_refCount, 1) << "the padding's copy is given back";
    }
    FREE_RValue(&g_kept);
    g_throw = false;
}

TEST_F(PaddedCalls, CompiledCodeCallingABuiltinThroughAValuePadsTheArguments) {
    const int id = ReadsThreeId();
    ZVRValue one(1.0);
    ZVRValue* args[1] = {&one};
    // As an index held in a value, and as the unbound method made of it.
    RValue method;
    SET_UNDEFINED(&method);
    ASSERT_TRUE(Method_MakeUnbound(id, &method));
    const RValue callees[] = {Num(id), method};
    for (const RValue& callee : callees) {
        g_seen = Seen{};
        ZVRValue result;
        ZVKTL_CallMethod(nullptr, nullptr, result, 1, static_cast<const ZVRValue&>(callee), args);
        ExpectOnePassedTwoUndefined(KIND_OF(&callee) == KIND_NUMBER ? "an index" : "a method");
        EXPECT_EQ(result.val, 1);
    }
    FREE_RValue(&method);
}

TEST_F(PaddedCalls, ABuiltinReadAsAGlobalVariableIsCalledWithItsRegisteredCount) {
    ReadsThreeId();
    // Names registered while running are found with sub-functions on.
    const bool subFunctions = g_subFunctionsOption;
    g_subFunctionsOption = true;
    const int slot = Code_Variable_FindAlloc_Slot_From_Name(nullptr, "padded_reads_three");
    RValue method;
    SET_UNDEFINED(&method);
    const bool made = Variable_Global_BuiltinMethod(slot, &method);
    g_subFunctionsOption = subFunctions;
    ASSERT_TRUE(made);
    ZVRValue one(1.0);
    ZVRValue* args[1] = {&one};
    ZVRValue result;
    ZVKTL_CallMethod(nullptr, nullptr, result, 1, static_cast<const ZVRValue&>(method), args);
    ExpectOnePassedTwoUndefined("a global");
    FREE_RValue(&method);
}

TEST_F(PaddedCalls, ABuiltinCalledByIdWithTheCallersCountIsPadded) {
    const int id = ReadsThreeId();
    RValue result;
    SET_UNDEFINED(&result);
    RValue caller[3] = {Num(1), Num(kNotPassed), Num(kNotPassed)};
    EXPECT_TRUE(Script_Perform(id, nullptr, nullptr, 1, &result, caller));
    ExpectOnePassedTwoUndefined("by id");
    g_seen = Seen{};
    EXPECT_TRUE(Script_Perform(id, nullptr, nullptr, 0, &result, nullptr));
    ASSERT_EQ(g_seen.calls, 1);
    EXPECT_EQ(g_seen.argc, 0);
    EXPECT_EQ(g_seen.kinds, (std::vector<uint32_t>(3, KIND_UNDEFINED))) << "no array at all";
}

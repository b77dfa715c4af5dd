// The interpreter loop: running a code block, locals and branches, script
// frames, argument areas on pool and heap stacks, and stack growth.
#include <gtest/gtest.h>

#include <cstdio>

#include "runtime/core/code/ScriptArguments.h"
#include "runtime/core/interpreter/VMInternal.h"
#include "runtime/core/memory/MemoryBucket.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/Error.h"
#include "tests/runtime/core/vm/VMTestSupport.h"

namespace {

constexpr int kSum = 1;
constexpr int kI = 2;

// Calls script `index` with the number `n` as its one argument and returns the result.
void CallScriptWith(Asm& a, int index, double n) {
    a.PushNumberVar(n);
    a.Call(100000 + index, 1);
}

}  // namespace

TEST(VMLoop, ALoopOverLocalsSumsOneToAHundred) {
    Asm a;
    a.PushInt(0);
    a.Op(VMO_CONV, VMT_INT, VMT_VARIABLE);
    a.PopLocal(kSum);
    a.PushInt(1);
    a.Op(VMO_CONV, VMT_INT, VMT_VARIABLE);
    a.PopLocal(kI);
    const int loop = a.Here();
    a.PushLocal(kI);
    a.PushImmediate(100);
    a.Op(VMO_SET, VMT_INT, VMT_VARIABLE, 2 << 8);  // i <= 100
    const int exitJump = a.Jump(VMO_BRANCHFALSE);
    a.PushLocal(kSum);
    a.PushLocal(kI);
    a.Op(VMO_ADD, VMT_VARIABLE, VMT_VARIABLE);
    a.PopLocal(kSum);
    a.PushLocal(kI);
    a.PushImmediate(1);
    a.Op(VMO_ADD, VMT_INT, VMT_VARIABLE);
    a.PopLocal(kI);
    a.Jump(VMO_BRANCH, loop);
    a.Patch(exitJump, a.Here());
    a.PushLocal(kSum);
    a.Ret();
    std::unique_ptr<CCode> code(MakeCode(a));

    RValue args[1] = {Number(9)};
    Argument = args;
    g_ArgumentCount = 1;
    const RValue result = RunCode(code.get());
    EXPECT_EQ(KIND_OF(&result), KIND_NUMBER);
    EXPECT_EQ(result.val, 5050.0);
    // The caller's state is back.
    EXPECT_EQ(g_pCurrentExec, nullptr);
    EXPECT_EQ(Argument, args);
    EXPECT_EQ(g_ArgumentCount, 1);
    Argument = nullptr;
    g_ArgumentCount = 0;
}

TEST(VMLoop, AnEmptyStackLeavesTheResultUntouched) {
    Asm a;
    a.PushImmediate(3);
    a.Op(VMO_POPNULL, VMT_INT);
    std::unique_ptr<CCode> code(MakeCode(a));
    RValue result = Number(42);
    Code_Execute(nullptr, nullptr, code.get(), &result, 0);
    EXPECT_EQ(result.val, 42.0);
}

TEST(VMLoop, AScriptEndingWithoutAReturnGivesZeroAndExitGivesUndefined) {
    Asm ranOff;  // ends without a return
    ranOff.PushImmediate(1);
    ranOff.Op(VMO_POPNULL, VMT_INT);
    Asm exits;
    exits.Exit();
    TestScripts scripts({MakeCode(ranOff), MakeCode(exits)});

    // Both results are handed to a recording built-in.
    Asm check;
    check.Call(100000, 0);
    check.Call(100001, 0);
    check.Call(BuiltinId("vm_test_record"), 2);
    check.Ret();
    std::unique_ptr<CCode> checking(MakeCode(check));
    const RValue r = RunCode(checking.get());
    EXPECT_EQ(r.val, 2.0);
    ASSERT_EQ(g_lastBuiltinCall.argc, 2);
    // Argument 0 is the one nearest the top: the later call's undefined.
    EXPECT_EQ(KIND_OF(&g_lastBuiltinCall.args[0]), KIND_UNDEFINED);
    EXPECT_EQ(KIND_OF(&g_lastBuiltinCall.args[1]), KIND_NUMBER);
    EXPECT_EQ(g_lastBuiltinCall.args[1].val, 0.0);
}

TEST(VMLoop, ArgumentAreasRunOnAPoolBlockOrAHeapStack) {
    struct Case {
        int declared;
        int stackSize;
    };
    // Up to 959 slots (15,344 bytes) the area fits the 16,384 used bytes of a
    // pool block; from 960 on it takes a heap stack of the area plus 1,024
    // bytes. Either way the frame header then lies within the loop's 1,024-byte
    // margin, so the first instruction grows the stack by 16,384 bytes.
    const Case cases[] = {
        {958, 16384 + 16384}, {959, 16384 + 16384}, {961, 961 * 16 + 1024 + 16384}, {1000, 17024 + 16384}};
    for (const Case& c : cases) {
        Asm a;
        a.Call(BuiltinId("vm_test_stack"), 0);
        a.Ret();
        std::unique_ptr<CCode> code(MakeCode(a, 0, c.declared));
        g_lastStack = StackProbe{};
        const int inUse = stackPages.NumInUse();
        RunCode(code.get());
        EXPECT_EQ(g_lastStack.size, c.stackSize) << c.declared;
        EXPECT_EQ(g_lastStack.argumentCount, c.declared);
        EXPECT_EQ(stackPages.NumInUse(), inUse) << "the stack block went back";
    }
}

TEST(VMLoop, ScriptCallsNestTwoThousandDeepAndUnwind) {
    // s0(n) = n <= 0 ? 0 : n + s0(n - 1)
    Asm s;
    s.PushArgument(0);
    s.PushImmediate(0);
    s.Op(VMO_SET, VMT_INT, VMT_VARIABLE, 2 << 8);
    const int recurse = s.Jump(VMO_BRANCHFALSE);
    s.PushNumberVar(0);
    s.Ret();
    s.Patch(recurse, s.Here());
    s.PushArgument(0);
    s.PushArgument(0);
    s.PushImmediate(1);
    s.Op(VMO_SUB, VMT_INT, VMT_VARIABLE);
    s.Call(100000, 1);
    s.Op(VMO_ADD, VMT_VARIABLE, VMT_VARIABLE);
    s.Ret();
    TestScripts scripts({MakeCode(s, 0, 1)});

    Asm main;
    CallScriptWith(main, 0, 2000);
    main.Call(BuiltinId("vm_test_stack"), 0);
    main.Op(VMO_POPNULL, VMT_VARIABLE);
    main.Ret();
    std::unique_ptr<CCode> code(MakeCode(main));
    const RValue r = RunCode(code.get());
    EXPECT_EQ(KIND_OF(&r), KIND_NUMBER);
    EXPECT_EQ(r.val, 2001000.0);
    EXPECT_GT(g_lastStack.size, 16384) << "the stack grew on the way down";
}

TEST(VMLoop, AScriptSeesItsDeclaredArgumentsAndItsCallerGetsTheResult) {
    // s0 declares three arguments and returns argument_count through a built-in.
    Asm s;
    s.PushArgument(2);
    s.PushArgument(0);
    s.Call(BuiltinId("vm_test_record"), 2);
    s.Op(VMO_POPNULL, VMT_VARIABLE);
    s.Call(BuiltinId("vm_test_stack"), 0);
    s.Ret();
    TestScripts scripts({MakeCode(s, 0, 3)});
    Asm main;
    CallScriptWith(main, 0, 7);
    main.Ret();
    std::unique_ptr<CCode> code(MakeCode(main));
    RunCode(code.get());
    EXPECT_EQ(g_lastStack.argumentCount, 3);
    ASSERT_EQ(g_lastBuiltinCall.argc, 2);
    EXPECT_EQ(g_lastBuiltinCall.args[0].val, 7.0);
    EXPECT_EQ(KIND_OF(&g_lastBuiltinCall.args[1]), KIND_UNDEFINED);
}

TEST(VMLoop, ScriptIdsFromTheStackCallWithOneArgumentFewer) {
    Asm s;
    s.PushArgument(0);
    s.Ret();
    Asm other;
    other.PushNumberVar(-1);
    other.Ret();
    TestScripts scripts({MakeCode(other, 0, 0), MakeCode(s, 0, 1)});
    Asm main;
    main.PushNumberVar(11);      // argument 0 of the script
    main.PushNumberVar(100001);  // the script's id
    main.Call(499999, 2);
    main.Ret();
    std::unique_ptr<CCode> code(MakeCode(main));
    const RValue r = RunCode(code.get());
    EXPECT_EQ(r.val, 11.0);
}

TEST(VMLoop, ReadingAnUnsetLocalReportsIt) {
    Asm a;
    a.PushLocal(3);
    a.Ret();
    std::unique_ptr<CCode> code(MakeCode(a));
    const std::string error = ErrorOf([&] { RunCode(code.get()); });
    EXPECT_NE(error.find("not set before reading it."), std::string::npos) << error;
    EXPECT_EQ(g_pCurrentExec, nullptr);
}

TEST(VMLoop, ADeepDupMakesItsRoomBeforeWriting) {
    // One instruction copies 2,048 variables (32 KiB), far past the margin
    // the loop keeps.
    Asm a;
    a.PushNumberVar(5);
    a.Op(VMO_DUP, VMT_VARIABLE, 0, 0);  // two of them
    a.Op(VMO_ADD, VMT_VARIABLE, VMT_VARIABLE);
    a.Op(VMO_DUP, VMT_VARIABLE, 0, 0);
    for (int i = 0; i < 10; ++i) a.Op(VMO_DUP, VMT_VARIABLE, 0, (1 << i) - 1);  // doubles the stack each time
    a.Call(BuiltinId("vm_test_stack"), 0);
    a.Op(VMO_POPNULL, VMT_VARIABLE);
    a.Ret();
    std::unique_ptr<CCode> code(MakeCode(a));
    const RValue r = RunCode(code.get());
    EXPECT_EQ(r.val, 10.0);
    EXPECT_GT(g_lastStack.size, 16384);
}

TEST(VMLoop, ASuppressedErrorStopsTheFrameAndLeavesTheResultAlone) {
    Asm a;
    // Four ints under the quotient: read as a value, the top 16 bytes would
    // claim to be an array.
    for (int16_t i : {1, 2, 3, 4}) a.PushImmediate(i);
    a.PushInt(7);
    a.PushImmediate(0);
    a.Op(VMO_DIV, VMT_INT, VMT_INT);  // divide by zero: reported, then the frame stops
    a.PushNumberVar(1);
    a.Ret();
    std::unique_ptr<CCode> code(MakeCode(a));
    g_fSuppressErrors = 1;
    RValue result = Number(-5);
    Code_Execute(nullptr, nullptr, code.get(), &result, 0);
    g_fSuppressErrors = 0;
    EXPECT_EQ(Code_Error_Occured, 1);
    EXPECT_EQ(KIND_OF(&result), KIND_NUMBER);
    EXPECT_EQ(result.val, -5.0);
    EXPECT_EQ(g_pCurrentExec, nullptr);
}

namespace {

// What "vm_test_check_frames" does: optionally breaks the marker of the
// frame header of the script that called the running one, then checks every
// running frame; its result is the call depth it saw.
bool g_breakCallerHeader = false;

void CheckFrames(RValue& result, CInstance*, CInstance*, int, RValue*) {
    VMExec* e = g_pCurrentExec;
    if (g_breakCallerHeader) {
        const VMFrameHeader h = VMReadHeader(e->pBP);
        VMStore<uint32_t>(e->pStack + e->stackSize - h.callerFrameDistance, 0u);
    }
    CheckAllVMCallStackFrames();
    result = Number(e->retCount);
}

// The outer code calls s1, which calls s0, which checks the frames.
double RunNestedFrameCheck() {
    static const bool registered = [] {
        Function_Add("vm_test_check_frames", CheckFrames, 0, false);
        return true;
    }();
    (void)registered;
    Asm s0;
    s0.Call(BuiltinId("vm_test_check_frames"), 0);
    s0.Ret();
    Asm s1;
    s1.Call(100000, 0);
    s1.Ret();
    TestScripts scripts({MakeCode(s0), MakeCode(s1)});
    Asm a;
    a.Call(100001, 0);
    a.Ret();
    std::unique_ptr<CCode> code(MakeCode(a));
    return RunCode(code.get()).val;
}

}  // namespace

TEST(VMLoop, TheFrameCheckFollowsEveryScriptFrame) { EXPECT_EQ(RunNestedFrameCheck(), 2.0); }

TEST(VMLoopDeathTest, TheFrameCheckStopsTheProgramAtAHeaderWithoutItsMarker) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            g_pOutputFunc = [](const char* text) { std::fputs(text, stderr); };
            g_breakCallerHeader = true;
            RunNestedFrameCheck();
        },
        "value stack is corrupt");
}

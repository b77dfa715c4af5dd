// The debugger's breakpoint table, breakpoint words in code memory, and the
// stop under the debugging loop (a stand-in debugger server is set).
#include <gtest/gtest.h>

#include <vector>

#include "runtime/core/code/DebugLines.h"
#include "runtime/core/interpreter/VMInternal.h"
#include "tests/runtime/core/vm/VMTestSupport.h"

namespace {

// The hooks are lambdas without captures, so what they return and record has to live in a global.
struct FakeDebugger {
    // The answer the condition hook gives. The default lies above the one-half threshold, so a
    // condition that runs stops unless a test lowers it.
    double conditionValue = 1.0;
    int conditionsRun = 0;
    int stops = 0;
    int profilerPauses = 0;
    // The word found at the watched address while the program is stopped, which tells whether
    // breakpoint words are taken out of the code during a stop.
    uint32_t wordDuringStop = 0;
    // Must be set before any code runs into a stop: the message loop hook reads four bytes through
    // it without testing for null.
    uint8_t* watched = nullptr;
} g_debugger;

class VMBreakpoints : public testing::Test {
protected:
    void SetUp() override {
        // The table outlives each test, so entries left by an earlier one would point at code that
        // no longer exists.
        VM::ResetBreakpoints();
        g_debugger = FakeDebugger{};
        VMDebuggerHooks hooks;
        hooks.connected = [] { return true; };
        hooks.executeBreakCondition = [](const uint8_t*, uint32_t) {
            ++g_debugger.conditionsRun;
            return g_debugger.conditionValue;
        };
        // Returns at once, which stands for a user who resumes immediately; a stop therefore does
        // not block the test.
        hooks.messageLoop = [] {
            ++g_debugger.stops;
            g_debugger.wordDuringStop = VMLoad<uint32_t>(g_debugger.watched);
        };
        hooks.pauseProfiler = [] { ++g_debugger.profilerPauses; };
        VM_SetDebuggerHooks(hooks);
    }
    void TearDown() override {
        // The tests' code is gone by now: the entries are only forgotten.
        VM::ResetBreakpoints();
        VM_SetDebuggerHooks(VMDebuggerHooks{});
        // A server pointer left set would put later tests under the debugging loop as well.
        g_pServer = nullptr;
        g_DebuggerRestartingGame = false;
    }
};

}  // namespace

TEST_F(VMBreakpoints, TheSameAddressKeepsItsFirstCondition) {
    std::vector<uint32_t> code(4, W(VMO_EXIT));
    auto* at = reinterpret_cast<uint8_t*>(&code[1]);
    // The conditions are told apart by address, not by their bytes.
    uint8_t first[4] = {1}, second[4] = {2};
    VM::SetBreakpoint(at, 4, first);
    VM::SetBreakpoint(at, 4, second);
    ASSERT_NE(VM::GetBreakpoint(at), nullptr);
    // The second call neither replaces the condition nor adds an entry, so the single clear below
    // is enough to empty the address.
    EXPECT_EQ(VM::GetBreakpoint(at)->condition, first);
    // The real word is saved when the breakpoint is set, before anything is written into the code.
    EXPECT_EQ(VM::GetBreakpoint(at)->savedWord, W(VMO_EXIT));
    VM::ClearBreakpoint(at);
    EXPECT_EQ(VM::GetBreakpoint(at), nullptr);
}

TEST_F(VMBreakpoints, TheTwoHundredFiftySixthIsRefused) {
    // One word more than the table has room for, so that every breakpoint gets an address of its
    // own.
    std::vector<uint32_t> code(256, W(VMO_EXIT));
    for (int i = 0; i < 255; ++i) VM::SetBreakpoint(reinterpret_cast<uint8_t*>(&code[i]), 0, nullptr);
    for (int i = 0; i < 255; ++i) ASSERT_NE(VM::GetBreakpoint(reinterpret_cast<uint8_t*>(&code[i])), nullptr) << i;
    // A full table refuses silently. The lookup afterwards is the only sign a caller gets.
    VM::SetBreakpoint(reinterpret_cast<uint8_t*>(&code[255]), 0, nullptr);
    EXPECT_EQ(VM::GetBreakpoint(reinterpret_cast<uint8_t*>(&code[255])), nullptr);
    // A freed entry takes the next one.
    VM::ClearBreakpoint(reinterpret_cast<uint8_t*>(&code[10]));
    VM::SetBreakpoint(reinterpret_cast<uint8_t*>(&code[255]), 0, nullptr);
    EXPECT_NE(VM::GetBreakpoint(reinterpret_cast<uint8_t*>(&code[255])), nullptr);
}

TEST_F(VMBreakpoints, WordsGoIntoMemoryAndBackUnlessARestartIsUnderWay) {
    std::vector<uint32_t> code = {W(VMO_PUSHIMMEDIATE, 0, 0, 1), W(VMO_EXIT)};
    VM::SetBreakpoint(reinterpret_cast<uint8_t*>(&code[1]), 0, nullptr);
    // While a restart is under way the write leaves the code alone, although the table still holds
    // the entry.
    g_DebuggerRestartingGame = true;
    VM::WriteBreakpointsToMemory();
    EXPECT_EQ(code[1], W(VMO_EXIT));
    g_DebuggerRestartingGame = false;
    VM::WriteBreakpointsToMemory();
    EXPECT_EQ(code[1], VM_BREAKPOINT_WORD);
    // Only words with an entry change; the neighbouring instruction stays as it was.
    EXPECT_EQ(code[0], W(VMO_PUSHIMMEDIATE, 0, 0, 1));
    VM::ClearBreakpointsFromMemory();
    EXPECT_EQ(code[1], W(VMO_EXIT));
}

TEST_F(VMBreakpoints, AConditionalBreakpointStopsOnlyAboveOneHalf) {
    // Only the address is used: any non-null server selects the debugging loop.
    int server = 0;
    // The values lie on both sides of the threshold and on it. 0.5 itself must not stop, so the
    // comparison is strictly greater.
    for (double value : {0.4, 0.5, 0.6}) {
        Asm a;
        a.PushNumberVar(20);
        const int at = a.Here();
        a.PushNumberVar(22);  // the breakpoint sits on an instruction with an operand
        a.Op(VMO_ADD, VMT_VARIABLE, VMT_VARIABLE);
        a.Ret();
        std::unique_ptr<CCode> code(MakeCode(a));
        uint8_t* address = code->m_pVM->m_pBuffer + at;
        // Read before the breakpoint is written, or it would hold the breakpoint word.
        const uint32_t original = VMLoad<uint32_t>(address);
        uint8_t condition[8] = {};
        // The previous pass has destroyed its code, so its entry has to go before breakpoints are
        // written to memory again.
        VM::ResetBreakpoints();
        VM::SetBreakpoint(address, sizeof condition, condition);
        VM::WriteBreakpointsToMemory();
        // This clears watched too, so the condition value and the address are set after it.
        g_debugger = FakeDebugger{};
        g_debugger.conditionValue = value;
        g_debugger.watched = address;
        g_pServer = &server;
        const RValue r = RunCode(code.get());
        g_pServer = nullptr;
        // 20 + 22 is reached only if the replaced push runs with its own operand, whether or not
        // the program stopped.
        EXPECT_EQ(r.val, 42.0) << value << ": the real instruction ran";
        EXPECT_EQ(g_debugger.conditionsRun, 1) << value;
        EXPECT_EQ(g_debugger.stops, value > 0.5 ? 1 : 0) << value;
        EXPECT_EQ(g_debugger.profilerPauses, g_debugger.stops) << value << ": a stop pauses the profiler";
        if (value > 0.5) {
            EXPECT_EQ(g_debugger.wordDuringStop, original) << "code words are restored while stopped";
        }
        EXPECT_EQ(VMLoad<uint32_t>(address), VM_BREAKPOINT_WORD) << "written again after the stop";
        VM::ClearBreakpointsFromMemory();
        EXPECT_EQ(VMLoad<uint32_t>(address), original);
    }
}

TEST_F(VMBreakpoints, ABreakpointWithoutAConditionAlwaysStops) {
    int server = 0;
    Asm a;
    a.PushImmediate(1);
    // The breakpoint goes on the second instruction, with a value already on the stack that the
    // replaced instruction has to drop.
    const int at = a.Here();
    a.Op(VMO_POPNULL, VMT_INT);
    a.PushNumberVar(5);
    a.Ret();
    std::unique_ptr<CCode> code(MakeCode(a));
    uint8_t* address = code->m_pVM->m_pBuffer + at;
    VM::SetBreakpoint(address, 0, nullptr);
    VM::WriteBreakpointsToMemory();
    g_debugger.watched = address;
    g_pServer = &server;
    const RValue r = RunCode(code.get());
    g_pServer = nullptr;
    EXPECT_EQ(r.val, 5.0);
    EXPECT_EQ(g_debugger.stops, 1);
    EXPECT_EQ(g_debugger.profilerPauses, 1);
    // With no condition there is nothing to evaluate, and the stop does not depend on
    // conditionValue.
    EXPECT_EQ(g_debugger.conditionsRun, 0);
}

TEST_F(VMBreakpoints, UnhandledBreakInstructionsAreReported) {
    Asm a;
    // The word belongs to the break opcode but is not the breakpoint word, so it ends in an error
    // that prints it in hexadecimal. No server is set here.
    a.Word(0xFF0F0001u);  // type 15: no operand follows
    a.Ret();
    std::unique_ptr<CCode> code(MakeCode(a));
    EXPECT_EQ(ErrorOf([&] { RunCode(code.get()); }), "Unhandled break instruction ff0f0001");
}

TEST_F(VMBreakpoints, SingleSteppingStopsAtTheFirstInstructionOfAnotherLine) {
    // Line 1 holds the first two instructions, line 2 the rest.
    static const char source[] = "first line\nsecond line\n";
    Asm a;
    a.PushImmediate(1);
    a.Op(VMO_POPNULL, VMT_INT);
    // A byte offset into the code, the unit of both the debug table and the offset recorded at the
    // stop.
    const int secondLine = a.Here();
    a.PushNumberVar(8);
    a.Ret();
    std::unique_ptr<CCode> code(MakeCode(a));
    // Pairs of code offset and source offset. Code from 0 belongs to source position 0, and code
    // from secondLine to position 11, the first character after "first line" and its newline.
    static int32_t table[4] = {0, 0, 0, 11};
    table[2] = secondLine;
    code->m_pVMDebugInfo = new VMBuffer(sizeof table, reinterpret_cast<uint8_t*>(table));
    code->m_pSource = source;
    struct StopRecord {
        int offset = -1;
        int stops = 0;
    };
    // Static so that the hook below, which captures nothing, can reach it.
    static StopRecord record;
    record = StopRecord{};
    // Replaces the fixture's hooks for this test. Their message loop reads through watched, which
    // is null here because no breakpoint is set.
    VMDebuggerHooks hooks;
    hooks.connected = [] { return true; };
    hooks.messageLoop = [] {
        ++record.stops;
        record.offset = g_pCurrentExec ? g_pCurrentExec->offs : -1;
    };
    VM_SetDebuggerHooks(hooks);
    // Zero or above means a step is in progress; it falls back to -1 when the step ends.
    g_DebugStepType = 0;
    g_SingleStepCurrentScript = source;
    // The line the step starts from, looked up for code offset 0. Execution stops once an
    // instruction maps to a different line.
    g_SingleStepCurrentLine = VM::DebugLineNumber(VM::DebugInfo(code->m_pVMDebugInfo, 0), source, nullptr);
    g_SingleStepSelf = nullptr;
    int server = 0;
    g_pServer = &server;
    const RValue r = RunCode(code.get());
    g_pServer = nullptr;
    delete code->m_pVMDebugInfo;
    code->m_pVMDebugInfo = nullptr;
    EXPECT_EQ(r.val, 8.0);
    EXPECT_EQ(record.stops, 1);
    EXPECT_EQ(record.offset, secondLine) << "stopped before the second line's first instruction";
    EXPECT_EQ(g_DebugStepType, -1) << "the step is over";
}

// Breakpoints, conditions, watches, the paused loop and restarts, over code
// run by the interpreter with a stand-in server installed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "runtime/core/code/Code.h"
#include "runtime/core/code/DebugLines.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/code/ScriptTable.h"
#include "runtime/core/interpreter/VM.h"
#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/RValue.h"
#include "runtime/core/values/String.h"
#include "runtime/debug/DebugTags.h"
#include "runtime/debug/Profiler.h"
#include "runtime/debug/link/DbgBreakpoints.h"
#include "runtime/debug/link/DbgLinkHost.h"
#include "runtime/debug/link/DbgPackets.h"
#include "runtime/debug/link/DbgServer.h"
#include "runtime/run/startup/DebuggerLinkHost.h"
#include "tests/runtime/debug/link/LinkTestSupport.h"

namespace {

// A code block of the game over a copy of the words (freed with it).
CCode* Block(const WatchCode& code) {
    auto* block = new CCode(0x7FFFFFFF, false);
    const Bytes bytes = code.AsBytes();
    // The buffer owns its bytes and gives them back to the memory manager.
    auto* memory = static_cast<uint8_t*>(MemoryManager::Alloc(bytes.size(), __FILE__, __LINE__, false));
    std::memcpy(memory, bytes.data(), bytes.size());
    block->m_pVM = new VMBuffer(int32_t(bytes.size()), memory, true);
    block->m_pName = "ktl_Script_probe";
    return block;
}

// One watch of the reply to a watch request: its id, its value's kind and the
// value (a number, or a text).
struct Watched {
    uint32_t id = 0;
    uint32_t kind = 0;
    double number = 0;
    std::string text;
    bool operator==(const Watched&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Watched& w) {
    return out << "{" << w.id << ", kind " << w.kind << ", " << w.number << ", \"" << w.text << "\"}";
}
Watched NumberWatch(uint32_t id, double number) { return {id, uint32_t(KIND_NUMBER), number, ""}; }
Watched TextWatch(uint32_t id, const char* text) { return {id, uint32_t(KIND_STRING), 0, text}; }
Watched UnevaluatedWatch(uint32_t id) { return TextWatch(id, "Unable to evaluate"); }

// Sends a watch request and reads the watches of its one reply, which must
// end with the last of them (none, with a failure, where there is no reply).
std::vector<Watched> WatchReply(const Bytes& packet) {
    RecordingSocket socket;
    ProcessDebugPacket(&socket, packet.data(), int(packet.size()));
    if (socket.replies.size() != 1u) {
        ADD_FAILURE() << socket.replies.size() << " replies";
        return {};
    }
    ReplyReader reply(socket.replies[0]);
    reply.Skip(12);
    std::vector<Watched> watches(reply.U32());
    for (Watched& w : watches) {
        w.id = reply.U32();
        w.kind = reply.U32();
        if (w.kind == uint32_t(KIND_NUMBER)) {
            w.number = reply.F64();
        } else if (w.kind == uint32_t(KIND_STRING)) {
            w.text = reply.Str();
        } else {
            ADD_FAILURE() << "a watch of kind " << w.kind;
            return watches;
        }
    }
    EXPECT_EQ(reply.Left(), 0u);
    return watches;
}

class DebuggerBreakpoints : public testing::Test {
protected:
    void SetUp() override {
        DbgLink_Reset();
        DbgBreakpoints_Reset();
        s_server = new StepServer([] { s_step(); });
        s_step = [] { DbgLink_Paused() = false; };
        DbgLink_InstallServer(s_server);
        DebuggerSetConnected(true);
    }
    void TearDown() override {
        DbgBreakpoints_Reset();
        DbgLink_Reset();
        for (CCode* c : m_blocks) delete c;
        g_DebuggerRestartingGame = false;
        Error_Reset();
    }
    CCode* Keep(CCode* c) {
        m_blocks.push_back(c);
        return c;
    }
    void SetBreakpoints(const std::vector<std::tuple<uint8_t*, bool, Bytes>>& entries) {
        Request r(9);
        r.U32(uint32_t(entries.size()));
        for (const auto& [address, set, condition] : entries)
            r.U64(reinterpret_cast<uintptr_t>(address))
                .U32(set)
                .U32(uint32_t(condition.size()))
                .Put(condition.data(), int(condition.size()));
        const Bytes packet = r.Done();
        RecordingSocket socket;
        ProcessDebugPacket(&socket, packet.data(), int(packet.size()));
        EXPECT_TRUE(socket.replies.empty());
    }
    // Runs the block under the debugger (breakpoint words written first).
    double Run(CCode* block) {
        VM::WriteBreakpointsToMemory();
        RValue result;
        SET_UNDEFINED(&result);
        Code_Execute(nullptr, nullptr, block, &result, 0);
        VM::ClearBreakpointsFromMemory();
        const double v = KIND_OF(&result) == KIND_NUMBER ? result.val : -1;
        FREE_RValue(&result);
        return v;
    }
    static inline StepServer* s_server = nullptr;
    static inline std::function<void()> s_step;
    std::vector<CCode*> m_blocks;
};

TEST_F(DebuggerBreakpoints, OnlyInstructionBoundariesOfLoadedCodeTakeABreakpoint) {
    CCode* block = Keep(Block(WatchCode().Number(4).Return()));  // push (12 bytes), conv, ret
    uint8_t* code = block->m_pVM->m_pBuffer;
    const Bytes before(code, code + 20);
    uint32_t elsewhere = 0x12345678;
    struct Case {
        const char* what;
        uint8_t* address;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {"first instruction", code, true},
        {"inside the push's operand", code + 4, false},
        {"the conversion", code + 12, true},
        {"just past the code", code + 20, false},
        {"memory of no code block", reinterpret_cast<uint8_t*>(&elsewhere), false},
        {"unaligned", code + 13, false},
    };
    for (const Case& c : cases) SetBreakpoints({{c.address, true, {}}});
    for (const Case& c : cases) EXPECT_EQ(VM::GetBreakpoint(c.address) != nullptr, c.accepted) << c.what;
    VM::WriteBreakpointsToMemory();
    EXPECT_EQ(elsewhere, 0x12345678u);
    uint32_t word;
    std::memcpy(&word, code + 4, 4);
    EXPECT_EQ(word, WatchCode().Number(4).words[1]);
    std::memcpy(&word, code + 12, 4);
    EXPECT_EQ(word, VM_BREAKPOINT_WORD);
    VM::ClearBreakpointsFromMemory();
    EXPECT_EQ(Bytes(code, code + 20), before);
    EXPECT_TRUE(bDebug_GotBreakpoints);
    // Clearing takes it away; clearing an address without one changes nothing.
    SetBreakpoints({{code + 12, false, {}}, {code + 8, false, {}}});
    EXPECT_EQ(VM::GetBreakpoint(code + 12), nullptr);
    EXPECT_NE(VM::GetBreakpoint(code), nullptr);
}

TEST_F(DebuggerBreakpoints, AListRunningPastItsPacketChangesNothing) {
    CCode* block = Keep(Block(WatchCode().Number(4).Return()));
    uint8_t* code = block->m_pVM->m_pBuffer;
    Request r(9);
    r.U32(2);
    r.U64(reinterpret_cast<uintptr_t>(code)).U32(1).U32(0);
    r.U64(reinterpret_cast<uintptr_t>(code + 12)).U32(1).U32(5000).Put("cut", 3);  // 5,000 bytes claimed
    const Bytes packet = r.Done();
    RecordingSocket socket;
    ProcessDebugPacket(&socket, packet.data(), int(packet.size()));
    EXPECT_EQ(VM::GetBreakpoint(code), nullptr);
    EXPECT_EQ(VM::GetBreakpoint(code + 12), nullptr);
    EXPECT_FALSE(bDebug_GotBreakpoints);
}

TEST_F(DebuggerBreakpoints, AConditionStopsAboveOneHalfOrWhenItRaises) {
    struct Case {
        const char* what;
        WatchCode condition;
        int stops;
    };
    const std::vector<Case> cases = {
        {"0.5", WatchCode().Number(0.5).Return(), 0},
        {"0.51", WatchCode().Number(0.51).Return(), 1},
        {"raises", WatchCode().Raise().Return(), 1},
        {"no condition", WatchCode(), 1},
    };
    for (const Case& c : cases) {
        CCode* block = Keep(Block(WatchCode().Number(4).Return()));
        const Bytes condition = c.condition.words.empty() ? Bytes{} : CompiledWatch(c.condition, true);
        SetBreakpoints({{block->m_pVM->m_pBuffer + 12, true, condition}});
        const int before = s_server->turns;
        EXPECT_EQ(Run(block), 4.0) << c.what;  // the replaced instruction still runs
        EXPECT_EQ(s_server->turns - before, c.stops) << c.what;
        Debug_DeleteALLBreakPoints();
    }
}

TEST_F(DebuggerBreakpoints, AConditionPatchOutsideItsCodeStops) {
    // A string reference at offset 0 would patch the word before the code.
    const Bytes condition = CompiledWatch(WatchCode().Number(0).Return(), true, {}, {"x"}, {0});
    EXPECT_EQ(Debug_ExecuteBreakCondition(condition.data(), uint32_t(condition.size())), 1.0);
    const Bytes cut(condition.begin(), condition.begin() + 10);
    EXPECT_EQ(Debug_ExecuteBreakCondition(cut.data(), uint32_t(cut.size())), 1.0);
}

TEST_F(DebuggerBreakpoints, AWatchNamingAnUnknownVariableCannotBeEvaluated) {
    Request r(10);
    r.U32(3);
    const Bytes seven = CompiledWatch(WatchCode().Number(7).Return(), false);
    r.U32(100).Str("7").Put(seven.data(), int(seven.size()));
    const Bytes unknown =
        CompiledWatch(WatchCode().Word(VMWord(VMO_PUSH, VMT_VARIABLE, 0, -1, true)).Word(0xA0000000u).Return(), false,
                      {{"no_such_variable_anywhere", 0}});
    r.U32(200).Str("no_such_variable_anywhere").Put(unknown.data(), int(unknown.size()));
    const Bytes text = CompiledWatch(
        WatchCode().Word(0).Word(0).Word(VMWord(VMO_CONV, VMT_STRING, VMT_VARIABLE)).Return(), false, {}, {"abc"}, {4});
    r.U32(300).Str("\"abc\"").Put(text.data(), int(text.size()));
    EXPECT_EQ(WatchReply(r.Done()),
              (std::vector<Watched>{NumberWatch(100, 7.0), UnevaluatedWatch(200), TextWatch(300, "abc")}));
    EXPECT_EQ(g_ppDebugPatchStrings, nullptr);
}

// A watch is an expression: its branches jump ahead. One that jumps back
// could loop for ever inside the reply, so it is not run.
TEST_F(DebuggerBreakpoints, AWatchThatBranchesBackIsNotRun) {
    Request r(10);
    r.U32(3);
    const Bytes onItself = CompiledWatch(WatchCode().Word(VMWord(VMO_BRANCH)).Return(), false);
    r.U32(1).Str("loop").Put(onItself.data(), int(onItself.size()));
    const Bytes back = CompiledWatch(WatchCode().Number(1).Word(VMWord(VMO_BRANCHTRUE) | 0x7FFFFCu).Return(), false);
    r.U32(2).Str("back").Put(back.data(), int(back.size()));
    const Bytes ahead = CompiledWatch(WatchCode().Word(VMWord(VMO_BRANCH) | 1u).Number(5).Return(), false);
    r.U32(3).Str("ahead").Put(ahead.data(), int(ahead.size()));
    EXPECT_EQ(WatchReply(r.Done()),
              (std::vector<Watched>{UnevaluatedWatch(1), UnevaluatedWatch(2), NumberWatch(3, 5.0)}));
}

// A `with` block is the one loop a watch may hold: its opening word jumps
// ahead to its closing word, which jumps back to just after the opening.
// An opening word that jumps nowhere ahead would run again for ever, adding
// a record to the stack each time; a closing word that jumps back anywhere
// else is no block of that form. Neither is run.
TEST_F(DebuggerBreakpoints, AWatchRunsOnlyWithBlocksOfTheirOwnForm) {
    constexpr uint32_t kBack1 = 0x7FFFFFu, kBack2 = 0x7FFFFEu;  // jumps of -1 and -2 words
    const auto with = [](int16_t target, uint32_t open, uint32_t close) {
        return WatchCode()
            .Word(VMWord(VMO_PUSHIMMEDIATE, VMT_SHORT, 0, target))
            .Word(VMWord(VMO_PUSHENV) | open)
            .Word(VMWord(VMO_BRANCH) | 1u)  // the body: on to the next word
            .Word(VMWord(VMO_POPENV) | close)
            .Number(5)
            .Return();
    };
    struct Case {
        const char* what;
        WatchCode code;
        bool runs;
    };
    const std::vector<Case> cases = {
        {"self, closed back to its body", with(-1, 2, kBack1), true},
        {"no instances, opening onto itself", with(-4, 0, kBack1), false},
        {"closed back onto its opening word", with(-1, 2, kBack2), false},
    };
    for (const Case& c : cases) {
        const Bytes watch = CompiledWatch(c.code, false);
        const Bytes packet = Request(10).U32(1).U32(7).Str(c.what).Put(watch.data(), int(watch.size())).Done();
        EXPECT_EQ(WatchReply(packet), std::vector<Watched>{c.runs ? NumberWatch(7, 5.0) : UnevaluatedWatch(7)})
            << c.what;
    }
}

// WatchCode that only runs forward grows the value stack by what each word
// pushes; a duplicate word pushes up to 32,768 values. A packet of such words
// would grow the stack, and copy it at each growth, without bound: code that
// could push more than the link allows is not run.
TEST_F(DebuggerBreakpoints, CodeThatWouldGrowTheStackPastItsBoundIsNotRun) {
    // Doubles the values on the stack `times` times (at most 32,768 copied at once).
    const auto doubling = [](int times) {
        WatchCode code;
        code.Number(0);
        int values = 1;
        for (int i = 0; i < times; ++i) {
            const int copies = std::min(values, 32768);
            code.Word(VMWord(VMO_DUP, VMT_VARIABLE, 0, copies - 1));
            values += copies;
        }
        return code.Return();
    };
    const int64_t kValue = 16;
    ASSERT_LE((int64_t(1) << 12) * kValue, kDbgCodeStackLimit);  // 12 doublings fit
    ASSERT_GT((int64_t(1) << 17) * kValue, kDbgCodeStackLimit);  // 17 do not
    Request r(10);
    r.U32(2);
    const Bytes small = CompiledWatch(doubling(12), false);
    r.U32(1).Str("small").Put(small.data(), int(small.size()));
    const Bytes large = CompiledWatch(doubling(17), false);
    r.U32(2).Str("large").Put(large.data(), int(large.size()));
    EXPECT_EQ(WatchReply(r.Done()), (std::vector<Watched>{NumberWatch(1, 0.0), UnevaluatedWatch(2)}));
    // A condition that cannot be run stops at its breakpoint.
    const Bytes condition = CompiledWatch(doubling(17), true);
    EXPECT_EQ(Debug_ExecuteBreakCondition(condition.data(), uint32_t(condition.size())), 1.0);
}

TEST_F(DebuggerBreakpoints, ThePausedLoopEndsOnAStepOrAResume) {
    struct Case {
        const char* what;
        std::function<void()> step;
        bool result;
    };
    const std::vector<Case> cases = {
        {"step",
         [] {
             const Bytes p = Request(6).U32(1).Done();
             RecordingSocket s;
             ProcessDebugPacket(&s, p.data(), int(p.size()));
         },
         true},
        {"resume",
         [] {
             const Bytes p = Request(4).Done();
             RecordingSocket s;
             ProcessDebugPacket(&s, p.data(), int(p.size()));
         },
         false},
        {"game ends", [] { DbgLink_Exit() = true; }, false},
    };
    for (const Case& c : cases) {
        g_DebugStepType = -1;
        DbgLink_Exit() = false;
        int turns = 0;
        s_step = [&] {
            if (++turns == 3) c.step();
        };
        EXPECT_EQ(DebuggerMessageLoop(), c.result) << c.what;
        EXPECT_EQ(turns, 3) << c.what;
    }
    EXPECT_EQ(g_DebugStepType, -1);
}

TEST_F(DebuggerBreakpoints, ARestartTakesTheWordsOutUntilItTookEffect) {
    static int s_restarts = 0;
    DbgLinkHost host;
    host.restartGame = [] { ++s_restarts; };
    DbgLink_SetHost(host);
    CCode* block = Keep(Block(WatchCode().Number(4).Return()));
    uint8_t* at = block->m_pVM->m_pBuffer + 12;
    SetBreakpoints({{at, true, {}}});
    VM::WriteBreakpointsToMemory();
    DbgLink_Paused() = true;
    const Bytes p = Request(14).Done();
    RecordingSocket s;
    ProcessDebugPacket(&s, p.data(), int(p.size()));
    EXPECT_EQ(s_restarts, 1);
    EXPECT_FALSE(DbgLink_Paused());
    EXPECT_NE(*reinterpret_cast<uint32_t*>(at), VM_BREAKPOINT_WORD);
    TickDebugger();  // the words stay out while restarting
    EXPECT_NE(*reinterpret_cast<uint32_t*>(at), VM_BREAKPOINT_WORD);
    Debug_RestartedTarget();
    EXPECT_FALSE(g_DebuggerRestartingGame);
    EXPECT_EQ(*reinterpret_cast<uint32_t*>(at), VM_BREAKPOINT_WORD);
    VM::ClearBreakpointsFromMemory();
}

TEST_F(DebuggerBreakpoints, AnUpdateAtABreakpointSendsTheStoppedFrame) {
    CCode* block = Keep(Block(WatchCode().Number(4).Return()));
    SetBreakpoints({{block->m_pVM->m_pBuffer + 12, true, {}}});
    static Bytes s_reply;
    s_reply.clear();
    s_step = [] {
        const Bytes p = Request(11).S32(0x10 | 0x40).Done();
        RecordingSocket socket;
        ProcessDebugPacket(&socket, p.data(), int(p.size()));
        if (!socket.replies.empty()) s_reply = socket.replies[0];
        DbgLink_Paused() = false;
    };
    EXPECT_EQ(Run(block), 4.0);
    ASSERT_FALSE(s_reply.empty());
    ReplyReader r(s_reply);
    r.Skip(12);
    EXPECT_EQ(r.U32(), 1u);  // paused at the break
    r.Skip(12);              // heap figures
    EXPECT_EQ(r.U64(), reinterpret_cast<uintptr_t>(block->m_pVM->m_pBuffer));
    EXPECT_EQ(r.U32(), 12u);
    for (int side = 0; side < 2; ++side) {  // self and other: none
        EXPECT_EQ(r.U32(), 0xFFFFFFFFu);
        EXPECT_EQ(r.U32(), 0x00FFFFFFu);
    }
    EXPECT_EQ(r.U32(), 0u);  // no locals
    EXPECT_EQ(r.U32(), 0u);  // no instance record
    r.U32();                 // the arguments of the current call
    EXPECT_EQ(r.U32(), 0u);  // no outer frame
    EXPECT_EQ(r.U32(), 0u);  // globals not asked for
}

// A watch at a stop reads the stopped call's arguments, not a call of its own.
TEST_F(DebuggerBreakpoints, AWatchAtAStopSeesTheStoppedCallsArguments) {
    CCode* block = Keep(Block(WatchCode().Number(4).Return()));
    block->m_locals = 1;  // a script's frame has its locals
    SetBreakpoints({{block->m_pVM->m_pBuffer + 12, true, {}}});
    static Bytes s_reply;
    s_reply.clear();
    s_step = [] {
        Request r(10);
        r.U32(1);
        const Bytes first = CompiledWatch(
            WatchCode().Word(VMWord(VMO_PUSH, VMT_VARIABLE, 0, -13, true)).Word(0xA0000000u).Return(), false);
        r.U32(7).Str("argument0").Put(first.data(), int(first.size()));
        const Bytes p = r.Done();
        RecordingSocket socket;
        ProcessDebugPacket(&socket, p.data(), int(p.size()));
        if (!socket.replies.empty()) s_reply = socket.replies[0];
        DbgLink_Paused() = false;
    };
    VM::WriteBreakpointsToMemory();
    RValue args[1];
    args[0].val = 42;
    args[0].flags = 0;
    args[0].kind = KIND_NUMBER;
    RValue result;
    SET_UNDEFINED(&result);
    VM::Exec(block, nullptr, nullptr, &result, nullptr, 1, args, 0, nullptr);
    VM::ClearBreakpointsFromMemory();
    FREE_RValue(&result);
    ASSERT_FALSE(s_reply.empty());
    ReplyReader reply(s_reply);
    reply.Skip(12);
    EXPECT_EQ(reply.U32(), 1u);
    EXPECT_EQ(reply.U32(), 7u);
    ASSERT_EQ(reply.U32(), uint32_t(KIND_NUMBER)) << reply.Str();
    EXPECT_EQ(reply.F64(), 42.0);
}

// Stores `value` in a local, then reads that local back as the result.
WatchCode StoreAndReadLocal(double value) {
    constexpr int kLocalScope = -7;
    constexpr uint32_t kNoIndexImmediateScope = 0xA0000000u;
    constexpr uint32_t kSlot = 100003;
    return WatchCode()
        .Number(value)
        .Word(VMWord(VMO_POP, VMT_VARIABLE, VMT_VARIABLE, kLocalScope, true))
        .Word(kNoIndexImmediateScope | kSlot)
        .Word(VMWord(VMO_PUSHLOCAL, VMT_VARIABLE, 0, kLocalScope, true))
        .Word(kNoIndexImmediateScope | kSlot)
        .Return();
}

// Sends one watch of `code` under id 5 and gives its value.
std::vector<Watched> OneWatch(const WatchCode& code) {
    Request r(10);
    r.U32(1);
    const Bytes watch = CompiledWatch(code, false);
    r.U32(5).Str("local").Put(watch.data(), int(watch.size()));
    return WatchReply(r.Done());
}

// Where there are no stopped locals to borrow, a watch or condition gets
// locals of its own, so a local it writes is there to read.
TEST_F(DebuggerBreakpoints, AWatchWithoutTheStoppedCallsLocalsKeepsTheLocalsItWrites) {
    ASSERT_EQ(g_pCurrentExec, nullptr);
    EXPECT_EQ(OneWatch(StoreAndReadLocal(1)), std::vector<Watched>{NumberWatch(5, 1.0)});
    const Bytes condition = CompiledWatch(StoreAndReadLocal(0), true);
    EXPECT_EQ(Debug_ExecuteBreakCondition(condition.data(), uint32_t(condition.size())), 0.0);

    // Stopped in code that has no locals.
    CCode* block = Keep(Block(WatchCode().Number(4).Return()));
    ASSERT_EQ(block->m_locals, 0);
    SetBreakpoints({{block->m_pVM->m_pBuffer + 12, true, {}}});
    static std::vector<Watched> s_atStop;
    s_atStop.clear();
    s_step = [] {
        s_atStop = OneWatch(StoreAndReadLocal(3));
        DbgLink_Paused() = false;
    };
    EXPECT_EQ(Run(block), 4.0);
    EXPECT_EQ(s_atStop, std::vector<Watched>{NumberWatch(5, 3.0)});
}

TEST_F(DebuggerBreakpoints, AStopAtABreakpointPausesTheProfiler) {
    CCode* block = Keep(Block(WatchCode().Number(4).Return()));
    g_Profiler.Enable(true);
    g_Profiler.Pause(false);
    g_bProfile = true;
    EXPECT_EQ(Run(block), 4.0);
    EXPECT_TRUE(g_bProfile) << "no breakpoint: the profiler goes on";
    SetBreakpoints({{block->m_pVM->m_pBuffer + 12, true, {}}});
    EXPECT_EQ(Run(block), 4.0);
    EXPECT_FALSE(g_bProfile) << "the stop paused it";
    g_Profiler.Pause(false);
    g_Profiler.Enable(false);
}

TEST_F(DebuggerBreakpoints, AnErrorWaitsInThePausedLoopWhileADebuggerIsConnected) {
    char form[] = "ERROR in action number 1";
    int turns = 0;
    s_step = [&] {
        ++turns;
        EXPECT_STREQ(g_pszDebuggerErrorMsg, form);
        DbgLink_Paused() = false;
    };
    g_DebugStepType = 2;
    EXPECT_TRUE(DebuggerLink_ShowError(form));
    EXPECT_EQ(turns, 1);
    EXPECT_EQ(g_DebugStepType, -1);
    DebuggerSetConnected(false);
    EXPECT_FALSE(DebuggerLink_ShowError(form));
    EXPECT_EQ(turns, 1);
    g_pszDebuggerErrorMsg = nullptr;
}

// A script called from another: stepping into it or over it.
class DebuggerStepping : public DebuggerBreakpoints {
protected:
    void SetUp() override {
        DebuggerBreakpoints::SetUp();
        // The callee, script 0, on a line of its own source.
        m_callee = Block(WatchCode().Number(5).Return());
        m_callee->m_pName = "ktl_Script_callee";
        m_callee->m_pSource = kCalleeSource;
        m_callee->m_pVMDebugInfo = new VMBuffer(sizeof m_calleeLines, reinterpret_cast<uint8_t*>(m_calleeLines));
        Script_Free();
        Script_Init();
        Script_Table_Reset(1);
        auto* script = new CScript;
        script->m_pCode = m_callee;
        script->m_pName = "callee";
        Script_Table_Set(0, script);
        ZVKTL_ForgetScriptArray();
        // The caller: line 1 calls the script, line 2 returns 8.
        WatchCode caller;
        caller.Word(VMWord(VMO_CALL, VMT_INT, 0, 0, true)).Word(100000).Word(VMWord(VMO_POPNULL, VMT_VARIABLE));
        m_callerLines[2] = int32_t(caller.words.size() * 4);
        caller.Number(8).Return();
        m_caller = Keep(Block(caller));
        m_caller->m_pName = "ktl_Script_caller";
        m_caller->m_pSource = kCallerSource;
        m_caller->m_pVMDebugInfo = new VMBuffer(sizeof m_callerLines, reinterpret_cast<uint8_t*>(m_callerLines));
    }
    void TearDown() override {
        delete m_caller->m_pVMDebugInfo;
        m_caller->m_pVMDebugInfo = nullptr;
        delete m_callee->m_pVMDebugInfo;
        m_callee->m_pVMDebugInfo = nullptr;
        Script_Free();
        ZVKTL_ForgetScriptArray();
        DebuggerBreakpoints::TearDown();
    }
    // Where each stop happened: code name and line; the first stop (the
    // breakpoint on the caller's first instruction) asks for a step.
    std::vector<std::pair<std::string, int>> StopsWhenStepping(int kind) {
        static std::vector<std::pair<std::string, int>> s_stops;
        static int s_kind;
        s_stops.clear();
        s_kind = kind;
        s_step = [] {
            VMExec* e = g_pCurrentExec;
            s_stops.emplace_back(e->pName ? e->pName : "",
                                 VM::DebugLineNumber(VM::DebugInfo(e->pDebugInfo, e->prevoffs), e->pScript, nullptr));
            if (s_stops.size() == 1) {
                const Bytes p = Request(6).U32(uint32_t(s_kind)).Done();
                RecordingSocket socket;
                ProcessDebugPacket(&socket, p.data(), int(p.size()));
            } else {
                DbgLink_Paused() = false;
            }
        };
        SetBreakpoints({{m_caller->m_pVM->m_pBuffer, true, {}}});
        EXPECT_EQ(Run(m_caller), 8.0);
        return s_stops;
    }
    static constexpr const char* kCallerSource = "first line\nsecond line\n";
    static constexpr const char* kCalleeSource = "callee line\n";
    int32_t m_callerLines[4] = {0, 0, 0, 11};
    int32_t m_calleeLines[2] = {0, 0};
    CCode* m_caller = nullptr;
    CCode* m_callee = nullptr;
};

TEST_F(DebuggerStepping, StepIntoStopsAtTheCalledScriptsFirstLine) {
    const auto stops = StopsWhenStepping(kDbgStepInto);
    ASSERT_EQ(stops.size(), 2u);
    EXPECT_EQ(stops[0], std::make_pair(std::string("ktl_Script_caller"), stops[0].second));
    EXPECT_EQ(stops[1].first, "ktl_Script_callee");
    EXPECT_EQ(stops[1].second, VM::DebugLineNumber(VM::DebugInfo(m_callee->m_pVMDebugInfo, 0), kCalleeSource, nullptr));
}

TEST_F(DebuggerStepping, StepOverStopsAtTheNextLineOfTheSameScript) {
    const auto stops = StopsWhenStepping(kDbgStepOver);
    ASSERT_EQ(stops.size(), 2u);
    EXPECT_EQ(stops[1].first, "ktl_Script_caller");
    EXPECT_EQ(stops[1].second, stops[0].second + 1);
}

TEST_F(DebuggerStepping, TheDetailedCallStackHoldsTheCallingScript) {
    static Bytes s_reply;
    static int s_stops;
    s_reply.clear();
    s_stops = 0;
    s_step = [] {
        RecordingSocket socket;
        const Bytes p = ++s_stops == 1 ? Request(6).U32(kDbgStepInto).Done() : Request(11).S32(0x40).Done();
        ProcessDebugPacket(&socket, p.data(), int(p.size()));
        if (s_stops > 1) {
            if (!socket.replies.empty()) s_reply = socket.replies[0];
            DbgLink_Paused() = false;
        }
    };
    SetBreakpoints({{m_caller->m_pVM->m_pBuffer, true, {}}});
    EXPECT_EQ(Run(m_caller), 8.0);
    ASSERT_FALSE(s_reply.empty());
    ReplyReader r(s_reply);
    r.Skip(12 + 4 + 12);
    EXPECT_EQ(r.U64(), reinterpret_cast<uintptr_t>(m_callee->m_pVM->m_pBuffer));
    EXPECT_EQ(r.U32(), 0u);
    r.Skip(16);              // self and other: none
    EXPECT_EQ(r.U32(), 0u);  // locals not asked for
    EXPECT_EQ(r.U32(), 0u);  // no instance record
    const uint32_t args = r.U32();
    for (uint32_t i = 0; i < args; ++i) r.Skip(r.U32() == KIND_NUMBER ? 8 : 0);
    ASSERT_EQ(r.U32(), 1u);  // the caller's frame
    EXPECT_EQ(r.U64(), reinterpret_cast<uintptr_t>(m_caller->m_pVM->m_pBuffer));
    EXPECT_LE(r.U32(), 8u);  // at (or just past) the call
}

}  // namespace

// The interpreter's call-stack text is a buffer nothing fills: error objects
// and native fault reports carry it empty, even with code running.
TEST_F(DebuggerBreakpoints, TheInterpretersCallStackTextStaysEmpty) {
    CCode* block = Keep(Block(WatchCode().Number(4).Return()));
    SetBreakpoints({{block->m_pVM->m_pBuffer + 12, true, {}}});
    static std::string s_text;
    static bool s_running;
    s_text = "not read";
    s_step = [] {
        s_running = g_pCurrentExec != nullptr;
        s_text = vmGetCallStack();
        DbgLink_Paused() = false;
    };
    EXPECT_EQ(Run(block), 4.0);
    EXPECT_TRUE(s_running);
    EXPECT_EQ(s_text, "");
}

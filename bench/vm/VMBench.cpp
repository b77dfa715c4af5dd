// Instructions per second of the interpreter's fast and debugging loops on an
// arithmetic loop and on a call-heavy script, and the heap bytes one
// execution with an ordinary argument count costs (none expected).
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "runtime/core/code/Code.h"
#include "runtime/core/code/ScriptTable.h"
#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/interpreter/VM.h"
#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/support/MainThread.h"
#include "runtime/core/support/ProcessFlags.h"
#include "tests/support/core/ScriptCallState.h"

namespace {

// Assembles small bytecode programs by hand and times the interpreter running them. Program
// collects instruction words built by Word and then hands its buffer to a CCode, which Run
// executes repeatedly in the fast or the debugging loop. SetUp must come before any execution, and
// the call benchmark must also fill the script table first. Speed is reported from instruction
// counts worked out by the callers, so a change to a program needs a matching change to its count.
constexpr uint32_t Word(int op, int t1 = 0, int t2 = 0, int imm = 0, bool operand = false) {
    // The opcode sits in the top byte, with bit 30 marking that an operand word follows. t2 takes
    // bits 20 to 23, t1 bits 16 to 19, and the immediate the low 16 bits, so -7 is stored as
    // 0xFFF9.
    return (uint32_t(op) << 24) | (operand ? 0x40000000u : 0u) | (uint32_t(t2) << 20) | (uint32_t(t1) << 16) |
           (uint32_t(imm) & 0xFFFFu);
}
// Operand words for the two locals of the arithmetic loop: the first holds sum, the second i. Each
// must directly follow an instruction built with operand set.
constexpr uint32_t kLocal1 = 1u | 0x20000000u | 0x80000000u;
constexpr uint32_t kLocal2 = 2u | 0x20000000u | 0x80000000u;

struct Program {
    std::unique_ptr<VMWriteBuffer> buffer = std::make_unique<VMWriteBuffer>(64);
    int Here() const { return buffer->Written(); }
    void W(uint32_t w) { buffer->Add(1, int(w)); }
    // The offset counts 4-byte words from the jump itself and is cut to 23 bits. The loop's
    // closing jump is at byte 104 and its target at byte 32, so the offset is -18, stored as
    // 0x7FFFEE.
    void Jump(int op, int target) { W((uint32_t(op) << 24) | (uint32_t((target - Here()) / 4) & 0x7FFFFFu)); }
    // Ends the building: the buffer moves to the CCode, so neither W, Jump nor Here may be called
    // afterwards.
    CCode* Code(int locals, int args) {
        // Sets the size to the bytes actually written, and has to happen before release empties
        // the pointer.
        buffer->m_size = buffer->Written();
        auto* c = new CCode(0, false);
        c->m_pVM = buffer.release();
        c->m_locals = locals;
        c->m_args = args;
        c->m_pName = "bench";
        return c;
    }
};

// sum = 0; i = 0; while (i < n) { sum += i; i += 1 } return sum: 14 instructions a pass.
CCode* ArithmeticLoop(int n) {
    Program p;
    p.W(Word(VMO_PUSHIMMEDIATE));
    p.W(Word(VMO_CONV, VMT_INT, VMT_VARIABLE));
    p.W(Word(VMO_POP, VMT_VARIABLE, VMT_VARIABLE, -7, true));
    p.W(kLocal1);
    p.W(Word(VMO_PUSHIMMEDIATE));
    p.W(Word(VMO_CONV, VMT_INT, VMT_VARIABLE));
    p.W(Word(VMO_POP, VMT_VARIABLE, VMT_VARIABLE, -7, true));
    p.W(kLocal2);
    const int loop = p.Here();
    p.W(Word(VMO_PUSH, VMT_VARIABLE, 0, -7, true));
    p.W(kLocal2);
    // n travels in the 16-bit immediate, so a larger count would lose its upper bits; the 1,000
    // used here fits.
    p.W(Word(VMO_PUSHIMMEDIATE, 0, 0, n));
    p.W(Word(VMO_SET, VMT_INT, VMT_VARIABLE, 1 << 8));
    // The branch target is not known yet, so the word's position is kept and the word is written
    // with a zero offset.
    const int exit = p.Here();
    p.W(Word(VMO_BRANCHFALSE));
    p.W(Word(VMO_PUSH, VMT_VARIABLE, 0, -7, true));
    p.W(kLocal1);
    p.W(Word(VMO_PUSH, VMT_VARIABLE, 0, -7, true));
    p.W(kLocal2);
    p.W(Word(VMO_ADD, VMT_VARIABLE, VMT_VARIABLE));
    p.W(Word(VMO_POP, VMT_VARIABLE, VMT_VARIABLE, -7, true));
    p.W(kLocal1);
    p.W(Word(VMO_PUSH, VMT_VARIABLE, 0, -7, true));
    p.W(kLocal2);
    p.W(Word(VMO_PUSHIMMEDIATE, 0, 0, 1));
    p.W(Word(VMO_ADD, VMT_INT, VMT_VARIABLE));
    p.W(Word(VMO_POP, VMT_VARIABLE, VMT_VARIABLE, -7, true));
    p.W(kLocal2);
    p.Jump(VMO_BRANCH, loop);
    const int end = p.Here();
    uint32_t w;
    std::memcpy(&w, p.buffer->m_pBuffer + exit, 4);
    // Fills in the forward branch. OR is enough because the offset bits were zero; with exit at
    // byte 48 and end at byte 108 the offset is 15 words.
    w |= uint32_t((end - exit) / 4) & 0x7FFFFFu;
    std::memcpy(p.buffer->m_pBuffer + exit, &w, 4);
    p.W(Word(VMO_PUSH, VMT_VARIABLE, 0, -7, true));
    p.W(kLocal1);
    p.W(Word(VMO_RET, VMT_VARIABLE));
    return p.Code(4, 0);
}

// A script that returns its argument, called n times: 4 instructions a call
// in the caller and 2 in the callee.
CCode* CallLoop(int n) {
    Program p;
    // The calls are written out one after another, without a loop in the bytecode, so no counter
    // or branch instructions blur the call cost. Each call takes 5 words.
    for (int i = 0; i < n; ++i) {
        p.W(Word(VMO_PUSHIMMEDIATE, 0, 0, i));
        p.W(Word(VMO_CONV, VMT_INT, VMT_VARIABLE));
        p.W(Word(VMO_CALL, VMT_INT, 0, 1, true));
        // Operand of the call: the id of the script that BM_CallLoop puts in table slot 0.
        p.W(100000);
        // Drops the returned value, so the stack does not grow from one call to the next.
        p.W(Word(VMO_POPNULL, VMT_VARIABLE));
    }
    p.W(Word(VMO_EXIT));
    return p.Code(0, 0);
}

// The callee: it pushes its single argument and returns it, keeping the work inside the call
// minimal.
CCode* Identity() {
    Program p;
    p.W(Word(VMO_PUSH, VMT_VARIABLE, 0, -13, true));
    p.W(0u | 0x20000000u | 0x80000000u);
    p.W(Word(VMO_RET, VMT_VARIABLE));
    return p.Code(0, 1);
}

void SetUp() {
    // A static initialiser runs once per process, so every benchmark can call SetUp without
    // starting the interpreter twice.
    static bool done = [] {
        StartScriptCallState();
        VM::Init();
        return true;
    }();
    (void)done;
}

// Only its address matters: it makes g_pServer non-null, which selects the debugging loop.
int g_server = 0;

void Run(benchmark::State& state, CCode* code, int64_t instructions, bool debug) {
    g_pServer = debug ? &g_server : nullptr;
    for (auto _ : state) {
        RValue r;
        r.v64 = 0;
        r.flags = 0;
        r.kind = KIND_UNDEFINED;
        Code_Execute(nullptr, nullptr, code, &r, 0);
        benchmark::DoNotOptimize(r);
    }
    // Cleared so that a later benchmark does not inherit the debugging loop.
    g_pServer = nullptr;
    state.counters["instructions/s"] =
        benchmark::Counter(double(instructions) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_ArithmeticLoop(benchmark::State& state) {
    SetUp();
    constexpr int kPasses = 1000;
    std::unique_ptr<CCode> code(ArithmeticLoop(kPasses));
    Run(state, code.get(), 8 + 14 * int64_t(kPasses) + 6, state.range(0) != 0);
}
BENCHMARK(BM_ArithmeticLoop)->Arg(0)->Arg(1)->ArgName("debug");

void BM_CallLoop(benchmark::State& state) {
    SetUp();
    constexpr int kCalls = 1000;
    // Starts from an empty table with one slot. The script must be in it before Run, and stays
    // there until Run has finished.
    Script_Free();
    Script_Init();
    Script_Table_Reset(1);
    auto* s = new CScript;
    s->m_pCode = Identity();
    s->m_pName = "identity";
    Script_Table_Set(0, s);
    std::unique_ptr<CCode> code(CallLoop(kCalls));
    // Four instructions in the caller and two in the callee make 6 a call; the final exit adds
    // one, so 1,000 calls count as 6,001.
    Run(state, code.get(), 6 * int64_t(kCalls) + 1, state.range(0) != 0);
    Script_Free();
}
BENCHMARK(BM_CallLoop)->Arg(0)->Arg(1)->ArgName("debug");

// Heap bytes of one execution of a block with three arguments and no locals.
void BM_ExecHeapBytes(benchmark::State& state) {
    SetUp();
    Program p;
    p.W(Word(VMO_EXIT));
    std::unique_ptr<CCode> code(p.Code(0, 3));
    Code_Execute(nullptr, nullptr, code.get(), nullptr, 0);  // converts the buffer once
    // Read after the first execution, so the one-time conversion is left out of the per-execution
    // figure.
    const uint64_t before = MemoryManager::m_Total;
    for (auto _ : state) Code_Execute(nullptr, nullptr, code.get(), nullptr, 0);
    state.counters["heap bytes/exec"] =
        double(MemoryManager::m_Total - before) / double(state.iterations() ? state.iterations() : 1);
}
BENCHMARK(BM_ExecHeapBytes);

}  // namespace

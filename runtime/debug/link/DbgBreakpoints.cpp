#include "runtime/debug/link/DbgBreakpoints.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/code/Code.h"
#include "runtime/core/code/DebugLines.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/code/VMExec.h"
#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/interpreter/VM.h"
#include "runtime/core/interpreter/VMInternal.h"
#include "runtime/core/interpreter/VMVerify.h"
#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/RValue.h"
#include "runtime/core/values/String.h"
#include "runtime/debug/Profiler.h"
#include "runtime/debug/link/DbgLinkHost.h"
#include "runtime/debug/link/DbgQueries.h"
#include "runtime/debug/link/DbgServer.h"
#include "runtime/debug/link/DbgWire.h"

bool bDebug_GotBreakpoints = false;
bool g_DoLineSingleStep = false;

namespace {

// The word a string reference becomes: push a patch string by index.
constexpr uint32_t kPushPatchStringWord = 0xC0070000u;
constexpr uint32_t kSlotBits = 0x07FFFFFFu;
// An index no code block of the game data has: the block binds no bytecode.
constexpr int kUnboundCodeIndex = 0x7FFFFFFF;
// The room of the locals a watch gets when there are none to borrow. A
// locals record grows with each local written, so this only sets where it
// starts; the game data gives no count of locals to size it by.
constexpr int kDbgWatchLocalsRoom = 16;

bool g_connectedStub() { return false; }
bool (*g_connected)() = g_connectedStub;

double HookCondition(const uint8_t* code, uint32_t size) { return Debug_ExecuteBreakCondition(code, size); }

void PutWord(std::vector<uint8_t>& code, int64_t at, uint32_t word) { std::memcpy(code.data() + at, &word, 4); }
uint32_t GetWord(const std::vector<uint8_t>& code, int64_t at) {
    uint32_t w;
    std::memcpy(&w, code.data() + at, 4);
    return w;
}
bool Inside(const std::vector<uint8_t>& code, int64_t at) {
    return at >= 0 && at + 4 <= static_cast<int64_t>(code.size());
}

// Compiled code as read from a condition or a watch.
struct CompiledCode {
    std::vector<uint8_t> code;
    std::vector<std::string> strings;
    bool unknownVariable = false;
};

// Items 2 to 6 of the compiled form: code, variable names, function names,
// string constants and string references. A patch outside the code fails
// the reader (the code is then not run).
bool ReadCompiled(DbgReader& in, CompiledCode& out, bool forWatch) {
    const uint32_t codeSize = in.U32();
    const uint8_t* bytes = in.Bytes(codeSize);
    if (!bytes) return false;
    out.code.assign(bytes, bytes + codeSize);
    const uint32_t names = in.U32();
    for (uint32_t i = 0; i < names && !in.Failed(); ++i) {
        const std::string name = in.Str();
        const uint32_t refs = in.U32();
        if (!in.Holds(refs, 8)) return false;
        for (uint32_t r = 0; r < refs; ++r) {
            const auto type = static_cast<EVariableType>(in.U32());
            const int64_t at = int64_t(in.U32()) + 4;
            if (!Inside(out.code, at)) {
                in.Fail();
                return false;
            }
            const int slot = New_Code_Variable_Find(name.c_str(), type);
            if (slot < 0) out.unknownVariable = true;
            PutWord(out.code, at, (GetWord(out.code, at) & ~kSlotBits) | (uint32_t(slot) & kSlotBits));
        }
    }
    const uint32_t functions = in.U32();
    for (uint32_t i = 0; i < functions && !in.Failed(); ++i) {
        const std::string name = in.Str();
        int id = -1;
        Code_Function_Find(name.c_str(), &id);
        const uint32_t refs = in.U32();
        if (!in.Holds(refs, 4)) return false;
        for (uint32_t r = 0; r < refs; ++r) {
            const int64_t at = int64_t(in.U32()) + (forWatch ? 0 : 4);
            if (!Inside(out.code, at)) {
                in.Fail();
                return false;
            }
            PutWord(out.code, at, uint32_t(id));
        }
    }
    const uint32_t strings = in.U32();
    if (!in.Holds(strings, 4)) return false;
    for (uint32_t i = 0; i < strings && !in.Failed(); ++i) out.strings.push_back(in.Str());
    const uint32_t stringRefs = in.U32();
    if (!in.Holds(stringRefs, 4)) return false;
    for (uint32_t r = 0; r < stringRefs; ++r) {
        const int64_t at = int64_t(in.U32()) - 4;
        if (!Inside(out.code, at)) {
            in.Fail();
            return false;
        }
        PutWord(out.code, at, kPushPatchStringWord);
    }
    return !in.Failed();
}

// Publishes the string constants while the code runs.
class PatchStrings {
public:
    explicit PatchStrings(const std::vector<std::string>& strings) {
        for (const std::string& s : strings) m_pointers.push_back(const_cast<char*>(s.c_str()));
        g_ppDebugPatchStrings = m_pointers.empty() ? nullptr : m_pointers.data();
        g_nDebugPatchStrings = static_cast<int32_t>(m_pointers.size());
    }
    ~PatchStrings() {
        g_ppDebugPatchStrings = nullptr;
        g_nDebugPatchStrings = 0;
    }
    PatchStrings(const PatchStrings&) = delete;
    PatchStrings& operator=(const PatchStrings&) = delete;

private:
    std::vector<char*> m_pointers;
};

bool RunDebugCode(CCode* code, RValue* result);

// Whether the debugger's code can be run inside a reply. A watch or a
// condition is an expression, whose branches all jump ahead; a branch back
// could loop for ever and stop the game inside a reply. A `with` block is the
// one loop allowed, in its own form: its opening word jumps ahead to its
// closing word, which jumps back to just after that opening word once for
// each further instance, so it ends with the instances. An opening word that
// jumps nowhere ahead would run again, adding a record each time, for ever.
// Code that only runs forward runs each instruction once (a `with` body once
// an instance), so the value stack it can grow to is bounded by what the
// instructions push: one value each, or a duplicate's copies, up to 32,768
// values in one word. That sum is held to kDbgCodeStackLimit, so that a
// packet's bytes cannot grow the stack, and the copies each growth makes,
// without bound.
constexpr uint32_t kFirstBreakWord = 0xFF000000u;  // words from here on are break words
constexpr int64_t kPushedValueBytes = 16;          // the most one instruction pushes, but a duplicate
constexpr uint32_t kDupSwapBit = 0x8000u;          // a duplicate word with this bit shuffles, pushing nothing
constexpr int kLastDupType = 6;                    // types past it make a duplicate do nothing
constexpr uint32_t kLeaveWithType = 0xF0;          // a closing word of this type leaves the block, jumping nowhere

int64_t PushedBytes(uint32_t word) {
    const int op = int((word >> 24) & 31);
    if (op != VMO_DUP) return kPushedValueBytes;
    const uint32_t imm = word & 0xFFFFu;
    const int type = VMType1(word);
    if ((imm & kDupSwapBit) || type > kLastDupType) return 0;
    return int64_t((imm & 0x7FFFu) + 1) * ParamSizeOnStack(type);
}

bool Runnable(const std::vector<uint8_t>& code) {
    // Each `with` opening word: where its body starts -> where its closing word is.
    std::vector<std::pair<int64_t, int64_t>> withBlocks;
    int64_t stack = 0;
    for (size_t at = 0; at + 4 <= code.size();) {
        uint32_t word;
        std::memcpy(&word, code.data() + at, 4);
        const size_t next = at + size_t(VMInstructionLength(word));
        if (word < kFirstBreakWord) {
            const int op = int((word >> 24) & 31);
            const int64_t target = int64_t(at) + 4 * int64_t(VMJumpWords(word));
            const bool branch = op == VMO_BRANCH || op == VMO_BRANCHTRUE || op == VMO_BRANCHFALSE;
            if (branch && target <= int64_t(at)) return false;
            if (op == VMO_PUSHENV) {
                if (target <= int64_t(at)) return false;
                withBlocks.emplace_back(int64_t(next), target);
            }
            if (op == VMO_POPENV && ((word >> 16) & 0xFF) != kLeaveWithType && target <= int64_t(at)) {
                const std::pair<int64_t, int64_t> own(target, int64_t(at));
                if (std::find(withBlocks.begin(), withBlocks.end(), own) == withBlocks.end()) return false;
            }
            stack += PushedBytes(word);
            if (stack > kDbgCodeStackLimit) return false;
        }
        at = next;
    }
    return true;
}

// Runs compiled code; true when it raised or was refused (the result is then
// "Unable to evaluate"). Beside running forward within its bound, the code
// must pass the interpreter's check of untrusted code: the interpreter reads
// the stack as each word's operand types say, so words that contradict what
// lies there would read past the stack or use bytes as pointers.
bool RunCompiled(CompiledCode& compiled, RValue* result) {
    if (!Runnable(compiled.code) || !VM_VerifyUntrusted(compiled.code.data(), compiled.code.size())) {
        result->v64 = 0;
        result->flags = 0;
        result->kind = KIND_UNSET;
        ZVCreateString(result, kDbgUnableToEvaluate);
        return true;
    }
    auto* code = new CCode(kUnboundCodeIndex, false);
    // The buffer owns the bytes and gives them back to the memory manager.
    auto* bytes = static_cast<uint8_t*>(
        MemoryManager::Alloc(compiled.code.size() ? compiled.code.size() : 4, __FILE__, __LINE__, false));
    if (!compiled.code.empty()) std::memcpy(bytes, compiled.code.data(), compiled.code.size());
    code->m_pVM = new VMBuffer(static_cast<int32_t>(compiled.code.size()), bytes, true);
    code->m_pName = "watch";
    bool raised;
    {
        PatchStrings published(compiled.strings);
        raised = RunDebugCode(code, result);
    }
    delete code;
    return raised;
}

bool IsNumeric(const RValue& v) { return KIND_OF(&v) == KIND_NUMBER || KIND_OF(&v) == KIND_BOOL; }

}  // namespace

void DbgBreakpoints_InstallHooks(void (*tick)(), void (*messageLoop)(), bool (*connected)(), void (*pauseProfiler)()) {
    g_connected = connected ? connected : g_connectedStub;
    VMDebuggerHooks hooks;
    hooks.tick = tick;
    hooks.messageLoop = messageLoop;
    hooks.executeBreakCondition = HookCondition;
    hooks.connected = connected;
    hooks.pauseProfiler = pauseProfiler;
    VM_SetDebuggerHooks(hooks);
}

// ---- breakpoints ---------------------------------------------------------------------------------

bool Debug_IsCodeAddress(const uint8_t* address) {
    for (CCode* c = g_pFirstCode; c; c = c->m_pNext) {
        const VMBuffer* vm = c->m_pVM;
        if (!vm || !vm->m_pBuffer || vm->m_size <= 0) continue;
        const uint8_t* begin = vm->m_pBuffer;
        if (address < begin || address >= begin + vm->m_size) continue;
        // Walk the instructions: only a boundary is a place for the break word.
        int64_t at = 0;
        const int64_t target = address - begin;
        while (at < target) {
            uint32_t word;
            std::memcpy(&word, begin + at, 4);
            at += VMInstructionLength(word);
        }
        if (at == target) return true;
    }
    return false;
}

void Debug_SetBreakPoint(uint8_t* address, bool set, uint32_t length, uint8_t* condition) {
    VMBreakpoint* existing = VM::GetBreakpoint(address);
    if (!set) {
        if (existing) {
            delete[] existing->condition;
            VM::ClearBreakpoint(address);
        }
        delete[] condition;
        return;
    }
    if (existing || !Debug_IsCodeAddress(address)) {
        delete[] condition;
        return;
    }
    VM::SetBreakpoint(address, condition ? length : 0, condition);
    if (!VM::GetBreakpoint(address)) delete[] condition;  // the table is full
}

bool Debug_SetBreakpoints(const uint8_t* packet, int size) {
    struct Entry {
        uint64_t address;
        bool set;
        const uint8_t* condition;
        uint32_t length;
    };
    DbgReader in(packet, size);
    in.Skip(kDbgRequestHeaderWords * 4);
    const uint32_t count = in.U32();
    // Each entry takes at least 16 bytes: the whole list is read before any
    // of it is applied, so a list that runs past the packet changes nothing.
    if (in.Failed() || !in.Holds(count, 16)) return false;
    std::vector<Entry> entries;
    entries.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        Entry e{};
        e.address = in.U64();
        e.set = in.U32() != 0;
        e.length = in.U32();
        e.condition = in.Bytes(e.length);
        if (in.Failed()) return false;
        entries.push_back(e);
    }
    bDebug_GotBreakpoints = true;
    for (const Entry& e : entries) {
        uint8_t* condition = nullptr;
        if (e.length > 0) {
            condition = new uint8_t[e.length];
            std::memcpy(condition, e.condition, e.length);
        }
        Debug_SetBreakPoint(reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(e.address)), e.set, e.length, condition);
    }
    return true;
}

void Debug_DeleteALLBreakPoints() {
    for (VMBreakpoint& b : VM::m_breakpoints)
        if (b.address != reinterpret_cast<uint8_t*>(uintptr_t(0xFFFFFFFFu))) delete[] b.condition;
    VM::ResetBreakpoints();
}

void DbgBreakpoints_Reset() {
    Debug_DeleteALLBreakPoints();
    bDebug_GotBreakpoints = false;
    g_DoLineSingleStep = false;
    g_DebugStepType = -1;
    Debug_ResetStepState();
}

// ---- conditions and watches -----------------------------------------------------------------------

void ExecuteDebugScript(const char*, CCode* code, RValue* result) { (void)RunDebugCode(code, result); }

namespace {

bool RunDebugCode(CCode* code, RValue* result) {
    result->v64 = 0;
    result->flags = 0;
    result->kind = KIND_UNSET;
    const uint8_t savedSuppress = g_fSuppressErrors;
    const uint8_t savedDisplay = option_displayerrors;
    const bool savedBadRefs = g_fJSIgnoreBadRefs;
    g_fSuppressErrors = 1;
    option_displayerrors = 0;
    g_fJSIgnoreBadRefs = true;
    VMExec* const frame = g_pCurrentExec;
    ZVObjectBase* const dummy = !frame && DbgLink_Host().watchInstance ? DbgLink_Host().watchInstance() : nullptr;
    ZVObjectBase* self = frame ? frame->pSelf : dummy;
    ZVObjectBase* other = frame ? frame->pOther : dummy;
    // The stopped call's locals and arguments, so that a watch reads what the
    // stopped code reads; without a frame or its locals, fresh locals that
    // this run owns and no arguments, so that a local the watch writes is kept
    // for it to read back.
    const bool borrowCall = frame && frame->pLocals;
    ZVObjectBase* const ownLocals = borrowCall ? nullptr : ZVAllocLocalStackNew(kDbgWatchLocalsRoom);
    ZVObjectBase* const locals = borrowCall ? frame->pLocals : ownLocals;
    RValue* const args = borrowCall ? frame->pArgs : nullptr;
    const int argc = borrowCall && frame->pArgs ? frame->argumentCount : 0;
    Code_Error_Occured = 0;
    const int32_t savedStep = g_DebugStepType;
    g_DebugStepType = -1;  // a watch never steps
    bool failed = false;
    try {
        VM::Exec(code, self, other, result, locals, argc, args, 0, nullptr);
    } catch (...) {
        failed = true;
    }
    g_pCurrentExec = frame;
    g_DebugStepType = savedStep;
    VMFreeLocals(ownLocals, false);
    if (failed || Code_Error_Occured) {
        FREE_RValue(result);
        ZVCreateString(result, kDbgUnableToEvaluate);
    }
    const bool raised = failed || Code_Error_Occured;
    Code_Error_Occured = 0;
    g_fSuppressErrors = savedSuppress;
    option_displayerrors = savedDisplay;
    g_fJSIgnoreBadRefs = savedBadRefs;
    return raised;
}

}  // namespace

double Debug_ExecuteBreakCondition(const uint8_t* condition, uint32_t size) {
    DbgReader in(condition, static_cast<int>(size));
    (void)in.Str();  // the source text
    CompiledCode compiled;
    if (!ReadCompiled(in, compiled, false)) return 1.0;  // unreadable: stop
    RValue result;
    const bool raised = RunCompiled(compiled, &result);
    const double value = IsNumeric(result) ? result.val : 0.0;
    FREE_RValue(&result);
    return raised ? 1.0 : value;
}

bool Debug_GetWatches(DbgReader& request, DbgWriter& reply) {
    VMExec* const frame = g_pCurrentExec;
    const uint32_t count = request.U32();
    if (request.Failed() || !request.Holds(count, 8)) return false;
    reply.U32(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t id = request.U32();
        (void)request.Str();  // the expression text
        CompiledCode compiled;
        if (!ReadCompiled(request, compiled, true)) return false;
        RValue result{};  // set before it is written: writing a string frees what it held
        if (compiled.unknownVariable) {
            ZVCreateString(&result, kDbgUnableToEvaluate);
        } else {
            (void)RunCompiled(compiled, &result);
        }
        reply.U32(id);
        Debug_WriteValue(reply, &result);
        FREE_RValue(&result);
    }
    g_pCurrentExec = frame;
    return true;
}

// ---- stepping and restarts ----------------------------------------------------------------------

void Debug_ResetStepState() {
    g_SingleStepCurrentLine = -1;
    g_SingleStepCurrentScript = nullptr;
    g_SingleStepSelf = nullptr;
    g_DoLineSingleStep = false;
}

void Debug_DoSingleStep(int kind) {
    if (VMExec* e = g_pCurrentExec) {
        g_SingleStepCurrentLine = VM::DebugLineNumber(VM::DebugInfo(e->pDebugInfo, e->prevoffs), e->pScript, nullptr);
        g_SingleStepCurrentScript = e->pScript;
        g_SingleStepSelf = e->pSelf;
        int depth = 0;
        for (VMExec* x = e; x; x = x->pCaller) depth += x->retCount + 1;
        g_SingleStepRetCount = depth;
    } else {
        g_SingleStepCurrentLine = -1;
        g_SingleStepCurrentScript = nullptr;
        g_SingleStepSelf = nullptr;
        g_SingleStepRetCount = 0;
    }
    DbgLink_Paused() = false;
    g_DebugStepType = kind;
}

void Debug_RestartTarget() {
    g_DebuggerRestartingGame = true;
    VM::ClearBreakpointsFromMemory();
    if (DbgLink_Host().restartGame) DbgLink_Host().restartGame();
    if (DbgLink_Paused()) {
        g_Profiler.Pause(false);
        DbgLink_Paused() = false;
        Debug_ResetStepState();
    }
}

void Debug_RestartedTarget() {
    if (!g_pDbgServer || !g_DebuggerRestartingGame) return;
    g_DebuggerRestartingGame = false;
    VM::WriteBreakpointsToMemory();
}

void Debug_GetGameStructure(bool paused) {
    DbgLink_Paused() = paused;
    Debug_ResetStepState();
}

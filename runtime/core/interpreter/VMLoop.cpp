// The interpreter loop: starting an execution of a code block with its own
// value stack, the fast and the debugging loops, stack growth, resuming at an
// interpreted exception handler, and the debugger's breakpoint table.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "runtime/core/code/Code.h"
#include "runtime/core/code/ContextStack.h"
#include "runtime/core/code/DebugLines.h"
#include "runtime/core/code/ExceptionHandling.h"
#include "runtime/core/code/ScriptArguments.h"
#include "runtime/core/gc/GCPressure.h"
#include "runtime/core/gc/GarbageCollector.h"
#include "runtime/core/interpreter/VMInternal.h"
#include "runtime/core/memory/MemoryBucket.h"
#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/objects/PropertyModel.h"
#include "runtime/core/support/Assert.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/support/Timing.h"
#include "runtime/core/values/String.h"

int32_t g_execCount = 0;
int32_t g_retCount = 0;
bool g_fVMTrace = false;
bool g_fVMDebug = false;
bool g_fJSIgnoreBadRefs = false;
void* g_pServer = nullptr;
int32_t g_InstructionCount = 0;
int32_t g_DebugStepType = -1;
bool g_DoSingleStep = false;
const char* g_SingleStepCurrentScript = nullptr;
int32_t g_SingleStepCurrentLine = -1;
ZVObjectBase* g_SingleStepSelf = nullptr;
int32_t g_SingleStepRetCount = 0;
int64_t g_DbgLastTickTime = 0;
bool g_DebuggerRestartingGame = false;
VMExec* g_pCrashExec = nullptr;
char** g_ppDebugPatchStrings = nullptr;
int32_t g_nDebugPatchStrings = 0;
ZVObjectBase* g_pSavedArraySetContainer = nullptr;

namespace {

constexpr int kStackSize = 16384;
constexpr int kStackMargin = 1024;
// An argument area this large or larger does not fit a pool block's used part.
constexpr int kLargestPooledArea = 15345;
// A pool block is larger than the stack it holds: its tags live behind the
// stack in the same block, so starting an execution allocates nothing more.
constexpr int kPoolBlockSize = 32768;
static_assert(kStackSize + kStackSize / 4 <= kPoolBlockSize, "a pool block holds its stack and the stack's tags");

VMWorldAccess g_world;
VMDebuggerHooks g_debugger;
VMExec g_crashExecCopy;

// Returns stack memory to the pool it came from, else to the memory manager.
void ReleaseStack(uint8_t* p) {
    if (!p) return;
    if (!stackPages.Free(p)) MemoryManager::Free(p);
}

// Tags of their own for a stack whose memory holds none: every word untagged.
void GiveOwnTags(VMExec* e) {
    const size_t words = size_t(e->stackSize) / 4;
    e->pTags = static_cast<uint8_t*>(MemoryManager::Alloc(words > 0 ? words : 1, __FILE__, __LINE__, true));
    e->tagsOwned = true;
}

void ReleaseTags(VMExec* e) {
    if (e->tagsOwned) MemoryManager::Free(e->pTags);
    e->pTags = nullptr;
    e->tagsOwned = false;
}

uint8_t* StackEnd(const VMExec* e) { return e->pStack + e->stackSize; }

VMBreakpoint MakeFree() {
    VMBreakpoint b{};
    b.savedWord = 0;
    b.address = reinterpret_cast<uint8_t*>(uintptr_t(0xFFFFFFFFu));
    b.conditionSize = 0;
    b.condition = nullptr;
    return b;
}

bool IsFree(const VMBreakpoint& b) { return b.address == reinterpret_cast<uint8_t*>(uintptr_t(0xFFFFFFFFu)); }

// Pushes the thrown value at the catching position and restores the
// argument state the handler record kept. What lies between `sp` and the
// catching position is abandoned and released.
uint8_t* ResumeAtHandler(VMExec* exec, uint8_t* sp, bool restoreContext) {
    VMReleaseStackRange(exec, sp, g_pExceptionSP);
    sp = g_pExceptionSP - 16;
    RValue v;
    SET_UNDEFINED(&v);
    COPY_RValue(&v, &g_exceptionVar);
    VMPutValue(exec, sp, v);
    g_fDoExceptionUnwind = false;
    g_ArgumentCount = g_caughtArgCount;
    Argument = g_caughtArg;
    exec->argumentCount = g_caughtArgCount;
    exec->pArgs = g_caughtArg;
    if (restoreContext && g_caughtContextStackTop + 1 >= 0 && g_caughtContextStackTop + 1 <= g_ContextStackTop)
        g_ContextStackTop = g_caughtContextStackTop + 1;
    return sp;
}

// The end of an execution: the result, what its stack still holds, the
// stack memory and owned locals. `sp` is null when nothing is left to take.
void FinishExec(VMExec* exec, uint8_t* sp, RValue* result, bool freeLocals, bool flag) {
    // A frame stopped by an error, or abandoned by an exception that an
    // outer execution catches, leaves whatever its stack held on top, which
    // need not be a value: nothing is taken from it.
    const bool stoppedByError = (g_fSuppressErrors && Code_Error_Occured) || exec->stopped || g_fDoExceptionUnwind;
    if (result && sp && !stoppedByError && sp < exec->pBP && exec->pBP - sp >= 16) {
        if (KIND_IN_RELEASE_SET(result->kind)) FREE_RValue__Pre(result);
        *result = VMLoadValue(sp);  // the value moves: nothing is left to release there
        sp += 16;
    }
    if (sp && exec->pStack) VMReleaseStackRange(exec, sp, StackEnd(exec));
    // The first frame header's handler records die with the execution.
    if (exec->pBP) {
        VMHandlerRecord* r = VMHeaderHandlers(exec->pBP);
        while (r) {
            VMHandlerRecord* next = r->next;
            MemoryManager::Free(r);
            r = next;
        }
        VMSetHeaderHandlers(exec->pBP, nullptr);
    }
    ReleaseStack(exec->pStack);
    exec->pStack = nullptr;
    ReleaseTags(exec);
    if (freeLocals && exec->localsBorrowed == 0 && exec->pLocals) {
        VMFreeLocals(exec->pLocals, flag);
        exec->pLocals = nullptr;
    }
}

// Pops the script frames an error abandons (their arguments and owned
// locals are released); what their stacks held goes with the execution.
void AbandonFrames(VMExec* exec) {
    while (exec->retCount > 0 && exec->pBP) PerformReturn(nullptr, exec);
}

// The stack pointer before the instruction that was running.
uint8_t* FailedAt(VMExec* e) { return StackEnd(e) - e->spDepth; }

// Nesting depth over the chain of executions (call depth + 1 each).
int Depth(VMExec* e) {
    int depth = 0;
    for (; e; e = e->pCaller) depth += e->retCount + 1;
    return depth;
}

// The debugger's single-step test before an instruction: true to stop.
bool StepStops(VMExec* e) {
    if (g_DebugStepType < 0 || !e->pScript) return false;
    const int line = VM::DebugLineNumber(VM::DebugInfo(e->pDebugInfo, e->offs), e->pScript, nullptr);
    const bool sourceDiffers = e->pScript != g_SingleStepCurrentScript;
    const bool selfDiffers = e->pSelf != g_SingleStepSelf;
    if (!sourceDiffers && line == g_SingleStepCurrentLine && !selfDiffers) return false;
    const int depth = Depth(e);
    if (g_DebugStepType == 0) return true;
    if (g_DebugStepType == 2) return depth <= g_SingleStepRetCount && (sourceDiffers || selfDiffers);
    return depth <= g_SingleStepRetCount;
}

template <bool Debug>
uint8_t* Run(VMExec* e, uint8_t* sp) {
    for (;;) {
        while (e->offs < e->bufferSize) {
            KESTOVA_ASSERT((e->offs & 0x3) == 0 && e->offs >= 0);
            e->spDepth = int32_t(StackEnd(e) - sp);
            if (sp - e->pStack < kStackMargin) sp = CheckForStackResize(sp, e, kStackSize);
            e->prevoffs = e->offs;
            uint32_t word = VMLoad<uint32_t>(e->pCode + e->offs);
            VMHandler handler;
            if constexpr (Debug) {
                if (g_pServer) {
                    if (!g_world.running || g_world.running()) {
                        if (++g_InstructionCount > 20000) {
                            g_InstructionCount = 0;
                            const int64_t now = Timing_Time();
                            if (now - g_DbgLastTickTime >= 500001) {
                                g_DbgLastTickTime = now;
                                if (g_debugger.tick) g_debugger.tick();
                            }
                        }
                    }
                    if (StepStops(e)) {
                        g_DoSingleStep = false;
                        g_DebugStepType = -1;
                        word = VM_SINGLESTEP_WORD;
                    }
                }
                handler = g_instructions[(word >> 24) & 31];
                if (word != VM_SINGLESTEP_WORD && int64_t(e->offs) + VMInstructionLength(word) > e->bufferSize) {
                    VMError(e, "Damaged bytecode in %s at offset %d", e->pName ? e->pName : "<unknown>", e->offs);
                    break;
                }
                if (e->pIndices) e->instructionNumber = e->pIndices[e->offs >> 2] + 1;
            } else {
                handler = reinterpret_cast<VMHandler>(e->pHandlers[e->instructionNumber++]);
            }
            e->offs += word == VM_SINGLESTEP_WORD ? 4 : VMInstructionLength(word);
            sp = handler(word, sp, e->pCode + e->prevoffs + 4, e);
            if constexpr (Debug) g_pCurrentExec = e;
            if (e->stopped) break;
            if (g_fDoExceptionUnwind) {
                if (g_caughtExec != e) return sp;
                sp = ResumeAtHandler(e, sp, false);
            }
        }
        if (e->stopped) {
            // A suppressed error: every script frame of the execution stops.
            AbandonFrames(e);
            return sp;
        }
        if (e->retCount > 0 && e->offs >= e->bufferSize) {
            // A called script ran off its end: its caller gets the number 0.
            sp = PerformReturn(sp, e) - 16;
            RValue zero;
            zero.v64 = 0;
            zero.flags = 0;
            zero.kind = KIND_NUMBER;
            VMPutValue(e, sp, zero);
            continue;
        }
        return sp;
    }
}

template <bool Debug>
uint8_t* RunCatching(VMExec* e, uint8_t* sp) {
    for (;;) {
        try {
            return Run<Debug>(e, sp);
        } catch (const ZVKTLException& ex) {
            if (!HasKTLExceptionHandler()) throw;
            // The failed instruction left its operands where they were.
            sp = FailedAt(e);
            ZVThrow(static_cast<const ZVRValue&>(ex.GetExceptionObject()));
            if (g_fDoExceptionUnwind && g_caughtExec == e) {
                sp = ResumeAtHandler(e, sp, true);
                continue;
            }
            return sp;
        }
    }
}

}  // namespace

void VMCheckMarker(const uint8_t* header) {
    if (!header || VMLoad<uint32_t>(header) != VM_FRAME_MARKER) {
        rel_csol.Output("The interpreter's value stack is corrupt (frame header without its marker)\n");
        std::abort();
    }
}

bool VMTakeTables(VMExec* exec) {
    if (!exec->pBuffer) return false;
    if (!exec->pBuffer->convertBuffer()) return false;
    exec->pHandlers = exec->pBuffer->m_pConvertedBuffer;
    exec->pIndices = exec->pBuffer->m_pJumpBuffer;
    return true;
}

void VMFreeLocals(ZVObjectBase* locals, bool flag) {
    if (!locals) return;
    if (g_fGarbageCollection && locals->m_generation >= 0) RemoveGCRoot(locals);
    ZVObjectBase::Free(locals, flag);
}

void VMReleaseSlot(VMExec* e, uint8_t* p) {
    RValue v = VMLoadValue(p);
    FREE_RValue(&v);
    VMPutValue(e, p, v);
}

void VMMoveStack(VMExec* e, uint8_t* to, const uint8_t* from, int bytes) {
    if (bytes <= 0 || to == from) return;
    std::memmove(to, from, size_t(bytes));
    if (e && e->pTags)
        std::memmove(e->pTags + ((to - e->pStack) >> 2), e->pTags + ((from - e->pStack) >> 2), size_t(bytes >> 2));
}

void VMRotateStack(VMExec* e, uint8_t* first, uint8_t* middle, uint8_t* last) {
    std::rotate(first, middle, last);
    if (e && e->pTags) {
        uint8_t* t = e->pTags + ((first - e->pStack) >> 2);
        std::rotate(t, t + ((middle - first) >> 2), t + ((last - first) >> 2));
    }
}

void VMReleaseStackRange(VMExec* e, uint8_t* from, uint8_t* to) {
    if (!e || !e->pTags || !e->pStack) return;
    KESTOVA_ASSERT(((from - e->pStack) & 3) == 0);
    if (from < e->pStack) from = e->pStack;
    if (to > StackEnd(e)) to = StackEnd(e);
    for (uint8_t* p = from; p + 4 <= to;) {
        uint8_t& tag = e->pTags[(p - e->pStack) >> 2];
        switch (tag) {
            case VMTAG_VALUE: {
                if (p + 16 > to) return;
                VMReleaseSlot(e, p);
                p += 16;
                break;
            }
            case VMTAG_STRING:
                if (p + 8 > to) return;
                VMReleaseString(VMLoad<RefString*>(p));
                VMPut<RefString*>(e, p, nullptr);
                p += 8;
                break;
            case VMTAG_WITHLIST:
                if (p + 8 > to) return;
                MemoryManager::Free(VMLoad<void*>(p));
                VMPut<void*>(e, p, nullptr);
                p += 8;
                break;
            default:
                p += 4;
                break;
        }
    }
}

RefString* VMNewString(const char* text) { return new RefString(text); }

void VMReleaseString(RefString* s) {
    if (s) s->dec();
}

uint8_t* CheckForStackResize(uint8_t* sp, VMExec* exec, int extra, int need) {
    const int64_t room = sp - exec->pStack;
    if (room >= kStackMargin && room >= int64_t(need) + 16) return sp;
    int64_t grow = extra;
    while (room + grow < int64_t(need) + kStackMargin) grow += kStackSize;
    const int64_t newSize = exec->stackSize + grow;
    if (newSize > INT32_MAX) {
        VMError(exec, "The interpreter's value stack cannot grow beyond %d bytes", exec->stackSize);
        return sp;
    }
    KESTOVA_ASSERT((grow & 3) == 0);
    auto* block = static_cast<uint8_t*>(MemoryManager::Alloc(size_t(newSize), __FILE__, __LINE__, false));
    uint8_t* old = exec->pStack;
    std::memcpy(block + grow, old, size_t(exec->stackSize));
    if (exec->pTags) {
        // The tags move with the elements; the new words below are written before they are read.
        auto* tags = static_cast<uint8_t*>(MemoryManager::Alloc(size_t(newSize / 4), __FILE__, __LINE__, true));
        std::memcpy(tags + grow / 4, exec->pTags, size_t(exec->stackSize / 4));
        ReleaseTags(exec);
        exec->pTags = tags;
        exec->tagsOwned = true;
    }
    const ptrdiff_t delta = (block + grow) - old;
    const uint8_t* oldEnd = old + exec->stackSize;
    auto moved = [&](uint8_t* p) { return p && p >= old && p <= oldEnd ? p + delta : p; };
    sp += delta;
    exec->pBP = moved(exec->pBP);
    if (reinterpret_cast<uint8_t*>(Argument) >= old && reinterpret_cast<uint8_t*>(Argument) <= oldEnd)
        Argument = reinterpret_cast<RValue*>(reinterpret_cast<uint8_t*>(Argument) + delta);
    exec->pArgs = reinterpret_cast<RValue*>(moved(reinterpret_cast<uint8_t*>(exec->pArgs)));
    exec->pStack = block;
    exec->stackSize = int32_t(newSize);
    ReleaseStack(old);
    return sp;
}

bool HasKTLExceptionHandler() {
    for (VMExec* e = g_pCurrentExec; e; e = e->pCaller) {
        uint8_t* header = e->pBP;
        if (!header || !e->pStack) continue;
        uint8_t* end = e->pStack + e->stackSize;
        for (int level = 0; level <= e->retCount && header; ++level) {
            VMCheckMarker(header);
            const VMFrameHeader h = VMReadHeader(header);
            // A record whose handlers already ran counts as none.
            if (h.handlers && (h.handlers->catchOffset != -1 || h.handlers->finallyOffset != -1)) return true;
            header = h.callerFrameDistance < 0 ? nullptr : end - h.callerFrameDistance;
        }
    }
    return false;
}

void CheckAllVMCallStackFrames() {
    for (VMExec* e = g_pCurrentExec; e; e = e->pCaller) {
        if (e->retCount <= 0 || !e->pStack) continue;
        uint8_t* const end = StackEnd(e);
        uint8_t* header = e->pBP;
        // The current frame and the frames of the scripts it was called from.
        for (int level = 0; level < e->retCount && header; ++level) {
            VMCheckMarker(header);
            const VMFrameHeader h = VMReadHeader(header);
            if (!h.callerBuffer || h.callerFrameDistance < 0) break;
            header = end - h.callerFrameDistance;
        }
    }
}

// ---- executions -----------------------------------------------------------------------------

void VM::Exec(CCode* code, ZVObjectBase* self, ZVObjectBase* other, RValue* result, ZVObjectBase* locals, int argc,
              RValue* args, int, void*) {
    if (!code || !code->m_pVM) return;
    // The value stack is not scanned: no collector step inside bytecode.
    GCPressureHold noStepInside;
    if (g_fVMTrace) dbg_csol.Output("script = %s\n", code->m_pName ? code->m_pName : "");
    VMBuffer* buffer = code->m_pVM;
    const int32_t start = code->m_compiledScript;
    if (!buffer->convertBuffer() || start < 0 || start > buffer->m_size || buffer->m_pJumpBuffer[start >> 2] < 0 ||
        (start & 3) != 0) {
        ZVError("The bytecode of %s is damaged and does not run", code->m_pName ? code->m_pName : "<unknown>");
        return;
    }
    VMExec exec;
    exec.pStack = static_cast<uint8_t*>(stackPages.Alloc(false));
    exec.stackSize = kStackSize;
    exec.pSelf = self;
    exec.pOther = other;
    exec.pCCode = code;
    exec.pBuffer = buffer;
    exec.pCode = buffer->m_pBuffer;
    exec.bufferSize = buffer->m_size;
    exec.pDebugInfo = code->m_pVMDebugInfo;
    exec.pScript = code->m_pSource;
    exec.pName = code->m_pName;
    const int slots = std::max(argc, code->m_args);
    const int64_t area = int64_t(slots) * 16;
    uint8_t* areaStart;
    if (area < kLargestPooledArea) {
        areaStart = exec.pStack + kStackSize - 16 - area;
        exec.pTags = exec.pStack + kStackSize;
    } else {
        auto* block = static_cast<uint8_t*>(MemoryManager::Alloc(size_t(area + 1024), __FILE__, __LINE__, false));
        std::memcpy(block + area + 1024 - kStackSize, exec.pStack, kStackSize);
        ReleaseStack(exec.pStack);
        exec.pStack = block;
        exec.stackSize = int32_t(area + 1024);
        areaStart = block + 1008;
        GiveOwnTags(&exec);
    }
    if (argc > 0 && args) std::memcpy(areaStart, args, size_t(argc) * 16);
    for (int i = std::max(argc, 0); i < slots; ++i) {
        RValue u;
        SET_UNDEFINED(&u);
        VMStoreValue(areaStart + i * 16, u);
    }
    const int savedArgc = g_ArgumentCount;
    RValue* const savedArgs = Argument;
    g_ArgumentCount = slots;
    Argument = reinterpret_cast<RValue*>(areaStart);
    exec.pArgs = Argument;
    exec.argumentCount = slots;
    g_CurrentArrayOwner = self;
    VMFrameHeader h{};
    h.marker = VM_FRAME_MARKER;
    h.callerArgumentCount = savedArgc;
    h.callerFrameDistance = -1;
    h.callerArgumentDistance = int32_t(areaStart - exec.pStack);
    uint8_t* header = areaStart - VM_FRAME_HEADER_SIZE;
    // Nothing from the header to the end holds anything of this execution:
    // the arguments are the caller's.
    VMUntag(&exec, header, int(StackEnd(&exec) - header));
    VMWriteHeader(&exec, header, h);
    exec.pBP = header;
    exec.spDepth = int32_t(StackEnd(&exec) - header);
    exec.offs = start;
    exec.retCount = 0;
    VMExec* const caller = g_pCurrentExec;
    if (caller) caller->pCallee = &exec;
    exec.pCaller = caller;
    g_pCurrentExec = &exec;
    VMTakeTables(&exec);
    exec.instructionNumber = exec.pIndices[start >> 2];
    if (locals) {
        exec.pLocals = locals;
        exec.localsBorrowed = 1;
    } else if (code->m_locals > 0 && !(code->m_flags & VM_CODE_NO_LOCALS)) {
        exec.pLocals = ZVAllocLocalStackNew(code->m_locals);
        exec.localsBorrowed = 0;
    }
    auto restore = [&]() {
        if (caller) caller->pCallee = nullptr;
        g_pCurrentExec = caller;
        g_ArgumentCount = savedArgc;
        Argument = savedArgs;
        if (exec.localsBorrowed == 0 && exec.pLocals) {
            VMFreeLocals(exec.pLocals, false);
            exec.pLocals = nullptr;
        }
    };
    try {
        if (g_pServer)
            ExecDebug(&exec, result, false);
        else
            ExecRelease(&exec, result);
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

void VM::ExecRelease(VMExec* exec, RValue* result) {
    ++g_execCount;
    uint8_t* sp = exec->pBP;
    const int savedArgc = g_ArgumentCount;
    g_pCurrentExec = exec;
    if (!exec->pTags && exec->pStack) GiveOwnTags(exec);
    if (!exec->pHandlers && !VMTakeTables(exec)) {
        ZVError("The bytecode of %s is damaged and does not run", exec->pName ? exec->pName : "<unknown>");
        FinishExec(exec, nullptr, nullptr, true, true);
        return;
    }
    try {
        sp = RunCatching<false>(exec, sp);
    } catch (...) {
        AbandonFrames(exec);
        g_ArgumentCount = savedArgc;
        FinishExec(exec, FailedAt(exec), nullptr, true, true);
        throw;
    }
    g_ArgumentCount = savedArgc;
    FinishExec(exec, sp, result, true, true);
}

void VM::ExecDebug(VMExec* exec, RValue* result, bool freeLocals) {
    // The value stack is not scanned: no collector step inside bytecode.
    GCPressureHold noStepInside;
    ++g_execCount;
    uint8_t* sp = exec->pBP;
    const int savedArgc = g_ArgumentCount;
    g_pCurrentExec = exec;
    // Frames the debugger builds come without tags: nothing on their stack
    // is theirs to release yet.
    if (!exec->pTags && exec->pStack) GiveOwnTags(exec);
    // Frames the debugger builds get the tables of their buffer too: the
    // conversion checks the code, and jumps keep the instruction number.
    if (exec->pBuffer && !exec->pHandlers && !VMTakeTables(exec)) {
        ZVError("The bytecode of %s is damaged and does not run", exec->pName ? exec->pName : "<unknown>");
        FinishExec(exec, nullptr, nullptr, freeLocals, false);
        return;
    }
    try {
        sp = RunCatching<true>(exec, sp);
    } catch (...) {
        if (g_debugger.connected && g_debugger.connected()) {
            g_crashExecCopy = *exec;
            g_pCrashExec = &g_crashExecCopy;
            g_pCurrentExec = g_pCrashExec;
        } else {
            g_pCurrentExec = nullptr;
        }
        AbandonFrames(exec);
        g_ArgumentCount = savedArgc;
        FinishExec(exec, FailedAt(exec), nullptr, freeLocals, false);
        throw;
    }
    g_ArgumentCount = savedArgc;
    FinishExec(exec, sp, result, freeLocals, false);
}

// ---- breakpoints -------------------------------------------------------------------------------

VMBreakpoint VM::m_breakpoints[VM::kMaxBreakpoints] = {};

namespace {
// The table starts free even before VM::Init runs.
const bool g_breakpointsFree = [] {
    for (VMBreakpoint& b : VM::m_breakpoints) b = MakeFree();
    return true;
}();
}  // namespace

void VM::Init() {
    (void)g_breakpointsFree;
    for (VMBreakpoint& b : m_breakpoints) b = MakeFree();
    g_InstructionCount = 0;
    VM_Install();
}

void VM::Quit() { Exceptions_EndGame(); }

void VM::SetBreakpoint(uint8_t* address, uint32_t conditionSize, uint8_t* condition) {
    if (GetBreakpoint(address)) return;
    for (int i = 0; i < kMaxBreakpoints - 1; ++i) {
        VMBreakpoint& b = m_breakpoints[i];
        if (!IsFree(b)) continue;
        b.address = address;
        b.conditionSize = conditionSize;
        b.condition = condition;
        b.savedWord = VMLoad<uint32_t>(address);
        return;
    }
}

void VM::ClearBreakpoint(uint8_t* address) {
    if (VMBreakpoint* b = GetBreakpoint(address)) *b = MakeFree();
}

VMBreakpoint* VM::GetBreakpoint(uint8_t* address) {
    for (int i = 0; i < kMaxBreakpoints - 1; ++i)
        if (!IsFree(m_breakpoints[i]) && m_breakpoints[i].address == address) return &m_breakpoints[i];
    return nullptr;
}

void VM::ResetBreakpoints() {
    for (VMBreakpoint& b : m_breakpoints) b = MakeFree();
}

void VM::WriteBreakpointsToMemory() {
    if (g_DebuggerRestartingGame) return;
    for (VMBreakpoint& b : m_breakpoints)
        if (!IsFree(b)) VMStore<uint32_t>(b.address, VM_BREAKPOINT_WORD);
}

void VM::ClearBreakpointsFromMemory() {
    for (VMBreakpoint& b : m_breakpoints)
        if (!IsFree(b)) VMStore<uint32_t>(b.address, b.savedWord);
}

// ---- seams -------------------------------------------------------------------------------------

void VM_SetWorldAccess(const VMWorldAccess& access) { g_world = access; }

const VMWorldAccess& VM_GetWorldAccess() { return g_world; }

void VM_SetDebuggerHooks(const VMDebuggerHooks& hooks) { g_debugger = hooks; }

const VMDebuggerHooks& VMDebugger() { return g_debugger; }

const char* vmGetCallStack() {
    // A text buffer that nothing fills: error objects ("callstack") and the
    // report of a native fault carry the empty text. The script-level trace
    // of the running code is the compiled code's stack trace, not this.
    static const char kEmpty[] = "";
    return kEmpty;
}

void VM_Install() {
    JS_SetBytecodeMethodRunner(JS_RunBytecodeMethod);
    Exception_SetCallStackSource(vmGetCallStack);
}

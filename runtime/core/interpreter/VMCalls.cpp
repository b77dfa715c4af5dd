// Calls in interpreted code: built-ins, extension functions, scripts (a new
// frame on the same value stack) and callable values; returns; and `with`
// blocks, which switch self and other and walk their targets.
#include <algorithm>
#include <vector>

#include "runtime/core/code/Code.h"
#include "runtime/core/code/ContextStack.h"
#include "runtime/core/code/ExceptionHandling.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/code/Methods.h"
#include "runtime/core/code/PaddedCalls.h"
#include "runtime/core/code/ScriptArguments.h"
#include "runtime/core/code/ScriptTable.h"
#include "runtime/core/gc/GarbageCollector.h"
#include "runtime/core/gc/HandledInstances.h"
#include "runtime/core/interpreter/VMInternal.h"
#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/objects/ArrayObjects.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/objects/PropertyModel.h"
#include "runtime/core/objects/ScriptRef.h"
#include "runtime/core/objects/Structs.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/support/ProfileHooks.h"
#include "runtime/core/values/String.h"
#include "runtime/core/values/ZVRValue.h"

// Value-stack address of the arguments of the native call that CallOverArguments is making. It
// points at the stack slots even when the routine works on an aligned copy, and goes back to null
// when the routine returns.
uint8_t* g_pVMCallArgs = nullptr;

// Builds the locals a method's script starts with, linked to the scope the method was made in.
// `method` is read without a null check. `passed` is the number of arguments the caller really
// gave, so that the arguments object does not count slots added as padding.
ZVObjectBase* MakeCallLocals(CCode* code, CScriptRef* method, int passed, RValue* args) {
    const bool usesArguments = (code->m_flags & VM_CODE_USES_ARGUMENTS) != 0;
    // The arguments object needs a record to live in even when the code
    // declares no locals of its own.
    ZVObjectBase* locals = ZVAllocLocalStackNew(usesArguments && code->m_locals < 1 ? 1 : code->m_locals);
    // With null returned here no arguments object is made either; DoCallScript then picks the
    // locals itself from m_locals.
    if (!locals) return nullptr;
    if (KIND_OF(&method->m_scope) == KIND_STRUCT && method->m_scope.pObj)
        ZVSetEnclosingScope(locals, method->m_scope.pObj);
    // The object is built in a temporary, copied into its fixed local while the locals are on the
    // context stack, and the temporary's own hold is then released. The push and the pop have to
    // stay paired.
    if (usesArguments) {
        RValue arguments;
        SET_UNDEFINED(&arguments);
        CreateArgumentsObject(&arguments, method, passed, args, false);
        PushContextStack(locals);
        COPY_RValue(locals->InternalGetZVVar(kVMArgumentsLocal), &arguments);
        PopContextStack(1);
        FREE_RValue(&arguments);
    }
    return locals;
}

namespace {

RValue Undefined() {
    RValue u;
    SET_UNDEFINED(&u);
    return u;
}

// The value stack grows down from this address. Frame headers record pBP and pArgs as distances
// from it, not as pointers, and PerformReturn applies them to the end as it is then, so a header
// stays usable if the block was replaced during the call.
uint8_t* StackEnd(VMExec* e) { return e->pStack + e->stackSize; }

// Releases the arguments in place: each slot is left undefined.
void ReleaseArguments(VMExec* e, uint8_t* args, int argc) {
    for (int i = 0; i < argc; ++i) VMReleaseSlot(e, args + i * 16);
}

// Puts a call's result where its arguments were: the deepest argument slot
// (with no arguments the result is pushed).
uint8_t* PlaceResult(VMExec* e, uint8_t* args, int argc, const RValue& result) {
    // Argument 0 lies at the lowest address, so the last one is the deepest. With three arguments
    // at address 0x100 the result goes to 0x120 and becomes the new top of stack. With none it
    // goes 16 bytes below `args`, which is why callers make room first.
    uint8_t* slot = argc > 0 ? args + (argc - 1) * 16 : args - 16;
    VMPutValue(e, slot, result);
    return slot;
}

void PrintResult(const RValue& result) {
    if (!g_fVMDebug) return;
    ValueTextBuffer text;
    text.Append(&result);
    dbg_csol.Output("result == %s\n", text.Text());
}

// The head of the call-stack chain error reports print.
SZVStackTrace** TraceHead() { return g_ppZVStackTrace ? g_ppZVStackTrace : &SZVStackTrace::s_pStart; }

// Runs a native routine over arguments on the value stack; they are copied
// to aligned memory first when the stack position is not aligned.
template <typename Call>
void CallOverArguments(uint8_t* args, int argc, Call&& call) {
    // Published before the routine runs, and always the stack address, not that of the copy made
    // below.
    g_pVMCallArgs = args;
    if ((reinterpret_cast<uintptr_t>(args) & 7) == 0) {
        call(reinterpret_cast<RValue*>(args));
    } else {
        // At least one element, so that data() gives a usable pointer for a call without arguments
        // as well.
        std::vector<RValue> copy(size_t(std::max(argc, 1)));
        std::memcpy(copy.data(), args, size_t(argc) * 16);
        // What the routine did to its arguments is on the stack also when it
        // raises: an error releases them from there.
        try {
            call(copy.data());
        } catch (...) {
            std::memcpy(args, copy.data(), size_t(argc) * 16);
            g_pVMCallArgs = nullptr;
            throw;
        }
        // The routine may have changed or replaced its arguments. The caller releases the stack
        // slots, not the copy, so those slots must hold the final values.
        std::memcpy(args, copy.data(), size_t(argc) * 16);
    }
    g_pVMCallArgs = nullptr;
}

// Runs a native function from the table and returns the new stack top. The global state changed
// for the call (current function, trace chain, context stack, current exec) is put back by `after`
// on both the normal and the throwing path. A refused id leaves the stack as it was.
uint8_t* CallBuiltin(int id, int argc, uint8_t* sp, VMExec* exec, bool library) {
    if (id < 0 || id >= the_numb || !the_functions[id].f_routine) {
        VMError(exec, "attempting to call invalid function with script index %d", id);
        return sp;
    }
    // The result needs a slot even when there are no arguments.
    sp = CheckForStackResize(sp, exec, 16384, 32);
    RFunction* f = &the_functions[id];
    const ProfileScope timed(kProfileFunction, id);
    RFunction* const savedFunction = g_pFunction;
    g_pFunction = f;
    SZVStackTrace** head = TraceHead();
    // The node lives in this C++ frame and is linked into a global chain, so it must be unlinked
    // before the function is left by any route, or error reports would walk into a dead frame.
    SZVStackTrace node{*head, f->f_name, -1};
    *head = &node;
    // Read once and kept: the pop has to match the push even if the flag changes while the routine
    // runs.
    const bool held = g_fGarbageCollection;
    if (held) PushContextStack(nullptr);
    RValue result = Undefined();
    auto after = [&]() {
        *head = node.pNext;
        if (held) PopContextStack(1);
        g_pFunction = savedFunction;
        // The routine may have run bytecode through a nested VM::Exec, so the current exec is set
        // again afterwards.
        g_pCurrentExec = exec;
    };
    try {
        CallOverArguments(sp, argc, [&](RValue* args) {
            f->f_routine(result, VMAsInstance(exec->pSelf), VMAsInstance(exec->pOther), argc, args);
        });
    } catch (...) {
        after();
        FREE_RValue(&result);
        throw;
    }
    after();
    // An exception raised through the flag rather than a C++ throw: the result is dropped, and the
    // arguments stay in place with the stack top unchanged.
    if (g_fDoExceptionUnwind) {
        FREE_RValue(&result);
        return sp;
    }
    (void)library;  // both forms release every argument that holds something
    // Released before the result is placed, because the result takes over the slot of the last
    // argument and would otherwise be released with it.
    ReleaseArguments(exec, sp, argc);
    sp = PlaceResult(exec, sp, argc, result);
    PrintResult(result);
    return sp;
}

// Works as CallBuiltin does, without the trace node and the profile scope. `index` already has the
// 500000 base taken off. With no extension caller installed the call still uses up its arguments
// and gives undefined.
uint8_t* CallExtension(int index, int argc, uint8_t* sp, VMExec* exec) {
    sp = CheckForStackResize(sp, exec, 16384, 32);
    RValue result = Undefined();
    CallOverArguments(sp, argc, [&](RValue* args) {
        if (g_pExtensionFunctionCaller)
            g_pExtensionFunctionCaller(VMAsInstance(exec->pSelf), VMAsInstance(exec->pOther), index, argc, args,
                                       &result);
    });
    g_pCurrentExec = exec;
    ReleaseArguments(exec, sp, argc);
    return PlaceResult(exec, sp, argc, result);
}

uint8_t* CallScriptId(int id, int argc, uint8_t* sp, VMExec* exec) {
    // Id 499999 means that the script is named by the first argument. That slot is released and
    // stepped over: with three arguments and 100012 in the first, Script_Data(12) is called with
    // the remaining two. HandlerFor keeps this id away from DoCallKTL, which has no such step.
    if (id == 499999) {
        if (argc < 1) {
            VMError(exec, "call to non-existent script\n");
            return sp;
        }
        RValue target = VMLoadValue(sp);
        id = INT32_RValue(&target);
        VMReleaseSlot(exec, sp);
        sp += 16;
        --argc;
    }
    return DoCallScript(Script_Data(id - 100000), argc, sp, exec, nullptr);
}

// Self chosen by the kind of the value that selects it.
bool ChooseSelf(const RValue& selector, VMExec* exec, ZVObjectBase** out) {
    // A plain number selects the running self whatever its value, and a reference that finds no
    // object falls back to the same self. Kinds without a case, booleans among them, give null.
    switch (KIND_OF(&selector)) {
        case KIND_NUMBER:
        case KIND_INT32:
        case KIND_INT64:
            *out = exec->pSelf;
            return true;
        case KIND_PTR:
        case KIND_STRUCT:
            *out = selector.pObj;
            return true;
        case KIND_REF: {
            const int index = INT32_RValue(&selector);
            ZVObjectBase* obj = ZVKTL_GetObject(VMAsInstance(exec->pSelf), VMAsInstance(exec->pOther), index);
            *out = obj ? obj : exec->pSelf;
            return true;
        }
        default:
            *out = nullptr;
            return true;
    }
}

// Moves `argc` arguments at `sp` down so that `count` slots follow, the new
// ones undefined; returns the new start.
uint8_t* PadArguments(VMExec* e, uint8_t* sp, int argc, int count) {
    // The caller must have reserved the extra bytes below `sp`. With argc 1 and count 3 the area
    // starts at sp - 32: argument 0 moves there, and the slots at sp - 16 and at sp itself become
    // undefined. The old and new ranges overlap when there are more arguments than added slots,
    // and the move comes first so that the fill does not overwrite an argument.
    if (count <= argc) return sp;
    uint8_t* area = sp - (count - argc) * 16;
    VMMoveStack(e, area, sp, argc * 16);
    for (int i = argc; i < count; ++i) VMPutValue(e, area + i * 16, Undefined());
    return area;
}

// Calls a value. The stack holds the callee at sp, the value that selects self at sp + 16 and the
// arguments from sp + 32. Bytecode methods get a frame that the interpreter loop then runs; native
// ones run to completion here. Either way callee and selector go together with the arguments.
uint8_t* CallValue(int argc, uint8_t* sp, VMExec* exec) {
    uint8_t* args = sp + 32;
    // The whole call must lie below the current frame's base. With two arguments it ends at sp +
    // 64.
    if (args + argc * 16 > exec->pBP) {
        VMError(exec, "pSP <= pVMExec->pBP");
        return sp;
    }
    RValue callee = VMLoadValue(sp);
    RValue selector = VMLoadValue(sp + 16);
    RValue made = Undefined();
    bool fromId = false;
    const uint32_t ck = KIND_OF(&callee);
    // Numbers, booleans and references whose upper 32 bits are 0x01000005 name a function by
    // index. Method_MakeUnbound wraps it in a method value held in `made`, which this function has
    // to release; a callee that is already a method is released through its stack slot.
    if (ck == KIND_NUMBER || ck == KIND_INT32 || ck == KIND_INT64 || ck == KIND_BOOL ||
        (ck == KIND_REF && uint32_t(uint64_t(callee.v64) >> 32) == 0x01000005u)) {
        const int id = INT32_RValue(&callee);
        if (!RValue_IsCallable(&callee) || !Method_MakeUnbound(id, &made)) {
            VMError(exec, "attempting to call invalid function with script index %d", id);
            return sp;
        }
        fromId = true;
    }
    const RValue& target = fromId ? made : callee;
    if (KIND_OF(&target) != KIND_STRUCT || !target.pObj || target.pObj->m_kind != OBJECT_KIND_SCRIPTREF) {
        // An unset callee is reported as a reference error, and other non-methods as a type error.
        // With g_fJSIgnoreBadRefs set the latter become a call that does nothing: its operands are
        // released and undefined is the result, at sp + 16 when there are no arguments.
        if (KIND_OF(&target) == KIND_UNSET) {
            JSThrowReferenceError("Invalid callv target");
            return sp;
        }
        if (!g_fJSIgnoreBadRefs) {
            JSThrowTypeError("Invalid callv target #2");
            return sp;
        }
        VMReleaseSlot(exec, sp);
        VMReleaseSlot(exec, sp + 16);
        ReleaseArguments(exec, args, argc);
        return PlaceResult(exec, args, argc, Undefined());
    }
    auto* ref = static_cast<CScriptRef*>(target.pObj);
    // A bound self takes precedence over the selector.
    const bool bound = KIND_OF(&ref->m_boundSelf) == KIND_STRUCT && ref->m_boundSelf.pObj;
    ZVObjectBase* self = nullptr;
    ZVObjectBase* other = exec->pOther;
    if (bound) {
        self = ref->m_boundSelf.pObj;
    } else {
        ChooseSelf(selector, exec, &self);
    }
    // In strict mode `other` is the caller's self for an unbound method. For a bound one the
    // selector is not needed for self, so it supplies `other` instead. Functions named by index
    // keep the caller's other.
    if (g_strictMethodOther && !fromId) {
        if (!bound)
            other = exec->pSelf;
        else
            ChooseSelf(selector, exec, &other);
    }
    if (ref->m_pScript) {
        // The locals are made before any padding, while `args` still holds exactly what the caller
        // passed, so the arguments object has the true count.
        CCode* code = ref->m_pScript->GetCode();
        ZVObjectBase* locals = nullptr;
        if (code && !(code->m_flags & VM_CODE_NO_LOCALS))
            CallOverArguments(args, argc, [&](RValue* a) { locals = MakeCallLocals(code, ref, argc, a); });
        int count = argc;
        // The method's own length can ask for more slots than were passed: length 3 with one
        // argument adds two undefined slots. Only a value of kind KIND_NUMBER above argc and below
        // 65536 counts; a smaller length never drops arguments.
        if (g_hashLength >= 0) {
            const RValue* length = ref->InternalReadZVVar(g_hashLength);
            if (length && KIND_OF(length) == KIND_NUMBER && length->val > argc && length->val < 65536)
                count = int(length->val);
        }
        // The script and the flags are read out first, because releasing `made` or the callee's
        // slot may drop the last hold on `ref`. Nothing below may use `ref`.
        CScript* script = ref->m_pScript;
        const bool keeps = code && (code->m_flags & (VM_CODE_KEEPS_LOCALS | VM_CODE_USES_ARGUMENTS));
        FREE_RValue(&made);
        // Released in place: the call may still fail.
        VMReleaseSlot(exec, sp);
        VMReleaseSlot(exec, sp + 16);
        // The stack may move here, so `args` is taken from the return value. The size covers the
        // padding and one result slot.
        args = CheckForStackResize(args, exec, 16384, (count - argc) * 16 + 16);
        args = PadArguments(exec, args, argc, count);
        // DoCallScript raises retCount only when it pushes a frame. An unchanged count means that
        // it failed or that there was no bytecode to run, and the locals are still this function's
        // to free.
        const int depth = exec->retCount;
        uint8_t* p = DoCallScript(script, count, args, exec, locals);
        if (exec->retCount == depth) {
            // No frame was pushed: the locals have no owner.
            if (locals) VMFreeLocals(locals, false);
            return p;
        }
        // DoCallScript marks locals it was handed as borrowed. Unless the code keeps them,
        // ownership passes to the frame here, so that PerformReturn frees them.
        if (locals) exec->localsBorrowed = keeps ? 1 : 0;
        // Set only after the call, because DoCallScript saves the current self and other in the
        // header as the caller's. Set earlier, the method's self would still be in force after the
        // return.
        exec->pSelf = self;
        exec->pOther = other;
        // DoCallScript set this to the caller's self.
        g_CurrentArrayOwner = self;
        return p;
    }
    if (!ref->m_pNativeFn && !ref->m_pCompiledFn && ref->m_extensionIndex < 0) {
        VMError(exec, "Invalid callv target #1");
        return sp;
    }
    // A native routine has no frame's self to fall back on: a reference that
    // names nothing, where it picks self (or, strictly, other), is an error.
    if (KIND_OF(&selector) == KIND_REF && (!bound || (g_strictMethodOther && !fromId)) &&
        !ZVKTL_GetObject(VMAsInstance(exec->pSelf), VMAsInstance(exec->pOther), INT32_RValue(&selector))) {
        VMError(exec, "Unable to get object for index %d\n", INT32_RValue(&selector));
        return sp;
    }
    const bool held = g_fGarbageCollection;
    if (held) PushContextStack(nullptr);
    RValue result = Undefined();
    try {
        CallOverArguments(args, argc, [&](RValue* a) {
            // The kinds are tried in this order: native function, compiled function, extension
            // index.
            if (ref->m_pNativeFn) {
                CallPadded(ref->m_pNativeFn, ref->m_nativeArgc, result, VMAsInstance(self), VMAsInstance(other), argc,
                           a);
            } else if (ref->m_pCompiledFn) {
                // Compiled functions take an array of pointers to their arguments, not the
                // arguments in a row.
                std::vector<ZVRValue*> pointers(size_t(std::max(argc, 0)));
                for (int i = 0; i < argc; ++i) pointers[size_t(i)] = static_cast<ZVRValue*>(&a[i]);
                ref->m_pCompiledFn(VMAsInstance(self), VMAsInstance(other), static_cast<ZVRValue&>(result), argc,
                                   pointers.data());
            } else if (g_pExtensionFunctionCaller) {
                g_pExtensionFunctionCaller(VMAsInstance(self), VMAsInstance(other), ref->m_extensionIndex, argc, a,
                                           &result);
            }
        });
    } catch (...) {
        if (held) PopContextStack(1);
        g_pCurrentExec = exec;
        FREE_RValue(&result);
        FREE_RValue(&made);
        throw;
    }
    if (held) PopContextStack(1);
    g_pCurrentExec = exec;
    FREE_RValue(&made);
    // As in CallBuiltin, callee, selector and arguments are left on the stack when an exception is
    // pending.
    if (g_fDoExceptionUnwind) {
        FREE_RValue(&result);
        return sp;
    }
    VMReleaseSlot(exec, sp);
    VMReleaseSlot(exec, sp + 16);
    ReleaseArguments(exec, args, argc);
    // The callee and self values go with the arguments.
    uint8_t* slot = argc > 0 ? args + (argc - 1) * 16 : sp + 16;
    VMPutValue(exec, slot, result);
    PrintResult(result);
    return slot;
}

}  // namespace

// Pushes a frame for a script and points `exec` at its first instruction; the interpreter loop
// does the running, so script calls do not nest C++ calls here. Returns the header's address as
// the new stack top. When nothing is pushed, retCount stays as it was. `locals` may be null; if
// given, they are treated as borrowed.
uint8_t* DoCallScript(CScript* script, int argc, uint8_t* sp, VMExec* exec, ZVObjectBase* locals) {
    if (!script) {
        VMError(exec, "call to non-existent script\n");
        return sp;
    }
    CCode* code = script->GetCode();
    // Must succeed before m_pJumpBuffer is read below. Once converted, the call returns at once.
    if (code && code->m_pVM && !code->m_pVM->convertBuffer()) {
        VMError(exec, "The bytecode of %s is damaged and does not run", code->m_pName ? code->m_pName : "<unknown>");
        return sp;
    }
    // With no arguments the result still needs 16 bytes below `sp`, hence the resize.
    if (!code || !code->m_pVM) {
        // Nothing runs; the arguments make way for an undefined result.
        ReleaseArguments(exec, sp, argc);
        sp = CheckForStackResize(sp, exec, 16384, 16);
        return PlaceResult(exec, sp, argc, Undefined());
    }
    if (g_fVMTrace) dbg_csol.Output("script call = %s\n", script->m_pName ? script->m_pName : "");
    if ((code->m_flags & VM_CODE_CONSTRUCTOR) && g_ZVCConstructorCalledFromNew < 1) {
        VMError(exec, "calling a constructor directly - constructors should only be called using new");
        return sp;
    }
    // The start is a byte offset into the buffer and must be the first word of an instruction. For
    // a 12-byte instruction at offset 0 the table holds 0, -1, -1, so starting at 4 or 8 is
    // refused. A start equal to the size is accepted: it has the end's index and the frame
    // finishes at once.
    const int32_t start = code->m_compiledScript;
    if (start < 0 || start > code->m_pVM->m_size || (start & 3) || code->m_pVM->m_pJumpBuffer[start >> 2] < 0) {
        VMError(exec, "The bytecode of %s is damaged and does not run", code->m_pName ? code->m_pName : "<unknown>");
        return sp;
    }
    // Missing arguments become undefined slots, so the code can read each one it declares. With
    // four declared and one passed, 48 bytes are added. Surplus arguments stay and count towards
    // argumentCount.
    const int declared = std::max(code->m_args, 0);
    const int extra = std::max(declared - argc, 0) * 16;
    sp = CheckForStackResize(sp, exec, 16384, extra + VM_FRAME_HEADER_SIZE + 16);
    if (argc < declared) {
        sp = PadArguments(exec, sp, argc, declared);
        argc = declared;
    }
    if (g_fVMDebug && code->m_pSource) dbg_csol.Output("%s\n", code->m_pSource);
    if (sp > exec->pBP) {
        VMError(exec, "pSP <= pVMExec->pBP");
        return sp;
    }
    // Taken after the resize, since the distances below must refer to the block now in use.
    uint8_t* const end = StackEnd(exec);
    VMFrameHeader h{};
    h.marker = VM_FRAME_MARKER;
    h.callerOffset = exec->offs;
    h.callerFrameWord = exec->frameWord;
    h.callerArgumentCount = g_ArgumentCount;
    // -1 records that the caller had no frame base; PerformReturn turns a negative distance back
    // into null.
    h.callerFrameDistance = exec->pBP ? int32_t(end - exec->pBP) : -1;
    h.callerLocalsBorrowed = exec->localsBorrowed;
    h.callerArgumentDistance = int32_t(end - reinterpret_cast<uint8_t*>(exec->pArgs));
    h.callerSelf = exec->pSelf;
    h.callerOther = exec->pOther;
    h.callerCode = exec->pCCode;
    h.callerBuffer = exec->pBuffer;
    h.callerDebugInfo = exec->pDebugInfo;
    h.callerSource = exec->pScript;
    h.callerName = exec->pName;
    h.handlers = nullptr;
    h.callerLocals = exec->pLocals;
    h.callerSelfPrototype = exec->pSelf ? exec->pSelf->m_pPrototype : nullptr;
    uint8_t* header = sp - VM_FRAME_HEADER_SIZE;
    // The caller's state has to be complete in the header before the assignments below overwrite
    // it in `exec`.
    VMWriteHeader(exec, header, h);
    exec->offs = start;
    exec->pCCode = code;
    exec->pBuffer = code->m_pVM;
    exec->pCode = code->m_pVM->m_pBuffer;
    exec->bufferSize = code->m_pVM->m_size;
    exec->pDebugInfo = code->m_pVMDebugInfo;
    exec->pScript = code->m_pSource;
    exec->pName = code->m_pName;
    exec->frameWord = 0;
    exec->pBP = header;
    exec->pArgs = reinterpret_cast<RValue*>(sp);
    exec->argumentCount = argc;
    // Needs pBuffer to be set, and must come before pIndices is used on the next line.
    VMTakeTables(exec);
    exec->instructionNumber = exec->pIndices[start >> 2];
    g_ArgumentCount = argc;
    Argument = exec->pArgs;
    g_CurrentArrayOwner = exec->pSelf;
    // localsBorrowed tells PerformReturn whether to free the locals: 0 only where this frame
    // allocates its own or has none, 1 for locals handed in and for code flagged to have none.
    // CallValue may change it to 0 afterwards.
    if (code->m_flags & VM_CODE_NO_LOCALS) {
        exec->pLocals = nullptr;
        exec->localsBorrowed = 1;
    } else if (locals) {
        exec->pLocals = locals;
        exec->localsBorrowed = 1;
    } else if (code->m_locals > 0) {
        exec->pLocals = ZVAllocLocalStackNew(code->m_locals);
        exec->localsBorrowed = 0;
    } else {
        exec->pLocals = nullptr;
        exec->localsBorrowed = 0;
    }
    // Counts the frames above the one the run started with. DoRet and DoExit end the run when it
    // is 0.
    ++exec->retCount;
    return header;
}

// Removes the top frame, restores the caller in `exec` and returns the address just past the
// callee's arguments. DoRet and DoExit put the result 16 bytes below that, in the last argument's
// slot. With no arguments that is the top of the finished header, so it may be written only after
// this returns.
uint8_t* PerformReturn(uint8_t*, VMExec* exec) {
    --exec->retCount;
    ++g_retCount;
    uint8_t* header = exec->pBP;
    VMCheckMarker(header);
    // Worked from as a copy, together with the callee's argument count taken below, because
    // exec->argumentCount is replaced before the function ends.
    const VMFrameHeader h = VMReadHeader(header);
    uint8_t* const area = header + VM_FRAME_HEADER_SIZE;
    const int calleeCount = exec->argumentCount;
    // Without a caller buffer there is no calling frame to restore, so only the position is
    // reported.
    if (!h.callerBuffer) return area + calleeCount * 16;
    uint8_t* const end = StackEnd(exec);
    exec->pSelf = h.callerSelf;
    exec->pOther = h.callerOther;
    exec->pCCode = h.callerCode;
    exec->offs = h.callerOffset;
    exec->pBuffer = h.callerBuffer;
    exec->pDebugInfo = h.callerDebugInfo;
    exec->pScript = h.callerSource;
    exec->pName = h.callerName;
    exec->frameWord = h.callerFrameWord;
    exec->pBP = h.callerFrameDistance < 0 ? nullptr : end - h.callerFrameDistance;
    // Must come before the next two lines, which replace the callee's locals and flag with the
    // caller's.
    if (exec->localsBorrowed == 0 && exec->pLocals) VMFreeLocals(exec->pLocals, false);
    exec->pLocals = h.callerLocals;
    exec->localsBorrowed = h.callerLocalsBorrowed;
    exec->pCode = exec->pBuffer->m_pBuffer;
    exec->bufferSize = exec->pBuffer->m_size;
    VMTakeTables(exec);
    // The offset is in bytes and the table has one entry per 4-byte word, so offset 24 reads entry
    // 6.
    if (exec->pIndices) exec->instructionNumber = exec->pIndices[exec->offs >> 2];
    // Records still chained to the header belong to the ending frame. They are freed, and the
    // chain in the stack is cleared so that no stale pointer stays there.
    for (VMHandlerRecord* r = h.handlers; r;) {
        VMHandlerRecord* next = r->next;
        MemoryManager::Free(r);
        r = next;
    }
    VMSetHeaderHandlers(header, nullptr);
    // Uses the callee's count, which includes the slots added as padding.
    ReleaseArguments(exec, area, calleeCount);
    exec->pArgs = reinterpret_cast<RValue*>(end - h.callerArgumentDistance);
    Argument = exec->pArgs;
    g_ArgumentCount = h.callerArgumentCount;
    exec->argumentCount = h.callerArgumentCount;
    g_CurrentArrayOwner = exec->pSelf;
    return area + calleeCount * 16;
}

VM_HANDLER(DoRet) {
    (void)operand;
    if (exec->retCount < 0) {
        VMError(exec, "(pVMExec->retCount >= 0) && \"unbalanced return count\"");
        return sp;
    }
    // In the outermost frame there is no caller to go back to. Jumping to the end of the code
    // finishes the run, and the value stays on top of the stack.
    if (exec->retCount == 0) {
        VMJumpTo(exec, exec->bufferSize);
        return sp;
    }
    int size;
    switch (VMType1(word)) {
        case VMT_DOUBLE:
        case VMT_LONG:
        case VMT_STRING:
            size = 8;
            break;
        case VMT_FLOAT:
        case VMT_INT:
        case VMT_BOOL:
            size = 4;
            break;
        case VMT_VARIABLE:
            size = 16;
            break;
        // This type carries no value: undefined is pushed and returned as a full 16-byte value.
        case VMT_SHORT:
            sp -= 16;
            VMPutValue(exec, sp, Undefined());
            size = 16;
            break;
        default:
            size = 0;
            break;
    }
    // The value moves, tags and all, over the callee's arguments.
    const VMStackTag tag = size > 0 ? VMTagOf(exec, sp) : VMTAG_NONE;
    // Taken out together with its tag before the frame goes, then written back after PerformReturn
    // has released the argument whose slot it takes.
    uint8_t value[16] = {};
    std::memcpy(value, sp, size_t(size));
    uint8_t* past = PerformReturn(sp + size, exec);
    uint8_t* slot = past - 16;
    std::memcpy(slot, value, size_t(size));
    if (size > 0) VMTagElement(exec, slot, size, tag);
    return slot;
}

VM_HANDLER(DoExit) {
    (void)word;
    (void)operand;
    // Works as a return with an undefined result; in the outermost frame it ends the run.
    if (exec->retCount <= 0) {
        VMJumpTo(exec, exec->bufferSize);
        return sp;
    }
    uint8_t* past = PerformReturn(sp, exec);
    VMPutValue(exec, past - 16, Undefined());
    return past - 16;
}

VM_HANDLER(DoCall) {
    const int argc = int(word & 0xFFFF);
    switch (VMType1(word)) {
        case VMT_INT: {
            // Without the operand bit no id follows the word, and -1 leads to the error below.
            // Otherwise the range decides: 7 is a built-in, 100007 is script 7 and 500007 is
            // extension function 7.
            const int32_t id = (word & 0x40000000u) ? VMLoad<int32_t>(operand) : -1;
            if (id >= 0 && id < 100000) return CallBuiltin(id, argc, sp, exec, false);
            if (id >= 100000 && id <= 500000) return CallScriptId(id, argc, sp, exec);
            if (id > 500000) return CallExtension(id - 500000, argc, sp, exec);
            VMError(exec, "attempting to call invalid function with script index %d", id);
            return sp;
        }
        case VMT_VARIABLE:
            return CallValue(argc, sp, exec);
        default:
            VMError(exec, "DoCall :: Execution Engine type error");
            return sp;
    }
}

// Chosen at conversion time for ids from 0 to 99999, so the range is not tested again; CallBuiltin
// still checks the id against the table.
VM_HANDLER(DoCallLibrary) { return CallBuiltin(VMLoad<int32_t>(operand), int(word & 0xFFFF), sp, exec, true); }

// Chosen at conversion time for script ids other than 499999. DoCallScript reports a null script.
VM_HANDLER(DoCallKTL) {
    return DoCallScript(Script_Data(VMLoad<int32_t>(operand) - 100000), int(word & 0xFFFF), sp, exec, nullptr);
}

// ---- with ------------------------------------------------------------------------------------------

namespace {

void Push8(VMExec* e, uint8_t*& sp, const void* p) {
    sp -= 8;
    VMPut<const void*>(e, sp, p);
}
void Push8(VMExec* e, uint8_t*& sp, intptr_t v) {
    sp -= 8;
    VMPut<intptr_t>(e, sp, v);
}

// A one-target record: self becomes `self`, other `other`.
uint8_t* OneTarget(uint8_t* sp, VMExec* exec, ZVObjectBase* self, ZVObjectBase* other) {
    // The record from the top is 0, other, self: 24 bytes. The 0 tells DoPopEnv that no target is
    // left. The old self and other must be pushed before they are replaced.
    Push8(exec, sp, exec->pSelf);
    Push8(exec, sp, exec->pOther);
    Push8(exec, sp, intptr_t(0));
    exec->pSelf = self;
    exec->pOther = other;
    return sp;
}

// An empty record and the jump to the block's DoPopEnv.
uint8_t* Skip(uint32_t word, uint8_t* sp, VMExec* exec) {
    // The record is needed although the block does not run, because the DoPopEnv jumped to drops
    // one. The distance counts words from this instruction's own offset: 6 words from offset 40
    // lead to 64.
    sp = OneTarget(sp, exec, exec->pSelf, exec->pOther);
    VMJumpTo(exec, exec->prevoffs + 4 * VMJumpWords(word));
    return sp;
}

// Collects the targets first and picks the record by their count: none skips the block, one and
// two need no list to outlive this call, and more keep the list in the record. Inside the block
// `other` is the self from outside it.
uint8_t* Gathered(uint32_t word, uint8_t* sp, VMExec* exec, int code) {
    const VMWorldAccess& world = VM_GetWorldAccess();
    ClearHandledContainer();
    const int n = world.gatherWithTargets
                      ? world.gatherWithTargets(code, VMAsInstance(exec->pSelf), VMAsInstance(exec->pOther))
                      : 0;
    if (n <= 0) {
        ClearHandledContainer();
        return Skip(word, sp, exec);
    }
    ZVObjectBase* const previous = exec->pSelf;
    auto** list = static_cast<CInstance**>(MemoryManager::Alloc(size_t(n + 1) * 8, __FILE__, __LINE__, true));
    // A scratch exec receives the last target, so the running one stays unchanged while the list
    // is filled.
    VMExec last;
    CInstance** end = IterateInstances(list, &last);
    if (n == 1) {
        MemoryManager::Free(list);
        return OneTarget(sp, exec, last.pSelf, previous);
    }
    // The block runs for list[1] first. The second target is pushed on top of a one-target record,
    // where DoPopEnv finds a word that is neither 0 nor -1 and takes it as the next self.
    if (n == 2) {
        ZVObjectBase* first = reinterpret_cast<ZVObjectBase*>(list[1]);
        MemoryManager::Free(list);
        sp = OneTarget(sp, exec, first, previous);
        VMPut<ZVObjectBase*>(exec, sp - 8, last.pSelf);
        return sp - 8;
    }
    // From the top the finished record is -1, cursor, list, other, self: 40 bytes. The block
    // starts with the last target, and DoPopEnv moves the cursor backwards until it reads a null
    // entry.
    Push8(exec, sp, exec->pSelf);
    Push8(exec, sp, exec->pOther);
    Push8(exec, sp, list);
    // The list is the record's to free, also when an error abandons it.
    VMTagElement(exec, sp, 8, VMTAG_WITHLIST);
    Push8(exec, sp, end);
    Push8(exec, sp, intptr_t(-1));
    exec->pSelf = last.pSelf;
    exec->pOther = previous;
    return sp;
}

uint8_t* ByCode(uint32_t word, uint8_t* sp, VMExec* exec, int code) {
    // Code -2 swaps the pair: with self A and other B the block sees self B and other A. Codes -3
    // and from 0 up gather targets, -5 and -7 are refused without a record, and the remaining
    // negative codes skip the block.
    switch (code) {
        case -1:
        case -6:
            return OneTarget(sp, exec, exec->pSelf, exec->pSelf);
        case -2:
            return OneTarget(sp, exec, exec->pOther, exec->pSelf);
        case -5:
            VMError(exec, "Cannot use global in with statement");
            return sp;
        case -7:
            VMError(exec, "Cannot use local in with statement");
            return sp;
        case -3:
            return Gathered(word, sp, exec, code);
        default:
            if (code >= 0) return Gathered(word, sp, exec, code);
            return Skip(word, sp, exec);
    }
}

// Drops a record of any form; restores self and other.
uint8_t* DropRecord(uint8_t* sp, VMExec* exec) {
    // The top word tells the forms apart: -1 is the 40-byte list record, 0 the 24-byte one, and
    // anything else a pending target lying on a 24-byte record. That target is dropped unvisited
    // when the block is left early.
    const intptr_t top = VMLoad<intptr_t>(sp);
    if (top == -1) {
        MemoryManager::Free(VMLoad<void*>(sp + 16));
        exec->pOther = VMLoad<ZVObjectBase*>(sp + 24);
        exec->pSelf = VMLoad<ZVObjectBase*>(sp + 32);
        return sp + 40;
    }
    if (top != 0) sp += 8;
    exec->pOther = VMLoad<ZVObjectBase*>(sp + 8);
    exec->pSelf = VMLoad<ZVObjectBase*>(sp + 16);
    return sp + 24;
}

}  // namespace

VM_HANDLER(DoPushEnv) {
    (void)operand;
    if (word & 0x00800000u) {
        RValue v = VMLoadValue(sp);
        if (KIND_OF(&v) != KIND_STRUCT || !v.pObj) {
            VMError(exec, "FOo");
            return sp;
        }
        // The pointer is taken out before the value is released. The record itself stores plain
        // pointers and adds no hold on the object.
        ZVObjectBase* const obj = v.pObj;
        FREE_RValue(&v);
        return OneTarget(sp + 16, exec, obj, exec->pSelf);
    }
    int code = VMLoad<int32_t>(sp);
    sp += 4;
    // Code -9 says that the real target is a 16-byte value beneath the code. A kind that
    // KindNamesById accepts is converted to a code and handled by ByCode, undefined skips the
    // block, and an object becomes the only target.
    if (code == -9) {
        RValue v = VMLoadValue(sp);
        uint8_t* const target = sp;
        sp += 16;
        const uint32_t kind = KIND_OF(&v);
        if (KindNamesById(kind)) {
            code = INT32_RValue(&v);
            // Released in place: the code may still be refused.
            VMReleaseSlot(exec, target);
        } else if (kind == KIND_UNDEFINED) {
            return Skip(word, sp, exec);
        } else if (kind == KIND_STRUCT) {
            ZVObjectBase* obj = v.pObj;
            FREE_RValue(&v);
            return OneTarget(sp, exec, obj, exec->pSelf);
        } else {
            VMReleaseSlot(exec, target);
            VMError(exec, "invalid with reference");
            return sp;
        }
    }
    return ByCode(word, sp, exec, code);
}

VM_HANDLER(DoPopEnv) {
    (void)operand;
    // Leaving the block early: the whole record goes, with any targets not yet visited, and
    // nothing is jumped to.
    if (((word >> 16) & 0xFF) == 0xF0) return DropRecord(sp, exec);
    const intptr_t top = VMLoad<intptr_t>(sp);
    const int32_t back = exec->prevoffs + 4 * VMJumpWords(word);
    if (top == 0) return DropRecord(sp, exec);
    if (top == -1) {
        auto** cursor = VMLoad<CInstance**>(sp + 8);
        // The cursor stands one past the next target, so it is moved before it is read, and stored
        // back in the record for the next pass. A null entry ends the walk, and DropRecord then
        // frees the list.
        --cursor;
        CInstance* next = *cursor;
        if (!next) return DropRecord(sp, exec);
        VMPut<CInstance**>(exec, sp + 8, cursor);
        exec->pSelf = reinterpret_cast<ZVObjectBase*>(next);
        VMJumpTo(exec, back);
        return sp;
    }
    // The top word is the pending second target. Removing it leaves the 0 of the record beneath on
    // top, so the next DoPopEnv ends the block.
    exec->pSelf = reinterpret_cast<ZVObjectBase*>(top);
    VMJumpTo(exec, back);
    return sp + 8;
}

// ---- methods whose script is bytecode ----------------------------------------------------------

void JS_RunBytecodeMethod(ZVObjectBase* self, ZVObjectBase* other, RValue* result, CScriptRef* method, int argc,
                          RValue* args, int passed) {
    // Runs a method's bytecode in a nested VM::Exec instead of pushing a frame on the current one.
    // Without a script or code it returns and leaves `result` as it was.
    if (!method || !method->m_pScript) return;
    CCode* code = method->m_pScript->GetCode();
    if (!code) return;
    // `args` may be longer than what was passed. With argc 4 and passed 2 the arguments object
    // gets two entries, while the code still sees all four.
    ZVObjectBase* locals = MakeCallLocals(code, method, passed < argc ? passed : argc, args);
    // Code with either flag keeps its locals after the call, so they are not freed here; otherwise
    // they are freed on both the throwing and the normal path.
    const bool keeps = (code->m_flags & (VM_CODE_KEEPS_LOCALS | VM_CODE_USES_ARGUMENTS)) != 0;
    try {
        VM::Exec(code, self, other, result, locals, argc, args, 0, nullptr);
    } catch (...) {
        if (locals && !keeps) VMFreeLocals(locals, false);
        throw;
    }
    if (locals && !keeps) VMFreeLocals(locals, false);
}

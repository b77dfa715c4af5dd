// Exceptions: the exception struct of runtime errors, throwing in the
// interpreter, the top-level handler with its exit status, the unhandled-
// exception handler and the error objects.
#include "runtime/core/code/ExceptionHandling.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/core/code/ContextStack.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/code/Methods.h"
#include "runtime/core/code/ScriptTable.h"
#include "runtime/core/code/VMExec.h"
#include "runtime/core/code/VariableAccess.h"
#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/gc/GCObjectContainer.h"
#include "runtime/core/gc/GCPressure.h"
#include "runtime/core/gc/GarbageCollector.h"
#include "runtime/core/interpreter/VMInternal.h"
#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/objects/PropertyModel.h"
#include "runtime/core/objects/ScriptRef.h"
#include "runtime/core/objects/Structs.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/support/MainThread.h"
#include "runtime/core/values/ArgumentConverters.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/Conversions.h"
#include "runtime/core/values/String.h"

RValue g_exceptionVar = {{0}, 0, KIND_UNDEFINED};
bool g_fThrownExceptionUnwinding = false;
uint8_t* g_pExceptionSP = nullptr;
VMExec* g_caughtExec = nullptr;
RValue* g_caughtArg = nullptr;
int32_t g_caughtArgCount = 0;
int32_t g_caughtContextStackTop = 0;
RValue g_unhandledException = {{0}, 0, KIND_UNDEFINED};
int32_t g_ReturnCode = 0;
ZVObjectBase* JS_Standard_Builtin_Error_Prototype = nullptr;

namespace {

const char* const kExceptionClass = "ZVKTLException";

std::string StringMember(ZVObjectBase* obj, const char* name) {
    const RValue* cell = obj ? obj->FindValue(name) : nullptr;
    return cell && KIND_OF(cell) == KIND_STRING ? RValueStringText(cell) : std::string();
}

}  // namespace

// ---- the native exception ------------------------------------------------------------

ZVKTLException::ZVKTLException(std::string message) : message_(std::move(message)) {
    ZVCreateString(&value_[0], message_.c_str());
}

ZVKTLException::ZVKTLException(CInstance* self, CInstance* other, std::string message, std::string longMessage,
                               std::string script, int line, std::vector<std::string> stackTrace)
    : message_(std::move(message)),
      longMessage_(std::move(longMessage)),
      script_(std::move(script)),
      stackTrace_(std::move(stackTrace)),
      self_(self),
      other_(other),
      line_(line) {
    if (!Code_Variable_Initialised()) {
        ZVCreateString(&value_[0], message_.c_str());
        return;
    }
    std::vector<const char*> stack;
    for (const std::string& s : stackTrace_) stack.push_back(s.c_str());
    ZVBuildExceptionStruct(&value_[0], message_.c_str(), longMessage_.c_str(), script_.c_str(), line_, stack.data(),
                           int(stack.size()));
}

ZVKTLException::ZVKTLException(const RValue& value) {
    value_[0] = value;
    if (ZVIsExceptionStruct(&value)) {
        ZVObjectBase* obj = value.pObj;
        message_ = StringMember(obj, "message");
        longMessage_ = StringMember(obj, "longMessage");
        script_ = StringMember(obj, "script");
        const RValue* line = obj->FindValue("line");
        if (line && KIND_OF(line) == KIND_NUMBER) line_ = DoubleToInt32Trunc(line->val);
        const RValue* trace = obj->FindValue("stacktrace");
        if (trace && KIND_OF(trace) == KIND_ARRAY && trace->pRefArray)
            for (int32_t i = 0; i < trace->pRefArray->m_length; ++i)
                stackTrace_.push_back(RValueStringText(&trace->pRefArray->m_items[i]));
    } else if (KIND_OF(&value) == KIND_STRING) {
        message_ = RValueStringText(&value);
    }
}

// ---- the exception struct -----------------------------------------------------------

bool ZVIsExceptionStruct(const RValue* v) {
    return KIND_OF(v) == KIND_STRUCT && v->pObj && v->pObj->m_className &&
           std::strcmp(v->pObj->m_className, kExceptionClass) == 0;
}

void ZVBuildExceptionStruct(RValue* out, const char* message, const char* longMessage, const char* script, int line,
                            const char* const* stack, int count) {
    RValue sv;
    SET_UNDEFINED(&sv);
    JS_StandardBuiltInObjectConstructor(sv, nullptr, nullptr, 0, nullptr);
    ZVObjectBase* obj = sv.pObj;
    ZVObjectBase* proto = ZVObjectBase::Alloc(0, KIND_UNSET, OBJECT_KIND_PROTOTYPE);
    proto->m_className = "[[ZVKTLException]]";
    proto->m_getOwnPropertyHook = JS_DefaultGetOwnProperty;
    RValue fn;
    SET_UNDEFINED(&fn);
    CScriptRef* m = ZVSetScriptRef(&fn);
    m->m_className = "Function";
    JS_SetDefaultHooks(m);
    m->m_pNativeFn = F_KTL_Object_prototype_toString;
    m->m_hasInstanceHook = HasInstance;
    proto->Add("toString", m, RVALUE_FLAG_CONFIGURABLE | RVALUE_FLAG_WRITABLE);
    obj->m_className = kExceptionClass;
    obj->m_pPrototype = proto;
    DeterminePotentialRoot(obj, proto);
    obj->Add("message", message ? message : "", 0);
    obj->Add("longMessage", longMessage ? longMessage : "", 0);
    obj->Add("script", script ? script : "", 0);
    obj->Add("line", double(line), 0);
    if (count > 0) {
        RValue array;
        SET_UNDEFINED(&array);
        array.pRefArray = ARRAY_RefAlloc();
        array.kind = KIND_ARRAY;
        for (int i = count - 1; i >= 0; --i) {
            RValue text;
            SET_UNDEFINED(&text);
            ZVCreateString(&text, stack[i] ? stack[i] : "");
            SET_RValue_Array(&array, &text, obj, i);
            FREE_RValue(&text);
        }
        obj->Add("stacktrace", array, 0);
        FREE_RValue(&array);
    } else {
        obj->Add("stacktrace", 0.0, 0);
    }
    if (KIND_IN_RELEASE_SET(out->kind)) FREE_RValue__Pre(out);
    *out = sv;
}

// ---- throwing in the interpreter ------------------------------------------------------

void ZVThrow(const ZVRValue& value) {
    COPY_RValue(&g_exceptionVar, &value);
    g_fThrownExceptionUnwinding = true;
    g_fIndexOutOfRange = 0;
    g_fInstanceNotFound = 0;
    UnwindExceptionStack();
}

void F_JSThrow(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc > 0)
        COPY_RValue(&g_exceptionVar, &args[0]);
    else
        FREE_RValue(&g_exceptionVar);
    g_fThrownExceptionUnwinding = true;
    UnwindExceptionStack();
}

namespace {

// Raises the thrown value natively: no interpreted handler catches it.
void ThrowNatively(const RValue& thrown) {
    if (ZVIsExceptionStruct(&thrown)) throw ZVKTLException(thrown);
    RValue text;
    SET_UNDEFINED(&text);
    F_JS_ToString(&text, &thrown);
    std::string shown;
    if (KIND_OF(&text) == KIND_STRING) {
        shown = RValueStringText(&text);
    } else if (KIND_OF(&thrown) == KIND_STRUCT && thrown.pObj) {
        // A value without a text of its own (an error object) still reports:
        // its name and message.
        const std::string name = StringMember(thrown.pObj, "name");
        const std::string message = StringMember(thrown.pObj, "message");
        shown = name.empty() ? message : name + ": " + message;
    }
    FREE_RValue(&text);
    const std::string callstack = KIND_OF(&thrown) == KIND_STRUCT && thrown.pObj && thrown.pObj->FindValue("callstack")
                                      ? StringMember(thrown.pObj, "callstack")
                                      : std::string();
    if (KIND_OF(&thrown) == KIND_STRUCT && thrown.pObj && thrown.pObj->FindValue("callstack"))
        ZVError("Unable to find a handler for exception %s\n%s\n", shown.c_str(), callstack.c_str());
    else
        ZVError("Unable to find a handler for exception %s\n", shown.c_str());
}

// The current frame header of the running execution, or null.
uint8_t* CurrentHeader() {
    VMExec* e = g_pCurrentExec;
    if (!e || !e->pBP) return nullptr;
    VMCheckMarker(e->pBP);
    return e->pBP;
}

}  // namespace

void UnwindExceptionStack() {
    // Walk the interpreted frames outwards, popping those without a handler
    // record, to the first record with a catch or finally offset.
    uint8_t* sp = nullptr;
    for (VMExec* e = g_pCurrentExec; e; e = e->pCaller) {
        if (!e->pBP || !e->pStack) continue;
        VMCheckMarker(e->pBP);
        // A record whose handlers already ran catches nothing more.
        auto catching = [](const VMHandlerRecord* r) { return r && (r->catchOffset != -1 || r->finallyOffset != -1); };
        while (e->retCount > 0 && !catching(VMHeaderHandlers(e->pBP))) {
            sp = PerformReturn(sp, e);
            VMCheckMarker(e->pBP);
        }
        VMHandlerRecord* r = VMHeaderHandlers(e->pBP);
        if (!catching(r)) continue;
        const int32_t target = r->catchOffset != -1 ? r->catchOffset : r->finallyOffset;
        uint8_t* const end = e->pStack + e->stackSize;
        // The handler runs once: a later throw inside it goes further out.
        if (r->catchOffset != -1)
            r->catchOffset = -1;
        else
            r->finallyOffset = -1;
        e->offs = target;
        if (e->pIndices) e->instructionNumber = e->pIndices[target >> 2];
        e->pSelf = r->self;
        e->pOther = r->other;
        g_caughtExec = e;
        g_pExceptionSP = end - r->stackPosition;
        g_caughtArgCount = r->argumentCount;
        g_caughtArg = reinterpret_cast<RValue*>(end - r->argumentPosition);
        g_caughtContextStackTop = r->contextStackTop;
        g_fDoExceptionUnwind = true;
        return;
    }
    // No interpreted handler: the frames popped on the way stay popped (their
    // locals and arguments are already released), and the value goes on as
    // a native exception, which the interpreter's callers let pass.
    g_fDoExceptionUnwind = false;
    const RValue thrown = g_exceptionVar;
    ThrowNatively(thrown);
}

void F_JSTryHook(RValue&, CInstance* self, CInstance* other, int argc, RValue* args) {
    // Handler records live on interpreter frames; nothing happens without a
    // running interpreted frame.
    uint8_t* header = CurrentHeader();
    if (!header) return;
    VMExec* e = g_pCurrentExec;
    uint8_t* const end = e->pStack + e->stackSize;
    // The stack just above the hook's two arguments, where they lie on the value stack.
    uint8_t* const at = (g_pVMCallArgs ? g_pVMCallArgs : reinterpret_cast<uint8_t*>(args)) + 16 * (argc > 0 ? argc : 0);
    auto* r = static_cast<VMHandlerRecord*>(MemoryManager::Alloc(sizeof(VMHandlerRecord), __FILE__, __LINE__, true));
    r->self = reinterpret_cast<ZVObjectBase*>(self);
    r->other = reinterpret_cast<ZVObjectBase*>(other);
    // Positions count from the end of the stack memory, which stays put when the stack grows.
    r->stackPosition = int32_t(end - at);
    r->catchOffset = argc > 0 ? INT32_RValue(&args[0]) : -1;
    r->finallyOffset = argc > 1 ? INT32_RValue(&args[1]) : -1;
    r->argumentCount = e->argumentCount;
    r->argumentPosition = int32_t(end - reinterpret_cast<uint8_t*>(e->pArgs));
    r->contextStackTop = g_ContextStackTop - 1;
    r->next = VMHeaderHandlers(header);
    VMSetHeaderHandlers(header, r);
}

void F_JSTryUnHook(RValue&, CInstance*, CInstance*, int, RValue*) {
    uint8_t* header = CurrentHeader();
    if (!header) return;
    VMHandlerRecord* r = VMHeaderHandlers(header);
    if (!r) return;
    g_pCurrentExec->pSelf = r->self;
    g_pCurrentExec->pOther = r->other;
    VMSetHeaderHandlers(header, r->next);
    MemoryManager::Free(r);
}

void F_JSFinishCatch(RValue&, CInstance*, CInstance*, int, RValue*) {
    g_fThrownExceptionUnwinding = false;
    g_caughtExec = nullptr;
}

void F_JSFinishFinally(RValue& result, CInstance*, CInstance*, int, RValue*) {
    if (!g_fThrownExceptionUnwinding) return;
    // A counted copy: the result and the thrown value each own theirs.
    COPY_RValue(&result, &g_exceptionVar);
    UnwindExceptionStack();
}

// ---- the top-level handler -------------------------------------------------------------

void ZVBuildUnhandledText(const RValue* value, TErrStreamConsole* console) {
    if (!ZVIsExceptionStruct(value)) {
        RValue text;
        SET_UNDEFINED(&text);
        F_JS_ToString(&text, value);
        console->Output("%s\n", KIND_OF(&text) == KIND_STRING ? RValueStringText(&text) : "");
        FREE_RValue(&text);
        return;
    }
    const std::string hashes(92, '#');
    ZVObjectBase* obj = value->pObj;
    const std::string longMessage = StringMember(obj, "longMessage");
    console->Output("%s\n", hashes.c_str());
    // The long message normally ends its own line; one that does not still
    // leaves the frame line on a line of its own.
    console->Output("%s", longMessage.c_str());
    if (!longMessage.empty() && longMessage.back() != '\n') console->Output("\n");
    console->Output("%s\n", hashes.c_str());
    const RValue* trace = obj->FindValue("stacktrace");
    if (trace && KIND_OF(trace) == KIND_ARRAY && trace->pRefArray)
        for (int32_t i = 0; i < trace->pRefArray->m_length; ++i) {
            const RValue* item = &trace->pRefArray->m_items[i];
            console->Output("%s\n", KIND_OF(item) == KIND_STRING ? RValueStringText(item) : "");
        }
}

namespace {
// The program's shut-down, run before an unhandled exception ends the process.
ShutdownFn g_shutdown = nullptr;
// The interpreter's call stack as text, for native faults in script code.
CallStackSource g_callStackSource = nullptr;
}  // namespace

void Exception_SetShutdown(ShutdownFn shutdown) { g_shutdown = shutdown; }

void Exception_SetCallStackSource(CallStackSource source) { g_callStackSource = source; }

namespace {

// The unhandled-exception handler's result for the exception value (the
// caller releases it); an error inside the handler ends the handler there and
// leaves the result undefined or as far as it got.
RValue CallUnhandledHandler(RValue* value) {
    g_fThrownExceptionUnwinding = false;
    RValue result;
    SET_UNDEFINED(&result);
    try {
        CALL_RValue(g_pGlobal, g_pGlobal, &result, &g_unhandledException, 1, value);
    } catch (const ZVKTLException&) {
        // The program (or the fault report) goes on as for any other error.
    }
    return result;
}

}  // namespace

void ZVCatchKTLException(const ZVKTLException& e) {
    int status;
    RValue value = e.GetExceptionObject();  // a view; the exception keeps it alive
    if (JS_IsCallable(&g_unhandledException)) {
        RValue result = CallUnhandledHandler(&value);
        g_fSuppressErrors = 1;
        // Read as any value is made an integer (a text is parsed); with errors
        // suppressed, a result that is no number gives the conversion's 0.
        status = INT32_RValue(&result);
        FREE_RValue(&result);
    } else {
        TErrStreamConsole console;
        ZVBuildUnhandledText(&value, &console);
        Error_Show(console.GetText(), true);
        status = 1;
    }
    g_ReturnCode = status;
    try {
        if (g_shutdown) g_shutdown();
    } catch (...) {
    }
    std::exit(status);
}

bool ZVReportFatalFault(const char* message) {
    if (!IsMainThread() || !JS_IsCallable(&g_unhandledException)) return false;
    // The report may run on the signal stack, which the running code's stack
    // scan does not cover: no collector step may start inside it.
    const GCPressureHold hold;
    try {
        const ZVKTLException e = Error_MakeException(message);
        RValue value = e.GetExceptionObject();  // a view; the exception keeps it alive
        RValue result = CallUnhandledHandler(&value);
        FREE_RValue(&result);
    } catch (...) {
        return false;
    }
    return true;
}

void ZVCatchUnhandledCPUException() {
    const char* callstack = g_callStackSource ? g_callStackSource() : "";
    rel_csol.Output("Unhandled native exception in script code\n");
    rel_csol.Output("KTL Callstack is :-\n%s\n", callstack ? callstack : "");
    throw;
}

// ---- the unhandled-exception handler -----------------------------------------------------

namespace {

bool ValidFunctionIndex(int index) {
    if (index < 0) return false;
    if (index < the_numb) return true;
    if (index > 99999 && index < 500000) return Script_Data(index - 100000) != nullptr;
    return false;  // no extension functions are loaded on this platform
}

}  // namespace

void F_ExceptionUnhandledHandler(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    RValue v;
    SET_UNDEFINED(&v);
    if (argc > 0) COPY_RValue(&v, &args[0]);
    switch (KIND_OF(&v)) {
        case KIND_NUMBER:
        case KIND_INT32:
        case KIND_INT64:
        case KIND_BOOL:
        case KIND_REF: {
            const int index = INT32_RValue(&v);
            RValue method;
            SET_UNDEFINED(&method);
            if (!ValidFunctionIndex(index) || !Method_MakeUnbound(index, &method)) {
                ZVError("attempting to call invalid function with script index %d", index);
                return;
            }
            FREE_RValue(&v);
            v = method;
            break;
        }
        case KIND_UNDEFINED:
            break;
        case KIND_STRUCT:
            if (!JS_IsCallable_Object(v.pObj)) {
                ZVError("argument needs to be callable");
                return;
            }
            break;
        case KIND_STRING:
        case KIND_NULL:
        case KIND_UNSET:
            FREE_RValue(&v);
            ZVError("argument needs to be callable");
            return;
        default:
            ZVError("unhandled type for JS_IsCallable %d", int(KIND_OF(&v)));
            ZVError("argument needs to be callable");
            return;
    }
    if (KIND_OF(&g_unhandledException) == KIND_STRUCT && g_unhandledException.pObj)
        RemoveGlobalObject(g_unhandledException.pObj);
    if (KIND_OF(&v) == KIND_STRUCT && v.pObj) AddGlobalObject(v.pObj);
    FREE_RValue(&result);
    result = g_unhandledException;  // the old handler moves into the result
    g_unhandledException = v;
}

void Exceptions_EndGame() {
    if (KIND_OF(&g_unhandledException) == KIND_STRUCT && g_unhandledException.pObj)
        RemoveGlobalObject(g_unhandledException.pObj);
    FREE_RValue(&g_unhandledException);
    FREE_RValue(&g_exceptionVar);
}

// ---- error objects --------------------------------------------------------------------------

void NativeErrorCall(const char* name, ZVObjectBase* prototype, RValue& result, CInstance*, CInstance*, int argc,
                     RValue* args) {
    const char* message = argc > 0 ? ZVGetString(args, 0) : "";
    const std::string text = message ? message : "";
    JS_StandardBuiltInObjectConstructor(result, nullptr, nullptr, 0, nullptr);
    ZVObjectBase* obj = result.pObj;
    obj->m_pPrototype = prototype;
    if (prototype) DeterminePotentialRoot(obj, prototype);
    obj->m_className = "Error";
    obj->Add("message", text.c_str(), 0);
    obj->Add("name", name, 0);
    const char* callstack = g_callStackSource ? g_callStackSource() : "";
    obj->Add("callstack", callstack ? callstack : "", 0);
    ZVObjectBase* protoObject = JS_NewStandardObject();
    protoObject->Add("constructor", obj, RVALUE_FLAG_CONFIGURABLE | RVALUE_FLAG_WRITABLE);
    obj->Add(JS_HIDDEN_PROTOTYPE_ID, protoObject, RVALUE_FLAG_CONFIGURABLE | RVALUE_FLAG_WRITABLE);
}

#define ZV_NATIVE_ERROR(FN, NAME)                                                                    \
    void FN(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {             \
        NativeErrorCall(NAME, JS_Standard_Builtin_Error_Prototype, result, self, other, argc, args); \
    }
ZV_NATIVE_ERROR(F_JSTypeErrorCall, "TypeError")
ZV_NATIVE_ERROR(F_JSRangeErrorCall, "RangeError")
ZV_NATIVE_ERROR(F_JSSyntaxErrorCall, "SyntaxError")
ZV_NATIVE_ERROR(F_JSReferenceErrorCall, "ReferenceError")
ZV_NATIVE_ERROR(F_JSURIErrorCall, "URIError")
#undef ZV_NATIVE_ERROR

namespace {

void ThrowError(void (*make)(RValue&, CInstance*, CInstance*, int, RValue*), const char* message) {
    RValue arg;
    SET_UNDEFINED(&arg);
    ZVCreateString(&arg, message);
    RValue error;
    SET_UNDEFINED(&error);
    make(error, nullptr, nullptr, 1, &arg);
    FREE_RValue(&arg);
    RValue unused;
    SET_UNDEFINED(&unused);
    F_JSThrow(unused, nullptr, nullptr, 1, &error);
}

}  // namespace

void JSThrowReferenceError(const char* message) { ThrowError(F_JSReferenceErrorCall, message); }
void JSThrowRangeError(const char* message) { ThrowError(F_JSRangeErrorCall, message); }
void JSThrowSyntaxError(const char* message) { ThrowError(F_JSSyntaxErrorCall, message); }
void JSThrowTypeError(const char* message) { ZVError("%s", message ? message : ""); }

void JS_Global_unimplemented(RValue&, CInstance*, CInstance*, int, RValue*) {
    JSThrowReferenceError("unimplemented function");
}

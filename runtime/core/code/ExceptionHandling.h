// Throwing and catching the language's values: the exception struct, the
// interpreter's throw globals, the top-level handler and the error objects.
#pragma once

#include <cstdint>

#include "runtime/core/code/BuiltinSignature.h"
#include "runtime/core/code/Exception.h"
#include "runtime/core/values/RValue.h"

class CInstance;
class ZVObjectBase;
struct VMExec;

extern RValue g_exceptionVar;
extern bool g_fThrownExceptionUnwinding;
extern uint8_t* g_pExceptionSP;
extern VMExec* g_caughtExec;
extern RValue* g_caughtArg;
extern int32_t g_caughtArgCount;
extern int32_t g_caughtContextStackTop;
// The unhandled-exception handler (undefined when none).
extern RValue g_unhandledException;
// The process exit code.
extern int32_t g_ReturnCode;
extern ZVObjectBase* JS_Standard_Builtin_Error_Prototype;

// Makes the exception struct of a runtime error into `out`.
void ZVBuildExceptionStruct(RValue* out, const char* message, const char* longMessage, const char* script, int line,
                            const char* const* stack, int count);
// Whether a value is an exception struct (a struct of class "ZVKTLException").
bool ZVIsExceptionStruct(const RValue* v);

void ZVThrow(const ZVRValue& value);
void UnwindExceptionStack();
// The top-level handler: runs the unhandled-exception handler or shows the
// framed report, shuts down and exits with the status. Never returns.
[[noreturn]] void ZVCatchKTLException(const ZVKTLException& e);
// A fault that ends the program (a signal) reported as an uncaught error
// is: the unhandled-exception handler runs with the error the message makes
// where the program stands (Error_MakeException). Nothing is shut down and
// the process goes on to its end as the fault has it. False, having done
// nothing, off the main thread or when no handler is set.
bool ZVReportFatalFault(const char* message);
// Inside a native catch: reports the escaped native exception and rethrows it.
void ZVCatchUnhandledCPUException();
// The game's end: forgets the unhandled-exception handler and the last thrown
// value. Both may name objects of the ended game, which its end collects;
// a struct is only forgotten (the collector frees it), a string released.
// Runs before the game's objects are let go.
void Exceptions_EndGame();
// The text ZVCatchKTLException shows for a value without a handler.
void ZVBuildUnhandledText(const RValue* value, class TErrStreamConsole* console);

BuiltinFunction F_JSThrow;
BuiltinFunction F_JSTryHook;
BuiltinFunction F_JSTryUnHook;
BuiltinFunction F_JSFinishCatch;
BuiltinFunction F_JSFinishFinally;
BuiltinFunction F_ExceptionUnhandledHandler;

void NativeErrorCall(const char* name, ZVObjectBase* prototype, RValue& result, CInstance* self, CInstance* other,
                     int argc, RValue* args);
BuiltinFunction F_JSTypeErrorCall;
BuiltinFunction F_JSRangeErrorCall;
BuiltinFunction F_JSSyntaxErrorCall;
BuiltinFunction F_JSReferenceErrorCall;
BuiltinFunction F_JSURIErrorCall;
void JSThrowReferenceError(const char* message);
void JSThrowRangeError(const char* message);
void JSThrowSyntaxError(const char* message);
void JSThrowTypeError(const char* message);
BuiltinFunction JS_Global_unimplemented;

// The program's shut-down, which an unhandled exception runs before the
// process exits (installed by start-up; none: the process just exits).
using ShutdownFn = void (*)();
void Exception_SetShutdown(ShutdownFn shutdown);
// The interpreter's call stack as text (its `vmGetCallStack`), installed by
// the interpreter; none: native faults report an empty stack.
using CallStackSource = const char* (*)();
void Exception_SetCallStackSource(CallStackSource source);

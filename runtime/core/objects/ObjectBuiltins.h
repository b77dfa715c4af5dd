// The object model's internal built-ins ("@@...@@"), the test-harness
// functions, and the wrapping of native routines as methods and accessors.
#pragma once

#include "runtime/core/code/BuiltinSignature.h"
#include "runtime/core/values/RValue.h"

class CInstance;
class CScriptRef;
class ZVObjectBase;

// Registers the object model's built-ins in the function table, in order.
void InitJavaScriptFunctions();

CScriptRef* JS_SetupFunction(void (*routine)(RValue&, CInstance*, CInstance*, int, RValue*), int argc,
                             bool constructor);
ZVObjectBase* JS_SetupProperty(void (*getter)(RValue&, CInstance*, CInstance*, int, RValue*),
                               void (*setter)(RValue&, CInstance*, CInstance*, int, RValue*));

BuiltinFunction F_JSThis;
BuiltinFunction F_JSGlobal;
BuiltinFunction F_JSPrint;
BuiltinFunction F_JSError;
BuiltinFunction F_JSTypeof;
BuiltinFunction F_JSDelete;
BuiltinFunction F_JSInstanceOf;
BuiltinFunction F_JSNull;
BuiltinFunction F_JSNullObject;
BuiltinFunction F_JSOther;
BuiltinFunction F_JSGetInstance;
BuiltinFunction F_JSGlobalScope;

// The object model's internal built-ins ("@@...@@"), the test-harness
// functions, and the wrapping of native routines as methods and accessors.
#pragma once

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

void F_JSThis(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JSGlobal(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JSPrint(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JSError(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JSTypeof(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JSDelete(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JSInstanceOf(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JSNull(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JSNullObject(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JSOther(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JSGetInstance(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JSGlobalScope(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

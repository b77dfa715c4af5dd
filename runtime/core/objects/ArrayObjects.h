// Array literals, arguments objects and array objects: sequences of values
// made available to scripts through the object model.
#pragma once

#include <cstdint>

#include "runtime/core/code/BuiltinSignature.h"

struct RValue;
struct ZVRValue;
class ZVObjectBase;
class CInstance;
class CScriptRef;

// result becomes a new array of copies of the count values, in order.
ZVRValue& ZVKTL_CreateConstantArray(ZVRValue& result, CInstance* self, int count, ...);
BuiltinFunction F_NewKTLArray;
void CreateArgumentsObject(RValue* out, CScriptRef* callee, int argc, RValue* args, bool strict);
void JS_Argument_Get(ZVObjectBase* obj, RValue* out, const char* name);
void JS_Argument_Put(ZVObjectBase* obj, RValue* value, const char* name);
bool JSArrayGet(RValue* objectValue, RValue* key, RValue* out);
bool JSArrayPut(RValue* objectValue, RValue* key, RValue* value);
bool SetArrayEntry(ZVObjectBase* obj, int index, RValue* value);
void JS_Array_GetOwnProperty(ZVObjectBase* obj, RValue* out, const char* name);
int JS_Array_DefineOwnProperty(ZVObjectBase* obj, const char* name, RValue* descriptor, bool fThrow);
void JS_Array_Put(ZVObjectBase* obj, RValue* value, const char* name);
BuiltinFunction F_JS_Array_isArray;
BuiltinFunction F_JS_Array_getLength;
BuiltinFunction F_JS_Array_setLength;

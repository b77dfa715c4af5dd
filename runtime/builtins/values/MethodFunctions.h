// The type tests and the method built-ins: `is_real`, `is_string` and their
// kin tell a value's kind; `method` turns a function index or a script method
// into a method value, bound to a struct or an instance, or unbound;
// `method_get_index`, `method_get_self` and `method_call` take one apart.
#pragma once

#include "runtime/core/code/BuiltinSignature.h"
#include "runtime/core/code/Methods.h"
#include "runtime/core/values/RValue.h"

class CInstance;
struct ZVRValue;

// `method` (target, function): target undefined gives an unbound method, a
// struct binds to it, anything else is an instance designator; function is a
// built-in, script or extension index, or a method whose script is rebound.
BuiltinFunction F_Method;
BuiltinFunction F_MethodGetIndex;
BuiltinFunction F_MethodGetObject;
BuiltinFunction F_MethodCall;

// Type tests: some compare the whole kind word, some only its low 24 bits.
BuiltinFunction F_IsBool;
BuiltinFunction F_IsReal;
BuiltinFunction F_IsNumeric;
BuiltinFunction F_IsString;
BuiltinFunction F_IsArray;
BuiltinFunction F_IsUndefined;
BuiltinFunction F_IsInt32;
BuiltinFunction F_IsInt64;
BuiltinFunction F_IsPtr;
BuiltinFunction F_IsStruct;
BuiltinFunction F_IsCallable;
BuiltinFunction F_IsHandle;
BuiltinFunction F_IsMethod;
BuiltinFunction F_IsNaN;
BuiltinFunction F_IsInf;

// The number conversion of argument i with its errors suppressed: 0 when the
// conversion fails.
double ZVGetRealNoErr(RValue* args, int i);
// The `is_nan` rule: undefined, structs and arrays are not numbers; a string
// is one when its text reads as a number.
bool IsNan(const RValue* v);
// The direct-call form of `method` that compiled code reaches: does nothing.
ZVRValue& ZVKTL_method(CInstance* self, ZVRValue& result, const ZVRValue& function);

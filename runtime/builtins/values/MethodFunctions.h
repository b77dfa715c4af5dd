// The type tests and the method built-ins: `is_real`, `is_string` and their
// kin tell a value's kind; `method` turns a function index or a script method
// into a method value, bound to a struct or an instance, or unbound;
// `method_get_index`, `method_get_self` and `method_call` take one apart.
#pragma once

#include "runtime/core/code/Methods.h"
#include "runtime/core/values/RValue.h"

class CInstance;
struct ZVRValue;

// `method` (target, function): target undefined gives an unbound method, a
// struct binds to it, anything else is an instance designator; function is a
// built-in, script or extension index, or a method whose script is rebound.
void F_Method(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MethodGetIndex(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MethodGetObject(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MethodCall(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// Type tests: some compare the whole kind word, some only its low 24 bits.
void F_IsBool(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IsReal(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IsNumeric(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IsString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IsArray(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IsUndefined(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IsInt32(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IsInt64(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IsPtr(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IsStruct(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IsCallable(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IsHandle(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IsMethod(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IsNaN(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IsInf(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// The number conversion of argument i with its errors suppressed: 0 when the
// conversion fails.
double ZVGetRealNoErr(RValue* args, int i);
// The `is_nan` rule: undefined, structs and arrays are not numbers; a string
// is one when its text reads as a number.
bool IsNan(const RValue* v);
// The direct-call form of `method` that compiled code reaches: does nothing.
ZVRValue& ZVKTL_method(CInstance* self, ZVRValue& result, const ZVRValue& function);

// The converters through which every built-in reads its arguments: each
// accepts the kinds that make sense, converts, or reports a uniform error
// naming the built-in, the argument and the kind it got.
#pragma once

#include <cstdint>

#include "runtime/core/values/RValue.h"

class CInstance;
struct RefDynamicArrayOfRValue;

// The current built-in's name, or "Unknown Function".
const char* GetFunctionName();

double ZVGetReal(RValue* args, int i);
float ZVGetFloat(RValue* args, int i);
int32_t ZVGetInt32(RValue* args, int i);
uint32_t ZVGetUint32(RValue* args, int i);
int64_t ZVGetInt64(RValue* args, int i);
int64_t ZVGetPtrOrInt(RValue* args, int i);
void* ZVGetPtr(RValue* args, int i);
bool ZVGetBool(RValue* args, int i);
// Text valid until the end of the frame (held by the string arena when converted).
const char* ZVGetString(RValue* args, int i);
RefDynamicArrayOfRValue* ZVGetArray(RValue* args, int i, bool writable);
ZVObjectBase* ZVGetStruct(RValue* args, int i);
void ZVEnsureSelfInstance(CInstance* self);
// A callable argument as a method value: a method is returned as it is; a
// built-in or script index gives an unbound method (valid until the end of the
// frame). Anything else reports the error and gives null.
RValue* ZVGetMethod(RValue* args, int i, CInstance* self, CInstance* other);

// A typed id of kind `tag`: checked against a count (and a table of entries
// when given) or against an exists function. A refused id raises the error
// and, when the raise returns (errors suppressed), gives -1.
int32_t ZVGetRef(RValue* args, int i, uint32_t tag, int32_t count, void** table, bool skipCheck, bool quiet);
int32_t ZVGetRef(RValue* args, int i, uint32_t tag, bool (*exists)(int32_t id), bool skipCheck, bool quiet);

bool Code_Main_GET_Argument_Relative();
void Code_Main_SET_Argument_Relative(int value);

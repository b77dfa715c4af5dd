// The converters through which every built-in reads its arguments: each
// accepts the kinds that make sense, converts, or reports a uniform error
// naming the built-in, the argument and the kind it got.
#pragma once

#include <cstdint>

#include "runtime/core/values/RValue.h"
#include "runtime/core/values/String.h"

class CInstance;
struct RefDynamicArrayOfRValue;

// The current built-in's name, or "Unknown Function".
const char* GetFunctionName();

// The number readers most built-ins call for each argument. The usual
// argument is a plain number: it is read here, inline; every other kind (and
// a number outside a 32-bit integer's range, for ZVGetInt32) takes the
// general conversion, with its errors.
double ZVGetRealGeneral(RValue* args, int i);
float ZVGetFloatGeneral(RValue* args, int i);
int32_t ZVGetInt32General(RValue* args, int i);
inline double ZVGetReal(RValue* args, int i) {
    const RValue* a = &args[i];
    return KIND_OF(a) == KIND_NUMBER ? a->val : ZVGetRealGeneral(args, i);
}
inline float ZVGetFloat(RValue* args, int i) {
    const RValue* a = &args[i];
    return KIND_OF(a) == KIND_NUMBER ? static_cast<float>(a->val) : ZVGetFloatGeneral(args, i);
}
// Within the range a number converts as it truncates toward zero, the same
// as the general conversion's low 32 bits of the truncated number.
inline int32_t ZVGetInt32(RValue* args, int i) {
    const RValue* a = &args[i];
    if (KIND_OF(a) == KIND_NUMBER && a->val > -2147483649.0 && a->val < 2147483648.0)
        return static_cast<int32_t>(a->val);
    return ZVGetInt32General(args, i);
}
uint32_t ZVGetUint32(RValue* args, int i);
int64_t ZVGetInt64(RValue* args, int i);
int64_t ZVGetPtrOrInt(RValue* args, int i);
void* ZVGetPtr(RValue* args, int i);
// A truth value: a plain number or a boolean is read inline, every other
// kind through the general reading, with its error.
bool ZVGetBoolGeneral(RValue* args, int i);
inline bool ZVGetBool(RValue* args, int i) {
    const RValue* a = &args[i];
    if (KIND_OF(a) == KIND_BOOL) return a->val != 0.0;
    if (KIND_OF(a) == KIND_NUMBER) return a->val > 0.5;
    return ZVGetBoolGeneral(args, i);
}
// Text valid until the end of the frame (held by the string arena when
// converted). A string's own text is read inline; any other kind is written
// out by the general reading.
const char* ZVGetStringGeneral(RValue* args, int i);
inline const char* ZVGetString(RValue* args, int i) {
    const RValue* a = &args[i];
    return KIND_OF(a) == KIND_STRING ? RValueStringText(a) : ZVGetStringGeneral(args, i);
}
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
// The usual argument (a reference of that kind, or a plain number within a
// 32-bit integer's range) that passes its check is read inline; every other
// value, and every refused id, takes the general reading, which reads it
// again and raises what it always raised.
int32_t ZVGetRefGeneral(RValue* args, int i, uint32_t tag, int32_t count, void** table, bool skipCheck, bool quiet);
int32_t ZVGetRefGeneral(RValue* args, int i, uint32_t tag, bool (*exists)(int32_t id), bool skipCheck, bool quiet);
// The id a reference of kind `tag` or a plain number in a 32-bit integer's
// range holds (a number truncated toward zero, as the general reading does);
// false for anything else.
inline bool ZVPlainRefId(const RValue* a, uint32_t tag, int32_t* id) {
    if (KIND_OF(a) == KIND_REF) {
        if (static_cast<uint32_t>(static_cast<uint64_t>(a->v64) >> 32) != tag) return false;
        *id = a->v32;
        return true;
    }
    if (KIND_OF(a) == KIND_NUMBER && a->val > -2147483649.0 && a->val < 2147483648.0) {
        *id = static_cast<int32_t>(a->val);
        return true;
    }
    return false;
}
inline int32_t ZVGetRef(RValue* args, int i, uint32_t tag, int32_t count, void** table, bool skipCheck, bool quiet) {
    int32_t id;
    if (ZVPlainRefId(&args[i], tag, &id) &&
        (skipCheck || (id >= 0 && id < count && (table == nullptr || table[id] != nullptr))))
        return id;
    return ZVGetRefGeneral(args, i, tag, count, table, skipCheck, quiet);
}
// The exists function of a refused id is asked once more by the general
// reading; every such function only looks the id up.
inline int32_t ZVGetRef(RValue* args, int i, uint32_t tag, bool (*exists)(int32_t id), bool skipCheck, bool quiet) {
    int32_t id;
    if (ZVPlainRefId(&args[i], tag, &id) && (skipCheck || exists == nullptr || exists(id))) return id;
    return ZVGetRefGeneral(args, i, tag, exists, skipCheck, quiet);
}

bool Code_Main_GET_Argument_Relative();
void Code_Main_SET_Argument_Relative(int value);

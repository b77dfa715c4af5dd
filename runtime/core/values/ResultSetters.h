// Writing a value over whatever a result held: a number, a flag, a 64-bit
// integer, a typed reference, undefined, a text or a new array. The built-ins, the property getters
// and the struct forms write their results through these rather than each
// keeping its own copies.
#pragma once

#include <cstdint>

#include "runtime/core/values/Array.h"
#include "runtime/core/values/RValue.h"
#include "runtime/core/values/String.h"

namespace resultset {

inline void SetNumber(RValue& v, double d) {
    FREE_RValue(&v);
    v.flags = 0;
    v.kind = KIND_NUMBER;
    v.val = d;
}

inline void SetBool(RValue& v, bool b) {
    FREE_RValue(&v);
    v.flags = 0;
    v.kind = KIND_BOOL;
    v.val = b ? 1.0 : 0.0;
}

inline void SetInt32(RValue& v, int32_t i) {
    FREE_RValue(&v);
    v.kind = KIND_INT32;
    v.v32 = i;
}

inline void SetInt64(RValue& v, int64_t i) {
    FREE_RValue(&v);
    v.flags = 0;
    v.kind = KIND_INT64;
    v.v64 = i;
}

inline void SetRef(RValue& v, uint32_t tag, int32_t index) {
    FREE_RValue(&v);
    v.flags = 0;
    v.kind = KIND_REF;
    v.v64 = static_cast<int64_t>((uint64_t(tag) << 32) | uint32_t(index));
}

inline void SetUndefined(RValue& v) {
    FREE_RValue(&v);
    SET_UNDEFINED(&v);
}

// A null text writes the empty string.
inline void SetText(RValue& v, const char* text) {
    FREE_RValue(&v);
    ZVCreateString(&v, text ? text : "");
}

// The result becomes a new array of `count` elements (the number 0 each),
// sized once; owned by the current array owner.
inline RefDynamicArrayOfRValue* SetNewArray(RValue& v, int32_t count) {
    FREE_RValue(&v);
    RefDynamicArrayOfRValue* a = ARRAY_RefAlloc();
    a->m_owner = g_CurrentArrayOwner;
    if (count > 0) ARRAY_Grow(a, count - 1);
    v.flags = 0;
    v.kind = KIND_ARRAY;
    v.pRefArray = a;
    return a;
}

}  // namespace resultset

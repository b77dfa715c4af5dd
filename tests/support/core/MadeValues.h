// Values made in one line, for the tests that build them by hand: a number,
// a truth value, a text, undefined, a struct or typed reference by what it
// points at, and a value of any kind with raw payload bits. None takes a
// reference on what it points at; a text is the caller's to free.
#pragma once

#include <cstdint>

#include "runtime/core/values/RValue.h"
#include "runtime/core/values/String.h"

namespace madevalues {

inline RValue Number(double d) {
    RValue v;
    v.val = d;
    v.flags = 0;
    v.kind = KIND_NUMBER;
    return v;
}

inline RValue Kind(uint32_t kind, int64_t bits = 0) {
    RValue v;
    v.v64 = bits;
    v.flags = 0;
    v.kind = kind;
    return v;
}

inline RValue Undefined() { return Kind(KIND_UNDEFINED); }

// A truth value: kind bool, 1 or 0 in the number.
inline RValue Bool(bool b) {
    RValue v = Number(b ? 1.0 : 0.0);
    v.kind = KIND_BOOL;
    return v;
}

// A fresh string value holding a copy of `text`.
inline RValue Text(const char* text) {
    RValue v = Undefined();
    ZVCreateString(&v, text);
    return v;
}

// A struct value pointing at obj.
inline RValue StructOf(ZVObjectBase* obj) {
    RValue v = Kind(KIND_STRUCT);
    v.pObj = obj;
    return v;
}

// A typed reference: the tag in the high half, the index in the low.
inline RValue Ref(uint32_t tag, int32_t index) {
    return Kind(KIND_REF, int64_t((uint64_t(tag) << 32) | uint32_t(index)));
}

}  // namespace madevalues

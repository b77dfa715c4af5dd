// Values made in one line, for the tests that build them by hand: a number,
// and a value of any kind with raw payload bits (no reference taken).
#pragma once

#include <cstdint>

#include "runtime/core/values/RValue.h"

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

}  // namespace madevalues

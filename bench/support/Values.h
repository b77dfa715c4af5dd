// Benchmark support: the script values the benchmarks hand to built-ins and
// containers. Header only: each benchmark program is its own folder.
#pragma once

#include <string>

#include "runtime/core/values/RValue.h"
#include "runtime/core/values/String.h"

namespace kt::bench {

inline RValue Number(double d) {
    RValue v{};
    v.kind = KIND_NUMBER;
    v.val = d;
    return v;
}

inline RValue Undefined() {
    RValue v{};
    SET_UNDEFINED(&v);
    return v;
}

// A new string of the text (the caller frees it).
inline RValue Text(const std::string& text) {
    RValue v{};
    ZVCreateString(&v, text.c_str());
    return v;
}

}  // namespace kt::bench

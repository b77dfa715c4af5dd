// Small helpers the string built-ins share: stepping over characters without
// passing the end of a text, and setting text results.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "runtime/core/support/UTF8.h"
#include "runtime/core/values/RValue.h"
#include "runtime/core/values/ResultSetters.h"
#include "runtime/core/values/String.h"

namespace stringtext {

// The bytes of the character at p: read from its first byte, but never past
// the terminator (a sequence cut short ends with the text).
inline int CharBytes(const char* p) {
    const int n = utf8_char_size(p);
    int k = 1;
    while (k < n && p[k] != 0) ++k;
    return k;
}

// Steps up to n characters from p, stopping at the terminator; *done gets the
// characters stepped.
inline const char* Advance(const char* p, int64_t n, int64_t* done = nullptr) {
    int64_t i = 0;
    while (i < n && *p) {
        p += CharBytes(p);
        ++i;
    }
    if (done) *done = i;
    return p;
}

inline void SetText(RValue& result, const char* text, size_t length) {
    const std::string copy(text, length);
    FREE_RValue(&result);
    ZVCreateString(&result, copy.c_str());
}
inline void SetText(RValue& result, const std::string& text) {
    FREE_RValue(&result);
    ZVCreateString(&result, text.c_str());
}
inline void SetText(RValue& result, const char* text) {
    FREE_RValue(&result);
    ZVCreateString(&result, text);
}

using resultset::SetBool;
using resultset::SetNumber;

}  // namespace stringtext

// The language's own value conversions in the manner of ECMAScript: strings
// parse with its rules for white space, hexadecimal and Infinity.
#pragma once

#include <cstdint>

struct RValue;

// White space for string parsing: 9-13, 32, 160, 8232 and every code point of
// 161 or more in the categories Zs, Zl, Zp, Cc, Cf, Cs, Co or Mc.
bool JS_IsWhiteSpace(uint32_t codepoint);

// ToNumber: out becomes a real (or an int64 for a hexadecimal text beyond 32
// bits when keepHex is set or the value does not fit). Returns 0, or the code
// of a struct's failed conversion.
int F_JS_ToNumber(RValue* out, const RValue* in, bool keepHex);

// Value helpers shared by the built-in variable getters and setters: number
// input, rounding halves to even, typed references and the no-index value.
#pragma once

#include <cmath>
#include <cstdint>

#include "runtime/core/values/RValue.h"
#include "runtime/core/values/String.h"

// The array index given when a name is used without brackets.
constexpr int ARRAY_INDEX_NO_INDEX = INT32_MIN;

// Typed-reference tags the built-in variables return.
enum : uint32_t {
    REFTAG_INSTANCE = 0x04000001,
    REFTAG_DS_MAP = 0x02000002,
    REFTAG_OBJECT = 0x01000000,
    REFTAG_SPRITE = 0x01000001,
    REFTAG_ROOM = 0x01000003,
    REFTAG_PATH = 0x01000004,
    REFTAG_TIMELINE = 0x01000007,
    REFTAG_SURFACE = 0x08000004,
    REFTAG_LAYER = 0x08000006,
};

namespace builtin {

// The value as a number: the payload of a number, else REAL_RValue_Ex (which
// accepts the numeric kinds and booleans and raises an error for the rest).
inline double Number(const RValue* v) { return REAL_RValue(v); }

// Nearest integer, halves to even, saturated to 32 bits (NaN gives 0).
inline int32_t RoundEven(double d) {
    if (std::isnan(d)) return 0;
    const double r = std::nearbyint(d);
    if (r >= 2147483647.0) return INT32_MAX;
    if (r <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(r);
}
inline int32_t RoundedNumber(const RValue* v) { return RoundEven(Number(v)); }
inline float Single(const RValue* v) { return static_cast<float>(Number(v)); }

inline void SetNumber(RValue* out, double d) {
    FREE_RValue(out);
    out->kind = KIND_NUMBER;
    out->flags = 0;
    out->val = d;
}
inline void SetInt64(RValue* out, int64_t n) {
    FREE_RValue(out);
    out->kind = KIND_INT64;
    out->flags = 0;
    out->v64 = n;
}
inline void SetPointer(RValue* out, int64_t p) {
    FREE_RValue(out);
    out->kind = KIND_PTR;
    out->flags = 0;
    out->v64 = p;
}
inline void SetUndefined(RValue* out) {
    FREE_RValue(out);
    out->kind = KIND_UNDEFINED;
    out->flags = 0;
    out->v64 = 0;
}
// A typed reference: the tag in the high word, the id in the low word.
inline void SetRef(RValue* out, uint32_t tag, int32_t id) {
    FREE_RValue(out);
    out->kind = KIND_REF;
    out->flags = 0;
    out->v64 = static_cast<int64_t>((static_cast<uint64_t>(tag) << 32) | static_cast<uint32_t>(id));
}
// A string value of the text (empty for null).
inline void SetString(RValue* out, const char* text) { ZVCreateString(out, text ? text : ""); }

}  // namespace builtin

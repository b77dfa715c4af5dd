// Value comparison and cell operations.
#include "runtime/core/values/ValueCompare.h"

#include <cmath>
#include <cstring>
#include <string>

#include "runtime/core/support/Error.h"
#include "runtime/core/values/NumberParse.h"
#include "runtime/core/values/String.h"

// Orders two values of possibly different kinds and applies set, add and multiply to a cell.
// ZVCompareVal strips both kinds to their base and walks a chain of pair tests, where the first
// match decides, so the order of the tests matters. Pairs involving a real go through a difference
// and the caller's tolerance, integer pairs compare exactly, and a string facing a number is
// converted first. The precision kept here is separate state: the comparison uses just the one
// passed to it.
double theprec = 1e-08;

namespace {

// Compares instead of subtracting, so integers at the ends of their range cannot overflow.
template <typename T>
int Sign(T l, T r) {
    return l == r ? 0 : (l > r ? 1 : -1);
}

// The limit itself still counts as equal. A NaN difference would fail both tests and come out as
// -1, so callers sort NaN out beforehand.
int TolerantSign(double d, double prec) {
    if (std::fabs(d) <= prec) return 0;
    return d > 0 ? 1 : -1;
}

// A reference takes part through its v32 half here; two references are compared by v64 instead.
inline bool IsI32(uint32_t k) { return k == KIND_INT32 || k == KIND_REF; }
inline bool IsNumeric(uint32_t k) {
    return k == KIND_NUMBER || k == KIND_STRUCT || k == KIND_INT32 || k == KIND_INT64 || k == KIND_BOOL ||
           k == KIND_REF;
}

// Folds a missing string object and a missing text into one null, so callers test once.
const char* TextOrNull(const RValue* v) {
    const RefString* r = v->pRefString;
    return (r && r->m_thing) ? r->m_thing : nullptr;
}

// A number (left or right) against the converted text of a string.
int NumberWithString(double number, const RValue* s, bool stringOnLeft, double prec, bool raise) {
    // Text that does not convert gives 1, whichever side the string is on. Two infinities of the
    // same sign subtract to NaN and are turned back into a difference of 0; a remaining NaN gives
    // 1, not the -2 used for two reals.
    bool failed = false;
    const char* text = TextOrNull(s);
    const double converted = ConvertStringToDouble(text ? text : "", raise, &failed);
    if (failed) return 1;
    const double l = stringOnLeft ? converted : number;
    const double r = stringOnLeft ? number : converted;
    double d = l - r;
    if (std::isinf(l) && std::isinf(r) && std::isnan(d)) d = 0;
    if (std::isnan(d)) return 1;
    return TolerantSign(d, prec);
}

}  // namespace

double DS_SetPrecision(double p) {
    // Taking the absolute value keeps the stored precision non-negative; -0.01 is stored as 0.01.
    theprec = std::fabs(p);
    return theprec;
}

int ZVCompareVal(const RValue* left, const RValue* right, double prec, bool raise) {
    const uint32_t kl = left->kind & KIND_MASK;
    const uint32_t kr = right->kind & KIND_MASK;

    // Handled before the other pairs, because an unset value has no payload to compare. Against
    // another unset value, an array or a numeric kind this reports an error even when raise is
    // false, and gives 0 if the report returns.
    if (kl == KIND_UNSET || kr == KIND_UNSET) {
        const uint32_t other = kl == KIND_UNSET ? kr : kl;
        if (other == KIND_UNSET || other == KIND_ARRAY || IsNumeric(other)) {
            ZVError("Cannot compare unset variables");
            return 0;
        }
        return kl == KIND_NUMBER ? -1 : 1;
    }

    const bool lNum = kl == KIND_NUMBER, rNum = kr == KIND_NUMBER;
    const bool lBool = kl == KIND_BOOL, rBool = kr == KIND_BOOL;

    if ((lNum || lBool) && (rNum || rBool)) {
        // A boolean keeps its value as a real in val, so it can share the path of two numbers. A
        // NaN difference of two infinities means they have the same sign and are equal; otherwise
        // an operand is NaN and the pair is unordered.
        const double l = left->val, r = right->val;
        const double d = l - r;
        if (std::isnan(d)) return (std::isinf(l) && std::isinf(r)) ? 0 : -2;
        return TolerantSign(d, prec);
    }
    // Both sides are narrowed to float before the subtraction, so integers beyond 2^24 are
    // rounded: 16777217 meets 16777216.0 as equal.
    if ((lNum && IsI32(kr)) || (IsI32(kl) && rNum)) {
        const float l = lNum ? static_cast<float>(left->val) : static_cast<float>(left->v32);
        const float r = rNum ? static_cast<float>(right->val) : static_cast<float>(right->v32);
        const float d = l - r;
        if (std::isnan(d)) return 1;
        return TolerantSign(d, prec);
    }
    if ((lNum && kr == KIND_INT64) || (kl == KIND_INT64 && rNum)) {
        const double l = lNum ? left->val : static_cast<double>(left->v64);
        const double r = rNum ? right->val : static_cast<double>(right->v64);
        const double d = l - r;
        if (std::isnan(d)) return 1;
        return TolerantSign(d, prec);
    }
    if (lNum && kr == KIND_STRING) return NumberWithString(left->val, right, false, prec, raise);
    if (kl == KIND_STRING && rNum) return NumberWithString(right->val, left, true, prec, raise);

    // Two references are left to the next test, which compares the full 64 bits.
    if (IsI32(kl) && IsI32(kr) && !(kl == KIND_REF && kr == KIND_REF)) return Sign(left->v32, right->v32);
    if ((kl == KIND_INT64 && kr == KIND_INT64) || (kl == KIND_REF && kr == KIND_REF))
        return Sign(left->v64, right->v64);
    if (IsI32(kl) && kr == KIND_INT64) return Sign(int64_t{left->v32}, right->v64);
    if (kl == KIND_INT64 && IsI32(kr)) return Sign(left->v64, int64_t{right->v32});

    // The boolean's real is cut to an integer, so this comparison is exact and ignores prec.
    if (lBool && IsI32(kr)) return Sign(DoubleToInt32Trunc(left->val), right->v32);
    if (IsI32(kl) && rBool) return Sign(left->v32, DoubleToInt32Trunc(right->val));
    if (lBool && kr == KIND_INT64) return Sign(DoubleToInt64Trunc(left->val), right->v64);
    if (kl == KIND_INT64 && rBool) return Sign(left->v64, DoubleToInt64Trunc(right->val));

    if ((IsI32(kl) || kl == KIND_INT64 || lBool) && kr == KIND_STRING) {
        const char* text = TextOrNull(right);
        bool failed = false;
        if (lBool) {
            const bool b = ConvertStringToBool(text ? text : "", raise, &failed);
            if (failed) return 1;
            return Sign(DoubleToInt32Trunc(left->val), b ? 1 : 0);
        }
        // The text is parsed as 64 bits even for a 32-bit partner, which then meets its low half:
        // a parsed 4294967297 compares as 1.
        const int64_t v = ConvertStringToInt64(text ? text : "", raise, &failed);
        if (failed) return 1;
        if (kl == KIND_INT64) return Sign(left->v64, v);
        return Sign(left->v32, static_cast<int32_t>(static_cast<uint32_t>(v)));
    }
    // The mirror of the block above, with the operands kept in their own order so the sign stays
    // right. A failed conversion still gives 1.
    if (kl == KIND_STRING && (IsI32(kr) || kr == KIND_INT64 || rBool)) {
        const char* text = TextOrNull(left);
        bool failed = false;
        if (rBool) {
            const bool b = ConvertStringToBool(text ? text : "", raise, &failed);
            if (failed) return 1;
            return Sign(b ? 1 : 0, DoubleToInt32Trunc(right->val));
        }
        const int64_t v = ConvertStringToInt64(text ? text : "", raise, &failed);
        if (failed) return 1;
        if (kr == KIND_INT64) return Sign(v, right->v64);
        return Sign(static_cast<int32_t>(static_cast<uint32_t>(v)), right->v32);
    }

    if (kl == KIND_STRING && kr == KIND_STRING) {
        const char* l = TextOrNull(left);
        const char* r = TextOrNull(right);
        if (l && r) {
            // strcmp promises just a sign, so the result is reduced to -1, 0 or 1; a raw -2 would
            // read as unordered.
            const int c = std::strcmp(l, r);  // compares as unsigned bytes
            return c == 0 ? 0 : (c > 0 ? 1 : -1);
        }
        // A null text equals another null or an empty one; against anything longer the result is 1
        // on either side.
        const char* other = l ? l : r;
        return (other == nullptr || other[0] == '\0') ? 0 : 1;
    }
    if ((kl == KIND_PTR && kr == KIND_PTR) || (kl == KIND_STRUCT && kr == KIND_STRUCT)) {
        const uintptr_t l = reinterpret_cast<uintptr_t>(left->ptr), r = reinterpret_cast<uintptr_t>(right->ptr);
        return l == r ? 0 : (l < r ? 1 : -1);
    }
    // Arrays compare by identity, not by contents, and two null arrays count as different. A null
    // array does equal undefined, as the next two lines show.
    if (kl == KIND_ARRAY && kr == KIND_ARRAY) return (left->pRefArray == right->pRefArray && left->pRefArray) ? 0 : 1;
    if (kl == KIND_ARRAY && kr == KIND_UNDEFINED) return left->pRefArray == nullptr ? 0 : 1;
    if (kl == KIND_UNDEFINED && kr == KIND_ARRAY) return right->pRefArray == nullptr ? 0 : 1;
    if (kl == KIND_UNDEFINED && kr == KIND_UNDEFINED) return 0;
    if ((kl == KIND_UNDEFINED && IsNumeric(kr)) || (IsNumeric(kl) && kr == KIND_UNDEFINED)) return -2;
    if ((kl == KIND_ARRAY && IsNumeric(kr)) || (IsNumeric(kl) && kr == KIND_ARRAY)) {
        if (raise) ZVError("Illegal array use");
        return 1;
    }
    // Reached by pairs no test above took, such as a number and a pointer (-1) or a string and an
    // array (1).
    return kl == KIND_NUMBER ? -1 : 1;
}

void DoOperation(int op, RValue* cell, const RValue* value) {
    const uint32_t kc = cell->kind & KIND_MASK;
    const uint32_t kv = value->kind & KIND_MASK;
    switch (op) {
        case 1:
            COPY_RValue(cell, value);
            return;
        case 2: {
            if (kc == KIND_STRING && kv == KIND_STRING) {
                // Joined whole: a fixed buffer here would silently cut long texts.
                const std::string joined = std::string(RValueStringText(cell)) + RValueStringText(value);
                ZVCreateString(cell, joined.c_str());
                return;
            }
            // With a string or struct on one side and no string pair, adding means replacing the
            // cell.
            if (kc == KIND_STRING || kc == KIND_STRUCT || kv == KIND_STRUCT || kv == KIND_STRING) {
                COPY_RValue(cell, value);
                return;
            }
            // Both operands are read before the cell is released, so value may be the cell itself.
            const double sum = REAL_RValue(cell) + REAL_RValue(value);
            FREE_RValue(cell);
            cell->val = sum;
            cell->kind = KIND_NUMBER;
            return;
        }
        case 3: {
            // Strings cannot be multiplied here, so the cell keeps what it had.
            if (kc == KIND_STRING || kv == KIND_STRING) return;
            const double product = REAL_RValue(cell) * REAL_RValue(value);
            FREE_RValue(cell);
            cell->val = product;
            cell->kind = KIND_NUMBER;
            return;
        }
        default:
            return;
    }
}

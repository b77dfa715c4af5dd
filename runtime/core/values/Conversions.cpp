// ToNumber, ToPrimitive, ToString, ToBoolean, the integer conversions, the
// shortest number text, SameValue and the three comparisons.
#include "runtime/core/values/Conversions.h"

#include <utf8proc.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/objects/PropertyModel.h"
#include "runtime/core/objects/ScriptRef.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/support/UTF8.h"
#include "runtime/core/values/RValue.h"
#include "runtime/core/values/String.h"

namespace {

// A quiet NaN as raw bits: the exponent bits are all ones and the mantissa is not zero. It is
// stored through v64, which shares its storage with val, so a value of KIND_NUMBER then reads as
// NaN.
constexpr int64_t kNotANumberBits = 0x7FFFFFFFFFFFFFFFLL;
const char radixChars[] = "0123456789abcdefghijklmnopqrstuvwxyz";
const char upperRadixChars[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// Steps by whole code points, since white space beyond ASCII takes several bytes. The terminator
// ends the loop, so the result points at the first other character or at the end of the text,
// never past it.
const char* SkipWhiteSpace(const char* p) {
    while (*p) {
        const char* next = p;
        const uint32_t c = utf8_extract_char(&next);
        if (!JS_IsWhiteSpace(c)) break;
        p = next;
    }
    return p;
}

// Parses the whole text or nothing: leading and trailing white space is skipped, and anything else
// left over makes the result NaN. Bad text is therefore no error, and F_JS_ToNumber returns JS_OK
// for every string. The old content of out is overwritten without a release.
void ParseString(RValue* out, const RValue* in, bool keepHex) {
    out->kind = KIND_NUMBER;
    out->flags = 0;
    const RefString* r = in->pRefString;
    // A missing or empty text counts as 0, not NaN, and so does one of white space alone, which is
    // caught after the skip below.
    if (r == nullptr || r->m_thing == nullptr || r->m_thing[0] == '\0') {
        out->val = 0.0;
        return;
    }
    const char* p = SkipWhiteSpace(r->m_thing);
    if (*p == '\0') {
        out->val = 0.0;
        return;
    }
    bool read = false;
    double value = 0.0;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        p += 2;
        // At least one digit must follow the prefix, so "0x" alone is NaN.
        if (getRadixChar(*p, 16) < 0) {
            out->v64 = kNotANumberBits;
            return;
        }
        // Gathered unsigned, so that a long run of digits wraps modulo 2^64 instead of overflowing
        // a signed integer. The terminator is no radix character, so the loop stops at the end of
        // the text.
        uint64_t acc = 0;
        while (getRadixChar(*p, 16) >= 0) acc = acc * 16 + uint64_t(getRadixChar(*p++, 16));
        p = SkipWhiteSpace(p);
        const int64_t v = int64_t(acc);
        // The range is that of a signed 32-bit integer: "0xFF" gives the real 255, while
        // "0x80000000" is 2147483648, one above INT32_MAX, and becomes an int64. With keepHex even
        // "0xFF" takes the int64 way.
        if (!keepHex && v >= INT32_MIN && v <= INT32_MAX) {
            out->val = double(v);
            if (*p != '\0') out->v64 = kNotANumberBits;
            return;
        }
        out->kind = KIND_INT64;
        out->v64 = *p != '\0' ? kNotANumberBits : v;
        return;
    }
    // These words match by exact case, and only after them comes strtod. A text such as "infinity"
    // enters no branch, leaves read false and ends as NaN.
    if (std::strncmp(p, "+Infinity", 9) == 0) {
        value = INFINITY;
        p += 9;
        read = true;
    } else if (std::strncmp(p, "-Infinity", 9) == 0) {
        value = -INFINITY;
        p += 9;
        read = true;
    } else if (std::strncmp(p, "Infinity", 8) == 0) {
        value = INFINITY;
        p += 8;
        read = true;
    } else if (*p == '+' || *p == '-' || *p == '.' || (*p >= '0' && *p <= '9')) {
        // The decimal conversion is the C library's, from the sign on: after
        // a sign it also reads what it reads anywhere ("-0x10" is -16, "+inf"
        // an infinity); only the unsigned "0x" prefix and "Infinity" have
        // their own rules above.
        char* end = nullptr;
        value = std::strtod(p, &end);
        read = end != p;
        p = end;
    }
    p = SkipWhiteSpace(p);
    // Two ways to NaN: nothing was read, as for "+" where strtod consumes no character, or
    // something follows the number, as in "12abc". " 12 " passes, because the trailing blank was
    // skipped just before.
    if (!read || *p != '\0') {
        out->v64 = kNotANumberBits;
        return;
    }
    out->val = value;
}

// The wide number test, with bools and refs, used where kinds are checked for being comparable.
// IsNumberKind further down is narrower: loose equality must convert a bool first, so it may not
// count as a number there.
bool IsNumeric(uint32_t k) {
    return k == KIND_NUMBER || k == KIND_INT32 || k == KIND_INT64 || k == KIND_BOOL || k == KIND_REF;
}

// The payload as ToNumber reads a number-like value.
double NumberOf(const RValue* v) {
    switch (KIND_OF(v)) {
        case KIND_INT32:
        case KIND_REF:
            return double(v->v32);
        case KIND_INT64:
            return double(v->v64);
        default:
            return v->val;
    }
}

// Compares bytes with no Unicode normalisation: an accented letter stored as one code point
// differs from the same letter stored as a base and a combining mark.
bool StringsEqual(const RValue* x, const RValue* y) {
    return std::strcmp(RValueStringText(x), RValueStringText(y)) == 0;
}

// Overwrites out without releasing what it held, so out must be fresh or hold nothing that is
// counted. The argument is evaluated before the store, so out may be the number-like value that is
// being converted.
inline void SetReal(RValue* out, double d) {
    out->val = d;
    out->flags = 0;
    out->kind = KIND_NUMBER;
}

// Ends the life of a local value. Only kinds in the release set reach the free routine, so it can
// be called on a temporary that was never filled, and the kind is then reset so that no later read
// follows a released pointer.
inline void ReleaseTemp(RValue* v) {
    if (KIND_IN_RELEASE_SET(v->kind)) FREE_RValue__Pre(v);
    v->kind = KIND_UNDEFINED;
}

}  // namespace

bool JS_IsWhiteSpace(uint32_t c) {
    // The common cases are answered without a table lookup. 8232 (the line separator) would also
    // be found by its category below.
    if ((c >= 9 && c <= 13) || c == 32 || c == 160 || c == 8232) return true;
    // Categories count only from 161 up, so the control codes 128 to 159 are not white space
    // although their category is Cc.
    if (c < 161 || c > 0x10FFFF) return false;
    switch (utf8proc_category(static_cast<utf8proc_int32_t>(c))) {
        case UTF8PROC_CATEGORY_ZS:
        case UTF8PROC_CATEGORY_ZL:
        case UTF8PROC_CATEGORY_ZP:
        case UTF8PROC_CATEGORY_CC:
        // Format characters count too, so a byte order mark (U+FEFF) or a zero width space
        // (U+200B) before a number is skipped and does not turn it into NaN.
        case UTF8PROC_CATEGORY_CF:
        case UTF8PROC_CATEGORY_CS:
        case UTF8PROC_CATEGORY_CO:
        case UTF8PROC_CATEGORY_MC:
            return true;
        default:
            return false;
    }
}

int getRadixChar(char c, int radix) {
    // The clamp keeps the index inside the 36 digits. At index 36 both tables hold their
    // terminator, and a zero byte would then pass for a digit of value 36.
    if (radix > 36) radix = 36;
    for (int i = 0; i < radix; ++i)
        if (c == radixChars[i] || c == upperRadixChars[i]) return i;
    // Also the answer for a radix of 0 or less, where the loop does not run.
    return -1;
}

bool isValidRadixChar(char c, int radix) { return getRadixChar(c, radix) >= 0; }

// ---- ToNumber and ToPrimitive ---------------------------------------------------

int F_JS_ToNumber(RValue* out, const RValue* in, bool keepHex) {
    switch (KIND_OF(in)) {
        case KIND_NUMBER:
        case KIND_BOOL:
            SetReal(out, in->val);
            return JS_OK;
        case KIND_INT32:
        case KIND_REF:
            SetReal(out, double(in->v32));
            return JS_OK;
        case KIND_INT64:
            SetReal(out, double(in->v64));
            return JS_OK;
        case KIND_NULL:
            SetReal(out, 0.0);
            return JS_OK;
        // Undefined gives the real 0, the same result as null, with all payload bits clear.
        case KIND_UNDEFINED:
            out->v64 = 0;
            out->flags = 0;
            out->kind = KIND_NUMBER;
            return JS_OK;
        case KIND_STRING:
            ParseString(out, in, keepHex);
            return JS_OK;
        case KIND_STRUCT: {
            const ZVObjectBase* obj = in->pObj;
            int32_t id = 0;
            // An object that stands for an instance id converts to that id directly, and no script
            // method is called.
            if (obj != nullptr && obj->AsInstanceId(&id)) {
                SetReal(out, double(id));
                return JS_OK;
            }
            RValue prim;
            prim.v64 = 0;
            prim.flags = 0;
            prim.kind = KIND_UNDEFINED;
            const int code = F_JS_ToPrimitive(&prim, in, 0);
            if (code != JS_OK) {
                ReleaseTemp(&prim);
                return code;
            }
            // On JS_OK prim holds a primitive, because the default value is either copied from one
            // or set to NaN. The recursion therefore goes one level deep. keepHex is not passed
            // on: hexadecimal text returned by a method is parsed by the usual range rule.
            const int result = F_JS_ToNumber(out, &prim, false);
            ReleaseTemp(&prim);
            return result;
        }
        default:
            return JS_OK;
    }
}

// KIND_UNSET is not in the list, so a slot that was never filled does not pass for a value, while
// undefined and null do.
bool F_JS_IsPrimitive(const RValue* in) {
    switch (KIND_OF(in)) {
        case KIND_NUMBER:
        case KIND_STRING:
        case KIND_UNDEFINED:
        case KIND_INT32:
        case KIND_INT64:
        case KIND_NULL:
        case KIND_BOOL:
        case KIND_REF:
            return true;
        default:
            return false;
    }
}

// A primitive is copied whatever the hint; the hint matters only for a struct, whose methods may
// run script code. Other kinds are reported and give JS_TYPE_ERROR, with out untouched.
int F_JS_ToPrimitive(RValue* out, const RValue* in, int hint) {
    if (F_JS_IsPrimitive(in)) {
        COPY_RValue(out, in);
        return JS_OK;
    }
    if (KIND_OF(in) == KIND_STRUCT) return F_JS_Object_DefaultValue(in->pObj, out, hint);
    ZVError("unhandled type for F_JS_ToPrimitive (%d)", int(KIND_OF(in)));
    return JS_TYPE_ERROR;
}

namespace {

// Calls a method value found on obj with no arguments; result in *out.
// Returns -1 when the value is not a method, else the call's code.
int CallMemberMethod(ZVObjectBase* obj, const RValue* fn, RValue* out) {
    // The caller needs -1 to tell "not a method" from a call that ran and failed, as the result
    // codes are 0 or more.
    if (KIND_OF(fn) != KIND_STRUCT || !fn->pObj || fn->pObj->m_kind != OBJECT_KIND_SCRIPTREF) return -1;
    auto* method = static_cast<CScriptRef*>(fn->pObj);
    ZVObjectBase* self = obj;
    // A method bound to an object runs with that object as self. The object it was found on is
    // still passed, as the second argument of the call.
    if (KIND_OF(&method->m_boundSelf) == KIND_STRUCT && method->m_boundSelf.pObj) self = method->m_boundSelf.pObj;
    return Call_ScriptRef_Direct(self, obj, out, method, 0, nullptr);
}

// A member for the default value, as a counted copy that the caller releases.
void GetMember(ZVObjectBase* obj, const char* name, RValue* out) {
    out->v64 = 0;
    out->flags = 0;
    out->kind = KIND_UNSET;
    F_JS_Object_Get(obj, out, name);
}

// How a conversion member's call ended: it unwound, it gave a primitive, or
// it gave none (not callable, failed, or not a primitive).
enum class MemberOutcome { kUnwound, kPrimitive, kNone };

// Calls the member `name` of obj as a conversion to a primitive; a primitive
// it gives is copied into *out (else *out stays as it was). *code is the
// call's code (negative: the member is not callable); *memberKind and
// *memberPrimitive tell what the member held.
MemberOutcome PrimitiveFromMember(ZVObjectBase* obj, const char* name, RValue* out, int* code, uint32_t* memberKind,
                                  bool* memberPrimitive) {
    RValue fn;
    GetMember(obj, name, &fn);
    RValue result;
    // Starts as undefined, which is a primitive: a method that ends well without writing a result
    // converts its object to undefined and does not count as failed.
    SET_UNDEFINED(&result);
    *code = CallMemberMethod(obj, &fn, &result);
    *memberKind = KIND_OF(&fn);
    *memberPrimitive = F_JS_IsPrimitive(&fn);
    // What the caller learns about the member was read above, because this release resets the kind
    // of fn. It also has to follow the call, which uses the method that fn holds.
    ReleaseTemp(&fn);
    MemberOutcome outcome = MemberOutcome::kNone;
    if (*code == JS_UNWINDING) {
        outcome = MemberOutcome::kUnwound;
    } else if (*code >= 0 && F_JS_IsPrimitive(&result)) {
        // out needs a copy of its own, since result is released just below.
        COPY_RValue(out, &result);
        outcome = MemberOutcome::kPrimitive;
    }
    ReleaseTemp(&result);
    return outcome;
}

}  // namespace

int F_JS_Object_DefaultValue(ZVObjectBase* obj, RValue* out, int hint) {
    // Both of these hints are treated as the number hint. Any other value besides 0 and 1 is
    // decided by the class name on the next line: "Date" prefers text, the rest prefer a number.
    if (hint == 7 || hint == 10) hint = 0;
    if (hint != 0 && hint != 1) hint = (obj && obj->m_className && std::strcmp(obj->m_className, "Date") == 0) ? 1 : 0;
    if (!obj) {
        SetReal(out, std::numeric_limits<double>::quiet_NaN());
        return JS_OK;
    }
    // With the number hint only valueOf is asked. When it gives no primitive the answer is NaN
    // with JS_OK, so this path has no type error and arithmetic on a plain object goes on with
    // NaN.
    if (hint == 0) {
        int code = 0;
        uint32_t fk = KIND_UNSET;
        bool fnPrimitive = false;
        const MemberOutcome got = PrimitiveFromMember(obj, "valueOf", out, &code, &fk, &fnPrimitive);
        // Unwinding goes up at once: script code is leaving its frames, so no further member may
        // be called and no default is filled in.
        if (got == MemberOutcome::kUnwound) return JS_UNWINDING;
        if (got == MemberOutcome::kPrimitive) return JS_OK;
        // Reported only when the member held something that is neither callable, primitive, struct
        // nor unset. In those other cases the result turns into NaN silently.
        if (code < 0 && !fnPrimitive && fk != KIND_STRUCT && fk != KIND_UNSET)
            ZVError("unhandled type for JS_IsCallable %d", int(fk));
        SetReal(out, std::numeric_limits<double>::quiet_NaN());
        return JS_OK;
    }
    const char* const order[2] = {"toString", "valueOf"};
    int code = 0;
    uint32_t kind = KIND_UNSET;
    bool primitive = false;
    // With the string hint toString goes first, and valueOf is tried when it is not callable,
    // fails or returns no primitive. Only after both is it a type error, with out unchanged.
    for (int i = 0; i < 2; ++i) {
        const MemberOutcome got = PrimitiveFromMember(obj, order[i], out, &code, &kind, &primitive);
        if (got == MemberOutcome::kUnwound) return JS_UNWINDING;
        if (got == MemberOutcome::kPrimitive) return JS_OK;
        if (i == 1) return JS_TYPE_ERROR;
    }
    return JS_TYPE_ERROR;
}

// ---- integer conversions --------------------------------------------------------

namespace {

// Wraps as 32-bit integers do, by reducing modulo 2^32 in doubles, where a direct cast of a large
// value would be undefined. On a failed conversion out is not written.
int ToUint32Bits(RValue* out, const RValue* in, bool isSigned) {
    RValue n;
    n.v64 = 0;
    n.flags = 0;
    n.kind = KIND_UNDEFINED;
    const int code = F_JS_ToNumber(&n, in, false);
    if (code != JS_OK) {
        ReleaseTemp(&n);
        return code;
    }
    // ToNumber may have left an int64 for long hexadecimal text such as "0x100000000", so the
    // payload is read by kind and not as val.
    const double d = NumberOf(&n);
    if (std::isnan(d) || std::isinf(d) || d == 0.0) {
        SetReal(out, 0.0);
        return JS_OK;
    }
    const double t = std::trunc(d);
    // fmod keeps the sign of its first argument, hence the shift into 0 to 2^32 - 1. Traced: -1
    // becomes 4294967295, which the signed form lowers to -1 again; 4294967297.5 is cut to
    // 4294967297 and gives 1; 2147483648 signed gives -2147483648.
    double m = std::fmod(t, 4294967296.0);
    if (m < 0) m += 4294967296.0;
    if (isSigned && m >= 2147483648.0) m -= 4294967296.0;
    SetReal(out, m);
    return JS_OK;
}

}  // namespace

int F_JS_ToInt32(RValue* out, const RValue* in) { return ToUint32Bits(out, in, true); }
int F_JS_ToUint32(RValue* out, const RValue* in) { return ToUint32Bits(out, in, false); }

// The code of the conversion is dropped. When a struct fails to convert, n still has its cleared
// payload and the result is 0.
double F_JS_ToInteger(const RValue* in) {
    RValue n;
    n.v64 = 0;
    n.flags = 0;
    n.kind = KIND_UNDEFINED;
    F_JS_ToNumber(&n, in, false);
    const double d = NumberOf(&n);
    ReleaseTemp(&n);
    if (std::isnan(d)) return 0.0;
    // Infinities stay infinite, so a caller that casts the result to an integer type has to check
    // its range first.
    if (std::isinf(d) || d == 0.0) return d;
    // Rounds toward zero on both sides: -2.7 gives -floor(2.7), which is -2, where a plain floor
    // would give -3.
    return d < 0 ? -std::floor(-d) : std::floor(d);
}

// ---- ToString ---------------------------------------------------------------------

int JS_NumberToShortestText(double d, char* buffer, size_t size) {
    char text[64];
    int n = 0;
    auto put = [&](char c) {
        if (n < int(sizeof text) - 1) text[n++] = c;
    };
    if (std::isnan(d)) {
        std::memcpy(text, "NaN", 4);
        n = 3;
    } else if (std::isinf(d)) {
        const char* s = d > 0 ? "Infinity" : "-Infinity";
        n = int(std::strlen(s));
        std::memcpy(text, s, size_t(n) + 1);
    } else if (d == 0.0) {
        text[0] = '0';
        n = 1;
    } else {
        // The shortest round-trip digits in scientific form: "d.ddde[+-]x".
        char sci[40];
        // to_chars writes no terminator; the range given is one byte short so that there is room
        // for it.
        const auto r = std::to_chars(sci, sci + sizeof sci - 1, d, std::chars_format::scientific);
        *r.ptr = '\0';
        const char* p = sci;
        const bool negative = *p == '-';
        if (negative) ++p;
        char digits[24];
        int k = 0;
        for (; *p && *p != 'e'; ++p)
            if (*p >= '0' && *p <= '9' && k < int(sizeof digits)) digits[k++] = *p;
        const int exponent = *p == 'e' ? std::atoi(p + 1) : 0;
        // The decimal point stands after this many digits. 123.45 comes as "1.2345e+02": the
        // digits are 12345, k is 5 and point is 3, so the second branch prints "123.45". For 100
        // the digits are just "1" with point 3, and the first branch adds two zeros.
        const int point = exponent + 1;  // digits d1...dk times 10^(point - k)
        if (negative) put('-');
        if (k <= point && point <= 21) {
            for (int i = 0; i < k; ++i) put(digits[i]);
            for (int i = k; i < point; ++i) put('0');
        } else if (0 < point && point <= 21) {
            for (int i = 0; i < point; ++i) put(digits[i]);
            put('.');
            for (int i = point; i < k; ++i) put(digits[i]);
        } else if (-6 < point && point <= 0) {
            put('0');
            put('.');
            // Adds -point zeros after "0.". For 0.000001 the exponent is -6 and point is -5, so
            // five zeros precede the 1. For 1e-7 point is -6, which fails the test above and
            // prints with an exponent.
            for (int i = point; i < 0; ++i) put('0');
            for (int i = 0; i < k; ++i) put(digits[i]);
        } else {
            put(digits[0]);
            if (k > 1) {
                put('.');
                for (int i = 1; i < k; ++i) put(digits[i]);
            }
            put('e');
            // The exponent printed is point - 1, that of the form with one digit before the
            // decimal point. Its sign is always written and its size is converted without leading
            // zeros, giving "1e+21" and "1e-7" where to_chars gives "1e-07".
            put(point - 1 < 0 ? '-' : '+');
            char e[8];
            const auto er = std::to_chars(e, e + sizeof e, point - 1 < 0 ? 1 - point : point - 1);
            for (const char* q = e; q < er.ptr; ++q) put(*q);
        }
        text[n] = '\0';
    }
    if (size == 0) return n;
    const size_t copy = size_t(n) < size ? size_t(n) : size - 1;
    std::memcpy(buffer, text, copy);
    buffer[copy] = '\0';
    return int(copy);
}

int F_JS_ToString(RValue* out, const RValue* in) {
    // out is cleared before in is read, so the two must be different values, and whatever out held
    // must have been released. After a failed conversion out stays unset.
    out->v64 = 0;
    out->flags = 0;
    out->kind = KIND_UNSET;
    char text[64];
    switch (KIND_OF(in)) {
        case KIND_NUMBER:
        case KIND_INT32:
        case KIND_INT64:
        case KIND_REF:
            JS_NumberToShortestText(NumberOf(in), text, sizeof text);
            ZVCreateString(out, text);
            return JS_OK;
        case KIND_STRING:
            out->kind = KIND_UNDEFINED;
            COPY_RValue(out, in);
            return JS_OK;
        case KIND_UNDEFINED:
            ZVCreateString(out, "undefined");
            return JS_OK;
        case KIND_NULL:
            ZVCreateString(out, "null");
            return JS_OK;
        case KIND_BOOL:
            ZVCreateString(out, in->val == 0.0 ? "false" : "true");
            return JS_OK;
        case KIND_STRUCT: {
            RValue prim;
            SET_UNDEFINED(&prim);
            // Hint 1 asks toString before valueOf, the reverse of the preference that ToNumber has
            // for the same object.
            const int code = F_JS_ToPrimitive(&prim, in, 1);
            if (code == JS_UNWINDING) {
                ReleaseTemp(&prim);
                return code;
            }
            if (code == JS_TYPE_ERROR) {
                ReleaseTemp(&prim);
                return code;
            }
            const int result = KIND_OF(&prim) == KIND_STRUCT ? JS_TYPE_ERROR : F_JS_ToString(out, &prim);
            ReleaseTemp(&prim);
            return result;
        }
        default:
            ZVCreateString(out, "[[unknown]]");
            return JS_OK;
    }
}

bool JS_ToBoolean(const RValue* in) {
    // Nothing is converted and no script code runs: every struct is true, whatever its valueOf
    // would give, and a string is false only when empty, so "0" is true.
    switch (KIND_OF(in)) {
        case KIND_NUMBER:
            return !(in->val == 0.0 || std::isnan(in->val));
        case KIND_INT32:
        case KIND_REF:
            return in->v32 != 0;
        case KIND_INT64:
            return in->v64 != 0;
        case KIND_STRING:
            return RValueStringText(in)[0] != '\0';
        case KIND_UNDEFINED:
        case KIND_NULL:
            return false;
        case KIND_STRUCT:
            return true;
        case KIND_BOOL:
            return in->val != 0.0;
        default:
            ZVError("unhandled type (%d) for JS_ToBoolean", int(KIND_OF(in)));
            return false;
    }
}

bool zvisinf(const RValue* in) { return (uint64_t(in->v64) & 0x7FF0000000000000ull) == 0x7FF0000000000000ull; }

// ---- SameValue and the comparisons -----------------------------------------------

bool JS_SameValue(const RValue* x, const RValue* y) {
    const uint32_t k = KIND_OF(x);
    if (k != KIND_OF(y)) return false;
    switch (k) {
        case KIND_NUMBER:
            return x->val == y->val;
        case KIND_INT32:
        case KIND_REF:
            return x->v32 == y->v32;
        case KIND_INT64:
            return x->v64 == y->v64;
        case KIND_STRING:
            return StringsEqual(x, y);
        case KIND_UNDEFINED:
        case KIND_NULL:
            return true;
        case KIND_STRUCT:
            return x->pObj == y->pObj;
        case KIND_BOOL:
            return x->val == y->val;
        default:
            return false;
    }
}

// Equal kinds are compatible, as are two numeric ones such as a bool and an int64; a string and a
// number are not.
bool IsNotCompatibleKind(uint32_t a, uint32_t b) {
    if (a == b) return false;
    return !(IsNumeric(a) && IsNumeric(b));
}

bool JS_Global_abstractStrictEqualityComparison(const RValue* x, const RValue* y) {
    const uint32_t kx = KIND_OF(x), ky = KIND_OF(y);
    // Past this test the kinds are equal or both numeric. That is why the string and struct cases
    // below may read the payload of y without checking its kind.
    if (kx != ky && !(IsNumeric(kx) && IsNumeric(ky))) return false;
    switch (kx) {
        case KIND_NUMBER:
        case KIND_INT32:
        case KIND_INT64: {
            const double a = REAL_RValue_Ex(x), b = REAL_RValue_Ex(y);
            if (std::isnan(a) || std::isnan(b)) return false;
            return a == b;
        }
        case KIND_BOOL:
            return REAL_RValue_Ex(y) == x->val;
        case KIND_UNDEFINED:
        case KIND_NULL:
            return true;
        case KIND_STRING:
            return StringsEqual(x, y);
        case KIND_STRUCT:
            return x->pObj == y->pObj;
        default:
            return false;
    }
}

namespace {

bool IsNumberKind(uint32_t k) { return k == KIND_NUMBER || k == KIND_INT32 || k == KIND_INT64; }

// Writes the payload only. The kind and flags of out are left alone by the whole equality path, so
// its caller has to set them for out to read as a real.
void SetTruth(RValue* out, bool b) { out->val = b ? 1.0 : 0.0; }

// Declared ahead because this function and ConvertAndRepeat call each other.
int EqualityRecursive(RValue* out, const RValue* x, const RValue* y, int depth);

// Converts one side with ToNumber (or ToPrimitive) and compares again.
int ConvertAndRepeat(RValue* out, const RValue* x, const RValue* y, bool left, bool toPrimitive, int depth) {
    RValue t;
    SET_UNDEFINED(&t);
    const RValue* src = left ? x : y;
    int code = toPrimitive ? F_JS_ToPrimitive(&t, src, 0) : F_JS_ToNumber(&t, src, false);
    if (code == JS_TYPE_ERROR && toPrimitive && left) {
        ReleaseTemp(&t);
        SET_UNDEFINED(&t);
        code = F_JS_ToPrimitive(&t, src, 0);
    }
    // out is left unwritten while unwinding. A type error, by contrast, is reported and writes
    // false before its code is returned.
    if (code == JS_UNWINDING) {
        ReleaseTemp(&t);
        return code;
    }
    if (code == JS_TYPE_ERROR) {
        ReleaseTemp(&t);
        if (toPrimitive)
            ZVError(left ? "Failed to convert left-hand-side of == to a primitive."
                         : "Failed to convert right-hand-side of == to a primitive.");
        else
            ZVError(left ? "Failed to convert left-hand-side of == to a number."
                         : "Failed to convert right-hand-side of == to a number.");
        SetTruth(out, false);
        return code;
    }
    // The converted value takes the place of its own side, so left and right keep their order in
    // later steps and in their messages. It is released only after the recursion, which still
    // reads it.
    const int result = left ? EqualityRecursive(out, &t, y, depth + 1) : EqualityRecursive(out, x, &t, depth + 1);
    ReleaseTemp(&t);
    return result;
}

int EqualityRecursive(RValue* out, const RValue* x, const RValue* y, int depth) {
    const uint32_t kx = KIND_OF(x), ky = KIND_OF(y);
    if (depth > 8) {  // conversions always reach primitives; this only guards against a cycle
        SetTruth(out, false);
        return JS_OK;
    }
    if (kx == ky || (IsNumberKind(kx) && IsNumberKind(ky))) {
        // Switching on kx alone is enough: when the kinds differ both are number kinds, and those
        // share one case.
        switch (kx) {
            case KIND_NUMBER:
            case KIND_INT32:
            case KIND_INT64:
                SetTruth(out, JS_Global_abstractStrictEqualityComparison(x, y));
                break;
            case KIND_STRING:
                SetTruth(out, StringsEqual(x, y));
                break;
            case KIND_UNDEFINED:
            case KIND_NULL:
                SetTruth(out, true);
                break;
            case KIND_STRUCT:
                SetTruth(out, x->pObj == y->pObj);
                break;
            case KIND_BOOL:
                SetTruth(out, x->val == y->val);
                break;
            default:
                SetTruth(out, false);
        }
        return JS_OK;
    }
    // Null and undefined equal each other and themselves, but nothing else: against any other kind
    // they reach the final false. null == false first turns the bool into 0 and then finds no rule
    // for null and a number.
    if ((kx == KIND_UNDEFINED && ky == KIND_NULL) || (kx == KIND_NULL && ky == KIND_UNDEFINED)) {
        SetTruth(out, true);
        return JS_OK;
    }
    // Each step converts one side and starts over. "1" == true turns the bool into 1 at depth 0,
    // then the string into 1 at depth 1, and compares two numbers at depth 2. Bools come before
    // structs, so an object compared with true meets the number 1.
    if (IsNumberKind(kx) && ky == KIND_STRING) return ConvertAndRepeat(out, x, y, false, false, depth);
    if (kx == KIND_STRING && IsNumberKind(ky)) return ConvertAndRepeat(out, x, y, true, false, depth);
    if (kx == KIND_BOOL) return ConvertAndRepeat(out, x, y, true, false, depth);
    if (ky == KIND_BOOL) return ConvertAndRepeat(out, x, y, false, false, depth);
    if ((IsNumberKind(kx) || kx == KIND_STRING) && ky == KIND_STRUCT)
        return ConvertAndRepeat(out, x, y, false, true, depth);
    if (kx == KIND_STRUCT && (IsNumberKind(ky) || ky == KIND_STRING))
        return ConvertAndRepeat(out, x, y, true, true, depth);
    // Pairs without a rule are unequal, such as a struct with null or undefined.
    SetTruth(out, false);
    return JS_OK;
}

}  // namespace

int JS_Global_abstractEqualityComparison(RValue* out, const RValue* x, const RValue* y) {
    return EqualityRecursive(out, x, y, 0);
}

// Answers x < y. The operands are made primitive first, then compared as texts if both are strings
// and as numbers otherwise, so "10" against 9 compares 10 with 9.
int JS_Global_abstractRelationalComparison(RValue* out, const RValue* x, const RValue* y, bool leftFirst) {
    out->kind = KIND_NUMBER;
    out->flags = 0;
    RValue px, py;
    SET_UNDEFINED(&px);
    SET_UNDEFINED(&py);
    auto convert = [](RValue* dst, const RValue* src, bool left) {
        const int code = F_JS_ToPrimitive(dst, src, 0);
        if (code == JS_TYPE_ERROR)
            ZVError(left ? "Comparison failed to convert left argument to primitive value."
                         : "Comparison failed to convert right argument to primitive value.");
        return code;
    };
    // Converting can run script code whose effects show, so the order matters. leftFirst lets a
    // caller that swaps the operands, to get > from <, still convert them in source order. The
    // second is not converted once the first has failed.
    int code = leftFirst ? convert(&px, x, true) : convert(&py, y, false);
    if (code == JS_OK) code = leftFirst ? convert(&py, y, false) : convert(&px, x, true);
    if (code != JS_OK) {
        ReleaseTemp(&px);
        ReleaseTemp(&py);
        return code;
    }
    int result = JS_OK;
    if (KIND_OF(&px) == KIND_STRING && KIND_OF(&py) == KIND_STRING) {
        const char* a = RValueStringText(&px);
        const char* b = RValueStringText(&py);
        const size_t la = std::strlen(a), lb = std::strlen(b);
        // y being a prefix of x, or equal to it, means x is not less: "abc" < "ab" is 0. The
        // opposite case below gives 1 for a proper prefix, as in "ab" < "abc". An empty y always
        // ends here.
        if (lb <= la && std::strncmp(a, b, lb) == 0) {
            out->val = 0.0;
        } else if (la < lb && std::strncmp(a, b, la) == 0) {
            out->val = 1.0;
        } else {
            // Neither text is a prefix of the other, so the first differing code point decides.
            // "Z" (90) is less than "a" (97); neither case nor language rules play a part.
            CCodepointIterator_UTF8 ia(a), ib(b);
            int na = 0, nb = 0;
            bool decided = false;
            for (;;) {
                const uint32_t ca = ia.GetNext(&na);
                const uint32_t cb = ib.GetNext(&nb);
                if (na == 0 && nb == 0) break;
                if (ca != cb || na != nb) {
                    out->val = ca < cb ? 1.0 : 0.0;
                    decided = true;
                    break;
                }
            }
            if (!decided) {
                out->val = 1.0;
                ZVError("I don't think we should get here...");
            }
        }
    } else {
        RValue nx, ny;
        SET_UNDEFINED(&nx);
        SET_UNDEFINED(&ny);
        result = F_JS_ToNumber(&nx, &px, false);
        if (result == JS_OK) result = F_JS_ToNumber(&ny, &py, false);
        const double a = NumberOf(&nx), b = NumberOf(&ny);
        ReleaseTemp(&nx);
        ReleaseTemp(&ny);
        if (result == JS_OK) {
            // A NaN makes the answer undefined and not 0. A caller that builds x <= y by negating
            // y < x needs the difference, as the negation would otherwise turn a NaN comparison
            // into true.
            if (std::isnan(a) || std::isnan(b)) {
                out->v64 = 0;
                out->kind = KIND_UNDEFINED;
            } else if (a == b) {
                out->val = 0.0;
            } else if (a == INFINITY) {
                out->val = 0.0;
            } else if (b == INFINITY) {
                out->val = 1.0;
            } else if (b == -INFINITY) {
                out->val = 0.0;
            } else if (a == -INFINITY) {
                out->val = 1.0;
            } else {
                out->val = a < b ? 1.0 : 0.0;
            }
        }
    }
    ReleaseTemp(&px);
    ReleaseTemp(&py);
    return result;
}

// ---- code points ---------------------------------------------------------------------

CCodepointIterator_UTF8::CCodepointIterator_UTF8(const char* text)
    : m_text(reinterpret_cast<const unsigned char*>(text ? text : "")),
      m_cursor(0),
      m_length(std::strlen(text ? text : "")) {}

// Decodes at the cursor and moves past what it read. The text is borrowed, not copied, and must
// outlive the iterator. At the end it returns 0 with length 0, and it does so again on each
// further call; length may be null.
uint32_t CCodepointIterator_UTF8::GetNext(int* length) {
    if (m_cursor >= m_length) {
        if (length) *length = 0;
        return 0;
    }
    const unsigned char lead = m_text[m_cursor];
    // A lead byte's length is read from its high bits as UTF-8 lays them out
    // (110, 1110, 11110), not from single bits: bit 0x10 is also set in the
    // two-byte leads 0xD0-0xDF (Cyrillic, Hebrew, Arabic and more), which a
    // test of that bit alone would read as four-byte characters.
    int n;
    uint32_t cp;
    if (lead < 0x80) {
        n = 1;
        cp = lead;
    } else if ((lead & 0xF0) == 0xF0) {
        // The longest form is tested first, because a lead such as 0xF0 also passes the three-byte
        // test below.
        n = 4;
        cp = lead & 0x07;
    } else if ((lead & 0xE0) == 0xE0) {
        n = 3;
        cp = lead & 0x0F;
    } else {
        // Every other lead, 0x80 to 0xDF, is read as the start of two bytes.
        n = 2;
        cp = lead & 0x1F;
    }
    // A sequence cut off by the end of the text reads only what is there.
    if (m_cursor + size_t(n) > m_length) n = int(m_length - m_cursor);
    // Each following byte adds its low six bits. 0xD0 0x96 starts as 0x10, becomes 0x400 after the
    // shift, and 0x16 added gives U+0416.
    for (int i = 1; i < n; ++i) cp = (cp << 6) | (m_text[m_cursor + size_t(i)] & 0x3F);
    // n is at least 1 even after the cut, since the cursor was below the length, so each call
    // moves on and a loop over the text ends.
    m_cursor += size_t(n);
    if (length) *length = n;
    return cp;
}

int CodepointToUTF16(uint32_t cp, uint16_t* first, uint16_t* second) {
    // Code points of the basic plane need one unit, and second is then left unwritten, so the
    // caller must go by the count returned.
    if (cp <= 0xFFFF) {
        *first = uint16_t(cp);
        return 1;
    }
    *first = uint16_t(0xD800 | (((cp - 0x10000) >> 10) & 0x3FF));
    *second = uint16_t(0xDC00 | (cp & 0x3FF));
    // A surrogate pair: U+1F600 less 0x10000 is 0xF600, whose upper ten bits 0x3D give 0xD83D, and
    // its low ten bits 0x200 give 0xDE00. The low half can skip the subtraction, as 0x10000 does
    // not touch those bits.
    return 2;
}

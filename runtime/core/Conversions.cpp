// ToNumber and the white space it skips.
#include "runtime/core/Conversions.h"

#include <utf8proc.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "runtime/core/ObjectBase.h"
#include "runtime/core/RValue.h"
#include "runtime/core/String.h"
#include "runtime/core/UTF8.h"
#include "runtime/world/Instance.h"

namespace {

// Converts runtime values to numbers, switching on kind and sending strings through a small
// parser. The parser skips white space on both sides of one literal, which is hexadecimal,
// Infinity or decimal, and gives NaN if anything else remains. This constant is that NaN as raw
// bits, written through v64.
constexpr int64_t kNotANumberBits = 0x7FFFFFFFFFFFFFFFLL;

const char* SkipWhiteSpace(const char* p) {
    while (*p) {
        const char* next = p;
        // Decoding advances next, and p follows only when the character is white space, so the
        // result points at the first character to keep.
        const uint32_t c = utf8_extract_char(&next);
        if (!JS_IsWhiteSpace(c)) break;
        p = next;
    }
    return p;
}

int HexDigit(char c) {
    static const char radixChars[] = "0123456789abcdef";
    static const char upperRadixChars[] = "0123456789ABCDEF";
    for (int i = 0; i < 16; ++i)
        if (c == radixChars[i] || c == upperRadixChars[i]) return i;
    // The terminator also lands here, which is what ends the digit loop in ParseString.
    return -1;
}

void ParseString(RValue* out, const RValue* in, bool keepHex) {
    out->kind = KIND_NUMBER;
    const RefString* r = in->pRefString;
    // A null or empty string converts to 0, as does one of white space only, below.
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
        if (HexDigit(*p) < 0) {
            out->v64 = kNotANumberBits;
            return;
        }
        uint64_t acc = 0;
        while (HexDigit(*p) >= 0) acc = acc * 16 + static_cast<uint64_t>(HexDigit(*p++));
        p = SkipWhiteSpace(p);
        const int64_t v = static_cast<int64_t>(acc);
        // Without keepHex, "0x7FFFFFFF" becomes the real 2147483647, while "0x80000000" is one
        // past INT32_MAX and stays an int64.
        if (!keepHex && v >= INT32_MIN && v <= INT32_MAX) {
            out->val = static_cast<double>(v);
            if (*p != '\0') out->v64 = kNotANumberBits;
            return;
        }
        out->kind = KIND_INT64;
        out->v64 = *p != '\0' ? kNotANumberBits : v;
        return;
    }
    // Infinity is matched by exact case before the decimal branch, whose first-character test
    // keeps words such as "nan" away from strtod.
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
        char* end = nullptr;
        value = std::strtod(p, &end);
        // strtod leaves end at p when it finds no number, so a lone "+" or "." counts as unread.
        read = end != p;
        p = end;
    }
    p = SkipWhiteSpace(p);
    // The literal must use up the text: " 12 " gives 12, but "12 a" stops at the "a" and gives
    // NaN.
    if (!read || *p != '\0') {
        out->v64 = kNotANumberBits;
        return;
    }
    out->val = value;
}

}  // namespace

bool JS_IsWhiteSpace(uint32_t c) {
    if ((c >= 9 && c <= 13) || c == 32 || c == 160 || c == 8232) return true;
    // Below 161 only the values listed above count, so other control characters are refused before
    // the category lookup.
    if (c < 161 || c > 0x10FFFF) return false;
    switch (utf8proc_category(static_cast<utf8proc_int32_t>(c))) {
        case UTF8PROC_CATEGORY_ZS:
        case UTF8PROC_CATEGORY_ZL:
        case UTF8PROC_CATEGORY_ZP:
        case UTF8PROC_CATEGORY_CC:
        case UTF8PROC_CATEGORY_CF:
        case UTF8PROC_CATEGORY_CS:
        case UTF8PROC_CATEGORY_CO:
        case UTF8PROC_CATEGORY_MC:
            return true;
        default:
            return false;
    }
}

int F_JS_ToNumber(RValue* out, const RValue* in, bool keepHex) {
    // The mask drops any bits of kind outside KIND_MASK before the choice.
    switch (in->kind & KIND_MASK) {
        case KIND_NUMBER:
        case KIND_BOOL:
            out->val = in->val;
            out->kind = KIND_NUMBER;
            return 0;
        case KIND_INT32:
        case KIND_REF:
            out->val = static_cast<double>(in->v32);
            out->kind = KIND_NUMBER;
            return 0;
        case KIND_INT64:
            out->val = static_cast<double>(in->v64);
            out->kind = KIND_NUMBER;
            return 0;
        case KIND_NULL:
            out->val = 0.0;
            out->kind = KIND_NUMBER;
            return 0;
        case KIND_UNDEFINED:
            // All-zero bits read as the real 0.0, so undefined converts to 0.
            out->v64 = 0;
            out->flags = 0;
            out->kind = KIND_NUMBER;
            return 0;
        case KIND_STRING:
            ParseString(out, in, keepHex);
            return 0;
        case KIND_STRUCT: {
            const ZVObjectBase* obj = in->pObj;
            // An instance converts to its id; other structs, and a null pointer, fall through to
            // NaN.
            if (obj != nullptr && obj->m_kind == OBJECT_KIND_INSTANCE) {
                out->val = static_cast<double>(static_cast<const CInstance*>(obj)->i_id);
                out->kind = KIND_NUMBER;
                return 0;
            }
            // A struct's primitive for the number hint comes from its "valueOf"
            // method; objects hold no callable members yet, which makes it NaN.
            out->val = std::numeric_limits<double>::quiet_NaN();
            out->kind = KIND_NUMBER;
            return 0;
        }
        default:
            // Any other kind leaves out untouched.
            return 0;
    }
}

// The language's own value conversions and comparisons in the manner of
// ECMAScript: strings parse with its rules, structs convert through methods.
#pragma once

#include <cstddef>
#include <cstdint>

struct RValue;
class ZVObjectBase;

// White space for string parsing: 9-13, 32, 160, 8232 and every code point of
// 161 or more in the categories Zs, Zl, Zp, Cc, Cf, Cs, Co or Mc.
bool JS_IsWhiteSpace(uint32_t codepoint);

// Result codes of conversions that may run script code.
enum : int {
    JS_OK = 0,
    JS_TYPE_ERROR = 1,
    JS_UNWINDING = 2,
};

// ToNumber: out becomes a real (or an int64 for a hexadecimal text beyond 32
// bits, or any hexadecimal text when keepHex is set). Returns a code.
int F_JS_ToNumber(RValue* out, const RValue* in, bool keepHex);
// ToPrimitive with hint 0 (number) or 1 (string).
int F_JS_ToPrimitive(RValue* out, const RValue* in, int hint);
int F_JS_Object_DefaultValue(ZVObjectBase* obj, RValue* out, int hint);
int F_JS_ToInt32(RValue* out, const RValue* in);
int F_JS_ToUint32(RValue* out, const RValue* in);
double F_JS_ToInteger(const RValue* in);
// ToString: out becomes a new string value.
int F_JS_ToString(RValue* out, const RValue* in);
bool JS_ToBoolean(const RValue* in);
bool F_JS_IsPrimitive(const RValue* in);
bool zvisinf(const RValue* in);
bool JS_SameValue(const RValue* x, const RValue* y);
bool IsNotCompatibleKind(uint32_t a, uint32_t b);
// Writes 1 or 0 into out's payload as a real; returns a code.
int JS_Global_abstractEqualityComparison(RValue* out, const RValue* x, const RValue* y);
bool JS_Global_abstractStrictEqualityComparison(const RValue* x, const RValue* y);
// out: the real 1 or 0, or undefined when a NaN took part; returns a code.
int JS_Global_abstractRelationalComparison(RValue* out, const RValue* x, const RValue* y, bool leftFirst);

int getRadixChar(char c, int radix);
bool isValidRadixChar(char c, int radix);

// The shortest text that reads back as the same double: the digits of the
// shortest round trip laid out as the language prints numbers. Plain
// notation for decimal exponents from -6 to 20 ("0.000001", "1e+21",
// "1e-7"); "NaN", "Infinity", "-Infinity"; both zeros print "0".
// Writes at most 32 bytes plus the terminator; returns the length.
int JS_NumberToShortestText(double d, char* buffer, size_t size);

class CCodepointIterator_UTF8 {
public:
    explicit CCodepointIterator_UTF8(const char* text);
    // The next code point and its byte length (0 at the end).
    uint32_t GetNext(int* length);
    void Reset() { m_cursor = 0; }

private:
    const unsigned char* m_text;
    size_t m_cursor;
    size_t m_length;
};

// One or two UTF-16 units for a code point; returns the number written.
int CodepointToUTF16(uint32_t codepoint, uint16_t* first, uint16_t* second);

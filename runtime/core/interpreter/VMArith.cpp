// Arithmetic, bitwise, logical, comparison and conversion instructions. The
// value below the top is the left operand, the top value the right one; a
// variable operand takes its effective type from its kind.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include <strings.h>

#include "runtime/core/interpreter/VMInternal.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/ArgumentConverters.h"
#include "runtime/core/values/NumberParse.h"
#include "runtime/core/values/String.h"
#include "runtime/core/values/ZVRValue.h"

namespace {

// Effective operand types.
enum Eff { E_D, E_F, E_I, E_L, E_B, E_S, E_P, E_U, E_A, E_BAD };

// A decoded operand: `t` says which of the value fields holds the number, string or address.
// `size` is the byte count the operand takes on the stack, which callers add to `sp` to find the
// next operand. Reading takes no reference, so an Opnd can be dropped without cleanup as long as
// the operand itself stays on the stack.
struct Opnd {
    Eff t = E_BAD;
    int size = 0;
    bool var = false;
    uint32_t kind = 0;  // of a variable
    double d = 0;
    float f = 0;
    int32_t i = 0;
    int64_t l = 0;
    // Set for typed strings and for string variables alike. It keeps its value when StringToDouble
    // later turns the operand into a double, because Release depends on it for a typed string.
    RefString* s = nullptr;
    // The address of an array, pointer or struct, held as an integer so that DoSet can order it
    // and DoConv can print or convert it.
    uint64_t p = 0;
    RValue v{};  // a variable as it lay on the stack
};

// A short lies on the stack widened to an int, which is why Read loads both through the same
// int32_t case.
int StackSize(int type) { return type == VMT_SHORT ? 4 : ParamSizeOnStack(type); }

// Reads an operand of a type; a variable takes the effective type of its kind
// (`refAsInt`: a ref reads as an int, `pointers`: pointers and structs read as
// addresses, `nullAsUndefined`: null reads as undefined, which only the
// conversion takes; every other handler finds null malformed).
Opnd Read(const uint8_t* p, int type, bool refAsInt, bool pointers, bool nullAsUndefined = false) {
    Opnd o;
    // Set before the switch, so even an operand that ends as E_BAD has a size and the operand
    // below it can still be located.
    o.size = StackSize(type);
    switch (type) {
        case VMT_DOUBLE:
            o.t = E_D;
            o.d = VMLoad<double>(p);
            return o;
        case VMT_FLOAT:
            o.t = E_F;
            o.f = VMLoad<float>(p);
            return o;
        case VMT_INT:
        case VMT_SHORT:
            o.t = E_I;
            o.i = VMLoad<int32_t>(p);
            return o;
        case VMT_LONG:
            o.t = E_L;
            o.l = VMLoad<int64_t>(p);
            return o;
        case VMT_BOOL:
            o.t = E_B;
            o.i = VMLoad<int32_t>(p);
            return o;
        case VMT_STRING:
            o.t = E_S;
            o.s = VMLoad<RefString*>(p);
            return o;
        case VMT_VARIABLE:
            break;
        default:
            // An unlisted type leaves `t` at E_BAD with `var` false. CheckKind is not run on such
            // an operand, so in the binary handlers it ends at the pair error instead.
            return o;
    }
    o.var = true;
    o.v = VMLoadValue(p);
    o.kind = KIND_OF(&o.v);
    switch (o.kind) {
        case KIND_NUMBER:
        // A bool variable reads as a double, so E_B comes from a typed bool alone. The bool
        // branches in Bitwise and DoSet therefore do not see bool variables; two of them are
        // combined as numbers.
        case KIND_BOOL:
            o.t = E_D;
            o.d = o.v.val;
            break;
        case KIND_STRING:
            o.t = E_S;
            o.s = o.v.pRefString;
            break;
        case KIND_INT32:
            o.t = E_I;
            o.i = o.v.v32;
            break;
        case KIND_INT64:
            o.t = E_L;
            o.l = o.v.v64;
            break;
        case KIND_REF:
            // Without `refAsInt` a ref stays E_BAD and the arithmetic handlers report it as
            // malformed. With it, the low 32 bits of the stored value become the int.
            if (refAsInt) {
                o.t = E_I;
                o.i = int32_t(o.v.v64);
            }
            break;
        case KIND_ARRAY:
            o.t = E_A;
            o.p = uint64_t(uintptr_t(o.v.pRefArray));
            break;
        case KIND_PTR:
            o.t = E_P;
            o.p = uint64_t(uintptr_t(o.v.ptr));
            break;
        case KIND_STRUCT:
            if (pointers) {
                o.t = E_P;
                o.p = uint64_t(uintptr_t(o.v.pObj));
            }
            break;
        case KIND_NULL:
            if (nullAsUndefined) o.t = E_U;
            break;
        case KIND_UNDEFINED:
            o.t = E_U;
            break;
        default:
            break;
    }
    return o;
}

// Gives the conversion and comparison calls a text they can read even when the operand has no
// record or the record has no text.
const char* StrText(RefString* s) { return s && s->m_thing ? s->m_thing : ""; }

// Gives up what the operand held as it lay on the stack. Handlers call it
// only once nothing can fail any more: until then the operand stays on the
// stack, where an error releases it.
void Release(const Opnd& o) {
    // A variable is freed through a copy of the value as it was read, since the operand is const.
    // A typed value owns something only when `s` is set, so numbers and bools pass through without
    // effect. Testing `s` and not `t` matters: a string that was read as a number has `t` equal to
    // E_D but still holds its reference.
    if (o.var) {
        RValue v = o.v;
        FREE_RValue(&v);
    } else if (o.s) {
        VMReleaseString(o.s);
    }
}

// A double outside the integer range converts to the nearest end (NaN to
// 0): the plain conversion is undefined there and gave any value.
int64_t Sat64(double d) {
    if (std::isnan(d)) return 0;
    // The upper bound is 2^63 itself with `>=`, because the largest int64_t has no exact double
    // and would round up to 2^63. The lower bound uses `<`, since -2^63 is exact and is a valid
    // result. In between, the cast cuts toward zero: -2.9 gives -2.
    if (d >= 9223372036854775808.0) return std::numeric_limits<int64_t>::max();
    if (d < -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
    return int64_t(d);
}

// The 32-bit twin of Sat64. 3000000000.0 gives 2147483647, where going through Sat64 and then
// Wrap32 would give -1294967296.
int32_t Sat32(double d) {
    if (std::isnan(d)) return 0;
    if (d >= 2147483648.0) return std::numeric_limits<int32_t>::max();
    if (d < -2147483648.0) return std::numeric_limits<int32_t>::min();
    return int32_t(d);
}

// Keeps the low 32 bits: 4294967301 becomes 5, and 2147483648 becomes -2147483648. This is what
// makes 32-bit results wrap although they are computed in 64 bits.
int32_t Wrap32(int64_t v) { return int32_t(uint32_t(uint64_t(v))); }

// How a handler names its operand errors.
enum class Style { Numbered, ShlTop, Bare };

// The texts a shared routine needs to report errors under its instruction's own name. Arithmetic,
// Bitwise and Shift each serve several instructions, and these entries keep their messages apart.
struct Handler {
    const char* name;
    Style style;
    const char* pairError;  // the unsupported pair's message
};

// Reports a variable operand whose kind the handler does not take; false when reported.
bool CheckKind(VMExec* e, const Handler& h, const Opnd& o, int which) {
    const char* what;
    switch (o.t) {
        case E_A:
            what = "illegal array use";
            break;
        case E_P:
            what = "illegal pointer use";
            break;
        case E_U:
            what = "undefined value";
            break;
        case E_BAD:
            what = h.style == Style::Bare ? "Variable is malformed" : "Malformed variable";
            break;
        default:
            return true;
    }
    // For an undefined value, Numbered yields "DoAdd :1: undefined value" and Bare just "undefined
    // value". ShlTop drops the number for the top operand alone: "DoShl :: undefined value" for
    // operand 1, but "DoShl :2: undefined value" for operand 2.
    if (h.style == Style::Bare)
        VMError(e, "%s", what);
    else if (h.style == Style::ShlTop && which == 1)
        VMError(e, "%s :: %s", h.name, what);
    else
        VMError(e, "%s :%d: %s", h.name, which, what);
    return false;
}

// A string operand read as a double; false after a report.
bool StringToDouble(VMExec* e, const Handler& h, Opnd& o, int which, bool numbered) {
    bool failed = false;
    const double d = ConvertStringToDouble(StrText(o.s), true, &failed);
    if (failed) {
        if (numbered)
            VMError(e, "%s :%d: Execution Engine - Cannot operate on string type", h.name, which);
        else
            VMError(e, "%s :: Execution Engine - Cannot operate on string type", h.name);
        return false;
    }
    // The string itself is released with the operand (Release).
    o.t = E_D;
    o.d = d;
    return true;
}

// The outcome of a binary operation before it goes back on the stack. `t` selects the field that
// Place reads. A string in `s` is a record made for the result and is handed over to the stack
// slot.
struct Result {
    Eff t = E_D;
    double d = 0;
    int32_t i = 0;
    int64_t l = 0;
    RefString* s = nullptr;
};

uint8_t* Place(VMExec* e, uint8_t* sp, const Opnd& top, const Opnd& below, const Result& r) {
    // The stack grows toward lower addresses, so the operands fill the bytes from `sp` up to `end`
    // and the result is laid against `end`. With an int (4 bytes) above a double (8 bytes), `end`
    // is sp + 12 and a double result goes to sp + 4, which becomes the new stack pointer.
    uint8_t* end = sp + top.size + below.size;
    // One variable operand is enough to make the result a 16-byte variable. The result's type then
    // shows in its kind, not in its stack size.
    if (top.var || below.var) {
        RValue v;
        v.v64 = 0;
        v.flags = 0;
        switch (r.t) {
            case E_D:
                v.val = r.d;
                v.kind = KIND_NUMBER;
                break;
            case E_I:
                v.v64 = 0;
                v.v32 = r.i;
                v.kind = KIND_INT32;
                break;
            case E_L:
                v.v64 = r.l;
                v.kind = KIND_INT64;
                break;
            case E_B:
                v.val = r.i ? 1.0 : 0.0;
                v.kind = KIND_BOOL;
                break;
            default:
                v.pRefString = r.s;
                v.kind = KIND_STRING;
                break;
        }
        VMPutValue(e, end - 16, v);
        return end - 16;
    }
    switch (r.t) {
        case E_D:
            VMPut<double>(e, end - 8, r.d);
            return end - 8;
        case E_L:
            VMPut<int64_t>(e, end - 8, r.l);
            return end - 8;
        case E_S:
            VMPutString(e, end - 8, r.s);
            return end - 8;
        // Both an int and a bool take a 4-byte slot when neither operand was a variable.
        default:
            VMPut<int32_t>(e, end - 4, r.i);
            return end - 4;
    }
}

// Types without a numeric reading give 0, so callers check the operand types first. A 64-bit
// integer beyond 2^53 can lose low bits here.
double AsDouble(const Opnd& o) {
    switch (o.t) {
        case E_D:
            return o.d;
        case E_I:
        case E_B:
            return o.i;
        case E_L:
            return double(o.l);
        case E_F:
            return o.f;
        default:
            return 0;
    }
}
// Doubles are cut toward zero and held to the int64_t range by Sat64. There is no case for a
// float, which would give 0; CompareNumbers sends floats to the double comparison before it gets
// here.
int64_t AsLong(const Opnd& o) {
    switch (o.t) {
        case E_D:
            return Sat64(o.d);
        case E_I:
        case E_B:
            return o.i;
        case E_L:
            return o.l;
        default:
            return 0;
    }
}

// Typed floats and bools are left out, so in Arithmetic and Shift they end at the pair error.
// Strings also fail this test unless ReadOperands has already turned them into doubles.
bool IsNum(Eff t) { return t == E_D || t == E_I || t == E_L; }

// The result type of two numbers: a double wins, then a long.
Eff Wider(Eff a, Eff b) {
    if (a == E_D || b == E_D) return E_D;
    if (a == E_L || b == E_L) return E_L;
    return E_I;
}

// Reads the two operands of a binary handler, the top (right) first, with
// their kinds checked and, when `numberStrings`, string operands read as
// doubles (`numbered`: their report numbers the operand); false after a
// report, the operands left on the stack.
inline bool ReadOperands(VMExec* e, const Handler& h, uint32_t word, uint8_t* sp, bool numberStrings, bool numbered,
                         Opnd& left, Opnd& right) {
    // The right operand has to be read first, because its size tells where the left one begins.
    // Reports follow the same order: when both operands are bad, the top one is named.
    right = Read(sp, VMType1(word), false, false);
    if (right.var && !CheckKind(e, h, right, 1)) return false;
    left = Read(sp + right.size, VMType2(word), false, false);
    if (left.var && !CheckKind(e, h, left, 2)) return false;
    // Add and Mul stop here because strings have a meaning of their own there: joining, adding to
    // a number, and repetition. Their strings reach Arithmetic still marked E_S.
    if (!numberStrings) return true;
    if (right.t == E_S && !StringToDouble(e, h, right, 1, numbered)) return false;
    return left.t != E_S || StringToDouble(e, h, left, 2, numbered);
}

// Releases both operands and puts the result in their place.
inline uint8_t* Finish(VMExec* e, uint8_t* sp, const Opnd& left, const Opnd& right, const Result& r) {
    // The result must be complete before this call, since it may have been built from the
    // operands' text. Release works on the copies inside the Opnds, so Place is free to overwrite
    // the same stack bytes afterwards.
    Release(left);
    Release(right);
    return Place(e, sp, right, left, r);
}

enum class Arith { Add, Sub, Mul, Div, Rem, Mod };

// `unit` repeated `count` times (none for a count of 0 or less) into `text`;
// false after a report when the result would be longer than a string can
// hold. The length is checked before anything is built, so a script's huge
// count cannot run the process out of memory or time.
bool Repeat(VMExec* e, const char* unit, int64_t count, std::string& text) {
    const size_t length = std::strlen(unit);
    // Returns true with `text` left empty, so a zero or negative count, or an empty unit, is a
    // normal result and not an error.
    if (count <= 0 || length == 0) return true;
    // Dividing the limit avoids a product that could overflow. Were the limit 10 and the unit 3
    // bytes long, 10 / 3 is 3, so 3 repeats (9 bytes) pass and 4 (12 bytes) are refused.
    if (uint64_t(count) > kLongestStringBytes / length) {
        VMError(e, "DoMul :: %lld repeats of %zu bytes are longer than a string can hold",
                static_cast<long long>(count), length);
        return false;
    }
    text.reserve(size_t(count) * length);
    for (int64_t k = 0; k < count; ++k) text.append(unit, length);
    return true;
}

// Reads both operands, picks a branch by their types, fills `r`, and lets Finish swap the operands
// for it. The branches are two numbers, two strings (Add), a number plus a string (Add) and a
// number times a string (Mul). Paths that return `sp` release nothing, so the operands are still
// on the stack for the error handling.
uint8_t* Arithmetic(Arith op, const Handler& h, uint32_t word, uint8_t* sp, VMExec* e) {
    const bool divides = op == Arith::Div || op == Arith::Rem || op == Arith::Mod;
    Opnd left, right;
    if (!ReadOperands(e, h, word, sp, op != Arith::Add && op != Arith::Mul, divides, left, right)) return sp;
    Result r;
    if (IsNum(left.t) && IsNum(right.t)) {
        r.t = Wider(left.t, right.t);
        // Rem is kept out of the double branch because it divides integers even when an operand is
        // a double. It reaches the integer branch below with `r.t` still E_D.
        if (r.t == E_D && op != Arith::Rem) {
            const double a = AsDouble(left), b = AsDouble(right);
            switch (op) {
                case Arith::Add:
                    r.d = a + b;
                    break;
                case Arith::Sub:
                    r.d = a - b;
                    break;
                case Arith::Mul:
                    r.d = a * b;
                    break;
                case Arith::Div:
                    // Floating-point division has no zero check: a zero divisor gives an infinity
                    // or NaN by the usual rules. The integer division below and Mod do report it.
                    r.d = a / b;
                    break;
                default:
                    // Any divisor closer to zero than 1e-10 counts as zero, not just 0 itself.
                    // After the report the result is 0 and the instruction still completes,
                    // replacing its operands.
                    if (std::fabs(b) < 1e-10) {
                        VMError(e, "DoMod :: Divide by zero");
                        r.d = 0;
                        break;
                    }
                    r.d = std::fmod(a, b);
                    break;
            }
        } else {
            const int64_t a = AsLong(left), b = AsLong(right);
            int64_t v = 0;
            // Sums, differences and products are taken on unsigned copies because signed overflow
            // is undefined. For 32-bit operands the 64-bit result is cut at the end: 2147483647 +
            // 1 gives 2147483648 here and -2147483648 after Wrap32.
            const uint64_t ua = uint64_t(a), ub = uint64_t(b);
            switch (op) {
                case Arith::Add:
                    v = int64_t(ua + ub);
                    break;
                case Arith::Sub:
                    v = int64_t(ua - ub);
                    break;
                case Arith::Mul:
                    v = int64_t(ua * ub);
                    break;
                case Arith::Div:
                // Rem shares the quotient with Div, it does not give a remainder: 7 and 2 yield 3,
                // and -7 and 2 yield -3, cut toward zero.
                case Arith::Rem: {
                    // A 32-bit division sees the operands as 32-bit values.
                    const int64_t x = r.t == E_I ? int32_t(a) : a;
                    const int64_t y = r.t == E_I ? int32_t(b) : b;
                    if (y == 0) {
                        VMError(e, op == Arith::Div ? "DoDiv :: Divide by zero" : "DoRem :: Divide by zero");
                        v = 0;
                    } else if (y == -1) {
                        // The processor's division traps on the most negative
                        // value over -1; the quotient is the wrapped negation.
                        v = int64_t(0 - uint64_t(x));
                    } else {
                        v = x / y;
                    }
                    break;
                }
                case Arith::Mod:
                    if (b == 0) {
                        VMError(e, "DoMod :: Divide by zero");
                        v = 0;
                    } else {
                        // The C++ remainder takes the sign of the left operand: -7 and 3 give -1.
                        // std::fmod in the double branch follows the same rule.
                        v = b == -1 ? 0 : a % b;  // % -1 traps like / -1; it is always 0
                    }
                    break;
            }
            // A double result arises here for Rem alone, the other operations having taken the
            // double branch. The int case wraps, so -2147483648 over -1 gives 2147483648 and is
            // stored as -2147483648.
            if (r.t == E_D)
                r.d = double(v);
            else if (r.t == E_L)
                r.l = v;
            else
                r.i = Wrap32(v);
        }
    } else if (op == Arith::Add && left.t == E_S && right.t == E_S) {
        char* joined = ZVKTL_AddString(StrText(left.s), StrText(right.s));
        r.t = E_S;
        r.s = VMNewString(joined ? joined : "");
        ZVStrFree(joined);
    } else if (op == Arith::Add && IsNum(left.t) && right.t == E_S) {
        bool failed = false;
        if (left.t == E_D) {
            const double d = ConvertStringToDouble(StrText(right.s), true, &failed);
            r.t = E_D;
            // The string's value is passed through DoubleToInt32Trunc before the sum, so the left
            // operand keeps its fraction while the string contributes an integer.
            r.d = left.d + DoubleToInt32Trunc(d);
        } else {
            const int64_t n = ConvertStringToInt64(StrText(right.s), true, &failed);
            if (left.t == E_I) {
                r.t = E_I;
                r.i = Wrap32(int64_t(uint32_t(left.i) + uint32_t(n)));
            } else {
                r.t = E_L;
                r.l = int64_t(uint64_t(left.l) + uint64_t(n));
            }
        }
    } else if (op == Arith::Mul && (left.t == E_D || left.t == E_I) && right.t == E_S) {
        const int64_t count = left.t == E_D ? Sat64(left.d) : left.i;
        std::string text;
        // This return comes before any record is made for the result, so a refused repeat leaves
        // nothing to release.
        if (!Repeat(e, StrText(right.s), count, text)) return sp;
        r.t = E_S;
        r.s = VMNewString(text.c_str());
    } else {
        VMError(e, "%s", h.pairError);
        return sp;
    }
    return Finish(e, sp, left, right, r);
}

enum class Bit { And, Or, Xor };

// Strings are read as doubles first, so "6" And an int 3 gives the double 2. The order of the
// branches matters: two typed bools are combined logically and stay a bool, then bool with double
// is handled, and then plain numbers. A bool with an int or a long, or a bool with a double under
// Xor, is a pair error.
uint8_t* Bitwise(Bit op, const Handler& h, uint32_t word, uint8_t* sp, VMExec* e) {
    Opnd left, right;
    if (!ReadOperands(e, h, word, sp, true, false, left, right)) return sp;
    Result r;
    const Eff a = left.t, b = right.t;
    auto combine = [&](int64_t x, int64_t y) -> int64_t {
        return op == Bit::And ? (x & y) : op == Bit::Or ? (x | y) : (x ^ y);
    };
    if (a == E_B && b == E_B) {
        r.t = E_B;
        const bool x = left.i != 0, y = right.i != 0;
        r.i = op == Bit::And ? (x && y) : op == Bit::Or ? (x || y) : (x != y);
    } else if (op != Bit::Xor && ((a == E_D && b == E_B) || (a == E_B && b == E_D))) {
        auto boolValue = [&](const Opnd& o) -> int64_t {
            // Or counts a bool as 1 just when the stored int is exactly 1, while And uses the
            // stored int as it is. A stored 2 gives 0 under Or but keeps its bit pattern under
            // And.
            if (op == Bit::Or) return o.i == 1 ? 1 : 0;
            return o.i;
        };
        const int64_t x = a == E_B ? boolValue(left) : Sat64(left.d);
        const int64_t y = b == E_B ? boolValue(right) : Sat64(right.d);
        r.t = E_D;
        r.d = double(combine(x, y));
    } else if (IsNum(a) && IsNum(b)) {
        const int64_t v = combine(AsLong(left), AsLong(right));
        // A long wins over a double here, the reverse of Wider: a double 5.0 Or a long 2 gives the
        // long 7. A double with an int gives a double: 6.7 And 3 is 6 & 3, stored as 2.0.
        if (a == E_L || b == E_L) {
            r.t = E_L;
            r.l = v;
        } else if (a == E_D || b == E_D) {
            r.t = E_D;
            r.d = double(v);
        } else {
            r.t = E_I;
            r.i = Wrap32(v);
        }
    } else {
        VMError(e, "%s", h.pairError);
        return sp;
    }
    return Finish(e, sp, left, right, r);
}

// The width of the shift and the type of the result are chosen separately. Two ints shift in 32
// bits, and so does an int shifted right by a double, although that result is a double. Everything
// else shifts in 64 bits, so an int 1 shifted left by 40.0 gives 1099511627776.0.
uint8_t* Shift(bool leftShift, const Handler& h, uint32_t word, uint8_t* sp, VMExec* e) {
    Opnd left, right;
    if (!ReadOperands(e, h, word, sp, true, false, left, right)) return sp;
    if (!IsNum(left.t) || !IsNum(right.t)) {
        VMError(e, "%s", h.pairError);
        return sp;
    }
    // The count is cut again below to 5 or 6 bits, which keeps the C++ shift defined: a count of
    // 33 shifts a 32-bit value by 1. A negative count wraps the same way, so -1 shifts by 31 or
    // 63.
    const int64_t count = right.t == E_D ? Sat64(right.d) : (AsLong(right) & 0xFF);
    // Bit 15 of the instruction word asks a right shift to clear the sign bit of its result. A
    // left shift ignores it.
    const bool clearSign = !leftShift && (word & 0x8000u);
    Result r;
    r.t = Wider(left.t, right.t);
    if (r.t == E_I || (left.t == E_I && right.t == E_D && !leftShift)) {
        // Shifts in 32 bits.
        const int c = int(count & 31);
        uint32_t v;
        if (leftShift)
            v = uint32_t(left.i) << c;
        else
            v = uint32_t(left.i >> c);
        if (clearSign) v &= 0x7FFFFFFFu;
        if (r.t == E_I)
            r.i = int32_t(v);
        else
            r.d = double(v);  // read as unsigned
    } else {
        const int c = int(count & 63);
        const int64_t x = AsLong(left);
        uint64_t v = leftShift ? uint64_t(x) << c : uint64_t(x >> c);
        if (clearSign) v &= 0x7FFFFFFFFFFFFFFFull;
        // As a double, a left shift is read as signed and a right shift as unsigned.
        if (r.t == E_L)
            r.l = int64_t(v);
        else
            r.d = leftShift ? double(int64_t(v)) : double(v);
    }
    return Finish(e, sp, left, right, r);
}

const Handler kAdd{"DoAdd", Style::Numbered, "DoAdd :: Execution Error"};
const Handler kSub{"DoSub", Style::Numbered, "DoSub:: Execution Error"};
const Handler kMul{"DoMul", Style::Bare, "DoMul :: Execution Error"};
const Handler kDiv{"DoDiv", Style::Numbered, "DoDiv :: Execution Error"};
const Handler kRem{"DoRem", Style::Numbered, "DoRem :: Execution Error"};
const Handler kMod{"DoMod", Style::Numbered, "DoMod :: Execution Error"};
const Handler kAnd{"DoAnd", Style::Numbered, "DoAnd :: Execution Error"};
const Handler kOr{"DoOr", Style::Numbered, "DoOr :: Execution Error"};
const Handler kXor{"DoXor", Style::Numbered, "DoXor :: Execution Error"};
const Handler kShl{"DoShl", Style::ShlTop, "DoShl :: Execution Error"};
const Handler kShr{"DoShr", Style::Numbered, "DoShr :: Execution Error"};

}  // namespace

// The handlers down to DoShr add nothing but the choice of operation and error texts. They return
// the new stack pointer: the slot of the result on success, or the unchanged `sp` when the
// operands were refused.
VM_HANDLER(DoAdd) { return (void)operand, Arithmetic(Arith::Add, kAdd, word, sp, exec); }
VM_HANDLER(DoSub) { return (void)operand, Arithmetic(Arith::Sub, kSub, word, sp, exec); }
VM_HANDLER(DoMul) { return (void)operand, Arithmetic(Arith::Mul, kMul, word, sp, exec); }
VM_HANDLER(DoDiv) { return (void)operand, Arithmetic(Arith::Div, kDiv, word, sp, exec); }
VM_HANDLER(DoMod) { return (void)operand, Arithmetic(Arith::Mod, kMod, word, sp, exec); }
VM_HANDLER(DoAnd) { return (void)operand, Bitwise(Bit::And, kAnd, word, sp, exec); }
VM_HANDLER(DoOr) { return (void)operand, Bitwise(Bit::Or, kOr, word, sp, exec); }
VM_HANDLER(DoXor) { return (void)operand, Bitwise(Bit::Xor, kXor, word, sp, exec); }
VM_HANDLER(DoShl) { return (void)operand, Shift(true, kShl, word, sp, exec); }
VM_HANDLER(DoShr) { return (void)operand, Shift(false, kShr, word, sp, exec); }

VM_HANDLER(DoRem) {
    (void)operand;
    // Doubles give the integer quotient of their truncations, as a double.
    Opnd right = Read(sp, VMType1(word), false, false);
    // Kinds are not checked yet. Reading has no side effect, so when the test below fails
    // Arithmetic can read the same operands again and do the checking and reporting.
    Opnd left = Read(sp + right.size, VMType2(word), false, false);
    // Takes pairs of numbers with at least one double. Two integers, strings and malformed
    // variables go on to Arithmetic.
    if ((left.t == E_D || right.t == E_D) && IsNum(left.t) && IsNum(right.t)) {
        const int64_t a = AsLong(left), b = AsLong(right);
        Result r;
        r.t = E_D;
        if (b == 0) {
            VMError(exec, "DoRem :: Divide by zero");
            r.d = 0;
        } else {
            // 7.9 and 2.0 are cut to 7 and 2 and give 3.0. A divisor of -1 is answered by negation
            // on unsigned values, because the smallest int64_t divided by -1 would overflow.
            r.d = double(b == -1 ? int64_t(0 - uint64_t(a)) : a / b);
        }
        return Finish(exec, sp, left, right, r);
    }
    return Arithmetic(Arith::Rem, kRem, word, sp, exec);
}

// ---- unary operations ----------------------------------------------------------------------------

VM_HANDLER(DoNeg) {
    (void)operand;
    // The result has the same size as the operand, so it is written back in place and `sp` is
    // returned in all cases. After an error the operand is still there untouched.
    const int type = VMType1(word);
    switch (type) {
        case VMT_DOUBLE:
            VMStore<double>(sp, -VMLoad<double>(sp));
            return sp;
        case VMT_FLOAT:
            VMStore<float>(sp, -VMLoad<float>(sp));
            return sp;
        case VMT_INT:
        case VMT_BOOL:
            // Negating through unsigned keeps the smallest value defined: -2147483648 stays
            // -2147483648. The 64-bit cases below do the same.
            VMStore<int32_t>(sp, int32_t(0u - uint32_t(VMLoad<int32_t>(sp))));
            return sp;
        case VMT_LONG:
            VMStore<int64_t>(sp, int64_t(0 - uint64_t(VMLoad<int64_t>(sp))));
            return sp;
        case VMT_VARIABLE:
            break;
        // A typed string is refused here, whereas a string variable further down is negated if its
        // text converts to a number.
        default:
            VMError(exec, "DoNeg :: Execution Engine - Cannot operate on string type");
            return sp;
    }
    RValue v = VMLoadValue(sp);
    switch (KIND_OF(&v)) {
        case KIND_NUMBER:
        case KIND_BOOL:
            v.val = -v.val;
            break;
        case KIND_INT32:
            v.v32 = int32_t(0u - uint32_t(v.v32));
            break;
        case KIND_INT64:
            v.v64 = int64_t(0 - uint64_t(v.v64));
            break;
        case KIND_STRING: {
            bool failed = false;
            const double d = ConvertStringToDouble(RValueStringText(&v), true, &failed);
            if (failed) {
                VMError(exec, "DoNeg :: Execution Engine - Cannot operate on string type");
                return sp;
            }
            // The text has to be converted before this, since it belongs to the string being given
            // up. Doing it after the failure check also leaves the variable intact when the text
            // is no number.
            FREE_RValue(&v);
            v.val = -d;
            v.kind = KIND_NUMBER;
            break;
        }
        case KIND_ARRAY:
            VMError(exec, "DoNeg :1: illegal array use");
            return sp;
        case KIND_PTR:
            VMError(exec, "DoNeg :1: illegal pointer use");
            return sp;
        case KIND_UNDEFINED:
            VMError(exec, "DoNeg :1: undefined value");
            return sp;
        case KIND_REF:
            VMError(exec, "DoNeg :1: illegal reference use");
            return sp;
        default:
            VMError(exec, "DoNeg :1: Malformed variable");
            return sp;
    }
    VMPutValue(exec, sp, v);
    return sp;
}

VM_HANDLER(DoNot) {
    (void)operand;
    switch (VMType1(word)) {
        case VMT_DOUBLE:
            // The complement is taken on the integer part: 5.7 is cut to 5, ~5 is -6, and -6.0 is
            // stored. Sat64 keeps NaN and huge values defined; a float goes through the 32-bit
            // range instead.
            VMStore<double>(sp, double(~Sat64(VMLoad<double>(sp))));
            return sp;
        case VMT_FLOAT:
            VMStore<float>(sp, float(~Sat32(VMLoad<float>(sp))));
            return sp;
        case VMT_INT:
            VMStore<int32_t>(sp, ~VMLoad<int32_t>(sp));
            return sp;
        case VMT_LONG:
            VMStore<int64_t>(sp, ~VMLoad<int64_t>(sp));
            return sp;
        case VMT_BOOL:
            // A typed bool gets a logical not, any nonzero value becoming 0, while the other typed
            // operands get a bitwise complement.
            VMStore<int32_t>(sp, VMLoad<int32_t>(sp) == 0 ? 1 : 0);
            return sp;
        case VMT_VARIABLE:
            break;
        default:
            VMError(exec, "DoNot :: Execution Engine - Cannot operate on string type");
            return sp;
    }
    RValue v = VMLoadValue(sp);
    switch (KIND_OF(&v)) {
        case KIND_NUMBER:
        // A bool variable takes the numeric path, unlike a typed bool: 1 becomes ~1, stored as -2
        // with the kind changed to number.
        case KIND_BOOL:
            v.val = double(~Sat64(v.val));
            v.kind = KIND_NUMBER;
            break;
        case KIND_INT32:
            v.v32 = ~v.v32;
            break;
        case KIND_INT64:
            v.v64 = ~v.v64;
            break;
        case KIND_STRING: {
            bool failed = false;
            const double d = ConvertStringToDouble(RValueStringText(&v), true, &failed);
            if (failed) {
                VMError(exec, "DoNot :: Execution Engine - Cannot operate on string type");
                return sp;
            }
            FREE_RValue(&v);
            v.val = double(~Sat64(d));
            v.kind = KIND_NUMBER;
            break;
        }
        case KIND_ARRAY:
            VMError(exec, "DoNot :: illegal array use");
            return sp;
        default:
            VMError(exec, "DoNot :: Malformed variable");
            return sp;
    }
    VMPutValue(exec, sp, v);
    return sp;
}

// ---- comparison -----------------------------------------------------------------------------------

namespace {

// Turns a difference `t` = left - right into the answer for a comparison: 1 is less, 2 less or
// equal, 3 equal, 4 not equal, 5 greater or equal, 6 greater. Differences within `eps` count as
// equal: with an `eps` of 0.01, a `t` of -0.005 makes 2, 3 and 5 true and 1, 4 and 6 false. Any
// other kind is false.
bool Ordered(int kind, double t, double eps) {
    switch (kind) {
        case 1:
            return t < -eps;
        case 2:
            return t <= eps;
        case 3:
            return t >= -eps && t <= eps;
        case 4:
            return !(t >= -eps && t <= eps);
        case 5:
            return t >= -eps;
        case 6:
            return t > eps;
        default:
            return false;
    }
}

bool CompareDoubles(int kind, double a, double b) {
    double t;
    // Subtracting two infinities of the same sign gives NaN, which would make them unequal, so
    // they are given a difference of 0. Infinities of opposite sign subtract normally.
    if (std::isinf(a) && std::isinf(b) && std::signbit(a) == std::signbit(b))
        t = 0;
    else
        t = a - b;
    // With a NaN operand just "not equal" holds; even a NaN compared with itself is not equal.
    if (std::isnan(t)) return kind == 4;
    return Ordered(kind, t, g_KTLMathEpsilon);
}

bool CompareLongs(int kind, int64_t a, int64_t b) {
    // The difference as the tolerance sees it: a script may widen the
    // tolerance past 1, and then integers that close count as equal. Taken
    // in 128 bits so that the extremes cannot wrap round.
    const double t = double(static_cast<__int128>(a) - static_cast<__int128>(b));
    return Ordered(kind, t, g_KTLMathEpsilon);
}

bool CompareNumbers(int kind, const Opnd& a, const Opnd& b) {
    // One floating operand moves the whole comparison to doubles. Ints, longs and typed bools are
    // compared as 64-bit integers, so large longs keep their low bits in the subtraction.
    if (a.t == E_D || b.t == E_D || a.t == E_F || b.t == E_F) return CompareDoubles(kind, AsDouble(a), AsDouble(b));
    return CompareLongs(kind, AsLong(a), AsLong(b));
}

bool IsNumberOperand(Eff t) { return t == E_D || t == E_I || t == E_L || t == E_B; }

// A number against a string (`numberLeft`: the number is the left operand).
bool NumberAgainstString(VMExec* e, int kind, const Opnd& num, const Opnd& str, bool numberLeft) {
    (void)e;
    bool failed = false;
    Opnd parsed;
    const bool integer = num.t == E_I || num.t == E_L;
    const bool ordering = kind != 3 && kind != 4;
    // The string is parsed to match the number: against an integer it is read as int64, so large
    // values are not rounded by a double on the way.
    if (integer) {
        parsed.t = E_L;
        parsed.l = ConvertStringToInt64(StrText(str.s), false, &failed);
    } else {
        parsed.t = E_D;
        parsed.d = ConvertStringToDouble(StrText(str.s), false, &failed);
    }
    if (failed) {
        // A string that is no number is simply unequal, without a report. An ordering has no such
        // answer, so it reports the text and then compares against 0.
        if (!ordering) return kind == 4;
        if (integer)
            ZVError("unable to convert string \"%s\" to int64", ConversionEcho(StrText(str.s)).c_str());
        else
            ZVError("unable to convert string \"%s\" to float", ConversionEcho(StrText(str.s)).c_str());
        parsed.d = 0;
        parsed.l = 0;
    }
    Opnd n = num;
    if (n.t == E_F) {
        n.t = E_D;
        n.d = n.f;
    }
    // The operands go back in their stack order, because the sign of left - right decides the
    // ordering. Swapping them would turn less into greater.
    return numberLeft ? CompareNumbers(kind, n, parsed) : CompareNumbers(kind, parsed, n);
}

bool BoolAgainstString(int kind, const Opnd& b, const Opnd& s, bool boolLeft) {
    const char* text = StrText(s.s);
    double d;
    // -1 marks a text that is neither a number nor true or false. Numbers are tried first: "0.7"
    // counts as true and "0.5" as false; the two words match in any case.
    int truth = -1;
    if (tryParseDouble(text, d))
        truth = d > 0.5 ? 1 : 0;
    else if (strcasecmp(text, "true") == 0)
        truth = 1;
    else if (strcasecmp(text, "false") == 0)
        truth = 0;
    // As in NumberAgainstString, equality answers quietly for a text without a truth value, while
    // an ordering reports it and goes on with false.
    if (truth < 0) {
        if (kind == 3) return false;
        if (kind == 4) return true;
        ZVError("unable to convert string \"%s\" to bool", ConversionEcho(text).c_str());
        truth = 0;
    }
    Opnd x, y;
    x.t = y.t = E_L;
    x.l = b.i != 0 ? 1 : 0;
    y.l = truth;
    return boolLeft ? CompareLongs(kind, x.l, y.l) : CompareLongs(kind, y.l, x.l);
}

}  // namespace

VM_HANDLER(DoSet) {
    (void)operand;
    // The comparison is held in bits 8 to 11 of the instruction word, numbered as in Ordered.
    const int kind = int((word >> 8) & 0xF);
    // Refs are read as ints and structs as addresses here, so both can be compared. Null is still
    // E_BAD and is reported below as malformed.
    Opnd right = Read(sp, VMType1(word), true, true);
    Opnd left = Read(sp + right.size, VMType2(word), true, true);
    if (right.t == E_BAD) {
        VMError(exec, "DoSet :1: Malformed variable");
        return sp;
    }
    if (left.t == E_BAD) {
        VMError(exec, "DoSet :2: Malformed variable");
        return sp;
    }
    // An array may be tested for equality or inequality against another array or an undefined
    // value, and nothing else. The message names operand 1 if the top is an array, even when both
    // are.
    if ((left.t == E_A || right.t == E_A)) {
        const bool otherFits = (left.t == E_A || left.t == E_U) && (right.t == E_A || right.t == E_U);
        if ((kind != 3 && kind != 4) || !otherFits) {
            VMError(exec, "DoSet :%d: illegal array use", right.t == E_A ? 1 : 2);
            return sp;
        }
    }
    bool result;
    const Eff a = left.t, b = right.t;
    // The order of these tests matters: a typed bool also passes IsNumberOperand, so bool against
    // string has to be caught before the general number against string case.
    if (IsNumberOperand(a) && IsNumberOperand(b)) {
        result = CompareNumbers(kind, left, right);
    } else if (a == E_B && b == E_S) {
        result = BoolAgainstString(kind, left, right, true);
    } else if (a == E_S && b == E_B) {
        result = BoolAgainstString(kind, right, left, false);
    } else if ((IsNumberOperand(a) || a == E_F) && b == E_S) {
        result = NumberAgainstString(exec, kind, left, right, true);
    } else if (a == E_S && (IsNumberOperand(b) || b == E_F)) {
        result = NumberAgainstString(exec, kind, right, left, false);
    } else if (a == E_S && b == E_S) {
        if (kind == 3 || kind == 4) {
            bool equal;
            // The same record is equal to itself without looking at the text, and differing
            // lengths rule equality out before the text is compared.
            if (left.s == right.s)
                equal = true;
            else if (!left.s || !right.s || left.s->size() != right.s->size())
                equal = false;
            else
                equal = std::strcmp(StrText(left.s), StrText(right.s)) == 0;
            result = kind == 3 ? equal : !equal;
        } else {
            const int c = std::strcmp(StrText(left.s), StrText(right.s));
            // Text order is by byte value, as strcmp gives it. The tolerance is 0, so the script's
            // own tolerance has no say in string order.
            result = Ordered(kind, double(c), 0.0);
        }
    } else if ((a == E_P || a == E_A) && (b == E_P || b == E_A)) {
        const uint64_t x = left.p, y = right.p;
        // Arrays and pointers compare by address, not by content. The sign is worked out by
        // comparison because the difference of two unsigned 64-bit addresses could wrap.
        result = Ordered(kind, x < y ? -1.0 : x > y ? 1.0 : 0.0, 0.0);
    } else if (a == E_U && b == E_U) {
        result = kind == 3 || kind == 2 || kind == 5;
    } else {
        // Operands of types that do not match, such as a number and an undefined value, are
        // unequal, and no ordering holds between them.
        result = kind == 4;
    }
    Release(left);
    Release(right);
    // The answer is a 4-byte bool whatever the operands were, laid against the end of their space.
    // For two variables that is sp + 32 - 4.
    uint8_t* slot = sp + right.size + left.size - 4;
    VMPut<int32_t>(exec, slot, result ? 1 : 0);
    return slot;
}

// ---- conversion -------------------------------------------------------------------------------------

namespace {

// The single-precision value nearest to the source. A 64-bit integer goes
// straight to float: by way of the double it would round twice and could
// land one step off.
float NearestFloat(const Opnd& src, double asDouble) {
    switch (src.t) {
        case E_L:
            return float(src.l);
        case E_P:
            return float(src.p);
        default:
            return float(asDouble);
    }
}

// The format must take exactly one double. With "%g" the text has six significant digits, so
// 1234567.0 prints as 1.23457e+06 and fits the buffer easily.
std::string Format(const char* format, double d) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, d);
    return buffer;
}

}  // namespace

// Runs in three stages: read and check the source, compute the value for the target type into one
// of the locals, then release the source and write the slot. The error returns all lie before the
// release, so the source is still whole on the stack when one is taken.
VM_HANDLER(DoConv) {
    (void)operand;
    const int from = VMType1(word);
    const int to = VMType2(word);
    Opnd src = Read(sp, from, true, true, true);
    if (from == VMT_VARIABLE) {
        switch (src.t) {
            case E_A:
                VMError(exec, "DoConv :1: illegal array use");
                return sp;
            case E_U:
                // Undefined and null, which Read folds together here, may be converted to a bool
                // and to nothing else.
                if (to != VMT_BOOL) {
                    VMError(exec, "DoConv :1: illegal undefined/null use");
                    return sp;
                }
                break;
            case E_BAD:
                if (src.kind == KIND_UNSET)
                    VMError(exec, "DoConv :1: Could not find variable");
                else
                    VMError(exec, "DoConv :1: Malformed variable");
                return sp;
            default:
                break;
        }
    }
    const int targetSize = to == VMT_VARIABLE ? 16 : (to == VMT_DOUBLE || to == VMT_LONG || to == VMT_STRING) ? 8 : 4;
    // Converting a variable to a variable is refused. Later code relies on this: a string source
    // with a variable target must be a typed string, whose reference can be moved.
    if (to > VMT_STRING || (from == VMT_VARIABLE && to == VMT_VARIABLE)) {
        VMError(exec, "DoConv :: Execution Error");
        return sp;
    }
    // Which source form: a variable of string kind and the rest resolve like typed values.
    const bool varString = from == VMT_VARIABLE && src.t == E_S;
    double d = 0;
    float f = 0;
    int32_t i = 0;
    int64_t l = 0;
    RefString* s = nullptr;
    RValue v;
    SET_UNDEFINED(&v);
    bool failed = false;
    switch (to) {
        case VMT_DOUBLE:
        case VMT_FLOAT: {
            switch (src.t) {
                case E_D:
                    d = src.d;
                    break;
                case E_F:
                    // A float turned into a double loses its fraction, so 2.75 becomes 2.0. With a
                    // float as the target the value is kept.
                    d = to == VMT_DOUBLE ? std::trunc(double(src.f)) : double(src.f);
                    break;
                case E_I:
                    d = src.i;
                    break;
                case E_L:
                    d = double(src.l);
                    break;
                case E_B:
                    d = src.i ? 1.0 : 0.0;
                    break;
                case E_S:
                    d = ConvertStringToDouble(StrText(src.s), true, &failed);
                    break;
                case E_P:
                    d = double(src.p);
                    break;
                default:
                    VMError(exec, "DoConv :: Execution Error");
                    return sp;
            }
            f = NearestFloat(src, d);
            break;
        }
        case VMT_INT:
        case VMT_LONG: {
            switch (src.t) {
                case E_D:
                    // A double goes straight to the target's range, so 4294967297.0 to int gives
                    // 2147483647. A long source is wrapped instead by the Wrap32 below: 4294967297
                    // gives 1.
                    l = to == VMT_INT ? Sat32(src.d) : Sat64(src.d);
                    break;
                case E_F:
                    l = to == VMT_INT ? Sat32(src.f) : Sat64(src.f);
                    break;
                case E_I:
                    l = src.i;
                    break;
                case E_L:
                    l = src.l;
                    break;
                case E_B:
                    l = src.i != 0 ? 1 : 0;
                    break;
                case E_S:
                    l = ConvertStringToInt64(StrText(src.s), true, &failed);
                    break;
                case E_P:
                    if (to == VMT_LONG && from != VMT_VARIABLE) {
                        VMError(exec, "DoConv :: Execution Error");
                        return sp;
                    }
                    l = int64_t(src.p);
                    break;
                default:
                    VMError(exec, "DoConv :: Execution Error");
                    return sp;
            }
            i = Wrap32(l);
            break;
        }
        case VMT_BOOL: {
            switch (src.t) {
                case E_D:
                    // Doubles and floats need more than 0.5 to be true, so 0.5 and all negative
                    // values are false. Integers below are true when positive, so -3 is false too.
                    i = src.d > 0.5;
                    break;
                case E_F:
                    i = src.f > 0.5f;
                    break;
                case E_I:
                    i = from == VMT_BOOL ? src.i != 0 : src.i > 0;
                    break;
                case E_L:
                    i = src.l > 0;
                    break;
                case E_B:
                    i = src.i != 0;
                    break;
                case E_S:
                    if (varString)
                        i = std::strcmp(StrText(src.s), "true") == 0;
                    else
                        i = ConvertStringToBool(StrText(src.s), true, &failed);
                    break;
                case E_P:
                    i = src.p != 0;
                    break;
                case E_U:
                    i = src.v.v64 != 0;
                    break;
                default:
                    VMError(exec, "DoConv :: Execution Error");
                    return sp;
            }
            break;
        }
        case VMT_VARIABLE: {
            switch (src.t) {
                case E_D:
                    v.val = src.d;
                    v.kind = KIND_NUMBER;
                    break;
                case E_F:
                    v.val = src.f;
                    v.kind = KIND_NUMBER;
                    break;
                case E_I:
                    // An int becomes a number variable; a double holds any 32-bit value exactly. A
                    // long keeps its own kind below, because a double could not hold all of its
                    // values.
                    v.val = src.i;
                    v.kind = from == VMT_BOOL ? KIND_BOOL : KIND_NUMBER;
                    break;
                case E_B:
                    v.val = src.i ? 1.0 : 0.0;
                    v.kind = KIND_BOOL;
                    break;
                case E_L:
                    v.v64 = src.l;
                    v.kind = KIND_INT64;
                    break;
                case E_S:
                    v.pRefString = src.s;  // the reference moves into the variable
                    v.kind = KIND_STRING;
                    break;
                case E_P:
                    v.v64 = int64_t(src.p);
                    v.kind = KIND_INT64;
                    break;
                default:
                    VMError(exec, "DoConv :: Execution Error");
                    return sp;
            }
            break;
        }
        case VMT_STRING: {
            std::string text;
            if (varString) {
                // A string variable may have no record; it reads as the
                // empty string, which gets a record of its own below.
                if (src.s) {
                    // The new slot needs a reference of its own, because the variable's reference
                    // is given up by Release further down. Without this the record could be gone
                    // before it is written to the slot.
                    src.s->inc();
                    s = src.s;
                }
            } else if (from == VMT_VARIABLE && src.t != E_P) {
                ValueTextBuffer buffer;
                buffer.Append(&src.v);
                text = buffer.Text();
            } else {
                switch (src.t) {
                    case E_D:
                        text = Format("%g", src.d);
                        break;
                    case E_F:
                        text = Format("%g", double(src.f));
                        break;
                    case E_I:
                        if (from == VMT_BOOL) {
                            text = src.i ? "true" : "false";
                        } else {
                            char b[32];
                            std::snprintf(b, sizeof b, "%d", src.i);
                            text = b;
                        }
                        break;
                    case E_B:
                        text = src.i ? "true" : "false";
                        break;
                    case E_L:
                    case E_P: {
                        char b[32];
                        std::snprintf(b, sizeof b, "%lld",
                                      static_cast<long long>(src.t == E_L ? src.l : int64_t(src.p)));
                        text = b;
                        break;
                    }
                    case E_S:
                        s = src.s;  // the same record stays
                        break;
                    default:
                        VMError(exec, "DoConv :: Execution Error");
                        return sp;
                }
            }
            // Covers the formatted texts and a string source without a record. A record already
            // taken over or shared above is kept.
            if (!s) s = VMNewString(text.c_str());
            break;
        }
        default:
            break;
    }
    (void)failed;
    // The source gives up what it held, unless it moved into the target.
    const bool moved = (to == VMT_VARIABLE && src.t == E_S) || (to == VMT_STRING && src.t == E_S && !varString);
    if (!moved) Release(src);
    // The end of the operand stays fixed and the slot is measured back from it. A variable to an
    // int gives sp + 12; an int to a variable gives sp - 12, so the stack grows by 12 bytes.
    uint8_t* slot = sp + src.size - targetSize;
    switch (to) {
        case VMT_DOUBLE:
            VMPut<double>(exec, slot, d);
            break;
        case VMT_FLOAT:
            VMPut<float>(exec, slot, f);
            break;
        case VMT_INT:
        case VMT_BOOL:
            VMPut<int32_t>(exec, slot, i);
            break;
        case VMT_LONG:
            VMPut<int64_t>(exec, slot, l);
            break;
        case VMT_STRING:
            VMPutString(exec, slot, s);
            break;
        case VMT_VARIABLE:
            VMPutValue(exec, slot, v);
            break;
        default:
            break;
    }
    return slot;
}

VM_HANDLER(DoConvIntToVariable) {
    (void)word;
    (void)operand;
    // Loaded before the slot is written, because the 16 bytes of the variable cover the 4 bytes of
    // the int.
    const int32_t i = VMLoad<int32_t>(sp);
    // The same place DoConv computes for an int source and a variable target: 4 - 16 is -12. An
    // int owns nothing, so there is nothing to release.
    uint8_t* slot = sp - 12;
    RValue v;
    v.val = double(i);
    v.flags = 0;
    v.kind = KIND_NUMBER;
    VMPutValue(exec, slot, v);
    return slot;
}

// Arithmetic, bitwise and unary instructions: results, result types and
// places, and the error texts, one table per handler.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

#include "tests/runtime/core/vm/OpcodeHarness.h"

namespace {

// One row of a two-operand table. left is pushed first and lies below, right lies on top. The
// handlers' texts count from the top, so ":1:" blames right and ":2:" blames left.
struct BinaryCase {
    const char* what;
    Val left;
    Val right;
    // Its type is also the result type the harness is asked for, so I(42) and L(42) demand
    // different outcomes from an otherwise equal row.
    Val expected;
    // Empty means the instruction must succeed.
    std::string error = "";
    // Goes into the instruction word beside the types. The shift-right rows pass 0x8000 here to
    // have the sign cleared.
    int immediate = 0;
};

// All rows of a table share one harness, so a row that ends in an error must leave it usable for
// the rows that follow.
void RunBinary(int op, const std::vector<BinaryCase>& cases) {
    OpcodeHarness h;
    for (const BinaryCase& c : cases) {
        // The top operand's type comes first in the word, the lower one's second. For the row
        // I(1), L(3) the word names long and then int, although the int is pushed first.
        const uint32_t word = W(op, c.right.type, c.left.type, c.immediate);
        ExpectOutcome(h.Run(word, {c.left, c.right}, c.expected.type), c.error, c.expected, c.what);
    }
}

// Fills the expected column of rows that end in an error text.
const Val kNone = D(0);
// Only the kind matters here: each row that uses it expects an error chosen by that kind.
RValue g_array = Kind(KIND_ARRAY);

}  // namespace

TEST(VMArithmetic, Add) {
    // Mixed operands widen: int with long gives long, long with double gives double. Integer
    // overflow wraps. A string on top of a number is parsed as a whole number, so 2.0 + "3.9" adds
    // 3 and gives 5.0, while a string below a number is an error. Two typed bools are refused, yet
    // a bool held in a variable counts as 1.
    RunBinary(VMO_ADD, {
                           {"double + int", D(1.5), I(2), D(3.5)},
                           {"int + int wraps", I(INT32_MAX), I(1), I(INT32_MIN)},
                           {"int + long", I(2), L(int64_t(1) << 40), L((int64_t(1) << 40) + 2)},
                           {"long + double", L(3), D(0.5), D(3.5)},
                           {"long + long wraps", L(INT64_MAX), L(1), L(INT64_MIN)},
                           {"string + string", S("ab"), S("cd"), S("abcd")},
                           {"double + string truncates the parsed text", D(2.0), S("3.9"), D(5.0)},
                           {"int + string", I(2), S("40"), I(42)},
                           {"long + string", L(2), S("40"), L(42)},
                           {"int + bad string", I(7), S("abc"), kNone, "unable to convert string \"abc\" to int64"},
                           {"string + int", S("abc"), I(7), kNone, "DoAdd :: Execution Error"},
                           {"bool + bool", B(1), B(1), kNone, "DoAdd :: Execution Error"},
                           {"float + double", F(1), D(1), kNone, "DoAdd :: Execution Error"},
                           {"variables give a variable", VNum(1), VNum(2), VNum(3)},
                           {"int32 + int64 variables", VInt(3), VLong(4), VLong(7)},
                           {"int32 variables stay int32", VInt(3), VInt(4), VInt(7)},
                           {"a bool variable counts as a number", VBool(1), I(1), VNum(2)},
                           {"string variables concatenate", VStr("x"), VStr("y"), VStr("xy")},
                           {"a typed and a variable string", S("x"), VStr("y"), VStr("xy")},
                           {"array on top", VNum(1), V(g_array), kNone, "DoAdd :1: illegal array use"},
                           {"undefined below", V(Kind(KIND_UNDEFINED)), VNum(1), kNone, "DoAdd :2: undefined value"},
                           {"pointer on top", VNum(1), V(Kind(KIND_PTR)), kNone, "DoAdd :1: illegal pointer use"},
                           {"a vector kind", VNum(1), V(Kind(KIND_VEC3)), kNone, "DoAdd :1: Malformed variable"},
                           {"a ref kind", V(Kind(KIND_REF)), VNum(1), kNone, "DoAdd :2: Malformed variable"},
                           {"null on top", VNum(1), V(Kind(KIND_NULL)), kNone, "DoAdd :1: Malformed variable"},
                       });
}

TEST(VMArithmetic, SubMulDiv) {
    // The top is taken from the one below: 5 - 7.5 is -2.5. Unlike in Add, a string below a number
    // is parsed here, and as a double, which is why the bad string's text speaks of float and not
    // of int64.
    RunBinary(VMO_SUB, {
                           {"below minus top", D(5), D(7.5), D(-2.5)},
                           {"int - int wraps", I(INT32_MIN), I(1), I(INT32_MAX)},
                           {"int - long", I(1), L(3), L(-2)},
                           {"a string is read as a double", VStr("10"), I(4), VNum(6)},
                           {"a bad string", S("x"), D(1), kNone, "unable to convert string \"x\" to float"},
                           {"bools", B(1), B(0), kNone, "DoSub:: Execution Error"},
                           {"array below", V(g_array), D(1), kNone, "DoSub :2: illegal array use"},
                       });
    // With a string on top the lower number is a repeat count, truncated first (2.7 gives 2) and
    // treated as zero when negative. The limit is on the resulting length, not on the count:
    // 0x40000000 repeats of 2 bytes make 2147483648, one more than INT32_MAX, and fail, while 1e18
    // repeats of the empty string succeed. The kind errors of this handler carry neither its name
    // nor an operand number.
    RunBinary(VMO_MUL, {
                           {"doubles", D(1.5), D(4), D(6)},
                           {"int x int wraps", I(0x10000), I(0x10000), I(0)},
                           {"int x long", I(3), L(5), L(15)},
                           {"a string repeated", I(3), S("ab"), S("ababab")},
                           {"a double count truncates", D(2.7), S("ab"), S("abab")},
                           {"no repetitions", I(0), S("ab"), S("")},
                           {"a negative count", I(-1), S("ab"), S("")},
                           {"a huge count of the empty string", D(1e18), S(""), S("")},
                           {"a huge negative count", D(-1e300), S("ab"), S("")},
                           {"a result longer than a string can hold", D(1e12), S("ab"), kNone,
                            "DoMul :: 1000000000000 repeats of 2 bytes are longer than a string can hold"},
                           {"just past the longest string", I(0x40000000), S("ab"), kNone,
                            "DoMul :: 1073741824 repeats of 2 bytes are longer than a string can hold"},
                           {"string on the left", S("ab"), I(3), kNone, "DoMul :: Execution Error"},
                           {"array", VNum(1), V(g_array), kNone, "illegal array use"},
                           {"undefined", V(Kind(KIND_UNDEFINED)), VNum(1), kNone, "undefined value"},
                           {"malformed", VNum(1), V(Kind(KIND_VEC3)), kNone, "Variable is malformed"},
                           {"null", V(Kind(KIND_NULL)), VNum(1), kNone, "Variable is malformed"},
                       });
    // Integer division truncates toward zero, so -7 / 2 is -3. Only integers report a zero
    // divisor; doubles give infinity. The most negative value by -1 has no representable quotient
    // and is undefined in C++, so the handler must treat it apart; the rows pin the wrapped
    // result, the same value again.
    RunBinary(VMO_DIV, {
                           {"ints truncate", I(7), I(2), I(3)},
                           {"a double divides exactly", D(7), I(2), D(3.5)},
                           {"long / int", L(-7), I(2), L(-3)},
                           {"a double by zero is infinite", D(1), D(0), D(INFINITY)},
                           {"the most negative int by -1", I(INT32_MIN), I(-1), I(INT32_MIN)},
                           {"the most negative long by -1", L(INT64_MIN), L(-1), L(INT64_MIN)},
                           {"an int by zero", I(7), I(0), kNone, "DoDiv :: Divide by zero"},
                           {"a long by zero", L(7), I(0), kNone, "DoDiv :: Divide by zero"},
                           {"undefined below", V(Kind(KIND_UNDEFINED)), D(1), kNone, "DoDiv :2: undefined value"},
                       });
}

TEST(VMArithmetic, RemAndMod) {
    // Gives the whole quotient, not the remainder: 7 and 2 give 3. Doubles are truncated before
    // dividing, so 7.9 by 2.0 is 7 / 2, and a divisor of 0.5 becomes 0 and is an error. Values
    // beyond int64 saturate: 1e300 becomes INT64_MAX, which as a double reads 2^63.
    RunBinary(VMO_REM, {
                           {"ints", I(7), I(2), I(3)},
                           {"doubles truncate first", D(7.9), D(2.0), D(3)},
                           {"a long", L(-9), I(2), L(-4)},
                           {"a divisor below one", D(7.5), D(0.5), kNone, "DoRem :: Divide by zero"},
                           {"an int divisor of zero", I(7), I(0), kNone, "DoRem :: Divide by zero"},
                           {"the most negative int by -1", I(INT32_MIN), I(-1), I(INT32_MIN)},
                           {"a huge double saturates", D(1e300), D(1), D(9223372036854775807.0)},
                           {"NaN counts as zero", D(NAN), D(3), D(0)},
                       });
    // This is the remainder, with the sign of the left operand: -7 by 2 leaves -1, and 7 by -4
    // leaves 3. Doubles keep their fraction, so 7.5 by 2 leaves 1.5. A double divisor as small as
    // 1e-11 already counts as zero. The most negative value by -1 must give 0 without running the
    // C++ operator, for which that pair is undefined.
    RunBinary(VMO_MOD, {
                           {"ints take the left sign", I(-7), I(2), I(-1)},
                           {"doubles", D(-7), D(2), D(-1)},
                           {"fractional", D(7.5), D(2), D(1.5)},
                           {"longs", L(7), L(-4), L(3)},
                           {"a tiny double divisor", D(1), D(1e-11), kNone, "DoMod :: Divide by zero"},
                           {"an int divisor of zero", I(1), I(0), kNone, "DoMod :: Divide by zero"},
                           {"the most negative int by -1", I(INT32_MIN), I(-1), I(0)},
                           {"the most negative long by -1", L(INT64_MIN), L(-1), L(0)},
                       });
}

TEST(VMArithmetic, Bitwise) {
    // Doubles are truncated, combined as integers and returned as doubles: 12.7 becomes 12, and 12
    // & 10 is 8. A long on either side makes the result long. A bool goes with a double or another
    // bool but not with an int.
    RunBinary(VMO_AND, {
                           {"ints", I(12), I(10), I(8)},
                           {"a double truncates", D(12.7), I(10), D(8)},
                           {"a long wins over a double", D(12), L(10), L(8)},
                           {"two bools", B(1), B(0), B(0)},
                           {"a bool with a double", D(3), B(1), D(1)},
                           {"an int with a bool", I(3), B(1), kNone, "DoAnd :: Execution Error"},
                           {"a numeric string", S("12"), I(10), D(8)},
                           {"array", V(g_array), I(1), kNone, "DoAnd :2: illegal array use"},
                       });
    // Beside a double, a bool contributes 1 only when its stored value is exactly 1, so 4 | B(2)
    // stays 4 and does not become 6.
    RunBinary(VMO_OR, {
                          {"ints", I(12), I(3), I(15)},
                          {"two bools", B(0), B(1), B(1)},
                          {"a bool of exactly one", D(4), B(1), D(5)},
                          {"a bool of two counts as zero", D(4), B(2), D(4)},
                      });
    // Two bools are compared as truth values: 1 and 2 are both true and give 0, where a plain xor
    // of the stored numbers would give 3. Unlike AND and OR, this handler refuses a bool with a
    // double.
    RunBinary(VMO_XOR, {
                           {"ints", I(12), I(10), I(6)},
                           {"two true bools", B(1), B(2), B(0)},
                           {"a bool with a double", D(1), B(1), kNone, "DoXor :: Execution Error"},
                       });
}

TEST(VMArithmetic, Shifts) {
    // The operand types set the width. Two ints shift in 32 bits, with the count taken modulo 32,
    // so 33 shifts by 1. Once a long is involved the shift has 64 bits and uses the count's low
    // byte: 0x102 shifts by 2. The array texts differ by place, since only the lower operand's
    // carries a number.
    RunBinary(VMO_SHL, {
                           {"ints in 32 bits", I(1), I(31), I(INT32_MIN)},
                           {"32-bit counts wrap", I(1), I(33), I(2)},
                           {"a long count", I(1), L(40), L(int64_t(1) << 40)},
                           {"doubles", D(1), D(3), D(8)},
                           {"only the count's low byte", L(1), I(0x102), L(4)},
                           {"array below", V(g_array), VNum(1), kNone, "DoShl :2: illegal array use"},
                           {"array on top", VNum(1), V(g_array), kNone, "DoShl :: illegal array use"},
                       });
    // For doubles, -8 >> 1 is -4, read as the unsigned 2^64 - 4, which rounds to 2^64 as a double.
    // With 0x8000 the top bit is cleared, leaving 2^63 - 4, which rounds to 2^63. Ints do the same
    // in 32 bits: -4 is 0xFFFFFFFC and becomes 0x7FFFFFFC. An int shifted by a double yields the
    // unsigned 32-bit reading, 4294967292.
    RunBinary(VMO_SHR, {
                           {"doubles read as unsigned", D(-8), D(1), D(18446744073709551616.0)},
                           {"doubles, sign cleared", D(-8), D(1), D(9223372036854775808.0), "", 0x8000},
                           {"ints are arithmetic", I(-8), I(1), I(-4)},
                           {"ints, sign cleared", I(-8), I(1), I(0x7FFFFFFC), "", 0x8000},
                           {"an int by a double is unsigned", I(-8), D(1), D(4294967292.0)},
                           {"longs", L(-16), I(2), L(-4)},
                           {"undefined on top", I(1), V(Kind(KIND_UNDEFINED)), kNone, "DoShr :1: undefined value"},
                           {"null below", V(Kind(KIND_NULL)), I(1), kNone, "DoShr :2: Malformed variable"},
                       });
}

TEST(VMArithmetic, NegAndNot) {
    // A one-operand row, with the same meaning of expected and error as in BinaryCase.
    struct Case {
        const char* what;
        Val operand;
        Val expected;
        std::string error = "";
    };
    // Typed values and variables of a number kind keep their type or kind, even a bool, which
    // becomes -1. A string variable is parsed and turns into a number. Negating INT32_MIN wraps
    // back to itself.
    const Case negations[] = {
        {"double", D(2.5), D(-2.5)},
        {"float", F(1.5f), F(-1.5f)},
        {"the most negative int", I(INT32_MIN), I(INT32_MIN)},
        {"long", L(5), L(-5)},
        {"bool", B(1), B(-1)},
        {"number variable", VNum(3), VNum(-3)},
        {"bool variable keeps its kind", VBool(1), VBool(-1)},
        {"int32 variable", VInt(4), VInt(-4)},
        {"string variable", VStr("2.5"), VNum(-2.5)},
        {"array", V(g_array), kNone, "DoNeg :1: illegal array use"},
        {"pointer", V(Kind(KIND_PTR)), kNone, "DoNeg :1: illegal pointer use"},
        {"undefined", V(Kind(KIND_UNDEFINED)), kNone, "DoNeg :1: undefined value"},
        {"ref", V(Kind(KIND_REF)), kNone, "DoNeg :1: illegal reference use"},
        {"vector", V(Kind(KIND_VEC3)), kNone, "DoNeg :1: Malformed variable"},
    };
    // A typed bool is negated logically, so 7 gives 0. Everything else accepted here is inverted
    // bit by bit after truncation: 5.7 becomes 5, and ~5 is -6. A bool variable falls in the
    // second group, so 1 gives -2 and not 0.
    const Case nots[] = {
        {"bool", B(0), B(1)},
        {"true bool", B(7), B(0)},
        {"int", I(5), I(-6)},
        {"long", L(0), L(-1)},
        {"double", D(5.7), D(-6)},
        {"bool variable", VBool(1), VNum(-2)},
        {"string variable", VStr("3"), VNum(-4)},
        {"array", V(g_array), kNone, "DoNot :: illegal array use"},
        {"undefined", V(Kind(KIND_UNDEFINED)), kNone, "DoNot :: Malformed variable"},
    };
    OpcodeHarness h;
    // One operand means one type in the word; the second type field is left at its default.
    for (const Case& c : negations)
        ExpectOutcome(h.Run(W(VMO_NEG, c.operand.type), {c.operand}, c.expected.type), c.error, c.expected, c.what);
    for (const Case& c : nots)
        ExpectOutcome(h.Run(W(VMO_NOT, c.operand.type), {c.operand}, c.expected.type), c.error, c.expected, c.what);
}

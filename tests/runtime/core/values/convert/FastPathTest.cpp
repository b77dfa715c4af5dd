// The inline number paths of the compiled value class against the general
// paths: every operator over a table of operands must give the same kind and
// the same bits (or the same error) either way. A tag in the kind word's top
// byte keeps a value off the inline paths, which test the kind word exactly,
// while the general paths read the kind through the mask.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "runtime/core/support/Error.h"
#include "runtime/core/values/ZVRValue.h"

namespace {

constexpr uint32_t kOffInlinePath = 0x01000000u;

ZVRValue N(double d) { return ZVRValue(d); }
ZVRValue I32(int32_t i) { return ZVRValue::Int32(i); }
ZVRValue I64(int64_t i) { return ZVRValue::Int64(i); }

ZVRValue Tagged(const ZVRValue& v) {
    ZVRValue t(v);
    t.kind |= kOffInlinePath;
    return t;
}

struct Operand {
    const char* name;
    ZVRValue value;
};

std::vector<Operand> Operands() {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    return {
        {"7", N(7)},
        {"-7", N(-7)},
        {"3", N(3)},
        {"-3", N(-3)},
        {"2.5", N(2.5)},
        {"-6", N(-6)},
        {"0", N(0.0)},
        {"-0", N(-0.0)},
        {"0.3", N(0.3)},
        {"0.30000001", N(0.30000001)},
        {"3.000001", N(3.000001)},
        {"NaN", N(nan)},
        {"inf", N(inf)},
        {"-inf", N(-inf)},
        {"2^53", N(9007199254740992.0)},
        {"2^53-1", N(9007199254740991.0)},
        {"-2^53+1", N(-9007199254740991.0)},
        {"1e300", N(1e300)},
        {"-1", N(-1)},
        {"1", N(1)},
        {"1.00001", N(1.00001)},
        {"1.5", N(1.5)},
        {"-2^63", N(-9223372036854775808.0)},
        {"2^63", N(9223372036854775808.0)},
        {"2^62+2^10", N(4611686018427388928.0)},
        {"-1e19", N(-1e19)},
        {"i32 7", I32(7)},
        {"i32 -3", I32(-3)},
        {"i32 0", I32(0)},
        {"i32 max", I32(2147483647)},
        {"i32 min", I32(-2147483647 - 1)},
        {"i32 -1", I32(-1)},
        {"i32 2", I32(2)},
        {"i64 5", I64(5)},
        {"i64 -9", I64(-9)},
        {"bool 1", ZVRValue::Bool(true)},
    };
}

// The outcome of an operation: the result's masked kind and payload bits, or
// the error it reported.
struct Outcome {
    uint32_t kind = 0;
    int64_t bits = 0;
    std::string error;

    bool operator==(const Outcome& o) const { return kind == o.kind && bits == o.bits && error == o.error; }
};

std::ostream& operator<<(std::ostream& os, const Outcome& o) {
    if (!o.error.empty()) return os << "error \"" << o.error << "\"";
    double d;
    std::memcpy(&d, &o.bits, sizeof d);
    return os << "kind " << o.kind << " bits " << std::hex << o.bits << std::dec << " (" << d << ")";
}

Outcome Apply(const std::function<void(ZVRValue&)>& op, const ZVRValue& start) {
    Outcome out;
    ZVRValue l(start);
    try {
        op(l);
    } catch (const ZVKTLException& e) {
        out.error = e.message();
    }
    out.kind = l.kind & KIND_MASK;
    out.bits = out.kind == KIND_INT32 ? l.v32 : l.v64;
    return out;
}

// An assignment from a two-operand operator that raised an error never
// happened, while the compound operator may have left its operand part-way
// (a bool made a number): after an error only the errors compare.
Outcome ErrorOnly(Outcome o) {
    if (!o.error.empty()) o.kind = 0, o.bits = 0;
    return o;
}

TEST(FastPaths, ArithmeticMatchesTheGeneralPath) {
    using Compound = std::function<void(ZVRValue&, const ZVRValue&)>;
    const std::pair<const char*, Compound> ops[] = {
        {"+=", [](ZVRValue& l, const ZVRValue& r) { l += r; }}, {"-=", [](ZVRValue& l, const ZVRValue& r) { l -= r; }},
        {"*=", [](ZVRValue& l, const ZVRValue& r) { l *= r; }}, {"/=", [](ZVRValue& l, const ZVRValue& r) { l /= r; }},
        {"%=", [](ZVRValue& l, const ZVRValue& r) { l %= r; }}, {"=", [](ZVRValue& l, const ZVRValue& r) { l = r; }},
    };
    const std::vector<Operand> operands = Operands();
    for (const auto& [opName, op] : ops) {
        for (const Operand& l : operands) {
            for (const Operand& r : operands) {
                const ZVRValue right = r.value;
                const ZVRValue taggedRight = Tagged(r.value);
                const Outcome fast = Apply([&, &op = op](ZVRValue& v) { op(v, right); }, l.value);
                const Outcome general = Apply([&, &op = op](ZVRValue& v) { op(v, taggedRight); }, Tagged(l.value));
                EXPECT_EQ(fast, general) << l.name << " " << opName << " " << r.name;
            }
        }
    }
}

TEST(FastPaths, StepsMatchTheGeneralPath) {
    for (const Operand& v : Operands()) {
        EXPECT_EQ(Apply([](ZVRValue& x) { ++x; }, v.value), Apply([](ZVRValue& x) { ++x; }, Tagged(v.value))) << v.name;
        EXPECT_EQ(Apply([](ZVRValue& x) { --x; }, v.value), Apply([](ZVRValue& x) { --x; }, Tagged(v.value))) << v.name;
        // The postfix forms hand back the value before the step and leave
        // the value the prefix form leaves.
        ZVRValue x(v.value);
        const ZVRValue before = x++;
        EXPECT_EQ(std::memcmp(&before, &v.value, sizeof(RValue)), 0) << v.name;
        EXPECT_EQ(Apply([](ZVRValue& y) { y++; }, v.value), Apply([](ZVRValue& y) { ++y; }, Tagged(v.value))) << v.name;
        EXPECT_EQ(Apply([](ZVRValue& y) { y--; }, v.value), Apply([](ZVRValue& y) { --y; }, Tagged(v.value))) << v.name;
    }
}

// The scalar forms the compiled code writes (a constant folded into the
// operator, on either side) against the compound operator's general path
// with the scalar as the temporary the scalar table gives it.
TEST(FastPaths, ScalarFormsMatchTheGeneralPath) {
    const int ints[] = {0, 1, -1, 7, 2147483647};
    const double reals[] = {0.5, -2.0, 0.0};
    for (const Operand& l : Operands()) {
        for (const int n : ints) {
            const std::string pair = std::string(l.name) + " with " + std::to_string(n);
            const ZVRValue i32 = I32(n);
            const ZVRValue real = N(n);
            EXPECT_EQ(Apply([&](ZVRValue& v) { v += n; }, l.value),
                      Apply([&](ZVRValue& v) { v += n; }, Tagged(l.value)))
                << pair;
            EXPECT_EQ(ErrorOnly(Apply([&](ZVRValue& v) { v = v + n; }, l.value)),
                      ErrorOnly(Apply([&](ZVRValue& v) { v += i32; }, Tagged(l.value))))
                << pair;
            EXPECT_EQ(ErrorOnly(Apply([&](ZVRValue& v) { v = v - n; }, l.value)),
                      ErrorOnly(Apply([&](ZVRValue& v) { v -= i32; }, Tagged(l.value))))
                << pair;
            EXPECT_EQ(ErrorOnly(Apply([&](ZVRValue& v) { v = v * n; }, l.value)),
                      ErrorOnly(Apply([&](ZVRValue& v) { v *= i32; }, Tagged(l.value))))
                << pair;
            EXPECT_EQ(ErrorOnly(Apply([&](ZVRValue& v) { v = v % n; }, l.value)),
                      ErrorOnly(Apply([&](ZVRValue& v) { v %= i32; }, Tagged(l.value))))
                << pair;
            // An int on the left is a number.
            EXPECT_EQ(ErrorOnly(Apply([&](ZVRValue& v) { v = n - v; }, l.value)), ErrorOnly(Apply(
                                                                                      [&](ZVRValue& v) {
                                                                                          ZVRValue left = Tagged(real);
                                                                                          left -= v;
                                                                                          v = left;
                                                                                      },
                                                                                      Tagged(l.value))))
                << pair;
        }
        for (const double x : reals) {
            const std::string pair = std::string(l.name) + " with " + std::to_string(x);
            const ZVRValue real = N(x);
            EXPECT_EQ(Apply([&](ZVRValue& v) { v += x; }, l.value),
                      Apply([&](ZVRValue& v) { v += x; }, Tagged(l.value)))
                << pair;
            EXPECT_EQ(ErrorOnly(Apply([&](ZVRValue& v) { v = v * x; }, l.value)),
                      ErrorOnly(Apply([&](ZVRValue& v) { v *= real; }, Tagged(l.value))))
                << pair;
            EXPECT_EQ(ErrorOnly(Apply([&](ZVRValue& v) { v = v / x; }, l.value)),
                      ErrorOnly(Apply([&](ZVRValue& v) { v /= real; }, Tagged(l.value))))
                << pair;
        }
    }
}

// The two-operand operators between two values and an assignment between
// locals give what the compound operator's general path gives.
TEST(FastPaths, TwoOperandFormsMatchTheGeneralPath) {
    using Binary = ZVRValue (*)(const ZVRValue&, const ZVRValue&);
    using Compound = std::function<void(ZVRValue&, const ZVRValue&)>;
    const std::tuple<const char*, Binary, Compound> ops[] = {
        {"+", [](const ZVRValue& a, const ZVRValue& b) { return a + b; },
         [](ZVRValue& l, const ZVRValue& r) { l += r; }},
        {"-", [](const ZVRValue& a, const ZVRValue& b) { return a - b; },
         [](ZVRValue& l, const ZVRValue& r) { l -= r; }},
        {"*", [](const ZVRValue& a, const ZVRValue& b) { return a * b; },
         [](ZVRValue& l, const ZVRValue& r) { l *= r; }},
        {"/", [](const ZVRValue& a, const ZVRValue& b) { return a / b; },
         [](ZVRValue& l, const ZVRValue& r) { l /= r; }},
        {"%", [](const ZVRValue& a, const ZVRValue& b) { return a % b; },
         [](ZVRValue& l, const ZVRValue& r) { l %= r; }},
    };
    const std::vector<Operand> operands = Operands();
    for (const auto& [opName, binary, compound] : ops) {
        for (const Operand& l : operands) {
            for (const Operand& r : operands) {
                const ZVRValue right = r.value;
                const ZVRValue taggedRight = Tagged(r.value);
                const Outcome fast = Apply([&, &binary = binary](ZVRValue& v) { v = binary(v, right); }, l.value);
                const Outcome general =
                    Apply([&, &compound = compound](ZVRValue& v) { compound(v, taggedRight); }, Tagged(l.value));
                EXPECT_EQ(ErrorOnly(fast), ErrorOnly(general)) << l.name << " " << opName << " " << r.name;
            }
        }
    }
}

TEST(FastPaths, ComparisonsMatchTheGeneralComparison) {
    const std::vector<Operand> operands = Operands();
    const double saved = g_KTLMathEpsilon;
    // The inline orderings are written for any tolerance the program can hold:
    // the default, one an operand pair differs by exactly (1 and 1.5), zero,
    // and the negative and NaN ones that nothing should set but a global can hold.
    for (const double epsilon : {1e-05, 0.5, 0.0, 1e-11, -1.0, std::numeric_limits<double>::quiet_NaN()}) {
        g_KTLMathEpsilon = epsilon;
        for (const Operand& l : operands) {
            for (const Operand& r : operands) {
                const ZVRValue& a = l.value;
                const ZVRValue& b = r.value;
                const int eq = ZVCompareOperands(a, b, false);
                const int rel = ZVCompareOperands(a, b, true);
                const std::string pair = std::string(l.name) + " vs " + r.name + " within " + std::to_string(epsilon);
                EXPECT_EQ(a == b, eq == 0) << pair;
                EXPECT_EQ(a != b, eq != 0) << pair;
                EXPECT_EQ(a < b, rel < 0 && rel != -2) << pair;
                EXPECT_EQ(a <= b, rel <= 0 && rel != -2) << pair;
                EXPECT_EQ(a > b, rel > 0) << pair;
                EXPECT_EQ(a >= b, rel >= 0) << pair;
            }
        }
    }
    g_KTLMathEpsilon = saved;
}

TEST(FastPaths, NumberRulesTheInlinePathsKeep) {
    // Within the tolerance two numbers are equal; NaN orders with nothing;
    // two infinities of one sign are equal.
    EXPECT_TRUE(N(0.3) == N(0.30000001));
    EXPECT_FALSE(N(0.3) < N(0.30000001));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(N(nan) < N(1));
    EXPECT_FALSE(N(nan) <= N(1));
    EXPECT_TRUE(N(nan) != N(nan));
    EXPECT_TRUE(N(INFINITY) == N(INFINITY));
    // The remainder keeps the dividend's sign, zero included.
    ZVRValue m = N(-6);
    m %= N(3);
    EXPECT_TRUE(std::signbit(m.val));
    EXPECT_EQ(m.val, 0.0);
    ZVRValue k = N(-7) % 3;
    EXPECT_EQ(k.kind, KIND_NUMBER);
    EXPECT_EQ(k.val, -1.0);
    // Integral dividends past 2^53 are exact; -2^63 by -1 neither traps nor
    // loses the sign of its zero; past 2^63 the remainder is still fmod's.
    const double big = 9007199254740992.0 * 4 + 4;
    EXPECT_EQ((N(big) % 7).val, std::fmod(big, 7.0));
    ZVRValue z = N(-9223372036854775808.0) % N(-1);
    EXPECT_EQ(z.val, 0.0);
    EXPECT_TRUE(std::signbit(z.val));
    EXPECT_EQ((N(1e19) % 7).val, std::fmod(1e19, 7.0));
    // Constant operands, which the compiler may fold, take the paths the
    // same values take at run time: 2^63 is beyond the integer remainder.
    ZVRValue beyond(9223372036854775808.0);
    beyond %= ZVRValue::Int32(7);
    EXPECT_EQ(beyond.val, 1.0);
    ZVRValue lowest(-9223372036854775808.0);
    lowest %= ZVRValue::Int32(7);
    EXPECT_EQ(lowest.val, -1.0);
    EXPECT_EQ((N(-1e19) % -3).val, std::fmod(-1e19, -3.0));
    // A number with an int32 on the right stays a number.
    ZVRValue s = N(1.5) + 2;
    EXPECT_EQ(s.kind, KIND_NUMBER);
    EXPECT_EQ(s.val, 3.5);
}

}  // namespace

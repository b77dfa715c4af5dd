// The random and numeric built-ins: repeatable sequences after seeding, the
// 63-bit draw and the integer draws at the 64-bit limits, the seed lock,
// rounding ties to even, the winners of min and max keeping their kind, and
// the tolerance of roots and inverse sines.
#include <cmath>
#include <cstdint>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "runtime/builtins/values/MathFunctions.h"
#include "runtime/core/support/Random.h"
#include "runtime/core/values/ZVRValue.h"
#include "tests/support/builtins/BuiltinCall.h"
#include "tests/support/builtins/SuppressedCall.h"

namespace {

using namespace builtincall;

// Calls the numeric built-ins through their handlers and compares results, error texts and
// generator state with fixed expectations. The generator, its seed guard and the math tolerance
// are globals shared by all tests, so a test that needs a known sequence seeds first, and TearDown
// puts the guard and the generator back. Exact draws are checked by seeding twice with the same
// number: once to read raw ZVRandom outputs, once to run the built-in on that same sequence.
class MathNumbers : public BuiltinCallTest {
protected:
    void TearDown() override {
        // The seed lock test ends with the guard at 1; left there, the next test's Seed call would
        // raise an error.
        g_randomSeedGuard = 0;
        InitRandom(0);
        BuiltinCallTest::TearDown();
    }
    // Only the number of arguments picks the scheme; the second one is always a plain 0. Use argc
    // 1 or 2, as other values act like 1.
    static void Seed(double s, int argc = 1) {
        std::vector<RValue> args{Num(s)};
        if (argc == 2) args.push_back(Num(0));
        RValue r = Call(F_RandomSetSeed, args);
        EXPECT_EQ(KIND_OF(&r), KIND_UNDEFINED);
    }
    // random, irandom and choose, in turn.
    static std::vector<std::string> Draws(int n) {
        // Draws(20) gives 60 strings. The numbers are compared as std::to_string text, so to six
        // decimals.
        std::vector<std::string> out;
        for (int i = 0; i < n; ++i) {
            out.push_back(std::to_string(Number(F_Random, {Num(10)})));
            out.push_back(std::to_string(Number(F_IRandom, {Num(100)})));
            out.push_back(TextOf(F_Choose, {Str("a"), Str("b"), Str("c")}));
        }
        return out;
    }
};

TEST_F(MathNumbers, SeedingRepeatsTheSequenceAndTheArgumentCountPicksTheScheme) {
    Seed(1234);
    const std::vector<std::string> first = Draws(20);
    EXPECT_EQ(Number(F_RandomGetSeed, {}), 1234);
    Seed(1234);
    EXPECT_EQ(Draws(20), first);
    Seed(1234, 2);
    EXPECT_NE(Draws(20), first) << "two arguments seed by the extended scheme";
    EXPECT_EQ(Number(F_RandomGetSeed, {}), 1234);
    // One argument is the plain scheme, two the extended one.
    InitRandom(77);
    // The raw generator supplies the reference output for each scheme; the built-in must then
    // leave the generator at the same starting point.
    const uint32_t plain = ZVRandom();
    InitRandomExt(77);
    const uint32_t extended = ZVRandom();
    Seed(77);
    EXPECT_EQ(ZVRandom(), plain);
    Seed(77, 2);
    EXPECT_EQ(ZVRandom(), extended);
}

TEST_F(MathNumbers, IntegerDrawsUseTwoOutputsForA63BitNumber) {
    InitRandom(5);
    // Declarators are initialised from left to right, so these are the first, second and third
    // outputs in that order.
    const uint64_t low = ZVRandom(), high = ZVRandom(), third = ZVRandom();
    // Masking the top bit of the high half keeps r below 2^63, so it also fits a signed 64-bit
    // integer.
    const uint64_t r = ((high & 0x7FFFFFFFu) << 32) | low;
    Seed(5);
    const double span = 1099511627776.0;  // 2^40
    // Both ends can be drawn, hence the modulus 2^40 + 1. The span is wider than 32 bits, so a
    // single output could not cover it.
    EXPECT_EQ(Number(F_IRandomRange, {Num(0), Num(span)}), double(r % (uint64_t(span) + 1)));
    Seed(5);
    EXPECT_EQ(Number(F_IRandom, {Num(0)}), 0);
    // Even with one possible result the draw advances the sequence by two. Skipping the draw for 0
    // would shift every later number of a seeded program.
    EXPECT_EQ(ZVRandom(), third) << "irandom(0) used two outputs";
}

TEST_F(MathNumbers, IntegerDrawsStayInRangeUpToThe64BitLimits) {
    Seed(99);
    std::set<double> negative, range;
    for (int i = 0; i < 200; ++i) {
        // Comparing whole sets checks both directions: no value falls outside, and each of the
        // four turns up within 200 draws. A negative limit counts down to it, and reversed bounds
        // such as 5 and 2 are accepted.
        negative.insert(Number(F_IRandom, {Num(-3)}));
        range.insert(Number(F_IRandomRange, {Num(5), Num(2)}));
    }
    EXPECT_EQ(negative, (std::set<double>{-3, -2, -1, 0}));
    EXPECT_EQ(range, (std::set<double>{2, 3, 4, 5}));
    const int64_t maxI = std::numeric_limits<int64_t>::max(), minI = std::numeric_limits<int64_t>::min();
    for (int i = 0; i < 50; ++i) {
        EXPECT_GE(Number(F_IRandom, {Kind(KIND_INT64, maxI)}), 0);
        EXPECT_LE(Number(F_IRandom, {Kind(KIND_INT64, minI)}), 0);
        // The inclusive count of this range is 2^64, which wraps to 0 in 64 bits and so cannot
        // serve as a modulus. The bounds of 9.3e18 leave room for 2^63, about 9.223e18, to which
        // the largest value rounds as a double.
        const double full = Number(F_IRandomRange, {Kind(KIND_INT64, minI), Kind(KIND_INT64, maxI)});
        EXPECT_TRUE(full >= -9.3e18 && full <= 9.3e18);
        EXPECT_EQ(Number(F_IRandomRange, {Kind(KIND_INT64, maxI), Kind(KIND_INT64, maxI)}), double(maxI));
        // 1e19 lies beyond the signed 64-bit range, so the limit itself must be brought into range
        // without flipping its sign.
        EXPECT_GE(ZVKTL_irandom(1e19), 0);
        EXPECT_LE(ZVKTL_irandom(-1e19), 0);
        EXPECT_EQ(iScript_Random(0), 0);
        // The cast to double comes before fabs because the magnitude of minI has no signed 64-bit
        // form.
        EXPECT_LE(std::fabs(double(iScript_Random(minI))), 9.3e18);
    }
    for (int i = 0; i < 100; ++i) {
        // Reversed bounds again, now for real draws: the lower bound 5 is accepted, the upper
        // bound 10 is not.
        const double v = Number(F_RandomRange, {Num(10), Num(5)});
        EXPECT_TRUE(v >= 5 && v < 10) << v;
    }
}

TEST_F(MathNumbers, TheSeedLockRefusesReseeding) {
    // randomize returns the seed it has just set, which gives the lock checks below a value to
    // compare with.
    const double seed = Number(F_Randomize, {});
    EXPECT_EQ(Number(F_RandomGetSeed, {}), seed);
    g_randomSeedGuard = 1;
    EXPECT_EQ(ErrorOf(F_Randomize, {}), "The random number seed is set to be read-only");
    EXPECT_EQ(ErrorOf(F_RandomSetSeed, {Num(3)}), "The random number seed is set to be read-only");
    EXPECT_EQ(Number(F_RandomGetSeed, {}), seed) << "nothing was reseeded";
    // With errors suppressed the raise returns; the seed still stays.
    for (BuiltinFn f : {F_Randomize, F_RandomSetSeed}) {
        bool raised = false;
        // Here the handler keeps running after its raise, so it must leave by itself before it
        // touches the seed.
        RValue r = CallSuppressed(f, {Num(3)}, &raised);
        EXPECT_TRUE(raised);
        FREE_RValue(&r);
    }
    EXPECT_EQ(Number(F_RandomGetSeed, {}), seed) << "nothing was reseeded while errors were suppressed";
}

TEST_F(MathNumbers, RoundingTiesToEven) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double x, rounded;
    };
    // Rounding halves upwards would give 1 for 0.5 and 3 for 2.5. The values 1e19 and -9.3e18 do
    // not fit a signed 64-bit integer, so they must come back without passing through one.
    for (const Case& c : {Case{0.5, 0}, Case{1.5, 2}, Case{2.5, 2}, Case{3.5, 4}, Case{-0.5, 0}, Case{-1.5, -2},
                          Case{2.4999, 2}, Case{inf, inf}, Case{-inf, -inf}, Case{1e19, 1e19}, Case{-9.3e18, -9.3e18}})
        EXPECT_EQ(Number(F_Round, {Num(c.x)}), c.rounded) << c.x;
    EXPECT_TRUE(std::isnan(Number(F_Round, {Num(std::nan(""))})));
    EXPECT_EQ(Number(F_Sign, {Num(-0.0)}), 0);
    // NaN is neither zero nor positive, and the expected sign for it is -1.
    EXPECT_EQ(Number(F_Sign, {Num(std::nan(""))}), -1);
    EXPECT_EQ(Number(F_Frac, {Num(-1.25)}), -0.25);
    EXPECT_EQ(Number(F_Log2, {Num(8)}), 3);
    EXPECT_EQ(Number(F_Log2, {Num(3)}), 1.5849625007211563);
    // The base comes first. The expected value repeats the division because the quotient of two
    // rounded logarithms need not be exactly 3.
    EXPECT_EQ(Number(F_Logn, {Num(10), Num(1000)}), std::log(1000) / std::log(10));
    EXPECT_EQ(Number(F_Power, {Num(2), Num(10)}), 1024);
}

TEST_F(MathNumbers, MinAndMaxKeepTheWinnersKindAndTheEarlierOfTies) {
    struct Case {
        BuiltinFn f;
        std::vector<RValue> args;
        uint32_t kind;
        std::string text;
    };
    std::vector<Case> cases;
    // Int32(1) and Num(1) tie for the minimum; the earlier one wins, so the result is an int32.
    cases.push_back({F_Min, {Num(3), Int32(1), Num(1)}, KIND_INT32, "1"});
    cases.push_back({F_Max, {Int32(5), Num(4)}, KIND_INT32, "5"});
    cases.push_back({F_Max, {Num(5), Int32(5)}, KIND_NUMBER, "5"});
    cases.push_back({F_Min, {Str("2"), Num(3)}, KIND_STRING, "2"});
    // Comparisons with NaN are false, so a later argument cannot displace a leading NaN, and a
    // later NaN cannot displace a leading 1.
    cases.push_back({F_Max, {Num(std::nan("")), Num(1)}, KIND_NUMBER, "NaN"});
    cases.push_back({F_Min, {Num(1), Num(std::nan(""))}, KIND_NUMBER, "1"});
    cases.push_back({F_Min, {}, KIND_NUMBER, "0"});
    cases.push_back({F_Max, {Kind(KIND_INT64, 7), Bool(true)}, KIND_INT64, "7"});
    for (Case& c : cases) {
        RValue r = Call(c.f, c.args);
        EXPECT_EQ(KIND_OF(&r), c.kind) << c.text;
        // Only the start of the text is compared, so "5.0" would also pass for "5".
        EXPECT_EQ(Text(r).substr(0, c.text.size()), c.text);
        FREE_RValue(&r);
    }
    // With an even count the median is the upper of the two middle values, 3, and not their
    // average 2.5.
    EXPECT_EQ(Number(F_Median, {Num(1), Num(2), Num(3), Num(4)}), 3);
    EXPECT_EQ(Number(F_Median, {Num(9), Num(1), Num(5)}), 5);
    EXPECT_EQ(Number(F_Median, {}), 0);
    EXPECT_EQ(Number(F_Mean, {Num(1), Num(2), Num(3), Num(4)}), 2.5);
    // The lower bound is applied before the upper: 5 rises to 10, then drops to 0. The other order
    // would end at 10.
    EXPECT_EQ(Number(F_Clamp, {Num(5), Num(10), Num(0)}), 0);
    EXPECT_EQ(Number(F_Clamp, {Num(-5), Num(0), Num(10)}), 0);
    EXPECT_EQ(Number(F_Lerp, {Num(10), Num(20), Num(0.25)}), 12.5);
    EXPECT_EQ(Number(F_Choose, {}), 0);
    RValue winner = Call(F_Choose, {Int32(4)});
    EXPECT_EQ(KIND_OF(&winner), KIND_INT32);
    // The message counts arguments from 1, so the null at index 1 is reported as argument 2.
    EXPECT_EQ(ErrorOf(F_Max, {Num(1), Kind(KIND_NULL)}),
              "Unknown Function argument 2 incorrect type (null) expecting a Number (ZVGR)");
}

TEST_F(MathNumbers, RootsAndInverseSinesAllowTheTolerance) {
    EXPECT_EQ(Number(F_Sqrt, {Num(-0.000001)}), 0);
    EXPECT_EQ(Number(F_Sqrt, {Num(6.25)}), 2.5);
    EXPECT_EQ(ErrorOf(F_Sqrt, {Num(-0.1)}), "Cannot apply sqrt to negative number.");
    EXPECT_EQ(ErrorOf(F_Sqrt, {Num(std::nan(""))}), "Cannot apply sqrt to NaN");
    // An input just past 1 is treated as 1, so the result equals asin(1) exactly and not NaN.
    EXPECT_EQ(Number(F_ArcSin, {Num(1.000001)}), std::asin(1.0));
    EXPECT_EQ(ErrorOf(F_ArcSin, {Num(1.1)}), "Error in function arcsin().");
    // The degree variants report errors under the radian names.
    EXPECT_EQ(ErrorOf(F_DArcSin, {Num(std::nan(""))}), "Error in function arcsin().");
    EXPECT_EQ(ErrorOf(F_ArcCos, {Num(-1.2)}), "Error in function arccos().");
    EXPECT_EQ(ErrorOf(F_DArcCos, {Num(1.2)}), "Error in function arccos().");
    EXPECT_DOUBLE_EQ(Number(F_DArcSin, {Num(0.5)}), 30.0);
    EXPECT_DOUBLE_EQ(Number(F_DArcTan2, {Num(1), Num(1)}), 45.0);
    EXPECT_DOUBLE_EQ(Number(F_DSin, {Num(30)}), 0.5);
    // The tolerance is the comparison tolerance of the runtime.
    const double saved = g_KTLMathEpsilon;
    // With 0.2 as tolerance, the -0.1 refused above now counts as zero. TearDown does not reset
    // this global, so the saved value is put back here.
    g_KTLMathEpsilon = 0.2;
    EXPECT_EQ(Number(F_Sqrt, {Num(-0.1)}), 0);
    g_KTLMathEpsilon = saved;
}

TEST_F(MathNumbers, ConversionsGiveTheirKinds) {
    RValue b = Call(F_Bool, {Num(0.7)});
    EXPECT_EQ(KIND_OF(&b), KIND_BOOL);
    EXPECT_EQ(b.val, 1.0);
    RValue i = Call(F_Int64, {Num(-2.9)});
    EXPECT_EQ(KIND_OF(&i), KIND_INT64);
    // The fraction is cut towards zero; flooring -2.9 would give -3.
    EXPECT_EQ(i.v64, -2);
    RValue p = Call(F_Ptr, {Str("ff")});
    EXPECT_EQ(KIND_OF(&p), KIND_PTR);
    // The string is read as hexadecimal: 15 * 16 + 15 = 255.
    EXPECT_EQ(p.v64, 255);
    EXPECT_EQ(Number(F_Real, {Str("12.5")}), 12.5);
    EXPECT_EQ(Number(F_Real, {Int32(-3)}), -3);
    EXPECT_EQ(ErrorOf(F_Real, {Str("twelve")}), "unable to convert string \"twelve\" to number");
}

TEST_F(MathNumbers, CompiledCodesDirectCalls) {
    ZVRValue a(3.0), b, c(1.0), result;
    b.v32 = 1;
    b.kind = KIND_INT32;
    // The direct calls take an array of pointers and write to result. b and c tie at 1, and b
    // comes first, so min yields the int32.
    ZVRValue* args[3] = {&a, &b, &c};
    ZVKTL_min(result, 3, args);
    EXPECT_EQ(KIND_OF(&result), KIND_INT32);
    ZVKTL_max(result, 3, args);
    EXPECT_EQ(result.val, 3.0);
    EXPECT_EQ(ZVKTL_clamp(5, 10, 0), 0);
    EXPECT_EQ(ZVKTL_sign(-2), -1);
    EXPECT_DOUBLE_EQ(ZVKTL_degtorad(180), 3.141592653589793);
    InitRandom(3);
    // The same seed before each call shows that the direct function and the built-in draw the same
    // number.
    const double u = ZVKTL_random(1.0);
    InitRandom(3);
    EXPECT_EQ(Number(F_Random, {Num(1)}), u);
}

}  // namespace

// The random and numeric built-ins of the math family over the engine's own
// generator (WELL512a), with their direct-call forms for compiled code.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "runtime/builtins/values/MathFunctions.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/support/Random.h"
#include "runtime/core/support/Timing.h"
#include "runtime/core/values/ArgumentConverters.h"
#include "runtime/core/values/ResultSetters.h"
#include "runtime/core/values/ZVRValue.h"

namespace {

// Degree conversions here multiply by kPi first and divide by 180 second; the order affects the
// last bits of the result, so the built-ins and ZVKTL_degtorad use the same one.
constexpr double kPi = 3.141592653589793;
constexpr double kLn2 = 0.6931471805599453;

using resultset::SetNumber;

// Two outputs: the first gives bits 0-31, the low 31 bits of the second bits 32-62.
uint64_t Draw63() {
    // The two draws are separate statements so that their order is fixed; joined in one expression
    // the compiler could call them in either order, and a given seed would no longer give one
    // definite sequence.
    const uint64_t low = ZVRandom();
    const uint64_t high = ZVRandom() & 0x7FFFFFFFu;
    return (high << 32) | low;
}

// A whole number from 0 towards m inclusive of m - sign(m), where |m| is
// `magnitude` (never 0): in unsigned 64 bits, so no limit overflows.
double DrawSigned(uint64_t magnitude, bool negative) {
    // A magnitude of 6 gives 0 to 5, or 0 to -5 when negative. A magnitude of 0 would divide by
    // zero, so callers must rule it out.
    const uint64_t r = Draw63() % magnitude;  // below 2^63
    const int64_t v = static_cast<int64_t>(r);
    // The sign is applied to the integer, before the conversion, so a draw of 0 stays plain 0 and
    // never becomes -0.0.
    return static_cast<double>(negative ? -v : v);
}

// irandom(n): m = n + 1 for n >= 0, n - 1 below; |m| computed in unsigned.
double IRandom(int64_t n) {
    // irandom(5) draws modulo 6 and gives 0 to 5, the argument included. For the largest int64 the
    // sum is 2^63, which fits only because it is formed in unsigned.
    if (n >= 0) return DrawSigned(static_cast<uint64_t>(n) + 1u, false);
    // For n = -3 the unsigned subtraction gives 3 and the sum 4, so the result runs from 0 down to
    // -3. Negating n as a signed value would overflow at the lowest int64.
    return DrawSigned((0u - static_cast<uint64_t>(n)) + 1u, true);
}

// Both ends can be drawn and may come in either order. With -2 and 3 the span is 6, the offset 0
// to 5, and the result -2 to 3.
double IRandomRange(int64_t a, int64_t b) {
    const int64_t lo = a < b ? a : b;
    const int64_t hi = a < b ? b : a;
    // hi - lo can exceed the signed range when the ends have opposite signs; unsigned arithmetic
    // wraps and still gives the true distance.
    const uint64_t span = static_cast<uint64_t>(hi) - static_cast<uint64_t>(lo) + 1u;
    const uint64_t r = Draw63();
    // A span of 0 is the whole 64-bit range: the raw draw.
    const uint64_t offset = span == 0 ? r : r % span;
    // The addition wraps modulo 2^64 and the cast brings the sign back: lo = -2 with offset 5
    // gives 3. Results beyond 2^53 in size may be rounded by the double.
    return static_cast<double>(static_cast<int64_t>(static_cast<uint64_t>(lo) + offset));
}

// False (after the raise) while a rollback session holds the generator: the
// raise returns while errors are suppressed, and the seed must still not move.
bool SeedUnlocked() {
    if (!g_randomSeedGuard) return true;
    ZVError("The random number seed is set to be read-only");
    return false;
}

double Round(double x) {
    // Beyond 2^63 a value is already whole and has no 64-bit integer form.
    if (!std::isfinite(x) || std::fabs(x) >= 9223372036854775808.0) return x;
    // llrint follows the current rounding mode, by default nearest with halves to even: 2.5 gives
    // 2 and 3.5 gives 4. Passing through an integer also turns -0.3 into 0 rather than -0.0.
    return static_cast<double>(std::llrint(x));
}

double Sign(double x) {
    if (x > 0) return 1.0;
    if (x == 0) return 0.0;
    // NaN fails both comparisons above and so ends here with -1.
    return -1.0;
}

double Sqrt(double x) {
    if (std::isnan(x)) ZVError("Cannot apply sqrt to NaN");
    if (x < -g_KTLMathEpsilon) ZVError("Cannot apply sqrt to negative number.");
    // Values between -epsilon and 0, such as the remains of a subtraction, count as 0 without an
    // error. A raise that returns also reaches this line: a negative x then gives 0 and NaN stays
    // NaN.
    return std::sqrt(x < 0 ? 0.0 : x);
}

// Inside [-1 - epsilon, 1 + epsilon] (NaN is not): clamped to [-1, 1].
bool InverseDomain(double* x) {
    // The test is a negated "inside" so that NaN, which fails each comparison, is refused;
    // rewritten as two "outside" tests it would let NaN through.
    if (!(*x >= -1.0 - g_KTLMathEpsilon && *x <= 1.0 + g_KTLMathEpsilon)) return false;
    if (*x > 1.0) *x = 1.0;
    if (*x < -1.0) *x = -1.0;
    return true;
}

double ArcSin(double x) {
    // On refusal x is left unchanged, so if the raise returns, asin gets the value outside its
    // domain and gives NaN.
    if (!InverseDomain(&x)) ZVError("Error in function arcsin().");
    return std::asin(x);
}

double ArcCos(double x) {
    if (!InverseDomain(&x)) ZVError("Error in function arccos().");
    return std::acos(x);
}

// The lower bound is applied first and the upper one last, so hi wins when the bounds are crossed:
// v = 5, lo = 10, hi = 3 gives 3. A NaN v fails both comparisons and comes back as NaN.
double Clamp(double v, double lo, double hi) {
    const double low = lo > v ? lo : v;
    return hi < low ? hi : low;
}

// min and max: the winner is the argument itself, kind and all; only a strict
// improvement replaces it, so ties keep the earlier one and NaN never wins.
void Extreme(RValue& result, int argc, RValue* args, bool wantMax) {
    if (argc <= 0) {
        SetNumber(result, 0.0);
        return;
    }
    // Argument 0 leads without a comparison, so a single argument is returned as it stands.
    int best = 0;
    double bestValue = ZVGetReal(args, 0);
    for (int i = 1; i < argc; ++i) {
        const double v = ZVGetReal(args, i);
        if (wantMax ? v > bestValue : v < bestValue) {
            best = i;
            bestValue = v;
        }
    }
    // Only the comparison uses reals; the copy takes the whole RValue, so a 64-bit integer that
    // wins is not turned into a double.
    FREE_RValue(&result);
    COPY_RValue(&result, &args[best]);
}

// The comparator F_Median hands to qsort, ascending, with 0.0 and -0.0 equal. With a NaN on either
// side it returns 1 whichever way round the two are passed.
int CompareDoubles(const void* a, const void* b) {
    const double x = *static_cast<const double*>(a);
    const double y = *static_cast<const double*>(b);
    if (x - y == 0) return 0;
    return x < y ? -1 : 1;
}

// Shallow copies of compiled-code arguments, as a built-in call gets them.
template <typename F>
ZVRValue& WithCopies(ZVRValue& result, int argc, ZVRValue** args, F call) {
    // A count of zero or less becomes n = 0 with a null array; the callee must then take its own
    // empty path before touching an argument.
    const int n = argc > 0 ? argc : 0;
    RValue* copies = n > 0 ? static_cast<RValue*>(__builtin_alloca(sizeof(RValue) * static_cast<size_t>(n))) : nullptr;
    // The bytes are copied without taking a reference, so the copies are never freed here, and as
    // they live on this function's stack the callee must not keep pointers to them.
    for (int i = 0; i < n; ++i) std::memcpy(&copies[i], static_cast<RValue*>(args[i]), sizeof(RValue));
    RValue out;
    // The callees free their result before writing to it, so out needs a valid kind first; left
    // uninitialised, it would have FREE_RValue act on garbage.
    SET_UNDEFINED(&out);
    call(out, n, copies);
    // result is written only after the call has read its arguments, so it may be one of them. The
    // local value is released once result has been assigned.
    result = out;
    FREE_RValue(&out);
    return result;
}

}  // namespace

int64_t iScript_Random(int64_t n) {
    // No draw is made for 0, so the generator does not advance; the guard also keeps the modulo
    // below from dividing by zero.
    if (n == 0) return 0;
    const uint64_t magnitude = n < 0 ? 0u - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
    const int64_t r = static_cast<int64_t>(Draw63() % magnitude);
    // Unlike IRandom, n itself is excluded: 5 gives 0 to 4 and -5 gives 0 to -4.
    return n < 0 ? -r : r;
}

void F_Random(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    // The draw comes before the argument is converted, whereas F_RandomRange converts both of its
    // arguments first.
    const double u = fZVRandom(1.0);
    SetNumber(result, u * ZVGetReal(args, 0));
}

void F_RandomRange(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const double a = ZVGetReal(args, 0);
    const double b = ZVGetReal(args, 1);
    const double u = fZVRandom(1.0);
    // The distance is added to the smaller end, so the order of the arguments is free: 10 and 4
    // with u = 0.5 give 0.5 * 6 + 4 = 7.
    SetNumber(result, u * std::fabs(b - a) + (a < b ? a : b));
}

void F_IRandom(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumber(result, IRandom(ZVGetInt64(args, 0)));
}

void F_IRandomRange(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const int64_t a = ZVGetInt64(args, 0);
    const int64_t b = ZVGetInt64(args, 1);
    SetNumber(result, IRandomRange(a, b));
}

void F_RandomSetSeed(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    // The lock is tested before the argument is read or the generator touched.
    if (!SeedUnlocked()) return;
    const uint32_t seed = ZVGetUint32(args, 0);
    // One argument seeds by the plain scheme; any other count by the extended one.
    if (argc == 1)
        InitRandom(seed);
    else
        InitRandomExt(seed);
}

void F_RandomGetSeed(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetNumber(result, static_cast<double>(g_nRandSeed));
}

void F_Randomize(RValue& result, CInstance*, CInstance*, int, RValue*) {
    // While the seed is locked, result is left as the caller passed it.
    if (!SeedUnlocked()) return;
    // The clock reading plus its base: the absolute microsecond count.
    const uint64_t t = static_cast<uint64_t>(Timing_GetClock()->NowMicros());
    const uint32_t low = static_cast<uint32_t>(t);
    // The sum of the two halves wraps at 32 bits, which is harmless as only a mix of bits is
    // wanted.
    const uint32_t folded = static_cast<uint32_t>(t >> 32) + low;
    // The second operand is the low word with its halves swapped, bringing the fast-changing bits
    // to the top. High word 1 and low word 0x00010002 give folded 0x00010003, swapped 0x00020001
    // and seed 0x00030002.
    const uint32_t seed = folded ^ ((low << 16) | (low >> 16));
    InitRandomExt(seed);
    // A double holds any 32-bit seed exactly, so the script gets the very number that was used.
    SetNumber(result, static_cast<double>(seed));
}

void F_Abs(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumber(result, std::fabs(ZVGetReal(args, 0)));
}
void F_Round(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumber(result, Round(ZVGetReal(args, 0)));
}
void F_Floor(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumber(result, std::floor(ZVGetReal(args, 0)));
}
void F_Ceil(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumber(result, std::ceil(ZVGetReal(args, 0)));
}
void F_Sign(RValue& result, CInstance*, CInstance*, int, RValue* args) { SetNumber(result, Sign(ZVGetReal(args, 0))); }
void F_Frac(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    double whole = 0;
    // modf keeps the sign of its input: -2.75 gives -0.75, not 0.25.
    SetNumber(result, std::modf(ZVGetReal(args, 0), &whole));
}
void F_Sqrt(RValue& result, CInstance*, CInstance*, int, RValue* args) { SetNumber(result, Sqrt(ZVGetReal(args, 0))); }
void F_Sqr(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const double x = ZVGetReal(args, 0);
    SetNumber(result, x * x);
}
void F_Exp(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumber(result, std::exp(ZVGetReal(args, 0)));
}
void F_Ln(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    // Unlike Sqrt, nothing is raised outside the domain: 0 gives minus infinity and a negative
    // number NaN.
    SetNumber(result, std::log(ZVGetReal(args, 0)));
}
void F_Log2(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    // A quotient of two rounded logarithms, so a power of two can come out a last digit away from
    // a whole number; flooring the result is risky.
    SetNumber(result, std::log(ZVGetReal(args, 0)) / kLn2);
}
void F_Log10(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumber(result, std::log10(ZVGetReal(args, 0)));
}
// The base is the first argument: 2 and 8 give ln 8 / ln 2, about 3. A base of 1 divides by zero.
void F_Logn(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const double n = ZVGetReal(args, 0);
    const double x = ZVGetReal(args, 1);
    SetNumber(result, std::log(x) / std::log(n));
}
void F_Power(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const double x = ZVGetReal(args, 0);
    const double n = ZVGetReal(args, 1);
    SetNumber(result, std::pow(x, n));
}
void F_Sin(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumber(result, std::sin(ZVGetReal(args, 0)));
}
void F_Cos(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumber(result, std::cos(ZVGetReal(args, 0)));
}
void F_Tan(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumber(result, std::tan(ZVGetReal(args, 0)));
}
void F_DSin(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumber(result, std::sin(ZVGetReal(args, 0) * kPi / 180.0));
}
void F_DCos(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumber(result, std::cos(ZVGetReal(args, 0) * kPi / 180.0));
}
void F_DTan(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumber(result, std::tan(ZVGetReal(args, 0) * kPi / 180.0));
}
void F_ArcSin(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    // Read in single precision, as the float converter gives it.
    SetNumber(result, ArcSin(static_cast<double>(ZVGetFloat(args, 0))));
}
void F_ArcCos(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumber(result, ArcCos(ZVGetReal(args, 0)));
}
void F_DArcSin(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    // Shares the tolerance and the error of ArcSin with F_ArcSin, but reads the argument in double
    // precision, so the two can differ in the later digits.
    SetNumber(result, ArcSin(ZVGetReal(args, 0)) * 180.0 / kPi);
}
void F_DArcCos(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumber(result, ArcCos(ZVGetReal(args, 0)) * 180.0 / kPi);
}
void F_ArcTan(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumber(result, std::atan(ZVGetReal(args, 0)));
}
void F_DArcTan(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumber(result, std::atan(ZVGetReal(args, 0)) * 180.0 / kPi);
}
// y comes first. The signs of both arguments choose the quadrant: y = 1, x = -1 gives three
// quarters of pi, where atan(y / x) would give minus a quarter.
void F_ArcTan2(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const double y = ZVGetReal(args, 0);
    const double x = ZVGetReal(args, 1);
    SetNumber(result, std::atan2(y, x));
}
void F_DArcTan2(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const double y = ZVGetReal(args, 0);
    const double x = ZVGetReal(args, 1);
    SetNumber(result, std::atan2(y, x) * 180.0 / kPi);
}
void F_DegToRad(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumber(result, ZVGetReal(args, 0) * kPi / 180.0);
}
void F_RadToDeg(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumber(result, ZVGetReal(args, 0) * 180.0 / kPi);
}

void F_Min(RValue& result, CInstance*, CInstance*, int argc, RValue* args) { Extreme(result, argc, args, false); }
void F_Max(RValue& result, CInstance*, CInstance*, int argc, RValue* args) { Extreme(result, argc, args, true); }

void F_Mean(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc <= 0) {
        SetNumber(result, 0.0);
        return;
    }
    double sum = 0;
    for (int i = 0; i < argc; ++i) sum += ZVGetReal(args, i);
    // sum is a double, so the division is not an integer one: 1 and 2 give 1.5.
    SetNumber(result, sum / argc);
}

void F_Median(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // Without this exit an empty call would read element 0 of an empty vector.
    if (argc <= 0) {
        SetNumber(result, 0.0);
        return;
    }
    std::vector<double> values(static_cast<size_t>(argc));
    for (int i = 0; i < argc; ++i) values[size_t(i)] = ZVGetReal(args, i);
    // qsort tolerates the inconsistent order NaN gives.
    std::qsort(values.data(), values.size(), sizeof(double), CompareDoubles);
    // An even count takes the upper of the two middle values rather than their average: 1, 2, 3, 4
    // has index 2 and gives 3.
    const double m = values[size_t(argc / 2)];
    SetNumber(result, m);
}

void F_Choose(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc <= 0) {
        SetNumber(result, 0.0);
        return;
    }
    // The empty case has returned by now, so a call without arguments uses up no draw. The index
    // must stay below argc, as it is used unchecked.
    const uint32_t i = ZVRandom(argc);
    FREE_RValue(&result);
    COPY_RValue(&result, &args[i]);
}

void F_Clamp(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const double v = ZVGetReal(args, 0);
    const double lo = ZVGetReal(args, 1);
    const double hi = ZVGetReal(args, 2);
    SetNumber(result, Clamp(v, lo, hi));
}

void F_Lerp(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const double a = ZVGetReal(args, 0);
    const double b = ZVGetReal(args, 1);
    const double t = ZVGetReal(args, 2);
    // t is not limited to 0 to 1: from 10 to 20 with t = 1.5 gives 25.
    SetNumber(result, a + t * (b - a));
}

void F_Real(RValue& result, CInstance*, CInstance*, int, RValue* args) { SetNumber(result, REAL_RValue(&args[0])); }

void F_Bool(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    // The conversion comes before the release of result, so it still reads an intact value should
    // both be the same RValue. F_Int64 and F_Ptr keep this order too.
    const bool b = BOOL_RValue(&args[0]);
    FREE_RValue(&result);
    // A bool keeps its value in the double member, while the int64 and pointer kinds use v64; the
    // member written has to match the kind.
    result.val = b ? 1.0 : 0.0;
    result.kind = KIND_BOOL;
}

void F_Int64(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const int64_t v = INT64_RValue(&args[0]);
    FREE_RValue(&result);
    result.v64 = v;
    result.kind = KIND_INT64;
}

void F_Ptr(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const int64_t v = PTR_RValue(&args[0]);
    FREE_RValue(&result);
    result.v64 = v;
    result.kind = KIND_PTR;
}

double ZVKTL_random(double n) { return fZVRandom(1.0) * n; }

// The same formula as F_RandomRange, with one draw, so both forms give the same number from the
// same generator state.
double ZVKTL_random_range(double a, double b) { return fZVRandom(1.0) * std::fabs(b - a) + (a < b ? a : b); }

double ZVKTL_irandom(double n) {
    // m is n +- 1 in doubles, truncated to 64 bits (saturating at the limits).
    const double m = n >= 0 ? n + 1.0 : n - 1.0;
    // NaN has to leave before the cast below, which is undefined for it; no draw is made.
    if (std::isnan(m)) return 0.0;
    // Limits are handled apart because casting a double outside the int64 range is undefined. With
    // modulus 2^63 the 63-bit draw passes unchanged.
    if (m >= 9223372036854775808.0) return DrawSigned(uint64_t{1} << 63, false);
    if (m <= -9223372036854775808.0) return DrawSigned(uint64_t{1} << 63, true);
    // The fraction is dropped after the step of 1: n = 2.5 gives m = 3.5, then 3, and results 0 to
    // 2.
    const int64_t mi = static_cast<int64_t>(m);
    if (mi == 0) return DrawSigned(1, false);
    return mi > 0 ? DrawSigned(static_cast<uint64_t>(mi), false) : DrawSigned(0u - static_cast<uint64_t>(mi), true);
}

double ZVKTL_irandom_range(double a, double b) { return IRandomRange(DoubleToInt64Trunc(a), DoubleToInt64Trunc(b)); }

double ZVKTL_abs(double x) { return std::fabs(x); }
double ZVKTL_sign(double x) { return Sign(x); }
double ZVKTL_sin(double x) { return std::sin(x); }
double ZVKTL_cos(double x) { return std::cos(x); }
double ZVKTL_degtorad(double x) { return x * kPi / 180.0; }
double ZVKTL_clamp(double v, double lo, double hi) { return Clamp(v, lo, hi); }

ZVRValue& ZVKTL_min(ZVRValue& result, int argc, ZVRValue** args) {
    return WithCopies(result, argc, args, [](RValue& out, int n, RValue* a) { Extreme(out, n, a, false); });
}
ZVRValue& ZVKTL_max(ZVRValue& result, int argc, ZVRValue** args) {
    return WithCopies(result, argc, args, [](RValue& out, int n, RValue* a) { Extreme(out, n, a, true); });
}
ZVRValue& ZVKTL_choose(ZVRValue& result, int argc, ZVRValue** args) {
    // The null instances are fine as F_Choose ignores both parameters.
    return WithCopies(result, argc, args, [](RValue& out, int n, RValue* a) { F_Choose(out, nullptr, nullptr, n, a); });
}

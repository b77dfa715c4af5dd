// The compiled value class: arithmetic by kind, string repetition, integer
// division edge cases, comparisons and indexing.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>

#include "runtime/core/code/ContextStack.h"
#include "runtime/core/code/ScriptCallForms.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/ValueCompare.h"
#include "runtime/core/values/ZVRValue.h"
#include "tests/runtime/core/values/ValuesTestSupport.h"
#include "tests/support/core/ErrorOf.h"

namespace {
namespace OperatorTestLocal {

ZVRValue S(const char* text) {
    ZVRValue v;
    ZVCreateString(&v, text);
    return v;
}

ZVRValue N(double d) { return ZVRValue(d); }
ZVRValue I32(int32_t i) { return ZVRValue::Int32(i); }
ZVRValue I64(int64_t i) { return ZVRValue::Int64(i); }

TEST(Operators, NumberTimesStringRepeatsIt) {
    ZVRValue r = N(3) * S("ab");
    EXPECT_EQ(r.kind, KIND_STRING);
    EXPECT_STREQ(RValueStringText(&r), "ababab");
    ZVRValue i = I32(2) * S("xy");
    EXPECT_STREQ(RValueStringText(&i), "xyxy");
    EXPECT_EQ(ErrorOf([] { S("ab") * N(3); }), "invalid type for *= lhs=ab (type=1), rhs=3 (type=0)");
}

TEST(Operators, StringsAndNumbers) {
    ZVRValue r = S("5") - 2.0;
    EXPECT_EQ(r.kind, KIND_NUMBER);
    EXPECT_EQ(r.val, 3.0);
    EXPECT_EQ(ErrorOf([] { S("x") - 2.0; }), "unable to convert string \"x\" to number");
    EXPECT_EQ(ErrorOf([] { S(std::string(301, 'x').c_str()) - 2.0; }),
              "unable to convert string \"" + std::string(64, 'x') + "...\" to number");
    EXPECT_EQ(ErrorOf([] { S("5") + 2.0; }), "unable to add a number to string");
    ZVRValue seven = N(2) + S("5");
    EXPECT_EQ(seven.val, 7.0);
    ZVRValue joined = S("ab") + S("cd");
    EXPECT_STREQ(RValueStringText(&joined), "abcd");
    EXPECT_EQ(ErrorOf([] { ZVRValue() + 1; }), "invalid type for += lhs=undefined (type=5), rhs=1 (type=7)");
}

TEST(Operators, IntegersStayIntegers) {
    ZVRValue q = I32(7) / I32(2);
    EXPECT_EQ(q.kind, KIND_INT32);
    EXPECT_EQ(q.v32, 3);
    ZVRValue h = I32(7) / 2.0;
    EXPECT_EQ(h.kind, KIND_NUMBER);
    EXPECT_EQ(h.val, 3.5);
    ZVRValue w = I32(INT32_MAX) + I32(1);
    EXPECT_EQ(w.kind, KIND_INT32);
    EXPECT_EQ(w.v32, INT32_MIN);
    ZVRValue e = I32(7) + I64(1);
    EXPECT_EQ(e.kind, KIND_INT64);
    EXPECT_EQ(e.v64, 8);
    ZVRValue m = I32(-1) * I64(2);
    EXPECT_EQ(m.kind, KIND_INT64);
    EXPECT_EQ(m.v64, -2);
    ZVRValue x = I32(3) * 4;
    EXPECT_EQ(x.kind, KIND_INT32);
    EXPECT_EQ(x.v32, 12);
    ZVRValue l = 3 - I32(1);
    EXPECT_EQ(l.kind, KIND_NUMBER);
    EXPECT_EQ(l.val, 2.0);
    ZVRValue b = ZVRValue::Bool(true) + N(1);
    EXPECT_EQ(b.kind, KIND_NUMBER);
    EXPECT_EQ(b.val, 2.0);
}

TEST(Operators, IntegerDivisionNeverTraps) {
    EXPECT_EQ(ErrorOf([] { I32(5) / I32(0); }), "divide by zero");
    EXPECT_EQ(ErrorOf([] { I64(5) / I64(0); }), "divide by zero");
    g_fSuppressErrors = 1;
    ZVRValue z = I32(5) / I32(0);
    EXPECT_EQ(z.kind, KIND_INT32);
    EXPECT_EQ(z.v32, 0);
    ZVRValue z64 = I64(5) / I32(0);
    EXPECT_EQ(z64.v64, 0);
    g_fSuppressErrors = 0;
    Code_Error_Occured = 0;
    ZVRValue mz = I32(5) % I32(0);
    EXPECT_EQ(mz.v32, 0);
    ZVRValue mz64 = I64(5) % I64(0);
    EXPECT_EQ(mz64.v64, 0);
    ZVRValue wrap = I32(INT32_MIN) / I32(-1);
    EXPECT_EQ(wrap.v32, INT32_MIN);
    ZVRValue wrap64 = I64(LLONG_MIN) / I64(-1);
    EXPECT_EQ(wrap64.v64, LLONG_MIN);
    ZVRValue rem = I32(INT32_MIN) % I32(-1);
    EXPECT_EQ(rem.v32, 0);
    ZVRValue rem64 = I64(LLONG_MIN) % I32(-1);
    EXPECT_EQ(rem64.v64, 0);
}

TEST(Operators, RealRemainders) {
    ZVRValue r = N(7) % N(2.5);
    EXPECT_EQ(r.val, 2.0);
    EXPECT_EQ(ErrorOf([] { N(5.5) % N(0); }), "unable to mod by 0");
    g_fSuppressErrors = 1;
    ZVRValue nan = N(5.5) % N(0);
    EXPECT_TRUE(std::isnan(nan.val));
    g_fSuppressErrors = 0;
    Code_Error_Occured = 0;
    ZVRValue ir = I32(7) % 2.5;
    EXPECT_EQ(ir.kind, KIND_NUMBER);
    EXPECT_EQ(ir.val, 2.0);
}

TEST(Operators, IncrementAndDecrement) {
    ZVRValue s = S("1");
    ZVRValue before = s++;
    EXPECT_EQ(before.kind, KIND_STRING);
    EXPECT_STREQ(RValueStringText(&before), "1");
    EXPECT_EQ(s.kind, KIND_NUMBER);
    EXPECT_EQ(s.val, 2.0);
    ZVRValue i = I32(INT32_MAX);
    ++i;
    EXPECT_EQ(i.v32, INT32_MIN);
    ZVRValue u;
    EXPECT_EQ(ErrorOf([&] { --u; }), "invalid type for -- lhs=undefined (type=5), rhs=undefined (type=5)");
    ZVRValue c = I64(5);
    c += 2;
    EXPECT_EQ(c.v64, 7);
    c += 0.5;
    EXPECT_EQ(c.kind, KIND_NUMBER);
    EXPECT_EQ(c.val, 7.5);
}

// A slow path that throws leaves its operand as far as it had changed it, and
// never released twice: the string's holders still count right afterwards.
TEST(Operators, AThrowingSlowPathKeepsTheOperandValid) {
    ZVRValue b = ZVRValue::Bool(true);
    EXPECT_EQ(ErrorOf([&] { b += S("x"); }), "unable to convert string \"x\" to number");
    EXPECT_EQ(b.kind, KIND_NUMBER);
    EXPECT_EQ(b.val, 1.0);

    ZVRValue text = S("x");
    ZVRValue shared = text;
    ASSERT_EQ(text.pRefString, shared.pRefString);
    EXPECT_EQ(text.pRefString->m_refCount, 2);
    EXPECT_EQ(ErrorOf([&] { ++text; }), "unable to convert string \"x\" to number");
    EXPECT_EQ(ErrorOf([&] { text -= N(1); }), "unable to convert string \"x\" to number");
    EXPECT_EQ(text.kind, KIND_STRING);
    EXPECT_EQ(text.pRefString, shared.pRefString);
    EXPECT_EQ(text.pRefString->m_refCount, 2);
    text += text;
    EXPECT_STREQ(RValueStringText(&text), "xx");
    EXPECT_STREQ(RValueStringText(&shared), "x");
    EXPECT_EQ(shared.pRefString->m_refCount, 1);
}

// A two-operand operator whose left operand is a string gives the general
// path a copy with a share of its own: whether the result is a new string, a
// number or an error, the left operand keeps its text and its count.
TEST(Operators, ATwoOperandFormLeavesAStringOperandItsShare) {
    struct Case {
        const char* name;
        ZVRValue (*apply)(const ZVRValue& l);
        const char* error;
    } const cases[] = {
        {"joined", [](const ZVRValue& l) { return l + S("cd"); }, ""},
        {"converted", [](const ZVRValue& l) { return l - 2.0; }, ""},
        {"refused", [](const ZVRValue& l) { return l * N(3); }, "invalid type for *= lhs=5 (type=1), rhs=3 (type=0)"},
        {"remainder", [](const ZVRValue& l) { return l % 2; }, ""},
    };
    for (const Case& c : cases) {
        ZVRValue text = S("5");
        std::string error = ErrorOf([&] {
            ZVRValue result = c.apply(text);
            EXPECT_NE(result.kind, KIND_UNDEFINED) << c.name;
        });
        EXPECT_EQ(error, c.error) << c.name;
        ASSERT_EQ(text.kind, KIND_STRING) << c.name;
        EXPECT_EQ(text.pRefString->m_refCount, 1) << c.name;
        EXPECT_STREQ(RValueStringText(&text), "5") << c.name;
    }
}

TEST(Operators, Comparisons) {
    EXPECT_TRUE(N(0.3) == N(0.30000001));
    EXPECT_FALSE(N(0.3) == N(0.31));
    ZVRValue u;
    EXPECT_FALSE(u < 1.0);
    EXPECT_FALSE(u <= 1.0);
    EXPECT_FALSE(u >= 1.0);
    EXPECT_FALSE(u > 1.0);
    EXPECT_TRUE(I32(2) < N(2.5));
    EXPECT_TRUE(S("abc") < S("abd"));
    EXPECT_TRUE(S("10") == N(10));
    EXPECT_TRUE(I64(3) == I32(3));
    EXPECT_TRUE(N(INFINITY) == N(INFINITY));
    EXPECT_FALSE(N(NAN) == N(NAN));
}

TEST(ValueCompare, RulesByKind) {
    RValue unset = Kind(KIND_UNSET), n = Num(1), nul = Kind(KIND_NULL), arr = Kind(KIND_ARRAY);
    EXPECT_EQ(ErrorOf([&] { ZVCompareVal(&unset, &n, 0, false); }), "Cannot compare unset variables");
    EXPECT_EQ(ZVCompareVal(&nul, &nul, 0, false), 1);
    EXPECT_EQ(ZVCompareVal(&n, &nul, 0, false), -1);
    EXPECT_EQ(ZVCompareVal(&arr, &n, 0, false), 1);
    EXPECT_EQ(ErrorOf([&] { ZVCompareVal(&arr, &n, 0, true); }), "Illegal array use");
    RValue u = Undef();
    EXPECT_EQ(ZVCompareVal(&arr, &u, 0, false), 0);
    RValue s = Str("abc"), bad = Str("zz");
    EXPECT_EQ(ZVCompareVal(&n, &bad, 0, false), 1);
    EXPECT_EQ(ErrorOf([&] { ZVCompareVal(&n, &bad, 0, true); }), "unable to convert string \"zz\" to float");
    RValue nullText = Kind(KIND_STRING, 0), empty = Str("");
    EXPECT_EQ(ZVCompareVal(&nullText, &empty, 0, false), 0);
    EXPECT_EQ(ZVCompareVal(&nullText, &s, 0, false), 1);
    int x = 0, y = 0;
    RValue px = Kind(KIND_PTR), py = Kind(KIND_PTR);
    px.ptr = &x;
    py.ptr = &y;
    const int expected = reinterpret_cast<uintptr_t>(&x) < reinterpret_cast<uintptr_t>(&y) ? 1 : -1;
    EXPECT_EQ(ZVCompareVal(&px, &py, 0, false), expected);
    RValue i = Kind(KIND_INT32, 0), one = Str("1");
    i.v32 = 1;
    EXPECT_EQ(ZVCompareVal(&i, &one, 0, false), 0);
    RValue b = Kind(KIND_BOOL), t = Str("true");
    b.val = 1.0;
    EXPECT_EQ(ZVCompareVal(&b, &t, 0, false), 0);
    EXPECT_EQ(DS_SetPrecision(-0.5), 0.5);
    DS_SetPrecision(1e-8);
    for (RValue* v : {&s, &bad, &empty, &one, &t}) FREE_RValue(v);
}

TEST(Operators, IndexingReadsAndWrites) {
    ArraySweeper sweeper;
    ZVRValue a;
    a(0) = N(1);
    PopContextStack(1);
    a(2) = S("two");
    PopContextStack(1);
    sweeper.Track(a);
    EXPECT_EQ(a[0].val, 1.0);
    EXPECT_STREQ(RValueStringText(&a[2]), "two");
    EXPECT_EQ(ErrorOf([&] { a[10]; }), "index out of bounds request 10 maximum size is 3");
    ZVRValue n = N(4);
    EXPECT_EQ(ErrorOf([&] { n[0]; }), "trying to index variable that is not an array");
    g_fSuppressErrors = 1;
    EXPECT_EQ(a[10].kind, KIND_UNDEFINED);
    EXPECT_EQ(&n[0], &n);
    g_fSuppressErrors = 0;
    Code_Error_Occured = 0;
}

TEST(Operators, AStoreIntoAnElementRunsWithTheArrayAsContainer) {
    ArraySweeper sweeper;
    g_fGarbageCollection = true;
    const int32_t depth = g_ContextStackTop;
    ZVRValue a;
    a(1) = N(5);
    sweeper.Track(a);
    EXPECT_EQ(g_ContextStackTop, depth + 1);
    EXPECT_EQ(GetContextStackTop(), a.pRefArray->m_holder);
    PopContextStack(1);
    // Copying an array pushes the copy's holder only while its elements are assigned.
    RefDynamicArrayOfRValue* copy = CopyRefArrayAndUnref(a.pRefArray, nullptr, 0, ARRAY_COPY_ALL);
    RValue held = Kind(KIND_ARRAY);
    held.pRefArray = copy;
    sweeper.Track(held);
    EXPECT_EQ(g_ContextStackTop, depth);
    g_fGarbageCollection = false;
}

TEST(Operators, LocalArgumentsAreCopies) {
    ZVRValue s = S("arg");
    ZVRValue n = N(2);
    ZVRValue more[8] = {N(3), N(4), N(5), N(6), N(7), N(8), N(9), N(10)};
    ZVRValue* args[10] = {&s, &n};
    for (int i = 0; i < 8; ++i) args[2 + i] = &more[i];
    // Small blocks live in the object, larger ones are allocated; a call that
    // passes exactly the declared arguments takes its own path: all alike.
    const struct {
        int argc;
        int slots;
    } cases[] = {{2, 4},
                 {2, ZVLocalArgs::kInlineArgs},
                 {2, ZVLocalArgs::kInlineArgs + 1},
                 {2, 40},
                 {1, 1},
                 {2, 2},
                 {6, 6},
                 {7, 7},
                 {3, 1},
                 {9, 2},
                 {2, 0}};
    for (const auto& c : cases) {
        const int count = c.argc > c.slots ? c.argc : c.slots;
        const std::string what = std::to_string(c.argc) + " arguments, " + std::to_string(c.slots) + " slots";
        {
            ZVLocalArgs local(c.argc, c.slots, args);
            EXPECT_EQ(local.m_count, count) << what;
            ZVRValue** p = local.Args();
            EXPECT_EQ(p[0]->pRefString, s.pRefString) << what;
            EXPECT_EQ(s.pRefString->m_refCount, 2) << what;
            const char* object = reinterpret_cast<const char*>(&local);
            const auto inObject = [&](const void* a) {
                const char* c = static_cast<const char*>(a);
                return c >= object && c < object + sizeof local;
            };
            // The pointers live in the object while the values all fit there.
            EXPECT_EQ(inObject(p), count <= ZVLocalArgs::kInlineArgs) << what;
            for (int i = 0; i < count; ++i) {
                // Pointer i points at value i: the first ones in the object,
                // where the script reads its declared arguments, the rest
                // one after another in the allocated block.
                if (i < ZVLocalArgs::kInlineArgs) {
                    EXPECT_EQ(p[i], &local.Arg(i)) << what << i;
                    EXPECT_TRUE(inObject(p[i])) << what << i;
                } else {
                    EXPECT_EQ(p[i], p[ZVLocalArgs::kInlineArgs] + (i - ZVLocalArgs::kInlineArgs)) << what << i;
                    EXPECT_FALSE(inObject(p[i])) << what << i;
                }
                for (int j = 0; j < i; ++j) EXPECT_NE(p[i], p[j]) << what << i;
                if (i >= c.argc) {
                    EXPECT_EQ(p[i]->kind, KIND_UNDEFINED) << what << i;
                } else if (i > 0) {
                    EXPECT_EQ(p[i]->val, args[i]->val) << what << i;
                }
            }
            if (c.argc > 1) *p[1] = N(-9);
            *p[count - 1] = S("local");
            EXPECT_EQ(n.val, 2.0) << what;
        }
        EXPECT_EQ(s.pRefString->m_refCount, 1) << what;
        EXPECT_EQ(more[7].val, 10.0) << what;
    }
}

// Each count of the block has its own release (the object's block read at
// that count's offsets, an allocated one past it): every value a block holds
// when it ends is given back, the copied arguments and the values the script
// stored into its block alike, whichever count and path made it.
TEST(Operators, LocalArgumentsGiveBackEveryValueTheyHold) {
    constexpr int kMost = ZVLocalArgs::kInlineArgs + 2;
    ZVRValue texts[kMost];
    ZVRValue* args[kMost];
    for (int i = 0; i < kMost; ++i) {
        texts[i] = S(("arg" + std::to_string(i)).c_str());
        args[i] = &texts[i];
    }
    for (int count = 1; count <= kMost; ++count) {
        for (const int argc : {count, count - 1}) {
            const std::string what = std::to_string(argc) + " arguments, " + std::to_string(count) + " slots";
            ZVRValue stored = S("stored");
            {
                ZVLocalArgs local(argc, count, args);
                ZVRValue** p = local.Args();
                for (int i = 0; i < argc; ++i) EXPECT_EQ(texts[i].pRefString->m_refCount, 2) << what << i;
                // The last value: an argument replaced, or the undefined one
                // past the given arguments filled.
                *p[count - 1] = stored;
                EXPECT_EQ(stored.pRefString->m_refCount, 2) << what;
            }
            for (int i = 0; i < kMost; ++i) EXPECT_EQ(texts[i].pRefString->m_refCount, 1) << what << i;
            EXPECT_EQ(stored.pRefString->m_refCount, 1) << what;
        }
    }
}

// A script that only reads its arguments sees what a copy of its own would
// hold, for fewer, as many and more arguments than it declares, and takes no
// share of them: the caller's text keeps its one count.
TEST(Operators, ArgumentsReadInPlaceAreWhatACopyWouldHold) {
    ZVRValue s = S("arg");
    ZVRValue n = N(2);
    ZVRValue i = ZVRValue::Int32(-7);
    ZVRValue* args[3] = {&s, &n, &i};
    constexpr int kSlots = 2;
    for (int argc = 0; argc <= 3; ++argc) {
        const std::string what = std::to_string(argc) + " arguments, ";
        const ZVArgsInPlace inPlace(argc, args);
        EXPECT_EQ(inPlace.Count(), argc);
        {
            ZVLocalArgs copy(argc, kSlots, args);
            for (int k = 0; k < kSlots; ++k) {
                const ZVRValue& read = inPlace.Arg(k);
                const ZVRValue& copied = copy.Arg(k);
                EXPECT_EQ(read.kind, copied.kind) << what << k;
                EXPECT_EQ(read.flags, copied.flags) << what << k;
                EXPECT_EQ(read.v64, copied.v64) << what << k;
                // A passed argument is the caller's value itself.
                if (k < argc) {
                    EXPECT_EQ(&read, args[k]) << what << k;
                }
            }
        }
        EXPECT_EQ(s.pRefString->m_refCount, 1) << what;
    }
}

TEST(Operators, StrBuilderGrows) {
    ZVStrBuilder b;
    for (int i = 0; i < 50; ++i) b << N(i);
    std::string expected;
    for (int i = 0; i < 50; ++i) expected += std::to_string(i);
    EXPECT_EQ(std::string(b.c_str()), expected);
    EXPECT_EQ(b.m_length, static_cast<int>(expected.size()));
}

// A number's `+=` of anything that is neither a number nor an int32 is done
// inline (the number stays a number): it must give what the general path
// gives, reached here by a tag above the left side's kind, which only the
// general path accepts. Errors leave the number as it was.
TEST(Operators, ANumberPlusAnyOtherKindIsWhatTheGeneralPathGives) {
    const ZVRValue rights[] = {I64(5), I64(-9), ZVRValue::Bool(true), ZVRValue::Bool(false), ZVRValue(),
                               S("x"), S("12")};
    for (const ZVRValue& r : rights) {
        ZVRValue fast = N(1.5);
        const std::string fastError = ErrorOf([&] { fast += r; });
        ZVRValue general = N(1.5);
        general.kind |= 0x01000000u;
        const std::string generalError = ErrorOf([&] { general += r; });
        general.kind &= KIND_MASK;
        EXPECT_EQ(fastError, generalError) << r.kind;
        EXPECT_EQ(fast.kind, general.kind) << r.kind;
        EXPECT_EQ(fast.v64, general.v64) << r.kind;
        if (!fastError.empty()) {
            EXPECT_EQ(fast.val, 1.5) << r.kind;
        }
    }
    // The string operand keeps its share either way.
    ZVRValue text = S("y");
    ZVRValue sum = N(2);
    EXPECT_FALSE(ErrorOf([&] { sum += text; }).empty());
    EXPECT_EQ(text.pRefString->m_refCount, 1);
    EXPECT_EQ(sum.kind, static_cast<uint32_t>(KIND_NUMBER));
}

// A number's `-=` and `/=`, and the two-operand `+`, `-` and `/` with a
// number on the left, against each kind of right operand the inline
// arithmetic declines, compared with the general path (reached through a
// tagged left kind): the same error or none, and then the same kind and
// bits; after an error the number in place is unchanged. A pointer divisor
// is refused with the number left as it was. `*` keeps repeating a string.
TEST(Operators, ANumberWithAnyOtherKindIsWhatTheGeneralPathGives) {
    int target = 0;
    ZVRValue pointer;
    pointer.ptr = &target;
    pointer.kind = KIND_PTR;
    const ZVRValue rights[] = {I64(6),  I64(-9), ZVRValue::Bool(true), ZVRValue::Bool(false), ZVRValue(), S("x"),
                               S("12"), pointer};
    struct Case {
        const char* name;
        void (*apply)(ZVRValue& l, const ZVRValue& r);
    } const cases[] = {
        {"-=", [](ZVRValue& l, const ZVRValue& r) { l -= r; }},
        {"/=", [](ZVRValue& l, const ZVRValue& r) { l /= r; }},
        {"+", [](ZVRValue& l, const ZVRValue& r) { l = l + r; }},
        {"-", [](ZVRValue& l, const ZVRValue& r) { l = l - r; }},
        {"/", [](ZVRValue& l, const ZVRValue& r) { l = l / r; }},
    };
    for (const Case& c : cases) {
        for (const ZVRValue& r : rights) {
            ZVRValue fast = N(1.5);
            const std::string fastError = ErrorOf([&] { c.apply(fast, r); });
            ZVRValue general = N(1.5);
            general.kind |= 0x01000000u;
            const std::string generalError = ErrorOf([&] { c.apply(general, r); });
            general.kind &= KIND_MASK;
            EXPECT_EQ(fastError, generalError) << c.name << " " << r.kind;
            EXPECT_EQ(fast.kind, general.kind) << c.name << " " << r.kind;
            EXPECT_EQ(fast.v64, general.v64) << c.name << " " << r.kind;
            if (!fastError.empty()) {
                EXPECT_EQ(fast.kind, static_cast<uint32_t>(KIND_NUMBER)) << c.name << " " << r.kind;
                EXPECT_EQ(fast.val, 1.5) << c.name << " " << r.kind;
            }
        }
    }
    ZVRValue quotient = N(3);
    EXPECT_EQ(ErrorOf([&] { quotient /= pointer; }).rfind("invalid type for /= lhs=3 (type=0), rhs=", 0), 0u);
    EXPECT_EQ(quotient.val, 3.0);
    ZVRValue repeated = N(2);
    repeated *= S("ab");
    EXPECT_STREQ(RValueStringText(&repeated), "abab");
    // A string operand keeps its share through the two-operand form too.
    ZVRValue text = S("3");
    ZVRValue difference = N(5) - text;
    EXPECT_EQ(difference.kind, static_cast<uint32_t>(KIND_NUMBER));
    EXPECT_EQ(difference.val, 2.0);
    EXPECT_EQ(text.pRefString->m_refCount, 1);
}

// Made at namespace scope, as a unit's constants are.
constexpr ZVRValue kCompiledConstants[] = {ZVRValue::Int32(-1),  ZVRValue::Int32(7),    ZVRValue::Int64(-2),
                                           ZVRValue::Bool(true), ZVRValue::Bool(false), ZVRValue(0.5),
                                           ZVRValue(-0.0)};

// Constants made when a unit is compiled hold the bits the runtime's values
// of those kinds hold: an int32's payload is its 32 bits with zeros above, a
// bool's is 1 or 0 as a number, and no flags are set.
TEST(Operators, ConstantsMadeAtCompileTimeAreTheRunTimeValues) {
    const RValue expected[] = {Kind(KIND_INT32, 0xFFFFFFFF),
                               Kind(KIND_INT32, 7),
                               Kind(KIND_INT64, -2),
                               madevalues::Bool(true),
                               madevalues::Bool(false),
                               Num(0.5),
                               Num(-0.0)};
    static_assert(sizeof kCompiledConstants / sizeof kCompiledConstants[0] == sizeof expected / sizeof expected[0]);
    for (size_t k = 0; k < sizeof expected / sizeof expected[0]; ++k) {
        EXPECT_EQ(kCompiledConstants[k].kind, expected[k].kind) << k;
        EXPECT_EQ(kCompiledConstants[k].flags, expected[k].flags) << k;
        EXPECT_EQ(kCompiledConstants[k].v64, expected[k].v64) << k;
    }
    // Arithmetic on constants is the arithmetic on the same values made at run time.
    const ZVRValue sum = kCompiledConstants[0] + kCompiledConstants[1];
    EXPECT_EQ(sum.kind, static_cast<uint32_t>(KIND_INT32));
    EXPECT_EQ(sum.v64, int64_t{6});
}

}  // namespace OperatorTestLocal
}  // namespace

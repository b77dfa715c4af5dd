// The value comparison over every pair of the sixteen ordinary kinds, its
// tolerance and error rules, the precision, and the grid cell operations.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "runtime/core/values/ValueCompare.h"
#include "tests/runtime/data/containers/ContainerTestSupport.h"

using namespace containers_test;

namespace {

// One representative per kind, in kind order. Pointer-like payloads are
// never followed by the comparison, so plain addresses stand for them; these
// values are not released.
RValue Representative(uint32_t kind, RefDynamicArrayOfRValue* array) {
    RValue v{};
    v.kind = kind;
    switch (kind) {
        case KIND_NUMBER:
            v.val = 5.0;
            break;
        case KIND_ARRAY:
            v.pRefArray = array;
            break;
        case KIND_PTR:
            v.v64 = 0x1000;
            break;
        case KIND_STRUCT:
            v.v64 = 0x2000;
            break;
        case KIND_INT32:
            v.v32 = 3;
            break;
        case KIND_INT64:
            v.v64 = 4;
            break;
        case KIND_BOOL:
            v.val = 1.0;
            break;
        case KIND_REF:
            v.v64 = (int64_t{0x2000001} << 32) | 4;
            break;
        default:
            v.v64 = 0;  // vec3, undefined, vec4, vec44, accessor, null, iterator
            break;
    }
    return v;
}

// Expected results, left kind by row, right kind by column, for the values
// above: number 5, string "7", one array, pointer, vec3, undefined, struct,
// int32 3, vec4, vec44, int64 4, accessor, null, true, iterator, reference
// with index 4.
// clang-format off
const int kExpected[16][16] = {
    //  N   S   A   P  V3   U  ST I32  V4 V44 I64 ACC NUL   B  IT   R
    {   0, -1,  1, -1, -1, -2, -1,  1, -1, -1,  1, -1, -1,  1, -1,  1},  // number
    {   1,  0,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  0,  1,  1},  // string
    {   1,  1,  0,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1},  // array
    {   1,  1,  1,  0,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1},  // pointer
    {   1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1},  // vec3
    {  -2,  1,  1,  1,  1,  0, -2, -2,  1,  1, -2,  1,  1, -2,  1, -2},  // undefined
    {   1,  1,  1,  1,  1, -2,  0,  1,  1,  1,  1,  1,  1,  1,  1,  1},  // struct
    {  -1, -1,  1,  1,  1, -2,  1,  0,  1,  1, -1,  1,  1,  1,  1, -1},  // int32
    {   1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1},  // vec4
    {   1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1},  // vec44
    {  -1, -1,  1,  1,  1, -2,  1,  1,  1,  1,  0,  1,  1,  1,  1,  0},  // int64
    {   1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1},  // accessor
    {   1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1},  // null
    {  -1,  0,  1,  1,  1, -2,  1, -1,  1,  1, -1,  1,  1,  0,  1, -1},  // boolean
    {   1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1},  // iterator
    {  -1, -1,  1,  1,  1, -2,  1,  1,  1,  1,  0,  1,  1,  1,  1,  0},  // reference
};
// clang-format on

TEST(ValueCompare, EveryKindPair) {
    Value array = Arr({1});
    Value seven = Str("7");
    for (uint32_t l = 0; l < 16; ++l) {
        for (uint32_t r = 0; r < 16; ++r) {
            RValue left = l == KIND_STRING ? RValue(seven) : Representative(l, array.pRefArray);
            RValue right = r == KIND_STRING ? RValue(seven) : Representative(r, array.pRefArray);
            EXPECT_EQ(ZVCompareVal(&left, &right, 1e-8, false), kExpected[l][r])
                << KindName(l) << " (" << l << ") against " << KindName(r) << " (" << r << ")";
        }
    }
}

TEST(ValueCompare, NumbersWithTheTolerance) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        Value left, right;
        int expected;
    };
    const Case cases[] = {
        {Num(1.0), Num(1.000000005), 0},
        {Num(1.0), Num(1.00000002), -1},
        {Num(1.00000002), Num(1.0), 1},
        {Num(nan), Num(5), -2},
        {Num(5), Num(nan), -2},
        {Num(inf), Num(inf), 0},
        {Num(-inf), Num(inf), -1},
        {Num(inf), Num(-inf), 1},
        {Bool(true), Num(1), 0},
        // Single precision against 32-bit integers: 16777217 is no float.
        {I32(16777217), Num(16777216), 0},
        {Num(nan), I32(1), 1},
        {Num(nan), I64(1), 1},
        {Str("10"), Num(10), 0},
        {Str("10"), I32(10), 0},
        {Num(10), Str("abc"), 1},
        {Str("inf"), Num(inf), 0},
        {Str("true"), Bool(true), 0},
        {Str("0.7"), Bool(true), 0},
        {Str("0.4"), Bool(false), 0},
        // Only the low 32 bits of a converted text meet a 32-bit integer.
        {Str("4294967297"), I32(1), 0},
        {Str("4294967297"), I64(1), 1},
        {Str("a"), Str("b"), -1},
        {Str("\xC3\xA9"), Str("z"), 1},  // unsigned bytes
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZVCompareVal(&c.left, &c.right, 1e-8, false), c.expected)
            << KindName(&c.left) << " against " << KindName(&c.right);
}

TEST(ValueCompare, MarksAndSpecialValues) {
    // Nested-container marks do not take part.
    Value marked = Marked(3, 0x80000000u);
    Value three = Num(3);
    EXPECT_EQ(ZVCompareVal(&marked, &three, 1e-8, false), 0);

    // A string without text equals the empty string; against "a" it is 1 on either side.
    Value noText;
    noText.kind = KIND_STRING;
    noText.pRefString = nullptr;
    Value empty = Str("");
    Value a = Str("a");
    EXPECT_EQ(ZVCompareVal(&noText, &empty, 1e-8, false), 0);
    EXPECT_EQ(ZVCompareVal(&noText, &noText, 1e-8, false), 0);
    EXPECT_EQ(ZVCompareVal(&noText, &a, 1e-8, false), 1);
    EXPECT_EQ(ZVCompareVal(&a, &noText, 1e-8, false), 1);

    // Two arrays with the same content are different; an array without record equals undefined.
    Value one = Arr({1, 2});
    Value other = Arr({1, 2});
    Value undefined;
    EXPECT_EQ(ZVCompareVal(&one, &other, 1e-8, false), 1);
    EXPECT_EQ(ZVCompareVal(&one, &one, 1e-8, false), 0);
    RValue nullArray{};
    nullArray.kind = KIND_ARRAY;
    EXPECT_EQ(ZVCompareVal(&nullArray, &undefined, 1e-8, false), 0);
    EXPECT_EQ(ZVCompareVal(&undefined, &nullArray, 1e-8, false), 0);

    // Pointers order the other way round.
    RValue low{}, high{};
    low.kind = high.kind = KIND_PTR;
    low.v64 = 0x100;
    high.v64 = 0x200;
    EXPECT_EQ(ZVCompareVal(&low, &high, 1e-8, false), 1);
    EXPECT_EQ(ZVCompareVal(&high, &low, 1e-8, false), -1);

    // References compare whole payloads with each other, their index with the rest.
    RValue listRef{}, mapRef{};
    listRef.kind = mapRef.kind = KIND_REF;
    listRef.v64 = (int64_t{0x2000001} << 32) | 4;
    mapRef.v64 = (int64_t{0x2000002} << 32) | 4;
    Value four = I32(4);
    EXPECT_EQ(ZVCompareVal(&listRef, &mapRef, 1e-8, false), -1);
    EXPECT_EQ(ZVCompareVal(&listRef, &four, 1e-8, false), 0);
}

TEST(ValueCompare, RaiseDecidesTheErrors) {
    Value abc = Str("abc");
    Value ten = Num(10);
    Value tenInt = I32(10);
    Value yes = Bool(true);
    Value array = Arr({1});
    EXPECT_EQ(ErrorOf([&] { ZVCompareVal(&abc, &ten, 1e-8, true); }), "unable to convert string \"abc\" to float");
    EXPECT_EQ(ErrorOf([&] { ZVCompareVal(&tenInt, &abc, 1e-8, true); }), "unable to convert string \"abc\" to int64");
    EXPECT_EQ(ErrorOf([&] { ZVCompareVal(&abc, &yes, 1e-8, true); }), "unable to convert string \"abc\" to bool");
    EXPECT_EQ(ErrorOf([&] { ZVCompareVal(&array, &ten, 1e-8, true); }), "Illegal array use");
    EXPECT_EQ(ErrorOf([&] { EXPECT_EQ(ZVCompareVal(&abc, &ten, 1e-8, false), 1); }), "");

    // Unset against the number-like kinds raises whatever raise says.
    RValue unset{};
    unset.kind = KIND_UNSET;
    Value zero = Num(0);
    for (bool raise : {false, true}) {
        EXPECT_EQ(ErrorOf([&] { ZVCompareVal(&unset, &zero, 1e-8, raise); }), "Cannot compare unset variables");
        EXPECT_EQ(ErrorOf([&] { ZVCompareVal(&array, &unset, 1e-8, raise); }), "Cannot compare unset variables");
        EXPECT_EQ(ErrorOf([&] { ZVCompareVal(&unset, &unset, 1e-8, raise); }), "Cannot compare unset variables");
    }
    // Against a string it is only different.
    EXPECT_EQ(ZVCompareVal(&unset, &abc, 1e-8, true), 1);
}

TEST(ValueCompare, PrecisionIsStoredNonNegative) {
    const double old = theprec;
    EXPECT_EQ(DS_SetPrecision(-0.5), 0.5);
    EXPECT_EQ(theprec, 0.5);
    Value a = Num(1.0), b = Num(1.4);
    EXPECT_EQ(ZVCompareVal(&a, &b, theprec, false), 0);
    DS_SetPrecision(old);
}

TEST(CellOperation, SetAddAndMultiply) {
    Value cell = Str("ab");
    Value cd = Str("cd");
    DoOperation(2, &cell, &cd);
    EXPECT_EQ(Text(&cell), "abcd");

    // Long texts are joined whole.
    const std::string big(800, 'x');
    Value left = Str(big.c_str());
    Value right = Str(big.c_str());
    DoOperation(2, &left, &right);
    EXPECT_EQ(Text(&left).size(), 1600u);

    Value two = Num(2);
    Value s = Str("s");
    DoOperation(2, &s, &two);
    EXPECT_EQ(s.kind, KIND_NUMBER);
    EXPECT_EQ(s.val, 2);

    Value m = Str("m");
    DoOperation(3, &m, &two);
    EXPECT_EQ(Text(&m), "m");

    Value n = Num(3);
    Value x = Str("x");
    DoOperation(2, &n, &x);
    EXPECT_EQ(Text(&n), "x");

    Value counter = I32(3);
    DoOperation(2, &counter, &two);
    EXPECT_EQ(counter.kind, KIND_NUMBER);
    EXPECT_EQ(counter.val, 5);
    DoOperation(3, &counter, &two);
    EXPECT_EQ(counter.val, 10);
    DoOperation(1, &counter, &x);
    EXPECT_EQ(Text(&counter), "x");
    DoOperation(7, &counter, &two);
    EXPECT_EQ(Text(&counter), "x");

    Value undefined;
    EXPECT_EQ(ErrorOf([&] { DoOperation(2, &undefined, &two); }), "REAL argument incorrect type undefined");
}

}  // namespace

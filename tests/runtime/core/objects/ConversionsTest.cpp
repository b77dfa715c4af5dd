// ToNumber, ToString with the shortest number text, the integer conversions,
// SameValue and the three comparisons.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/objects/ObjectBuiltins.h"
#include "runtime/core/objects/ScriptRef.h"
#include "runtime/core/objects/Structs.h"
#include "runtime/core/values/Conversions.h"
#include "tests/runtime/core/objects/ObjectTestSupport.h"

namespace {

// Converts a temporary string value and checks for the status 0 that reports success. The input is
// released before the return. The result may be a double or an int64, so callers look at its kind
// first.
RValue ToNumberOf(const char* text, bool keepHex = false) {
    RValue in = Str(text);
    RValue out = Kind(KIND_UNDEFINED);
    EXPECT_EQ(F_JS_ToNumber(&out, &in, keepHex), 0);
    FREE_RValue(&in);
    return out;
}

TEST(ToNumber, StringsParseWithTheLanguagesRules) {
    struct Case {
        const char* text;
        double expected;  // NaN: not a number
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Blank text counts as 0, while trailing characters make the whole text not a number. Unsigned
    // infinity needs the exact spelling; after a sign the C library's spellings work too. The
    // bytes C2 A0 are a no-break space, skipped like other white space; that literal is split so
    // that the digit 7 does not become part of the hexadecimal escape.
    const Case cases[] = {
        {" 12 ", 12},
        {"12abc", nan},
        {"", 0},
        {"   ", 0},
        {"0x1A", 26},
        {"0x", nan},
        {"0xg", nan},
        {"-0x10", -16},  // a sign hands the rest to the C library's decimal conversion
        {"+0x1A", 26},
        {"+inf", INFINITY},
        {"-infinity", -INFINITY},
        {"Infinity", INFINITY},
        {"+Infinity", INFINITY},
        {"-Infinity", -INFINITY},
        {"infinity", nan},
        {"1e3", 1000},
        {".5", 0.5},
        {"-2.5", -2.5},
        {"\xC2\xA0"
         "7\t\n",
         7},
        {"inf", nan},
        {"nan", nan},
        {"+-1", nan},
        {"1 2", nan},
    };
    for (const Case& c : cases) {
        const RValue out = ToNumberOf(c.text);
        // Fatal, because val holds the answer only for the number kind; a hexadecimal text can
        // also give an int64.
        ASSERT_EQ(KIND_OF(&out), KIND_NUMBER) << c.text;
        // NaN compares unequal to itself, so these rows need a test of their own.
        if (std::isnan(c.expected))
            EXPECT_TRUE(std::isnan(out.val)) << c.text << " gave " << out.val;
        else
            EXPECT_EQ(out.val, c.expected) << c.text;
    }
}

TEST(ToNumber, HexadecimalBeyondThirtyTwoBitsOrKeptIsAnInt64) {
    // This is 2 to the power 32, the first value that no longer fits in 32 bits.
    RValue big = ToNumberOf("0x100000000");
    EXPECT_EQ(KIND_OF(&big), KIND_INT64);
    EXPECT_EQ(big.v64, 0x100000000LL);
    // The flag keeps even a small hexadecimal text as an int64; without it, "0x1A" in the table
    // above became a double.
    RValue kept = ToNumberOf("0x10", true);
    EXPECT_EQ(KIND_OF(&kept), KIND_INT64);
    EXPECT_EQ(kept.v64, 16);
}

TEST(ToNumber, OtherKinds) {
    RValue out = Kind(KIND_UNDEFINED);
    RValue undef = Kind(KIND_UNDEFINED);
    F_JS_ToNumber(&out, &undef, false);
    EXPECT_EQ(out.val, 0.0);  // undefined is 0, not NaN
    RValue i32 = Kind(KIND_INT32, -5);
    F_JS_ToNumber(&out, &i32, false);
    EXPECT_EQ(out.val, -5.0);
    // The output still holds -5 from the conversion before, so the 0 expected here has to be newly
    // written.
    RValue null = Kind(KIND_NULL);
    F_JS_ToNumber(&out, &null, false);
    EXPECT_EQ(out.val, 0.0);
}

// Serves as a valueOf method. A native method answers by filling in both the value and the kind of
// its result.
void ReturnFive(RValue& result, CInstance*, CInstance*, int, RValue*) {
    result.val = 5;
    result.kind = KIND_NUMBER;
}

void ReturnText(RValue& result, CInstance*, CInstance*, int, RValue*) { ZVCreateString(&result, "text form"); }

TEST(ToNumber, StructsUseValueOfAndNeverToString) {
    ZVObjectBase* withValueOf = JS_NewStandardObject();
    withValueOf->Add("valueOf", JS_SetupFunction(ReturnFive, 0, false), 7);
    RValue in = Struct(withValueOf);
    RValue out = Kind(KIND_UNDEFINED);
    EXPECT_EQ(F_JS_ToNumber(&out, &in, false), 0);
    EXPECT_EQ(out.val, 5.0);

    ZVObjectBase* onlyToString = JS_NewStandardObject();
    onlyToString->Add("toString", JS_SetupFunction(ReturnText, 0, false), 7);
    in = Struct(onlyToString);
    // The object offers toString, but the number conversion does not fall back on it: the call
    // still reports success and the answer is NaN.
    EXPECT_EQ(F_JS_ToNumber(&out, &in, false), 0);
    EXPECT_TRUE(std::isnan(out.val));

    // The string hint takes toString first.
    RValue text = Kind(KIND_UNDEFINED);
    // The same object does convert to text, so the NaN above was not caused by a broken toString.
    EXPECT_EQ(F_JS_ToString(&text, &in), 0);
    EXPECT_EQ(Text(text), "text form");
    FREE_RValue(&text);
}

// Formats into a local buffer and returns a copy of the text, so nothing points to the buffer
// afterwards.
std::string NumberText(double d) {
    char buffer[64];
    JS_NumberToShortestText(d, buffer, sizeof buffer);
    return buffer;
}

TEST(ToString, ShortestRoundTripNumberText) {
    struct Case {
        double value;
        const char* text;
    };
    // The text has just enough digits to read back as the same double: 0.1 needs one, but 0.1 +
    // 0.2 is a neighbour of 0.3 and needs seventeen. Negative zero loses its sign. 5e-324 and
    // 1.7976931348623157e+308 are the smallest and the largest positive doubles.
    const Case cases[] = {
        {0.1, "0.1"},
        {-0.0, "0"},
        {0.0, "0"},
        {1.0 / 3.0, "0.3333333333333333"},
        {std::numeric_limits<double>::quiet_NaN(), "NaN"},
        {INFINITY, "Infinity"},
        {-INFINITY, "-Infinity"},
        {100, "100"},
        {-42.5, "-42.5"},
        {123456789012345680000.0, "123456789012345680000"},  // 21 digits: still plain
        {1e21, "1e+21"},                                     // from 22 digits: exponent with sign
        {1.5e300, "1.5e+300"},
        {0.000001, "0.000001"},  // plain down to six zeros after the point
        {1e-7, "1e-7"},
        {-1.25e-10, "-1.25e-10"},
        {0.1 + 0.2, "0.30000000000000004"},
        {5e-324, "5e-324"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
    };
    for (const Case& c : cases) EXPECT_EQ(NumberText(c.value), c.text) << c.value;
}

TEST(ToString, KindsAndInts) {
    struct Case {
        RValue in;
        const char* text;
    };
    // The int64 row, 2 to the power 40, does not fit in 32 bits, so a conversion that went through
    // an int32 would show. Kinds without a text form give the marker.
    const Case cases[] = {
        {Real(0.1), "0.1"},
        {Kind(KIND_INT32, 7), "7"},
        {Kind(KIND_INT64, 1LL << 40), "1099511627776"},
        {Kind(KIND_UNDEFINED), "undefined"},
        {Kind(KIND_NULL), "null"},
        {Real(-0.0), "0"},
        {Kind(KIND_VEC3), "[[unknown]]"},
    };
    for (const Case& c : cases) {
        // Left without a value: the conversion has to write it whole, and each pass releases the
        // text it got.
        RValue out;
        EXPECT_EQ(F_JS_ToString(&out, &c.in), 0);
        EXPECT_EQ(Text(out), c.text);
        FREE_RValue(&out);
    }
    RValue b = Kind(KIND_BOOL);
    // A boolean keeps its truth in the double field, so 1.0 reads as "true".
    b.val = 1.0;
    RValue out;
    F_JS_ToString(&out, &b);
    EXPECT_EQ(Text(out), "true");
    FREE_RValue(&out);
}

TEST(IntegerConversions, WrapModuloTwoToTheThirtyTwo) {
    struct Case {
        double in;
        double asInt32;
        double asUint32;
    };
    // The fraction is cut off first, then the value wraps. 4294967299.7 becomes 4294967299 and,
    // less 4294967296, 3. -2.9 becomes -2, which unsigned is 4294967296 - 2 = 4294967294.
    // 2147483648 is one past the largest int32 and turns negative. NaN and infinity give 0.
    const Case cases[] = {
        {2147483648.0, -2147483648.0, 2147483648.0},
        {-1, -1, 4294967295.0},
        {4294967296.0 + 3.7, 3, 3},
        {-2.9, -2, 4294967294.0},
        {std::numeric_limits<double>::quiet_NaN(), 0, 0},
        {INFINITY, 0, 0},
    };
    for (const Case& c : cases) {
        RValue in = Real(c.in), out;
        EXPECT_EQ(F_JS_ToInt32(&out, &in), 0);
        EXPECT_EQ(out.val, c.asInt32) << c.in;
        EXPECT_EQ(F_JS_ToUint32(&out, &in), 0);
        EXPECT_EQ(out.val, c.asUint32) << c.in;
    }
    RValue in = Real(-3.7);
    // Returns the number directly instead of through an output value, and cuts towards zero: -3.7
    // gives -3, not -4.
    EXPECT_EQ(F_JS_ToInteger(&in), -3.0);
}

TEST(Comparisons, EqualityAcrossNumericKinds) {
    RValue five32 = Kind(KIND_INT32, 5), five32b = Kind(KIND_INT32, 5), five = Real(5);
    EXPECT_TRUE(JS_Global_abstractStrictEqualityComparison(&five32, &five32b));
    EXPECT_TRUE(JS_Global_abstractStrictEqualityComparison(&five, &five32));
    EXPECT_TRUE(JS_Global_abstractStrictEqualityComparison(&five32, &five));
    // The loose comparison returns a status and puts its answer in out, so -1 here exposes an
    // answer that was never written.
    RValue out = Real(-1);
    EXPECT_EQ(JS_Global_abstractEqualityComparison(&out, &five, &five32), 0);
    EXPECT_EQ(out.val, 1.0);
    RValue text = Str("5");
    JS_Global_abstractEqualityComparison(&out, &five, &text);
    EXPECT_EQ(out.val, 1.0);  // the string converts to a number
    // The strict form converts no text, but as shown above it does compare an int32 with a double
    // by value.
    EXPECT_FALSE(JS_Global_abstractStrictEqualityComparison(&five, &text));
    RValue undef = Kind(KIND_UNDEFINED), null = Kind(KIND_NULL);
    JS_Global_abstractEqualityComparison(&out, &undef, &null);
    EXPECT_EQ(out.val, 1.0);
    RValue nan = Real(std::numeric_limits<double>::quiet_NaN());
    EXPECT_FALSE(JS_Global_abstractStrictEqualityComparison(&nan, &nan));
    // Differs from ECMAScript's SameValue in both special cases: NaN is not the same as itself,
    // and the two zeros are the same.
    EXPECT_FALSE(JS_SameValue(&nan, &nan));
    RValue zero = Real(0), negZero = Real(-0.0);
    EXPECT_TRUE(JS_SameValue(&zero, &negZero));
    EXPECT_FALSE(JS_SameValue(&five, &five32));  // different kinds
    FREE_RValue(&text);
}

TEST(Comparisons, RelationalStringsAndNumbers) {
    struct Case {
        const char* x;
        const char* y;
        bool less;
    };
    // Characters are compared by code point from the left, and a text that is a prefix of the
    // other is the smaller one. Equal texts are not less. The last row is split so that the
    // letters do not join the hexadecimal escapes; it shows that comparison goes on correctly
    // after a two-byte character.
    const Case cases[] = {
        {"ab", "abc", true},
        {"abc", "abd", true},
        {"abc", "ab", false},
        {"abc", "abc", false},
        {"b", "a", false},
        {"\xC3\xA9", "z", false},  // U+00E9 is above 'z'
        // Two-byte characters whose lead byte lies in 0xD0-0xDF: U+0416 < U+042F.
        {"\xD0\x96", "\xD0\xAF", true},
        {"\xD0\xAF", "\xD0\x96", false},
        {"\xD0\xAF"
         "a",
         "\xD0\xAF"
         "b",
         true},
    };
    for (const Case& c : cases) {
        RValue x = Str(c.x), y = Str(c.y), out;
        EXPECT_EQ(JS_Global_abstractRelationalComparison(&out, &x, &y, true), 0);
        EXPECT_EQ(out.val, c.less ? 1.0 : 0.0) << c.x << " < " << c.y;
        FREE_RValue(&x);
        FREE_RValue(&y);
    }
    RValue one = Real(1), two = Real(2), inf = Real(INFINITY), nan = Real(std::numeric_limits<double>::quiet_NaN());
    RValue out;
    JS_Global_abstractRelationalComparison(&out, &one, &two, true);
    EXPECT_EQ(out.val, 1.0);
    JS_Global_abstractRelationalComparison(&out, &inf, &two, true);
    EXPECT_EQ(out.val, 0.0);
    // With NaN there is no order, which is reported as undefined rather than false, so a caller
    // has to check the kind before it reads the value.
    JS_Global_abstractRelationalComparison(&out, &one, &nan, true);
    EXPECT_EQ(KIND_OF(&out), KIND_UNDEFINED);
}

TEST(ToBoolean, Kinds) {
    RValue empty = Str(""), full = Str("x");
    EXPECT_FALSE(JS_ToBoolean(&empty));
    EXPECT_TRUE(JS_ToBoolean(&full));
    RValue nan = Real(std::numeric_limits<double>::quiet_NaN());
    EXPECT_FALSE(JS_ToBoolean(&nan));
    RValue unset = Kind(KIND_UNSET);
    // An unset value has no truth value at all: it raises an error that names the kind's number
    // instead of counting as false.
    EXPECT_EQ(ErrorOf([&] { JS_ToBoolean(&unset); }), "unhandled type (16777215) for JS_ToBoolean");
    FREE_RValue(&empty);
    FREE_RValue(&full);
}

TEST(CodePoints, Utf8IteratorAndUtf16Pairs) {
    // Holds characters of one, two, three, four and again two bytes; the last one checks that the
    // iterator is still aligned after the longest form.
    CCodepointIterator_UTF8 it("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xD0\xAF");
    const uint32_t expected[] = {0x61, 0xE9, 0x20AC, 0x1F600, 0x42F};
    const int lengths[] = {1, 2, 3, 4, 2};
    for (int i = 0; i < 5; ++i) {
        int n = 0;
        EXPECT_EQ(it.GetNext(&n), expected[i]);
        EXPECT_EQ(n, lengths[i]);
    }
    // Preset to 1, so the 0 has to come from the iterator: a length of zero is how it reports the
    // end of the text.
    int n = 1;
    it.GetNext(&n);
    EXPECT_EQ(n, 0);
    uint16_t a = 0, b = 0;
    // Less 0x10000 this leaves 0xF600. The upper ten bits, 0x3D, are added to 0xD800 and the lower
    // ten, 0x200, to 0xDC00, which gives the pair D83D and DE00; the return value is the number of
    // units.
    EXPECT_EQ(CodepointToUTF16(0x1F600, &a, &b), 2);
    EXPECT_EQ(a, 0xD83D);
    EXPECT_EQ(b, 0xDE00);
    // Letters count from 10 in either case, so 'Z' is 10 + 25 = 35. A 'g' would be 16, which is no
    // digit in base 16.
    EXPECT_EQ(getRadixChar('Z', 36), 35);
    EXPECT_EQ(getRadixChar('g', 16), -1);
}

}  // namespace

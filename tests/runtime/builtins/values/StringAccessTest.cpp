// The string family's conversion and character access: `string` with its
// brace escapes, `string_ext`, `string_format`, characters, codes and bytes,
// positions and substrings, counted in characters from 1.
#include <string>
#include <vector>

#include "runtime/builtins/values/StringFunctions.h"
#include "tests/support/builtins/BuiltinCall.h"

namespace {

using namespace builtincall;
using StringAccess = BuiltinCallTest;

// With "{{0}}" and 7, F_String reads the doubled braces as literal ones and gives "{0}".
// F_StringInternal has no escapes, so it keeps the outer braces as text and fills the inner {0},
// giving "{7}". A placeholder without a matching argument, such as {2} when two values are given,
// stays as written.
TEST_F(StringAccess, StringAppliesBraceEscapesAndTheInternalFormDoesNot) {
    EXPECT_EQ(TextOf(F_String, {Str("{{0}}"), Num(7)}), "{0}");
    EXPECT_EQ(TextOf(F_StringInternal, {Str("{{0}}"), Num(7)}), "{7}");
    EXPECT_EQ(TextOf(F_String, {Str("{0} of {1}"), Num(3), Num(7)}), "3 of 7");
    EXPECT_EQ(TextOf(F_String, {Str("{2}"), Num(3), Num(7)}), "{2}");
    EXPECT_EQ(TextOf(F_String, {Str("{{0}}")}), "{{0}}") << "a lone format is returned unchanged";
    EXPECT_EQ(TextOf(F_String, {Num(2.5)}), "2.50");
}

TEST_F(StringAccess, StringExtFillsFromAnArray) {
    EXPECT_EQ(TextOf(F_StringExt, {Str("{1}-{0}-{{x}}"), Keep(Array({Num(1), Str("b")}))}), "b-1-{x}");
    // An empty array behaves like a lone format: the text comes back untouched, so the doubled
    // braces are not reduced.
    EXPECT_EQ(TextOf(F_StringExt, {Str("{{0}}"), Keep(Array({}))}), "{{0}}");
    EXPECT_EQ(ErrorOf(F_StringExt, {Num(1), Keep(Array({}))}), "string_ext :: argument 0 is not a string");
    EXPECT_EQ(ErrorOf(F_StringExt, {Str("x"), Num(1)}), "string_ext :: argument 1 is not an array");
}

TEST_F(StringAccess, StringFormatWritesFixedPoint) {
    // t is the width of the part before the point and d the number of decimals. For 3.14159 with 3
    // and 2, the text is 3 + 1 + 2 = 6 characters long, "  3.14". A negative t adds no padding,
    // and 2.5 without decimals becomes "2" because the tie goes to the even digit.
    struct Case {
        double x;
        int t, d;
        const char* text;
    };
    for (const Case& c : {Case{3.14159, 3, 2, "  3.14"}, Case{3.14159, 0, 0, "3"}, Case{3.14159, 5, 0, "    3"},
                          Case{-2.5, -4, 1, "-2.5"}, Case{2.5, 0, 0, "2"}})
        EXPECT_EQ(TextOf(F_StringFormat, {Num(c.x), Num(c.t), Num(c.d)}), c.text) << c.x << " " << c.t << " " << c.d;
    // 1e300 written out has 301 digits before the point, so the output buffer has to grow with the
    // value.
    EXPECT_EQ(TextOf(F_StringFormat, {Num(1e300), Num(0), Num(0)}).size(), 301u) << "longer than any fixed buffer";
    EXPECT_EQ(TextOf(F_StringFormat, {Str("as is"), Num(3), Num(2)}), "as is");
    EXPECT_EQ(TextOf(F_StringFormat, {Num(1), Num(2000000000), Num(0)}).size(), 1000u) << "width is capped";
}

// The é takes two bytes, so "héllo" has 5 characters in 6 bytes, and position 2 yields the whole
// é. Positions below 1 count as 1, while a position past the end gives an empty text.
TEST_F(StringAccess, CharactersCountAsWholeUtf8Sequences) {
    EXPECT_EQ(Number(F_StringLength, {Str("héllo")}), 5);
    EXPECT_EQ(Number(F_StringByteLength, {Str("héllo")}), 6);
    EXPECT_EQ(TextOf(F_StringCharAt, {Str("héllo"), Num(2)}), "é");
    EXPECT_EQ(TextOf(F_StringCharAt, {Str("héllo"), Num(-3)}), "h");
    EXPECT_EQ(TextOf(F_StringCharAt, {Str("ab"), Num(3)}), "");
    EXPECT_EQ(Number(F_StringOrdAt, {Str("héllo"), Num(2)}), 0xE9);
    // For a text of 2 characters, position 3, just past the end, gives 0, and position 4 gives -1.
    // Callers can tell the end of the text from a position beyond it.
    EXPECT_EQ(Number(F_StringOrdAt, {Str("ab"), Num(3)}), 0);
    EXPECT_EQ(Number(F_StringOrdAt, {Str("ab"), Num(4)}), -1);
    // A sequence cut short by the end of the text is one character and no read past it.
    EXPECT_EQ(Number(F_StringLength, {Str("a\xF0")}), 2);
    EXPECT_EQ(TextOf(F_StringCharAt, {Str("a\xF0"), Num(2)}), "\xF0");
    EXPECT_EQ(TextOf(F_StringCharAt, {Str("a\xF0"), Num(3)}), "");
    // \xE2 starts a three-byte sequence but only two bytes remain. They count as one character, so
    // asking for 5 characters from position 2 returns just those two bytes.
    EXPECT_EQ(TextOf(F_StringCopy, {Str("a\xE2\x82"), Num(2), Num(5)}), "\xE2\x82");
}

TEST_F(StringAccess, CodesAndBytes) {
    EXPECT_EQ(TextOf(F_Chr, {Num(8364)}), "\xE2\x82\xAC");
    EXPECT_EQ(TextOf(F_Chr, {Num(0)}), "");
    EXPECT_EQ(TextOf(F_Chr, {Num(0x1F600)}), "\xF0\x9F\x98\x80");
    EXPECT_EQ(Number(F_Ord, {Str("\xE2\x82\xAC")}), 8364);
    EXPECT_EQ(Number(F_Ord, {Str("")}), 0);
    // Only the low byte of the code is used: 0x141 & 0xFF is 0x41, "A".
    EXPECT_EQ(TextOf(F_AnsiChar, {Num(0x141)}), "A");
    EXPECT_EQ(Number(F_StringByteAt, {Str("héllo"), Num(2)}), 0xC3);
    // Reading clamps the byte position into the text, so 99 reads the last byte and -5 the first.
    // Writing does not clamp: for "abc", positions 0 and 4 both raise an error.
    EXPECT_EQ(Number(F_StringByteAt, {Str("abc"), Num(99)}), 'c');
    EXPECT_EQ(Number(F_StringByteAt, {Str("abc"), Num(-5)}), 'a');
    EXPECT_EQ(Number(F_StringByteAt, {Str(""), Num(1)}), 0);
    EXPECT_EQ(TextOf(F_StringSetByteAt, {Str("abc"), Num(1), Num(65)}), "Abc");
    EXPECT_EQ(ErrorOf(F_StringSetByteAt, {Str("abc"), Num(4), Num(65)}),
              "string_set_byte_at : index beyond end of string");
    EXPECT_EQ(ErrorOf(F_StringSetByteAt, {Str("abc"), Num(0), Num(65)}),
              "string_set_byte_at : index beyond end of string");
    // The C++ literal stands for a#b\#c. The bare # becomes a carriage return and line feed, and
    // the one after a backslash stays as a plain #.
    EXPECT_EQ(TextOf(F_StringHashToNewline, {Str("a#b\\#c")}), "a\r\nb#c");
}

TEST_F(StringAccess, PositionsAndSubstrings) {
    struct Case {
        BuiltinFn f;
        std::vector<const char*> texts;
        int start;
        double position;
    };
    // A position of 0 means not found. "lo" in "héllo" is at 4, not 5, because characters are
    // counted and not bytes. The forward search includes its start: "l" in "hello" from 4 gives 4.
    // The backward search takes a match that begins at or before the start, so "ll" from 4 gives
    // 3, and a start beyond the end counts as the end.
    const std::vector<Case> cases = {
        {F_StringPos, {"l", "hello"}, 0, 3},        {F_StringPos, {"z", "hello"}, 0, 0},
        {F_StringPos, {"", "hello"}, 0, 1},         {F_StringPos, {"hello!", "hello"}, 0, 0},
        {F_StringPos, {"lo", "héllo"}, 0, 4},       {F_StringLastPos, {"l", "hello"}, 0, 4},
        {F_StringLastPos, {"", "héllo"}, 0, 5},     {F_StringLastPos, {"a", ""}, 0, 0},
        {F_StringPosExt, {"l", "hello"}, 4, 4},     {F_StringPosExt, {"l", "hello"}, -1, 0},
        {F_StringPosExt, {"", "hello"}, 3, 3},      {F_StringPosExt, {"h", "hello"}, 0, 1},
        {F_StringLastPosExt, {"l", "hello"}, 3, 3}, {F_StringLastPosExt, {"a", "ba"}, 10, 2},
        {F_StringLastPosExt, {"l", "hello"}, 0, 0}, {F_StringLastPosExt, {"h", "hello"}, 1, 1},
        {F_StringLastPosExt, {"e", "hello"}, 1, 0}, {F_StringLastPosExt, {"ll", "hello"}, 4, 3},
    };
    for (const Case& c : cases) {
        std::vector<RValue> args{Str(c.texts[0]), Str(c.texts[1])};
        // Only the two Ext forms take a start, so for the other rows the start column is a filler.
        if (c.f == F_StringPosExt || c.f == F_StringLastPosExt) args.push_back(Num(c.start));
        EXPECT_EQ(Number(c.f, args), c.position) << c.texts[0] << " in " << c.texts[1] << " from " << c.start;
    }
    EXPECT_EQ(TextOf(F_StringCopy, {Str("hello"), Num(2), Num(3)}), "ell");
    // A start of 0 counts as 1, a start past the end gives nothing, and a count larger than the
    // rest stops at the end of the text.
    EXPECT_EQ(TextOf(F_StringCopy, {Str("hello"), Num(0), Num(2)}), "he");
    EXPECT_EQ(TextOf(F_StringCopy, {Str("hello"), Num(9), Num(2)}), "");
    EXPECT_EQ(TextOf(F_StringCopy, {Str("héllo"), Num(2), Num(-1)}), "");
    EXPECT_EQ(TextOf(F_StringCopy, {Str("héllo"), Num(2), Num(99)}), "éllo");
}

TEST_F(StringAccess, ArgumentsOfOtherKindsAreConvertedOrRefused) {
    EXPECT_EQ(Number(F_StringLength, {Num(12.5)}), 5) << "12.50";
    // This message counts arguments from 1, while the string_ext messages above count from 0.
    EXPECT_EQ(ErrorOf(F_StringLength, {Kind(KIND_NULL)}),
              "Unknown Function argument 1 incorrect type (null) expecting a String (ZVGS)");
}

}  // namespace

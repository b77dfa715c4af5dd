// The string family's editing, searching and splitting: deleting by
// character with its bounds warning, case mapping beyond ASCII, counting,
// replacing, trimming, splitting with the maximum and remove-empty counting,
// joining ranges, and walking characters with a function.
#include <optional>
#include <string>
#include <vector>

#include "runtime/builtins/values/MathFunctions.h"
#include "runtime/builtins/values/StringFunctions.h"
#include "runtime/core/objects/ObjectBuiltins.h"
#include "runtime/core/objects/ScriptRef.h"
#include "tests/support/builtins/AssetFixture.h"
#include "tests/support/builtins/BuiltinCall.h"

namespace {

using namespace builtincall;
using StringEdit = BuiltinCallTest;

// A negative p counts from the end, and a negative c deletes leftwards beginning with the
// character at p. With p = 3 and c = -2, "abcdef" loses "c" and "b" and becomes "adef". A p of 0
// counts as 1, and a count that runs over either end stops there.
TEST_F(StringEdit, DeleteCountsFromEitherEndAndWarnsOutsideTheText) {
    struct Case {
        const char* text;
        int p, c;
        const char* result;
    };
    for (const Case& c : {Case{"abcdef", 3, 2, "abef"}, Case{"abcdef", -1, 1, "abcde"}, Case{"abcdef", 3, -2, "adef"},
                          Case{"abcdef", 0, 1, "bcdef"}, Case{"abcdef", 2, 99, "a"}, Case{"abcdef", 2, -99, "cdef"},
                          Case{"héllo", 2, 1, "hllo"}}) {
        // The captured output is emptied before each case, so the check after the call proves that
        // this very call gave no warning.
        Console().clear();
        EXPECT_EQ(TextOf(F_StringDelete, {Str(c.text), Num(c.p), Num(c.c)}), c.result) << c.p << " " << c.c;
        EXPECT_EQ(Console(), "");
    }
    // Position 7 lies outside the 6 characters: the text is returned unchanged and the warning is
    // the only sign. In an empty text even position 1 is outside.
    EXPECT_EQ(TextOf(F_StringDelete, {Str("abcdef"), Num(7), Num(1)}), "abcdef");
    EXPECT_NE(Console().find("string_delete :: index is not within the string bounds.\n"), std::string::npos)
        << Console();
    // Without this, the warning from the call above would satisfy the search below.
    Console().clear();
    EXPECT_EQ(TextOf(F_StringDelete, {Str(""), Num(1), Num(1)}), "");
    EXPECT_NE(Console().find("string_delete :: index is not within the string bounds."), std::string::npos);
}

TEST_F(StringEdit, InsertRepeatAndFilters) {
    // The piece goes in before the character at the given position. Position 0 acts as the front,
    // and a position past the end appends.
    EXPECT_EQ(TextOf(F_StringInsert, {Str("X"), Str("abc"), Num(2)}), "aXbc");
    EXPECT_EQ(TextOf(F_StringInsert, {Str("X"), Str("abc"), Num(0)}), "Xabc");
    EXPECT_EQ(TextOf(F_StringInsert, {Str("X"), Str("abc"), Num(10)}), "abcX");
    EXPECT_EQ(TextOf(F_StringInsert, {Str("X"), Str("éé"), Num(2)}), "éXé");
    EXPECT_EQ(TextOf(F_StringRepeat, {Str("ab"), Num(3)}), "ababab");
    EXPECT_EQ(TextOf(F_StringRepeat, {Str("ab"), Num(-1)}), "");
    // 4 bytes times 2000000000 is 8000000000, which does not fit in 32 bits. A narrower product
    // would wrap to a smaller size and slip past the limit.
    EXPECT_NE(ErrorOf(F_StringRepeat, {Str("abcd"), Num(2000000000)}).find("string_repeat"), std::string::npos)
        << "sized in 64 bits and refused past what a string holds";
    EXPECT_EQ(TextOf(F_StringLetters, {Str("a1-é2Ж!")}), "aéЖ");
    // The Arabic digit ٣ is dropped, so digits are the ASCII ones alone, whereas the letter filter
    // above also keeps é and Ж.
    EXPECT_EQ(TextOf(F_StringDigits, {Str("a1-é2Ж!٣")}), "12");
    EXPECT_EQ(TextOf(F_StringLettersDigits, {Str("a1-é2Ж!")}), "a1é2Ж");
}

// The case built-ins called by name from the registered family.
class CaseMapping : public builtincall::WithFamilies<BuiltinCallTest, InitMathFunctions> {
protected:
    // Finds the built-in by its registered name and calls it through the function table. An
    // unknown name or an index outside the table returns a text such as "<string_upper missing>",
    // so the comparison fails with a clear reason and the table is not read out of range.
    static std::string Mapped(const char* name, const char* text) {
        int id = -1;
        if (!Code_Function_Find(name, &id) || id < 0 || id >= the_numb) return "<" + std::string(name) + " missing>";
        return TextOf(the_functions[id].f_routine, {Str(text)});
    }
};

TEST_F(CaseMapping, ThePlatformMappingOfEachCodePoint) {
    struct Case {
        const char* text;
        const char* upper;
        const char* lower;
    };
    // Each code point maps to exactly one other, but its byte length may change: İ shrinks from
    // two bytes to one, and U+023A grows from two to three. The output therefore can't be written
    // over the input or sized from it.
    const Case cases[] = {
        {"é", "É", "é"},
        {"façade, ж 1", "FAÇADE, Ж 1", "façade, ж 1"},
        {"ÀÉÎ ABC Ж", "ÀÉÎ ABC Ж", "àéî abc ж"},
        {"ß", "ß", "ß"},                 // no single capital: kept, never U+1E9E
        {"ǅ", "Ǆ", "ǆ"},                 // title case maps both ways
        {"\u1F88", "\u1F88", "\u1F80"},  // Greek title case with prosgegrammeni
        {"İ", "İ", "i"},                 // the dotted capital lowers to one byte
        {"ı", "I", "ı"},                 // the dotless small raises to one byte
        {"\u023A", "\u023A", "\u2C65"},  // two bytes lower to three
        {"A\xC3", "A\xC3", "a\xC3"},     // a sequence cut short is no letter
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Mapped("string_upper", c.text), c.upper) << c.text;
        EXPECT_EQ(Mapped("string_lower", c.text), c.lower) << c.text;
    }
}

TEST_F(StringEdit, CountingAndReplacing) {
    // Counting allows overlaps: "aa" starts at positions 1, 2 and 3 of "aaaa". Replacing does not:
    // it moves on past each match, so the same pair gives "bb". Argument order differs too, as
    // F_StringCount takes the searched-for text first, and the replace and starts-with functions
    // take it second.
    EXPECT_EQ(Number(F_StringCount, {Str("aa"), Str("aaaa")}), 3);
    // An empty search text counts the characters, 5 here and not the 6 bytes. For replacing, an
    // empty search text leaves the text as it is.
    EXPECT_EQ(Number(F_StringCount, {Str(""), Str("héllo")}), 5);
    EXPECT_EQ(Number(F_StringCount, {Str("é"), Str("éaé")}), 2);
    EXPECT_EQ(TextOf(F_StringReplaceAll, {Str("aaaa"), Str("aa"), Str("b")}), "bb");
    EXPECT_EQ(TextOf(F_StringReplace, {Str("aaaa"), Str("aa"), Str("b")}), "baa");
    EXPECT_EQ(TextOf(F_StringReplaceAll, {Str("héllo héllo"), Str("é"), Str("e")}), "hello hello");
    EXPECT_EQ(TextOf(F_StringReplaceAll, {Str("abc"), Str(""), Str("x")}), "abc");
    EXPECT_EQ(Number(F_StringStartsWith, {Str("abc"), Str("")}), 1);
    EXPECT_EQ(Number(F_StringStartsWith, {Str("ab"), Str("abc")}), 0);
    EXPECT_EQ(Number(F_StringEndsWith, {Str("ab"), Str("abc")}), 0);
    EXPECT_EQ(Number(F_StringEndsWith, {Str("xabc"), Str("bc")}), 1);
}

TEST_F(StringEdit, TrimmingWhiteSpaceOrListedStrings) {
    // The three bytes at the end are U+3000, the ideographic space, so white space is recognised
    // beyond ASCII.
    EXPECT_EQ(TextOf(F_StringTrim, {Str(" \t x y \xE3\x80\x80")}), "x y");
    EXPECT_EQ(TextOf(F_StringTrimStart, {Str("  x  ")}), "x  ");
    EXPECT_EQ(TextOf(F_StringTrimEnd, {Str("  x  ")}), "  x");
    // Entries are removed again and again until none matches: "ababx" becomes "abx" and then "x".
    // With several entries, each removal can expose another, so "-=x=-" loses both signs on both
    // sides whatever their order in the list.
    EXPECT_EQ(TextOf(F_StringTrimStart, {Str("ababx"), Keep(Array({Str("ab")}))}), "x");
    EXPECT_EQ(TextOf(F_StringTrim, {Str("-=x=-"), Keep(Array({Str("-"), Str("=")}))}), "x");
    EXPECT_EQ(TextOf(F_StringTrim, {Str("xx"), Keep(Array({}))}), "xx");
    // An empty entry would match for ever without removing anything: it is skipped.
    EXPECT_EQ(TextOf(F_StringTrimEnd, {Str("xab"), Keep(Array({Str(""), Str("b"), Str("a")}))}), "x");
    // The message texts are compared exactly, including the missing space before the colons in
    // this one.
    EXPECT_EQ(ErrorOf(F_StringTrimStart, {Str("x"), Keep(Array({})), Num(3)}),
              "string_trim_start:: function expects either 1 or 2 arguments");
    EXPECT_EQ(ErrorOf(F_StringTrim, {}), "string_trim :: function expects either 1 or 2 arguments");
    EXPECT_EQ(ErrorOf(F_StringTrimEnd, {Str("x"), Keep(Array({Num(1)}))}),
              "string_trim_end :: argument1 should be an array of strings");
    EXPECT_NE(ErrorOf(F_StringTrim, {Str("x"), Num(1)}).find("is not an array"), std::string::npos);
}

TEST_F(StringEdit, SplittingCountsDroppedPiecesTowardsTheMaximum) {
    // `more` holds the optional arguments after the separator: first whether empty pieces are
    // removed, then the maximum number of cuts.
    struct Case {
        const char* text;
        std::vector<RValue> more;
        std::vector<std::string> pieces;
    };
    std::vector<Case> cases;
    cases.push_back({"a,b,,c", {}, {"a", "b", "", "c"}});
    cases.push_back({"a,b,,c", {Bool(true)}, {"a", "b", "c"}});
    cases.push_back({"a,b,,c", {Bool(false), Num(1)}, {"a", "b,,c"}});
    // The two cuts are spent after "a" and "b", and the rest is kept whole as ",c". With a maximum
    // of 3, the third cut yields the empty piece, which is dropped though it used up a cut, and
    // the rest is "c".
    cases.push_back({"a,b,,c", {Bool(true), Num(2)}, {"a", "b", ",c"}});
    cases.push_back({"a,b,,c", {Bool(true), Num(3)}, {"a", "b", "c"}});
    cases.push_back({"a,b", {Bool(false), Num(0)}, {"a,b"}});
    // Splitting an empty text gives one empty piece, or no pieces at all when empty ones are
    // removed. Callers that ask for removal must expect an empty array.
    cases.push_back({"", {}, {""}});
    cases.push_back({"", {Bool(true)}, {}});
    cases.push_back({",a,", {Bool(true)}, {"a"}});
    cases.push_back({"é,é", {}, {"é", "é"}});
    for (Case& c : cases) {
        std::vector<RValue> args{Str(c.text), Str(",")};
        for (RValue& v : c.more) args.push_back(v);
        RValue r = Keep(Call(F_StringSplit, args));
        EXPECT_EQ(Texts(r), c.pieces) << c.text << " with " << c.more.size() << " more";
    }
    // An empty separator makes no cuts and does no conversion: the single element is still the
    // number 12, not the text "12".
    RValue whole = Keep(Call(F_StringSplit, {Num(12), Str("")}));
    ASSERT_EQ(whole.pRefArray->m_length, 1);
    EXPECT_EQ(KIND_OF(&whole.pRefArray->m_items[0]), KIND_NUMBER) << "the first argument itself";
    RValue ext = Keep(Call(F_StringSplitExt, {Str("a;b,c"), Keep(Array({Str(","), Str(";")}))}));
    EXPECT_EQ(Texts(ext), (std::vector<std::string>{"a", "b", "c"}));
    // At "c" only two characters are left, so the longer separator "cde" must not match or be
    // compared past the end. The empty separator is passed over, as it would otherwise match
    // everywhere.
    RValue longer = Keep(Call(F_StringSplitExt, {Str("a;bcd"), Keep(Array({Str(""), Str("cde"), Str(";")}))}));
    EXPECT_EQ(Texts(longer), (std::vector<std::string>{"a", "bcd"}));
    EXPECT_EQ(ErrorOf(F_StringSplitExt, {Str("a"), Str(",")}), "string_split_ext :: argument 1 is not an array");
}

TEST_F(StringEdit, JoiningAndConcatenatingRanges) {
    EXPECT_EQ(TextOf(F_StringJoin, {Str(","), Num(1), Num(2), Num(3)}), "1,2,3");
    EXPECT_EQ(TextOf(F_StringJoin, {Str(",")}), "");
    // Array offsets count from 0, and negative ones from the end. Offset -1 is the element 3, and
    // length -2 walks backwards from it over two elements, giving "3,2". Without a length the
    // range runs to the end of the array.
    EXPECT_EQ(TextOf(F_StringJoinExt, {Str(","), Keep(Array({Num(1), Num(2), Num(3)})), Num(-1), Num(-2)}), "3,2");
    EXPECT_EQ(TextOf(F_StringJoinExt, {Str(","), Keep(Array({Num(1), Num(2), Num(3)})), Num(1)}), "2,3");
    EXPECT_EQ(TextOf(F_StringJoinExt, {Str(",")}), "");
    EXPECT_EQ(TextOf(F_StringConcat, {Str("a"), Num(1), Str("é")}), "a1é");
    EXPECT_EQ(ErrorOf(F_StringConcat, {}), "string_concat :: needs at least 1 argument to operate on");
    // The walk starts at "b" and goes backwards, stopping at the first element although five were
    // asked for.
    EXPECT_EQ(TextOf(F_StringConcatExt, {Keep(Array({Str("a"), Str("b"), Str("c")})), Num(1), Num(-5)}), "ba");
    Console().clear();
    // An offset outside the array makes the result undefined and writes a warning, without raising
    // an error. Passing something that is no array does raise one.
    EXPECT_EQ(TextOf(F_StringConcatExt, {Keep(Array({Str("a"), Str("b"), Str("c")})), Num(5)}), "<undefined>");
    EXPECT_NE(Console().find("string_concat_ext :: index is not within the array bounds.\n"), std::string::npos);
    EXPECT_EQ(ErrorOf(F_StringConcatExt, {Str("a")}), "string_concat_ext :: argument 0 is not an array");
    EXPECT_EQ(ErrorOf(F_StringJoinExt, {Str(","), Str("a")}), "string_join_ext :: argument 1 is not an array");
}

// string_foreach needs callable method objects, which the collector's container keeps.
std::vector<std::string> g_visits;

// Writes each visit as character@position, such as "é@2", so one list shows both the order and the
// arguments. The assertion leaves only this function when it fails, and it keeps args from being
// read when there are fewer than two.
void Visit(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    ASSERT_EQ(argc, 2);
    g_visits.push_back(std::string(RValueStringText(&args[0])) + "@" + std::to_string(int(args[1].val)));
}

class StringForEach : public AssetTest {
protected:
    void SetUp() override {
        AssetTest::SetUp();
        g_visits.clear();
        // The capture starts after the base fixture is ready, and TearDown ends it before the base
        // is taken down. The optional makes this possible: a plain member would live until after
        // TearDown.
        m_console.emplace();
    }
    void TearDown() override {
        m_console.reset();
        AssetTest::TearDown();
    }
    // Runs string_foreach over "héllo" with the given position and length, which may both be left
    // out, and returns the visits. The list is emptied first, so one test can walk several times.
    // A fresh method object is made for each walk.
    std::vector<std::string> Walk(std::vector<RValue> range) {
        g_visits.clear();
        RValue method = Kind(KIND_STRUCT);
        method.pObj = JS_SetupFunction(Visit, 2, false);
        std::vector<RValue> args{Str("héllo"), method};
        for (RValue& v : range) args.push_back(v);
        RValue r = Call(F_StringForEach, args);
        EXPECT_EQ(KIND_OF(&r), KIND_UNDEFINED);
        return g_visits;
    }
    std::optional<builtincall::CollectedConsole> m_console;
};

TEST_F(StringForEach, CallsTheFunctionPerCharacterInEitherDirection) {
    EXPECT_EQ(Walk({}), (std::vector<std::string>{"h@1", "é@2", "l@3", "l@4", "o@5"}));
    // Position -1 is the last character, and the negative length walks left from it, so the
    // positions passed on fall from 5 to 4.
    EXPECT_EQ(Walk({Num(-1), Num(-2)}), (std::vector<std::string>{"o@5", "l@4"}));
    EXPECT_EQ(Walk({Num(2), Num(2)}), (std::vector<std::string>{"é@2", "l@3"}));
    // Position 0 counts as 1. Walking left from there ends after one character, however long the
    // requested range.
    EXPECT_EQ(Walk({Num(0), Num(-9)}), (std::vector<std::string>{"h@1"}));
    // This check has to come before the next walk, which is the one that warns: position 6 is past
    // the 5 characters, so nothing is visited.
    EXPECT_EQ(Console(), "");
    EXPECT_EQ(Walk({Num(6)}), std::vector<std::string>{});
    EXPECT_NE(Console().find("string_foreach :: index is not within the string bounds.\n"), std::string::npos);
}

}  // namespace

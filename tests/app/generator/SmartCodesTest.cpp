// The generator's sequence numbering and smart codes in a running Tovarin:
// labels by style (numbers, letters, Roman numerals) and the expansion of
// the codes of a text for one generated item, with every worked example and
// the edge cases of the codes that stay as written.
#include <gtest/gtest.h>

#include <string>

#include "app/core/Calls.h"
#include "app/core/Scripts.h"
#include "tests/app/core/scripts/ScriptCalls.h"
#include "tests/app/harness/Harness.h"

namespace {

using namespace tovarin::rt;
using apptest::Script;

// The style goes in as a raw value rather than a C++ string, so the test below can also pass a
// number as the style. The label is read back as text, which makes "no label" compare equal to an
// empty string.
std::string Sequential(const ZVRValue& style, double n) {
    return TextOf(Script(ktl_Script_sc_sequential, {style, Num(n)}));
}

// Letters count in 26s from zero, not as spreadsheet columns do: 27 gives (27-1) div 26 = 1 and
// remainder 0, so "ba" and not "aa". Past 676 the leading character runs beyond z into "{", and 0
// gives the character just before a. Roman numerals put "?" for a thousands digit above 3 and keep
// the rest, so 4321 is "?CCCXXI"; zero and negatives give nothing, and a fraction loses the ones
// digit (12.5 is "X"). Styles are case-sensitive and must match whole, so "N" and "ii" give
// nothing.
TEST(Sequential, LabelsByStyle) {
    struct Case {
        const char* style;
        double n;
        std::string label;
    } const cases[] = {
        {"n", 7, "7"},          {"n", 12.5, "12.50"},
        {"x", 7, ""},           {"N", 7, ""},
        {"ii", 4, ""},          {"", 4, ""},
        {"a", 1, "a"},          {"a", 26, "z"},
        {"a", 27, "ba"},        {"a", 52, "bz"},
        {"a", 53, "ca"},        {"a", 676, "zz"},
        {"A", 28, "BB"},        {"a", 677, "{a"},
        {"a", 0, "`"},          {"a", -1, "_"},
        {"a", -24, "h"},        {"A", -24, "H"},
        {"a", -25, "a"},        {"i", 4, "iv"},
        {"I", 9, "IX"},         {"I", 40, "XL"},
        {"I", 90, "XC"},        {"I", 400, "CD"},
        {"I", 1000, "M"},       {"I", 1234, "MCCXXXIV"},
        {"I", 1999, "MCMXCIX"}, {"I", 3999, "MMMCMXCIX"},
        {"I", 4000, "?"},       {"I", 4321, "?CCCXXI"},
        {"i", 10, "x"},         {"I", 100, "C"},
        {"I", 0, ""},           {"I", -5, ""},
        {"I", 12.5, "X"},       {"n", 12, "12"},
        {"A", 52, "BZ"},        {"I", 2024, "MMXXIV"},
        {"I", 5012, "?XII"},    {"i", 23.5, "xx"},
        {"I", -3, ""},
    };
    // The script is called inside the harness's callback, and one run serves the whole table. No
    // frame is advanced, as the label is the call's direct result. EXPECT rather than ASSERT lets
    // the remaining rows be checked after a mismatch.
    Harness_Run("{}", [&](const HarnessFrames&) {
        for (const Case& c : cases) EXPECT_EQ(Sequential(Text(c.style), c.n), c.label) << c.style << " " << c.n;
        // A style that is no text gives no label.
        EXPECT_EQ(Sequential(Num(1), 3), "");
    });
}

// Passes the flag on each call, even when it is false, so the script's own default for a missing
// flag is not reached through here.
std::string Expand(const std::string& text, double n, bool firstOnly = false) {
    return TextOf(
        Script(ktl_Script_sc_assignment_generator_filter_text, {Text(text), Num(n), ZVRValue::Bool(firstOnly)}));
}

// With k = n - 1, basic gives start + k * step and range starts at start + k * size. In a loop
// code, repeat gives start + k div count, loop gives start + k mod count, and the letter form
// joins both: <loop,2,I,a,4> for item 6 has k = 5, so 2 + 1 = III and remainder 1 = b.
TEST(SmartCodes, EveryWorkedExample) {
    struct Case {
        const char* text;
        double n;
        const char* result;
    } const cases[] = {
        {"Homework <basic,1,n,1>", 1, "Homework 1"},
        {"Homework <basic,1,n,1>", 12, "Homework 12"},
        {"Problem set <basic,1,A,1>", 3, "Problem set C"},
        {"Chapter <basic,1,I,1> review", 4, "Chapter IV review"},
        {"Exercise <basic,5,n,5>", 1, "Exercise 5"},
        {"Exercise <basic,5,n,5>", 2, "Exercise 10"},
        {"Pages <range,1,10>", 1, "Pages 1-10"},
        {"Pages <range,1,10>", 3, "Pages 21-30"},
        {"Week <loop,1,n,repeat,3>", 1, "Week 1"},
        {"Week <loop,1,n,repeat,3>", 2, "Week 1"},
        {"Week <loop,1,n,repeat,3>", 3, "Week 1"},
        {"Week <loop,1,n,repeat,3>", 4, "Week 2"},
        {"Day <loop,1,n,loop,5>", 1, "Day 1"},
        {"Day <loop,1,n,loop,5>", 3, "Day 3"},
        {"Day <loop,1,n,loop,5>", 5, "Day 5"},
        {"Day <loop,1,n,loop,5>", 6, "Day 1"},
        {"Lesson <loop,1,n,a,3>", 1, "Lesson 1a"},
        {"Lesson <loop,1,n,a,3>", 2, "Lesson 1b"},
        {"Lesson <loop,1,n,a,3>", 3, "Lesson 1c"},
        {"Lesson <loop,1,n,a,3>", 4, "Lesson 2a"},
        {"Unit <loop,3,I,a,2>", 3, "Unit IVa"},
        {"Quiz <basic,1,n,1> (<range,1,5>)", 2, "Quiz 2 (6-10)"},
        {"Unit <loop,2,I,a,4>", 6, "Unit IIIb"},
        {"Set <loop,0,n,repeat,2>", 5, "Set 2"},
        {"Lab <loop,3,n,loop,4>", 7, "Lab 5"},
        {"Read <range,11,5>", 3, "Read 21-25"},
        {"x <basic,2,a,3>", 2, "x e"},
        {"<<range,1,2>>", 2, "<3-4>"},
    };
    // Whole strings are compared, so the text around a code must survive too: in "<<range,1,2>>"
    // only the inner pair of brackets is consumed.
    Harness_Run("{}", [&](const HarnessFrames&) {
        for (const Case& c : cases) EXPECT_EQ(Expand(c.text, c.n), c.result) << c.text << " for " << c.n;
    });
}

// Some rows do expand, to mark the border. A step of 0 is valid and repeats the start, while a
// loop count of 0 leaves the code alone. A range of size 0 ends one below its start, "5-4". With
// the first-only flag, the first bracketed part uses up the single turn even if it is no code:
// after "<x,y>" the valid basic code stays.
TEST(SmartCodes, WhatIsNoCodeStaysAsWritten) {
    struct Case {
        const char* text;
        double n;
        bool firstOnly;
        const char* result;
    } const cases[] = {
        {"", 1, false, ""},
        {"no codes here", 1, false, "no codes here"},
        {"x <y", 1, false, "x <y"},
        {"a > b", 1, false, "a > b"},
        {"<basic, 1, n, 1>", 1, false, "<basic, 1, n, 1>"},
        {"<Basic,1,n,1>", 1, false, "<Basic,1,n,1>"},
        {"<basic,1,n>", 1, false, "<basic,1,n>"},
        {"<>", 1, false, "<>"},
        {"<basic,-1,n,1>", 1, false, "<basic,-1,n,1>"},
        {"<basic,1.5,n,1>", 1, false, "<basic,1.5,n,1>"},
        // A style that is none of the five expands to nothing, which still counts.
        {"Homework <basic,1,x,1>", 1, false, "Homework "},
        // An empty number raises an error, caught: the code stays.
        {"<basic,,n,1>", 1, false, "<basic,,n,1>"},
        {"<basic,,n,1> and <basic,1,n,1>", 2, false, "<basic,,n,1> and 2"},
        {"<basic,5,n,0>", 3, false, "5"},
        {"<basic,007,n,1>", 1, false, "7"},
        {"<basic,1,abc,1>", 1, false, "a"},
        {"<basic,1,abc,1>", 2, false, "b"},
        {"<loop,1,n,repeat,0>", 1, false, "<loop,1,n,repeat,0>"},
        {"<loop,1,n,loop,0>", 1, false, "<loop,1,n,loop,0>"},
        {"<loop,1,n,a,0>", 1, false, "<loop,1,n,a,0>"},
        {"a < b <basic,1,n,1>", 1, false, "a < b 1"},
        {"<<basic,1,n,1>>", 1, false, "<1>"},
        {"Week <basic,1,n,1> and <basic,1,a,1>", 1, true, "Week 1 and <basic,1,a,1>"},
        {"Week <basic,1,n,1> and <basic,1,a,1>", 2, false, "Week 2 and b"},
        {"A<x,y>B<basic,1,n,1>", 1, true, "A<x,y>B<basic,1,n,1>"},
        {"<range,5,1>", 1, false, "5-5"},
        {"<range,5,0>", 1, false, "5-4"},
        {"<Range,1,5>", 4, false, "<Range,1,5>"},
        {"<loop,1,n,repeat,>", 3, false, "<loop,1,n,repeat,>"},
        {"<loop,2,n,a,0>", 3, false, "<loop,2,n,a,0>"},
        {"Part <basic,3,n,1> of <basic,1,A,1>", 2, true, "Part 4 of <basic,1,A,1>"},
        {"<z>Pages <range,1,10>", 2, true, "<z>Pages <range,1,10>"},
    };
    // The three calls after the loop bypass Expand, which can't leave out the flag or pass an item
    // number or text of another kind. In "11-2" the item's 1 and the range 1-2 stand side by side,
    // which shows that both codes were expanded.
    Harness_Run("{}", [&](const HarnessFrames&) {
        for (const Case& c : cases) EXPECT_EQ(Expand(c.text, c.n, c.firstOnly), c.result) << c.text << " for " << c.n;
        // An item number that is no number fails every code, which stays.
        EXPECT_EQ(
            TextOf(Script(ktl_Script_sc_assignment_generator_filter_text, {Text("Hw <basic,1,n,1>"), ZVRValue{}})),
            "Hw <basic,1,n,1>");
        // Absent, the first-code-only flag is false.
        EXPECT_EQ(
            TextOf(Script(ktl_Script_sc_assignment_generator_filter_text, {Text("<basic,1,n,1><range,1,2>"), Num(1)})),
            "11-2");
        // A text that is no text comes back as it is.
        EXPECT_EQ(Number(Script(ktl_Script_sc_assignment_generator_filter_text, {Num(5), Num(1)})), 5);
    });
}

}  // namespace

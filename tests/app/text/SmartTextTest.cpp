// Smart codes shown as chips in a running Tovarin: a stored text's codes
// turned into chips and placeholders, the chips' numbers kept unique, a
// copied placeholder of a chip in use given a chip of its own, and the
// caret kept out of placeholders in both kinds of field.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/core/BuiltinCodes.h"
#include "app/core/Calls.h"
#include "app/core/Scripts.h"
#include "app/text/SmartTextChips.h"
#include "tests/app/core/scripts/ScriptCalls.h"
#include "tests/app/harness/Harness.h"

namespace {

using namespace tovarin::rt;
using apptest::Builtin;

constexpr int kChip = 60, kTextLine = 64, kMultiline = 66;

ZVRValue Make(int object) { return Builtin("instance_create_layer", {Num(0), Num(0), Text("la_10"), Num(object)}); }

ZVRValue Chip(const std::string& title, const std::string& code, const ZVRValue& parent) {
    const ZVRValue chip = Make(kChip);
    SetInstanceVariable(chip, "title", Text(title));
    SetInstanceVariable(chip, "code", Text(code));
    SetInstanceVariable(chip, "parent", parent);
    return chip;
}

struct ChipFields {
    std::string title, code;
    double parent = 0, wOriginal = 0;
    bool operator==(const ChipFields&) const = default;
};
std::ostream& operator<<(std::ostream& out, const ChipFields& c) {
    return out << "{\"" << c.title << "\", " << c.code << ", " << c.parent << ", " << c.wOriginal << "}";
}

// Every chip of the room, by title.
std::vector<ChipFields> Chips() {
    std::vector<ChipFields> out;
    ForEachInstance(kChip, [&](const ZVRValue& chip) {
        out.push_back({TextOf(InstanceVariable(chip, "title")), TextOf(InstanceVariable(chip, "code")),
                       Number(InstanceVariable(chip, "parent")), Number(InstanceVariable(chip, "w_original"))});
    });
    std::sort(out.begin(), out.end(), [](const ChipFields& a, const ChipFields& b) { return a.title < b.title; });
    return out;
}

// The title of the first chip in the runtime's instance order.
std::string FirstChipTitle() {
    return TextOf(InstanceVariable(Builtin("instance_find", {Num(kChip), Num(0)}), "title"));
}

std::string Convert(const ZVRValue& field, const std::string& text) {
    return TextOf(apptest::Script(ktl_Script_sc_convert_to_smart_text, {field, Text(text)}));
}

double WidthInMainFont(const std::string& text) {
    Builtin("draw_set_font", {Global("font_main")});
    return Number(Builtin("string_width", {Text(text)}));
}

std::string P(int number) { return tovarin::text::SmartTextPlaceholder(number); }

TEST(SmartTextPlaceholder, ANumberHasAtLeastThreeDigits) {
    EXPECT_EQ(P(1), " SmCoDe[001] ");
    EXPECT_EQ(P(7), " SmCoDe[007] ");
    EXPECT_EQ(P(42), " SmCoDe[042] ");
    EXPECT_EQ(P(1000), " SmCoDe[1000] ");
    for (int n : {1, 42, 999, 1000, 12345}) EXPECT_EQ(tovarin::text::SmartTextNumberOf(P(n)), n);
    for (const char* other : {"", " SmCoDe[] ", " SmCoDe[0x1] ", "SmCoDe[001] ", " SmCoDe[001]", " SmCoDe[-01] "})
        EXPECT_EQ(tovarin::text::SmartTextNumberOf(other), -1) << other;
}

// Each code the generator expands becomes a chip for the field and a
// placeholder in the text; the field's `change` is set.
TEST(SmartTextConversion, EachCodeBecomesAChipAndAPlaceholder) {
    std::string text;
    std::vector<ChipFields> chips, expected;
    bool changed = false;
    Harness_Run("{}", [&](const HarnessFrames&) {
        const ZVRValue field = Make(kTextLine);
        text = Convert(field, "Read <basic,1,n,1> pages <range,1,10>");
        chips = Chips();
        const double id = Number(field);
        expected = {{P(1), "<basic,1,n,1>", id, WidthInMainFont(P(1))},
                    {P(2), "<range,1,10>", id, WidthInMainFont(P(2))}};
        changed = Truthy(InstanceVariable(field, "change"));
    });
    EXPECT_EQ(text, "Read  SmCoDe[001]  pages  SmCoDe[002] ");
    EXPECT_EQ(chips, expected);
    EXPECT_TRUE(changed);
}

// A span that is no code stays as characters and gets no chip; a "<" in
// ordinary text hides no code behind it.
TEST(SmartTextConversion, WhatTheGeneratorDoesNotExpandStaysAsItIs) {
    struct Case {
        const char* text;
        const char* converted;
        size_t chips;
    } const cases[] = {
        {"1 < 2 then <basic,1,n,1>", "1 < 2 then  SmCoDe[001] ", 1},
        {"a > b", "a > b", 0},
        {"<foo>", "<foo>", 0},
        {"<basic,1,n>", "<basic,1,n>", 0},
        {"x < y", "x < y", 0},
        {"", "", 0},
        {"Week <loop,1,n,a,2> of <range,5,2", "Week  SmCoDe[001]  of <range,5,2", 1},
    };
    Harness_Run("{}", [&](const HarnessFrames&) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.text);
            const ZVRValue field = Make(kTextLine);
            EXPECT_EQ(Convert(field, c.text), c.converted);
            EXPECT_EQ(Chips().size(), c.chips);
            EXPECT_EQ(Truthy(InstanceVariable(field, "change")), c.chips > 0);
            Builtin("instance_destroy", {Num(kChip)});
        }
    });
}

// A new chip takes the count of chips as its number, unless a living chip
// holds that number: then the smallest number no chip holds.
TEST(SmartTextConversion, ANewChipsNumberIsNeverHeldByALivingChip) {
    std::string afterGap, afterHigh, plain;
    Harness_Run("{}", [&](const HarnessFrames&) {
        const ZVRValue field = Make(kTextLine);
        EXPECT_EQ(Convert(field, "<basic,1,n,1><basic,1,n,1><basic,1,n,1>"), P(1) + P(2) + P(3));
        ForEachInstance(kChip, [&](const ZVRValue& chip) {
            if (TextOf(InstanceVariable(chip, "title")) == P(2)) Builtin("instance_destroy", {chip});
        });
        afterGap = Convert(field, "<range,1,5>");  // the count 3 is held by chip 003
        Builtin("instance_destroy", {Num(kChip)});
        Chip(P(5), "<basic,1,n,1>", field);
        afterHigh = Convert(field, "<range,1,5>");  // the count 2 is free
        Chip(P(9), "<basic,1,n,1>", field);
        plain = Convert(field, "<range,1,5>");  // the count 4 is free
    });
    EXPECT_EQ(afterGap, P(2));
    EXPECT_EQ(afterHigh, P(2));
    EXPECT_EQ(plain, P(4));
}

// The chip's width is its title's in the font the field draws with, and
// the font set for drawing is left as it was.
TEST(SmartTextConversion, TheChipIsAsWideAsItsPlaceholderInTheFieldsFont) {
    double width = 0, expected = 0, fontAfter = -1, fontBefore = -2;
    Harness_Run("{}", [&](const HarnessFrames&) {
        const ZVRValue large = Element(Element(Global("fonts"), 6), 0);
        const ZVRValue field = Make(kTextLine);
        SetInstanceVariable(field, "font", large);
        Builtin("draw_set_font", {Element(Element(Global("fonts"), 0), 0)});
        fontBefore = Number(Builtin("draw_get_font"));
        Convert(field, "<basic,1,n,1>");
        fontAfter = Number(Builtin("draw_get_font"));
        width = Chips().at(0).wOriginal;
        Builtin("draw_set_font", {large});
        expected = Number(Builtin("string_width", {Text(P(1))}));
    });
    EXPECT_EQ(width, expected);
    EXPECT_NE(width, 0);
    EXPECT_EQ(fontAfter, fontBefore);
}

// Inserting the placeholder of a chip in use gives the receiving field a
// chip of its own with the same code; a detached chip's placeholder goes
// in unchanged; of two linked placeholders only the first chip in instance
// order is copied.
TEST(SmartTextDuplicates, ACopiedPlaceholderOfAChipInUseGetsAChipOfItsOwn) {
    std::string copied, detached, two, first;
    std::vector<ChipFields> afterCopy;
    size_t chipsAfterDetached = 0;
    double receiver = 0, source = 0;
    bool changed = false;
    Harness_Run("{}", [&](const HarnessFrames&) {
        const ZVRValue a = Make(kTextLine), b = Make(kTextLine);
        source = Number(a), receiver = Number(b);
        Chip(P(1), "<basic,1,n,1>", a);
        const auto check = [&](const std::string& text) {
            return TextOf(RunScript(ktl_Script_sc_smart_text_check_for_duplicates, InstanceOf(b), {Text(text)}));
        };
        copied = check("x" + P(1) + "y");
        afterCopy = Chips();
        changed = Truthy(InstanceVariable(b, "change"));
        Builtin("instance_destroy", {Num(kChip)});
        Chip(P(4), "<range,1,5>", Num(kNoInstance));
        detached = check("x" + P(4) + "y");
        chipsAfterDetached = Chips().size();
        Builtin("instance_destroy", {Num(kChip)});
        Chip(P(1), "<basic,1,n,1>", a);
        Chip(P(2), "<range,1,5>", a);
        first = FirstChipTitle();
        two = check(P(2) + "and" + P(1));
    });
    EXPECT_EQ(copied, "x" + P(2) + "y");
    ASSERT_EQ(afterCopy.size(), 2u);
    EXPECT_EQ(afterCopy[1].code, "<basic,1,n,1>");
    EXPECT_EQ(afterCopy[1].parent, receiver);
    EXPECT_EQ(afterCopy[1].title, P(2));
    EXPECT_GT(afterCopy[1].wOriginal, 0);
    EXPECT_EQ(afterCopy[0].parent, source);
    EXPECT_TRUE(changed);
    EXPECT_EQ(detached, "x" + P(4) + "y");
    EXPECT_EQ(chipsAfterDetached, 1u);
    EXPECT_EQ(two, first == P(1) ? P(2) + "and" + P(3) : P(3) + "and" + P(1));
}

// A single-line field with a placeholder at offset 10 (13 characters): the
// caret goes to the placeholder's nearer end.
TEST(SmartTextSkip, TheCaretGoesToTheNearerEndOfAPlaceholder) {
    std::vector<std::pair<double, double>> moved;
    std::vector<double> noChips, otherField, twice;
    Harness_Run("{}", [&](const HarnessFrames&) {
        const ZVRValue field = Make(kTextLine), other = Make(kTextLine);
        SetInstanceVariable(field, "text_actual", Text("0123456789" + P(1) + "tail"));
        const auto skip = [&](double position) {
            return Number(RunScript(ktl_Script_sc_skip_smart_text, InstanceOf(field), {Num(position)}));
        };
        for (double p : {9.0, 10.0}) noChips.push_back(skip(p + 3));
        // A chip of another field whose title occurs here guards it too.
        Chip(P(1), "<basic,1,n,1>", other);
        for (double p = 8; p <= 24; ++p) moved.emplace_back(p, skip(p));
        // Only a title's first occurrence is guarded.
        SetInstanceVariable(field, "text_actual", Text("ab" + P(1) + "cd" + P(1)));
        for (double p : {5.0, 20.0, 25.0}) twice.push_back(skip(p));
    });
    EXPECT_EQ(noChips, (std::vector<double>{12, 13}));
    for (const auto& [from, to] : moved) {
        const double want = from < 10 || from > 22 ? from : from <= 15 ? 10 : 23;
        EXPECT_EQ(to, want) << "from " << from;
    }
    EXPECT_EQ(twice, (std::vector<double>{2, 20, 25}));
}

// A multi-line field searches the line the caret is on; a placeholder that
// begins a wrapped line has lost its leading space and is 12 characters.
TEST(SmartTextSkip, AMultiLineFieldSearchesTheCaretsLineWithTheTrimmedTitle) {
    std::vector<std::pair<double, double>> moved;
    Harness_Run("{}", [&](const HarnessFrames&) {
        const ZVRValue field = Make(kMultiline);
        // "abc def " then, from offset 8, the placeholder without its blank.
        SetInstanceVariable(field, "line",
                            Array({Array({Text("abc def "), Num(0)}), Array({Text("SmCoDe[001]  xyz"), Num(8)})}));
        Chip(P(1), "<basic,1,n,1>", field);
        for (double p = 0; p <= 24; ++p)
            moved.emplace_back(p, Number(RunScript(ktl_Script_sc_skip_smart_text, InstanceOf(field), {Num(p)})));
        // A field with no lines laid out moves nothing.
        const ZVRValue empty = Make(kMultiline);
        EXPECT_EQ(Number(RunScript(ktl_Script_sc_skip_smart_text, InstanceOf(empty), {Num(3)})), 3);
    });
    for (const auto& [from, to] : moved) {
        const double want = from < 8 || from > 19 ? from : from <= 12 ? 8 : 20;
        EXPECT_EQ(to, want) << "from " << from;
    }
}

}  // namespace

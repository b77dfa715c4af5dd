// The word wrap with link detection in a running Tovarin, in the main font:
// lines and their starts for a box width (widths measured with
// string_width in the same run), over-wide words cut, the addresses found
// and labelled, and their parts placed on the lines.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/core/Calls.h"
#include "app/core/Scripts.h"
#include "app/text/TextChars.h"
#include "app/text/TextMeasure.h"
#include "tests/app/core/scripts/ScriptCalls.h"
#include "tests/app/harness/Harness.h"

namespace {

using namespace tovarin::rt;
using apptest::Builtin;

constexpr int kMultiline = 66;

using Lines = std::vector<std::pair<std::string, double>>;

struct Part {
    double line;
    std::string target;
    double first, end, link;
    bool operator==(const Part&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Part& p) {
    return out << "[" << p.line << ", \"" << p.target << "\", " << p.first << ", " << p.end << ", " << p.link << "]";
}

struct Layout {
    Lines lines;
    std::vector<Part> parts;
};

// Lays the text out on a multi-line field (which the script leaves the result on).
Layout Wrap(const std::string& text, const ZVRValue& width, bool labelMode = true) {
    const ZVRValue field = Call(g_Func_instance_create_layer, {Num(0), Num(0), Text("la_10"), Num(kMultiline)});
    RunScript(ktl_Script_sc_text_multiline, InstanceOf(field), {Text(text), width, ZVRValue::Bool(labelMode)});
    Layout out;
    const ZVRValue lines = InstanceVariable(field, "line"), parts = InstanceVariable(field, "line_links");
    for (int i = 0; i < Length(lines); ++i)
        out.lines.emplace_back(TextOf(Element(Element(lines, i), 0)), Number(Element(Element(lines, i), 1)));
    for (int i = 0; i < Length(parts); ++i) {
        const ZVRValue p = Element(parts, i);
        out.parts.push_back({Number(Element(p, 0)), TextOf(Element(p, 1)), Number(Element(p, 2)), Number(Element(p, 3)),
                             Number(Element(p, 4))});
    }
    Builtin("instance_destroy", {field});
    return out;
}

double W(const std::string& text) { return Number(Builtin("string_width", {Text(text)})); }

void InMainFont() { Builtin("draw_set_font", {Global("font_main")}); }

// The layout measures texts code by code, growing a line piece by piece;
// every width it gets must be the one string_width gives, in each font.
TEST(WordWrap, TheLayoutMeasuresAsStringWidthDoes) {
    const std::string texts[] = {
        "AVATAR To Wa LT yo",     "żółw ćma café naïve", "ab\rcdefgh", "x\ny", "tab\there", "\u2603 snow", "", "W",
        "www.example.org/a?b=c&d"};
    Harness_Run("{}", [&](const HarnessFrames&) {
        const ZVRValue fonts = Global("fonts");
        for (int row : {0, 3, 6})
            for (int column : {0, 1}) {
                Builtin("draw_set_font", {Element(Element(fonts, row), column)});
                const tovarin::text::CurrentFontWidths measure;
                for (const std::string& text : texts) {
                    SCOPED_TRACE(text);
                    const std::vector<uint32_t> codes = tovarin::text::DecodeCharacters(text).codes;
                    EXPECT_EQ(measure.Measure(codes.data(), codes.size()).Width(), W(text));
                    // Grown in two pieces, and prefix by prefix.
                    const size_t half = codes.size() / 2;
                    const auto first = measure.Measure(codes.data(), half);
                    EXPECT_EQ(measure.Extend(first, codes.data() + half, codes.size() - half).Width(), W(text));
                    const std::vector<int> prefixes = measure.PrefixWidths(codes.data(), codes.size());
                    for (size_t k = 0; k < prefixes.size(); ++k) {
                        const size_t bytes = tovarin::text::ByteOfCharacter(text, int(k + 1));
                        EXPECT_EQ(prefixes[k], W(text.substr(0, bytes))) << k;
                    }
                }
            }
    });
}

TEST(WordWrap, BreaksAtSpacesAndLineFeedsAndFillsLinesToTheNextStart) {
    Harness_Run("{}", [&](const HarnessFrames&) {
        InMainFont();
        ASSERT_GT(W("tea cup"), std::max(W("tea"), W("cup")));
        const double narrow = std::max(W("tea"), W("cup"));
        struct Case {
            const char* text;
            ZVRValue width;
            Lines lines;
        } const cases[] = {
            {"", Num(1000), {{"", 0}}},
            {"tea cup", Num(1000), {{"tea cup", 0}}},
            {"tea cup", Num(narrow), {{"tea ", 0}, {"cup", 4}}},
            {"go  ", Num(1000), {{"go  ", 0}}},
            {"tea  cup", Num(1000), {{"tea  cup", 0}}},
            {"ab\ncd", Num(1000), {{"ab ", 0}, {"cd", 3}}},
            {"ab\n", Num(1000), {{"ab ", 0}, {"", 3}}},
            {"ab\n\ncd", Num(1000), {{"ab ", 0}, {" ", 3}, {"cd", 4}}},
            // A width that is no number fits nothing: a line per piece.
            {"a b\nc", ZVRValue{}, {{"a ", 0}, {"b ", 2}, {"c", 4}}},
            {"a b\nc", Text("wide"), {{"a ", 0}, {"b ", 2}, {"c", 4}}},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.text);
            const Layout layout = Wrap(c.text, c.width);
            EXPECT_EQ(layout.lines, c.lines);
            EXPECT_TRUE(layout.parts.empty());
        }
    });
}

// An over-wide word gives up its longest prefixes that fit, each at least
// one character long; cut parts carry no separator, so each line starts
// right after the last.
TEST(WordWrap, CutsAnOverWideWordIntoTheLongestPrefixesThatFit) {
    Harness_Run("{}", [&](const HarnessFrames&) {
        InMainFont();
        EXPECT_EQ(Wrap("mmmmmmmmmm", Num(W("mmm"))).lines, (Lines{{"mmm", 0}, {"mmm", 3}, {"mmm", 6}, {"m", 9}}));
        // Narrower than one character: still one character a line.
        EXPECT_EQ(Wrap("abc", Num(W("a") - 1)).lines, (Lines{{"a", 0}, {"b", 1}, {"c", 2}}));
        // A mixed word: every line is the longest start of what is left that fits.
        const std::string word = "Wellbeing-questionnaire";
        const double width = W("Wellbe");
        const Lines lines = Wrap("x " + word, Num(width)).lines;
        ASSERT_GE(lines.size(), 3u);
        EXPECT_EQ(lines[0], (std::pair<std::string, double>{"x ", 0}));
        std::string rest = word;
        for (size_t i = 1; i < lines.size(); ++i) {
            const std::string& text = lines[i].first;
            ASSERT_FALSE(text.empty());
            EXPECT_EQ(rest.rfind(text, 0), 0u) << text;
            EXPECT_LE(W(text), width) << text;
            if (text.size() < rest.size()) {
                EXPECT_GT(W(rest.substr(0, text.size() + 1)), width) << text;
            }
            EXPECT_EQ(lines[i].second, 2 + double(word.size() - rest.size()));
            rest = rest.substr(text.size());
        }
        EXPECT_EQ(rest, "");
    });
}

// Whatever the text and width, the lines joined give the processed text
// with line feeds as spaces, each line starting where the last one ended.
TEST(WordWrap, LinesJoinedGiveTheTextBackWithLineFeedsAsSpaces) {
    const std::string texts[] = {"Read chapter 3\n\nthen  the notes at www.example.org/notes, ok\n",
                                 "żółw ćma www.ą.pl?x=1 café\tnaïve  ", "  leading spaces and\n trailing  "};
    Harness_Run("{}", [&](const HarnessFrames&) {
        InMainFont();
        for (const std::string& text : texts)
            for (double width : {1.0, 40.0, 90.0, 400.0}) {
                SCOPED_TRACE(text + " @ " + std::to_string(width));
                const Layout layout = Wrap(text, Num(width), false);
                std::string joined;
                for (const auto& [line, start] : layout.lines) {
                    EXPECT_EQ(start, Number(Builtin("string_length", {Text(joined)})));
                    joined += line;
                }
                std::string expected = text;
                for (char& c : expected)
                    if (c == '\n') c = ' ';
                EXPECT_EQ(joined, expected);
            }
    });
}

TEST(WordWrapLinks, AnAddressEndsOnlyAtASpaceALineFeedOrAQuote) {
    Harness_Run("{}", [&](const HarnessFrames&) {
        InMainFont();
        struct Case {
            const char* text;
            std::vector<Part> parts;
        } const cases[] = {
            // A comma right after an address belongs to it.
            {"call www.ex.net, now", {{0, "https://www.ex.net,", 6, 17, 0}}},
            // A marker is found inside a word; "http://" stays as typed.
            {"seehttp://x.io now", {{0, "http://x.io", 4, 15, 0}}},
            {"go https://a.b/c?d=1\nend", {{0, "https://a.b/c?d=1", 4, 21, 0}}},
            // An opening quote without a closing one stays and ends the address.
            {"www.a.io\"oops", {{0, "https://www.a.io", 1, 9, 0}}},
            {"two www.a.io www.b.io", {{0, "https://www.a.io", 5, 13, 0}, {0, "https://www.b.io", 14, 22, 1}}},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.text);
            const Layout layout = Wrap(c.text, Num(1000));
            EXPECT_EQ(layout.parts, c.parts);
            ASSERT_EQ(layout.lines.size(), std::string(c.text).find('\n') == std::string::npos ? 1u : 2u);
        }
    });
}

// Label mode true shows a quoted label in place of its address (the part
// covers the label, its target the address) and searches the text after
// it; label mode false keeps the text as typed and reports the label as a
// part of its own with target "" and the next link index.
TEST(WordWrapLinks, AQuotedLabelReplacesItsAddressOnlyInLabelMode) {
    const std::string text = "http://q.io \"Guide\" and www.r.io";
    Layout shown, typed;
    Harness_Run("{}", [&](const HarnessFrames&) {
        InMainFont();
        shown = Wrap(text, Num(1000), true);
        typed = Wrap(text, Num(1000), false);
    });
    EXPECT_EQ(shown.lines, (Lines{{"Guide and www.r.io", 0}}));
    EXPECT_EQ(shown.parts, (std::vector<Part>{{0, "http://q.io", 1, 6, 0}, {0, "https://www.r.io", 11, 19, 1}}));
    EXPECT_EQ(typed.lines, (Lines{{text, 0}}));
    EXPECT_EQ(typed.parts, (std::vector<Part>{
                               {0, "http://q.io", 1, 12, 0}, {0, "", 14, 19, 1}, {0, "https://www.r.io", 25, 33, 2}}));
}

TEST(WordWrapLinks, AnAddressOverTwoLinesGivesAPartOnEachWithOneIndex) {
    Layout layout;
    double width = 0, restWidth = 0;
    Harness_Run("{}", [&](const HarnessFrames&) {
        InMainFont();
        width = W("www.aaaaa");
        restWidth = W("aaaaa.io");
        layout = Wrap("go www.aaaaaaaaaa.io", Num(width));
    });
    ASSERT_LE(restWidth, width);
    EXPECT_EQ(layout.lines, (Lines{{"go ", 0}, {"www.aaaaa", 3}, {"aaaaa.io", 12}}));
    EXPECT_EQ(layout.parts, (std::vector<Part>{{1, "https://www.aaaaaaaaaa.io", 1, 10, 0},
                                               {2, "https://www.aaaaaaaaaa.io", 1, 9, 0}}));
}

// The caller's text stays as it was, and each call leaves new arrays.
TEST(WordWrap, EachCallLeavesNewArraysAndTheCallersTextAsItWas) {
    Harness_Run("{}", [&](const HarnessFrames&) {
        InMainFont();
        const ZVRValue field = Call(g_Func_instance_create_layer, {Num(0), Num(0), Text("la_10"), Num(kMultiline)});
        const ZVRValue text = Text("see http://q.io \"Guide\"");
        RunScript(ktl_Script_sc_text_multiline, InstanceOf(field), {text, Num(1000), ZVRValue::Bool(true)});
        const ZVRValue first = InstanceVariable(field, "line");
        ZVRValue held = first;
        RunScript(ktl_Script_sc_text_multiline, InstanceOf(field), {Text("other"), Num(1000), ZVRValue::Bool(true)});
        EXPECT_EQ(TextOf(Element(Element(held, 0), 0)), "see Guide");
        EXPECT_EQ(TextOf(Element(Element(InstanceVariable(field, "line"), 0), 0)), "other");
        EXPECT_EQ(Length(InstanceVariable(field, "line_links")), 0);
        EXPECT_EQ(TextOf(text), "see http://q.io \"Guide\"");
    });
}

}  // namespace

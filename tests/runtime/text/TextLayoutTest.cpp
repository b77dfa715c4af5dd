// Measuring and splitting text: decoding, per-step truncation of line widths, the CR
// and LF pairing rule, wrapping at a width, breakable characters and the
// block measures.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "runtime/core/support/Console.h"
#include "runtime/core/support/UTF8.h"
#include "runtime/text/Font.h"
#include "runtime/text/FontTable.h"
#include "runtime/text/GraphicsText.h"
#include "tests/runtime/text/FontFixture.h"

namespace {
namespace TextLayoutTestLocal {

std::vector<uint32_t> Codes(const std::string& s) {
    std::vector<uint32_t> out(s.begin(), s.end());
    out.push_back(0);
    return out;
}

// Every printable ASCII code advancing `shift` pixels, 13 pixels high.
gamedata::FontRecord Mono(const std::string& name, int16_t shift) {
    std::vector<gamedata::FontGlyph> glyphs;
    for (uint16_t c = 32; c < 127; ++c) glyphs.push_back(Glyph(c, c == 32 ? 0 : shift - 1, 13, shift));
    return Record(name, glyphs, false);
}

class TextLayout : public ::testing::Test {
protected:
    void SetUp() override {
        console().clear();
        g_fInhibitDefaultOutput = true;
        g_pOutputFunc = [](const char* t) { console() += t; };
    }
    void TearDown() override {
        g_pOutputFunc = nullptr;
        g_fInhibitDefaultOutput = false;
        GR_Text_ResetToDefault();
        Font_Init();
    }
    static std::string& console() {
        static std::string text;
        return text;
    }
    // The lines of a split as texts.
    static std::vector<std::string> Split(const char* text, int width) {
        TStringList list;
        Split_TextBlock(text, width, list);
        std::vector<std::string> lines;
        for (TStringList::Line* l = list.head; l; l = l->next) {
            std::string s;
            for (const uint32_t* p = l->text; *p; ++p) s += char(*p);
            lines.push_back(s);
        }
        EXPECT_EQ(int(lines.size()), list.count);
        return lines;
    }
    void UseMono(int16_t shift = 10) {
        file = std::make_unique<FontFile>(std::vector<gamedata::FontRecord>{Mono("mono", shift)});
        file->Load();
        GR_Text_Set_Font(0);
        SetFont();
    }
    std::unique_ptr<FontFile> file;
};

TEST_F(TextLayout, TextWidthTruncatesEveryStep) {
    struct Case {
        int16_t shift;
        float scale;
        int spacing;
        int width;
    };
    for (const Case c : {Case{9, 0.5f, 3, 18}, Case{10, 1.5f, 2, 49}, Case{9, 1.0f, 0, 27}, Case{7, 0.3f, 0, 6}}) {
        gamedata::FontRecord r = Record("f", {Glyph('a', 5, 9, c.shift), Glyph('b', 5, 9, c.shift)}, false);
        r.scaleX = c.scale;
        FontFile f({r});
        f.Load();
        CFontKT* font = Font_Data(0);
        EXPECT_EQ(font->TextWidth(Codes("aba").data(), c.spacing), c.width) << c.shift << " " << c.scale;
        EXPECT_EQ(font->TextWidth(Codes("").data(), c.spacing), 0);
        EXPECT_EQ(font->TextWidth(nullptr, c.spacing), 0);
    }
    // The float width: 4.5 + 3 + 4.5 + 3 + 4.5, stopping after n codes.
    gamedata::FontRecord r = Record("f", {Glyph('a', 5, 9, 9)}, false);
    r.scaleX = 0.5f;
    FontFile f({r});
    f.Load();
    EXPECT_FLOAT_EQ(Font_Data(0)->TextWidthN(Codes("aaa").data(), 3, 3), 19.5f);
    EXPECT_FLOAT_EQ(Font_Data(0)->TextWidthN(Codes("aaa").data(), 2, 3), 12.0f);
    // Codes the font lacks add nothing but the spacing.
    EXPECT_EQ(Font_Data(0)->TextWidth(Codes("aza").data(), 3), 14);
}

TEST_F(TextLayout, LineBreaksPairCrAndLf) {
    struct Case {
        const char* text;
        std::vector<std::string> lines;
    };
    for (const Case& c :
         {Case{"a\n\rb", {"a", "b"}}, Case{"a\r\nb", {"a", "b"}}, Case{"a\r\rb", {"a", "", "b"}},
          Case{"a\n\nb", {"a", "", "b"}}, Case{"a\n\r\nb", {"a", "", "b"}}, Case{"a\r\n\r\nb", {"a", "", "b"}},
          Case{"a\r\n\nb", {"a", "b"}}, Case{"abc", {"abc"}}, Case{"\nb", {"", "b"}}, Case{"", {}}}) {
        EXPECT_EQ(Split(c.text, -1), c.lines) << c.text;
    }
    TStringList list;
    Split_TextBlock(nullptr, -1, list);
    EXPECT_EQ(list.count, 0);
}

TEST_F(TextLayout, SplittingDecodesAsTheUtf8Reader) {
    // The split reads ASCII bytes itself and hands every other byte to the
    // UTF-8 reader: the codes must be the reader's, sequences cut short or
    // damaged included.
    for (const char* text :
         {"plain ASCII",
          "caf\xC3\xA9 \xE2\x82\xAC"
          "5 \xF0\x9F\x93\x85!",
          "cut \xE2\x82", "lead \xC3 then ASCII", "stray \x80\xBF continuation", "\xC3", "a\xF0\x9F"}) {
        std::vector<uint32_t> expected;
        const char* p = text;
        for (int i = utf8_strlen(text); i > 0; --i) expected.push_back(utf8_extract_char(&p));
        TStringList list;
        Split_TextBlock(text, -1, list);
        ASSERT_EQ(list.count, 1) << text;
        std::vector<uint32_t> codes;
        for (const uint32_t* c = list.head->text; *c; ++c) codes.push_back(*c);
        // A code the reader gives as 0 (a sequence cut by the terminator) ends the line there.
        expected.erase(std::find(expected.begin(), expected.end(), 0u), expected.end());
        EXPECT_EQ(codes, expected) << text;
    }
    // A break spelled in an over-long form breaks the line as a plain one does.
    EXPECT_EQ(Split("over\xC0\x8Along", -1), (std::vector<std::string>{"over", "long"}));
}

TEST_F(TextLayout, WrappingAtAWidth) {
    UseMono(10);
    struct Case {
        const char* text;
        int width;
        std::vector<std::string> lines;
    };
    for (const Case& c : {
             // A word wider than the width stands alone and overflows.
             Case{"hi abcdefghij ok", 50, {"hi", "abcdefghij", "ok"}},
             // A wrap at a space drops that space; further spaces begin the next line.
             Case{"abc def", 30, {"abc", "def"}},
             Case{"abc  def", 30, {"abc", " def"}},
             // Trailing spaces before the break are cut.
             Case{"ab   cd", 40, {"ab", "cd"}},
             // Leading spaces after a line break stay.
             Case{"ab\n  cd", 100, {"ab", "  cd"}},
             Case{"ab\r\ncd", 100, {"ab", "cd"}},
             // No-break space holds a word together; the ideographic space breaks.
             Case{"ab\u00A0cd ef",
                  45,
                  {"ab\xC2\xA0"
                   "cd",
                   "ef"}},
         }) {
        std::vector<std::string> lines = Split(c.text, c.width);
        // The no-break space decodes to one code; compare on codes.
        if (std::string(c.text).find("\u00A0") != std::string::npos) {
            ASSERT_EQ(lines.size(), 2u) << c.text;
            EXPECT_EQ(lines[0].size(), 5u);
            EXPECT_EQ(lines[1], "ef");
            continue;
        }
        EXPECT_EQ(lines, c.lines) << c.text << " at " << c.width;
    }
    EXPECT_EQ(Split("ab\u3000cd", 30).size(), 2u);
}

TEST_F(TextLayout, SplittingUsesTheFontSetSinceTheLastMeasure) {
    // Font 0 advances 5 pixels a code, font 1 20 (the built-in font 9).
    file = std::make_unique<FontFile>(std::vector<gamedata::FontRecord>{Mono("narrow", 5), Mono("wide", 20)});
    file->Load();
    const char* text = "a a a a a a a a";
    const std::vector<std::string> narrow = {"a a a a a a", "a a"}, wide = {"a a", "a a", "a a", "a a"};
    GR_Text_Set_Font(0);
    EXPECT_EQ(GR_Text_Width(text, -1, -1, 0), 75);
    EXPECT_EQ(Split(text, 60), narrow);
    // A font change alone, without a measure in between.
    GR_Text_Set_Font(1);
    EXPECT_EQ(Split(text, 60), wide);
    // The font measured last is deleted: the built-in font stands in.
    EXPECT_EQ(GR_Text_Width(text, -1, -1, 0), 300);
    ASSERT_TRUE(Font_Delete(1));
    const std::vector<std::string> afterDeletion = Split(text, 60);
    GR_Text_Set_Font(-1);
    EXPECT_EQ(afterDeletion, Split(text, 60));
    EXPECT_NE(afterDeletion, wide);
}

TEST_F(TextLayout, AZeroWidthCannotFitAndSaysSo) {
    UseMono(10);
    EXPECT_TRUE(Split("hello", 0).empty());
    EXPECT_EQ(console(), "string \"hello\" with width 0 - unable to fit\ncallstack - \n");
    EXPECT_EQ(GR_Text_Width("hello", -1, 0, 0), 0);
    // Lines split before the failure stay.
    console().clear();
    EXPECT_EQ(Split("\nhello", 0), (std::vector<std::string>{""}));
    EXPECT_NE(console().find("unable to fit"), std::string::npos);
}

TEST_F(TextLayout, BreakableCharacters) {
    for (uint32_t c :
         {0u, 9u, 10u, 13u, 32u, 133u, 5760u, 6158u, 8192u, 8198u, 8200u, 8205u, 8232u, 8233u, 8287u, 12288u})
        EXPECT_TRUE(IsBreakableCharacter(c)) << c;
    for (uint32_t c : {8u, 14u, 65u, 160u, 8199u, 8206u, 8207u, 8231u, 12289u})
        EXPECT_FALSE(IsBreakableCharacter(c)) << c;
}

TEST_F(TextLayout, BlockMeasures) {
    UseMono(10);
    EXPECT_EQ(GR_Text_Width("ab\nabcd\nabc", -1, -1, 0), 40);
    EXPECT_EQ(GR_Text_Width("ab\nabcd", -1, -1, 2), 46);
    EXPECT_EQ(GR_Text_Width("", -1, -1, 0), 0);
    EXPECT_EQ(GR_Text_Width(nullptr, -1, -1, 0), 0);
    EXPECT_EQ(GR_Text_Height("a", -1, -1), 13);
    EXPECT_EQ(GR_Text_Height("a\nb\nc", -1, -1), 39);
    EXPECT_EQ(GR_Text_Height("a\nb\nc", 20, -1), 53);
    EXPECT_EQ(GR_Text_Height("abc def", -1, 30), 26);
    EXPECT_EQ(GR_Text_Height("", -1, -1), 0);
    // Letter spacing takes no part in wrapping.
    EXPECT_EQ(GR_Text_Width("abc def", -1, 30, 5), 40);
}

TEST_F(TextLayout, HowManyCodesFitAWidth) {
    UseMono(10);
    CFontKT* font = Font_Data(0);
    const std::vector<uint32_t> codes = Codes("abcd");
    struct Case {
        float width;
        int spacing;
        int fit;
        float reached;
    };
    for (const Case c : {Case{25, 0, 2, 20}, Case{40, 0, 4, 40}, Case{100, 0, 4, 40}, Case{25, 2, 2, 24},
                         Case{5, 0, 1, 10}, Case{0, 3, 1, 13}}) {
        float reached = -1;
        EXPECT_EQ(MaxCharsToFitWidth(codes.data(), 4, c.width, font, c.spacing, &reached), c.fit) << c.width;
        EXPECT_FLOAT_EQ(reached, c.reached) << c.width;
    }
}

TEST_F(TextLayout, FontAndAlignmentState) {
    UseMono(10);
    GR_Text_Set_Font(0);
    EXPECT_EQ(GR_Text_Get_Font(), 0);
    for (int bad : {-1, 1, 999}) {
        GR_Text_Set_Font(bad);
        EXPECT_EQ(GR_Text_Get_Font(), -1) << bad;
    }
    for (int h : {0, 1, 2}) {
        GR_Text_Set_HAlign(h);
        EXPECT_EQ(GR_Text_Get_HAlign(), h);
    }
    for (int bad : {-1, 3, 5}) {
        GR_Text_Set_VAlign(2);
        GR_Text_Set_VAlign(bad);
        EXPECT_EQ(GR_Text_Get_VAlign(), 0) << bad;
    }
    GR_Text_Set_Font(0);
    GR_Text_Set_HAlign(2);
    GR_Text_ResetToDefault();
    EXPECT_EQ(GR_Text_Get_Font(), -1);
    EXPECT_EQ(GR_Text_Get_HAlign(), 0);
}

}  // namespace TextLayoutTestLocal
}  // namespace

namespace {
namespace TextLayoutTestLocal {

class IDELayout : public TextLayout {
protected:
    struct Out {
        std::vector<std::string> lines;
        std::vector<TStringList::Line> info;
        float width = 0, height = 0;
    };
    Out Layout(const char* text, int wrapWidth, bool wrap, int alignment = 0, int breakMode = 0, int lineSpacing = 0,
               int paragraphSpacing = 0, int boxHeight = 0, int charSpacing = 0) {
        TStringList list;
        Out out;
        Split_TextBlock_IDEstyle(text, list, wrapWidth, boxHeight, alignment, wrap, charSpacing, lineSpacing,
                                 paragraphSpacing, breakMode, &out.width, &out.height);
        for (TStringList::Line* l = list.head; l; l = l->next) {
            std::string s;
            for (const uint32_t* p = l->text; *p; ++p) s += char(*p);
            out.lines.push_back(s);
            out.info.push_back(*l);
        }
        return out;
    }
};

TEST_F(IDELayout, ParagraphsWithoutWrapping) {
    UseMono(10);
    const Out o = Layout("ab\ncde\r\n\nf", 0, false, 0, 0, 2, 5);
    EXPECT_EQ(o.lines, (std::vector<std::string>{"ab", "cde", "", "f"}));
    ASSERT_EQ(o.info.size(), 4u);
    EXPECT_FLOAT_EQ(o.info[1].width, 30);
    EXPECT_FLOAT_EQ(o.info[3].y, 45);
    EXPECT_FALSE(o.info[0].lastOfParagraph);
    EXPECT_TRUE(o.info[3].lastOfParagraph);
    EXPECT_FLOAT_EQ(o.width, 30);
    EXPECT_FLOAT_EQ(o.height, 4 * 15 + 5 - 2 - 5);
    // A final break adds no paragraph.
    EXPECT_EQ(Layout("ab\n", 0, false).lines, (std::vector<std::string>{"ab"}));
    EXPECT_TRUE(Layout("", 0, false).lines.empty());
}

TEST_F(IDELayout, WordsWrapAndAlign) {
    UseMono(10);
    Out o = Layout("aa bb cc dd", 55, true);
    EXPECT_EQ(o.lines, (std::vector<std::string>{"aa bb", "cc dd"}));
    EXPECT_FLOAT_EQ(o.info[0].width, 50);
    EXPECT_EQ(o.info[0].words, 2);
    EXPECT_FLOAT_EQ(o.info[1].y, 13);
    EXPECT_TRUE(o.info[1].lastOfParagraph);
    EXPECT_FLOAT_EQ(o.height, 26);
    o = Layout("aa bb cc dd", 55, true, 1);
    EXPECT_FLOAT_EQ(o.info[0].x, 2.5f);
    o = Layout("aa bb cc dd", 55, true, 2);
    EXPECT_FLOAT_EQ(o.info[1].x, 5);
    // Justified: every line but the paragraph's last spreads its gaps.
    o = Layout("aa bb cc dd", 55, true, 3);
    EXPECT_FLOAT_EQ(o.info[0].justify, 5);
    EXPECT_FLOAT_EQ(o.info[1].justify, 0);
    // Runs of spaces become one; a word alone wider than the width stands alone.
    EXPECT_EQ(Layout("aa    bb", 100, true).lines, (std::vector<std::string>{"aa bb"}));
    EXPECT_EQ(Layout("a abcdefgh b", 35, true).lines, (std::vector<std::string>{"a", "abcdefgh", "b"}));
    // Middle of a 100-pixel box: one 13-pixel line moves down 43.5.
    o = Layout("aa", 100, true, 1 << 8, 0, 0, 0, 100);
    EXPECT_FLOAT_EQ(o.info[0].y, 43.5f);
    o = Layout("aa", 100, true, 2 << 8, 0, 0, 0, 100);
    EXPECT_FLOAT_EQ(o.info[0].y, 87);
}

TEST_F(IDELayout, BreakModeOneCutsLongWords) {
    UseMono(10);
    Out o = Layout("abcdefgh xy", 35, true, 0, 1);
    EXPECT_EQ(o.lines, (std::vector<std::string>{"abc", "def", "gh", "xy"}));
    EXPECT_EQ(o.info[0].words, 1);
    // The last piece stays open for the words after it.
    o = Layout("abcdefgh x", 45, true, 0, 1);
    EXPECT_EQ(o.lines, (std::vector<std::string>{"abcd", "efgh", "x"}));
    o = Layout("abcdefgh x", 65, true, 0, 1);
    EXPECT_EQ(o.lines, (std::vector<std::string>{"abcdef", "gh x"}));
    // Paragraphs after a cut word still start after their own break.
    o = Layout("abcdefgh\nxy", 35, true, 0, 1);
    EXPECT_EQ(o.lines, (std::vector<std::string>{"abc", "def", "gh", "xy"}));
    o = Layout("aa     bb\ncc", 100, true);
    EXPECT_EQ(o.lines, (std::vector<std::string>{"aa bb", "cc"}));
}

TEST_F(IDELayout, MeasuringSelectsTheFontForTheCallOnly) {
    UseMono(10);
    GR_Text_Set_Font(-1);
    float w = 0, h = 0;
    GR_Text_Measure_IDEStyle("abc\nde", 0, 0, 0, 0, &w, &h);
    EXPECT_FLOAT_EQ(w, 30);
    EXPECT_FLOAT_EQ(h, 26);
    EXPECT_EQ(GR_Text_Get_Font(), -1);
    GR_Text_Measure_IDEStyleW("aa bb cc", 0, 55, true, 0, &w, 0, 0, 0, &h);
    EXPECT_FLOAT_EQ(w, 50);
    EXPECT_FLOAT_EQ(h, 26);
    EXPECT_EQ(GR_Text_Get_Font(), -1);
}

}  // namespace TextLayoutTestLocal
}  // namespace

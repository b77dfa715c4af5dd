// Drawing text: the six vertices of each glyph quad with their colour and
// texture rectangle, alpha bytes, SDF padding, kerning after fallbacks and
// missing codes, block alignment, and the built-in font drawn on the
// headless context and read back.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "runtime/graphics/DrawSetup.h"
#include "runtime/graphics/Primitives.h"
#include "runtime/graphics/TextDraw.h"
#include "runtime/graphics/Texture.h"
#include "runtime/graphics/TextureDraw.h"
#include "runtime/graphics/VertexBatch.h"
#include "runtime/text/Font.h"
#include "runtime/text/FontTable.h"
#include "runtime/text/GraphicsText.h"
#include "tests/runtime/graphics/opengl/FramePNG.h"
#include "tests/runtime/graphics/opengl/GLTest.h"
#include "tests/runtime/text/FontFixture.h"
#include "tests/support/HeadlessDrawing.h"

namespace {
namespace TextDrawTestLocal {

std::vector<uint32_t> Codes(const std::string& s) {
    std::vector<uint32_t> out(s.begin(), s.end());
    out.push_back(0);
    return out;
}

class TextDraw : public DrawingGLTest {
protected:
    void SetUp() override {
        DrawingGLTest::SetUp();
        if (IsSkipped()) return;
        g_MarkVerts = 0;
        Draw_Alpha = 255;
        Draw_Color = 0xFF000000u;
        std::vector<uint32_t> px(256 * 128, 0xFFFFFFFFu);
        page = GR_Texture_Create_And_Fill(256, 128, px.data(), int(px.size() * 4), 6, 0);
    }
    void TearDown() override {
        if (s_context) {
            GR_Text_ResetToDefault();
            FINALIZE_Graphics_Text();
            Font_Init();
        }
        DrawingGLTest::TearDown();
    }
    // The fonts, on page entry (16, 8) of the 256 x 128 page.
    void Load(const std::vector<gamedata::FontRecord>& fonts) {
        file = std::make_unique<FontFile>(
            fonts, std::vector<gamedata::TexturePageEntry>{{16, 8, 200, 100, 0, 0, 200, 100, 200, 100, int16_t(page)}});
        file->Load();
        // The batch memory grows on demand, flushing as it grows: give it room
        // for whole lines, and send the pending state changes now.
        Graphics::AllocVerts(PRIM_TRIANGLELIST, nullptr, 24, 3000);
        Graphics::ResetVBuffers();
        Graphics::Flush();
    }
    static std::vector<TexturedVertex> Batch() {
        std::vector<TexturedVertex> out(static_cast<size_t>(g_CurrentVertexCount));
        if (!out.empty()) std::memcpy(out.data(), SrcVerts, out.size() * sizeof(TexturedVertex));
        Graphics::ResetVBuffers();
        Graphics::Flush();
        return out;
    }
    // The left edge of each glyph quad (its top-left vertex).
    static std::vector<float> Lefts(const std::vector<TexturedVertex>& v) {
        std::vector<float> out;
        for (size_t i = 0; i < v.size(); i += 6) out.push_back(v[i].x);
        return out;
    }
    static std::vector<float> Tops(const std::vector<TexturedVertex>& v) {
        std::vector<float> out;
        for (size_t i = 0; i < v.size(); i += 6) out.push_back(v[i].y);
        return out;
    }
    int page = -1;
    std::unique_ptr<FontFile> file;
};

TEST_F(TextDraw, EachGlyphIsSixVerticesOverItsRectangleGrownByOnePixel) {
    gamedata::FontGlyph a = Glyph('A', 7, 11, 8, 1, 10, 20);
    a.yoffset = 2;
    gamedata::FontRecord r = Record("f", {Glyph(' ', 0, 11, 5), a});
    r.ascenderOffset = 3;
    r.scaleY = 2.0f;
    Load({r});
    CFontKT* f = Font_Data(0);
    f->Draw_String(100, 50, Codes(" A").data(), 0x123456, 1.0f);
    const auto v = Batch();
    ASSERT_EQ(v.size(), 6u);  // the empty space draws nothing but advances
    // pen y = 50 - 3 x 2; left = 100 + 5 + 1 - 1, top = 44 + 2 x 2 - 1.
    const float left = 105, top = 47, right = left + 9, bottom = top + 13 * 2;
    const float xs[6] = {left, right, right, right, left, left}, ys[6] = {top, top, bottom, bottom, bottom, top};
    for (int i = 0; i < 6; ++i) {
        EXPECT_FLOAT_EQ(v[size_t(i)].x, xs[i]) << i;
        EXPECT_FLOAT_EQ(v[size_t(i)].y, ys[i]) << i;
        EXPECT_EQ(v[size_t(i)].colour, 0xFF123456u) << i;
    }
    // The grown rectangle on the page: (16 + 10 - 1, 8 + 20 - 1) and 9 x 13 texels.
    EXPECT_FLOAT_EQ(v[0].u, 25.0f / 256);
    EXPECT_FLOAT_EQ(v[0].v, 27.0f / 128);
    EXPECT_FLOAT_EQ(v[2].u, 34.0f / 256);
    EXPECT_FLOAT_EQ(v[2].v, 40.0f / 128);
    EXPECT_FLOAT_EQ(v[4].u, 25.0f / 256);
    EXPECT_FLOAT_EQ(v[4].v, 40.0f / 128);
}

TEST_F(TextDraw, AlphaIsTruncatedIntoAByte) {
    Load({Record("f", {Glyph('A', 7, 11, 8)})});
    struct Case {
        float alpha;
        uint32_t byte;
    };
    for (const Case c : {Case{1.5f, 255}, Case{-0.2f, 0}, Case{0.5f, 127}, Case{1.0f, 255}, Case{0.0f, 0}}) {
        Font_Data(0)->Draw_String(0, 0, Codes("A").data(), 0xFFFFFF, c.alpha);
        const auto v = Batch();
        ASSERT_EQ(v.size(), 6u);
        EXPECT_EQ(v[0].colour >> 24, c.byte) << c.alpha;
    }
}

TEST_F(TextDraw, CornerIdsMarkTheVertices) {
    Load({Record("f", {Glyph('A', 7, 11, 8)})});
    g_MarkVerts = 1;
    Font_Data(0)->Draw_String(0, 0, Codes("A").data(), 0xFFFFFF, 1);
    g_MarkVerts = 0;
    const auto v = Batch();
    ASSERT_EQ(v.size(), 6u);
    EXPECT_EQ(v[0].colour & 0x10001u, 0u);        // top left
    EXPECT_EQ(v[1].colour & 0x10001u, 0x1u);      // top right
    EXPECT_EQ(v[2].colour & 0x10001u, 0x10000u);  // bottom right
    EXPECT_EQ(v[4].colour & 0x10001u, 0x10001u);  // bottom left
}

TEST_F(TextDraw, AnSdfFontsQuadsMoveBySpreadLeftAndUp) {
    gamedata::FontRecord sdf = Record("sdf", {Glyph('A', 7, 11, 8, 2)});
    sdf.sdfSpread = 8;
    Load({Record("plain", {Glyph('A', 7, 11, 8, 2)}), sdf});
    Font_Data(0)->Draw_String(100, 50, Codes("AA").data(), 0xFFFFFF, 1);
    const auto plain = Batch();
    Font_Data(1)->Draw_String(100, 50, Codes("AA").data(), 0xFFFFFF, 1);
    const auto padded = Batch();
    ASSERT_EQ(plain.size(), 12u);
    ASSERT_EQ(padded.size(), 12u);
    for (size_t i = 0; i < 12; ++i) {
        EXPECT_FLOAT_EQ(padded[i].x, plain[i].x - 8) << i;
        EXPECT_FLOAT_EQ(padded[i].y, plain[i].y - 8) << i;
    }
}

TEST_F(TextDraw, KerningFollowsTheGlyphDrawnBefore) {
    // V kerns -2 after A and +5 after the fallback rectangle.
    const auto v = Glyph('V', 7, 11, 8, 0, 0, 0, {{'A', -2}, {int16_t(0x25AF), 5}});
    Load({Record("box", {Glyph('A', 7, 11, 8), v, Glyph(0x25AF, 6, 11, 8)}),
          Record("nobox", {Glyph('A', 7, 11, 8), v})});
    Font_Data(0)->Draw_String(100, 0, Codes("AVzV").data(), 0xFFFFFF, 1);
    // A at 100, V at 108 - 2, the box for z at 114, V at 122 + 5; each quad starts a pixel left.
    EXPECT_EQ(Lefts(Batch()), (std::vector<float>{99, 105, 113, 126}));
    // Without a fallback the missing code neither draws nor advances, and the next glyph gets no kerning.
    Font_Data(1)->Draw_String(100, 0, Codes("AzV").data(), 0xFFFFFF, 1);
    EXPECT_EQ(Lefts(Batch()), (std::vector<float>{99, 107}));
}

TEST_F(TextDraw, EveryDrawerLeavesOnlyItsGlyphsQuadsInTheBatch) {
    // A line's quads are reserved ahead of its glyphs; the codes that draw
    // nothing (a space, a code the font lacks) must leave no quad behind,
    // in a short line and across lines longer than one reservation, and the
    // next line's quads must follow at once.
    Load({Record("f", {Glyph(' ', 0, 11, 5), Glyph('a', 7, 11, 8)})});
    CFontKT* f = Font_Data(0);
    std::string alternating, spaced;
    for (int i = 0; i < 150; ++i) alternating += i % 2 ? " " : "a";
    for (int i = 0; i < 70; ++i) spaced += "a    ";
    struct Case {
        std::string text;
        std::vector<float> lefts;  // of the line drawn at 100, before the "a" drawn at 0 after it
    };
    std::vector<Case> cases = {{"a a  za", {99, 112, 130}}, {"    ", {}}, {"z", {}}, {alternating, {}}, {spaced, {}}};
    for (int i = 0; i < 75; ++i) cases[3].lefts.push_back(100 + 13 * float(i) - 1);
    for (int i = 0; i < 70; ++i) cases[4].lefts.push_back(100 + 28 * float(i) - 1);
    using Drawer = void (*)(CFontKT*, float, const uint32_t*);
    const Drawer drawers[] = {
        [](CFontKT* font, float x, const uint32_t* t) { font->Draw_String(x, 0, t, 0xFFFFFF, 1); },
        [](CFontKT* font, float x, const uint32_t* t) { font->Draw_String_Color(x, 0, t, 1, 2, 3, 4, 1); },
        [](CFontKT* font, float x, const uint32_t* t) { font->Draw_String_Transformed(x, 0, t, 1, 1, 0, 0, 1); },
    };
    for (const Case& c : cases)
        for (size_t d = 0; d < std::size(drawers); ++d) {
            drawers[d](f, 100, Codes(c.text).data());
            drawers[d](f, 0, Codes("a").data());
            std::vector<float> lefts = c.lefts;
            lefts.push_back(-1);
            EXPECT_EQ(Lefts(Batch()), lefts) << "drawer " << d << ", " << c.text.size() << " codes";
        }
}

TEST_F(TextDraw, ScaledAndKernedLinesPlaceEachGlyphFromThePen) {
    // Kerning pairs, a missing code drawn as the fallback and the font's own
    // scale, in a block drawn from the left and from the right.
    const auto v = Glyph('V', 7, 11, 8, 1, 0, 0, {{'A', -2}, {int16_t(0x25AF), 3}});
    gamedata::FontRecord r = Record("f", {Glyph('A', 7, 11, 8), v, Glyph(0x25AF, 6, 11, 9)});
    r.scaleX = 2;
    Load({r});
    GR_Text_Set_Font(0);
    struct Case {
        int halign;
        std::vector<float> lefts;
    };
    // Each left: pen + offset x 2 - 1. Line 1: A at 100, V at 116 - 4, V at 128 (V after V has no
    // pair). Line 2: the box at 100, V at 118 + 6 (kerned after the box drawn). From the right,
    // the lines measure 44 and 34 (the measure kerns after the code itself, "z").
    for (const Case& c : {Case{0, {99, 113, 129, 99, 125}}, Case{2, {55, 69, 85, 65, 91}}}) {
        GR_Text_Set_HAlign(c.halign);
        GR_Text_Draw(100, 0, "AVV\nzV", 30, -1);
        EXPECT_EQ(Lefts(Batch()), c.lefts) << c.halign;
    }
}

TEST_F(TextDraw, VerticalAlignmentOfBlocks) {
    gamedata::FontRecord r = Record("f", {Glyph('a', 7, 13, 7)});
    Load({r});
    GR_Text_Set_Font(0);
    struct Case {
        int valign;
        bool colour;
        float up;
    };
    // Three lines, height 13, separation 18.
    for (const Case c :
         {Case{1, false, 24}, Case{1, true, 27}, Case{2, false, 49}, Case{2, true, 54}, Case{0, false, 0}}) {
        GR_Text_Set_VAlign(c.valign);
        if (c.colour)
            GR_Text_Draw_Color(100, 200, "a\na\na", 18, -1, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 1);
        else
            GR_Text_Draw(100, 200, "a\na\na", 18, -1);
        const auto tops = Tops(Batch());
        ASSERT_EQ(tops.size(), 3u);
        EXPECT_FLOAT_EQ(tops[0], 200 - c.up - 1) << c.valign << c.colour;
        EXPECT_FLOAT_EQ(tops[2], tops[0] + 36);
    }
    // Middle alignment of two lines, height 15 is 7 + 10 with separation 20 (and 20 for the colour form).
    gamedata::FontRecord tall = Record("t", {Glyph('a', 7, 15, 7)});
    Load({tall});
    GR_Text_Set_Font(0);
    GR_Text_Set_VAlign(1);
    GR_Text_Draw(0, 100, "a\na", 20, -1);
    EXPECT_FLOAT_EQ(Tops(Batch())[0], 100 - 17 - 1);
    GR_Text_Draw_Color(0, 100, "a\na", 20, -1, 0, 0, 0, 0, 1);
    EXPECT_FLOAT_EQ(Tops(Batch())[0], 100 - 20 - 1);
}

TEST_F(TextDraw, HorizontalAlignmentOfLines) {
    Load({Record("f", {Glyph('a', 7, 13, 7)})});
    GR_Text_Set_Font(0);
    GR_Text_Set_HAlign(1);
    GR_Text_Draw(100, 0, "a", -1, -1);
    EXPECT_FLOAT_EQ(Lefts(Batch())[0], 100 - 3 - 1);
    GR_Text_Set_HAlign(2);
    GR_Text_Draw(100, 0, "a", -1, -1);
    EXPECT_FLOAT_EQ(Lefts(Batch())[0], 100 - 7 - 1);
    // Transformed: half the width times xscale, and the border scaled too.
    GR_Text_Set_HAlign(1);
    GR_Text_Draw_Transformed(100, 0, "a", -1, -1, 2, 2, 0);
    EXPECT_FLOAT_EQ(Lefts(Batch())[0], 100 - 3.5f * 2 - 2);
    GR_Text_Draw_Transformed_Color(100, 0, "a", -1, -1, 3, 1, 0, 0, 0, 0, 0, 1);
    EXPECT_FLOAT_EQ(Lefts(Batch())[0], 100 - 3.5f * 3 - 3);
}

// The vertices one line drawn glyph by glyph gives, for comparison with a block's.
std::vector<TexturedVertex> LineByGlyphs(CFontKT* font, float x, float y, const std::string& line) {
    font->Draw_String(x, y, Codes(line).data(), Draw_Color, float(Draw_Alpha) / 255.0f);
    std::vector<TexturedVertex> out(static_cast<size_t>(g_CurrentVertexCount));
    if (!out.empty()) std::memcpy(out.data(), SrcVerts, out.size() * sizeof(TexturedVertex));
    Graphics::ResetVBuffers();
    Graphics::Flush();
    return out;
}

bool SameBytes(const std::vector<TexturedVertex>& a, const std::vector<TexturedVertex>& b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(a[0])) == 0);
}

TEST_F(TextDraw, ABlockDrawnAgainHasTheSameBytesAsItsLinesDrawnGlyphByGlyph) {
    // Fractional places and scale, kerning, a fallback and a missing code:
    // every rounding of the pen shows in the vertices' bits.
    const auto v = Glyph('V', 7, 11, 8, 1, 30, 0, {{'A', -3}, {int16_t(0x25AF), 2}});
    gamedata::FontGlyph a = Glyph('A', 7, 11, 9, -1, 10, 20);
    a.yoffset = 3;
    gamedata::FontRecord r = Record("f", {Glyph(' ', 0, 11, 5), a, v, Glyph(0x25AF, 6, 11, 7, 0, 50, 5)});
    r.scaleX = 1.37f;
    r.scaleY = 0.83f;
    r.ascenderOffset = 2;
    Load({r});
    GR_Text_Set_Font(0);
    CFontKT* f = Font_Data(0);
    Draw_Color = 0xFF336699u;
    Draw_Alpha = 200;
    struct Case {
        const char* text;
        int halign;
    };
    for (const Case c : {Case{"AVzV A", 0}, Case{"VAV", 1}, Case{"A VzAV", 2}, Case{" ", 0}}) {
        GR_Text_Set_HAlign(c.halign);
        const std::string text = c.text;
        std::vector<TexturedVertex> expected;
        const int width = f->TextWidth(Codes(text).data(), 0);
        const float x = 100.37f + float(c.halign == 0 ? 0 : c.halign == 1 ? -(width / 2) : -width);
        for (int pass = 0; pass < 3; ++pass) {
            GR_Text_Draw(100.37f, 50.61f, c.text, -1, -1);
            const auto drawn = Batch();
            if (pass == 0) expected = LineByGlyphs(f, x, 50.61f, text);
            EXPECT_TRUE(SameBytes(drawn, expected)) << c.text << " draw " << pass;
        }
    }
    // Lines of a block: each drawn as its own line one separation lower.
    GR_Text_Set_HAlign(0);
    GR_Text_Draw(10.5f, 20.25f, "AV\n\nVA", 17, -1);
    GR_Text_Draw(10.5f, 20.25f, "AV\n\nVA", 17, -1);
    const auto twice = Batch();
    auto block = LineByGlyphs(f, 10.5f, 20.25f, "AV");
    const auto last = LineByGlyphs(f, 10.5f, 20.25f + 34, "VA");
    block.insert(block.end(), last.begin(), last.end());
    ASSERT_EQ(twice.size(), 2 * block.size());
    EXPECT_TRUE(SameBytes(std::vector<TexturedVertex>(twice.begin() + long(block.size()), twice.end()), block));
}

TEST_F(TextDraw, ABlockDrawnAgainFollowsWhatChangedSince) {
    // The same text drawn before and after each change must draw as the
    // changed state draws it.
    Load({Record("one", {Glyph('A', 7, 11, 8), Glyph('B', 5, 9, 6, 0, 20)}),
          Record("two", {Glyph('A', 4, 6, 12, 2, 40), Glyph('B', 5, 9, 3, 0, 60)})});
    GR_Text_Set_Font(0);
    struct Change {
        const char* what;
        void (*apply)();
    };
    const Change changes[] = {
        {"the font's scale", [] { Font_Data(0)->m_scaleX = 2.5f; }},
        {"the font", [] { GR_Text_Set_Font(1); }},
        {"the alignment", [] { GR_Text_Set_HAlign(2); }},
        {"the colour and alpha", [] { Draw_Color = 0xFF00FF00u, Draw_Alpha = 77; }},
        {"the depth", [] { GR_Depth = 3.5f; }},
        {"the corner marking", [] { g_MarkVerts = 1; }},
    };
    for (const Change& c : changes) {
        GR_Text_Draw(30, 40, "ABBA", -1, -1);
        Batch();
        c.apply();
        GR_Text_Draw(30, 40, "ABBA", -1, -1);
        const auto drawn = Batch();
        CFontKT* f = Font_Data(GR_Text_Get_Font());
        const int w = f->TextWidth(Codes("ABBA").data(), 0);
        const float x = 30 + float(GR_Text_Get_HAlign() == 2 ? -w : 0);
        EXPECT_TRUE(SameBytes(drawn, LineByGlyphs(f, x, 40, "ABBA"))) << c.what;
    }
    GR_Depth = 0;
    g_MarkVerts = 0;
    // Moved by a fraction of a pixel.
    GR_Text_Draw(30.25f, 40, "ABBA", -1, -1);
    const auto moved = Batch();
    CFontKT* f = Font_Data(GR_Text_Get_Font());
    const int w = f->TextWidth(Codes("ABBA").data(), 0);
    EXPECT_TRUE(SameBytes(moved, LineByGlyphs(f, 30.25f - float(w), 40, "ABBA")));
    // A font loaded again in the place of one drawn from, its glyphs different.
    GR_Text_Set_HAlign(0);
    GR_Text_Set_Font(0);
    GR_Text_Draw(30, 40, "AB", -1, -1);
    Batch();
    Load({Record("three", {Glyph('A', 9, 3, 20, 4, 80), Glyph('B', 2, 2, 1, 1, 90)})});
    GR_Text_Set_Font(0);
    GR_Text_Draw(30, 40, "AB", -1, -1);
    EXPECT_EQ(Lefts(Batch()), (std::vector<float>{33, 50}));
}

TEST_F(TextDraw, MoreTextsThanAreKeptStillDrawEachItsOwnWay) {
    // Far more distinct texts than are kept, drawn in turn and again: the
    // ones given way must be laid out again, never drawn as another text.
    Load({Record("f", {Glyph('a', 3, 5, 4), Glyph('b', 3, 5, 6)})});
    GR_Text_Set_Font(0);
    CFontKT* f = Font_Data(0);
    std::vector<std::string> texts;
    for (int i = 0; i < 1500; ++i) {
        std::string t;
        for (int bit = i + 1; bit > 0; bit >>= 1) t += bit & 1 ? 'b' : 'a';
        texts.push_back(t);
    }
    for (int round = 0; round < 2; ++round)
        for (size_t i = 0; i < texts.size(); i += round + 1) {
            GR_Text_Draw(5, 7, texts[i].c_str(), -1, -1);
            const auto drawn = Batch();
            ASSERT_TRUE(SameBytes(drawn, LineByGlyphs(f, 5, 7, texts[i]))) << texts[i] << " round " << round;
        }
}

TEST_F(TextDraw, RotatedTextTurnsAboutItsStart) {
    Load({Record("f", {Glyph('a', 8, 8, 10)})});
    GR_Text_Set_Font(0);
    GR_Text_Draw_Transformed(100, 100, "aa", -1, -1, 1, 1, 90);
    const auto v = Batch();
    ASSERT_EQ(v.size(), 12u);
    // At 90 degrees the pen runs up the screen: the second glyph's quad is 10 pixels above the first.
    EXPECT_NEAR(v[6].y, v[0].y - 10, 1e-4);
    EXPECT_NEAR(v[6].x, v[0].x, 1e-4);
    // Its top-left corner (-1, -1) from the pen lands at (100 - 1, 100 + 1).
    EXPECT_NEAR(v[0].x, 99, 1e-4);
    EXPECT_NEAR(v[0].y, 101, 1e-4);
}

TEST_F(TextDraw, ColourGradientRunsAlongTheLine) {
    Load({Record("f", {Glyph('a', 8, 8, 10)})});
    Font_Data(0)->Draw_String_Color(0, 0, Codes("aa").data(), 0x0000FF, 0xFF0000, 0x00FF00, 0x000000, 1);
    const auto v = Batch();
    ASSERT_EQ(v.size(), 12u);
    EXPECT_EQ(v[0].colour, 0xFF0000FFu);  // top left: c1
    EXPECT_EQ(v[7].colour, 0xFFFF0000u);  // top right of the last glyph: c2
    EXPECT_EQ(v[8].colour, 0xFF00FF00u);  // bottom right of the last glyph: c3
    EXPECT_EQ(v[4].colour, 0xFF000000u);  // bottom left of the first: c4
}

TEST_F(TextDraw, TheIDEStyleLineDrawerSpacesAndSitsOnTheBaseline) {
    gamedata::FontGlyph a = Glyph('a', 8, 8, 10);
    a.yoffset = 2;
    gamedata::FontRecord r = Record("f", {Glyph(' ', 0, 8, 10), a});
    r.ascenderOffset = 3;
    r.ascender = 10;
    r.lineHeight = 20;
    Load({r});
    CFontKT* f = Font_Data(0);
    f->Draw_String_IDEstyle(100, 50, Codes("a a").data(), 0xFFFFFF, 1, 2, 4, 0, 0, nullptr, true);
    auto v = Batch();
    // Spacing after every code, the justify space after the space; 7 down to the baseline.
    EXPECT_EQ(Lefts(v), (std::vector<float>{99, 127}));
    EXPECT_EQ(Tops(v), (std::vector<float>{58, 58}));
    f->Draw_String_IDEstyle(100, 50, Codes("a").data(), 0xFFFFFF, 1, 0, 0, 0, 0, nullptr, false);
    EXPECT_EQ(Tops(Batch()), (std::vector<float>{51}));
    // A laid-out list draws each line at its place.
    GR_Text_Set_Font(0);
    TStringList list;
    Split_TextBlock_IDEstyle("a a a", list, 35, 0, 2, true, 0, 5, 0, 0, nullptr, nullptr);
    ASSERT_EQ(list.count, 2);
    GR_StringList_Draw_IDEstyle(10, 20, list, 0, 0, 0, nullptr, false);
    v = Batch();
    // Right-aligned in 35: "a a" (30 wide) at 5, "a" (10 wide) at 25; the second line 25 down.
    EXPECT_EQ(Lefts(v), (std::vector<float>{14, 34, 34}));
    EXPECT_EQ(Tops(v), (std::vector<float>{21, 21, 46}));
}

TEST_F(TextDraw, TheBuiltInFontDrawsReadableText) {
    Draw_Color = 0xFFFFFFFFu;
    GR_Draw_Clear(0xFF000000u);
    GR_Text_Set_Font(-1);
    GR_Text_Draw(8, 8, "Kestova: the quick brown fox\njumps over 12,345 lazy dogs!", -1, -1);
    GR_Text_Set_HAlign(1);
    GR_Text_Draw_Transformed(160, 90, "Tovarin", -1, -1, 2, 2, 10);
    GR_Text_Set_HAlign(0);
    GR_Text_Draw_Color(8, 110, "Gradient text", -1, -1, 0x0000FF, 0xFF0000, 0xFF0000, 0x0000FF, 1);
    Graphics::Flush();
    const auto pixels = Pixels();
    const CFontKT* def = Graphics_Text::deffont;
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(def->m_lineHeight, 21);
    EXPECT_EQ(def->m_numGlyphs, 96);
    EXPECT_EQ(GR_Text_Width("abc", -1, -1, 0), 27);
    // Lit pixels inside the first line, none below the text or left of it.
    int lit = 0;
    for (int y = 8; y < 29; ++y)
        for (int x = 8; x < 8 + 28 * 9; ++x) lit += (PixelAt(pixels, x, y) & 0xFF) > 128;
    EXPECT_GT(lit, 200);
    for (int y = 140; y < 200; ++y)
        for (int x = 0; x < 300; ++x) ASSERT_EQ(PixelAt(pixels, x, y), 0xFF000000u) << x << "," << y;
    for (int y = 0; y < 60; ++y) ASSERT_EQ(PixelAt(pixels, 4, y), 0xFF000000u) << y;
    EXPECT_TRUE(WriteCornerPNG("text-draw.png", pixels, kWidth, 320, 140));
}

}  // namespace TextDrawTestLocal
}  // namespace

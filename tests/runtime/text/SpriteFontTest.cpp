// Fonts made from sprites: each glyph draws the sprite frame its width field
// names, spaces never draw, codes without a glyph neither draw nor advance,
// and a font whose sprite is gone draws nothing.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "runtime/sprites/Sprite.h"
#include "runtime/sprites/SpriteTable.h"
#include "runtime/text/Font.h"
#include "runtime/text/FontTable.h"
#include "tests/runtime/sprites/SpriteFixture.h"
#include "tests/runtime/text/FontFixture.h"

namespace {

class SpriteFont : public ::testing::Test {
protected:
    void SetUp() override {
        saveCull = CSprite::ms_ignoreCull;
        CSprite::ms_ignoreCull = true;
        const std::vector<gamedata::TexturePageEntry> pages = {{0, 0, 16, 16, 0, 0, 16, 16, 16, 16, 0},
                                                               {0, 16, 16, 16, 0, 0, 16, 16, 16, 16, 0}};
        gamedata::SpriteRecord r = BitmapRecord("spr_font", 16, 16, 2);
        r.frames = {0, 1};
        r.xorigin = 5;
        r.yorigin = 3;
        sprites = std::make_unique<SpriteFile>(pages, std::vector<gamedata::SpriteRecord>{r});
        sprites->Load();
        // Glyph widths name frames: 'a' frame 1, 'b' frame 0.
        gamedata::FontGlyph a = Glyph('a', 1, 16, 10, 2), b = Glyph('b', 0, 16, 12), space = Glyph(' ', 0, 16, 10);
        a.yoffset = 3;
        fonts = std::make_unique<FontFile>(std::vector<gamedata::FontRecord>{Record("f", {space, a, b}, false)});
        fonts->Load();
        font = Font_Data(0);
        font->m_spriteIndex = 0;
    }
    void TearDown() override {
        Font_Init();
        Sprite_Init();
        CSprite::ms_ignoreCull = saveCull;
    }
    int FrameOf(const RecordedDraw& d) const {
        for (int i = 0; i < 2; ++i)
            if (d.entry == sprites->Entry(size_t(i))) return i;
        return -1;
    }
    std::unique_ptr<SpriteFile> sprites;
    std::unique_ptr<FontFile> fonts;
    CFontKT* font = nullptr;
    DrawRecorder recorder;
    bool saveCull = false;
};

TEST_F(SpriteFont, EachGlyphDrawsItsFrameAndSpacesOnlyAdvance) {
    font->Draw_String(100, 50, std::vector<uint32_t>{'a', ' ', 'z', 'b', 0}.data(), 0xFFFFFF, 1);
    auto& d = recorder.draws();
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(FrameOf(d[0]), 1);
    EXPECT_FLOAT_EQ(d[0].a[2], 102);  // pen + offset, the frame's origin there
    EXPECT_FLOAT_EQ(d[0].a[3], 53);   // + y offset
    EXPECT_EQ(FrameOf(d[1]), 0);
    EXPECT_FLOAT_EQ(d[1].a[2], 120);  // after 'a' and the space; 'z' has no glyph
    EXPECT_EQ(font->TextWidth(std::vector<uint32_t>{'a', ' ', 'b', 0}.data(), 0), 32);
}

TEST_F(SpriteFont, TheColourFormDrawsWholeFramesWhereThePlainFormWould) {
    font->Draw_String_Color(100, 50, std::vector<uint32_t>{'a', ' ', 'b', 0}.data(), 0xFF, 0xFF0000, 0xFF0000, 0xFF, 1);
    auto& d = recorder.draws();
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0].form, "general");
    EXPECT_EQ(FrameOf(d[0]), 1);
    // The whole 16 x 16 frame, its top-left where the origin would put it.
    EXPECT_FLOAT_EQ(d[0].a[2], 16);
    EXPECT_FLOAT_EQ(d[0].a[4], 102 - 5);
    EXPECT_FLOAT_EQ(d[0].a[5], 53 - 3);
    EXPECT_FLOAT_EQ(d[1].a[4], 120 - 5);
}

TEST_F(SpriteFont, TheIDEStyleDrawerPutsTheFramesTopLeftOnThePen) {
    font->Draw_String_IDEstyle(100, 50, std::vector<uint32_t>{'a', 'b', 0}.data(), 0xFFFFFF, 1, 1, 0, 0, 0, nullptr,
                               false);
    auto& d = recorder.draws();
    ASSERT_EQ(d.size(), 2u);
    EXPECT_FLOAT_EQ(d[0].a[2], 100 + 2 + 5);
    EXPECT_FLOAT_EQ(d[0].a[3], 50 + 3 + 3);
    EXPECT_FLOAT_EQ(d[1].a[2], 100 + 10 + 1 + 5);
}

TEST_F(SpriteFont, AFontWhoseSpriteIsGoneDrawsNothing) {
    font->m_spriteIndex = 7;
    font->Draw_String(0, 0, std::vector<uint32_t>{'a', 0}.data(), 0xFFFFFF, 1);
    font->Draw_String_Transformed(0, 0, std::vector<uint32_t>{'a', 0}.data(), 1, 1, 30, 0xFFFFFF, 1);
    EXPECT_TRUE(recorder.draws().empty());
}

}  // namespace

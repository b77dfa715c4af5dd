// Fonts made at run time from font files (DejaVu, read from the save area or
// the bundle) and from sprites: the glyph cache's sizing, rendering on first
// use and reuse of slots, kerning from the face's 'kern' table, the sprite
// font's glyphs, and the table adders and replacers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "runtime/data/LoadSave.h"
#include "runtime/graphics/DrawSetup.h"
#include "runtime/graphics/Primitives.h"
#include "runtime/graphics/TextDraw.h"
#include "runtime/graphics/Texture.h"
#include "runtime/graphics/TextureDraw.h"
#include "runtime/graphics/VertexBatch.h"
#include "runtime/graphics/opengl/GLTexture.h"
#include "runtime/platform/Platform.h"
#include "runtime/sprites/Sprite.h"
#include "runtime/sprites/SpriteTable.h"
#include "runtime/text/Font.h"
#include "runtime/text/FontAdd.h"
#include "runtime/text/FontGlyphCache.h"
#include "runtime/text/FontTable.h"
#include "runtime/text/GraphicsText.h"
#include "tests/runtime/graphics/opengl/FramePNG.h"
#include "tests/runtime/graphics/opengl/GLTest.h"
#include "tests/runtime/sprites/SpriteFixture.h"
#include "tests/support/HeadlessDrawing.h"
#include "tests/support/core/TestEnvironment.h"

namespace fs = std::filesystem;

namespace {

// Checks fonts from the cache arithmetic up to drawn pixels. FontFromFile installs DejaVu faces in
// a temporary save area or bundle, adds them with Font_Add and then looks at the glyph records,
// the cache texture and the frame read back. A glyph record starts at x = -1 and gets a position
// only when a cached lookup or a draw renders it, so many tests hold a pointer to one record and
// watch it change. SpriteFontAdd needs no GL context and builds its fonts from a sprite of ten
// frames. The font table and the font settings are globals, which the fixtures reset around each
// test.
const fs::path kDejaVu = "/usr/share/fonts/truetype/dejavu";

// Turns each byte into one code, without decoding UTF-8, so the text must be ASCII: a byte above
// 0x7F would become a huge code where char is signed. The zero at the end terminates the string
// for the drawing and measuring calls.
std::vector<uint32_t> Codes(const std::string& s) {
    std::vector<uint32_t> out(s.begin(), s.end());
    out.push_back(0);
    return out;
}

// In the first row 512 x 512 would hold 262144 / 384 = 682 cells, more than 4 x 96 = 384, so the
// edge is halved once more to 256. In the second, 512 x 512 holds 655 cells of 20 x 20, within 4 x
// 200 = 800, and stays. With 100000 codes the limit is kept, as is a limit of 64 that holds only
// 10 cells. A limit of 0 still gives an edge of 1.
TEST(FontCacheEdge, HalvesTheLimitWhileCellsFarOutnumberCodes) {
    struct Case {
        int limit, advance, lineHeight, codes, edge;
    } cases[] = {
        {2048, 12, 20, 95, 256},   // cells 16 x 24: 256 x 256 holds 170, at most 4 x 96
        {1024, 16, 16, 199, 512},  // cells 20 x 20
        {1024, 16, 16, 100000, 1024}, {64, 12, 20, 95, 64}, {0, 12, 20, 95, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FontCache_Edge(c.limit, c.advance, c.lineHeight, c.codes), c.edge) << c.limit << " " << c.codes;
    // FontFromFile's tests change this global, but its TearDown puts 1024 back, so the check does
    // not depend on their order.
    EXPECT_EQ(g_nFontTextureSize, 1024);
}

class FontFromFile : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        if (IsSkipped()) return;
        // mkdtemp writes the chosen name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/kestova-fontadd-XXXXXX";
        dir = mkdtemp(pattern);
        // Save area and bundle get separate folders, so a test can put different faces under one
        // name in each.
        test_env::Set("XDG_DATA_HOME", (dir / "data").c_str());
        fs::create_directories(dir / "bundle");
        Platform_SetBundleFolder((dir / "bundle").string());
        Platform_ResetPrePends();
        HeadlessDrawing::StartDrawingLayer();
        g_TextureAutoLoad = true;
        g_MarkVerts = 0;
        Draw_Alpha = 255;
        Draw_Color = 0xFFFFFFFFu;
        HeadlessDrawing::SetViews(kWidth, kHeight);
        Font_Init();
        // A font takes both settings when it is added. A test that wants other values must set
        // them before calling Font_Add, and fonts added earlier keep theirs.
        g_nFontTextureSize = 1024;
        g_FontAntialias = true;
    }
    void TearDown() override {
        // After a skip neither the folder nor the drawing layer was set up. Otherwise the text
        // state and the fonts are cleared while the drawing layer still runs, and the base fixture
        // goes last.
        if (s_context) {
            GR_Text_ResetToDefault();
            FINALIZE_Graphics_Text();
            Font_Init();
            HeadlessDrawing::StopDrawingLayer();
            g_nFontTextureSize = 1024;
            g_FontAntialias = true;
            test_env::Unset("XDG_DATA_HOME");
            Platform_SetBundleFolder("");
            Platform_ResetPrePends();
            fs::remove_all(dir);
        }
        GLTest::TearDown();
    }
    // Copies a DejaVu face into the save area or the bundle under `name`.
    void Install(const char* face, const std::string& name, bool saveArea = true) {
        const fs::path to = saveArea ? fs::path(LoadSave::_GetSaveFileName(name)) : dir / "bundle" / name;
        fs::create_directories(to.parent_path());
        fs::copy_file(kDejaVu / face, to, fs::copy_options::overwrite_existing);
    }
    // Looks through the records directly instead of calling GetGlyph, so searching cannot itself
    // render a glyph. Records without width are passed over; null means that no drawable record
    // has this code.
    static const ZVGlyph2* Find(const CFontKT* font, uint32_t code) {
        for (int i = 0; i < font->m_numGlyphs; ++i)
            if (font->m_pGlyphs[i]->ch == code && font->m_pGlyphs[i]->w > 0) return font->m_pGlyphs[i];
        return nullptr;
    }
    // Reads the texture's pixel memory, with alpha in the top byte. There is no bounds check, so a
    // glyph must be cached before its x and y are used here: an uncached one has -1 for both.
    static uint32_t CachePixel(const CFontKT* font, int x, int y) {
        const Texture* t = GR_Texture_Get_NoLoad(font->m_ownTexture)->pTexture;
        return reinterpret_cast<const uint32_t*>(t->pixels)[size_t(y) * size_t(t->width) + size_t(x)];
    }
    // The highest alpha inside a glyph's rectangle on the cache texture.
    static int MaxAlpha(const CFontKT* font, const ZVGlyph2* g) {
        int most = 0;
        for (int y = g->y; y < g->y + g->h; ++y)
            for (int x = g->x; x < g->x + g->w; ++x) most = std::max<int>(most, int(CachePixel(font, x, y) >> 24));
        return most;
    }
    // Cuts a w x h block of 4-byte pixels out of a frame kWidth pixels wide. Nothing is clipped,
    // so the block must lie inside the frame.
    std::vector<uint8_t> Region(const std::vector<uint8_t>& pixels, int x0, int y0, int w, int h) const {
        std::vector<uint8_t> out(size_t(w) * size_t(h) * 4);
        for (int y = 0; y < h; ++y)
            std::memcpy(&out[size_t(y) * size_t(w) * 4], &pixels[(size_t(y0 + y) * kWidth + size_t(x0)) * 4],
                        size_t(w) * 4);
        return out;
    }
    fs::path dir;
};

TEST_F(FontFromFile, AMissingFileIsReportedAndAddsNothing) {
    EXPECT_EQ(Font_Add("nowhere.ttf", 12, false, false, 32, 127), -1);
    EXPECT_NE(Output().find("FreeType :: unable to find font file nowhere.ttf\n"), std::string::npos) << Output();
    EXPECT_EQ(Font_Number(), 0);
    // Bytes that are no font: FreeType's own error.
    std::filesystem::create_directories(fs::path(LoadSave::_GetSaveFileName("x")).parent_path());
    // The 17 bytes are the text without its terminating zero. This file is found and read, so the
    // failure comes from a later step than the one above and has another message.
    LoadSave::WriteFile("junk.ttf", "not a font at all", 17);
    EXPECT_EQ(Font_Add("junk.ttf", 12, false, false, 32, 127), -1);
    EXPECT_NE(Output().find("Unable to open font file junk.ttf\n"), std::string::npos) << Output();
    EXPECT_EQ(Font_Number(), 0);
}

TEST_F(FontFromFile, TheSaveAreaIsReadBeforeTheBundle) {
    // One name stands for two different faces, and the widths of 'i' and 'W' tell which of them
    // was read.
    Install("DejaVuSansMono.ttf", "face.ttf", true);
    Install("DejaVuSerif.ttf", "face.ttf", false);
    Install("DejaVuSerif.ttf", "serif.ttf", false);
    const int mono = Font_Add("face.ttf", 20, false, false, 32, 127);
    const int serif = Font_Add("serif.ttf", 20, false, false, 32, 127);
    ASSERT_EQ(mono, 0);
    ASSERT_EQ(serif, 1);
    // The table's name is made from the index, here 1. The file's name is what the font's own
    // GetName returns.
    EXPECT_STREQ(Font_Name(1), "__newfont1");
    // The monospaced face: 'i' as wide as 'W'.
    EXPECT_EQ(Font_Data(mono)->GetShift('i'), Font_Data(mono)->GetShift('W'));
    EXPECT_LT(Font_Data(serif)->GetShift('i'), Font_Data(serif)->GetShift('W'));
}

TEST_F(FontFromFile, GlyphsAreMeasuredAtOnceAndRenderedOnFirstCachedLookup) {
    Install("DejaVuSans.ttf", "sans.ttf");
    const int id = Font_Add("sans.ttf", 24, true, false, 32, 127);
    ASSERT_GE(id, 0);
    CFontKT* font = Font_Data(id);
    EXPECT_STREQ(font->GetName(), "sans.ttf");
    EXPECT_TRUE(font->IsUsingFreetype());
    EXPECT_TRUE(font->GetBold());
    EXPECT_EQ(font->m_antialias, 3);
    // The range ends at the face's highest code below 0x10000.
    EXPECT_GT(font->GetLast(), 0xF000);
    EXPECT_EQ(font->GetFirst(), 32);
    // 24 points at 96 dpi: 32 pixels a em, DejaVu's line 1.164 em, hinted.
    EXPECT_EQ(font->m_lineHeight, 37);
    EXPECT_EQ(font->m_texWidth, 1024);
    EXPECT_EQ(font->m_texHeight, 1024);
    // Records are in ascending order of code. Equal neighbours are allowed, hence LE and not LT.
    for (int i = 1; i < font->m_numGlyphs; ++i) ASSERT_LE(font->m_pGlyphs[i - 1]->ch, font->m_pGlyphs[i]->ch);

    // The lookups below update this record in place, so the pointer stays good and shows the
    // position as soon as there is one.
    const ZVGlyph2* a = Find(font, 'A');
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->x, -1);
    EXPECT_EQ(a->y, -1);
    // A plain lookup never renders.
    font->GetGlyph('A', false);
    EXPECT_EQ(a->x, -1);
    // Not even the slot size is settled until the first glyph is rendered.
    EXPECT_EQ(font->m_pGlyphCache->slotWidth, -1);
    font->GetGlyph('A', true);
    // At least 2 leaves room for padding to the left and above, which also keeps the x - 1 read
    // below inside the texture.
    ASSERT_GE(a->x, 2);
    ASSERT_GE(a->y, 2);
    EXPECT_GT(font->m_pGlyphCache->numSlots, 1);
    // White coverage in its rectangle, transparent white in the padding.
    EXPECT_EQ(MaxAlpha(font, a), 255);
    // Padding that is white with zero alpha lets filtering at a glyph's edge fade the alpha
    // without darkening the colour.
    EXPECT_EQ(CachePixel(font, a->x - 1, a->y) & 0xFFFFFFu, 0xFFFFFFu);
    EXPECT_EQ(CachePixel(font, a->x - 1, a->y) >> 24, 0u);
    // The glyph's rectangle reaches from the line's top to its bottom: a
    // capital's top sits near the ascender, its first rows are empty.
    EXPECT_GT(a->h, 20);
    // Finds the first row with any coverage. The break leaves only the inner loop; the outer one
    // stops because firstRow is no longer negative. A blank glyph leaves -1, which fails the first
    // check below.
    int firstRow = -1;
    for (int y = 0; y < a->h && firstRow < 0; ++y)
        for (int x = 0; x < a->w; ++x)
            if (CachePixel(font, a->x + x, a->y + y) >> 24) {
                firstRow = y;
                break;
            }
    EXPECT_GT(firstRow, 2);
    EXPECT_LT(firstRow, 12);
    // Spaces have no pixels and take no slot.
    const ZVGlyph2* space = font->GetGlyph(' ', true);
    ASSERT_NE(space, nullptr);
    EXPECT_GT(space->shift, 0);
}

TEST_F(FontFromFile, MonochromeFontsHaveOnlyFullOrNoCoverage) {
    Install("DejaVuSans.ttf", "sans.ttf");
    // Must come before Font_Add, which stores the mode in the font.
    g_FontAntialias = false;
    CFontKT* font = Font_Data(Font_Add("sans.ttf", 18, false, false, 32, 127));
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->m_antialias, 0);
    const ZVGlyph2* g = font->GetGlyph('@', true);
    // The comparisons add 0 or 1 for each pixel. '@' is nearly all curves, so smoothing would show
    // up as partial alpha, while the lower bound on `full` rules out an empty glyph.
    int partial = 0, full = 0;
    for (int y = g->y; y < g->y + g->h; ++y)
        for (int x = g->x; x < g->x + g->w; ++x) {
            const uint32_t a = CachePixel(font, x, y) >> 24;
            partial += a != 0 && a != 255;
            full += a == 255;
        }
    EXPECT_EQ(partial, 0);
    EXPECT_GT(full, 20);
}

TEST_F(FontFromFile, KerningComesFromTheFacesKernTable) {
    Install("DejaVuSans.ttf", "sans.ttf");
    CFontKT* font = Font_Data(Font_Add("sans.ttf", 32, false, false, 32, 127));
    ASSERT_NE(font, nullptr);
    const ZVGlyph2* v = font->GetGlyph('V', false);
    // Kerning is kept with the second glyph of a pair and looked up by the code before it: here
    // 'V' after 'A'. A pair without an entry gives exactly 0.
    EXPECT_LT(font->GetKerning('A', v), -1.0f);
    EXPECT_EQ(font->GetKerning('o', font->GetGlyph('o', false)), 0.0f);
    // The shift asked for is that of 'V', reduced because 'A' stands before it.
    EXPECT_LT(font->GetShiftWithKerning('A', 'V'), font->GetShift('V'));
    // Pairs are sorted by the previous code, for the lookup's binary search.
    for (int i = 0; i < font->m_numGlyphs; ++i) {
        const ZVGlyph2* g = font->m_pGlyphs[i];
        // Each pair takes two values, the previous code first, so pair k starts at 2 * k. The cast
        // keeps codes above 0x7FFF in unsigned order, and the strict LT also rules out a previous
        // code listed twice.
        for (int k = 1; k < g->kerningCount; ++k)
            ASSERT_LT(uint16_t(g->Kerning()[2 * (k - 1)]), uint16_t(g->Kerning()[2 * k]));
    }
}

// One glyph serving many codes and kerned against itself: the kerning a
// font asks for grows with the square of its codes. A few hundred codes
// load with their kerning; sixteen thousand (268 million pairs) are refused
// at once, without building anything.
TEST_F(FontFromFile, AFontWhoseKerningWouldBeHugeIsRefused) {
    // Runs the script to write a font whose highest code is `last`, in hexadecimal. A failed
    // ASSERT leaves only this lambda, not the test, so the results of Font_Add still have to be
    // checked.
    auto make = [&](const char* last, const std::string& name) {
        const fs::path out = LoadSave::_GetSaveFileName(name);
        fs::create_directories(out.parent_path());
        const std::string command =
            std::string("/usr/bin/python3 ") + KESTOVA_KERNED_FONT_SCRIPT + " '" + out.string() + "' " + last;
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    };
    // Codes up to 0x17F make at most 384 x 384 = 147456 pairs.
    make("17F", "few.ttf");
    make("3FFF", "many.ttf");
    const int few = Font_Add("few.ttf", 20, false, false, 32, 127);
    ASSERT_GE(few, 0) << Output();
    CFontKT* font = Font_Data(few);
    EXPECT_LT(font->GetKerning('k', font->GetGlyph('k', false)), 0.0f);
    // Takes the highest code as the previous one and a very low code as the second, so both ends
    // of the range are seen to have kerning.
    EXPECT_LT(font->GetKerning(0x17F, font->GetGlyph('!', false)), 0.0f);

    EXPECT_EQ(Font_Add("many.ttf", 20, false, false, 32, 127), -1);
    EXPECT_NE(Output().find("FreeType :: the kerning of font many.ttf is too large"), std::string::npos) << Output();
}

TEST_F(FontFromFile, AFullCacheReusesTheOldestSlotAndFlushesWhatThisFrameQueued) {
    Install("DejaVuSans.ttf", "sans.ttf");
    // The same text through a roomy cache and through one of a few slots.
    const int roomy = Font_Add("sans.ttf", 20, false, false, 32, 127);
    // Only fonts added from here on get the small cache; the roomy font keeps its own size.
    g_nFontTextureSize = 64;
    const int small = Font_Add("sans.ttf", 20, false, false, 32, 127);
    ASSERT_GE(small, 0);
    CFontKT* tiny = Font_Data(small);
    EXPECT_EQ(tiny->m_texWidth, 64);
    // Sixteen different letters. With fewer than 16 slots, some slot must be reused within this
    // one string. Quads already queued point at the old content of that slot, so they have to be
    // drawn before it is overwritten; otherwise early letters would show the pixels of later ones.
    const auto text = Codes("QWERTYUIOPASDFGH");
    GR_Draw_Clear(0xFF000000u);
    Font_Data(roomy)->Draw_String(10, 10, text.data(), 0xFFFFFF, 1);
    tiny->Draw_String(10, 60, text.data(), 0xFFFFFF, 1);
    Graphics::Flush();
    const auto pixels = Pixels();
    ASSERT_LT(tiny->m_pGlyphCache->numSlots, 16);
    EXPECT_GT(tiny->m_pGlyphCache->numSlots, 1);
    // The strings are drawn at y 10 and 60 and the crops start at 5 and 55, so both have the text
    // 5 rows down and can be compared byte for byte.
    const auto a = Region(pixels, 0, 5, 300, 40), b = Region(pixels, 0, 55, 300, 40);
    int lit = 0;
    for (size_t i = 0; i < a.size(); i += 4) lit += a[i] > 128;
    EXPECT_GT(lit, 300);
    EXPECT_TRUE(a == b) << "the small cache drew other pixels";
    std::vector<uint8_t> both(300 * 90 * 4);
    std::memcpy(both.data(), Region(pixels, 0, 5, 300, 90).data(), both.size());
    WriteFramePNG("font-cache-reuse.png", both, 300, 90);
    // Only the glyphs still in a slot are cached.
    int cached = 0;
    for (uint32_t c : text)
        if (c) cached += Find(tiny, c)->x >= 0;
    // A glyph that loses its slot goes back to a negative x. Since there are more letters than
    // slots, every slot ends up occupied and the two counts agree.
    EXPECT_EQ(cached, tiny->m_pGlyphCache->numSlots);
}

TEST_F(FontFromFile, AGlyphLargerThanTheCacheIsReportedAndLeftUncached) {
    Install("DejaVuSans.ttf", "sans.ttf");
    // At 96 dpi 40 points are about 53 pixels to the em, so an 'M' cannot fit into 16 x 16. The
    // lookup still returns the record, just without a position.
    g_nFontTextureSize = 16;
    CFontKT* font = Font_Data(Font_Add("sans.ttf", 40, false, false, 32, 127));
    ASSERT_NE(font, nullptr);
    const ZVGlyph2* g = font->GetGlyph('M', true);
    EXPECT_EQ(g->x, -1);
    EXPECT_NE(Output().find("ERROR: Font cache too small for font glyph - cache size is 16x16"), std::string::npos)
        << Output();
    // Drawing it draws nothing and does not fail.
    font->Draw_String(0, 0, Codes("MM").data(), 0xFFFFFF, 1);
    Graphics::Flush();
}

TEST_F(FontFromFile, TheDeleteAndReplaceOfAFileFontLeaveTheTableSound) {
    Install("DejaVuSans.ttf", "sans.ttf");
    const int id = Font_Add("sans.ttf", 16, false, false, 32, 127);
    ASSERT_EQ(id, 0);
    // Gives the font a rendered glyph, so that the deletion also covers a cache in use.
    Font_Data(id)->GetGlyph('x', true);
    EXPECT_TRUE(Font_Delete(id));
    EXPECT_FALSE(Font_Exists(id));
    // The new font gets index 1: the deleted index 0 is not handed out again.
    EXPECT_EQ(Font_Add("sans.ttf", 16, false, false, 32, 127), 1);
}

TEST_F(FontFromFile, DrawsReadableTextOnTheHeadlessContext) {
    Install("DejaVuSans.ttf", "sans.ttf");
    Install("DejaVuSerif-Italic.ttf", "serif.ttf");
    const int sans = Font_Add("sans.ttf", 22, false, false, 32, 127);
    const int serif = Font_Add("serif.ttf", 30, false, true, 32, 127);
    ASSERT_GE(serif, 0);
    GR_Draw_Clear(0xFF000000u);
    GR_Text_Set_Font(sans);
    GR_Text_Draw(8, 8, "Kestova: AVATAR Wave, kerned. 0123456789\nTovarin study planner {g j y}", -1, -1);
    GR_Text_Set_Font(serif);
    GR_Text_Draw_Color(8, 80, "Italic serif gradient", -1, -1, 0x00FFFF, 0xFF00FF, 0xFF00FF, 0x00FFFF, 1);
    GR_Text_Draw_Transformed(250, 130, "Rotated", -1, -1, 1, 1, 15);
    Graphics::Flush();
    const auto pixels = Pixels();
    const int width = 480, height = 180;
    const auto shot = Region(pixels, 0, 0, width, height);
    EXPECT_TRUE(WriteFramePNG("font-from-file.png", shot, width, height));
    int lit = 0;
    // These rows hold the first line of text only. SetUp made the draw colour white, so the red
    // byte of a pixel tells how much text covers it.
    for (int y = 8; y < 8 + 26; ++y)
        for (int x = 8; x < 400; ++x) lit += (PixelAt(pixels, x, y) & 0xFF) > 128;
    EXPECT_GT(lit, 800);
    // Nothing left of the text.
    for (int y = 0; y < height; ++y) ASSERT_EQ(PixelAt(pixels, 3, y), 0xFF000000u) << y;
}

// ---- sprite fonts ----

class SpriteFontAdd : public ::testing::Test {
protected:
    void SetUp() override {
        // Ten frames 16 x 20, frame i drawn from x offset 1 with 4 + i pixels.
        std::vector<gamedata::TexturePageEntry> pages;
        for (int i = 0; i < 10; ++i)
            pages.push_back({int16_t(16 * i), 0, int16_t(4 + i), 20, 1, 0, int16_t(4 + i), 20, 16, 20, 0});
        gamedata::SpriteRecord digits = BitmapRecord("spr_digits", 16, 20, 10);
        digits.frames = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
        sprites = std::make_unique<SpriteFile>(pages, std::vector<gamedata::SpriteRecord>{digits});
        sprites->Load();
        Font_Init();
    }
    void TearDown() override {
        // Fonts go before sprites, because a sprite font refers to its sprite by index.
        Font_Init();
        Sprite_Init();
    }
    static std::vector<int> Shifts(const CFontKT* f) {
        std::vector<int> out;
        for (int i = 0; i < f->m_numGlyphs; ++i) out.push_back(f->m_pGlyphs[i]->shift);
        return out;
    }
    // Lives until the fixture is destroyed, which is after TearDown has reset the fonts and
    // sprites.
    std::unique_ptr<SpriteFile> sprites;
};

TEST_F(SpriteFontAdd, TenFramesFromFortyEightCoverTheDigitsAndASpace) {
    const int id = Font_AddSprite(0, 48, true, 1);
    ASSERT_EQ(id, 0);
    EXPECT_STREQ(Font_Name(id), "__newfont0");
    const CFontKT* f = Font_Data(id);
    EXPECT_STREQ(f->GetName(), "spr_digits");
    ASSERT_EQ(f->m_numGlyphs, 11);
    EXPECT_EQ(f->m_pGlyphs[0]->ch, 32);
    // Record 0 is the added space, which sorts ahead of the digits, so frame i belongs to record i
    // + 1.
    for (int i = 0; i < 10; ++i) {
        const ZVGlyph2* g = f->m_pGlyphs[i + 1];
        EXPECT_EQ(g->ch, 48 + i);
        EXPECT_EQ(g->w, i) << "the frame that draws it";
        EXPECT_EQ(g->h, 20);
        // Cancels the frames' x offset of 1, so the first drawn column falls on the pen position.
        EXPECT_EQ(g->offset, -1);
    }
    // Proportional: drawn width plus the separation; the space as wide as the widest digit.
    EXPECT_EQ(Shifts(f), (std::vector<int>{14, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}));
    EXPECT_EQ(f->GetFirst(), 32);
    // This equals the first code plus the number of glyphs, 32 + 11. It is not the highest code,
    // which is 57.
    EXPECT_EQ(f->GetLast(), 43);
    EXPECT_EQ(f->m_lineHeight, 20);
    EXPECT_EQ(f->m_spriteIndex, 0);
}

// The map is UTF-8, so its two escaped bytes are one code, 0xE9. The literal is split after them
// because the letters that follow are hexadecimal digits and would be taken into the escape.
TEST_F(SpriteFontAdd, MapsUseOnlyAsManyCodesAsFramesAndKeepTheirOwnSpace) {
    // Not proportional: every glyph the sprite's width plus the separation.
    const CFontKT* f = Font_Data(Font_AddSpriteExt(0,
                                                   "ab c\xC3\xA9"
                                                   "defghijklmn",
                                                   false, 2));
    // Frames go to codes in map order: a 0, b 1, space 2, c 3, 0xE9 4, then d to h 5 to 9. The
    // letters from i on find no frame left and are dropped. The records are then sorted by code,
    // which puts the space first and 0xE9 last.
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->m_numGlyphs, 10);
    std::vector<int> codes;
    for (int i = 0; i < f->m_numGlyphs; ++i) codes.push_back(f->m_pGlyphs[i]->ch);
    EXPECT_EQ(codes, (std::vector<int>{' ', 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 0xE9}));
    EXPECT_EQ(f->m_pGlyphs[0]->w, 2) << "the map's own space keeps its frame";
    EXPECT_EQ(f->m_pGlyphs[9]->w, 4);
    // Sprite width 16 plus separation 2 gives 18 for all ten, whatever each frame's drawn width.
    EXPECT_EQ(Shifts(f), std::vector<int>(10, 18));
    // An empty map gives one glyph, the space.
    const CFontKT* empty = Font_Data(Font_AddSpriteExt(0, "", true, 0));
    ASSERT_NE(empty, nullptr);
    ASSERT_EQ(empty->m_numGlyphs, 1);
    EXPECT_EQ(empty->m_pGlyphs[0]->ch, 32);
}

TEST_F(SpriteFontAdd, NoSpriteNoFontAndReplacingKeepsTheSlotAndItsName) {
    EXPECT_EQ(Font_AddSprite(7, 48, true, 1), -1);
    EXPECT_EQ(Font_AddSpriteExt(-1, "abc", true, 1), -1);
    // Adds that fail must not leave an empty entry in the table.
    EXPECT_EQ(Font_Number(), 0);
    const int id = Font_AddSpriteExt(0, "abc", true, 1);
    ASSERT_EQ(id, 0);
    const CFontKT* before = Font_Data(id);
    // Sprite 7 does not exist, and the old font must stay in place: the same pointer is expected
    // back. The next call fails for the other reason, as index 3 holds no font.
    EXPECT_FALSE(Font_ReplaceSprite(id, 7, 48, true, 1));
    EXPECT_EQ(Font_Data(id), before);
    EXPECT_FALSE(Font_ReplaceSpriteExt(3, 0, "xyz", true, 1));
    EXPECT_TRUE(Font_ReplaceSprite(id, 0, 65, false, 0));
    EXPECT_STREQ(Font_Name(id), "__newfont0");
    CFontKT* after = Font_Data(id);
    EXPECT_EQ(after->GetGlyph('A', false)->w, 0);
    // The codes start at 65, so 'J' (74) is drawn by frame 9, the last one.
    EXPECT_EQ(after->GetGlyph('J', false)->w, 9);
    EXPECT_TRUE(Font_ReplaceSpriteExt(id, 0, "xyz", true, 0));
    EXPECT_EQ(Font_Data(id)->GetGlyph('z', false)->w, 2);
}

}  // namespace

namespace {

// Adds nothing to the fixture; it only gives the tests below a suite name of their own.
class FontFromFileEdges : public FontFromFile {};

TEST_F(FontFromFileEdges, OddSizesNeitherCrashNorDrawOutsideTheCache) {
    Install("DejaVuSans.ttf", "sans.ttf");
    for (float size : {0.0f, -5.0f, 0.5f, 4000.0f, 1e9f}) {
        const int id = Font_Add("sans.ttf", size, false, false, 32, 127);
        // Refusing a size is a valid outcome. The messages checked after the loop make sure that
        // both the refusal and the oversized glyph really occurred.
        if (id < 0) continue;
        CFontKT* font = Font_Data(id);
        font->Draw_String(0, 0, Codes("Wg").data(), 0xFFFFFF, 1);
        Graphics::Flush();
        const ZVGlyph2* g = font->GetGlyph('W', false);
        // A glyph that did not fit keeps a negative x and has no rectangle to check.
        if (g->x >= 0) {
            EXPECT_LE(g->x + g->w, font->m_texWidth) << size;
            EXPECT_LE(g->y + g->h, font->m_texHeight) << size;
        }
    }
    // A glyph larger than the whole cache, and a size FreeType cannot take.
    EXPECT_NE(Output().find("ERROR: Font cache too small for font glyph - cache size is 1024x1024"), std::string::npos);
    EXPECT_NE(Output().find("Unable to set font pixel size"), std::string::npos) << Output();
}

}  // namespace

namespace {

TEST_F(FontFromFileEdges, DistanceFieldModeEmptiesTheCacheAndRendersFieldsWithTheSpread) {
    Install("DejaVuSans.ttf", "sans.ttf");
    CFontKT* font = Font_Data(Font_Add("sans.ttf", 24, false, false, 32, 127));
    ASSERT_NE(font, nullptr);
    const ZVGlyph2* a = font->GetGlyph('A', true);
    // Copied by value, because `a` points to the live record, which is measured anew in the other
    // mode.
    const int plainW = a->w, plainH = a->h, plainOffset = a->offset;
    ASSERT_GE(a->x, 0);
    font->SetSDFSpread(6);
    font->EnableSDFRendering(true);
    EXPECT_EQ(a->x, -1) << "switching modes drops what was rendered";
    font->GetGlyph('A', true);
    ASSERT_GE(a->x, 0);
    // A spread of 6 on both sides: 2 x 6 = 12.
    EXPECT_EQ(a->w, plainW + 12);
    EXPECT_EQ(a->h, plainH + 12) << "the field starts a spread above the outline, drawn a spread higher";
    EXPECT_EQ(a->offset, plainOffset) << "the drawing pads by the spread itself";
    // A field: the outer edge far from the shape is nearly empty, values rise
    // smoothly towards the strokes.
    int levels[256] = {};
    // Counts how often each alpha value occurs. Plain rendering is mostly 0 and 255, whereas a
    // field passes through many steps in between.
    for (int y = a->y; y < a->y + a->h; ++y)
        for (int x = a->x; x < a->x + a->w; ++x) ++levels[CachePixel(font, x, y) >> 24];
    int distinct = 0;
    for (int n : levels) distinct += n > 0;
    EXPECT_GT(distinct, 60);
    // The rectangle reaches down to the bottom of the line plus the spread, so its lower left
    // corner lies well below the feet of the 'A'.
    EXPECT_LT(CachePixel(font, a->x, a->y + a->h - 1) >> 24, 40u);
}

TEST_F(FontFromFileEdges, FindsTheFaceOfAStyleInAFile) {
    const auto read = [](const char* face) {
        std::ifstream in(kDejaVu / face, std::ios::binary);
        return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    const auto boldItalic = read("DejaVuSans-BoldOblique.ttf"), plain = read("DejaVuSans.ttf");
    // The style must match exactly: 3 finds the bold oblique face and 0 the plain one, while
    // asking the bold oblique file for 0 gives -1, not the nearest face.
    EXPECT_EQ(FindFaceIndex(boldItalic.data(), long(boldItalic.size()), 3), 0);
    EXPECT_EQ(FindFaceIndex(boldItalic.data(), long(boldItalic.size()), 0), -1);
    EXPECT_EQ(FindFaceIndex(plain.data(), long(plain.size()), 0), 0);
    const unsigned char junk[] = "nothing";
    EXPECT_EQ(FindFaceIndex(junk, long(sizeof junk), 0), -1);
}

}  // namespace

namespace {

TEST(FixedCellFont, EachCodeIsItsCellAdvancingByItsWidth) {
    // 'A' .. 'C': cells of 9 x 12, 7 x 12 and 9 x 14.
    const uint8_t cells[] = {0, 0, 9, 12, 9, 0, 7, 12, 16, 0, 9, 14};
    // The cells are four bytes per code, x, y, width and height, so the array must hold 4 x 3 = 12
    // bytes for 'A' to 'C'. The font is built directly and never enters the font table.
    CFontKT font(cells, 'A', 'C', -1);
    EXPECT_STREQ(font.GetName(), "debug");
    EXPECT_EQ(font.GetSize(), 10.0f);
    ASSERT_EQ(font.m_numGlyphs, 3);
    const ZVGlyph2* b = font.GetGlyph('B', true);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->x, 9);
    EXPECT_EQ(b->w, 7);
    EXPECT_EQ(b->shift, 7);
    // The tallest cell, that of 'C', sets the line height.
    EXPECT_EQ(font.m_lineHeight, 14);
    // A, B, C and A again: 9 + 7 + 9 + 9 = 34.
    EXPECT_EQ(font.TextWidth(Codes("ABCA").data(), 0), 34);
    // A code past the last one gives null, with no other glyph in its place.
    EXPECT_EQ(font.GetGlyph('D', false), nullptr);
}

}  // namespace

// Texture drawing: the corners, texture coordinates and colours each member
// queues (read from the open batch), the clipping of parts to trimmed
// entries, tiling, and textured quads drawn on the headless context and
// read back.
#include <cmath>
#include <cstring>
#include <vector>

#include "runtime/graphics/DrawSetup.h"
#include "runtime/graphics/Primitives.h"
#include "runtime/graphics/RenderStateManager.h"
#include "runtime/graphics/Texture.h"
#include "runtime/graphics/TextureDraw.h"
#include "runtime/graphics/TexturePageEntry.h"
#include "runtime/graphics/Transform3D.h"
#include "runtime/graphics/VertexBatch.h"
#include "tests/runtime/graphics/opengl/FramePNG.h"
#include "tests/runtime/graphics/opengl/GLTest.h"
#include "tests/support/HeadlessDrawing.h"

namespace {

class TextureDrawTest : public DrawingGLTest {
protected:
    void SetUp() override {
        DrawingGLTest::SetUp();
        if (IsSkipped()) return;
        g_MarkVerts = 0;
        Draw_Alpha = 255;
        page = Solid(64, 64, 0xFFFFFFFFu);
    }
    void TearDown() override {
        if (s_context) TextureDraw_SetActiveCamera3DSource(nullptr);
        DrawingGLTest::TearDown();
    }
    static int Solid(int w, int h, uint32_t colour) {
        std::vector<uint32_t> px(size_t(w) * h, colour);
        return GR_Texture_Create_And_Fill(w, h, px.data(), w * h * 4, 6, 0);
    }
    // An entry on the test page: page rectangle at (16, 8) of the same size as the crop.
    ZVTPageEntry Entry(int16_t xoff, int16_t yoff, int16_t cw, int16_t ch, int16_t fw, int16_t fh) const {
        return ZVTPageEntry{16, 8, cw, ch, xoff, yoff, cw, ch, fw, fh, static_cast<int16_t>(page)};
    }
    static std::vector<TexturedVertex> Batch() {
        std::vector<TexturedVertex> out(static_cast<size_t>(g_CurrentVertexCount));
        if (!out.empty()) std::memcpy(out.data(), SrcVerts, out.size() * sizeof(TexturedVertex));
        return out;
    }
    struct Box {
        float x0, y0, x1, y1;
    };
    static Box Bounds(const std::vector<TexturedVertex>& v) {
        Box b{1e9f, 1e9f, -1e9f, -1e9f};
        for (const auto& p : v) {
            b.x0 = std::min(b.x0, p.x);
            b.y0 = std::min(b.y0, p.y);
            b.x1 = std::max(b.x1, p.x);
            b.y1 = std::max(b.y1, p.y);
        }
        return b;
    }
    // Every channel within 16 of the expected one.
    static ::testing::AssertionResult Near(uint32_t got, uint32_t want) { return NearColour(got, want, 16); }
    int page = -1;
};

TEST_F(TextureDrawTest, ATrimmedEntryLandsWhereItsFullFrameWouldPutIt) {
    ZVTPageEntry e = Entry(3, 5, 10, 12, 20, 20);
    ASSERT_TRUE(GR_Texture_Draw(&e, 0, 0, 100, 100, 1, 1, 0, 0xFFFFFF, 1));
    auto v = Batch();
    ASSERT_EQ(v.size(), 6u);
    EXPECT_EQ(g_LastPrimType, PRIM_TRIANGLELIST);
    // TL, TR, BR, BR, BL, TL
    EXPECT_FLOAT_EQ(v[0].x, 103);
    EXPECT_FLOAT_EQ(v[0].y, 105);
    EXPECT_FLOAT_EQ(v[1].x, 113);
    EXPECT_FLOAT_EQ(v[2].y, 117);
    EXPECT_FLOAT_EQ(v[4].x, 103);
    EXPECT_FLOAT_EQ(v[4].y, 117);
    EXPECT_FLOAT_EQ(v[5].x, v[0].x);
    // The page rectangle in texels of the 64-pixel page.
    EXPECT_FLOAT_EQ(v[0].u, 16.0f / 64);
    EXPECT_FLOAT_EQ(v[0].v, 8.0f / 64);
    EXPECT_FLOAT_EQ(v[2].u, 26.0f / 64);
    EXPECT_FLOAT_EQ(v[2].v, 20.0f / 64);
    Graphics::ResetVBuffers();

    ASSERT_TRUE(GR_Texture_Draw(&e, 8, 8, 100, 100, 2, 2, 0, 0xFFFFFF, 1));
    const Box b = Bounds(Batch());
    EXPECT_FLOAT_EQ(b.x0, 90);
    EXPECT_FLOAT_EQ(b.y0, 94);
    EXPECT_FLOAT_EQ(b.x1, 110);
    EXPECT_FLOAT_EQ(b.y1, 118);
    Graphics::ResetVBuffers();

    // The simple draw places the trimmed image the same way, at the draw alpha.
    Draw_Alpha = 128;
    ASSERT_TRUE(GR_Texture_Draw_Simple(&e, 100, 100));
    v = Batch();
    EXPECT_FLOAT_EQ(v[0].x, 103);
    EXPECT_FLOAT_EQ(v[2].y, 117);
    EXPECT_EQ(v[0].colour, 0x80FFFFFFu);
}

TEST_F(TextureDrawTest, AZeroCropIsWrittenBackAsOne) {
    ZVTPageEntry e = Entry(0, 0, 0, 0, 4, 4);
    ASSERT_TRUE(GR_Texture_Draw(&e, 0, 0, 10, 10, 1, 1, 0, 0xFFFFFF, 1));
    EXPECT_EQ(e.crop_width, 1);
    EXPECT_EQ(e.crop_height, 1);
    const Box b = Bounds(Batch());
    EXPECT_FLOAT_EQ(b.x1 - b.x0, 1);
}

TEST_F(TextureDrawTest, MissingTexturesAndEntriesQueueNothing) {
    ZVTPageEntry e = Entry(0, 0, 4, 4, 4, 4);
    e.texture = 999;
    EXPECT_FALSE(GR_Texture_Draw(&e, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1));
    EXPECT_FALSE(GR_Texture_Draw(static_cast<ZVTPageEntry*>(nullptr), 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1));
    EXPECT_FALSE(GR_Texture_Draw_Part(static_cast<const ZVTPageEntry*>(nullptr), 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1));
    EXPECT_FALSE(GR_Texture_Draw(-1, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1));
    EXPECT_FALSE(GR_Texture_Draw_Stretched(12345, 0, 0, 4, 4, 0xFFFFFF, 1));
    EXPECT_FALSE(GR_Texture_Draw_Tiled(static_cast<const ZVTPageEntry*>(nullptr), 0, 0, 0, 0, 1, 1, true, true, 0, 0, 0,
                                       0, 0xFFFFFF, 1));
    EXPECT_EQ(g_CurrentVertexCount, 0);
}

TEST_F(TextureDrawTest, SmallAnglesTurnOnlyTheColouredPartDraws) {
    ZVTPageEntry e = Entry(0, 0, 10, 10, 10, 10);
    const float a = 0.0005f;
    struct Case {
        const char* name;
        bool turns;
        bool (*draw)(int page, ZVTPageEntry* e, float a);
    };
    const Case cases[] = {
        {"general slot", false,
         [](int p, ZVTPageEntry*, float a) { return GR_Texture_Draw(p, 0, 0, 0, 0, 100, 100, a, 0xFFFFFF, 1); }},
        {"general entry", false,
         [](int, ZVTPageEntry* e, float a) { return GR_Texture_Draw(e, 0, 0, 0, 0, 100, 100, a, 0xFFFFFF, 1); }},
        {"part slot", false,
         [](int p, ZVTPageEntry*, float a) {
             return GR_Texture_Draw_Part(p, 0, 0, 10, 10, 0, 0, 100, 100, a, 0xFFFFFF, 1);
         }},
        {"part entry", false,
         [](int, ZVTPageEntry* e, float a) {
             return GR_Texture_Draw_Part(e, 0, 0, 10, 10, 0, 0, 100, 100, a, 0xFFFFFF, 1);
         }},
        {"coloured part slot", true,
         [](int p, ZVTPageEntry*, float a) {
             return GR_Texture_Draw_Part_Color(p, 0, 0, 10, 10, 0, 0, 100, 100, a, 0, 0, 0, 0, 1);
         }},
        {"coloured part entry", true,
         [](int, ZVTPageEntry* e, float a) {
             return GR_Texture_Draw_Part_Color(e, 0, 0, 10, 10, 0, 0, 100, 100, a, 0, 0, 0, 0, 1);
         }},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(c.draw(page, &e, a)) << c.name;
        const auto v = Batch();
        ASSERT_EQ(v.size(), 6u) << c.name;
        // The TR corner: unrotated it lies on y = 0; turned by a it rises by width x sin a.
        if (c.turns) {
            EXPECT_NEAR(v[1].y, -v[1].x * std::sin(a), 1e-3) << c.name;
            EXPECT_LT(v[1].y, -0.1f) << c.name;
        } else {
            EXPECT_EQ(v[1].y, 0.0f) << c.name;
        }
        Graphics::ResetVBuffers();
    }
}

TEST_F(TextureDrawTest, ColouredPartsTruncateOrRoundTheirAlphaAndMarkCorners) {
    ZVTPageEntry e = Entry(0, 0, 10, 10, 10, 10);
    ASSERT_TRUE(
        GR_Texture_Draw_Part_Color(page, 0, 0, 4, 4, 0, 0, 1, 1, 0, 0x0000FF, 0x00FF00, 0xFF0000, 0x123456, 0.5f));
    auto v = Batch();
    EXPECT_EQ(v[0].colour, 0x7F0000FFu);
    EXPECT_EQ(v[1].colour, 0x7F00FF00u);
    EXPECT_EQ(v[2].colour, 0x7FFF0000u);
    EXPECT_EQ(v[4].colour, 0x7F123456u);
    Graphics::ResetVBuffers();
    ASSERT_TRUE(GR_Texture_Draw_Part_Color(&e, 0, 0, 4, 4, 0, 0, 1, 1, 0, 0x0000FF, 0, 0, 0, 0.5f));
    EXPECT_EQ(Batch()[0].colour, 0x800000FFu);
    Graphics::ResetVBuffers();

    g_MarkVerts = 1;
    ASSERT_TRUE(GR_Texture_Draw_Part_Color(page, 0, 0, 4, 4, 0, 0, 1, 1, 0, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 1));
    v = Batch();
    EXPECT_EQ(v[0].colour & 0x10001u, 0x0u);      // TL
    EXPECT_EQ(v[1].colour & 0x10001u, 0x1u);      // TR
    EXPECT_EQ(v[2].colour & 0x10001u, 0x10000u);  // BR
    EXPECT_EQ(v[4].colour & 0x10001u, 0x10001u);  // BL
}

TEST_F(TextureDrawTest, PartsOfATrimmedEntryAreClippedToTheTrimmedImage) {
    // Frame 20 x 20, trimmed image 10 x 12 at (3, 5), page rectangle twice the crop.
    ZVTPageEntry e{16, 8, 20, 24, 3, 5, 10, 12, 20, 20, static_cast<int16_t>(page)};
    // Wholly in the left margin.
    EXPECT_TRUE(GR_Texture_Draw_Part(&e, 0, 0, 3, 20, 50, 50, 1, 1, 0, 0xFFFFFF, 1));
    EXPECT_TRUE(GR_Texture_Draw_Part_Color(&e, 0, 0, 3, 20, 50, 50, 1, 1, 0, 0, 0, 0, 0, 1));
    EXPECT_EQ(g_CurrentVertexCount, 0);

    // Left 8, width 10: runs one past the image's right edge (13): cut to 5 wide.
    ASSERT_TRUE(GR_Texture_Draw_Part(&e, 8, 5, 10, 12, 50, 50, 1, 1, 0, 0xFFFFFF, 1));
    auto v = Batch();
    EXPECT_FLOAT_EQ(v[1].x - v[0].x, 5);
    // Texture coordinates scaled by the page-to-crop ratio 2: (5..10) x 2 + 16.
    EXPECT_FLOAT_EQ(v[0].u, (16 + 10) / 64.0f);
    EXPECT_FLOAT_EQ(v[1].u, (16 + 20) / 64.0f);
    Graphics::ResetVBuffers();
    ASSERT_TRUE(GR_Texture_Draw_Part_Color(&e, 8, 5, 10, 12, 50, 50, 1, 1, 0, 0, 0, 0, 0, 1));
    v = Batch();
    EXPECT_FLOAT_EQ(v[1].x - v[0].x, 5);
    // One to one, no ratio.
    EXPECT_FLOAT_EQ(v[0].u, (16 + 5) / 64.0f);
    EXPECT_FLOAT_EQ(v[1].u, (16 + 10) / 64.0f);
    Graphics::ResetVBuffers();

    // A part starting in the top-left margin moves its pivot by the cut.
    ASSERT_TRUE(GR_Texture_Draw_Part(&e, 0, 0, 6, 7, 50, 50, 2, 2, 0, 0xFFFFFF, 1));
    v = Batch();
    EXPECT_FLOAT_EQ(v[0].x, 56);
    EXPECT_FLOAT_EQ(v[0].y, 60);
    EXPECT_FLOAT_EQ(v[2].x, 62);
    EXPECT_FLOAT_EQ(v[2].y, 64);
    Graphics::ResetVBuffers();

    // Rotated, the same quad turned about the pivot.
    const float a = 0.5f;
    ASSERT_TRUE(GR_Texture_Draw_Part(&e, 0, 0, 6, 7, 50, 50, 2, 2, a, 0xFFFFFF, 1));
    v = Batch();
    const float unrot[4][2] = {{6, 10}, {12, 10}, {12, 14}, {6, 14}};
    const int idx[4] = {0, 1, 2, 4};
    for (int k = 0; k < 4; ++k) {
        const float dx = unrot[k][0], dy = unrot[k][1];
        EXPECT_NEAR(v[idx[k]].x, 50 + dx * std::cos(a) + dy * std::sin(a), 1e-3) << k;
        EXPECT_NEAR(v[idx[k]].y, 50 - dx * std::sin(a) + dy * std::cos(a), 1e-3) << k;
    }
}

TEST_F(TextureDrawTest, AZeroSizedSlotDrawsAsEightByEight) {
    const int id = GR_Texture_Create_Empty(4, 4, false, false, 6);
    ASSERT_GE(id, 0);
    RTexture* t = GR_Texture_Get_NoLoad(id);
    t->width = 0;
    t->height = 0;
    ASSERT_TRUE(GR_Texture_Draw(id, 0, 0, 10, 20, 1, 1, 0, 0xFFFFFF, 1));
    EXPECT_EQ(t->width, 8);
    EXPECT_EQ(t->height, 8);
    EXPECT_FLOAT_EQ(t->texelW, 0.125f);
    const auto v = Batch();
    EXPECT_FLOAT_EQ(v[2].x, 18);
    EXPECT_FLOAT_EQ(v[2].y, 28);
    EXPECT_FLOAT_EQ(v[2].u, 1.0f);
}

TEST_F(TextureDrawTest, StretchedDrawsClampTheirAlphaAndSkipCornerMarks) {
    g_MarkVerts = 1;
    const struct {
        float alpha;
        uint32_t byte;
    } cases[] = {{-0.5f, 0}, {0.5f, 127}, {1.0f, 255}, {3.0f, 255}};
    for (const auto& c : cases) {
        ASSERT_TRUE(GR_Texture_Draw_Stretched(page, 1, 2, 30, 40, 0xABCDEF, c.alpha));
        const auto v = Batch();
        for (const auto& p : v) EXPECT_EQ(p.colour, 0xABCDEFu | c.byte << 24) << c.alpha;
        EXPECT_FLOAT_EQ(v[2].x, 31);
        EXPECT_FLOAT_EQ(v[2].y, 42);
        Graphics::ResetVBuffers();
    }
}

TEST_F(TextureDrawTest, SlotTilingCoversTheAreaFromTheTileOnItsEdge) {
    const int tile = Solid(32, 32, 0xFFFFFFFFu);
    RecordingGraphicsDevice recorder;
    struct Case {
        float x;
        std::vector<float> columns;
    };
    const Case cases[] = {{70, {-26, 6, 38, 70}}, {-10, {-10, 22, 54, 86}}};
    for (const Case& c : cases) {
        recorder.Clear();
        ASSERT_TRUE(GR_Texture_Draw_Tiled(tile, 0, 0, c.x, 0, 1, 1, true, false, 0, 0, 100, 100, 0xFFFFFF, 1));
        Graphics::Flush();
        std::vector<float> columns;
        for (const DeviceCall* d : recorder.Draws()) {
            EXPECT_EQ(d->prim, PRIM_TRIANGLEFAN);
            ASSERT_EQ(d->count, 4);
            TexturedVertex first;
            std::memcpy(&first, d->vertices.data(), sizeof first);
            columns.push_back(first.x);
        }
        EXPECT_EQ(columns, c.columns) << c.x;
    }
    // A tile step that truncates to 0 is refused.
    EXPECT_FALSE(GR_Texture_Draw_Tiled(tile, 0, 0, 0, 0, 0.01f, 1, true, true, 0, 0, 100, 100, 0xFFFFFF, 1));
}

TEST_F(TextureDrawTest, EntryTilingFollowsTheViewExtentsAndStopsUnderA3DCamera) {
    // The view area's extents, as the drawing set-up keeps them.
    g_roomExtents[0] = 0;
    g_roomExtents[1] = 0;
    g_roomExtents[2] = 100;
    g_roomExtents[3] = 50;
    ZVTPageEntry e = Entry(2, 0, 16, 20, 20, 20);
    ASSERT_TRUE(GR_Texture_Draw_Tiled(&e, 0, 0, 10, 0, 1, 1, true, false, 0, 0, 0, 0, 0xFFFFFF, 1));
    auto v = Batch();
    // span ((19 + 100) / 20 + 2) x 20 = 159: 7 columns from fmod(10, 20) - 20 = -10.
    ASSERT_EQ(v.size(), 7u * 6u);
    EXPECT_FLOAT_EQ(v[0].x, -10 + 2);
    EXPECT_FLOAT_EQ(v[6].x, 10 + 2);
    EXPECT_FLOAT_EQ(v[1].x - v[0].x, 16);
    Graphics::ResetVBuffers();

    TextureDraw_SetActiveCamera3DSource([] { return true; });
    ASSERT_TRUE(GR_Texture_Draw_Tiled(&e, 0, 0, 10, 0, 1, 1, true, true, 0, 0, 0, 0, 0xFFFFFF, 1));
    EXPECT_EQ(Batch().size(), 6u);
}

TEST_F(TextureDrawTest, QuadsDrawnOnTheWindowShowTheirTexture) {
    // A 2 x 2 texture: red, green / blue, white.
    const uint32_t px[4] = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFFFFFFFFu};
    const int id = GR_Texture_Create_And_Fill(2, 2, px, 16, 6, 0);
    ASSERT_GE(id, 0);
    GR_Draw_Clear(0xFF000000u);
    ASSERT_TRUE(GR_Texture_Draw(id, 0, 0, 16, 16, 16, 16, 0, 0xFFFFFF, 1));
    // Tinted half-transparent over black: a quarter of each channel's light off.
    ASSERT_TRUE(GR_Texture_Draw_Stretched(id, 64, 16, 32, 32, 0xFFFF00, 0.5f));
    ASSERT_TRUE(DrawIt_Color(GR_Texture_Get(id)->pTexture, 16, 64, 48, 64, 48, 96, 16, 96, 0, 0, 0.5f, 0.5f,
                             0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu));
    Graphics::Flush();
    const auto pixels = Pixels();
    // Near the texel centres (filtering blends a few percent of the neighbours in).
    EXPECT_TRUE(Near(PixelAt(pixels, 24, 24), 0xFF0000FFu));
    EXPECT_TRUE(Near(PixelAt(pixels, 40, 24), 0xFF00FF00u));
    EXPECT_TRUE(Near(PixelAt(pixels, 24, 40), 0xFFFF0000u));
    EXPECT_TRUE(Near(PixelAt(pixels, 40, 40), 0xFFFFFFFFu));
    EXPECT_EQ(PixelAt(pixels, 10, 10), 0xFF000000u);
    const uint32_t tinted = PixelAt(pixels, 68, 20);  // red x (0, 255, 255) = black, at half alpha
    EXPECT_EQ(tinted & 0xFFFFFFu, 0u);
    const uint32_t white = PixelAt(pixels, 90, 40) & 0xFFu;  // white x cyan: red channel 0
    EXPECT_EQ(white, 0u);
    EXPECT_NEAR(int((PixelAt(pixels, 90, 40) >> 8) & 0xFF), 128, 2);
    // The red texel stretched over the quad (its centre in the quad's middle).
    EXPECT_TRUE(Near(PixelAt(pixels, 32, 80), 0xFF0000FFu));
    EXPECT_TRUE(WriteCornerPNG("texture-draw.png", pixels, kWidth, 112, 112));
}

// Point-sampled images drawn one texel to a pixel show each texel once,
// side by side, also where the image stands on a half pixel and every pixel
// centre falls on the edge between two texels (a text field's surface
// centred in the window). Each texel holds its own column and row number.
TEST_F(TextureDrawTest, PointSampledImagesOnHalfPixelsShowEveryColumnAndRowOnce) {
    struct Placement {
        float x, y;
        int w, h;
    } const placements[] = {
        {381.5f, 351.0f, 261, 22}, {396.5f, 318.0f, 231, 22}, {385.0f, 384.0f, 254, 22},
        {100.5f, 40.5f, 300, 40},  {7.25f, 500.75f, 96, 12},  {640.0f, 600.5f, 333, 17},
    };
    g_States.SetSamplerState(0, eSS_MagFilter, 0);
    g_States.SetSamplerState(0, eSS_MinFilter, 0);
    for (const Placement& p : placements) {
        SCOPED_TRACE(::testing::Message() << p.x << "," << p.y << " " << p.w << "x" << p.h);
        std::vector<uint32_t> texels(size_t(p.w) * p.h);
        for (int j = 0; j < p.h; ++j)
            for (int i = 0; i < p.w; ++i) texels[size_t(j) * p.w + i] = 0xFF000000u | uint32_t(j) << 16 | uint32_t(i);
        const int id = GR_Texture_Create_And_Fill(p.w, p.h, texels.data(), p.w * p.h * 4, 6, 0);
        ASSERT_GE(id, 0);
        GR_Draw_Clear(0x00FFFFFFu);
        ASSERT_TRUE(GR_Texture_Draw_Simple(id, p.x, p.y));
        Graphics::Flush();
        const auto pixels = Pixels();
        // The image's first column and row: where a tie puts the edge is
        // the rasteriser's choice (on the window, drawn upside down, the
        // image stands a row lower), but the image must not move further.
        const auto blank = [&](int x, int y) { return (PixelAt(pixels, x, y) & 0xFFFFFFu) == 0xFFFFFFu; };
        const int mx = int(p.x) + p.w / 2, my = int(p.y) + p.h / 2;
        int x0 = int(std::floor(p.x)) - 1, y0 = int(std::floor(p.y)) - 1;
        while (x0 < mx && blank(x0, my)) ++x0;
        while (y0 < my && blank(mx, y0)) ++y0;
        EXPECT_NEAR(x0, p.x, 1.0f);
        EXPECT_NEAR(y0, p.y, 1.0f);
        int wrong = 0;
        for (int j = 0; j < p.h; ++j)
            for (int i = 0; i < p.w; ++i)
                wrong += (PixelAt(pixels, x0 + i, y0 + j) & 0xFFFFFFu) != (texels[size_t(j) * p.w + i] & 0xFFFFFFu);
        EXPECT_EQ(wrong, 0) << "pixels showing another texel than their own";
        EXPECT_EQ(PixelAt(pixels, x0 - 1, y0) & 0xFFFFFFu, 0xFFFFFFu) << "nothing left of the image";
        EXPECT_EQ(PixelAt(pixels, x0 + p.w, y0 + p.h - 1) & 0xFFFFFFu, 0xFFFFFFu) << "nothing right of it";
        GR_Texture_Free(id);
    }
    g_States.SetSamplerState(0, eSS_MagFilter, 1);
    g_States.SetSamplerState(0, eSS_MinFilter, 1);
}

}  // namespace

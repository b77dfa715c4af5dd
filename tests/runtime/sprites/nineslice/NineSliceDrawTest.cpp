// Nine-slice sprites drawn on the headless context and read back: stretched,
// narrower than both borders, tiled centres, flipped, a centre-less frame,
// and the vertex cache kept across draws (the frame is written as PNG).
#include <cstring>
#include <memory>
#include <vector>

#include "runtime/graphics/DrawSetup.h"
#include "runtime/graphics/Primitives.h"
#include "runtime/graphics/Texture.h"
#include "runtime/graphics/VertexBatch.h"
#include "runtime/sprites/NineSlice.h"
#include "runtime/sprites/Sprite.h"
#include "tests/runtime/graphics/opengl/FramePNG.h"
#include "tests/runtime/graphics/opengl/GLTest.h"
#include "tests/support/HeadlessDrawing.h"

namespace {

// As read back: red lowest.
constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kRed = 0xFF0000FFu;
constexpr uint32_t kGreen = 0xFF00FF00u;
constexpr uint32_t kYellow = 0xFF00FFFFu;
constexpr uint32_t kBlue = 0xFFFF0000u;

class NineSliceDrawTest : public DrawingGLTest {
protected:
    void SetUp() override {
        DrawingGLTest::SetUp();
        if (IsSkipped()) return;
        // A 48 x 48 frame: columns 0-15 red, 16-23 green, 24-31 yellow, 32-47 blue.
        std::vector<uint32_t> px(48 * 48);
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 48; ++x)
                px[size_t(y) * 48 + x] = x < 16 ? kRed : x < 24 ? kGreen : x < 32 ? kYellow : kBlue;
        const int id = GR_Texture_Create_And_Fill(48, 48, px.data(), 48 * 48 * 4, 6, 0);
        ASSERT_GE(id, 0);
        sprite = std::make_unique<CSprite>();
        sprite->m_width = sprite->m_height = 48;
        sprite->m_numFrames = 1;
        sprite->m_numTextures = 1;
        sprite->m_pTextures = new int32_t[1]{id};
        data = new CNineSliceData();
        data->left = data->right = 16;
        data->enabled = true;
        sprite->Set_NineSliceData(data);
        GR_Draw_Clear(kBlack);
    }
    void TearDown() override {
        if (s_context) sprite.reset();
        DrawingGLTest::TearDown();
    }
    // One row of the drawn frame: the pixel at each x along y.
    static std::vector<uint32_t> Row(const std::vector<uint8_t>& pixels, int y, int x0, int x1) {
        std::vector<uint32_t> out;
        for (int x = x0; x < x1; ++x) out.push_back(PixelAt(pixels, x, y));
        return out;
    }
    static ::testing::AssertionResult Near(uint32_t got, uint32_t want) { return NearColour(got, want, 24); }
    void Draw(float x, float y, float w, float h) {
        NineSlice_Draw(data, x, y, w, h, 0, 0xFFFFFF, 1, 0, sprite.get(), false);
    }

    std::unique_ptr<CSprite> sprite;
    CNineSliceData* data = nullptr;  // the sprite's
};

TEST_F(NineSliceDrawTest, RegionsKeepTheirBordersAndFillTheCentre) {
    struct Probe {
        int x;
        uint32_t colour;
    };
    struct Case {
        const char* what;
        int mode;
        float y, width;
        std::vector<Probe> probes;
    };
    // Each case is drawn on its own band, 20 pixels high, from x = 8.
    const Case cases[] = {
        {"stretched to 100",
         0,
         8,
         100,
         {{2, kRed},
          {14, kRed},
          {24, kGreen},
          {40, kGreen},
          {60, kYellow},
          {80, kYellow},
          {86, kBlue},
          {98, kBlue},
          {102, kBlack}}},
        {"24 wide: the right region shows its border's first 8 pixels",
         0,
         36,
         24,
         {{2, kRed}, {14, kRed}, {18, kBlue}, {22, kBlue}, {26, kBlack}}},
        {"10 wide: only the left border's first 10 pixels", 0, 64, 10, {{2, kRed}, {8, kRed}, {12, kBlack}}},
        {"centre repeated: 16, 16 and 8",
         1,
         92,
         72,
         {{18, kGreen}, {28, kYellow}, {34, kGreen}, {44, kYellow}, {50, kGreen}, {54, kGreen}, {58, kBlue}}},
        {"centre mirrored: the second copy reversed",
         2,
         120,
         72,
         {{18, kGreen}, {28, kYellow}, {34, kYellow}, {44, kGreen}, {50, kGreen}, {58, kBlue}}},
        {"centre once, the rest empty",
         3,
         148,
         72,
         {{18, kGreen}, {28, kYellow}, {34, kBlack}, {54, kBlack}, {58, kBlue}}},
        {"centre hidden", 4, 176, 72, {{14, kRed}, {18, kBlack}, {54, kBlack}, {58, kBlue}}},
    };
    for (const Case& c : cases) {
        data->tilemode[4] = c.mode;
        data->MarkDirty();
        Draw(8, c.y, c.width, 20);
    }
    // Flipped: width -100 mirrors it about its origin (the left edge).
    data->tilemode[4] = 0;
    Draw(208, 204, -100, 20);
    Graphics::Flush();
    const auto pixels = Pixels();
    for (const Case& c : cases)
        for (const Probe& p : c.probes)
            EXPECT_TRUE(Near(PixelAt(pixels, 8 + p.x, int(c.y) + 10), p.colour)) << c.what << " at x " << p.x;
    EXPECT_TRUE(Near(PixelAt(pixels, 204, 214), kRed));
    EXPECT_TRUE(Near(PixelAt(pixels, 112, 214), kBlue));
    EXPECT_TRUE(Near(PixelAt(pixels, 214, 214), kBlack));
    EXPECT_TRUE(WriteCornerPNG("nineslice-draw.png", pixels, kWidth, 216, 232));
}

TEST_F(NineSliceDrawTest, BordersWithoutACentreDrawNoCentre) {
    data->left = data->right = 30;  // together wider than the 48-pixel frame
    for (const int mode : {0, 1}) {
        data->tilemode[4] = mode;
        data->MarkDirty();
        GR_Draw_Clear(kBlack);
        Draw(0, 0, 100, 20);
        Graphics::Flush();
        const auto pixels = Pixels();
        EXPECT_TRUE(Near(PixelAt(pixels, 10, 10), kRed)) << "mode " << mode;
        EXPECT_EQ(PixelAt(pixels, 50, 10), kBlack) << "mode " << mode;
        EXPECT_TRUE(Near(PixelAt(pixels, 95, 10), kBlue)) << "mode " << mode;
    }
}

TEST_F(NineSliceDrawTest, TheCacheIsKeptUntilTheSettingsOrTheDrawChange) {
    data->tilemode[4] = NINESLICE_REPEAT;
    Draw(0, 0, 72, 48);
    EXPECT_FALSE(data->Dirty());
    EXPECT_EQ(data->cache.Count(), 6 * 5);  // two borders and three centre copies in one row
    // Toggling `enabled` leaves the cache clean, and a draw of the same size
    // uses it as it stands: a border written past the setters (which would
    // mark it dirty) does not show until the cache is marked.
    data->enabled = false;
    data->enabled = true;
    data->right = 0;
    Draw(0, 0, 72, 48);
    EXPECT_FALSE(data->Dirty());
    EXPECT_EQ(data->cache.Count(), 6 * 5);
    data->MarkDirty();
    Draw(0, 0, 72, 48);
    EXPECT_EQ(data->cache.Count(), 6 * 3);  // left border and two copies of a 32-pixel centre
    // Another size or another sprite rebuilds it.
    data->right = 16;
    data->MarkDirty();
    Draw(0, 0, 72, 48);
    Draw(0, 0, 88, 48);
    EXPECT_EQ(data->cache.width, 88);
    EXPECT_EQ(data->cache.Count(), 6 * 6);
    sprite->m_index = 5;
    Draw(0, 0, 88, 48);
    EXPECT_EQ(data->cache.spriteIndex, 5);
    Graphics::ResetVBuffers();
}

}  // namespace

// The fourteen built-in particle shapes made into textures from the
// program's data area and drawn side by side on black: where each has ink,
// and that none reaches out of its 64 x 64 cell. The frame is written as a
// PNG to look at.
#include <cstring>
#include <vector>

#include "runtime/effects/particles/ShapeTextures.h"
#include "runtime/graphics/DrawSetup.h"
#include "runtime/graphics/Primitives.h"
#include "runtime/graphics/Texture.h"
#include "runtime/graphics/TextureDraw.h"
#include "runtime/graphics/VertexBatch.h"
#include "runtime/run/startup/RomDisk.h"
#include "tests/runtime/effects/draw/ParticleShapesGLTest.h"
#include "tests/runtime/graphics/opengl/FramePNG.h"
#include "tests/runtime/graphics/opengl/GLTest.h"
#include "tests/support/HeadlessDrawing.h"
#include "tests/support/ParticleTextures.h"

namespace {

constexpr int kCell = 64;
constexpr int kGap = 8;  // black between the cells
constexpr int kTop = 8;

class ShapeTexturesGL : public ParticleShapesGLTest {
protected:
    void TearDown() override {
        if (s_context) {
            Graphics::ResetVBuffers();
            Part_FreeTextures();
            GR_Texture_End();
            DrawSetup_ResetForTest();
        }
        GLTest::TearDown();
    }
    static int Left(int shape) { return kGap + shape * (kCell + kGap); }
    static uint32_t Rgb(const std::vector<uint8_t>& pixels, int x, int y) { return PixelAt(pixels, x, y) & 0xFFFFFFu; }
};

TEST_F(ShapeTexturesGL, EachShapeHasInkWhereItsLookSaysAndNoneOutsideItsCell) {
    for (int i = 0; i <= kFlatParticleTexture; ++i) ASSERT_NE(g_ParticleTextures[i], nullptr) << i;
    EXPECT_EQ(g_ParticleTextures[kFlatParticleTexture], g_pFlatTexture);
    EXPECT_EQ(g_ParticleTextures[15], nullptr);
    EXPECT_NE(g_MouseCursor, nullptr);
    GR_Draw_Clear(0xFF000000u);
    for (int shape = 0; shape < g_ParticleImages_Count; ++shape) {
        const float x0 = float(Left(shape)), y0 = kTop, x1 = x0 + kCell, y1 = y0 + kCell;
        ASSERT_TRUE(DrawIt_Color(g_ParticleTextures[shape], x0, y0, x1, y0, x1, y1, x0, y1, 0, 0, 1, 1, 0xFFFFFFFFu,
                                 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu));
    }
    Graphics::Flush();
    const auto pixels = Pixels();
    const int width = Left(g_ParticleImages_Count), height = kTop + kCell + kGap;
    std::vector<uint8_t> strip(size_t(width) * height * 4);
    for (int y = 0; y < height; ++y)
        std::memcpy(&strip[size_t(y) * width * 4], &pixels[size_t(y) * kWidth * 4], size_t(width) * 4);
    EXPECT_TRUE(WriteFramePNG("particle-shapes.png", strip, width, height));

    // The centre is opaque white, but for the outlines' empty middles and the faint cloud.
    for (int shape = 0; shape < g_ParticleImages_Count; ++shape) {
        SCOPED_TRACE(g_ParticleShapeNames[shape]);
        const uint32_t centre = Rgb(pixels, Left(shape) + kCell / 2, kTop + kCell / 2);
        if (shape == kParticleShapeCircle || shape == kParticleShapeRing)
            EXPECT_EQ(centre, 0u);
        else if (shape == kParticleShapeCloud)
            EXPECT_TRUE(centre > 0 && (centre & 0xFF) < 0x60) << std::hex << centre;
        else
            EXPECT_EQ(centre, 0xFFFFFFu);
    }
    for (int shape : {kParticleShapeDisk, kParticleShapeStar, kParticleShapeFlare})
        for (int corner : {0, 1})
            EXPECT_EQ(Rgb(pixels, Left(shape) + corner * (kCell - 1), kTop + corner * (kCell - 1)), 0u)
                << g_ParticleShapeNames[shape];
    // The square keeps its margin of 3; the line is a bar 56 long.
    EXPECT_EQ(Rgb(pixels, Left(kParticleShapeSquare) + 2, kTop + 32), 0u);
    EXPECT_EQ(Rgb(pixels, Left(kParticleShapeSquare) + 4, kTop + 32), 0xFFFFFFu);
    EXPECT_EQ(Rgb(pixels, Left(kParticleShapeLine) + 5, kTop + 32), 0xFFFFFFu);
    EXPECT_EQ(Rgb(pixels, Left(kParticleShapeLine) + 32, kTop + 20), 0u);
    // Outside the cells everything stays black.
    int stray = 0;
    for (int y = 0; y < height + 16; ++y)
        for (int x = 0; x < width + 16; ++x) {
            const bool inCell =
                y >= kTop && y < kTop + kCell && x >= kGap && (x - kGap) % (kCell + kGap) < kCell && x < width;
            if (!inCell && Rgb(pixels, x, y) != 0) ++stray;
        }
    EXPECT_EQ(stray, 0);
}

}  // namespace

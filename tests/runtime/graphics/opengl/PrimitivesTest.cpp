// Shapes: the vertices they put in the batch (legacy drawing off, the window
// as target) and a frame drawn on the headless context, read back and
// written as PNG.
#include <cstring>
#include <vector>

#include "runtime/core/support/Error.h"
#include "runtime/core/values/RValue.h"
#include "runtime/graphics/ColourConversions.h"
#include "runtime/graphics/DrawSetup.h"
#include "runtime/graphics/Primitives.h"
#include "runtime/graphics/Texture.h"
#include "runtime/graphics/VertexBatch.h"
#include "tests/runtime/graphics/opengl/FramePNG.h"
#include "tests/runtime/graphics/opengl/GLTest.h"

namespace {

struct Vertex {
    float x, y, z;
    uint32_t colour;
};

class PrimitivesTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        if (IsSkipped()) return;
        DrawSetup_ResetForTest();
        GR_Texture_Init();
        _CreateBlankTexture();
        INITIALIZE_Graphics_Draw();
        g_CoordFixScaleX = g_CoordFixScaleY = 0.0f;
        g_GLCoordFixScaleY = 1.0f;
        g_MarkVerts = 0;
        Draw_Alpha = 255;
        Draw_Color = 0xFF000000u;
    }
    void TearDown() override {
        if (s_context) {
            Graphics::ResetVBuffers();
            GR_Texture_End();
            DrawSetup_ResetForTest();
        }
        GLTest::TearDown();
    }
    // The open batch's vertices (position and colour of each).
    static std::vector<Vertex> Batch() {
        std::vector<Vertex> out;
        for (int i = 0; i < g_CurrentVertexCount; ++i) {
            Vertex v;
            std::memcpy(&v, SrcVerts + size_t(i) * g_LastVertexSize, sizeof v);
            out.push_back(v);
        }
        return out;
    }
};

TEST_F(PrimitivesTest, RectanglesAreOrderedAndLiftedByTheWindowFix) {
    ZVKTL_draw_rectangle(50, 45, 30, 40, false);
    auto v = Batch();
    ASSERT_EQ(v.size(), 6u);
    EXPECT_EQ(g_LastPrimType, PRIM_TRIANGLELIST);
    EXPECT_FLOAT_EQ(v[0].x, 30);
    EXPECT_FLOAT_EQ(v[0].y, 40.01f);
    EXPECT_FLOAT_EQ(v[2].x, 50);
    EXPECT_FLOAT_EQ(v[2].y, 45.01f);
    Graphics::ResetVBuffers();

    ZVKTL_draw_rectangle(0, 0, 10, 10, true);
    // The strip is flushed when the points start: the batch holds the 4 corner points.
    EXPECT_EQ(g_LastPrimType, PRIM_POINTLIST);
    EXPECT_EQ(Batch().size(), 4u);
}

TEST_F(PrimitivesTest, LinesCirclesAndBars) {
    GR_Draw_Line_Width(0, 0, 10, 0, 2);
    auto v = Batch();
    ASSERT_EQ(v.size(), 6u);
    float lo = 1e9f, hi = -1e9f;
    for (const Vertex& p : v) lo = std::min(lo, p.y), hi = std::max(hi, p.y);
    EXPECT_FLOAT_EQ(lo, -0.99f);
    EXPECT_FLOAT_EQ(hi, 1.01f);
    Graphics::ResetVBuffers();

    GR_Draw_Line_Width(5, 5, 5, 5, 3);  // zero length: nothing
    EXPECT_EQ(g_CurrentVertexCount, 0);

    GR_Draw_Circle(50, 50, 10, false);
    EXPECT_EQ(g_CurrentVertexCount, 72);
    Graphics::ResetVBuffers();
    GR_Draw_Circle(50, 50, 10, true);
    EXPECT_EQ(g_CurrentVertexCount, 25);
    Graphics::ResetVBuffers();
    GR_Draw_Circle_Precision(30);
    EXPECT_EQ(GR_Draw_Get_Circle_Precision(), 28);
    GR_Draw_Circle_Precision(1000);
    EXPECT_EQ(GR_Draw_Get_Circle_Precision(), 64);

    const uint32_t cMin = 0x0000FF, cMid = 0x00FFFF, cMax = 0x00FF00;
    GR_Draw_Healthbar(0, 0, 100, 10, 75, 0, cMin, cMid, cMax, 0, false, false);
    v = Batch();
    ASSERT_EQ(v.size(), 6u);
    EXPECT_FLOAT_EQ(v[0].x, 0);
    EXPECT_FLOAT_EQ(v[1].x, 75);
    EXPECT_EQ(v[0].colour, GR_Color_To_D3DColor(GR_Color_Merge(cMid, cMax, 0.5f), 255));
}

TEST_F(PrimitivesTest, ColourAndAlpha) {
    ZVKTL_draw_set_alpha(0.3125f);
    EXPECT_EQ(Draw_Alpha, 79u);
    EXPECT_EQ(Draw_Color >> 24, 0x4Fu);
    GR_Draw_Set_Color3(0x12, 0x34, 0x56);
    EXPECT_EQ((Draw_Color >> 16) & 0xFF, 0x12u);
    EXPECT_EQ(Draw_Color >> 24, 0x4Fu);
    ZVKTL_draw_set_alpha(2.0f);
    EXPECT_EQ(Draw_Alpha, 255u);

    g_MarkVerts = 1;
    for (uint32_t colour : {0xFFFFFFu, 0x804020u}) {
        const uint32_t* c = Graphics::GetColourArray(colour, 1.0f);
        for (uint32_t i = 0; i < 4; ++i) {
            const uint32_t corner = (c[i] & 1u) | ((c[i] >> 16) & 1u) << 1;
            EXPECT_EQ(corner, i) << std::hex << colour;
        }
    }
    g_MarkVerts = 0;
    const uint32_t* c = Graphics::GetColourArray(0x804020u, 0.5f);
    EXPECT_EQ(c[3], 0x7F804020u);
}

TEST_F(PrimitivesTest, UserPrimitivesCheckTheirTextureAndCapTheirVertices) {
    const bool suppress = g_fSuppressErrors;
    g_fSuppressErrors = true;
    Code_Error_Occured = 0;
    GR_Draw_Primitive_Begin(PRIM_TRIANGLELIST, 5);  // no such slot, nor a known entry
    EXPECT_EQ(Code_Error_Occured, 1);
    Code_Error_Occured = 0;
    GR_Draw_Primitive_Begin(PRIM_TRIANGLELIST, 0x7FFF0000);
    EXPECT_EQ(Code_Error_Occured, 1);
    Code_Error_Occured = 0;
    g_fSuppressErrors = suppress;

    GR_Draw_Primitive_Begin(PRIM_TRIANGLELIST, g_SolidWhiteTexture);
    for (int i = 0; i < 4; ++i) GR_Draw_Vertex(float(i), 0);
    GR_Draw_Primitive_End();
    EXPECT_EQ(g_CurrentVertexCount, 4);
    Graphics::ResetVBuffers();

    GR_Draw_Primitive_Begin(PRIM_POINTLIST, -1);
    for (int i = 0; i < 1100; ++i) GR_Draw_Vertex(float(i), 0);
    EXPECT_EQ(g_NumPrims, 1001);
    GR_Draw_Primitive_End();
    auto v = Batch();
    ASSERT_EQ(v.size(), 1001u);
    EXPECT_FLOAT_EQ(v.back().x, 1000.0f);
}

TEST_F(PrimitivesTest, ARedRectangleOnBlackReadsBack) {
    GR_D3D_Set_View_Port(0, 0, kWidth, kHeight);
    GR_D3D_Set_View_Area(0, 0, kWidth, kHeight, 0);
    GR_Draw_Clear(0xFF000000u);
    ZVKTL_draw_set_colour(0x0000FF);
    ZVKTL_draw_rectangle(8, 8, 24, 24, false);
    ZVKTL_draw_set_colour(0x00FF00);
    GR_Draw_Circle(48, 16, 8, false);
    GR_Draw_Line_Width(4, 40, 60, 40, 3);
    Graphics::Flush();
    const auto pixels = Pixels();
    EXPECT_EQ(PixelAt(pixels, 16, 16), 0xFF0000FFu);
    EXPECT_EQ(PixelAt(pixels, 40, 30), 0xFF000000u);
    EXPECT_EQ(PixelAt(pixels, 48, 16), 0xFF00FF00u);
    EXPECT_EQ(PixelAt(pixels, 30, 40), 0xFF00FF00u);
    RValue v{};
    ASSERT_TRUE(GR_D3D_GetPixel(16, 16, &v));
    EXPECT_EQ(v.val, double(0xFF0000FFu));
    ASSERT_TRUE(GR_D3D_GetPixel(40, 30, &v));
    EXPECT_EQ(v.val, double(0xFF000000u));
    EXPECT_FALSE(GR_D3D_GetPixel(-1, 0, &v));
    EXPECT_EQ(v.val, 0.0);
    // The top-left 64 x 64 corner, to look at.
    std::vector<uint8_t> corner(64 * 64 * 4);
    for (int y = 0; y < 64; ++y) std::memcpy(&corner[size_t(y) * 256], &pixels[size_t(y) * kWidth * 4], 256);
    EXPECT_TRUE(WriteFramePNG("primitives.png", corner, 64, 64));
}

}  // namespace

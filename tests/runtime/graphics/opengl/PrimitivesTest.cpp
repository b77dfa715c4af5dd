// Shapes: the vertices they put in the batch (legacy drawing off, the window
// as target) and a frame drawn on the headless context, read back and
// written as PNG.
#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "runtime/core/support/Error.h"
#include "runtime/core/values/RValue.h"
#include "runtime/graphics/ColourConversions.h"
#include "runtime/graphics/DrawSetup.h"
#include "runtime/graphics/Primitives.h"
#include "runtime/graphics/Texture.h"
#include "runtime/graphics/VertexBatch.h"
#include "runtime/graphics/opengl/GLDevice.h"
#include "tests/runtime/graphics/opengl/FramePNG.h"
#include "tests/runtime/graphics/opengl/GLTest.h"
#include "tests/runtime/graphics/opengl/PrimitiveDrawingGLTest.h"
#include "tests/support/HeadlessDrawing.h"
#include "tests/support/RecordingGraphicsDevice.h"

namespace {

// Matches the first 16 bytes of a batch vertex: the position at 0 and the colour at 12. The fields
// must keep this order, since Batch copies raw bytes into them.
struct Vertex {
    float x, y, z;
    uint32_t colour;
};

// A texture page entry as the data file lays it out.
struct PageEntry {
    int16_t x, y, w, h, xOffset, yOffset, cropWidth, cropHeight, fullWidth, fullHeight, texture;
};
// Eleven 16-bit fields and no padding. The entry is handed over by address, so its layout has to
// be exact.
static_assert(sizeof(PageEntry) == 22);

class PrimitivesTest : public PrimitiveDrawingGLTest {
protected:
    // The open batch's vertices (position and colour of each).
    static std::vector<Vertex> Batch() {
        // Valid only while the batch is open, so tests call it before a flush or ResetVBuffers.
        // Stepping by g_LastVertexSize lets it read formats that carry more data after the colour.
        std::vector<Vertex> out;
        for (int i = 0; i < g_CurrentVertexCount; ++i) {
            Vertex v;
            std::memcpy(&v, SrcVerts + size_t(i) * g_LastVertexSize, sizeof v);
            out.push_back(v);
        }
        return out;
    }
    // Texture coordinates of the open batch's vertex i (format 24).
    static std::pair<float, float> UV(int i) {
        float uv[2];
        // The coordinates follow 12 bytes of position and 4 of colour.
        std::memcpy(uv, SrcVerts + size_t(i) * g_LastVertexSize + 16, sizeof uv);
        return {uv[0], uv[1]};
    }
    static void ExpectAt(const Vertex& v, float x, float y) {
        // The tolerance is a tenth of the 0.01 window fix, so a missing or doubled lift still
        // fails.
        EXPECT_NEAR(v.x, x, 1e-3);
        EXPECT_NEAR(v.y, y, 1e-3);
    }
};

TEST_F(PrimitivesTest, RectanglesAreOrderedAndLiftedByTheWindowFix) {
    // The corners are given backwards. They are sorted to x 30 to 50 and y 40 to 45, then each y
    // is raised by 0.01. Vertices 0 and 2 are the near and far corners.
    ZVKTL_draw_rectangle(50, 45, 30, 40, false);
    auto v = Batch();
    ASSERT_EQ(v.size(), 6u);
    EXPECT_EQ(g_LastPrimType, PRIM_TRIANGLELIST);
    EXPECT_FLOAT_EQ(v[0].x, 30);
    EXPECT_FLOAT_EQ(v[0].y, 40.01f);
    EXPECT_FLOAT_EQ(v[2].x, 50);
    EXPECT_FLOAT_EQ(v[2].y, 45.01f);
    // Empties the batch between shapes; otherwise vertices of the last shape could be counted with
    // the next one's.
    Graphics::ResetVBuffers();

    ZVKTL_draw_rectangle(0, 0, 10, 10, true);
    // The strip is flushed when the points start: the batch holds the 4 corner points.
    EXPECT_EQ(g_LastPrimType, PRIM_POINTLIST);
    EXPECT_EQ(Batch().size(), 4u);
}

TEST_F(PrimitivesTest, ARectangleOutlineIsAClosedStripThenItsFourCorners) {
    RecordingGraphicsDevice recorder;
    GraphicsDevice* gl = Graphics_SetDevice(&recorder);
    ZVKTL_draw_rectangle(0, 0, 10, 10, true);
    Graphics::Flush();
    // The real device goes back before the first ASSERT. A failing ASSERT leaves the test at once,
    // and the global device would then point at a recorder that no longer exists.
    Graphics_SetDevice(gl);
    const auto draws = recorder.Draws();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0]->prim, PRIM_LINESTRIP);
    // Four corners and the first one again, which closes the outline.
    EXPECT_EQ(draws[0]->count, 5);
    EXPECT_EQ(draws[1]->prim, PRIM_POINTLIST);
    EXPECT_EQ(draws[1]->count, 4);
}

TEST_F(PrimitivesTest, LegacyDrawingMovesTheSecondCornerOnePixelFurther) {
    // The fixture turns this fix off. With it on, the far corner 20 becomes 21, a whole coordinate
    // gets another 0.01, and y takes the window's 0.01 as well: (21.01, 21.02). The near corner
    // only gets the window's lift.
    g_CoordFixScaleX = g_CoordFixScaleY = 1.0f;
    ZVKTL_draw_rectangle(10, 10, 20, 20, false);
    const auto v = Batch();
    ASSERT_EQ(v.size(), 6u);
    ExpectAt(v[0], 10, 10.01f);
    ExpectAt(v[2], 21.01f, 21.02f);
}

TEST_F(PrimitivesTest, OnlyAWholeFarCornerIsMovedAHundredthFurther) {
    g_CoordFixScaleX = g_CoordFixScaleY = 1.0f;
    struct Case {
        float x2;     // drawn from 0, moved a pixel further first
        float right;  // the far corner drawn
    };
    // A fraction, a whole, one left of the start (the start is then the far
    // corner, and whole), a half just below 2^23 and a whole beyond it.
    for (const Case c : {Case{19.5f, 20.5f}, Case{19, 20.01f}, Case{-6.5f, 0.01f}, Case{8388606.5f, 8388607.5f},
                         Case{16777215.0f, 16777216.0f}}) {
        // Traced: 19.5 becomes 20.5 and stays, having a fraction; 19 becomes 20, then 20.01; -6.5
        // becomes -5.5, which is left of 0, so 0 is the far corner and ends at 0.01. 8388607.5
        // still has a fraction, and at 16777216 a float is too coarse to hold an added hundredth.
        ZVKTL_draw_rectangle(0, 0, c.x2, 5, false);
        const auto v = Batch();
        ASSERT_EQ(v.size(), 6u);
        EXPECT_FLOAT_EQ(v[2].x, c.right) << c.x2;
        Graphics::ResetVBuffers();
    }
}

TEST_F(PrimitivesTest, LinesCirclesAndBars) {
    GR_Draw_Line_Width(0, 0, 10, 0, 2);
    auto v = Batch();
    ASSERT_EQ(v.size(), 6u);
    // A width of 2 puts the edges 1 above and 1 below y = 0, and the window fix raises both by
    // 0.01.
    float lo = 1e9f, hi = -1e9f;
    for (const Vertex& p : v) lo = std::min(lo, p.y), hi = std::max(hi, p.y);
    EXPECT_FLOAT_EQ(lo, -0.99f);
    EXPECT_FLOAT_EQ(hi, 1.01f);
    Graphics::ResetVBuffers();

    GR_Draw_Line_Width(5, 5, 5, 5, 3);  // zero length: nothing
    EXPECT_EQ(g_CurrentVertexCount, 0);

    GR_Draw_Circle(50, 50, 10, false);
    // 72 vertices are 24 triangles of 3. The outline below needs 24 points plus the first again,
    // so 25.
    EXPECT_EQ(g_CurrentVertexCount, 72);
    Graphics::ResetVBuffers();
    GR_Draw_Circle(50, 50, 10, true);
    EXPECT_EQ(g_CurrentVertexCount, 25);
    Graphics::ResetVBuffers();
    GR_Draw_Circle_Precision(30);
    // 30 comes down to 28, a multiple of 4, and 1000 is held at 64.
    EXPECT_EQ(GR_Draw_Get_Circle_Precision(), 28);
    GR_Draw_Circle_Precision(1000);
    EXPECT_EQ(GR_Draw_Get_Circle_Precision(), 64);

    // Colours carry red in the low byte, so these are red, yellow and green. At 75 of 100 the bar
    // is 75 pixels wide, and its colour lies halfway between the middle and the top one: (75 - 50)
    // / 50 = 0.5.
    const uint32_t cMin = 0x0000FF, cMid = 0x00FFFF, cMax = 0x00FF00;
    GR_Draw_Healthbar(0, 0, 100, 10, 75, 0, cMin, cMid, cMax, 0, false, false);
    v = Batch();
    ASSERT_EQ(v.size(), 6u);
    EXPECT_FLOAT_EQ(v[0].x, 0);
    EXPECT_FLOAT_EQ(v[1].x, 75);
    EXPECT_EQ(v[0].colour, GR_Color_To_D3DColor(GR_Color_Merge(cMid, cMax, 0.5f), 255));
}

TEST_F(PrimitivesTest, ColourAndAlpha) {
    // 0.3125 * 255 = 79.69, cut to 79, or 0x4F. The same value is kept in the top byte of
    // Draw_Color, and setting a colour must leave it there.
    ZVKTL_draw_set_alpha(0.3125f);
    EXPECT_EQ(Draw_Alpha, 79u);
    EXPECT_EQ(Draw_Color >> 24, 0x4Fu);
    GR_Draw_Set_Color3(0x12, 0x34, 0x56);
    EXPECT_EQ((Draw_Color >> 16) & 0xFF, 0x12u);
    EXPECT_EQ(Draw_Color >> 24, 0x4Fu);
    // Values above 1 are held at 1.
    ZVKTL_draw_set_alpha(2.0f);
    EXPECT_EQ(Draw_Alpha, 255u);

    // With marks on, the corner number is written into the colour: its bit 0 into bit 0 and its
    // bit 1 into bit 16. In the first colour both bits start set and in the second both start
    // clear, so the marking must be able to clear as well as set them.
    g_MarkVerts = 1;
    for (uint32_t colour : {0xFFFFFFu, 0x804020u}) {
        const uint32_t* c = Graphics::GetColourArray(colour, 1.0f);
        for (uint32_t i = 0; i < 4; ++i) {
            const uint32_t corner = (c[i] & 1u) | ((c[i] >> 16) & 1u) << 1;
            EXPECT_EQ(corner, i) << std::hex << colour;
        }
    }
    g_MarkVerts = 0;
    // With marks off the colour is left as given; 0.5 * 255 = 127.5 is cut to 0x7F.
    const uint32_t* c = Graphics::GetColourArray(0x804020u, 0.5f);
    EXPECT_EQ(c[3], 0x7F804020u);
}

TEST_F(PrimitivesTest, UserPrimitivesCheckTheirTextureAndCapTheirVertices) {
    // The flag is global, so it is saved and put back. The error mark is set to 0 before each
    // case, so that each check sees only its own error.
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
    // Four vertices are not a whole number of triangles, yet all four reach the batch: the count
    // is not trimmed to a multiple of three.
    for (int i = 0; i < 4; ++i) GR_Draw_Vertex(float(i), 0);
    GR_Draw_Primitive_End();
    EXPECT_EQ(g_CurrentVertexCount, 4);
    Graphics::ResetVBuffers();

    GR_Draw_Primitive_Begin(PRIM_POINTLIST, -1);
    // Of 1100 vertices the first 1001 are kept, x = 0 to 1000, and the rest are dropped. The last
    // one kept shows that later vertices do not overwrite it. Until the end call, g_NumPrims
    // counts the vertices gathered.
    for (int i = 0; i < 1100; ++i) GR_Draw_Vertex(float(i), 0);
    EXPECT_EQ(g_NumPrims, 1001);
    GR_Draw_Primitive_End();
    auto v = Batch();
    ASSERT_EQ(v.size(), 1001u);
    EXPECT_FLOAT_EQ(v.back().x, 1000.0f);
}

TEST_F(PrimitivesTest, ARedRectangleOnBlackReadsBack) {
    HeadlessDrawing::SetViews(kWidth, kHeight);
    GR_Draw_Clear(0xFF000000u);
    ZVKTL_draw_set_colour(0x0000FF);
    ZVKTL_draw_rectangle(8, 8, 24, 24, false);
    ZVKTL_draw_set_colour(0x00FF00);
    GR_Draw_Circle(48, 16, 8, false);
    GR_Draw_Line_Width(4, 40, 60, 40, 3);
    Graphics::Flush();
    // The flush has to come first, since shapes still in the batch are not in the window yet. (40,
    // 30) lies between all three shapes and must stay black.
    const auto pixels = Pixels();
    EXPECT_EQ(PixelAt(pixels, 16, 16), 0xFF0000FFu);
    EXPECT_EQ(PixelAt(pixels, 40, 30), 0xFF000000u);
    EXPECT_EQ(PixelAt(pixels, 48, 16), 0xFF00FF00u);
    EXPECT_EQ(PixelAt(pixels, 30, 40), 0xFF00FF00u);
    RValue v{};
    // The pixel getter must agree with the direct read-back. Outside the window it returns false
    // and sets the value to 0.
    ASSERT_TRUE(GR_D3D_GetPixel(16, 16, &v));
    EXPECT_EQ(v.val, double(0xFF0000FFu));
    ASSERT_TRUE(GR_D3D_GetPixel(40, 30, &v));
    EXPECT_EQ(v.val, double(0xFF000000u));
    EXPECT_FALSE(GR_D3D_GetPixel(-1, 0, &v));
    EXPECT_EQ(v.val, 0.0);
    // The top-left 64 x 64 corner, to look at.
    EXPECT_TRUE(WriteCornerPNG("primitives.png", pixels, kWidth, 64, 64));
}

TEST_F(PrimitivesTest, TrianglesCloseTheirOutlineAndTakeTheDrawAlpha) {
    // Half alpha is 0x7F. ResetVBuffers does not touch it, so the outline further down carries it
    // too.
    ZVKTL_draw_set_alpha(0.5f);
    GR_Draw_Triangle_Ext(0, 0, 10, 0, 0, 10, 0x0000FF, 0x00FF00, 0xFF0000, false);
    auto v = Batch();
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(g_LastPrimType, PRIM_TRIANGLELIST);
    EXPECT_EQ(g_LastVertexFormat, 24);
    ExpectAt(v[1], 10, 0.01f);
    EXPECT_EQ(v[0].colour, 0x7F0000FFu);
    EXPECT_EQ(v[2].colour, 0x7FFF0000u);
    Graphics::ResetVBuffers();

    ZVKTL_draw_set_colour(0x123456);
    GR_Draw_Triangle(0, 0, 10, 0, 0, 10, true);
    v = Batch();
    // Three corners and the first again.
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(g_LastPrimType, PRIM_LINESTRIP);
    ExpectAt(v[3], 0, 0.01f);
    EXPECT_EQ(v[3].colour, 0x7F123456u);
}

TEST_F(PrimitivesTest, TheTwoColourFormsApplyTheDrawAlpha) {
    ZVKTL_draw_set_alpha(0.25f);  // 63
    struct Case {
        const char* name;
        void (*draw)();
        uint32_t first, last;
    };
    // A filled circle starts at its centre with the first colour and ends on the rim with the
    // second. The ellipse is an outline, so it has only rim vertices. The thick line's two
    // triangles both begin and end at the start of the line, so its first and last vertices share
    // the first colour.
    const Case cases[] = {
        {"point", [] { ZVKTL_draw_point_ext(1, 1, 0x0000FF); }, 0x3F0000FFu, 0x3F0000FFu},
        {"line", [] { GR_Draw_Line_Ext(0, 0, 5, 5, 0x0000FF, 0x00FF00); }, 0x3F0000FFu, 0x3F00FF00u},
        {"thick line", [] { GR_Draw_Line_Width_Ext(0, 0, 5, 0, 2, 0x0000FF, 0x00FF00); }, 0x3F0000FFu, 0x3F0000FFu},
        {"circle", [] { GR_Draw_Circle_Ext(5, 5, 5, 0x0000FF, 0x00FF00, false); }, 0x3F0000FFu, 0x3F00FF00u},
        {"ellipse", [] { GR_Draw_Ellipse_Ext(0, 0, 9, 5, 0x0000FF, 0x00FF00, true); }, 0x3F00FF00u, 0x3F00FF00u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.draw();
        const auto v = Batch();
        ASSERT_FALSE(v.empty());
        EXPECT_EQ(v.front().colour, c.first);
        EXPECT_EQ(v.back().colour, c.last);
        Graphics::ResetVBuffers();
    }
    // Ellipse without colours: a box, not a centre and radius.
    GR_Draw_Ellipse(10, 20, 30, 60, true);
    const auto v = Batch();
    ASSERT_EQ(v.size(), 25u);
    // The box from (10, 20) to (30, 60) has its centre at (20, 40) and radii of 10 and 20. Vertex
    // 0 is at angle 0, on the right, and vertex 6, a quarter of 24 steps on, is at the bottom,
    // since y grows downwards. Neither has the 0.01 lift that straight shapes get.
    ExpectAt(v[0], 30, 40);
    ExpectAt(v[6], 20, 60);
}

TEST_F(PrimitivesTest, RoundRectanglesAreFourArcsCutToTheBox) {
    GR_Draw_RoundRect(0, 0, 40, 20, 10, 6, false);
    // 28 triangles of 3 vertices, one for each of the 28 steps around the outline checked next.
    EXPECT_EQ(g_CurrentVertexCount, 84);
    EXPECT_EQ(g_LastPrimType, PRIM_TRIANGLELIST);
    Graphics::ResetVBuffers();

    GR_Draw_RoundRect(40, 20, 0, 0, 10, 6, true);  // corners in either order
    auto v = Batch();
    // Four arcs of 7 points and the first again. The corner sizes 10 and 6 are full widths, so the
    // radii are 5 and 3, and the lower-right arc is centred on (35, 17).
    ASSERT_EQ(v.size(), 29u);
    EXPECT_EQ(g_LastPrimType, PRIM_LINESTRIP);
    // Starts at the right edge, down by the lower-right arc's centre, and closes.
    ExpectAt(v[0], 40, 17);
    ExpectAt(v[28], 40, 17);
    // Each arc starts at the angle where the last ended: straight edges between.
    ExpectAt(v[6], 35, 20);
    ExpectAt(v[7], 5, 20);
    ExpectAt(v[13], 0, 17);
    ExpectAt(v[14], 0, 3);
    // The extent of all points must be exactly the box: no arc may bulge past it or fall short of
    // it.
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (const Vertex& p : v) {
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    }
    EXPECT_NEAR(minX, 0, 1e-3);
    EXPECT_NEAR(maxX, 40, 1e-3);
    EXPECT_NEAR(minY, 0, 1e-3);
    EXPECT_NEAR(maxY, 20, 1e-3);
    Graphics::ResetVBuffers();

    // A corner larger than the box becomes the box: an ellipse filling it.
    GR_Draw_RoundRect_Ext(0, 0, 40, 20, 500, 500, 0x0000FF, 0x00FF00, true);
    v = Batch();
    ASSERT_EQ(v.size(), 29u);
    for (const Vertex& p : v) {
        // Scaled by radii of 20 and 10 around the centre (20, 10), each point of the ellipse lies
        // at distance 1.
        const float ex = (p.x - 20) / 20, ey = (p.y - 10) / 10;
        EXPECT_NEAR(ex * ex + ey * ey, 1.0f, 1e-3);
        EXPECT_EQ(p.colour, 0xFF00FF00u);
    }
}

TEST_F(PrimitivesTest, ArrowsHaveAHeadAtTheirEndNoLongerThanTheLine) {
    // An arrow without length has no direction. It returns before a batch is opened, which is why
    // the primitive type is still PRIM_NONE.
    GR_Draw_Arrow(5, 5, 5, 5, 10);
    EXPECT_EQ(g_CurrentVertexCount, 0);
    EXPECT_EQ(g_LastPrimType, PRIM_NONE);

    GR_Draw_Arrow(0, 0, 100, 0, 12);
    // The line was flushed when the head began: the batch holds the head.
    auto v = Batch();
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(g_LastPrimType, PRIM_TRIANGLELIST);
    // The head is 12 long, so its base is at x = 88, and it spreads a third of its length, 4, to
    // each side; y then gets the 0.01 lift.
    ExpectAt(v[0], 88, 4.01f);
    ExpectAt(v[1], 100, 0.01f);
    ExpectAt(v[2], 88, -3.99f);
    Graphics::ResetVBuffers();

    GR_Draw_Arrow(0, 0, 0, 6, 30);  // the head is cut to the line's length
    v = Batch();
    ASSERT_EQ(v.size(), 3u);
    // A head of 30 on a line of 6 is cut to 6, so it spreads 2 to each side and its base sits at
    // the line's start.
    ExpectAt(v[0], -2, 0.01f);
    ExpectAt(v[2], 2, 0.01f);
}

TEST_F(PrimitivesTest, ButtonsSwapTheirBevelWhenPressed) {
    ZVKTL_draw_set_colour(0x0000FF);
    // Room for the whole button in one batch.
    Graphics::AllocVerts(PRIM_TRIANGLELIST, nullptr, 24, 100);
    // The reserved vertices are dropped, so the button's own begin at index 0.
    Graphics::ResetVBuffers();
    for (bool up : {true, false}) {
        SCOPED_TRACE(up);
        GR_Draw_Button(10, 10, 50, 30, up);
        const auto v = Batch();
        ASSERT_EQ(v.size(), 12u);  // bevel and face share one batch
        // Vertices 0 to 2 are the upper-left half of the bevel and 3 to 5 the lower-right half.
        // Light above and shade below make it look raised; pressed, the two change places.
        const uint32_t light = up ? 0xFFFFFFFFu : 0xFF808080u, dark = up ? 0xFF808080u : 0xFFFFFFFFu;
        EXPECT_EQ(v[0].colour, light);
        EXPECT_EQ(v[3].colour, dark);
        ExpectAt(v[2], 10, 30.01f);
        ExpectAt(v[5], 50, 30.01f);
        // The face, two pixels in.
        ExpectAt(v[6], 12, 12.01f);
        ExpectAt(v[8], 48, 28.01f);
        EXPECT_EQ(v[6].colour, 0xFF0000FFu);
        Graphics::ResetVBuffers();
    }
}

TEST_F(PrimitivesTest, ColourGettersAndTheFourValueSetter) {
    ZVKTL_draw_set_colour(0x123456);
    // Red is the low byte. The D3D form below keeps the same byte order and only adds the alpha on
    // top.
    EXPECT_EQ(GR_Draw_Get_Color_Red(), 0x56);
    EXPECT_EQ(GR_Draw_Get_Color_Green(), 0x34);
    EXPECT_EQ(GR_Draw_Get_Color_Blue(), 0x12);
    EXPECT_EQ(GR_Draw_Get_D3DColor(), 0xFF123456u);
    GR_Draw_Set_Color4(0x40, 0x40, 0x40, 0.5f);
    // Alpha is stored as a byte: 0.5 is cut to 127, so the getter gives 127 / 255 and not the 0.5
    // that was set.
    EXPECT_EQ(Draw_Alpha, 127u);
    EXPECT_EQ(GR_Draw_Get_Color(), 0x7F404040u);
    EXPECT_FLOAT_EQ(GR_Draw_Get_Alpha(), 127.0f / 255.0f);
}

TEST_F(PrimitivesTest, UserPrimitivesMapCoordinatesIntoAPageEntry) {
    const int page = GR_Texture_Create_Empty(64, 32, false, false, 6);
    PageEntry entry{8, 4, 16, 8, 0, 0, 16, 8, 16, 8, static_cast<int16_t>(page)};
    // The begin call takes an entry's address in place of a slot id and accepts it only if it is
    // registered. This entry is a local, so it must be unregistered before the test ends.
    TexturePageEntry_Register(&entry);
    GR_Draw_Primitive_Begin(PRIM_TRIANGLELIST, reinterpret_cast<intptr_t>(&entry));
    GR_Draw_Vertex_Texture(0, 0, 0, 0);
    GR_Draw_Vertex_Texture(1, 0, 1, 0);
    GR_Draw_Vertex_Texture_Color(1, 1, 0.5f, 1, 0x0000FF, 1.0f);
    GR_Draw_Primitive_End();
    ASSERT_EQ(g_CurrentVertexCount, 3);
    EXPECT_EQ(g_pLastTexture, GR_Texture_Get(page)->pTexture);
    // Coordinates run across the entry's 16 x 8 area at (8, 4) on a 64 x 32 page: u = 0.5 gives (8
    // + 8) / 64 and v = 1 gives (4 + 8) / 32. These are exact in a float, so plain equality holds.
    EXPECT_EQ(UV(0), std::make_pair(8.0f / 64, 4.0f / 32));
    EXPECT_EQ(UV(1), std::make_pair(24.0f / 64, 4.0f / 32));
    EXPECT_EQ(UV(2), std::make_pair(16.0f / 64, 12.0f / 32));
    Graphics::ResetVBuffers();

    // A slot id maps nothing.
    GR_Draw_Primitive_Begin(PRIM_POINTLIST, page);
    GR_Draw_Vertex_Texture(0, 0, 0.5f, 0.25f);
    GR_Draw_Primitive_End();
    EXPECT_EQ(UV(0), std::make_pair(0.5f, 0.25f));
    Graphics::ResetVBuffers();
    TexturePageEntry_Unregister(&entry);
}

TEST_F(PrimitivesTest, UserPrimitivesTooShortForTheirTypeOrOfNoTypeDrawNothing) {
    struct Case {
        int prim, vertices;
        bool drawn;
    };
    // Lines need 2 vertices and triangles 3. The fan with exactly 3 shows the limit is inclusive.
    // 0 and 7 are no primitive types, so even 6 vertices draw nothing.
    for (const Case c :
         {Case{PRIM_LINELIST, 1, false}, Case{PRIM_LINESTRIP, 1, false}, Case{PRIM_TRIANGLELIST, 2, false},
          Case{PRIM_TRIANGLESTRIP, 2, false}, Case{PRIM_TRIANGLEFAN, 3, true}, Case{0, 6, false}, Case{7, 6, false}}) {
        SCOPED_TRACE(c.prim);
        GR_Draw_Primitive_Begin(c.prim, -1);
        for (int i = 0; i < c.vertices; ++i) GR_Draw_Vertex(float(i), float(i % 2));
        GR_Draw_Primitive_End();
        EXPECT_EQ(g_CurrentVertexCount, c.drawn ? c.vertices : 0);
        // The gathered count returns to 0 even when nothing was drawn, so vertices of a refused
        // primitive cannot leak into the next.
        EXPECT_EQ(g_NumPrims, 0);
        Graphics::ResetVBuffers();
    }
}

TEST_F(PrimitivesTest, ClearsTouchOnlyTheBuffersTheyName) {
    GR_D3D_Set_View_Port(0, 0, kWidth, kHeight);
    // Gives all three buffers known values, so that each later clear can be seen to change its own
    // buffer and leave the others.
    GR_Draw_Clear_Ext(true, 0xFF00FF00u, true, 1.0f, true, 0);
    auto depthAt = [] {
        // Starts outside the depth range, so a read that wrote nothing could not pass for a depth.
        // The stencil reader below starts at 0xEE for the same effect.
        float d = -1;
        glReadPixels(5, 5, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &d);
        return d;
    };
    auto stencilAt = [] {
        GLubyte s = 0xEE;
        glReadPixels(5, 5, 1, 1, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, &s);
        return int(s);
    };
    GR_Draw_Clear_Depth(0.0f);  // the device's depth range 0-1 holds it at 0.5
    EXPECT_NEAR(depthAt(), 0.5f, 1e-3);
    EXPECT_EQ(stencilAt(), 0);
    EXPECT_EQ(PixelAt(Pixels(), 5, 5), 0xFF00FF00u);

    GR_Draw_Clear_Stencil(7);
    EXPECT_EQ(stencilAt(), 7);
    EXPECT_NEAR(depthAt(), 0.5f, 1e-3);
    EXPECT_EQ(PixelAt(Pixels(), 5, 5), 0xFF00FF00u);

    // Unlike the two before it, this clear takes all three buffers: the stencil goes from 7 to 0
    // and the depth from 0.5 to 1.
    GR_Draw_Clear_Alpha(0x0000FF, 0.5f);
    EXPECT_EQ(PixelAt(Pixels(), 5, 5), 0x7F0000FFu);
    EXPECT_EQ(stencilAt(), 0);
    EXPECT_NEAR(depthAt(), 1.0f, 1e-3);
}

TEST_F(PrimitivesTest, ASurfaceWithARoundedUpTextureIsClearedOnePixelPastItsEdge) {
    GR_D3D_Set_View_Port(0, 0, kWidth, kHeight);
    GR_Draw_Clear(0xFF000000u);
    // Static, so the source below can read it without capturing it and still convert to a plain
    // function pointer, and the test can change the size afterwards.
    static int s_texSize = 16;
    Primitives_SetClearSurfaceSource([](int* w, int* h, int* tw, int* th) {
        *w = *h = 10;
        *tw = *th = s_texSize;
        return true;
    });
    // The viewport now covers exactly the 10 x 10 surface in its 16 x 16 texture, which is the
    // case that widens the clear.
    GR_D3D_Set_View_Port(0, 0, 10, 10);
    GR_Draw_Clear(0xFF0000FFu);
    auto px = Pixels();
    EXPECT_EQ(PixelAt(px, 9, 9), 0xFF0000FFu);
    // Pixel 10 is the one past the edge and is cleared; pixel 11 is not, so the clear covers 11 x
    // 11 and not the whole texture.
    EXPECT_EQ(PixelAt(px, 10, 10), 0xFF0000FFu);
    EXPECT_EQ(PixelAt(px, 11, 11), 0xFF000000u);
    // The viewport is the surface's again.
    EXPECT_EQ(Integers(GL_VIEWPORT, 4)[2], 10);
    EXPECT_EQ(g_ViewPortW, 10);

    // A texture of the surface's own size, or a viewport elsewhere: the viewport as it is.
    s_texSize = 10;
    // The whole window is cleared to black again, or the red of the first case would still be at
    // (10, 10).
    GR_D3D_Set_View_Port(0, 0, kWidth, kHeight);
    GR_Draw_Clear(0xFF000000u);
    GR_D3D_Set_View_Port(0, 0, 10, 10);
    GR_Draw_Clear(0xFF0000FFu);
    px = Pixels();
    EXPECT_EQ(PixelAt(px, 9, 9), 0xFF0000FFu);
    EXPECT_EQ(PixelAt(px, 10, 10), 0xFF000000u);
    // The source is global and would go on answering for the clears of later tests.
    Primitives_SetClearSurfaceSource(nullptr);
}

TEST_F(PrimitivesTest, TheNewShapesDrawWhereTheirVerticesSay) {
    HeadlessDrawing::SetViews(kWidth, kHeight);
    GR_Draw_Clear(0xFF000000u);
    ZVKTL_draw_set_colour(0x0000FF);
    GR_Draw_Triangle(4, 4, 28, 4, 4, 28, false);
    ZVKTL_draw_set_colour(0x00FF00);
    GR_Draw_RoundRect(34, 4, 60, 28, 12, 12, false);
    ZVKTL_draw_set_colour(0xFFFF00);
    GR_Draw_Arrow(4, 40, 30, 40, 10);
    ZVKTL_draw_set_colour(0x00A0FF);
    GR_Draw_Button(34, 34, 60, 60, true);
    ZVKTL_draw_set_colour(0xFF00FF);
    GR_Draw_RoundRect(4, 48, 28, 60, 8, 8, true);
    Graphics::Flush();
    const auto px = Pixels();
    // Pixels on both sides of the edges: (26, 26) is inside the triangle's box but past its
    // slanted side, and (34, 4) is the corner cut off the round rectangle. The arrow's head is
    // about 2.7 pixels deep on each side at x = 22, so y = 41 is covered and 44 is not. The last
    // one shows that the outlined shape is empty inside.
    ExpectPixels(px, {{8, 8, 0xFF0000FFu},
                      {26, 26, 0xFF000000u},
                      {47, 16, 0xFF00FF00u},
                      {34, 4, 0xFF000000u},
                      {10, 40, 0xFFFFFF00u},
                      {22, 41, 0xFFFFFF00u},
                      {22, 44, 0xFF000000u},
                      {35, 35, 0xFFFFFFFFu},
                      {59, 59, 0xFF808080u},
                      {47, 47, 0xFF00A0FFu},
                      {16, 54, 0xFF000000u}});
    EXPECT_TRUE(WriteCornerPNG("shapes.png", px, kWidth, 64, 64));
}

}  // namespace

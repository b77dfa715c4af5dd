// Surfaces on the headless context: ids, the target stack's limits and
// errors, what a set or reset binds, the camera hand-over, drawing into a
// surface and showing it on the window, culling in both, part screenshots,
// depth read-backs, write-ins and copies.
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "runtime/core/code/Exception.h"
#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/support/MainThread.h"
#include "runtime/data/Buffer.h"
#include "runtime/data/BufferSurface.h"
#include "runtime/data/GameHeader.h"
#include "runtime/data/Hash.h"
#include "runtime/graphics/DrawSetup.h"
#include "runtime/graphics/Primitives.h"
#include "runtime/graphics/RenderStateManager.h"
#include "runtime/graphics/RenderTargets.h"
#include "runtime/graphics/ScreenGrab.h"
#include "runtime/graphics/Surfaces.h"
#include "runtime/graphics/Texture.h"
#include "runtime/graphics/TextureDraw.h"
#include "runtime/graphics/VertexBatch.h"
#include "runtime/graphics/images/Bitmap.h"
#include "runtime/graphics/images/PngReader.h"
#include "runtime/graphics/opengl/GLTexture.h"
#include "runtime/graphics/opengl/RenderTargetPool.h"
#include "runtime/layers/Camera.h"
#include "runtime/layers/WindowViews.h"
#include "tests/runtime/graphics/opengl/FramePNG.h"
#include "tests/runtime/graphics/opengl/GLTest.h"
#include "tests/support/HeadlessDrawing.h"

namespace {

constexpr uint32_t kRed = 0xFF0000FFu;
constexpr uint32_t kGreen = 0xFF00FF00u;
constexpr uint32_t kBlack = 0xFF000000u;

class SurfacesTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        if (IsSkipped()) return;
        RestartScriptErrors();
        StartSurfaceDrawing();
        g_GLCoordFixScaleY = 1.0f;
        g_MarkVerts = 0;
        HeadlessDrawing::SetViews(kWidth, kHeight);
        Output().clear();
    }
    void TearDown() override {
        if (s_context) {
            HeadlessDrawing::StopSurfacesAndTargets();
            g_States.SetRenderState(eRS_CullMode, 0);
            g_States.Flush();
            Error_Reset();
            Code_Variable_Reset();
        }
        GLTest::TearDown();
    }
    // The message of the script error the call raises ("" when none).
    static std::string Raised(const std::function<void()>& call) {
        try {
            call();
        } catch (const ZVKTLException& e) {
            return e.message();
        }
        return "";
    }
    static GLint Framebuffer() { return Integer(GL_FRAMEBUFFER_BINDING); }
    static void Rectangle(float x1, float y1, float x2, float y2, uint32_t colour) {
        ZVKTL_draw_set_colour(int(colour & 0xFFFFFF));
        ZVKTL_draw_rectangle(x1, y1, x2, y2, false);
    }
    static void Triangle(float x1, float y1, float x2, float y2, float x3, float y3) {
        GR_Draw_Primitive_Begin(PRIM_TRIANGLELIST, -1);
        GR_Draw_Vertex(x1, y1);
        GR_Draw_Vertex(x2, y2);
        GR_Draw_Vertex(x3, y3);
        GR_Draw_Primitive_End();
    }
};

// The slot table's end takes the surfaces' entries with it: their slots are
// gone, and an entry kept would later free whatever texture took its slot id.
TEST_F(SurfacesTest, TheSlotTablesEndEmptiesTheSurfaceTable) {
    const int surface = GR_Surface_Create(16, 16, -1, 6);
    ASSERT_GE(surface, 0);
    GR_Texture_End();
    EXPECT_FALSE(GR_Surface_Exists(surface));
    GR_Texture_Init();
    const uint32_t px[4] = {kRed, kRed, kRed, kRed};
    std::vector<int> textures;
    for (int i = 0; i < 3; ++i) textures.push_back(GR_Texture_Create_And_Fill(2, 2, px, 16, 6, 0));
    GR_Surface_FreeAll();
    for (const int t : textures) EXPECT_NE(GR_Texture_Get_NoLoad(t), nullptr) << t;
}

// Shapes on the window take the same lift before the first surface and after
// a reset; none while a surface is the target.
TEST_F(SurfacesTest, TheWindowsCoordinateFixIsTheSameBeforeAndAfterASurface) {
    const float atStart = g_GLCoordFixScaleY;
    EXPECT_EQ(atStart, 1.0f);
    const int surface = GR_Surface_Create(16, 16, -1, 6);
    ASSERT_TRUE(ZVKTL_surface_set_target_ext(0, surface, -1));
    EXPECT_EQ(g_GLCoordFixScaleY, 0.0f);
    ASSERT_TRUE(ZVKTL_surface_reset_target());
    EXPECT_EQ(g_GLCoordFixScaleY, atStart);
}

TEST_F(SurfacesTest, IdsAreNeverReused) {
    const int a = GR_Surface_Create(16, 16, -1, 6);
    const int b = GR_Surface_Create(16, 16, -1, 6);
    GR_Surface_Free(a, false);
    const int c = GR_Surface_Create(16, 16, -1, 6);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(c, 2);
    EXPECT_FALSE(GR_Surface_Exists(a));
    EXPECT_EQ(GR_Surface_Get_Width(a), -1);
    EXPECT_EQ(GR_Surface_Get_Texture(a), -1);
    EXPECT_EQ(GR_Surface_Get_Width(c), 16);
    EXPECT_TRUE(GR_Surface_Has_Depth(c));
    EXPECT_EQ(GR_Surface_Get_Format(c), 6);
    // Re-creating by an id needs its record.
    EXPECT_EQ(GR_Surface_Create(8, 8, 77, 6), -1);
    // Sizes the device cannot make are refused without taking an id.
    EXPECT_EQ(GR_Surface_Create(0, 8, -1, 6), -1);
    EXPECT_EQ(GR_Surface_Create(8, -3, -1, 6), -1);
    EXPECT_EQ(GR_Surface_Create(1 << 20, 8, -1, 6), -1);
    EXPECT_EQ(GR_Surface_Create(4, 4, -1, 6), 3);
    // Without depth buffers a surface has none.
    g_createsurfacedepthbuffers = 0;
    const int d = GR_Surface_Create(4, 4, -1, 6);
    EXPECT_FALSE(GR_Surface_Has_Depth(d));
    EXPECT_EQ(GR_Surface_Get_Texture_Depth(d), -1);
}

// Look-ups are answered from the surfaces found lately: whatever takes a
// record away (a free, a failed re-create, freeing them all) must be seen
// by the next look-up, also for an id that shares its place with another.
TEST_F(SurfacesTest, ARecordThatGoesIsNotFoundAgain) {
    g_createsurfacedepthbuffers = 0;
    std::vector<int> ids;
    for (int i = 0; i <= 1024; ++i) ids.push_back(GR_Surface_Create(1, 1 + i % 3, -1, 6));
    const int first = ids.front(), sharing = ids.back();
    ASSERT_EQ(sharing - first, 1024);
    for (int id : ids) ASSERT_TRUE(GR_Surface_Exists(id));
    EXPECT_EQ(GR_Surface_Get_Height(sharing), 1 + 1024 % 3);

    GR_Surface_Free(first, false);
    EXPECT_FALSE(GR_Surface_Exists(first));
    EXPECT_TRUE(GR_Surface_Exists(sharing));
    EXPECT_FALSE(GR_Surface_Exists(first));
    GR_Surface_Free(sharing, false);
    EXPECT_FALSE(GR_Surface_Exists(sharing));
    EXPECT_EQ(GR_Surface_Get_Width(sharing), -1);

    // A re-create at a size the device cannot make drops the record.
    const int failed = ids[1];
    ASSERT_EQ(GR_Surface_Get_Width(failed), 1);
    EXPECT_EQ(GR_Surface_Create(0, 8, failed, 6), -1);
    EXPECT_FALSE(GR_Surface_Exists(failed));

    const int kept = ids[2];
    ASSERT_TRUE(GR_Surface_Exists(kept));
    GR_Surface_FreeAll();
    EXPECT_FALSE(GR_Surface_Exists(kept));
    // Once the table is reset the ids start again, each with its new record.
    ASSERT_EQ(GR_Surface_Create(4, 4, -1, 6), 1025);
    EXPECT_TRUE(GR_Surface_Exists(1025));
    Surfaces_ResetForTest();
    EXPECT_FALSE(GR_Surface_Exists(1025));
    EXPECT_EQ(GR_Surface_Create(5, 7, -1, 6), 0);
    EXPECT_EQ(GR_Surface_Create(9, 3, -1, 6), 1);
    EXPECT_EQ(GR_Surface_Create(6, 2, -1, 6), 2);
    EXPECT_EQ(GR_Surface_Get_Width(kept), 6);
    EXPECT_EQ(GR_Surface_Get_Height(kept), 2);
}

TEST_F(SurfacesTest, TheStackHoldsSeventeenAndBalancesRepeatedSets) {
    const int s = GR_Surface_Create(32, 32, -1, 6);
    ASSERT_TRUE(ZVKTL_surface_set_target_ext(0, s, -1));
    EXPECT_NE(Framebuffer(), 0);
    EXPECT_EQ(ZVKTL_surface_get_target(), s);
    EXPECT_EQ(ZVKTL_surface_get_target_depth(), s);
    const int64_t binds = g_SurfaceTargetBinds;
    const int saved = countRenderBufferStack();
    // Setting the current target again pushes without touching the framebuffers.
    for (int i = 1; i < 17; ++i) ASSERT_TRUE(ZVKTL_surface_set_target_ext(0, s, -1)) << i;
    EXPECT_EQ(StackSP, 17);
    EXPECT_EQ(g_SurfaceTargetBinds, binds);
    EXPECT_EQ(countRenderBufferStack(), saved);
    EXPECT_EQ(Raised([&] { ZVKTL_surface_set_target_ext(0, s, -1); }),
              "Surface stack is full - ensure surface_reset_target() is called for each surface_set_target().");
    EXPECT_EQ(StackSP, 17);
    for (int i = 0; i < 16; ++i) ASSERT_TRUE(ZVKTL_surface_reset_target()) << i;
    EXPECT_EQ(g_SurfaceTargetBinds, binds);
    EXPECT_NE(Framebuffer(), 0) << "still in the surface";
    ASSERT_TRUE(ZVKTL_surface_reset_target());
    EXPECT_EQ(Framebuffer(), 0);
    EXPECT_EQ(ZVKTL_surface_get_target(), -1);
    EXPECT_EQ(Raised([] { ZVKTL_surface_reset_target(); }),
              "Unbalanced surface stack. you are trying to pop a surface that has not been set.");
    EXPECT_EQ(StackSP, 0);
}

TEST_F(SurfacesTest, BadTargetsAreRefused) {
    const int s = GR_Surface_Create(8, 8, -1, 6);
    EXPECT_EQ(Raised([] { ZVKTL_surface_set_target_ext(0, 42, -1); }),
              "Trying to set a surface target that does not exist.");
    EXPECT_EQ(Raised([&] { ZVKTL_surface_set_target_ext(0, s, 42); }),
              "Trying to use a depth buffer of a surface target that does not exist.");
    EXPECT_FALSE(ZVKTL_surface_set_target_ext(4, s, -1));
    EXPECT_FALSE(ZVKTL_surface_set_target_ext(-1, s, -1));
    EXPECT_NE(Output().find("surface_set_target failing as stage not valid 4 0\n"), std::string::npos);
    EXPECT_EQ(StackSP, 0);
    EXPECT_EQ(ZVKTL_surface_get_target_ext(4), -1);
    EXPECT_EQ(ZVKTL_surface_get_target_ext(-1), -1);
    // Stages 1-3 bind without pushing.
    const int t = GR_Surface_Create(8, 8, -1, 6);
    ASSERT_TRUE(ZVKTL_surface_set_target_ext(0, s, -1));
    ASSERT_TRUE(ZVKTL_surface_set_target_ext(1, t, -1));
    EXPECT_EQ(StackSP, 1);
    EXPECT_EQ(ZVKTL_surface_get_target_ext(1), t);
    ASSERT_TRUE(ZVKTL_surface_reset_target());
    EXPECT_EQ(ZVKTL_surface_get_target_ext(1), -1) << "the stage comes back with the entry";
}

TEST_F(SurfacesTest, FreeingTheTargetPopsAndResizingASavedSurfaceIsRefused) {
    const int a = GR_Surface_Create(16, 16, -1, 6);
    const int b = GR_Surface_Create(16, 16, -1, 6);
    ASSERT_TRUE(ZVKTL_surface_set_target_ext(0, a, -1));
    ASSERT_TRUE(ZVKTL_surface_set_target_ext(0, b, -1));
    const std::string inUse =
        "Surface in use via surface_set_target(). It can not be resized until it has been removed from the surface "
        "stack.";
    EXPECT_EQ(Raised([&] { GR_Surface_Resize(a, 32, 32); }), inUse);
    EXPECT_EQ(Raised([&] { GR_Surface_Resize(b, 32, 32); }), inUse);
    EXPECT_EQ(GR_Surface_Get_Width(a), 16);
    GR_Surface_Free(b, false);
    EXPECT_EQ(StackSP, 1);
    EXPECT_EQ(ZVKTL_surface_get_target(), a);
    GR_Surface_Free(a, false);
    EXPECT_EQ(StackSP, 0);
    EXPECT_EQ(Framebuffer(), 0);
    const int c = GR_Surface_Create(16, 16, -1, 6);
    ASSERT_TRUE(GR_Surface_Resize(c, 40, 24));
    EXPECT_EQ(GR_Surface_Get_Width(c), 40);
    EXPECT_EQ(GR_Surface_Get_Height(c), 24);
    EXPECT_FALSE(GR_Surface_Resize(99, 4, 4));
    // -1 is no surface: not one in use either.
    EXPECT_FALSE(FindActiveSurface(-1));
    EXPECT_EQ(Raised([] { EXPECT_FALSE(GR_Surface_Resize(-1, 4, 4)); }), "");
}

TEST_F(SurfacesTest, TheApplicationSurfaceSizeFollowsItsSurface) {
    const int app = GR_Surface_Create(64, 48, -1, 6);
    g_ApplicationSurface = app;
    ASSERT_TRUE(GR_Surface_Resize(app, 80, 60));
    EXPECT_EQ(g_ApplicationWidth, 80);
    EXPECT_EQ(g_ApplicationHeight, 60);
    GR_Surface_Free(app, false);
    EXPECT_TRUE(GR_Surface_Exists(app)) << "only a forced free takes the application surface";
    ASSERT_TRUE(GR_Texture_Free_Only(app));
    EXPECT_EQ(g_ApplicationWidth, 1);
    EXPECT_EQ(GR_Surface_Get(app)->texture, -1);
    EXPECT_EQ(GR_Surface_Create(100, 50, app, 6), app);
    EXPECT_EQ(GR_Surface_Get_Width(app), 100);
    EXPECT_EQ(g_ApplicationWidth, 100);
    GR_Surface_FreeAll();
    EXPECT_EQ(g_ApplicationSurface, kNoApplicationSurface);
    EXPECT_EQ(GR_Surface_Get_Width(app), -1);
    EXPECT_EQ(g_surfaces->m_Count, 0);
    EXPECT_EQ(GR_Surface_Create(4, 4, -1, 6), app + 1) << "the counter is not reset";
}

TEST_F(SurfacesTest, ASurfaceDrawnIntoIsShownTheRightWayUp) {
    const int s = GR_Surface_Create(32, 32, -1, 6);
    GR_Draw_Clear(kBlack);
    ASSERT_TRUE(ZVKTL_surface_set_target_ext(0, s, -1));
    GR_Draw_Clear_Ext(true, 0x00000000u, false, 0, false, 0);
    Rectangle(0, 0, 8, 8, kRed);
    ASSERT_TRUE(ZVKTL_surface_reset_target());
    GR_Surface_DrawSimple(s, 100, 100);
    GR_Surface_Draw(s, 200, 100, 2, 2, 0, 0xFFFFFF, 1);
    Graphics::Flush();
    const auto pixels = Pixels();
    EXPECT_EQ(PixelAt(pixels, 104, 104), kRed);
    EXPECT_EQ(PixelAt(pixels, 120, 120), kBlack);
    EXPECT_EQ(PixelAt(pixels, 110, 104), kBlack);
    EXPECT_EQ(PixelAt(pixels, 212, 112), kRed);
    EXPECT_EQ(PixelAt(pixels, 220, 104), kBlack);
    std::vector<uint8_t> part(size_t(160) * 64 * 4);
    for (int y = 0; y < 64; ++y)
        std::memcpy(&part[size_t(y) * 160 * 4], &pixels[(size_t(y + 90) * kWidth + 90) * 4], 160 * 4);
    EXPECT_TRUE(WriteFramePNG("surface-shown.png", part, 160, 64));
}

TEST_F(SurfacesTest, CullingKeepsTheSameTriangleOnTheWindowAndInASurface) {
    const int s = GR_Surface_Create(64, 64, -1, 6);
    g_States.SetRenderState(eRS_CullMode, 2);
    GR_Draw_Clear(kBlack);
    ZVKTL_draw_set_colour(0x00FF00);
    Triangle(0, 0, 10, 0, 0, 10);
    Triangle(20, 0, 20, 10, 30, 0);  // reversed
    ASSERT_TRUE(ZVKTL_surface_set_target_ext(0, s, -1));
    GR_Draw_Clear_Ext(true, 0xFF000000u, false, 0, false, 0);
    Triangle(0, 0, 10, 0, 0, 10);
    Triangle(20, 0, 20, 10, 30, 0);
    ASSERT_TRUE(ZVKTL_surface_reset_target());
    g_States.SetRenderState(eRS_CullMode, 0);
    GR_Surface_DrawSimple(s, 0, 100);
    Graphics::Flush();
    const auto pixels = Pixels();
    EXPECT_EQ(PixelAt(pixels, 2, 2), kGreen);
    EXPECT_EQ(PixelAt(pixels, 22, 2), kBlack);
    EXPECT_EQ(PixelAt(pixels, 2, 102), kGreen);
    EXPECT_EQ(PixelAt(pixels, 22, 102), kBlack);
    std::vector<uint8_t> part(size_t(64) * 128 * 4);
    for (int y = 0; y < 128; ++y) std::memcpy(&part[size_t(y) * 64 * 4], &pixels[size_t(y) * kWidth * 4], 64 * 4);
    EXPECT_TRUE(WriteFramePNG("surface-culling.png", part, 64, 128));
}

TEST_F(SurfacesTest, AScreenshotOutsideTheSurfaceIsTransparentThere) {
    const int s = GR_Surface_Create(8, 8, -1, 6);
    std::vector<uint32_t> px(64);
    for (int i = 0; i < 64; ++i) px[size_t(i)] = 0xFF000000u | uint32_t(i + 1);
    Texture* t = GR_Texture_Get_Surface(GR_Surface_Get_Texture(s));
    Graphics::Surface_SetRect(px.data(), t, 0, 0, 8, 8);
    IBitmap* b = GR_Surface_Screenshot_Part(s, -2, -2, 4, 4);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->GetWidth(), 4);
    EXPECT_EQ(b->GetHeight(), 4);
    int stride = 0;
    uint8_t* bits = b->LockBits(0, nullptr, &stride);
    const auto at = [&](int x, int y) {
        uint32_t v;
        std::memcpy(&v, bits + size_t(y) * stride + size_t(x) * 4, 4);
        return v;
    };
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            if (x < 2 || y < 2) {
                EXPECT_EQ(at(x, y), 0u) << x << "," << y;
            }
        }
    }
    EXPECT_EQ(at(2, 2), px[0]);
    EXPECT_EQ(at(3, 2), px[1]);
    EXPECT_EQ(at(2, 3), px[8]);
    EXPECT_EQ(at(3, 3), px[9]);
    b->UnlockBits(bits);
    delete b;
    EXPECT_NE(Output().find("Trying to grab data from outside surface bounds: x = -2, y = -2, w = 4, h = 4\n"),
              std::string::npos);

    // Inside: read as it stands.
    b = GR_Surface_Screenshot_Part(s, 4, 4, 2, 2);
    ASSERT_NE(b, nullptr);
    bits = b->LockBits(0, nullptr, &stride);
    EXPECT_EQ(at(0, 0), px[4 * 8 + 4]);
    EXPECT_EQ(at(1, 1), px[5 * 8 + 5]);
    b->UnlockBits(bits);
    delete b;

    // A write-in partly outside lands clipped.
    const uint32_t block[4] = {1, 2, 3, 0xFFABCDEFu};
    Graphics::Surface_SetRect(block, t, 7, 7, 2, 2);
    uint8_t* back = Graphics::Surface_GrabRect(t, 7, 7, 1, 1);
    ASSERT_NE(back, nullptr);
    uint32_t v;
    std::memcpy(&v, back, 4);
    EXPECT_EQ(v, 1u);
    MemoryManager::Free(back);
    back = Graphics::Texture_GrabRect(t, 6, 7, 1, 1);
    ASSERT_NE(back, nullptr);
    std::memcpy(&v, back, 4);
    EXPECT_EQ(v, px[7 * 8 + 6]);
    MemoryManager::Free(back);
    EXPECT_EQ(Graphics::Surface_GrabRect(t, 7, 7, 2, 2), nullptr) << "outside the texture";
}

TEST_F(SurfacesTest, ATextureIsReadFromTheDeviceOrFromItsPixels) {
    const uint32_t px[4] = {0xFF000001u, 0xFF000002u, 0xFF000003u, 0xFF000004u};
    const int id = GR_Texture_Create_And_Fill(2, 2, px, 16, 6, 0);
    Texture* t = GR_Texture_Get_NoLoad(id)->pTexture;
    ASSERT_NE(t, nullptr);
    // A texture scale other than 1 reads the texture's own pixels.
    for (int scale : {1, 2}) {
        g_TextureScale = scale;
        uint8_t* back = Graphics::Texture_GrabRect(t, 1, 0, 1, 2);
        g_TextureScale = 1;
        ASSERT_NE(back, nullptr) << scale;
        uint32_t v[2];
        std::memcpy(v, back, sizeof v);
        EXPECT_EQ(v[0], px[1]) << scale;
        EXPECT_EQ(v[1], px[3]) << scale;
        MemoryManager::Free(back);
    }
    EXPECT_EQ(Graphics::Texture_GrabRect(t, 1, 1, 2, 2), nullptr) << "outside the texture";
}

TEST_F(SurfacesTest, OnlyEightBitRGBASurfacesGiveScreenshots) {
    const int s = GR_Surface_Create(8, 8, -1, 12);
    ASSERT_GE(s, 0);
    Output().clear();
    EXPECT_EQ(GR_Surface_Screenshot_Part(s, 0, 0, 4, 4), nullptr);
    EXPECT_EQ(Output(),
              "GR_Surface_Screenshot_Part - can't add surface with format surface_r8unorm, must be "
              "surface_rgba8unorm\n");
    EXPECT_EQ(GR_Surface_Screenshot_Part(12345, 0, 0, 4, 4), nullptr);
}

TEST_F(SurfacesTest, DepthReadsBackInMinusOneToOne) {
    const int s = GR_Surface_Create(8, 4, -1, 6);
    Texture* depth = GR_Texture_Get_Surface(GR_Surface_Get_Texture_Depth(s));
    ASSERT_NE(depth, nullptr);
    ASSERT_TRUE(ZVKTL_surface_set_target_ext(0, s, -1));
    Graphics::Clear(0, 0.0f, 0, CLEAR_ZBUFFER);
    ASSERT_TRUE(ZVKTL_surface_reset_target());
    float* values = Graphics::Surface_GrabDepth(depth);
    ASSERT_NE(values, nullptr);
    for (int i = 0; i < 32; ++i) EXPECT_NEAR(values[i], 0.0f, 1e-4f) << i;
    MemoryManager::Free(values);

    std::vector<float> ramp(32);
    for (int i = 0; i < 32; ++i) ramp[size_t(i)] = -1.0f + 2.0f * float(i) / 31.0f;
    ASSERT_TRUE(Graphics::Surface_SetDepth(ramp.data(), depth));
    values = Graphics::Surface_GrabDepth(depth);
    ASSERT_NE(values, nullptr);
    for (int i = 0; i < 32; ++i) EXPECT_NEAR(values[i], ramp[size_t(i)], 1e-3f) << i;
    MemoryManager::Free(values);
    EXPECT_EQ(Framebuffer(), 0) << "the window is bound again";
}

TEST_F(SurfacesTest, ACopyMovesARectangleBetweenSurfaces) {
    const int a = GR_Surface_Create(16, 16, -1, 6);
    const int b = GR_Surface_Create(16, 16, -1, 6);
    Texture* ta = GR_Texture_Get_Surface(GR_Surface_Get_Texture(a));
    Texture* tb = GR_Texture_Get_Surface(GR_Surface_Get_Texture(b));
    std::vector<uint32_t> red(256, kRed), black(256, kBlack);
    Graphics::Surface_SetRect(red.data(), ta, 0, 0, 16, 16);
    Graphics::Surface_SetRect(black.data(), tb, 0, 0, 16, 16);
    Graphics::SurfaceCopy(tb, 8, 4, ta, 0, 0, 4, 4);
    uint8_t* back = Graphics::Surface_GrabRect(tb, 0, 0, 16, 16);
    ASSERT_NE(back, nullptr);
    const auto at = [&](int x, int y) {
        uint32_t v;
        std::memcpy(&v, back + (size_t(y) * 16 + x) * 4, 4);
        return v;
    };
    EXPECT_EQ(at(9, 5), kRed);
    EXPECT_EQ(at(11, 7), kRed);
    EXPECT_EQ(at(12, 5), kBlack);
    EXPECT_EQ(at(9, 8), kBlack);
    EXPECT_EQ(at(2, 2), kBlack);
    MemoryManager::Free(back);
    EXPECT_EQ(Framebuffer(), 0);
}

TEST_F(SurfacesTest, SurfaceDrawsForwardOrRefuse) {
    const int s = GR_Surface_Create(10, 20, -1, 6);
    GR_Surface_DrawStretched(s, 0, 0, 0, 40, 0xFFFFFF, 1);
    GR_Surface_DrawStretched(s, 0, 0, 40, -1, 0xFFFFFF, 1);
    GR_Surface_DrawSimple(99, 0, 0);
    EXPECT_EQ(g_CurrentVertexCount, 0);
    GR_Surface_DrawStretched(s, 5, 5, 30, 40, 0xFFFFFF, 1);
    ASSERT_EQ(g_CurrentVertexCount, 6);
    TexturedVertex v[6];
    std::memcpy(v, SrcVerts, sizeof v);
    EXPECT_FLOAT_EQ(v[2].x, 35);
    EXPECT_FLOAT_EQ(v[2].y, 45);
    Graphics::ResetVBuffers();
    // Degrees, turned about the draw position.
    GR_Surface_Draw(s, 0, 0, 1, 1, 90, 0xFFFFFF, 1);
    std::memcpy(v, SrcVerts, sizeof v);
    EXPECT_NEAR(v[1].x, 0, 1e-4);  // TR (10, 0) turned anticlockwise on screen to (0, -10)
    EXPECT_NEAR(v[1].y, -10, 1e-4);
    Graphics::ResetVBuffers();
    EXPECT_TRUE(ZVKTL_draw_surface_part_ext(s, 0, 0, 5, 5, 0, 0, 1, 1, 0xFFFFFF, 1));
    EXPECT_EQ(Raised([] { ZVKTL_draw_surface_part_ext(99, 0, 0, 5, 5, 0, 0, 1, 1, 0xFFFFFF, 1); }),
              "Trying to use non-existing surface.");
}

// A camera manager as the layers above hand it over: calls recorded.
struct FakeCameras {
    static inline int active = -1;
    static inline int defaultId = 0;
    static inline std::vector<int> existing;
    static inline std::vector<std::string> calls;
    static SurfaceCameraLink Link() {
        SurfaceCameraLink l;
        l.activeCamera = [](int* id, float view[5], zvMatrix*, zvMatrix*) {
            if (active < 0) return false;
            *id = active;
            const float v[5] = {10, 20, 300, 200, 0};
            std::copy(v, v + 5, view);
            return true;
        };
        l.updateDefaultCamera = [](float, float, float w, float h, float) {
            active = defaultId;
            calls.push_back("default " + std::to_string(int(w)) + "x" + std::to_string(int(h)));
        };
        l.restoreCamera = [](int id, const zvMatrix&, const zvMatrix&, bool* isDefault) {
            if (std::find(existing.begin(), existing.end(), id) == existing.end()) return false;
            active = id;
            *isDefault = id == defaultId;
            calls.push_back("restore " + std::to_string(id));
            return true;
        };
        l.updateActiveCamera = [](float x, float y, float, float, float) {
            calls.push_back("update " + std::to_string(int(x)) + "," + std::to_string(int(y)));
        };
        l.applyToActiveCamera = [](const zvMatrix&, const zvMatrix&) {
            calls.push_back("apply");
            return active >= 0;
        };
        return l;
    }
};

TEST_F(SurfacesTest, TheSavedCameraComesBackUnlessItWasDestroyed) {
    FakeCameras::active = 3;
    FakeCameras::existing = {0, 3};
    FakeCameras::calls.clear();
    Surfaces_SetCameraLink(FakeCameras::Link());
    const int s = GR_Surface_Create(64, 32, -1, 6);
    ASSERT_TRUE(ZVKTL_surface_set_target_ext(0, s, -1));
    EXPECT_EQ(g_ViewPortW, 64);
    ASSERT_TRUE(ZVKTL_surface_reset_target());
    EXPECT_EQ(FakeCameras::calls, (std::vector<std::string>{"default 64x32", "restore 3"}));
    EXPECT_EQ(g_ViewPortW, kWidth);

    FakeCameras::active = 3;
    FakeCameras::calls.clear();
    ASSERT_TRUE(ZVKTL_surface_set_target_ext(0, s, -1));
    GR_handle_destroyed_camera(3);
    EXPECT_EQ(SurfaceStack[0].cameraID, -2);
    ASSERT_TRUE(ZVKTL_surface_reset_target());
    // Rebuilt from the saved view area.
    EXPECT_EQ(FakeCameras::calls, (std::vector<std::string>{"default 64x32", "update 10,20", "apply"}));
}

TEST_F(SurfacesTest, PoppingToTheBottomInTheGUIPassSetsTheGUIView) {
    static bool gui = true;
    static int guiViews = 0;
    SurfaceCameraLink l;
    l.inGUIPass = [] { return gui; };
    l.setGuiView = [] { ++guiViews; };
    Surfaces_SetCameraLink(l);
    const int s = GR_Surface_Create(16, 16, -1, 6);
    ASSERT_TRUE(ZVKTL_surface_set_target_ext(0, s, -1));
    ASSERT_TRUE(ZVKTL_surface_set_target_ext(0, s, -1));
    ASSERT_TRUE(ZVKTL_surface_reset_target());
    EXPECT_EQ(guiViews, 0);
    ASSERT_TRUE(ZVKTL_surface_reset_target());
    EXPECT_EQ(guiViews, 1);
    EXPECT_EQ(g_ViewPortW, 16) << "the GUI view replaces the saved viewport";
}

TEST_F(SurfacesTest, WithTheRoomCamerasTheWindowIsTheSameWayUpAfterASurface) {
    GraphicsWindow_Link();
    g_CM.Clean();
    const int s = GR_Surface_Create(32, 32, -1, 6);
    GR_Draw_Clear(kBlack);
    const auto throughSurface = [&] {
        ASSERT_TRUE(ZVKTL_surface_set_target_ext(0, s, -1));
        GR_Draw_Clear_Ext(true, 0x00000000u, false, 0, false, 0);
        Rectangle(0, 0, 8, 8, kRed);
        ASSERT_TRUE(ZVKTL_surface_reset_target());
    };
    // No camera active: none afterwards either.
    throughSurface();
    EXPECT_EQ(g_CM.m_pActiveCamera, nullptr);
    Rectangle(10, 10, 30, 30, kGreen);
    GR_Surface_DrawSimple(s, 200, 10);

    // A room camera showing the window's area.
    CCamera* camera = g_CM.CreateCamera();
    camera->SetViewWidth(kWidth);
    camera->SetViewHeight(kHeight);
    camera->BuildView();
    g_CM.m_pActiveCamera = camera;
    CameraApplyMatrices(camera);
    throughSurface();
    EXPECT_EQ(g_CM.m_pActiveCamera, camera);
    Rectangle(40, 10, 60, 30, kGreen);
    GR_Surface_DrawSimple(s, 240, 10);
    // Destroyed while saved: rebuilt from the saved area on the default camera.
    ASSERT_TRUE(ZVKTL_surface_set_target_ext(0, s, -1));
    g_CM.DestroyCamera(camera->GetID());
    ASSERT_TRUE(ZVKTL_surface_reset_target());
    Rectangle(70, 10, 90, 30, kGreen);
    Graphics::Flush();
    GraphicsWindow_Link();
    Surfaces_ResetForTest();

    const auto pixels = Pixels();
    for (int x : {20, 50, 80}) {
        EXPECT_EQ(PixelAt(pixels, x, 20), kGreen) << x;
        EXPECT_EQ(PixelAt(pixels, x, kHeight - 20), kBlack) << x;
    }
    EXPECT_EQ(PixelAt(pixels, 204, 14), kRed);
    EXPECT_EQ(PixelAt(pixels, 244, 14), kRed);
    EXPECT_EQ(PixelAt(pixels, 204, 30), kBlack);
    std::vector<uint8_t> part(size_t(300) * 48 * 4);
    for (int y = 0; y < 48; ++y) std::memcpy(&part[size_t(y) * 300 * 4], &pixels[size_t(y) * kWidth * 4], 300 * 4);
    EXPECT_TRUE(WriteFramePNG("surface-cameras.png", part, 300, 48));
    g_CM.Clean();
}

// Between surfaces the camera in effect moves, stays, is set and reset, and
// its view changes size (as a resized window gives): after each pop the
// matrices in effect are those a camera built afresh for that view hands
// over, the camera's inverses are that camera's, and the draws land where it
// looks.
TEST_F(SurfacesTest, AfterASurfaceTheDrawsGoWhereTheCameraInEffectLooks) {
    GraphicsWindow_Link();
    g_CM.Clean();
    const int previousDefault = g_DefaultCameraID;
    CreateDefaultCamera();
    CCamera* room = g_CM.CreateCamera();
    const int s = GR_Surface_Create(32, 32, -1, 6);
    const float w = kWidth, h = kHeight;
    struct Step {
        const char* name;
        bool roomCamera;  // else the default camera
        float x, y, w, h;
    };
    const Step steps[] = {
        {"the default camera over the window", false, 0, 0, w, h},
        {"moved right", false, 100, 0, w, h},
        {"the same again", false, 100, 0, w, h},
        {"a room camera set", true, 0, 50, w, h},
        {"the default camera back", false, 100, 0, w, h},
        {"half the size", false, 0, 0, w / 2, h / 2},
        {"the whole window again", false, 0, 0, w, h},
    };
    const auto place = [](CCamera* c, const Step& step) {
        c->SetViewX(step.x);
        c->SetViewY(step.y);
        c->SetViewWidth(step.w);
        c->SetViewHeight(step.h);
    };
    const auto held = [] {
        std::vector<float> m(16 * 3);
        Graphics::GetMatrix(MATRIX_VIEW, m.data());
        Graphics::GetMatrix(MATRIX_PROJECTION, m.data() + 16);
        Graphics::GetMatrix(MATRIX_WORLD_VIEW_PROJECTION, m.data() + 32);
        return m;
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        if (step.roomCamera) {
            place(room, step);
            room->BuildView();
            g_CM.m_pActiveCamera = room;
            CameraApplyMatrices(room);
        } else {
            UpdateDefaultCamera(step.x, step.y, step.w, step.h, 0);
        }
        CCamera* inEffect = g_CM.m_pActiveCamera;
        ASSERT_TRUE(ZVKTL_surface_set_target_ext(0, s, -1));
        GR_Draw_Clear_Ext(true, 0x00000000u, false, 0, false, 0);
        Rectangle(0, 0, 8, 8, kRed);
        ASSERT_TRUE(ZVKTL_surface_reset_target());
        ASSERT_EQ(g_CM.m_pActiveCamera, inEffect);

        CCamera fresh;
        place(&fresh, step);
        fresh.BuildView();
        EXPECT_EQ(std::memcmp(inEffect->m_invViewMat.m, fresh.m_invViewMat.m, sizeof(zvMatrix)), 0);
        EXPECT_EQ(std::memcmp(inEffect->m_invViewProjMat.m, fresh.m_invViewProjMat.m, sizeof(zvMatrix)), 0);
        const std::vector<float> afterThePop = held();
        CameraApplyMatrices(&fresh);
        EXPECT_EQ(afterThePop, held());
        CameraApplyMatrices(inEffect);

        GR_Draw_Clear(kBlack);
        Rectangle(step.x + 20, step.y + 20, step.x + 40, step.y + 40, kGreen);
        Graphics::Flush();
        const auto pixels = Pixels();
        const float sx = w / step.w, sy = h / step.h;
        EXPECT_EQ(PixelAt(pixels, int(30 * sx), int(30 * sy)), kGreen);
        // Where the draw would land through a camera left over the window's top left.
        if (step.x != 0 || step.y != 0) {
            EXPECT_EQ(PixelAt(pixels, int(step.x + 30), int(step.y + 30)), kBlack);
        }
    }
    GraphicsWindow_Link();
    Surfaces_ResetForTest();
    g_CM.Clean();
    g_DefaultCameraID = previousDefault;
}

// The buffers read and write a surface's pixels through what the surfaces
// hand them: a get after drawing gives the drawn colour, a set of changed
// bytes followed by a get gives them back.
TEST_F(SurfacesTest, BuffersCopyASurfacesPixelsBothWays) {
    Surfaces_Link();
    const int s = GR_Surface_Create(8, 4, -1, 6);
    ASSERT_TRUE(ZVKTL_surface_set_target_ext(0, s, -1));
    GR_Draw_Clear_Ext(true, 0xFF0000FFu, false, 0, false, 0);  // opaque red
    ASSERT_TRUE(ZVKTL_surface_reset_target());
    Graphics::Flush();

    IBuffer out(0, eBuffer_Format_Grow, 1);
    ASSERT_TRUE(out.GetSurface(s));
    ASSERT_EQ(out.UsedSize(), 8 * 4 * 4);
    EXPECT_EQ(std::vector<uint8_t>(out.Data(), out.Data() + 4), (std::vector<uint8_t>{255, 0, 0, 255}));

    std::vector<uint8_t> blue(8 * 4 * 4);
    for (size_t i = 0; i < blue.size(); i += 4) {
        blue[i + 2] = 255;
        blue[i + 3] = 255;
    }
    IBuffer in(int(blue.size()), eBuffer_Format_Fixed, 1);
    in.WriteBytes(blue.data(), int(blue.size()));
    ASSERT_TRUE(in.SetSurface(s, 0));
    IBuffer back(0, eBuffer_Format_Grow, 1);
    ASSERT_TRUE(back.GetSurface(s));
    EXPECT_EQ(std::vector<uint8_t>(back.Data(), back.Data() + back.UsedSize()), blue);
    // A buffer too small for the surface changes nothing.
    IBuffer small(16, eBuffer_Format_Fixed, 1);
    EXPECT_FALSE(small.SetSurface(s, 0));
    EXPECT_FALSE(out.GetSurface(s + 1000));
    GR_Surface_Free(s, true);
}

// The device name of a surface's colour or depth texture.
GLuint ColourName(int s) { return GLuint(GR_Texture_Get_Surface(GR_Surface_Get_Texture(s))->texture); }
GLuint DepthName(int s) { return GLuint(GR_Texture_Get_Surface(GR_Surface_Get_Texture_Depth(s))->texture); }

// A freed surface's texture and framebuffer serve the next surface of its
// size and format, which starts cleared and draws like a new one; another
// size or format gets objects of its own.
TEST_F(SurfacesTest, AFreedSurfacesObjectsServeTheNextOfItsSizeCleared) {
    const int old = GR_Surface_Create(32, 32, -1, 6);
    const GLuint colour = ColourName(old), depth = DepthName(old);
    ASSERT_TRUE(ZVKTL_surface_set_target_ext(0, old, -1));
    GR_Draw_Clear_Ext(true, kGreen, false, 0, false, 0);
    ASSERT_TRUE(ZVKTL_surface_reset_target());
    GR_Surface_Free(old, false);
    EXPECT_EQ(RenderTargetPool_Count(), 2);
    EXPECT_FALSE(GR_Surface_Exists(old));

    const int other = GR_Surface_Create(16, 32, -1, 6);
    EXPECT_NE(ColourName(other), colour);
    const int s = GR_Surface_Create(32, 32, -1, 6);
    EXPECT_EQ(ColourName(s), colour);
    EXPECT_EQ(DepthName(s), depth);
    EXPECT_EQ(RenderTargetPool_Count(), 0);
    EXPECT_EQ(s, old + 2) << "ids are still never reused";

    Texture* texture = GR_Texture_Get_Surface(GR_Surface_Get_Texture(s));
    uint8_t* start = Graphics::Surface_GrabRect(texture, 0, 0, 32, 32);
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(start, start + 32 * 32 * 4), std::vector<uint8_t>(32 * 32 * 4, 0));
    MemoryManager::Free(start);

    GR_Draw_Clear(kBlack);
    ASSERT_TRUE(ZVKTL_surface_set_target_ext(0, s, -1));
    Rectangle(0, 0, 8, 8, kRed);
    ASSERT_TRUE(ZVKTL_surface_reset_target());
    GR_Surface_DrawSimple(s, 100, 100);
    Graphics::Flush();
    const auto pixels = Pixels();
    EXPECT_EQ(PixelAt(pixels, 104, 104), kRed);
    EXPECT_EQ(PixelAt(pixels, 120, 120), kBlack);
    EXPECT_EQ(PixelAt(pixels, 110, 104), kBlack);
}

// A kept framebuffer loses the depth its last surface attached: clearing
// the new surface that has none must not reach the depth texture another
// surface took from the pool.
TEST_F(SurfacesTest, AReusedFramebufferClearsNoOtherSurfacesDepth) {
    const int a = GR_Surface_Create(8, 4, -1, 6);
    ASSERT_TRUE(ZVKTL_surface_set_target_ext(0, a, -1));
    ASSERT_TRUE(ZVKTL_surface_reset_target());
    GR_Surface_Free(a, false);
    g_createsurfacedepthbuffers = 0;
    const int b = GR_Surface_Create(8, 4, -1, 6);  // a's colour target, no depth
    g_createsurfacedepthbuffers = 1;
    const int c = GR_Surface_Create(8, 4, -1, 6);  // a new colour target, a's depth
    EXPECT_EQ(RenderTargetPool_Count(), 0);
    Texture* depth = GR_Texture_Get_Surface(GR_Surface_Get_Texture_Depth(c));
    std::vector<float> ramp(32);
    for (int i = 0; i < 32; ++i) ramp[size_t(i)] = -1.0f + 2.0f * float(i) / 31.0f;
    ASSERT_TRUE(Graphics::Surface_SetDepth(ramp.data(), depth));

    ASSERT_TRUE(ZVKTL_surface_set_target_ext(0, b, -1));
    Graphics::Clear(0, 0.0f, 0, CLEAR_ZBUFFER);
    ASSERT_TRUE(ZVKTL_surface_reset_target());
    float* values = Graphics::Surface_GrabDepth(depth);
    ASSERT_NE(values, nullptr);
    for (int i = 0; i < 32; ++i) EXPECT_NEAR(values[i], ramp[size_t(i)], 1e-3f) << i;
    MemoryManager::Free(values);
}

// A context loss deletes what the pool kept; the pool never keeps more
// entries or bytes than its bounds, deleting the oldest first.
TEST_F(SurfacesTest, ThePoolIsBoundedAndEmptiedByAContextLoss) {
    g_createsurfacedepthbuffers = 0;
    std::vector<GLuint> names;
    for (int i = 0; i < kRenderTargetPoolMaxEntries + 10; ++i) {
        const int s = GR_Surface_Create(4, 4 + i, -1, 6);
        names.push_back(ColourName(s));
        GR_Surface_Free(s, false);
    }
    EXPECT_EQ(RenderTargetPool_Count(), kRenderTargetPoolMaxEntries);
    EXPECT_FALSE(glIsTexture(names.front())) << "the oldest went first";
    EXPECT_TRUE(glIsTexture(names.back()));

    // About 16 MiB each, of three sizes (one size would take back its own): only two fit.
    constexpr int kSide = 2048;
    std::vector<GLuint> large;
    for (int i = 0; i < 3; ++i) {
        const int s = GR_Surface_Create(kSide, kSide - i, -1, 6);
        ASSERT_GE(s, 0);
        large.push_back(ColourName(s));
        GR_Surface_Free(s, false);
    }
    EXPECT_LE(RenderTargetPool_Bytes(), kRenderTargetPoolMaxBytes);
    EXPECT_FALSE(glIsTexture(large[0]));
    EXPECT_TRUE(glIsTexture(large[2]));

    InvalidateOGLResources();
    EXPECT_EQ(RenderTargetPool_Count(), 0);
    EXPECT_EQ(RenderTargetPool_Bytes(), 0u);
    EXPECT_FALSE(glIsTexture(large[2]));
    EXPECT_FALSE(glIsTexture(names.back()));
}

// The depth texture attached to a surface's framebuffer (0 for none).
GLuint AttachedDepth(int s) {
    const Texture* t = GR_Texture_Get_Surface(GR_Surface_Get_Texture(s));
    GLint name = 0;
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(t->framebuffer));
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME,
                                          &name);
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(g_CurrentFrameBuffer));
    return GLuint(name);
}

bool BlueFirst(int s) { return (GR_Texture_Get_Surface(GR_Surface_Get_Texture(s))->flags & TEX_BLUE_FIRST) != 0; }

// The application surface alone is stored blue first, and only with its own
// depth attached from the start, through a resize too: a draw into a
// blue-first target without depth may take another path in the driver.
// Kept objects of one order never serve a surface of the other.
TEST_F(SurfacesTest, OnlyTheApplicationSurfaceIsStoredBlueFirstAndThenWithItsDepthAttached) {
    const int plain = GR_Surface_Create(32, 16, -1, 6);
    EXPECT_FALSE(BlueFirst(plain));
    const int app = GR_Surface_Create_Application(32, 16);
    ASSERT_GE(app, 0);
    EXPECT_TRUE(BlueFirst(app));
    EXPECT_NE(AttachedDepth(app), 0u);
    EXPECT_EQ(AttachedDepth(app), DepthName(app)) << "before it was ever a target";
    g_ApplicationSurface = app;
    ASSERT_TRUE(GR_Surface_Resize(app, 40, 24));
    EXPECT_TRUE(BlueFirst(app));
    EXPECT_EQ(AttachedDepth(app), DepthName(app));

    // Freed, its objects go to the next application surface of its size only.
    const GLuint blueName = ColourName(app);
    GR_Surface_Free(app, true);
    g_ApplicationSurface = kNoApplicationSurface;
    const int other = GR_Surface_Create(40, 24, -1, 6);
    EXPECT_NE(ColourName(other), blueName);
    EXPECT_FALSE(BlueFirst(other));
    const int again = GR_Surface_Create_Application(40, 24);
    EXPECT_EQ(ColourName(again), blueName);
    EXPECT_TRUE(BlueFirst(again));
    EXPECT_EQ(AttachedDepth(again), DepthName(again));

    // Without depth buffers it is stored as every other surface is.
    g_createsurfacedepthbuffers = 0;
    const int noDepth = GR_Surface_Create_Application(32, 16);
    g_createsurfacedepthbuffers = 1;
    EXPECT_FALSE(BlueFirst(noDepth));
    EXPECT_EQ(AttachedDepth(noDepth), 0u);
}

// The application surface, the frame's target, set with another surface's
// depth and reset keeps that depth attached (a reset binds the target as it
// is). When that surface goes while the application surface is still drawn
// into, a depth-tested draw in the same frame must be tested against and
// written into the application surface's own depth: not the freed depth
// (kept for reuse), not the depth of the surface that takes it next, and
// not none (deleted once the pool is full, or freed while still the depth).
TEST_F(SurfacesTest, FreeingADepthTheApplicationSurfaceBorrowedGivesItsOwnBack) {
    constexpr int kW = 16, kH = 8;
    enum class After { kNothing, kTakenByANewSurface, kPushedOutOfAFullPool };
    struct Case {
        const char* what;
        bool resetFirst;  // reset before the free, as a script's free must be
        After after;
    };
    const Case cases[] = {
        {"kept by the pool", true, After::kNothing},
        {"taken by the next surface of its size", true, After::kTakenByANewSurface},
        {"deleted from a full pool", true, After::kPushedOutOfAFullPool},
        {"freed while still the depth", false, After::kNothing},
        {"freed while still the depth, then deleted", false, After::kPushedOutOfAFullPool},
    };
    const auto fillDepth = [](int s, float value) {
        std::vector<float> values(size_t(kW) * kH, value);
        ASSERT_TRUE(Graphics::Surface_SetDepth(values.data(), GR_Texture_Get_Surface(GR_Surface_Get_Texture_Depth(s))));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RenderTargetPool_Empty();
        const int app = GR_Surface_Create_Application(kW, kH);
        ASSERT_TRUE(BlueFirst(app));
        g_ApplicationSurface = app;
        const int borrowed = GR_Surface_Create(kW, kH, -1, 6);
        const GLuint borrowedDepth = DepthName(borrowed);
        fillDepth(app, 1.0f);        // farthest: a draw passes
        fillDepth(borrowed, -1.0f);  // nearest: a draw is hidden
        ASSERT_TRUE(ZVKTL_surface_set_target_ext(0, app, -1));
        GR_Draw_Clear_Ext(true, kBlack, false, 0, false, 0);
        ASSERT_TRUE(ZVKTL_surface_set_target_ext(0, app, borrowed));
        if (c.resetFirst) {
            ASSERT_TRUE(ZVKTL_surface_reset_target());
        }
        GR_Surface_Free(borrowed, false);
        ASSERT_EQ(ZVKTL_surface_get_target(), app);
        ASSERT_EQ(ZVKTL_surface_get_target_depth(), app);
        int taker = -1;
        if (c.after == After::kTakenByANewSurface) {
            taker = GR_Surface_Create(kW, kH, -1, 6);
            ASSERT_EQ(RenderTargetPool_Count(), 0) << "it took the freed objects";
            fillDepth(taker, -1.0f);
        } else if (c.after == After::kPushedOutOfAFullPool) {
            g_createsurfacedepthbuffers = 0;
            // Each of another size, so that none takes back what the last left.
            for (int i = 0; i < kRenderTargetPoolMaxEntries; ++i)
                GR_Surface_Free(GR_Surface_Create(2, 2 + i, -1, 6), false);
            g_createsurfacedepthbuffers = 1;
            ASSERT_FALSE(glIsTexture(borrowedDepth)) << "the freed depth was deleted";
        }

        g_States.SetRenderState(eRS_ZEnable, 1);
        g_States.SetRenderState(eRS_ZWriteEnable, 1);
        g_States.SetRenderState(eRS_ZFunc, 4);  // less or equal
        Rectangle(0, 0, kW, kH, kRed);
        Graphics::Flush();
        g_States.SetRenderState(eRS_ZEnable, 0);
        ASSERT_TRUE(ZVKTL_surface_reset_target());

        uint8_t* colour = Graphics::Surface_GrabRect(GR_Texture_Get_Surface(GR_Surface_Get_Texture(app)), 0, 0, kW, kH);
        ASSERT_NE(colour, nullptr);
        uint32_t middle = 0;
        std::memcpy(&middle, colour + (size_t(kH / 2) * kW + kW / 2) * 4, 4);
        MemoryManager::Free(colour);
        EXPECT_EQ(middle, kRed) << "tested against the application surface's own depth";
        float* depth = Graphics::Surface_GrabDepth(GR_Texture_Get_Surface(GR_Surface_Get_Texture_Depth(app)));
        ASSERT_NE(depth, nullptr);
        EXPECT_LT(depth[size_t(kH / 2) * kW + kW / 2], 0.999f) << "the draw wrote the application surface's own depth";
        MemoryManager::Free(depth);

        if (taker >= 0) GR_Surface_Free(taker, false);
        GR_Surface_Free(app, true);
        g_ApplicationSurface = kNoApplicationSurface;
    }
}

// A surface stored blue first holds, reads back, copies and shows the same
// bytes as one stored red first, whatever is drawn into it and however it is
// drawn out. The first copy, from one blue-first surface into another that
// has never been a target, shows the fault of a blue-first target without
// depth: the driver's other path leaves it with other bytes.
TEST_F(SurfacesTest, ABlueFirstSurfaceHoldsAndShowsTheBytesOfARedFirstOne) {
    constexpr int kW = 24, kH = 16;
    const int blue = GR_Surface_Create_Application(kW, kH);
    const int red = GR_Surface_Create(kW, kH, -1, 6);
    ASSERT_TRUE(BlueFirst(blue));
    // A picture of translucent, distinct texels to draw with.
    const int picture = GR_Surface_Create(8, 8, -1, 6);
    std::vector<uint32_t> texels(64), start(size_t(kW) * kH);
    for (size_t i = 0; i < texels.size(); ++i) texels[i] = uint32_t(0x40302010u + i * 0x03070B0Du);
    for (size_t i = 0; i < start.size(); ++i) start[i] = uint32_t(0x80FF4020u ^ (i * 0x01020305u));
    Texture* pictureTexture = GR_Texture_Get_Surface(GR_Surface_Get_Texture(picture));
    Graphics::Surface_SetRect(texels.data(), pictureTexture, 0, 0, 8, 8);
    // The same picture stored blue first.
    const int bluePicture = GR_Surface_Create_Application(8, 8);
    Texture* bluePictureTexture = GR_Texture_Get_Surface(GR_Surface_Get_Texture(bluePicture));
    Graphics::Surface_SetRect(texels.data(), bluePictureTexture, 0, 0, 8, 8);
    const auto into = [](int s, const std::function<void()>& draw) {
        ASSERT_TRUE(ZVKTL_surface_set_target_ext(0, s, -1));
        draw();
        Graphics::Flush();
        ASSERT_TRUE(ZVKTL_surface_reset_target());
    };
    struct Case {
        const char* what;
        std::function<void(int)> draw;
    };
    const std::vector<Case> cases = {
        // First, before it has been a target (and had a depth attached by it).
        {"a copy into it from a blue-first surface",
         [&](int s) {
             Graphics::SurfaceCopy(GR_Texture_Get_Surface(GR_Surface_Get_Texture(s)), 3, 2, bluePictureTexture, 1, 1, 6,
                                   6);
         }},
        {"a copy into it",
         [&](int s) {
             Graphics::SurfaceCopy(GR_Texture_Get_Surface(GR_Surface_Get_Texture(s)), 3, 2, pictureTexture, 1, 1, 6, 6);
         }},
        {"a blue-first surface drawn into it",
         [&](int s) { into(s, [&] { GR_Surface_DrawStretched(bluePicture, 2, 1, 8, 8, 0xFFFFFF, 1); }); }},
        {"a tinted texture blended in off the pixel grid",
         [&](int s) { into(s, [&] { GR_Surface_DrawStretched(picture, 1.5f, 0.25f, 19, 13, 0x80C0FF, 0.6f); }); }},
        {"written in", [](int) {}},
        {"an opaque rectangle", [&](int s) { into(s, [] { Rectangle(2, 2, 9, 7, kRed); }); }},
        {"a translucent rectangle",
         [&](int s) {
             into(s, [] {
                 ZVKTL_draw_set_alpha(0.4f);
                 Rectangle(1, 3, 20, 12, 0x2080C0u);
                 ZVKTL_draw_set_alpha(1);
             });
         }},
    };
    const auto bytes = [](uint8_t* p, size_t n) {
        std::vector<uint8_t> v;
        if (p) v.assign(p, p + n);
        MemoryManager::Free(p);
        return v;
    };
    const size_t n = size_t(kW) * kH * 4;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int s : {blue, red}) {
            Graphics::Surface_SetRect(start.data(), GR_Texture_Get_Surface(GR_Surface_Get_Texture(s)), 0, 0, kW, kH);
            c.draw(s);
        }
        Texture* b = GR_Texture_Get_Surface(GR_Surface_Get_Texture(blue));
        Texture* r = GR_Texture_Get_Surface(GR_Surface_Get_Texture(red));
        const std::vector<uint8_t> held = bytes(Graphics::Surface_GrabRect(r, 0, 0, kW, kH), n);
        ASSERT_EQ(held.size(), n);
        EXPECT_EQ(bytes(Graphics::Surface_GrabRect(b, 0, 0, kW, kH), n), held);
        EXPECT_EQ(bytes(Graphics::Texture_GrabRect(b, 0, 0, kW, kH), n), held);
        EXPECT_EQ(bytes(Graphics::Surface_GrabRect(b, 5, 3, 1, 1), 4),
                  std::vector<uint8_t>(held.begin() + (3 * kW + 5) * 4, held.begin() + (3 * kW + 5) * 4 + 4));
        // Read as the current target, as a screenshot of it is.
        ASSERT_TRUE(ZVKTL_surface_set_target_ext(0, blue, -1));
        int format = 0;
        uint8_t* grabbed = Graphics::GrabScreenRect(kW, kH, 0, 0, kW, kH, &format);
        ASSERT_TRUE(ZVKTL_surface_reset_target());
        std::vector<uint8_t> screen(grabbed, grabbed + n);
        delete[] grabbed;
        EXPECT_EQ(screen, held);
        // Drawn out: copied into a red-first surface, and onto the window
        // stretched, tinted, filtered and blended over green.
        std::vector<uint8_t> copies[2], shown[2];
        for (int i : {0, 1}) {
            const int source = i == 0 ? blue : red;
            const int copy = GR_Surface_Create(kW, kH, -1, 6);
            Texture* target = GR_Texture_Get_Surface(GR_Surface_Get_Texture(copy));
            Graphics::SurfaceCopy(target, 0, 0, GR_Texture_Get_Surface(GR_Surface_Get_Texture(source)), 0, 0, kW, kH);
            copies[i] = bytes(Graphics::Surface_GrabRect(target, 0, 0, kW, kH), n);
            GR_Surface_Free(copy, false);
            GR_Draw_Clear(kGreen);
            g_States.SetSamplerState(0, eSS_MagFilter, 1);
            g_States.SetSamplerState(0, eSS_MinFilter, 1);
            GR_Surface_DrawStretched(source, 10.5f, 20.25f, 77, 53, 0xC0FF80, 0.7f);
            GR_Surface_DrawStretched(source, 100, 20, kW, kH, 0xFFFFFF, 1);
            Graphics::Flush();
            g_States.SetSamplerState(0, eSS_MagFilter, 0);
            g_States.SetSamplerState(0, eSS_MinFilter, 0);
            shown[i] = Pixels();
        }
        EXPECT_EQ(copies[0], copies[1]);
        EXPECT_TRUE(shown[0] == shown[1]) << "the window shows the same bytes";
    }
}

// The object at an attachment point of the bound framebuffer (0 for none).
GLint AttachedToBound(GLenum point) {
    GLint name = 0;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, point, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &name);
    return name;
}

// Flushing the textures, as a script may at any time, leaves a surface's
// depth (and stencil) as they are: the surface is drawn into with them again.
// Only a flush of the surfaces as well drops them, and then the depth record
// gets depth storage again when next bound, never a colour target of its own.
TEST_F(SurfacesTest, AFlushOfTheTexturesKeepsASurfacesDepthAndStencil) {
    struct Case {
        const char* what;
        bool depthTextures;
    };
    // The software driver takes no separate stencil renderbuffer beside a
    // depth one: the renderbuffer case has depth only.
    const Case cases[] = {{"a packed depth and stencil texture", true}, {"a depth renderbuffer", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const uint8_t packed = g_SupportPackedDepthStencil, depthTexture = g_SupportDepthTexture;
        const uint8_t stencil = g_SupportSeparate8bitStencil;
        g_SupportPackedDepthStencil = g_SupportDepthTexture = c.depthTextures ? 1 : 0;
        g_SupportSeparate8bitStencil = 0;
        const int s = GR_Surface_Create(8, 4, -1, 6);
        Texture* depth = GR_Texture_Get_Surface(GR_Surface_Get_Texture_Depth(s));
        ASSERT_NE(depth, nullptr);
        const GLint depthName = c.depthTextures ? depth->texture : depth->depthBuffer;
        const GLint stencilName = c.depthTextures ? depth->texture : 0;
        ASSERT_GT(depthName, 0);

        Graphics::TextureFlush(false);
        EXPECT_EQ(c.depthTextures ? depth->texture : depth->depthBuffer, depthName);
        EXPECT_EQ(c.depthTextures ? glIsTexture(GLuint(depthName)) : glIsRenderbuffer(GLuint(depthName)), GL_TRUE);
        ASSERT_TRUE(ZVKTL_surface_set_target_ext(0, s, -1));
        EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
        EXPECT_EQ(AttachedToBound(GL_DEPTH_ATTACHMENT), depthName);
        EXPECT_EQ(AttachedToBound(GL_STENCIL_ATTACHMENT), stencilName);
        ASSERT_TRUE(ZVKTL_surface_reset_target());

        g_bForceSurfaceFlush = true;
        Graphics::TextureFlush(true);
        g_bForceSurfaceFlush = false;
        Graphics::SetTexture(0, depth);
        EXPECT_EQ(depth->framebuffer, -1) << "the depth record became a colour target";
        if (c.depthTextures) {
            ASSERT_GE(depth->texture, 0);
            GLint depthBits = 0;
            glBindTexture(GL_TEXTURE_2D, GLuint(depth->texture));
            glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_DEPTH_SIZE, &depthBits);
            glBindTexture(GL_TEXTURE_2D, 0);
            SetLastTextureDirty();
            EXPECT_GT(depthBits, 0);
        } else {
            EXPECT_EQ(depth->texture, -1);
            EXPECT_GE(depth->depthBuffer, 0);
        }
        ASSERT_TRUE(ZVKTL_surface_set_target_ext(0, s, -1));
        EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
        EXPECT_EQ(AttachedToBound(GL_DEPTH_ATTACHMENT), c.depthTextures ? depth->texture : depth->depthBuffer);
        ASSERT_TRUE(ZVKTL_surface_reset_target());
        EXPECT_EQ(Output().find("Framebuffer error"), std::string::npos) << Output();
        GR_Surface_Free(s, false);
        g_SupportPackedDepthStencil = packed, g_SupportDepthTexture = depthTexture;
        g_SupportSeparate8bitStencil = stencil;
    }
}

}  // namespace

// The start of a step sends only what OpenGL may not already hold. Each case
// here reaches OpenGL behind the state cache's back (a new context, the
// neutral states of the window's last copy, a drawer with its own OpenGL
// calls, one texture on two stages); after it the step's start or the next
// draw must leave OpenGL holding what the cache records, read back from the
// headless context.
#include <cstdint>

#include "runtime/graphics/Primitives.h"
#include "runtime/graphics/RenderStateManager.h"
#include "runtime/graphics/RenderTargets.h"
#include "runtime/graphics/Surfaces.h"
#include "runtime/graphics/Texture.h"
#include "runtime/graphics/VertexBatch.h"
#include "runtime/graphics/opengl/GLTexture.h"
#include "runtime/graphics/view/GLView.h"
#include "runtime/graphics/view/OpenGLUtility.h"
#include "runtime/layers/RoomDraw.h"
#include "runtime/run/loop/MainLoop.h"
#include "tests/runtime/graphics/opengl/GLTest.h"
#include "tests/support/HeadlessDrawing.h"

namespace {

class DeviceInStep : public DrawingGLTest {
protected:
    void SetUp() override {
        DrawingGLTest::SetUp();
        if (IsSkipped()) return;
        RenderTargets_ResetForTest();
        Surfaces_ResetForTest();
    }
    void TearDown() override {
        if (s_context) {
            HeadlessDrawing::StopSurfacesAndTargets();
            g_States.Reset();
            g_States.Flush();
        }
        DrawingGLTest::TearDown();
    }
    // States away from their defaults whose loss shows in OpenGL's enables
    // and blending, sent and in step.
    static void SetStatesAwayFromDefaults() {
        g_States.SetRenderState(eRS_ZEnable, 1);
        g_States.SetRenderState(eRS_CullMode, 2);
        g_States.SetRenderState(eRS_StencilEnable, 1);
        g_States.SetRenderState(eRS_AlphaBlendEnable, 1);
        GR_D3D_Set_Blend(1);  // additive: source alpha, one
        g_States.Flush();
        ExpectOpenGLHoldsThem();
    }
    static void ExpectOpenGLHoldsThem() {
        EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
        EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
        EXPECT_TRUE(glIsEnabled(GL_STENCIL_TEST));
        EXPECT_TRUE(glIsEnabled(GL_BLEND));
        EXPECT_EQ(Integer(GL_BLEND_DST_RGB), GL_ONE);
    }
};

TEST_F(DeviceInStep, ANewContextIsSentEveryStateAtTheNextStepStart) {
    SetStatesAwayFromDefaults();
    // What a context lost and made again starts with; the window opened on it.
    s_context->ResetToNewState();
    ASSERT_TRUE(Graphics::OpenWindow(nullptr, kWidth, kHeight, 0));
    Graphics::Init();
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    DoAStep_Begin();
    ExpectOpenGLHoldsThem();
}

TEST_F(DeviceInStep, TheNeutralCopyOntoTheWindowLeavesTheStatesOfTheFrameAfterIt) {
    const int surface = GR_Surface_Create(16, 16, -1, 6);
    ASSERT_GE(surface, 0);
    // The window grey before the frame (a clear sends states of its own).
    GR_Draw_Clear(0xFF404040u);
    Graphics::Flush();
    SetStatesAwayFromDefaults();
    RenderSurface_AspectAdjusted(surface, 0, 0, 16, 16, false, true);
    ExpectOpenGLHoldsThem();
    // And the next frame draws with them: a translucent red rectangle over
    // the grey adds to it.
    g_States.SetRenderState(eRS_ZEnable, 0);
    g_States.SetRenderState(eRS_CullMode, 0);
    g_States.SetRenderState(eRS_StencilEnable, 0);
    DoAStep_Begin();
    ZVKTL_draw_set_colour(0x0000FF);
    ZVKTL_draw_set_alpha(0.5f);
    ZVKTL_draw_rectangle(32, 32, 48, 48, false);
    ZVKTL_draw_set_alpha(1.0f);
    Graphics::Flush();
    EXPECT_TRUE(NearColour(PixelAt(Pixels(), 40, 40), 0xFF4040C0u, 2));
}

TEST_F(DeviceInStep, AnImageDrawnWithItsOwnCallsLeavesTheStatesToTheNextStepStart) {
    SetStatesAwayFromDefaults();
    ZVOpenGLUtility::renderImage(0, ZVRect{0, 0, 8, 8});
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    DoAStep_Begin();
    ExpectOpenGLHoldsThem();
}

// A texture bound on one stage, then on another whose filter differs, takes
// the second stage's filter though no stage's values changed in between.
TEST_F(DeviceInStep, ATextureBoundOnASecondStageTakesThatStagesFilter) {
    const uint32_t px[4] = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFFFFFFFFu};
    const int id = GR_Texture_Create_And_Fill(2, 2, px, 16, 6, 0);
    ASSERT_GE(id, 0);
    const RTexture* slot = GR_Texture_Get(id);
    ASSERT_NE(slot, nullptr);
    Texture* texture = slot->pTexture;
    GR_D3D_Set_Texture_Interpolation_Ext(0, false);
    GR_D3D_Set_Texture_Interpolation_Ext(1, true);
    DoAStep_Begin();
    const auto magFilterOn = [&](int stage) {
        GLTexture_Bind(stage, texture);
        glActiveTexture(GLenum(GL_TEXTURE0 + stage));
        GLint filter = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &filter);
        glActiveTexture(GLenum(GL_TEXTURE0 + g_CurrActiveTexture));
        return filter;
    };
    EXPECT_EQ(magFilterOn(0), GL_NEAREST);
    EXPECT_EQ(magFilterOn(1), GL_LINEAR);
    // The next step starts with nothing to send; the stage keeps its texture.
    DoAStep_Begin();
    EXPECT_EQ(magFilterOn(1), GL_LINEAR);
    GLTexture_Bind(1, nullptr);
    GR_D3D_Set_Texture_Interpolation(true);
    g_States.Flush();
}

}  // namespace

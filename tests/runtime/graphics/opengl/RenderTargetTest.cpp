// Render targets on the headless context: the render-buffer stack's limits,
// binding and restoring with the current size and target sign, extra colour
// attachments and their draw buffers, depth attachments, the refusal to
// sample a texture being drawn into, and a surface drawn to the window.
#include <iostream>
#include <vector>

#include "runtime/graphics/ColourConversions.h"
#include "runtime/graphics/RenderTargets.h"
#include "runtime/graphics/VertexBatch.h"
#include "runtime/graphics/opengl/GLTexture.h"
#include "runtime/platform/Platform.h"
#include "tests/runtime/graphics/opengl/FramePNG.h"
#include "tests/runtime/graphics/opengl/GLTest.h"

namespace {

class RenderTargetTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        if (IsSkipped()) return;
        RenderTargets_ResetForTest();
    }
    void TearDown() override {
        if (s_context) {
            while (countRenderBufferStack() > 0) Graphics::RestoreRenderTarget();
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            glDrawBuffer(GL_BACK);
            for (Texture* t : made) {
                g_bForceSurfaceFlush = true;
                Graphics::FreeTexture(t);
                g_bForceSurfaceFlush = false;
            }
            made.clear();
            RenderTargets_ResetForTest();
        }
        GLTest::TearDown();
    }
    Texture* Target(int w, int h) {
        made.push_back(Graphics::CreateTexture(w, h, 0, TEXCREATE_RENDER_TARGET, 6));
        return made.back();
    }
    std::vector<Texture*> made;
};

TEST_F(RenderTargetTest, NinetyNinePushesSucceedAndTheHundredthFails) {
    for (int i = 0; i < 99; ++i) ASSERT_TRUE(pushRenderBufferStack()) << i;
    EXPECT_FALSE(pushRenderBufferStack());
    EXPECT_EQ(countRenderBufferStack(), 99);
    EXPECT_EQ(popRenderBufferStack(), 99);
    EXPECT_EQ(countRenderBufferStack(), 98);
    while (popRenderBufferStack() > 0) {
    }
    EXPECT_EQ(countRenderBufferStack(), 0);
    EXPECT_FALSE(Graphics::RestoreRenderTarget()) << "nothing saved";
    EXPECT_EQ(topRenderBufferStack().width, -1);
    EXPECT_EQ(topRenderBufferStackFormat(), 6);
}

TEST_F(RenderTargetTest, ARenderTargetHasAClearedCompleteFramebuffer) {
    Texture* rt = Target(32, 16);
    ASSERT_GE(rt->texture, 0);
    ASSERT_GE(rt->framebuffer, 0);
    EXPECT_EQ(Integer(GL_FRAMEBUFFER_BINDING), 0) << "the current target is bound again";
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(rt->framebuffer));
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    uint32_t pixel = 0x12345678;
    glReadPixels(5, 5, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &pixel);
    EXPECT_EQ(pixel, 0u);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    EXPECT_FALSE(rt->flags & TEX_NPOT);
    EXPECT_EQ(Output().find("Kaput"), std::string::npos);
}

TEST_F(RenderTargetTest, PushSetRestoreBringsBackTheSavedBinding) {
    Texture* rt = Target(64, 32);
    const int width = g_CurrFBOWidth, height = g_CurrFBOHeight;
    ASSERT_TRUE(pushRenderBufferStack());
    ASSERT_TRUE(Graphics::SetRenderTarget(0, rt, nullptr));
    EXPECT_EQ(g_CurrFBOWidth, 64);
    EXPECT_EQ(g_CurrFBOHeight, 32);
    EXPECT_EQ(g_RenderTargetActive, -1);
    EXPECT_EQ(g_CurrentFrameBuffer, rt->framebuffer);
    EXPECT_EQ(Integer(GL_FRAMEBUFFER_BINDING), rt->framebuffer);
    EXPECT_TRUE(isTextureBoundAsRenderTarget(rt));
    EXPECT_TRUE(Graphics::RestoreRenderTarget());
    EXPECT_EQ(g_CurrFBOWidth, width);
    EXPECT_EQ(g_CurrFBOHeight, height);
    EXPECT_EQ(g_RenderTargetActive, 1);
    EXPECT_EQ(Integer(GL_FRAMEBUFFER_BINDING), 0);
    EXPECT_FALSE(isTextureBoundAsRenderTarget(rt));
    EXPECT_EQ(Integer(GL_DRAW_BUFFER), g_defaultDrawBuffer);
}

// A target set and reset on top of another (a surface drawn while the
// application surface is the target) hands back a render target, not the
// window: drawing after the reset must keep the sign it had before the set,
// or it lands mirrored against what was drawn earlier in the same frame.
TEST_F(RenderTargetTest, RestoringOntoAnotherTargetKeepsItARenderTarget) {
    Texture* outer = Target(64, 32);
    Texture* inner = Target(16, 16);
    ASSERT_TRUE(pushRenderBufferStack());
    ASSERT_TRUE(Graphics::SetRenderTarget(0, outer, nullptr));
    ASSERT_TRUE(pushRenderBufferStack());
    ASSERT_TRUE(Graphics::SetRenderTarget(0, inner, nullptr));
    EXPECT_TRUE(Graphics::RestoreRenderTarget());
    EXPECT_EQ(g_RenderTargetActive, -1);
    EXPECT_EQ(g_CurrentFrameBuffer, outer->framebuffer);
    EXPECT_EQ(g_CurrFBOWidth, 64);
    EXPECT_TRUE(Graphics::RestoreRenderTarget());
    EXPECT_EQ(g_RenderTargetActive, 1);
    EXPECT_EQ(Integer(GL_FRAMEBUFFER_BINDING), 0);
}

TEST_F(RenderTargetTest, ExtraAttachmentsGiveDrawBuffersAndAreDetachedOnRestore) {
    Texture* rt = Target(16, 16);
    Texture* extra[3] = {Target(16, 16), Target(16, 16), Target(16, 16)};
    // On the default framebuffer an extra attachment does nothing.
    EXPECT_TRUE(Graphics::SetRenderTarget(1, extra[0], nullptr));
    EXPECT_EQ(currentRenderBufferStackEntry().colour[1], 0);
    EXPECT_FALSE(Graphics::SetRenderTarget(9, extra[0], nullptr));

    ASSERT_TRUE(pushRenderBufferStack());
    ASSERT_TRUE(Graphics::SetRenderTarget(0, rt, nullptr));
    if (g_maxColAttachments < 4) GTEST_SKIP() << "the driver offers " << g_maxColAttachments << " attachments";
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(Graphics::SetRenderTarget(i + 1, extra[i], nullptr));
    const GLint expected[4] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1, GL_COLOR_ATTACHMENT2, GL_COLOR_ATTACHMENT3};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Integer(GLenum(GL_DRAW_BUFFER0 + i)), expected[i]) << i;
    EXPECT_TRUE(isTextureBoundAsRenderTarget(extra[1]));

    // Drawing a clear reaches every attachment.
    Graphics::Clear(0xFF00FF00u, 1.0f, 0, CLEAR_TARGET);
    glReadBuffer(GL_COLOR_ATTACHMENT3);
    uint32_t pixel = 0;
    glReadPixels(3, 3, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &pixel);
    EXPECT_EQ(pixel, 0xFF00FF00u);
    glReadBuffer(GL_BACK);

    const GLuint framebuffer = GLuint(rt->framebuffer);
    ASSERT_TRUE(Graphics::RestoreRenderTarget());
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    GLint attached = -1;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT2, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME,
                                          &attached);
    EXPECT_EQ(attached, 0) << "the left framebuffer lost its extra attachments";
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

TEST_F(RenderTargetTest, DepthComesFromTheDepthTextureGiven) {
    Texture* rt = Target(16, 16);
    made.push_back(Graphics::CreateTexture(16, 16, 0, TEXCREATE_DEPTH, 6));
    Texture* depth = made.back();
    ASSERT_TRUE(depth->flags & TEX_DEPTH);
    ASSERT_TRUE(pushRenderBufferStack());
    ASSERT_TRUE(Graphics::SetRenderTarget(0, rt, depth));
    const GLenum point = g_SupportPackedDepthStencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT;
    GLint name = -1;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, g_SupportPackedDepthStencil ? GL_DEPTH_ATTACHMENT : point,
                                          GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &name);
    if (depth->texture >= 0) {
        EXPECT_EQ(name, depth->texture);
        EXPECT_EQ(g_CurrentDepthTexture, depth->texture);
    } else {
        EXPECT_EQ(name, depth->depthBuffer);
    }
    EXPECT_EQ(Output().find("Framebuffer error"), std::string::npos) << Output();
}

TEST_F(RenderTargetTest, SamplingTheTargetBeingDrawnIntoIsRefused) {
    Texture* rt = Target(16, 16);
    Texture* other = Target(16, 16);
    Graphics::SetTexture(0, other);
    ASSERT_EQ(_pLastTexture[0], other);
    ASSERT_TRUE(pushRenderBufferStack());
    ASSERT_TRUE(Graphics::SetRenderTarget(0, rt, nullptr));
    Output().clear();
    g_ForceTextureSet = true;
    Graphics::SetTexture(0, rt);
    g_ForceTextureSet = false;
    char expected[128];
    std::snprintf(expected, sizeof expected, "Trying to set texture that is also bound as surface2 - bailing...%p\n",
                  static_cast<void*>(rt));
    EXPECT_EQ(Output(), expected);
    EXPECT_EQ(_pLastTexture[0], other) << "the stage is left as it was";
    EXPECT_EQ(isSurfaceBoundAsTexture(other->framebuffer), true);
    EXPECT_EQ(isSurfaceBoundAsTexture(rt->framebuffer), false);
}

TEST_F(RenderTargetTest, BindingFramebufferMinusOneNamesWhereTheBindCameFrom) {
    DBG_BIND_FRAMEBUFFER(-1, "Surface.cpp", 42);
    EXPECT_EQ(Output(), "File: Surface.cpp\n, Line: 42\n\n");
    EXPECT_STREQ(g_DBG_context.file, "Surface.cpp");
    while (glGetError() != GL_NO_ERROR) {
    }
    Output().clear();
    DBG_BIND_FRAMEBUFFER(0);
    EXPECT_EQ(Output(), "");
    EXPECT_EQ(g_DBG_context.line, __LINE__ - 2) << "the caller's own line";
}

TEST_F(RenderTargetTest, ASurfaceDrawnOnTheWindowLooksLikeWhatWasDrawnIntoIt) {
    struct ColourVertex {
        float x, y, z;
        uint32_t colour;
    };
    // Into a 64 x 64 target: a blue background and a yellow triangle over
    // the corner at the target's origin (OpenGL's own bottom-up coordinates).
    Texture* rt = Target(64, 64);
    ASSERT_TRUE(pushRenderBufferStack());
    ASSERT_TRUE(Graphics::SetRenderTarget(0, rt, nullptr));
    Graphics::SetViewPort(0, 0, 64, 64);
    Graphics::Clear(0xFFFF0000u, 1.0f, 0, CLEAR_TARGET);
    const float ortho[16] = {2.0f / 64, 0, 0, 0, 0, 2.0f / 64, 0, 0, 0, 0, 1, 0, -1, -1, 0, 1};
    Graphics::SetMatrix(MATRIX_PROJECTION, ortho);
    auto* v = static_cast<ColourVertex*>(Graphics::AllocVerts(PRIM_TRIANGLELIST, nullptr, 16, 3));
    ASSERT_NE(v, nullptr);
    v[0] = {0, 0, 0, 0xFF00FFFFu};
    v[1] = {64, 0, 0, 0xFF00FFFFu};
    v[2] = {0, 64, 0, 0xFF00FFFFu};
    Graphics::Flush();
    ASSERT_TRUE(Graphics::RestoreRenderTarget());
    Graphics::SetViewPort(0, 0, kWidth, kHeight);

    // The target's texture on the window at 4 x scale, sampled as a texture.
    Graphics::Clear(0xFF202020u, 1.0f, 0, CLEAR_TARGET);
    Graphics::SetTexture(0, rt);
    glActiveTexture(GL_TEXTURE0);
    // The quad goes through the fixed-function pipeline, past the batch's
    // shaders: the program the batch left bound is put back afterwards.
    GLint program = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glUseProgram(0);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, kWidth, 0, kHeight, -1, 1);  // OpenGL's own bottom-up window
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_TEXTURE_2D);
    glBegin(GL_QUADS);
    glColor4f(1, 1, 1, 1);
    glTexCoord2f(0, 0), glVertex2f(100, 100);
    glTexCoord2f(1, 0), glVertex2f(356, 100);
    glTexCoord2f(1, 1), glVertex2f(356, 356);
    glTexCoord2f(0, 1), glVertex2f(100, 356);
    glEnd();
    glDisable(GL_TEXTURE_2D);
    glUseProgram(GLuint(program));
    const auto pixels = Pixels();
    ASSERT_TRUE(WriteFramePNG("surface_on_window.png", pixels, kWidth, kHeight));
    // Window rows from the top: the quad spans rows 412 to 667.
    const uint32_t nearOrigin = PixelAt(pixels, 110, 660);  // texel near (0, 0) of the target
    const uint32_t farCorner = PixelAt(pixels, 346, 420);   // texel near (63, 63)
    EXPECT_EQ(nearOrigin, 0xFF00FFFFu);
    EXPECT_EQ(farCorner, 0xFFFF0000u);
    EXPECT_EQ(PixelAt(pixels, 50, 50), 0xFF202020u);
}

// A surface set over another surface gives that one back as a surface: its
// rows keep running as when it was first set, and only the last restore
// returns to the window's.
TEST_F(RenderTargetTest, RestoringOntoASurfaceKeepsItASurface) {
    Texture* outer = Target(64, 32);
    Texture* inner = Target(16, 8);
    ASSERT_TRUE(pushRenderBufferStack());
    ASSERT_TRUE(Graphics::SetRenderTarget(0, outer, nullptr));
    ASSERT_TRUE(pushRenderBufferStack());
    ASSERT_TRUE(Graphics::SetRenderTarget(0, inner, nullptr));
    EXPECT_EQ(g_RenderTargetActive, -1);
    EXPECT_TRUE(Graphics::RestoreRenderTarget());
    EXPECT_EQ(Integer(GL_FRAMEBUFFER_BINDING), outer->framebuffer);
    EXPECT_EQ(g_CurrFBOWidth, 64);
    EXPECT_EQ(g_RenderTargetActive, -1);
    EXPECT_TRUE(Graphics::RestoreRenderTarget());
    EXPECT_EQ(Integer(GL_FRAMEBUFFER_BINDING), 0);
    EXPECT_EQ(g_RenderTargetActive, 1);
}

}  // namespace

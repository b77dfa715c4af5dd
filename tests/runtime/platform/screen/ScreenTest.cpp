// The real window on an X server (Xvfb in the tests): its OpenGL context, the
// splash drawn through the frame bracket, and a screenshot read back from it.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "runtime/graphics/ColourConversions.h"
#include "runtime/graphics/view/GLView.h"
#include "runtime/graphics/view/OpenGLUtility.h"
#include "runtime/platform/Platform.h"
#include "runtime/platform/window/DesktopWindow.h"
#include "runtime/platform/window/GLContext.h"
#include "runtime/platform/window/WindowSize.h"
#include "tests/support/GameFolder.h"
#include "tests/support/core/TestEnvironment.h"

namespace {
namespace ScreenTestLocal {

class Screen : public ::testing::Test {
protected:
    static void SetUpTestSuite() { PicturesInASaveAreaOfTheirOwn(); }
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (ctest runs this on an Xvfb server of its own)";
        test_env::Unset("SDL_VIDEODRIVER");
        ASSERT_TRUE(DesktopWindow_Create("Tovarin", 640, 360));
        if (!g_pGLView || !g_pGLView->oglContext) GTEST_SKIP() << "the X server offers no OpenGL";
    }
    void TearDown() override {
        if (DesktopWindow_Exists()) DesktopWindow_Destroy();
    }
};

TEST_F(Screen, TheWindowsContextIsALegacyContextWithDepthAndStencil) {
    EXPECT_EQ(Graphics_GetContext(), g_pGLView->oglContext);
    EXPECT_EQ(Graphics_GetContext()->DrawableWidth(), 640);
    GLint depth = 0, stencil = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depth);
    glGetIntegerv(GL_STENCIL_BITS, &stencil);
    EXPECT_GE(depth, 24);
    EXPECT_GE(stencil, 8);
    // A compatibility context: the fixed-function matrix stack is there.
    glMatrixMode(GL_PROJECTION);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    DesktopWindow_Destroy();
    EXPECT_EQ(Graphics_GetContext(), nullptr);
}

// A square splash in a 640 x 360 window: centred, 360 pixels wide, black
// bars on both sides. The frame is read back and kept as a PNG to look at.
TEST_F(Screen, TheSplashIsShownCentredAndTheScreenshotSaysSo) {
    const int size = 64;
    std::vector<uint8_t> image(size * size * 4);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            uint8_t* p = &image[(size_t(y) * size + size_t(x)) * 4];
            const bool top = y < size / 2;
            p[0] = top ? 230 : 40;  // warm top half, cool bottom half
            p[1] = uint8_t(x * 4);
            p[2] = top ? 60 : 220;
            p[3] = 255;
        }
    }
    ZVOpenGLUtility::loadTextureData(image.data(), size, size, 4, g_pGLView->splash);
    DesktopWindow_Show();
    g_pGLView->beginRender(true);
    std::vector<uint8_t> pixels(640 * 360 * 4);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, 640, 360, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    g_pGLView->endRender({}, false, true);
    std::vector<uint8_t> upright(pixels.size());
    for (int y = 0; y < 360; ++y) std::memcpy(&upright[size_t(359 - y) * 2560], &pixels[size_t(y) * 2560], 2560);
    ASSERT_TRUE(WritePNG32("window_screenshot.png", upright.data(), 640, 360, -1));
    auto at = [&](int x, int y) { return &upright[(size_t(y) * 640 + size_t(x)) * 4]; };
    EXPECT_EQ(at(100, 180)[0], 0);    // left bar
    EXPECT_EQ(at(560, 180)[0], 0);    // right bar
    EXPECT_GT(at(320, 60)[0], 200);   // the warm top half at the top
    EXPECT_GT(at(320, 300)[2], 200);  // the cool bottom half at the bottom
    EXPECT_GT(at(480, 60)[0], 200);   // the splash's right edge at x 499
}

}  // namespace ScreenTestLocal
}  // namespace

// The view on a headless context: context format, render size and target,
// the tracking rectangle, the splash fit, saving the target and textures.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "runtime/core/support/Console.h"
#include "runtime/data/LoadSave.h"
#include "runtime/graphics/ColourConversions.h"
#include "runtime/graphics/GraphicsDevice.h"
#include "runtime/graphics/RenderStateManager.h"
#include "runtime/graphics/RenderTargets.h"
#include "runtime/graphics/images/PngReader.h"
#include "runtime/graphics/images/QoifReader.h"
#include "runtime/graphics/opengl/GLDevice.h"
#include "runtime/graphics/view/GLRenderTarget.h"
#include "runtime/graphics/view/OpenGLUtility.h"
#include "runtime/platform/Platform.h"
#include "runtime/platform/window/WindowSize.h"
#include "tests/runtime/graphics/images/ImageFixtures.h"
#include "tests/runtime/graphics/view/EglContext.h"
#include "tests/support/GameFolder.h"
#include "tests/support/core/TestEnvironment.h"

namespace {

// Console output of the running test, one entry for each call of the output function. It is a
// global because g_pOutputFunc takes a plain function with no place for a fixture pointer.
std::vector<std::string> g_lines;
void Capture(const char* text) { g_lines.emplace_back(text); }

// Counts the entries that contain the text, each once however often the text occurs in it.
int CountLines(const char* needle) {
    int n = 0;
    for (const std::string& l : g_lines) n += l.find(needle) != std::string::npos;
    return n;
}

// A file that cannot be opened gives an empty vector.
std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The view reads process-wide settings, so each test starts and ends with the same ones: no
// retina, a scale of 1 and no console hook.
class View : public ::testing::Test {
protected:
    static void SetUpTestSuite() { PicturesInASaveAreaOfTheirOwn(); }
    void SetUp() override {
        g_lines.clear();
        // Installed before a test opens its view, so the lines logged during initWithFrame are
        // caught too.
        g_pOutputFunc = Capture;
        g_UseRetina = false;
        g_backingScaleFactor = 1.0;
        // Entries left by an earlier test would upset the check for an empty stack after the
        // splash test.
        clearRenderBufferStack();
    }
    void TearDown() override {
        g_pOutputFunc = nullptr;
        // The splash test ends with this at 0; without the reset, later tests would draw in the
        // other mode.
        g_UsingGL2 = 1;
        g_UseRetina = false;
        g_backingScaleFactor = 1.0;
    }
    // A view of w x h points on the headless context; skips without EGL.
    bool Open(ZVGLView& view, double w, double h) {
        view.initWithFrame({0, 0, w, h}, MakeEglContext);
        return view.oglContext != nullptr;
    }
};

// A macro because GTEST_SKIP returns from the function it stands in, which must be the test body
// itself. It expands to a bare if, so it should not be put in front of an else.
#define OPEN_OR_SKIP(view, w, h) \
    if (!Open(view, w, h)) GTEST_SKIP() << "no EGL on this machine"

TEST_F(View, InitOpenGLMakesACurrentContextWithDepthAndStencilAndSetsTheSizes) {
    ZVGLView view;
    OPEN_OR_SKIP(view, 800, 480);
    EXPECT_TRUE(view.bContextCreated);
    EXPECT_EQ(Graphics_GetContext(), view.oglContext);
    GLint depth = 0, stencil = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depth);
    glGetIntegerv(GL_STENCIL_BITS, &stencil);
    // EGL treats the asked sizes as minimums, so more bits than these are fine.
    EXPECT_GE(depth, 24);
    EXPECT_GE(stencil, 8);
    EXPECT_EQ(g_DeviceWidth, 800);
    EXPECT_EQ(g_DeviceHeight, 480);
    EXPECT_EQ(g_WindowWidth, 800);
    ASSERT_NE(view.primaryRenderTarget, nullptr);
    EXPECT_TRUE(view.primaryRenderTarget->isOk());
    // Before the context existed, the render size was only logged.
    EXPECT_EQ(CountLines("Nil context detected"), 1);
}

// The inner block ends the view's life before the last check, which would find a pointer to a
// destroyed context if the view did not withdraw it.
TEST_F(View, TheContextLeavesTheBackEndWithTheView) {
    {
        ZVGLView view;
        OPEN_OR_SKIP(view, 64, 64);
        ASSERT_NE(Graphics_GetContext(), nullptr);
    }
    EXPECT_EQ(Graphics_GetContext(), nullptr);
}

// The frame's start turns depth testing, depth writes and blending on
// itself; the step's start gives OpenGL the game's values of them back.
TEST_F(View, TheStatesTheFrameStartSetsAreTheGamesAgainAtTheStepStart) {
    ZVGLView view;
    OPEN_OR_SKIP(view, 64, 64);
    ASSERT_TRUE(Graphics::OpenWindow(nullptr, 64, 64, 0));
    // The game's values are the opposite of what the frame's start sets, so each check below can
    // fail.
    g_States.SetRenderState(eRS_ZEnable, 0);
    g_States.SetRenderState(eRS_ZWriteEnable, 0);
    g_States.SetRenderState(eRS_AlphaBlendEnable, 0);
    // OpenGL now agrees with the recorded states. beginRender then changes OpenGL behind the
    // record, so Sync has to send values that, by the record, never changed.
    g_States.Flush();
    view.beginRender(false);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    g_States.Sync();
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    // Starts as true, so a read that wrote nothing would fail the check.
    GLboolean depthWrites = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
    EXPECT_FALSE(depthWrites);
    view.endRender({}, false, true);
    // States, resources and device are process-wide and are given up here, while the view's
    // context still exists.
    g_States.Reset();
    g_States.Flush();
    InvalidateOGLResources();
    Graphics_SetDevice(nullptr);
    g_GraphicsInitialised = 0;
}

TEST_F(View, TheSameRenderSizeTwiceMakesOneTargetAndOneLine) {
    ZVGLView view;
    OPEN_OR_SKIP(view, 800, 480);
    // Opening the view has already logged a render size line, which would spoil the counts below.
    g_lines.clear();
    view.setRenderSize(640, 480);
    GLRenderTarget* first = view.primaryRenderTarget;
    // Cleared by hand so that a second call doing the full work again would show by setting it.
    view.bRequiresClear = false;
    view.setRenderSize(640, 480);
    EXPECT_EQ(view.primaryRenderTarget, first);
    EXPECT_FALSE(view.bRequiresClear);
    EXPECT_EQ(CountLines("!!!!########  rendersize=(640.000000,480.000000) - displayWidthHeight(800,480)"), 1);
    view.setRenderSize(320, 240);
    // One line for 640 x 480, none for its repeat and one for 320 x 240.
    EXPECT_EQ(CountLines("rendersize="), 2);
    EXPECT_TRUE(view.bRequiresClear);
    EXPECT_FLOAT_EQ(view.primaryRenderTarget->width(), 320);
}

TEST_F(View, BackingPixelsDoubleTheTargetAndTheDeviceSize) {
    // Set before the view opens, as the sizes checked here are worked out while it does: 800 x 480
    // points at a scale of 2 make 1600 x 960 pixels.
    g_UseRetina = true;
    g_backingScaleFactor = 2.0;
    ZVGLView view;
    OPEN_OR_SKIP(view, 800, 480);
    EXPECT_TRUE(view.bSupportRetina);
    EXPECT_FLOAT_EQ(view.primaryRenderTarget->width(), 1600);
    EXPECT_FLOAT_EQ(view.primaryRenderTarget->height(), 960);
    EXPECT_EQ(g_DeviceWidth, 1600);
    EXPECT_EQ(g_DeviceHeight, 960);
}

TEST_F(View, TrackingFillRectKeepsTheTargetsAspectInTheMiddle) {
    ZVGLView view;
    OPEN_OR_SKIP(view, 640, 480);
    struct Case {
        double w, h;
        ZVRect expected;
    };
    // The target is 640 x 480. In 1600 x 600 the height limits the scale to 600 / 480 = 1.25, so
    // the width is 800 and (1600 - 800) / 2 = 400 is left on each side. In 800 x 1200 the width
    // limits it to 1.25 as well, giving a height of 600 and 300 above and below.
    for (const Case& c :
         {Case{1600, 600, {400, 0, 800, 600}}, Case{800, 1200, {0, 300, 800, 600}}, Case{640, 480, {0, 0, 640, 480}}}) {
        view.setFrame({0, 0, c.w, c.h});
        const ZVRect r = view.getTrackingFillRect();
        EXPECT_DOUBLE_EQ(r.x, c.expected.x) << c.w << "x" << c.h;
        EXPECT_DOUBLE_EQ(r.y, c.expected.y) << c.w << "x" << c.h;
        EXPECT_DOUBLE_EQ(r.width, c.expected.width) << c.w << "x" << c.h;
        EXPECT_DOUBLE_EQ(r.height, c.expected.height) << c.w << "x" << c.h;
    }
    // When the window size is tracked the aspect no longer counts and the whole frame is filled,
    // without margins.
    view.bTrackWindowSize = true;
    view.setFrame({0, 0, 1600, 600});
    const ZVRect whole = view.getTrackingFillRect();
    EXPECT_EQ(whole.width, 1600);
    EXPECT_EQ(whole.height, 600);
    EXPECT_EQ(whole.x, 0);
}

// A 512 x 512 white splash in a 1000 x 500 view: with or without shaders it
// covers x 250 to 749 and the whole height.
TEST_F(View, SplashIsFittedWithItsAspectInBothModes) {
    // The extent is the share of the view that the picture covers. The smaller scale wins: 500 /
    // 512 makes the splash 500 wide, half of 1000. For 1024 x 768 in 1280 x 720 the scale is
    // 0.9375, so 960 of 1280 is 0.75. The margins are half of what is left, (1000 - 500) / 2 =
    // 250.
    EXPECT_FLOAT_EQ(ZVOpenGLUtility::ProportionalExtent(1000, 500, 512, 512).x, 0.5f);
    EXPECT_FLOAT_EQ(ZVOpenGLUtility::ProportionalExtent(1000, 500, 512, 512).y, 1.0f);
    EXPECT_FLOAT_EQ(ZVOpenGLUtility::ProportionalExtent(1280, 720, 1024, 768).x, 0.75f);
    EXPECT_EQ(ZVOpenGLUtility::ProportionalMargins(1000, 500, 512, 512).horizontal, 250);
    EXPECT_EQ(ZVOpenGLUtility::ProportionalMargins(500, 1000, 512, 512).vertical, 250);
    ZVGLView view;
    OPEN_OR_SKIP(view, 1000, 500);
    std::vector<uint8_t> white(512 * 512 * 4, 255);
    ZVOpenGLUtility::loadTextureData(white.data(), 512, 512, 4, view.splash);
    // 1 draws with shaders and 0 without; both must hit the same pixels.
    for (int mode : {1, 0}) {
        g_UsingGL2 = mode;
        glClearColor(0, 0, 0, 1);
        // Asks for a fresh black clear, so the second mode cannot pass on pixels the first one
        // drew.
        view.bRequiresClear = true;
        view.beginRender(true);
        std::vector<uint8_t> pixels(1000 * 500 * 4);
        // beginRender(true) has drawn the splash by now; it is read back before endRender closes
        // the frame.
        glReadPixels(0, 0, 1000, 500, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        view.endRender({}, false, true);
        // The red byte of a pixel is enough, as the picture is white on black.
        auto at = [&](int x, int y) { return pixels[(size_t(y) * 1000 + size_t(x)) * 4]; };
        // The columns on both sides of each edge pin the fit to the pixel; the first, middle and
        // last rows show that it covers the full height.
        for (int y : {0, 250, 499}) {
            EXPECT_EQ(at(249, y), 0) << "mode " << mode << " y " << y;
            EXPECT_EQ(at(250, y), 255) << "mode " << mode << " y " << y;
            EXPECT_EQ(at(749, y), 255) << "mode " << mode << " y " << y;
            EXPECT_EQ(at(750, y), 0) << "mode " << mode << " y " << y;
        }
        // The picture, upright, for a look.
        std::vector<uint8_t> upright(pixels.size());
        // glReadPixels returns the bottom row first and a PNG starts at the top, so row 0 moves to
        // row 499. A row is 1000 * 4 = 4000 bytes.
        for (int y = 0; y < 500; ++y) std::memcpy(&upright[size_t(499 - y) * 4000], &pixels[size_t(y) * 4000], 4000);
        WritePNG32(("splash_mode" + std::to_string(mode) + ".png").c_str(), upright.data(), 1000, 500, -1);
    }
    // Each frame must take off the stack what it put on, in both modes.
    EXPECT_EQ(countRenderBufferStack(), 0);
}

TEST_F(View, SavedTargetIsUprightWithTheRedTopHalfFirst) {
    ZVGLView view;
    OPEN_OR_SKIP(view, 64, 64);
    // Half as high as the view, so a save that took the view's size instead of the target's would
    // fail the height check.
    GLRenderTarget target(64, 32);
    ASSERT_TRUE(target.isOk());
    bindFBO(int(target.renderBuffer()), 64, 32);
    // glClear obeys the scissor box and ignores the viewport. The blue clear therefore needs the
    // scissor off to fill everything, and the red one needs it on to keep to rows 16 to 31.
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, 64, 32);
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 16, 64, 16);  // GL counts rows from the bottom: this is the top half
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    ASSERT_TRUE(target.saveToPNGNamed("target_saved.png"));
    EXPECT_EQ(g_CurrentFrameBuffer, 0);  // unbound afterwards
    const std::vector<uint8_t> bytes = ReadFile(LoadSave::_GetSaveFileName("target_saved.png"));
    int w = 0, h = 0;
    uint8_t* pixels = ReadPNGFile(bytes.data(), int(bytes.size()), &w, &h, false);
    ASSERT_NE(pixels, nullptr);
    ASSERT_EQ(w, 64);
    ASSERT_EQ(h, 32);
    // Row 0 is the top row of the file, unlike in OpenGL.
    auto pixel = [&](int x, int y) {
        const uint8_t* p = pixels + (size_t(y) * 64 + size_t(x)) * 4;
        return std::vector<int>{p[0], p[1], p[2], p[3]};
    };
    // The first and last pixel of each half: red ends at row 15 and blue begins at row 16. A
    // picture saved upside down would swap them.
    EXPECT_EQ(pixel(0, 0), (std::vector<int>{255, 0, 0, 255}));
    EXPECT_EQ(pixel(63, 15), (std::vector<int>{255, 0, 0, 255}));
    EXPECT_EQ(pixel(0, 16), (std::vector<int>{0, 0, 255, 255}));
    EXPECT_EQ(pixel(63, 31), (std::vector<int>{0, 0, 255, 255}));
    // The pixels belong to the PNG reader and go away here, so this comes after the last look at
    // them.
    FreePNGFile();
}

// What a texture of each bytes-per-pixel reads back as (RGBA).
TEST_F(View, TextureDataSourceFormatFollowsTheBytesPerPixel) {
    ZVGLView view;
    OPEN_OR_SKIP(view, 16, 16);
    struct Case {
        int bpp;
        std::vector<uint8_t> pixel;
        std::vector<int> expected;
    };
    // One byte is a grey, two are grey and alpha, three are RGB and four RGBA; where no alpha is
    // given it reads as 255. Five stands for an unsupported count: it is read as RGB and its last
    // two bytes are ignored.
    for (const Case& c : {Case{1, {200}, {200, 200, 200, 255}}, Case{2, {200, 100}, {200, 200, 200, 100}},
                          Case{3, {10, 20, 30}, {10, 20, 30, 255}}, Case{4, {10, 20, 30, 40}, {10, 20, 30, 40}},
                          Case{5, {10, 20, 30, 40, 50}, {10, 20, 30, 255}}}) {
        ZVTextureRecord record;
        ASSERT_TRUE(ZVOpenGLUtility::loadTextureData(c.pixel.data(), 1, 1, c.bpp, record));
        EXPECT_NE(record.tid, 0u);
        EXPECT_EQ(record.width, 1);
        uint8_t out[4] = {};
        // Reads whichever texture is bound, so this also relies on loadTextureData leaving the new
        // one bound.
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, out);
        EXPECT_EQ((std::vector<int>{out[0], out[1], out[2], out[3]}), c.expected) << "bpp " << c.bpp;
        glDeleteTextures(1, &record.tid);
    }
}

TEST_F(View, SplashFileFallsBackToTheBundleAndAMissingOneLeavesNoTexture) {
    ZVGLView view;
    OPEN_OR_SKIP(view, 16, 16);
    // Neither the path nor the bundle has this file, so no texture is made.
    view.setSplashFile("/nonexistent/folder/none_such.png");
    EXPECT_EQ(view.splash.tid, 0u);
    const uint8_t rgba[4] = {1, 2, 3, 4};
    // WritePNG32 puts the file in the save area; _GetSaveFileName then gives the path under which
    // the view can find it.
    ASSERT_TRUE(WritePNG32("splash_source.png", rgba, 1, 1, -1));
    view.setSplashFile(LoadSave::_GetSaveFileName("splash_source.png").c_str());
    EXPECT_NE(view.splash.tid, 0u);
    EXPECT_EQ(view.splash.width, 1);
}

// A splash that is not a PNG is read by the runtime's own JPEG, GIF and QOIF
// readers; bytes that are no image leave no texture.
TEST_F(View, SplashJpegGifAndQoifAreReadByTheRuntimesReaders) {
    ZVGLView view;
    OPEN_OR_SKIP(view, 16, 16);
    GifDescription gif;
    gif.width = 3;
    gif.height = 2;
    // Two colours of three bytes each. All 3 x 2 indices pick the first, so a black result would
    // mean the wrong entry was used.
    gif.globalMap = {10, 200, 30, 0, 0, 0};
    gif.indices = {0, 0, 0, 0, 0, 0};
    Bytes qoif;
    Put32(qoif, kQoifMagic);
    Put16(qoif, 2);
    Put16(qoif, 5);
    Put32(qoif, 0);
    // The picture has 2 x 5 = 10 pixels: the first is spelled out and the run repeats it nine
    // times. The run byte holds the length less one, hence 8.
    qoif.insert(qoif.end(), {0xFF, 40, 50, 220, 255, 0x40 + 8});  // one colour, then a run of nine
    Bytes rgb;
    // One flat colour for all 32 pixels, so that JPEG's losses stay within the tolerance below.
    for (int i = 0; i < 8 * 4; ++i) rgb.insert(rgb.end(), {240, 120, 0});
    const struct Case {
        const char* name;
        Bytes bytes;
        int width, height;
        uint8_t colour[3];
    } cases[] = {
        {"splash.jpg", EncodeJpeg(8, 4, 3, rgb), 8, 4, {240, 120, 0}},
        {"splash.gif", EncodeGif(gif), 3, 2, {10, 200, 30}},
        {"splash.qoif", qoif, 2, 5, {40, 50, 220}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = LoadSave::_GetSaveFileName(c.name);
        // The temporary stream is closed at the end of this statement, so the view opens a
        // complete file.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(c.bytes.data()), std::streamsize(c.bytes.size()));
        view.setSplashFile(path.c_str());
        ASSERT_NE(view.splash.tid, 0u);
        EXPECT_EQ(view.splash.width, c.width);
        EXPECT_EQ(view.splash.height, c.height);
        std::vector<uint8_t> pixels(size_t(c.width) * size_t(c.height) * 4);
        glBindTexture(GL_TEXTURE_2D, view.splash.tid);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(pixels[size_t(k)], c.colour[k], 3) << k;  // JPEG is near
        // None of these pictures has transparency, so the last byte, an alpha, must be opaque.
        EXPECT_EQ(pixels.back(), 255);
    }
    // Starts like a GIF signature and then breaks off, so looking at the first four bytes is not
    // enough to accept it. The QOIF splash is still loaded at this point, so the 0 also shows that
    // a failed load drops the old texture.
    const uint8_t junk[] = {'G', 'I', 'F', '8', 0, 1, 2, 3};
    view.setSplashData(junk, int(sizeof junk));
    EXPECT_EQ(view.splash.tid, 0u);
}

}  // namespace

// Resizing an image: the whole source drawn into the new size, samples taken
// at the pixels' centres between the source's, and transparent pixels lend
// no colour to the opaque ones beside them.
namespace {
using ZVOpenGLUtility::Image;
// The bytes are taken from the top down, so 0x11223344 is stored as 11 22 33 44 on any machine.
Image Row(std::vector<uint32_t> pixels) {  // 0xRRGGBBAA, one row
    Image image;
    image.width = int(pixels.size());
    image.height = 1;
    for (uint32_t p : pixels)
        for (int shift : {24, 16, 8, 0}) image.rgba.push_back(uint8_t(p >> shift));
    return image;
}
// The reverse of Row, for comparing whole pixels. Left-over bytes that do not fill a pixel are
// ignored.
std::vector<uint32_t> Pixels(const Image& image) {
    std::vector<uint32_t> out;
    for (size_t i = 0; i + 3 < image.rgba.size(); i += 4)
        out.push_back(uint32_t(image.rgba[i]) << 24 | uint32_t(image.rgba[i + 1]) << 16 |
                      uint32_t(image.rgba[i + 2]) << 8 | image.rgba[i + 3]);
    return out;
}
}  // namespace

TEST(ImageResize, TheWholeImageIsDrawnScaledIntoTheNewSize) {
    struct Case {
        const char* what;
        Image source;
        ZVSize size;
        std::vector<uint32_t> expected;
    };
    // Target pixel i samples the source at (i + 0.5) * source / target - 0.5. Doubling two pixels
    // puts pixel 1 at 0.25: three quarters red (0xBF) and one quarter blue (0x40). Pixel 0 falls
    // at -0.25 and takes the edge. Halving lands at 0.5, midway between 0 and 255, which rounds to
    // 0x80. Colours are weighted by alpha, so next to a transparent pixel the red stays 0xFF while
    // alpha drops to 0xBF.
    const Case cases[] = {
        {"doubled: the edges keep their pixels, the middle is blended",
         Row({0xFF0000FF, 0x0000FFFF}),
         {4, 1},
         {0xFF0000FF, 0xBF0040FF, 0x4000BFFF, 0x0000FFFF}},
        {"beside a transparent pixel the colour stays and only the cover fades",
         Row({0xFF0000FF, 0x00000000}),
         {4, 1},
         {0xFF0000FF, 0xFF0000BF, 0xFF000040, 0x00000000}},
        {"the same size is a copy", Row({0x11223344, 0xAABBCCDD}), {2, 1}, {0x11223344, 0xAABBCCDD}},
        {"halved: each pixel between the two it covers",
         Row({0x000000FF, 0xFFFFFFFF, 0x000000FF, 0xFFFFFFFF}),
         {2, 1},
         {0x808080FF, 0x808080FF}},
        {"fractions of a pixel are dropped", Row({0x10203040}), {3.9, 1.2}, {0x10203040, 0x10203040, 0x10203040}},
    };
    for (const Case& c : cases) {
        const Image out = ZVOpenGLUtility::imageResizeTo(c.source, c.size);
        // The conversion to int cuts off the fraction, as the resize must: 3.9 x 1.2 becomes 3 x
        // 1.
        EXPECT_EQ(out.width, int(c.size.width)) << c.what;
        EXPECT_EQ(out.height, int(c.size.height)) << c.what;
        EXPECT_EQ(Pixels(out), c.expected) << c.what;
    }
    // A 2 x 2 image four times as large: the corners' pixels in the corners.
    Image square;
    square.width = square.height = 2;
    // Red and green on top, blue and white below; four different corners reveal a swapped axis or
    // a flip.
    square.rgba = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    const Image big = ZVOpenGLUtility::imageResizeTo(square, {8, 8});
    const std::vector<uint32_t> p = Pixels(big);
    ASSERT_EQ(p.size(), 64u);
    // Indices in an 8 x 8 image: 7 ends the first row and 56 = 7 * 8 begins the last. A corner
    // samples at 0.5 * 2 / 8 - 0.5 = -0.375, outside the source's centres, so it keeps the pure
    // colour.
    EXPECT_EQ(p[0], 0xFF0000FFu);
    EXPECT_EQ(p[7], 0x00FF00FFu);
    EXPECT_EQ(p[56], 0x0000FFFFu);
    EXPECT_EQ(p[63], 0xFFFFFFFFu);
}

TEST(ImageResize, NoPixelsOrAnUnreadableSizeGiveAnEmptyImage) {
    Image shortOfBytes = Row({0x10203040, 0x50607080});
    // Two pixels need 8 bytes; with 6 the second one is cut, and reading it would run past the
    // end.
    shortOfBytes.rgba.resize(6);
    // The sizes are doubles, so they have to be checked before they become ints: converting NaN or
    // 1e12 to int is undefined, and NaN also makes every ordered comparison false, so a plain
    // "less than 1" test lets it through.
    const struct {
        const char* what;
        Image source;
        ZVSize size;
    } cases[] = {
        {"no width", Row({0xFFFFFFFF}), {0, 4}},
        {"a negative height", Row({0xFFFFFFFF}), {4, -1}},
        {"not a number", Row({0xFFFFFFFF}), {std::nan(""), 4}},
        {"larger than any image", Row({0xFFFFFFFF}), {1e12, 1e12}},
        {"an empty source", Image{}, {4, 4}},
        {"fewer bytes than the size needs", shortOfBytes, {4, 4}},
    };
    for (const auto& c : cases) {
        const Image out = ZVOpenGLUtility::imageResizeTo(c.source, c.size);
        // A refusal gives a wholly empty image; a width or height without pixels would mislead a
        // caller that trusts the size.
        EXPECT_EQ(out.width, 0) << c.what;
        EXPECT_EQ(out.height, 0) << c.what;
        EXPECT_TRUE(out.rgba.empty()) << c.what;
    }
}

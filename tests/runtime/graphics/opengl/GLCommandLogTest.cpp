// The frame's command log on the headless context: held frames draw what
// straight drawing draws, a frame that would draw the picture already shown
// is dropped only once that is certain, and anything that makes the result
// depend on more than the frame's own commands has the frame drawn.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/support/MainThread.h"
#include "runtime/graphics/DrawSetup.h"
#include "runtime/graphics/Primitives.h"
#include "runtime/graphics/RenderStateManager.h"
#include "runtime/graphics/RenderTargets.h"
#include "runtime/graphics/Shader.h"
#include "runtime/graphics/Surfaces.h"
#include "runtime/graphics/Texture.h"
#include "runtime/graphics/TextureDraw.h"
#include "runtime/graphics/VertexBatch.h"
#include "runtime/graphics/opengl/GLCommandLog.h"
#include "runtime/graphics/opengl/GLDevice.h"
#include "runtime/graphics/opengl/GLStates.h"
#include "runtime/graphics/opengl/GLTexture.h"
#include "runtime/graphics/opengl/ShaderManager.h"
#include "runtime/layers/RoomDraw.h"
#include "tests/runtime/graphics/opengl/FramePNG.h"
#include "tests/runtime/graphics/opengl/GLTest.h"
#include "tests/support/HeadlessDrawing.h"

namespace {

constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kRed = 0x0000FF;
constexpr uint32_t kGreen = 0x00FF00;
constexpr uint32_t kSubtract = 2;  // the blend operation "source minus target"

struct FrameSpec {
    bool clear = true;  // the frame starts by clearing the window
    int colour = kRed;  // of its rectangle
    float alpha = 1.0f;
    int x = 8;  // the rectangle's left edge
};

class CommandLogTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        if (IsSkipped()) return;
        GLCommandLog::ResetForTest();
        HeadlessDrawing::StartDrawingLayer();
        g_CoordFixScaleX = g_CoordFixScaleY = 0.0f;
        g_GLCoordFixScaleY = 1.0f;
        g_MarkVerts = 0;
    }
    void TearDown() override {
        if (s_context) {
            GLCommandLog::ResetForTest();
            HeadlessDrawing::StopDrawingLayer();
        }
        GLTest::TearDown();
    }

    static void DrawContents(const FrameSpec& spec) {
        HeadlessDrawing::SetViews(kWidth, kHeight);
        if (spec.clear) GR_Draw_Clear(kBlack);
        ZVKTL_draw_set_alpha(spec.alpha);
        ZVKTL_draw_set_colour(spec.colour);
        ZVKTL_draw_rectangle(float(spec.x), 8, float(spec.x + 16), 24, false);
        ZVKTL_draw_set_colour(kGreen);
        GR_Draw_Circle(48, 16, 8, false);
        Graphics::Flush();
    }
    // One frame through the log; true when it was drawn.
    static bool Frame(const FrameSpec& spec, bool mayReuse = true) {
        GLCommandLog::BeginFrame();
        DrawContents(spec);
        return GLCommandLog::EndFrame(mayReuse);
    }
    // One frame drawn by `draw` with the log on for it alone; true when drawn.
    template <class Draw>
    static bool HeldFrame(Draw&& draw) {
        GLCommandLog::SetEnabled(true);
        GLCommandLog::BeginFrame();
        draw();
        const bool drawn = GLCommandLog::EndFrame(true);
        GLCommandLog::SetEnabled(false);
        return drawn;
    }
    // The same frames drawn straight, from a black window.
    std::vector<uint8_t> StraightPixels(const std::vector<FrameSpec>& frames) {
        GLCommandLog::SetEnabled(false);
        GR_D3D_Set_View_Port(0, 0, kWidth, kHeight);
        GR_Draw_Clear(kBlack);
        for (const FrameSpec& f : frames) Frame(f);
        GLCommandLog::SetEnabled(true);
        return Pixels();
    }
};

TEST_F(CommandLogTest, RepeatedFramesAreDroppedOnceSettledAndAChangeIsDrawn) {
    GLCommandLog::SetEnabled(true);
    std::vector<bool> drawn;
    for (int i = 0; i < 8; ++i) drawn.push_back(Frame({}));
    // The first frames run and settle; from then on each repeat is dropped.
    EXPECT_TRUE(drawn[0]);
    EXPECT_TRUE(drawn[1]);
    for (int i = 4; i < 8; ++i) EXPECT_FALSE(drawn[i]) << "frame " << i;
    const auto held = Pixels();
    EXPECT_EQ(PixelAt(held, 16, 16), 0xFF0000FFu);
    EXPECT_EQ(PixelAt(held, 48, 16), 0xFF00FF00u);
    EXPECT_EQ(held, StraightPixels({FrameSpec{}}));

    // One vertex moved: drawn, and what it draws is the new picture.
    GLCommandLog::SetEnabled(true);
    Frame({});
    Frame({});
    EXPECT_TRUE(Frame({.x = 12}));
    const auto moved = Pixels();
    EXPECT_EQ(PixelAt(moved, 10, 16), kBlack);
    EXPECT_EQ(PixelAt(moved, 26, 16), 0xFF0000FFu);
    EXPECT_EQ(moved, StraightPixels({FrameSpec{.x = 12}}));
    EXPECT_TRUE(WriteFramePNG("command-log.png", moved, kWidth, kHeight));
}

// The memory a frame is held in is used again by later frames: a repeat is
// known whatever the bytes between its vertex arrays held before.
TEST_F(CommandLogTest, ARepeatIsKnownWhateverItsMemoryHeldBefore) {
    GLCommandLog::SetEnabled(true);
    auto frameOfArrays = [](std::initializer_list<std::vector<uint8_t>> arrays) {
        GLCommandLog::BeginFrame();
        for (const std::vector<uint8_t>& a : arrays) GLCommandLog::KeepClientArray(a.data(), a.size());
        return GLCommandLog::EndFrame(true);
    };
    // Fills the start of each piece of the frames' memory with bytes of its own.
    for (uint8_t fill : {0xFF, 0xAA, 0x55, 0x11}) frameOfArrays({std::vector<uint8_t>(128, fill)});
    // Arrays whose lengths leave gaps before the next one's aligned start.
    const std::vector<uint8_t> odd(12, 1), longer(20, 2), last(3, 3);
    std::vector<bool> drawn;
    for (int i = 0; i < 8; ++i) drawn.push_back(frameOfArrays({odd, longer, last}));
    EXPECT_TRUE(drawn[0]);
    for (int i = 4; i < 8; ++i) EXPECT_FALSE(drawn[i]) << "repeat " << i;
}

// The state a frame starts from is followed call by call instead of being
// asked of OpenGL each frame: after frames drawn and dropped, and after every
// kind of call that changes it between frames or inside one, what the log
// keeps is what OpenGL holds.
TEST_F(CommandLogTest, TheStateKeptFromFrameToFrameIsOpenGLs) {
    GLCommandLog::SetEnabled(true);
    GLuint framebuffers[2] = {0, 0}, buffer = 0;
    glGenFramebuffers(2, framebuffers);
    glGenBuffers(1, &buffer);
    struct Step {
        const char* what;
        std::function<void()> run;
    };
    const std::vector<Step> steps = {
        {"a frame", [] { Frame({}); }},
        {"its repeats, dropped",
         [] {
             for (int i = 0; i < 4; ++i) Frame({});
         }},
        {"scissor box and viewport",
         [] {
             glEnable(GL_SCISSOR_TEST);
             glScissor(1, 2, 30, 40);
             glViewport(2, 3, 50, 60);
         }},
        {"another texture unit, no program",
         [] {
             glActiveTexture(GL_TEXTURE3);
             glUseProgram(0);
         }},
        {"blending, masks and tests",
         [] {
             glEnable(GL_BLEND);
             glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ZERO);
             glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_REVERSE_SUBTRACT);
             glColorMask(GL_TRUE, GL_FALSE, GL_TRUE, GL_TRUE);
             glDepthMask(GL_FALSE);
             glStencilMask(0x0F);
             glDepthFunc(GL_GEQUAL);
             glEnable(GL_DEPTH_TEST);
             glClearDepth(0.25);
             glClearStencil(3);
             glClearColor(0.25f, 0.5f, 0.75f, 1.0f);
         }},
        {"a framebuffer bound for reading, then deleted",
         [&] {
             glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffers[0]);
             glDeleteFramebuffers(1, &framebuffers[0]);
         }},
        {"a framebuffer bound for both, then deleted",
         [&] {
             glBindFramebuffer(GL_FRAMEBUFFER, framebuffers[1]);
             glDeleteFramebuffers(1, &framebuffers[1]);
         }},
        {"a bound buffer deleted",
         [&] {
             glBindBuffer(GL_ARRAY_BUFFER, buffer);
             glDeleteBuffers(1, &buffer);
         }},
        {"a frame that changes state itself, drawn and then dropped",
         [] {
             for (int i = 0; i < 4; ++i) {
                 GLCommandLog::BeginFrame();
                 DrawContents({.colour = kGreen});
                 glActiveTexture(GL_TEXTURE2);
                 glClearColor(0.5f, 0.25f, 0.125f, 1.0f);
                 glDisable(GL_SCISSOR_TEST);
                 GLCommandLog::EndFrame(true);
             }
         }},
        {"work outside the log that says so",
         [] {
             (glActiveTexture)(GL_TEXTURE5);
             (glViewport)(0, 0, 7, 9);
             GLCommandLog::NoteOutsideWork();
             Frame({});
         }},
    };
    for (const Step& step : steps) {
        step.run();
        EXPECT_TRUE(GLCommandLog::KeptStateIsOpenGLs()) << "after " << step.what;
        // And a frame started from the kept state runs as before.
        Frame({});
        EXPECT_TRUE(GLCommandLog::KeptStateIsOpenGLs()) << "after a frame past " << step.what;
    }
}

// A changed frame that leaves OpenGL's state as the frame before it did is
// drawn once: its repeats start where it started. One that leaves a piece of
// state otherwise is drawn a second time first. Either way the picture is
// the one drawing every frame straight gives.
TEST_F(CommandLogTest, AChangedFrameIsDrawnOnceWhenItLeavesTheStateAsTheFrameBefore) {
    GLCommandLog::SetEnabled(true);
    for (int i = 0; i < 4; ++i) Frame({});
    const FrameSpec moved{.x = 12};
    EXPECT_TRUE(Frame(moved));
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(Frame(moved)) << "repeat " << i;
    EXPECT_EQ(Pixels(), StraightPixels({FrameSpec{}, moved}));

    // The same picture, then a clear colour the frame before did not leave.
    GLCommandLog::SetEnabled(true);
    for (int i = 0; i < 4; ++i) Frame({});
    auto changesState = [] {
        GLCommandLog::BeginFrame();
        DrawContents({.colour = kGreen});
        glClearColor(0.25f, 0.5f, 0.75f, 1.0f);
        return GLCommandLog::EndFrame(true);
    };
    EXPECT_TRUE(changesState());
    EXPECT_TRUE(changesState()) << "its first repeat starts from another state";
    EXPECT_FALSE(changesState());
    EXPECT_EQ(PixelAt(Pixels(), 16, 16), 0xFF00FF00u);
}

TEST_F(CommandLogTest, AFrameThatBlendsOverWhatWasThereIsDrawnUntilItMustHaveSettled) {
    GLCommandLog::SetEnabled(true);
    GR_D3D_Set_View_Port(0, 0, kWidth, kHeight);
    GR_Draw_Clear(kBlack);
    const FrameSpec translucent{.clear = false, .alpha = 0.25f};
    std::vector<FrameSpec> frames;
    for (int i = 0; i < 8; ++i) {
        EXPECT_TRUE(Frame(translucent)) << "frame " << i;
        frames.push_back(translucent);
    }
    const auto held = Pixels();
    // Eight quarter-strength layers of red build up to nearly full red.
    EXPECT_GT(PixelAt(held, 16, 16) & 0xFF, 0xE0u);
    EXPECT_EQ(held, StraightPixels(frames));

    // Repeated, an 8-bit blend over the same picture reaches a fixed point
    // within 256 frames: only after that many is a frame dropped, and the
    // picture is the one drawing every frame straight gives.
    GLCommandLog::ResetForTest();
    GLCommandLog::SetEnabled(true);
    GR_D3D_Set_View_Port(0, 0, kWidth, kHeight);
    GR_Draw_Clear(kBlack);
    int drawn = 0;
    for (int i = 0; i < 300; ++i) drawn += Frame(translucent) ? 1 : 0;
    EXPECT_GE(drawn, 256);
    EXPECT_LT(drawn, 300);
    EXPECT_EQ(Pixels(), StraightPixels(std::vector<FrameSpec>(300, translucent)));
}

TEST_F(CommandLogTest, AQueryInTheFrameRunsWhatWasHeldFirst) {
    GLCommandLog::SetEnabled(true);
    GLCommandLog::BeginFrame();
    HeadlessDrawing::SetViews(kWidth, kHeight);
    GR_Draw_Clear(0xFF0000FFu);
    // Reading the window needs OpenGL now: the clear has run.
    EXPECT_EQ(PixelAt(Pixels(), 500, 500), 0xFF0000FFu);
    ZVKTL_draw_set_alpha(1.0f);
    ZVKTL_draw_set_colour(kGreen);
    ZVKTL_draw_rectangle(8, 8, 24, 24, false);
    Graphics::Flush();
    EXPECT_TRUE(GLCommandLog::EndFrame(true));
    const auto pixels = Pixels();
    EXPECT_EQ(PixelAt(pixels, 16, 16), 0xFF00FF00u);
    EXPECT_EQ(PixelAt(pixels, 500, 500), 0xFF0000FFu);
    // The frame went straight to OpenGL part way: the next ones settle again.
    EXPECT_TRUE(Frame({}));
    EXPECT_TRUE(Frame({}));
}

TEST_F(CommandLogTest, WorkOutsideTheLogOrAFrameNotShownHasTheNextFramesDrawn) {
    struct Case {
        const char* what;
        void (*between)();
        bool mayReuse;
    };
    const Case cases[] = {
        {"outside work", [] { GLCommandLog::NoteOutsideWork(); }, true},
        {"a call straight to OpenGL", [] { glClearColor(0.5f, 0.5f, 0.5f, 1.0f); }, true},
        {"a frame not shown", [] {}, false},
    };
    for (const Case& c : cases) {
        GLCommandLog::ResetForTest();
        GLCommandLog::SetEnabled(true);
        for (int i = 0; i < 4; ++i) Frame({});
        ASSERT_FALSE(Frame({})) << c.what;
        c.between();
        EXPECT_TRUE(Frame({}, c.mayReuse)) << c.what;
        EXPECT_TRUE(Frame({})) << c.what;
        EXPECT_EQ(PixelAt(Pixels(), 16, 16), 0xFF0000FFu) << c.what;
    }
}

TEST_F(CommandLogTest, BlendingThatSubtractsTheTargetIsNeverTakenToSettle) {
    GLCommandLog::SetEnabled(true);
    GR_D3D_Set_View_Port(0, 0, kWidth, kHeight);
    GR_Draw_Clear(kBlack);
    for (int i = 0; i < 300; ++i) {
        GLCommandLog::BeginFrame();
        // Source minus target flips a channel between two values for ever.
        g_States.SetRenderState(eRS_BlendOp, kSubtract);
        DrawContents({.clear = false, .alpha = 1.0f});
        g_States.SetRenderState(eRS_BlendOp, 0);
        ASSERT_TRUE(GLCommandLog::EndFrame(true)) << "frame " << i;
    }
}

// A frame that blends into a surface it never clears (as widgets drawn into
// their host's surface do) and shows that surface: the repeats are drawn
// while they still change the surface, and dropped once one is read back
// leaving it as the one before left it, long before the 256 frames that make
// any such blend settle; the picture is the one drawing every frame gives.
class CommandLogSurfaceTest : public CommandLogTest {
protected:
    void SetUp() override {
        CommandLogTest::SetUp();
        if (IsSkipped()) return;
        RestartScriptErrors();
        RenderTargets_ResetForTest();
        Surfaces_ResetForTest();
        m_surface = GR_Surface_Create(kSide, kSide, -1, kSurfaceFormat);
        ASSERT_GE(m_surface, 0);
    }
    void TearDown() override {
        if (s_context) {
            Surfaces_ResetForTest();
            while (countRenderBufferStack() > 0) Graphics::RestoreRenderTarget();
            RenderTargets_ResetForTest();
            Error_Reset();
            Code_Variable_Reset();
        }
        CommandLogTest::TearDown();
    }
    void ClearSurface() {
        ZVKTL_surface_set_target_ext(0, m_surface, -1);
        GR_Draw_Clear(kBlack);
        ZVKTL_surface_reset_target();
        Graphics::Flush();
    }
    // A quarter-strength red square into the surface, the surface onto a
    // cleared window.
    bool SurfaceFrame() {
        GLCommandLog::BeginFrame();
        ZVKTL_surface_set_target_ext(0, m_surface, -1);
        ZVKTL_draw_set_alpha(0.25f);
        ZVKTL_draw_set_colour(kRed);
        ZVKTL_draw_rectangle(4, 4, 20, 20, false);
        ZVKTL_draw_set_alpha(1.0f);
        Graphics::Flush();
        ZVKTL_surface_reset_target();
        HeadlessDrawing::SetViews(kWidth, kHeight);
        GR_Draw_Clear(kBlack);
        GR_Surface_DrawSimple(m_surface, 100, 100);
        Graphics::Flush();
        return GLCommandLog::EndFrame(true);
    }

    static constexpr int kSide = 32;
    static constexpr int kSurfaceFormat = 6;  // 8-bit RGBA
    int m_surface = -1;
};

TEST_F(CommandLogSurfaceTest, RepeatsBlendingIntoASurfaceAreDroppedOnceTheyChangeNothing) {
    constexpr int kFrames = 300;
    GLCommandLog::SetEnabled(false);
    ClearSurface();
    for (int i = 0; i < kFrames; ++i) SurfaceFrame();
    const auto straight = Pixels();

    ClearSurface();
    GLCommandLog::SetEnabled(true);
    std::vector<bool> drawn;
    for (int i = 0; i < kFrames; ++i) drawn.push_back(SurfaceFrame());
    int count = 0, last = -1;
    for (int i = 0; i < kFrames; ++i)
        if (drawn[i]) ++count, last = i;
    // A quarter of the way at a time, red stops moving in 8 bits within some 20 repeats.
    EXPECT_GE(count, 10);
    EXPECT_LT(count, 40);
    EXPECT_EQ(last, count - 1) << "once dropped, the repeats stay dropped";
    const auto held = Pixels();
    EXPECT_GT(PixelAt(held, 110, 110) & 0xFF, 0x30u) << "the square shows red";
    EXPECT_EQ(held, straight);
    EXPECT_TRUE(WriteFramePNG("command-log-surface.png", held, kWidth, kHeight));

    // Changed, the frame is drawn again.
    GLCommandLog::BeginFrame();
    GR_Draw_Clear(kGreen);
    Graphics::Flush();
    EXPECT_TRUE(GLCommandLog::EndFrame(true));
    EXPECT_TRUE(SurfaceFrame());
}

// A colour clear of the window that the frame's next draw there replaces
// whole (a rectangle covering the window, blending off) is left out; its
// depth and stencil parts still run. Any other frame keeps it. Each frame,
// held, gives the pixels drawing it straight gives, alpha included, from a
// window holding green and a depth that would hide everything after.
TEST_F(CommandLogSurfaceTest, AWindowClearIsLeftOutOnlyWhereTheNextDrawReplacesItWhole) {
    struct Case {
        const char* what;
        bool drawFirst;  // a small rectangle on the window between the clear and the copy
        float top;       // the copy's top edge (letterboxed when above 0)
        bool blend;
        bool depthAfter;  // a depth-tested rectangle after the copy
        bool leftOut;
    };
    const Case cases[] = {
        {"a copy over the whole window", false, 0, false, false, true},
        {"then a depth-tested rectangle", false, 0, false, true, true},
        {"letterboxed", false, 40, false, false, false},
        {"blended", false, 0, true, false, false},
        {"a rectangle before the copy", true, 0, false, false, false},
    };
    // A surface of translucent and opaque texels.
    GLCommandLog::SetEnabled(false);
    ZVKTL_surface_set_target_ext(0, m_surface, -1);
    GR_Draw_Clear_Alpha(0x00FF00, 0.5f);
    ZVKTL_draw_set_colour(kRed);
    ZVKTL_draw_rectangle(4, 4, 20, 20, false);
    ZVKTL_surface_reset_target();
    Graphics::Flush();
    const auto frame = [&](const Case& c) {
        HeadlessDrawing::SetViews(kWidth, kHeight);
        GR_Draw_Clear(kBlack);
        if (c.drawFirst) {
            ZVKTL_draw_set_colour(kGreen);
            ZVKTL_draw_rectangle(100, 100, 120, 120, false);
            Graphics::Flush();
        }
        g_States.SetRenderState(eRS_AlphaBlendEnable, c.blend ? 1 : 0);
        const float height = float(kHeight) - 2 * c.top;
        GR_Surface_DrawStretched(m_surface, 0, c.top, float(kWidth), height, 0xFFFFFF, 1);
        Graphics::NoteWholeTargetCopy(0, c.top, float(kWidth), height);
        Graphics::Flush();
        g_States.SetRenderState(eRS_AlphaBlendEnable, 1);
        if (c.depthAfter) {
            g_States.SetRenderState(eRS_ZEnable, 1);
            g_States.SetRenderState(eRS_ZFunc, 4);  // less or equal
            ZVKTL_draw_set_colour(kGreen);
            ZVKTL_draw_rectangle(200, 200, 260, 260, false);
            Graphics::Flush();
            g_States.SetRenderState(eRS_ZEnable, 0);
        }
    };
    const auto before = [] {
        GLCommandLog::SetEnabled(false);
        HeadlessDrawing::SetViews(kWidth, kHeight);
        GR_Draw_Clear_Ext(true, kGreen, true, -1.0f, true, 0);
        Graphics::Flush();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        before();
        frame(c);
        const auto straight = Pixels();
        before();
        const uint64_t leftOut = GLCommandLog::WindowColourClearsLeftOut();
        EXPECT_TRUE(HeldFrame([&] { frame(c); }));
        EXPECT_EQ(GLCommandLog::WindowColourClearsLeftOut() - leftOut, c.leftOut ? 1u : 0u);
        const auto held = Pixels();
        EXPECT_EQ(held, straight);
        if (c.top > 0) {
            EXPECT_EQ(PixelAt(held, 10, 10), kBlack) << "the clear shows in the bars";
        }
        if (c.depthAfter) {
            EXPECT_EQ(PixelAt(held, 230, 230), 0xFF00FF00u) << "the depth was cleared";
        }
    }
}

// A surface's bytes, read from its framebuffer.
std::vector<uint32_t> SurfaceBytes(int surface) {
    const Texture* t = GR_Texture_Get_Surface(GR_Surface_Get_Texture(surface));
    const int w = GR_Surface_Get_Width(surface), h = GR_Surface_Get_Height(surface);
    std::vector<uint32_t> bytes(size_t(w) * size_t(h));
    GLint bound = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &bound);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(t->framebuffer));
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(bound));
    return bytes;
}

// A colour clear of a surface is left out only where the next draw, on that
// surface, replaces every pixel of it before anything could read them, or a
// later whole clear does. Each frame, held, leaves the surface (and the
// surface drawn from it) with the bytes drawing it straight gives, alpha
// included, from a surface holding translucent green with a red corner, so
// that a clear skipped where it was needed shows.
TEST_F(CommandLogSurfaceTest, ASurfaceClearIsLeftOutOnlyWhereTheNextDrawReplacesItWhole) {
    enum Cover {
        kCopy,
        kOpaqueFill,
        kBackgroundClear,
        kTintedCopy,
        kBlendedCopy,
        kPart,
        kUnblendedPart,
        kQuarterViewport,
        kSampled
    };
    struct Case {
        const char* what;
        Cover cover;
        bool leftOut;
    };
    const Case cases[] = {
        {"a copy over the whole surface, blending off", kCopy, true},
        {"an opaque fill over the whole surface, blending on", kOpaqueFill, true},
        {"a whole clear in the background's colour", kBackgroundClear, true},
        {"a copy tinted at alpha 0.5, blending on", kTintedCopy, false},
        {"a copy blended", kBlendedCopy, false},
        {"a rectangle over part of it", kPart, false},
        {"a rectangle over part of it, blending off", kUnblendedPart, false},
        {"a copy in a viewport of a quarter of it", kQuarterViewport, false},
        {"the surface drawn onto another one first", kSampled, false},
    };
    GLCommandLog::SetEnabled(false);
    const int source = GR_Surface_Create(kSide, kSide, -1, kSurfaceFormat);
    const int other = GR_Surface_Create(kSide, kSide, -1, kSurfaceFormat);
    ASSERT_GE(source, 0);
    ASSERT_GE(other, 0);
    ZVKTL_surface_set_target_ext(0, source, -1);
    GR_Draw_Clear_Alpha(0x3060A0, 0.5f);
    ZVKTL_draw_set_colour(kRed);
    ZVKTL_draw_rectangle(0, 0, 3, 3, false);
    ZVKTL_surface_reset_target();
    Graphics::Flush();
    const auto copy = [&](bool blend, float alpha) {
        g_States.SetRenderState(eRS_AlphaBlendEnable, blend ? 1 : 0);
        GR_Texture_Draw_Stretched(GR_Surface_Get_Texture(source), 0, 0, float(kSide), float(kSide), 0xFFFFFF, alpha);
        Graphics::NoteWholeTargetCopy(0, 0, float(kSide), float(kSide));
        Graphics::Flush();
        g_States.SetRenderState(eRS_AlphaBlendEnable, 1);
    };
    const auto frame = [&](const Case& c) {
        ZVKTL_surface_set_target_ext(0, m_surface, -1);
        GR_Draw_Clear(kBlack);
        switch (c.cover) {
            case kCopy:
                copy(false, 1);
                break;
            case kOpaqueFill:
                Graphics::NoteWholeTargetFill(kBlack | kGreen);
                ZVKTL_draw_set_colour(kGreen);
                ZVKTL_draw_rectangle(0, 0, float(kSide), float(kSide), false);
                Graphics::Flush();
                break;
            case kBackgroundClear:
                EXPECT_TRUE(Graphics::ClearInsteadOfWholeTargetFill(kBlack | 0x203040));
                break;
            case kTintedCopy:
                copy(true, 0.5f);
                break;
            case kBlendedCopy:
                copy(true, 1);
                break;
            case kPart:
            case kUnblendedPart:
                g_States.SetRenderState(eRS_AlphaBlendEnable, c.cover == kPart ? 1 : 0);
                ZVKTL_draw_set_colour(kGreen);
                ZVKTL_draw_rectangle(4, 4, 12, 12, false);
                Graphics::Flush();
                g_States.SetRenderState(eRS_AlphaBlendEnable, 1);
                break;
            case kQuarterViewport:
                GR_D3D_Set_View_Port(0, 0, kSide / 2, kSide / 2);
                copy(false, 1);
                GR_D3D_Set_View_Port(0, 0, kSide, kSide);
                break;
            case kSampled:
                ZVKTL_surface_set_target_ext(0, other, -1);
                GR_Surface_DrawSimple(m_surface, 0, 0);
                Graphics::Flush();
                ZVKTL_surface_reset_target();
                copy(false, 1);
                break;
        }
        ZVKTL_draw_set_colour(kRed);
        ZVKTL_draw_rectangle(20, 20, 24, 24, false);
        ZVKTL_surface_reset_target();
        Graphics::Flush();
    };
    const auto before = [&] {
        GLCommandLog::SetEnabled(false);
        for (int surface : {m_surface, other}) {
            ZVKTL_surface_set_target_ext(0, surface, -1);
            GR_Draw_Clear_Alpha(kGreen, 0.5f);
            ZVKTL_draw_set_colour(kRed);
            ZVKTL_draw_rectangle(kSide - 4, 0, kSide, 4, false);
            ZVKTL_surface_reset_target();
        }
        Graphics::Flush();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        before();
        frame(c);
        const auto straight = SurfaceBytes(m_surface), straightOther = SurfaceBytes(other);
        before();
        const uint64_t leftOut = GLCommandLog::SurfaceColourClearsLeftOut();
        EXPECT_TRUE(HeldFrame([&] { frame(c); }));
        EXPECT_EQ(GLCommandLog::SurfaceColourClearsLeftOut() - leftOut, c.leftOut ? 1u : 0u);
        EXPECT_TRUE(SurfaceBytes(m_surface) == straight);
        EXPECT_TRUE(SurfaceBytes(other) == straightOther) << "what the other surface sampled";
    }
    GR_Surface_Free(source, true);
    GR_Surface_Free(other, true);
}

// A surface's framebuffer given a texture twice its size between two frames
// (the surface itself knowing nothing of it): whether a clear there is left
// out is decided by the texture now attached. The fill that replaced the
// whole surface before covers a quarter of the new texture: the clear is
// kept, and every byte of the texture is what drawing the frame straight
// leaves.
TEST_F(CommandLogSurfaceTest, AClearIsJudgedByTheTextureAttachedNow) {
    constexpr int kLarge = 2 * kSide;
    const GLuint framebuffer = GLuint(GR_Texture_Get_Surface(GR_Surface_Get_Texture(m_surface))->framebuffer);
    const GLuint own = GLuint(GR_Texture_Get_Surface(GR_Surface_Get_Texture(m_surface))->texture);
    GLuint large = 0;
    glGenTextures(1, &large);
    const std::vector<uint32_t> red(size_t(kLarge) * size_t(kLarge), kBlack | kRed);
    const auto attach = [&](GLuint texture) {
        GLint bound = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, GLuint(bound));
    };
    // Both textures start red, the large one whole.
    const auto before = [&] {
        GLCommandLog::SetEnabled(false);
        glBindTexture(GL_TEXTURE_2D, large);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kLarge, kLarge, 0, GL_RGBA, GL_UNSIGNED_BYTE, red.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        _InvalidateTextureState();
        ZVKTL_surface_set_target_ext(0, m_surface, -1);
        GR_Draw_Clear(kRed);
        ZVKTL_surface_reset_target();
        Graphics::Flush();
    };
    const auto frame = [&] {
        ZVKTL_surface_set_target_ext(0, m_surface, -1);
        GR_Draw_Clear(kBlack);
        Graphics::NoteWholeTargetFill(kBlack | kGreen);
        ZVKTL_draw_set_colour(kGreen);
        ZVKTL_draw_rectangle(0, 0, float(kSide), float(kSide), false);
        ZVKTL_surface_reset_target();
        Graphics::Flush();
    };
    const auto bytes = [&] {
        std::vector<uint32_t> out(size_t(kLarge) * size_t(kLarge));
        glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glReadPixels(0, 0, kLarge, kLarge, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        return out;
    };
    // The first frame after the bindings changed outside the log takes
    // any texture to be bound; the one after it is the measure.
    before();
    HeldFrame(frame);
    uint64_t leftOut = GLCommandLog::SurfaceColourClearsLeftOut();
    EXPECT_TRUE(HeldFrame(frame));
    EXPECT_EQ(GLCommandLog::SurfaceColourClearsLeftOut() - leftOut, 1u) << "at its own size the fill replaces it";

    before();
    attach(large);
    frame();
    const auto straight = bytes();
    EXPECT_EQ(straight[size_t(kSide / 2)], kBlack | kGreen) << "the fill";
    EXPECT_EQ(straight.back(), kBlack | kRed) << "beyond the surface's own size";
    attach(own);
    before();
    HeldFrame(frame);
    attach(large);
    leftOut = GLCommandLog::SurfaceColourClearsLeftOut();
    EXPECT_TRUE(HeldFrame(frame));
    EXPECT_EQ(GLCommandLog::SurfaceColourClearsLeftOut() - leftOut, 0u);
    EXPECT_TRUE(bytes() == straight);
    attach(own);
    glDeleteTextures(1, &large);
}

// A surface's depth and stencil are a texture: a clear of them that nothing
// in its frame tests is owed, and runs before a later frame tests depth on
// the surface or samples the depth texture anywhere. From a surface whose
// depth (0) would hide a depth-tested draw, each run leaves the surface and
// the window with the bytes drawing it straight gives.
TEST_F(CommandLogSurfaceTest, ASurfacesOwedDepthClearRunsBeforeItsDepthIsTestedOrSampled) {
    enum Later { kNothing, kDepthTested, kTestedOnOthersDepth, kSampledOnWindow, kSampledOnSurface };
    struct Case {
        const char* what;
        Later later;
        bool sameFrame;  // the later draw in the clear's own frame
        bool owes;       // the clear is held back past its frame
    };
    const Case cases[] = {
        {"nothing uses it", kNothing, false, true},
        {"a depth-tested draw on the surface in the next frame", kDepthTested, false, true},
        {"a depth-tested draw on it with another surface's depth", kTestedOnOthersDepth, false, true},
        {"the depth texture drawn onto the window in the next frame", kSampledOnWindow, false, true},
        {"the depth texture drawn onto the window in the same frame", kSampledOnWindow, true, false},
        {"the depth texture drawn onto another surface in the next frame", kSampledOnSurface, false, true},
    };
    const int depthTexture = GR_Surface_Get_Texture_Depth(m_surface);
    if (depthTexture < 0) GTEST_SKIP() << "surfaces have no depth texture here";
    GLCommandLog::SetEnabled(false);
    const int other = GR_Surface_Create(kSide, kSide, -1, kSurfaceFormat);
    ASSERT_GE(other, 0);
    const auto clearFrame = [&] {
        ZVKTL_surface_set_target_ext(0, m_surface, -1);
        GR_Draw_Clear(kBlack);
        ZVKTL_draw_set_colour(kRed);
        ZVKTL_draw_rectangle(2, 2, 6, 6, false);
        ZVKTL_surface_reset_target();
        Graphics::Flush();
    };
    const auto laterDraw = [&](Later later) {
        switch (later) {
            case kNothing:
                break;
            case kDepthTested:
            case kTestedOnOthersDepth:
                ZVKTL_surface_set_target_ext(0, m_surface, later == kDepthTested ? -1 : other);
                g_States.SetRenderState(eRS_ZEnable, 1);
                g_States.SetRenderState(eRS_ZFunc, 4);  // less or equal
                ZVKTL_draw_set_colour(kGreen);
                ZVKTL_draw_rectangle(8, 8, 24, 24, false);
                Graphics::Flush();
                g_States.SetRenderState(eRS_ZEnable, 0);
                ZVKTL_surface_reset_target();
                break;
            case kSampledOnWindow:
                HeadlessDrawing::SetViews(kWidth, kHeight);
                GR_Texture_Draw_Stretched(depthTexture, 100, 100, float(kSide), float(kSide), 0xFFFFFF, 1);
                break;
            case kSampledOnSurface:
                ZVKTL_surface_set_target_ext(0, other, -1);
                GR_Texture_Draw_Stretched(depthTexture, 0, 0, float(kSide), float(kSide), 0xFFFFFF, 1);
                Graphics::Flush();
                ZVKTL_surface_reset_target();
                break;
        }
        Graphics::Flush();
    };
    const auto run = [&](const Case& c, bool held) {
        if (held) GLCommandLog::BeginFrame();
        clearFrame();
        if (c.sameFrame) laterDraw(c.later);
        if (held) GLCommandLog::EndFrame(true);
        if (c.sameFrame) return;
        if (held) GLCommandLog::BeginFrame();
        laterDraw(c.later);
        if (held) GLCommandLog::EndFrame(true);
    };
    const auto before = [&] {
        GLCommandLog::SetEnabled(false);
        HeadlessDrawing::SetViews(kWidth, kHeight);
        GR_Draw_Clear(kBlack);
        for (int surface : {m_surface, other}) {
            ZVKTL_surface_set_target_ext(0, surface, -1);
            GR_Draw_Clear_Ext(true, kGreen, true, -1.0f, true, 1);
            ZVKTL_surface_reset_target();
        }
        Graphics::Flush();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        before();
        run(c, false);
        const auto straight = SurfaceBytes(m_surface), straightOther = SurfaceBytes(other);
        const auto straightWindow = Pixels();
        before();
        GLCommandLog::SetEnabled(true);
        const uint64_t owed = GLCommandLog::DepthStencilClearsOwed();
        run(c, true);
        // What the window and surfaces show, before the read-backs below
        // (which run whatever is still owed).
        const auto window = Pixels();
        EXPECT_EQ(GLCommandLog::DepthStencilClearsOwed() > owed, c.owes);
        GLCommandLog::SetEnabled(false);
        EXPECT_TRUE(window == straightWindow);
        EXPECT_TRUE(SurfaceBytes(m_surface) == straight);
        EXPECT_TRUE(SurfaceBytes(other) == straightOther);
        if (c.later == kDepthTested) {
            EXPECT_EQ(SurfaceBytes(m_surface)[size_t(16) * kSide + 16], 0xFF00FF00u) << "the depth was cleared";
        }
    }
    GR_Surface_Free(other, true);
}

// Depth and stencil clears that nothing in their frame tests are held back
// until something may: frames drawn through the log leave every byte of the
// target (colour, depth and stencil) as drawing them straight does, from a
// target whose depth (0) and stencil (1) would hide a draw tested against
// them, on the window and on a framebuffer with a depth and stencil buffer.
TEST_F(CommandLogTest, DepthAndStencilClearsNothingTestsRunOnlyWhenSomethingMay) {
    using Step = void (*)();
    const Step clearAll = [] { GR_Draw_Clear(kBlack); };
    const Step rectangle = [] {
        ZVKTL_draw_set_colour(kRed);
        ZVKTL_draw_rectangle(8, 8, 40, 40, false);
        Graphics::Flush();
    };
    const Step depthTested = [] {
        g_States.SetRenderState(eRS_ZEnable, 1);
        g_States.SetRenderState(eRS_ZFunc, 4);  // less or equal
        ZVKTL_draw_set_colour(kGreen);
        ZVKTL_draw_rectangle(100, 284, 300, 484, false);
        Graphics::Flush();
        g_States.SetRenderState(eRS_ZEnable, 0);
    };
    const Step stencilTested = [] {
        g_States.SetRenderState(eRS_StencilEnable, 1);
        g_States.SetRenderState(eRS_StencilFunc, 3);  // equal
        g_States.SetRenderState(eRS_StencilRef, 0);
        g_States.SetRenderState(eRS_StencilMask, 0xFF);
        ZVKTL_draw_set_colour(kGreen);
        ZVKTL_draw_rectangle(100, 284, 300, 484, false);
        Graphics::Flush();
        g_States.SetRenderState(eRS_StencilEnable, 0);
    };
    // Colour only, then depth in a box the viewport sets.
    const Step boxedDepthClear = [] {
        GR_Draw_Clear_Ext(true, kBlack, false, 0, false, 0);
        GR_D3D_Set_View_Port(150, 334, 100, 100);
        GR_Draw_Clear_Depth(1.0f);
        HeadlessDrawing::SetViews(kWidth, kHeight);
    };
    const Step clearThenDepthTested = [] {
        GR_Draw_Clear(kBlack);
        g_States.SetRenderState(eRS_ZEnable, 1);
        g_States.SetRenderState(eRS_ZFunc, 4);
        ZVKTL_draw_set_colour(kGreen);
        ZVKTL_draw_rectangle(100, 284, 300, 484, false);
        Graphics::Flush();
        g_States.SetRenderState(eRS_ZEnable, 0);
    };
    struct Case {
        const char* what;
        std::vector<std::vector<Step>> frames;
        bool owes;       // some clear is held back past its frame
        bool seenGreen;  // the tested draw shows at (200, 384), its middle
    };
    const std::vector<Case> cases = {
        {"a frame that tests nothing", {{clearAll, rectangle}}, true, false},
        {"then a depth-tested draw", {{clearAll, rectangle}, {depthTested}}, true, true},
        {"repeats dropped before the depth-tested draw",
         {{clearAll, rectangle},
          {clearAll, rectangle},
          {clearAll, rectangle},
          {clearAll, rectangle},
          {clearAll, rectangle},
          {depthTested}},
         true,
         true},
        {"then a stencil-tested draw", {{clearAll, rectangle}, {stencilTested}}, true, true},
        {"a depth clear in a box", {{boxedDepthClear, rectangle}, {depthTested}}, true, true},
        {"a depth-tested draw in the clear's frame", {{clearThenDepthTested, rectangle}}, false, true},
    };
    GLuint framebuffer = 0, colour = 0, depthStencil = 0;
    glGenFramebuffers(1, &framebuffer);
    glGenTextures(1, &colour);
    glGenRenderbuffers(1, &depthStencil);
    glBindTexture(GL_TEXTURE_2D, colour);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kWidth, kHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindRenderbuffer(GL_RENDERBUFFER, depthStencil);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, kWidth, kHeight);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthStencil);
    ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    struct Contents {
        std::vector<uint32_t> colour, depthStencil;
    };
    const auto contents = [&](GLuint target) {
        Contents c{std::vector<uint32_t>(size_t(kWidth) * kHeight), std::vector<uint32_t>(size_t(kWidth) * kHeight)};
        glBindFramebuffer(GL_FRAMEBUFFER, target);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, c.colour.data());
        glReadPixels(0, 0, kWidth, kHeight, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, c.depthStencil.data());
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return c;
    };
    const auto start = [&](GLuint target) {
        GLCommandLog::SetEnabled(false);
        glBindFramebuffer(GL_FRAMEBUFFER, target);
        HeadlessDrawing::SetViews(kWidth, kHeight);
        GR_Draw_Clear_Ext(true, kGreen, true, -1.0f, true, 1);
        Graphics::Flush();
    };
    const auto run = [&](const Case& c, GLuint target, bool held) {
        for (const std::vector<Step>& frame : c.frames) {
            if (held) GLCommandLog::BeginFrame();
            glBindFramebuffer(GL_FRAMEBUFFER, target);
            HeadlessDrawing::SetViews(kWidth, kHeight);
            for (Step step : frame) step();
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            if (held) GLCommandLog::EndFrame(true);
        }
    };
    for (GLuint target : {GLuint(0), framebuffer}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (target == 0 ? ", on the window" : ", on a framebuffer"));
            start(target);
            run(c, target, false);
            const Contents straight = contents(target);
            start(target);
            GLCommandLog::SetEnabled(true);
            const uint64_t owedBefore = GLCommandLog::DepthStencilClearsOwed();
            run(c, target, true);
            EXPECT_EQ(GLCommandLog::DepthStencilClearsOwed() > owedBefore, c.owes);
            GLCommandLog::SetEnabled(false);
            const Contents held = contents(target);
            EXPECT_TRUE(held.colour == straight.colour);
            EXPECT_TRUE(held.depthStencil == straight.depthStencil);
            const uint32_t middle = held.colour[size_t(384) * kWidth + 200];
            EXPECT_EQ(middle == 0xFF00FF00u, c.seenGreen) << std::hex << middle;
            // Left of the box its depth (0) hides the tested draw.
            const uint32_t left = held.colour[size_t(384) * kWidth + 120];
            if (c.frames.front().front() == boxedDepthClear) {
                EXPECT_EQ(left, kBlack) << std::hex << left;
            }
            EXPECT_NE(std::count(held.colour.begin(), held.colour.end(), 0xFF0000FFu), 0) << "the rectangle drew";
        }
    }
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteTextures(1, &colour);
    glDeleteRenderbuffers(1, &depthStencil);
}

// The application surface copied onto the window with the neutral states (as
// the frame shows it) is blitted where drawing it as a rectangle would put
// each texel on one pixel unchanged, and drawn otherwise. Either way, every
// byte of the window, alpha included, is what drawing the same picture from a
// surface stored red first as a rectangle gives, over a window holding green
// and a depth that would hide a depth-tested draw; held by the log, the
// blitted frame is the same, and its repeat is dropped.
TEST_F(CommandLogSurfaceTest, ACopyOneTexelToAPixelIsBlittedWithTheBytesOfTheRectangle) {
    enum Surface { kSquare, kWindowSized, kRedFirstSquare };
    enum Turn { kUpright, kHalfPixelOff, kQuarterTurn, kMirrored };
    struct Case {
        const char* what;
        Surface surface;
        int x, y, width, height;
        bool keepAspect;
        Turn turn;
        uint32_t filter;  // 1 for linear
        uint32_t channels;
        bool scissored;  // a scissor box smaller than the window
        bool blitted;
    };
    constexpr uint32_t kPoint = 0, kLinear = 1, kAll = 15, kColourOnly = 7;
    constexpr int kMark = 40;
    const Case cases[] = {
        {"over the whole window", kWindowSized, 0, 0, kWidth, kHeight, false, kUpright, kPoint, kAll, false, true},
        {"one texel to a pixel", kSquare, 100, 60, kSide, kSide, false, kUpright, kPoint, kAll, false, true},
        {"at the window's corner", kSquare, 0, 0, kSide, kSide, false, kUpright, kPoint, kAll, false, true},
        {"letterboxed on whole pixels", kSquare, 100, 60, kSide + 40, kSide, true, kUpright, kPoint, kAll, false, true},
        {"mirrored", kWindowSized, 0, 0, kWidth, kHeight, false, kMirrored, kPoint, kAll, false, true},
        {"half a pixel off the grid", kWindowSized, 0, 0, kWidth, kHeight, false, kHalfPixelOff, kPoint, kAll, false,
         false},
        {"a quarter turn", kSquare, 100, 60, kSide, kSide, false, kQuarterTurn, kPoint, kAll, false, false},
        {"stretched", kSquare, 100, 60, 2 * kSide, kSide, false, kUpright, kPoint, kAll, false, false},
        {"filtered", kWindowSized, 0, 0, kWidth, kHeight, false, kUpright, kLinear, kAll, false, false},
        {"alpha not written", kWindowSized, 0, 0, kWidth, kHeight, false, kUpright, kPoint, kColourOnly, false, false},
        {"scissored", kWindowSized, 0, 0, kWidth, kHeight, false, kUpright, kPoint, kAll, true, false},
        {"stored red first", kRedFirstSquare, 100, 60, kSide, kSide, false, kUpright, kPoint, kAll, false, false},
    };
    // Each picture twice: stored blue first (as the application surface is)
    // and red first (as every other surface is), the same texels in each:
    // translucent and opaque ones, a different one in two corners.
    GLCommandLog::SetEnabled(false);
    const int square = GR_Surface_Create_Application(kSide, kSide);
    const int windowSized = GR_Surface_Create_Application(kWidth, kHeight);
    const int redSquare = m_surface;
    const int redWindowSized = GR_Surface_Create(kWidth, kHeight, -1, kSurfaceFormat);
    ASSERT_GE(square, 0);
    ASSERT_GE(windowSized, 0);
    ASSERT_GE(redWindowSized, 0);
    for (int surface : {square, windowSized, redSquare, redWindowSized}) {
        const float w = float(GR_Surface_Get_Width(surface)), h = float(GR_Surface_Get_Height(surface));
        ZVKTL_surface_set_target_ext(0, surface, -1);
        GR_Draw_Clear_Alpha(0x3060A0, 0.5f);
        ZVKTL_draw_set_colour(kRed);
        ZVKTL_draw_rectangle(0, 0, 3, 3, false);
        ZVKTL_draw_set_colour(kGreen);
        ZVKTL_draw_rectangle(w - 4, h - 6, w - 1, h - 1, false);
        ZVKTL_surface_reset_target();
        Graphics::Flush();
    }
    const auto shown = [&](Surface s) { return s == kSquare ? square : s == kWindowSized ? windowSized : redSquare; };
    const auto redTwin = [&](Surface s) { return s == kWindowSized ? redWindowSized : redSquare; };
    // Each frame starts from the window holding green, a depth that would
    // hide a depth-tested draw, and a red mark at `mark`.
    const auto prepare = [](const Case& c, int mark) {
        HeadlessDrawing::SetViews(kWidth, kHeight);
        GR_Draw_Clear_Ext(true, kGreen, true, -1.0f, true, 0);
        ZVKTL_draw_set_colour(kRed);
        ZVKTL_draw_rectangle(float(mark), 8, float(mark + 8), 16, false);
        Graphics::Flush();
        float world[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        if (c.turn == kHalfPixelOff) world[12] = 0.5f;
        if (c.turn == kQuarterTurn) {
            // (x, y) to (x0 + y0 - y, y0 - x0 + x): about the rectangle's corner.
            world[0] = world[5] = 0;
            world[1] = 1, world[4] = -1;
            world[12] = float(c.x + c.y), world[13] = float(c.y - c.x);
        }
        if (c.turn == kMirrored) world[0] = -1, world[12] = float(kWidth);
        Graphics::SetMatrix(MATRIX_WORLD, world);
        g_States.SetSamplerState(0, eSS_MagFilter, c.filter);
        g_States.SetSamplerState(0, eSS_MinFilter, c.filter);
        g_States.SetRenderState(eRS_ColorWriteEnable, c.channels);
        if (c.scissored) Graphics::ScissorRect(0, 0, kWidth - 1, kHeight);
        Graphics::Flush();
    };
    const auto restore = [] {
        float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        Graphics::SetMatrix(MATRIX_WORLD, identity);
        g_States.SetSamplerState(0, eSS_MagFilter, 0);
        g_States.SetSamplerState(0, eSS_MinFilter, 0);
        g_States.SetRenderState(eRS_ColorWriteEnable, 15);
        HeadlessDrawing::SetViews(kWidth, kHeight);
        Graphics::Flush();
    };
    // The rectangle as the frame drew it before there was a blit.
    const auto drawAsRectangle = [&](const Case& c, int surface, int mark) {
        prepare(c, mark);
        static const int kNeutral[] = {eRS_CullMode,         eRS_ZEnable,         eRS_Lighting,     eRS_FogEnable,
                                       eRS_AlphaBlendEnable, eRS_AlphaTestEnable, eRS_StencilEnable};
        for (int state : kNeutral) Graphics::SetRenderState(state, 0);
        Shader_Set(nullptr);
        FlushShader();
        float x = float(c.x), y = float(c.y), w = float(c.width), h = float(c.height);
        if (c.keepAspect && w > h) {
            x += (w - h) / 2;
            w = h;
        }
        GR_Surface_DrawStretched(surface, x, y, w, h, 0xFFFFFF, 1);
        Graphics::Flush();
        g_States.Force();
        restore();
    };
    const auto copy = [&](const Case& c, int mark) {
        prepare(c, mark);
        RenderSurface_AspectAdjusted(shown(c.surface), c.x, c.y, c.width, c.height, c.keepAspect, true);
        restore();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        drawAsRectangle(c, redTwin(c.surface), kMark);
        const auto rectangle = Pixels();
        // The blue-first picture drawn as a rectangle reads as the red-first one.
        drawAsRectangle(c, shown(c.surface), kMark);
        EXPECT_EQ(Pixels(), rectangle);
        const uint64_t blits = Graphics::OneToOneWindowCopies();
        copy(c, kMark);
        EXPECT_EQ(Graphics::OneToOneWindowCopies() - blits, c.blitted ? 1u : 0u);
        EXPECT_EQ(Pixels(), rectangle);
        if (!c.blitted) continue;
        // Held, the blitted frames are drawn and dropped as the rectangle's
        // were, and show the same bytes.
        const auto held = [&](const std::function<void(int)>& draw) {
            GLCommandLog::ResetForTest();
            GLCommandLog::SetEnabled(true);
            std::vector<bool> drawn;
            for (int mark : {kMark - 30, kMark, kMark, kMark, kMark}) {
                GLCommandLog::BeginFrame();
                draw(mark);
                drawn.push_back(GLCommandLog::EndFrame(true));
            }
            GLCommandLog::SetEnabled(false);
            return drawn;
        };
        const std::vector<bool> asRectangle = held([&](int mark) { drawAsRectangle(c, redTwin(c.surface), mark); });
        EXPECT_EQ(held([&](int mark) { copy(c, mark); }), asRectangle);
        EXPECT_FALSE(asRectangle.back()) << "the repeats are dropped";
        EXPECT_EQ(Pixels(), rectangle);
    }
}

// A frame that differs from the one before only in a few draws into the
// application's surface is drawn with the surface's writes cut to the box
// those draws cover, before and after; the window shows the surface copied
// whole. Each pair of frames gives, byte for byte, what drawing both straight
// gives; a pair whose change cannot be bounded is drawn whole.
class CommandLogBoxTest : public CommandLogSurfaceTest {
protected:
    void SetUp() override {
        CommandLogSurfaceTest::SetUp();
        if (IsSkipped()) return;
        m_app = GR_Surface_Create(kWidth, kHeight, -1, kSurfaceFormat);
        ASSERT_GE(m_app, 0);
        static const char* const kVertex = R"(#version 120
attribute vec3 in_Position;
attribute vec4 in_Colour;
uniform mat4 kt_Matrices[5];
varying vec4 v_colour;
void main() { gl_Position = kt_Matrices[4] * vec4(in_Position, 1.0) + vec4(0.25, 0.0, 0.0, 0.0); v_colour = in_Colour; }
)";
        static const char* const kFragment =
            "#version 120\nvarying vec4 v_colour;\nvoid main() { gl_FragColor = v_colour; }\n";
        static const char* const kNames[] = {"in_Position", "in_Colour"};
        m_moving = Shader_Add(kVertex, kFragment, nullptr, nullptr, 2, kNames);
        ASSERT_GE(m_moving, 0);
    }
    void TearDown() override {
        if (s_context) {
            Shader_SetM(-1);
            ResetWorld();
        }
        CommandLogSurfaceTest::TearDown();
    }
    static void ResetWorld() {
        const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        Graphics::SetMatrix(MATRIX_WORLD, identity);
    }

    // The surface drawn onto the window as a textured quad, or copied there
    // pixel for pixel: in place, upside down, or moved.
    enum class Copy { Drawn, Straight, Mirrored, Moved };
    static constexpr int kMovedBy = 16;

    // What one frame draws: the surface cleared, a panel, a caret, a
    // half-strength bar blended over where the caret is, and the surface
    // copied onto a cleared window.
    struct Look {
        bool caret = true;
        int caretX = 200;
        int colour = kRed;
        bool additive = false;    // the caret added to what is under it
        bool scissored = false;   // everything after the panel inside a box cutting the caret
        bool turned = false;      // the caret turned and grown about its corner
        bool shaded = false;      // the caret drawn by a shader that moves its vertices
        int sampled = -1;         // the colour of a small surface drawn in the frame and shown in the panel
        bool showSmall = false;   // the small surface shown in the panel
        Copy copy = Copy::Drawn;  // how the surface goes onto the window
        // Draws far from the caret, before and after it: the first sets an
        // adding blend that the caret and the bar over it are drawn with.
        bool around = false;
        // A bar over where the caret is, drawn by the shader that moves its
        // vertices from where they lie, left of the caret, onto it.
        bool movedOver = false;
        // A small draw inside the caret's box but right of the scissor's
        // edge (with `scissored`): the cut in force misses it, the box alone
        // does not.
        bool besideCut = false;
        // A later texture unit holds the surface's own texture while the
        // panel is drawn into it (drawn, the surface could be sampled), or
        // holds it and lets it go before the drawing.
        int boundOnUnit = 0;
        bool letGo = false;
        bool scene = false;  // the frame drawn as a scene (begun and ended)
    };
    void BindOnUnit(int unit, GLuint texture) {
        glActiveTexture(GLenum(GL_TEXTURE0 + unit));
        glBindTexture(GL_TEXTURE_2D, texture);
        glActiveTexture(GL_TEXTURE0);
    }
    void DrawFrame(const Look& l) {
        if (l.scene) {
            Graphics::SceneBegin();
            DrawFrame({[&] {
                Look inside = l;
                inside.scene = false;
                return inside;
            }()});
            Graphics::SceneEnd();
            return;
        }
        if (l.sampled >= 0) {
            ZVKTL_surface_set_target_ext(0, m_surface, -1);
            GR_Draw_Clear(kBlack | uint32_t(l.sampled));
            ZVKTL_surface_reset_target();
        }
        ZVKTL_surface_set_target_ext(0, m_app, -1);
        GR_Draw_Clear(kBlack);
        const RTexture* own = GR_Texture_Get_NoLoad(GR_Surface_Get_Texture(m_app));
        if (l.boundOnUnit > 0) BindOnUnit(l.boundOnUnit, GLuint(own->pTexture->texture));
        if (l.letGo) BindOnUnit(l.boundOnUnit, 0);
        ZVKTL_draw_set_alpha(1.0f);
        ZVKTL_draw_set_colour(kGreen);
        ZVKTL_draw_rectangle(100, 100, 500, 300, false);
        if (l.showSmall) GR_Surface_DrawSimple(m_surface, 120, 120);
        Graphics::Flush();
        if (l.boundOnUnit > 0 && !l.letGo) BindOnUnit(l.boundOnUnit, 0);
        if (l.scissored) Graphics::ScissorRect(150, 0, l.caretX + 1 - 150, kHeight);
        if (l.around) {
            g_States.SetRenderState(eRS_SrcBlend, 2);   // one
            g_States.SetRenderState(eRS_DestBlend, 2);  // one
            ZVKTL_draw_set_colour(0x202020);
            ZVKTL_draw_rectangle(700, 500, 800, 600, false);
            Graphics::Flush();
        }
        if (l.caret) {
            if (l.turned) {
                // 30 degrees and half as large again, about (caretX, 150).
                const float c = 1.5f * 0.8660254f, s = 1.5f * 0.5f, x = float(l.caretX), y = 150;
                const float world[16] = {c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, x - c * x + s * y, y - s * x - c * y,
                                         0, 1};
                Graphics::SetMatrix(MATRIX_WORLD, world);
            }
            if (l.shaded) {
                Shader_SetM(m_moving);
                // A user shader is sent the matrices as they are set: without
                // this its draw lands nowhere.
                Graphics::Flush();
                if (!l.turned) ResetWorld();
            }
            if (l.additive) {
                g_States.SetRenderState(eRS_SrcBlend, 2);   // one
                g_States.SetRenderState(eRS_DestBlend, 2);  // one
            }
            ZVKTL_draw_set_colour(l.colour);
            ZVKTL_draw_rectangle(float(l.caretX), 150, float(l.caretX + 3), 190, false);
            Graphics::Flush();
            if (l.additive) {
                g_States.SetRenderState(eRS_SrcBlend, 5);   // source alpha
                g_States.SetRenderState(eRS_DestBlend, 6);  // one minus source alpha
            }
            if (l.shaded) Shader_SetM(-1);
            if (l.turned) ResetWorld();
            Graphics::Flush();
        }
        if (l.besideCut) {
            ZVKTL_draw_set_colour(kGreen);
            ZVKTL_draw_rectangle(float(l.caretX + 4), 160, float(l.caretX + 5), 170, false);
            Graphics::Flush();
        }
        ZVKTL_draw_set_alpha(0.5f);
        ZVKTL_draw_set_colour(0xFF0000);
        ZVKTL_draw_rectangle(150, 170, 400, 180, false);
        ZVKTL_draw_set_alpha(1.0f);
        Graphics::Flush();
        if (l.around) {
            g_States.SetRenderState(eRS_SrcBlend, 5);   // source alpha
            g_States.SetRenderState(eRS_DestBlend, 6);  // one minus source alpha
            ZVKTL_draw_set_colour(0x00FFFF);
            ZVKTL_draw_rectangle(20, 600, 90, 700, false);
            Graphics::Flush();
        }
        if (l.movedOver) {
            // The shader moves it an eighth of the view's width (128 pixels)
            // right: from x 60..190 onto 188..318, over the caret.
            Shader_SetM(m_moving);
            Graphics::Flush();
            ResetWorld();
            ZVKTL_draw_set_colour(0xFF8000);
            ZVKTL_draw_rectangle(float(l.caretX - 140), 155, float(l.caretX - 10), 185, false);
            Graphics::Flush();
            Shader_SetM(-1);
            Graphics::Flush();
        }
        if (l.scissored) Graphics::ScissorRect(0, 0, kWidth, kHeight);
        ZVKTL_surface_reset_target();
        HeadlessDrawing::SetViews(kWidth, kHeight);
        GR_Draw_Clear(kBlack);
        if (l.copy == Copy::Drawn) {
            GR_Surface_DrawSimple(m_app, 0, 0);
            Graphics::Flush();
            return;
        }
        Graphics::Flush();
        const RTexture* slot = GR_Texture_Get_NoLoad(GR_Surface_Get_Texture(m_app));
        ASSERT_TRUE(slot && slot->pTexture);
        const int m = l.copy == Copy::Moved ? kMovedBy : 0;
        const bool mirrored = l.copy == Copy::Mirrored;
        glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(slot->pTexture->framebuffer));
        glBlitFramebuffer(0, 0, kWidth - m, kHeight - m, m, mirrored ? kHeight : m, kWidth, mirrored ? 0 : kHeight,
                          GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    }
    bool HeldFrame(const Look& l) {
        GLCommandLog::BeginFrame();
        DrawFrame(l);
        return GLCommandLog::EndFrame(true);
    }

    int m_app = -1;
    int m_moving = -1;
};

TEST_F(CommandLogBoxTest, AChangedDrawIsRedrawnInItsBoxWithThePixelsOfTheWholeFrame) {
    struct Case {
        const char* what;
        Look before, after;
        bool inABox;
        bool touchSmallBetween = false;  // the small surface drawn into outside the frames, between them
    };
    const Look on{}, off{.caret = false};
    const std::vector<Case> cases = {
        {"the caret goes", on, off, true},
        {"the caret comes back", off, on, true},
        {"a changed colour", on, {.colour = 0xFF8000}, true},
        {"a moved draw", on, {.caretX = 300}, true},
        // The blending is put back after the caret, but the frame before
        // never set it: what it held there is not known from the frames.
        {"a changed blend, put back after the draw", on, {.additive = true}, false},
        {"an added blend, its draw changed", {.additive = true}, {.colour = 0x0080FF, .additive = true}, true},
        {"a scissored draw", {.scissored = true}, {.caret = false, .scissored = true}, true},
        {"a turned and grown draw", {.turned = true}, {.caret = false, .turned = true}, true},
        {"a shader that moves vertices", {.shaded = true}, {.caret = false, .shaded = true}, false},
        {"a texture changed between the frames", {.showSmall = true}, {.showSmall = true}, false, true},
        {"a surface drawn in the frame and sampled",
         {.sampled = 0x40, .showSmall = true},
         {.sampled = 0x80, .showSmall = true},
         false},
        {"its own texture bound on a later unit", {.boundOnUnit = 5}, {.caret = false, .boundOnUnit = 5}, false},
        {"its own texture let go there first",
         {.boundOnUnit = 5, .letGo = true},
         {.caret = false, .boundOnUnit = 5, .letGo = true},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto touchSmall = [&] {
            if (!c.touchSmallBetween) return;
            ZVKTL_surface_set_target_ext(0, m_surface, -1);
            GR_Draw_Clear(0xFF404040u);
            ZVKTL_surface_reset_target();
            Graphics::Flush();
        };
        GLCommandLog::SetEnabled(false);
        ClearSurface();
        DrawFrame(c.before);
        touchSmall();
        DrawFrame(c.after);
        const auto straight = Pixels();

        ClearSurface();
        GLCommandLog::SetEnabled(true);
        for (int i = 0; i < 4; ++i) HeldFrame(c.before);
        touchSmall();
        const uint64_t boxed = GLCommandLog::FramesDrawnInABox();
        EXPECT_TRUE(HeldFrame(c.after));
        EXPECT_EQ(GLCommandLog::FramesDrawnInABox() - boxed, c.inABox ? 1u : 0u);
        EXPECT_EQ(Pixels(), straight);
        EXPECT_TRUE(GLCommandLog::KeptStateIsOpenGLs());
        if (c.inABox) {
            int box[4];
            GLCommandLog::LastBox(box);
            EXPECT_LT(box[2] * box[3], kWidth * kHeight / 4) << "the box is the change's, not the surface's";
        }
        GLCommandLog::SetEnabled(false);
    }
}

// Inside a scene a draw reads its vertices through the arrays the draw
// before it pointed, further on in the frame's vertices; a frame whose
// change moves the later draws' vertices along is still drawn in the box of
// the changed draws alone, with the pixels of drawing it straight.
TEST_F(CommandLogBoxTest, InASceneDrawsReadingTheSameVerticesFurtherOnAreUnchanged) {
    struct Case {
        const char* what;
        Look before, after;
    };
    const Look on{}, off{.caret = false};
    const std::vector<Case> cases = {
        {"the caret goes", on, off},
        {"the caret comes back", off, on},
        {"a moved draw", on, {.caretX = 300}},
        {"far draws around the caret", {.around = true}, {.caret = false, .around = true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int boxes[2][4] = {};
        uint64_t leftOut[2] = {};
        for (const bool scene : {false, true}) {
            Look before = c.before, after = c.after;
            before.scene = after.scene = scene;
            GLCommandLog::SetEnabled(false);
            ClearSurface();
            DrawFrame(before);
            DrawFrame(after);
            const auto straight = Pixels();

            ClearSurface();
            GLCommandLog::SetEnabled(true);
            for (int i = 0; i < 4; ++i) HeldFrame(before);
            const uint64_t boxed = GLCommandLog::FramesDrawnInABox();
            const uint64_t left = GLCommandLog::DrawsLeftOutOfBoxes();
            EXPECT_TRUE(HeldFrame(after));
            EXPECT_EQ(GLCommandLog::FramesDrawnInABox() - boxed, 1u) << (scene ? "in a scene" : "outside one");
            leftOut[scene] = GLCommandLog::DrawsLeftOutOfBoxes() - left;
            GLCommandLog::LastBox(boxes[scene]);
            EXPECT_EQ(Pixels(), straight);
            EXPECT_TRUE(GLCommandLog::KeptStateIsOpenGLs());
            GLCommandLog::SetEnabled(false);
        }
        EXPECT_EQ(std::vector<int>(boxes[1], boxes[1] + 4), std::vector<int>(boxes[0], boxes[0] + 4));
        EXPECT_EQ(leftOut[1], leftOut[0]);
    }
}

// A frame drawn in a box leaves out the draws its box misses: the pixels
// are, byte for byte, those of both frames drawn straight, with the draws
// across the box drawn and the state set beside a left-out draw kept for
// the draws after it; a draw whose bounds are not known is always drawn.
TEST_F(CommandLogBoxTest, DrawsTheBoxMissesAreLeftOutOfItsReplayAndNoOtherCommand) {
    struct Case {
        const char* what;
        Look before, after;
        uint64_t leftOut;  // draws left out of the replay
    };
    const std::vector<Case> cases = {
        // The blend set beside the first far draw is what the bar across
        // the box adds with.
        {"far draws around the caret", {.around = true}, {.caret = false, .around = true}, 2},
        {"far draws, the caret moved", {.around = true}, {.caretX = 260, .around = true}, 2},
        {"far draws, scissored",
         {.scissored = true, .around = true},
         {.caret = false, .scissored = true, .around = true},
         2},
        // Inside the box, outside the frame's own scissor: left out too.
        {"a draw the frame's scissor cuts away",
         {.scissored = true, .besideCut = true},
         {.caret = false, .scissored = true, .besideCut = true},
         1},
        // Its vertices lie wholly left of the box, its pixels across it.
        {"a draw of unknown bounds", {.movedOver = true}, {.caret = false, .movedOver = true}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GLCommandLog::SetEnabled(false);
        ClearSurface();
        DrawFrame(c.before);
        DrawFrame(c.after);
        const auto straight = Pixels();

        ClearSurface();
        GLCommandLog::SetEnabled(true);
        for (int i = 0; i < 4; ++i) HeldFrame(c.before);
        const uint64_t boxed = GLCommandLog::FramesDrawnInABox();
        const uint64_t leftOut = GLCommandLog::DrawsLeftOutOfBoxes();
        EXPECT_TRUE(HeldFrame(c.after));
        EXPECT_EQ(GLCommandLog::FramesDrawnInABox() - boxed, 1u);
        EXPECT_EQ(GLCommandLog::DrawsLeftOutOfBoxes() - leftOut, c.leftOut);
        EXPECT_EQ(Pixels(), straight);
        EXPECT_TRUE(GLCommandLog::KeptStateIsOpenGLs());
        GLCommandLog::SetEnabled(false);
    }
}

// A window that shows a frame changed in a box by copying that box from its
// back buffer to the front, the back buffer keeping its pixels; a swap leaves
// the back buffer unknown (here: overwritten). Along each sequence of frames
// what the window shows is, byte for byte, what each frame drawn straight
// shows, and the boxed showing is taken where the window allows it.
TEST_F(CommandLogBoxTest, AWindowShownByBoxCopiesShowsTheWholeFrames) {
    struct Step {
        Look look;
        bool resizedBefore = false;  // the window's buffers lost before this frame
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        uint64_t boxCopies;    // frames shown by a box copy
        uint64_t windowBoxes;  // of those, drawn on the window in the box only
    };
    const Look on{.copy = Copy::Straight}, off{.caret = false, .copy = Copy::Straight};
    const Look moved{.caretX = 300, .copy = Copy::Straight}, far{.caretX = 450, .copy = Copy::Straight};
    const Look whole{.sampled = 0x40, .showSmall = true, .copy = Copy::Straight};
    const Look mirroredOn{.copy = Copy::Mirrored}, mirroredOff{.caret = false, .copy = Copy::Mirrored};
    const Look movedOn{.copy = Copy::Moved}, movedOff{.caret = false, .copy = Copy::Moved};
    const Look drawnOn{}, drawnOff{.caret = false};
    const std::vector<Case> cases = {
        {"a boxed frame after a whole one", {{on}, {on}, {on}, {off}}, 1, 0},
        {"boxed frames in different places", {{on}, {on}, {on}, {moved}, {far}, {on}}, 3, 2},
        {"a whole frame between", {{on}, {on}, {on}, {off}, {whole}, {whole}, {off}, {on}, {off}}, 3, 1},
        {"a resized window", {{on}, {on}, {on}, {off}, {on, true}, {on}, {on}, {off}, {on}}, 3, 1},
        {"an unchanged frame left out between", {{on}, {on}, {on}, {off}, {off}, {off}, {off}, {on}}, 2, 1},
        {"a copy upside down", {{mirroredOn}, {mirroredOn}, {mirroredOn}, {mirroredOff}, {mirroredOn}}, 2, 1},
        {"a copy moved", {{movedOn}, {movedOn}, {movedOn}, {movedOff}, {movedOn}}, 2, 1},
        {"the surface drawn onto the window", {{drawnOn}, {drawnOn}, {drawnOn}, {drawnOff}, {drawnOn}}, 0, 0},
    };
    const size_t row = size_t(kWidth) * 4;
    // A swap's back buffer: what it holds is not the frame shown.
    // Both read and written straight through OpenGL, past the log, its state
    // put back: a read-back the log saw would make every next frame whole.
    const auto back = [] {
        std::vector<uint8_t> bottomUp(size_t(kWidth) * kHeight * 4);
        GLint alignment = 4;
        (glGetIntegerv)(GL_PACK_ALIGNMENT, &alignment);
        (glPixelStorei)(GL_PACK_ALIGNMENT, 1);
        (glReadPixels)(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
        (glPixelStorei)(GL_PACK_ALIGNMENT, alignment);
        return bottomUp;
    };
    const auto loseBackBuffer = [] {
        GLfloat clear[4];
        (glGetFloatv)(GL_COLOR_CLEAR_VALUE, clear);
        const GLboolean scissored = (glIsEnabled)(GL_SCISSOR_TEST);
        (glDisable)(GL_SCISSOR_TEST);
        (glClearColor)(1.0f, 0.0f, 1.0f, 1.0f);
        (glClear)(GL_COLOR_BUFFER_BIT);
        (glClearColor)(clear[0], clear[1], clear[2], clear[3]);
        if (scissored) (glEnable)(GL_SCISSOR_TEST);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::vector<uint8_t>> straight;
        GLCommandLog::SetEnabled(false);
        for (const Step& s : c.steps) {
            ClearSurface();
            DrawFrame(s.look);
            straight.push_back(back());
        }

        ClearSurface();
        GLCommandLog::SetEnabled(true);
        std::vector<uint8_t> front(straight.front().size(), 0);
        uint64_t boxCopies = 0;
        const uint64_t windowBoxes = GLCommandLog::FramesDrawnInAWindowBox();
        for (size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE(i);
            if (c.steps[i].resizedBefore) {
                GLCommandLog::NoteOutsideWork();
                loseBackBuffer();
            }
            if (HeldFrame(c.steps[i].look)) {
                int box[4];
                const auto shown = back();
                if (GLCommandLog::WindowBox(box)) {
                    const int x0 = std::max(box[0], 0), x1 = std::min(box[0] + box[2], kWidth);
                    const int y0 = std::max(box[1], 0), y1 = std::min(box[1] + box[3], kHeight);
                    for (int y = y0; y < y1; ++y) {
                        const size_t at = size_t(y) * row + size_t(x0) * 4;
                        std::copy(shown.begin() + long(at), shown.begin() + long(at + size_t(x1 - x0) * 4),
                                  front.begin() + long(at));
                    }
                    GLCommandLog::NoteWindowKept(true);
                    ++boxCopies;
                } else {
                    front = shown;
                    GLCommandLog::NoteWindowKept(false);
                    loseBackBuffer();
                }
            }
            EXPECT_EQ(front, straight[i]);
            EXPECT_TRUE(GLCommandLog::KeptStateIsOpenGLs());
        }
        EXPECT_EQ(boxCopies, c.boxCopies);
        EXPECT_EQ(GLCommandLog::FramesDrawnInAWindowBox() - windowBoxes, c.windowBoxes);
        GLCommandLog::SetEnabled(false);
    }
}

TEST_F(CommandLogTest, OffEveryFrameIsDrawn) {
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(Frame({}));
    EXPECT_EQ(GLCommandLog::FramesReused(), 0u);
}

}  // namespace

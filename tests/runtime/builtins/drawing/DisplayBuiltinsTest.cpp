// The display and window built-ins: frame pacing values, the reset request,
// the fixed answers of this platform, and screenshots that are opaque and
// clipped to the window.
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <string>
#include <vector>

#include "runtime/builtins/drawing/DisplayFunctions.h"
#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/support/MainThread.h"
#include "runtime/core/support/Timing.h"
#include "runtime/core/support/TimingSource.h"
#include "runtime/graphics/DrawSetup.h"
#include "runtime/graphics/Primitives.h"
#include "runtime/graphics/Texture.h"
#include "runtime/graphics/VertexBatch.h"
#include "runtime/graphics/WindowState.h"
#include "runtime/graphics/images/PngReader.h"
#include "runtime/platform/Platform.h"
#include "runtime/run/loop/MainLoop.h"
#include "tests/runtime/builtins/drawing/SavedImages.h"
#include "tests/runtime/graphics/opengl/GLTest.h"
#include "tests/support/HeadlessDrawing.h"
#include "tests/support/builtins/BuiltinCall.h"
#include "tests/support/core/TestEnvironment.h"

namespace {

using builtincall::Bool;
using builtincall::Call;

// Runs the display built-ins against a GL context and checks them through their getters, the
// globals they set and the PNG files they save. SetUp builds on the GL fixture: main thread,
// variable tables, drawing layer, views of the test's size and a temporary save area, and TearDown
// takes the layers down before the context goes. Frame pacing lives in globals that the fixture
// does not restore, so the test that changes it puts the values back itself.
class DisplayBuiltins : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        // A skip in the base SetUp only returns from that function; without this check the drawing
        // layer would start with no context.
        if (IsSkipped()) return;
        SetMainThread();
        Code_Variable_Init(0, 4, 0);
        HeadlessDrawing::StartDrawingLayer();
        g_GLCoordFixScaleY = 1.0f;
        g_MarkVerts = 0;
        HeadlessDrawing::SetViews(kWidth, kHeight);
        m_saveArea.Open("display-builtins");
    }
    void TearDown() override {
        // After a skipped SetUp there is no context and nothing was started, so only the base
        // TearDown may run.
        if (s_context) {
            HeadlessDrawing::StopDrawingLayer();
            Code_Variable_Reset();
            m_saveArea.Close();
        }
        GLTest::TearDown();
    }
    static double Number(BuiltinFn f, std::vector<RValue> args = {}) {
        RValue r = Call(f, std::move(args));
        return r.val;
    }
    TemporarySaveArea m_saveArea;
};

TEST_F(DisplayBuiltins, PacingResetAndFixedAnswers) {
    EXPECT_EQ(Number(F_DisplayGetTimingMethod), 1);
    EXPECT_EQ(Number(F_DisplayGetSleepMargin), 10);
    // Methods outside the range are ignored without an error, and the previous value 1 stays.
    for (double bad : {3.0, -1.0}) {
        Call(F_DisplaySetTimingMethod, {Num(bad)});
        EXPECT_EQ(Number(F_DisplayGetTimingMethod), 1) << bad;
    }
    Call(F_DisplaySetTimingMethod, {Num(2)});
    EXPECT_EQ(g_FrameTimingMethod, 2);
    EXPECT_FALSE(g_GameTimer.IsFixedRate());
    // Method 0 runs the timer at a fixed rate and method 2 does not, so the setter must update the
    // timer as well as the global.
    Call(F_DisplaySetTimingMethod, {Num(0)});
    EXPECT_TRUE(g_GameTimer.IsFixedRate());
    Call(F_DisplaySetTimingMethod, {Num(1)});
    Call(F_DisplaySetSleepMargin, {Num(-3)});
    // The margin has no range check: a negative one is stored as given.
    EXPECT_EQ(Number(F_DisplayGetSleepMargin), -3);
    g_SleepMargin = 10;

    g_DoReset = 0;
    // The request for 264 samples (0x108) reads back as 8. The call itself only raises g_DoReset,
    // which is cleared afterwards so that the request does not linger.
    Call(F_DisplayReset, {Num(264), Bool(true)});
    EXPECT_EQ(Display_RequestedMultiSample(), 8);
    EXPECT_EQ(g_DoReset, 1);
    g_DoReset = 0;

    // The setters are called with 1 before each query, yet every getter still answers 0.
    for (BuiltinFn f : {F_WindowGetShowicons, F_WindowGetStayontop, F_WindowGetSizeable}) {
        Call(F_WindowSetShowicons, {Num(1)});
        Call(F_WindowSetStayontop, {Num(1)});
        Call(F_WindowSetSizeable, {Num(1)});
        EXPECT_EQ(Number(f), 0);
    }
    RValue locked = Call(F_WindowMouseGetLocked, {});
    EXPECT_EQ(KIND_OF(&locked), uint32_t(KIND_BOOL));
    Call(F_WindowSetCaption, {Str("Planner")});
    RValue caption = Call(F_WindowGetCaption, {});
    EXPECT_EQ(std::string(RValueStringText(&caption)), "Planner");
    // The caption was copied into a std::string above, so the returned value can be freed here.
    FREE_RValue(&caption);
}

TEST_F(DisplayBuiltins, ScreenshotsAreOpaqueAndClippedToTheWindow) {
    GR_Draw_Clear_Alpha(0x00FF00, 0.25f);
    // Colours carry red in the low byte, so 0x0000FF is red, and the pixel below reads 0xFF0000FF.
    ZVKTL_draw_set_colour(0x0000FF);
    ZVKTL_draw_rectangle(0, 0, 19, 19, false);
    // The rectangle may still be waiting in the batch; it has to be drawn before the window is
    // read.
    Graphics::Flush();
    ASSERT_GT(GR_Window_Get_Width(), 0);
    // A 50 x 50 area from (-10, -10) ends at 40, so clipping leaves 40 x 40 pixels starting at the
    // window's corner.
    Call(F_ScreenSavePart, {Str("corner.png"), Num(-10), Num(-10), Num(50), Num(50)});
    int w = 0, h = 0;
    const std::vector<uint32_t> px = ReadSavedPng("corner.png", &w, &h);
    ASSERT_EQ(w, 40);
    ASSERT_EQ(h, 40);
    // Pixels are indexed as y * width + x. Point (5, 5) lies inside the rectangle, and (30, 30)
    // shows the clear colour.
    EXPECT_EQ(px[size_t(5 * 40 + 5)], 0xFF0000FFu);
    EXPECT_EQ(px[size_t(30 * 40 + 30)], 0xFF00FF00u) << "alpha made opaque";
    // An area that starts at the right edge has nothing left after clipping, so no file is
    // written.
    Call(F_ScreenSavePart, {Str("none.png"), Num(GR_Window_Get_Width()), Num(0), Num(10), Num(10)});
    EXPECT_FALSE(std::filesystem::exists(std::string(GetSavePrePend()) + "none.png"));
}

}  // namespace

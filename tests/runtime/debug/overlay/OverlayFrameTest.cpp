// The immediate-mode overlay on the headless context: hidden it draws nothing
// and answers no query; shown, its windows take the mouse; the renderer's
// scissors follow the clip rectangles; keys and pads reach it; queued fonts
// are merged; a panel keeps its own context; and a frame with the log window
// and a view is read back, checked and written as PNG.
#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "runtime/builtins/drawing/DebugViewFunctions.h"
#include "runtime/core/code/CodeSources.h"
#include "runtime/core/code/VariableAccess.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/Timing.h"
#include "runtime/data/GameHeader.h"
#include "runtime/debug/DebugViews.h"
#include "runtime/debug/GraphicsPerf.h"
#include "runtime/debug/overlay/FlexPanelView.h"
#include "runtime/debug/overlay/MeasureWindows.h"
#include "runtime/debug/overlay/OverlayBackends.h"
#include "runtime/debug/overlay/OverlayLog.h"
#include "runtime/debug/overlay/OverlayPlot.h"
#include "runtime/debug/overlay/OverlayWindows.h"
#include "runtime/graphics/DrawSetup.h"
#include "runtime/graphics/Primitives.h"
#include "runtime/graphics/Texture.h"
#include "runtime/graphics/VertexBatch.h"
#include "runtime/graphics/view/PanelDrawing.h"
#include "runtime/platform/gamepad/Gamepad.h"
#include "runtime/platform/gamepad/GamepadBackend.h"
#include "runtime/platform/input/InputState.h"
#include "runtime/platform/panels/Panels.h"
#include "runtime/platform/services/PlatformServices.h"
#include "runtime/platform/window/WindowSize.h"
#include "tests/runtime/debug/OverlayGLTest.h"
#include "tests/runtime/graphics/opengl/FramePNG.h"
#include "tests/runtime/graphics/opengl/GLTest.h"
#include "tests/runtime/platform/gamepad/FakeGamepadSource.h"

namespace {

constexpr uint32_t kBlue = 0xffff0000;  // as read back: red in the low byte
constexpr int kShiftKey = 160;

// Makes the overlay's context current while a test looks into it.
class InOverlay {
public:
    // The previous context comes back when the scope ends, also when an ASSERT leaves the test
    // early. Library calls act on whichever context is current, so the scope should cover only the
    // code that looks into the overlay.
    InOverlay() : m_previous(ImGui::GetCurrentContext()) { ImGui::SetCurrentContext(Overlay_Context()); }
    ~InOverlay() { ImGui::SetCurrentContext(m_previous); }

private:
    ImGuiContext* m_previous;
};

// These take a pixel apart as it is read back, with red in bits 0 to 7, green in 8 to 15 and blue
// in 16 to 23.
int Red(uint32_t p) { return int(p & 0xff); }
int Green(uint32_t p) { return int(p >> 8 & 0xff); }
int Blue(uint32_t p) { return int(p >> 16 & 0xff); }

class OverlayFrame : public OverlayGLTest<5000000> {
protected:
    void SetUp() override {
        OverlayGLTest::SetUp();
        // A skip in the base SetUp returns from that function only. Without this check the code
        // below would draw without a usable graphics context.
        if (IsSkipped()) return;
        GraphicsPerf::ms_DisplayFlags = 0;
        GraphicsPerf::ms_MinimisedFlags = 0;
        GraphicsPerf::ms_debugAlpha = 1.0f;
        GraphicsPerf::ms_frameScale = 1.0f;
        IO_Clear();
        Debug_ResetViews();
        OverlayLog_Clear();
        // The font texture belongs to this test's texture table.
        Frame();
        // With the texture gone, the next shown frame builds a new one. The guard covers an
        // overlay that has not been initialised.
        if (g_Imgui_Inited) {
            InOverlay in;
            ImGui_ImplKTGFX_DestroyFontsTexture();
        }
    }
    void TearDown() override {
        // A skipped test has no context, so none of the drawing or clean-up that relies on one may
        // run.
        if (s_context) {
            GraphicsPerf::ms_DisplayFlags = 0;
            Frame();
            Debug_ResetViews();
            IO_Clear();
            PutBack();
        }
        GLTest::TearDown();
    }
    void Frame() {
        GraphicsPerf::BeginFrame();
        // The clock is moved by hand between the two halves, so each frame has the same length
        // above zero and does not depend on the machine's speed.
        m_clock.now += 16667;
        GraphicsPerf::EndFrame();
        // Batched drawing has to be sent out before a test reads the pixels.
        Graphics::Flush();
    }
};

TEST_F(OverlayFrame, HiddenItDrawsNothingAndTakesNoInput) {
    GraphicsPerf::ms_DisplayFlags = kPerfLogWindow;  // a window, but the overlay off
    IO_Button_Event(1, true);
    GR_Draw_Clear(kBlue);
    Frame();
    const std::vector<uint8_t> pixels = Pixels();
    for (int y = 0; y < kHeight; y += 7) {
        // The clear colour must survive at each sampled point. A step of seven in both directions
        // is fine enough to hit a window while keeping the loop short.
        for (int x = 0; x < kWidth; x += 7) ASSERT_EQ(PixelAt(pixels, x, y), kBlue) << x << ", " << y;
    }
    EXPECT_FALSE(GraphicsPerf::IsMouseOverDebugOverlay());
    EXPECT_FALSE(GraphicsPerf::IsKeyboardDebugOverlay());
    // The held button must not reach the next test's overlay.
    IO_Button_Event(1, false);
}

TEST_F(OverlayFrame, HiddenFramesBuildNoFontTexture) {
    // The font atlas costs milliseconds of every start; hidden, nothing reads it.
    GraphicsPerf::ms_DisplayFlags = kPerfOverlayShown;
    Frame();  // a shown frame ends the one begun, then the texture goes
    {
        InOverlay in;
        ImGui_ImplKTGFX_DestroyFontsTexture();
    }
    GraphicsPerf::ms_DisplayFlags = kPerfLogWindow;
    // The counter runs on across tests, so only differences from this reading are compared.
    const int builds = Overlay_FontTextureBuilds();
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_EQ(Overlay_FontTextureBuilds(), builds);
    GraphicsPerf::ms_DisplayFlags = kPerfOverlayShown | kPerfLogWindow;
    Frame();
    EXPECT_EQ(Overlay_FontTextureBuilds(), builds + 1) << "built when first shown";
}

TEST_F(OverlayFrame, ShownDuringTheFramesStepItIsDrawnInThatFrame) {
    GraphicsPerf::ms_DisplayFlags = kPerfLogWindow;
    // This frame runs hidden, so nothing from an earlier shown frame can account for the pixels
    // counted below.
    Frame();
    ImGui_OutputFunc("a line\n");
    // The clear comes before BeginFrame, so a pixel that is no longer blue after the flush was
    // drawn by the overlay.
    GR_Draw_Clear(kBlue);
    GraphicsPerf::BeginFrame();
    // The step shows it: the frame already begun draws it.
    GraphicsPerf::ms_DisplayFlags = kPerfOverlayShown | kPerfLogWindow;
    m_clock.now += 16667;
    GraphicsPerf::EndFrame();
    Graphics::Flush();
    const std::vector<uint8_t> pixels = Pixels();
    int covered = 0;
    for (int y = 0; y < kHeight; y += 3) {
        for (int x = 0; x < kWidth; x += 3) covered += PixelAt(pixels, x, y) != kBlue;
    }
    EXPECT_GT(covered, 0) << "the log window is drawn over the game";
}

TEST_F(OverlayFrame, ShownAWindowUnderTheMouseTakesIt) {
    GraphicsPerf::ms_DisplayFlags = kPerfOverlayShown | kPerfLogWindow;
    g_MousePosX[0] = 100;
    g_MousePosY[0] = 100;
    // The library looks for the window under the mouse among those it has already built, so one
    // frame is not enough for the log window to be found.
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_TRUE(GraphicsPerf::IsMouseOverDebugOverlay());
    // A press there goes to the overlay, not to the game's step.
    DebugOverlay_Link();
    IO_Button_Event(1, true);
    // The update turns the queued event into button state. Both the pressed and the held state
    // must stay false, since the overlay has taken the button.
    IO_Update();
    EXPECT_FALSE(IO_Button_Pressed(1, 0));
    EXPECT_FALSE(IO_Button_Down(1, 0));
    GraphicsPerf::BeginFrame();
    {
        InOverlay in;
        // The game counts its buttons from one and the library from zero, so button 1 arrives as
        // MouseDown[0].
        EXPECT_TRUE(ImGui::GetIO().MouseDown[0]);
    }
    GraphicsPerf::EndFrame();
    IO_Button_Event(1, false);
    // The empty input undoes the link made above. Without it the overlay could go on taking input
    // in later tests.
    IO_SetOverlayInput({});
    EXPECT_TRUE(GraphicsPerf::ms_DisplayFlags & kPerfLogWindow) << "the window stays open";
    // No frame runs between this line and the query, so the answer has to come from the flag
    // itself and not from what the last frame stored.
    GraphicsPerf::ms_DisplayFlags = kPerfLogWindow;
    EXPECT_FALSE(GraphicsPerf::IsMouseOverDebugOverlay()) << "hidden again, the query answers false at once";
}

TEST_F(OverlayFrame, EachCommandIsScissoredToItsClipRectangleTimesTheScale) {
    InOverlay in;
    ImDrawList list(ImGui::GetDrawListSharedData());
    // The list is built by hand outside a frame. The reset gives it the first draw command, to
    // which the rectangles below are added.
    list._ResetForNewFrame();
    // At a scale of 2 this clip becomes pixels 20 to 60 across and 20 to 80 down.
    list.PushClipRect(ImVec2(10, 10), ImVec2(30, 40));
    list.PushTextureID(nullptr);
    list.AddRectFilled(ImVec2(0, 0), ImVec2(200, 200), IM_COL32(255, 255, 255, 255));
    list.PopTextureID();
    list.PopClipRect();
    list.PushClipRect(ImVec2(50, 50), ImVec2(50, 90));  // empty: draws nothing
    list.PushTextureID(nullptr);
    list.AddRectFilled(ImVec2(0, 0), ImVec2(200, 200), IM_COL32(255, 0, 0, 255));
    list.PopTextureID();
    list.PopClipRect();
    ImDrawList* lists[] = {&list};
    ImDrawData data;
    data.Valid = true;
    data.CmdLists = lists;
    data.CmdListsCount = 1;
    data.TotalVtxCount = list.VtxBuffer.Size;
    data.TotalIdxCount = list.IdxBuffer.Size;
    data.DisplayPos = ImVec2(0, 0);
    // Half the framebuffer's size times the scale of 2 covers the whole framebuffer.
    data.DisplaySize = ImVec2(float(kWidth) / 2, float(kHeight) / 2);
    data.FramebufferScale = ImVec2(2, 2);
    GR_Draw_Clear(kBlue);
    ImGui_ImplKTGFX_RenderDrawData(&data);
    const std::vector<uint8_t> pixels = Pixels();
    // These two points lie one pixel inside opposite corners of the scaled clip.
    EXPECT_EQ(PixelAt(pixels, 21, 21), 0xffffffffu);
    EXPECT_EQ(PixelAt(pixels, 59, 79), 0xffffffffu);
    // The first four points lie just outside one edge each. The last two lie inside the unclipped
    // rectangles, which scale to 400 by 400, so a missing scissor or a drawn empty clip would show
    // there.
    for (auto [x, y] : {std::pair{19, 30}, {61, 30}, {40, 19}, {40, 81}, {150, 150}, {300, 300}}) {
        EXPECT_EQ(PixelAt(pixels, x, y), kBlue) << x << ", " << y;
    }
}

TEST_F(OverlayFrame, HoldingOnlyShiftReportsTheKeyAndTheModifier) {
    // Shown, so that the frame left open while hidden is drawn and the next
    // one reads the input.
    GraphicsPerf::ms_DisplayFlags = kPerfOverlayShown;
    IO_Key_Event(kShiftKey, true);
    Frame();
    // The frame is left open while the input is inspected, so these are the values that the
    // windows of this frame would see.
    GraphicsPerf::BeginFrame();
    {
        InOverlay in;
        const ImGuiIO& io = ImGui::GetIO();
        EXPECT_TRUE(io.KeyShift);
        EXPECT_TRUE(io.KeysDown[kShiftKey]);
        EXPECT_FALSE(io.KeyCtrl || io.KeyAlt || io.KeySuper);
        // The modifier flag must not come with a second key, so exactly one entry may be down.
        EXPECT_EQ(std::count(std::begin(io.KeysDown), std::end(io.KeysDown), true), 1);
    }
    GraphicsPerf::EndFrame();
}

TEST(OverlayGamepad, TheFirstConnectedPadDrivesTheOverlay) {
    KTGamePad::SetGamePadCount(2);
    for (int i = 0; i < 2; ++i) KTGamePad::ms_ppGamePads[i] = new KTGamePad(4, 3);
    KTGamePad::ms_ppGamePads[1]->SetConnected(true);
    const int saved = GraphicsPerf::ms_debugGamepadIndex;
    // An index of -1 means no choice. The search then passes over the unconnected pad 0 and finds
    // pad 1.
    GraphicsPerf::ms_debugGamepadIndex = -1;
    EXPECT_EQ(ImGui_ImplKT_GamepadSlot(), 1);
    // A chosen index is taken literally: pad 0 is not connected, and the search does not fall back
    // to pad 1.
    GraphicsPerf::ms_debugGamepadIndex = 0;
    EXPECT_EQ(ImGui_ImplKT_GamepadSlot(), -1) << "a chosen pad that is not connected: none";
    GraphicsPerf::ms_debugGamepadIndex = saved;
    // The test made these pads, so it deletes them, and does so while the array is still sized to
    // hold them.
    for (int i = 0; i < 2; ++i) delete KTGamePad::ms_ppGamePads[i];
    KTGamePad::SetGamePadCount(0);
}

// A pad on the controller back end, its controls read through the slot
// layout: each control with a navigation input drives it; Start, Back, the
// stick buttons and the right stick have none in the packaged library.
TEST_F(OverlayFrame, APadsControlsReachTheOverlaysNavigationInputs) {
    // The path names no library and is set before initialisation, so the pads come from the fake
    // source alone.
    Gamepad_SetLibraryPath("/nonexistent/lib/libZuvoGamepad.so");
    FakeGamepadSource* source = InstallFakeGamepadSource();
    GamepadInitM();
    GamepadController* pad = source->Attach(GAMEPAD_PROFILE_EXTENDED, "Test Pad");
    const bool savedEnable = GraphicsPerf::ms_debugGamepadEnable;
    const int savedIndex = GraphicsPerf::ms_debugGamepadIndex;
    GraphicsPerf::ms_debugGamepadEnable = true;
    GraphicsPerf::ms_debugGamepadIndex = -1;
    GraphicsPerf::ms_DisplayFlags = kPerfOverlayShown;
    struct Case {
        const char* what;
        std::function<void(GamepadController&)> press;
        std::vector<ImGuiNavInput> driven;
    };
    const Case cases[] = {
        {"A",
         [](GamepadController& c) {
             c.buttonA = {1, true};
         },
         {ImGuiNavInput_Activate}},
        {"B and Y",
         [](GamepadController& c) {
             c.buttonB = c.buttonY = {1, true};
         },
         {ImGuiNavInput_Cancel, ImGuiNavInput_Input}},
        {"d-pad left and the left shoulder",
         [](GamepadController& c) {
             c.dpadLeft = c.leftShoulder = {1, true};
         },
         {ImGuiNavInput_DpadLeft, ImGuiNavInput_FocusPrev}},
        {"the left stick down and right",
         [](GamepadController& c) { c.leftX = 0.5f, c.leftY = -0.5f; },
         {ImGuiNavInput_LStickRight, ImGuiNavInput_LStickDown}},
        {"Start, Back, both stick buttons and the right stick",
         [](GamepadController& c) {
             c.buttonMenu = c.buttonOptions = c.leftThumbstickButton = c.rightThumbstickButton = {1, true};
             c.rightX = c.rightY = 1.0f;
         },
         {}},
    };
    for (const Case& c : cases) {
        *pad = GamepadController{};
        // The pad was just cleared so that no control of the previous case stays pressed. That
        // also cleared the profile and the optional controls, which are set again before the case
        // presses anything.
        pad->profile = GAMEPAD_PROFILE_EXTENDED;
        pad->hasLeftThumbstickButton = pad->hasRightThumbstickButton = pad->hasButtonOptions = true;
        c.press(*pad);
        // The order matters: this update reads the controls into the pad, Frame closes the frame
        // already open, and the next BeginFrame passes the values on.
        GamepadUpdateM();
        Frame();
        GraphicsPerf::BeginFrame();
        {
            InOverlay in;
            const ImGuiIO& io = ImGui::GetIO();
            EXPECT_TRUE(io.BackendFlags & ImGuiBackendFlags_HasGamepad) << c.what;
            // Every input is checked, not only the expected ones, so a control wired to an extra
            // input fails too. The values are read before EndFrame because the library clears them
            // there.
            for (int n = 0; n < ImGuiNavInput_COUNT; ++n) {
                const bool driven = std::find(c.driven.begin(), c.driven.end(), n) != c.driven.end();
                // A stick pushed halfway already counts as fully pushed: 0.5 gives 1.0. A negative
                // y on the left stick means down.
                EXPECT_EQ(io.NavInputs[n], driven ? 1.0f : 0.0f) << c.what << ", navigation input " << n;
            }
        }
        GraphicsPerf::EndFrame();
    }
    GraphicsPerf::ms_debugGamepadEnable = savedEnable;
    GraphicsPerf::ms_debugGamepadIndex = savedIndex;
    GamepadQuitM();
    Gamepad_SetLibraryPath("");
}

TEST(OverlayGamepad, SticksHaveADeadZoneOfATenth) {
    // The limit itself belongs to the dead zone: 0.1 gives 0 on either side, while 0.11 gets
    // through with its sign kept.
    EXPECT_EQ(ImGui_ImplKT_StickValue(0.1f), 0.0f);
    EXPECT_EQ(ImGui_ImplKT_StickValue(-0.1f), 0.0f);
    EXPECT_LT(ImGui_ImplKT_StickValue(-0.11f), 0.0f);
    EXPECT_GT(ImGui_ImplKT_StickValue(0.11f), 0.0f);
}

TEST_F(OverlayFrame, TwoFontsQueuedInOneFrameAreBothMerged) {
    std::ifstream file("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", std::ios::binary);
    if (!file) GTEST_SKIP() << "no DejaVu Sans Mono";
    // The extra parentheses keep this from being parsed as the declaration of a function.
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    GraphicsPerf::ms_DisplayFlags = kPerfOverlayShown;
    // This frame builds the texture for the first time in this test, so that build is not counted
    // with the two below.
    Frame();
    const int fonts = Overlay_FontCount(), builds = Overlay_FontTextureBuilds();
    Debug_AddFont(bytes.data(), int(bytes.size()), 14, 5);
    Debug_AddFont(bytes.data(), int(bytes.size()), 16, 0);
    Frame();
    EXPECT_EQ(Overlay_FontCount(), fonts + 2);
    EXPECT_EQ(Overlay_FontTextureBuilds(), builds + 2) << "the texture is made again after each";
    // Both requests are taken off the queue within the one frame, so neither font is added again
    // in the next.
    EXPECT_TRUE(Debug_FontRequests().empty());
}

TEST_F(OverlayFrame, APanelKeepsItsOwnContextBesideTheOverlay) {
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGuiContext* panels = ImGui::CreateContext();
    ImGui::SetCurrentContext(panels);
    ImGui::GetIO().IniFilename = nullptr;
    ImGui::GetIO().Fonts->Build();
    showMessage("Note", "Saved.", 1);
    // The overlay's two halves run nested inside the panel's own frame. Each has to hand the
    // panel's context back, or Panels_BuildFrame and Render would act on the overlay's.
    auto panelFrame = [&](bool withOverlay) {
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(float(kWidth), float(kHeight));
        io.DeltaTime = 1.0f / 60.0f;
        ImGui::NewFrame();
        if (withOverlay) GraphicsPerf::BeginFrame();
        Panels_BuildFrame();
        if (withOverlay) GraphicsPerf::EndFrame();
        EXPECT_EQ(ImGui::GetCurrentContext(), panels);
        ImGui::Render();
    };
    float alone[4] = {}, beside[4] = {};
    // The first pass measures the button without the overlay. The same layout is then built twice
    // with it, and all four numbers must match exactly.
    for (int i = 0; i < 2; ++i) panelFrame(false);
    const char* id = "Message.OK";
    const bool found = Panels_ButtonRect(id, &alone[0], &alone[1], &alone[2], &alone[3]);
    GraphicsPerf::ms_DisplayFlags = kPerfOverlayShown | kPerfLogWindow;
    for (int i = 0; i < 2; ++i) panelFrame(true);
    EXPECT_EQ(found, Panels_ButtonRect(id, &beside[0], &beside[1], &beside[2], &beside[3]));
    EXPECT_TRUE(std::equal(std::begin(alone), std::end(alone), std::begin(beside)));
    Panels_HideAll();
    // The panel context is current here, and destroying it leaves none current, so the previous
    // one is set last.
    ImGui::DestroyContext(panels);
    ImGui::SetCurrentContext(previous);
}

TEST_F(OverlayFrame, TheLogWindowAndAViewOverTheGame) {
    ZVObjectBase* object = ZVObjectBase::Alloc(0, KIND_UNSET, OBJECT_KIND_STRUCT);
    RValue value{};
    value.kind = KIND_NUMBER;
    value.val = 0.75;
    Variable_SetValue_Direct(object, 100001, kDbgNoIndex, &value);
    Debug_AddView("Tune", true, 500, 20, 300, 120);
    // The slider's reference names the same object and variable as the value set above, so its
    // grab should show 0.75 of the range 0 to 1.
    Debug_AddSlider("speed", Debug_CreateRef("speed", object, 100001, kDbgNoIndex), 0, 1, -1);
    GraphicsPerf::ms_DisplayFlags = kPerfOverlayShown | kPerfLogWindow | kPerfDebugViewWindow;
    for (const char* line : {"first line\n", "second line\n", "third line\n"}) ImGui_OutputFunc(line);
    // A mouse outside the screen keeps hover colours out of the pixels compared below.
    g_MousePosX[0] = -100;
    g_MousePosY[0] = -100;
    // SetWindowPos by name does nothing for a window that does not exist, so one frame has to
    // create the console before it can be moved.
    Frame();
    GraphicsPerf::BeginFrame();
    {
        InOverlay in;
        ImGui::SetWindowPos("console", ImVec2(20, 20));
        ImGui::SetWindowSize("console", ImVec2(400, 200));
    }
    GraphicsPerf::EndFrame();
    Frame();
    // The frame before this one settles the new position. Clearing now leaves only the last
    // frame's drawing in the picture.
    GR_Draw_Clear(kBlue);
    Frame();
    const std::vector<uint8_t> pixels = Pixels();
    EXPECT_TRUE(WriteFramePNG("debug_overlay.png", pixels, kWidth, kHeight));

    // The window's inside is the dark style's window colour.
    const uint32_t inside = PixelAt(pixels, 400, 150);
    // The three channels together must stay under 120, an average of 40 each, which a dark
    // background meets and the blue clear colour, at 255, does not.
    EXPECT_LT(Red(inside) + Green(inside) + Blue(inside), 3 * 40) << std::hex << inside;
    // Three rows of ink in the text area.
    int rows = 0;
    bool inRow = false;
    for (int y = 42; y < 150; ++y) {
        bool ink = false;
        for (int x = 24; x < 400 && !ink; ++x) ink = Red(PixelAt(pixels, x, y)) > 128;
        // A row is counted where a scan line with ink follows one without, so the height of the
        // letters does not matter.
        if (ink && !inRow) ++rows;
        inRow = ink;
    }
    EXPECT_EQ(rows, 3);
    // The slider's grab sits three quarters along its track.
    ImVec4 grabColour;
    {
        InOverlay in;
        // The colour is read from the style in use and not written out, so a change of theme does
        // not break the search.
        grabColour = ImGui::GetStyle().Colors[ImGuiCol_SliderGrab];
    }
    // The bounds start crossed over. If no pixel matches, the maximum stays below the minimum and
    // the assertion after the loop reports it.
    int grabMin = kWidth, grabMax = -1, viewMin = kWidth, viewMax = -1;
    for (int y = 20; y < 140; ++y) {
        for (int x = 500; x < 800; ++x) {
            const uint32_t p = PixelAt(pixels, x, y);
            if (p != kBlue) {
                viewMin = std::min(viewMin, x);
                viewMax = std::max(viewMax, x);
            }
            if (std::abs(Blue(p) - int(grabColour.z * 255)) < 12 && std::abs(Red(p) - int(grabColour.x * 255)) < 12 &&
                std::abs(Green(p) - int(grabColour.y * 255)) < 12) {
                grabMin = std::min(grabMin, x);
                grabMax = std::max(grabMax, x);
            }
        }
    }
    ASSERT_GE(grabMax, grabMin) << "no slider grab found";
    const float grab = float(grabMin + grabMax) / 2;
    // The bound is 500 + 150 + 18.75 = 668.75. The view spans 500 to 800, so the grab must lie
    // clearly in its right half.
    EXPECT_GT(grab, 500 + 300 * 0.5f + 0.25f * 150 * 0.5f) << "the grab stands for 0.75 in the value column";
    EXPECT_LT(grab, 800);
    // Outside both windows (below the menu bar) the game shows through.
    for (auto [x, y] : {std::pair{10, 300}, {450, 100}, {900, 400}, {600, 600}, {10, 700}}) {
        // The console covers 20 to 420 across and the view starts at 500, so (450, 100) lies in
        // the gap between them. The other points lie below or beside both.
        EXPECT_EQ(PixelAt(pixels, x, y), kBlue) << x << ", " << y;
    }
    (void)inside;
}

}  // namespace

namespace {

std::string g_clipboard;
bool FakeHas() { return !g_clipboard.empty(); }
// The copy comes from malloc and passes to the caller, which has to release it with free.
char* FakeGet() { return strdup(g_clipboard.c_str()); }
bool FakeSet(const char* text) {
    g_clipboard = text;
    return true;
}

TEST_F(OverlayFrame, CopyAndPasteUseTheSystemClipboard) {
    const ClipboardAccess fake{FakeHas, FakeGet, FakeSet};
    Platform_SetClipboard(&fake);
    {
        InOverlay in;
        ImGui::SetClipboardText("copied from the log");
        EXPECT_EQ(g_clipboard, "copied from the log");
        // The text changes behind the library's back, so a paste that returned its own earlier
        // copy would fail the next check.
        g_clipboard = "from elsewhere";
        EXPECT_STREQ(ImGui::GetClipboardText(), "from elsewhere");
    }
    // The struct lives on this test's stack, so its address is withdrawn before the test returns.
    Platform_SetClipboard(nullptr);
}

// Whether a pixel is near the colour (as read back: red in the low byte).
bool Near(uint32_t p, int r, int g, int b, int tolerance = 40) {
    // The comparison is strict and per channel: with a tolerance of 40, a channel that is 40 off
    // already fails.
    return std::abs(Red(p) - r) < tolerance && std::abs(Green(p) - g) < tolerance && std::abs(Blue(p) - b) < tolerance;
}

TEST_F(OverlayFrame, APlotOfARisingLineStaysInsideItsFrame) {
    GraphicsPerf::ms_DisplayFlags = kPerfOverlayShown;
    g_MousePosX[0] = -100;
    g_MousePosY[0] = -100;
    const float xs[] = {0, 10}, ys[] = {0, 10};
    const ImU32 green = IM_COL32(0, 255, 0, 255);
    const ImVec4 plotBg(0.6f, 0.2f, 0.6f, 1.0f);
    const int map = [&] {
        InOverlay in;
        return KTPlot::AddColormap("test-green", &green, 1, true);
    }();
    ImRect rect;
    for (int i = 0; i < 3; ++i) {
        // Only the last of the three frames is drawn on a fresh background. The earlier ones let
        // the window and the plot settle.
        if (i == 2) GR_Draw_Clear(kBlue);
        GraphicsPerf::BeginFrame();
        {
            InOverlay in;
            ImGui::SetNextWindowPos(ImVec2(100, 100));
            ImGui::SetNextWindowSize(ImVec2(440, 260));
            ImGui::Begin("plot", nullptr, ImGuiWindowFlags_NoDecoration);
            KTPlot::PushStyleColor(KTPlot::PlotColour::PlotBg, plotBg);
            if (KTPlot::BeginPlot("##line", ImVec2(400, 200))) {
                KTPlot::SetupLegendNorthEastHorizontal();
                KTPlot::SetupAxesLimits(0, 10, 0, 10);
                KTPlot::PushColormap(map);
                KTPlot::PlotLine("rising", xs, ys, 2, 0, sizeof(float));
                KTPlot::PopColormap();
                KTPlot::EndPlot();
                rect = KTPlot::LastPlotRect();
            }
            // The pop stands outside the if because the push does too. The two must balance even
            // when BeginPlot returns false.
            KTPlot::PopStyleColor();
            ImGui::End();
        }
        m_clock.now += 16667;
        GraphicsPerf::EndFrame();
        Graphics::Flush();
    }
    const std::vector<uint8_t> pixels = Pixels();
    EXPECT_TRUE(WriteFramePNG("debug_overlay_plot.png", pixels, kWidth, kHeight));
    // The line is thin and its edges are blended, so the exact pixel is not predictable. A match
    // anywhere in a square of 7 by 7 pixels is enough.
    const auto AnyNear = [&](const std::vector<uint8_t>& image, int x, int y, int r, int g, int b) {
        for (int dy = -3; dy <= 3; ++dy)
            for (int dx = -3; dx <= 3; ++dx)
                if (Near(PixelAt(image, x + dx, y + dy), r, g, b)) return true;
        return false;
    };
    const int left = int(rect.Min.x), right = int(rect.Max.x), top = int(rect.Min.y), bottom = int(rect.Max.y);
    // The rectangle is wider than it is high, so four pixels in from the corner the line has risen
    // by less than four, which is within reach of the search.
    EXPECT_TRUE(AnyNear(pixels, left + 4, bottom - 4, 0, 255, 0)) << "the line starts at the bottom left";
    EXPECT_TRUE(AnyNear(pixels, right - 4, top + 4, 0, 255, 0)) << "and ends at the top right";
    // The background of 0.6, 0.2, 0.6 reads back as 153, 51, 153. This point lies near the top
    // edge, while the line passes the middle at half height.
    EXPECT_TRUE(Near(PixelAt(pixels, (left + right) / 2, top + 2), 153, 51, 153))
        << std::hex << PixelAt(pixels, (left + right) / 2, top + 2);
    // Nothing of the series outside the plot rectangle.
    for (int y = 60; y < 420; ++y) {
        for (int x = 60; x < 600; ++x) {
            // One pixel of slack is left around the rectangle for rounding and blended edges.
            if (x >= left - 1 && x <= right + 1 && y >= top - 1 && y <= bottom + 1) continue;
            const uint32_t p = PixelAt(pixels, x, y);
            ASSERT_FALSE(Green(p) > 200 && Red(p) < 60 && Blue(p) < 60) << x << ", " << y;
        }
    }
}

TEST_F(OverlayFrame, TheFlexPanelViewDrawsThreeBoxesSideBySide) {
    const bool savedSubFunctions = g_subFunctionsOption;
    g_subFunctionsOption = true;
    const char* row = R"({"width": 300, "height": 50, "flexDirection": "row", "nodes": [)"
                      R"({"width": 100, "height": 50}, {"width": 100, "height": 50}, {"width": 100, "height": 50}]})";
    // Clearing the whole buffer first leaves a zero after the copied text, and nothing of an
    // earlier, longer source.
    std::memset(g_pFlexPanelView->source.data(), 0, g_pFlexPanelView->source.size());
    std::memcpy(g_pFlexPanelView->source.data(), row, std::strlen(row));
    // The source was written behind the view's back, so the flag tells it to read the text again.
    g_pFlexPanelView->dirty = true;
    GraphicsPerf::ms_DisplayFlags = kPerfOverlayShown | kPerfFlexPanelWindow;
    g_MousePosX[0] = -100;
    g_MousePosY[0] = -100;
    // As with any window moved by name, the panel has to be built once before SetWindowPos can
    // find it.
    Frame();
    GraphicsPerf::BeginFrame();
    {
        InOverlay in;
        ImGui::SetWindowPos("FlexPanel", ImVec2(100, 100));
        ImGui::SetWindowSize("FlexPanel", ImVec2(800, 400));
    }
    GraphicsPerf::EndFrame();
    Frame();
    GR_Draw_Clear(kBlue);
    Frame();
    const std::vector<uint8_t> pixels = Pixels();
    EXPECT_TRUE(WriteFramePNG("debug_overlay_flexpanel.png", pixels, kWidth, kHeight));
    // The option is put back before the ASSERT lines, since a failing one would leave the test at
    // once.
    g_subFunctionsOption = savedSubFunctions;
    ASSERT_EQ(g_pFlexPanelView->error, "");
    // The sample points below are counted in unscaled units, so they are valid only at a scale of
    // 1.
    ASSERT_EQ(g_pFlexPanelView->drawnScale, 1.0f);
    const ImVec2 at = g_pFlexPanelView->drawnAt;
    // Half of the box height of 50 gives the middle row. The box centres lie at 50, 150 and 250
    // from the drawing's left edge.
    const int y = int(at.y) + 25;
    for (int box = 0; box < 3; ++box) {
        // The three boxes take entries 1 to 3 of the table, in order.
        const ImU32 c = g_colours[box + 1];
        const uint32_t p = PixelAt(pixels, int(at.x) + 50 + 100 * box, y);
        EXPECT_TRUE(Near(p, int(c & 0xff), int(c >> 8 & 0xff), int(c >> 16 & 0xff), 12))
            << box << ": " << std::hex << p;
    }
    // The window's background, not the root's colour, below the boxes.
    const uint32_t below = PixelAt(pixels, int(at.x) + 150, int(at.y) + 80);
    EXPECT_LT(Red(below) + Green(below) + Blue(below), 3 * 40) << std::hex << below;
}

TEST_F(OverlayFrame, TheFrameRateWindowPlotsOnlyTheFrameTimeWithOneBlock) {
    // With nothing left to skip, both frames below count, which is why the first buffer must end
    // up with exactly two points.
    g_pFPS->framesToSkip = 0;
    g_pFPS->stacked = true;
    g_pFPS->yMax = 0.1;
    GraphicsPerf::ms_DisplayFlags = kPerfOverlayShown | kPerfFPSWindow;
    Frame();
    Frame();
    // Hiding the overlay does not wipe the results of the last plot, so its series can still be
    // counted below.
    GraphicsPerf::ms_DisplayFlags = 0;
    EXPECT_EQ(g_pFPS->blockCount, 1) << "only \"Total\" is open in these frames";
    EXPECT_EQ(g_pFPS->yMax, 0.1);
    EXPECT_EQ(g_pFPS->buffers[0].points.Size, 2);
    {
        InOverlay in;
        EXPECT_EQ(KTPlot::LastSeriesCount(), 1) << "no stacked line, the frame time alone";
    }
    g_pFPS->stacked = false;
}

}  // namespace

// The menu bar names the game with all four parts of its version.
TEST(OverlayMenu, TheGameVersionTextCarriesRevisionAndBuild) {
    // Name and version are globals and are put back at the end. The checks are EXPECT and not
    // ASSERT, so a failure cannot skip that.
    const char* const savedName = g_pGameDisplayName;
    const PerfGameInfo savedInfo = GraphicsPerf::ms_gameInfo;
    g_pGameDisplayName = nullptr;
    EXPECT_EQ(OverlayWindows_GameVersionText(), "") << "no header loaded: no game text";
    g_pGameDisplayName = "Planner";
    // Four different numbers are used so that two swapped or repeated parts would change the text.
    GraphicsPerf::ms_gameInfo.versionMajor = 1;
    GraphicsPerf::ms_gameInfo.versionMinor = 2;
    GraphicsPerf::ms_gameInfo.versionRevision = 3;
    GraphicsPerf::ms_gameInfo.versionBuild = 4;
    EXPECT_EQ(OverlayWindows_GameVersionText(), " - v1.2.3.4 Planner");
    g_pGameDisplayName = savedName;
    GraphicsPerf::ms_gameInfo = savedInfo;
}

// The window on SDL's dummy video driver with a fake table of screens:
// fitting the wanted size, visible rectangles, both full screens, position,
// cursor shapes and the window's creation from the data file's size.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "runtime/core/support/Console.h"
#include "runtime/graphics/GraphicsDevice.h"
#include "runtime/graphics/view/GLView.h"
#include "runtime/platform/Platform.h"
#include "runtime/platform/input/InputState.h"
#include "runtime/platform/window/DesktopWindow.h"
#include "runtime/platform/window/Window.h"
#include "runtime/platform/window/WindowSize.h"
#include "tests/support/core/TestEnvironment.h"

namespace {

// Runs the window code on a real SDL window of the dummy driver, while the screens it believes in
// come from this table, so sizes and positions can be checked as exact numbers. The fixture
// installs the fake source before it creates the window and collects console lines in `g_lines`.
// Tests change the table or the runtime's globals, call a function, then read the outcome from SDL
// and from those globals. The globals outlive a test: TearDown puts back the common ones, and
// tests that set size limits or start position variables undo that themselves.
std::vector<DisplayScreen> g_screens;
int g_titleBar = 22;
std::vector<std::string> g_lines;

// Writes at most `max` entries but returns the full number of screens, so the result can be larger
// than what was written.
int FakeScreens(DisplayScreen* out, int max) {
    for (int i = 0; i < int(g_screens.size()) && i < max; ++i) out[i] = g_screens[size_t(i)];
    return int(g_screens.size());
}
int FakeTitleBar() { return g_titleBar; }
void Capture(const char* text) { g_lines.emplace_back(text); }

struct Frame {
    int x, y, w, h;
    bool operator==(const Frame& o) const { return x == o.x && y == o.y && w == o.w && h == o.h; }
};
// Asks SDL rather than the runtime's globals, so a test sees what the window really got.
Frame Current() {
    Frame f{};
    SDL_GetWindowPosition(DesktopWindow_Handle(), &f.x, &f.y);
    SDL_GetWindowSize(DesktopWindow_Handle(), &f.w, &f.h);
    return f;
}

// Gives each test a fresh 640 x 480 window, two screens and an empty list of console lines.
class Window : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test_env::Set("SDL_VIDEODRIVER", "dummy"); }
    void SetUp() override {
        // Each entry is the full rectangle, then the visible one. The first screen loses a 25
        // pixel strip at its top (25 + 1055 = 1080); the second starts at its right edge, x 1920,
        // and is visible as a whole.
        g_screens = {{0, 0, 1920, 1080, 0, 25, 1920, 1055}, {1920, 0, 1280, 1024, 1920, 0, 1280, 1024}};
        g_titleBar = 22;
        DisplaySource source;
        source.screens = FakeScreens;
        source.titleBarHeight = FakeTitleBar;
        Platform_SetDisplaySource(source);
        ASSERT_TRUE(DesktopWindow_Create("window", 640, 480));
        g_WindowWidth = 640;
        g_WindowHeight = 480;
        g_InitialScreenFlags = 0x40 | 0x20;
        wind_fullscreen = wind_fullscreen_borderless = false;
        // Cleared once the window exists, so the line counts cover only what the test itself
        // causes.
        g_lines.clear();
        g_pOutputFunc = Capture;
    }
    void TearDown() override {
        g_pOutputFunc = nullptr;
        DesktopWindow_Destroy();
        Platform_SetDisplaySource({});
        wind_fullscreen = wind_fullscreen_borderless = false;
        // A full screen test leaves its remembered frame here; -1 keeps it from reaching the next
        // test.
        g_LastWindowX = g_LastWindowY = g_LastWindowWidth = g_LastWindowHeight = -1;
        gMainWindowCursor = 0;
        if (g_CursorHidden) showMouseCursor();
    }
    // Counts the collected lines that contain the text; a line counts once however often the text
    // occurs in it.
    static int Lines(const char* needle) {
        int n = 0;
        for (const std::string& l : g_lines) n += l.find(needle) != std::string::npos;
        return n;
    }
};

TEST_F(Window, TheWantedSizeKeepsItsAspectInsideTheVisibleFrame) {
    struct Case {
        double w0, h0, vw, vh, m, w, h;
    };
    // The margin comes off the visible height first: 742 - 22 = 720 is half of 1440, so 1920 x
    // 1440 becomes 960 x 720. In the second case the width is the tighter bound, 1440 / 3000 =
    // 0.48, giving 1440 x 720. The third fits already and is not enlarged.
    for (const Case& c : {Case{1920, 1440, 1280, 742, 22, 960, 720}, Case{3000, 1500, 1440, 875, 22, 1440, 720},
                          Case{800, 480, 1920, 1055, 22, 800, 480}}) {
        double w = 0, h = 0;
        FitContentSize(c.w0, c.h0, c.vw, c.vh, c.m, &w, &h);
        EXPECT_NEAR(w, c.w, 0.01) << c.w0 << "x" << c.h0;
        EXPECT_NEAR(h, c.h, 0.01) << c.w0 << "x" << c.h0;
    }
    g_screens = {{0, 0, 1280, 800, 0, 58, 1280, 742}};
    g_InitialScreenSizeX = 1920;
    g_InitialScreenSizeY = 1440;
    setContentSize();
    EXPECT_EQ(Current().w, 960);
    EXPECT_EQ(Current().h, 720);
}

TEST_F(Window, SetWindowSizeFitsAndReadsBackAndTheSameSizeDoesNothing) {
    g_screens = {{0, 0, 1280, 800, 0, 58, 1280, 742}};
    SetWindowSize(1920, 1440);
    EXPECT_EQ(g_WindowWidth, 960);
    EXPECT_EQ(wind_regionheight, 720);
    EXPECT_EQ(g_InitialScreenSizeX, 960);
    EXPECT_EQ(Lines("Setting content size to"), 1);
    // The size just fitted is asked for again. The count stays at 1, so the call ended before
    // setting anything.
    SetWindowSize(960, 720);
    EXPECT_EQ(Lines("Setting content size to"), 1);
}

TEST_F(Window, VisibleRectanglesAreTheRectanglesPartOnEachScreen) {
    double* rects = nullptr;
    // The result holds eight numbers per screen: left, top, right and bottom of the overlap, then
    // the same four of the screen. The caller frees it.
    ASSERT_EQ(Display_Get_Visible_Rects(1900, 100, 2000, 200, &rects), 2);
    // The rectangle from x 1900 to 2000 is split where the screens meet, at x 1920.
    const std::vector<double> first(rects, rects + 8), second(rects + 8, rects + 16);
    EXPECT_EQ(first, (std::vector<double>{1900, 100, 1920, 200, 0, 0, 1920, 1080}));
    EXPECT_EQ(second, (std::vector<double>{1920, 100, 2000, 200, 1920, 0, 3200, 1024}));
    std::free(rects);
    // Touching a screen at its edge only is no overlap.
    ASSERT_EQ(Display_Get_Visible_Rects(1920, 0, 2000, 100, &rects), 2);
    // The first screen ends at x 1920, where the rectangle begins. It keeps its place in the
    // result, with zeros for the overlap, so the count is still 2.
    EXPECT_EQ(std::vector<double>(rects, rects + 4), (std::vector<double>{0, 0, 0, 0}));
    std::free(rects);
    // A bound that is not a number is the screen's own.
    ASSERT_EQ(Display_Get_Visible_Rects(NAN, NAN, 100, NAN, &rects), 2);
    EXPECT_EQ(std::vector<double>(rects, rects + 4), (std::vector<double>{0, 0, 100, 1080}));
    std::free(rects);
    g_screens.clear();
    // A pointer that is not null, to show that the call itself stores null when there are no
    // screens. It must not be freed.
    rects = reinterpret_cast<double*>(1);
    EXPECT_EQ(Display_Get_Visible_Rects(0, 0, 10, 10, &rects), 0);
    EXPECT_EQ(rects, nullptr);
}

TEST_F(Window, BorderlessFullScreenCoversTheScreenAndComesBackToTheExactFrame) {
    wind_fullscreen_borderless = true;
    // Odd numbers that no default or centring would produce, so the comparison at the end proves
    // that this very frame came back.
    SDL_SetWindowPosition(DesktopWindow_Handle(), 117, 93);
    SDL_SetWindowSize(DesktopWindow_Handle(), 641, 479);
    const Frame before = Current();
    ASSERT_FALSE(isFullScreen());
    toggleFullScreen();
    EXPECT_TRUE(isFullScreen());
    // The full rectangle is covered, 1080 high, not the visible 1055.
    EXPECT_EQ(Current(), (Frame{0, 0, 1920, 1080}));
    EXPECT_EQ(g_WindowWidth, 1920);
    EXPECT_EQ(wind_regionheight, 1080);
    EXPECT_FALSE(wind_fullscreen);  // the runtime sets its own flag for this kind
    toggleFullScreen();
    EXPECT_FALSE(isFullScreen());
    EXPECT_EQ(Current(), before);
    EXPECT_EQ(g_WindowWidth, 641);
}

TEST_F(Window, DesktopFullScreenRunsItsTransitionsInOrder) {
    SDL_SetWindowPosition(DesktopWindow_Handle(), 50, 60);
    // The two handlers are called by hand first, to look at the state between them: the old frame
    // is remembered before the change, and `wind_fullscreen` turns true only in the second one.
    windowWillEnterFullScreen();
    EXPECT_TRUE(g_TransitioningToFullScreen);
    EXPECT_FALSE(wind_fullscreen);
    EXPECT_EQ(g_LastWindowX, 50);
    EXPECT_EQ(g_LastWindowY, 60);
    EXPECT_EQ(g_LastWindowWidth, 640);
    EXPECT_EQ(g_LastWindowHeight, 480);
    EXPECT_EQ(Lines("window will enter setting glView frame to width 1920 height 1080"), 1);
    windowDidEnterFullScreen();
    EXPECT_FALSE(g_TransitioningToFullScreen);
    EXPECT_TRUE(wind_fullscreen);
    // Put back by hand, because the toggle below has to start from a windowed state.
    wind_fullscreen = false;

    toggleFullScreen();
    EXPECT_TRUE(wind_fullscreen);
    EXPECT_TRUE(isFullScreen());
    EXPECT_FALSE(g_TransitioningToFullScreen);
    toggleFullScreen();
    EXPECT_FALSE(wind_fullscreen);
    EXPECT_FALSE(isFullScreen());
    EXPECT_EQ(Current(), (Frame{50, 60, 640, 480}));
}

TEST_F(Window, PositionCountsFromTheTopOfThePrimaryScreenAndIsIgnoredInFullScreen) {
    SetWindowPosition(0, 0);
    EXPECT_EQ(Current().x, 0);
    EXPECT_EQ(Current().y, 22);  // the title bar's top at the screen's top
    EXPECT_EQ(GetWindowY(), 0);
    // The flag alone makes both calls below do nothing: x stays 0, where they would have given 300
    // or 640.
    wind_fullscreen = true;
    SetWindowPosition(300, 300);
    Window_Center();
    EXPECT_EQ(Current().x, 0);
    wind_fullscreen = false;
    Window_Center();
    // Centring uses the full screen rectangle and the content size, without the title bar: x 640
    // and y 300.
    EXPECT_EQ(Current().x, (1920 - 640) / 2);
    EXPECT_EQ(Current().y, (1080 - 480) / 2);
}

TEST_F(Window, CursorValuesChooseTheirShapes) {
    struct Case {
        int value, shape;
    };
    // Values without a shape of their own, such as 5 and 0, fall back to the arrow. For -1 the
    // answer is -1, no shape at all, which is the value that hides the cursor in the next test.
    for (const Case& c :
         {Case{-4, SDL_SYSTEM_CURSOR_IBEAM}, Case{-9, SDL_SYSTEM_CURSOR_SIZEWE}, Case{-21, SDL_SYSTEM_CURSOR_HAND},
          Case{-12, SDL_SYSTEM_CURSOR_HAND}, Case{-3, SDL_SYSTEM_CURSOR_CROSSHAIR}, Case{-7, SDL_SYSTEM_CURSOR_SIZENS},
          Case{5, SDL_SYSTEM_CURSOR_ARROW}, Case{0, SDL_SYSTEM_CURSOR_ARROW}, Case{-1, -1}})
        EXPECT_EQ(CursorShapeFor(c.value), c.shape) << c.value;
}

TEST_F(Window, TheCursorRuleHidesForNoneAndShowsOtherwise) {
    gMainWindowCursor = -1;
    ApplyCursorRule();
    EXPECT_TRUE(g_CursorHidden);
    // SDL_QUERY reads the cursor's state without changing it.
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    gMainWindowCursor = -4;
    showMouseCursor();
    EXPECT_FALSE(g_CursorHidden);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
    // Hidden by the runtime, it stays hidden whatever the cursor value.
    hideMouseCursor();
    // `gMainWindowCursor` is still -4 here, a value with a visible shape, yet applying the rule
    // does not undo the explicit hiding.
    ApplyCursorRule();
    EXPECT_TRUE(g_CursorHidden);
}

TEST_F(Window, OptionsFromTheDataFilesFlags) {
    g_InitialScreenFlags = 0x100 | 0x8;  // pop-up allowed, interpolate, cursor not shown, not sizeable
    setWindowOptions();
    EXPECT_TRUE(g_FS_Flags_AllowDockAndMenuPopup);
    EXPECT_EQ(g_InterpolatePixels, 1);
    EXPECT_TRUE(g_CursorHidden);
    EXPECT_TRUE(PassedInitialSetup);
    EXPECT_TRUE(SDL_GetWindowFlags(DesktopWindow_Handle()) & SDL_WINDOW_SHOWN);
}

TEST_F(Window, CreationSizesPlacesAndCaptionsTheWindow) {
    // The start position is taken from these variables when the window is created, so they must be
    // set before the call. As with SetWindowPosition, y means the title bar's top, so the content
    // lands at 30 + 22 = 52.
    test_env::Set("KESTOVA_INITIAL_WINDOW_X", "40");
    test_env::Set("KESTOVA_INITIAL_WINDOW_Y", "30");
    g_InitialScreenFlags = 0x20;
    CreateDesktopWindow(800, 600);
    EXPECT_EQ(Current().w, 800);
    EXPECT_EQ(Current().h, 600);
    EXPECT_EQ(Current().x, 40);
    EXPECT_EQ(Current().y, 30 + 22);
    EXPECT_EQ(g_WindowWidth, 800);
    // The variables stay for a restarted game.
    EXPECT_NE(std::getenv("KESTOVA_INITIAL_WINDOW_X"), nullptr);
    test_env::Unset("KESTOVA_INITIAL_WINDOW_X");
    test_env::Unset("KESTOVA_INITIAL_WINDOW_Y");
    // The quotes around the name are dropped before it becomes the title.
    PropagateGameName("\"Study Planner\"");
    EXPECT_STREQ(SDL_GetWindowTitle(DesktopWindow_Handle()), "Study Planner");
}

TEST_F(Window, SetMousePositionMovesThePointerUnlessAPanelHasTheKeys) {
    SetMousePosition(12, 34);
    EXPECT_EQ(g_MouseX, 12);
    EXPECT_EQ(g_MouseY, 34);
    g_PanelIsFirstResponder = true;
    // Ignored while the flag is set, so the pointer keeps the 12 from the first call.
    SetMousePosition(50, 60);
    g_PanelIsFirstResponder = false;
    EXPECT_EQ(g_MouseX, 12);
}

}  // namespace

namespace {

TEST_F(Window, AResizeKeepsToTheLimitsPlusTheDecoration) {
    double w = 0, h = 0;
    // The arguments are the wanted width and height, then the decoration's width and height.
    windowWillResize(123, 45, 0, 22, &w, &h);
    EXPECT_EQ(w, 123);  // limits of -1 take any size
    EXPECT_EQ(h, 45);
    g_WindowMinWidth = 200;
    g_WindowMinHeight = 100;
    g_WindowMaxWidth = 800;
    g_WindowMaxHeight = -1;
    windowWillResize(123, 45, 0, 22, &w, &h);
    EXPECT_EQ(w, 200);
    // Limits are for the content and the wanted size is for the whole window, so the minimum
    // height is 100 + 22 = 122. The width has no decoration and stops at 200.
    EXPECT_EQ(h, 122);
    windowWillResize(5000, 5000, 0, 22, &w, &h);
    EXPECT_EQ(w, 800);
    // A maximum of -1 leaves the height free even though the width is limited to 800.
    EXPECT_EQ(h, 5000);
    windowWillResize(400, 300, 0, 22, &w, &h);
    EXPECT_EQ(w, 400);
    EXPECT_EQ(h, 300);
    g_WindowMinWidth = g_WindowMinHeight = g_WindowMaxWidth = -1;
}

// The limits reach the window system (its size hints), a minimum alone
// leaves the window without a maximum, and a maximum lifted later gives way
// to the largest size.
TEST_F(Window, TheLimitsAreHandedToTheWindowSystem) {
    SDL_Window* w = DesktopWindow_Handle();
    auto limits = [w] {
        std::vector<int> v(4);
        SDL_GetWindowMinimumSize(w, &v[0], &v[1]);
        SDL_GetWindowMaximumSize(w, &v[2], &v[3]);
        return v;
    };
    g_WindowMinWidth = 95;
    Window_ApplySizeLimits();
    // SDL takes no minimum below 1, so the unset height is handed over as 1. The zeros mean that
    // no maximum was ever set.
    EXPECT_EQ(limits(), (std::vector<int>{95, 1, 0, 0}));
    g_WindowMinHeight = 57;
    Window_ApplySizeLimits();
    EXPECT_EQ(limits(), (std::vector<int>{95, 57, 0, 0}));
    g_WindowMaxWidth = 800;
    Window_ApplySizeLimits();
    // SDL sets both maximum sides together, so limiting the width alone needs a number for the
    // height too: 16384.
    EXPECT_EQ(limits(), (std::vector<int>{95, 57, 800, 16384}));
    g_WindowMaxWidth = -1;
    Window_ApplySizeLimits();
    // SDL2 refuses a maximum of 0, so a lifted limit cannot return to the zeros seen at first and
    // becomes 16384 on both sides.
    EXPECT_EQ(limits(), (std::vector<int>{95, 57, 16384, 16384}));
    g_WindowMinWidth = g_WindowMinHeight = -1;
}

}  // namespace

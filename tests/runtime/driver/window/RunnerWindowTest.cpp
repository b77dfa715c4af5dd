// The runner with a real window on an X server: the data file's size reaches
// the window, the bundle's splash is presented during the splash states, and
// keys typed into the window reach the running game's step.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/support/Console.h"
#include "runtime/data/LoadSave.h"
#include "runtime/driver/MessageWindow.h"
#include "runtime/driver/Runner.h"
#include "runtime/graphics/ColourConversions.h"
#include "runtime/graphics/view/GLView.h"
#include "runtime/platform/Platform.h"
#include "runtime/platform/input/InputState.h"
#include "runtime/platform/window/DesktopWindow.h"
#include "runtime/platform/window/WindowSize.h"
#include "runtime/run/loop/MainLoop.h"
#include "runtime/run/startup/CommandLine.h"
#include "runtime/run/startup/Startup.h"
#include "tests/runtime/driver/window/XClient.h"
#include "tests/runtime/driver/window/XScreenshot.h"
#include "tests/support/core/TestEnvironment.h"
#include "tools/emptyapp/EmptyApp.h"
#include "tools/gamedata/Sample.h"

namespace fs = std::filesystem;

namespace {

class RunnerWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (ctest runs this on an Xvfb server of its own)";
        test_env::Unset("SDL_VIDEODRIVER");
        m_dir = fs::temp_directory_path() / ("kestova-window-" + std::to_string(::getpid()));
        fs::create_directories(m_dir / "bundle");
        test_env::Set("XDG_DATA_HOME", (m_dir / "data").c_str());
        Platform_SetBundleFolder((m_dir / "bundle").string());
        Platform_ResetPrePends();
        g_fInhibitDefaultOutput = true;
        // Each test's launch starts afresh: its own command line, and the
        // start-up's first phase again.
        MemoryManager::Free(g_pCommandLine);
        g_pCommandLine = nullptr;
        g_GameLoadFailed = false;
        g_bGetResolution = 1;
        const std::vector<uint8_t> game = gamedata::BuildSampleFile();
        std::ofstream(m_dir / "bundle" / "game.ios", std::ios::binary)
            .write(reinterpret_cast<const char*>(game.data()), std::streamsize(game.size()));
        m_argv = {m_program.data(), nullptr};
        Platform_StoreArguments(1, m_argv.data());
    }
    void TearDown() override {
        if (DesktopWindow_Exists()) DesktopWindow_Destroy();
        CommandLine_Reset();
        Platform_SetBundleFolder("");
        test_env::Unset("XDG_DATA_HOME");
        g_fInhibitDefaultOutput = false;
        std::error_code ec;
        if (!std::getenv("KESTOVA_KEEP_PICTURES")) fs::remove_all(m_dir, ec);
    }
    // A 32 x 32 splash: green over its whole area.
    void WriteSplash() {
        std::vector<uint8_t> green(32 * 32 * 4);
        for (size_t i = 0; i < green.size(); i += 4) {
            green[i + 1] = 200;
            green[i + 3] = 255;
        }
        ASSERT_TRUE(WritePNG32("splash_source.png", green.data(), 32, 32, -1));
        fs::copy_file(LoadSave::_GetSaveFileName("splash_source.png"), m_dir / "bundle" / "splash.png");
    }
    fs::path m_dir;
    std::string m_program = "kestova";
    std::vector<char*> m_argv;
};

TEST_F(RunnerWindow, TheSplashIsPresentedAndTypedKeysReachTheGame) {
    WriteSplash();
    RunnerDriver d(InitLLVM, 0);
    d.ApplicationDidFinishLaunching();
    ASSERT_TRUE(DesktopWindow_Exists());
    ASSERT_NE(g_pGLView, nullptr);
    if (!g_pGLView->oglContext) GTEST_SKIP() << "the X server offers no OpenGL";
    EXPECT_EQ(g_pGLView->splash.width, 32);
    d.PerformGameStep();  // start-up: the data file's window size
    ASSERT_EQ(d.State(), RunnerDriver::kSplashDelay);
    int w = 0, h = 0;
    SDL_GetWindowSize(DesktopWindow_Handle(), &w, &h);
    EXPECT_EQ(g_WindowWidth, w);
    // The splash states on the real clock: 0.2 s of delay, 0.2 s of splash,
    // then the hold, every tick presenting the splash on the shown window.
    for (int i = 0; i < 400 && d.State() != RunnerDriver::kSplashHold; ++i) {
        d.PumpEvents();
        d.PerformGameStep();
        SDL_Delay(5);
    }
    ASSERT_EQ(d.State(), RunnerDriver::kSplashHold);
    for (int i = 0; i < 20; ++i) {
        d.PumpEvents();
        d.PerformGameStep();
        SDL_Delay(10);
    }
    ASSERT_EQ(d.State(), RunnerDriver::kSplashHold);
    // What the window shows, as the X server has it on its screen.
    int x = 0, y = 0;
    SDL_GetWindowPosition(DesktopWindow_Handle(), &x, &y);
    const std::vector<uint8_t> upright = ScreenPixels(x, y, g_DeviceWidth, g_DeviceHeight);
    ASSERT_FALSE(upright.empty());
    const size_t row = size_t(g_DeviceWidth) * 4;
    WritePNG32("runner_splash.png", upright.data(), g_DeviceWidth, g_DeviceHeight, -1);
    std::printf("screenshot: %s\n", LoadSave::_GetSaveFileName("runner_splash.png").c_str());
    // The square splash in the middle, black bars left and right.
    EXPECT_EQ(upright[size_t(g_DeviceHeight / 2) * row + 4 * 20 + 1], 0);
    const uint8_t* centre = &upright[size_t(g_DeviceHeight / 2) * row + size_t(g_DeviceWidth / 2) * 4];
    EXPECT_EQ(centre[1], 200);
    EXPECT_EQ(centre[0], 0);

    // On to the running game (after the 3 s hold); a key typed into the
    // window shows in its next step.
    for (int i = 0; i < 1000 && d.State() != RunnerDriver::kRunning && d.State() != RunnerDriver::kEnded; ++i) {
        d.PumpEvents();
        d.PerformGameStep();
        SDL_Delay(5);
    }
    ASSERT_EQ(d.State(), RunnerDriver::kRunning);
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = SDL_SCANCODE_K;
    e.key.keysym.sym = 'k';
    SDL_PushEvent(&e);
    d.PumpEvents();
    d.PerformGameStep();
    EXPECT_TRUE(IO_Key_Pressed('K'));
    d.ApplicationShouldTerminate();
    EXPECT_EQ(d.State(), RunnerDriver::kEnded);
}

void PushKey(Uint32 type, SDL_Scancode scancode, SDL_Keycode sym) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.scancode = scancode;
    e.key.keysym.sym = sym;
    SDL_PushEvent(&e);
}

// The text entry of the in-view message window, on the real window: the
// keys typed into the window while the game waits inside the call reach
// the entry, and the window is drawn over the game's picture.
TEST_F(RunnerWindow, TheMessageWindowTakesTheWindowsKeysWhileTheGameWaits) {
    // Without a splash picture the splash states pass at once.
    RunnerDriver d(InitLLVM, 0);
    d.ApplicationDidFinishLaunching();
    ASSERT_TRUE(DesktopWindow_Exists());
    ASSERT_NE(g_pGLView, nullptr);
    if (!g_pGLView->oglContext) GTEST_SKIP() << "the X server offers no OpenGL";
    for (int i = 0; i < 100 && d.State() != RunnerDriver::kRunning && d.State() != RunnerDriver::kEnded; ++i) {
        d.PumpEvents();
        d.PerformGameStep();
    }
    ASSERT_EQ(d.State(), RunnerDriver::kRunning);
    d.PerformGameStep();
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_H, 'h');
    PushKey(SDL_KEYUP, SDL_SCANCODE_H, 'h');
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_I, 'i');
    PushKey(SDL_KEYUP, SDL_SCANCODE_I, 'i');
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_RETURN, SDLK_RETURN);
    char answer[32] = {};
    Message_GetString("Your name?", "", answer, sizeof answer);
    EXPECT_STREQ(answer, "HI");
    EXPECT_FALSE(Run_Paused);
    // The window's last step is on screen: its grey background just inside
    // its top-left corner (the default window: the middle half).
    const float width = float(g_pGLView->renderSize.width), height = float(g_pGLView->renderSize.height);
    int x = 0, y = 0;
    SDL_GetWindowPosition(DesktopWindow_Handle(), &x, &y);
    const std::vector<uint8_t> screen = ScreenPixels(x, y, g_DeviceWidth, g_DeviceHeight);
    ASSERT_FALSE(screen.empty());
    WritePNG32("runner_message.png", screen.data(), g_DeviceWidth, g_DeviceHeight, -1);
    std::printf("screenshot: %s\n", LoadSave::_GetSaveFileName("runner_message.png").c_str());
    const int px = int(width / 4 + 10) * g_DeviceWidth / int(width);
    const int py = int(height / 4 + 10) * g_DeviceHeight / int(height);
    const uint8_t* grey = &screen[(size_t(py) * size_t(g_DeviceWidth) + size_t(px)) * 4];
    EXPECT_EQ(grey[0], 128);
    EXPECT_EQ(grey[1], 128);
    EXPECT_EQ(grey[2], 128);
    // The Enter that closed the window does not reach the game.
    d.PerformGameStep();
    EXPECT_FALSE(IO_Key_Pressed(13));
    EXPECT_EQ(d.State(), RunnerDriver::kRunning);
    // A window on screen whose events nothing reads could never be
    // answered: the message takes the blocking message instead.
    MessageWindowHost unread;
    unread.gameRunning = [] { return true; };
    MessageWindow_SetHost(unread);
    static std::string blocking;
    Platform_SetMessageRecorder([](const char* text) { blocking = text; });
    Message_ShowMessage("Saved", "OK", "", "");
    Platform_SetMessageRecorder(nullptr);
    EXPECT_EQ(blocking, "Saved");
    EXPECT_FALSE(g_windowMessage.bIsInMessageMode);
    d.ApplicationShouldTerminate();
    EXPECT_EQ(d.State(), RunnerDriver::kEnded);
}

// A window at rest leaves the window system's connection unread for most
// frames; what the user does meanwhile still reaches the very next frame:
// a pointer move, a key, the close button.
TEST_F(RunnerWindow, InputThatComesWhileTheWindowRestsReachesTheNextFrame) {
    RunnerDriver d(InitLLVM, 0);
    d.ApplicationDidFinishLaunching();
    ASSERT_TRUE(DesktopWindow_Exists());
    const unsigned long window = XClient_WindowOf(DesktopWindow_Handle());
    if (!window) GTEST_SKIP() << "the window is not on X";
    for (int i = 0; i < 100 && d.State() != RunnerDriver::kRunning && d.State() != RunnerDriver::kEnded; ++i) {
        d.PumpEvents();
        d.PerformGameStep();
    }
    ASSERT_EQ(d.State(), RunnerDriver::kRunning);
    // Frames with nothing to read, for longer than a pump goes on after input.
    const auto rest = [&] {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1300);
        while (std::chrono::steady_clock::now() < end) {
            d.PumpEvents();
            d.PerformGameStep();
            SDL_Delay(5);
        }
    };
    rest();
    ASSERT_TRUE(XClient_MovePointer(window, 37, 41));
    ASSERT_TRUE(XClient_InputReached(DesktopWindow_Handle()));
    d.PumpEvents();
    int x = 0, y = 0;
    SDL_GetMouseState(&x, &y);
    EXPECT_EQ(x, 37);
    EXPECT_EQ(y, 41);

    rest();
    ASSERT_TRUE(XClient_SendKey(window, 'k', true));
    ASSERT_TRUE(XClient_InputReached(DesktopWindow_Handle()));
    d.PumpEvents();
    d.PerformGameStep();
    EXPECT_TRUE(IO_Key_Pressed('K'));
    ASSERT_TRUE(XClient_SendKey(window, 'k', false));

    rest();
    ASSERT_EQ(d.State(), RunnerDriver::kRunning);
    ASSERT_TRUE(XClient_RequestClose(window));
    ASSERT_TRUE(XClient_InputReached(DesktopWindow_Handle()));
    // The close of the last window is also SDL's quit: the game ends at once.
    d.PumpEvents();
    EXPECT_EQ(d.State(), RunnerDriver::kEnded);
}

}  // namespace

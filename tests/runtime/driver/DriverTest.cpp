// The program driver: the frame-step state machine runs a game headless from
// start-up to shut-down with the compiled application it is handed.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/support/Console.h"
#include "runtime/driver/Runner.h"
#include "runtime/graphics/DrawSetup.h"
#include "runtime/graphics/opengl/GLDevice.h"
#include "runtime/platform/Platform.h"
#include "runtime/run/loop/MainLoop.h"
#include "runtime/run/startup/Binding.h"
#include "runtime/run/startup/CommandLine.h"
#include "runtime/run/startup/Startup.h"
#include "tools/emptyapp/EmptyApp.h"
#include "tools/gamedata/GameDataFile.h"
#include "tools/gamedata/Sample.h"

namespace fs = std::filesystem;

namespace {

class Driver : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = fs::temp_directory_path() / ("kestova-driver-" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
        g_fInhibitDefaultOutput = true;
    }
    void TearDown() override {
        fs::remove_all(m_dir);
        CommandLine_Reset();
        Platform_ResetPrePends();
        Binding_SetCompiledApplication(nullptr);
        g_fInhibitDefaultOutput = false;
    }
    fs::path m_dir;
};

TEST_F(Driver, RunsTheSampleHeadlessAndShutsDown) {
    const std::string game = (m_dir / "game.ios").string();
    std::string error;
    ASSERT_TRUE(gamedata::WriteFile(game, gamedata::BuildSampleFile(), &error)) << error;
    static char arg0[] = "kestova";
    std::string gameArg = game;
    char* argv[] = {arg0,
                    const_cast<char*>("-game"),
                    gameArg.data(),
                    const_cast<char*>("-headless"),
                    const_cast<char*>("-runTest"),
                    nullptr};
    Platform_StoreArguments(5, argv);
    MemoryManager::Free(g_pCommandLine);
    g_pCommandLine = nullptr;
    g_bGetResolution = 1;
    g_GameLoadFailed = false;
    const int32_t scenes = g_SceneBegin;
    RunnerDriver driver(InitLLVM, 3);
    EXPECT_EQ(driver.Run(), 0);
    EXPECT_EQ(driver.Frames(), 3);
    // The drawing layer ran on a headless context: a scene a frame, then shut down.
    EXPECT_GE(g_SceneBegin - scenes, 3);
    EXPECT_EQ(g_GraphicsInitialised, 0);
    EXPECT_EQ(g_SolidWhiteTexture, -1);
    EXPECT_EQ(driver.State(), RunnerDriver::kEnded);
    EXPECT_FALSE(Run_Running);
    EXPECT_EQ(g_pGameFileBuffer, nullptr);  // shut-down released the file

    // A game that cannot be found ends the run with status 1 without running a frame.
    char missing[] = "/nonexistent/kestova.ios";
    char* argv2[] = {arg0, const_cast<char*>("-game"), missing, const_cast<char*>("-headless"), nullptr};
    Platform_StoreArguments(4, argv2);
    MemoryManager::Free(g_pCommandLine);
    g_pCommandLine = nullptr;
    g_bGetResolution = 1;
    g_GameLoadFailed = false;
    RunnerDriver failing(InitLLVM, 3);
    EXPECT_EQ(failing.Run(), 1);
    EXPECT_EQ(failing.Frames(), 0);
    g_fHeadless = g_fDisableWindow = false;
    g_fDoGC = true;
}

}  // namespace

// The program driver: the frame-step state machine runs a game headless from
// start-up to shut-down with the compiled application it is handed.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "runtime/core/code/ExceptionHandling.h"
#include "runtime/core/gc/GameEndCollection.h"
#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/objects/ObjectBuiltins.h"
#include "runtime/core/objects/ScriptRef.h"
#include "runtime/core/objects/Structs.h"
#include "runtime/core/support/Console.h"
#include "runtime/driver/Runner.h"
#include "runtime/graphics/DrawSetup.h"
#include "runtime/graphics/opengl/GLDevice.h"
#include "runtime/platform/Platform.h"
#include "runtime/run/loop/MainLoop.h"
#include "runtime/run/startup/Binding.h"
#include "runtime/run/startup/CommandLine.h"
#include "runtime/run/startup/Startup.h"
#include "tests/support/HeadlessRunArguments.h"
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

void NoHandler(RValue&, CInstance*, CInstance*, int, RValue*) {}

// Runs the sample headless for a few frames with an unhandled-exception
// handler and a thrown struct stored as a script would leave them, and ends
// the game with the collection a runner's game end makes.
void RunSampleLeavingThrowState(const std::string& game) {
    StoreHeadlessRunArguments("kestova", game);
    RunnerDriver driver(InitLLVM, 100);
    driver.ApplicationDidFinishLaunching();
    for (int i = 0; i < 1000 && driver.State() != RunnerDriver::kRunning; ++i) driver.TimerFunc();
    ASSERT_EQ(driver.State(), RunnerDriver::kRunning);
    RValue handler{};
    handler.pObj = JS_SetupFunction(NoHandler, 1, false);
    handler.kind = KIND_STRUCT;
    RValue previous{};
    previous.kind = KIND_UNDEFINED;
    F_ExceptionUnhandledHandler(previous, nullptr, nullptr, 1, &handler);
    EXPECT_EQ(KIND_OF(&previous), KIND_UNDEFINED) << "the last game's handler was left stored";
    RValue thrown{};
    thrown.pObj = JS_NewStandardObject();
    thrown.kind = KIND_STRUCT;
    COPY_RValue(&g_exceptionVar, &thrown);
    driver.ApplicationShouldTerminate();
    for (int i = 0; i < 1000 && !driver.TimerFunc(); ++i) {
    }
    EXPECT_EQ(driver.State(), RunnerDriver::kEnded);
}

TEST_F(Driver, TheGameEndForgetsTheThrowStateThatNamesTheGamesObjects) {
    const std::string game = (m_dir / "game.ios").string();
    std::string error;
    ASSERT_TRUE(gamedata::WriteFile(game, gamedata::BuildSampleFile(), &error)) << error;
    GC_SetCollectAtHeadlessGameEnd(true);
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        RunSampleLeavingThrowState(game);
        // The handler and the thrown struct were the ended game's: collected.
        EXPECT_EQ(KIND_OF(&g_unhandledException), KIND_UNDEFINED);
        EXPECT_EQ(KIND_OF(&g_exceptionVar), KIND_UNDEFINED);
    }
    GC_SetCollectAtHeadlessGameEnd(false);
    g_fHeadless = g_fDisableWindow = false;
    g_fDoGC = true;
}

}  // namespace

// Start-up: the initial-window environment, the main-thread marker, the exit game.
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "runtime/core/memory/MemoryManager.h"
#include "runtime/platform/LaunchVariables.h"
#include "runtime/run/startup/CommandLine.h"
#include "runtime/run/startup/Startup.h"
#include "tests/runtime/run/RunFixture.h"
#include "tests/support/core/TestEnvironment.h"

namespace {

using Startup = RunTest;

// A lone width is no usable size, so 800 by 600 from the header stays, yet both variables must be
// gone from the environment afterwards. LaunchVariables_Take has to run before
// ApplyInitialWindowEnvironment in each round.
TEST_F(Startup, OnlyWidthSetKeepsHeaderSizeAndRemovesBoth) {
    g_InitialScreenSizeX = 800;
    g_InitialScreenSizeY = 600;
    test_env::Set("KESTOVA_INITIAL_WINDOW_WIDTH", "1920");
    test_env::Unset("KESTOVA_INITIAL_WINDOW_HEIGHT");
    LaunchVariables_Take();
    ApplyInitialWindowEnvironment();
    EXPECT_EQ(g_InitialScreenSizeX, 800);
    EXPECT_EQ(g_InitialScreenSizeY, 600);
    EXPECT_EQ(std::getenv("KESTOVA_INITIAL_WINDOW_WIDTH"), nullptr);
    EXPECT_EQ(std::getenv("KESTOVA_INITIAL_WINDOW_HEIGHT"), nullptr);

    // The first round removed the variables, so both are set and taken again; as a pair they
    // replace the header's size.
    test_env::Set("KESTOVA_INITIAL_WINDOW_WIDTH", "1920");
    test_env::Set("KESTOVA_INITIAL_WINDOW_HEIGHT", "1080");
    LaunchVariables_Take();
    ApplyInitialWindowEnvironment();
    EXPECT_EQ(g_InitialScreenSizeX, 1920);
    EXPECT_EQ(g_InitialScreenSizeY, 1080);
}

TEST_F(Startup, FullScreenZeroClearsTheHeadersRequest) {
    // Bit 0 and wind_fullscreen both start set, so the checks show that "0" cleared them, not that
    // they were clear already.
    g_InitialScreenFlags = 1;
    wind_fullscreen = true;
    test_env::Set("KESTOVA_INITIAL_WINDOW_FS", "0");
    LaunchVariables_Take();
    ApplyInitialWindowEnvironment();
    EXPECT_EQ(g_InitialScreenFlags & 1u, 0u);
    EXPECT_FALSE(wind_fullscreen);
    EXPECT_EQ(std::getenv("KESTOVA_INITIAL_WINDOW_FS"), nullptr);

    test_env::Set("KESTOVA_INITIAL_WINDOW_FS", "1");
    LaunchVariables_Take();
    ApplyInitialWindowEnvironment();
    EXPECT_EQ(g_InitialScreenFlags & 1u, 1u);
    EXPECT_NE(Output().find("WARNING: Attempting to restore non-borderless fullscreen"), std::string::npos);
}

TEST_F(Startup, MainThreadMarkerIsPerThread) {
    SetMainThread();
    EXPECT_TRUE(IsMainThread());
    // Starts true, so a false result can only have been written by the worker. The join makes the
    // value ready to read.
    bool other = true;
    std::thread([&] {
        other = IsMainThread();
        ErrorIfNotMainThread("collector store");
    }).join();
    EXPECT_FALSE(other);
    EXPECT_NE(
        Output().find("THREAD SAFETY ERROR, this code can only be executed on the main thread:\ncollector store\n"),
        std::string::npos);
}

TEST_F(Startup, ExitGameComposesAQuotedGameOption) {
    // The quotes keep the name with its space as one token and are then dropped, so RunGame has to
    // put them back when it composes the -game option.
    ProcessCommandLine("-exit \"next game.ios\"");
    g_ReStart = false;
    RunGame();
    ASSERT_NE(g_pCommandLine, nullptr);
    EXPECT_STREQ(g_pCommandLine, "-game \"next game.ios\"");
    EXPECT_TRUE(g_ReStart);
    EXPECT_EQ(g_pExitGame_CMD, nullptr);
}

TEST_F(Startup, ExitGameWithAQuoteIsRefused) {
    ProcessCommandLine("-exit a\\\"b");  // the token holds no quote: quotes are dropped
    g_ReStart = false;
    RunGame();
    EXPECT_TRUE(g_ReStart);
    // A name that does hold a quote (set directly, as a script could) cannot inject options.
    g_pExitGame_CMD = static_cast<char*>(ZV_ALLOC(32));
    std::snprintf(g_pExitGame_CMD, 32, "x\" -debugoutput \"/tmp/y");
    g_ReStart = false;
    // The pointer is compared, not the text: a refused name must leave the very same command line
    // in place.
    char* before = g_pCommandLine;
    RunGame();
    EXPECT_FALSE(g_ReStart);
    EXPECT_EQ(g_pCommandLine, before);
}

}  // namespace

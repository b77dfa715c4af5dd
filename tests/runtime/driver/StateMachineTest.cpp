// The delegate's state machine with a window (SDL's dummy video driver):
// splash times on a fake clock, the terminate, close and minimise rules, and
// the package download from a loopback server when no data file exists.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <unistd.h>
#include <zip.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/Timing.h"
#include "runtime/driver/MessageWindow.h"
#include "runtime/driver/Runner.h"
#include "runtime/platform/LaunchVariables.h"
#include "runtime/platform/Platform.h"
#include "runtime/platform/http/HttpClient.h"
#include "runtime/platform/services/UserDefaults.h"
#include "runtime/platform/window/DesktopWindow.h"
#include "runtime/platform/window/DisplayLink.h"
#include "runtime/run/loop/MainLoop.h"
#include "runtime/run/startup/Binding.h"
#include "runtime/run/startup/CommandLine.h"
#include "runtime/run/startup/Startup.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/core/TestEnvironment.h"
#include "tools/emptyapp/EmptyApp.h"
#include "tools/gamedata/GameDataFile.h"
#include "tools/gamedata/Sample.h"

namespace fs = std::filesystem;

namespace {

// Time moves only when the test thread sleeps or advances it: the runtime's
// own threads (collector, jobs) sleep on the real clock's time instead.
class FakeClock : public TimingClock {
public:
    int64_t NowMicros() override { return m_now.load(); }
    void SleepMicros(int64_t micros) override {
        if (std::this_thread::get_id() == m_owner)
            m_now += micros > 0 ? micros : 0;
        else
            std::this_thread::sleep_for(std::chrono::microseconds(micros > 0 ? micros : 0));
    }
    void Advance(double seconds) { m_now += int64_t(seconds * 1000000.0); }
    std::atomic<int64_t> m_now{1000000};
    std::thread::id m_owner = std::this_thread::get_id();
};

std::string SampleGame() {
    std::string bytes;
    const std::vector<uint8_t> file = gamedata::BuildSampleFile();
    return std::string(file.begin(), file.end());
}

std::string ZipOf(const std::vector<std::pair<std::string, std::string>>& entries, const fs::path& scratch) {
    int error = 0;
    zip_t* z = zip_open(scratch.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    for (const auto& [name, data] : entries) {
        zip_source_t* s = zip_source_buffer(z, data.data(), data.size(), 0);
        zip_file_add(z, name.c_str(), s, ZIP_FL_OVERWRITE);
    }
    zip_close(z);
    std::stringstream bytes;
    bytes << std::ifstream(scratch, std::ios::binary).rdbuf();
    return bytes.str();
}

class StateMachine : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = fs::temp_directory_path() / ("kestova-states-" + std::to_string(::getpid()));
        fs::create_directories(m_dir / "bundle");
        test_env::Set("XDG_DATA_HOME", (m_dir / "data").c_str());
        test_env::Set("SDL_VIDEODRIVER", "dummy");
        Platform_SetBundleFolder((m_dir / "bundle").string());
        UserDefaults_Reset();
        g_fInhibitDefaultOutput = true;
        MemoryManager::Free(g_pCommandLine);
        g_pCommandLine = nullptr;
        g_bGetResolution = 1;
        g_GameLoadFailed = false;
        g_PackageBuild = true;
        g_fHeadless = g_fDisableWindow = false;
        g_RunTest = false;
    }
    void TearDown() override {
        Timing_SetClock(nullptr);
        CommandLine_Reset();
        MemoryManager::Free(g_pCommandLine);
        g_pCommandLine = nullptr;
        Platform_SetBundleFolder("");
        Binding_SetCompiledApplication(nullptr);
        UserDefaults_Reset();
        test_env::Unset("XDG_DATA_HOME");
        g_fInhibitDefaultOutput = false;
        g_fHeadless = g_fDisableWindow = false;
        g_RunTest = false;
        g_fDoGC = true;
        fs::remove_all(m_dir);
    }
    void Arguments(std::vector<std::string> args) {
        m_args = std::move(args);
        m_argv.clear();
        for (std::string& a : m_args) m_argv.push_back(a.data());
        m_argv.push_back(nullptr);
        Platform_StoreArguments(int(m_args.size()), m_argv.data());
    }
    // Ticks as the program's loop does until `state` is reached (false after 20 s).
    static bool TickUntil(RunnerDriver& d, int state) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < end) {
            d.PumpEvents();
            HttpClient_DispatchCompletions();
            d.TimerFunc();
            if (d.State() == state) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    // The sample game in the bundle, run with "-runTest".
    void SampleGameRunTest() {
        std::ofstream(m_dir / "bundle" / "game.ios", std::ios::binary) << SampleGame();
        Arguments({"kestova", "-runTest"});
    }
    // Launches the runner and ticks it until the game runs, then once more:
    // the game is running and taking its frames.
    static void LaunchUntilRunning(RunnerDriver& d) {
        d.ApplicationDidFinishLaunching();
        ASSERT_TRUE(TickUntil(d, RunnerDriver::kRunning));
        d.TimerFunc();
    }
    static void Push(Uint8 windowEvent) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = windowEvent;
        SDL_PushEvent(&e);
    }
    fs::path m_dir;
    std::vector<std::string> m_args;
    std::vector<char*> m_argv;
};

// What the console wrote while a test listened.
std::string g_consoleLines;

bool WindowShown() {
    SDL_Window* window = DesktopWindow_Handle();
    return window && (SDL_GetWindowFlags(window) & SDL_WINDOW_SHOWN);
}

TEST_F(StateMachine, SplashHoldsItsTimesAndTerminateShutsDownOnceAtOnce) {
    std::ofstream(m_dir / "bundle" / "game.ios", std::ios::binary) << SampleGame();
    // The bundle's picture is what the splash states hold (the dummy video
    // driver draws nothing, so its bytes are never read).
    std::ofstream(m_dir / "bundle" / "splash.png", std::ios::binary) << "picture";
    Arguments({"kestova"});
    FakeClock clock;
    Timing_SetClock(&clock);
    g_DisplayRefresh = 60.0f;
    RunnerDriver d(InitLLVM);
    d.ApplicationDidFinishLaunching();
    ASSERT_EQ(d.State(), RunnerDriver::kStartup);
    // Vertical blanks are counted at the window's display refresh (SDL's
    // dummy display reports none: the rate stays at its 60 Hz default).
    const float refresh = GetCurrentDisplayFrequency();
    EXPECT_EQ(g_DisplayRefresh, refresh > 0 ? refresh : 60.0f);
    d.PerformGameStep();
    ASSERT_EQ(d.State(), RunnerDriver::kSplashDelay);
    struct Step {
        double advance;
        int state;
    };
    // 0.2 s of delay, 0.2 s of splash, 3.0 s of hold.
    const Step steps[] = {{0.19, 6}, {0.01, 7}, {0.19, 7}, {0.01, 8}, {2.99, 8}, {0.01, 9}, {0.0, 11}};
    for (const Step& s : steps) {
        clock.Advance(s.advance);
        d.PerformGameStep();
        EXPECT_EQ(d.State(), s.state) << s.advance;
    }
    EXPECT_TRUE(d.GameStarted());
    d.PerformGameStep();
    EXPECT_EQ(d.Frames(), 1);

    // Focus changes raise and clear the pause flag.
    Push(SDL_WINDOWEVENT_FOCUS_LOST);
    d.PumpEvents();
    EXPECT_TRUE(g_OSPauseEventRaised);
    Push(SDL_WINDOWEVENT_FOCUS_GAINED);
    d.PumpEvents();
    EXPECT_FALSE(g_OSPauseEventRaised);

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    d.PumpEvents();
    EXPECT_EQ(d.State(), RunnerDriver::kEnded);
    EXPECT_EQ(d.EndCalls(), 1);
    EXPECT_TRUE(d.Terminated());
    d.ApplicationShouldTerminate();  // a second request finds nothing to shut down
    EXPECT_EQ(d.EndCalls(), 1);
    Timing_SetClock(nullptr);
    EXPECT_EQ(d.Run(), 0);
}

// Without a splash picture the splash states would hold a black window for
// 3.4 s: they pass at once, and the window stays hidden until the game's
// first frame is ready to be shown.
TEST_F(StateMachine, WithoutASplashPictureTheWindowAppearsWithTheFirstFrame) {
    std::ofstream(m_dir / "bundle" / "game.ios", std::ios::binary) << SampleGame();
    Arguments({"kestova"});
    FakeClock clock;
    Timing_SetClock(&clock);
    RunnerDriver d(InitLLVM);
    d.ApplicationDidFinishLaunching();
    ASSERT_TRUE(DesktopWindow_Exists());
    // The process keeps one window across tests: an earlier one showed it.
    SDL_HideWindow(DesktopWindow_Handle());
    const int states[] = {RunnerDriver::kSplashDelay, RunnerDriver::kSplash, RunnerDriver::kSplashHold,
                          RunnerDriver::kSecondPhase, RunnerDriver::kRunning};
    for (int state : states) {
        d.PerformGameStep();  // the clock stands still: no state waits for it
        EXPECT_EQ(d.State(), state);
        EXPECT_FALSE(WindowShown()) << "shown before the first frame, in state " << state;
    }
    EXPECT_TRUE(d.GameStarted());
    d.PerformGameStep();
    EXPECT_EQ(d.Frames(), 1);
    EXPECT_TRUE(WindowShown());
    d.ApplicationShouldTerminate();
    EXPECT_EQ(d.EndCalls(), 1);
    Timing_SetClock(nullptr);
}

TEST_F(StateMachine, MinimisedRunsNoStepButTheEndStillEndsTheProgram) {
    SampleGameRunTest();
    RunnerDriver d(InitLLVM);
    ASSERT_NO_FATAL_FAILURE(LaunchUntilRunning(d));
    const int64_t frames = d.Frames();
    Push(SDL_WINDOWEVENT_MINIMIZED);
    d.PumpEvents();
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(d.TimerFunc());
    EXPECT_EQ(d.Frames(), frames);
    // Closing the window while minimised waits for a step; terminating does not.
    Push(SDL_WINDOWEVENT_CLOSE);
    d.PumpEvents();
    EXPECT_EQ(d.State(), RunnerDriver::kEnding);
    EXPECT_FALSE(d.TimerFunc());
    EXPECT_EQ(d.EndCalls(), 0);
    d.ApplicationShouldTerminate();
    EXPECT_EQ(d.EndCalls(), 1);
    EXPECT_TRUE(d.TimerFunc());  // state 13 ends the program, minimised or not
    EXPECT_EQ(d.Run(), 0);
}

// While the message window holds the game, a tick is a message step (no
// frame), the debug window cannot pause or step the game under it, and a
// request to end taken inside the call ends the game at the next tick.
TEST_F(StateMachine, TheMessageModeTakesTheStepAndHoldsThePause) {
    SampleGameRunTest();
    RunnerDriver d(InitLLVM);
    ASSERT_NO_FATAL_FAILURE(LaunchUntilRunning(d));
    const int64_t frames = d.Frames();
    enterMessageWindowMode(kMessageModeMessage);
    EXPECT_TRUE(Run_Paused);
    g_windowMessage.button[0].text = "OK";
    for (int i = 0; i < 3; ++i) d.PerformGameStep();
    EXPECT_EQ(d.Frames(), frames);
    EXPECT_TRUE(g_windowMessage.bIsInMessageMode);
    d.DebugWindowRun();
    ASSERT_FALSE(Run_Paused);
    d.DebugWindowPause();
    d.DebugWindowSingleStep();
    EXPECT_FALSE(Run_Paused);
    Push(SDL_WINDOWEVENT_CLOSE);
    EXPECT_FALSE(d.PumpMessageEvents());
    EXPECT_EQ(d.State(), RunnerDriver::kEnding);
    EXPECT_EQ(d.EndCalls(), 0);
    exitMessageWindowMode();
    g_windowMessage = WindowMessage{};
    d.DebugWindowPause();
    EXPECT_TRUE(Run_Paused);
    Run_Paused = false;
    EXPECT_TRUE(d.TimerFunc());
    EXPECT_EQ(d.EndCalls(), 1);
}

TEST_F(StateMachine, NoDataFileDownloadsThePackageUnpacksAndRunsIt) {
    const std::string zip = ZipOf({{"assets/game.ios", SampleGame()}, {"../evil.txt", "x"}}, m_dir / "p.zip");
    LoopbackHttpServer server([&](const LoopbackRequest& r, LoopbackConnection& c) {
        c.Reply(r.target == "/GameAssetsMac.zip" ? 200 : 404, zip);
    });
    // First run: empty defaults make the settings panel show the loopback defaults.
    Arguments({"kestova", "-runTest"});
    {
        RunnerDriver d(InitLLVM, 2);
        d.ApplicationDidFinishLaunching();
        EXPECT_EQ(d.State(), RunnerDriver::kDownloadSetup);
        d.PerformGameStep();
        EXPECT_EQ(d.State(), RunnerDriver::kDownloadSetup);
        EXPECT_TRUE(d.Panel().settingsVisible);
        EXPECT_EQ(UserDefaults_Get("host_ip_address_preference"), "127.0.0.1");
        EXPECT_EQ(UserDefaults_Get("host_port_preference"), "51268");
        d.ApplicationShouldTerminate();  // nothing started: no shut-down to run
        EXPECT_EQ(d.EndCalls(), 0);
        EXPECT_EQ(d.State(), RunnerDriver::kEnded);
    }
    UserDefaults_Set("host_port_preference", std::to_string(server.Port()));
    ASSERT_TRUE(UserDefaults_Synchronize());
    UserDefaults_Reset();
    g_PackageBuild = true;
    RunnerDriver d(InitLLVM, 2);
    EXPECT_EQ(d.Run(), 0);
    EXPECT_EQ(d.Frames(), 2);
    const std::string save = GetSavePrePend();
    EXPECT_TRUE(fs::is_regular_file(save + "game/GameAssetsMac.zip"));
    EXPECT_TRUE(fs::is_regular_file(save + "game/assets/game.ios"));
    EXPECT_FALSE(fs::exists(fs::path(save) / "evil.txt"));
    EXPECT_FALSE(fs::exists(fs::path(save) / "game" / ".." / "evil.txt"));
    EXPECT_STREQ(g_requestedExecutableFile, (save + "game/assets/game.ios").c_str());
    EXPECT_EQ(d.Panel().label, "127.0.0.1 port " + std::to_string(server.Port()));
    EXPECT_FALSE(d.Panel().visible);
}

TEST_F(StateMachine, APackageWithoutTheGameOrAFailedDownloadWaitsLongerEachTime) {
    const std::string zip = ZipOf({{"assets/other.txt", "x"}}, m_dir / "p.zip");
    bool missing = false;
    LoopbackHttpServer server([&](const LoopbackRequest&, LoopbackConnection& c) {
        if (missing)
            c.Reply(404, "not here");
        else
            c.Reply(200, zip);
    });
    UserDefaults_Set("host_ip_address_preference", "127.0.0.1");
    UserDefaults_Set("host_port_preference", std::to_string(server.Port()));
    ASSERT_TRUE(UserDefaults_Synchronize());
    Arguments({"kestova", "-runTest"});
    FakeClock clock;
    Timing_SetClock(&clock);
    RunnerDriver d(InitLLVM);
    d.ApplicationDidFinishLaunching();
    ASSERT_TRUE(TickUntil(d, RunnerDriver::kDownloadFailed));
    EXPECT_EQ(d.Panel().message, "Not an iOS package, will retry...");
    // The next attempt waits a second, then two after the next failure.
    missing = true;
    clock.Advance(0.9);
    d.TimerFunc();
    EXPECT_EQ(d.State(), RunnerDriver::kDownloadFailed);
    clock.Advance(0.1);
    d.TimerFunc();
    EXPECT_EQ(d.State(), RunnerDriver::kDownloadSetup);
    ASSERT_TRUE(TickUntil(d, RunnerDriver::kDownloadFailed));
    EXPECT_EQ(d.Panel().message, "HTTP status 404");
    EXPECT_EQ(d.RetryDelay(), 2000000);
    clock.Advance(1.5);
    d.TimerFunc();
    EXPECT_EQ(d.State(), RunnerDriver::kDownloadFailed);
    d.ApplicationShouldTerminate();
    EXPECT_EQ(d.EndCalls(), 0);
}

// A package named with -game unpacks and runs; one that will not unpack, or
// holds no game, ends the run with the reason instead of fetching the
// download package for ever (headless, nobody could even see the panel).
TEST_F(StateMachine, APackageNamedWithGameRunsOrEndsTheRunWithTheReason) {
    int requests = 0;
    LoopbackHttpServer server([&](const LoopbackRequest&, LoopbackConnection& c) {
        ++requests;
        c.Reply(404, "");
    });
    UserDefaults_Set("host_ip_address_preference", "127.0.0.1");
    UserDefaults_Set("host_port_preference", std::to_string(server.Port()));
    ASSERT_TRUE(UserDefaults_Synchronize());
    static std::string message;
    Platform_SetMessageRecorder([](const char* text) { message = text; });
    const fs::path good = m_dir / "good.zip", broken = m_dir / "broken.zip", empty = m_dir / "empty.zip";
    ZipOf({{"assets/game.ios", SampleGame()}}, good);
    std::ofstream(broken, std::ios::binary) << "this is no zip archive";
    ZipOf({{"assets/other.txt", "x"}}, empty);
    struct Case {
        fs::path package;
        bool headless;
        int status;
        std::string said;
    };
    const Case cases[] = {
        {good, true, 0, ""},
        {broken, true, 1, "it will not unpack as a zip archive"},
        {broken, false, 1, "it will not unpack as a zip archive"},
        // After the good one: the game.ios it left is not this package's.
        {empty, true, 1, "it holds no assets/game.ios"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.package.string() + (c.headless ? " headless" : " in a window"));
        message.clear();
        CommandLine_Reset();
        g_fHeadless = g_fDisableWindow = false;
        g_GameLoadFailed = false;
        g_bGetResolution = 1;
        std::vector<std::string> args = {"kestova", "-game", c.package.string(), "-runTest"};
        if (c.headless) args.push_back("-headless");
        Arguments(args);
        RunnerDriver d(InitLLVM, 1);
        EXPECT_EQ(d.Run(), c.status);
        EXPECT_EQ(d.State(), RunnerDriver::kEnded);
        if (c.status == 0) {
            EXPECT_EQ(d.Frames(), 1);
        } else {
            EXPECT_EQ(message, "The game package " + c.package.string() + " cannot be run: " + c.said);
            EXPECT_EQ(d.EndCalls(), 0);
        }
        g_fDoGC = true;
    }
    Platform_SetMessageRecorder(nullptr);
    g_fHeadless = g_fDisableWindow = false;
    EXPECT_EQ(requests, 0);
}

TEST_F(StateMachine, ArgumentsReachTheParserAsTheyWereGiven) {
    // Each argument is one token from main to the options, however it is
    // spelt: spaces, double quotes, accented letters, an empty argument.
    const char* paths[] = {"/x/my dir/game.ios",
                           "/x/caf\xC3\xA9/game.ios",
                           "/x/caf\xC3\xA9 et th\xC3\xA9/g.ios",
                           "/x/say \"hi\"/g.ios",
                           "/x/\"/g.ios",
                           "/x/tab\there/g.ios",
                           ""};
    // None of these files exists: the launch reports each, quietly here.
    Platform_SetMessageRecorder([](const char*) {});
    for (const char* path : paths) {
        for (bool package : {false, true}) {
            CommandLine_Reset();
            g_PackageBuild = package;
            Arguments({"prog", "-game", path, "-noaudio"});
            // A package build names the game the launch found (its -game) once more.
            if (package) ProcessCommandArguments(m_args);
            MemoryManager::Free(g_pCommandLine);
            g_pCommandLine = nullptr;
            const std::vector<std::string> tokens = Platform_BuildCommandLine();
            ProcessCommandArguments(tokens);
            ASSERT_NE(g_pGameName, nullptr) << path;
            EXPECT_STREQ(g_pGameName, path) << g_pCommandLine;
            EXPECT_TRUE(g_fNoAudio) << path;
            ASSERT_GE(g_nArgC, 3) << path;
            EXPECT_STREQ(g_pArgV[1], path);
        }
        // The launch's own processing keeps the program path as the first token.
        CommandLine_Reset();
        g_PackageBuild = false;
        Arguments({"prog", "-game", path, "-headless"});
        RunnerDriver d(InitLLVM);
        d.ApplicationDidFinishLaunching();
        ASSERT_NE(g_pGameName, nullptr) << path;
        ASSERT_GE(g_nArgC, 4);
        EXPECT_STREQ(g_pArgV[0], "prog");
        EXPECT_STREQ(g_pArgV[2], path);
        g_fHeadless = g_fDisableWindow = false;
        g_fDoGC = true;
    }
    Platform_SetMessageRecorder(nullptr);
}

TEST_F(StateMachine, AMissingGameFileEndsTheRunWithItsPlacesEvenWithAWindow) {
    static std::string message;
    message.clear();
    Platform_SetMessageRecorder([](const char* text) { message = text; });
    UserDefaults_Set("host_ip_address_preference", "127.0.0.1");
    UserDefaults_Set("host_port_preference", "1");
    Arguments({"kestova", "-game", "absent.ios", "-runTest"});
    RunnerDriver d(InitLLVM);
    EXPECT_EQ(d.Run(), 1);
    Platform_SetMessageRecorder(nullptr);
    EXPECT_EQ(d.State(), RunnerDriver::kEnded);
    EXPECT_EQ(d.EndCalls(), 0);
    EXPECT_FALSE(d.Panel().visible);  // no download was started
    const std::string cwd = fs::current_path().string();
    EXPECT_EQ(message, "Unable to find game!!: absent.ios (looked for " + (fs::path(cwd) / "absent.ios").string() +
                           " and " + (m_dir / "bundle" / "absent.ios").string() + ")");
}

TEST_F(StateMachine, ARelativeGameNameIsLookedForInTheWorkingFolderThenTheProgramFolder) {
    const fs::path work = m_dir / "work";
    fs::create_directories(work);
    const fs::path before = fs::current_path();
    fs::current_path(work);
    std::ofstream(m_dir / "bundle" / "only-here.ios", std::ios::binary) << SampleGame();
    std::ofstream(m_dir / "bundle" / "both.ios", std::ios::binary) << SampleGame();
    std::ofstream(work / "both.ios", std::ios::binary) << SampleGame();
    struct Case {
        const char* name;
        fs::path found;
    };
    const Case cases[] = {{"only-here.ios", m_dir / "bundle" / "only-here.ios"}, {"both.ios", work / "both.ios"}};
    for (const Case& c : cases) {
        std::vector<std::string> looked;
        EXPECT_EQ(Runner_FindGameFile(c.name, &looked), c.found.string()) << c.name;
        EXPECT_EQ(looked.front(), (work / c.name).string());
    }
    Arguments({"kestova", "-game", "only-here.ios", "-runTest"});
    RunnerDriver d(InitLLVM, 1);
    g_consoleLines.clear();
    g_pOutputFunc = [](const char* text) { g_consoleLines += text; };
    EXPECT_EQ(d.Run(), 0);
    g_pOutputFunc = nullptr;
    EXPECT_EQ(d.Frames(), 1);
    // The launch says whether the network can be reached.
    EXPECT_NE(g_consoleLines.find("\nReachable = "), std::string::npos) << g_consoleLines;
    fs::current_path(before);
}

TEST_F(StateMachine, PackageBuildCommandLineNamesTheFileAndAppendsLaunchParameters) {
    Arguments({"prog", "-a", "-b"});
    const std::string game = "/x/y/game.ios";
    g_pGameName = static_cast<char*>(MemoryManager::Alloc(game.size() + 1, __FILE__, __LINE__, false));
    std::memcpy(g_pGameName, game.c_str(), game.size() + 1);
    test_env::Set("KESTOVA_INITIAL_LAUNCH_PARAMETERS", "-sleepmargin 1 -game /elsewhere.ios");
    LaunchVariables_Take();
    EXPECT_EQ(Platform_BuildCommandLine(),
              (std::vector<std::string>{"-a", "-b", "-game", "/x/y/game.ios", "-sleepmargin", "1"}));
    EXPECT_STREQ(g_pCommandLine, "-a -b -game \"/x/y/game.ios\"  -sleepmargin 1");
    EXPECT_EQ(std::getenv("KESTOVA_INITIAL_LAUNCH_PARAMETERS"), nullptr);
    // Without a package build the arguments stand alone.
    MemoryManager::Free(g_pCommandLine);
    g_pCommandLine = nullptr;
    g_PackageBuild = false;
    Platform_BuildCommandLine();
    EXPECT_STREQ(g_pCommandLine, "-a -b ");
}

}  // namespace

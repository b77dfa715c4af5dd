// The driver of the runner: the application delegate's frame-step state
// machine (package download, start-up, splash, the running game, shut-down),
// run from a plain loop that also reads the window's events.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/core/code/CodeSources.h"
#include "runtime/platform/http/HttpClient.h"
#include "runtime/platform/window/DesktopWindow.h"

// The platform's start-up, one frame, and shut-down.
void Mac_Startup();
int Mac_Process();
void Mac_End();
// Builds the command line when none is set: the process arguments after the
// program path, for a package build the data file and the console output
// files; then appends the launch parameters. Returns its tokens, which are
// what start-up processes: `g_pCommandLine` holds their text form (each
// argument followed by a space, the package's files in double quotes), which
// cannot carry a double quote inside an argument.
std::vector<std::string> Platform_BuildCommandLine();

class RunnerDriver : public HttpClientDelegate {
public:
    enum State {
        kDownloadSetup = 0,
        kDownloading = 1,
        kDownloaded = 2,
        kUnpacking = 3,
        kDownloadFailed = 4,
        kStartup = 5,
        kSplashDelay = 6,
        kSplash = 7,
        kSplashHold = 8,
        kSecondPhase = 9,
        kRunning = 11,
        kEnding = 12,
        kEnded = 13
    };

    // The download panel as the driver keeps it (the dialogs draw it).
    struct DownloadPanel {
        bool visible = false;
        bool settingsVisible = false;
        std::string label;
        std::string message;
        int64_t received = 0;
        int64_t expected = -1;
    };

    // Runs the compiled application `initLLVM` (null: none). `maxFrames` > 0
    // stops the game after that many frames (the program's "-frames" option).
    explicit RunnerDriver(InitLLVMFn initLLVM, int64_t maxFrames = 0);
    ~RunnerDriver() override;
    RunnerDriver(const RunnerDriver&) = delete;
    RunnerDriver& operator=(const RunnerDriver&) = delete;

    // Launch: processes the process arguments, makes the window (unless
    // headless), picks the data file and the first state.
    void ApplicationDidFinishLaunching();
    // One timer tick: a step unless the window is minimised; true once the
    // program should end.
    bool TimerFunc();
    void PerformGameStep();
    // Reads the window's pending events and acts on them.
    void PumpEvents();
    // The same while the message window holds the game inside a call: a
    // request to end (quit, close, a signal) ends the game at the next tick;
    // false once one came.
    bool PumpMessageEvents();
    // Launch, then ticks until the program ends; returns the exit status
    // (1 when the game could not be started). SIGINT and SIGTERM (once
    // CloseSignals_Install ran) end the game as a terminate request does.
    int Run();

    // What the window and the application ask.
    void ApplicationShouldTerminate();
    void WindowWillClose();
    void SetMinimised(bool minimised) { m_minimised = minimised; }
    void RestartDownload();
    void DebugWindowRun();
    void DebugWindowPause();
    void DebugWindowSingleStep();
    void DebugWindowSingleStop();

    int State() const { return m_state; }
    int64_t Frames() const { return m_frames; }
    bool GameStarted() const { return m_gameStarted; }
    bool Terminated() const { return m_terminate; }
    int EndCalls() const { return m_endCalls; }
    bool Minimised() const { return m_minimised; }
    const DownloadPanel& Panel() const { return m_panel; }
    const std::string& SplashFile() const { return m_splashFile; }
    // The pause before the next download after a failure, in microseconds.
    int64_t RetryDelay() const { return m_retryDelay; }

    void RequestDidReceiveBytes(uint64_t handle, int32_t tag, int64_t bytes, int64_t expectedLength) override;
    void RequestFinished(const HttpClientReply& reply) override;
    void RequestFailed(const HttpClientReply& reply) override;

private:
    void Enter(int state);
    bool BeenInStateFor(double seconds) const;
    // A picture to show in the splash states: the bundle's "splash.png" or
    // the downloaded package's. Without one they would hold a black window.
    bool HasSplashPicture() const;
    void StartGame();
    void DownloadSetup();
    void Unpack();
    // Ends the run, saying why, for a package named with -game that cannot run.
    void RefusePackage(const std::string& file, const char* reason);
    void DownloadFailed(const std::string& description);
    // Shows the download and settings panels in the window during the
    // download states (and hides them after).
    void ShowDownloadPanels();
    void RunningStep();
    void HandleWindowEvent(DesktopEvent e);
    // State 12: shuts the runtime down (once) and enters state 13.
    void FinishEnding();

    int m_state = kStartup;
    int64_t m_stateEntered = 0;
    int64_t m_maxFrames = 0;
    int64_t m_frames = 0;
    int64_t m_retryDelay = 1000000;
    int m_endCalls = 0;
    uint64_t m_request = 0;
    bool m_gameStarted = false;
    bool m_startedUp = false;
    bool m_minimised = false;
    bool m_terminate = false;
    bool m_singleStep = false;
    bool m_launched = false;
    bool m_packageNamed = false;  // the package came with -game, not from the download
    DownloadPanel m_panel;
    std::string m_splashFile;
};

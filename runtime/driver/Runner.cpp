// The frame-step state machine, run from a loop instead of a run-loop timer.
#include "runtime/driver/Runner.h"

#include "runtime/driver/CloseSignals.h"
#include "runtime/driver/ModuleTable.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/StartupStamps.h"
#include "runtime/core/support/Timing.h"
#include "runtime/data/PackageUnzip.h"
#include "runtime/data/SaveAreaResolver.h"
#include "runtime/driver/MessageWindow.h"
#include "runtime/graphics/opengl/HeadlessContext.h"
#include "runtime/graphics/view/GLView.h"
#include "runtime/graphics/view/PanelDrawing.h"
#include "runtime/platform/LaunchVariables.h"
#include "runtime/platform/Platform.h"
#include "runtime/platform/http/HttpRequest.h"
#include "runtime/platform/panels/Panels.h"
#include "runtime/platform/services/UserDefaults.h"
#include "runtime/platform/services/ZuvoFunctions.h"
#include "runtime/platform/window/DesktopWindow.h"
#include "runtime/platform/window/DisplayLink.h"
#include "runtime/platform/window/Window.h"
#include "runtime/run/loop/MainLoop.h"
#include "runtime/run/rooms/RoomChange.h"
#include "runtime/run/startup/Binding.h"
#include "runtime/run/startup/CommandLine.h"
#include "runtime/run/startup/Modules.h"
#include "runtime/run/startup/Startup.h"

namespace {

constexpr size_t kCommandLineSize = 8192;
constexpr size_t kLaunchAppendMax = 4096;
constexpr int64_t kFirstRetryDelay = 1000000;
constexpr int64_t kLastRetryDelay = 30000000;

bool FileExists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Appends to the fixed command-line block, cutting what does not fit.
void Append(char* line, const std::string& text, size_t limit = kCommandLineSize) {
    const size_t have = std::strlen(line);
    const size_t room = kCommandLineSize - 1 - have;
    const size_t n = std::min({text.size(), room, limit});
    std::memcpy(line + have, text.data(), n);
    line[have + n] = 0;
}

// `-option "<value>" ` in the text form, and both as tokens.
void AppendQuoted(std::vector<std::string>& tokens, char* line, const char* option, const char* value) {
    tokens.emplace_back(option);
    tokens.emplace_back(value);
    std::string bare;
    for (const char* p = value; *p; ++p)
        if (*p != '"') bare.push_back(*p);
    Append(line, std::string(option) + " \"" + bare + "\" ");
}

void SetGameName(const std::string& path) {
    MemoryManager::Free(g_pGameName);
    g_pGameName = static_cast<char*>(MemoryManager::Alloc(path.size() + 1, __FILE__, __LINE__, false));
    std::memcpy(g_pGameName, path.c_str(), path.size() + 1);
    Platform_ResetPrePends();
}

void SetRequested(const std::string& text) {
    const size_t n = std::min(text.size(), sizeof g_requestedExecutableFile - 1);
    std::memcpy(g_requestedExecutableFile, text.data(), n);
    g_requestedExecutableFile[n] = 0;
}

bool HasWindow() { return DesktopWindow_Exists() && !g_fHeadless && !g_fDisableWindow; }

// One presentation of the view: the splash (or not) drawn into a frame that
// is flushed to the window. Nothing without a view or its context.
void PresentView(bool withSplash) {
    if (!g_pGLView || !g_pGLView->bContextCreated) return;
    g_pGLView->beginRender(withSplash);
    g_pGLView->endRender({}, false, true);
}

void SetSync(bool on) { g_Sync = on ? 1 : 0; }

// The driver the download panels' buttons act on (one program, one driver).
RunnerDriver* g_downloadDriver = nullptr;

bool InDownloadState(int state) {
    return state == RunnerDriver::kDownloadSetup || state == RunnerDriver::kDownloading ||
           state == RunnerDriver::kDownloaded || state == RunnerDriver::kUnpacking ||
           state == RunnerDriver::kDownloadFailed;
}

}  // namespace

std::vector<std::string> Platform_BuildCommandLine() {
    std::vector<std::string> tokens;
    if (!g_pCommandLine) {
        auto* line = static_cast<char*>(MemoryManager::Alloc(kCommandLineSize, __FILE__, __LINE__, true));
        for (int i = 1; i < g_argc; ++i) {
            tokens.emplace_back(g_argv[i]);
            Append(line, CommandLine_Quote(g_argv[i]) + " ");
        }
        if (g_PackageBuild) {
            AppendQuoted(tokens, line, "-game", g_pGameName ? g_pGameName : g_requestedExecutableFile);
            if (g_DebugConsoleOutputFileName) AppendQuoted(tokens, line, "-debugoutput", g_DebugConsoleOutputFileName);
            if (g_ConsoleOutputFileName) AppendQuoted(tokens, line, "-output", g_ConsoleOutputFileName);
        }
        g_pCommandLine = line;
    } else {
        tokens = CommandLine_Split(g_pCommandLine);
    }
    if (const char* params = LaunchVariables_Get(LaunchVariable::kLaunchParameters)) {
        const std::string value(params, strnlen(params, kLaunchAppendMax));
        dbg_csol.Output("Found environment launch params:%s\n", value.c_str());
        // Launch parameters may add flags, never an option naming a file to write.
        const std::string extra = FilterLaunchParameters(value.c_str());
        for (std::string& t : CommandLine_Split(extra.c_str())) tokens.push_back(std::move(t));
        const size_t used = std::strlen(g_pCommandLine) + 1;
        if (used < kCommandLineSize) {
            // A command line made elsewhere may be shorter than the block.
            auto* line = static_cast<char*>(MemoryManager::Alloc(kCommandLineSize, __FILE__, __LINE__, true));
            std::memcpy(line, g_pCommandLine, used);
            MemoryManager::Free(g_pCommandLine);
            g_pCommandLine = line;
            Append(line, " ", kLaunchAppendMax);
            Append(line, extra, kLaunchAppendMax);
        }
        LaunchVariables_Forget(LaunchVariable::kLaunchParameters);
    }
    return tokens;
}

void Mac_Startup() {
    dbg_csol.Output(
        "**************************************\n* Kestova Linux runner V0.1          "
        "*\n**************************************\n");
    MemoryManager::Init();
    dbg_csol.Output("MemoryManager allocated: %d\n", static_cast<int>(MemoryManager::m_Total));
    // The log names the command line once, at launch ("Command Line = ..."):
    // the built line and the line processed here are not printed again.
    ProcessCommandArguments(Platform_BuildCommandLine());
    StartupStamp(StartupPhase::CommandLine);
    // A headless run loads its OpenGL driver while the data file is read.
    if (g_fHeadless) HeadlessGLContext::PrepareDisplay();
    // libSDL2 and the libraries under it load at the first SDL call: a
    // window's creation, or for a headless run the sound and gamepad back
    // ends started while the OpenGL driver loads. Not on a thread of their own
    // from here: while a library loads, the dynamic loader's locks keep this
    // thread from starting threads and registering a thread's destructors,
    // which it does while it reads the data file.
    if (Init()) BeginToEnd();
}

int Mac_Process() { return MainLoop_Process(); }

void Mac_End() {
    if (!Run_Running) Run_EndGame();
    EndOfGame();
    Modules_Call(module::kAudio, &KestovaModule::quit);
    Quit();
    RunGame();
    FINALIZE_Run_Global();
    // Requests still listed die with the game.
    Http_FreeAll();
    Platform_ResetPrePends();
    // A sanitizer build checks for leaks when the program exits, after its
    // globals are gone: the game's end must have freed what the game held.
}

RunnerDriver::RunnerDriver(InitLLVMFn initLLVM, int64_t maxFrames) : m_maxFrames(maxFrames) {
    ModuleTable_Install();
    Binding_SetCompiledApplication(initLLVM);
    WindowLinks links;
    links.setSync = SetSync;
    Window_SetLinks(links);
    // A new launch reads its own arguments.
    g_CommandLineProcessed = false;
    // "-frames N" is this driver's own option, not the runner's.
    CommandLine_AddProgramOption("-frames", 1);
    g_downloadDriver = this;
    DownloadActions actions{};
    actions.terminate = [] {
        if (g_downloadDriver) g_downloadDriver->ApplicationShouldTerminate();
    };
    actions.restartDownload = [] {
        if (g_downloadDriver) g_downloadDriver->RestartDownload();
    };
    Panels_SetDownloadActions(actions);
    MessageWindowHost host;
    host.gameRunning = [] { return Run_Running; };
    host.setPaused = [](bool paused) { Run_Paused = paused; };
    host.pumpEvents = [] { return g_downloadDriver ? g_downloadDriver->PumpMessageEvents() : true; };
    MessageWindow_SetHost(host);
}

RunnerDriver::~RunnerDriver() {
    if (m_request) HttpClient_Cancel(m_request);
    if (g_downloadDriver == this) {
        g_downloadDriver = nullptr;
        Panels_SetDownloadActions({});
        MessageWindow_SetHost({});
        g_DownloadView.visible = false;
        g_DownloadSettings.visible = false;
    }
}

void RunnerDriver::ShowDownloadPanels() {
    if (!HasWindow()) return;
    const bool downloading = InDownloadState(m_state);
    g_DownloadView.visible = downloading && m_panel.visible;
    if (!downloading) g_DownloadSettings.hideContents();
    if (!downloading) return;
    g_DownloadView.mySetLabel(m_panel.label.c_str());
    g_DownloadView.mySetMessage(m_panel.message.c_str());
    g_DownloadView.progress =
        m_panel.expected > 0 ? std::min(1.0, double(m_panel.received) / double(m_panel.expected)) : -1.0;
    DesktopWindow_Show();
    PanelOverlay_PresentFrame();
}

void RunnerDriver::Enter(int state) {
    m_state = state;
    m_stateEntered = Timing_Time();
}

bool RunnerDriver::HasSplashPicture() const {
    if (!m_splashFile.empty()) return true;
    if (g_pGLView && g_pGLView->splash.tid) return true;
    return FileExists(std::string(GetBundlePrePend()) + "splash.png");
}

bool RunnerDriver::BeenInStateFor(double seconds) const {
    // Without a window, or without a picture, there is no splash to show;
    // test runs pass every wait.
    if (g_RunTest || !HasWindow() || !HasSplashPicture()) return true;
    return static_cast<double>(Timing_Time() - m_stateEntered) >= seconds * 1000000.0;
}

void RunnerDriver::ApplicationDidFinishLaunching() {
    m_launched = true;
    if (!g_CommandLineProcessed) {
        // The arguments stay a list: a path with spaces or quotes is one token.
        std::vector<std::string> args;
        for (int i = 0; i < g_argc; ++i) args.emplace_back(g_argv[i] ? g_argv[i] : "");
        dbg_csol.Output("Command Line = %s\n", CommandLine_Join(args).c_str());
        ProcessCommandArguments(args);
        g_CommandLineProcessed = true;
    }
    if (!g_fHeadless && !g_fDisableWindow && !DesktopWindow_Create(g_GameDisplayName.c_str(), 1024, 768) &&
        DesktopWindow_DisplayRefused()) {
        // A program nobody can see would run on for ever: the run ends here
        // (the reason is printed), before the game starts.
        Enter(kEnded);
        m_terminate = true;
        return;
    }
    dbg_csol.Output("Data path = <%s>\n", GetSavePrePend());
    dbg_csol.Output("Reachable = %s\n", Zuvo_NetworkReachable() ? "have internet" : "no internet");
    StartGame();
}

void RunnerDriver::StartGame() {
    g_requestedExecutableFile[0] = 0;
    std::string candidate;
    if (g_pGameName) {
        // A data file named with -game is looked for in the working folder,
        // then in the program's folder; found nowhere, the run ends with the
        // places looked in, window or not: the package download is for a
        // run without -game.
        std::vector<std::string> lookedIn;
        candidate = Runner_FindGameFile(g_pGameName, &lookedIn);
        if (candidate.empty()) {
            g_PackageBuild = false;
            ShowMessage(g_pGameName[0] ? Runner_MissingGameMessage(g_pGameName, lookedIn).c_str()
                                       : "No game to run: -game names no file");
            Enter(kEnded);
            return;
        }
    } else if (FileExists(std::string(GetBundlePrePend()) + "game.ios")) {
        candidate = std::string(GetBundlePrePend()) + "game.ios";
    }
    if (!candidate.empty()) {
        const size_t slash = candidate.find_last_of('/');
        SetRequested(slash == std::string::npos ? candidate : candidate.substr(slash + 1));
        dbg_csol.Output("requested file - %s\n", g_requestedExecutableFile);
        const size_t dot = candidate.find_last_of('.');
        if (dot != std::string::npos && (slash == std::string::npos || dot > slash) &&
            candidate.substr(dot + 1) == "zip") {
            SetGameName(candidate);
            m_packageNamed = true;
            Enter(kUnpacking);
        } else {
            SetRequested(candidate);
            SetGameName(candidate);
            Enter(kStartup);
        }
    } else {
        g_PackageBuild = false;
        if (!HasWindow()) {
            // Nobody can see the download panel or change its settings: a run
            // without a window and without its data file ends here.
            ShowMessage(("No game to run: name its data file with -game FILE (there is no " +
                         std::string(GetBundlePrePend()) + "game.ios)")
                            .c_str());
            Enter(kEnded);
            return;
        }
        Enter(kDownloadSetup);
    }
    // The vertical blanks are counted at the refresh rate of the window's display.
    const float refresh = GetCurrentDisplayFrequency();
    if (refresh > 0) g_DisplayRefresh = refresh;
}

void RunnerDriver::DownloadSetup() {
    const std::string host = UserDefaults_Get("host_ip_address_preference");
    const std::string port = UserDefaults_Get("host_port_preference");
    if (m_request) HttpClient_Cancel(m_request);
    m_request = 0;
    if (host.empty() || port.empty()) {
        UserDefaults_Set("host_ip_address_preference", "127.0.0.1");
        UserDefaults_Set("host_port_preference", "51268");
        if (!UserDefaults_Synchronize()) dbg_csol.Output("Unable to store the download settings\n");
        m_panel.settingsVisible = true;
        if (HasWindow()) g_DownloadSettings.showContents();
        return;
    }
    m_panel.visible = true;
    m_panel.settingsVisible = false;
    const std::string folder = std::string(GetSavePrePend()) + "game";
    SaveArea_MakeFolders(folder);
    HttpClientRequest r;
    r.url = "http://" + host + ":" + port + "/GameAssetsMac.zip";
    r.destinationPath = folder + "/GameAssetsMac.zip";
    r.reportProgress = true;
    r.delegate = this;
    r.tag = -1;  // no request record
    m_panel.label = host + " port " + port;
    m_panel.message = "Connecting...";
    m_panel.received = 0;
    m_panel.expected = -1;
    m_request = HttpClient_Start(std::move(r));
    Enter(kDownloading);
}

void RunnerDriver::DownloadFailed(const std::string& description) {
    dbg_csol.Output("Download Error : %s\n", description.c_str());
    m_panel.message = description;
    m_request = 0;
    Enter(kDownloadFailed);
}

void RunnerDriver::RequestDidReceiveBytes(uint64_t handle, int32_t, int64_t bytes, int64_t expectedLength) {
    if (handle != m_request) return;
    m_panel.received += bytes;
    m_panel.expected = expectedLength;
}

void RunnerDriver::RequestFinished(const HttpClientReply& reply) {
    if (reply.handle != m_request) return;
    // Only a 2xx reply is a package; an error page is not unpacked.
    if (reply.status < 200 || reply.status > 299) {
        DownloadFailed("HTTP status " + std::to_string(reply.status));
        return;
    }
    m_request = 0;
    Enter(kDownloaded);
}

void RunnerDriver::RequestFailed(const HttpClientReply& reply) {
    if (reply.handle != m_request) return;
    DownloadFailed(reply.errorDescription);
}

void RunnerDriver::RestartDownload() {
    if (m_request) HttpClient_Cancel(m_request);
    m_request = 0;
    Enter(kDownloadSetup);
}

void RunnerDriver::Unpack() {
    const std::string folder = std::string(GetSavePrePend()) + "game";
    const std::string file = g_pGameName ? std::string(g_pGameName) : folder + "/GameAssetsMac.zip";
    const std::string assets = folder + "/assets";
    SaveArea_MakeFolders(assets);
    // The data file an earlier package left is not this package's.
    std::remove((assets + "/game.ios").c_str());
    dbg_csol.Output("game name - %s\n", file.c_str());
    dbg_csol.Output("game dir name - %s\n", folder.c_str());
    dbg_csol.Output("assets dir name - %s\n", assets.c_str());
    // A package named with -game is what the user asked for: one that will
    // not unpack, or holds no game, ends the run with the reason (exit 1), as
    // a data file that cannot be run does. Only a downloaded one is fetched again.
    if (Package_ExpandZip(folder, file) <= 0) {
        if (m_packageNamed) return RefusePackage(file, "it will not unpack as a zip archive");
        m_panel.message = "Error on Expand, will retry...";
        Enter(kDownloadFailed);
        return;
    }
    const std::string game = assets + "/game.ios";
    if (!FileExists(game)) {
        if (m_packageNamed) return RefusePackage(file, "it holds no assets/game.ios");
        m_panel.message = "Not an iOS package, will retry...";
        Enter(kDownloadFailed);
        return;
    }
    SetRequested(game);
    SetGameName(game);
    if (FileExists(assets + "/splash.png")) m_splashFile = assets + "/splash.png";
    m_panel.visible = false;
    Enter(kStartup);
}

void RunnerDriver::RefusePackage(const std::string& file, const char* reason) {
    g_PackageBuild = false;
    ShowMessage(("The game package " + file + " cannot be run: " + reason).c_str());
    Enter(kEnded);
}

void RunnerDriver::RunningStep() {
    const bool step = m_singleStep;
    const bool paused = Run_Paused;
    if (step) Run_Paused = false;
    const bool present = g_pGLView && g_pGLView->bContextCreated;
    if (present) g_pGLView->beginRender(false);
    if (g_pGLView) g_pGLView->updateEvents();
    Mac_Process();
    // Every running frame is shown until the back end says which frames drew.
    // A window held hidden (no splash) appears just before the first frame's
    // picture is presented, or here when it has nothing to present it with.
    if (present) g_pGLView->endRender({}, true, true);
    if (Window_ShowingHeld()) Window_HoldShowing(false);
    ++m_frames;
    if (m_frames == 1) {
        StartupStamp(StartupPhase::FirstFrame);
        StartupStamps_Write();
    }
    if (m_maxFrames > 0 && m_frames >= m_maxFrames) Run_Running = false;
    if (!Run_Running) Enter(kEnding);
    if (step) {
        m_singleStep = false;
        Run_Paused = paused;
    }
}

void RunnerDriver::PerformGameStep() {
    if (m_state == kEnded) return;
    // While the message window holds the game, a tick is one of its steps.
    if (g_windowMessage.bIsInMessageMode) {
        performMessageStep();
        FinishEnding();
        return;
    }
    switch (m_state) {
        case kDownloadSetup:
            DownloadSetup();
            break;
        case kDownloaded:
            m_panel.message = "Downloaded: Expanding...";
            Enter(kUnpacking);
            break;
        case kUnpacking:
            Unpack();
            break;
        case kDownloadFailed:
            // The next attempt waits, longer after each failure.
            if (Timing_Time() - m_stateEntered >= m_retryDelay) {
                m_retryDelay = std::min(m_retryDelay * 2, kLastRetryDelay);
                Enter(kDownloadSetup);
            }
            break;
        case kStartup:
            m_retryDelay = kFirstRetryDelay;
            Window_HoldShowing(HasWindow() && !HasSplashPicture());
            Mac_Startup();
            m_startedUp = true;
            if (g_GameLoadFailed) {
                // The data file was refused (and said why): no splash for a game that cannot run.
                Enter(kEnding);
                break;
            }
            if (HasWindow() && (g_InitialScreenFlags & 1)) {
                DesktopWindow_SetFullScreen(true);
                wind_fullscreen = true;
            }
            Enter(kSplashDelay);
            break;
        case kSplashDelay:
            if (BeenInStateFor(0.2)) {
                // Without a splash picture nothing is shown before the game's
                // first frame: the window appears with it (RunningStep).
                if (HasSplashPicture()) {
                    PresentView(true);
                    DesktopWindow_Show();
                }
                Enter(kSplash);
            }
            break;
        case kSplash:
            if (HasSplashPicture()) PresentView(true);
            if (BeenInStateFor(0.2)) Enter(kSplashHold);
            break;
        case kSplashHold:
            if (BeenInStateFor(3.0)) {
                if (HasSplashPicture()) PresentView(false);
                Enter(kSecondPhase);
            } else {
                PresentView(true);
            }
            break;
        case kSecondPhase:
            Enter(kRunning);
            if (g_pGLView && g_pGLView->bContextCreated && !Window_ShowingHeld()) {
                g_pGLView->beginRender(false);
                g_pGLView->clearToBlack();
                g_pGLView->endRender({}, false, true);
            }
            BeginToEnd();
            m_gameStarted = Run_Running;
            if (!Run_Running) Enter(kEnding);
            break;
        case kRunning:
            RunningStep();
            break;
        default:
            break;
    }
    FinishEnding();
}

void RunnerDriver::FinishEnding() {
    if (m_state != kEnding) return;
    Run_Running = false;
    // Nothing to shut down before start-up ran (a download was cancelled).
    if (m_startedUp) {
        Mac_End();
        ++m_endCalls;
    }
    Enter(kEnded);
}

bool RunnerDriver::TimerFunc() {
    if (!m_minimised) PerformGameStep();
    // Before the game runs, nothing else draws the window: the download
    // panels are shown by themselves.
    if (!m_minimised) ShowDownloadPanels();
    if (m_state == kEnded) m_terminate = true;
    return m_terminate;
}

void RunnerDriver::ApplicationShouldTerminate() {
    if (m_state != kEnding && m_state != kEnded) m_state = kEnding;
    // The shut-down runs here and now, minimised or not.
    if (m_state == kEnding) PerformGameStep();
    m_terminate = true;
}

void RunnerDriver::WindowWillClose() {
    if (m_state != kEnding && m_state != kEnded) m_state = kEnding;
}

void RunnerDriver::DebugWindowRun() { Run_Paused = false; }
// The message window holds the pause while it is open: pausing or stepping
// would let the game run on under it when the window lets go.
void RunnerDriver::DebugWindowPause() {
    if (!g_windowMessage.bIsInMessageMode) Run_Paused = true;
}
void RunnerDriver::DebugWindowSingleStep() {
    if (g_windowMessage.bIsInMessageMode) return;
    Run_Paused = true;
    m_singleStep = true;
}
void RunnerDriver::DebugWindowSingleStop() {
    if (m_state != kEnding && m_state != kEnded) Enter(kEnding);
}

bool RunnerDriver::PumpMessageEvents() {
    if (const int signal = CloseSignals_Pending()) {
        dbg_csol.Output("Signal %d: ending the game\n", signal);
        CloseSignals_Clear();
        WindowWillClose();
        return false;
    }
    for (DesktopEvent e = DesktopWindow_PollEvent(); e != DesktopEvent::None; e = DesktopWindow_PollEvent()) {
        // The game is inside a call: it cannot shut down here, so a request
        // to end closes the window's loop and the next tick ends the game.
        if (e == DesktopEvent::Quit || e == DesktopEvent::Close) {
            WindowWillClose();
            return false;
        }
        HandleWindowEvent(e);
    }
    return m_state != kEnding && m_state != kEnded;
}

void RunnerDriver::PumpEvents() {
    for (DesktopEvent e = DesktopWindow_PollEvent(); e != DesktopEvent::None; e = DesktopWindow_PollEvent()) {
        HandleWindowEvent(e);
        if (m_terminate) return;
    }
}

void RunnerDriver::HandleWindowEvent(DesktopEvent e) {
    switch (e) {
        case DesktopEvent::Quit:
            ApplicationShouldTerminate();
            break;
        case DesktopEvent::Close:
            WindowWillClose();
            break;
        case DesktopEvent::Minimised:
            m_minimised = true;
            break;
        case DesktopEvent::Restored:
            m_minimised = false;
            break;
        case DesktopEvent::FocusLost:
            g_OSPauseEventRaised = true;
            break;
        case DesktopEvent::FocusGained:
            g_OSPauseEventRaised = false;
            break;
        case DesktopEvent::Moved: {
            const float refresh = GetCurrentDisplayFrequency();
            if (refresh > 0) g_DisplayRefresh = refresh;
            break;
        }
        case DesktopEvent::None:
            break;
    }
}

int RunnerDriver::Run() {
    if (!m_launched) ApplicationDidFinishLaunching();
    while (!m_terminate) {
        if (const int signal = CloseSignals_Pending()) {
            CloseSignals_Clear();
            dbg_csol.Output("Signal %d: ending the game\n", signal);
            ApplicationShouldTerminate();
            break;
        }
        PumpEvents();
        if (m_terminate) break;
        HttpClient_DispatchCompletions();
        if (TimerFunc()) break;
        // Waiting states (download, splash, a minimised window) have no frame
        // to start: the loop rests instead of spinning; a running frame paces itself.
        if (m_minimised || (m_state != kRunning && m_state != kStartup && m_state != kSecondPhase))
            Timing_Sleep(1000, false);
    }
    if (m_request) HttpClient_Cancel(m_request);
    m_request = 0;
    DesktopWindow_Destroy();
    return m_gameStarted ? 0 : 1;
}

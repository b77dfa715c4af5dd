// The start-up state machine, run from a loop instead of a run-loop timer.
#include "runtime/driver/Runner.h"
#include "runtime/driver/ModuleTable.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/Timing.h"
#include "runtime/platform/Platform.h"
#include "runtime/run/loop/MainLoop.h"
#include "runtime/run/rooms/RoomChange.h"
#include "runtime/run/startup/Binding.h"
#include "runtime/run/startup/CommandLine.h"
#include "runtime/run/startup/Modules.h"
#include "runtime/run/startup/Startup.h"

void Platform_BuildCommandLine() {
    if (!g_pCommandLine) {
        std::string line;
        for (int i = 1; i < g_argc; ++i) {
            line += g_argv[i];
            line += ' ';
        }
        g_pCommandLine = static_cast<char*>(MemoryManager::Alloc(line.size() + 1, __FILE__, __LINE__, false));
        std::memcpy(g_pCommandLine, line.c_str(), line.size() + 1);
    }
    if (const char* params = std::getenv("KESTOVA_INITIAL_LAUNCH_PARAMETERS")) {
        const std::string value(params, strnlen(params, 4096));
        dbg_csol.Output("Found environment launch params:%s\n", value.c_str());
        const std::string extra = FilterLaunchParameters(value.c_str());
        std::string line = g_pCommandLine;
        line += ' ';
        line += extra;
        MemoryManager::Free(g_pCommandLine);
        g_pCommandLine = static_cast<char*>(MemoryManager::Alloc(line.size() + 1, __FILE__, __LINE__, false));
        std::memcpy(g_pCommandLine, line.c_str(), line.size() + 1);
        unsetenv("KESTOVA_INITIAL_LAUNCH_PARAMETERS");
    }
}

void Mac_Startup() {
    dbg_csol.Output(
        "**************************************\n* Kestova Linux runner V0.1          "
        "*\n**************************************\n");
    MemoryManager::Init();
    Platform_BuildCommandLine();
    dbg_csol.Output("Processing command line %s\n", g_pCommandLine);
    ProcessCommandLine(g_pCommandLine);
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
}

RunnerDriver::RunnerDriver(InitLLVMFn initLLVM, int64_t maxFrames) : m_maxFrames(maxFrames) {
    ModuleTable_Install();
    Binding_SetCompiledApplication(initLLVM);
}

void RunnerDriver::Enter(int state) {
    m_state = state;
    m_stateEntered = Timing_Time();
}

bool RunnerDriver::BeenInStateFor(double seconds) const {
    // No window, no splash: headless and test runs pass every wait at once.
    if (g_RunTest || g_fHeadless || g_fDisableWindow) return true;
    return static_cast<double>(Timing_Time() - m_stateEntered) >= seconds * 1000000.0;
}

void RunnerDriver::PerformGameStep() {
    switch (m_state) {
        case kStartup:
            Mac_Startup();
            Enter(g_GameLoadFailed ? kEnding : kSplashDelay);
            break;
        case kSplashDelay:
            if (BeenInStateFor(0.2)) Enter(kSplash);
            break;
        case kSplash:
            if (BeenInStateFor(0.2)) Enter(kSplashHold);
            break;
        case kSplashHold:
            if (BeenInStateFor(3.0)) Enter(kSecondPhase);
            break;
        case kSecondPhase:
            Enter(kRunning);
            BeginToEnd();
            m_gameStarted = Run_Running;
            if (!Run_Running) Enter(kEnding);
            break;
        case kRunning:
            Mac_Process();
            ++m_frames;
            if (m_maxFrames > 0 && m_frames >= m_maxFrames) Run_Running = false;
            if (!Run_Running) Enter(kEnding);
            break;
        default:
            break;
    }
    if (m_state == kEnding) {
        Run_Running = false;
        Mac_End();
        Enter(kEnded);
    }
}

int RunnerDriver::Run() {
    while (m_state != kEnded) PerformGameStep();
    return m_gameStarted ? 0 : 1;
}

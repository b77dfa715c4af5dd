// The programs' shared entry.
#include "runtime/driver/RunnerMain.h"

#include "runtime/run/startup/DebuggerLinkHost.h"

#include <charconv>
#include <cstdio>

#include "runtime/core/gc/GameEndCollection.h"
#include "runtime/core/gc/ScriptStackMark.h"
#include "runtime/core/support/StartupStamps.h"
#include "runtime/driver/CloseSignals.h"
#include "runtime/driver/FatalSignals.h"
#include "runtime/driver/Runner.h"
#include "runtime/graphics/opengl/HeadlessContext.h"
#include "runtime/platform/LaunchVariables.h"
#include "runtime/platform/Platform.h"
#include "runtime/platform/ProcessHeap.h"
#include "runtime/platform/ProgramText.h"
#include "runtime/platform/http/HttpClient.h"

namespace {

constexpr char kFramesOption[] = "-frames";

// The program's name for messages: the last component of its path.
std::string ProgramName(const std::vector<std::string>& args) {
    if (args.empty() || args[0].empty()) return "kestova";
    const size_t slash = args[0].rfind('/');
    return slash == std::string::npos ? args[0] : args[0].substr(slash + 1);
}

// What Runner_Main was given, for its body below the script stack's mark.
struct MainArguments {
    int argc;
    char** argv;
    InitLLVMFn initLLVM;
};

int RunnerMainBody(void* context);

}  // namespace

bool RunnerOptions_Parse(const std::vector<std::string>& args, RunnerOptions* options, std::string* error) {
    RunnerOptions parsed;
    for (size_t i = 1; i < args.size(); ++i) {
        if (args[i] != kFramesOption) continue;
        if (i + 1 >= args.size()) {
            if (error) *error = "-frames needs a number of frames (a whole number of at least 1)";
            return false;
        }
        const std::string& value = args[++i];
        int64_t frames = 0;
        const char* end = value.data() + value.size();
        const auto [stop, failure] = std::from_chars(value.data(), end, frames);
        if (value.empty() || failure != std::errc() || stop != end || frames < 1) {
            if (error) *error = "-frames needs a whole number of at least 1, not \"" + value + "\"";
            return false;
        }
        parsed.frames = frames;
    }
    if (options) *options = parsed;
    return true;
}

int Runner_Main(int argc, char** argv, InitLLVMFn initLLVM) {
    StartupStamp(StartupPhase::Main);
    // Before any thread exists: both change process-wide state others read.
    LaunchVariables_Take();
    // Allocates nothing, so the heap's set-up below still finds it as the
    // static initialisers left it.
    ProgramText_PrepareForStart();
    ProcessHeap_PrepareForStart();
    // Everything that may run scripts runs below this frame, so a collector
    // step inside a script's call scans the stack up to here only, not the
    // start-up's frames and the environment above it.
    MainArguments arguments{argc, argv, initLLVM};
    return GC_RunBelowStackMark(&RunnerMainBody, &arguments);
}

namespace {

int RunnerMainBody(void* context) {
    const MainArguments& given = *static_cast<const MainArguments*>(context);
    const int argc = given.argc;
    char** const argv = given.argv;
    const InitLLVMFn initLLVM = given.initLLVM;
    Platform_StoreArguments(argc, argv);
    const std::vector<std::string> args(argv, argv + (argc > 0 ? argc : 0));
    RunnerOptions options;
    std::string error;
    if (!RunnerOptions_Parse(args, &options, &error)) {
        std::fprintf(stderr, "%s: %s\n", ProgramName(args).c_str(), error.c_str());
        return kExitBadCommandLine;
    }
    CloseSignals_Install();
    // A fault leaves the game's crash report before it ends the program.
    FatalSignals_Install();
    // Ctrl-C also ends the wait for a debugger that never comes.
    DebuggerLink_SetWaitAbort([] { return CloseSignals_Pending() != 0; });
    // The process ends with the game: its end frees what the game held, also
    // in a headless run.
    GC_SetCollectAtHeadlessGameEnd(true);
    int status = 0;
    {
        RunnerDriver driver(initLLVM, options.frames);
        status = driver.Run();
    }
    // Requests still on their way end with the program.
    HttpClient_Shutdown();
    // So do the threads the start set going (the driver may still be loading
    // when a refused data file ends the run): none may run on while the
    // statics they allocate through are torn down after main returns.
    HeadlessGLContext::FinishPreparedDisplay();
    return status;
}

}  // namespace

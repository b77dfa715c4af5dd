// libFuzzer entry for Tovarin's stored-file readers. Tovarin starts once,
// headless and in this process, in a save area of its own (a fresh folder
// as $XDG_DATA_HOME, so no input touches the user's files); every input is
// then read by the running application.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/core/TovarinApp.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/values/ZVRValue.h"
#include "runtime/driver/Runner.h"
#include "runtime/platform/Platform.h"
#include "runtime/platform/services/UserDefaults.h"
#include "tools/fuzz/appfiles/FuzzAppFiles.h"

// The application is started once and runs until the process ends, never
// torn down, so what it holds at exit is not a leak; what the readers make
// goes into the runtime's own tables, which the fuzzed calls must empty.
extern "C" const char* __asan_default_options();
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

constexpr int kStartFrames = 2;  // the start room has handed over to the login room
// Each input leaves garbage (the arrays it replaced) and destroyed instances
// that go only as frames run: a full collection every so many inputs, and a
// frame now and then, keep memory level without pacing every input to the
// frame rate.
constexpr int kInputsPerCollection = 64;
constexpr int kInputsPerFrame = 256;

RunnerDriver* g_driver = nullptr;

void RunFrame() {
    const int64_t until = g_driver->Frames() + 1;
    for (int guard = 0; guard < 100000 && g_driver->Frames() < until; ++guard)
        if (g_driver->TimerFunc()) __builtin_trap();  // the application ended
}

void Collect() {
    static int id = -1;
    if (id < 0 && !Code_Function_Find("gc_collect", &id)) __builtin_trap();
    ZVRValue ignored;
    ZVKTL_CallLegacyFunction(nullptr, nullptr, ignored, 0, id, nullptr);
}

void StartTovarin() {
    char folder[] = "/tmp/tovarin-fuzz-XXXXXX";
    if (!mkdtemp(folder)) __builtin_trap();
    setenv("XDG_DATA_HOME", folder, 1);
    Platform_ResetPrePends();
    const std::string saveArea = Platform_SaveAreaPath();
    std::filesystem::create_directories(saveArea);
    // Requests go to a port nothing listens on.
    std::ofstream(saveArea + "UserDefaults.ini") << "service_address=http://127.0.0.1:9\n";
    UserDefaults_Reset();
    g_fInhibitDefaultOutput = true;
    static char arg0[] = "tovarin", game[] = TOVARIN_BUNDLE_GAME;
    static char* argv[] = {arg0, const_cast<char*>("-game"), game, const_cast<char*>("-headless"), nullptr};
    Platform_StoreArguments(4, argv);
    g_driver = new RunnerDriver(Tovarin_InitLLVM);
    g_driver->ApplicationDidFinishLaunching();
    for (int guard = 0; guard < 100000 && g_driver->Frames() < kStartFrames; ++guard)
        if (g_driver->TimerFunc()) break;
    if (g_driver->State() != RunnerDriver::kRunning) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    StartTovarin();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzAppFilesOnce(data, size);
    static int inputs = 0;
    ++inputs;
    if (inputs % kInputsPerCollection == 0) Collect();
    if (inputs % kInputsPerFrame == 0) RunFrame();
    return 0;
}

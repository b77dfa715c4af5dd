// libFuzzer entry for the saved-game loader: a small two-room game, packed and
// started once, receives every input as a saved game.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "runtime/core/code/CodeSources.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/gc/GarbageCollector.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/support/MainThread.h"
#include "runtime/core/support/ProcessFlags.h"
#include "runtime/driver/ModuleTable.h"
#include "runtime/platform/input/InputState.h"
#include "runtime/run/loop/MainLoop.h"
#include "runtime/run/rooms/RoomChange.h"
#include "runtime/run/startup/GameData.h"
#include "runtime/run/startup/Startup.h"
#include "runtime/world/Object.h"
#include "runtime/world/RoomList.h"
#include "tools/fuzz/savegame/FuzzSaveGame.h"
#include "tools/packer/Packer.h"

namespace {

// Two rooms of instances of one object; no code, so no event does anything.
constexpr const char* kGame = R"({"code": [], "objects": [{"name": "ob_a"}],
    "rooms": [{"name": "rm_0", "instances": [{"object": "ob_a", "x": 10}, {"object": "ob_a", "x": 20}]},
              {"name": "rm_1", "instances": [{"object": "ob_a", "x": 30}]}]})";

SLLVMVars g_vars{};
std::vector<uint8_t> g_file;

void NoCode(SLLVMVars* vars) { *vars = SLLVMVars{}; }

// The game ends with the fuzzer, as a runner ends it, so that the check at
// exit sees only what the inputs lost.
void EndGame() {
    Run_EndGame();
    EndOfGame();
    Quit();
    FINALIZE_Run_Global();
}

bool StartGame() {
    ModuleTable_Install();
    SetMainThread();
    g_fInhibitDefaultOutput = true;
    g_fNoErrorWindow = true;
    Code_Variable_Init(0, 4, 0);
    NoCode(&g_vars);
    g_pLLVMVars = &g_vars;
    IO_Init();
    Object_Init();
    Room_Init();
    g_file = packer::PackGameData(kGame);
    FINALIZE_Code_Function();
    if (!GetResolution(g_file.data(), uint32_t(g_file.size()))) return false;
    if (!LoadGameData(g_file.data(), uint32_t(g_file.size()))) return false;
    Run_Start();
    std::atexit(EndGame);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool started = StartGame();
    if (!started) __builtin_trap();
    FuzzSaveGameOnce(data, size);
    // The instances of a refused or replaced state were handed to the
    // collector, as in a running game: a full collection frees them.
    DoFullGC();
    return 0;
}

// One run of the game data reader over arbitrary bytes.
#include "tools/fuzz/gamedata/FuzzGameData.h"

#include <cstring>
#include <vector>

#include "runtime/core/code/Exception.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/gc/GarbageCollector.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/MainThread.h"
#include "runtime/driver/ModuleTable.h"
#include "runtime/graphics/Texture.h"
#include "runtime/run/startup/GameData.h"
#include "runtime/run/startup/Language.h"
#include "runtime/run/startup/Modules.h"
#include "runtime/run/startup/Options.h"
#include "runtime/world/RoomList.h"

namespace {

// The runtime errors a room record with legacy backgrounds or tiles is
// refused with: the program reports them through its error reporter and
// stops, as it does for a script's error. Any other error that leaves the
// load is a fault the target reports.
bool RefusedRoomRecord(const ZVKTLException& e) {
    for (const char* refusal : {"Background found", "Room tiles found\n"})
        if (std::strcmp(e.what(), refusal) == 0) return true;
    return false;
}

}  // namespace

bool FuzzGameDataOnce(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        g_fInhibitDefaultOutput = true;
        // Collectable objects take their slots on the main thread only; made
        // elsewhere they would live outside the collector's reach.
        SetMainThread();
        // The chunks of modules above the run layer are reached through the table.
        ModuleTable_Install();
        return true;
    }();
    (void)quiet;
    // The loaders rewrite the file in place, so they get their own copy.
    std::vector<uint8_t> file(data, data + size);
    if (file.size() > 0xFFFFFFF0u) return false;
    const uint32_t length = static_cast<uint32_t>(file.size());
    bool ok = GetResolution(file.empty() ? nullptr : file.data(), length);
    try {
        if (ok) ok = LoadGameData(file.empty() ? nullptr : file.data(), length);
    } catch (const ZVKTLException& e) {
        if (!RefusedRoomRecord(e)) throw;
        ok = false;
    }
    // The rooms' layer names point into this copy: they go before it does
    // (freed by the next load instead, they would be taken for the runtime's own).
    Room_Init();
    // The sequences and curves the file brought go as at the game's end: out
    // of their tables, then the collector (which the load turned on) frees them.
    Modules_Call(module::kSequenceMain, &KestovaModule::quit);
    Modules_Call(module::kAnimCurves, &KestovaModule::quit);
    DoFullGC();
    GameData_Reset();
    // The header pass registers every built-in; the next run registers them afresh.
    FINALIZE_Code_Function();
    CLangMan::Clear();
    Option_Quit();
    FINALIZE_Graphics_Texture();
    return ok;
}

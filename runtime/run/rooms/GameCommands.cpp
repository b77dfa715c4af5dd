// Ending and restarting the game, and saving a screenshot.
#include "runtime/run/rooms/GameCommands.h"

#include "runtime/core/code/Code.h"
#include "runtime/core/interpreter/VM.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/RValue.h"
#include "runtime/data/GameHeader.h"
#include "runtime/debug/DebugTags.h"
#include "runtime/graphics/ColourConversions.h"
#include "runtime/run/startup/GameData.h"
#include "runtime/world/RoomChangeCode.h"

bool g_InEndGame = false;

namespace {

GameCommandHooks s_hooks;

}  // namespace

void GameCommands_SetHooks(const GameCommandHooks& hooks) { s_hooks = hooks; }

void Command_EndGame() {
    if (g_DebuggerRestartingGame) return;
    g_InEndGame = true;
    // The length drops to -1 before the scripts run out, so that one that
    // ends the game again runs none of them twice.
    const int count = g_numGameEndScripts;
    const int32_t* scripts = g_pGameEndScripts;
    g_numGameEndScripts = -1;
    try {
        for (int k = 0; k < count && scripts; ++k) {
            CCode* code = new CCode(scripts[k], false);
            RValue result{};
            result.kind = KIND_UNDEFINED;
            try {
                Code_Execute(reinterpret_cast<CInstance*>(g_pGlobal), reinterpret_cast<CInstance*>(g_pGlobal), code,
                             &result, 0);
            } catch (...) {
                FREE_RValue(&result);
                delete code;
                throw;
            }
            FREE_RValue(&result);
            delete code;
        }
    } catch (...) {
        g_InEndGame = false;
        New_Room = kRoomChangeEndGame;
        throw;
    }
    g_InEndGame = false;
    New_Room = kRoomChangeEndGame;
}

void Command_RestartGame() {
    New_Room = kRoomChangeRestartGame;
    if (g_DebugBuild) return;
    if (s_hooks.addDebugTag)
        s_hooks.addDebugTag(eTagGameFlow, "Game restarted");
    else
        Debug_AddTag(eTagGameFlow, "Game restarted");
}

void Command_ScreenShot(const char* fileName) {
    if (!fileName || !*fileName) {
        ZVError("Trying to save screen to empty image file name.");
        return;
    }
    if (!s_hooks.grabScreenRect || !s_hooks.regionWidth || !s_hooks.regionHeight) return;
    int w = 0, h = 0, format = 0;
    uint8_t* pixels = s_hooks.grabScreenRect(0, 0, s_hooks.regionWidth(), s_hooks.regionHeight(), kSurfaceFormatRGBA8,
                                             &w, &h, &format);
    if (!pixels) return;
    if (format == kSurfaceFormatRGBA8) {
        WritePNG32(fileName, pixels, w, h, -1);
    } else {
        const char* name = s_hooks.surfaceFormatName ? s_hooks.surfaceFormatName(format) : nullptr;
        if (s_hooks.freePixels) s_hooks.freePixels(pixels);
        ZVError("Command_ScreenShot() trying to save screen from surface with unsupported format %s",
                name ? name : "unknown");
        return;
    }
    if (s_hooks.freePixels) s_hooks.freePixels(pixels);
}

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
#include "runtime/graphics/ScreenGrab.h"
#include "runtime/graphics/Surfaces.h"
#include "runtime/graphics/WindowState.h"
#include "runtime/run/startup/GameData.h"
#include "runtime/world/RoomChangeCode.h"

// Requests the end or restart of the game and saves the screen as a PNG. Ending and restarting
// only leave a code in New_Room; the frame loop acts on it later in DoAStep_CheckRoomChange, so
// the caller carries on after the call. Ending first runs the game-end scripts, with g_InEndGame
// raised meanwhile. Hooks can replace the screen grab, its size, the format names and the debug
// tag.
bool g_InEndGame = false;

namespace {

GameCommandHooks s_hooks;

// The graphics module's own read-back, used where no hook replaces it.
uint8_t* GrabRegion(int x, int y, int w, int h, int format, int* outW, int* outH, int* outFormat) {
    *outFormat = format;
    // The wanted format goes in through outFormat and the caller reads the result from it, so it
    // must be set before this call.
    uint8_t* pixels = Graphics::GrabScreenRect(w, h, x, y, w, h, outFormat);
    *outW = w;
    *outH = h;
    return pixels;
}
void FreeGrabbed(uint8_t* pixels) { delete[] pixels; }

}  // namespace

// Replaces the whole set: a hook left null here is not kept from an earlier call.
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
        // A nested call reads a count of -1, skips the loop and only sets the room change code.
        for (int k = 0; k < count && scripts; ++k) {
            CCode* code = new CCode(scripts[k], false);
            RValue result{};
            result.kind = KIND_UNDEFINED;
            try {
                Code_Execute(reinterpret_cast<CInstance*>(g_pGlobal), reinterpret_cast<CInstance*>(g_pGlobal), code,
                             &result, 0);
            } catch (...) {
                // Both belong to this pass, so they are freed before the exception leaves; the
                // remaining scripts do not run.
                FREE_RValue(&result);
                delete code;
                throw;
            }
            FREE_RValue(&result);
            delete code;
        }
    } catch (...) {
        g_InEndGame = false;
        // A script that throws still leaves the game's end pending.
        New_Room = kRoomChangeEndGame;
        throw;
    }
    g_InEndGame = false;
    // Set after the scripts, so it overrides a room change they asked for, such as a restart.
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
    // The window and surface modules answer unless a hook stands in for them.
    const bool hooked = s_hooks.grabScreenRect != nullptr;
    const int regionW = s_hooks.regionWidth ? s_hooks.regionWidth() : GR_Window_Get_Region_Width();
    const int regionH = s_hooks.regionHeight ? s_hooks.regionHeight() : GR_Window_Get_Region_Height();
    auto* grab = hooked ? s_hooks.grabScreenRect : GrabRegion;
    // Chosen by the same test as the grab, so a hook's pixels never reach the delete[] in
    // FreeGrabbed.
    auto* release = hooked ? s_hooks.freePixels : FreeGrabbed;
    int w = 0, h = 0, format = 0;
    uint8_t* pixels = grab(0, 0, regionW, regionH, kSurfaceFormatRGBA8, &w, &h, &format);
    if (!pixels) return;
    if (format == kSurfaceFormatRGBA8) {
        WritePNG32(fileName, pixels, w, h, -1);
    } else {
        const char* name = s_hooks.surfaceFormatName ? s_hooks.surfaceFormatName(format) : GetSurfaceFormatName(format);
        if (release) release(pixels);
        ZVError("Command_ScreenShot() trying to save screen from surface with unsupported format %s",
                name ? name : "unknown");
        return;
    }
    if (release) release(pixels);
}

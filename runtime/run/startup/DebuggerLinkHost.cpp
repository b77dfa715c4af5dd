#include "runtime/run/startup/DebuggerLinkHost.h"

#include "runtime/debug/link/DbgLinkHost.h"
#include "runtime/platform/Platform.h"
#include "runtime/run/loop/GameState.h"
#include "runtime/run/loop/MainLoop.h"
#include "runtime/run/rooms/GameCommands.h"

namespace {

int FrameRate() { return Fps; }
float RoomSpeed() { return g_curRoomFPS; }

}  // namespace

void DebuggerLink_Link() {
    DbgLinkHost host;
    host.paused = &Run_Paused;
    host.exit = &Run_Exit;
    host.roomSpeedSync = &g_bRoomSpeedSync;
    host.fps = FrameRate;
    host.roomSpeed = RoomSpeed;
    host.processMessages = ProcessMessages;
    host.restartGame = Command_RestartGame;
    DbgLink_SetHost(host);
}

// Room commands of script code.
#include "runtime/world/RoomCommands.h"

#include "runtime/core/support/Console.h"
#include "runtime/core/support/Error.h"
#include "runtime/world/Room.h"
#include "runtime/world/RoomChangeCode.h"
#include "runtime/world/RoomList.h"

// The commands below only record a request here and return; the running room stays until the frame
// loop acts on it. A later request replaces an earlier one, but Command_GotoRoom refuses to
// overwrite a pending end of the game.
int New_Room = kRoomChangeNone;
bool g_RoomEndsWithGame = false;

namespace {

void (*s_resetTransition)() = nullptr;

}  // namespace

void RoomCommands_SetTransitionReset(void (*reset)()) { s_resetTransition = reset; }

void Command_GotoRoom(int room, int) {
    if (New_Room == kRoomChangeEndGame || New_Room == kRoomChangeEndGameByError) {
        rel_csol.Output("Unable to change room when exiting the game\n");
        return;
    }
    New_Room = room;
    if (s_resetTransition) s_resetTransition();
    // Also catches the -1 that Room_Next and Room_Previous return when the running room is not in
    // the order, so that case ends as -400.
    if (!Room_Exists(room)) {
        ZVError("Unexisting room number: %d", room);
        New_Room = kRoomChangeEndGameByError;
    }
}

void Command_PreviousRoom(int transitionKind) {
    // An empty room order has no first room: every move is past its end.
    const int first = Room_First();
    // With the order 3, 5, 7, a move back from 5 requests 3, while one from 3 stops here.
    if (first < 0 || Current_Room == first) {
        ZVError("Moving to previous room before the first room.");
        New_Room = kRoomChangeEndGameByError;
        return;
    }
    Command_GotoRoom(Room_Previous(Current_Room), transitionKind);
}

void Command_NextRoom(int transitionKind) {
    const int last = Room_Last();
    if (last < 0 || Current_Room == last) {
        ZVError("Moving to next room after the last room.");
        New_Room = kRoomChangeEndGameByError;
        return;
    }
    Command_GotoRoom(Room_Next(Current_Room), transitionKind);
}

void Command_CurrentRoom(int transitionKind) { Command_GotoRoom(Current_Room, transitionKind); }

// Room commands of script code.
#include "runtime/world/RoomCommands.h"

#include "runtime/core/support/Console.h"
#include "runtime/core/support/Error.h"
#include "runtime/world/RoomChangeCode.h"
#include "runtime/world/RoomList.h"

int New_Room = kRoomChangeNone;

void Command_GotoRoom(int room, int) {
    if (New_Room == kRoomChangeEndGame || New_Room == kRoomChangeEndGameByError) {
        rel_csol.Output("Unable to change room when exiting the game\n");
        return;
    }
    if (!Room_Exists(room)) {
        ZVError("Unexisting room number: %d", room);
        New_Room = kRoomChangeEndGameByError;
        return;
    }
    New_Room = room;
}

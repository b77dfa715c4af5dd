// Room commands of script code.
#include "runtime/world/RoomCommands.h"

#include "runtime/core/support/Error.h"
#include "runtime/core/support/Console.h"
#include "runtime/run/loop/MainLoop.h"
#include "runtime/world/RoomList.h"

void Command_GotoRoom(int room, int) {
    if (New_Room == -100 || New_Room == -400) {
        rel_csol.Output("Unable to change room when exiting the game\n");
        return;
    }
    if (!Room_Exists(room)) {
        ZVError("Unexisting room number: %d", room);
        New_Room = -400;
        return;
    }
    New_Room = room;
}

// Room commands of script code: requesting a change of room, carried out by
// the frame loop at the end of the step through New_Room.
#pragma once

// Requests a change to the room; a room that does not exist reports
// "Unexisting room number: " and ends the game (-400); nothing is requested
// while the game is ending (-100 or -400 pending).
void Command_GotoRoom(int room, int transitionKind);

// Room commands of script code: requesting a change of room, carried out by
// the frame loop at the end of the step through New_Room.
#pragma once

// Requests a change to the room; a room that does not exist reports
// "Unexisting room number: " and ends the game (-400); nothing is requested
// while the game is ending (-100 or -400 pending).
void Command_GotoRoom(int room, int transitionKind);
// The rooms before and after the running room in room order, and the running
// room again; past either end of the order the game ends (-400).
void Command_PreviousRoom(int transitionKind);
void Command_NextRoom(int transitionKind);
void Command_CurrentRoom(int transitionKind);

// Every room command clears the kind of transition of the next room change,
// which the run layer keeps; it installs the clearing here.
void RoomCommands_SetTransitionReset(void (*reset)());

// The rooms' side of a room change: entering a room (its running copy, the
// creation events in creation order), leaving it, and starting and ending the game.
#pragma once

// Builds the running copy of room `index` and runs, per instance in creation
// order, PreCreate, the pre-creation code, Create and the creation code; then
// the room's creation code and the Game Start (on game start) and Room Start events.
void StartRoom(int index, bool gameStart);
// Runs Room End (and Game End when the game ends) and frees the running room.
void EndRoom(bool gameEnd);
// Enters the first room of the room order.
void StartGame(bool restart);
void EndGame();
// Applies the pending activation and object changes of this step.
void UpdateActiveLists();
// Hands these to the frame loop's room-change hooks.
void RoomStart_InstallHooks();

// Room start, end and change: the running room list, the creation events in
// their order, persistent instances carried from room to room, game start, restart and end.
#pragma once

#include "runtime/world/Room.h"

class CInstance;

// Carried instances between the end of one room and the start of the next.
extern bool g_GameStarted;

// Builds (or resumes a persistent) room `index` and runs PreCreate, the
// pre-creation code, Create and the creation code per instance in creation
// order (new rooms only), Game Start, the room's creation code and Room Start.
void StartRoom(int index, bool gameStart);
// Room End (and Game End), carries persistent instances, keeps or frees the room.
void EndRoom(bool gameEnd);
// EndRoom(false) then StartRoom(index, false) at once.
void SwitchRoom(int index);
// Enters the first room (or the pending one), switching once more at once
// when the start events ask for a room.
void StartGame(bool restart);
// Ends the game: Game End, every room freed.
void Run_EndGame();
// Resets the game-state globals before the first room.
void Game_Prepare();
// The -300 room change: clears the code and input and queues the load of the
// pending load name (g_pLoadGameName).
void LoadGame();
void GeneratePersistentLists(bool roomEnd);
void AddInstanceToPreserveList(CInstance* inst);
void RestorePersistentInstances();
// Shut-down: destroys the carried instances the collector does not hold
// (with collection off) and frees both carry lists.
void FreePersistentLists();
// Applies the deferred activation, object and depth changes of the step.
void UpdateActiveLists();
void ProcessActivateDeactiveLists();
// Hands these to the frame loop and fills its update phases.
void RoomStart_InstallHooks();

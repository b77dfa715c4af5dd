// Saving the whole game state into a buffer or a file, and loading it back at
// the frame's load check: the queue of loads and the all-or-nothing loader.
#pragma once

#include <cstdint>

class IBuffer;

// The format of the saved state written. Since 855 a tilemap's record ends
// with its collision-mask sprite, so that a mask chosen with
// layer_tilemap_set_colmask survives a save and a load (before, the loaded
// tilemap silently fell back to its tileset's sprite); the version moved on
// so that no reader takes one layout for the other. A state of 854, written
// before, is still read (its tilemaps take their tileset's sprite), so no
// earlier save is lost. Any other version is refused.
constexpr int32_t SAVE_GAME_VERSION = 855;
constexpr int32_t SAVE_GAME_VERSION_WITHOUT_TILEMAP_MASK_SPRITE = 854;
// True for the versions a load reads.
bool SaveGame_VersionIsRead(int32_t version);

// Writes the state into the buffer of that index at its position; false when
// there is no such buffer.
bool Command_SaveGame(int bufferIndex);
// Writes the state to a file of the save area: first to "<name>.tmp" beside
// it, then renamed over the old file, so a failed write keeps the old save.
// False (with a warning) when the name is missing or unsafe or the write fails.
bool Command_SaveGame(const char* fileName);
// Queue a load for the frame's next load check; false with a warning when a
// load from a file is already queued or there is no such buffer. A later load
// by index in the same frame replaces an earlier one.
bool Command_LoadGame(int bufferIndex);
// Reads the file (save area first, then the bundle) into a buffer of its own
// and queues it; false with a warning when the name is missing, the file is
// found in neither place, or a load from a file is already queued.
bool Command_LoadGame(const char* fileName);
// Carries out the queued load: true when a state was loaded. The saved state is
// read whole before anything of the running game changes; a damaged state is
// refused with a warning and the running game stays exactly as it was.
bool Check_LoadGameState();
// Reads and applies the game-state globals (the header of a save); false when
// the version is not one a load reads or the header is cut short.
bool GlobalState_DeSerialise(IBuffer* buffer);
// The version read by the last load (0 before any).
int32_t Get_SaveGameVersion();
// Writes the whole state (every block in order) into the buffer.
void GameState_Serialise(IBuffer* buffer);

// The saved file that a pending -300 room change loads (null: none).
extern char* g_pLoadGameName;
void SaveGame_SetLoadName(const char* fileName);
// Forgets any queued load (freeing a buffer read from a file) and the load name.
void SaveGame_Reset();

// Where the "Save game" and "Load game" tags go instead of the debugger's tag
// list, when set (tests watch them here).
using DebuggerTagFn = void (*)(const char* tag);
extern DebuggerTagFn g_pDebuggerTagHook;

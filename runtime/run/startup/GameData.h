// The game data file: the header pass over its start-up chunks, the full pass
// that hands every chunk to its loader, and the records that start-up keeps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/core/code/CodeSources.h"
#include "runtime/data/DataFileView.h"
#include "runtime/data/GameHeader.h"
#include "runtime/graphics/Texture.h"
#include "runtime/graphics/TexturePageEntry.h"

// The file in memory for the whole run.

// Code, strings and variables.
extern uint8_t** g_ppZVString;
extern int g_ZVStringCount;
extern uint8_t* g_ppVariables;
extern int g_VariableCount;

// Start-up lists.
extern int g_numGlobalScripts;
extern const int32_t* g_pGlobalScripts;
extern int g_numGameEndScripts;
extern const int32_t* g_pGameEndScripts;
extern int g_numFeatureFlags;
extern const char** g_ppFeatureFlags;

// Textures: runtime texture ids in "TXTR" list order.
extern std::vector<int> g_ZVTextures;
extern int g_NumZVTextures;

// Whether a file read from disk can be run at all, before either pass looks
// at it: it starts with "FORM", the size that follows is the rest of the
// file's, its chunks lie inside it and it has a header chunk ("GEN8") with
// data. False with the reason in `reason`. (The passes themselves read any
// container they are given; this refuses a file that is plainly not a game.)
bool GameData_CheckContainer(const uint8_t* file, uint32_t length, std::string* reason);

// The header pass: window, format version, bytecode, strings and variables, and
// the registration of every built-in. Returns false when the file is damaged.
bool GetResolution(uint8_t* file, uint32_t length);
// The full pass: every chunk to its loader, then the binding of the compiled
// tables. False when the pointer is null, a chunk has an unlisted tag, or the
// file is damaged (loading stops at the damage).
bool LoadGameData(uint8_t* file, uint32_t length);
// True when the "FEAT" list holds the name exactly.
bool IsFeatureEnabled(const char* name);

// The loaders of chunks whose records other subsystems own have the signature
// void Name(uint8_t* data, uint32_t length, uint8_t* fileStart) and are called
// when their subsystem is linked in (see the chunk table); until then their chunks
// are skipped with a debug-console line. The audio data chunk's loader is
// Audio_WADLoadAudioData (group 0).
//
// The start-up chunk loaders. Each throws DataFileError on damage.
void Header_Load(const ChunkView& chunk);
void Texture_Load(const ChunkView& chunk);
void VARI_Load(const ChunkView& chunk);
void FUNC_Load(const ChunkView& chunk);
void Code_Patch(const ChunkView& chunk);
void Code_Load(const ChunkView& chunk);
void GLOB_Load(const ChunkView& chunk);
void GMEN_Load(const ChunkView& chunk);
void FEAT_Load(const ChunkView& chunk);
void STRG_Load(const ChunkView& chunk);

// The "TPAG" chunk remembered for Texture_Load.
extern uint32_t g_TPageChunkOffset;
extern uint32_t g_TPageChunkLength;

// The debug-information file beside the data file.
bool LoadDebugInfo(uint8_t* file, uint32_t size);
const uint8_t* GetDebugInfo(int codeIndex);
// The debug script text of a code index (the debug file's "SCPT" entry), or null.
const char* GetDebugScript(int codeIndex);
extern const char** g_ppDebugInstNames;
extern int g_DebugInstNameCount;
extern const char** g_ppDebugScript;
void DebugInfo_Clear();

// Forgets everything the passes remembered (shut-down and tests).
void GameData_Reset();

// The view over the file that the passes read through.
const DataFileView& GameData_File();

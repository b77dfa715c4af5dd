// The game data file's header as start-up read it: format version, names,
// flags, the window's size, identifiers and the room order. Start-up fills
// these in; everything after reads them.
#pragma once

#include <cstdint>

// From the header chunk ("GEN8", "GEN7", "GENL").
extern uint8_t* g_pZVHeader;
extern int g_wadVersion;
extern uint8_t g_DebugBuild;
extern const char* g_pZuvoConfig;
extern const char* g_pGameProjectName;
extern const char* g_pGameDisplayName;
extern int g_IDE_Version;
extern bool g_IsRunningFromIDE;
extern bool g_TransparentBackground;
extern uint64_t g_LicensedTargets;
extern uint64_t g_FunctionClassifications;
extern uint32_t g_SteamAppId;
extern uint32_t g_DebuggerServerPort;
extern int g_ApplicationWidth;
extern int g_ApplicationHeight;
extern uint32_t Game_Id;
extern uint8_t Game_GUID[16];
extern uint32_t g_HeaderMaxInstanceId;
extern uint32_t g_HeaderMaxTileId;
extern uint32_t g_MD5CRC;
extern uint8_t g_MD5[16];
extern int64_t g_WadDateTime;
extern uint64_t g_WadDateTime2;
extern float g_WadGameSpeed;
// The room order as the header gives it (count and indices in the file), for the rooms' Room_LoadOrder.
extern uint32_t g_RoomOrderCount;
extern const uint32_t* g_pRoomOrder;

// The header's fields, empty until start-up reads the data file.
#include "runtime/data/GameHeader.h"

// Defines the globals with constant initializers, so code that runs before the header is read sees
// these values whatever the order of static construction.
uint8_t* g_pZVHeader = nullptr;
int g_wadVersion = 0;
uint8_t g_DebugBuild = 0;
const char* g_pZuvoConfig = "Default";
const char* g_pGameProjectName = "";
const char* g_pGameDisplayName = nullptr;
int g_IDE_Version = 3;
bool g_IsRunningFromIDE = false;
bool g_TransparentBackground = false;
uint64_t g_LicensedTargets = 0;
// Starts with all 64 bits set, unlike g_LicensedTargets, so any non-zero mask tested against it
// matches.
uint64_t g_FunctionClassifications = ~0ull;
uint32_t g_SteamAppId = 0;
uint32_t g_DebuggerServerPort = 6502;
int g_ApplicationWidth = 0;
int g_ApplicationHeight = 0;
uint32_t Game_Id = 0;
uint8_t Game_GUID[16] = {};
uint32_t g_HeaderMaxInstanceId = 0;
uint32_t g_HeaderMaxTileId = 0;
uint32_t g_MD5CRC = 0;
uint8_t g_MD5[16] = {};
int64_t g_WadDateTime = 0;
uint64_t g_WadDateTime2 = 0;
float g_WadGameSpeed = 0.0f;
uint32_t g_RoomOrderCount = 0;
const uint32_t* g_pRoomOrder = nullptr;

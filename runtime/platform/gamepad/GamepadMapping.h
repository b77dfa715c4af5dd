// Controller mappings: which button, axis or hat of a kind of controller (named
// by its GUID) stands for each of the 40 standard controls, read from and
// printed as one-line mapping strings, and the process-wide database of them
// (built-in rows, "gamecontrollerdb.txt", "SDL_GAMECONTROLLERCONFIG" and what
// scripts add), newest first. Mappings are kept and listed, never applied to
// input: the back ends deliver values already in the engine's layout.
#pragma once

#include <cstdint>

// The standard controls, in the order mapping strings are printed in.
enum eGPUserId : int32_t {
    GP_A,
    GP_B,
    GP_X,
    GP_Y,
    GP_LEFTSHOULDER,
    GP_RIGHTSHOULDER,
    GP_LEFTTRIGGER,
    GP_RIGHTTRIGGER,
    GP_GUIDE,
    GP_START,
    GP_LEFTSTICK,
    GP_RIGHTSTICK,
    GP_DPUP,
    GP_DPDOWN,
    GP_DPLEFT,
    GP_DPRIGHT,
    GP_LEFTX,
    GP_LEFTX_POS,
    GP_LEFTX_NEG,
    GP_LEFTY,
    GP_LEFTY_POS,
    GP_LEFTY_NEG,
    GP_RIGHTX,
    GP_RIGHTX_POS,
    GP_RIGHTX_NEG,
    GP_RIGHTY,
    GP_RIGHTY_POS,
    GP_RIGHTY_NEG,
    GP_BACK,
    GP_MISC1,
    GP_MISC2,
    GP_MISC3,
    GP_MISC4,
    GP_PADDLE1,
    GP_PADDLE2,
    GP_PADDLE3,
    GP_PADDLE4,
    GP_TOUCHPAD,
    GP_MISC5,
    GP_MISC6,
    GP_CONTROL_COUNT
};

// A control's name in mapping strings; the table ends with a row without a
// name whose id is GP_CONTROL_COUNT.
struct SGPName2Id {
    const char* name;
    int32_t id;
};
extern const SGPName2Id g_GPName2Id[GP_CONTROL_COUNT + 1];
// The control id of a name (ignoring case), or -1.
int32_t GamepadControlId(const char* name, int length);

enum : int32_t {
    GP_ENTRY_UNMAPPED = 0,
    GP_ENTRY_AXIS = 1,
    GP_ENTRY_BUTTON = 2,
    GP_ENTRY_HAT = 3,
};
enum : int32_t {
    GP_MOD_POSITIVE = 1,  // "+": the positive half of the device's axis
    GP_MOD_NEGATIVE = 2,  // "-": its negative half
    GP_MOD_INVERT = 4,    // "~": the axis inverted
};

// The source of one control.
struct SGamepadEntry {
    int32_t type = GP_ENTRY_UNMAPPED;
    int32_t index = -1;
    int32_t hatMask = -1;
    int32_t modifiers = 0;
};

// Platform numbers of mapping strings.
enum : int32_t {
    GP_PLATFORM_WINDOWS = 0,
    GP_PLATFORM_MACOSX = 1,
    GP_PLATFORM_ANDROID = 4,
    GP_PLATFORM_LINUX = 6,
};

struct SGamepadMapping {
    SGamepadMapping(const char* guid, int guidLength, const char* name, int nameLength);
    ~SGamepadMapping();
    SGamepadMapping(const SGamepadMapping&) = delete;
    SGamepadMapping& operator=(const SGamepadMapping&) = delete;

    // A new mapping parsed from one mapping string, or null when the text has
    // fewer than two commas. The caller owns it.
    static SGamepadMapping* CreateFromString(const char* text);
    // Every mapping line of a text added to the database; the number added.
    static int CreateFromFileAsString(const uint8_t* bytes, int length);
    // The file read from the save area, else the bundle, and its lines added
    // to the database; the number added (0 when it is in neither place).
    static int CreateFromFile(const char* fileName);
    // One mapping string parsed and put at the head of the database; false
    // (and nothing added) when it is no mapping.
    static bool AddToDatabase(const char* text);

    // The mapping as a mapping string: a new text (free with MemoryManager::Free).
    char* ToString() const;

    // The database: newest first; its mappings live until FreeDatabase.
    static SGamepadMapping* s_pGPDatabaseEntries;
    // Frees every database mapping (shut-down and tests).
    static void FreeDatabase();

    SGamepadMapping* next = nullptr;
    char* guid = nullptr;
    char* name = nullptr;
    int32_t platform = GP_PLATFORM_MACOSX;
    uint8_t databaseFlag = 0;
    SGamepadEntry entries[GP_CONTROL_COUNT];
};

// The built-in rows, in the order they are added (the last ends up nearest the
// head of the database).
extern const char* const g_GamepadBuiltinMappings[];
extern const int g_GamepadBuiltinMappingCount;

// Fills the database at start-up: the built-in rows, then "gamecontrollerdb.txt"
// (save area, then bundle), then the variable "SDL_GAMECONTROLLERCONFIG".
void GamepadMapping_FillDatabase();

// On-screen virtual keys: a fixed table of screen rectangles that press a key
// code or a mouse button while a pointer is held inside them, and their saved-game block.
#pragma once

#include <bitset>
#include <cstdint>
#include <vector>

#include "runtime/core/code/BuiltinSignature.h"

class IBuffer;
// One slot of the virtual-key table. A slot is free when flags is 0.
struct SVirtualKeyDef {
    uint16_t flags = 0;  // bit 0 active, bit 1 drawn
    uint16_t id = 0;     // slot index; scripts see id + 1
    int32_t x = 0, y = 0;
    int32_t right = 0, bottom = 0;  // exclusive edges
    int32_t width = 0, height = 0;
    int32_t reserved[2] = {0, 0};
    int32_t key = 0;     // key code; 0 means the key acts as a mouse button
    int32_t button = 0;  // mouse button 1-5 used when key is 0
};

constexpr int VKEY_SLOT_COUNT = 128;
constexpr uint16_t VKEY_FLAG_ACTIVE = 1;
constexpr uint16_t VKEY_FLAG_DRAWN = 2;
constexpr int VKEY_SAVE_TAG = 854;
// Tag and count, then 2 × s16 and 10 × s32 per slot.
constexpr int VKEY_SAVED_SLOT_BYTES = 44;
constexpr int VKEY_SAVED_BYTES = 8 + VKEY_SLOT_COUNT * VKEY_SAVED_SLOT_BYTES;

// The table (null until created) and its slot count.
extern SVirtualKeyDef* g_pVirtualKeys;
extern int g_NumSoftwareKeys;
// Bit i set: slot i was pressed in the previous step. All 128 slots have a
// bit, so every slot can be pressed.
extern std::bitset<VKEY_SLOT_COUNT> g_LastVirtualKeys;

// Creates the table with every slot free (ids 0..127), or frees every slot of
// an existing one; frees it.
void VirtualKeys_Create();
void VirtualKeys_Free();

// The first free slot in slot order, or null when all are in use (or there is no table).
SVirtualKeyDef* AllocateVirtualKey();
// Frees a slot; the index form ignores indices outside the table.
void FreeVirtualKey(SVirtualKeyDef* key);
void FreeVirtualKey(int index);
// Frees every slot (the end of every room).
void DeleteAllVirtualKeys();

// Turns this step's pressed pointer records (g_InputEvents) into key and
// button state. Runs once per step from the input update.
void ProcessVirtualKeys();

// What drawing the keys needs of the screen: the letterbox offsets of the
// application image, the GUI size (-1: the device size) and the device size.
struct VirtualKeyScreen {
    float offsetX = 0, offsetY = 0;
    int guiWidth = -1, guiHeight = -1;
    int deviceWidth = 0, deviceHeight = 0;
};
// One vertex of the untextured triangle-list format (24 bytes).
struct VirtualKeyVertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
};
// The two opaque white triangles of every drawn slot (active or not), in
// slot order, mapped from GUI to screen coordinates. Empty when none is drawn.
std::vector<VirtualKeyVertex> VirtualKeys_BuildQuads(const VirtualKeyScreen& screen);
// Where the screen's letterbox offsets and GUI size come from: the window's
// views and the GUI layer install it (until then: no offsets, the GUI at the
// device size). Null restores that default.
using VirtualKeyScreenSource = VirtualKeyScreen (*)();
void VirtualKeys_SetScreenSource(VirtualKeyScreenSource source);
// The screen the keys are drawn on, as the installed source gives it, at the
// device's current size. The drawing (IO_Render) is the views' above.
VirtualKeyScreen VirtualKeys_Screen();

// The table's block of a saved game: tag, count, then every slot, free or not.
void VirtualKeys_Serialise(IBuffer* buffer);
// Reads the block and applies it; false (table unchanged) when it is damaged.
bool VirtualKeys_DeSerialise(IBuffer* buffer);

// A read but not yet applied block: what the game-state loader keeps until
// every other section has been read too.
struct VirtualKeysSaved {
    int count = 0;
    SVirtualKeyDef slots[VKEY_SLOT_COUNT];
};

// Reads the block into `out` without touching the table; false on damage
// (wrong tag, a count other than the table's, too few bytes, or a slot whose
// id is not its own index).
bool VirtualKeys_ReadSaved(IBuffer* buffer, VirtualKeysSaved& out);
// Copies a successfully read block into the table (creating it if needed).
void VirtualKeys_Apply(VirtualKeysSaved& saved);

// The scripts' built-ins: virtual_key_add (x, y, width, height, key code) ->
// handle or -1; virtual_key_delete / _show / _hide (handle).
BuiltinFunction F_VirtualKeyAdd;
BuiltinFunction F_VirtualKeyDelete;
BuiltinFunction F_VirtualKeyShow;
BuiltinFunction F_VirtualKeyHide;
// Registers the four built-ins above.
void VirtualKeys_InitFunctions();

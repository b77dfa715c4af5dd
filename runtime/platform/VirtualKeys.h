// On-screen virtual keys: a fixed table of screen rectangles that press a key
// code or a mouse button while a pointer is held inside them, and their saved-game block.
#pragma once

#include <cstdint>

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

constexpr uint16_t VKEY_FLAG_ACTIVE = 1;
constexpr uint16_t VKEY_FLAG_DRAWN = 2;
constexpr int VKEY_SAVE_TAG = 854;

// The table (null until created) and its slot count.
extern SVirtualKeyDef* g_pVirtualKeys;
extern int g_NumSoftwareKeys;
// Bit i set: slot i was pressed in the previous step.
extern int32_t g_LastVirtualKeys;

// Creates the table with every slot free (ids 0..count-1); frees it.
void VirtualKeys_Create();
void VirtualKeys_Free();

// The first free slot in slot order, or null when all are in use.
SVirtualKeyDef* AllocateVirtualKey();
void FreeVirtualKey(SVirtualKeyDef* key);
void FreeVirtualKey(int index);
void DeleteAllVirtualKeys();

// Turns this step's pressed pointers into key and button state.
void ProcessVirtualKeys();
// Draws the keys that are set to be drawn as filled white rectangles.
void IO_Render();

// The table's block of a saved game.
void VirtualKeys_Serialise(IBuffer* buffer);
// Reads the block and applies it; false (table unchanged) when it is damaged.
bool VirtualKeys_DeSerialise(IBuffer* buffer);

// A read but not yet applied block: what the game-state loader keeps until
// every other section has been read too.
struct VirtualKeysSaved {
    int count = 0;
    SVirtualKeyDef slots[128];
};

// Reads the block into `out` without touching the table; false on damage
// (wrong tag, a count other than the table's, or too few bytes).
bool VirtualKeys_ReadSaved(IBuffer* buffer, VirtualKeysSaved& out);
// Copies a successfully read block into the table (creating it if needed).
void VirtualKeys_Apply(VirtualKeysSaved& saved);

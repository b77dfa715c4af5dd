// The UI layers of the game and their life: loaded from the "UILR" chunk,
// given their room layers at the first room start (later rooms receive them
// through the layer manager's transition), laid out before each view and
// before the GUI pass, looked up by the layer built-ins, and destroyed at the
// end of the game (a restart loads them again from the kept chunk). Also the
// UI layers' part of the game structure the debugger asks for.
//
// Invariants: g_UILayers is in chunk order; while the created flag is set
// every UI layer has its room layer; a destroyed UI layer's nodes are deleted
// from the node table with it, so no handle reaches a freed container.
#pragma once

#include <cstdint>

#include "runtime/flex/UILayer.h"

class CLayer;
class IBuffer;

// The creation order the next leaf built from a record takes (10, 20, ...
// within each UI layer).
extern int32_t g_next_element_creation_order;
inline constexpr int32_t kFirstElementCreationOrder = 10;
inline constexpr int32_t kElementCreationOrderStep = 10;
// The kept chunk body (for a restart) and its size.
extern const uint8_t* g_pUILayers_wad;
extern uint32_t g_szUILayers_wad;

// Builds a UI layer for every layer record of the chunk and appends it to
// the list. A broken chunk is refused with one console error and builds
// nothing; the answer says whether it was taken.
bool UILayers_Load(const uint8_t* chunk, uint32_t size, const uint8_t* base);
// The module table's loader of "UILR".
void UILayers_LoadChunk(uint8_t* chunk, uint32_t size, uint8_t* base);
// Loads the kept chunk again (after UILayers_Destroy on a restart).
void UILayers_Reload();
// At a room start: the room layers (depths 1, 2, ... in list order), their
// content, and a first layout of each; nothing once created.
void UILayers_Create();
// Removes every room layer, deletes the UI layers and their nodes, and goes
// back to the loaded-but-not-created state without layers.
void UILayers_Destroy();
// Lays out every UI layer whose room layer has these draw-space flags.
void UILayers_Layout(const tagZVRECT& rect, int32_t flags);
// Lays the layer out again in its last rectangle and flags (null: nothing).
void UILayer_UpdateLayout(kt::uilayer::UILayer* layer);
// The first UI layer of exactly this name (case counts), or null.
kt::uilayer::UILayer* UILayers_Get_By_Name(const char* name);
// The UI layer whose room layer this is, or null.
kt::uilayer::UILayer* UILayers_Get_By_Layer(const CLayer* layer);
// The number of UI layers and the one at a list position (null outside).
int32_t UILayers_Count();
kt::uilayer::UILayer* UILayers_Get(int32_t index);
// Whether the room layers exist.
bool UILayers_Created();
// The rectangle view-space UI layers are first laid out in: the room's size
// without visible views, else the first visible view's camera, surface or
// port size.
tagZVRECT UILayers_Calculate_Initial_View_Rect();
// The GUI rectangle GUI-space UI layers are laid out in.
tagZVRECT UILayers_GUI_Rect();
// Lays a UI layer out the way room start does: a GUI layer in the GUI
// rectangle with flags 4, a view layer in the initial view rectangle with flags 2.
void UILayers_LayoutAsAtStart(kt::uilayer::UILayer* layer);

// The instance names of the debug chunk, in the order the debugger numbers them.
struct UILayerDebugNames {
    const char* const* names = nullptr;
    int32_t count = 0;
};
using UILayerDebugNamesFn = UILayerDebugNames (*)();
void UILayers_SetDebugNames(UILayerDebugNamesFn fn);
// Writes the count and one entry per instance record of the kept chunk that
// has an object and a creation code (code index, address of its bytecode or
// 0, the debug name at firstNameIndex + entry, object index).
void UILayers_WriteInstCreationCodeDebugData(IBuffer* buffer, int32_t firstNameIndex);

// Remembers the creation code entry an instance record was given when its
// leaf was built (the debug data names the code blocks through it).
void UILayers_NoteInstanceCode(uint32_t recordOffset, int32_t creationCodeEntry);

// Installs the layout of UI layers in room drawing.
void UILayers_Link();
// Destroys everything and forgets the kept chunk (a fresh load, tests).
void UILayers_Unload();

// The flex panel node table: every flex panel of the run is one layout node
// registered here, and its index in the table is its identity outside the
// layout engine (scripts hold it as a "flexpanel" reference, the UI layers
// reach their nodes through it, the debugger asks for nodes by it). The unit
// also owns the per-node context, the one layout configuration all nodes
// share, the stores of script measure functions and of data structs, and the
// member slots of the key names the struct form and the built-ins read and
// write.
//
// Invariants:
// - Indices are never reused: g_flexpanelCount only grows, and a deleted
//   node leaves a null slot behind, so an old handle can never reach a newer node.
// - Every registered node carries a ZVContext whose `index` is its slot.
// - A node's context names a UI-layer container only while that container is
//   alive; deleting the node destroys a panel container with it.
// - A node's data struct is reachable from its data-array element for as
//   long as the node holds it, whatever other nodes or roots hold it too.
// - Everything here runs on the main thread.
#pragma once

#include <cstdint>

#include "runtime/core/values/RValue.h"
#include "runtime/flex/layout/FlexApi.h"

class ZVObjectBase;
struct RefDynamicArrayOfRValue;

namespace kt::uilayer {
class UILayerContainer;
}

// The reference kind of a flex panel handle ("flexpanel").
inline constexpr uint32_t kFlexpanelRefKind = 0x08000007u;

// The context that rides on each registered node.
struct ZVContext {
    char* name = nullptr;          // owned copy, or null
    ZVObjectBase* data = nullptr;  // kept alive by the node's element of the data array
    int32_t nameHash = 0;          // member slot of the name; 0 while never named
    int32_t index = -1;            // the node's table slot
    kt::uilayer::UILayerContainer* pContainer = nullptr;

    // Replaces the name (null clears it) and recomputes nameHash.
    void SetName(const char* text);
    // Replaces the data struct (null: none) and the element that keeps it alive.
    void SetData(ZVObjectBase* obj);
    // Stores the value as the node's measure function (undefined: none).
    void SetMeasureFunction(const RValue& fn);
};

extern YGNode** g_flexpanelArray;
extern int32_t g_flexpanelCount;
extern int32_t g_flexpanelCapacity;
extern RefDynamicArrayOfRValue* g_flexpanelMeasureFuncsArray;
extern RValue g_varFlexPanelMeasureFuncsArray;
// The data struct of each node by its index (undefined: none); what keeps
// the structs alive while nodes hold them.
extern RefDynamicArrayOfRValue* g_flexpanelDataArray;
extern RValue g_varFlexPanelDataArray;
extern YGConfig* g_flexpanelConfig;
// The text of the last failure of the struct form, or null.
extern const char* g_FLEXPANEL_InitError;
// The member slot of "nodes"; -1 until the key slots are resolved.
extern int32_t g_hashNodes;

// The key names the struct form and the built-ins match, in resolution order.
enum class FlexKey : int32_t {
    AlignContent,
    AlignItems,
    AlignSelf,
    AspectRatio,
    Display,
    Flex,
    FlexGrow,
    FlexBasis,
    FlexShrink,
    FlexDirection,
    FlexWrap,
    GapColumn,
    GapRow,
    RowGap,
    Gap,
    JustifyContent,
    Direction,
    MarginLeft,
    MarginRight,
    MarginTop,
    MarginBottom,
    MarginStart,
    MarginEnd,
    MarginHorizontal,
    MarginVertical,
    Margin,
    MarginInline,
    PaddingLeft,
    PaddingRight,
    PaddingTop,
    PaddingBottom,
    PaddingStart,
    PaddingEnd,
    PaddingHorizontal,
    PaddingVertical,
    Padding,
    BorderLeft,
    BorderRight,
    BorderTop,
    BorderBottom,
    BorderStart,
    BorderEnd,
    BorderHorizontal,
    BorderVertical,
    Border,
    BorderWidth,
    Left,
    Right,
    Top,
    Bottom,
    Start,
    End,
    Horizontal,
    Vertical,
    Position,
    PositionType,
    MinWidth,
    MaxWidth,
    MinHeight,
    MaxHeight,
    Width,
    Height,
    Nodes,
    Name,
    Data,
    HadOverflow,
    Value,
    Unit,
    LayerElements,
    ClipContent,
    Count
};
inline constexpr int32_t kFlexKeyCount = static_cast<int32_t>(FlexKey::Count);

// A key's name and its member slot (-1 until resolved).
struct SFLEXPANEL_Key {
    const char* name;
    int32_t slot;
};
extern SFLEXPANEL_Key g_flexpanelKeys[kFlexKeyCount];
inline int32_t FLEXPANEL_KeySlot(FlexKey key) { return g_flexpanelKeys[static_cast<int32_t>(key)].slot; }
inline const char* FLEXPANEL_KeyName(FlexKey key) { return g_flexpanelKeys[static_cast<int32_t>(key)].name; }

// A row of an enumeration table: a name and the layout engine's value.
struct SFLEXPANEL_constant {
    const char* name;
    int32_t value;
};
struct FlexEnumTable {
    const SFLEXPANEL_constant* rows;
    int32_t count;
};
extern const FlexEnumTable g_positionType;
extern const FlexEnumTable g_alignType;
extern const FlexEnumTable g_wrapType;
extern const FlexEnumTable g_displayType;
extern const FlexEnumTable g_flexDirectionType;
extern const FlexEnumTable g_justifyType;
extern const FlexEnumTable g_directionType;
// The value of the first row named exactly `name`, or -1.
int32_t FLEXPANEL_StringToEnum(const FlexEnumTable& table, const char* name);
// The name of the first row holding `value`, or "" when none does.
const char* FLEXPANEL_EnumToString(const FlexEnumTable& table, int32_t value);

// A new registered node whose context names the container (or none); null
// (and nothing registered) when the layout engine makes no node.
YGNode* FLEXPANEL_Create_Node(kt::uilayer::UILayerContainer* container);
// Unregisters and frees the node (and with `recursive` its whole subtree),
// destroying the container its context names. A non-recursive delete leaves
// the children registered and parentless.
void FLEXPANEL_Delete_Node(YGNode* node, bool recursive);
int32_t FLEXPANEL_Get_Index(const YGNode* node);
// The live node of an index, or null (negative, not handed out, or deleted).
YGNode* FLEXPANEL_Get_Node(int32_t index);
ZVContext* FLEXPANEL_Get_Context(const YGNode* node);
kt::uilayer::UILayerContainer* FLEXPANEL_Get_UILayer_Container(const YGNode* node);
void FLEXPANEL_Set_Name(YGNode* node, const char* name);
// Whether the node has a script measure function stored.
bool FLEXPANEL_NodeHasMeasureFunc(const YGNode* node);
// The layout engine's measure callback for script measure functions: the
// stored function's "width" and "height" replace the offered size.
YGSize FLEXPANEL_NodeMeasureFunc(const YGNode* node, float width, YGMeasureMode widthMode, float height,
                                 YGMeasureMode heightMode);
// A copy of the node's stored measure function into out (undefined: none).
void FLEXPANEL_GetMeasureFunction(const YGNode* node, RValue* out);
// Resolves the key slots and makes the measure-function and data arrays (once a run).
void FLEXPANEL_InitHashes();
// The node a built-in argument names; raises the lookup errors and answers
// null (only when errors are suppressed) when it names no live node.
YGNode* ZVGetNodeRef(RValue* args, int i);
// A flex panel handle of the node's index into result (released first).
void FLEXPANEL_SetHandle(RValue* result, const YGNode* node);
// Frees the shared configuration at program exit; registered nodes stay.
void FINALIZE_Yoga();
// Deletes every registered node and starts the table and its counters again
// (tests, and a fresh load of the game data in the fuzz run).
void FLEXPANEL_Reset();

// The flex panel node table: registration, contexts, the script measure
// functions, the key slots and the enumeration tables.
#include "runtime/flex/KTYoga.h"

#include <cmath>
#include <cstring>

#include "runtime/core/code/ContextStack.h"
#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/gc/GCArrayThing.h"
#include "runtime/core/gc/GCObjectContainer.h"
#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/objects/PropertyModel.h"
#include "runtime/core/support/Assert.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/ArgumentConverters.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/String.h"
#include "runtime/flex/UILayer.h"

// Slots below g_flexpanelCount have been handed out and hold a live node or null; slots from there
// up to g_flexpanelCapacity are null and still unused.
YGNode** g_flexpanelArray = nullptr;
int32_t g_flexpanelCount = 0;
int32_t g_flexpanelCapacity = 0;
// This pointer and the RValue below name the same array: elements are read through the pointer,
// while writes go through the RValue because SET_RValue_Array takes one.
RefDynamicArrayOfRValue* g_flexpanelMeasureFuncsArray = nullptr;
RValue g_varFlexPanelMeasureFuncsArray = {{0}, 0, KIND_UNDEFINED};
RefDynamicArrayOfRValue* g_flexpanelDataArray = nullptr;
RValue g_varFlexPanelDataArray = {{0}, 0, KIND_UNDEFINED};
YGConfig* g_flexpanelConfig = YGConfigNew();
const char* g_FLEXPANEL_InitError = nullptr;
// Doubles as the "already resolved" flag of FLEXPANEL_InitHashes, so it returns to -1 whenever the
// slots and arrays have to be made again.
int32_t g_hashNodes = -1;

// Rows must stand in the order of FlexKey, because FLEXPANEL_KeySlot and FLEXPANEL_KeyName index
// this table by the enumerator. A new key needs its enumerator and its row at the same position.
SFLEXPANEL_Key g_flexpanelKeys[kFlexKeyCount] = {
    {"alignContent", -1},
    {"alignItems", -1},
    {"alignSelf", -1},
    {"aspectRatio", -1},
    {"display", -1},
    {"flex", -1},
    {"flexGrow", -1},
    {"flexBasis", -1},
    {"flexShrink", -1},
    {"flexDirection", -1},
    {"flexWrap", -1},
    {"gapColumn", -1},
    {"gapRow", -1},
    {"rowGap", -1},
    {"gap", -1},
    {"justifyContent", -1},
    {"direction", -1},
    {"marginLeft", -1},
    {"marginRight", -1},
    {"marginTop", -1},
    {"marginBottom", -1},
    {"marginStart", -1},
    {"marginEnd", -1},
    {"marginHorizontal", -1},
    {"marginVertical", -1},
    {"margin", -1},
    {"marginInline", -1},
    {"paddingLeft", -1},
    {"paddingRight", -1},
    {"paddingTop", -1},
    {"paddingBottom", -1},
    {"paddingStart", -1},
    {"paddingEnd", -1},
    {"paddingHorizontal", -1},
    {"paddingVertical", -1},
    {"padding", -1},
    {"borderLeft", -1},
    {"borderRight", -1},
    {"borderTop", -1},
    {"borderBottom", -1},
    {"borderStart", -1},
    {"borderEnd", -1},
    {"borderHorizontal", -1},
    {"borderVertical", -1},
    {"border", -1},
    {"borderWidth", -1},
    {"left", -1},
    {"right", -1},
    {"top", -1},
    {"bottom", -1},
    {"start", -1},
    {"end", -1},
    {"horizontal", -1},
    {"vertical", -1},
    {"position", -1},
    {"positionType", -1},
    {"minWidth", -1},
    {"maxWidth", -1},
    {"minHeight", -1},
    {"maxHeight", -1},
    {"width", -1},
    {"height", -1},
    {"nodes", -1},
    {"name", -1},
    {"data", -1},
    {"hadOverflow", -1},
    {"value", -1},
    {"unit", -1},
    {"layerElements", -1},
    {"clipContent", -1},
};

namespace {

constexpr SFLEXPANEL_constant kPositionRows[] = {{"static", 0}, {"relative", 1}, {"absolute", 2}};
// Row order decides how a value reads back: 4 is held by both "stretch" and "initial", and the
// earlier row wins, so a node set to "initial" is described as "stretch". The value 5 has no row
// and reads back as "".
constexpr SFLEXPANEL_constant kAlignRows[] = {
    {"auto", 0},          {"stretch", 4},      {"center", 2},       {"flex-start", 1}, {"flex-end", 3},
    {"space-between", 6}, {"space-around", 7}, {"space-evenly", 8}, {"initial", 4},
};
// Both "initial" and "no-wrap" give 0, and 0 reads back as "initial" because that row comes first.
constexpr SFLEXPANEL_constant kWrapRows[] = {{"initial", 0}, {"no-wrap", 0}, {"wrap", 1}, {"wrap-reverse", 2}};
constexpr SFLEXPANEL_constant kDisplayRows[] = {{"flex", 0}, {"none", 1}};
constexpr SFLEXPANEL_constant kFlexDirectionRows[] = {
    {"row", 2}, {"row-reverse", 3}, {"column", 0}, {"column-reverse", 1}};
constexpr SFLEXPANEL_constant kJustifyRows[] = {{"flex-start", 0},    {"flex-end", 2},     {"center", 1},
                                                {"space-between", 3}, {"space-around", 4}, {"space-evenly", 5}};
constexpr SFLEXPANEL_constant kDirectionRows[] = {{"ltr", 1}, {"rtl", 2}, {"inherit", 0}};

template <size_t N>
constexpr FlexEnumTable Table(const SFLEXPANEL_constant (&rows)[N]) {
    return {rows, static_cast<int32_t>(N)};
}

// An index at the capacity grows it by half; a result below 11 becomes 10.
constexpr int32_t kMinimumCapacity = 10;

// The names resolved under this epoch of the name registry; a reset registry
// gives names new slots, so the slots are resolved again.
uint32_t g_keysEpoch = 0;

// False when the table cannot grow; it is then left as it was.
bool GrowTable() {
    // From an empty table the capacities run 10, 15, 22, 33: the half step rounds down, and the
    // minimum lifts the first result from 0 to 10.
    int32_t capacity = g_flexpanelCapacity * 3 / 2;
    if (capacity <= kMinimumCapacity) capacity = kMinimumCapacity;
    if (!MemoryManager::Resize(g_flexpanelArray, size_t(capacity), __FILE__, __LINE__)) return false;
    // Clears just the added tail; the slots below the old capacity keep their nodes.
    for (int32_t i = g_flexpanelCapacity; i < capacity; ++i) g_flexpanelArray[i] = nullptr;
    g_flexpanelCapacity = capacity;
    return true;
}

// A script array kept alive for the rest of the run by the global objects,
// through its holder (no one else ever sees the holder).
void MakeRootedArray(RefDynamicArrayOfRValue*& array, RValue& var) {
    if (array) return;
    array = ARRAY_RefAlloc();
    var.kind = KIND_ARRAY;
    var.flags = 0;
    var.pRefArray = array;
    AddGlobalObject(array->m_holder);
}

void DropRootedArray(RefDynamicArrayOfRValue*& array, RValue& var) {
    if (!array) return;
    // The holder is reached through the array, so it is unrooted before FREE_RValue gives up the
    // reference that keeps the array.
    RemoveGlobalObject(array->m_holder);
    FREE_RValue(&var);
    array = nullptr;
}

// Writes element `index` of a per-node array, growing it.
void StoreNodeElement(RValue& array, int32_t index, const RValue& value) {
    // Makes sure the arrays exist before the write; once the keys are resolved for the current
    // epoch this returns at once.
    FLEXPANEL_InitHashes();
    RValue copy{};
    COPY_RValue(&copy, &value);
    SET_RValue_Array(&array, &copy, nullptr, index);
    FREE_RValue(&copy);
}

void StoreMeasureFunction(int32_t index, const RValue& fn) {
    StoreNodeElement(g_varFlexPanelMeasureFuncsArray, index, fn);
}

// A node's data struct is held by its element of the data array: the
// collector sees every node that holds a struct, however many share it, and
// a struct the global objects keep for another reason is left to them.
void StoreNodeData(int32_t index, ZVObjectBase* obj) {
    // Only borrows obj for the length of the call: StoreNodeElement makes and releases its own
    // copy, so v is not freed here.
    RValue v{};
    SET_UNDEFINED(&v);
    if (obj) {
        v.kind = KIND_STRUCT;
        v.pObj = obj;
    }
    StoreNodeElement(g_varFlexPanelDataArray, index, v);
}

// The pointer leads into the array's own storage, so a caller must copy or inspect the value
// before anything can write to the array. Null means there is no context, no array, or no element
// at that index.
const RValue* StoredMeasureFunction(const ZVContext* context) {
    RefDynamicArrayOfRValue* a = g_flexpanelMeasureFuncsArray;
    if (!context || !a || context->index < 0 || context->index >= a->m_length) return nullptr;
    return &a->m_items[context->index];
}

// The data element is cleared through the context's index, so this has to run before the context
// is deleted. A node that holds no struct skips the write.
void ReleaseContext(ZVContext* context) {
    if (context->data) StoreNodeData(context->index, nullptr);
    context->data = nullptr;
    ZVStrFree(context->name);
    delete context;
}

}  // namespace

// These tables are const yet visible to other units because the header declares them extern;
// without that declaration a const at namespace scope would stay private to this one.
const FlexEnumTable g_positionType = Table(kPositionRows);
const FlexEnumTable g_alignType = Table(kAlignRows);
const FlexEnumTable g_wrapType = Table(kWrapRows);
const FlexEnumTable g_displayType = Table(kDisplayRows);
const FlexEnumTable g_flexDirectionType = Table(kFlexDirectionRows);
const FlexEnumTable g_justifyType = Table(kJustifyRows);
const FlexEnumTable g_directionType = Table(kDirectionRows);

// The match is exact and case-sensitive, so "Center" gives -1 where "center" gives 2. No row holds
// a negative value, which leaves -1 free to mean "not found".
int32_t FLEXPANEL_StringToEnum(const FlexEnumTable& table, const char* name) {
    if (!name) return -1;
    for (int32_t i = 0; i < table.count; ++i)
        if (std::strcmp(table.rows[i].name, name) == 0) return table.rows[i].value;
    return -1;
}

const char* FLEXPANEL_EnumToString(const FlexEnumTable& table, int32_t value) {
    for (int32_t i = 0; i < table.count; ++i)
        if (table.rows[i].value == value) return table.rows[i].name;
    return "";
}

void ZVContext::SetName(const char* text) {
    // The old name goes before the new text is copied, so text must not point into the name this
    // context already holds.
    ZVStrFree(name);
    name = text ? ZVStrDup(text) : nullptr;
    nameHash = text ? Code_Variable_FindAlloc_Slot_From_Name(nullptr, text) : 0;
}

void ZVContext::SetData(ZVObjectBase* obj) {
    // Compares identity, not content: handing over the same struct again changes nothing, as its
    // element already refers to it.
    if (obj == data) return;
    data = obj;
    StoreNodeData(index, obj);
}

void ZVContext::SetMeasureFunction(const RValue& fn) { StoreMeasureFunction(index, fn); }

void FLEXPANEL_InitHashes() {
    // Runs in full on first use, after a reset, and when the name registry has a new epoch. In the
    // last case MakeRootedArray leaves the existing arrays and their contents alone, and just the
    // slots are looked up again.
    if (g_hashNodes != -1 && g_keysEpoch == g_variableNamesEpoch) return;
    MakeRootedArray(g_flexpanelMeasureFuncsArray, g_varFlexPanelMeasureFuncsArray);
    MakeRootedArray(g_flexpanelDataArray, g_varFlexPanelDataArray);
    for (SFLEXPANEL_Key& key : g_flexpanelKeys) key.slot = Code_Variable_FindAlloc_Slot_From_Name(nullptr, key.name);
    g_keysEpoch = g_variableNamesEpoch;
    // Set last, since a value other than -1 tells later calls that the arrays and slots are ready.
    g_hashNodes = FLEXPANEL_KeySlot(FlexKey::Nodes);
}

YGNode* FLEXPANEL_Create_Node(kt::uilayer::UILayerContainer* container) {
    FLEXPANEL_InitHashes();
    YGNode* node = YGNodeNewWithConfig(g_flexpanelConfig);
    if (!node) return nullptr;
    // The count serves as the next index and is not lowered by a delete: after nodes 0, 1 and 2
    // are made and 1 is deleted, the next node gets 3.
    const int32_t index = g_flexpanelCount;
    // No room for the node: it is not made (as when the node itself cannot be).
    if (index >= g_flexpanelCapacity && !GrowTable()) {
        YGNodeFree(node);
        return nullptr;
    }
    ++g_flexpanelCount;
    g_flexpanelArray[index] = node;
    auto* context = new ZVContext();
    context->index = index;
    context->pContainer = container;
    RValue undefined{};
    SET_UNDEFINED(&undefined);
    // Gives the new index an element in the measure array from the start, so a lookup finds
    // "undefined" there.
    StoreMeasureFunction(index, undefined);
    YGNodeSetContext(node, context);
    return node;
}

// The order matters: children go first, then the node, then its stored function and table slot,
// then the container, and the context last because its index and container are needed until then.
void FLEXPANEL_Delete_Node(YGNode* node, bool recursive) {
    if (!node) return;
    auto* context = static_cast<ZVContext*>(YGNodeGetContext(node));
    KESTOVA_ASSERT(context != nullptr);
    if (recursive) {
        // Freeing a child detaches it, so the first child is always the next.
        for (size_t n = YGNodeGetChildCount(node); n > 0; --n) FLEXPANEL_Delete_Node(YGNodeGetChild(node, 0), true);
    }
    YGNodeFree(node);
    if (!context) return;
    RValue undefined{};
    SET_UNDEFINED(&undefined);
    StoreMeasureFunction(context->index, undefined);
    // The slot is null before the container is deleted, so a lookup by index during that deletion
    // finds no node.
    if (context->index >= 0 && context->index < g_flexpanelCount) g_flexpanelArray[context->index] = nullptr;
    kt::uilayer::UILayerContainer* container = context->pContainer;
    context->pContainer = nullptr;
    // A UI layer belongs to the UI layer list, which unlinks it before it
    // deletes a layer's nodes; a root can never sit below another node.
    KESTOVA_ASSERT(!container || !container->is_ui_layer());
    if (container && !container->is_ui_layer()) delete container;
    ReleaseContext(context);
}

int32_t FLEXPANEL_Get_Index(const YGNode* node) {
    const ZVContext* context = FLEXPANEL_Get_Context(node);
    return context ? context->index : -1;
}

YGNode* FLEXPANEL_Get_Node(int32_t index) {
    return index >= 0 && index < g_flexpanelCount ? g_flexpanelArray[index] : nullptr;
}

ZVContext* FLEXPANEL_Get_Context(const YGNode* node) { return static_cast<ZVContext*>(YGNodeGetContext(node)); }

kt::uilayer::UILayerContainer* FLEXPANEL_Get_UILayer_Container(const YGNode* node) {
    const ZVContext* context = FLEXPANEL_Get_Context(node);
    return context ? context->pContainer : nullptr;
}

void FLEXPANEL_Set_Name(YGNode* node, const char* name) {
    if (ZVContext* context = FLEXPANEL_Get_Context(node)) context->SetName(name);
}

bool FLEXPANEL_NodeHasMeasureFunc(const YGNode* node) {
    const RValue* fn = StoredMeasureFunction(FLEXPANEL_Get_Context(node));
    return fn && KIND_OF(fn) != KIND_UNDEFINED && KIND_OF(fn) != KIND_UNSET;
}

// out is released before anything is copied, so it must already hold a valid value. Without a
// stored element it stays as the release left it.
void FLEXPANEL_GetMeasureFunction(const YGNode* node, RValue* out) {
    FREE_RValue(out);
    if (const RValue* fn = StoredMeasureFunction(FLEXPANEL_Get_Context(node))) COPY_RValue(out, fn);
}

// Each dimension is replaced on its own: offered 200 by 50, a function that returns a struct with
// just a "height" of 80 yields 200 by 80. A result that is not a struct keeps the offered size.
YGSize FLEXPANEL_NodeMeasureFunc(const YGNode* node, float width, YGMeasureMode widthMode, float height,
                                 YGMeasureMode heightMode) {
    YGSize size{width, height};
    const ZVContext* context = FLEXPANEL_Get_Context(node);
    if (!context) return size;
    RValue fn{};
    // The call works on a copy because the script may replace this node's function or create
    // nodes, either of which writes to the array that holds it.
    FLEXPANEL_GetMeasureFunction(node, &fn);
    RValue args[4];
    const double numbers[4] = {width, double(widthMode), height, double(heightMode)};
    for (int i = 0; i < 4; ++i) {
        args[i].kind = KIND_NUMBER;
        args[i].flags = 0;
        args[i].val = numbers[i];
    }
    RValue result{};
    SET_UNDEFINED(&result);
    // Releases both values on every way out, including the early return and an exception thrown by
    // the script call or a number conversion. The arguments are plain numbers and need no release.
    struct Release {
        RValue* fn;
        RValue* result;
        ~Release() {
            FREE_RValue(fn);
            FREE_RValue(result);
        }
    } release{&fn, &result};
    CALL_RValue(g_pGlobal, g_pGlobal, &result, &fn, 4, args);
    if (KIND_OF(&result) != KIND_STRUCT || !result.pObj) return size;
    if (RValue* w = result.pObj->FindValue("width")) size.width = float(REAL_RValue(w));
    if (RValue* h = result.pObj->FindValue("height")) size.height = float(REAL_RValue(h));
    return size;
}

YGNode* ZVGetNodeRef(RValue* args, int i) {
    const int32_t index = ZVGetRef(args, i, kFlexpanelRefKind, g_flexpanelCount,
                                   reinterpret_cast<void**>(g_flexpanelArray), false, false);
    // A deleted node's index still lies inside the table's range, so the slot itself is looked at
    // here and a null one is reported as invalid.
    YGNode* node = FLEXPANEL_Get_Node(index);
    if (!node) ZVError("invalid flexpanel node at argument %d", i);
    return node;
}

void FLEXPANEL_SetHandle(RValue* result, const YGNode* node) {
    FREE_RValue(result);
    result->kind = KIND_REF;
    result->flags = 0;
    // The kind fills the upper 32 bits and the index the lower: index 5 gives 0x0800000700000005.
    // The cast to uint32_t keeps an index of -1 from sign-extending over the kind.
    result->v64 = int64_t((uint64_t(kFlexpanelRefKind) << 32) | uint32_t(FLEXPANEL_Get_Index(node)));
}

void FINALIZE_Yoga() {
    YGConfigFree(g_flexpanelConfig);
    // Null tells FLEXPANEL_Reset that it has to make a new configuration.
    g_flexpanelConfig = nullptr;
}

void FLEXPANEL_Reset() {
    // Parentless nodes first take their subtrees with them; a UI layer's
    // root is not destroyed here (the UI layer list owns it and goes first).
    for (int32_t i = 0; i < g_flexpanelCount; ++i) {
        YGNode* node = g_flexpanelArray[i];
        // A child is skipped even when its index is below its parent's; it goes when the loop
        // reaches the root of its tree. Slots emptied by an earlier subtree delete are null by
        // then.
        if (!node || YGNodeGetParent(node)) continue;
        if (ZVContext* c = FLEXPANEL_Get_Context(node); c && c->pContainer && c->pContainer->is_ui_layer())
            c->pContainer = nullptr;
        FLEXPANEL_Delete_Node(node, true);
    }
    MemoryManager::Free(g_flexpanelArray);
    g_flexpanelArray = nullptr;
    // Indices start at 0 again, so a handle kept from before the reset could name a new node; none
    // may be carried across.
    g_flexpanelCount = g_flexpanelCapacity = 0;
    // The arrays are dropped after the loop because deleting a node still writes to its elements.
    DropRootedArray(g_flexpanelMeasureFuncsArray, g_varFlexPanelMeasureFuncsArray);
    DropRootedArray(g_flexpanelDataArray, g_varFlexPanelDataArray);
    g_hashNodes = -1;
    for (SFLEXPANEL_Key& key : g_flexpanelKeys) key.slot = -1;
    g_FLEXPANEL_InitError = nullptr;
    if (!g_flexpanelConfig) g_flexpanelConfig = YGConfigNew();
    // A configuration that survived the reset may carry another scale, so 1 is set on it as well
    // as on a new one; layout then rounds to whole units.
    YGConfigSetPointScaleFactor(g_flexpanelConfig, 1.0f);
}

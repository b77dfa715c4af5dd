// The flexpanel built-ins: nodes, trees, layout and read-back (the node
// family), and every style property (the style family).
#include "runtime/builtins/layers/FlexPanelFunctions.h"

#include <cmath>
#include <cstring>

#include "runtime/builtins/values/JsonFunctions.h"
#include "runtime/builtins/world/MiscFunctions.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/ArgumentConverters.h"
#include "runtime/core/values/ResultSetters.h"
#include "runtime/core/values/String.h"
#include "runtime/flex/FlexPanelStruct.h"
#include "runtime/flex/KTYoga.h"
#include "runtime/flex/UILayerElements.h"
#include "runtime/flex/UILayerStructForm.h"
#include "runtime/flex/UILayers.h"

using kt::uilayer::UILayer;
using kt::uilayer::UILayerContainer;

namespace {

// Gives scripts access to a tree of Yoga nodes. Each handler checks its argument count, turns
// argument 0 into a node and then calls Yoga, mostly through shared templates and helpers in the
// style part. A node's ZVContext carries what Yoga does not: name, data struct, measure function
// and the UI-layer container that ties the node to on-screen elements. Changes that affect a UI
// layer must therefore reach both the Yoga node and its container. Handlers that stop early leave
// result as the caller passed it. The two row tables at the end bind script names to handlers.
#define FLEX_BUILTIN(name)                                                                        \
    void name([[maybe_unused]] RValue& result, CInstance*, CInstance*, [[maybe_unused]] int argc, \
              [[maybe_unused]] RValue* args)

// ---- results and arguments ----------------------------------------------------------

using resultset::SetNumber;

using resultset::SetUndefined;

// Whatever result held is released before its pointer is overwritten; doing it afterwards would
// release the new struct instead.
void SetStruct(RValue& result, ZVObjectBase* s) {
    FREE_RValue(&result);
    result.pObj = s;
    result.flags = 0;
    result.kind = KIND_STRUCT;
}

// Handlers read their arguments by position: fewer than a built-in reads
// is an error, never a read past the arguments given.
bool TooFew(int argc, int need, const char* name) {
    // Only a minimum is enforced, so extra arguments pass and handlers with optional ones test
    // argc themselves.
    if (argc >= need) return false;
    ZVError("%s() - wrong number of arguments", name);
    return true;
}

// The count is tested first, so args[i] is never read past the end. An argument passed as
// undefined counts the same as one left out.
bool Absent(int argc, RValue* args, int i) { return argc <= i || KIND_OF(&args[i]) == KIND_UNDEFINED; }

// An enumeration, edge or gutter number inside [0, count), else the error in
// the manner of the margin messages.
bool InRange(int32_t value, int32_t count, const char* name, const char* what) {
    // The upper bound is exclusive: with a count of 3, the values 0, 1 and 2 pass while 3 and -1
    // raise the error. Callers cast to the Yoga enumeration only after this check.
    if (value >= 0 && value < count) return true;
    ZVError("%s() - invalid %s parameter value", name, what);
    return false;
}

// May be null: a node created by script has no container until one is attached, for example by
// ensure_ui_tree.
UILayerContainer* ContainerOf(const YGNode* node) { return FLEXPANEL_Get_UILayer_Container(node); }

// Tells the root node of a UI layer from ordinary panels. Code below relies on it before casting a
// container to UILayer.
bool IsUILayerNode(const YGNode* node) {
    const UILayerContainer* c = ContainerOf(node);
    return c && c->is_ui_layer();
}

// ---- the node family: helpers -------------------------------------------------------

// Depth first, the node before its children.
YGNode* FLEXPANEL_Find_Child(YGNode* node, const char* name, int32_t hash) {
    // A non-null name selects the comparison by text and hash is then ignored; a null name selects
    // the comparison by hash. The start node is tested too, so a search can return the very node
    // it was given.
    const ZVContext* c = FLEXPANEL_Get_Context(node);
    if (c && (name ? (c->name && std::strcmp(c->name, name) == 0) : c->nameHash == hash)) return node;
    for (size_t i = 0; i < YGNodeGetChildCount(node); ++i)
        if (YGNode* found = FLEXPANEL_Find_Child(YGNodeGetChild(node, i), name, hash)) return found;
    // With duplicate names the first match in depth-first order wins, so a deep match under the
    // first child comes before the second child itself.
    return nullptr;
}

// The UI layer of the first node from here up whose container is one.
UILayer* find_root_ui_layer(YGNode* node) {
    // The walk starts at the node itself and stops at the nearest match, not at the top of the
    // tree. The cast is valid because IsUILayerNode has just confirmed the container's type. Null
    // means that the node is not inside a UI layer.
    for (YGNode* n = node; n; n = YGNodeGetParent(n))
        if (IsUILayerNode(n)) return static_cast<UILayer*>(ContainerOf(n));
    return nullptr;
}

// The same nearest-layer search under a second name; a change to find_root_ui_layer changes this
// one too.
UILayer* find_layer_for_ui_layer_node(YGNode* node) { return find_root_ui_layer(node); }

// Every node of the subtree without a container gets an empty UI-layer panel.
void ensure_ui_tree(YGNode* node) {
    // Existing containers are kept, so running this again on the same subtree adds nothing. The
    // recursion goes on below nodes that already have a container, because their descendants may
    // still lack one.
    ZVContext* c = FLEXPANEL_Get_Context(node);
    if (c && !c->pContainer) c->pContainer = new kt::uilayer::UILayerFlexPanel(node, nullptr, false);
    for (size_t i = 0; i < YGNodeGetChildCount(node); ++i) ensure_ui_tree(YGNodeGetChild(node, i));
}

// Returns 0 for a node without a container. The insert code reads 0 as "not numbered" and looks
// further up the tree.
int32_t MaxCreationOrder(const YGNode* node) {
    const UILayerContainer* c = ContainerOf(node);
    return c ? c->get_max_creation_order() : 0;
}

// Asks the node for its measure function and tests whether it can be called. The fetched value is
// a local copy that must be released before returning.
bool CallableMeasure(const YGNode* node) {
    RValue fn{};
    SET_UNDEFINED(&fn);
    FLEXPANEL_GetMeasureFunction(node, &fn);
    const bool callable = RValue_IsCallable(&fn);
    FREE_RValue(&fn);
    return callable;
}

// ---- the node family --------------------------------------------------------------

FLEX_BUILTIN(F_FlexboxCreateNode) {
    // A null node ends the call with result untouched. Otherwise the handle is stored first, and
    // the optional struct is then applied to the node that already exists.
    YGNode* node = FLEXPANEL_Create_Node(nullptr);
    if (!node) return;
    FLEXPANEL_SetHandle(&result, node);
    if (argc >= 1 && KIND_OF(&args[0]) != KIND_UNDEFINED) FLEXPANEL_Handle_Struct(node, &args[0]);
}

FLEX_BUILTIN(F_FlexboxDeleteNode) {
    // Works from the reference's index instead of ZVGetNodeRef, so that an index whose node is
    // gone gets its own error message.
    if (TooFew(argc, 1, "flexpanel_delete_node")) return;
    const int32_t index =
        ZVGetRef(args, 0, kFlexpanelRefKind, g_flexpanelCount, reinterpret_cast<void**>(g_flexpanelArray), true, false);
    // Without a second argument only the node itself is deleted, not its subtree.
    const bool recursive = argc >= 2 && ZVGetBool(args, 1);
    YGNode* node = FLEXPANEL_Get_Node(index);
    if (!node) {
        ZVError("Flexpanel node has already been deleted");
        return;
    }
    // A UI layer's root is refused whether or not the delete is recursive, and before anything has
    // changed.
    if (IsUILayerNode(node)) {
        ZVError("The root node of a UI layer cannot be deleted");
        return;
    }
    FLEXPANEL_Delete_Node(node, recursive);
}

FLEX_BUILTIN(F_FlexboxNodeInsertChild) {
    // All refusals come before the first change, so a failed insert leaves both trees as they
    // were. After that the order matters: drop the parent's measure function, link the child,
    // number its elements, give the subtree containers, create the elements, and lay out again.
    if (TooFew(argc, 3, "flexpanel_node_insert_child")) return;
    YGNode* parent = ZVGetNodeRef(args, 0);
    if (!parent) return;
    YGNode* child = ZVGetNodeRef(args, 1);
    if (!child) return;
    const int32_t index = ZVGetInt32(args, 2);
    // Yoga allows a node one parent only, so a child must be removed from its old parent before it
    // can be inserted elsewhere.
    if (YGNodeGetParent(child)) {
        ZVError("cannot insert child that is already added to another flexpanel node");
        return;
    }
    const int32_t count = int32_t(YGNodeGetChildCount(parent));
    // An index equal to the count is valid and appends. With three children, 0 to 3 are accepted
    // and 4 is refused.
    if (index < 0 || index > count) {
        ZVError("cannot insert child at index %d, only %d children in this node", index, count);
        return;
    }
    // A node under itself or its own descendant would make a cycle no layout finishes.
    for (const YGNode* n = parent; n; n = YGNodeGetParent(n))
        if (n == child) {
            ZVError("cannot insert child that is the parent or one of its ancestors");
            return;
        }
    // A UI layer's root is laid out by its layer and deleted only with it.
    if (IsUILayerNode(child)) {
        ZVError("cannot insert child that is the root node of a UI layer");
        return;
    }
    // This test only decides whether a notice is written to the console; the measure function is
    // cleared below in either case.
    if (CallableMeasure(parent)) {
        const ZVContext* c = FLEXPANEL_Get_Context(parent);
        rel_csol.Output("flexpanel_node_insert_child :: removing measure function from node %s\n",
                        c && c->name ? c->name : "");
    }
    // Yoga does not accept children on a node that has a measure function, so this must happen
    // before the insert.
    YGNodeSetMeasureFunc(parent, nullptr);
    YGNodeInsertChild(parent, child, size_t(index));
    // The child's leaves are numbered just below the nearest numbered ones above it.
    if (UILayerContainer* own = ContainerOf(child)) {
        // Walks up from the parent until some node gives a non-zero order; 0 at the end means
        // nothing above is numbered and the child keeps its own. For example, if above is 100 and
        // the recursive depth comes out as 3, the child's order becomes 100 - 3 - 1 = 96.
        int32_t above = 0;
        for (YGNode* n = parent; n && above == 0; n = YGNodeGetParent(n))
            if (ContainerOf(n)) above = MaxCreationOrder(n);
        if (above != 0) own->set_creation_order(above - YGNodeGetDepthRecursive(child, MaxCreationOrder) - 1);
    }
    // There is no early exit, so the last match wins and top is the outermost UI layer, unlike
    // find_root_ui_layer, which gives the nearest.
    UILayer* top = nullptr;
    for (YGNode* n = parent; n; n = YGNodeGetParent(n))
        if (IsUILayerNode(n)) top = static_cast<UILayer*>(ContainerOf(n));
    // A tree outside any UI layer needs no containers or elements, so the work ends with the Yoga
    // insert.
    if (!top) return;
    // Containers must exist across the whole new subtree before create_elements is called on the
    // child's container below.
    ensure_ui_tree(child);
    if (UILayerContainer* p = ContainerOf(parent)) p->layout_prepare();
    // The elements go to the nearest layer above the child, while the layout below is run for the
    // outermost one. The two differ when UI layers are nested.
    UILayer* home = find_layer_for_ui_layer_node(child);
    if (UILayerContainer* own = ContainerOf(child); own && home) own->create_elements(home->get_layer(), true);
    UILayers_LayoutAsAtStart(top);
}

FLEX_BUILTIN(F_FlexboxNodeRemoveChild) {
    if (TooFew(argc, 2, "flexpanel_node_remove_child")) return;
    YGNode* parent = ZVGetNodeRef(args, 0);
    if (!parent) return;
    YGNode* child = ZVGetNodeRef(args, 1);
    if (!child) return;
    // Only a direct child is accepted; a grandchild or a node from another tree raises the error
    // and nothing is unlinked.
    if (YGNodeGetParent(child) != parent) {
        ZVError("flexpanel_node_remove_child() called with child which is not a direct child of root");
        return;
    }
    // Unlinks the child without deleting it here, so it can then be inserted under another parent.
    YGNodeRemoveChild(parent, child);
}

FLEX_BUILTIN(F_FlexboxNodeRemoveAllChildren) {
    if (TooFew(argc, 1, "flexpanel_node_remove_all_children")) return;
    if (YGNode* node = ZVGetNodeRef(args, 0)) YGNodeRemoveAllChildren(node);
}

FLEX_BUILTIN(F_FlexboxNodeGetNumChildren) {
    if (TooFew(argc, 1, "flexpanel_node_get_num_children")) return;
    if (YGNode* node = ZVGetNodeRef(args, 0)) SetNumber(result, double(YGNodeGetChildCount(node)));
}

// Serves both child lookups. A string is searched by name through the whole subtree in either
// mode. A number is a hash for the whole subtree when byHash is set, and otherwise a position
// among the direct children.
void FindChild(RValue& result, int argc, RValue* args, const char* name, bool byHash) {
    if (TooFew(argc, 2, name)) return;
    YGNode* node = ZVGetNodeRef(args, 0);
    if (!node) return;
    YGNode* found = nullptr;
    if (KIND_OF(&args[1]) == KIND_STRING) {
        found = FLEXPANEL_Find_Child(node, RValueStringText(&args[1]), 0);
    } else if (byHash) {
        found = FLEXPANEL_Find_Child(node, nullptr, ZVGetInt32(args, 1));
    } else {
        const int32_t i = ZVGetInt32(args, 1);
        // A negative index is caught before the cast, since -1 as size_t would become the largest
        // possible value.
        found = i >= 0 ? YGNodeGetChild(node, size_t(i)) : nullptr;
    }
    // A search without a match gives undefined and raises no error.
    if (found)
        FLEXPANEL_SetHandle(&result, found);
    else
        SetUndefined(result);
}

FLEX_BUILTIN(F_FlexboxNodeGetChild) { FindChild(result, argc, args, "flexpanel_node_get_child", false); }
FLEX_BUILTIN(F_FlexboxNodeGetChildHash) { FindChild(result, argc, args, "flexpanel_node_get_child_hash", true); }

FLEX_BUILTIN(F_FlexboxNodeGetStruct) {
    if (TooFew(argc, 1, "flexpanel_node_get_struct")) return;
    if (YGNode* node = ZVGetNodeRef(args, 0)) FLEXPANEL_GetStruct(node, &result);
}

FLEX_BUILTIN(F_FlexboxNodeGetParent) {
    if (TooFew(argc, 1, "flexpanel_node_get_parent")) return;
    YGNode* node = ZVGetNodeRef(args, 0);
    if (!node) return;
    // A node without a parent, such as the root of a tree, gives undefined.
    if (YGNode* parent = YGNodeGetParent(node))
        FLEXPANEL_SetHandle(&result, parent);
    else
        SetUndefined(result);
}

FLEX_BUILTIN(F_FlexboxNodeGetName) {
    if (TooFew(argc, 1, "flexpanel_node_get_name")) return;
    YGNode* node = ZVGetNodeRef(args, 0);
    if (!node) return;
    const ZVContext* c = FLEXPANEL_Get_Context(node);
    // A node that was never named gives undefined rather than an empty string.
    if (c && c->name) {
        FREE_RValue(&result);
        ZVCreateString(&result, c->name);
    } else {
        SetUndefined(result);
    }
}

FLEX_BUILTIN(F_FlexboxNodeSetName) {
    if (TooFew(argc, 2, "flexpanel_node_set_name")) return;
    if (YGNode* node = ZVGetNodeRef(args, 0)) FLEXPANEL_Set_Name(node, ZVGetString(args, 1));
}

FLEX_BUILTIN(F_FlexboxNodeGetData) {
    if (TooFew(argc, 1, "flexpanel_node_get_data")) return;
    YGNode* node = ZVGetNodeRef(args, 0);
    if (!node) return;
    ZVContext* c = FLEXPANEL_Get_Context(node);
    // The struct is made on first request and kept in the context, so later calls return the same
    // object and the script's changes to it last.
    if (!c->data) c->SetData(kt::uilayer::NewStruct());
    SetStruct(result, c->data);
}

FLEX_BUILTIN(F_FlexboxNodeSetData) {
    if (TooFew(argc, 2, "flexpanel_node_set_data")) return;
    YGNode* node = ZVGetNodeRef(args, 0);
    // Anything but a struct with an object behind it is ignored without an error, and the old data
    // stays.
    if (node && KIND_OF(&args[1]) == KIND_STRUCT && args[1].pObj) FLEXPANEL_Get_Context(node)->SetData(args[1].pObj);
}

FLEX_BUILTIN(F_FlexboxNodeGetMeasureFunction) {
    if (TooFew(argc, 1, "flexpanel_node_get_measure_function")) return;
    if (YGNode* node = ZVGetNodeRef(args, 0)) FLEXPANEL_GetMeasureFunction(node, &result);
}

FLEX_BUILTIN(F_FlexboxNodeSetMeasureFunction) {
    if (TooFew(argc, 2, "flexpanel_node_set_measure_function")) return;
    YGNode* node = ZVGetNodeRef(args, 0);
    if (!node) return;
    const bool undefined = KIND_OF(&args[1]) == KIND_UNDEFINED;
    // Yoga allows measure functions on leaf nodes only. A node with children is refused even when
    // the new value is undefined; on a leaf, undefined passes and anything else must be callable.
    if (YGNodeGetChildCount(node) > 0 || (!undefined && !RValue_IsCallable(&args[1]))) {
        ZVError("Unable to set measure function on flexpanel node");
        return;
    }
    // The script's function is kept in the context, while Yoga gets one native callback that is
    // the same for every node.
    FLEXPANEL_Get_Context(node)->SetMeasureFunction(args[1]);
    if (undefined) {
        YGNodeSetMeasureFunc(node, nullptr);
    } else {
        YGNodeSetMeasureFunc(node, FLEXPANEL_NodeMeasureFunc);
        // Yoga lets only nodes with a measure function be marked dirty by hand, so this call must
        // follow the line above and has no counterpart in the other branch.
        YGNodeMarkDirty(node);
    }
}

FLEX_BUILTIN(F_FlexboxCalculateLayout) {
    if (TooFew(argc, 4, "flexpanel_calculate_layout")) return;
    const int32_t direction = ZVGetInt32(args, 3);
    // NAN is Yoga's mark for an undefined size, so passing undefined leaves that dimension open
    // instead of fixing it at 0.
    const float width = KIND_OF(&args[1]) == KIND_UNDEFINED ? NAN : ZVGetFloat(args, 1);
    const float height = KIND_OF(&args[2]) == KIND_UNDEFINED ? NAN : ZVGetFloat(args, 2);
    YGNode* node = ZVGetNodeRef(args, 0);
    // The direction is checked only once the node is known, and both must pass before Yoga runs.
    if (!node || !InRange(direction, kYGDirectionCount, "flexpanel_calculate_layout", "direction")) return;
    YGNodeCalculateLayout(node, width, height, YGDirection(direction));
}

FLEX_BUILTIN(F_FlexboxNodeGetLayoutPosition) {
    if (TooFew(argc, 1, "flexpanel_node_layout_get_position")) return;
    YGNode* node = ZVGetNodeRef(args, 0);
    if (!node) return;
    // A UI layer's node never laid out is laid out as room start lays it out.
    if (std::isnan(YGNodeLayoutGetWidth(node))) UILayers_LayoutAsAtStart(find_root_ui_layer(node));
    // Without a second argument, or with undefined, the position is relative to the parent.
    const bool relative = Absent(argc, args, 1) || ZVGetBool(args, 1);
    // For an absolute position the offsets of all ancestors are added up; they stay 0 for a
    // relative one. With a node at left 5, its parent at 10 and its grandparent at 100, x is 110
    // and the struct's left is 115.
    double x = 0, y = 0;
    if (!relative)
        for (const YGNode* n = YGNodeGetParent(node); n; n = YGNodeGetParent(n)) {
            x += YGNodeLayoutGetLeft(n);
            y += YGNodeLayoutGetTop(n);
        }
    ZVObjectBase* s = kt::uilayer::NewStruct();
    s->Add("left", double(YGNodeLayoutGetLeft(node)) + x, 0);
    s->Add("top", double(YGNodeLayoutGetTop(node)) + y, 0);
    s->Add("width", double(YGNodeLayoutGetWidth(node)), 0);
    s->Add("height", double(YGNodeLayoutGetHeight(node)), 0);
    s->Add("bottom", double(YGNodeLayoutGetBottom(node)) + y, 0);
    s->Add("right", double(YGNodeLayoutGetRight(node)) + x, 0);
    s->Add("hadOverflow", YGNodeLayoutGetHadOverflow(node), 0);
    s->Add("direction", int32_t(YGNodeLayoutGetDirection(node)), 0);
    // Pairs each key of the result with the edge it reads and says whether it is a margin or a
    // padding. These are the values of the finished layout, not the style values set by the
    // script.
    const struct {
        const char* key;
        YGEdge edge;
        bool margin;
    } edges[] = {
        {"paddingLeft", YGEdge::Left, false}, {"paddingRight", YGEdge::Right, false},
        {"paddingTop", YGEdge::Top, false},   {"paddingBottom", YGEdge::Bottom, false},
        {"marginLeft", YGEdge::Left, true},   {"marginRight", YGEdge::Right, true},
        {"marginTop", YGEdge::Top, true},     {"marginBottom", YGEdge::Bottom, true},
    };
    for (const auto& e : edges)
        s->Add(e.key, double(e.margin ? YGNodeLayoutGetMargin(node, e.edge) : YGNodeLayoutGetPadding(node, e.edge)), 0);
    SetStruct(result, s);
}

FLEX_BUILTIN(F_FlexboxSetRoundingScale) {
    if (TooFew(argc, 1, "flexpanel_set_rounding_scale")) return;
    const float scale = ZVGetFloat(args, 0);
    // NaN and infinity fail the first test and negative numbers the second. Zero is allowed and
    // switches Yoga's rounding off.
    if (!std::isfinite(scale) || !(scale >= 0)) {
        ZVError("rounding scale factor must be a finite non-negative number");
        return;
    }
    // The factor is stored in the shared configuration and not on a single node.
    YGConfigSetPointScaleFactor(g_flexpanelConfig, scale);
}

FLEX_BUILTIN(F_FlexboxGetRoundingScale) { SetNumber(result, double(YGConfigGetPointScaleFactor(g_flexpanelConfig))); }

// ---- the style family -------------------------------------------------------------

void SetDimension(RValue& result, YGValue v) {
    // Hands a Yoga length to the script as a struct with value and unit, because the number means
    // nothing without its unit. For an auto or undefined length the value is NaN.
    ZVObjectBase* s = kt::uilayer::NewStruct();
    s->Add("value", double(v.value), 0);
    s->Add("unit", int32_t(v.unit), 0);
    SetStruct(result, s);
}

// A getter of an enumeration or a number.
template <typename Get>
void GetNumber(RValue& result, int argc, RValue* args, const char* name, Get get) {
    // get runs only when the node reference resolves. Its return value is widened to double, so
    // enumerations reach the script as their plain numbers.
    if (TooFew(argc, 1, name)) return;
    if (YGNode* node = ZVGetNodeRef(args, 0)) SetNumber(result, double(get(node)));
}

// A getter of a dimension.
template <typename Get>
void GetDimension(RValue& result, int argc, RValue* args, const char* name, Get get) {
    // Same path as GetNumber, for lengths that carry a unit and so come back as a struct.
    if (TooFew(argc, 1, name)) return;
    if (YGNode* node = ZVGetNodeRef(args, 0)) SetDimension(result, get(node));
}

// A getter by edge or gutter (argument 1).
template <typename Get>
void GetPerSide(int argc, RValue* args, const char* name, int32_t count, const char* what, Get get) {
    // Takes no result itself: the get lambda captures it and chooses between a number and a
    // struct. An out-of-range side raises the error and get is not called.
    if (TooFew(argc, 2, name)) return;
    YGNode* node = ZVGetNodeRef(args, 0);
    if (!node) return;
    const int32_t side = ZVGetInt32(args, 1);
    if (InRange(side, count, name, what)) get(node, side);
}

// A setter of an enumeration (argument 1).
template <typename Set>
void SetEnumeration(int argc, RValue* args, const char* name, int32_t count, const char* what, Set set) {
    // The set lambda receives a number already known to be in range, so its cast to the
    // enumeration cannot give an unknown value.
    if (TooFew(argc, 2, name)) return;
    YGNode* node = ZVGetNodeRef(args, 0);
    if (!node) return;
    const int32_t value = ZVGetInt32(args, 1);
    if (InRange(value, count, name, what)) set(node, value);
}

// A setter of a number (argument 1).
void SetValue(int argc, RValue* args, const char* name, void (*set)(YGNode*, float)) {
    // The number goes to Yoga without a range check here.
    if (TooFew(argc, 2, name)) return;
    if (YGNode* node = ZVGetNodeRef(args, 0)) set(node, ZVGetFloat(args, 1));
}

// Minimum and maximum sizes: an undefined or 0 unit makes the bound undefined.
void SetBound(int argc, RValue* args, const char* name, void (*points)(YGNode*, float), void (*percent)(YGNode*, float),
              void (*undefined)(YGNode*), bool valueAlways) {
    // Two arguments are enough, in which case the bound is removed. For example, value 50 with the
    // percent unit ends in percent(node, 50).
    if (TooFew(argc, 2, name)) return;
    YGNode* node = ZVGetNodeRef(args, 0);
    if (!node) return;
    const bool noUnit = Absent(argc, args, 2);
    float value = 0;
    // Without a unit the value is not needed, and valueAlways decides whether it is still
    // converted. When it is not, the 0 is never used, because a missing unit always takes the
    // undefined branch.
    if (!noUnit || valueAlways) value = ZVGetFloat(args, 1);
    const int32_t unit = noUnit ? 0 : ZVGetInt32(args, 2);
    if (unit == int32_t(YGUnit::Undefined))
        undefined(node);
    else if (unit == int32_t(YGUnit::Point))
        points(node, value);
    else if (unit == int32_t(YGUnit::Percent))
        percent(node, value);
}

// Width and height: percent, points, and auto for any other unit.
void SetSize(int argc, RValue* args, const char* name, void (*points)(YGNode*, float), void (*percent)(YGNode*, float),
             void (*automatic)(YGNode*)) {
    // The unit is required here, unlike in SetBound, and a unit of 0 sets auto instead of
    // undefined. The value is converted even when auto then ignores it.
    if (TooFew(argc, 3, name)) return;
    YGNode* node = ZVGetNodeRef(args, 0);
    if (!node) return;
    const float value = ZVGetFloat(args, 1);
    const int32_t unit = ZVGetInt32(args, 2);
    if (unit == int32_t(YGUnit::Percent))
        percent(node, value);
    else if (unit == int32_t(YGUnit::Point))
        points(node, value);
    else
        automatic(node);
}

// Margin (auto taken) and padding: the edge first, then the unit (points when
// only three arguments are given).
void SetEdgeLength(int argc, RValue* args, const char* name, bool takesAuto) {
    // takesAuto does two jobs: it permits the auto unit and it selects margin over padding in each
    // branch.
    if (TooFew(argc, 3, name)) return;
    YGNode* node = ZVGetNodeRef(args, 0);
    if (!node) return;
    const int32_t edge = ZVGetInt32(args, 1);
    if (!InRange(edge, kYGEdgeCount, name, "edge")) return;
    // The default depends on the count alone, so a fourth argument passed as undefined is still
    // converted to a number.
    const int32_t unit = argc >= 4 ? ZVGetInt32(args, 3) : int32_t(YGUnit::Point);
    const YGEdge e = YGEdge(edge);
    if (unit == int32_t(YGUnit::Point)) {
        const float v = ZVGetFloat(args, 2);
        takesAuto ? YGNodeStyleSetMargin(node, e, v) : YGNodeStyleSetPadding(node, e, v);
    } else if (unit == int32_t(YGUnit::Percent)) {
        const float v = ZVGetFloat(args, 2);
        takesAuto ? YGNodeStyleSetMarginPercent(node, e, v) : YGNodeStyleSetPaddingPercent(node, e, v);
    } else if (takesAuto && unit == int32_t(YGUnit::Auto)) {
        YGNodeStyleSetMarginAuto(node, e);
    } else {
        // Reached by any unit not handled above, including undefined, and by auto for padding. The
        // style is left unchanged.
        ZVError("%s() - invalid unit parameter value", name);
    }
}

// The word used in the range error of all three align setters, as in "invalid align parameter
// value".
constexpr const char* kAlign = "align";

FLEX_BUILTIN(F_FlexboxGetAlignContent) {
    GetNumber(result, argc, args, "flexpanel_node_style_get_align_content",
              [](YGNode* n) { return int32_t(YGNodeStyleGetAlignContent(n)); });
}
FLEX_BUILTIN(F_FlexboxGetAlignItems) {
    GetNumber(result, argc, args, "flexpanel_node_style_get_align_items",
              [](YGNode* n) { return int32_t(YGNodeStyleGetAlignItems(n)); });
}
FLEX_BUILTIN(F_FlexboxGetAlignSelf) {
    GetNumber(result, argc, args, "flexpanel_node_style_get_align_self",
              [](YGNode* n) { return int32_t(YGNodeStyleGetAlignSelf(n)); });
}
// Yoga's getter already returns a plain number, so it is passed directly where the enumeration
// getters need a lambda.
FLEX_BUILTIN(F_FlexboxGetAspectRatio) {
    GetNumber(result, argc, args, "flexpanel_node_style_get_aspect_ratio", YGNodeStyleGetAspectRatio);
}
FLEX_BUILTIN(F_FlexboxGetDisplay) {
    GetNumber(result, argc, args, "flexpanel_node_style_get_display",
              [](YGNode* n) { return int32_t(YGNodeStyleGetDisplay(n)); });
}
FLEX_BUILTIN(F_FlexboxGetFlex) { GetNumber(result, argc, args, "flexpanel_node_style_get_flex", YGNodeStyleGetFlex); }
FLEX_BUILTIN(F_FlexboxGetFlexGrow) {
    GetNumber(result, argc, args, "flexpanel_node_style_get_flex_grow", YGNodeStyleGetFlexGrow);
}
FLEX_BUILTIN(F_FlexboxGetFlexShrink) {
    GetNumber(result, argc, args, "flexpanel_node_style_get_flex_shrink", YGNodeStyleGetFlexShrink);
}
// The basis can be points, percent or auto, so it comes back as a value and unit struct, unlike
// grow and shrink.
FLEX_BUILTIN(F_FlexboxGetFlexBasis) {
    GetDimension(result, argc, args, "flexpanel_node_style_get_flex_basis", YGNodeStyleGetFlexBasis);
}
FLEX_BUILTIN(F_FlexboxGetFlexDirection) {
    GetNumber(result, argc, args, "flexpanel_node_style_get_flex_direction",
              [](YGNode* n) { return int32_t(YGNodeStyleGetFlexDirection(n)); });
}
FLEX_BUILTIN(F_FlexboxGetFlexWrap) {
    GetNumber(result, argc, args, "flexpanel_node_style_get_flex_wrap",
              [](YGNode* n) { return int32_t(YGNodeStyleGetFlexWrap(n)); });
}
// A gap is returned as a plain number, whereas position, margin and padding return a struct with
// their unit.
FLEX_BUILTIN(F_FlexboxGetGap) {
    GetPerSide(argc, args, "flexpanel_node_style_get_gap", kYGGutterCount, "gutter",
               [&](YGNode* n, int32_t g) { SetNumber(result, double(YGNodeStyleGetGap(n, YGGutter(g)))); });
}
FLEX_BUILTIN(F_FlexboxGetPosition) {
    GetPerSide(argc, args, "flexpanel_node_style_get_position", kYGEdgeCount, "edge",
               [&](YGNode* n, int32_t e) { SetDimension(result, YGNodeStyleGetPosition(n, YGEdge(e))); });
}
FLEX_BUILTIN(F_FlexboxGetJustifyContent) {
    GetNumber(result, argc, args, "flexpanel_node_style_get_justify_content",
              [](YGNode* n) { return int32_t(YGNodeStyleGetJustifyContent(n)); });
}
FLEX_BUILTIN(F_FlexboxGetDirection) {
    GetNumber(result, argc, args, "flexpanel_node_style_get_direction",
              [](YGNode* n) { return int32_t(YGNodeStyleGetDirection(n)); });
}
FLEX_BUILTIN(F_FlexboxGetMargin) {
    GetPerSide(argc, args, "flexpanel_node_style_get_margin", kYGEdgeCount, "edge",
               [&](YGNode* n, int32_t e) { SetDimension(result, YGNodeStyleGetMargin(n, YGEdge(e))); });
}
FLEX_BUILTIN(F_FlexboxGetPadding) {
    GetPerSide(argc, args, "flexpanel_node_style_get_padding", kYGEdgeCount, "edge",
               [&](YGNode* n, int32_t e) { SetDimension(result, YGNodeStyleGetPadding(n, YGEdge(e))); });
}
// Borders have no unit in Yoga, so this edge getter gives a number instead of a struct.
FLEX_BUILTIN(F_FlexboxGetBorder) {
    GetPerSide(argc, args, "flexpanel_node_style_get_border", kYGEdgeCount, "edge",
               [&](YGNode* n, int32_t e) { SetNumber(result, double(YGNodeStyleGetBorder(n, YGEdge(e)))); });
}
FLEX_BUILTIN(F_FlexboxGetPositionType) {
    GetNumber(result, argc, args, "flexpanel_node_style_get_position_type",
              [](YGNode* n) { return int32_t(YGNodeStyleGetPositionType(n)); });
}
FLEX_BUILTIN(F_FlexboxGetMinWidth) {
    GetDimension(result, argc, args, "flexpanel_node_style_get_min_width", YGNodeStyleGetMinWidth);
}
FLEX_BUILTIN(F_FlexboxGetMaxWidth) {
    GetDimension(result, argc, args, "flexpanel_node_style_get_max_width", YGNodeStyleGetMaxWidth);
}
FLEX_BUILTIN(F_FlexboxGetMinHeight) {
    GetDimension(result, argc, args, "flexpanel_node_style_get_min_height", YGNodeStyleGetMinHeight);
}
FLEX_BUILTIN(F_FlexboxGetMaxHeight) {
    GetDimension(result, argc, args, "flexpanel_node_style_get_max_height", YGNodeStyleGetMaxHeight);
}
FLEX_BUILTIN(F_FlexboxGetWidth) {
    GetDimension(result, argc, args, "flexpanel_node_style_get_width", YGNodeStyleGetWidth);
}
FLEX_BUILTIN(F_FlexboxGetHeight) {
    GetDimension(result, argc, args, "flexpanel_node_style_get_height", YGNodeStyleGetHeight);
}

FLEX_BUILTIN(F_FlexboxSetAlignContent) {
    SetEnumeration(argc, args, "flexpanel_node_style_set_align_content", kYGAlignCount, kAlign,
                   [](YGNode* n, int32_t v) { YGNodeStyleSetAlignContent(n, YGAlign(v)); });
}
FLEX_BUILTIN(F_FlexboxSetAlignItems) {
    SetEnumeration(argc, args, "flexpanel_node_style_set_align_items", kYGAlignCount, kAlign,
                   [](YGNode* n, int32_t v) { YGNodeStyleSetAlignItems(n, YGAlign(v)); });
}
FLEX_BUILTIN(F_FlexboxSetAlignSelf) {
    SetEnumeration(argc, args, "flexpanel_node_style_set_align_self", kYGAlignCount, kAlign,
                   [](YGNode* n, int32_t v) { YGNodeStyleSetAlignSelf(n, YGAlign(v)); });
}
FLEX_BUILTIN(F_FlexboxSetAspectRatio) {
    SetValue(argc, args, "flexpanel_node_style_set_aspect_ratio", YGNodeStyleSetAspectRatio);
}
FLEX_BUILTIN(F_FlexboxSetDisplay) {
    SetEnumeration(argc, args, "flexpanel_node_style_set_display", kYGDisplayCount, "display",
                   [](YGNode* n, int32_t v) {
                       // The style and the container's visibility must change together; otherwise
                       // the layout would drop a node whose elements are still marked visible, or
                       // the reverse. Every display value except None counts as visible.
                       YGNodeStyleSetDisplay(n, YGDisplay(v));
                       if (UILayerContainer* c = ContainerOf(n)) c->set_visibility(v != int32_t(YGDisplay::None));
                   });
}
FLEX_BUILTIN(F_FlexboxSetFlex) { SetValue(argc, args, "flexpanel_node_style_set_flex", YGNodeStyleSetFlex); }
FLEX_BUILTIN(F_FlexboxSetFlexGrow) {
    SetValue(argc, args, "flexpanel_node_style_set_flex_grow", YGNodeStyleSetFlexGrow);
}
FLEX_BUILTIN(F_FlexboxSetFlexShrink) {
    SetValue(argc, args, "flexpanel_node_style_set_flex_shrink", YGNodeStyleSetFlexShrink);
}
// Does not use SetSize, because a unit that is not point, percent or auto is ignored here instead
// of being turned into auto. The value is read only for the two units that need it.
FLEX_BUILTIN(F_FlexboxSetFlexBasis) {
    if (TooFew(argc, 3, "flexpanel_node_style_set_flex_basis")) return;
    YGNode* node = ZVGetNodeRef(args, 0);
    if (!node) return;
    const int32_t unit = ZVGetInt32(args, 2);
    if (unit == int32_t(YGUnit::Point))
        YGNodeStyleSetFlexBasis(node, ZVGetFloat(args, 1));
    else if (unit == int32_t(YGUnit::Percent))
        YGNodeStyleSetFlexBasisPercent(node, ZVGetFloat(args, 1));
    else if (unit == int32_t(YGUnit::Auto))
        YGNodeStyleSetFlexBasisAuto(node);
}
FLEX_BUILTIN(F_FlexboxSetFlexDirection) {
    SetEnumeration(argc, args, "flexpanel_node_style_set_flex_direction", kYGFlexDirectionCount, "flex direction",
                   [](YGNode* n, int32_t v) { YGNodeStyleSetFlexDirection(n, YGFlexDirection(v)); });
}
FLEX_BUILTIN(F_FlexboxSetFlexWrap) {
    SetEnumeration(argc, args, "flexpanel_node_style_set_flex_wrap", kYGWrapCount, "wrap",
                   [](YGNode* n, int32_t v) { YGNodeStyleSetFlexWrap(n, YGWrap(v)); });
}
// There is no unit argument, and the length is read only after the gutter has passed its range
// check.
FLEX_BUILTIN(F_FlexboxSetGap) {
    constexpr const char* name = "flexpanel_node_style_set_gap";
    if (TooFew(argc, 3, name)) return;
    YGNode* node = ZVGetNodeRef(args, 0);
    if (!node) return;
    const int32_t gutter = ZVGetInt32(args, 1);
    if (InRange(gutter, kYGGutterCount, name, "gutter")) YGNodeStyleSetGap(node, YGGutter(gutter), ZVGetFloat(args, 2));
}
// The edge comes second, the value third and the unit fourth. Only three arguments are required,
// but a missing unit clears the position instead of meaning points, as it would for margin and
// padding.
FLEX_BUILTIN(F_FlexboxSetPosition) {
    constexpr const char* name = "flexpanel_node_style_set_position";
    if (TooFew(argc, 3, name)) return;
    YGNode* node = ZVGetNodeRef(args, 0);
    if (!node) return;
    const int32_t edge = ZVGetInt32(args, 1);
    if (!InRange(edge, kYGEdgeCount, name, "edge")) return;
    const int32_t unit = Absent(argc, args, 3) ? 0 : ZVGetInt32(args, 3);
    // The value is not converted when the position is cleared. Units other than undefined, point
    // and percent change nothing.
    if (unit == int32_t(YGUnit::Undefined))
        YGNodeStyleSetPositionUndefined(node, YGEdge(edge));
    else if (unit == int32_t(YGUnit::Point))
        YGNodeStyleSetPosition(node, YGEdge(edge), ZVGetFloat(args, 2));
    else if (unit == int32_t(YGUnit::Percent))
        YGNodeStyleSetPositionPercent(node, YGEdge(edge), ZVGetFloat(args, 2));
}
FLEX_BUILTIN(F_FlexboxSetJustifyContent) {
    SetEnumeration(argc, args, "flexpanel_node_style_set_justify_content", kYGJustifyCount, "justify",
                   [](YGNode* n, int32_t v) { YGNodeStyleSetJustifyContent(n, YGJustify(v)); });
}
FLEX_BUILTIN(F_FlexboxSetDirection) {
    SetEnumeration(argc, args, "flexpanel_node_style_set_direction", kYGDirectionCount, "direction",
                   [](YGNode* n, int32_t v) { YGNodeStyleSetDirection(n, YGDirection(v)); });
}
// The last argument selects the margin setters and lets auto through; padding passes false and
// rejects auto with an error.
FLEX_BUILTIN(F_FlexboxSetMargin) { SetEdgeLength(argc, args, "flexpanel_node_style_set_margin", true); }
FLEX_BUILTIN(F_FlexboxSetPadding) { SetEdgeLength(argc, args, "flexpanel_node_style_set_padding", false); }
// Like the gap, a border width takes no unit, so exactly three arguments are read.
FLEX_BUILTIN(F_FlexboxSetBorder) {
    constexpr const char* name = "flexpanel_node_style_set_border";
    if (TooFew(argc, 3, name)) return;
    YGNode* node = ZVGetNodeRef(args, 0);
    if (!node) return;
    const int32_t edge = ZVGetInt32(args, 1);
    if (InRange(edge, kYGEdgeCount, name, "edge")) YGNodeStyleSetBorder(node, YGEdge(edge), ZVGetFloat(args, 2));
}
FLEX_BUILTIN(F_FlexboxSetPositionType) {
    SetEnumeration(argc, args, "flexpanel_node_style_set_position_type", kYGPositionTypeCount, "position type",
                   [](YGNode* n, int32_t v) { YGNodeStyleSetPositionType(n, YGPositionType(v)); });
}
FLEX_BUILTIN(F_FlexboxSetMinWidth) {
    SetBound(argc, args, "flexpanel_node_style_set_min_width", YGNodeStyleSetMinWidth, YGNodeStyleSetMinWidthPercent,
             YGNodeStyleSetMinWidthUndefined, false);
}
FLEX_BUILTIN(F_FlexboxSetMaxWidth) {
    SetBound(argc, args, "flexpanel_node_style_set_max_width", YGNodeStyleSetMaxWidth, YGNodeStyleSetMaxWidthPercent,
             YGNodeStyleSetMaxWidthUndefined, false);
}
FLEX_BUILTIN(F_FlexboxSetMinHeight) {
    SetBound(argc, args, "flexpanel_node_style_set_min_height", YGNodeStyleSetMinHeight, YGNodeStyleSetMinHeightPercent,
             YGNodeStyleSetMinHeightUndefined, false);
}
FLEX_BUILTIN(F_FlexboxSetMaxHeight) {
    // The value is read whatever the unit.
    SetBound(argc, args, "flexpanel_node_style_set_max_height", YGNodeStyleSetMaxHeight, YGNodeStyleSetMaxHeightPercent,
             YGNodeStyleSetMaxHeightUndefined, true);
}
// An unknown unit makes the width auto and raises no error; see SetSize.
FLEX_BUILTIN(F_FlexboxSetWidth) {
    SetSize(argc, args, "flexpanel_node_style_set_width", YGNodeStyleSetWidth, YGNodeStyleSetWidthPercent,
            YGNodeStyleSetWidthAuto);
}
FLEX_BUILTIN(F_FlexboxSetHeight) {
    SetSize(argc, args, "flexpanel_node_style_set_height", YGNodeStyleSetHeight, YGNodeStyleSetHeightPercent,
            YGNodeStyleSetHeightAuto);
}

// One registration entry: the script name, its handler and the argument count passed on to
// Function_Add.
struct Row {
    const char* name;
    BuiltinFn fn;
    int argc;
};

// The -1 entries are handlers whose last arguments are optional. A new node built-in needs both a
// handler above and a row here, or scripts cannot reach it.
constexpr Row kNodeRows[] = {
    {"flexpanel_create_node", F_FlexboxCreateNode, -1},
    {"flexpanel_delete_node", F_FlexboxDeleteNode, -1},
    {"flexpanel_node_insert_child", F_FlexboxNodeInsertChild, 3},
    {"flexpanel_node_remove_child", F_FlexboxNodeRemoveChild, 2},
    {"flexpanel_node_remove_all_children", F_FlexboxNodeRemoveAllChildren, 1},
    {"flexpanel_node_get_num_children", F_FlexboxNodeGetNumChildren, 1},
    {"flexpanel_node_get_child", F_FlexboxNodeGetChild, 2},
    {"flexpanel_node_get_child_hash", F_FlexboxNodeGetChildHash, 2},
    {"flexpanel_node_get_struct", F_FlexboxNodeGetStruct, 1},
    {"flexpanel_node_get_parent", F_FlexboxNodeGetParent, 1},
    {"flexpanel_node_get_name", F_FlexboxNodeGetName, 1},
    {"flexpanel_node_set_name", F_FlexboxNodeSetName, 2},
    {"flexpanel_node_get_data", F_FlexboxNodeGetData, 1},
    {"flexpanel_node_set_data", F_FlexboxNodeSetData, 2},
    {"flexpanel_node_get_measure_function", F_FlexboxNodeGetMeasureFunction, 1},
    {"flexpanel_node_set_measure_function", F_FlexboxNodeSetMeasureFunction, 2},
    {"flexpanel_calculate_layout", F_FlexboxCalculateLayout, 4},
    {"flexpanel_node_layout_get_position", F_FlexboxNodeGetLayoutPosition, -1},
    {"flexpanel_set_rounding_scale", F_FlexboxSetRoundingScale, 1},
    {"flexpanel_get_rounding_scale", F_FlexboxGetRoundingScale, 0},
};

// The name in each row must match the one its handler puts in error messages, since the two are
// written out separately.
constexpr Row kStyleRows[] = {
    {"flexpanel_node_style_get_align_content", F_FlexboxGetAlignContent, 1},
    {"flexpanel_node_style_get_align_items", F_FlexboxGetAlignItems, 1},
    {"flexpanel_node_style_get_align_self", F_FlexboxGetAlignSelf, 1},
    {"flexpanel_node_style_get_aspect_ratio", F_FlexboxGetAspectRatio, 1},
    {"flexpanel_node_style_get_display", F_FlexboxGetDisplay, 1},
    {"flexpanel_node_style_get_flex", F_FlexboxGetFlex, 1},
    {"flexpanel_node_style_get_flex_grow", F_FlexboxGetFlexGrow, 1},
    {"flexpanel_node_style_get_flex_shrink", F_FlexboxGetFlexShrink, 1},
    {"flexpanel_node_style_get_flex_basis", F_FlexboxGetFlexBasis, 1},
    {"flexpanel_node_style_get_flex_direction", F_FlexboxGetFlexDirection, 1},
    {"flexpanel_node_style_get_flex_wrap", F_FlexboxGetFlexWrap, 1},
    {"flexpanel_node_style_get_gap", F_FlexboxGetGap, 2},
    {"flexpanel_node_style_get_position", F_FlexboxGetPosition, 2},
    {"flexpanel_node_style_get_justify_content", F_FlexboxGetJustifyContent, 1},
    {"flexpanel_node_style_get_direction", F_FlexboxGetDirection, 1},
    {"flexpanel_node_style_get_margin", F_FlexboxGetMargin, 2},
    {"flexpanel_node_style_get_padding", F_FlexboxGetPadding, 2},
    {"flexpanel_node_style_get_border", F_FlexboxGetBorder, 2},
    {"flexpanel_node_style_get_position_type", F_FlexboxGetPositionType, 1},
    {"flexpanel_node_style_get_min_width", F_FlexboxGetMinWidth, 1},
    {"flexpanel_node_style_get_max_width", F_FlexboxGetMaxWidth, 1},
    {"flexpanel_node_style_get_min_height", F_FlexboxGetMinHeight, 1},
    {"flexpanel_node_style_get_max_height", F_FlexboxGetMaxHeight, 1},
    {"flexpanel_node_style_get_width", F_FlexboxGetWidth, 1},
    {"flexpanel_node_style_get_height", F_FlexboxGetHeight, 1},
    {"flexpanel_node_style_set_align_content", F_FlexboxSetAlignContent, 2},
    {"flexpanel_node_style_set_align_items", F_FlexboxSetAlignItems, 2},
    {"flexpanel_node_style_set_align_self", F_FlexboxSetAlignSelf, 2},
    {"flexpanel_node_style_set_aspect_ratio", F_FlexboxSetAspectRatio, 2},
    {"flexpanel_node_style_set_display", F_FlexboxSetDisplay, 2},
    {"flexpanel_node_style_set_flex", F_FlexboxSetFlex, 2},
    {"flexpanel_node_style_set_flex_grow", F_FlexboxSetFlexGrow, 2},
    {"flexpanel_node_style_set_flex_shrink", F_FlexboxSetFlexShrink, 2},
    {"flexpanel_node_style_set_flex_basis", F_FlexboxSetFlexBasis, 3},
    {"flexpanel_node_style_set_flex_direction", F_FlexboxSetFlexDirection, 2},
    {"flexpanel_node_style_set_flex_wrap", F_FlexboxSetFlexWrap, 2},
    {"flexpanel_node_style_set_gap", F_FlexboxSetGap, 3},
    {"flexpanel_node_style_set_position", F_FlexboxSetPosition, 4},
    {"flexpanel_node_style_set_justify_content", F_FlexboxSetJustifyContent, 2},
    {"flexpanel_node_style_set_direction", F_FlexboxSetDirection, 2},
    {"flexpanel_node_style_set_margin", F_FlexboxSetMargin, 3},
    {"flexpanel_node_style_set_padding", F_FlexboxSetPadding, 3},
    {"flexpanel_node_style_set_border", F_FlexboxSetBorder, 3},
    {"flexpanel_node_style_set_position_type", F_FlexboxSetPositionType, 2},
    {"flexpanel_node_style_set_min_width", F_FlexboxSetMinWidth, 3},
    {"flexpanel_node_style_set_max_width", F_FlexboxSetMaxWidth, 3},
    {"flexpanel_node_style_set_min_height", F_FlexboxSetMinHeight, 3},
    {"flexpanel_node_style_set_max_height", F_FlexboxSetMaxHeight, 3},
    {"flexpanel_node_style_set_width", F_FlexboxSetWidth, 3},
    {"flexpanel_node_style_set_height", F_FlexboxSetHeight, 3},
};

}  // namespace

// Registers the node rows first and then the style rows, each in table order, so moving a row
// changes the order of registration.
void InitYogaFunctions() {
    for (const Row& r : kNodeRows) Function_Add(r.name, r.fn, r.argc, false);
    for (const Row& r : kStyleRows) Function_Add(r.name, r.fn, r.argc, false);
}

// Registers nothing itself: it hands InitYogaFunctions over as a callback for later use. It also
// gives the flexpanel code its JSON parser, together with the address of the parse error, so that
// the current error can be read after each parse.
void FlexPanelFunctions_Link() {
    Misc_SetFlexPanelRegistration(InitYogaFunctions);
    FLEXPANEL_SetJsonReader(JsonParse, &g_pJsonParseError);
}

// The flex layout engine's C-style interface: configurations, nodes in a tree,
// their flex styles, the layout of a tree and the read-back of its boxes.
//
// The UI layers and the flexpanel built-ins lay out through these calls only.
// The enumerations keep fixed numeric values, because scripts and the game
// data pass them as plain numbers.
//
// Invariants the interface keeps:
// - A node has at most one parent, and the parent links form no cycle: an
//   insertion that would break either is refused and changes nothing.
// - A node with a measure function has no children, and a node with children
//   takes no measure function.
// - No style value is NaN or infinite where the layout would use it: a point
//   setter takes such a value as undefined, a percent or ratio setter refuses it.
// - The boxes read back are relative to the parent and, with a point scale
//   factor above 0, have edges on that pixel grid.
#pragma once

#include <cstddef>
#include <cstdint>

struct YGNode;
struct YGConfig;

enum class YGDirection : int32_t { Inherit = 0, LTR = 1, RTL = 2 };
enum class YGFlexDirection : int32_t { Column = 0, ColumnReverse = 1, Row = 2, RowReverse = 3 };
enum class YGJustify : int32_t {
    FlexStart = 0,
    Center = 1,
    FlexEnd = 2,
    SpaceBetween = 3,
    SpaceAround = 4,
    SpaceEvenly = 5
};
enum class YGAlign : int32_t {
    Auto = 0,
    FlexStart = 1,
    Center = 2,
    FlexEnd = 3,
    Stretch = 4,
    Baseline = 5,
    SpaceBetween = 6,
    SpaceAround = 7,
    SpaceEvenly = 8
};
enum class YGPositionType : int32_t { Static = 0, Relative = 1, Absolute = 2 };
enum class YGWrap : int32_t { NoWrap = 0, Wrap = 1, WrapReverse = 2 };
enum class YGDisplay : int32_t { Flex = 0, None = 1 };
enum class YGEdge : int32_t {
    Left = 0,
    Top = 1,
    Right = 2,
    Bottom = 3,
    Start = 4,
    End = 5,
    Horizontal = 6,
    Vertical = 7,
    All = 8
};
enum class YGGutter : int32_t { Column = 0, Row = 1, All = 2 };
enum class YGUnit : int32_t { Undefined = 0, Point = 1, Percent = 2, Auto = 3 };
enum class YGMeasureMode : int32_t { Undefined = 0, Exactly = 1, AtMost = 2 };

// How many values each enumeration has; a value at or past the count is refused.
inline constexpr int32_t kYGDirectionCount = 3;
inline constexpr int32_t kYGFlexDirectionCount = 4;
inline constexpr int32_t kYGJustifyCount = 6;
inline constexpr int32_t kYGAlignCount = 9;
inline constexpr int32_t kYGPositionTypeCount = 3;
inline constexpr int32_t kYGWrapCount = 3;
inline constexpr int32_t kYGDisplayCount = 2;
inline constexpr int32_t kYGEdgeCount = 9;
inline constexpr int32_t kYGGutterCount = 3;

// A style length: its value is NaN when the unit is undefined or auto.
struct YGValue {
    float value;
    YGUnit unit;
};

struct YGSize {
    float width;
    float height;
};

// Asked for a childless node's content size. A size whose mode is undefined
// arrives as NaN; at most means the answer should not exceed it. The sizes
// offered and answered are those of the content, inside padding and border.
using YGMeasureFunc = YGSize (*)(const YGNode* node, float width, YGMeasureMode widthMode, float height,
                                 YGMeasureMode heightMode);

// A per-node value that YGNodeGetDepthRecursive takes the greatest of.
using YGNodeValueFunc = int32_t (*)(const YGNode* node);

// Configurations. A configuration lives until it is freed and every node made
// on it is freed; the point scale factor is 1 at first.
YGConfig* YGConfigNew();
void YGConfigFree(YGConfig* config);
// Pixels per point for rounding the boxes; 0 turns rounding off. A negative,
// NaN or infinite factor is refused.
void YGConfigSetPointScaleFactor(YGConfig* config, float pixelsPerPoint);
float YGConfigGetPointScaleFactor(const YGConfig* config);

// Nodes. A null configuration means the engine's shared default one.
YGNode* YGNodeNewWithConfig(YGConfig* config);
// Detaches the node from its parent and leaves its children without a parent.
void YGNodeFree(YGNode* node);
void YGNodeSetContext(YGNode* node, void* context);
void* YGNodeGetContext(const YGNode* node);

// Inserts child at index (0 to the child count). Refused, returning false and
// changing nothing, when the child has a parent, when it is the parent or one
// of its ancestors, when the index is out of range or when the parent has a
// measure function.
bool YGNodeInsertChild(YGNode* parent, YGNode* child, size_t index);
// Detaches child when its parent is this node; otherwise does nothing.
void YGNodeRemoveChild(YGNode* parent, YGNode* child);
void YGNodeRemoveAllChildren(YGNode* node);
size_t YGNodeGetChildCount(const YGNode* node);
// The child at index, or null when there is none.
YGNode* YGNodeGetChild(const YGNode* node, size_t index);
YGNode* YGNodeGetParent(const YGNode* node);
// The greatest value `value` gives over the node and every node below it;
// with no function, the number of levels of the subtree (1 for a leaf).
int32_t YGNodeGetDepthRecursive(const YGNode* node, YGNodeValueFunc value);

// Marks the node and its ancestors to be laid out again.
void YGNodeMarkDirty(YGNode* node);
bool YGNodeIsDirty(const YGNode* node);
// Installs (or, with null, removes) the measure function. Refused, returning
// false, when a function is given to a node that has children.
bool YGNodeSetMeasureFunc(YGNode* node, YGMeasureFunc measure);
bool YGNodeHasMeasureFunc(const YGNode* node);

// Style. An enumeration value outside its range is refused.
void YGNodeStyleSetDirection(YGNode* node, YGDirection direction);
YGDirection YGNodeStyleGetDirection(const YGNode* node);
void YGNodeStyleSetFlexDirection(YGNode* node, YGFlexDirection flexDirection);
YGFlexDirection YGNodeStyleGetFlexDirection(const YGNode* node);
void YGNodeStyleSetJustifyContent(YGNode* node, YGJustify justify);
YGJustify YGNodeStyleGetJustifyContent(const YGNode* node);
void YGNodeStyleSetAlignContent(YGNode* node, YGAlign align);
YGAlign YGNodeStyleGetAlignContent(const YGNode* node);
void YGNodeStyleSetAlignItems(YGNode* node, YGAlign align);
YGAlign YGNodeStyleGetAlignItems(const YGNode* node);
void YGNodeStyleSetAlignSelf(YGNode* node, YGAlign align);
YGAlign YGNodeStyleGetAlignSelf(const YGNode* node);
void YGNodeStyleSetPositionType(YGNode* node, YGPositionType positionType);
YGPositionType YGNodeStyleGetPositionType(const YGNode* node);
void YGNodeStyleSetFlexWrap(YGNode* node, YGWrap wrap);
YGWrap YGNodeStyleGetFlexWrap(const YGNode* node);
void YGNodeStyleSetDisplay(YGNode* node, YGDisplay display);
YGDisplay YGNodeStyleGetDisplay(const YGNode* node);

// Flex: a positive flex grows by it (basis 0), a negative one shrinks by its
// magnitude. Unset, flex reads NaN and grow and shrink read 0.
void YGNodeStyleSetFlex(YGNode* node, float flex);
float YGNodeStyleGetFlex(const YGNode* node);
void YGNodeStyleSetFlexGrow(YGNode* node, float flexGrow);
float YGNodeStyleGetFlexGrow(const YGNode* node);
void YGNodeStyleSetFlexShrink(YGNode* node, float flexShrink);
float YGNodeStyleGetFlexShrink(const YGNode* node);
void YGNodeStyleSetFlexBasis(YGNode* node, float points);
void YGNodeStyleSetFlexBasisPercent(YGNode* node, float percent);
void YGNodeStyleSetFlexBasisAuto(YGNode* node);
YGValue YGNodeStyleGetFlexBasis(const YGNode* node);

void YGNodeStyleSetWidth(YGNode* node, float points);
void YGNodeStyleSetWidthPercent(YGNode* node, float percent);
void YGNodeStyleSetWidthAuto(YGNode* node);
YGValue YGNodeStyleGetWidth(const YGNode* node);
void YGNodeStyleSetHeight(YGNode* node, float points);
void YGNodeStyleSetHeightPercent(YGNode* node, float percent);
void YGNodeStyleSetHeightAuto(YGNode* node);
YGValue YGNodeStyleGetHeight(const YGNode* node);
void YGNodeStyleSetMinWidth(YGNode* node, float points);
void YGNodeStyleSetMinWidthPercent(YGNode* node, float percent);
void YGNodeStyleSetMinWidthUndefined(YGNode* node);
YGValue YGNodeStyleGetMinWidth(const YGNode* node);
void YGNodeStyleSetMinHeight(YGNode* node, float points);
void YGNodeStyleSetMinHeightPercent(YGNode* node, float percent);
void YGNodeStyleSetMinHeightUndefined(YGNode* node);
YGValue YGNodeStyleGetMinHeight(const YGNode* node);
void YGNodeStyleSetMaxWidth(YGNode* node, float points);
void YGNodeStyleSetMaxWidthPercent(YGNode* node, float percent);
void YGNodeStyleSetMaxWidthUndefined(YGNode* node);
YGValue YGNodeStyleGetMaxWidth(const YGNode* node);
void YGNodeStyleSetMaxHeight(YGNode* node, float points);
void YGNodeStyleSetMaxHeightPercent(YGNode* node, float percent);
void YGNodeStyleSetMaxHeightUndefined(YGNode* node);
YGValue YGNodeStyleGetMaxHeight(const YGNode* node);

// Edges: a specific side wins over start or end, which win over horizontal or
// vertical, which win over all. An edge outside its range is refused.
void YGNodeStyleSetMargin(YGNode* node, YGEdge edge, float points);
void YGNodeStyleSetMarginPercent(YGNode* node, YGEdge edge, float percent);
void YGNodeStyleSetMarginAuto(YGNode* node, YGEdge edge);
YGValue YGNodeStyleGetMargin(const YGNode* node, YGEdge edge);
void YGNodeStyleSetPadding(YGNode* node, YGEdge edge, float points);
void YGNodeStyleSetPaddingPercent(YGNode* node, YGEdge edge, float percent);
YGValue YGNodeStyleGetPadding(const YGNode* node, YGEdge edge);
void YGNodeStyleSetBorder(YGNode* node, YGEdge edge, float width);
float YGNodeStyleGetBorder(const YGNode* node, YGEdge edge);  // NaN when unset
void YGNodeStyleSetPosition(YGNode* node, YGEdge edge, float points);
void YGNodeStyleSetPositionPercent(YGNode* node, YGEdge edge, float percent);
void YGNodeStyleSetPositionUndefined(YGNode* node, YGEdge edge);
YGValue YGNodeStyleGetPosition(const YGNode* node, YGEdge edge);
void YGNodeStyleSetGap(YGNode* node, YGGutter gutter, float gap);
float YGNodeStyleGetGap(const YGNode* node, YGGutter gutter);  // NaN when unset
// Width over height. NaN removes it; zero, negative or infinite ratios are refused.
void YGNodeStyleSetAspectRatio(YGNode* node, float aspectRatio);
float YGNodeStyleGetAspectRatio(const YGNode* node);  // NaN when unset

// Lays out the node's subtree within width and height (NaN: unconstrained);
// the node's own style size wins over the size given. A direction of inherit
// means left to right. Only dirty parts of the tree are computed again.
void YGNodeCalculateLayout(YGNode* node, float width, float height, YGDirection direction);

// The box of the last layout, relative to the parent's border box; right and
// bottom are the distances from the parent's right and bottom edges. Width and
// height are NaN until the node is first laid out.
float YGNodeLayoutGetLeft(const YGNode* node);
float YGNodeLayoutGetTop(const YGNode* node);
float YGNodeLayoutGetRight(const YGNode* node);
float YGNodeLayoutGetBottom(const YGNode* node);
float YGNodeLayoutGetWidth(const YGNode* node);
float YGNodeLayoutGetHeight(const YGNode* node);
YGDirection YGNodeLayoutGetDirection(const YGNode* node);
// True when the node's children in the flow overflowed its content box.
bool YGNodeLayoutGetHadOverflow(const YGNode* node);
// The computed edges; start and end follow the node's layout direction, and
// horizontal, vertical and all (which name no single side) read NaN.
float YGNodeLayoutGetMargin(const YGNode* node, YGEdge edge);
float YGNodeLayoutGetPadding(const YGNode* node, YGEdge edge);
float YGNodeLayoutGetBorder(const YGNode* node, YGEdge edge);

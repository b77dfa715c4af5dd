// A node's style turned into numbers for one layout: lengths taken against
// the size they are a percentage of, edges picked by precedence and writing
// direction, a box's bounds, and the flex factors the shorthand implies.
//
// Nothing here returns NaN where the layout adds or compares: unset edges are
// 0, unset bounds are 0 and infinity; only ResolveLength and ResolveInset
// return NaN, meaning "not given".
#pragma once

#include "runtime/flex/layout/FlexNode.h"

namespace kt::flex {

// Points as they are, a percent of ownerSize; NaN for auto, undefined, or a
// percent of an unknown size.
float ResolveLength(YGValue value, float ownerSize);

// The edge that sets `side`: the side itself, then start or end as the
// direction maps them, then horizontal or vertical, then all.
YGValue PickEdge(const YGValue (&edges)[kYGEdgeCount], Side side, YGDirection direction);

YGDirection ResolveDirection(const FlexStyle& style, YGDirection ownerDirection);
bool IsRow(YGFlexDirection direction);

float FlexGrowOf(const FlexStyle& style);
float FlexShrinkOf(const FlexStyle& style);
// The basis the style asks for: its own, else 0 for a positive flex, else auto.
YGValue FlexBasisOf(const FlexStyle& style);

// The size on the other axis that the style's aspect ratio (width over
// height) gives for `size` on `known`; NaN when the style has no ratio.
float FromAspectRatio(const FlexStyle& style, Axis known, float size);

// The space between items laid along `axis`: the column gutter between
// items side by side, the row gutter between items one above the other, each
// falling back to the gutter for both; never negative.
float GapAlong(const FlexStyle& style, Axis axis);

// A node's padding, border and bounds for one layout.
struct ResolvedBox {
    YGDirection direction = YGDirection::LTR;
    float padding[kSideCount] = {0, 0, 0, 0};
    float border[kSideCount] = {0, 0, 0, 0};
    float minSize[kAxisCount] = {0, 0};
    float maxSize[kAxisCount] = {0, 0};

    float Leading(Axis axis) const;   // padding and border on the left or top
    float Trailing(Axis axis) const;  // padding and border on the right or bottom
    float PaddingBorder(Axis axis) const { return Leading(axis) + Trailing(axis); }
    // value within the bounds (the minimum wins over the maximum), and never
    // below the padding and border.
    float Bound(Axis axis, float value) const;
    // The size on one axis of a box whose content (with padding and border)
    // is `content`, under a constraint: exact wins, at most caps the content.
    float Fit(Axis axis, float given, YGMeasureMode mode, float content) const;
};

// Padding and border percentages are of ownerWidth; bounds of the owner's
// size on their own axis.
ResolvedBox ResolveBox(const YGNode* node, YGDirection ownerDirection, float ownerWidth, float ownerHeight);

// The node's margins (auto counted as 0; `isAuto` says which were auto).
void ResolveMargins(const YGNode* node, YGDirection direction, float ownerWidth, float out[kSideCount],
                    bool isAuto[kSideCount]);

// The node's position inset on a side, or NaN when not given.
float ResolveInset(const YGNode* node, Side side, YGDirection direction, float ownerSize);

}  // namespace kt::flex

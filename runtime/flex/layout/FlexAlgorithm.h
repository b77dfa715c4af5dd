// The layout pass's steps, shared by its units: one node laid out or measured
// for given inputs (through its caches), the flex step of a node with
// children, hidden subtrees, and the rounding of the finished boxes.
//
// Sizes are border boxes throughout: margins belong to the parent's
// arithmetic, padding and border to the node's own.
#pragma once

#include "runtime/flex/layout/FlexNode.h"
#include "runtime/flex/layout/FlexResolve.h"

namespace kt::flex {

// Returns the node's size for the inputs. With `perform` the node's computed
// box is set and its children are placed; without, nothing is stored but the
// node's measurement cache.
YGSize LayoutNode(YGNode* node, const LayoutInputs& inputs, bool perform);

// The flex step for a node with children; `box` is the node's resolved box.
YGSize LayoutContainer(YGNode* node, const LayoutInputs& inputs, const ResolvedBox& box, bool perform);

// What an absolutely positioned child needs of its parent, once the parent's
// size is known: the parent's box and size, its main axis, and on each
// physical axis whether the logical start is the right or bottom side.
struct ContainerFrame {
    const YGNode* node = nullptr;
    const ResolvedBox* box = nullptr;
    float size[kAxisCount] = {0, 0};
    Axis main = kVertical;
    bool reversed[kAxisCount] = {false, false};
};

// Sizes, lays out and places a child taken out of the flow: by its insets
// within the parent's padding box, else where the parent's justify and align
// would put it as the only item.
void PlaceAbsoluteChild(YGNode* child, const ContainerFrame& frame);

// A node that is not displayed: a zero box at its parent's origin, for it and
// everything below it, which counts as laid out.
void HideSubtree(YGNode* node);

// Sets every node's read-back box from its computed one, with each edge's
// absolute position rounded to 1/scale (no rounding when scale is 0).
void RoundLayout(YGNode* root, float scale);

}  // namespace kt::flex

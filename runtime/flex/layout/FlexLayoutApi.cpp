// Laying out a tree from its root, and reading the boxes back.
#include <algorithm>
#include <cmath>

#include "runtime/flex/layout/FlexAlgorithm.h"

using kt::flex::IsDefined;
using kt::flex::kAxisCount;
using kt::flex::kBottom;
using kt::flex::kHorizontal;
using kt::flex::kLeft;
using kt::flex::kRight;
using kt::flex::kSideCount;
using kt::flex::kTop;
using kt::flex::kUndefined;
using kt::flex::kVertical;

namespace kt::flex {

namespace {

// The root's inputs: its own style size wins, else the size given less its
// margins; an unknown size leaves the axis unconstrained.
LayoutInputs RootInputs(const YGNode* node, const float given[kAxisCount], YGDirection ownerDirection,
                        const float margin[kSideCount]) {
    LayoutInputs in;
    in.ownerWidth = given[kHorizontal];
    in.ownerHeight = given[kVertical];
    in.ownerDirection = ownerDirection;
    // The given size stands in for the owner, so percentage minimums and maximums of the root are
    // taken of it, and padding percentages of its width.
    const ResolvedBox box = ResolveBox(node, ownerDirection, given[kHorizontal], given[kVertical]);
    float size[kAxisCount];
    YGMeasureMode mode[kAxisCount];
    for (int32_t a = 0; a < kAxisCount; ++a) {
        // A percentage of an unknown given size resolves to NaN, so such an axis falls through to
        // the unconstrained branch; 50% of a given 400 is 200.
        const float own = ResolveLength(node->style.size[a], given[a]);
        const float margins = a == kHorizontal ? margin[kLeft] + margin[kRight] : margin[kTop] + margin[kBottom];
        if (IsDefined(own)) {
            // A size of the root's own is held to its minimum, maximum and padding plus border
            // here, and margins are not taken off it.
            size[a] = box.Bound(Axis(a), own);
            mode[a] = YGMeasureMode::Exactly;
        } else if (IsDefined(given[a])) {
            // Without a size of its own the root fills the given room: 300 with margins of 10 and
            // 20 leaves 270. Margins wider than the room give 0, not a negative size.
            size[a] = std::max(given[a] - margins, 0.0f);
            mode[a] = YGMeasureMode::Exactly;
        } else {
            // Size and mode are set to undefined together, so the axis takes its length from the
            // content or from an aspect ratio.
            size[a] = kUndefined;
            mode[a] = YGMeasureMode::Undefined;
        }
    }
    in.width = size[kHorizontal];
    in.widthMode = mode[kHorizontal];
    in.height = size[kVertical];
    in.heightMode = mode[kVertical];
    return in;
}

// The root sits at its margins, moved by its own insets.
void PlaceRoot(YGNode* node, const float given[kAxisCount], const float margin[kSideCount]) {
    // Direction, width and height are read from the computed box, so this must run after
    // LayoutNode has performed a layout or found a matching performed entry.
    LayoutBox& c = node->computed;
    const YGDirection dir = c.direction;
    // StorePerformed fills in padding and border but not margins, so the root's are written here.
    std::copy(margin, margin + kSideCount, c.margin);
    float left = margin[kLeft], top = margin[kTop];
    if (node->style.positionType != YGPositionType::Static) {
        const float l = ResolveInset(node, kLeft, dir, given[kHorizontal]);
        const float r = ResolveInset(node, kRight, dir, given[kHorizontal]);
        const float t = ResolveInset(node, kTop, dir, given[kVertical]);
        const float b = ResolveInset(node, kBottom, dir, given[kVertical]);
        // The left inset wins when both are set. A right inset alone moves the box the other way:
        // right 5 with a left margin of 10 puts left at 5.
        left += IsDefined(l) ? l : IsDefined(r) ? -r : 0.0f;
        top += IsDefined(t) ? t : IsDefined(b) ? -b : 0.0f;
    }
    // With an unknown width the owner is taken to wrap the root exactly, so the right offset below
    // comes out as the right margin.
    const float ownerWidth = IsDefined(given[kHorizontal]) ? given[kHorizontal] : left + c.width + margin[kRight];
    const float ownerHeight = IsDefined(given[kVertical]) ? given[kVertical] : top + c.height + margin[kBottom];
    c.position[kLeft] = left;
    c.position[kTop] = top;
    // For a given width of 400, left 10 and width 270, the right offset is 120. It goes negative
    // when the root reaches past the owner's edge.
    c.position[kRight] = ownerWidth - left - c.width;
    c.position[kBottom] = ownerHeight - top - c.height;
}

// The member pointer chooses which array of the box to read, so margin, padding and border share
// one edge look-up. The values come from the rounded `layout`, not from `computed`.
float SideOf(const YGNode* node, const float (kt::flex::LayoutBox::*sides)[kSideCount], YGEdge edge) {
    if (!node) return kUndefined;
    // Start and End follow the direction stored by the last layout, not the current style, so they
    // agree with the sides stored beside it.
    const bool rtl = node->layout.direction == YGDirection::RTL;
    switch (edge) {
        case YGEdge::Left:
        case YGEdge::Top:
        case YGEdge::Right:
        case YGEdge::Bottom:
            // The cast works because the first four edges of YGEdge have the same numbers as Side;
            // renumbering either breaks it.
            return (node->layout.*sides)[static_cast<int32_t>(edge)];
        case YGEdge::Start:
            return (node->layout.*sides)[rtl ? kRight : kLeft];
        case YGEdge::End:
            return (node->layout.*sides)[rtl ? kLeft : kRight];
        // Edges such as Horizontal, Vertical and All name no single side, so there is no one value
        // to return and the answer is NaN.
        default:
            return kUndefined;
    }
}

}  // namespace

}  // namespace kt::flex

// Lays out the tree below the node in a fixed order: resolve the root's margins and inputs, lay
// out, place the root, then round. Each step reads what the one before it produced.
void YGNodeCalculateLayout(YGNode* node, float width, float height, YGDirection direction) {
    if (!node) return;
    const auto d = static_cast<int32_t>(direction);
    // Whatever is not RTL, Inherit included, becomes LTR, so the layout starts from a definite
    // direction.
    const YGDirection ownerDirection =
        d == static_cast<int32_t>(YGDirection::RTL) ? YGDirection::RTL : YGDirection::LTR;
    // NaN and infinity both mean an unknown size, and a negative size counts as 0.
    const float given[kAxisCount] = {std::isfinite(width) ? std::max(width, 0.0f) : kUndefined,
                                     std::isfinite(height) ? std::max(height, 0.0f) : kUndefined};
    float margin[kSideCount];
    bool isAuto[kSideCount];
    // Start and End margins are mapped to sides by the root's own direction, which may differ from
    // the owner's.
    const YGDirection own = kt::flex::ResolveDirection(node->style, ownerDirection);
    // Vertical margins take their percentages of the width too, and auto margins come out as 0.
    kt::flex::ResolveMargins(node, own, given[kHorizontal], margin, isAuto);
    const kt::flex::LayoutInputs in = kt::flex::RootInputs(node, given, ownerDirection, margin);
    kt::flex::LayoutNode(node, in, true);
    kt::flex::PlaceRoot(node, given, margin);
    // A node laid out on its own no longer has the box its parent gave it.
    if (node->parent) kt::flex::MarkDirty(node->parent);
    // Rounding comes last because PlaceRoot has only just set the root's position. The scale
    // factor comes from the configuration of the node the layout starts at.
    kt::flex::RoundLayout(node, node->config ? node->config->pointScaleFactor : 0.0f);
}

// The offsets start at 0, so a node not yet laid out reads 0 here, while a null node reads NaN.
float YGNodeLayoutGetLeft(const YGNode* node) { return node ? node->layout.position[kLeft] : kUndefined; }
float YGNodeLayoutGetTop(const YGNode* node) { return node ? node->layout.position[kTop] : kUndefined; }
float YGNodeLayoutGetRight(const YGNode* node) { return node ? node->layout.position[kRight] : kUndefined; }
float YGNodeLayoutGetBottom(const YGNode* node) { return node ? node->layout.position[kBottom] : kUndefined; }
// Width and height start as NaN, so a caller can tell a node that has had no layout from one of
// size 0.
float YGNodeLayoutGetWidth(const YGNode* node) { return node ? node->layout.width : kUndefined; }
float YGNodeLayoutGetHeight(const YGNode* node) { return node ? node->layout.height : kUndefined; }
YGDirection YGNodeLayoutGetDirection(const YGNode* node) {
    // Inherit is the answer for a null node and also for one that has not been laid out.
    return node ? node->layout.direction : YGDirection::Inherit;
}
bool YGNodeLayoutGetHadOverflow(const YGNode* node) { return node && node->layout.hadOverflow; }
float YGNodeLayoutGetMargin(const YGNode* node, YGEdge edge) {
    return kt::flex::SideOf(node, &kt::flex::LayoutBox::margin, edge);
}
float YGNodeLayoutGetPadding(const YGNode* node, YGEdge edge) {
    return kt::flex::SideOf(node, &kt::flex::LayoutBox::padding, edge);
}
float YGNodeLayoutGetBorder(const YGNode* node, YGEdge edge) {
    return kt::flex::SideOf(node, &kt::flex::LayoutBox::border, edge);
}

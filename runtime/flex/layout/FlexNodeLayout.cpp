// One node's layout: the cache look-up, the sizes of leaves (measured or
// empty), and the hand-over to the flex step for nodes with children.
#include <algorithm>
#include <cmath>

#include "runtime/flex/layout/FlexAlgorithm.h"

namespace kt::flex {

namespace {

// A constraint as the node can use it: an unknown size has mode undefined.
LayoutInputs Normalised(const LayoutInputs& in) {
    // Constraints that mean the same must become equal, as the result is the cache key: width 50
    // with mode undefined and NaN with mode undefined both turn into NaN, undefined.
    LayoutInputs n = in;
    if (n.widthMode == YGMeasureMode::Undefined || !std::isfinite(n.width)) {
        n.widthMode = YGMeasureMode::Undefined;
        n.width = kUndefined;
    } else {
        // A finite negative size counts as 0, so it shares its cache entry with 0.
        n.width = std::max(n.width, 0.0f);
    }
    if (n.heightMode == YGMeasureMode::Undefined || !std::isfinite(n.height)) {
        n.heightMode = YGMeasureMode::Undefined;
        n.height = kUndefined;
    } else {
        n.height = std::max(n.height, 0.0f);
    }
    return n;
}

bool FromCache(const YGNode* node, const LayoutInputs& in, bool perform, YGSize* out) {
    // A performed layout also answers a measurement, since its size is the same. The dirty flag is
    // not looked at: MarkDirty clears hasPerformed instead.
    if (node->hasPerformed && SameInputs(node->performed.inputs, in)) {
        *out = node->performed.size;
        return true;
    }
    // A measured entry holds just a size. It cannot stand in for a performed layout, which must
    // also leave the boxes filled in.
    if (perform) return false;
    for (int32_t i = 0; i < node->measuredCount; ++i) {
        if (SameInputs(node->measured[i].inputs, in)) {
            *out = node->measured[i].size;
            return true;
        }
    }
    return false;
}

void StoreMeasured(YGNode* node, const LayoutInputs& in, YGSize size) {
    // The slots are used in a ring: with 8 of them, the ninth measurement overwrites the first
    // while the count stays at 8.
    node->measured[node->nextMeasured] = CacheEntry{in, size};
    node->nextMeasured = (node->nextMeasured + 1) % kMeasureCacheSize;
    node->measuredCount = std::min(node->measuredCount + 1, kMeasureCacheSize);
}

// What a measure function is offered on one axis: the room inside padding and
// border. An unconstrained axis with a maximum size is offered at most that.
void Offer(const ResolvedBox& box, Axis axis, float given, YGMeasureMode mode, float* size, YGMeasureMode* offered) {
    // The sizes coming in include padding and border, while a measure function works on the
    // content alone, so this is taken off in each constrained case.
    const float pb = box.PaddingBorder(axis);
    *offered = mode;
    switch (mode) {
        case YGMeasureMode::Exactly:
            *size = box.Bound(axis, given) - pb;
            break;
        // Only the maximum is applied: a given 100 with maximum 60 and 20 of padding and border
        // offers 40. The minimum is applied later, by Fit.
        case YGMeasureMode::AtMost:
            *size = std::min(given, box.maxSize[axis]) - pb;
            break;
        default:
            if (std::isfinite(box.maxSize[axis])) {
                *offered = YGMeasureMode::AtMost;
                *size = box.maxSize[axis] - pb;
            } else {
                *size = kUndefined;
            }
            break;
    }
    // Room smaller than padding and border would go negative: 10 given with 20 of them is offered
    // as 0.
    if (IsDefined(*size)) *size = std::max(*size, 0.0f);
}

// A measured length that is NaN, infinite or negative counts as 0.
float Sane(float v) { return std::isfinite(v) && v > 0 ? v : 0.0f; }

YGSize LeafSize(YGNode* node, const LayoutInputs& in, const ResolvedBox& box) {
    // A leaf without content is still as large as its padding and border.
    float content[kAxisCount] = {box.PaddingBorder(kHorizontal), box.PaddingBorder(kVertical)};
    const bool exact = in.widthMode == YGMeasureMode::Exactly && in.heightMode == YGMeasureMode::Exactly;
    // With both axes exact, Fit ignores the content, so the measure function need not be called.
    if (node->measure && !exact) {
        float w, h;
        YGMeasureMode wm, hm;
        Offer(box, kHorizontal, in.width, in.widthMode, &w, &wm);
        Offer(box, kVertical, in.height, in.heightMode, &h, &hm);
        const YGSize m = node->measure(node, w, wm, h, hm);
        // The measured size excludes padding and border, so it is added to them before fitting.
        content[kHorizontal] += Sane(m.width);
        content[kVertical] += Sane(m.height);
    }
    // Limits are applied to the whole box: 130 measured plus 20 of padding and border, at most 100
    // given, comes out as 100 when the bounds allow it.
    return YGSize{box.Fit(kHorizontal, in.width, in.widthMode, content[kHorizontal]),
                  box.Fit(kVertical, in.height, in.heightMode, content[kVertical])};
}

// Position and margins are not touched here; for the root, PlaceRoot sets them afterwards.
void StorePerformed(YGNode* node, const LayoutInputs& in, const ResolvedBox& box, YGSize size) {
    LayoutBox& c = node->computed;
    c.width = size.width;
    c.height = size.height;
    c.direction = box.direction;
    std::copy(box.padding, box.padding + kSideCount, c.padding);
    std::copy(box.border, box.border + kSideCount, c.border);
    // A leaf has no children to overflow it, so a flag left from when it had some is cleared. With
    // children, the flag is left as it stands.
    if (node->children.empty()) c.hadOverflow = false;
    node->performed = CacheEntry{in, size};
    node->hasPerformed = true;
    node->dirty = false;
}

// With an aspect ratio, an exact size on one axis makes the other exact.
LayoutInputs WithAspectRatio(const YGNode* node, const ResolvedBox& box, const LayoutInputs& in) {
    const bool wide = in.widthMode == YGMeasureMode::Exactly, tall = in.heightMode == YGMeasureMode::Exactly;
    // With both axes exact the ratio has nothing to decide, and with neither there is no length to
    // derive from.
    if (wide == tall || !IsDefined(node->style.aspectRatio)) return in;
    LayoutInputs out = in;
    if (wide) {
        // The known axis is bounded before the ratio is applied and the result is bounded again:
        // ratio 2 and width 100 give height 50, which a minimum height of 60 raises to 60.
        out.height = box.Bound(kVertical, FromAspectRatio(node->style, kHorizontal, box.Bound(kHorizontal, in.width)));
        out.heightMode = YGMeasureMode::Exactly;
    } else {
        out.width = box.Bound(kHorizontal, FromAspectRatio(node->style, kVertical, box.Bound(kVertical, in.height)));
        out.widthMode = YGMeasureMode::Exactly;
    }
    return out;
}

}  // namespace

YGSize LayoutNode(YGNode* node, const LayoutInputs& raw, bool perform) {
    // This must come before the look-up, because entries are stored under normalised inputs.
    const LayoutInputs in = Normalised(raw);
    YGSize size;
    // On a hit for a performed layout, `computed` already describes these inputs, so nothing below
    // the node is visited.
    if (FromCache(node, in, perform, &size)) return size;
    const ResolvedBox box = ResolveBox(node, in.ownerDirection, in.ownerWidth, in.ownerHeight);
    const LayoutInputs sized = WithAspectRatio(node, box, in);
    if (node->children.empty()) {
        // Measuring a container whose two sizes are exact needs no visit to its children: the
        // bounded sizes are the answer.
        size = LeafSize(node, sized, box);
    } else if (!perform && sized.widthMode == YGMeasureMode::Exactly && sized.heightMode == YGMeasureMode::Exactly) {
        size = YGSize{box.Bound(kHorizontal, sized.width), box.Bound(kVertical, sized.height)};
    } else {
        size = LayoutContainer(node, sized, box, perform);
    }
    if (perform) {
        // Both stores use `in`, not the inputs changed by the aspect ratio, because `in` is what
        // the next look-up compares.
        StorePerformed(node, in, box, size);
    } else {
        StoreMeasured(node, in, size);
    }
    return size;
}

void HideSubtree(YGNode* node) {
    // A fresh box clears old offsets, margins and flags, but its width and height start as NaN, so
    // they are set to 0 separately.
    node->computed = LayoutBox{};
    node->computed.width = 0;
    node->computed.height = 0;
    // Dropping the caches makes a later layout compute the boxes afresh instead of accepting an
    // entry that no longer matches the zeroed box.
    node->hasPerformed = false;
    node->measuredCount = 0;
    node->nextMeasured = 0;
    node->dirty = false;
    for (YGNode* child : node->children) HideSubtree(child);
}

}  // namespace kt::flex

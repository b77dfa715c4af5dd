// The flex layout engine's records: a configuration, and a node with its
// style, its place in the tree, the box of its last layout and the caches that
// let a clean subtree skip layout.
//
// Invariants:
// - Every child's parent is the node whose children hold it, once.
// - A cache entry of a node describes the node's current style and subtree:
//   any change to either marks the node dirty, which empties its caches and
//   those of its ancestors. The performed entry, when present, holds the inputs
//   whose layout `computed` describes.
// - `computed` is the unrounded box of the last layout; `layout` is what the
//   read-back functions give (the same box with edges rounded to the pixel grid).
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "runtime/flex/layout/FlexApi.h"

struct YGConfig {
    float pointScaleFactor = 1.0f;
    // Nodes made on this configuration and not yet freed; the configuration is
    // deleted once it has been freed and the last of them goes.
    int32_t nodeCount = 0;
    bool released = false;
};

namespace kt::flex {

inline constexpr float kUndefined = std::numeric_limits<float>::quiet_NaN();
inline constexpr YGValue kValueUndefined{kUndefined, YGUnit::Undefined};
inline constexpr YGValue kValueAuto{kUndefined, YGUnit::Auto};

inline bool IsDefined(float v) { return !std::isnan(v); }

// The two physical axes; style and computed sizes are indexed by them.
enum Axis : int32_t { kHorizontal = 0, kVertical = 1 };
inline constexpr int32_t kAxisCount = 2;
// The four physical sides, numbered as the first four edges of YGEdge.
enum Side : int32_t { kLeft = 0, kTop = 1, kRight = 2, kBottom = 3 };
inline constexpr int32_t kSideCount = 4;

struct FlexStyle {
    YGDirection direction = YGDirection::Inherit;
    YGFlexDirection flexDirection = YGFlexDirection::Column;
    YGJustify justifyContent = YGJustify::FlexStart;
    YGAlign alignContent = YGAlign::FlexStart;
    YGAlign alignItems = YGAlign::Stretch;
    YGAlign alignSelf = YGAlign::Auto;
    YGPositionType positionType = YGPositionType::Relative;
    YGWrap flexWrap = YGWrap::NoWrap;
    YGDisplay display = YGDisplay::Flex;
    float flex = kUndefined;
    float flexGrow = kUndefined;
    float flexShrink = kUndefined;
    YGValue flexBasis = kValueAuto;
    YGValue size[kAxisCount] = {kValueAuto, kValueAuto};
    YGValue minSize[kAxisCount] = {kValueUndefined, kValueUndefined};
    YGValue maxSize[kAxisCount] = {kValueUndefined, kValueUndefined};
    YGValue margin[kYGEdgeCount] = {kValueUndefined, kValueUndefined, kValueUndefined, kValueUndefined, kValueUndefined,
                                    kValueUndefined, kValueUndefined, kValueUndefined, kValueUndefined};
    YGValue padding[kYGEdgeCount] = {kValueUndefined, kValueUndefined, kValueUndefined,
                                     kValueUndefined, kValueUndefined, kValueUndefined,
                                     kValueUndefined, kValueUndefined, kValueUndefined};
    // Border widths are points only; kept as lengths so edges resolve alike.
    YGValue border[kYGEdgeCount] = {kValueUndefined, kValueUndefined, kValueUndefined, kValueUndefined, kValueUndefined,
                                    kValueUndefined, kValueUndefined, kValueUndefined, kValueUndefined};
    YGValue position[kYGEdgeCount] = {kValueUndefined, kValueUndefined, kValueUndefined,
                                      kValueUndefined, kValueUndefined, kValueUndefined,
                                      kValueUndefined, kValueUndefined, kValueUndefined};
    YGValue gap[kYGGutterCount] = {kValueUndefined, kValueUndefined, kValueUndefined};
    float aspectRatio = kUndefined;
};

// What a node's layout depends on besides its own style and subtree.
struct LayoutInputs {
    float width = kUndefined;
    float height = kUndefined;
    YGMeasureMode widthMode = YGMeasureMode::Undefined;
    YGMeasureMode heightMode = YGMeasureMode::Undefined;
    // The size percentages of the node's own margins, padding and bounds are
    // taken of (the parent's inner size; NaN when it is not known).
    float ownerWidth = kUndefined;
    float ownerHeight = kUndefined;
    YGDirection ownerDirection = YGDirection::LTR;
};

bool SameInputs(const LayoutInputs& a, const LayoutInputs& b);

struct CacheEntry {
    LayoutInputs inputs;
    YGSize size;
};
inline constexpr int32_t kMeasureCacheSize = 8;

struct LayoutBox {
    // Offsets in the parent's border box: left and top from its left and top
    // edges, right and bottom from its right and bottom edges.
    float position[kSideCount] = {0, 0, 0, 0};
    float width = kUndefined;
    float height = kUndefined;
    float margin[kSideCount] = {0, 0, 0, 0};
    float padding[kSideCount] = {0, 0, 0, 0};
    float border[kSideCount] = {0, 0, 0, 0};
    YGDirection direction = YGDirection::Inherit;
    bool hadOverflow = false;
};

// Marks the node and every ancestor dirty and empties their caches.
void MarkDirty(YGNode* node);
// The configuration nodes made without one use; never freed.
YGConfig* SharedDefaultConfig();

}  // namespace kt::flex

struct YGNode {
    kt::flex::FlexStyle style;
    YGConfig* config = nullptr;
    void* context = nullptr;
    YGMeasureFunc measure = nullptr;
    YGNode* parent = nullptr;
    std::vector<YGNode*> children;
    bool dirty = true;
    kt::flex::LayoutBox computed;
    kt::flex::LayoutBox layout;
    bool hasPerformed = false;
    kt::flex::CacheEntry performed;
    kt::flex::CacheEntry measured[kt::flex::kMeasureCacheSize];
    int32_t measuredCount = 0;
    int32_t nextMeasured = 0;
};

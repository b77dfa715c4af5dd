// Resolution of style values for one layout (see FlexResolve.h).
#include "runtime/flex/layout/FlexResolve.h"

#include <algorithm>
#include <limits>

namespace kt::flex {

namespace {

constexpr float kPercent = 100.0f;
// Infinity as the maximum leaves std::min without effect, and lets Offer recognise an axis without
// a limit by testing for a finite value.
constexpr float kUnbounded = std::numeric_limits<float>::infinity();

// Auto counts as set, so an auto left margin is chosen over a Horizontal or All value.
bool IsSet(YGValue v) { return v.unit != YGUnit::Undefined; }

YGValue EdgeAt(const YGValue (&edges)[kYGEdgeCount], YGEdge edge) { return edges[static_cast<int32_t>(edge)]; }

void ResolveSides(const YGValue (&edges)[kYGEdgeCount], YGDirection direction, float ownerWidth,
                  float out[kSideCount]) {
    // All four sides use the owner's width, top and bottom included: 10% top padding in an owner
    // 200 wide is 20.
    for (int32_t s = 0; s < kSideCount; ++s) {
        const float v = ResolveLength(PickEdge(edges, Side(s), direction), ownerWidth);
        // Padding and border are never negative and count 0 when unresolvable.
        out[s] = IsDefined(v) ? std::max(v, 0.0f) : 0.0f;
    }
}

}  // namespace

// Auto and undefined values resolve to NaN, as does a percentage of an unknown size, so callers
// have one test for all of them. 25% of 80 is 20.
float ResolveLength(YGValue value, float ownerSize) {
    switch (value.unit) {
        case YGUnit::Point:
            return value.value;
        case YGUnit::Percent:
            return IsDefined(ownerSize) ? value.value * ownerSize / kPercent : kUndefined;
        default:
            return kUndefined;
    }
}

// The more specific edge wins: the physical side, then Start or End for left and right, then
// Horizontal or Vertical, then All. If none is set, the undefined value of All is returned.
YGValue PickEdge(const YGValue (&edges)[kYGEdgeCount], Side side, YGDirection direction) {
    const bool rtl = direction == YGDirection::RTL;
    YGValue v = EdgeAt(edges, YGEdge(side));
    if (IsSet(v)) return v;
    if (side == kLeft || side == kRight) {
        // Left is the start side in LTR and right is in RTL; comparing with `rtl` swaps the two.
        const bool startSide = (side == kLeft) != rtl;
        v = EdgeAt(edges, startSide ? YGEdge::Start : YGEdge::End);
        if (IsSet(v)) return v;
        v = EdgeAt(edges, YGEdge::Horizontal);
    } else {
        v = EdgeAt(edges, YGEdge::Vertical);
    }
    return IsSet(v) ? v : EdgeAt(edges, YGEdge::All);
}

YGDirection ResolveDirection(const FlexStyle& style, YGDirection ownerDirection) {
    if (style.direction != YGDirection::Inherit) return style.direction;
    // An owner without a definite direction counts as LTR, so the result is not Inherit.
    return ownerDirection == YGDirection::Inherit ? YGDirection::LTR : ownerDirection;
}

bool IsRow(YGFlexDirection direction) {
    return direction == YGFlexDirection::Row || direction == YGFlexDirection::RowReverse;
}

float FlexGrowOf(const FlexStyle& style) {
    // An explicit flexGrow wins over the shorthand even when it is 0, and a negative one counts as
    // 0.
    if (IsDefined(style.flexGrow)) return std::max(style.flexGrow, 0.0f);
    return IsDefined(style.flex) && style.flex > 0 ? style.flex : 0.0f;
}

float FlexShrinkOf(const FlexStyle& style) {
    if (IsDefined(style.flexShrink)) return std::max(style.flexShrink, 0.0f);
    // Only a negative shorthand gives shrink: flex -2 shrinks by 2, while flex 2 gives 0 here and
    // 2 in FlexGrowOf.
    return IsDefined(style.flex) && style.flex < 0 ? -style.flex : 0.0f;
}

YGValue FlexBasisOf(const FlexStyle& style) {
    const YGUnit unit = style.flexBasis.unit;
    if (unit == YGUnit::Point || unit == YGUnit::Percent) return style.flexBasis;
    // A positive shorthand starts the item from 0 rather than from its content, but an explicit
    // basis in points or percent has already won above.
    if (IsDefined(style.flex) && style.flex > 0) return YGValue{0.0f, YGUnit::Point};
    return kValueAuto;
}

float FromAspectRatio(const FlexStyle& style, Axis known, float size) {
    const float ratio = style.aspectRatio;
    if (!IsDefined(ratio) || !(ratio > 0) || !IsDefined(size)) return kUndefined;
    // The ratio is width over height: at ratio 2 a width of 100 gives a height of 50, and a height
    // of 50 gives a width of 100.
    return known == kHorizontal ? size / ratio : size * ratio;
}

float GapAlong(const FlexStyle& style, Axis axis) {
    // Space along the horizontal axis lies between columns, so it is the Column gutter. A value
    // not in points falls back to All, and then to 0.
    YGValue g = style.gap[static_cast<int32_t>(axis == kHorizontal ? YGGutter::Column : YGGutter::Row)];
    if (g.unit != YGUnit::Point) g = style.gap[static_cast<int32_t>(YGGutter::All)];
    return g.unit == YGUnit::Point ? std::max(g.value, 0.0f) : 0.0f;
}

float ResolvedBox::Leading(Axis axis) const {
    // Leading means the physical left or top, whatever the direction or flex order.
    const Side s = axis == kHorizontal ? kLeft : kTop;
    return padding[s] + border[s];
}

float ResolvedBox::Trailing(Axis axis) const {
    const Side s = axis == kHorizontal ? kRight : kBottom;
    return padding[s] + border[s];
}

float ResolvedBox::Bound(Axis axis, float value) const {
    float v = std::min(value, maxSize[axis]);
    // The minimum is applied after the maximum and so wins: value 40, maximum 30 and minimum 50
    // give 50. Padding and border of 60 would raise that to 60.
    v = std::max(v, minSize[axis]);
    return std::max(v, PaddingBorder(axis));
}

// The content passed in already includes padding and border. An exact size ignores it, and an
// at-most size caps it before the bounds apply, so a minimum can still exceed the given room.
float ResolvedBox::Fit(Axis axis, float given, YGMeasureMode mode, float content) const {
    switch (mode) {
        case YGMeasureMode::Exactly:
            return Bound(axis, given);
        case YGMeasureMode::AtMost:
            return Bound(axis, std::min(content, given));
        default:
            return Bound(axis, content);
    }
}

ResolvedBox ResolveBox(const YGNode* node, YGDirection ownerDirection, float ownerWidth, float ownerHeight) {
    ResolvedBox box;
    const FlexStyle& style = node->style;
    // The direction has to be settled first, because Start and End padding and border are mapped
    // to sides with it.
    box.direction = ResolveDirection(style, ownerDirection);
    ResolveSides(style.padding, box.direction, ownerWidth, box.padding);
    ResolveSides(style.border, box.direction, ownerWidth, box.border);
    const float owner[kAxisCount] = {ownerWidth, ownerHeight};
    for (int32_t a = 0; a < kAxisCount; ++a) {
        const float lo = ResolveLength(style.minSize[a], owner[a]);
        const float hi = ResolveLength(style.maxSize[a], owner[a]);
        box.minSize[a] = IsDefined(lo) ? std::max(lo, 0.0f) : 0.0f;
        // An unresolvable maximum, such as a percentage of an unknown height, sets no limit, and
        // an unresolvable minimum counts as 0.
        box.maxSize[a] = IsDefined(hi) ? std::max(hi, 0.0f) : kUnbounded;
    }
    return box;
}

void ResolveMargins(const YGNode* node, YGDirection direction, float ownerWidth, float out[kSideCount],
                    bool isAuto[kSideCount]) {
    for (int32_t s = 0; s < kSideCount; ++s) {
        const YGValue v = PickEdge(node->style.margin, Side(s), direction);
        isAuto[s] = v.unit == YGUnit::Auto;
        const float r = ResolveLength(v, ownerWidth);
        // Unlike padding, margins may stay negative. An auto margin counts as 0 here and is told
        // apart from a real 0 by `isAuto`.
        out[s] = IsDefined(r) ? r : 0.0f;
    }
}

float ResolveInset(const YGNode* node, Side side, YGDirection direction, float ownerSize) {
    // An unset inset stays NaN instead of becoming 0, which lets PlaceRoot fall back to the
    // opposite side.
    return ResolveLength(PickEdge(node->style.position, side, direction), ownerSize);
}

}  // namespace kt::flex

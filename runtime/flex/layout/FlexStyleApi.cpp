// The style setters and getters. A setter that changes a value marks the node
// dirty; one that is refused or changes nothing leaves the node as it was.
#include <cmath>

#include "runtime/flex/layout/FlexNode.h"

namespace kt::flex {

namespace {

const FlexStyle kDefaultStyle{};

bool SameValue(YGValue a, YGValue b) {
    if (a.unit != b.unit) return false;
    return a.unit == YGUnit::Undefined || a.unit == YGUnit::Auto || a.value == b.value;
}

bool SameFloat(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }

template <typename E>
void SetEnum(YGNode* node, E& field, E value, int32_t count) {
    const auto raw = static_cast<int32_t>(value);
    if (!node || raw < 0 || raw >= count || field == value) return;
    field = value;
    MarkDirty(node);
}

void SetLength(YGNode* node, YGValue& field, YGValue value) {
    if (SameValue(field, value)) return;
    field = value;
    MarkDirty(node);
}

// A point value that is NaN or infinite is taken as undefined.
void SetPoints(YGNode* node, YGValue* field, float points) {
    if (!node || !field) return;
    SetLength(node, *field, std::isfinite(points) ? YGValue{points, YGUnit::Point} : kValueUndefined);
}

// A percent that is NaN or infinite has no meaning: refused.
void SetPercent(YGNode* node, YGValue* field, float percent) {
    if (!node || !field || !std::isfinite(percent)) return;
    SetLength(node, *field, YGValue{percent, YGUnit::Percent});
}

void SetUnit(YGNode* node, YGValue* field, YGValue value) {
    if (!node || !field) return;
    SetLength(node, *field, value);
}

// A plain number that is NaN or infinite is taken as unset.
void SetNumber(YGNode* node, float& field, float value) {
    const float v = std::isfinite(value) ? value : kUndefined;
    if (!node || SameFloat(field, v)) return;
    field = v;
    MarkDirty(node);
}

YGValue Read(YGValue v) {
    if (v.unit == YGUnit::Point || v.unit == YGUnit::Percent) return v;
    return YGValue{kUndefined, v.unit};
}

YGValue* Edge(YGNode* node, YGValue (&edges)[kYGEdgeCount], YGEdge edge) {
    const auto i = static_cast<int32_t>(edge);
    return node && i >= 0 && i < kYGEdgeCount ? &edges[i] : nullptr;
}

YGValue ReadEdge(const YGNode* node, const YGValue (FlexStyle::*edges)[kYGEdgeCount], YGEdge edge) {
    const auto i = static_cast<int32_t>(edge);
    if (!node || i < 0 || i >= kYGEdgeCount) return kValueUndefined;
    return Read((node->style.*edges)[i]);
}

YGValue* Gutter(YGNode* node, YGGutter gutter) {
    const auto i = static_cast<int32_t>(gutter);
    return node && i >= 0 && i < kYGGutterCount ? &node->style.gap[i] : nullptr;
}

const FlexStyle& StyleOf(const YGNode* node) { return node ? node->style : kDefaultStyle; }

}  // namespace

}  // namespace kt::flex

using kt::flex::kHorizontal;
using kt::flex::kUndefined;
using kt::flex::kValueAuto;
using kt::flex::kValueUndefined;
using kt::flex::kVertical;
using kt::flex::Read;
using kt::flex::SetEnum;
using kt::flex::SetNumber;
using kt::flex::SetPercent;
using kt::flex::SetPoints;
using kt::flex::SetUnit;
using kt::flex::StyleOf;

void YGNodeStyleSetDirection(YGNode* node, YGDirection direction) {
    if (node) SetEnum(node, node->style.direction, direction, kYGDirectionCount);
}
YGDirection YGNodeStyleGetDirection(const YGNode* node) { return StyleOf(node).direction; }

void YGNodeStyleSetFlexDirection(YGNode* node, YGFlexDirection flexDirection) {
    if (node) SetEnum(node, node->style.flexDirection, flexDirection, kYGFlexDirectionCount);
}
YGFlexDirection YGNodeStyleGetFlexDirection(const YGNode* node) { return StyleOf(node).flexDirection; }

void YGNodeStyleSetJustifyContent(YGNode* node, YGJustify justify) {
    if (node) SetEnum(node, node->style.justifyContent, justify, kYGJustifyCount);
}
YGJustify YGNodeStyleGetJustifyContent(const YGNode* node) { return StyleOf(node).justifyContent; }

void YGNodeStyleSetAlignContent(YGNode* node, YGAlign align) {
    if (node) SetEnum(node, node->style.alignContent, align, kYGAlignCount);
}
YGAlign YGNodeStyleGetAlignContent(const YGNode* node) { return StyleOf(node).alignContent; }

void YGNodeStyleSetAlignItems(YGNode* node, YGAlign align) {
    if (node) SetEnum(node, node->style.alignItems, align, kYGAlignCount);
}
YGAlign YGNodeStyleGetAlignItems(const YGNode* node) { return StyleOf(node).alignItems; }

void YGNodeStyleSetAlignSelf(YGNode* node, YGAlign align) {
    if (node) SetEnum(node, node->style.alignSelf, align, kYGAlignCount);
}
YGAlign YGNodeStyleGetAlignSelf(const YGNode* node) { return StyleOf(node).alignSelf; }

void YGNodeStyleSetPositionType(YGNode* node, YGPositionType positionType) {
    if (node) SetEnum(node, node->style.positionType, positionType, kYGPositionTypeCount);
}
YGPositionType YGNodeStyleGetPositionType(const YGNode* node) { return StyleOf(node).positionType; }

void YGNodeStyleSetFlexWrap(YGNode* node, YGWrap wrap) {
    if (node) SetEnum(node, node->style.flexWrap, wrap, kYGWrapCount);
}
YGWrap YGNodeStyleGetFlexWrap(const YGNode* node) { return StyleOf(node).flexWrap; }

void YGNodeStyleSetDisplay(YGNode* node, YGDisplay display) {
    if (node) SetEnum(node, node->style.display, display, kYGDisplayCount);
}
YGDisplay YGNodeStyleGetDisplay(const YGNode* node) { return StyleOf(node).display; }

void YGNodeStyleSetFlex(YGNode* node, float flex) {
    if (node) SetNumber(node, node->style.flex, flex);
}
float YGNodeStyleGetFlex(const YGNode* node) { return StyleOf(node).flex; }

void YGNodeStyleSetFlexGrow(YGNode* node, float flexGrow) {
    if (node) SetNumber(node, node->style.flexGrow, flexGrow);
}
float YGNodeStyleGetFlexGrow(const YGNode* node) {
    const float v = StyleOf(node).flexGrow;
    return kt::flex::IsDefined(v) ? v : 0.0f;
}

void YGNodeStyleSetFlexShrink(YGNode* node, float flexShrink) {
    if (node) SetNumber(node, node->style.flexShrink, flexShrink);
}
float YGNodeStyleGetFlexShrink(const YGNode* node) {
    const float v = StyleOf(node).flexShrink;
    return kt::flex::IsDefined(v) ? v : 0.0f;
}

void YGNodeStyleSetFlexBasis(YGNode* node, float points) {
    SetPoints(node, node ? &node->style.flexBasis : nullptr, points);
}
void YGNodeStyleSetFlexBasisPercent(YGNode* node, float percent) {
    SetPercent(node, node ? &node->style.flexBasis : nullptr, percent);
}
void YGNodeStyleSetFlexBasisAuto(YGNode* node) { SetUnit(node, node ? &node->style.flexBasis : nullptr, kValueAuto); }
YGValue YGNodeStyleGetFlexBasis(const YGNode* node) { return Read(StyleOf(node).flexBasis); }

void YGNodeStyleSetWidth(YGNode* node, float points) {
    SetPoints(node, node ? &node->style.size[kHorizontal] : nullptr, points);
}
void YGNodeStyleSetWidthPercent(YGNode* node, float percent) {
    SetPercent(node, node ? &node->style.size[kHorizontal] : nullptr, percent);
}
void YGNodeStyleSetWidthAuto(YGNode* node) {
    SetUnit(node, node ? &node->style.size[kHorizontal] : nullptr, kValueAuto);
}
YGValue YGNodeStyleGetWidth(const YGNode* node) { return Read(StyleOf(node).size[kHorizontal]); }

void YGNodeStyleSetHeight(YGNode* node, float points) {
    SetPoints(node, node ? &node->style.size[kVertical] : nullptr, points);
}
void YGNodeStyleSetHeightPercent(YGNode* node, float percent) {
    SetPercent(node, node ? &node->style.size[kVertical] : nullptr, percent);
}
void YGNodeStyleSetHeightAuto(YGNode* node) {
    SetUnit(node, node ? &node->style.size[kVertical] : nullptr, kValueAuto);
}
YGValue YGNodeStyleGetHeight(const YGNode* node) { return Read(StyleOf(node).size[kVertical]); }

void YGNodeStyleSetMinWidth(YGNode* node, float points) {
    SetPoints(node, node ? &node->style.minSize[kHorizontal] : nullptr, points);
}
void YGNodeStyleSetMinWidthPercent(YGNode* node, float percent) {
    SetPercent(node, node ? &node->style.minSize[kHorizontal] : nullptr, percent);
}
void YGNodeStyleSetMinWidthUndefined(YGNode* node) {
    SetUnit(node, node ? &node->style.minSize[kHorizontal] : nullptr, kValueUndefined);
}
YGValue YGNodeStyleGetMinWidth(const YGNode* node) { return Read(StyleOf(node).minSize[kHorizontal]); }

void YGNodeStyleSetMinHeight(YGNode* node, float points) {
    SetPoints(node, node ? &node->style.minSize[kVertical] : nullptr, points);
}
void YGNodeStyleSetMinHeightPercent(YGNode* node, float percent) {
    SetPercent(node, node ? &node->style.minSize[kVertical] : nullptr, percent);
}
void YGNodeStyleSetMinHeightUndefined(YGNode* node) {
    SetUnit(node, node ? &node->style.minSize[kVertical] : nullptr, kValueUndefined);
}
YGValue YGNodeStyleGetMinHeight(const YGNode* node) { return Read(StyleOf(node).minSize[kVertical]); }

void YGNodeStyleSetMaxWidth(YGNode* node, float points) {
    SetPoints(node, node ? &node->style.maxSize[kHorizontal] : nullptr, points);
}
void YGNodeStyleSetMaxWidthPercent(YGNode* node, float percent) {
    SetPercent(node, node ? &node->style.maxSize[kHorizontal] : nullptr, percent);
}
void YGNodeStyleSetMaxWidthUndefined(YGNode* node) {
    SetUnit(node, node ? &node->style.maxSize[kHorizontal] : nullptr, kValueUndefined);
}
YGValue YGNodeStyleGetMaxWidth(const YGNode* node) { return Read(StyleOf(node).maxSize[kHorizontal]); }

void YGNodeStyleSetMaxHeight(YGNode* node, float points) {
    SetPoints(node, node ? &node->style.maxSize[kVertical] : nullptr, points);
}
void YGNodeStyleSetMaxHeightPercent(YGNode* node, float percent) {
    SetPercent(node, node ? &node->style.maxSize[kVertical] : nullptr, percent);
}
void YGNodeStyleSetMaxHeightUndefined(YGNode* node) {
    SetUnit(node, node ? &node->style.maxSize[kVertical] : nullptr, kValueUndefined);
}
YGValue YGNodeStyleGetMaxHeight(const YGNode* node) { return Read(StyleOf(node).maxSize[kVertical]); }

void YGNodeStyleSetMargin(YGNode* node, YGEdge edge, float points) {
    SetPoints(node, node ? kt::flex::Edge(node, node->style.margin, edge) : nullptr, points);
}
void YGNodeStyleSetMarginPercent(YGNode* node, YGEdge edge, float percent) {
    SetPercent(node, node ? kt::flex::Edge(node, node->style.margin, edge) : nullptr, percent);
}
void YGNodeStyleSetMarginAuto(YGNode* node, YGEdge edge) {
    SetUnit(node, node ? kt::flex::Edge(node, node->style.margin, edge) : nullptr, kValueAuto);
}
YGValue YGNodeStyleGetMargin(const YGNode* node, YGEdge edge) {
    return kt::flex::ReadEdge(node, &kt::flex::FlexStyle::margin, edge);
}

void YGNodeStyleSetPadding(YGNode* node, YGEdge edge, float points) {
    SetPoints(node, node ? kt::flex::Edge(node, node->style.padding, edge) : nullptr, points);
}
void YGNodeStyleSetPaddingPercent(YGNode* node, YGEdge edge, float percent) {
    SetPercent(node, node ? kt::flex::Edge(node, node->style.padding, edge) : nullptr, percent);
}
YGValue YGNodeStyleGetPadding(const YGNode* node, YGEdge edge) {
    return kt::flex::ReadEdge(node, &kt::flex::FlexStyle::padding, edge);
}

void YGNodeStyleSetBorder(YGNode* node, YGEdge edge, float width) {
    SetPoints(node, node ? kt::flex::Edge(node, node->style.border, edge) : nullptr, width);
}
float YGNodeStyleGetBorder(const YGNode* node, YGEdge edge) {
    return kt::flex::ReadEdge(node, &kt::flex::FlexStyle::border, edge).value;
}

void YGNodeStyleSetPosition(YGNode* node, YGEdge edge, float points) {
    SetPoints(node, node ? kt::flex::Edge(node, node->style.position, edge) : nullptr, points);
}
void YGNodeStyleSetPositionPercent(YGNode* node, YGEdge edge, float percent) {
    SetPercent(node, node ? kt::flex::Edge(node, node->style.position, edge) : nullptr, percent);
}
void YGNodeStyleSetPositionUndefined(YGNode* node, YGEdge edge) {
    SetUnit(node, node ? kt::flex::Edge(node, node->style.position, edge) : nullptr, kValueUndefined);
}
YGValue YGNodeStyleGetPosition(const YGNode* node, YGEdge edge) {
    return kt::flex::ReadEdge(node, &kt::flex::FlexStyle::position, edge);
}

void YGNodeStyleSetGap(YGNode* node, YGGutter gutter, float gap) {
    SetPoints(node, kt::flex::Gutter(node, gutter), gap);
}
float YGNodeStyleGetGap(const YGNode* node, YGGutter gutter) {
    const auto i = static_cast<int32_t>(gutter);
    if (!node || i < 0 || i >= kYGGutterCount) return kUndefined;
    return Read(node->style.gap[i]).value;
}

void YGNodeStyleSetAspectRatio(YGNode* node, float aspectRatio) {
    if (!node) return;
    // NaN is the unset form; a ratio must otherwise be a finite positive number.
    if (!std::isnan(aspectRatio) && (!std::isfinite(aspectRatio) || aspectRatio <= 0)) return;
    SetNumber(node, node->style.aspectRatio, aspectRatio);
}
float YGNodeStyleGetAspectRatio(const YGNode* node) { return StyleOf(node).aspectRatio; }

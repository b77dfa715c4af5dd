// The style setters and getters. A setter that changes a value marks the node
// dirty; one that is refused or changes nothing leaves the node as it was.
#include <cmath>

#include "runtime/flex/layout/FlexNode.h"

namespace kt::flex {

namespace {

// Style calls from outside end here as at most one write to a node's FlexStyle. A setter picks the
// field, brings the input into a storable form, and hands it to a helper that compares old with
// new and calls MarkDirty only when they differ. Getters go the other way, through StyleOf, Read
// or ReadEdge, and leave the node untouched. A null node is accepted throughout: setters do
// nothing, and getters answer from this default style or with an undefined value. The macros
// further down generate the repetitive property functions from these same helpers.
const FlexStyle kDefaultStyle{};

// For undefined and auto only the unit counts, because their number carries no meaning and may be
// NaN, which never equals itself. Points and percents must match in both: 50 points and 50 percent
// differ.
bool SameValue(YGValue a, YGValue b) {
    if (a.unit != b.unit) return false;
    return a.unit == YGUnit::Undefined || a.unit == YGUnit::Auto || a.value == b.value;
}

// NaN stands for unset, and a plain == would call unset different from unset, so clearing a
// cleared field would dirty the node again.
bool SameFloat(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// Compares as int32_t, so a value cast from an arbitrary integer is checked against 0 to count - 1
// before it is stored. With a count of 3, the values 0, 1 and 2 pass while -1 and 3 leave the
// field as it was.
template <typename E>
void SetEnum(YGNode* node, E& field, E value, int32_t count) {
    const auto raw = static_cast<int32_t>(value);
    if (!node || raw < 0 || raw >= count || field == value) return;
    field = value;
    MarkDirty(node);
}

// The shared end of the length setters. It does not check node, so callers must have done so;
// field must belong to that node's style, or the wrong node is marked dirty.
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

// Stores a ready-made value such as auto or undefined without a finiteness check, so callers pass
// only constants.
void SetUnit(YGNode* node, YGValue* field, YGValue value) {
    if (!node || !field) return;
    SetLength(node, *field, value);
}

// A plain number that is NaN or infinite is taken as unset.
void SetNumber(YGNode* node, float& field, float value) {
    // Normalised before the comparison, so that setting infinity on an unset field counts as no
    // change.
    const float v = std::isfinite(value) ? value : kUndefined;
    if (!node || SameFloat(field, v)) return;
    field = v;
    MarkDirty(node);
}

// Gives callers one form for values without a number: auto and undefined keep their unit but
// always read kUndefined as the value, whatever number is stored beside them.
YGValue Read(YGValue v) {
    if (v.unit == YGUnit::Point || v.unit == YGUnit::Percent) return v;
    return YGValue{kUndefined, v.unit};
}

// Returns a pointer into the node's own style, or null for a null node or an edge out of range.
// The Set helpers take that null as "do nothing", so the edge setters need no range check of their
// own.
YGValue* Edge(YGNode* node, YGValue (&edges)[kYGEdgeCount], YGEdge edge) {
    const auto i = static_cast<int32_t>(edge);
    return node && i >= 0 && i < kYGEdgeCount ? &edges[i] : nullptr;
}

// Takes a pointer to member rather than the array, so the null check on node comes before its
// style is touched. It reads just the slot asked for: a margin set on all edges does not show up
// when the left edge is read.
YGValue ReadEdge(const YGNode* node, const YGValue (FlexStyle::*edges)[kYGEdgeCount], YGEdge edge) {
    const auto i = static_cast<int32_t>(edge);
    if (!node || i < 0 || i >= kYGEdgeCount) return kValueUndefined;
    return Read((node->style.*edges)[i]);
}

// The gutter counterpart of Edge, with the same null result for a bad index.
YGValue* Gutter(YGNode* node, YGGutter gutter) {
    const auto i = static_cast<int32_t>(gutter);
    return node && i >= 0 && i < kYGGutterCount ? &node->style.gap[i] : nullptr;
}

// The reference points into the node, or at the shared default style when there is no node, so it
// is valid only as long as that node lives.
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

// An enumerated property: its setter (a value outside the enumeration is
// refused) and its getter.
#define KT_FLEX_ENUM_STYLE(Property, Type, field, count)          \
    void YGNodeStyleSet##Property(YGNode* node, Type value) {     \
        if (node) SetEnum(node, node->style.field, value, count); \
    }                                                             \
    Type YGNodeStyleGet##Property(const YGNode* node) { return StyleOf(node).field; }

// Each count passed here must belong to the enumeration in the same line, since it is the only
// upper bound SetEnum checks. The four alignment and justification properties below show the
// pairing: three share kYGAlignCount, one uses kYGJustifyCount.
KT_FLEX_ENUM_STYLE(Direction, YGDirection, direction, kYGDirectionCount)
KT_FLEX_ENUM_STYLE(FlexDirection, YGFlexDirection, flexDirection, kYGFlexDirectionCount)
KT_FLEX_ENUM_STYLE(JustifyContent, YGJustify, justifyContent, kYGJustifyCount)
KT_FLEX_ENUM_STYLE(AlignContent, YGAlign, alignContent, kYGAlignCount)
KT_FLEX_ENUM_STYLE(AlignItems, YGAlign, alignItems, kYGAlignCount)
KT_FLEX_ENUM_STYLE(AlignSelf, YGAlign, alignSelf, kYGAlignCount)
KT_FLEX_ENUM_STYLE(PositionType, YGPositionType, positionType, kYGPositionTypeCount)
KT_FLEX_ENUM_STYLE(FlexWrap, YGWrap, flexWrap, kYGWrapCount)
KT_FLEX_ENUM_STYLE(Display, YGDisplay, display, kYGDisplayCount)
#undef KT_FLEX_ENUM_STYLE

void YGNodeStyleSetFlex(YGNode* node, float flex) {
    if (node) SetNumber(node, node->style.flex, flex);
}
// Returned as stored: an unset flex stays kUndefined here, unlike the grow and shrink factors, so
// a caller can tell it from a flex of 0.
float YGNodeStyleGetFlex(const YGNode* node) { return StyleOf(node).flex; }

// A flex factor: unset, it reads 0.
#define KT_FLEX_FACTOR_STYLE(Property, field)                  \
    void YGNodeStyleSet##Property(YGNode* node, float value) { \
        if (node) SetNumber(node, node->style.field, value);   \
    }                                                          \
    float YGNodeStyleGet##Property(const YGNode* node) {       \
        const float v = StyleOf(node).field;                   \
        return kt::flex::IsDefined(v) ? v : 0.0f;              \
    }

// Only the getter turns unset into 0. The field itself stays unset, so code reading the style
// directly can still tell "not given" from an explicit 0.
KT_FLEX_FACTOR_STYLE(FlexGrow, flexGrow)
KT_FLEX_FACTOR_STYLE(FlexShrink, flexShrink)
#undef KT_FLEX_FACTOR_STYLE

// A length property: set in points, in percent or to its reset value (auto
// or undefined, named by Reset), and read back.
#define KT_FLEX_LENGTH_STYLE(Property, field, Reset, reset)                                                           \
    void YGNodeStyleSet##Property(YGNode* node, float points) {                                                       \
        SetPoints(node, node ? &node->style.field : nullptr, points);                                                 \
    }                                                                                                                 \
    void YGNodeStyleSet##Property##Percent(YGNode* node, float percent) {                                             \
        SetPercent(node, node ? &node->style.field : nullptr, percent);                                               \
    }                                                                                                                 \
    void YGNodeStyleSet##Property##Reset(YGNode* node) { SetUnit(node, node ? &node->style.field : nullptr, reset); } \
    YGValue YGNodeStyleGet##Property(const YGNode* node) { return Read(StyleOf(node).field); }

KT_FLEX_LENGTH_STYLE(FlexBasis, flexBasis, Auto, kValueAuto)
KT_FLEX_LENGTH_STYLE(Width, size[kHorizontal], Auto, kValueAuto)
KT_FLEX_LENGTH_STYLE(Height, size[kVertical], Auto, kValueAuto)
KT_FLEX_LENGTH_STYLE(MinWidth, minSize[kHorizontal], Undefined, kValueUndefined)
KT_FLEX_LENGTH_STYLE(MinHeight, minSize[kVertical], Undefined, kValueUndefined)
KT_FLEX_LENGTH_STYLE(MaxWidth, maxSize[kHorizontal], Undefined, kValueUndefined)
KT_FLEX_LENGTH_STYLE(MaxHeight, maxSize[kVertical], Undefined, kValueUndefined)
#undef KT_FLEX_LENGTH_STYLE

// An edge property: set in points or in percent, and read back.
#define KT_FLEX_EDGE_STYLE(Property, field)                                                        \
    void YGNodeStyleSet##Property(YGNode* node, YGEdge edge, float points) {                       \
        SetPoints(node, node ? kt::flex::Edge(node, node->style.field, edge) : nullptr, points);   \
    }                                                                                              \
    void YGNodeStyleSet##Property##Percent(YGNode* node, YGEdge edge, float percent) {             \
        SetPercent(node, node ? kt::flex::Edge(node, node->style.field, edge) : nullptr, percent); \
    }                                                                                              \
    YGValue YGNodeStyleGet##Property(const YGNode* node, YGEdge edge) {                            \
        return kt::flex::ReadEdge(node, &kt::flex::FlexStyle::field, edge);                        \
    }

KT_FLEX_EDGE_STYLE(Margin, margin)
KT_FLEX_EDGE_STYLE(Padding, padding)
KT_FLEX_EDGE_STYLE(Position, position)
#undef KT_FLEX_EDGE_STYLE

void YGNodeStyleSetMarginAuto(YGNode* node, YGEdge edge) {
    // Margin is the one edge property given an auto setter here.
    SetUnit(node, node ? kt::flex::Edge(node, node->style.margin, edge) : nullptr, kValueAuto);
}
void YGNodeStyleSetPositionUndefined(YGNode* node, YGEdge edge) {
    // Clears one slot only; a value set on a wider edge, such as all, remains in its own slot.
    SetUnit(node, node ? kt::flex::Edge(node, node->style.position, edge) : nullptr, kValueUndefined);
}

void YGNodeStyleSetBorder(YGNode* node, YGEdge edge, float width) {
    // Borders are set in points only, which is why the getter can drop the unit and return a bare
    // float.
    SetPoints(node, node ? kt::flex::Edge(node, node->style.border, edge) : nullptr, width);
}
// An unset border, a null node and an edge out of range all give kUndefined, not 0.
float YGNodeStyleGetBorder(const YGNode* node, YGEdge edge) {
    return kt::flex::ReadEdge(node, &kt::flex::FlexStyle::border, edge).value;
}

void YGNodeStyleSetGap(YGNode* node, YGGutter gutter, float gap) {
    // Gutter yields null for a null node or a bad gutter, and SetPoints then returns without a
    // change.
    SetPoints(node, kt::flex::Gutter(node, gutter), gap);
}
float YGNodeStyleGetGap(const YGNode* node, YGGutter gutter) {
    const auto i = static_cast<int32_t>(gutter);
    // The index is checked before the array is read; a bad gutter gives the same answer as a gap
    // that was never set.
    if (!node || i < 0 || i >= kYGGutterCount) return kUndefined;
    return Read(node->style.gap[i]).value;
}

void YGNodeStyleSetAspectRatio(YGNode* node, float aspectRatio) {
    if (!node) return;
    // NaN is the unset form; a ratio must otherwise be a finite positive number.
    if (!std::isnan(aspectRatio) && (!std::isfinite(aspectRatio) || aspectRatio <= 0)) return;
    // SetNumber alone would turn an infinite ratio into unset, so the test above has to come
    // first. A ratio of 1.5 is stored, 0 or -2 keeps the previous one, and NaN clears it.
    SetNumber(node, node->style.aspectRatio, aspectRatio);
}
float YGNodeStyleGetAspectRatio(const YGNode* node) { return StyleOf(node).aspectRatio; }

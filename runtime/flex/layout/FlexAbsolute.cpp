// Children taken out of the flow (position type absolute): sized by their
// style or by two opposite insets, else by their content within the room the
// insets leave; placed by an inset from the parent's padding box, else where
// the parent's justify and align would put a lone item.
#include <algorithm>

#include "runtime/flex/layout/FlexAlgorithm.h"

namespace kt::flex {

namespace {

Side LeadingSide(Axis a) { return a == kHorizontal ? kLeft : kTop; }
Side TrailingSide(Axis a) { return a == kHorizontal ? kRight : kBottom; }

// Where a lone item goes on one axis, as a fraction of the free space.
enum class Lone { Start, Center, End };

Lone MainPlacement(YGJustify justify) {
    switch (justify) {
        case YGJustify::Center:
        case YGJustify::SpaceAround:
        case YGJustify::SpaceEvenly:
            return Lone::Center;
        case YGJustify::FlexEnd:
            return Lone::End;
        default:
            return Lone::Start;
    }
}

Lone CrossPlacement(const YGNode* parent, const YGNode* child) {
    const YGAlign self = child->style.alignSelf;
    switch (self == YGAlign::Auto ? parent->style.alignItems : self) {
        case YGAlign::Center:
            return Lone::Center;
        case YGAlign::FlexEnd:
            return Lone::End;
        default:
            return Lone::Start;
    }
}

struct AbsoluteChild {
    YGNode* node;
    ResolvedBox box;
    float margin[kSideCount];
    float lead[kAxisCount];   // inset from the left or top, NaN when not given
    float trail[kAxisCount];  // inset from the right or bottom
    float size[kAxisCount];

    float Margins(Axis a) const { return margin[LeadingSide(a)] + margin[TrailingSide(a)]; }
};

// The child's size on each axis: its style's, else what two insets leave,
// else what its aspect ratio gives from the other axis; NaN when none of these.
void SizeFromStyle(AbsoluteChild& c, const float room[kAxisCount]) {
    for (int32_t i = 0; i < kAxisCount; ++i) {
        const Axis a = Axis(i);
        float v = ResolveLength(c.node->style.size[a], room[a]);
        if (!IsDefined(v) && IsDefined(c.lead[a]) && IsDefined(c.trail[a]))
            v = room[a] - c.lead[a] - c.trail[a] - c.Margins(a);
        c.size[a] = IsDefined(v) ? c.box.Bound(a, v) : kUndefined;
    }
    for (int32_t i = 0; i < kAxisCount; ++i) {
        const Axis a = Axis(i), other = Axis(1 - i);
        if (IsDefined(c.size[a]) || !IsDefined(c.size[other])) continue;
        const float v = FromAspectRatio(c.node->style, other, c.size[other]);
        if (IsDefined(v)) c.size[a] = c.box.Bound(a, v);
    }
}

// The offset of the child's border box from the parent's left or top edge.
float Place(const AbsoluteChild& c, const ContainerFrame& f, Axis a, Lone lone) {
    const Side lead = LeadingSide(a), trail = TrailingSide(a);
    if (IsDefined(c.lead[a])) return f.box->border[lead] + c.lead[a] + c.margin[lead];
    if (IsDefined(c.trail[a])) return f.size[a] - f.box->border[trail] - c.trail[a] - c.margin[trail] - c.size[a];
    // As a lone item of the content box, from the logical start of the axis.
    const bool reversed = f.reversed[a];
    const Side startSide = reversed ? trail : lead, endSide = reversed ? lead : trail;
    const float start = reversed ? f.box->Trailing(a) : f.box->Leading(a);
    const float free = f.size[a] - f.box->PaddingBorder(a) - c.size[a] - c.Margins(a);
    float logical = start + c.margin[startSide];
    if (lone == Lone::Center) logical += free / 2;
    if (lone == Lone::End)
        logical = f.size[a] - (reversed ? f.box->Leading(a) : f.box->Trailing(a)) - c.margin[endSide] - c.size[a];
    return reversed ? f.size[a] - logical - c.size[a] : logical;
}

}  // namespace

void PlaceAbsoluteChild(YGNode* child, const ContainerFrame& f) {
    const ResolvedBox& pb = *f.box;
    // The padding box is what insets and percentages are taken of.
    const float room[kAxisCount] = {std::max(f.size[kHorizontal] - pb.border[kLeft] - pb.border[kRight], 0.0f),
                                    std::max(f.size[kVertical] - pb.border[kTop] - pb.border[kBottom], 0.0f)};
    AbsoluteChild c{child, ResolveBox(child, pb.direction, room[kHorizontal], room[kVertical]), {}, {}, {}, {}};
    bool isAuto[kSideCount];
    ResolveMargins(child, c.box.direction, room[kHorizontal], c.margin, isAuto);
    for (int32_t i = 0; i < kAxisCount; ++i) {
        const Axis a = Axis(i);
        c.lead[a] = ResolveInset(child, LeadingSide(a), c.box.direction, room[a]);
        c.trail[a] = ResolveInset(child, TrailingSide(a), c.box.direction, room[a]);
    }
    SizeFromStyle(c, room);

    LayoutInputs in;
    in.ownerWidth = room[kHorizontal];
    in.ownerHeight = room[kVertical];
    in.ownerDirection = pb.direction;
    if (!IsDefined(c.size[kHorizontal]) || !IsDefined(c.size[kVertical])) {
        // Shrink to fit the room the insets leave.
        float avail[kAxisCount];
        for (int32_t i = 0; i < kAxisCount; ++i) {
            const Axis a = Axis(i);
            avail[a] = room[a] - c.Margins(a) - (IsDefined(c.lead[a]) ? c.lead[a] : 0.0f) -
                       (IsDefined(c.trail[a]) ? c.trail[a] : 0.0f);
            avail[a] = std::max(avail[a], 0.0f);
        }
        in.width = IsDefined(c.size[kHorizontal]) ? c.size[kHorizontal] : avail[kHorizontal];
        in.widthMode = IsDefined(c.size[kHorizontal]) ? YGMeasureMode::Exactly : YGMeasureMode::AtMost;
        in.height = IsDefined(c.size[kVertical]) ? c.size[kVertical] : avail[kVertical];
        in.heightMode = IsDefined(c.size[kVertical]) ? YGMeasureMode::Exactly : YGMeasureMode::AtMost;
        const YGSize measured = LayoutNode(child, in, false);
        c.size[kHorizontal] = measured.width;
        c.size[kVertical] = measured.height;
    }
    in.width = c.size[kHorizontal];
    in.height = c.size[kVertical];
    in.widthMode = in.heightMode = YGMeasureMode::Exactly;
    const YGSize s = LayoutNode(child, in, true);
    c.size[kHorizontal] = s.width;
    c.size[kVertical] = s.height;

    const Axis cross = f.main == kHorizontal ? kVertical : kHorizontal;
    float pos[kAxisCount];
    pos[f.main] = Place(c, f, f.main, MainPlacement(f.node->style.justifyContent));
    pos[cross] = Place(c, f, cross, CrossPlacement(f.node, child));
    LayoutBox& out = child->computed;
    std::copy(c.margin, c.margin + kSideCount, out.margin);
    out.position[kLeft] = pos[kHorizontal];
    out.position[kTop] = pos[kVertical];
    out.position[kRight] = f.size[kHorizontal] - pos[kHorizontal] - s.width;
    out.position[kBottom] = f.size[kVertical] - pos[kVertical] - s.height;
}

}  // namespace kt::flex

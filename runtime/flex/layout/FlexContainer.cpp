// The flex step of a node with children: their flex bases, their lines, the
// flexing of their main sizes, their cross sizes, the node's own size, and
// (when laying out rather than measuring) the placing of every child, the
// children out of the flow included, and whether the children overflowed.
//
// Positions are worked out along the logical axes first (from the main-start
// and cross-start edges of the node's border box) and turned into physical
// left and top at the end, so reversed directions need no code of their own.
#include <algorithm>
#include <cmath>
#include <vector>

#include "runtime/flex/layout/FlexAlgorithm.h"

namespace kt::flex {

namespace {

// Below this a leftover length or a bound violation counts as none.
constexpr float kLengthEpsilon = 1e-3f;

Axis Other(Axis a) { return a == kHorizontal ? kVertical : kHorizontal; }
Side LeadingSide(Axis a) { return a == kHorizontal ? kLeft : kTop; }
Side TrailingSide(Axis a) { return a == kHorizontal ? kRight : kBottom; }
float Along(YGSize s, Axis a) { return a == kHorizontal ? s.width : s.height; }

struct FlexItem {
    YGNode* node = nullptr;
    ResolvedBox box;
    float margin[kSideCount] = {0, 0, 0, 0};
    bool autoMargin[kSideCount] = {false, false, false, false};
    // The style size on each axis within the item's bounds, NaN when auto.
    float definite[kAxisCount] = {kUndefined, kUndefined};
    YGAlign align = YGAlign::Stretch;
    float basis = 0;
    float hypothetical = 0;
    float target = 0;  // main size
    float cross = 0;   // cross size
    float violation = 0;
    float ascent = 0;  // from the margin box's top to the baseline
    bool frozen = false;
    float mainPos = 0;  // from the main-start edge of the node's border box
    float crossPos = 0;

    float Margins(Axis a) const { return margin[LeadingSide(a)] + margin[TrailingSide(a)]; }
};

struct FlexLine {
    size_t begin = 0;
    size_t end = 0;
    float cross = 0;
    float crossPos = 0;  // from the cross-start edge of the node's border box
    float ascent = 0;    // the greatest ascent of its baseline-aligned items
};

class ContainerLayout {
public:
    ContainerLayout(YGNode* node, const LayoutInputs& in, const ResolvedBox& box, bool perform)
        : node_(node), in_(in), box_(box), perform_(perform) {}

    YGSize Run() {
        SetUpAxes();
        SetUpSpace();
        CollectItems();
        BreakLines();
        for (FlexLine& line : lines_) {
            ResolveFlexibleLengths(line);
            ComputeCrossSizes(line);
            if (perform_) MeasureBaselines(line);
        }
        const YGSize size = OwnSize();
        if (!perform_) return size;
        PlaceLines();
        PlaceAbsoluteChildren();
        node_->computed.hadOverflow = Overflowed();
        return size;
    }

private:
    void SetUpAxes() {
        const YGFlexDirection fd = node_->style.flexDirection;
        const bool rtl = box_.direction == YGDirection::RTL;
        const bool wrapReverse = node_->style.flexWrap == YGWrap::WrapReverse;
        main_ = IsRow(fd) ? kHorizontal : kVertical;
        cross_ = Other(main_);
        // Right to left turns the horizontal axis round, whichever it is.
        if (main_ == kHorizontal) {
            mainReversed_ = (fd == YGFlexDirection::RowReverse) != rtl;
            crossReversed_ = wrapReverse;
        } else {
            mainReversed_ = fd == YGFlexDirection::ColumnReverse;
            crossReversed_ = rtl != wrapReverse;
        }
        mainGap_ = GapAlong(node_->style, main_);
        crossGap_ = GapAlong(node_->style, cross_);
    }

    // The room inside padding and border on each axis, and how it binds.
    void SetUpSpace() {
        const float given[kAxisCount] = {in_.width, in_.height};
        const YGMeasureMode mode[kAxisCount] = {in_.widthMode, in_.heightMode};
        for (int32_t i = 0; i < kAxisCount; ++i) {
            const Axis a = Axis(i);
            const float pb = box_.PaddingBorder(a);
            mode_[a] = mode[a];
            switch (mode[a]) {
                case YGMeasureMode::Exactly:
                    inner_[a] = box_.Bound(a, given[a]) - pb;
                    break;
                case YGMeasureMode::AtMost:
                    inner_[a] = std::min(given[a], box_.maxSize[a]) - pb;
                    break;
                default:
                    if (std::isfinite(box_.maxSize[a])) {
                        mode_[a] = YGMeasureMode::AtMost;
                        inner_[a] = box_.maxSize[a] - pb;
                    } else {
                        inner_[a] = kUndefined;
                    }
                    break;
            }
            if (IsDefined(inner_[a])) inner_[a] = std::max(inner_[a], 0.0f);
        }
    }

    LayoutInputs ChildInputs(float mainSize, YGMeasureMode mainMode, float crossSize, YGMeasureMode crossMode) const {
        LayoutInputs ci;
        float size[kAxisCount];
        YGMeasureMode mode[kAxisCount];
        size[main_] = mainSize;
        mode[main_] = mainMode;
        size[cross_] = crossSize;
        mode[cross_] = crossMode;
        ci.width = size[kHorizontal];
        ci.widthMode = mode[kHorizontal];
        ci.height = size[kVertical];
        ci.heightMode = mode[kVertical];
        ci.ownerWidth = inner_[kHorizontal];
        ci.ownerHeight = inner_[kVertical];
        ci.ownerDirection = box_.direction;
        return ci;
    }

    bool SingleLine() const { return node_->style.flexWrap == YGWrap::NoWrap; }

    bool StretchAligned(const FlexItem& it) const {
        return it.align == YGAlign::Stretch && !IsDefined(it.definite[cross_]) && !it.autoMargin[LeadingSide(cross_)] &&
               !it.autoMargin[TrailingSide(cross_)];
    }
    bool HasAspectRatio(const FlexItem& it) const { return IsDefined(it.node->style.aspectRatio); }
    // Whether the item takes its line's cross size; an item with an aspect
    // ratio takes its cross size from its main size instead.
    bool Stretches(const FlexItem& it) const { return StretchAligned(it) && !HasAspectRatio(it); }

    // The room an item may take on the cross axis before its line is known:
    // exactly the node's when it stretches in a single line of a definite
    // cross size, else at most what is there.
    void CrossConstraint(const FlexItem& it, float* size, YGMeasureMode* mode) const {
        if (IsDefined(it.definite[cross_])) {
            *size = it.definite[cross_];
            *mode = YGMeasureMode::Exactly;
        } else if (mode_[cross_] == YGMeasureMode::Undefined) {
            *size = kUndefined;
            *mode = YGMeasureMode::Undefined;
        } else {
            *size = std::max(inner_[cross_] - it.Margins(cross_), 0.0f);
            const bool exact = mode_[cross_] == YGMeasureMode::Exactly && SingleLine() && StretchAligned(it);
            *mode = exact ? YGMeasureMode::Exactly : YGMeasureMode::AtMost;
        }
    }

    void CollectItems() {
        items_.reserve(node_->children.size());
        for (YGNode* child : node_->children) {
            if (child->style.display == YGDisplay::None) {
                if (perform_) HideSubtree(child);
                continue;
            }
            if (child->style.positionType == YGPositionType::Absolute) {
                absolute_.push_back(child);
                continue;
            }
            FlexItem it;
            it.node = child;
            it.box = ResolveBox(child, box_.direction, inner_[kHorizontal], inner_[kVertical]);
            ResolveMargins(child, it.box.direction, inner_[kHorizontal], it.margin, it.autoMargin);
            for (int32_t a = 0; a < kAxisCount; ++a) {
                const float v = ResolveLength(child->style.size[a], inner_[a]);
                it.definite[a] = IsDefined(v) ? it.box.Bound(Axis(a), v) : kUndefined;
            }
            const YGAlign self = child->style.alignSelf;
            it.align = self == YGAlign::Auto ? node_->style.alignItems : self;
            ComputeBasis(it);
            items_.push_back(it);
        }
    }

    // The flex basis: the style's basis, else the main size, else the content.
    void ComputeBasis(FlexItem& it) const {
        float basis = ResolveLength(FlexBasisOf(it.node->style), inner_[main_]);
        if (!IsDefined(basis)) basis = it.definite[main_];
        if (!IsDefined(basis)) {
            float crossSize;
            YGMeasureMode crossMode;
            CrossConstraint(it, &crossSize, &crossMode);
            const bool bounded = mode_[main_] != YGMeasureMode::Undefined;
            const float mainSize = bounded ? std::max(inner_[main_] - it.Margins(main_), 0.0f) : kUndefined;
            const YGMeasureMode mainMode = bounded ? YGMeasureMode::AtMost : YGMeasureMode::Undefined;
            basis = Along(LayoutNode(it.node, ChildInputs(mainSize, mainMode, crossSize, crossMode), false), main_);
        }
        it.basis = std::max(basis, it.box.PaddingBorder(main_));
        it.hypothetical = it.box.Bound(main_, it.basis);
    }

    // Items go into a line while their hypothetical outer sizes and the gaps
    // between them fit the node's inner main size; a line holds at least one.
    void BreakLines() {
        FlexLine line;
        if (SingleLine() || mode_[main_] == YGMeasureMode::Undefined) {
            line.end = items_.size();
            lines_.push_back(line);
            return;
        }
        float used = 0;
        for (size_t i = 0; i < items_.size(); ++i) {
            const float outer = items_[i].hypothetical + items_[i].Margins(main_);
            if (i > line.begin && used + mainGap_ + outer > inner_[main_] + kLengthEpsilon) {
                line.end = i;
                lines_.push_back(line);
                line.begin = i;
                used = outer;
            } else {
                used += (i > line.begin ? mainGap_ : 0.0f) + outer;
            }
        }
        line.end = items_.size();
        lines_.push_back(line);
    }

    float Gaps(const FlexLine& line) const {
        return line.end > line.begin ? mainGap_ * float(line.end - line.begin - 1) : 0.0f;
    }

    // The main size the line's items share: the node's inner size when it is
    // exact, else what they ask for within the node's bounds.
    float LineSpace(float asked) const {
        if (mode_[main_] == YGMeasureMode::Exactly) return inner_[main_];
        float space = std::max(asked, box_.minSize[main_] - box_.PaddingBorder(main_));
        if (mode_[main_] == YGMeasureMode::AtMost) space = std::min(space, inner_[main_]);
        return space;
    }

    // Grows or shrinks the line's items into its space, freezing any item that
    // its bounds stop, until none is stopped; shrinking is weighted by basis.
    void ResolveFlexibleLengths(const FlexLine& line) {
        float asked = Gaps(line);
        for (size_t i = line.begin; i < line.end; ++i) asked += items_[i].hypothetical + items_[i].Margins(main_);
        const float space = LineSpace(asked);
        const bool growing = asked < space;
        for (size_t i = line.begin; i < line.end; ++i) {
            FlexItem& it = items_[i];
            const float factor = growing ? FlexGrowOf(it.node->style) : FlexShrinkOf(it.node->style);
            it.frozen =
                factor == 0 || (growing && it.basis > it.hypothetical) || (!growing && it.basis < it.hypothetical);
            it.target = it.frozen ? it.hypothetical : it.basis;
        }
        for (;;) {
            float used = Gaps(line), factors = 0;
            bool open = false;
            for (size_t i = line.begin; i < line.end; ++i) {
                const FlexItem& it = items_[i];
                used += (it.frozen ? it.target : it.basis) + it.Margins(main_);
                if (it.frozen) continue;
                open = true;
                factors += growing ? FlexGrowOf(it.node->style) : FlexShrinkOf(it.node->style) * it.basis;
            }
            if (!open) break;
            const float free = space - used;
            float total = 0;
            for (size_t i = line.begin; i < line.end; ++i) {
                FlexItem& it = items_[i];
                if (it.frozen) continue;
                const float weight = growing ? FlexGrowOf(it.node->style) : FlexShrinkOf(it.node->style) * it.basis;
                const float wanted = it.basis + (factors > 0 ? free * weight / factors : 0.0f);
                it.target = it.box.Bound(main_, wanted);
                it.violation = it.target - wanted;
                total += it.violation;
            }
            for (size_t i = line.begin; i < line.end; ++i) {
                FlexItem& it = items_[i];
                if (it.frozen) continue;
                if (std::fabs(total) < kLengthEpsilon || (total > 0 && it.violation > 0) ||
                    (total < 0 && it.violation < 0))
                    it.frozen = true;
            }
        }
    }

    // Each item's cross size before its line stretches it, and the line's.
    void ComputeCrossSizes(FlexLine& line) {
        line.cross = 0;
        for (size_t i = line.begin; i < line.end; ++i) {
            FlexItem& it = items_[i];
            float crossSize;
            YGMeasureMode crossMode;
            CrossConstraint(it, &crossSize, &crossMode);
            const float fromRatio =
                IsDefined(it.definite[cross_]) ? kUndefined : FromAspectRatio(it.node->style, main_, it.target);
            if (IsDefined(fromRatio)) {
                it.cross = it.box.Bound(cross_, fromRatio);
            } else if (crossMode == YGMeasureMode::Exactly) {
                it.cross = it.box.Bound(cross_, crossSize);
            } else {
                const LayoutInputs ci = ChildInputs(it.target, YGMeasureMode::Exactly, crossSize, crossMode);
                it.cross = Along(LayoutNode(it.node, ci, false), cross_);
            }
            line.cross = std::max(line.cross, it.cross + it.Margins(cross_));
        }
    }

    // Baselines align only along a top-to-bottom cross axis; elsewhere a
    // baseline item sits at the cross start.
    bool BaselinesApply() const { return main_ == kHorizontal && !crossReversed_; }

    // Lays the line's baseline items out (they do not stretch) to learn their
    // ascents, and makes the line tall enough to align them.
    void MeasureBaselines(FlexLine& line) {
        if (!BaselinesApply()) return;
        float descent = 0;
        bool any = false;
        for (size_t i = line.begin; i < line.end; ++i) {
            FlexItem& it = items_[i];
            if (it.align != YGAlign::Baseline) continue;
            LayOutItem(it, line);
            it.ascent = it.margin[kTop] + Baseline(it.node);
            line.ascent = std::max(line.ascent, it.ascent);
            descent = std::max(descent, it.cross + it.Margins(cross_) - it.ascent);
            any = true;
        }
        if (any) line.cross = std::max(line.cross, line.ascent + descent);
    }

    // A laid-out node's baseline from its top: its first child's in the flow,
    // else its bottom edge.
    static float Baseline(const YGNode* n) {
        for (const YGNode* child : n->children) {
            if (child->style.display == YGDisplay::None || child->style.positionType == YGPositionType::Absolute)
                continue;
            return child->computed.position[kTop] + Baseline(child);
        }
        return n->computed.height;
    }

    YGSize OwnSize() {
        float mainContent = 0, crossContent = 0;
        for (const FlexLine& line : lines_) {
            float used = Gaps(line);
            for (size_t i = line.begin; i < line.end; ++i) used += items_[i].target + items_[i].Margins(main_);
            mainContent = std::max(mainContent, used);
            crossContent += line.cross;
        }
        if (lines_.size() > 1) crossContent += crossGap_ * float(lines_.size() - 1);
        float content[kAxisCount];
        content[main_] = mainContent + box_.PaddingBorder(main_);
        content[cross_] = crossContent + box_.PaddingBorder(cross_);
        size_[kHorizontal] = box_.Fit(kHorizontal, in_.width, in_.widthMode, content[kHorizontal]);
        size_[kVertical] = box_.Fit(kVertical, in_.height, in_.heightMode, content[kVertical]);
        return YGSize{size_[kHorizontal], size_[kVertical]};
    }

    // The padding and border at the start of a logical axis.
    float StartEdge(Axis a, bool reversed) const { return reversed ? box_.Trailing(a) : box_.Leading(a); }

    // A single line fills the node's cross size; several are spread by
    // align content, with the cross gap between them.
    void PlaceLines() {
        const float innerCross = size_[cross_] - box_.PaddingBorder(cross_);
        float lead = 0, between = 0, extra = 0;
        if (SingleLine()) {
            lines_.front().cross = innerCross;
        } else {
            float used = crossGap_ * float(lines_.size() - 1);
            for (const FlexLine& line : lines_) used += line.cross;
            AlignContent(innerCross - used, lines_.size(), &lead, &between, &extra);
        }
        float pos = StartEdge(cross_, crossReversed_) + lead;
        for (FlexLine& line : lines_) {
            line.cross += extra;
            line.crossPos = pos;
            pos += line.cross + crossGap_ + between;
            PlaceItems(line);
        }
    }

    // Where align content puts the first line, what it adds between lines,
    // and what it adds to each line; the spacing values give out no
    // negative space.
    void AlignContent(float free, size_t count, float* lead, float* between, float* extra) const {
        switch (node_->style.alignContent) {
            case YGAlign::Center:
                *lead = free / 2;
                break;
            case YGAlign::FlexEnd:
                *lead = free;
                break;
            case YGAlign::Stretch:
                if (free > 0) *extra = free / float(count);
                break;
            case YGAlign::SpaceBetween:
                if (free > 0 && count > 1) *between = free / float(count - 1);
                break;
            case YGAlign::SpaceAround:
                if (free > 0) {
                    *between = free / float(count);
                    *lead = *between / 2;
                }
                break;
            case YGAlign::SpaceEvenly:
                if (free > 0) {
                    *between = free / float(count + 1);
                    *lead = *between;
                }
                break;
            default:
                break;
        }
    }

    // The margin on the start side of a logical axis, and whether it is auto.
    Side StartSide(Axis a, bool reversed) const { return reversed ? TrailingSide(a) : LeadingSide(a); }
    Side EndSide(Axis a, bool reversed) const { return reversed ? LeadingSide(a) : TrailingSide(a); }

    void LayOutItem(FlexItem& it, const FlexLine& line) {
        if (Stretches(it)) it.cross = it.box.Bound(cross_, line.cross - it.Margins(cross_));
        const LayoutInputs ci = ChildInputs(it.target, YGMeasureMode::Exactly, it.cross, YGMeasureMode::Exactly);
        const YGSize s = LayoutNode(it.node, ci, true);
        it.target = Along(s, main_);
        it.cross = Along(s, cross_);
        std::copy(it.margin, it.margin + kSideCount, it.node->computed.margin);
    }

    void PlaceItems(const FlexLine& line) {
        for (size_t i = line.begin; i < line.end; ++i) LayOutItem(items_[i], line);
        PlaceOnMainAxis(line);
        for (size_t i = line.begin; i < line.end; ++i) {
            PlaceOnCrossAxis(items_[i], line);
            SetPhysicalPosition(items_[i]);
        }
    }

    void PlaceOnMainAxis(const FlexLine& line) {
        const Side startSide = StartSide(main_, mainReversed_), endSide = EndSide(main_, mainReversed_);
        const size_t count = line.end - line.begin;
        float used = Gaps(line);
        int32_t autoMargins = 0;
        for (size_t i = line.begin; i < line.end; ++i) {
            const FlexItem& it = items_[i];
            used += it.target + it.Margins(main_);
            autoMargins += int32_t(it.autoMargin[startSide]) + int32_t(it.autoMargin[endSide]);
        }
        const float free = size_[main_] - box_.PaddingBorder(main_) - used;
        float lead = 0, between = 0, autoShare = 0;
        if (autoMargins > 0) {
            autoShare = free > 0 ? free / float(autoMargins) : 0.0f;
        } else {
            Justify(free, count, &lead, &between);
        }
        float pos = StartEdge(main_, mainReversed_) + lead;
        for (size_t i = line.begin; i < line.end; ++i) {
            FlexItem& it = items_[i];
            pos += it.margin[startSide] + (it.autoMargin[startSide] ? autoShare : 0.0f);
            it.mainPos = pos;
            pos += it.target + it.margin[endSide] + (it.autoMargin[endSide] ? autoShare : 0.0f) + mainGap_ + between;
        }
    }

    // Where justify puts the first item and what it adds between items; the
    // spacing values give out no negative space.
    void Justify(float free, size_t count, float* lead, float* between) const {
        if (count == 0) return;
        switch (node_->style.justifyContent) {
            case YGJustify::Center:
                *lead = free / 2;
                break;
            case YGJustify::FlexEnd:
                *lead = free;
                break;
            case YGJustify::SpaceBetween:
                if (free > 0 && count > 1) *between = free / float(count - 1);
                break;
            case YGJustify::SpaceAround:
                if (free > 0) {
                    *between = free / float(count);
                    *lead = *between / 2;
                }
                break;
            case YGJustify::SpaceEvenly:
                if (free > 0) {
                    *between = free / float(count + 1);
                    *lead = *between;
                }
                break;
            default:
                break;
        }
    }

    void PlaceOnCrossAxis(FlexItem& it, const FlexLine& line) const {
        const Side startSide = StartSide(cross_, crossReversed_), endSide = EndSide(cross_, crossReversed_);
        const float free = line.cross - it.cross - it.Margins(cross_);
        float offset = 0;
        const int32_t autoMargins = int32_t(it.autoMargin[startSide]) + int32_t(it.autoMargin[endSide]);
        if (autoMargins > 0) {
            if (free > 0 && it.autoMargin[startSide]) offset = free / float(autoMargins);
        } else if (it.align == YGAlign::FlexEnd) {
            offset = free;
        } else if (it.align == YGAlign::Center) {
            offset = free / 2;
        } else if (it.align == YGAlign::Baseline && BaselinesApply()) {
            offset = line.ascent - it.ascent;
        }
        it.crossPos = line.crossPos + offset + it.margin[startSide];
    }

    void SetPhysicalPosition(const FlexItem& it) const {
        float pos[kAxisCount];
        pos[main_] = mainReversed_ ? size_[main_] - it.mainPos - it.target : it.mainPos;
        pos[cross_] = crossReversed_ ? size_[cross_] - it.crossPos - it.cross : it.crossPos;
        YGNode* child = it.node;
        if (child->style.positionType == YGPositionType::Relative) {
            const YGDirection dir = it.box.direction;
            const float innerWidth = size_[kHorizontal] - box_.PaddingBorder(kHorizontal);
            const float innerHeight = size_[kVertical] - box_.PaddingBorder(kVertical);
            const float left = ResolveInset(child, kLeft, dir, innerWidth);
            const float right = ResolveInset(child, kRight, dir, innerWidth);
            const float top = ResolveInset(child, kTop, dir, innerHeight);
            const float bottom = ResolveInset(child, kBottom, dir, innerHeight);
            pos[kHorizontal] += IsDefined(left) ? left : IsDefined(right) ? -right : 0.0f;
            pos[kVertical] += IsDefined(top) ? top : IsDefined(bottom) ? -bottom : 0.0f;
        }
        LayoutBox& c = child->computed;
        c.position[kLeft] = pos[kHorizontal];
        c.position[kTop] = pos[kVertical];
        c.position[kRight] = size_[kHorizontal] - pos[kHorizontal] - c.width;
        c.position[kBottom] = size_[kVertical] - pos[kVertical] - c.height;
    }

    void PlaceAbsoluteChildren() const {
        if (absolute_.empty()) return;
        ContainerFrame frame;
        frame.node = node_;
        frame.box = &box_;
        frame.size[kHorizontal] = size_[kHorizontal];
        frame.size[kVertical] = size_[kVertical];
        frame.main = main_;
        frame.reversed[main_] = mainReversed_;
        frame.reversed[cross_] = crossReversed_;
        for (YGNode* child : absolute_) PlaceAbsoluteChild(child, frame);
    }

    // Whether a child in the flow reaches (with its margins) outside the
    // node's content box.
    bool Overflowed() const {
        const float lo[kAxisCount] = {box_.Leading(kHorizontal), box_.Leading(kVertical)};
        const float hi[kAxisCount] = {size_[kHorizontal] - box_.Trailing(kHorizontal),
                                      size_[kVertical] - box_.Trailing(kVertical)};
        for (const FlexItem& it : items_) {
            const LayoutBox& c = it.node->computed;
            const float start[kAxisCount] = {c.position[kLeft] - it.margin[kLeft], c.position[kTop] - it.margin[kTop]};
            const float end[kAxisCount] = {c.position[kLeft] + c.width + it.margin[kRight],
                                           c.position[kTop] + c.height + it.margin[kBottom]};
            for (int32_t a = 0; a < kAxisCount; ++a)
                if (start[a] < lo[a] - kLengthEpsilon || end[a] > hi[a] + kLengthEpsilon) return true;
        }
        return false;
    }

    YGNode* node_;
    const LayoutInputs& in_;
    const ResolvedBox& box_;
    const bool perform_;
    Axis main_ = kVertical;
    Axis cross_ = kHorizontal;
    bool mainReversed_ = false;
    bool crossReversed_ = false;
    float mainGap_ = 0;
    float crossGap_ = 0;
    YGMeasureMode mode_[kAxisCount] = {YGMeasureMode::Undefined, YGMeasureMode::Undefined};
    float inner_[kAxisCount] = {kUndefined, kUndefined};
    float size_[kAxisCount] = {0, 0};
    std::vector<FlexItem> items_;
    std::vector<FlexLine> lines_;
    std::vector<YGNode*> absolute_;
};

}  // namespace

YGSize LayoutContainer(YGNode* node, const LayoutInputs& in, const ResolvedBox& box, bool perform) {
    ContainerLayout layout(node, in, box, perform);
    return layout.Run();
}

}  // namespace kt::flex

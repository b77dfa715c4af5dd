// Promises that hold for any tree, checked over seeded random trees (mixed
// directions, wrapping, gaps, bounds, aspect ratios, percentages, hidden and
// absolute children, no negative margins) laid out unrounded and on the
// pixel grid: sizes are never negative, siblings in the flow that touched
// still touch and none that were apart overlap, and a child leaves its
// parent's box only when the parent reports overflow or is out of the flow.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "tests/runtime/flex/layout/FlexTree.h"

namespace kt::flex::test {
namespace {

// Seeds run from 1 to this number, and a failing one is named in the trace.
constexpr int32_t kTrees = 300;
// The root has depth 0 and nodes at this depth get no children, so a tree has at most five levels.
constexpr int32_t kMaxDepth = 4;
// The number itself can be drawn, so a node has 0 to 5 children.
constexpr int32_t kMaxChildren = 5;

struct NodeInfo {
    YGNode* node;
    // A parent is listed before its children, so this index is smaller than the node's own.
    int32_t parent;  // index in the list, -1 for the root
    // Nodes out of the flow are laid out and must have finite boxes that are not negative, but the
    // sibling and containment checks leave them out.
    bool inFlow;     // displayed, and not absolute
};

// Builds one random tree of round numbers (integer lengths and percents,
// small integer grow factors) so that exact ties stay exact.
class RandomTreeBuilder {
public:
    // The same seed gives the same tree with one standard library. The engine's numbers are fixed
    // by the standard, those of the distributions are not, so a seed that fails on one platform
    // may build another tree elsewhere.
    RandomTreeBuilder(FlexTree& tree, uint32_t seed) : tree_(tree), rng_(seed) {}

    // Meant for one call per builder: the list is not emptied, so a second call would append
    // another root to it.
    std::vector<NodeInfo> Build() {
        Add(-1, 0);
        return nodes_;
    }

private:
    // Gives 0 to n - 1, so n must be at least 1.
    int32_t Pick(int32_t n) { return std::uniform_int_distribution<int32_t>(0, n - 1)(rng_); }
    // Both ends are included. Whole numbers this small are exact as floats.
    float Int(int32_t lo, int32_t hi) { return float(std::uniform_int_distribution<int32_t>(lo, hi)(rng_)); }
    bool OneIn(int32_t n) { return Pick(n) == 0; }

    // Adds a node, styles it and then goes down into its children, so the list is in depth-first
    // order. The draws all come from one generator in a fixed sequence: a draw added, removed or
    // moved changes the trees behind nearly every seed.
    void Add(int32_t parent, int32_t depth) {
        const std::string name = "n" + std::to_string(nodes_.size());
        const std::string parentName = parent < 0 ? "" : "n" + std::to_string(parent);
        YGNode* n = tree_.Add(name, parentName);
        // Taken before the push, so it is the new node's index and also the number in its name. An
        // index stays good when the vector grows, which a reference to the element would not.
        const int32_t self = int32_t(nodes_.size());
        nodes_.push_back(NodeInfo{n, parent, true});
        Style(n, parent < 0);
        // The root is neither hidden nor absolute, since the whole layout starts from it.
        if (parent >= 0) {
            if (OneIn(12)) YGNodeStyleSetDisplay(n, YGDisplay::None);
            if (OneIn(6)) MakeAbsolute(n);
            // Read back from the node rather than remembered from the draws, because a node can be
            // both hidden and absolute.
            nodes_[self].inFlow = YGNodeStyleGetDisplay(n) == YGDisplay::Flex &&
                                  YGNodeStyleGetPositionType(n) != YGPositionType::Absolute;
        }
        // At the deepest level nothing is drawn at all, as the condition is decided first.
        const int32_t children = depth >= kMaxDepth ? 0 : Pick(kMaxChildren + 1);
        for (int32_t i = 0; i < children; ++i) Add(self, depth + 1);
    }

    // Sets points in one case of four, percent in one of four, and leaves the length alone in the
    // other two, so that many nodes are sized by content, stretch or flex.
    void Length(YGNode* n, void (*points)(YGNode*, float), void (*percent)(YGNode*, float), int32_t hi) {
        switch (Pick(4)) {
            case 0:
                points(n, Int(0, hi));
                break;
            case 1:
                percent(n, Int(0, 100));
                break;
            default:
                break;
        }
    }

    void Style(YGNode* n, bool root) {
        // Casting a draw below the count reaches each enumerator only while the values run from 0
        // without holes.
        YGNodeStyleSetFlexDirection(n, YGFlexDirection(Pick(kYGFlexDirectionCount)));
        YGNodeStyleSetFlexWrap(n, YGWrap(Pick(kYGWrapCount)));
        YGNodeStyleSetJustifyContent(n, YGJustify(Pick(kYGJustifyCount)));
        YGNodeStyleSetAlignItems(n, YGAlign(Pick(kYGAlignCount)));
        YGNodeStyleSetAlignContent(n, YGAlign(Pick(kYGAlignCount)));
        if (OneIn(3)) YGNodeStyleSetAlignSelf(n, YGAlign(Pick(kYGAlignCount)));
        if (OneIn(4)) YGNodeStyleSetDirection(n, YGDirection(Pick(kYGDirectionCount)));
        // The root gets no width or height of its own, so that the size passed to the layout call
        // can decide.
        if (!root) {
            Length(n, YGNodeStyleSetWidth, YGNodeStyleSetWidthPercent, 200);
            Length(n, YGNodeStyleSetHeight, YGNodeStyleSetHeightPercent, 200);
        }
        if (OneIn(3)) YGNodeStyleSetFlexGrow(n, Int(1, 3));
        if (OneIn(3)) YGNodeStyleSetFlexShrink(n, Int(1, 3));
        if (OneIn(5)) YGNodeStyleSetFlexBasis(n, Int(0, 120));
        if (OneIn(8)) YGNodeStyleSetMinWidth(n, Int(0, 100));
        if (OneIn(8)) YGNodeStyleSetMaxHeight(n, Int(20, 300));
        // Gives 0.5, 1, 1.5 or 2, halves that a float holds exactly.
        if (OneIn(10)) YGNodeStyleSetAspectRatio(n, Int(1, 4) / 2.0f);
        // The loop also passes the combined edges such as YGEdge::All, so one side may be set in
        // several ways at once and the order of precedence gets used.
        for (int32_t e = 0; e < kYGEdgeCount; ++e) {
            // Margins start at 0 because a negative one may lawfully make siblings overlap, and
            // the sibling check would then fail on a correct layout.
            if (OneIn(6)) YGNodeStyleSetMargin(n, YGEdge(e), Int(0, 10));
            if (OneIn(8)) YGNodeStyleSetPadding(n, YGEdge(e), Int(0, 10));
            if (OneIn(12)) YGNodeStyleSetBorder(n, YGEdge(e), Int(0, 3));
        }
        if (OneIn(8)) YGNodeStyleSetMarginAuto(n, YGEdge(Pick(kYGEdgeCount)));
        if (OneIn(3)) YGNodeStyleSetGap(n, YGGutter(Pick(kYGGutterCount)), Int(0, 10));
        if (OneIn(10)) YGNodeStyleSetPosition(n, YGEdge(Pick(kYGEdgeCount)), Int(-10, 10));
    }

    // Draws for each edge on its own, so a node may get no inset, one, or two opposite ones, in
    // points or percent. It runs after Style, so an inset drawn there stays unless the same edge
    // is drawn again here.
    void MakeAbsolute(YGNode* n) {
        YGNodeStyleSetPositionType(n, YGPositionType::Absolute);
        for (int32_t e = 0; e < kYGEdgeCount; ++e) {
            if (!OneIn(3)) continue;
            if (OneIn(2))
                YGNodeStyleSetPosition(n, YGEdge(e), Int(-20, 100));
            else
                YGNodeStyleSetPositionPercent(n, YGEdge(e), Int(0, 100));
        }
    }

    FlexTree& tree_;
    std::mt19937 rng_;
    std::vector<NodeInfo> nodes_;
};

struct Edges {
    float start, end;
};

// Axis 0 is horizontal and any other value vertical. Boxes are relative to the parent, so the
// edges can be compared only between siblings.
Edges Along(const Box& b, int32_t axis) {
    return axis == 0 ? Edges{b.left, b.left + b.width} : Edges{b.top, b.top + b.height};
}

// Compares siblings on the grid by how they lay before rounding. The three lists share their
// indexes. Both orders of a pair are visited, as each pass asks only whether the end of the first
// meets or precedes the start of the second, and reversed rows need not follow the list order.
void CheckSiblings(const std::vector<NodeInfo>& nodes, const std::vector<Box>& raw, const std::vector<Box>& grid) {
    for (size_t i = 0; i < nodes.size(); ++i) {
        for (size_t j = 0; j < nodes.size(); ++j) {
            if (i == j || nodes[i].parent < 0 || nodes[i].parent != nodes[j].parent) continue;
            if (!nodes[i].inFlow || !nodes[j].inFlow) continue;
            for (int32_t axis = 0; axis < 2; ++axis) {
                const Edges a = Along(raw[i], axis), b = Along(raw[j], axis);
                const Edges ga = Along(grid[i], axis), gb = Along(grid[j], axis);
                // Unrounded edges are sums of floats, so touching ones may differ a little. On the
                // grid they must be exactly equal, or a seam or an overlap of a pixel would
                // appear.
                if (std::fabs(a.end - b.start) < 1e-3f) {
                    EXPECT_EQ(ga.end, gb.start) << "touching siblings " << i << " and " << j << " on axis " << axis;
                } else if (a.end < b.start) {
                    // Equality is allowed: edges at 10.2 and 10.4 both round to 10 and may touch,
                    // but must not pass each other.
                    EXPECT_LE(ga.end, gb.start) << "siblings " << i << " and " << j << " came to overlap";
                }
            }
        }
    }
}

// Checks each child in the flow against 0 and its parent's size, as boxes are relative to the
// parent. The overflow flag is read from the node, so this has to run while the layout that gave
// the grid boxes is still the latest one.
void CheckContainment(const std::vector<NodeInfo>& nodes, const std::vector<Box>& grid) {
    for (size_t i = 0; i < nodes.size(); ++i) {
        if (nodes[i].parent < 0 || !nodes[i].inFlow) continue;
        const YGNode* parent = nodes[size_t(nodes[i].parent)].node;
        if (YGNodeLayoutGetHadOverflow(parent)) continue;
        const Box& b = grid[i];
        const Box& p = grid[size_t(nodes[i].parent)];
        EXPECT_GE(b.left, 0) << "node " << i;
        EXPECT_GE(b.top, 0) << "node " << i;
        EXPECT_LE(b.left + b.width, p.width + 1e-4f) << "node " << i;
        EXPECT_LE(b.top + b.height, p.height + 1e-4f) << "node " << i;
    }
}

// Copies the boxes out in list order. The next layout overwrites what the nodes hold, so the
// unrounded boxes could not be compared without a copy.
std::vector<Box> Boxes(const std::vector<NodeInfo>& nodes) {
    std::vector<Box> out;
    for (const NodeInfo& n : nodes) out.push_back(BoxOf(n.node));
    return out;
}

TEST(FlexRandomTrees, SizesEdgesAndContainmentHold) {
    for (uint32_t seed = 1; seed <= uint32_t(kTrees); ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        // Scale 0 switches rounding off, so the first layout gives the raw boxes.
        FlexTree tree(0);
        const std::vector<NodeInfo> nodes = RandomTreeBuilder(tree, seed).Build();
        // A generator of its own keeps the root's size independent of how many draws the tree
        // took.
        std::mt19937 sizes(seed * 7919u);
        const float w = float(std::uniform_int_distribution<int32_t>(100, 800)(sizes));
        const float h = float(std::uniform_int_distribution<int32_t>(100, 600)(sizes));
        YGNodeCalculateLayout(nodes[0].node, w, h, YGDirection::LTR);
        const std::vector<Box> raw = Boxes(nodes);
        // The same layout on the pixel grid: the tree is clean, only the
        // rounding is done again.
        YGConfigSetPointScaleFactor(tree.config(), 1);
        YGNodeCalculateLayout(nodes[0].node, w, h, YGDirection::LTR);
        const std::vector<Box> grid = Boxes(nodes);
        for (size_t i = 0; i < nodes.size(); ++i) {
            for (const Box& b : {raw[i], grid[i]}) {
                // Comes before the range checks and ends the test, since comparisons with NaN in
                // the later checks would say little.
                ASSERT_TRUE(std::isfinite(b.left) && std::isfinite(b.top)) << "node " << i;
                ASSERT_TRUE(std::isfinite(b.width) && std::isfinite(b.height)) << "node " << i;
                EXPECT_GE(b.width, 0) << "node " << i;
                EXPECT_GE(b.height, 0) << "node " << i;
            }
            // At scale 1 both edges of a box are whole numbers, so the width between them must be
            // whole as well.
            EXPECT_EQ(grid[i].width, std::round(grid[i].width)) << "node " << i;
        }
        CheckSiblings(nodes, raw, grid);
        CheckContainment(nodes, grid);
        // Stops at the first bad seed, so the output is about one tree and not hundreds.
        if (HasFailure()) return;
    }
}

}  // namespace
}  // namespace kt::flex::test

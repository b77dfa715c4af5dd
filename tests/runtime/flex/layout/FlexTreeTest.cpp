// The node tree and the style interface: insertion refused where it would
// give a node two parents or close a cycle, removal and freeing, measure
// functions only on childless nodes, and style values as they read back.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/runtime/flex/layout/FlexTree.h"

namespace kt::flex::test {
namespace {

// Checks which changes a node tree accepts and what the style and layout getters give back
// afterwards. The nodes come from a FlexTree, which frees them at the end, except where freeing or
// a bare configuration is itself the subject. BuildTwoTrees gives the insertion, removal and
// measure tests one starting shape, and their expected child counts depend on it. The refusal test
// runs once for each Misuse row. Nothing serves by being set on a node; the zero size it returns
// is not looked at.
YGSize Nothing(const YGNode*, float, YGMeasureMode, float, YGMeasureMode) { return YGSize{0, 0}; }

// root -> a -> a1, root -> b; plus a free node x that has a child x1.
void BuildTwoTrees(FlexTree& t) {
    // Parents are added before their children, as Add looks the parent up by name and the lookup
    // throws if it is not there yet. The tests count on this shape: root holds a and b in that
    // order, a holds a1, and x holds x1.
    t.Add("root");
    t.Add("a", "root");
    t.Add("a1", "a");
    t.Add("b", "root");
    t.Add("x");
    t.Add("x1", "x");
}

// One insertion that must be refused; parent and child are names from BuildTwoTrees. The name
// field becomes part of the test's name, so it has to be unique in the table and free of spaces
// and punctuation.
struct Misuse {
    const char* name;
    const char* parent;
    const char* child;
    // Unsigned, so a negative index arrives as a huge one: size_t(-1) is the largest value the
    // type holds.
    size_t index;
};

class FlexInsertMisuse : public ::testing::TestWithParam<Misuse> {};

TEST_P(FlexInsertMisuse, IsRefusedAndChangesNothing) {
    const Misuse& m = GetParam();
    FlexTree t;
    BuildTwoTrees(t);
    // b carries a measure function in each run so that the IntoMeasuredNode row has a target; the
    // other rows do not depend on it.
    YGNodeSetMeasureFunc(t["b"], Nothing);
    EXPECT_FALSE(YGNodeInsertChild(t[m.parent], t[m.child], m.index));
    // The links are checked from both ends, child lists first and parent pointers after, because a
    // refusal that came halfway could leave one end changed, such as x naming root as its parent
    // while root still lists two children.
    EXPECT_EQ(YGNodeGetChildCount(t["root"]), 2u);
    EXPECT_EQ(YGNodeGetChild(t["root"], 0), t["a"]);
    EXPECT_EQ(YGNodeGetChild(t["root"], 1), t["b"]);
    EXPECT_EQ(YGNodeGetChildCount(t["a"]), 1u);
    EXPECT_EQ(YGNodeGetChildCount(t["a1"]), 0u);
    EXPECT_EQ(YGNodeGetChildCount(t["b"]), 0u);
    EXPECT_EQ(YGNodeGetChildCount(t["x"]), 1u);
    EXPECT_EQ(YGNodeGetParent(t["root"]), nullptr);
    EXPECT_EQ(YGNodeGetParent(t["a"]), t["root"]);
    EXPECT_EQ(YGNodeGetParent(t["a1"]), t["a"]);
    EXPECT_EQ(YGNodeGetParent(t["x"]), nullptr);
    EXPECT_EQ(YGNodeGetParent(t["x1"]), t["x"]);
    // The trees still lay out (a cycle would never end).
    YGNodeCalculateLayout(t["root"], 100, 100, YGDirection::LTR);
    // root has no width of its own, so the 100 handed to the layout shows through. It also proves
    // that the layout ran, since the width of a node never laid out reads as NaN.
    EXPECT_EQ(YGNodeLayoutGetWidth(t["root"]), 100);
}

// How some of the rows break the tree: root under a1 would close the loop root, a, a1, root; a1
// under x would have two parents; x at index 3 of root would leave a gap, since root has two
// children and index 2 is the one that appends.
INSTANTIATE_TEST_SUITE_P(
    Cases, FlexInsertMisuse,
    ::testing::Values(Misuse{"UnderOwnChild", "a", "root", 0}, Misuse{"UnderOwnGrandchild", "a1", "root", 0},
                      Misuse{"UnderItself", "x", "x", 0}, Misuse{"ChildThatHasAParent", "x", "a1", 0},
                      Misuse{"IndexPastTheEnd", "x", "x", 5}, Misuse{"FreeNodePastTheEnd", "root", "x", 3},
                      Misuse{"NegativeIndex", "root", "x", size_t(-1)}, Misuse{"IntoMeasuredNode", "b", "x", 0}),
    [](const ::testing::TestParamInfo<Misuse>& info) { return std::string(info.param.name); });

// Insertion in the middle moves the later children back, so root goes from a, b to a, x, b.
// Removal unlinks a node without freeing it: the FlexTree destructor still frees these nodes, and
// a removal that freed them too would end in a double free.
TEST(FlexTree, InsertAtIndexRemoveAndFree) {
    FlexTree t;
    BuildTwoTrees(t);
    ASSERT_TRUE(YGNodeInsertChild(t["root"], t["x"], 1));
    EXPECT_EQ(YGNodeGetChild(t["root"], 1), t["x"]);
    EXPECT_EQ(YGNodeGetChild(t["root"], 2), t["b"]);
    // With three children the indices run from 0 to 2; reading one past the last gives null.
    EXPECT_EQ(YGNodeGetChild(t["root"], 3), nullptr);
    EXPECT_EQ(YGNodeGetParent(t["x"]), t["root"]);

    YGNodeRemoveChild(t["a"], t["x"]);  // not a's child: nothing happens
    EXPECT_EQ(YGNodeGetChildCount(t["root"]), 3u);
    YGNodeRemoveChild(t["root"], t["x"]);
    EXPECT_EQ(YGNodeGetChildCount(t["root"]), 2u);
    EXPECT_EQ(YGNodeGetParent(t["x"]), nullptr);
    // x leaves root with its own child x1 still attached.
    EXPECT_EQ(YGNodeGetChildCount(t["x"]), 1u);

    YGNodeRemoveAllChildren(t["root"]);
    EXPECT_EQ(YGNodeGetChildCount(t["root"]), 0u);
    EXPECT_EQ(YGNodeGetParent(t["a"]), nullptr);
    EXPECT_EQ(YGNodeGetParent(t["b"]), nullptr);
}

// The nodes are made by hand here, because a FlexTree would free mid a second time in its
// destructor. Freeing mid has to cut both links, or root would list a dead child and leaf would
// point at a dead parent.
TEST(FlexTree, FreeingANodeDetachesItAndOrphansItsChildren) {
    YGConfig* config = YGConfigNew();
    YGNode* root = YGNodeNewWithConfig(config);
    YGNode* mid = YGNodeNewWithConfig(config);
    YGNode* leaf = YGNodeNewWithConfig(config);
    ASSERT_TRUE(YGNodeInsertChild(root, mid, 0));
    ASSERT_TRUE(YGNodeInsertChild(mid, leaf, 0));
    YGNodeFree(mid);
    EXPECT_EQ(YGNodeGetChildCount(root), 0u);
    EXPECT_EQ(YGNodeGetParent(leaf), nullptr);
    // The configuration freed first stays usable by the nodes still made on it.
    YGConfigFree(config);
    YGNodeCalculateLayout(root, 10, 10, YGDirection::LTR);
    EXPECT_EQ(YGNodeLayoutGetWidth(root), 10);
    // leaf has no parent by now and root no child, so freeing root does not reach leaf and each
    // needs a free of its own.
    YGNodeFree(root);
    YGNodeFree(leaf);
}

TEST(FlexTree, MeasureFunctionOnlyOnChildlessNodes) {
    FlexTree t;
    BuildTwoTrees(t);
    // a has the child a1, so the function is refused and a stays without one; a1 has no children
    // and accepts it.
    EXPECT_FALSE(YGNodeSetMeasureFunc(t["a"], Nothing));
    EXPECT_FALSE(YGNodeHasMeasureFunc(t["a"]));
    EXPECT_TRUE(YGNodeSetMeasureFunc(t["a1"], Nothing));
    EXPECT_TRUE(YGNodeHasMeasureFunc(t["a1"]));
    EXPECT_TRUE(YGNodeSetMeasureFunc(t["a"], nullptr));  // removing is always allowed
    EXPECT_TRUE(YGNodeSetMeasureFunc(t["a1"], nullptr));
    EXPECT_FALSE(YGNodeHasMeasureFunc(t["a1"]));
}

TEST(FlexTree, ContextRidesOnTheNode) {
    FlexTree t;
    int tag = 0;
    YGNode* n = t.Add("n");
    EXPECT_EQ(YGNodeGetContext(n), nullptr);
    YGNodeSetContext(n, &tag);
    EXPECT_EQ(YGNodeGetContext(n), &tag);
}

// An unset value shows in one of three ways: plain floats read as NaN, values with a unit carry
// Auto or Undefined, and grow and shrink read as 0. Width is Auto when unset while minimum width
// is Undefined. The NaN cases go through isnan, since NaN never compares equal, even to itself.
TEST(FlexStyle, UnsetValuesReadAsTheDefaults) {
    FlexTree t;
    YGNode* n = t.Add("n");
    EXPECT_EQ(YGNodeStyleGetFlexDirection(n), YGFlexDirection::Column);
    EXPECT_EQ(YGNodeStyleGetAlignItems(n), YGAlign::Stretch);
    EXPECT_EQ(YGNodeStyleGetAlignContent(n), YGAlign::FlexStart);
    EXPECT_EQ(YGNodeStyleGetAlignSelf(n), YGAlign::Auto);
    EXPECT_EQ(YGNodeStyleGetPositionType(n), YGPositionType::Relative);
    EXPECT_EQ(YGNodeStyleGetDirection(n), YGDirection::Inherit);
    EXPECT_TRUE(std::isnan(YGNodeStyleGetFlex(n)));
    EXPECT_EQ(YGNodeStyleGetFlexGrow(n), 0);
    EXPECT_EQ(YGNodeStyleGetFlexShrink(n), 0);
    EXPECT_EQ(YGNodeStyleGetFlexBasis(n).unit, YGUnit::Auto);
    EXPECT_EQ(YGNodeStyleGetWidth(n).unit, YGUnit::Auto);
    EXPECT_EQ(YGNodeStyleGetMinWidth(n).unit, YGUnit::Undefined);
    EXPECT_EQ(YGNodeStyleGetMargin(n, YGEdge::Left).unit, YGUnit::Undefined);
    EXPECT_TRUE(std::isnan(YGNodeStyleGetBorder(n, YGEdge::All)));
    EXPECT_TRUE(std::isnan(YGNodeStyleGetGap(n, YGGutter::Row)));
    EXPECT_TRUE(std::isnan(YGNodeStyleGetAspectRatio(n)));
    EXPECT_TRUE(std::isnan(YGNodeLayoutGetWidth(n)));  // never laid out
}

// A percentage is kept as written, 50 and not 0.5, and its unit tells it apart from points.
TEST(FlexStyle, ValuesReadBackWithTheirUnits) {
    FlexTree t;
    YGNode* n = t.Add("n");
    YGNodeStyleSetWidthPercent(n, 50);
    YGNodeStyleSetHeight(n, 20);
    YGNodeStyleSetMarginAuto(n, YGEdge::Top);
    YGNodeStyleSetMarginPercent(n, YGEdge::Left, 10);
    YGNodeStyleSetPositionPercent(n, YGEdge::End, 5);
    YGNodeStyleSetFlexBasisPercent(n, 30);
    YGNodeStyleSetGap(n, YGGutter::Column, 4);
    const YGValue w = YGNodeStyleGetWidth(n);
    EXPECT_EQ(w.unit, YGUnit::Percent);
    EXPECT_EQ(w.value, 50);
    EXPECT_EQ(YGNodeStyleGetHeight(n).value, 20);
    EXPECT_EQ(YGNodeStyleGetHeight(n).unit, YGUnit::Point);
    EXPECT_EQ(YGNodeStyleGetMargin(n, YGEdge::Top).unit, YGUnit::Auto);
    // An automatic margin has no number, so its value reads as NaN and the unit alone carries the
    // meaning.
    EXPECT_TRUE(std::isnan(YGNodeStyleGetMargin(n, YGEdge::Top).value));
    EXPECT_EQ(YGNodeStyleGetMargin(n, YGEdge::Left).value, 10);
    EXPECT_EQ(YGNodeStyleGetMargin(n, YGEdge::Left).unit, YGUnit::Percent);
    EXPECT_EQ(YGNodeStyleGetPosition(n, YGEdge::End).unit, YGUnit::Percent);
    EXPECT_EQ(YGNodeStyleGetFlexBasis(n).unit, YGUnit::Percent);
    EXPECT_EQ(YGNodeStyleGetGap(n, YGGutter::Column), 4);
    // Setting 5 first makes sure that the Undefined read afterwards comes from the withdrawal and
    // not from a node that never had a minimum.
    YGNodeStyleSetMinWidth(n, 5);
    YGNodeStyleSetMinWidthUndefined(n);
    EXPECT_EQ(YGNodeStyleGetMinWidth(n).unit, YGUnit::Undefined);
    YGNodeStyleSetWidthAuto(n);
    EXPECT_EQ(YGNodeStyleGetWidth(n).unit, YGUnit::Auto);
}

// The setters report nothing, so a refusal is seen by the node still reading its defaults. Reading
// with an edge or gutter out of range is covered too: it gives Undefined or NaN.
TEST(FlexStyle, ValuesOutOfRangeAreRefused) {
    FlexTree t;
    YGNode* n = t.Add("n");
    YGNodeStyleSetAlignItems(n, YGAlign(9));
    YGNodeStyleSetAlignSelf(n, YGAlign(-1));
    YGNodeStyleSetJustifyContent(n, YGJustify(6));
    YGNodeStyleSetFlexDirection(n, YGFlexDirection(4));
    YGNodeStyleSetDisplay(n, YGDisplay(2));
    YGNodeStyleSetMargin(n, YGEdge(9), 5);
    YGNodeStyleSetGap(n, YGGutter(3), 5);
    EXPECT_EQ(YGNodeStyleGetAlignItems(n), YGAlign::Stretch);
    EXPECT_EQ(YGNodeStyleGetAlignSelf(n), YGAlign::Auto);
    EXPECT_EQ(YGNodeStyleGetJustifyContent(n), YGJustify::FlexStart);
    EXPECT_EQ(YGNodeStyleGetFlexDirection(n), YGFlexDirection::Column);
    EXPECT_EQ(YGNodeStyleGetDisplay(n), YGDisplay::Flex);
    EXPECT_EQ(YGNodeStyleGetMargin(n, YGEdge(9)).unit, YGUnit::Undefined);
    EXPECT_TRUE(std::isnan(YGNodeStyleGetGap(n, YGGutter(3))));
    // A valid value still goes in after the refused one, so the default read above was not a
    // setter that does nothing.
    YGNodeStyleSetAlignSelf(n, YGAlign::Baseline);
    EXPECT_EQ(YGNodeStyleGetAlignSelf(n), YGAlign::Baseline);
}

// a runs right to left under a root that runs left to right, so its Start edge is the right one:
// the margin of 3 set on Start reads back on Right as well, and Left stays 0. All names no single
// side, so it has no computed margin and reads as NaN.
TEST(FlexLayout, ComputedEdgesReadBackBySideAndDirection) {
    FlexTree t;
    YGNode* root = t.Add("root");
    YGNode* a = t.Add("a", "root");
    YGNodeStyleSetDirection(a, YGDirection::RTL);
    YGNodeStyleSetMargin(a, YGEdge::Start, 3);
    YGNodeStyleSetPadding(a, YGEdge::Start, 7);
    YGNodeStyleSetPaddingPercent(a, YGEdge::Top, 10);
    YGNodeStyleSetBorder(a, YGEdge::Bottom, 2);
    YGNodeCalculateLayout(root, 200, 100, YGDirection::LTR);
    EXPECT_EQ(YGNodeLayoutGetDirection(root), YGDirection::LTR);
    EXPECT_EQ(YGNodeLayoutGetDirection(a), YGDirection::RTL);
    EXPECT_EQ(YGNodeLayoutGetMargin(a, YGEdge::Right), 3);
    EXPECT_EQ(YGNodeLayoutGetMargin(a, YGEdge::Start), 3);
    EXPECT_EQ(YGNodeLayoutGetMargin(a, YGEdge::Left), 0);
    EXPECT_EQ(YGNodeLayoutGetPadding(a, YGEdge::Right), 7);
    EXPECT_EQ(YGNodeLayoutGetPadding(a, YGEdge::Top), 20);  // 10% of the parent's width
    EXPECT_EQ(YGNodeLayoutGetBorder(a, YGEdge::Bottom), 2);
    EXPECT_TRUE(std::isnan(YGNodeLayoutGetMargin(a, YGEdge::All)));
    EXPECT_EQ(YGNodeLayoutGetRight(a), 3);
    // a lies at the top of root's 100, so the distance to the bottom is whatever its own height
    // leaves.
    EXPECT_EQ(YGNodeLayoutGetBottom(a), 100 - YGNodeLayoutGetHeight(a));
}

// The factor is set to 2 first, so that a refusal, which keeps 2, differs from a fall back to the
// default of 1. Infinity is refused as well.
TEST(FlexConfig, ScaleFactorRefusesNegativeAndNaN) {
    YGConfig* c = YGConfigNew();
    EXPECT_EQ(YGConfigGetPointScaleFactor(c), 1.0f);
    YGConfigSetPointScaleFactor(c, 2);
    YGConfigSetPointScaleFactor(c, -1);
    YGConfigSetPointScaleFactor(c, std::numeric_limits<float>::quiet_NaN());
    YGConfigSetPointScaleFactor(c, std::numeric_limits<float>::infinity());
    EXPECT_EQ(YGConfigGetPointScaleFactor(c), 2.0f);
    YGConfigSetPointScaleFactor(c, -0.0f);
    EXPECT_EQ(YGConfigGetPointScaleFactor(c), 0.0f);
    // Negative zero equals zero in a comparison, so the check above would pass with either; the
    // sign bit shows that the stored zero is positive.
    EXPECT_FALSE(std::signbit(YGConfigGetPointScaleFactor(c)));
    YGConfigFree(c);
}

}  // namespace
}  // namespace kt::flex::test

// Measured leaves and laying out again: what a measure function is offered,
// and that only what changed is computed again (a measure function of a
// clean part of the tree is not called).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/runtime/flex/layout/FlexTree.h"

namespace kt::flex::test {
namespace {

// The arguments of one measure call. A size means something only together with its mode: under
// Undefined it is NaN in the row test.
struct Offer {
    float width;
    YGMeasureMode widthMode;
    float height;
    YGMeasureMode heightMode;
};

// A leaf's answer and what it was asked, kept in the node's context.
struct MeasureLog {
    YGSize answer{0, 0};
    // Only ever grows. Tests note its length before a layout and compare afterwards to see whether
    // the leaf was measured again.
    std::vector<Offer> offers;
};

// Finds its log through the node's context and does not check it for null, so the context must be
// set before the first layout.
YGSize Logged(const YGNode* n, float w, YGMeasureMode wm, float h, YGMeasureMode hm) {
    auto* log = static_cast<MeasureLog*>(YGNodeGetContext(n));
    log->offers.push_back(Offer{w, wm, h, hm});
    return log->answer;
}

// The node keeps a bare pointer to the log, which must therefore outlive every layout of the tree.
YGNode* MeasuredLeaf(FlexTree& t, const char* name, const char* parent, MeasureLog* log) {
    YGNode* n = t.Add(name, parent);
    YGNodeSetContext(n, log);
    YGNodeSetMeasureFunc(n, Logged);
    return n;
}

TEST(FlexMeasure, LeafInARowIsFirstOfferedTheRowAtMost) {
    FlexTree t;
    YGNode* root = t.Add("root");
    YGNodeStyleSetFlexDirection(root, YGFlexDirection::Row);
    YGNodeStyleSetWidth(root, 100);
    MeasureLog log{{80, 20}, {}};
    YGNode* leaf = MeasuredLeaf(t, "leaf", "root", &log);
    YGNodeCalculateLayout(root, NAN, NAN, YGDirection::LTR);
    ASSERT_FALSE(log.offers.empty());
    // The first call offers the whole row of 100 as an upper limit, and the leaf's answer of 80
    // then becomes its width.
    EXPECT_EQ(log.offers[0].width, 100);
    EXPECT_EQ(log.offers[0].widthMode, YGMeasureMode::AtMost);
    // Neither root nor leaf has a height, so none is offered, and the answer of 20 sets it.
    EXPECT_TRUE(std::isnan(log.offers[0].height));
    EXPECT_EQ(log.offers[0].heightMode, YGMeasureMode::Undefined);
    EXPECT_EQ(BoxOf(leaf), (Box{0, 0, 80, 20}));
}

TEST(FlexMeasure, StretchedLeafInAColumnIsOfferedItsWidthExactly) {
    FlexTree t;
    YGNode* root = t.Add("root");
    YGNodeStyleSetWidth(root, 120);
    MeasureLog log{{80, 20}, {}};
    YGNode* leaf = MeasuredLeaf(t, "leaf", "root", &log);
    YGNodeCalculateLayout(root, NAN, NAN, YGDirection::LTR);
    ASSERT_FALSE(log.offers.empty());
    // The default stretch across the column fixes the width before measuring. The answer of 80 is
    // overruled and only its height of 20 is used.
    EXPECT_EQ(log.offers[0].width, 120);
    EXPECT_EQ(log.offers[0].widthMode, YGMeasureMode::Exactly);
    EXPECT_EQ(BoxOf(leaf), (Box{0, 0, 120, 20}));
}

TEST(FlexMeasure, OfferAndAnswerAreInsidePaddingAndBorder) {
    FlexTree t;
    YGNode* root = t.Add("root");
    YGNodeStyleSetFlexDirection(root, YGFlexDirection::Row);
    YGNodeStyleSetWidth(root, 100);
    MeasureLog log{{50, 20}, {}};
    YGNode* leaf = MeasuredLeaf(t, "leaf", "root", &log);
    YGNodeStyleSetPadding(leaf, YGEdge::All, 4);
    YGNodeStyleSetBorder(leaf, YGEdge::Left, 2);
    YGNodeCalculateLayout(root, NAN, NAN, YGDirection::LTR);
    ASSERT_FALSE(log.offers.empty());
    // Padding takes 4 on each side and the border 2 on the left, so 90 is offered. The same
    // amounts are added back to the answer: 50 + 10 = 60 wide and 20 + 8 = 28 high.
    EXPECT_EQ(log.offers[0].width, 100 - 8 - 2);
    EXPECT_EQ(BoxOf(leaf), (Box{0, 0, 50 + 8 + 2, 20 + 8}));
}

TEST(FlexMeasure, NonsenseAnswersCountAsZero) {
    FlexTree t;
    YGNode* root = t.Add("root");
    YGNodeStyleSetFlexDirection(root, YGFlexDirection::Row);
    // One answer is not a number and the other is negative. Both have to become 0, and the root,
    // sized by its content, is then empty too.
    MeasureLog log{{NAN, -5}, {}};
    YGNode* leaf = MeasuredLeaf(t, "leaf", "root", &log);
    YGNodeCalculateLayout(root, NAN, NAN, YGDirection::LTR);
    EXPECT_EQ(BoxOf(leaf), (Box{0, 0, 0, 0}));
    EXPECT_EQ(BoxOf(root), (Box{0, 0, 0, 0}));
}

// root (row 300 x 100): x (width 50), y (grow 1), z (column, width 100) -> z1 measured.
struct ThreeSiblings : ::testing::Test {
    // Lays the tree out once, so each test starts clean, with calls already in the log. The grown
    // y takes 300 - 50 - 100 = 150.
    void SetUp() override {
        YGNode* root = t.Add("root");
        YGNodeStyleSetFlexDirection(root, YGFlexDirection::Row);
        YGNodeStyleSetWidth(root, 300);
        YGNodeStyleSetHeight(root, 100);
        YGNodeStyleSetWidth(t.Add("x", "root"), 50);
        YGNodeStyleSetFlexGrow(t.Add("y", "root"), 1);
        YGNodeStyleSetWidth(t.Add("z", "root"), 100);
        MeasuredLeaf(t, "z1", "z", &log);
        YGNodeCalculateLayout(root, NAN, NAN, YGDirection::LTR);
    }
    FlexTree t;
    MeasureLog log{{30, 10}, {}};
};

TEST_F(ThreeSiblings, CleanTreeIsNotLaidOutAgain) {
    // Counted before the second layout, as the first may have measured the leaf more than once.
    const size_t calls = log.offers.size();
    ASSERT_GT(calls, 0u);
    EXPECT_FALSE(YGNodeIsDirty(t["root"]));
    YGNodeCalculateLayout(t["root"], NAN, NAN, YGDirection::LTR);
    EXPECT_EQ(log.offers.size(), calls);
    EXPECT_EQ(BoxOf(t["z1"]), (Box{0, 0, 100, 10}));
}

TEST_F(ThreeSiblings, ChangedLeafMovesOnlyItsPathAndSiblings) {
    EXPECT_EQ(BoxOf(t["y"]), (Box{50, 0, 150, 100}));
    EXPECT_EQ(BoxOf(t["z"]), (Box{200, 0, 100, 100}));
    const size_t calls = log.offers.size();
    // The 30 more for x comes out of y, 300 - 80 - 100 = 120, so z keeps both place and size and
    // z1 need not be measured.
    YGNodeStyleSetWidth(t["x"], 80);
    EXPECT_TRUE(YGNodeIsDirty(t["x"]));
    EXPECT_TRUE(YGNodeIsDirty(t["root"]));
    // Dirt goes up from the changed node to the root and not sideways, which is what lets clean
    // siblings keep their results.
    EXPECT_FALSE(YGNodeIsDirty(t["y"]));
    EXPECT_FALSE(YGNodeIsDirty(t["z"]));
    YGNodeCalculateLayout(t["root"], NAN, NAN, YGDirection::LTR);
    EXPECT_EQ(BoxOf(t["root"]), (Box{0, 0, 300, 100}));
    EXPECT_EQ(BoxOf(t["x"]), (Box{0, 0, 80, 100}));
    EXPECT_EQ(BoxOf(t["y"]), (Box{80, 0, 120, 100}));
    EXPECT_EQ(BoxOf(t["z"]), (Box{200, 0, 100, 100}));
    EXPECT_EQ(BoxOf(t["z1"]), (Box{0, 0, 100, 10}));
    EXPECT_EQ(log.offers.size(), calls);  // z's subtree kept its layout
}

TEST_F(ThreeSiblings, MarkingALeafDirtyMeasuresItAgain) {
    const size_t calls = log.offers.size();
    log.answer = YGSize{30, 25};
    // The new answer lies in the log, where the tree cannot see it. Without this call the old
    // height of 10 would stay.
    YGNodeMarkDirty(t["z1"]);
    EXPECT_TRUE(YGNodeIsDirty(t["z"]));
    YGNodeCalculateLayout(t["root"], NAN, NAN, YGDirection::LTR);
    EXPECT_GT(log.offers.size(), calls);
    EXPECT_EQ(BoxOf(t["z1"]), (Box{0, 0, 100, 25}));
}

TEST_F(ThreeSiblings, SettingTheSameValueLeavesTheTreeClean) {
    YGNodeStyleSetWidth(t["x"], 50);
    YGNodeStyleSetFlexGrow(t["y"], 1);
    // The first call is a real change and makes z dirty; the repeat changes nothing more. It also
    // shows that the clean x and y are not just nodes whose flag never gets set.
    YGNodeStyleSetMarginAuto(t["z"], YGEdge::All);
    YGNodeStyleSetMarginAuto(t["z"], YGEdge::All);
    EXPECT_FALSE(YGNodeIsDirty(t["x"]));
    EXPECT_FALSE(YGNodeIsDirty(t["y"]));
    EXPECT_TRUE(YGNodeIsDirty(t["z"]));
}

TEST_F(ThreeSiblings, AnotherSizeLaysOutAgain) {
    // The width of 300 has to be cleared, or it would win over the available one. Then y gets 400
    // - 150 = 250, and with the next size 350 - 150 = 200.
    YGNodeStyleSetWidthAuto(t["root"]);
    YGNodeCalculateLayout(t["root"], 400, NAN, YGDirection::LTR);
    EXPECT_EQ(BoxOf(t["y"]), (Box{50, 0, 250, 100}));
    YGNodeCalculateLayout(t["root"], 350, NAN, YGDirection::LTR);
    EXPECT_EQ(BoxOf(t["y"]), (Box{50, 0, 200, 100}));
    EXPECT_EQ(BoxOf(t["z"]), (Box{250, 0, 100, 100}));
}

TEST_F(ThreeSiblings, SubtreeLaidOutAloneIsPlacedAgainByTheWholeTree) {
    // Laid out as a root, z goes to 0, 0 and takes the height of 500 offered, while its own width
    // of 100 holds.
    YGNodeCalculateLayout(t["z"], 500, 500, YGDirection::LTR);
    EXPECT_EQ(BoxOf(t["z"]), (Box{0, 0, 100, 500}));
    // No style has changed since the first layout, yet z must return to 200 and a height of 100,
    // so results left by a layout of the subtree alone must not pass for the tree's own.
    YGNodeCalculateLayout(t["root"], NAN, NAN, YGDirection::LTR);
    EXPECT_EQ(BoxOf(t["z"]), (Box{200, 0, 100, 100}));
}

}  // namespace
}  // namespace kt::flex::test

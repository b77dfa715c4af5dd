// Overflow reported by a node whose children in the flow leave its content
// box, bad style values that must not reach the arithmetic, and the subtree
// function the node built-ins use.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/runtime/flex/layout/FlexTree.h"

namespace kt::flex::test {
namespace {

// Serves both as a style value and as an available size; the tests expect either use to count as
// not set or to be refused.
constexpr float kInf = std::numeric_limits<float>::infinity();

struct OverflowCase {
    const char* name;
    // Must add nodes named "root" and "a", since the test looks up both. A plain function pointer
    // is enough as long as the lambdas capture nothing.
    void (*build)(FlexTree&);
    // The flag expected of the root only; a is expected to report no overflow in every case.
    bool overflow;
};

const OverflowCase kOverflowCases[] = {
    {"MainAxisWithoutShrink",
     [](FlexTree& t) {
         // Items do not shrink unless told to, so 160 stays in a row of 100.
         RowOfWidths(t, 100, 10, {80, 80});
     },
     true},
    {"MainAxisShrunkToFit",
     [](FlexTree& t) {
         RowOfWidths(t, 100, 10, {80, 80});
         // The 60 too much is shared equally, so each item goes from 80 to 50 and the two fill the
         // row exactly.
         YGNodeStyleSetFlexShrink(t["a"], 1);
         YGNodeStyleSetFlexShrink(t["b"], 1);
     },
     false},
    {"StretchedChildFits", [](FlexTree& t) { YGNodeStyleSetHeight(RowOfWidths(t, 100, 10, {50}), 5); }, false},
    {"CrossAxisChildTaller",
     [](FlexTree& t) {
         RowOfWidths(t, 100, 10, {50});
         // The width fits; only the height of 30 in a root 10 tall sticks out, so the cross axis
         // must be checked too.
         YGNodeStyleSetHeight(t["a"], 30);
     },
     true},
    {"MarginsCountAsOverflow",
     [](FlexTree& t) {
         RowOfWidths(t, 100, 10, {50, 50});
         // The two items fill the 100 exactly, so the margin of 1 alone makes the difference.
         YGNodeStyleSetMargin(t["b"], YGEdge::Right, 1);
     },
     true},
    {"PaddingNarrowsTheContentBox",
     [](FlexTree& t) { YGNodeStyleSetPadding(RowOfWidths(t, 100, 10, {100}), YGEdge::Left, 1); }, true},
    {"AbsoluteChildOutsideDoesNot",
     [](FlexTree& t) {
         RowOfWidths(t, 100, 10, {50});
         YGNode* x = t.Add("x", "root");
         YGNodeStyleSetPositionType(x, YGPositionType::Absolute);
         // Far wider than the root, yet out of the flow, so it must not set the flag.
         YGNodeStyleSetWidth(x, 500);
     },
     false},
    {"WrappedLinesTallerThanTheNode",
     [](FlexTree& t) {
         // Two items of 80 do not fit in 100 and go on separate lines. No line is too wide then,
         // but two lines of 10 need 20 in a root 10 tall.
         YGNodeStyleSetFlexWrap(RowOfWidths(t, 100, 10, {80, 80}), YGWrap::Wrap);
         YGNodeStyleSetHeight(t["a"], 10);
         YGNodeStyleSetHeight(t["b"], 10);
     },
     true},
};

class FlexOverflow : public ::testing::TestWithParam<OverflowCase> {};

TEST_P(FlexOverflow, ReportedOnlyWhenChildrenLeaveTheContentBox) {
    FlexTree t;
    GetParam().build(t);
    // NAN leaves the available size open, so the root takes the size its own style gives.
    YGNodeCalculateLayout(t["root"], NAN, NAN, YGDirection::LTR);
    EXPECT_EQ(YGNodeLayoutGetHadOverflow(t["root"]), GetParam().overflow);
    // The flag belongs to the node whose children stick out, not to the child that does. As a
    // leaf, a has nothing that could leave it.
    EXPECT_FALSE(YGNodeLayoutGetHadOverflow(t["a"]));
}

INSTANTIATE_TEST_SUITE_P(Cases, FlexOverflow, ::testing::ValuesIn(kOverflowCases),
                         [](const ::testing::TestParamInfo<OverflowCase>& info) {
                             // GoogleTest takes only letters, digits and underscores in these
                             // names and wants each one once, so a new case needs a name of that
                             // form that is not in the table yet.
                             return std::string(info.param.name);
                         });

TEST(FlexBadValues, NaNWidthReadsUndefinedAndBoxesStayFinite) {
    FlexTree t;
    YGNode* root = RowOfWidths(t, 300, 100, {50, 50});
    // The widths, margin, gap and padding below would each spread through sums to the siblings or
    // the parent, so one bad value that got through would show in some box.
    YGNodeStyleSetWidth(t["a"], NAN);
    YGNodeStyleSetHeight(t["a"], kInf);
    YGNodeStyleSetFlexGrow(t["a"], NAN);
    YGNodeStyleSetFlexShrink(t["b"], -kInf);
    YGNodeStyleSetMargin(t["b"], YGEdge::Left, kInf);
    YGNodeStyleSetPadding(root, YGEdge::All, NAN);
    YGNodeStyleSetGap(root, YGGutter::All, kInf);
    YGNodeStyleSetFlex(t["b"], kInf);
    // Neither NaN nor an infinity is stored as a point value: both read back as undefined, with
    // NaN as the value.
    EXPECT_EQ(YGNodeStyleGetWidth(t["a"]).unit, YGUnit::Undefined);
    EXPECT_TRUE(std::isnan(YGNodeStyleGetWidth(t["a"]).value));
    EXPECT_EQ(YGNodeStyleGetHeight(t["a"]).unit, YGUnit::Undefined);
    EXPECT_TRUE(std::isnan(YGNodeStyleGetFlex(t["b"])));
    EXPECT_TRUE(std::isnan(YGNodeStyleGetGap(root, YGGutter::All)));
    YGNodeCalculateLayout(root, NAN, NAN, YGDirection::LTR);
    for (const char* n : {"root", "a", "b"}) {
        SCOPED_TRACE(n);
        const Box b = BoxOf(t[n]);
        EXPECT_TRUE(std::isfinite(b.left) && std::isfinite(b.top) && std::isfinite(b.width) && std::isfinite(b.height));
    }
    EXPECT_EQ(BoxOf(t["a"]), (Box{0, 0, 0, 100}));  // auto width, no content
    // Left is 0 because a has no width and the infinite margin and gap count for nothing. The
    // width of 50 set by RowOfWidths survives the infinite flex, and the height is stretched to
    // the root's 100.
    EXPECT_EQ(BoxOf(t["b"]), (Box{0, 0, 50, 100}));
}

TEST(FlexBadValues, PercentsAndRatiosThatAreNotFiniteAreRefused) {
    FlexTree t;
    YGNode* n = t.Add("n");
    // A good value goes in first so that a refusal can be seen: 40 has to be still there after the
    // NAN. Point lengths act differently, as there a value that is not finite clears the old one.
    YGNodeStyleSetWidthPercent(n, 40);
    YGNodeStyleSetWidthPercent(n, NAN);
    YGNodeStyleSetMarginPercent(n, YGEdge::Top, 10);
    YGNodeStyleSetMarginPercent(n, YGEdge::Top, kInf);
    YGNodeStyleSetAspectRatio(n, 2);
    YGNodeStyleSetAspectRatio(n, kInf);
    // Zero and negative ratios are refused like the infinity, and 2 stays in place through all
    // three calls.
    YGNodeStyleSetAspectRatio(n, 0);
    YGNodeStyleSetAspectRatio(n, -1);
    EXPECT_EQ(YGNodeStyleGetWidth(n).value, 40);
    EXPECT_EQ(YGNodeStyleGetWidth(n).unit, YGUnit::Percent);
    EXPECT_EQ(YGNodeStyleGetMargin(n, YGEdge::Top).value, 10);
    EXPECT_EQ(YGNodeStyleGetAspectRatio(n), 2);
    YGNodeStyleSetAspectRatio(n, NAN);  // the unset form
    EXPECT_TRUE(std::isnan(YGNodeStyleGetAspectRatio(n)));
}

TEST(FlexBadValues, LayoutSizeThatIsNotFiniteIsUnconstrained) {
    FlexTree t;
    RowOfWidths(t, kNone, kNone, {50, 30});
    // With both sizes open the root shrinks to its content, 50 + 30 = 80 wide and 0 high. The
    // direction 7 is no enumerator and is expected to end up as LTR.
    YGNodeCalculateLayout(t["root"], kInf, -kInf, YGDirection(7));
    EXPECT_EQ(BoxOf(t["root"]), (Box{0, 0, 80, 0}));
    EXPECT_EQ(YGNodeLayoutGetDirection(t["root"]), YGDirection::LTR);
}

// Reads the int the context points to, and gives 0 for a node without one. The context is
// borrowed, so the int must live as long as the node is asked for it.
int32_t TagOf(const YGNode* n) {
    const void* tag = YGNodeGetContext(n);
    return tag ? *static_cast<const int32_t*>(tag) : 0;
}

TEST(FlexTree, DepthRecursiveTakesTheGreatestValueOfTheSubtree) {
    FlexTree t;
    t.Add("root");
    t.Add("a", "root");
    t.Add("a1", "a");
    t.Add("a11", "a1");
    t.Add("b", "root");
    int32_t seven = 7, three = 3, minusTwo = -2;
    YGNodeSetContext(t["a11"], &seven);
    YGNodeSetContext(t["b"], &three);
    // The 7 sits on a11, three levels below the root, so the search has to go all the way down and
    // not stop at the children.
    EXPECT_EQ(YGNodeGetDepthRecursive(t["root"], TagOf), 7);
    EXPECT_EQ(YGNodeGetDepthRecursive(t["b"], TagOf), 3);
    // Without a function each node counts one level, itself included: a, a1 and a11 make 3, and
    // the leaf b makes 1.
    EXPECT_EQ(YGNodeGetDepthRecursive(t["a"], nullptr), 3);
    EXPECT_EQ(YGNodeGetDepthRecursive(t["b"], nullptr), 1);
    // A negative tag below a node that counts 0 shows that values are compared and not added up,
    // which would give -2.
    YGNodeSetContext(t["a11"], &minusTwo);
    EXPECT_EQ(YGNodeGetDepthRecursive(t["a1"], TagOf), 0);  // a1 itself counts 0
}

}  // namespace
}  // namespace kt::flex::test

// Trees built through the flex interface and the boxes their layout gives,
// one row of the table per tree: flexing, justify and align, margins, padding
// and border, percentages, measured leaves, hidden nodes, edge precedence and
// rounding to the pixel grid.
#include <gtest/gtest.h>

#include <string>

#include "tests/runtime/flex/layout/FlexTree.h"

namespace kt::flex::test {
namespace {

// Ignores the size and modes it is offered, so the measured leaf has a fixed natural size of 80 by
// 20.
YGSize Answer80x20(const YGNode*, float, YGMeasureMode, float, YGMeasureMode) { return YGSize{80, 20}; }

// A row holds a name, a function that builds the tree, and the expected boxes as left, top, width
// and height. Some rows add the available width and height, and a last value of 0 that keeps
// positions off the pixel grid. Nodes a row does not list are not compared.
const BoxCase kCases[] = {
    {"GrowSharesRow",
     [](FlexTree& t) {
         // RowOfWidths makes "root" with the given size and children named "a", "b", "c" in order;
         // kNone leaves a width unset. Three equal grow factors split 300 into 100 each.
         RowOfWidths(t, 300, 100, {kNone, kNone, kNone});
         for (const char* n : {"a", "b", "c"}) YGNodeStyleSetFlexGrow(t[n], 1);
     },
     {{"a", {0, 0, 100, 100}}, {"b", {100, 0, 100, 100}}, {"c", {200, 0, 100, 100}}}},
    {"ShrinkWeightedByBasisRounded",
     [](FlexTree& t) {
         RowOfWidths(t, 200, 10, {kNone, kNone});
         // The bases add up to 300 in a width of 200. The missing 100 is shared by shrink times
         // basis, 1 to 2, giving 66.67 and 133.33. Rounding the edges gives 67 and 133, which
         // still end exactly at 200.
         YGNodeStyleSetFlexBasis(t["a"], 100);
         YGNodeStyleSetFlexBasis(t["b"], 200);
         YGNodeStyleSetFlexShrink(t["a"], 1);
         YGNodeStyleSetFlexShrink(t["b"], 1);
     },
     {{"a", {0, 0, 67, 10}}, {"b", {67, 0, 133, 10}}}},
    {"ShrinkStopsAtMinThenResolvesAgain",
     [](FlexTree& t) {
         RowOfWidths(t, 100, 10, {kNone, kNone});
         for (const char* n : {"a", "b"}) {
             YGNodeStyleSetFlexBasis(t[n], 80);
             YGNodeStyleSetFlexShrink(t[n], 1);
         }
         // Evenly shrunk, both items would be 50 wide. The minimum holds "a" at 70, so the space
         // is shared out again and "b" has to go down to 30.
         YGNodeStyleSetMinWidth(t["a"], 70);
     },
     {{"a", {0, 0, 70, 10}}, {"b", {70, 0, 30, 10}}}},
    {"GrowStopsAtMaxThenResolvesAgain",
     [](FlexTree& t) {
         RowOfWidths(t, 300, 10, {kNone, kNone});
         YGNodeStyleSetFlexGrow(t["a"], 1);
         YGNodeStyleSetFlexGrow(t["b"], 1);
         // An even split would be 150 each. With "a" held at 50, the 100 it cannot take goes to
         // "b", which ends at 250.
         YGNodeStyleSetMaxWidth(t["a"], 50);
     },
     {{"a", {0, 0, 50, 10}}, {"b", {50, 0, 250, 10}}}},
    {"NoShrinkByDefault",
     [](FlexTree& t) {
         // The default shrink factor is 0, so the items keep their 160 in a row of 100 and "b"
         // sticks out.
         RowOfWidths(t, 100, 10, {80, 80});
     },
     {{"a", {0, 0, 80, 10}}, {"b", {80, 0, 80, 10}}}},
    {"FlexShorthandGrowsFromZeroBasis",
     [](FlexTree& t) {
         RowOfWidths(t, 300, 10, {kNone, 100});
         // A positive flex value makes the basis 0, so the width of 100 on "b" plays no part: 300
         // is split 1 to 2.
         YGNodeStyleSetFlex(t["a"], 1);
         YGNodeStyleSetFlex(t["b"], 2);
     },
     {{"a", {0, 0, 100, 10}}, {"b", {100, 0, 200, 10}}}},
    {"BasisPercentOfInnerMain",
     [](FlexTree& t) {
         RowOfWidths(t, 200, 10, {kNone});
         YGNodeStyleSetFlexBasisPercent(t["a"], 25);
     },
     {{"a", {0, 0, 50, 10}}}},
    {"JustifySpaceBetween",
     [](FlexTree& t) {
         // The free 150 goes into two gaps of 75, so "b" starts at 50 + 75 = 125.
         YGNodeStyleSetJustifyContent(RowOfWidths(t, 300, 10, {50, 50, 50}), YGJustify::SpaceBetween);
     },
     {{"a", {0, 0, 50, 10}}, {"b", {125, 0, 50, 10}}, {"c", {250, 0, 50, 10}}}},
    {"JustifySpaceEvenlyUnrounded",
     [](FlexTree& t) {
         // The free 150 is cut into four equal spaces of 37.5, the outer ones included. Rounding
         // is off in this row, so the halves show in the result.
         YGNodeStyleSetJustifyContent(RowOfWidths(t, 300, 10, {50, 50, 50}), YGJustify::SpaceEvenly);
     },
     {{"a", {37.5f, 0, 50, 10}}, {"b", {125, 0, 50, 10}}, {"c", {212.5f, 0, 50, 10}}},
     kNone,
     kNone,
     0},
    {"JustifySpaceAroundUnrounded",
     [](FlexTree& t) {
         // Each item gets 150 / 3 = 50, half on each side: 25 at the ends and 50 between
         // neighbours.
         YGNodeStyleSetJustifyContent(RowOfWidths(t, 300, 10, {50, 50, 50}), YGJustify::SpaceAround);
     },
     {{"a", {25, 0, 50, 10}}, {"b", {125, 0, 50, 10}}, {"c", {225, 0, 50, 10}}},
     kNone,
     kNone,
     0},
    {"JustifyCenter",
     [](FlexTree& t) {
         YGNodeStyleSetJustifyContent(RowOfWidths(t, 300, 10, {50, 50}), YGJustify::Center);
     },
     {{"a", {100, 0, 50, 10}}, {"b", {150, 0, 50, 10}}}},
    {"JustifyFlexEnd",
     [](FlexTree& t) {
         YGNodeStyleSetJustifyContent(RowOfWidths(t, 300, 10, {50, 50}), YGJustify::FlexEnd);
     },
     {{"a", {200, 0, 50, 10}}, {"b", {250, 0, 50, 10}}}},
    {"SpaceBetweenWithOneItemStartsAtStart",
     [](FlexTree& t) { YGNodeStyleSetJustifyContent(RowOfWidths(t, 300, 10, {50}), YGJustify::SpaceBetween); },
     {{"a", {0, 0, 50, 10}}}},
    {"RowReverseStartsRight",
     [](FlexTree& t) {
         YGNodeStyleSetFlexDirection(RowOfWidths(t, 300, 10, {50, 50}), YGFlexDirection::RowReverse);
     },
     {{"a", {250, 0, 50, 10}}, {"b", {200, 0, 50, 10}}}},
    {"ColumnReverseStartsAtBottom",
     [](FlexTree& t) {
         // In a reversed column the first child lies at the bottom, at 300 - 50 = 250. It has no
         // width and is stretched to 100.
         YGNode* root = t.Add("root");
         YGNodeStyleSetFlexDirection(root, YGFlexDirection::ColumnReverse);
         Size(root, 100, 300);
         Size(t.Add("a", "root"), kNone, 50);
     },
     {{"a", {0, 250, 100, 50}}}},
    {"AlignItemsAndSelf",
     [](FlexTree& t) {
         YGNode* root = RowOfWidths(t, 300, 100, {50, 50, 50});
         YGNodeStyleSetAlignItems(root, YGAlign::Center);
         // Heights are set so that the alignment can show: centred gives (100 - 20) / 2 = 40, the
         // far end 80. The children's own setting wins over the root's.
         for (const char* n : {"a", "b", "c"}) YGNodeStyleSetHeight(t[n], 20);
         YGNodeStyleSetAlignSelf(t["b"], YGAlign::FlexEnd);
         YGNodeStyleSetAlignSelf(t["c"], YGAlign::FlexStart);
     },
     {{"a", {0, 40, 50, 20}}, {"b", {50, 80, 50, 20}}, {"c", {100, 0, 50, 20}}}},
    {"StretchStopsAtMaxCross",
     [](FlexTree& t) {
         RowOfWidths(t, 300, 100, {50});
         YGNodeStyleSetMaxHeight(t["a"], 30);
     },
     {{"a", {0, 0, 50, 30}}}},
    {"PaddingAndMargin",
     [](FlexTree& t) {
         YGNode* root = t.Add("root");
         // The root has no height, so it wraps its content: 20 plus margins of 10 plus padding of
         // 20 is 50. The child's width is 200 - 20 - 10 = 170.
         YGNodeStyleSetWidth(root, 200);
         YGNodeStyleSetPadding(root, YGEdge::All, 10);
         YGNode* a = t.Add("a", "root");
         YGNodeStyleSetMargin(a, YGEdge::All, 5);
         YGNodeStyleSetHeight(a, 20);
     },
     {{"root", {0, 0, 200, 50}}, {"a", {15, 15, 170, 20}}}},
    {"BorderCountsInTheBox",
     [](FlexTree& t) {
         YGNode* root = t.Add("root");
         YGNodeStyleSetWidth(root, 100);
         // Border takes up room as padding does: the root is 10 + 5 + 5 high and the child 100 -
         // 10 wide.
         YGNodeStyleSetBorder(root, YGEdge::All, 5);
         YGNodeStyleSetHeight(t.Add("a", "root"), 10);
     },
     {{"root", {0, 0, 100, 20}}, {"a", {5, 5, 90, 10}}}},
    {"AutoCrossMarginsCentre",
     [](FlexTree& t) {
         YGNode* root = t.Add("root");
         Size(root, 200, 100);
         YGNode* a = t.Add("a", "root");
         Size(a, 50, 10);
         // Two auto margins share the free width equally, (200 - 50) / 2 = 75 on each side.
         YGNodeStyleSetMarginAuto(a, YGEdge::Left);
         YGNodeStyleSetMarginAuto(a, YGEdge::Right);
     },
     {{"a", {75, 0, 50, 10}}}},
    {"AutoMainMarginTakesTheFreeSpace",
     [](FlexTree& t) {
         YGNodeStyleSetJustifyContent(RowOfWidths(t, 300, 10, {50, 50}), YGJustify::Center);
         // An auto margin takes the free 200 before justification is applied, so nothing is left
         // to centre and "a" stays at 0.
         YGNodeStyleSetMarginAuto(t["b"], YGEdge::Left);
     },
     {{"a", {0, 0, 50, 10}}, {"b", {250, 0, 50, 10}}}},
    {"PercentOfParentInnerSize",
     [](FlexTree& t) {
         RowOfWidths(t, 400, 100, {kNone});
         // Percentages count from the size inside the padding: 400 - 40 = 360, and a quarter of
         // that is 90.
         YGNodeStyleSetPadding(t["root"], YGEdge::All, 20);
         YGNodeStyleSetWidthPercent(t["a"], 25);
     },
     {{"a", {20, 20, 90, 60}}}},
    {"PercentMarginOfParentInnerWidth",
     [](FlexTree& t) {
         RowOfWidths(t, 200, 100, {50});
         YGNodeStyleSetMarginPercent(t["a"], YGEdge::Left, 10);
         // The top margin is also a share of the width: 10 percent of 200 is 20, not 10 percent of
         // the height. That leaves 80 for the stretched child.
         YGNodeStyleSetMarginPercent(t["a"], YGEdge::Top, 10);
     },
     {{"a", {20, 20, 50, 80}}}},
    {"MeasuredLeafInRow",
     [](FlexTree& t) {
         // The row has no height of its own and takes the 20 that its measured leaf answers.
         RowOfWidths(t, 100, kNone, {kNone});
         YGNodeSetMeasureFunc(t["a"], Answer80x20);
     },
     {{"root", {0, 0, 100, 20}}, {"a", {0, 0, 80, 20}}}},
    {"HiddenNodeHasNoBoxAndSiblingsCloseUp",
     [](FlexTree& t) {
         RowOfWidths(t, 300, 10, {50, 50, 50});
         YGNodeStyleSetDisplay(t["b"], YGDisplay::None);
         // The child has a size of its own, which must not show: everything below a hidden node
         // gets an empty box too.
         Size(t.Add("b1", "b"), 20, 20);
     },
     {{"a", {0, 0, 50, 10}}, {"b", {0, 0, 0, 0}}, {"b1", {0, 0, 0, 0}}, {"c", {50, 0, 50, 10}}}},
    {"SpecificEdgeBeatsAll",
     [](FlexTree& t) {
         Size(t.Add("root"), 200, 200);
         YGNode* a = t.Add("a", "root");
         YGNodeStyleSetHeight(a, 20);
         YGNodeStyleSetMargin(a, YGEdge::All, 10);
         // Left is 4 while the right side keeps the general 10, so the width is 200 - 14 = 186.
         YGNodeStyleSetMargin(a, YGEdge::Left, 4);
     },
     {{"a", {4, 10, 186, 20}}}},
    {"HorizontalBeatsAll",
     [](FlexTree& t) {
         Size(t.Add("root"), 200, 200);
         YGNode* a = t.Add("a", "root");
         YGNodeStyleSetHeight(a, 20);
         YGNodeStyleSetMargin(a, YGEdge::All, 10);
         // Horizontal replaces the general margin on both sides, 200 - 12 = 188, and the top stays
         // at 10.
         YGNodeStyleSetMargin(a, YGEdge::Horizontal, 6);
     },
     {{"a", {6, 10, 188, 20}}}},
    {"StartBeatsHorizontalAndSideBeatsEnd",
     [](FlexTree& t) {
         Size(t.Add("root"), 200, 200);
         YGNode* a = t.Add("a", "root");
         YGNodeStyleSetHeight(a, 20);
         YGNodeStyleSetMargin(a, YGEdge::Horizontal, 6);
         // On the left Start (8) wins over Horizontal (6), and on the right the side itself (2)
         // wins over End (30): 200 - 10 = 190. Start is the left side here.
         YGNodeStyleSetMargin(a, YGEdge::Start, 8);
         YGNodeStyleSetMargin(a, YGEdge::End, 30);
         YGNodeStyleSetMargin(a, YGEdge::Right, 2);
     },
     {{"a", {8, 0, 190, 20}}}},
    {"ContentSizedRoot",
     [](FlexTree& t) {
         Row(t.Add("root"));
         Size(t.Add("a", "root"), 50, 20);
         Size(t.Add("b", "root"), 30, 40);
         // "c" has no size, so it adds no width to the 50 + 30, but it is stretched to the height
         // of the tallest child, 40.
         t.Add("c", "root");
     },
     {{"root", {0, 0, 80, 40}}, {"a", {0, 0, 50, 20}}, {"b", {50, 0, 30, 40}}, {"c", {80, 0, 0, 40}}}},
    {"RootMarginsInsideTheGivenSize",
     [](FlexTree& t) { YGNodeStyleSetMargin(t.Add("root"), YGEdge::All, 10); },
     {{"root", {10, 10, 280, 180}}},
     300,
     200},
    {"MinHeightHoldsContainer",
     [](FlexTree& t) {
         YGNode* root = t.Add("root");
         YGNodeStyleSetWidth(root, 100);
         // The content needs only 10, so the minimum sets the root's height; the child is not
         // enlarged with it.
         YGNodeStyleSetMinHeight(root, 50);
         YGNodeStyleSetHeight(t.Add("a", "root"), 10);
     },
     {{"root", {0, 0, 100, 50}}, {"a", {0, 0, 100, 10}}}},
    {"NestedGrowingColumns",
     [](FlexTree& t) {
         RowOfWidths(t, 300, 100, {kNone, 100});
         YGNodeStyleSetFlexGrow(t["a"], 1);
         // "a" first grows to 300 - 100 = 200 and is stretched to 100 high. Its own children stack
         // in a column and split that height, 50 each.
         for (const char* n : {"a1", "a2"}) YGNodeStyleSetFlexGrow(t.Add(n, "a"), 1);
     },
     {{"a", {0, 0, 200, 100}}, {"a1", {0, 0, 200, 50}}, {"a2", {0, 50, 200, 50}}, {"b", {200, 0, 100, 100}}}},
    {"RelativeInsetsMoveTheBox",
     [](FlexTree& t) {
         RowOfWidths(t, 300, 100, {50, 50});
         YGNodeStyleSetPosition(t["a"], YGEdge::Left, 10);
         YGNodeStyleSetPosition(t["a"], YGEdge::Top, 5);
         // A right inset pushes the box to the left, from 50 to 40. Moving "a" does not shift "b",
         // since insets apply after the places are settled.
         YGNodeStyleSetPosition(t["b"], YGEdge::Right, 10);
     },
     {{"a", {10, 5, 50, 100}}, {"b", {40, 0, 50, 100}}}},
    {"StaticIgnoresInsets",
     [](FlexTree& t) {
         RowOfWidths(t, 300, 100, {50});
         // A static node keeps its place in the flow, so the left inset of 10 set below has no
         // effect.
         YGNodeStyleSetPositionType(t["a"], YGPositionType::Static);
         YGNodeStyleSetPosition(t["a"], YGEdge::Left, 10);
     },
     {{"a", {0, 0, 50, 100}}}},
};

class FlexBoxTable : public ::testing::TestWithParam<BoxCase> {};

TEST_P(FlexBoxTable, BoxesAsWorkedOut) { ExpectBoxes(GetParam()); }

// BoxCaseName supplies each test's name. GoogleTest requires such names to be unique and made of
// letters, digits and underscores, so a new row needs a name of that form.
INSTANTIATE_TEST_SUITE_P(Trees, FlexBoxTable, ::testing::ValuesIn(kCases), BoxCaseName);

}  // namespace
}  // namespace kt::flex::test

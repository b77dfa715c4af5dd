// More trees and their boxes: wrapping into lines and spreading the lines,
// gaps, children out of the flow, aspect ratios, right-to-left rows and
// columns, baselines, and the pixel grid at other scales.
#include <gtest/gtest.h>

#include <string>

#include "tests/runtime/flex/layout/FlexTree.h"

namespace kt::flex::test {
namespace {
namespace FlexLinesTableTestLocal {

// A wrapping row root holding four 100 x 40 leaves a to d.
YGNode* WrappingRow(FlexTree& t, float w, float h, YGWrap wrap = YGWrap::Wrap) {
    // At 100 wide each, two leaves fit in 250 and a third would need 300, so the lines are a b and
    // c d. A column gap of 10 in a root 205 wide needs 210 for two leaves, so each leaf then gets
    // a line of its own.
    YGNode* root = RowOfWidths(t, w, h, {100, 100, 100, 100});
    // Wrap is a parameter so that the reversed case uses the same tree and differs only in the
    // order of its lines.
    YGNodeStyleSetFlexWrap(root, wrap);
    for (const char* n : {"a", "b", "c", "d"}) YGNodeStyleSetHeight(t[n], 40);
    return root;
}

// A 50 x 20 leaf "x" out of the flow under a root of the given size.
YGNode* AbsoluteIn(FlexTree& t, float w, float h) {
    Size(t.Add("root"), w, h);
    YGNode* x = t.Add("x", "root");
    YGNodeStyleSetPositionType(x, YGPositionType::Absolute);
    Size(x, 50, 20);
    return x;
}

// A 100 x 10 row root whose three leaves a, b and c grow to a third each.
void ThirdsOf100(FlexTree& t) {
    RowOfWidths(t, 100, 10, {kNone, kNone, kNone});
    // Equal grow factors put the inner edges at 33.33 and 66.67, which are on no pixel grid. At
    // scale 2 they become 66.67 and 133.33 half pixels, round to 67 and 133, and come back as 33.5
    // and 66.5, so the middle leaf is 33 wide and the outer two 33.5.
    for (const char* n : {"a", "b", "c"}) YGNodeStyleSetFlexGrow(t[n], 1);
}

// Expected boxes are relative to the parent: b1 in the last case has left 0 although its parent b
// starts at 33. An entry may list only the nodes that show its point, as AlignContentCenter does
// with a and c.
const BoxCase kCases[] = {
    {"WrapBreaksIntoLines",
     [](FlexTree& t) { WrappingRow(t, 250, kNone); },
     {{"root", {0, 0, 250, 80}},
      {"a", {0, 0, 100, 40}},
      {"b", {100, 0, 100, 40}},
      {"c", {0, 40, 100, 40}},
      {"d", {100, 40, 100, 40}}}},
    {"WrapReversePutsTheFirstLineAtTheBottom",
     [](FlexTree& t) { WrappingRow(t, 250, kNone, YGWrap::WrapReverse); },
     {{"a", {0, 40, 100, 40}}, {"b", {100, 40, 100, 40}}, {"c", {0, 0, 100, 40}}, {"d", {100, 0, 100, 40}}}},
    {"AlignContentCenter",
     [](FlexTree& t) { YGNodeStyleSetAlignContent(WrappingRow(t, 250, 200), YGAlign::Center); },
     {{"a", {0, 60, 100, 40}}, {"c", {0, 100, 100, 40}}}},
    {"AlignContentFlexEnd",
     [](FlexTree& t) { YGNodeStyleSetAlignContent(WrappingRow(t, 250, 200), YGAlign::FlexEnd); },
     {{"a", {0, 120, 100, 40}}, {"c", {0, 160, 100, 40}}}},
    {"AlignContentSpaceBetween",
     [](FlexTree& t) { YGNodeStyleSetAlignContent(WrappingRow(t, 250, 200), YGAlign::SpaceBetween); },
     {{"a", {0, 0, 100, 40}}, {"c", {0, 160, 100, 40}}}},
    {"AlignContentSpaceAround",
     [](FlexTree& t) { YGNodeStyleSetAlignContent(WrappingRow(t, 250, 200), YGAlign::SpaceAround); },
     {{"a", {0, 30, 100, 40}}, {"c", {0, 130, 100, 40}}}},
    {"AlignContentSpaceEvenly",
     [](FlexTree& t) { YGNodeStyleSetAlignContent(WrappingRow(t, 250, 200), YGAlign::SpaceEvenly); },
     {{"a", {0, 40, 100, 40}}, {"c", {0, 120, 100, 40}}}},
    {"AlignContentStretchGrowsLinesAndStretchesItems",
     [](FlexTree& t) {
         // Of the 200 in height 80 is used, so each of the two lines grows by 60 to 100 and the
         // second starts at 100.
         YGNodeStyleSetAlignContent(WrappingRow(t, 250, 200), YGAlign::Stretch);
         // Only an item without a height of its own is stretched to its line. With the height
         // cleared c becomes 100 tall, while d keeps its 40 in the same line.
         YGNodeStyleSetHeightAuto(t["c"]);
     },
     {{"a", {0, 0, 100, 40}}, {"c", {0, 100, 100, 100}}, {"d", {100, 100, 100, 40}}}},
    {"AlignItemsWorkPerLine",
     [](FlexTree& t) {
         YGNode* root = WrappingRow(t, 250, kNone);
         YGNodeStyleSetHeight(t["a"], 60);
         YGNodeStyleSetAlignItems(root, YGAlign::FlexEnd);
     },
     {{"a", {0, 0, 100, 60}}, {"b", {100, 20, 100, 40}}, {"c", {0, 60, 100, 40}}}},
    {"GapOfAllGuttersBetweenItems",
     [](FlexTree& t) {
         // Each item starts 50 + 10 after the one before, hence 60 and 120.
         YGNodeStyleSetGap(RowOfWidths(t, 300, 10, {50, 50, 50}), YGGutter::All, 10);
     },
     {{"a", {0, 0, 50, 10}}, {"b", {60, 0, 50, 10}}, {"c", {120, 0, 50, 10}}}},
    {"GapNeverAtTheEdges",
     [](FlexTree& t) {
         YGNode* root = RowOfWidths(t, 300, 10, {50, 50});
         YGNodeStyleSetGap(root, YGGutter::Column, 10);
         // Packing at the end makes a gap at the edge visible: the content is 50 + 10 + 50 = 110,
         // so a starts at 190 and b ends exactly at 300. A gap after b would move both left by 10.
         YGNodeStyleSetJustifyContent(root, YGJustify::FlexEnd);
     },
     {{"a", {190, 0, 50, 10}}, {"b", {250, 0, 50, 10}}}},
    {"GapTakenFromGrowingItems",
     [](FlexTree& t) {
         YGNode* root = RowOfWidths(t, 300, 10, {kNone, kNone});
         // The gap is taken off before the free space is shared: (300 - 20) / 2 = 140 each, and b
         // starts at 140 + 20 = 160.
         YGNodeStyleSetGap(root, YGGutter::All, 20);
         YGNodeStyleSetFlexGrow(t["a"], 1);
         YGNodeStyleSetFlexGrow(t["b"], 1);
     },
     {{"a", {0, 0, 140, 10}}, {"b", {160, 0, 140, 10}}}},
    {"RowGapBetweenLines",
     [](FlexTree& t) { YGNodeStyleSetGap(WrappingRow(t, 250, kNone), YGGutter::Row, 5); },
     {{"root", {0, 0, 250, 85}}, {"c", {0, 45, 100, 40}}}},
    {"ColumnGapCountsWhenBreakingLines",
     [](FlexTree& t) { YGNodeStyleSetGap(WrappingRow(t, 205, kNone), YGGutter::Column, 10); },
     {{"a", {0, 0, 100, 40}}, {"b", {0, 40, 100, 40}}, {"d", {0, 120, 100, 40}}}},
    {"AbsoluteByRightAndBottom",
     [](FlexTree& t) {
         YGNode* x = AbsoluteIn(t, 200, 100);
         // Right and bottom insets place the far edges: left is 200 - 10 - 50 = 140 and top is 100
         // - 10 - 20 = 70.
         YGNodeStyleSetPosition(x, YGEdge::Right, 10);
         YGNodeStyleSetPosition(x, YGEdge::Bottom, 10);
     },
     {{"x", {140, 70, 50, 20}}}},
    {"AbsoluteSizedByLeftAndRight",
     [](FlexTree& t) {
         YGNode* x = AbsoluteIn(t, 200, 100);
         // The width of 50 set by AbsoluteIn has to go first, as only an auto width is worked out
         // from two opposite insets: 200 - 10 - 10 = 180.
         YGNodeStyleSetWidthAuto(x);
         YGNodeStyleSetPosition(x, YGEdge::Left, 10);
         YGNodeStyleSetPosition(x, YGEdge::Right, 10);
     },
     {{"x", {10, 0, 180, 20}}}},
    {"AbsolutePercentInsets",
     [](FlexTree& t) {
         YGNode* x = AbsoluteIn(t, 300, 200);
         // A left inset is a percentage of the parent's width, 10% of 300 = 30, and a top inset
         // one of its height, 25% of 200 = 50. The unequal sides of the root tell the two apart.
         YGNodeStyleSetPositionPercent(x, YGEdge::Left, 10);
         YGNodeStyleSetPositionPercent(x, YGEdge::Top, 25);
     },
     {{"x", {30, 50, 50, 20}}}},
    {"AbsoluteInsetsFromInsideTheBorder",
     [](FlexTree& t) {
         YGNode* x = AbsoluteIn(t, 200, 100);
         // Border and padding differ so that the result shows which one counts. Left is 5, the
         // border alone, not 12, and top is 100 - 5 - 20 = 75.
         YGNodeStyleSetBorder(t["root"], YGEdge::All, 5);
         YGNodeStyleSetPadding(t["root"], YGEdge::All, 7);
         YGNodeStyleSetPosition(x, YGEdge::Left, 0);
         YGNodeStyleSetPosition(x, YGEdge::Bottom, 0);
     },
     {{"x", {5, 75, 50, 20}}}},
    {"AbsoluteWithoutInsetsFollowsJustifyAndAlign",
     [](FlexTree& t) {
         AbsoluteIn(t, 200, 100);
         Row(t["root"]);
         // Justify works along the row, (200 - 50) / 2 = 75, and align across it, 100 - 20 = 80,
         // since x has no inset on either axis.
         YGNodeStyleSetJustifyContent(t["root"], YGJustify::Center);
         YGNodeStyleSetAlignItems(t["root"], YGAlign::FlexEnd);
     },
     {{"x", {75, 80, 50, 20}}}},
    {"AbsoluteIsOutOfTheFlow",
     [](FlexTree& t) {
         RowOfWidths(t, 300, 10, {50});
         // Adding x between a and b matters: if it took part in the flow it could push b on. It
         // has neither size nor insets, so its box is empty, and b follows a at 50.
         YGNodeStyleSetPositionType(t.Add("x", "root"), YGPositionType::Absolute);
         Size(t.Add("b", "root"), 50, kNone);
     },
     {{"x", {0, 0, 0, 0}}, {"b", {50, 0, 50, 10}}}},
    {"AspectRatioFromWidth",
     [](FlexTree& t) {
         YGNode* root = t.Add("root");
         YGNodeStyleSetAlignItems(root, YGAlign::FlexStart);
         YGNode* a = t.Add("a", "root");
         YGNodeStyleSetWidth(a, 100);
         // The ratio is width over height, so a width of 100 gives a height of 100 / 2 = 50.
         YGNodeStyleSetAspectRatio(a, 2);
     },
     {{"a", {0, 0, 100, 50}}},
     200,
     200},
    {"AspectRatioFromHeight",
     [](FlexTree& t) {
         YGNode* root = t.Add("root");
         // Without FlexStart the default stretch would compete for the width. Here it can come
         // only from the ratio: 30 * 0.5 = 15.
         YGNodeStyleSetAlignItems(root, YGAlign::FlexStart);
         YGNode* a = t.Add("a", "root");
         YGNodeStyleSetHeight(a, 30);
         YGNodeStyleSetAspectRatio(a, 0.5f);
     },
     {{"a", {0, 0, 15, 30}}},
     200,
     200},
    {"AspectRatioOfARoot",
     [](FlexTree& t) {
         YGNode* root = t.Add("root");
         YGNodeStyleSetWidth(root, 100);
         // The ratio works on a node without a parent too: the root's own width of 100 gives its
         // height of 50.
         YGNodeStyleSetAspectRatio(root, 2);
     },
     {{"root", {0, 0, 100, 50}}}},
    {"AspectRatioOfAGrownItem",
     [](FlexTree& t) {
         // FlexStart keeps the height from being stretched to the root's 200, so it follows from
         // the ratio and the grown width: 300 / 3 = 100.
         YGNodeStyleSetAlignItems(RowOfWidths(t, 300, 200, {kNone}), YGAlign::FlexStart);
         YGNodeStyleSetFlexGrow(t["a"], 1);
         YGNodeStyleSetAspectRatio(t["a"], 3);
     },
     {{"a", {0, 0, 300, 100}}}},
    {"AspectRatioFromAStretchedWidth",
     [](FlexTree& t) {
         YGNodeStyleSetWidth(t.Add("root"), 120);
         // No width is set on a. The default stretch gives it the root's 120 first, and the ratio
         // then turns that into 60.
         YGNodeStyleSetAspectRatio(t.Add("a", "root"), 2);
     },
     {{"a", {0, 0, 120, 60}}}},
    {"AspectRatioWithinMax",
     [](FlexTree& t) {
         YGNode* root = t.Add("root");
         YGNodeStyleSetAlignItems(root, YGAlign::FlexStart);
         YGNode* a = t.Add("a", "root");
         YGNodeStyleSetWidth(a, 100);
         YGNodeStyleSetAspectRatio(a, 2);
         // The ratio asks for a height of 50 and the maximum cuts it to 40. The width set by the
         // style stays at 100 and is not scaled down to 80 to keep the ratio.
         YGNodeStyleSetMaxHeight(a, 40);
     },
     {{"a", {0, 0, 100, 40}}},
     200,
     200},
    {"RtlRowStartsAtTheRight",
     [](FlexTree& t) {
         // The first item ends at the right edge, 200 - 50 = 150, and the unused 50 is left over
         // on the left.
         YGNodeStyleSetDirection(RowOfWidths(t, 200, 10, {50, 50, 50}), YGDirection::RTL);
     },
     {{"a", {150, 0, 50, 10}}, {"b", {100, 0, 50, 10}}, {"c", {50, 0, 50, 10}}}},
    {"RtlRowReverseStartsAtTheLeft",
     [](FlexTree& t) {
         YGNode* root = RowOfWidths(t, 200, 10, {50, 50});
         YGNodeStyleSetDirection(root, YGDirection::RTL);
         // The reversed row turns the right-to-left order round again, so a is back at the left
         // edge and b follows it.
         YGNodeStyleSetFlexDirection(root, YGFlexDirection::RowReverse);
     },
     {{"a", {0, 0, 50, 10}}, {"b", {50, 0, 50, 10}}}},
    {"RtlMarginStartOnTheRight",
     [](FlexTree& t) {
         YGNodeStyleSetDirection(RowOfWidths(t, 200, 10, {50}), YGDirection::RTL);
         // Start means the right edge here, so a lies at 200 - 10 - 50 = 140.
         YGNodeStyleSetMargin(t["a"], YGEdge::Start, 10);
     },
     {{"a", {140, 0, 50, 10}}}},
    {"RtlColumnAlignsItemsRight",
     [](FlexTree& t) {
         YGNode* root = t.Add("root");
         Size(root, 200, 100);
         YGNodeStyleSetDirection(root, YGDirection::RTL);
         // In a column the direction acts on the cross axis only: FlexStart is the right side, 200
         // - 50 = 150, while the top stays 0.
         YGNodeStyleSetAlignItems(root, YGAlign::FlexStart);
         Size(t.Add("a", "root"), 50, 20);
     },
     {{"a", {150, 0, 50, 20}}}},
    {"RtlAbsoluteStartInset",
     [](FlexTree& t) {
         YGNode* x = AbsoluteIn(t, 200, 100);
         YGNodeStyleSetDirection(t["root"], YGDirection::RTL);
         // The start inset counts from the right as well: 200 - 10 - 50 = 140.
         YGNodeStyleSetPosition(x, YGEdge::Start, 10);
     },
     {{"x", {140, 0, 50, 20}}}},
    {"BaselineAlignsBottomsOfLeaves",
     [](FlexTree& t) {
         YGNode* root = RowOfWidths(t, 300, 100, {50, 50, 50});
         YGNodeStyleSetAlignItems(root, YGAlign::Baseline);
         YGNodeStyleSetHeight(t["a"], 20);
         YGNodeStyleSetHeight(t["b"], 40);
         YGNodeStyleSetHeight(t["c"], 30);
         // A leaf's baseline is its bottom, but a node with a child takes the child's, so c has
         // its baseline at 10 rather than 30. The lowest baseline is b's at 40, which moves a down
         // by 40 - 20 = 20 and c by 40 - 10 = 30.
         YGNodeStyleSetHeight(t.Add("c1", "c"), 10);
     },
     {{"a", {0, 20, 50, 20}}, {"b", {50, 0, 50, 40}}, {"c", {100, 30, 50, 30}}}},
    {"BaselineGrowsAContentSizedLine",
     [](FlexTree& t) {
         YGNode* root = RowOfWidths(t, 300, kNone, {50, 50});
         YGNodeStyleSetAlignItems(root, YGAlign::Baseline);
         YGNodeStyleSetHeight(t["a"], 40);
         YGNodeStyleSetHeight(t["b"], 30);
         // The child puts b's baseline at 10 against 40 for a, so b moves down by 30 and ends at
         // 60. The root has no height of its own and must grow to 60, more than its tallest child.
         YGNodeStyleSetHeight(t.Add("b1", "b"), 10);
     },
     {{"root", {0, 0, 300, 60}}, {"a", {0, 0, 50, 40}}, {"b", {50, 30, 50, 30}}}},
    {"HalfPixelGridAtScale2",
     ThirdsOf100,
     {{"a", {0, 0, 33.5f, 10}}, {"b", {33.5f, 0, 33, 10}}, {"c", {66.5f, 0, 33.5f, 10}}},
     kNone,
     kNone,
     2},
    {"NoGridAtScale0",
     ThirdsOf100,
     {{"a", {0, 0, 100.0f / 3, 10}}, {"b", {100.0f / 3, 0, 100.0f / 3, 10}}, {"c", {200.0f / 3, 0, 100.0f / 3, 10}}},
     kNone,
     kNone,
     0},
    {"NestedEdgesRoundByAbsolutePosition",
     [](FlexTree& t) {
         ThirdsOf100(t);
         // The default direction is a column, so b has to be made a row for b1 and b2 to share its
         // width.
         YGNodeStyleSetFlexDirection(t["b"], YGFlexDirection::Row);
         YGNodeStyleSetFlexGrow(t.Add("b1", "b"), 1);
         // The edge between b1 and b2 lies at 50 in the root, and b runs from 33.33 to 66.67,
         // rounded to 33 and 67. That gives 50 - 33 = 17 and 67 - 50 = 17. Rounding inside b
         // instead, 16.67 to 17 and 33.33 to 33, would leave b2 only 16 wide and a pixel of b
         // uncovered.
         YGNodeStyleSetFlexGrow(t.Add("b2", "b"), 1);
     },
     {{"b", {33, 0, 34, 10}}, {"b1", {0, 0, 17, 10}}, {"b2", {17, 0, 17, 10}}}},
};

class FlexLinesTable : public ::testing::TestWithParam<BoxCase> {};

TEST_P(FlexLinesTable, BoxesAsWorkedOut) { ExpectBoxes(GetParam()); }

// Each row of kCases becomes a test of its own, so a wrong box in one does not hide the rows after
// it.
INSTANTIATE_TEST_SUITE_P(Trees, FlexLinesTable, ::testing::ValuesIn(kCases), BoxCaseName);

}  // namespace FlexLinesTableTestLocal
}  // namespace
}  // namespace kt::flex::test

// Trees built through the flex interface and the boxes their layout gives,
// one row of the table per tree: flexing, justify and align, margins, padding
// and border, percentages, measured leaves, hidden nodes, edge precedence and
// rounding to the pixel grid.
#include <gtest/gtest.h>

#include <string>

#include "tests/runtime/flex/layout/FlexTree.h"

namespace kt::flex::test {
namespace {

YGSize Answer80x20(const YGNode*, float, YGMeasureMode, float, YGMeasureMode) { return YGSize{80, 20}; }

const BoxCase kCases[] = {
    {"GrowSharesRow",
     1,
     [](FlexTree& t) {
         RowOfWidths(t, 300, 100, {kNone, kNone, kNone});
         for (const char* n : {"a", "b", "c"}) YGNodeStyleSetFlexGrow(t[n], 1);
     },
     kNone,
     kNone,
     {{"a", {0, 0, 100, 100}}, {"b", {100, 0, 100, 100}}, {"c", {200, 0, 100, 100}}}},
    {"ShrinkWeightedByBasisRounded",
     1,
     [](FlexTree& t) {
         RowOfWidths(t, 200, 10, {kNone, kNone});
         YGNodeStyleSetFlexBasis(t["a"], 100);
         YGNodeStyleSetFlexBasis(t["b"], 200);
         YGNodeStyleSetFlexShrink(t["a"], 1);
         YGNodeStyleSetFlexShrink(t["b"], 1);
     },
     kNone,
     kNone,
     {{"a", {0, 0, 67, 10}}, {"b", {67, 0, 133, 10}}}},
    {"ShrinkStopsAtMinThenResolvesAgain",
     1,
     [](FlexTree& t) {
         RowOfWidths(t, 100, 10, {kNone, kNone});
         for (const char* n : {"a", "b"}) {
             YGNodeStyleSetFlexBasis(t[n], 80);
             YGNodeStyleSetFlexShrink(t[n], 1);
         }
         YGNodeStyleSetMinWidth(t["a"], 70);
     },
     kNone,
     kNone,
     {{"a", {0, 0, 70, 10}}, {"b", {70, 0, 30, 10}}}},
    {"GrowStopsAtMaxThenResolvesAgain",
     1,
     [](FlexTree& t) {
         RowOfWidths(t, 300, 10, {kNone, kNone});
         YGNodeStyleSetFlexGrow(t["a"], 1);
         YGNodeStyleSetFlexGrow(t["b"], 1);
         YGNodeStyleSetMaxWidth(t["a"], 50);
     },
     kNone,
     kNone,
     {{"a", {0, 0, 50, 10}}, {"b", {50, 0, 250, 10}}}},
    {"NoShrinkByDefault",
     1,
     [](FlexTree& t) {
         RowOfWidths(t, 100, 10, {80, 80});
     },
     kNone,
     kNone,
     {{"a", {0, 0, 80, 10}}, {"b", {80, 0, 80, 10}}}},
    {"FlexShorthandGrowsFromZeroBasis",
     1,
     [](FlexTree& t) {
         RowOfWidths(t, 300, 10, {kNone, 100});
         YGNodeStyleSetFlex(t["a"], 1);
         YGNodeStyleSetFlex(t["b"], 2);
     },
     kNone,
     kNone,
     {{"a", {0, 0, 100, 10}}, {"b", {100, 0, 200, 10}}}},
    {"BasisPercentOfInnerMain",
     1,
     [](FlexTree& t) {
         RowOfWidths(t, 200, 10, {kNone});
         YGNodeStyleSetFlexBasisPercent(t["a"], 25);
     },
     kNone,
     kNone,
     {{"a", {0, 0, 50, 10}}}},
    {"JustifySpaceBetween",
     1,
     [](FlexTree& t) {
         YGNodeStyleSetJustifyContent(RowOfWidths(t, 300, 10, {50, 50, 50}), YGJustify::SpaceBetween);
     },
     kNone,
     kNone,
     {{"a", {0, 0, 50, 10}}, {"b", {125, 0, 50, 10}}, {"c", {250, 0, 50, 10}}}},
    {"JustifySpaceEvenlyUnrounded",
     0,
     [](FlexTree& t) {
         YGNodeStyleSetJustifyContent(RowOfWidths(t, 300, 10, {50, 50, 50}), YGJustify::SpaceEvenly);
     },
     kNone,
     kNone,
     {{"a", {37.5f, 0, 50, 10}}, {"b", {125, 0, 50, 10}}, {"c", {212.5f, 0, 50, 10}}}},
    {"JustifySpaceAroundUnrounded",
     0,
     [](FlexTree& t) {
         YGNodeStyleSetJustifyContent(RowOfWidths(t, 300, 10, {50, 50, 50}), YGJustify::SpaceAround);
     },
     kNone,
     kNone,
     {{"a", {25, 0, 50, 10}}, {"b", {125, 0, 50, 10}}, {"c", {225, 0, 50, 10}}}},
    {"JustifyCenter",
     1,
     [](FlexTree& t) {
         YGNodeStyleSetJustifyContent(RowOfWidths(t, 300, 10, {50, 50}), YGJustify::Center);
     },
     kNone,
     kNone,
     {{"a", {100, 0, 50, 10}}, {"b", {150, 0, 50, 10}}}},
    {"JustifyFlexEnd",
     1,
     [](FlexTree& t) {
         YGNodeStyleSetJustifyContent(RowOfWidths(t, 300, 10, {50, 50}), YGJustify::FlexEnd);
     },
     kNone,
     kNone,
     {{"a", {200, 0, 50, 10}}, {"b", {250, 0, 50, 10}}}},
    {"SpaceBetweenWithOneItemStartsAtStart",
     1,
     [](FlexTree& t) { YGNodeStyleSetJustifyContent(RowOfWidths(t, 300, 10, {50}), YGJustify::SpaceBetween); },
     kNone,
     kNone,
     {{"a", {0, 0, 50, 10}}}},
    {"RowReverseStartsRight",
     1,
     [](FlexTree& t) {
         YGNodeStyleSetFlexDirection(RowOfWidths(t, 300, 10, {50, 50}), YGFlexDirection::RowReverse);
     },
     kNone,
     kNone,
     {{"a", {250, 0, 50, 10}}, {"b", {200, 0, 50, 10}}}},
    {"ColumnReverseStartsAtBottom",
     1,
     [](FlexTree& t) {
         YGNode* root = t.Add("root");
         YGNodeStyleSetFlexDirection(root, YGFlexDirection::ColumnReverse);
         Size(root, 100, 300);
         Size(t.Add("a", "root"), kNone, 50);
     },
     kNone,
     kNone,
     {{"a", {0, 250, 100, 50}}}},
    {"AlignItemsAndSelf",
     1,
     [](FlexTree& t) {
         YGNode* root = RowOfWidths(t, 300, 100, {50, 50, 50});
         YGNodeStyleSetAlignItems(root, YGAlign::Center);
         for (const char* n : {"a", "b", "c"}) YGNodeStyleSetHeight(t[n], 20);
         YGNodeStyleSetAlignSelf(t["b"], YGAlign::FlexEnd);
         YGNodeStyleSetAlignSelf(t["c"], YGAlign::FlexStart);
     },
     kNone,
     kNone,
     {{"a", {0, 40, 50, 20}}, {"b", {50, 80, 50, 20}}, {"c", {100, 0, 50, 20}}}},
    {"StretchStopsAtMaxCross",
     1,
     [](FlexTree& t) {
         RowOfWidths(t, 300, 100, {50});
         YGNodeStyleSetMaxHeight(t["a"], 30);
     },
     kNone,
     kNone,
     {{"a", {0, 0, 50, 30}}}},
    {"PaddingAndMargin",
     1,
     [](FlexTree& t) {
         YGNode* root = t.Add("root");
         YGNodeStyleSetWidth(root, 200);
         YGNodeStyleSetPadding(root, YGEdge::All, 10);
         YGNode* a = t.Add("a", "root");
         YGNodeStyleSetMargin(a, YGEdge::All, 5);
         YGNodeStyleSetHeight(a, 20);
     },
     kNone,
     kNone,
     {{"root", {0, 0, 200, 50}}, {"a", {15, 15, 170, 20}}}},
    {"BorderCountsInTheBox",
     1,
     [](FlexTree& t) {
         YGNode* root = t.Add("root");
         YGNodeStyleSetWidth(root, 100);
         YGNodeStyleSetBorder(root, YGEdge::All, 5);
         YGNodeStyleSetHeight(t.Add("a", "root"), 10);
     },
     kNone,
     kNone,
     {{"root", {0, 0, 100, 20}}, {"a", {5, 5, 90, 10}}}},
    {"AutoCrossMarginsCentre",
     1,
     [](FlexTree& t) {
         YGNode* root = t.Add("root");
         Size(root, 200, 100);
         YGNode* a = t.Add("a", "root");
         Size(a, 50, 10);
         YGNodeStyleSetMarginAuto(a, YGEdge::Left);
         YGNodeStyleSetMarginAuto(a, YGEdge::Right);
     },
     kNone,
     kNone,
     {{"a", {75, 0, 50, 10}}}},
    {"AutoMainMarginTakesTheFreeSpace",
     1,
     [](FlexTree& t) {
         YGNodeStyleSetJustifyContent(RowOfWidths(t, 300, 10, {50, 50}), YGJustify::Center);
         YGNodeStyleSetMarginAuto(t["b"], YGEdge::Left);
     },
     kNone,
     kNone,
     {{"a", {0, 0, 50, 10}}, {"b", {250, 0, 50, 10}}}},
    {"PercentOfParentInnerSize",
     1,
     [](FlexTree& t) {
         RowOfWidths(t, 400, 100, {kNone});
         YGNodeStyleSetPadding(t["root"], YGEdge::All, 20);
         YGNodeStyleSetWidthPercent(t["a"], 25);
     },
     kNone,
     kNone,
     {{"a", {20, 20, 90, 60}}}},
    {"PercentMarginOfParentInnerWidth",
     1,
     [](FlexTree& t) {
         RowOfWidths(t, 200, 100, {50});
         YGNodeStyleSetMarginPercent(t["a"], YGEdge::Left, 10);
         YGNodeStyleSetMarginPercent(t["a"], YGEdge::Top, 10);
     },
     kNone,
     kNone,
     {{"a", {20, 20, 50, 80}}}},
    {"MeasuredLeafInRow",
     1,
     [](FlexTree& t) {
         RowOfWidths(t, 100, kNone, {kNone});
         YGNodeSetMeasureFunc(t["a"], Answer80x20);
     },
     kNone,
     kNone,
     {{"root", {0, 0, 100, 20}}, {"a", {0, 0, 80, 20}}}},
    {"HiddenNodeHasNoBoxAndSiblingsCloseUp",
     1,
     [](FlexTree& t) {
         RowOfWidths(t, 300, 10, {50, 50, 50});
         YGNodeStyleSetDisplay(t["b"], YGDisplay::None);
         Size(t.Add("b1", "b"), 20, 20);
     },
     kNone,
     kNone,
     {{"a", {0, 0, 50, 10}}, {"b", {0, 0, 0, 0}}, {"b1", {0, 0, 0, 0}}, {"c", {50, 0, 50, 10}}}},
    {"SpecificEdgeBeatsAll",
     1,
     [](FlexTree& t) {
         Size(t.Add("root"), 200, 200);
         YGNode* a = t.Add("a", "root");
         YGNodeStyleSetHeight(a, 20);
         YGNodeStyleSetMargin(a, YGEdge::All, 10);
         YGNodeStyleSetMargin(a, YGEdge::Left, 4);
     },
     kNone,
     kNone,
     {{"a", {4, 10, 186, 20}}}},
    {"HorizontalBeatsAll",
     1,
     [](FlexTree& t) {
         Size(t.Add("root"), 200, 200);
         YGNode* a = t.Add("a", "root");
         YGNodeStyleSetHeight(a, 20);
         YGNodeStyleSetMargin(a, YGEdge::All, 10);
         YGNodeStyleSetMargin(a, YGEdge::Horizontal, 6);
     },
     kNone,
     kNone,
     {{"a", {6, 10, 188, 20}}}},
    {"StartBeatsHorizontalAndSideBeatsEnd",
     1,
     [](FlexTree& t) {
         Size(t.Add("root"), 200, 200);
         YGNode* a = t.Add("a", "root");
         YGNodeStyleSetHeight(a, 20);
         YGNodeStyleSetMargin(a, YGEdge::Horizontal, 6);
         YGNodeStyleSetMargin(a, YGEdge::Start, 8);
         YGNodeStyleSetMargin(a, YGEdge::End, 30);
         YGNodeStyleSetMargin(a, YGEdge::Right, 2);
     },
     kNone,
     kNone,
     {{"a", {8, 0, 190, 20}}}},
    {"ContentSizedRoot",
     1,
     [](FlexTree& t) {
         Row(t.Add("root"));
         Size(t.Add("a", "root"), 50, 20);
         Size(t.Add("b", "root"), 30, 40);
         t.Add("c", "root");
     },
     kNone,
     kNone,
     {{"root", {0, 0, 80, 40}}, {"a", {0, 0, 50, 20}}, {"b", {50, 0, 30, 40}}, {"c", {80, 0, 0, 40}}}},
    {"RootMarginsInsideTheGivenSize",
     1,
     [](FlexTree& t) { YGNodeStyleSetMargin(t.Add("root"), YGEdge::All, 10); },
     300,
     200,
     {{"root", {10, 10, 280, 180}}}},
    {"MinHeightHoldsContainer",
     1,
     [](FlexTree& t) {
         YGNode* root = t.Add("root");
         YGNodeStyleSetWidth(root, 100);
         YGNodeStyleSetMinHeight(root, 50);
         YGNodeStyleSetHeight(t.Add("a", "root"), 10);
     },
     kNone,
     kNone,
     {{"root", {0, 0, 100, 50}}, {"a", {0, 0, 100, 10}}}},
    {"NestedGrowingColumns",
     1,
     [](FlexTree& t) {
         RowOfWidths(t, 300, 100, {kNone, 100});
         YGNodeStyleSetFlexGrow(t["a"], 1);
         for (const char* n : {"a1", "a2"}) YGNodeStyleSetFlexGrow(t.Add(n, "a"), 1);
     },
     kNone,
     kNone,
     {{"a", {0, 0, 200, 100}}, {"a1", {0, 0, 200, 50}}, {"a2", {0, 50, 200, 50}}, {"b", {200, 0, 100, 100}}}},
    {"RelativeInsetsMoveTheBox",
     1,
     [](FlexTree& t) {
         RowOfWidths(t, 300, 100, {50, 50});
         YGNodeStyleSetPosition(t["a"], YGEdge::Left, 10);
         YGNodeStyleSetPosition(t["a"], YGEdge::Top, 5);
         YGNodeStyleSetPosition(t["b"], YGEdge::Right, 10);
     },
     kNone,
     kNone,
     {{"a", {10, 5, 50, 100}}, {"b", {40, 0, 50, 100}}}},
    {"StaticIgnoresInsets",
     1,
     [](FlexTree& t) {
         RowOfWidths(t, 300, 100, {50});
         YGNodeStyleSetPositionType(t["a"], YGPositionType::Static);
         YGNodeStyleSetPosition(t["a"], YGEdge::Left, 10);
     },
     kNone,
     kNone,
     {{"a", {0, 0, 50, 100}}}},
};

class FlexBoxTable : public ::testing::TestWithParam<BoxCase> {};

TEST_P(FlexBoxTable, BoxesAsWorkedOut) { ExpectBoxes(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Trees, FlexBoxTable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<BoxCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kt::flex::test

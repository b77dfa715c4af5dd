// The curve editor's slot table and path under real pointer input: the
// owner's points become the path, a press on the curve adds a point and
// drags it, the drag's limits and snapping, removal by a release right of
// the plot, and the double click that puts a point back on the middle line.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "tests/app/pickers/WidgetScene.h"

namespace {
namespace CurveEditorTestLocal {

using namespace widgettest;
using apptest::Builtin;
using uitest::Frame;
using uitest::Left;
using Points = std::vector<std::pair<double, double>>;

constexpr int kPath = 52;
constexpr double kGridType = 5;  // ds_exists: a grid
// The plot: x 200-500, y 200-320, middle line at y = 260.
constexpr double kX = 200, kY = 200, kW = 300, kH = 120, kMiddle = kY + kH / 2;

// An editor whose owner wrote `points` into slots 0, 1, ... and rebuilt the path.
ZVRValue Editor(const Points& points) {
    const ZVRValue editor = Make(kPath, kX, kY);
    Put(editor, "w", kW);
    Put(editor, "h", kH);
    const ZVRValue grid = Get(editor, "points");
    for (size_t i = 0; i < points.size(); ++i) {
        Builtin("ds_grid_set", {grid, Num(0), Num(double(i)), Num(points[i].first)});
        Builtin("ds_grid_set", {grid, Num(1), Num(double(i)), Num(points[i].second)});
    }
    RunEvent(editor, ktl_Object_ob_path_Other_10);
    return editor;
}

double Slot(const ZVRValue& editor, int column, int row) {
    return tovarin::rt::Number(Builtin("ds_grid_get", {Get(editor, "points"), Num(column), Num(row)}));
}
std::vector<double> Column(const ZVRValue& editor, int column) {
    std::vector<double> out;
    for (int i = 0; i < 10; ++i) out.push_back(Slot(editor, column, i));
    return out;
}
Points PathPoints(const ZVRValue& editor) {
    const ZVRValue path = Get(editor, "path");
    Points out;
    const int n = int(tovarin::rt::Number(Builtin("path_get_number", {path})));
    for (int j = 0; j < n; ++j)
        out.emplace_back(tovarin::rt::Number(Builtin("path_get_point_x", {path, Num(j)})),
                         tovarin::rt::Number(Builtin("path_get_point_y", {path, Num(j)})));
    return out;
}
// The curve's value u pixels from the left edge.
double Curve(const ZVRValue& editor, double u) {
    return tovarin::rt::Number(Builtin("path_get_y", {Get(editor, "path"), Num(u / kW)}));
}
// The room row of the curve u pixels from the left edge, as the pointer reads it.
int CurveRow(const ZVRValue& editor, double u) { return int(std::lround(kMiddle + Curve(editor, u))); }

Frame At(double ms, double x, double y, Left left = Left::Held) { return {ms, int(x), int(y), left}; }

TEST(CurveEditor, TheOwnersPointsBecomeThePathAndDestroyFreesBoth) {
    Points fresh, filled, emptied;
    std::vector<double> freshSlots;
    double kind = -1, closed = -1, precision = -1, skew = -2, h = -1, accent = -2, colour = -1, pathLeft = -1,
           gridLeft = -1;
    Harness_Run("{}", [&](const HarnessFrames&) {
        const ZVRValue blank = Make(kPath, 0, 0);
        fresh = PathPoints(blank);
        freshSlots = Column(blank, 0);
        kind = tovarin::rt::Number(Builtin("path_get_kind", {Get(blank, "path")}));
        closed = tovarin::rt::Number(Builtin("path_get_closed", {Get(blank, "path")}));
        precision = tovarin::rt::Number(Builtin("path_get_precision", {Get(blank, "path")}));
        h = Real(blank, "h");
        skew = tovarin::rt::Number(tovarin::rt::Global("skew_h"));
        colour = Real(blank, "color_accent");
        accent = tovarin::rt::Number(tovarin::rt::Global("accent"));

        const ZVRValue editor = Editor({{0, 0}, {150, -30}, {300, 10}});
        filled = PathPoints(editor);
        Builtin("ds_grid_set", {Get(editor, "points"), Num(0), Num(1), Num(-1)});
        RunEvent(editor, ktl_Object_ob_path_Other_10);
        emptied = PathPoints(editor);

        const ZVRValue path = Get(editor, "path"), grid = Get(editor, "points");
        ASSERT_EQ(tovarin::rt::Number(Builtin("ds_exists", {grid, Num(kGridType)})), 1);
        Builtin("instance_destroy", {editor});
        pathLeft = tovarin::rt::Number(Builtin("path_exists", {path}));
        gridLeft = tovarin::rt::Number(Builtin("ds_exists", {grid, Num(kGridType)}));
    });
    EXPECT_TRUE(fresh.empty());
    EXPECT_EQ(freshSlots, std::vector<double>(10, -1));
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(closed, 0);
    EXPECT_EQ(precision, 2);
    EXPECT_EQ(h, skew);
    EXPECT_EQ(colour, accent);
    EXPECT_EQ(filled, (Points{{0, 0}, {150, -30}, {300, 10}}));
    EXPECT_EQ(emptied, (Points{{0, 0}, {300, 10}}));
    EXPECT_EQ(pathLeft, 0);
    EXPECT_EQ(gridLeft, 0);
}

// Midway between two points a press on the curve adds a point with the
// curve's value there: the table is sorted (empty slots first) and the new
// point is dragged at once.
TEST(CurveEditor, APressOnTheCurveAddsAPointWithTheCurvesValueAndDragsIt) {
    std::vector<double> xs;
    double value = 0, expected = 0, selected = -2, dragging = -2;
    Points path;
    Harness_Run("{}", [&](const HarnessFrames&) {
        const ZVRValue editor = Editor({{0, 0}, {150, -40}, {300, 0}});
        expected = Curve(editor, 75);
        ASSERT_GT(std::fabs(expected), 6) << "the value must not snap";
        PlayFrames({At(0, kX + 75, CurveRow(editor, 75), Left::Down)});
        xs = Column(editor, 0);
        value = Slot(editor, 1, 7);
        selected = Real(editor, "selected");
        dragging = Real(editor, "dragging");
        path = PathPoints(editor);
    });
    EXPECT_EQ(xs, (std::vector<double>{-1, -1, -1, -1, -1, -1, 0, 75, 150, 300}));
    EXPECT_NEAR(value, expected, 1e-3);
    EXPECT_EQ(selected, 1);
    EXPECT_EQ(dragging, 7);
    ASSERT_EQ(path.size(), 4u);
    EXPECT_EQ(path[1].first, 75);
}

// No point is added within reach (8 px) horizontally of another, end
// points included, nor beyond the tenth; then no add marker shows either.
// The curve leaves its first point steeply, so a press on it 8 px from that
// point is farther than 8 px from it and grabs nothing.
TEST(CurveEditor, NoPointIsAddedWithinReachOfAnotherNorBeyondTheTenth) {
    struct Case {
        const char* name;
        Points points;
        double u;
        bool added;
    } const cases[] = {
        {"8 px right of the first point", {{0, 50}, {150, -50}, {300, 50}}, 8, false},
        {"9 px right of the first point", {{0, 50}, {150, -50}, {300, 50}}, 9, true},
        {"ten points",
         {{0, 0},
          {33, -10},
          {66, -20},
          {99, -30},
          {132, -40},
          {165, -40},
          {198, -30},
          {231, -20},
          {264, -10},
          {300, 0}},
         16,
         false},
        {"nine points",
         {{0, 0}, {33, -10}, {66, -20}, {99, -30}, {132, -40}, {165, -40}, {198, -30}, {231, -20}, {300, 0}},
         16,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        size_t before = 0, after = 0;
        double dragging = -2;
        bool marker = false;
        Harness_Run("{}", [&](const HarnessFrames& frames) {
            const ZVRValue editor = Editor(c.points);
            before = PathPoints(editor).size();
            const int row = CurveRow(editor, c.u);
            const double first = std::hypot(c.u, row - (kMiddle + c.points[0].second));
            ASSERT_GT(first, 8) << "the press must grab nothing";
            // Hovering: the marker's widest ring, centred on the pointer's column.
            Act(json::array({{{"pointer", {kX + c.u, row}}}, {{"steps", 1}}}));
            apptest::BuiltinSpy circles("draw_circle", true);
            frames(1);
            for (const std::string& call : circles.Calls())
                marker = marker || call.rfind(std::to_string(int(kX + c.u)) + ",", 0) == 0;
            PlayFrames({At(0, kX + c.u, row, Left::Down), At(100, kX + c.u, row, Left::Up)});
            after = PathPoints(editor).size();
            dragging = Real(editor, "dragging");
        });
        EXPECT_EQ(after, before + (c.added ? 1 : 0));
        EXPECT_EQ(marker, c.added);
        EXPECT_EQ(dragging, -1);
    }
}

// Dragging the point (100, -20) of (0, 0), (100, -20), (200, 30), (300, 0):
// its value snaps to 0 within 6 px of the middle line and stays within
// +-h / 2; it stops 14 px short of each neighbour. An end point moves only
// up and down.
TEST(CurveEditor, ADraggedPointSnapsStaysInThePlotAndKeepsClearOfItsNeighbours) {
    struct Case {
        const char* name;
        double grabX, grabY;  // the point pressed
        double toX, toY;      // where the pointer goes
        double slotX, slotY;  // the slot afterwards
    } const cases[] = {
        {"6 px above the middle line", 100, -20, 100, -6, 100, 0},
        {"6 px below it", 100, -20, 100, 6, 100, 0},
        {"7 px above it", 100, -20, 100, -7, 100, -7},
        {"far above the plot", 100, -20, 100, -400, 100, -60},
        {"far below the plot", 100, -20, 100, 400, 100, 60},
        {"far left", 100, -20, -300, -20, 14, -20},
        {"far right", 100, -20, 600, -20, 186, -20},
        {"within the limits", 100, -20, 130, -30, 130, -30},
        {"the first point sideways", 0, 0, 60, -30, 0, -30},
        {"the last point sideways", 300, 0, 200, 40, 300, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double x = -1, y = -1;
        Harness_Run("{}", [&](const HarnessFrames&) {
            const ZVRValue editor = Editor({{0, 0}, {100, -20}, {200, 30}, {300, 0}});
            PlayFrames({At(0, kX + c.grabX, kMiddle + c.grabY, Left::Down), At(50, kX + c.toX, kMiddle + c.toY),
                        At(100, kX + c.toX, kMiddle + c.toY)});
            const int slot = int(Real(editor, "dragging"));
            ASSERT_GE(slot, 0);
            x = Slot(editor, 0, slot);
            y = Slot(editor, 1, slot);
        });
        EXPECT_EQ(x, c.slotX);
        EXPECT_EQ(y, c.slotY);
    }
}

// A release at x + w + 5 or farther right removes the dragged inner point;
// at x + w + 4 it stays; an end point is never removed; under a question
// window the release there changes nothing, the drag state included.
TEST(CurveEditor, ARightOfThePlotRemovesAnInnerPointOnly) {
    struct Case {
        const char* name;
        double grabX, grabY, releaseX;
        bool question;
        Points left;
        double selected, dragging;
    } const cases[] = {
        {"inner point at x + w + 5", 100, -20, kW + 5, false, {{0, 0}, {200, 30}, {300, 0}}, -1, -1},
        {"inner point at x + w + 4", 100, -20, kW + 4, false, {{0, 0}, {186, -20}, {200, 30}, {300, 0}}, -1, -1},
        {"last point at x + w + 5", 300, 0, kW + 5, false, {{0, 0}, {100, -20}, {200, 30}, {300, 0}}, -1, -1},
        {"inner point under a question", 100, -20, kW + 5, true, {{0, 0}, {186, -20}, {200, 30}, {300, 0}}, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Points left;
        double selected = -2, dragging = -2;
        Harness_Run("{}", [&](const HarnessFrames&) {
            const ZVRValue editor = Editor({{0, 0}, {100, -20}, {200, 30}, {300, 0}});
            PlayFrames(
                {At(0, kX + c.grabX, kMiddle + c.grabY, Left::Down), At(50, kX + c.releaseX, kMiddle + c.grabY)});
            if (c.question) OpenQuestion();
            PlayFrames({At(100, kX + c.releaseX, kMiddle + c.grabY, Left::Up)});
            left = PathPoints(editor);
            selected = Real(editor, "selected");
            dragging = Real(editor, "dragging");
        });
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(selected, c.selected);
        EXPECT_EQ(dragging, c.dragging);
    }
}

// A double click within 6 px of a point puts it on the middle line and
// leaves it selected (ringed); 7 px away it changes nothing.
TEST(CurveEditor, ADoubleClickWithinSixPixelsResetsAPointAndKeepsItSelected) {
    struct Case {
        double dx;
        double value, selected;
    } const cases[] = {{6, 0, 1}, {7, -30, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dx);
        double value = 1, selected = -2, dragging = -2;
        bool ringed = false;
        Harness_Run("{}", [&](const HarnessFrames& frames) {
            const ZVRValue editor = Editor({{0, 0}, {150, -30}, {300, 0}});
            const double px = kX + 150 + c.dx, py = kMiddle - 30;
            PlayFrames({At(0, px, py, Left::Down), At(100, px, py, Left::Up), At(200, px, py, Left::Down),
                        At(300, px, py, Left::Up)});
            value = Slot(editor, 1, 1);
            selected = Real(editor, "selected");
            dragging = Real(editor, "dragging");
            // The widest emphasis ring around the point, away from the pointer.
            Act(json::array({{{"pointer", {10, 10}}}, {{"steps", 1}}}));
            apptest::BuiltinSpy circles("draw_circle", true);
            frames(1);
            for (const std::string& call : circles.Calls())
                ringed =
                    ringed || call == std::to_string(int(kX + 150)) + "," + std::to_string(int(kMiddle)) + ",7.80,1";
        });
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(selected, c.selected);
        EXPECT_EQ(dragging, -1);
        EXPECT_EQ(ringed, c.selected != -1);
    }
}

// Under a question window a press neither grabs nor adds.
TEST(CurveEditor, PressesUnderAQuestionWindowAreIgnored) {
    double dragging = -2, selected = -2;
    size_t points = 0;
    Harness_Run("{}", [&](const HarnessFrames&) {
        const ZVRValue editor = Editor({{0, 0}, {150, -40}, {300, 0}});
        OpenQuestion();
        PlayFrames({At(0, kX + 150, kMiddle - 40, Left::Down), At(100, kX + 160, kMiddle - 20),
                    At(150, kX + 75, CurveRow(editor, 75), Left::Up),
                    At(300, kX + 75, CurveRow(editor, 75), Left::Down)});
        dragging = Real(editor, "dragging");
        selected = Real(editor, "selected");
        points = PathPoints(editor).size();
    });
    EXPECT_EQ(dragging, -1);
    EXPECT_EQ(selected, -1);
    EXPECT_EQ(points, 3u);
}

}  // namespace CurveEditorTestLocal
}  // namespace

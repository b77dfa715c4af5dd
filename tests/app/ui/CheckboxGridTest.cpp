// The check-box grid: whole-column presses, box edges, the right-edge
// controls, scrolling, dropping a row, the layout's figures and the marks it
// draws, with real presses through the runtime's global mouse events.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/core/Calls.h"
#include "tests/app/ui/GestureInput.h"
#include "tests/app/ui/Widgets.h"

namespace {

using json = nlohmann::json;
using namespace widgettest;
using namespace uitest;
using tovarin::rt::Array;

// Rows repeat every 30 px: a box of side 20 and a gap of 10. Only kBox is handed to the object (as
// `box_h`); the gap is an assumption of these tests, so RowTop and the expected heights must
// change along with the object's own spacing.
constexpr double kX = 100, kY = 100, kBox = 20, kPitch = kBox + 10;

int GridObject() { return ObjectNamed("ob_checkboxgrid"); }

// Row 0's label differs from the item rows', which carry their own index, so a test that drops a
// row can tell from the labels which one went.
ZVRValue Labels(int rows) {
    ZVRValue labels = Array({});
    for (int i = 0; i < rows; ++i)
        tovarin::rt::SetElement(labels, i, Text(i == 0 ? "All" : "Row " + std::to_string(i)));
    return labels;
}

// A grid of `columns` titled columns and `rows` rows (row 0 included), laid out.
ZVRValue Grid(int columns, int rows, Fields more = {}, bool header = true) {
    // The order matters: the defaults go in first, `more` may then override them, and user event 0
    // lays the grid out from the final fields. A field set on the returned grid comes after that
    // layout.
    const ZVRValue grid = Make(GridObject(), kX, kY);
    ZVRValue titles = Array({});
    for (int j = 0; j < columns; ++j) tovarin::rt::SetElement(titles, j, Text("Col" + std::to_string(j)));
    SetFields(grid, {{"w", Num(400)},
                     {"h", Num(300)},
                     {"box_h", Num(kBox)},
                     {"grid_w", Num(header ? columns : 0)},
                     {"grid_h", Num(rows)},
                     {"grid_text_v", Labels(rows)}});
    // Without a header the grid has `grid_w` 0 and `grid_text_h` keeps whatever the object starts
    // with.
    if (header) SetFields(grid, {{"grid_text_h", titles}});
    SetFields(grid, more);
    Call(g_Func_event_user, {Num(0)}, tovarin::rt::InstanceOf(grid));
    return grid;
}

// Values are stored row first, then column.
bool Value(const ZVRValue& grid, int row, int column) {
    return Truthy(tovarin::rt::Element(tovarin::rt::Element(Field(grid, "grid"), row), column));
}
// Sets a value directly, without a press, so no whole-column rule runs. The row is written back
// into the array and the array into the field, so the change arrives whether reading an element
// yields a copy or a reference.
void Check(const ZVRValue& grid, int row, int column, bool on = true) {
    ZVRValue values = Field(grid, "grid");
    ZVRValue r = tovarin::rt::Element(values, row);
    tovarin::rt::SetElement(r, column, ZVRValue::Bool(on));
    tovarin::rt::SetElement(values, row, r);
    SetFields(grid, {{"grid", values}});
}

// Room coordinates of box (row, column)'s top-left corner.
double BoxLeft(const ZVRValue& grid, int column) {
    // `v_space` is the width left of the first column and `h_space` the width of one column, in
    // which the box is centred. With an `h_space` of 80, column 1's box starts 80 + (80 - 20) / 2
    // = 110 right of `v_space`.
    const double h = NumberOfField(grid, "h_space");
    return kX + NumberOfField(grid, "v_space") + h * column + (h - kBox) / 2;
}
// The titles take one pitch above row 0. With titles and no scrolling, row 2 starts at 100 + 60 +
// 30 = 190; without titles, at 160. The offset is read at each call, so a position taken before
// scrolling is stale afterwards.
double RowTop(const ZVRValue& grid, int row, bool header = true) {
    return kY + NumberOfField(grid, "draw_y_offset") + kPitch * row + (header ? kPitch : 0);
}

// The cast drops any fraction, so a box edge at 163.5 would be pressed at 163, just outside the
// box. The one-pixel edge cases depend on whole coordinates.
void Press(double x, double y) { Harness_Act(json(Play(Click(0, int(x), int(y)))).dump()); }

// Seven rows leave six item rows. Two checked is less than half, so the press checks the column;
// three is exactly half, which already counts as enough to clear it.
TEST(CheckboxGrid, RowZeroChecksAColumnLessThanHalfCheckedAndClearsTheRest) {
    for (const int checked : {2, 3}) {
        SCOPED_TRACE(checked);
        std::vector<bool> after;
        bool change = false;
        Harness_Run("{}", [&](const HarnessFrames&) {
            const ZVRValue grid = Grid(3, 7);
            for (int i = 1; i <= checked; ++i) Check(grid, i, 1);
            Press(BoxLeft(grid, 1) + 5, RowTop(grid, 0) + 5);
            for (int i = 0; i < 7; ++i) after.push_back(Value(grid, i, 1));
            change = TruthOf(grid, "change");
        });
        // Row 0's own value is expected to follow the column, hence seven equal values and not
        // six.
        EXPECT_EQ(after, std::vector<bool>(7, checked == 2));
        EXPECT_TRUE(change);
    }
}

// Both edges belong to the box, so it takes presses at offsets 0 to 20, which is 21 pixels; -1 and
// 21 miss.
TEST(CheckboxGrid, ABoxTakesPressesOnItsEdgesAndNotOnePixelOutside) {
    struct Case {
        const char* name;
        double dx, dy;
        bool toggled;
    } const cases[] = {
        {"top-left corner", 0, 0, true},         {"bottom-right corner", kBox, kBox, true},
        {"one pixel left", -1, 5, false},        {"one pixel below", 5, kBox + 1, false},
        {"one pixel right", kBox + 1, 5, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts as the wrong answer, so the case fails if the run ends before the value is read.
        bool toggled = !c.toggled;
        double deleteItem = 0;
        Harness_Run("{}", [&](const HarnessFrames&) {
            // A delete choice is made beforehand so that both outcomes show: a hit resets it to
            // -1, a miss leaves it at 2.
            const ZVRValue grid = Grid(3, 4, {{"delete_item", Num(2)}});
            Press(BoxLeft(grid, 2) + c.dx, RowTop(grid, 2) + c.dy);
            toggled = Value(grid, 2, 2);
            deleteItem = NumberOfField(grid, "delete_item");
        });
        EXPECT_EQ(toggled, c.toggled);
        EXPECT_EQ(deleteItem, c.toggled ? -1 : 2) << "a box press resets the delete choice";
    }
}

// With buttons: Decline and Accept choose the row, the 10 px gap nothing; the
// delete mark chooses it; with `default_row` row 0 has no controls; a
// read-only grid, and row 0 of a grid without item rows, take no press.
TEST(CheckboxGrid, TheRightEdgeControlsChooseTheirRow) {
    // In the expected values -1 means that no row is chosen. No case sets `default_row`, so the
    // row 0 case relies on the value the object starts with.
    struct Case {
        const char* name;
        bool acceptDecline, readOnly;
        int rows, row;
        const char* where;  // "decline", "accept", "gap", "mark", "box0"
        double adItem, deleteItem;
        bool adValue, change;
    } const cases[] = {
        {"Decline", true, false, 4, 2, "decline", 2, -1, false, true},
        {"Accept", true, false, 4, 2, "accept", 2, -1, true, true},
        {"the gap between them", true, false, 4, 2, "gap", -1, -1, false, false},
        {"the delete mark", false, false, 4, 3, "mark", -1, 3, false, true},
        {"row 0's delete mark with the default row", false, false, 4, 0, "mark", -1, -1, false, false},
        {"a read-only grid", false, true, 4, 3, "mark", -1, -1, false, false},
        {"row 0's box with no item rows", false, false, 1, 0, "box0", -1, -1, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        json got;
        Harness_Run("{}", [&](const HarnessFrames&) {
            const ZVRValue grid = Grid(3, c.rows,
                                       {{"delete_var", ZVRValue::Bool(true)},
                                        {"accept_decline", ZVRValue::Bool(c.acceptDecline)},
                                        {"readonly", ZVRValue::Bool(c.readOnly)}});
            // The buttons are measured from the grid's right edge at 500, Accept being as wide as
            // its text plus one line height. With a text of 50 and a line of 20, Accept starts at
            // 430 and the gap at 420: the presses fall at 418 for Decline, 425 for the gap and 432
            // for Accept.
            const double line = Number(Global("event_height_max")), half = Number(Global("event_height_min"));
            const double accept = Number(Call(g_Func_string_width, {Text("Accept")}));
            const double w = 400, y = RowTop(grid, c.row) + 5;
            const std::string where = c.where;
            double x = kX + w - kBox - 5;  // the mark
            if (where == "decline") x = kX + w - 10 - accept - line - 2;
            if (where == "accept") x = kX + w - accept - line + 2;
            if (where == "gap") x = kX + w - accept - line - 5;
            if (where == "box0") x = BoxLeft(grid, 0) + 5;
            (void)half;
            Press(x, y);
            // The last entry is row 0's first box, expected to stay unchecked in each case,
            // including the one that presses it.
            got = {NumberOfField(grid, "ad_item"), NumberOfField(grid, "delete_item"), TruthOf(grid, "ad_value"),
                   TruthOf(grid, "change"), Value(grid, 0, 0)};
        });
        EXPECT_EQ(got, json({c.adItem, c.deleteItem, c.adValue, c.change, false}));
    }
}

TEST(CheckboxGrid, WithoutTitlesRowZeroStartsAtTheScrollOffset) {
    json got;
    Harness_Run("{}", [&](const HarnessFrames&) {
        const ZVRValue grid = Grid(0, 5, {{"delete_var", ZVRValue::Bool(true)}}, false);
        // Row 1 now spans y = 115 to 135, and the press at 117 is 2 px into it. If the offset were
        // ignored, or a title band counted, 117 would fall in row 0 and choose nothing.
        SetFields(grid, {{"draw_y_offset", Num(-15)}});
        got["total"] = NumberOfField(grid, "surface_total_h");
        // Row 1's delete mark lies at y + offset + p.
        Press(kX + 400 - 15, kY - 15 + kPitch + 2);
        got["chosen"] = NumberOfField(grid, "delete_item");
        const ZVRValue titled = Grid(2, 5);
        got["titled"] = NumberOfField(titled, "surface_total_h");
    });
    // The last row has no gap below it: 5 * 30 - 10 = 140. Titles add one more pitch, giving 170.
    EXPECT_EQ(got["total"], 5 * kPitch - 10);
    EXPECT_EQ(got["titled"], 6 * kPitch - 10);
    EXPECT_EQ(got["chosen"], 1);
}

// Scrolled up by two rows, row 1 lies under the title band, where it still
// takes presses.
TEST(CheckboxGrid, ScrolledRowsTakePressesWhereTheyAreShownEvenUnderTheTitles) {
    json got;
    Harness_Run("{}", [&](const HarnessFrames&) {
        const ZVRValue grid = Grid(2, 5);
        // An offset of -60 puts row 1 at 100 - 60 + 30 + 30 = 100, level with the grid's top, and
        // row 2 at 130. The press at 105 must therefore toggle row 1 and leave row 2 alone.
        SetFields(grid, {{"draw_y_offset", Num(-2 * kPitch)}});
        Press(BoxLeft(grid, 0) + 5, kY + 5);  // the title band: row 1 now
        got = {Value(grid, 1, 0), Value(grid, 2, 0)};
    });
    EXPECT_EQ(got, json({true, false}));
}

TEST(CheckboxGrid, UserEventOneDropsTheChosenRowAndClearsEveryValue) {
    json labels;
    double rows = 0;
    bool anyChecked = true;
    Harness_Run("{}", [&](const HarnessFrames&) {
        const ZVRValue grid = Grid(2, 4, {{"delete_var", ZVRValue::Bool(true)}});
        // The checked boxes are in rows that survive the drop, so finding them cleared shows that
        // values are reset and not moved up with their rows.
        Check(grid, 2, 0);
        Check(grid, 3, 1);
        SetFields(grid, {{"delete_item", Num(1)}});
        Call(g_Func_event_user, {Num(1)}, tovarin::rt::InstanceOf(grid));
        rows = NumberOfField(grid, "grid_h");
        for (int i = 0; i < 3; ++i)
            labels.push_back(tovarin::rt::TextOf(tovarin::rt::Element(Field(grid, "grid_text_v"), i)));
        anyChecked = false;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 2; ++j) anyChecked = anyChecked || Value(grid, i, j);
    });
    EXPECT_EQ(rows, 3);
    EXPECT_EQ(labels, json({"All", "Row 2", "Row 3"}));
    EXPECT_FALSE(anyChecked);
}

TEST(CheckboxGrid, TheScrollBarStandsAtTheRightEdgeAndGoesWithTheGrid) {
    json got;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        const ZVRValue grid = Grid(2, 4);
        // The bar's id is taken while the grid exists, because it is needed again after the grid
        // is destroyed.
        const ZVRValue bar = Field(grid, "scrollbar_id");
        got["bar"] = {NumberOfField(bar, "x"), NumberOfField(bar, "y"), NumberOfField(bar, "h"),
                      Number(Field(bar, "parent_id")) == Number(grid)};
        frames(1);
        // A frame has already passed at width 400, so a surface 250 wide shows that it follows a
        // later change of `w`, unlike the single check box, which keeps its first size.
        SetFields(grid, {{"w", Num(250)}});
        frames(1);
        got["width"] = Number(Call(g_Func_surface_get_width, {Field(grid, "surface")}));
        Call(g_Func_instance_destroy, {grid});
        frames(1);
        got["bar_after"] = Truthy(Call(g_Func_instance_exists, {bar}));
    });
    // The bar's x is the grid's right edge, 100 + 400, and its height is the grid's `h`. The json
    // comparison goes by numeric value, so 500.0 equals 500.
    EXPECT_EQ(got["bar"], json({500, 100, 300, true}));
    EXPECT_EQ(got["width"], 250);
    EXPECT_EQ(got["bar_after"], false);
}

// Column 1 partly checked shows the bar through row 0's box, column 2 fully
// checked the tick; a delete mark is red; titles stay when rows scroll.
TEST(CheckboxGrid, RowZeroShowsBarTickOrNothingAndTheMarksAreDrawn) {
    HarnessFrame f;
    double b0 = 0, b1 = 0, b2 = 0, top0 = 0, top1 = 0;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        const ZVRValue grid = Grid(3, 4, {{"delete_var", ZVRValue::Bool(true)}});
        Check(grid, 1, 1);
        for (int i = 1; i < 4; ++i) Check(grid, i, 2);
        Check(grid, 0, 0);  // row 0's own value is never shown
        // Parked outside the grid, so that no hover highlight tints the pixels read below.
        PointerAt(900, 700);
        frames(1);
        // Positions come from the live grid's fields, so they are read inside the run and kept for
        // the checks after it.
        b0 = BoxLeft(grid, 0), b1 = BoxLeft(grid, 1), b2 = BoxLeft(grid, 2);
        top0 = RowTop(grid, 0), top1 = RowTop(grid, 1);
        f = Shot("checkbox_grid");
    });
    // The bar through the middle of column 1's row-0 box, nothing at the tick's joint.
    EXPECT_EQ(f.At(b1 + 0.5 * kBox, top0 + 0.5 * kBox), kBlack);
    // The tick's joint lies off the bar, so white here tells a bar from a tick.
    EXPECT_EQ(f.At(b1 + 0.3 * kBox, top0 + 0.7 * kBox), kWhite);
    // Column 2 fully checked: the tick's joint.
    EXPECT_TRUE(InkNear(f, b2 + 0.3 * kBox, top0 + 0.7 * kBox, kBlack, 1));
    // Column 0: nothing, whatever row 0's own value.
    EXPECT_EQ(f.At(b0 + 0.5 * kBox, top0 + 0.5 * kBox), kWhite);
    // Centre and joint are both white, which rules out the bar as well as the tick.
    EXPECT_EQ(f.At(b0 + 0.3 * kBox, top0 + 0.7 * kBox), kWhite);
    // The delete mark of row 1 (none on row 0): red ink only.
    const std::optional<HarnessBox> mark =
        f.BoundingBox({int(kX + 370), int(top1), int(kX + 390), int(top1 + kBox)}, kWhite);
    ASSERT_TRUE(mark.has_value());
    EXPECT_FALSE(f.BoundingBox({int(kX + 370), int(top0), int(kX + 390), int(top0 + kBox)}, kWhite).has_value());
    int red = 0;
    for (int y = mark->y1; y <= mark->y2; ++y)
        for (int x = mark->x1; x <= mark->x2; ++x) {
            const uint32_t c = f.At(x, y).value_or(kWhite);
            if (c == kWhite) continue;
            // Smoothed edges mix red with white, which lowers green and blue but leaves the red
            // channel full, so 250 admits them and rejects dark ink. Near-white ink would pass
            // too, which is why at least one pure red pixel is also required.
            EXPECT_GE(Channel(c, 0), 250);
            red += c == kRed;
        }
    EXPECT_GT(red, 0);
}

}  // namespace

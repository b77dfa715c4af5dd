// The course editor's row gestures: the expand button opens (focused and
// scrolled into view) and closes a row, Expand All and Collapse All, a
// click on "Delete item", and reordering by dragging a header with real
// pointer input (half a header is the threshold; rows go whole; the drop
// saves nothing).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/app/courseeditor/EditorScene.h"

namespace {

using namespace editortest;
using nlohmann::json;

// Drives a live course editor inside the harness and checks what its row gestures leave behind. A
// test lays out an editor with MakeEditor, computes click points from Top so that they follow
// scrolling and open rows, sends a click event or a real drag, and copies the results into plain
// locals. The assertions run on those locals after Harness_Run returns. Several locals start at a
// value the expectation rejects, so a result that was never read fails the test.
constexpr double kX = 20, kY = 50, kH = 250;

// An editor on the rows at (kX, kY), kH high, with every row collapsed
// unless `open` says otherwise; `surface_total_h` as its drawing leaves it.
ZVRValue MakeEditor(const HarnessFrames& frames, const ZVRValue& rows, std::vector<double> open = {}) {
    OpenCourse(frames, rows);
    const ZVRValue editor = Make(kCourseEditor);
    Put(editor, "x", Num(kX));
    Put(editor, "y", Num(kY));
    Put(editor, "h", Num(kH));
    ZVRValue dropdown = Array({});
    double total = 0;
    for (int i = 0; i < Length(rows); ++i) {
        // Rows past the end of `open` count as collapsed, so {0, 150} on three rows gives heights
        // 0, 150 and 0.
        const double d = i < int(open.size()) ? open[size_t(i)] : 0;
        SetElement(dropdown, i, Num(d));
        total += FieldNumber(editor, "item_height") + d;
    }
    Put(editor, "dropdown", dropdown);
    // Headers plus open heights; it has to match `dropdown`, because nothing here draws the editor
    // after the heights are replaced.
    Put(editor, "surface_total_h", Num(total));
    return editor;
}

// Room y of row i's header as it stands now: earlier rows add their header and their open height,
// and row i's own height is left out. It reads draw_y_offset on each call, so call it again after
// anything that can scroll or resize a row.
double Top(const ZVRValue& editor, int i) {
    double top = FieldNumber(editor, "y") + FieldNumber(editor, "draw_y_offset");
    for (int j = 0; j < i; ++j)
        top += FieldNumber(editor, "item_height") + Number(Element(Field(editor, "dropdown"), j));
    return top;
}
double Open(const ZVRValue& editor, int i) { return Number(Element(Field(editor, "dropdown"), i)); }

// The gesture dispatcher's click, delivered with the pointer at (x, y).
void ClickAt(double x, double y) {
    // Event 11 goes straight to the editor with the position inside it, so no button press is
    // played; Drag below is the one that goes through the pointer.
    Harness_Act(
        json::array({{{"user_event", {{"object", "ob_course_editor"}, {"event", 11}, {"mouse_x", x}, {"mouse_y", y}}}}})
            .dump());
}

std::vector<std::string> Listed(const ZVRValue& editor) {
    std::vector<std::string> names;
    for (int i = 0; i < Length(Field(editor, "list")); ++i) names.push_back(TextOf(Element(Row(editor, i), 0)));
    return names;
}

TEST(EditorGestures, TheExpandButtonOpensFocusesAndScrollsThenCloses) {
    double opened = 0, bottom = 0, closed = -1;
    bool focused = false, selected3 = false, asleepAfter = false;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        const ZVRValue editor = MakeEditor(frames, Rows({Row("A"), Row("B"), Row("C"), Row("D"), Row("E")}));
        const double ih = FieldNumber(editor, "item_height"), right = kX + FieldNumber(editor, "item_width");
        ClickAt(right - ih / 2, Top(editor, 3) + ih / 2);
        opened = Open(editor, 3);
        // Top is asked again after the click, so this end includes the scroll the click caused. It
        // must land on 50 + 250 = 300.
        bottom = Top(editor, 3) + ih + opened;
        selected3 = FieldNumber(editor, "selected") == 3;
        focused = Truthy(Field(Widget(editor, "title_id", 3), "active"));
        // Only row 3 is open, so the content is five headers plus its height; the total set by
        // MakeEditor still describes five collapsed rows.
        Put(editor, "surface_total_h", Num(5 * ih + opened));
        ClickAt(right - 1, Top(editor, 3) + 1);
        closed = Open(editor, 3);
        // instance_exists is false for a deactivated instance, which is how a closed row's
        // sleeping name field shows.
        asleepAfter = !Truthy(Builtin("instance_exists", {Widget(editor, "title_id", 3)}));
    });
    EXPECT_GT(opened, 0);
    EXPECT_TRUE(selected3);
    EXPECT_TRUE(focused);
    EXPECT_EQ(bottom, kY + kH) << "the opened row's end at the view's bottom";
    EXPECT_EQ(closed, 0);
    EXPECT_TRUE(asleepAfter);
}

TEST(EditorGestures, ExpandAllAndCollapseAll) {
    struct Case {
        const char* button;
        bool opens;
    } const cases[] = {{"expand_all_button_id", true}, {"collapse_all_button_id", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        std::vector<bool> open;
        double selected = 0, offset = 1, alarm = 0;
        bool anyFocused = false, update = false;
        Harness_Run(kFonts, [&](const HarnessFrames& frames) {
            // Expanding starts from three closed rows; collapsing starts from heights 0, 200 and
            // 200, so a row that is already closed must stay closed.
            const ZVRValue editor = MakeEditor(frames, Rows({Row("A"), Row("B"), Row("C")}),
                                               c.opens ? std::vector<double>{} : std::vector<double>{0, 200, 200});
            const ZVRValue button = Make(kButton);
            Put(button, "pressed", Bool(true));
            Put(First(kViewPicker), c.button, button);
            // Cleared first, so a true value read later was set by the click.
            Put(editor, "update", Bool(false));
            // Far from the list: the buttons act wherever the pointer is.
            ClickAt(1200, 700);
            for (int i = 0; i < 3; ++i) open.push_back(Open(editor, i) > 0);
            for (int i = 0; i < 3; ++i)
                anyFocused = anyFocused || Truthy(Field(Widget(editor, "title_id", i), "active"));
            selected = FieldNumber(editor, "selected");
            offset = FieldNumber(editor, "draw_y_offset");
            alarm = Alarm(InstanceOf(editor), 0);
            update = Truthy(Field(editor, "update"));
        });
        EXPECT_EQ(open, std::vector<bool>(3, c.opens));
        EXPECT_EQ(selected, 2);
        EXPECT_FALSE(anyFocused);
        EXPECT_EQ(offset, 0);
        // Expanding is checked by alarm 0 holding 1, collapsing by `update` being true as soon as
        // the click returns.
        if (c.opens) {
            EXPECT_EQ(alarm, 1) << "redrawn one step later";
        } else {
            EXPECT_TRUE(update);
        }
    }
}

TEST(EditorGestures, DeleteItemRemovesTheRowAndBoundsTheSelection) {
    struct Case {
        int row;
        std::vector<std::string> names;
        // Index expected after the delete. Removing row 1 leaves 1, now C; removing row 2 would
        // leave an index past the end, so it drops to 1, which is B.
        double selected;
    } const cases[] = {{1, {"A", "C"}, 1}, {2, {"A", "B"}, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        std::vector<std::string> names, missed;
        double selected = 0;
        Harness_Run(kFonts, [&](const HarnessFrames& frames) {
            std::vector<double> open(3, 0);
            open[size_t(c.row)] = 120;
            const ZVRValue editor = MakeEditor(frames, Rows({Row("A"), Row("B"), Row("C")}), open);
            const double ih = FieldNumber(editor, "item_height"), right = kX + FieldNumber(editor, "item_width");
            const double end = Top(editor, c.row) + ih + 120;
            // Above the detail area's last line: no delete.
            ClickAt(right - 3, end - Number(Global("event_height_max")) - 1);
            missed = Listed(editor);
            ClickAt(right - 3, end - 2);
            names = Listed(editor);
            selected = FieldNumber(editor, "selected");
        });
        EXPECT_EQ(missed, (std::vector<std::string>{"A", "B", "C"}));
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(selected, c.selected);
    }
}

// A drag of the first header by `dy` pixels, played as real input.
void Drag(double x, double y, double dy) {
    // The steps between the entries matter: the press is seen at the starting point before the
    // pointer moves, the moved pointer is held for three steps, and the last step lets the release
    // take effect before the caller reads anything.
    Harness_Act(json::array({{{"pointer", {x, y}}},
                             {{"button_down", "left"}},
                             {{"steps", 1}},
                             {{"pointer", {x, y + dy}}},
                             {{"steps", 3}},
                             {{"button_up", "left"}},
                             {{"steps", 1}}})
                    .dump());
}

TEST(EditorGestures, DraggingAHeaderPastHalfAHeaderSwapsTheRowsWhole) {
    struct Case {
        const char* name;
        double past;  // beyond half a header
        std::vector<std::string> names;
    } const cases[] = {{"exactly half", 0, {"A", "B", "C"}}, {"one pixel more", 1, {"B", "A", "C"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> names, titles, stored;
        std::vector<double> open, times;
        bool dragging = true;
        Harness_Run(kFonts, [&](const HarnessFrames& frames) {
            ZVRValue a = Row("A");
            // Slot 2 is given 45 for A and 90 for B, while C keeps 30, so the slot shows whether a
            // row's values travelled with its name.
            SetElement(a, 2, Num(45));
            ZVRValue twelve = Array({});  // a short row: its own values go with it
            for (int s = 0; s < 12; ++s) SetElement(twelve, s, Element(Row("B"), s));
            SetElement(twelve, 2, Num(90));
            const ZVRValue editor = MakeEditor(frames, Rows({a, twelve, Row("C")}), {0, 150, 0});
            // An even header, so that half a header is a whole pixel.
            const double ih = 20;
            Put(editor, "item_height", Num(ih));
            Put(editor, "h", Num(600));
            // With a 20 pixel header the cases drag 10 and 11 pixels: 10 leaves the order alone,
            // 11 swaps A and B.
            Drag(kX + 10, Top(editor, 0) + ih / 2, ih / 2 + c.past);
            names = Listed(editor);
            for (int i = 0; i < 3; ++i) {
                titles.push_back(TextOf(Field(Widget(editor, "title_id", i), "text_actual")));
                open.push_back(Open(editor, i) > 0);
                times.push_back(Number(Element(Row(editor, i), 2)));
            }
            dragging = Truthy(Field(editor, "dragging"));
            for (int i = 0; i < 3; ++i)
                stored.push_back(TextOf(Element(Element(Field(First(kCourse), "course_content"), i), 0)));
        });
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(titles, c.names);
        if (c.past > 0) {
            EXPECT_EQ(open, (std::vector<double>{1, 0, 0})) << "B's details went with it";
            EXPECT_EQ(times, (std::vector<double>{90, 45, 30}));
        }
        EXPECT_FALSE(dragging);
        EXPECT_EQ(stored, (std::vector<std::string>{"A", "B", "C"})) << "the drop saves nothing";
    }
}

}  // namespace

// The course editor's list as drawn in the course room: header colours by
// selection, state and hover, the grips, "Delete item" at the right end of
// an open row, the checklist's icons, nothing outside the editor's box;
// the due-date icon; the scroll offset corrected after a frame that showed
// the list past its end, and a list that fits kept at offset 0.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/core/BuiltinCodes.h"
#include "tests/app/courseeditor/EditorScene.h"
#include "tests/app/harness/HarnessFrame.h"

namespace {

using namespace editortest;
using nlohmann::json;

constexpr uint32_t kGrey = 0x808080;
constexpr double kDrawBegin = 72;

uint32_t Merge(double a, double b, double t) {
    return uint32_t(Number(Builtin("merge_colour", {Num(a), Num(b), Num(t)})));
}
void PointerAt(double x, double y) { Harness_Act(json::array({{{"pointer", {x, y}}}, {{"steps", 1}}}).dump()); }
void ClickAt(double x, double y) {
    Harness_Act(
        json::array({{{"user_event", {{"object", "ob_course_editor"}, {"event", 11}, {"mouse_x", x}, {"mouse_y", y}}}}})
            .dump());
}
HarnessFrame Shot(const char* name) {
    HarnessFrame frame = Harness_Frame();
    std::cout << "frame written to " << frame.SavePNG(name) << "\n";
    return frame;
}
bool Reddish(uint32_t c) { return (c & 0xFF) > 0xC0 && ((c >> 8) & 0xFF) < 0x60 && ((c >> 16) & 0xFF) < 0x60; }

// The least green of the pixels of the editor's surface in the room square
// (x, y, side) that differ from `primary`; -1 when one of them is not a
// pure red tint.
int DarkestRed(const ZVRValue& editor, double x, double y, double side) {
    const ZVRValue surface = Field(editor, "surface");
    const double ox = FieldNumber(editor, "x"), oy = FieldNumber(editor, "y");
    const uint32_t primary = uint32_t(Number(Global("primary")));
    int least = 255;
    for (int sy = int(y - oy); sy < int(y - oy + side); ++sy)
        for (int sx = int(x - ox); sx < int(x - ox + side); ++sx) {
            const uint32_t c = uint32_t(Number(Builtin("surface_getpixel", {surface, Num(sx), Num(sy)})));
            if (c == primary) continue;
            if ((c & 0xFF) != 0xFF || ((c >> 8) & 0xFF) != ((c >> 16) & 0xFF)) return -1;
            least = std::min(least, int((c >> 8) & 0xFF));
        }
    return least;
}

struct Geometry {
    double x = 0, y = 0, w = 0, h = 0, iw = 0, ih = 0, e = 0;
};
Geometry GeometryOf(const ZVRValue& editor) {
    return {FieldNumber(editor, "x"),          FieldNumber(editor, "y"),          FieldNumber(editor, "w"),
            FieldNumber(editor, "h"),          FieldNumber(editor, "item_width"), FieldNumber(editor, "item_height"),
            Number(Global("event_height_max"))};
}
double Top(const ZVRValue& editor, int i) {
    double top = FieldNumber(editor, "y") + FieldNumber(editor, "draw_y_offset");
    for (int j = 0; j < i; ++j)
        top += FieldNumber(editor, "item_height") + Number(Element(Field(editor, "dropdown"), j));
    return top;
}

ZVRValue TwoTasks(const char* name, double due) {
    ZVRValue r = Row(name, due);
    SetElement(r, 10, ListText({Text("Read"), Text("Write")}));
    SetElement(r, 5, ListText({Bool(false), Bool(false)}));
    return r;
}

TEST(EditorDrawing, TheCourseRoomShowsHeadersGripsAndDeleteItem) {
    HarnessFrame f, checklist;
    int dimRemove = -1, litRemove = -1;
    Geometry g;
    double top0 = 0, top1 = 0, top2 = 0, bottom0 = 0, accent = 0, primary = 0, alpha = 0;
    double sw = 0;
    std::vector<double> add, remove0;
    uint32_t tasksColour = 0, collapsed = 0, hovered = 0;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        EnterCourseRoom(frames, Rows({TwoTasks("Essay", 46010), Row("Quiz"), Row("Exam")}));
        frames(2);
        const ZVRValue editor = First(kCourseEditor);
        g = GeometryOf(editor);
        ClickAt(g.x + g.iw - g.ih / 2, Top(editor, 0) + g.ih / 2);  // row 0 open and selected
        frames(3);
        top0 = Top(editor, 0), top1 = Top(editor, 1), top2 = Top(editor, 2);
        bottom0 = top1;
        PointerAt(g.x + g.iw * 0.75, top2 + g.ih / 2);  // row 2 hovered
        frames(2);
        f = Shot("course_editor");
        accent = Number(Global("accent")), primary = Number(Global("primary"));
        alpha = Number(Global("alpha_highlight"));
        collapsed = Merge(primary, accent, alpha);
        hovered = Merge(collapsed, accent, alpha);
        Builtin("draw_set_font", {Global("font_main")});
        sw = Number(Builtin("string_width", {Text("Delete item")}));
        // The checklist of row 0, the pointer on its top add icon.
        const ZVRValue list = Widget(editor, "tasks_id", 0);
        const ZVRValue field0 = Element(Field(list, "ds_list_ids"), 0);
        const double ax = FieldNumber(list, "x") + g.e + 5 + FieldNumber(field0, "w") + 5, ay = FieldNumber(list, "y");
        add = {ax, ay};
        remove0 = {FieldNumber(list, "x"), FieldNumber(field0, "y")};
        tasksColour = uint32_t(FieldNumber(list, "color"));
        PointerAt(ax + g.e / 2, ay + g.e / 2);
        frames(2);
        checklist = Shot("task_checklist");
        dimRemove = DarkestRed(editor, remove0[0], remove0[1], g.e);
        PointerAt(remove0[0] + g.e / 2, remove0[1] + g.e / 2);
        frames(2);
        litRemove = DarkestRed(editor, remove0[0], remove0[1], g.e);
    });
    const double px = g.x + g.iw * 0.75;
    EXPECT_EQ(f.At(px, top0 + 3), uint32_t(accent)) << "selected and open";
    EXPECT_EQ(f.At(px, top1 + 3), collapsed) << "collapsed";
    EXPECT_EQ(f.At(px, top2 + 3), hovered) << "collapsed and hovered";
    // The grip's two lines at the header's centre.
    for (double lift : {3.0, 5.0}) {
        const double gy = std::floor(top1 + g.ih - lift);
        EXPECT_EQ(f.At(g.x + g.iw / 2, gy), kGrey) << lift;
    }
    // "Delete item" in red, its ink ending 5 px inside the item width.
    std::optional<HarnessBox> box;
    for (int y = int(bottom0 - g.e); y <= int(bottom0 - 2); ++y)
        for (int x = int(g.x + g.iw - sw - 10); x <= int(g.x + g.iw); ++x)
            if (Reddish(f.At(x, y).value_or(0))) {
                if (!box) box = HarnessBox{x, y, x, y};
                box->x1 = std::min(box->x1, x), box->x2 = std::max(box->x2, x);
            }
    ASSERT_TRUE(box.has_value()) << "red ink";
    EXPECT_LE(box->x2, g.x + g.iw - 5);
    EXPECT_GE(box->x2, g.x + g.iw - 5 - 3);
    EXPECT_LE(box->x1, g.x + g.iw - sw);
    // Nothing of the list outside the box: the header colours stop at its edges.
    EXPECT_NE(f.At(g.x - 2, top0 + 3), uint32_t(accent));
    EXPECT_NE(f.At(g.x + g.w + 2, top0 + 3), uint32_t(accent));
    EXPECT_NE(f.At(g.x - 2, top1 + 3), collapsed);
    EXPECT_NE(f.At(px, g.y + g.h + 2), collapsed);
    // The checklist's icons: the hovered add icon at full strength, the
    // remove icons red at half.
    const auto addBox = checklist.BoundingBox({int(add[0]), int(add[1]), int(add[0] + g.e - 1), int(add[1] + g.e - 1)},
                                              uint32_t(primary));
    ASSERT_TRUE(addBox.has_value());
    bool addLit = false;
    for (int y = addBox->y1; y <= addBox->y2; ++y)
        for (int x = addBox->x1; x <= addBox->x2; ++x) addLit = addLit || checklist.At(x, y) == tasksColour;
    EXPECT_TRUE(addLit) << "the add icon in the list's colour at alpha 1";
    // The remove icon in the editor's surface: pure red, at half strength
    // until the pointer is on it (the screen shows the surface blended
    // once more, so the surface is read).
    EXPECT_GT(dimRemove, 0) << "red and drawn";
    EXPECT_GE(litRemove, 0);
    EXPECT_NEAR(255 - dimRemove, (255 - litRemove) / 2.0, 3) << "half the strength of the lit icon";
}

TEST(EditorDrawing, TheDueDateIconShowsForAnyDateButNone) {
    struct Case {
        const char* name;
        double due;
        bool icon;
    } const cases[] = {{"no date", -1, false}, {"a past date", 40000, true}, {"a future date", 47000, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool drawn = false;
        Harness_Run(kFonts, [&](const HarnessFrames& frames) {
            EnterCourseRoom(frames, Rows({Row("A", c.due)}));
            frames(3);
            const ZVRValue editor = First(kCourseEditor);
            const Geometry g = GeometryOf(editor);
            const double t = Top(editor, 0);
            PointerAt(g.x - 50, g.y - 50);
            frames(2);
            const HarnessFrame f = Harness_Frame();
            const uint32_t header =
                Merge(Number(Global("primary")), Number(Global("accent")), Number(Global("alpha_highlight")));
            const int left = int(g.x + g.iw - 2 * g.ih);
            drawn = f.BoundingBox({left, int(t + 2), int(left + g.e - 1), int(t + 2 + g.e - 1)}, header).has_value();
        });
        EXPECT_EQ(drawn, c.icon);
    }
}

TEST(EditorDrawing, TheScrollOffsetIsCorrectedAfterTheFrameThatShowedIt) {
    struct Case {
        const char* name;
        int rows;
    } const cases[] = {{"past the end of a long list", 40}, {"a list that fits", 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double corrected = 1, expected = 0, total = 0;
        bool again = false;
        Harness_Run(kFonts, [&](const HarnessFrames& frames) {
            std::vector<ZVRValue> rows;
            for (int i = 0; i < c.rows; ++i) rows.push_back(Row("R" + std::to_string(i)));
            OpenCourse(frames, Rows(rows));
            const ZVRValue e = Make(kCourseEditor);
            Put(e, "h", Num(300));
            Put(e, "draw_y_offset", Num(-100000));
            // Draw Begin once, as a frame runs it.
            Call(g_Func_event_perform, {Num(kEventDraw), Num(kDrawBegin)}, InstanceOf(e));
            corrected = FieldNumber(e, "draw_y_offset");
            total = FieldNumber(e, "surface_total_h");
            again = Truthy(Field(e, "update"));
            expected = std::min(0.0, 300 - total);
        });
        EXPECT_GT(total, 0);
        EXPECT_EQ(corrected, expected);
        EXPECT_TRUE(again) << "painted again with the corrected offset";
    }
}

// The ghost follows the pointer but stays between a tenth of a header above
// the view and one header above its bottom: read against the same frame
// without a drag.
TEST(EditorDrawing, TheDragGhostStaysInsideTheView) {
    struct Case {
        const char* name;
        double pointer;  // room y, far outside the view
        bool atTop;
    } const cases[] = {{"pointer far above", -400, true}, {"pointer far below", 2000, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HarnessFrame still, dragged;
        Geometry g;
        Harness_Run(kFonts, [&](const HarnessFrames& frames) {
            std::vector<ZVRValue> rows;
            for (int i = 0; i < 30; ++i) rows.push_back(Row("R" + std::to_string(i)));
            EnterCourseRoom(frames, Rows(rows));
            frames(2);
            const ZVRValue editor = First(kCourseEditor);
            g = GeometryOf(editor);
            Put(editor, "selected", Num(12));
            PointerAt(g.x + g.iw * 0.75, c.pointer);
            frames(1);
            still = Harness_Frame();
            Put(editor, "dragging", Bool(true));
            Put(editor, "y_offset", Num(0));
            frames(1);
            dragged = Harness_Frame();
        });
        const double px = g.x + g.iw * 0.75;
        const double top = g.y + g.ih * 0.5, bottom = g.y + g.h - g.ih * 0.5;
        EXPECT_EQ(still.At(px, top) != dragged.At(px, top), c.atTop);
        EXPECT_EQ(still.At(px, bottom) != dragged.At(px, bottom), !c.atTop);
        // Never past the view's top or bottom edge.
        EXPECT_EQ(still.At(px, g.y - 3), dragged.At(px, g.y - 3));
        EXPECT_EQ(still.At(px, g.y + g.h + 3), dragged.At(px, g.y + g.h + 3));
    }
}

// An empty course shows only its hint, centred and wrapped to the view.
TEST(EditorDrawing, AnEmptyCourseShowsTheCentredWrappedHint) {
    HarnessFrame f;
    Geometry g;
    double primary = 0, line = 0, totalBefore = 0, totalAfter = 1;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        EnterCourseRoom(frames, Rows({}));
        frames(2);
        const ZVRValue editor = First(kCourseEditor);
        Put(editor, "surface_total_h", Num(123));
        totalBefore = 123;
        Put(editor, "update", Bool(true));
        frames(2);
        g = GeometryOf(editor);
        f = Shot("course_editor_empty");
        primary = Number(Global("primary"));
        line = Number(Global("event_height_max"));
        totalAfter = FieldNumber(editor, "surface_total_h");
    });
    const auto ink =
        f.BoundingBox({int(g.x + 2), int(g.y + 2), int(g.x + g.w - 3), int(g.y + g.h - 3)}, uint32_t(primary));
    ASSERT_TRUE(ink.has_value());
    EXPECT_NEAR((ink->x1 + ink->x2) / 2.0, g.x + g.w / 2, 4) << "centred across";
    EXPECT_NEAR((ink->y1 + ink->y2) / 2.0, g.y + g.h / 2, 4) << "centred down";
    EXPECT_GT(ink->y2 - ink->y1, 2 * line) << "wrapped over several lines";
    EXPECT_LE(ink->x2 - ink->x1, g.w - 10);
    EXPECT_EQ(totalAfter, totalBefore) << "the content height is left as it was";
}

// The header colours of the rows not covered by the picture above: a
// selected collapsed row, an open row that is not selected.
TEST(EditorDrawing, HeaderColoursBySelectionAndState) {
    HarnessFrame f;
    std::vector<double> tops;
    std::vector<uint32_t> expected;
    double px = 0;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        EnterCourseRoom(frames, Rows({Row("A"), Row("B"), Row("C")}));
        frames(2);
        const ZVRValue editor = First(kCourseEditor);
        const Geometry g = GeometryOf(editor);
        PointerAt(g.x - 50, g.y - 50);
        Put(editor, "selected", Num(0));
        ClickAt(g.x + g.iw - g.ih / 2, Top(editor, 1) + g.ih / 2);  // opens row 1 and selects it
        Put(editor, "selected", Num(0));
        frames(2);
        for (int i = 0; i < 3; ++i) tops.push_back(Top(editor, i));
        const double accent = Number(Global("accent")), primary = Number(Global("primary"));
        expected = {Merge(accent, 0xFFFFFF, 0.5), Merge(accent, 0xFFFFFF, 0.25),
                    Merge(primary, accent, Number(Global("alpha_highlight")))};
        px = g.x + g.iw * 0.75;
        f = Harness_Frame();
    });
    for (int i = 0; i < 3; ++i) EXPECT_EQ(f.At(px, tops[size_t(i)] + 3), expected[size_t(i)]) << "row " << i;
}

// The hint names the user's word for a course in lower case, at both places.
TEST(EditorDrawing, TheEmptyHintUsesTheCourseWordInLowerCase) {
    std::vector<std::string> calls;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        EnterCourseRoom(frames, Rows({}));
        SetGlobal("terminology_course", Text("Unit"));
        frames(1);
        Put(First(kCourseEditor), "update", Bool(true));
        apptest::BuiltinSpy ext("draw_text_ext", true);
        frames(1);
        calls = ext.Calls();
    });
    const std::string hint =
        "Get started by adding events to your unit manually below or use the Generate/Import tabs in the top right "
        "to auto generate your unit,";
    int found = 0;
    for (const std::string& c : calls) found += c.find(hint) != std::string::npos;
    EXPECT_EQ(found, 1);
}

}  // namespace

// What the type editor's and the preview's drawing tests share inside a
// harness run: the course room on the Generate page, its editor and
// preview, real pointer input (moves, clicks, the wheel), frames read back
// and written as PNG, and the type records written as a generator file
// would fill them.
#pragma once

#include <algorithm>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/app/courseeditor/EditorScene.h"
#include "tests/app/harness/HarnessFrame.h"

namespace typeeditortest {

using namespace editortest;
using nlohmann::json;

constexpr int kPreview = 2, kGenerator = 3, kSmartText = 60, kInfo = 44;
constexpr double kRed = 255, kWhite = 16777215;

inline ZVRValue Tabs() { return First(kViewPicker); }
inline double TextWidth(const std::string& text) { return Number(Builtin("string_width", {Text(text)})); }

// The course room entered on the Generate page; its type editor.
inline ZVRValue GeneratePage(const HarnessFrames& frames) {
    EnterCourseRoom(frames, Rows({}));
    const ZVRValue tabs = Tabs();
    Put(tabs, "selection_was", Field(tabs, "selection"));
    Put(tabs, "selection", Num(1));
    UserEvent(tabs, 1);
    frames(2);
    return Field(tabs, "assignment_generator_id");
}
inline ZVRValue PreviewOf() { return Field(Tabs(), "assignment_preview_id"); }

// One type record.
struct TypeRow {
    std::string name, description;
    std::vector<std::string> tasks{""};
    double minutes = 30, weight = 1;
};
inline ZVRValue Record(const TypeRow& t) {
    std::vector<ZVRValue> tasks;
    for (const std::string& task : t.tasks) tasks.push_back(Text(task));
    return Array({Text(t.name), Text(t.description), ListText(tasks), Num(t.minutes), Num(t.weight)});
}
// The records loaded as the generator file's reader loads them: rows,
// type count, rebuild, redraw.
inline void LoadTypes(const ZVRValue& editor, const std::vector<TypeRow>& types, int tiers = -1) {
    ZVRValue rows = Array({});
    for (size_t i = 0; i < types.size(); ++i) SetElement(rows, int(i), Record(types[i]));
    Put(editor, "list_data", rows);
    Put(editor, "tiers", Num(tiers < 0 ? double(types.size()) : tiers));
    UserEvent(editor, 1);
    Put(editor, "update", Bool(true));
    const ZVRValue preview = First(kPreview);
    if (InstanceOf(preview)) {
        Put(preview, "tiers", Field(editor, "tiers"));
        UserEvent(preview, 0);
    }
}

inline ZVRValue Widget(const ZVRValue& editor, int type, int field) {
    return Element(Element(Field(editor, "list"), type), field);
}
inline ZVRValue Stored(const ZVRValue& editor, int type, int field) {
    return Element(Element(Field(editor, "list_data"), type), field);
}

// The room rectangle of the panel's "Delete type" of type i, read from the
// widgets it stands under: its row ends 10 px below the weight counter.
struct Rect {
    double x1, y1, x2, y2;
    double cx() const { return (x1 + x2) / 2; }
    double cy() const { return (y1 + y2) / 2; }
};
inline Rect DeleteArea(const ZVRValue& editor, int type) {
    const ZVRValue weight = Widget(editor, type, 4);
    const double bottom = FieldNumber(weight, "y") + FieldNumber(weight, "h") + 10;
    const double right = FieldNumber(editor, "x") + FieldNumber(editor, "item_width");
    return {right - TextWidth("Delete type") - 10, bottom - kLine, right, bottom};
}
// The add button's room rectangle: the last kAddLines lines of the content.
constexpr double kAddLines = 3;
inline Rect AddButton(const ZVRValue& editor) {
    const double x = FieldNumber(editor, "x"), top = FieldNumber(editor, "y") + FieldNumber(editor, "draw_y_offset");
    const double end = top + FieldNumber(editor, "surface_total_h");
    return {x, end - kAddLines * kLine, x + FieldNumber(editor, "w"), end};
}

// Real input: a move, a click (press one step, release the next), the wheel.
inline void PointerAt(double x, double y) { Harness_Act(json::array({{{"pointer", {x, y}}}, {{"steps", 1}}}).dump()); }
inline void ClickAt(double x, double y) {
    Harness_Act(
        json::array(
            {{{"pointer", {x, y}}}, {{"button_down", "left"}}, {{"steps", 1}}, {{"button_up", "left"}}, {{"steps", 1}}})
            .dump());
}
inline void Wheel(const char* way, int times) {
    json actions = json::array();
    for (int i = 0; i < times; ++i) {
        actions.push_back({{"wheel", way}});
        actions.push_back({{"steps", 1}});
    }
    Harness_Act(actions.dump());
}

inline HarnessFrame Shot(const char* name) {
    HarnessFrame frame = Harness_Frame();
    std::cout << "frame written to " << frame.SavePNG(name) << "\n";
    return frame;
}
inline uint32_t Merge(double a, double b, double t) {
    return uint32_t(Number(Builtin("merge_colour", {Num(a), Num(b), Num(t)})));
}

// Colours within `tolerance` on every channel.
inline bool Near(uint32_t a, uint32_t b, int tolerance = 3) {
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance) return false;
    return true;
}
inline bool Reddish(uint32_t c) { return (c & 0xFF) > 0xC0 && ((c >> 8) & 0xFF) < 0x80 && ((c >> 16) & 0xFF) < 0x80; }

}  // namespace typeeditortest

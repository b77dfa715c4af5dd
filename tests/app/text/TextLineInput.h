// What the single-line text field's tests share: making a field inside a
// harness run, reading and setting its variables, and playing keys and the
// pointer through the harness's input actions (so the runtime's own key and
// mouse events reach the field). The smart-text stand-in keeps the caret out
// of chips' placeholders while the application has no `sc_skip_smart_text`
// of its own; the field uses the application's once it exists.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "app/core/Calls.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "app/text/TextLine.h"
#include "tests/app/core/scripts/ScriptCalls.h"
#include "tests/app/harness/Harness.h"

namespace textline {

using json = nlohmann::json;
using namespace tovarin::rt;
using apptest::Builtin;

constexpr int kTextLine = 64, kContextMenu = 14, kSmartText = 60, kCourseEditor = 16, kViewPicker = 71;
constexpr int kQuestionWindow = 72, kStatementWindow = 73;
constexpr int kBackspace = 8, kShift = 16, kLeft = 37, kRight = 39, kDelete = 46;
constexpr int kA = 65, kC = 67, kV = 86, kX = 88, kCommand = 92, kRightCommand = 91, kControl = 17;

inline ZVRValue Make(int object, double x, double y, const char* layer = "la_12") {
    return Call(g_Func_instance_create_layer, {Num(x), Num(y), Text(layer), Num(object)});
}

// A field at (x, y) holding `text`; focused when `active`.
inline ZVRValue Field(double x, double y, const std::string& text = "", bool active = false) {
    const ZVRValue field = Make(kTextLine, x, y);
    SetInstanceVariable(field, "text_actual", Text(text));
    SetInstanceVariable(field, "active", ZVRValue::Bool(active));
    return field;
}

inline ZVRValue Get(const ZVRValue& i, const char* name) { return InstanceVariable(i, name); }
inline double Real(const ZVRValue& i, const char* name) { return Number(InstanceVariable(i, name)); }
inline std::string Str(const ZVRValue& i, const char* name) { return TextOf(InstanceVariable(i, name)); }
inline bool Flag(const ZVRValue& i, const char* name) { return Truthy(InstanceVariable(i, name)); }
inline void Put(const ZVRValue& i, const char* name, const ZVRValue& v) { SetInstanceVariable(i, name, v); }
inline void Put(const ZVRValue& i, const char* name, double v) { SetInstanceVariable(i, name, Num(v)); }
inline void Put(const ZVRValue& i, const char* name, const char* v) { SetInstanceVariable(i, name, Text(v)); }
inline void PutFlag(const ZVRValue& i, const char* name, bool v) { SetInstanceVariable(i, name, ZVRValue::Bool(v)); }

// An instance of `object` with a surface of its own cleared to `colour`,
// as a host that fields draw into.
inline ZVRValue Host(int object, double x, double y, double w, double h, double colour = 16777215,
                     const char* layer = "la_12") {
    const ZVRValue host = Make(object, x, y, layer);
    SetInstanceVariable(host, "w", Num(w));
    SetInstanceVariable(host, "h", Num(h));
    const ZVRValue surface = Call(g_Func_surface_create, {Num(w), Num(h)});
    Call(g_Func_surface_set_target, {surface});
    Call(g_Func_draw_clear, {Num(colour)});
    Call(g_Func_surface_reset_target, {});
    SetInstanceVariable(host, "surface", surface);
    return host;
}

// Both caret positions.
inline void Caret(const ZVRValue& field, double anchor, double caret) {
    Put(field, "cursor_position_1", anchor);
    Put(field, "cursor_position_2", caret);
}
inline std::pair<double, double> Positions(const ZVRValue& field) {
    return {Real(field, "cursor_position_1"), Real(field, "cursor_position_2")};
}

inline void Act(const json& actions) { Harness_Act(actions.dump()); }
inline void Steps(int n) { Act(json::array({{{"steps", n}}})); }

// Key actions: down (typing `ch` when given) and a step, up and a step.
inline json Down(int key, const std::string& ch = "") {
    json a = json::array();
    if (ch.empty())
        a.push_back({{"key_down", key}});
    else
        a.push_back({{"key_down", {{"key", key}, {"char", ch}}}});
    a.push_back({{"steps", 1}});
    return a;
}
inline json Up(int key) { return json::array({{{"key_up", key}}, {{"steps", 1}}}); }
inline json Join(std::initializer_list<json> parts) {
    json all = json::array();
    for (const json& p : parts)
        for (const json& a : p) all.push_back(a);
    return all;
}
inline json Tap(int key, const std::string& ch = "") { return Join({Down(key, ch), Up(key)}); }
// Command held while `key` is tapped.
inline json Shortcut(int key) { return Join({Down(kCommand), Tap(key), Up(kCommand)}); }

// The key of a character as the platform reports it: letters by their capital.
inline int KeyOf(char c) {
    if (c >= 'a' && c <= 'z') return c - 'a' + 'A';
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ') return c;
    return 189;  // a key with no meaning to the field (minus and other signs)
}
inline json Type(const std::string& text) {
    json all = json::array();
    for (char c : text) all = Join({all, Tap(KeyOf(c), std::string(1, c))});
    return all;
}

inline void Pointer(double x, double y) { Act(json::array({{{"pointer", {x, y}}}})); }
// A press and release of a button at (x, y), each with its step.
inline void Click(double x, double y, const char* button = "left") {
    Act(json::array(
        {{{"pointer", {x, y}}}, {{"button_down", button}}, {{"steps", 1}}, {{"button_up", button}}, {{"steps", 1}}}));
}

// An open context menu whose one panel (a row without an action) covers
// the room, so that a press anywhere lies on it and leaves it open: a press
// outside every panel would close the menu before the fields see the press.
inline ZVRValue CoveringMenu() {
    const ZVRValue menu = Make(kContextMenu, 0, 0, "la_10");
    SetInstanceVariable(menu, "context_menu", Array({Array({Text(""), Text("-")})}));
    SetInstanceVariable(menu, "context_menu_right", Array({Array({Text(""), Text("")})}));
    SetInstanceVariable(menu, "context_menu_path_sizes", Array({Array({Num(0), Num(0), Num(4000), Num(4000)})}));
    SetInstanceVariable(menu, "visible", ZVRValue::Bool(false));
    return menu;
}

// The width of a text in the application's main font, the fields' own.
inline double Width(const std::string& text) {
    Call(g_Func_draw_set_font, {Global("font_main")});
    return Number(Call(g_Func_string_width, {Text(text)}));
}

// A chip whose placeholder is `title` (a parent of -4 unless given).
inline ZVRValue Chip(const std::string& title, const ZVRValue& parent = Num(-4)) {
    const ZVRValue chip = Make(kSmartText, 0, 0, "la_10");
    Put(chip, "title", Text(title));
    Put(chip, "parent", parent);
    Put(chip, "dropdown", ZVRValue::Bool(false));
    return chip;
}
// The placeholder of chip n.
inline std::string Placeholder(int n) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%03d", n);
    return std::string(" SmCoDe[") + digits + "] ";
}

// ---- tables of key cases ----------------------------------------------------------------

using Prepare = std::function<void(const ZVRValue&)>;

struct KeyCase {
    const char* name;
    std::string text;
    double anchor, caret;
    json actions;
    std::string want;
    double wantAnchor, wantCaret;
    bool wantChange;
    Prepare setup = nullptr;
    const char* clipboard = nullptr;  // expected afterwards, when given
};

struct Outcome {
    std::string text, clipboard;
    double anchor = -1, caret = -1;
    bool change = false;
    std::string typed = "?";  // what `keyboard_string` holds afterwards
};

// What a table's cases are run on: a fresh focused field at (100, 100)
// holding the case's text, and the variable that holds its text afterwards.
struct FieldKind {
    std::function<ZVRValue(const std::string& text)> make;
    const char* textVariable;
};

inline FieldKind SingleLine() {
    return {[](const std::string& text) { return Field(100, 100, text, true); }, "text_actual"};
}

// A fresh field for each case, drawn once first.
inline Outcome RunCase(const KeyCase& c, const FieldKind& kind) {
    const ZVRValue field = kind.make(c.text);
    Caret(field, c.anchor, c.caret);
    if (c.setup) c.setup(field);
    Steps(1);
    Act(c.actions);
    Outcome o{Str(field, kind.textVariable),
              TextOf(Call(g_Func_clipboard_get_text, {})),
              Real(field, "cursor_position_1"),
              Real(field, "cursor_position_2"),
              Flag(field, "change"),
              TextOf(BuiltinVariable("keyboard_string"))};
    Call(g_Func_instance_destroy, {field});
    return o;
}

inline void RunTable(const std::vector<KeyCase>& cases, const char* fixture = R"({"clipboard": ""})",
                     const FieldKind& kind = SingleLine()) {
    std::vector<Outcome> outcomes;
    Harness_Run(fixture, [&](const HarnessFrames&) {
        for (const KeyCase& c : cases) outcomes.push_back(RunCase(c, kind));
    });
    ASSERT_EQ(outcomes.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        const KeyCase& c = cases[i];
        const Outcome& o = outcomes[i];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(o.text, c.want);
        EXPECT_EQ(o.anchor, c.wantAnchor);
        EXPECT_EQ(o.caret, c.wantCaret);
        EXPECT_EQ(o.change, c.wantChange);
        EXPECT_EQ(o.typed, "");
        if (c.clipboard) {
            EXPECT_EQ(o.clipboard, c.clipboard);
        }
    }
}

inline Prepare Sets(std::vector<std::pair<const char*, ZVRValue>> values) {
    return [values](const ZVRValue& field) {
        for (const auto& [name, value] : values) Put(field, name, value);
    };
}
inline Prepare Clipboard(const std::string& text) {
    return [text](const ZVRValue&) { Call(g_Func_clipboard_set_text, {Text(text)}); };
}

}  // namespace textline

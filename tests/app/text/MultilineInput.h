// What the multi-line text field's tests share, beside the single-line
// field's helpers: making a field inside a harness run, its display lines,
// the line height, and a runner for tables of key cases that each start
// from a fresh focused field drawn once.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/app/text/TextLineInput.h"

namespace multiline {

using namespace textline;

constexpr int kTextMultiline = 66;
constexpr int kReturn = 13, kUp = 38, kDown = 40;

// A field at (x, y), `w` wide, holding `text`; focused when `active`.
inline ZVRValue Multi(double x, double y, const std::string& text = "", bool active = false, double w = 200) {
    const ZVRValue field = Make(kTextMultiline, x, y);
    Put(field, "text", Text(text));
    Put(field, "w", w);
    PutFlag(field, "active", active);
    return field;
}

// The height of one line: "M" in the application's main font.
inline double LineHeight() {
    Call(g_Func_draw_set_font, {Global("font_main")});
    return Number(Call(g_Func_string_height, {Text("M")}));
}

// The field's display lines as (text, start).
inline std::vector<std::pair<std::string, double>> Lines(const ZVRValue& field) {
    std::vector<std::pair<std::string, double>> out;
    const ZVRValue lines = Get(field, "line");
    for (int i = 0; i < Length(lines); ++i) {
        const ZVRValue row = Element(lines, i);
        out.emplace_back(TextOf(Element(row, 0)), Number(Element(row, 1)));
    }
    return out;
}

struct KeysCase {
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

// A fresh focused field at (100, 100), 200 wide, for each case, drawn once
// first so that its lines exist.
inline Outcome RunKeysCase(const KeysCase& c) {
    const ZVRValue field = Multi(100, 100, c.text, true);
    Caret(field, c.anchor, c.caret);
    if (c.setup) c.setup(field);
    Steps(1);
    Act(c.actions);
    Outcome o{Str(field, "text"),
              TextOf(Call(g_Func_clipboard_get_text, {})),
              Real(field, "cursor_position_1"),
              Real(field, "cursor_position_2"),
              Flag(field, "change"),
              TextOf(BuiltinVariable("keyboard_string"))};
    Call(g_Func_instance_destroy, {field});
    return o;
}

inline void RunKeys(const std::vector<KeysCase>& cases, const char* fixture = R"({"clipboard": ""})") {
    std::vector<Outcome> outcomes;
    Harness_Run(fixture, [&](const HarnessFrames&) {
        for (const KeysCase& c : cases) outcomes.push_back(RunKeysCase(c));
    });
    ASSERT_EQ(outcomes.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        const KeysCase& c = cases[i];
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

}  // namespace multiline

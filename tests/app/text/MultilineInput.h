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

using KeysCase = KeyCase;

// A fresh focused field at (100, 100), 200 wide, for each case, drawn once
// first so that its lines exist.
inline void RunKeys(const std::vector<KeysCase>& cases, const char* fixture = R"({"clipboard": ""})") {
    RunTable(cases, fixture, {[](const std::string& text) { return Multi(100, 100, text, true); }, "text"});
}

}  // namespace multiline

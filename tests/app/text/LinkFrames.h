// What the link drawing tests share: a test-only object that draws, as a
// widget with a surface of its own does, into a white surface at (40, 60) of
// the room (so the drawing's mouse tests must add the surface's place), the
// frame's pixels sorted by the ink they carry, and the input the tests play.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "app/core/Calls.h"
#include "tests/app/core/scripts/ScriptCalls.h"
#include "tests/app/harness/Harness.h"

namespace linkframes {

using namespace tovarin::rt;
using apptest::Builtin;

constexpr uint32_t kWhite = 0xFFFFFF, kBlack = 0, kBlue = 0xFF0000, kRed = 0x0000FF;
constexpr double kX = 20, kY = 20;  // where the text is drawn in the recorder's surface
constexpr double kSurfaceX = 40, kSurfaceY = 60;
constexpr double kRoomX = kSurfaceX + kX, kRoomY = kSurfaceY + kY;

inline int Channel(uint32_t colour, int shift) { return int((colour >> shift) & 0xFF); }
// Ink of one colour over the white surface: the colour blended with white.
// The faintest edge pixels (every channel above 230) tell no colour.
inline bool Faint(uint32_t c) { return Channel(c, 0) > 230 && Channel(c, 8) > 230 && Channel(c, 16) > 230; }
inline bool BlueInk(uint32_t c) {
    return !Faint(c) && Channel(c, 16) >= 250 && std::abs(Channel(c, 0) - Channel(c, 8)) <= 2;
}
inline bool RedInk(uint32_t c) {
    return !Faint(c) && Channel(c, 0) >= 250 && std::abs(Channel(c, 8) - Channel(c, 16)) <= 2;
}
inline bool GreyInk(uint32_t c) {
    return !Faint(c) && std::abs(Channel(c, 0) - Channel(c, 8)) <= 2 && std::abs(Channel(c, 8) - Channel(c, 16)) <= 2;
}

// The pixels of a room box by the ink they carry.
struct Ink {
    int blue = 0, grey = 0, red = 0, other = 0;
    uint32_t darkest = kWhite;  // the pixel with the least sum of channels
};
inline Ink InkIn(const HarnessFrame& f, double x1, double y1, double x2, double y2) {
    Ink ink;
    int least = 3 * 255;
    for (int y = int(std::ceil(y1)); y <= int(std::floor(y2)); ++y)
        for (int x = int(std::ceil(x1)); x <= int(std::floor(x2)); ++x) {
            const uint32_t c = f.At(x, y).value_or(kWhite);
            const int sum = Channel(c, 0) + Channel(c, 8) + Channel(c, 16);
            if (sum < least) least = sum, ink.darkest = c;
            if (Faint(c)) continue;
            if (BlueInk(c))
                ++ink.blue;
            else if (RedInk(c))
                ++ink.red;
            else if (GreyInk(c))
                ++ink.grey;
            else
                ++ink.other;
        }
    return ink;
}

// The row `y` falls in when every pixel from x1 to x2 on it satisfies `ink`
// (a one-pixel line lies on the row of its y), else -1.
inline int InkRow(const HarnessFrame& f, double x1, double x2, double y, const std::function<bool(uint32_t)>& ink) {
    for (int row : {int(std::floor(y))}) {
        bool all = true;
        for (int x = int(std::ceil(x1)) + 1; x < int(std::floor(x2)) - 1 && all; ++x)
            all = ink(f.At(x, row).value_or(kWhite));
        if (all) return row;
    }
    return -1;
}
inline int BlueRow(const HarnessFrame& f, double x1, double x2, double y) { return InkRow(f, x1, x2, y, BlueInk); }

inline double W(const std::string& text) { return Number(Builtin("string_width", {Text(text)})); }
inline double LineHeight() { return Number(Global("event_height_max")); }

// The test-only object whose Draw event runs the test's drawing.
inline void Recorder() {
    const double object = Number(Builtin("asset_get_index", {Text("ob_harness_recorder")}));
    Builtin("instance_create_layer", {Num(0), Num(0), Text("la_12"), Num(object)});
}

// Runs `draw` with the recorder's surface as the target, cleared to white,
// in the main font and black; then draws the surface at (40, 60).
inline void DrawIntoSurface(CInstance* self, const std::function<void(const ZVRValue& me)>& draw) {
    const ZVRValue me = BuiltinVariable("id", self);
    ZVRValue surface = InstanceVariable(me, "surface");
    if (!Truthy(Builtin("surface_exists", {surface}))) {
        surface = Builtin("surface_create", {Num(700), Num(200)});
        SetInstanceVariable(me, "surface", surface);
    }
    Builtin("surface_set_target", {surface});
    Builtin("draw_clear", {Num(kWhite)});
    Builtin("draw_set_font", {Global("font_main")});
    Builtin("draw_set_colour", {Num(kBlack)});
    draw(me);
    Builtin("surface_reset_target");
    Builtin("draw_surface", {surface, Num(kSurfaceX), Num(kSurfaceY)});
}

inline void Act(const nlohmann::json& actions) { Harness_Act(actions.dump()); }
inline void PointerAt(double x, double y) { Act({{{"pointer", {int(x), int(y)}}}, {{"steps", 1}}}); }
inline void LeftClick() {
    Act({{{"button_down", "left"}}, {{"steps", 1}}});
    Act({{{"button_up", "left"}}, {{"steps", 1}}});
}

inline HarnessFrame Shot(const char* name) {
    HarnessFrame frame = Harness_Frame();
    std::cout << "frame written to " << frame.SavePNG(name) << "\n";
    return frame;
}

}  // namespace linkframes

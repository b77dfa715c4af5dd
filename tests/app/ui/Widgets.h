// What the widget tests share inside a harness run: making an instance with
// its fields, reading fields and surface pixels, moving the pointer, taking
// the frame (written as PNG to look at) and comparing colours.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>

#include "app/core/Calls.h"
#include "tests/app/core/scripts/ScriptCalls.h"
#include "tests/app/harness/Harness.h"

namespace widgettest {

using tovarin::rt::Call;
using tovarin::rt::Global;
using tovarin::rt::Num;
using tovarin::rt::Number;
using tovarin::rt::Text;
using tovarin::rt::Truthy;
using Fields = std::initializer_list<std::pair<const char*, ZVRValue>>;

constexpr int kCheckbox = 10, kCheckboxes = 11, kRadial = 56, kTextList = 65;
constexpr int kQuestion = 72, kStatement = 73;
constexpr uint32_t kBlack = 0, kWhite = 0xFFFFFF, kRed = 0x0000FF, kBlue = 0xFF0000, kGrey = 0x808080;

inline int ObjectNamed(const char* name) {
    return int(tovarin::rt::Number(tovarin::rt::Call(g_Func_asset_get_index, {Text(name)})));
}

// An instance made as an owner makes it, with its fields set in the same step.
inline ZVRValue Make(int object, double x, double y, Fields fields = {}, const char* layer = "la_12") {
    const ZVRValue id = tovarin::rt::Call(g_Func_instance_create_layer, {Num(x), Num(y), Text(layer), Num(object)});
    for (const auto& [name, value] : fields) tovarin::rt::SetInstanceVariable(id, name, value);
    return id;
}
inline void SetFields(const ZVRValue& id, Fields fields) {
    for (const auto& [name, value] : fields) tovarin::rt::SetInstanceVariable(id, name, value);
}
inline ZVRValue Field(const ZVRValue& id, const char* name) { return tovarin::rt::InstanceVariable(id, name); }
inline double NumberOfField(const ZVRValue& id, const char* name) { return tovarin::rt::Number(Field(id, name)); }
inline bool TruthOf(const ZVRValue& id, const char* name) { return tovarin::rt::Truthy(Field(id, name)); }
inline bool IsBool(const ZVRValue& v) { return (v.kind & KIND_MASK) == KIND_BOOL; }

inline uint32_t Colour(const ZVRValue& v) { return uint32_t(tovarin::rt::Number(v)); }
inline uint32_t GlobalColour(const char* name) { return Colour(tovarin::rt::Global(name)); }

// A bare instance with a surface of its own cleared to `colour`, as a host.
inline ZVRValue Host(double x, double y, double w, double h, uint32_t colour) {
    const ZVRValue host = Make(ObjectNamed("ob_harness_recorder"), x, y, {{"w", Num(w)}, {"h", Num(h)}});
    const ZVRValue surface = tovarin::rt::Call(g_Func_surface_create, {Num(w), Num(h)});
    tovarin::rt::Call(g_Func_surface_set_target, {surface});
    tovarin::rt::Call(g_Func_draw_clear, {Num(colour)});
    tovarin::rt::Call(g_Func_surface_reset_target, {});
    tovarin::rt::SetInstanceVariable(host, "surface", surface);
    return host;
}

inline uint32_t SurfacePixel(const ZVRValue& instance, double x, double y) {
    return uint32_t(
        tovarin::rt::Number(apptest::Builtin("surface_getpixel", {Field(instance, "surface"), Num(x), Num(y)})));
}

inline void PointerAt(int x, int y) {
    Harness_Act(nlohmann::json::array({{{"pointer", {x, y}}}, {{"steps", 1}}}).dump());
}

// The widget's click (user event 11) at the pointer's place, run at once as
// the dispatcher runs it, with nothing in front deciding who gets it.
inline void UserClick(const ZVRValue& id) {
    tovarin::rt::Call(g_Func_event_user, {Num(11)}, tovarin::rt::InstanceOf(id));
}
inline void UserClickAt(const ZVRValue& id, int x, int y) {
    PointerAt(x, y);
    UserClick(id);
}

// The frame as the last frame drew it, written as <name>.png.
inline HarnessFrame Shot(const char* name) {
    HarnessFrame frame = Harness_Frame();
    std::cout << "frame written to " << frame.SavePNG(name) << "\n";
    return frame;
}

inline uint32_t Merge(uint32_t a, uint32_t b, double amount) {
    return uint32_t(tovarin::rt::Number(tovarin::rt::Call(g_Func_merge_colour, {Num(a), Num(b), Num(amount)})));
}

inline int Channel(uint32_t colour, int shift) { return int((colour >> shift) & 0xFF); }
inline bool Near(uint32_t a, uint32_t b, int within) {
    for (int shift : {0, 8, 16})
        if (std::abs(Channel(a, shift) - Channel(b, shift)) > within) return false;
    return true;
}

// Some pixel within `reach` of the room point has the colour.
inline bool InkNear(const HarnessFrame& f, int x, int y, uint32_t colour, int reach) {
    for (int dy = -reach; dy <= reach; ++dy)
        for (int dx = -reach; dx <= reach; ++dx)
            if (f.At(x + dx, y + dy) == colour) return true;
    return false;
}

}  // namespace widgettest

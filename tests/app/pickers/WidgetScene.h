// What the tests of the curve editor, the colour picker and the toolbars share: making instances in the
// running room, reading and writing their fields, running one of their
// events directly, playing pointer frames and keys, and keeping a frame as
// PNG to look at.
#pragma once

#include <cstdint>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/core/Calls.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "tests/app/core/scripts/ScriptCalls.h"
#include "tests/app/harness/FramePixels.h"
#include "tests/app/harness/Harness.h"
#include "tests/app/ui/GestureInput.h"

namespace widgettest {

using json = nlohmann::json;
using tovarin::rt::Num;
using tovarin::rt::Text;

constexpr int kQuestion = 72;
constexpr int kSidebarSettings = 5;
constexpr int kSidebar = 6;
constexpr int kController = 54;
constexpr int kEventsStore = 53;

inline ZVRValue Make(int object, double x, double y, const char* layer = "la_10") {
    return tovarin::rt::Call(g_Func_instance_create_layer, {Num(x), Num(y), Text(layer), Num(object)});
}
inline ZVRValue Get(const ZVRValue& instance, const char* name) {
    return tovarin::rt::InstanceVariable(instance, name);
}
inline double Real(const ZVRValue& instance, const char* name) { return tovarin::rt::Number(Get(instance, name)); }
inline void Put(const ZVRValue& instance, const char* name, const ZVRValue& value) {
    tovarin::rt::SetInstanceVariable(instance, name, value);
}
inline void Put(const ZVRValue& instance, const char* name, double value) { Put(instance, name, Num(value)); }

// A question window that makes every widget modal without taking a press
// itself: hidden, and laid out far beyond the room with its buttons.
inline ZVRValue OpenQuestion() {
    const ZVRValue window = Make(kQuestion, 0, 0, "la_11");
    Put(window, "visible", ZVRValue::Bool(false));
    Put(window, "x", 5000);
    Put(window, "y", 5000);
    constexpr int kLayoutEvent = 1;
    tovarin::rt::Call(g_Func_event_user, {Num(kLayoutEvent)}, tovarin::rt::InstanceOf(window));
    return window;
}

// Runs one event routine of the instance, as the runtime would.
inline void RunEvent(const ZVRValue& instance, tovarin::rt::ScriptFn event) {
    CInstance* self = tovarin::rt::InstanceOf(instance);
    ZVRValue result;
    event(self, self, result, 0, nullptr);
}

inline double Room() { return tovarin::rt::Number(tovarin::rt::BuiltinVariable("room")); }
inline ZVRValue FirstOf(int object) { return apptest::Builtin("instance_find", {Num(object), Num(0)}); }

// Plays pointer frames (one step each) through the runtime's own input.
inline void PlayFrames(const std::vector<uitest::Frame>& frames) { Harness_Act(uitest::Play(frames).dump()); }
// A still left click at (x, y), `ms` after the gestures' first press.
inline void ClickAt(double ms, int x, int y) { PlayFrames(uitest::Click(ms, x, y)); }
// Runs the given actions (a JSON list) in the running program.
inline void Act(const json& actions) { Harness_Act(actions.dump()); }

using namespace apptest::pixels;
inline uint32_t Merge(uint32_t a, uint32_t b, double amount) {
    return uint32_t(tovarin::rt::Number(tovarin::rt::Call(g_Func_merge_colour, {Num(a), Num(b), Num(amount)})));
}

}  // namespace widgettest

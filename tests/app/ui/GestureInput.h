// Gestures as fixtures: a list of frames, each with the pointer's room
// position, the clock and the left button's change, played through the
// harness's input actions so that the runtime's own mouse events reach
// `ob_gestures`. Shared by the gesture and push-button tests.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace uitest {

// The first press comes a second after the run's start clock (the start's
// frames have passed by then); each frame of a gesture is at least one
// frame period after the one before.
constexpr int64_t kStartClock = 1767268800000000;  // 2026-01-01 12:00 UTC
constexpr int64_t kFirstPress = kStartClock + 1000000;

enum class Left { Held, Down, Up };

// One frame of a gesture: the pointer at (x, y), `ms` milliseconds after the
// first press, and what the left button does in it.
struct Frame {
    double ms;
    int x, y;
    Left left = Left::Held;
};

// The actions that play the frames (one step each).
inline nlohmann::json Play(const std::vector<Frame>& frames) {
    nlohmann::json actions = nlohmann::json::array();
    for (const Frame& f : frames) {
        actions.push_back({{"pointer", {f.x, f.y}}});
        actions.push_back({{"clock", kFirstPress + int64_t(f.ms * 1000)}});
        if (f.left == Left::Down) actions.push_back({{"button_down", "left"}});
        if (f.left == Left::Up) actions.push_back({{"button_up", "left"}});
        actions.push_back({{"steps", 1}});
    }
    return actions;
}

// A fixture with the recording objects: `setup` actions, then the frames.
inline std::string GestureFixture(const std::vector<Frame>& frames, nlohmann::json setup = nlohmann::json::array(),
                                  nlohmann::json dump = nlohmann::json::object()) {
    nlohmann::json actions = std::move(setup);
    for (const auto& a : Play(frames)) actions.push_back(a);
    nlohmann::json fixture = {{"recorder", true}, {"clock", kStartClock}, {"actions", actions}};
    dump["fields"]["ob_gestures"] = {"event", "start_pos_x", "start_pos_y", "time_down", "object"};
    fixture["dump"] = dump;
    return fixture.dump();
}

// A press and release without moving, `ms` after the first press.
inline std::vector<Frame> Click(double ms, int x, int y) {
    return {{ms, x, y, Left::Down}, {ms + 100, x, y, Left::Up}};
}

}  // namespace uitest

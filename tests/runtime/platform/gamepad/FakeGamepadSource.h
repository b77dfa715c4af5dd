// A controller source the tests fill by hand: controllers are attached and
// unplugged between steps, their elements set directly.
#pragma once

#include <memory>
#include <vector>

#include "runtime/platform/gamepad/GamepadBackend.h"

class FakeGamepadSource : public GamepadSource {
public:
    void Start() override { ++starts; }
    void Poll() override { ++polls; }
    int ControllerCount() const override { return int(controllers.size()); }
    GamepadController* Controller(int index) override { return controllers[size_t(index)].get(); }

    GamepadController* Attach(GamepadProfile profile, const char* name) {
        auto c = std::make_unique<GamepadController>();
        c->profile = profile;
        c->productCategory = name;
        if (profile == GAMEPAD_PROFILE_EXTENDED) {
            c->hasLeftThumbstickButton = c->hasRightThumbstickButton = c->hasButtonOptions = true;
        }
        controllers.push_back(std::move(c));
        return controllers.back().get();
    }
    void Unplug(int index) { controllers.erase(controllers.begin() + index); }

    std::vector<std::unique_ptr<GamepadController>> controllers;
    int polls = 0;
    int starts = 0;
};

// Installs a fresh fake source for the next GamepadInitM and returns it.
inline FakeGamepadSource* InstallFakeGamepadSource() {
    auto source = std::make_unique<FakeGamepadSource>();
    FakeGamepadSource* raw = source.get();
    Gamepad_SetSource(std::move(source));
    return raw;
}

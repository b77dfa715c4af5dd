// SDL's game controllers as the controller back end's source. A device SDL
// knows a layout for is a game controller: with both sticks and both
// triggers the extended profile, else the standard one; any other joystick
// is attached without a profile. Every device's hats are read as they are.
// The attached devices are kept in the order they appeared, found by looking
// at SDL's device list every step, so no event loop has to hand over its
// added and removed events; each poll brings SDL's device state up to date
// itself, so the window's event pump leaves the devices alone. While no
// controller is open the system is asked about its devices only after a
// hot-plug notice (HotplugWatch.h): with nothing attached the answer is the
// same each frame.
#include <SDL2/SDL.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "runtime/core/support/Console.h"
#include "runtime/platform/gamepad/GamepadBackend.h"
#include "runtime/platform/gamepad/HotplugWatch.h"

namespace {

struct SdlController : GamepadController {
    SDL_JoystickID id = -1;
    SDL_GameController* controller = nullptr;
    SDL_Joystick* joystick = nullptr;
    bool startWasDown = false;

    ~SdlController() override {
        if (controller)
            SDL_GameControllerClose(controller);
        else if (joystick)
            SDL_JoystickClose(joystick);
    }
    bool Attached() const {
        return controller ? SDL_GameControllerGetAttached(controller) == SDL_TRUE
                          : joystick && SDL_JoystickGetAttached(joystick) == SDL_TRUE;
    }
};

float AxisOf(SDL_GameController* c, SDL_GameControllerAxis axis) {
    const float v = float(SDL_GameControllerGetAxis(c, axis)) / 32767.0f;
    return std::clamp(v, -1.0f, 1.0f);
}

void Button(SDL_GameController* c, SDL_GameControllerButton button, GamepadElement* e) {
    e->pressed = SDL_GameControllerGetButton(c, button) != 0;
    e->value = e->pressed ? 1.0f : 0.0f;
}

void Trigger(SDL_GameController* c, SDL_GameControllerAxis axis, GamepadElement* e) {
    e->value = std::clamp(AxisOf(c, axis), 0.0f, 1.0f);
    e->pressed = e->value >= 0.5f;
}

// The hats through SDL's joystick interface (a game controller's mapping
// hides them), with SDL's direction bits, which are the slots' own.
void ReadHats(SdlController* s) {
    SDL_Joystick* j = s->controller ? SDL_GameControllerGetJoystick(s->controller) : s->joystick;
    const int count = j ? std::max(SDL_JoystickNumHats(j), 0) : 0;
    s->hats.resize(size_t(count));
    for (int h = 0; h < count; ++h) s->hats[size_t(h)] = int32_t(SDL_JoystickGetHat(j, h));
}

void Read(SdlController* s) {
    ReadHats(s);
    SDL_GameController* c = s->controller;
    if (!c) return;
    Button(c, SDL_CONTROLLER_BUTTON_A, &s->buttonA);
    Button(c, SDL_CONTROLLER_BUTTON_B, &s->buttonB);
    Button(c, SDL_CONTROLLER_BUTTON_X, &s->buttonX);
    Button(c, SDL_CONTROLLER_BUTTON_Y, &s->buttonY);
    Button(c, SDL_CONTROLLER_BUTTON_LEFTSHOULDER, &s->leftShoulder);
    Button(c, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, &s->rightShoulder);
    Button(c, SDL_CONTROLLER_BUTTON_DPAD_UP, &s->dpadUp);
    Button(c, SDL_CONTROLLER_BUTTON_DPAD_DOWN, &s->dpadDown);
    Button(c, SDL_CONTROLLER_BUTTON_DPAD_LEFT, &s->dpadLeft);
    Button(c, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, &s->dpadRight);
    // START is the menu and pause button, BACK the options button.
    Button(c, SDL_CONTROLLER_BUTTON_START, &s->buttonMenu);
    Button(c, SDL_CONTROLLER_BUTTON_BACK, &s->buttonOptions);
    Button(c, SDL_CONTROLLER_BUTTON_LEFTSTICK, &s->leftThumbstickButton);
    Button(c, SDL_CONTROLLER_BUTTON_RIGHTSTICK, &s->rightThumbstickButton);
    if (s->profile == GAMEPAD_PROFILE_EXTENDED) {
        Trigger(c, SDL_CONTROLLER_AXIS_TRIGGERLEFT, &s->leftTrigger);
        Trigger(c, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, &s->rightTrigger);
        // SDL's y axes grow downwards; a source reports them growing upwards.
        s->leftX = AxisOf(c, SDL_CONTROLLER_AXIS_LEFTX);
        s->leftY = -AxisOf(c, SDL_CONTROLLER_AXIS_LEFTY);
        s->rightX = AxisOf(c, SDL_CONTROLLER_AXIS_RIGHTX);
        s->rightY = -AxisOf(c, SDL_CONTROLLER_AXIS_RIGHTY);
    }
    const bool start = s->buttonMenu.pressed;
    if (start && !s->startWasDown) s->Pause();
    s->startWasDown = start;
}

std::unique_ptr<SdlController> Open(int device) {
    auto s = std::make_unique<SdlController>();
    s->id = SDL_JoystickGetDeviceInstanceID(device);
    if (SDL_IsGameController(device)) {
        s->controller = SDL_GameControllerOpen(device);
        if (!s->controller) return nullptr;
        SDL_GameController* c = s->controller;
        const bool sticks = SDL_GameControllerHasAxis(c, SDL_CONTROLLER_AXIS_LEFTX) &&
                            SDL_GameControllerHasAxis(c, SDL_CONTROLLER_AXIS_LEFTY) &&
                            SDL_GameControllerHasAxis(c, SDL_CONTROLLER_AXIS_RIGHTX) &&
                            SDL_GameControllerHasAxis(c, SDL_CONTROLLER_AXIS_RIGHTY);
        const bool triggers = SDL_GameControllerHasAxis(c, SDL_CONTROLLER_AXIS_TRIGGERLEFT) &&
                              SDL_GameControllerHasAxis(c, SDL_CONTROLLER_AXIS_TRIGGERRIGHT);
        s->profile = sticks && triggers ? GAMEPAD_PROFILE_EXTENDED : GAMEPAD_PROFILE_STANDARD;
        const char* name = SDL_GameControllerName(c);
        s->productCategory = name ? name : "";
        s->hasLeftThumbstickButton = SDL_GameControllerHasButton(c, SDL_CONTROLLER_BUTTON_LEFTSTICK) == SDL_TRUE;
        s->hasRightThumbstickButton = SDL_GameControllerHasButton(c, SDL_CONTROLLER_BUTTON_RIGHTSTICK) == SDL_TRUE;
        s->hasButtonOptions = SDL_GameControllerHasButton(c, SDL_CONTROLLER_BUTTON_BACK) == SDL_TRUE;
    } else {
        s->joystick = SDL_JoystickOpen(device);
        if (!s->joystick) return nullptr;
        s->profile = GAMEPAD_PROFILE_NONE;
    }
    return s;
}

class SdlGamepadSource : public GamepadSource {
public:
    ~SdlGamepadSource() override {
        m_controllers.clear();
        if (m_started) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }

    void Start() override {
        if (m_started || m_failed) return;
        // Every poll updates the devices itself, right before reading them;
        // SDL's event pump would update them once more each frame (a look
        // at every device and at the hot-plug socket) for nothing.
        SDL_SetHint(SDL_HINT_AUTO_UPDATE_JOYSTICKS, "0");
        if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
            rel_csol.Output("Gamepads are unavailable: %s\n", SDL_GetError());
            m_failed = true;
            return;
        }
        m_started = true;
        // Input devices' nodes, and the raw HID nodes some back ends read.
        m_watch = std::make_unique<HotplugWatch>(std::vector<std::string>{"/dev/input", "/dev"});
    }

    void Poll() override {
        Start();
        if (!m_started) return;
        if (!m_gate.MustLook(m_watch->Watching(), m_watch->Notices(), SDL_NumJoysticks(), !m_controllers.empty(),
                             HotplugGate::Clock::now()))
            return;
        SDL_GameControllerUpdate();
        std::erase_if(m_controllers, [](const std::unique_ptr<SdlController>& c) { return !c->Attached(); });
        const int devices = SDL_NumJoysticks();
        for (int d = 0; d < devices; ++d) {
            const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(d);
            const bool known = std::any_of(m_controllers.begin(), m_controllers.end(),
                                           [id](const std::unique_ptr<SdlController>& c) { return c->id == id; });
            if (known || id < 0) continue;
            if (auto c = Open(d)) m_controllers.push_back(std::move(c));
        }
        for (auto& c : m_controllers) Read(c.get());
    }

    int ControllerCount() const override { return int(m_controllers.size()); }
    GamepadController* Controller(int index) override {
        return index >= 0 && index < int(m_controllers.size()) ? m_controllers[size_t(index)].get() : nullptr;
    }

private:
    std::vector<std::unique_ptr<SdlController>> m_controllers;
    std::unique_ptr<HotplugWatch> m_watch;
    HotplugGate m_gate;
    bool m_started = false;
    bool m_failed = false;
};

}  // namespace

std::unique_ptr<GamepadSource> Gamepad_CreateSdlSource() { return std::make_unique<SdlGamepadSource>(); }

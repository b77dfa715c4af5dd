// SDL's game controllers as the source, driven through SDL's virtual
// joysticks: the profile a device gets, its elements in the source's form
// (sticks up-positive), the pause on START, and the attach order kept when
// a device goes away.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/platform/gamepad/GamepadBackend.h"

namespace {

int g_pauses = 0;

class SdlSource : public ::testing::Test {
protected:
    void SetUp() override {
        m_source = Gamepad_CreateSdlSource();
        m_source->Poll();  // starts SDL's controller subsystem
        // Devices the machine itself has come first; the tests look past them.
        m_first = m_source->ControllerCount();
        g_pauses = 0;
    }
    void TearDown() override {
        for (int d = SDL_NumJoysticks() - 1; d >= 0; --d)
            if (SDL_JoystickIsVirtual(d)) SDL_JoystickDetachVirtual(d);
        m_source.reset();
    }
    // Attaches a virtual device.
    void Attach(SDL_JoystickType type, int axes, int buttons, const char* name) {
        SDL_VirtualJoystickDesc d;
        SDL_zero(d);
        d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        d.type = Uint16(type);
        d.naxes = Uint16(axes);
        d.nbuttons = Uint16(buttons);
        d.name = name;
        const int index = SDL_JoystickAttachVirtualEx(&d);
        ASSERT_GE(index, 0) << SDL_GetError();
    }
    // The opened SDL joystick of the device named so.
    static SDL_Joystick* Joystick(const char* name) {
        for (int d = 0; d < SDL_NumJoysticks(); ++d) {
            if (std::string(SDL_JoystickNameForIndex(d) ? SDL_JoystickNameForIndex(d) : "") != name) continue;
            return SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(d));
        }
        return nullptr;
    }
    std::vector<std::string> Names() {
        std::vector<std::string> out;
        for (int i = m_first; i < m_source->ControllerCount(); ++i)
            out.push_back(m_source->Controller(i)->productCategory);
        return out;
    }
    std::unique_ptr<GamepadSource> m_source;
    int m_first = 0;
};

// Polls at rest, with nothing attached, leave the system alone; a device
// attached meanwhile is still taken in by the next poll.
TEST_F(SdlSource, ADeviceAttachedAfterPollsAtRestIsTakenInByTheNextPoll) {
    for (int frame = 0; frame < 5; ++frame) m_source->Poll();
    EXPECT_EQ(m_source->ControllerCount(), m_first);
    Attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, "Virtual Late Pad");
    m_source->Poll();
    EXPECT_EQ(Names(), std::vector<std::string>{"Virtual Late Pad"});
    // Once it is gone the next poll says so.
    for (int d = SDL_NumJoysticks() - 1; d >= 0; --d)
        if (SDL_JoystickIsVirtual(d)) SDL_JoystickDetachVirtual(d);
    m_source->Poll();
    EXPECT_TRUE(Names().empty());
}

TEST_F(SdlSource, DevicesGetTheirProfileAndElements) {
    Attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, "Virtual Full Pad");
    Attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 0, SDL_CONTROLLER_BUTTON_DPAD_RIGHT + 1, "Virtual Small Pad");
    Attach(SDL_JOYSTICK_TYPE_UNKNOWN, 2, 3, "Virtual Stick");
    m_source->Poll();
    ASSERT_EQ(m_source->ControllerCount(), m_first + 3);
    GamepadController* full = m_source->Controller(m_first);
    EXPECT_EQ(full->profile, GAMEPAD_PROFILE_EXTENDED);
    EXPECT_EQ(full->productCategory, "Virtual Full Pad");
    EXPECT_TRUE(full->hasLeftThumbstickButton);
    EXPECT_EQ(m_source->Controller(m_first + 1)->profile, GAMEPAD_PROFILE_STANDARD);
    EXPECT_EQ(m_source->Controller(m_first + 2)->profile, GAMEPAD_PROFILE_NONE);

    SDL_Joystick* j = Joystick("Virtual Full Pad");
    ASSERT_NE(j, nullptr);
    full->pauseHandler = [](GamepadController*) { ++g_pauses; };
    SDL_JoystickSetVirtualAxis(j, SDL_CONTROLLER_AXIS_LEFTY, 16384);  // SDL: down
    SDL_JoystickSetVirtualAxis(j, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    SDL_JoystickSetVirtualButton(j, SDL_CONTROLLER_BUTTON_A, 1);
    SDL_JoystickSetVirtualButton(j, SDL_CONTROLLER_BUTTON_START, 1);
    SDL_JoystickSetVirtualButton(j, SDL_CONTROLLER_BUTTON_BACK, 1);
    m_source->Poll();
    EXPECT_NEAR(full->leftY, -16384.0 / 32767.0, 1e-6);
    EXPECT_FLOAT_EQ(full->rightTrigger.value, 1.0f);
    EXPECT_TRUE(full->buttonA.pressed);
    EXPECT_FLOAT_EQ(full->buttonA.value, 1.0f);
    EXPECT_TRUE(full->buttonMenu.pressed);
    EXPECT_TRUE(full->buttonOptions.pressed);
    EXPECT_EQ(g_pauses, 1);
    m_source->Poll();
    EXPECT_EQ(g_pauses, 1);  // START held: one pause
}

// The event pump no longer brings the devices up to date: each poll must,
// whether or not a pump ran between the change and the poll.
TEST_F(SdlSource, APollReadsWhatChangedWithOrWithoutAPumpBefore) {
    Attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, "Virtual Pumped Pad");
    m_source->Poll();
    ASSERT_EQ(m_source->ControllerCount(), m_first + 1);
    SDL_Joystick* j = Joystick("Virtual Pumped Pad");
    ASSERT_NE(j, nullptr);
    struct Step {
        bool pumpFirst;
        Uint8 press;
        Sint16 leftX;
    };
    const Step steps[] = {{true, 1, 32767}, {true, 0, 0}, {false, 1, -32767}, {false, 0, 0}, {true, 1, 16384}};
    for (const Step& s : steps) {
        SDL_JoystickSetVirtualButton(j, SDL_CONTROLLER_BUTTON_X, s.press);
        SDL_JoystickSetVirtualAxis(j, SDL_CONTROLLER_AXIS_LEFTX, s.leftX);
        if (s.pumpFirst) SDL_PumpEvents();
        m_source->Poll();
        GamepadController* pad = m_source->Controller(m_first);
        EXPECT_EQ(pad->buttonX.pressed, s.press != 0) << "pump first " << s.pumpFirst;
        EXPECT_NEAR(pad->leftX, s.leftX / 32767.0, 1e-6) << "pump first " << s.pumpFirst;
    }
}

TEST_F(SdlSource, ARemovedDeviceLeavesTheOthersInAttachOrder) {
    Attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, "Virtual One");
    m_source->Poll();
    Attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, "Virtual Two");
    m_source->Poll();
    EXPECT_EQ(Names(), (std::vector<std::string>{"Virtual One", "Virtual Two"}));
    for (int d = 0; d < SDL_NumJoysticks(); ++d)
        if (std::string(SDL_JoystickNameForIndex(d)) == "Virtual One") SDL_JoystickDetachVirtual(d);
    m_source->Poll();
    EXPECT_EQ(Names(), (std::vector<std::string>{"Virtual Two"}));
    Attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, "Virtual Three");
    m_source->Poll();
    EXPECT_EQ(Names(), (std::vector<std::string>{"Virtual Two", "Virtual Three"}));
}

}  // namespace

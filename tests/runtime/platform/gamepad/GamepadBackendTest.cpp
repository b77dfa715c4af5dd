// The controller back end over a fake source: slots made at start-up,
// controllers discovered, sampled in the slot layout and lost, and the
// symbolic codes translated.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/core/support/Console.h"
#include "runtime/core/values/String.h"
#include "runtime/data/containers/DsMap.h"
#include "runtime/data/containers/DsTables.h"
#include "runtime/platform/gamepad/Gamepad.h"
#include "runtime/platform/gamepad/GamepadBackend.h"
#include "runtime/platform/http/HttpRequest.h"
#include "tests/runtime/platform/QueuedEvents.h"
#include "tests/runtime/platform/gamepad/FakeGamepadSource.h"
#include "tests/support/core/CapturedOutput.h"

namespace {

// The queued events (the gamepad events are appended: oldest first) as
// "<event_type> <pad_index>".
std::vector<std::string> TakeEvents() {
    // Taking the records empties the queue, so a later call in the same test returns just the
    // events queued since.
    std::vector<std::string> out;
    for (HTTP_REQ_CONTEXT* r : TakeQueuedRecords()) {
        out.push_back(DeliverQueued(r, [](int, CDS_Map* map) {
            // The index goes through int so that it prints as "0" and not with decimals.
            return std::string(RValueStringText(map->Find("event_type"))) + " " +
                   std::to_string(int(map->Find("pad_index")->val));
        }));
    }
    return out;
}

// Runs the back end on a fake source whose controllers the tests change between calls of
// GamepadUpdateM. Nothing a test sets on a controller reaches a slot until that call samples it.
class GamepadBackend : public ::testing::Test, public CapturedOutput {
protected:
    // The order matters. Capture starts before GamepadInitM so that the start-up messages are
    // caught, and the library path and the source must be in place before it because that is when
    // they are used. A path that doesn't exist makes the back end turn to the source.
    void SetUp() override {
        Http_FreeAll();
        StartCaptureKeepingPrevious();
        Gamepad_SetLibraryPath("/nonexistent/lib/libZuvoGamepad.so");
        m_source = InstallFakeGamepadSource();
        GamepadInitM();
    }
    void TearDown() override {
        GamepadQuitM();
        Gamepad_SetLibraryPath("");
        Http_FreeAll();
        StopCaptureToPrevious();
    }
    static KTGamePad* Pad(int i) { return KTGamePad::Slot(i); }
    // Codes are translated for the given pad first, as the same code can have a button on one
    // layout and none on another. A code without a button becomes -1, which reads as 0 or not
    // held.
    static float Button(int pad, int code) { return Pad(pad)->ButtonValue(TranslateGamepadButtonM(pad, code)); }
    static bool Held(int pad, int code) { return Pad(pad)->ButtonDown(TranslateGamepadButtonM(pad, code)); }
    static float Axis(int pad, int code) { return Pad(pad)->AxisValue(TranslateGamepadAxisM(pad, code)); }

    // Not owned: the back end holds the source and lets it go in GamepadQuitM, so this pointer
    // must be replaced after a quit before it is used again.
    FakeGamepadSource* m_source = nullptr;
};

TEST_F(GamepadBackend, WithoutTheLibraryFourEmptySlotsAreMade) {
    // The optional library's absence is said once, as a note, not as an error.
    EXPECT_EQ(Output(),
              "Gamepads: no /nonexistent/lib/libZuvoGamepad.so installed, using SDL game controllers\n"
              "Attempting to set gamepadcount to 4\n"
              "GamepadInitM");
    // Drops the first start's messages, so that the search below sees just what the second start
    // says.
    Output().clear();
    GamepadQuitM();
    // Quitting let the source go: the next start gets a fresh fake one.
    m_source = InstallFakeGamepadSource();
    GamepadInitM();
    EXPECT_EQ(Output().find("libZuvoGamepad"), std::string::npos) << Output();
    EXPECT_TRUE(g_UseGameController);
    ASSERT_EQ(KTGamePad::msGamePadCount, 4);
    for (int i = 0; i < 4; ++i) {
        ASSERT_NE(Pad(i), nullptr);
        EXPECT_FALSE(Pad(i)->IsConnected());
    }
    // An update with no controllers still polls the source, but queues no event. The count is 1
    // because m_source is the second source, which has seen one update.
    GamepadUpdateM();
    EXPECT_EQ(TakeEvents(), std::vector<std::string>{});
    EXPECT_EQ(m_source->polls, 1);
}

TEST_F(GamepadBackend, AnExtendedControllerIsDiscoveredAndSampledInTheSlotLayout) {
    // The source owns the controller through a unique_ptr, so this pointer stays good while others
    // are attached and ends when this one is unplugged.
    GamepadController* c = m_source->Attach(GAMEPAD_PROFILE_EXTENDED, "Test Pad");
    // A button is set as its value and its pressed state, which are sampled separately: the
    // trigger below has the value 0.25 without being pressed.
    c->buttonA = {1.0f, true};
    c->leftThumbstickButton = {1.0f, true};
    c->leftTrigger = {0.25f, false};
    c->buttonMenu = {1.0f, true};
    c->buttonOptions = {1.0f, true};
    c->leftX = 0.5f;
    c->leftY = 0.75f;  // up
    c->rightY = -0.25f;
    GamepadUpdateM();
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"gamepad discovered 0"}));
    EXPECT_TRUE(Pad(0)->IsConnected());
    EXPECT_STREQ(Pad(0)->Description(), "Test Pad");
    EXPECT_EQ(Pad(0)->ButtonCount(), 26);
    EXPECT_EQ(Pad(0)->AxisCount(), 4);

    // Codes from 0x8000 up are symbolic and are translated, while small ones such as 0 and 3 are
    // slot button numbers already and pass unchanged. 0x8000 and 0x8011 name no button and read 0.
    struct Code {
        int code;
        float value;
    } codes[] = {
        {0x8001, 1.0f},                   // A pressed: slot button 11
        {0x8002, 0.0f}, {0x8007, 0.25f},  // left trigger
        {0x800A, 1.0f},                   // menu
        {0x8009, 1.0f},                   // options
        {0x800B, 1.0f},                   // left stick button
        {0x800C, 0.0f}, {0, 1.0f},        // button A's value, unchanged code
        {3, 0.0f},      {0x8000, 0.0f},  {0x8011, 0.0f},
    };
    for (const Code& k : codes) EXPECT_FLOAT_EQ(Button(0, k.code), k.value) << std::hex << k.code;
    EXPECT_TRUE(Held(0, 0x800B));
    // A reading of 0 could also come from a released button, so the translation itself is checked
    // to be -1.
    EXPECT_EQ(TranslateGamepadButtonM(0, 0x8000), -1);
    EXPECT_EQ(TranslateGamepadButtonM(0, 0x8011), -1);

    // y axes: down is positive.
    EXPECT_FLOAT_EQ(Axis(0, 0x8011), 0.5f);
    // The source counts up as positive and the slot counts down, so y changes sign: 0.75 reads
    // -0.75, and -0.25 on the right stick reads 0.25. The x value above keeps its sign.
    EXPECT_FLOAT_EQ(Axis(0, 0x8012), -0.75f);
    EXPECT_FLOAT_EQ(Axis(0, 0x8014), 0.25f);
    // The four axes are 0x8011 to 0x8014, so 0x8015 is one past the end. On the next line it is
    // the pad that is out of range, as the slots are 0 to 3.
    EXPECT_EQ(TranslateGamepadAxisM(0, 0x8015), -1);
    EXPECT_EQ(TranslateGamepadAxisM(4, 0x8011), -1);
}

TEST_F(GamepadBackend, AStandardControllerHasNoAxesTriggersOrStickButtons) {
    GamepadController* c = m_source->Attach(GAMEPAD_PROFILE_STANDARD, "");
    c->dpadLeft = {1.0f, true};
    GamepadUpdateM();
    TakeEvents();
    // The attached name is empty, so the slot falls back to a description for the controller's
    // profile.
    EXPECT_STREQ(Pad(0)->Description(), "iOS Standard Controller");
    EXPECT_EQ(Pad(0)->AxisCount(), 0);
    EXPECT_EQ(Pad(0)->ButtonCount(), 21);
    // These codes give -1 on this layout, whereas 0x800B below still translates to a button number
    // and is refused when the slot is read.
    for (int code : {0x8007, 0x8008, 0x8011}) EXPECT_EQ(TranslateGamepadButtonM(0, code), -1) << std::hex << code;
    EXPECT_EQ(TranslateGamepadAxisM(0, 0x8011), -1);
    EXPECT_FALSE(Held(0, 0x800B));  // slot button 24 is past a standard pad's buttons
    EXPECT_TRUE(Held(0, 0x800F));
    EXPECT_FLOAT_EQ(Button(0, 9), 1.0f);
}

TEST_F(GamepadBackend, APauseOnAStandardControllerReadsForExactlyOneStep) {
    GamepadController* c = m_source->Attach(GAMEPAD_PROFILE_STANDARD, "Pad");
    GamepadUpdateM();
    EXPECT_FLOAT_EQ(Pad(0)->ButtonValue(6), 0.0f);
    // A pause is a single event with no release of its own. The next update turns it into a value
    // of 1 in slot button 6, and the update after that clears it, which is what yields the pressed
    // and then the released edge.
    c->Pause();
    GamepadUpdateM();
    EXPECT_FLOAT_EQ(Pad(0)->ButtonValue(6), 1.0f);
    EXPECT_TRUE(Held(0, 0x800A));
    EXPECT_TRUE(Pad(0)->ButtonPressed(6));
    GamepadUpdateM();
    EXPECT_FLOAT_EQ(Pad(0)->ButtonValue(6), 0.0f);
    EXPECT_TRUE(Pad(0)->ButtonReleased(6));
}

TEST_F(GamepadBackend, UnpluggingTheFirstOfTwoLosesTheSecondSlot) {
    GamepadController* first = m_source->Attach(GAMEPAD_PROFILE_EXTENDED, "First");
    GamepadController* second = m_source->Attach(GAMEPAD_PROFILE_STANDARD, "Second");
    // Different buttons are held on the two controllers, so the readings tell which of them a slot
    // is sampling.
    first->buttonB = {1.0f, true};
    second->buttonX = {1.0f, true};
    GamepadUpdateM();
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"gamepad discovered 0", "gamepad discovered 1"}));
    EXPECT_FLOAT_EQ(Button(1, 0x8003), 1.0f);

    // The source closes the gap, so the second controller moves to index 0. Slots follow the index
    // and not the controller: the count falls from 2 to 1 and slot 1 is the one lost. The pointer
    // first is dangling from here on, while second stays valid.
    m_source->Unplug(0);
    GamepadUpdateM();
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"gamepad lost 1"}));
    EXPECT_TRUE(Pad(0)->IsConnected());
    // Slot 0 was never disconnected, so it keeps the name it was discovered with even though it
    // now samples the other controller.
    EXPECT_STREQ(Pad(0)->Description(), "First");
    EXPECT_STREQ(Pad(1)->Description(), "");
    EXPECT_FLOAT_EQ(Button(0, 0x8003), 1.0f);  // now the second controller's X
    EXPECT_FLOAT_EQ(Button(0, 0x8002), 0.0f);
    // Slot 0 takes the standard layout of what it samples now.
    EXPECT_EQ(Pad(0)->AxisCount(), 0);
    EXPECT_EQ(TranslateGamepadButtonM(0, 0x8007), -1);

    // The remaining controller's pause reaches the slot it is sampled in.
    second->Pause();
    GamepadUpdateM();
    EXPECT_FLOAT_EQ(Pad(0)->ButtonValue(6), 1.0f);
}

TEST_F(GamepadBackend, AControlAPadLacksReadsZeroNotAnotherPadsValue) {
    GamepadController* full = m_source->Attach(GAMEPAD_PROFILE_EXTENDED, "Full");
    // Attached after the full pad so that it is sampled second: a value carried over from the full
    // pad's sample would show in slot 1.
    GamepadController* bare = m_source->Attach(GAMEPAD_PROFILE_EXTENDED, "Bare");
    // Attach marks an extended controller as having these three controls, so they are taken away
    // by hand.
    bare->hasLeftThumbstickButton = bare->hasRightThumbstickButton = bare->hasButtonOptions = false;
    full->leftThumbstickButton = full->rightThumbstickButton = full->buttonOptions = {1.0f, true};
    GamepadUpdateM();
    for (int code : {0x8009, 0x800B, 0x800C}) {
        EXPECT_FLOAT_EQ(Button(0, code), 1.0f) << std::hex << code;
        EXPECT_FLOAT_EQ(Button(1, code), 0.0f) << std::hex << code;
    }
}

TEST_F(GamepadBackend, AJoystickWithoutALayoutIsConnectedButTranslatesNothing) {
    m_source->Attach(GAMEPAD_PROFILE_NONE, "Stick");
    GamepadUpdateM();
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"gamepad discovered 0"}));
    // The attached name "Stick" is not used for a controller without a known layout.
    EXPECT_STREQ(Pad(0)->Description(), "Unrecognised Controller");
    EXPECT_EQ(TranslateGamepadButtonM(0, 0x8001), -1);
    // A plain button number needs no layout and passes through, so such a joystick can still be
    // read by number.
    EXPECT_EQ(TranslateGamepadButtonM(0, 2), 2);
}

TEST_F(GamepadBackend, QuitDeletesTheSlots) {
    // Removes the start-up messages, so the comparison below can cover the whole output of the
    // quit.
    Output().clear();
    GamepadQuitM();
    EXPECT_EQ(KTGamePad::msGamePadCount, 0);
    EXPECT_EQ(Output(), "Attempting to set gamepadcount to 0\nGamepadQuitM\n");
    // The quit let the earlier source go, so a new one is installed before starting again. The
    // slots made here are the ones TearDown deletes.
    m_source = InstallFakeGamepadSource();
    GamepadInitM();
    EXPECT_EQ(KTGamePad::msGamePadCount, 4);
}

}  // namespace

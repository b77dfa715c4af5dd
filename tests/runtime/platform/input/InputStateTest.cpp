// The step's input state taken from the platform side once per step.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/graphics/view/KeyboardFunctions.h"
#include "runtime/platform/input/Input.h"
#include "runtime/platform/input/InputState.h"

namespace {

class InputState : public ::testing::Test {
protected:
    void SetUp() override { IO_Init(); }
    void TearDown() override {
        IO_SetHooks({});
        g_MouseLocked = false;
        IO_Quit();
    }
};

TEST_F(InputState, AHeldButtonIsPressedOnlyInItsFirstStepAndReleasedInTheStepAfterItGoesUp) {
    IO_Button_Event(1, true);
    IO_Start_Step();
    EXPECT_TRUE(IO_Button_Pressed(1, 0));
    EXPECT_TRUE(IO_Button_Down(1, 0));
    for (int step = 0; step < 2; ++step) {
        IO_Start_Step();
        EXPECT_FALSE(IO_Button_Pressed(1, 0)) << step;
        EXPECT_TRUE(IO_Button_Down(1, 0)) << step;
        EXPECT_EQ(IO_Button_Last_Get(), 1) << step;
    }
    IO_Button_Event(1, false);
    EXPECT_TRUE(IO_Button_Down(1, 0));  // the step's state waits for the next step
    IO_Start_Step();
    EXPECT_TRUE(IO_Button_Released(1, 0));
    EXPECT_FALSE(IO_Button_Down(1, 0));
    EXPECT_EQ(IO_Button_Current_Get(), 0);
    EXPECT_EQ(IO_Button_Last_Get(), 1);
    IO_Start_Step();
    EXPECT_FALSE(IO_Button_Released(1, 0));
}

TEST_F(InputState, TheCurrentButtonIsTheHighestHeldAndExtraButtonsCount) {
    IO_Button_Event(1, true);
    IO_Button_Event(2, true);
    IO_Button_Event(5, true);
    IO_Start_Step();
    EXPECT_EQ(IO_Button_Current_Get(), 5);
    EXPECT_TRUE(IO_Button_Pressed(5, 0));
    EXPECT_TRUE(IO_Button_Down(2, 0));
}

// A key pressed and released between two steps is held and pressed in the
// next step and released in the one after, as a click is: a quick Ctrl+P
// (both keys down and up within one frame) is still Ctrl held with P held.
TEST_F(InputState, AKeyPressedAndReleasedBetweenStepsIsHeldForOneStepThenReleased) {
    IO_Key_Event(17, true);
    IO_Key_Event(80, true);
    IO_Key_Event(80, false);
    IO_Key_Event(17, false);
    IO_Start_Step();
    for (int key : {17, 80}) {
        EXPECT_TRUE(IO_Key_Pressed(key)) << key;
        EXPECT_TRUE(IO_Key_Down(key)) << key;
        EXPECT_FALSE(IO_Key_Released(key)) << key;
    }
    IO_Start_Step();
    for (int key : {17, 80}) {
        EXPECT_FALSE(IO_Key_Pressed(key)) << key;
        EXPECT_FALSE(IO_Key_Down(key)) << key;
        EXPECT_TRUE(IO_Key_Released(key)) << key;
    }
    IO_Start_Step();
    EXPECT_FALSE(IO_Key_Released(80));
    // Held over a step, the release comes in the step after it went up.
    IO_Key_Event(65, true);
    IO_Start_Step();
    IO_Key_Event(65, false);
    IO_Start_Step();
    EXPECT_TRUE(IO_Key_Released(65));
    EXPECT_FALSE(IO_Key_Down(65));
    EXPECT_FALSE(IO_Key_Pressed(65));
}

// Ctrl held over a step, then P pressed and both let go before the next one
// (a quick chord across a step's edge): Ctrl is still held in the step P is
// pressed in, and released in the next. A release is put off once only, so
// keys pressed in the following steps do not keep Ctrl held.
TEST_F(InputState, AKeyLetGoAsAnotherGoesDownIsHeldForThatStep) {
    IO_Key_Event(17, true);
    IO_Start_Step();
    ASSERT_TRUE(IO_Key_Down(17));
    IO_Key_Event(80, true);
    IO_Key_Event(80, false);
    IO_Key_Event(17, false);
    IO_Start_Step();
    EXPECT_TRUE(IO_Key_Down(17));
    EXPECT_FALSE(IO_Key_Released(17));
    EXPECT_TRUE(IO_Key_Pressed(80));
    EXPECT_TRUE(IO_Key_Down(80));
    IO_Key_Event(65, true);
    IO_Start_Step();
    EXPECT_FALSE(IO_Key_Down(17));
    EXPECT_TRUE(IO_Key_Released(17));
    EXPECT_TRUE(IO_Key_Released(80));
    IO_Start_Step();
    EXPECT_FALSE(IO_Key_Released(17));
    // Let go with no other key pressed, the release comes at once.
    IO_Key_Event(65, false);
    IO_Start_Step();
    EXPECT_FALSE(IO_Key_Down(65));
    EXPECT_TRUE(IO_Key_Released(65));
}

TEST_F(InputState, AfterClearAKeyStillHeldIsHeldAgainButNotPressed) {
    IO_Key_Event(70, true);
    IO_Start_Step();
    ASSERT_TRUE(IO_Key_Pressed(70));
    IO_Clear();
    EXPECT_FALSE(IO_Key_Down(70));
    IO_Start_Step();
    EXPECT_TRUE(IO_Key_Down(70));
    EXPECT_FALSE(IO_Key_Pressed(70));
}

// While the debug overlay has the keyboard the step sees no key held or
// pressed, in a step where keys change and in a quiet one alike, and a key
// still held when it lets go is held again.
TEST_F(InputState, KeysHeldWhileTheOverlayHasTheKeyboardAreNotSeen) {
    static bool taken = false;
    IO_SetOverlayInput({.keyboardTaken = [] { return taken; }});
    IO_Key_Event(70, true);
    IO_Start_Step();
    ASSERT_TRUE(IO_Key_Pressed(70));
    taken = true;
    IO_Key_Event(71, true);
    IO_Start_Step();
    EXPECT_FALSE(IO_Key_Down(70));
    EXPECT_FALSE(IO_Key_Down(71));
    EXPECT_FALSE(IO_Key_Pressed(71));
    IO_Start_Step();
    EXPECT_FALSE(IO_Key_Down(70)) << "a step with no key changing";
    EXPECT_FALSE(IO_Key_Released(70));
    taken = false;
    IO_Start_Step();
    EXPECT_TRUE(IO_Key_Down(70));
    EXPECT_TRUE(IO_Key_Down(71));
    EXPECT_FALSE(IO_Key_Pressed(71));
    IO_SetOverlayInput({});
}

// Keys are looked at many at a time where nothing changes: a key at any
// place in the table, the last one too, is still held through quiet steps,
// alone among keys not held, and is the one "any key" finds.
TEST_F(InputState, AKeyAnywhereInTheTableIsHeldThroughQuietSteps) {
    for (int key : {8, 9, 15, 16, 63, 64, 200, 247, 248, 253, 254}) {
        IO_Clear();
        IO_Start_Step();
        EXPECT_FALSE(IO_AnyKeyState(8)) << key;
        IO_Key_Event(key, true);
        IO_Start_Step();
        EXPECT_TRUE(IO_Key_Pressed(key)) << key;
        for (int step = 0; step < 2; ++step) {
            IO_Start_Step();
            EXPECT_TRUE(IO_AnyKeyState(8)) << key;
            EXPECT_FALSE(IO_AnyKeyState(key + 1)) << key;
            EXPECT_FALSE(IO_Key_Down(key - 1)) << key;
            EXPECT_FALSE(IO_Key_Down(key + 1)) << key;
            EXPECT_TRUE(IO_Key_Down(key)) << key;
            EXPECT_FALSE(IO_Key_Pressed(key)) << key;
        }
        IO_Key_Event(key, false);
        IO_Start_Step();
        EXPECT_TRUE(IO_Key_Released(key)) << key;
        EXPECT_TRUE(IO_AnyKeyState(key)) << key;
        IO_Start_Step();
        EXPECT_FALSE(IO_AnyKeyState(0)) << key;
    }
}

TEST_F(InputState, WheelUpWinsOverDownAndTheDeltasLastOneStep) {
    g_MouseWheelUp = g_MouseWheelDown = true;
    g_MouseWheelY = 2.5f;
    IO_Start_Step();
    EXPECT_TRUE(IO_Wheel_Up(0));
    EXPECT_FALSE(IO_Wheel_Down(0));
    EXPECT_FLOAT_EQ(IO_Wheel_Y(0), 2.5f);
    IO_Start_Step();
    EXPECT_FALSE(IO_Wheel_Up(0));
    EXPECT_FLOAT_EQ(IO_Wheel_Y(0), 0.0f);
}

TEST_F(InputState, IndicesOutsideTheirRangesAreFalseAndSettersIgnoreThem) {
    IO_Key_Event(65, true);
    IO_Button_Event(1, true);
    IO_Start_Step();
    for (int key : {-1, 256}) EXPECT_FALSE(IO_Key_Down(key)) << key;
    EXPECT_FALSE(IO_Button_Down(0, 0));
    EXPECT_FALSE(IO_Button_Down(6, 0));
    EXPECT_FALSE(IO_Button_Down(1, 10));
    EXPECT_FALSE(IO_Button_Down(1, -1));
    EXPECT_FLOAT_EQ(IO_Wheel_X(10), 0.0f);
    EXPECT_EQ(IO_Keymap_Get(300), 300);
    IO_Keymap_Set(300, 1);
    IO_Key_Clear(256);
    EXPECT_TRUE(IO_Key_Down(65));
}

TEST_F(InputState, CodeTwoFiftyFiveIsNeverTakenFromThePlatform) {
    IO_Key_Event(255, true);
    IO_Start_Step();
    EXPECT_FALSE(IO_Key_Down(255));
    EXPECT_FALSE(IO_Key_Pressed(255));
}

TEST_F(InputState, TypedTextIsKeptToItsCapacityAndTypingGoesOnFromASetText) {
    IO_String_Set(std::string(2000, 'x').c_str());
    EXPECT_EQ(g_IO_String_Curr, 1024);
    EXPECT_EQ(std::string(IO_String_Get()), std::string(1024, 'x'));
    IO_String_Set(nullptr);
    EXPECT_STREQ(IO_String_Get(), "");
    IO_String_Set("h\xC3\xA9");  // "hé": two characters, three bytes
    EXPECT_EQ(g_IO_String_Curr, 2);
    g_mac_IO_String[g_IO_String_Curr++] = 'y';
    IO_Start_Step();
    EXPECT_STREQ(IO_String_Get(), "h\xC3\xA9y");
}

// The overlay's text fields edit themselves with the delete and control
// characters the typed text ignores: it is handed every character.
std::vector<int> g_overlayTyped;

TEST_F(InputState, TheOverlayIsHandedEveryCharacterTheTypedTextIgnoresSome) {
    g_overlayTyped.clear();
    IO_OverlayInput overlay;
    overlay.typed = [](int c) { g_overlayTyped.push_back(c); };
    IO_SetOverlayInput(overlay);
    for (uint32_t c : {uint32_t('a'), 9u, uint32_t('b'), 13u, 127u, 27u, 0x263Au}) IO_Char_Event(c);
    IO_SetOverlayInput({});
    EXPECT_EQ(g_overlayTyped, (std::vector<int>{'a', 9, 'b', 13, 127, 27, 0x263A}));
    IO_Start_Step();
    EXPECT_STREQ(IO_String_Get(), "a\xE2\x98\xBA");
    EXPECT_EQ(IO_Char_Last_Get(), 0x263A);
}

TEST_F(InputState, LastKeySetForgetsThePlatformsCurrentKeyAndCurrentKeySetLastsOneStep) {
    IO_Key_Event(65, true);
    IO_Key_Last_Set(90);
    IO_Start_Step();
    EXPECT_EQ(IO_Key_Last_Get(), 90);
    EXPECT_EQ(IO_Key_Current_Get(), 0);
    IO_Key_Current_Set(12);
    EXPECT_EQ(IO_Key_Current_Get(), 12);
    IO_Start_Step();
    EXPECT_EQ(IO_Key_Current_Get(), 0);
}

TEST_F(InputState, MouseDeltaFollowsThePointerAndALockedMouseIsMeasuredFromTheCentre) {
    IO_Mouse_SetPosition(0, 100, 50);
    IO_Start_Step();
    IO_Mouse_SetPosition(0, 130, 40);
    IO_Start_Step();
    EXPECT_EQ(g_MouseDeltaX, 30);
    EXPECT_EQ(g_MouseDeltaY, -10);
    static int warpedX, warpedY;
    IO_Hooks hooks;
    hooks.windowSize = [](int* w, int* h) { *w = 641, *h = 480; };
    hooks.warpPointer = [](int x, int y) { warpedX = x, warpedY = y; };
    IO_SetHooks(hooks);
    g_MouseLocked = true;
    g_MouseDeltaSkip = 1;
    IO_Start_Step();
    EXPECT_EQ(g_MouseDeltaX, 0);  // the lock's first update is skipped
    EXPECT_EQ(warpedX, 320);
    EXPECT_EQ(warpedY, 240);
    IO_Mouse_SetPosition(0, 330, 235);
    IO_Start_Step();
    EXPECT_EQ(g_MouseDeltaX, 10);
    EXPECT_EQ(g_MouseDeltaY, -5);
}

TEST_F(InputState, TheUpdateCallsTheGamepads) {
    static std::string order;
    order.clear();
    IO_Hooks hooks;
    hooks.gamepadUpdate = [] { order += "g"; };
    IO_SetHooks(hooks);
    IO_Start_Step();
    EXPECT_EQ(order, "g");
    EXPECT_EQ(IO_InputFrames(), 1);
}

TEST_F(InputState, ButtonClearAllClearsOneDeviceOnly) {
    IO_Button_Event(1, true);
    IO_Start_Step();
    _IO_ButtonDown[3 * IO_BUTTON_COUNT] = 1;  // device 3, button 1 (played back)
    IO_Button_Clear_All(0);
    EXPECT_FALSE(IO_Button_Down(1, 0));
    EXPECT_TRUE(IO_Button_Down(1, 3));
    IO_Button_Clear_All(10);
}

}  // namespace

namespace {

TEST_F(InputState, KeyPressAndReleaseBuiltInsWorkWithoutAWindow) {
    RValue result{};
    RValue key{};
    key.kind = KIND_NUMBER;
    key.val = 13;
    F_KeyboardKeyPress(result, nullptr, nullptr, 1, &key);
    IO_Start_Step();
    EXPECT_TRUE(IO_Key_Pressed(13));
    EXPECT_TRUE(IO_Key_Down(13));
    F_KeyboardKeyRelease(result, nullptr, nullptr, 1, &key);
    IO_Start_Step();
    EXPECT_TRUE(IO_Key_Released(13));
    EXPECT_FALSE(IO_Key_Down(13));
    F_KeyboardVirtualGetHeight(result, nullptr, nullptr, 0, nullptr);
    EXPECT_EQ(result.kind, KIND_NUMBER);
    EXPECT_EQ(result.val, 0.0);
}

}  // namespace

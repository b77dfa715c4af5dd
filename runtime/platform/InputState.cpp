// Key and mouse-button state of the step.
#include "runtime/platform/InputState.h"

#include <cstring>

#include "runtime/platform/Input.h"

uint8_t _IO_KeyDown[IO_KEY_COUNT];
uint8_t _IO_KeyPressed[IO_KEY_COUNT];
uint8_t _IO_KeyReleased[IO_KEY_COUNT];
bool g_IO_AnyKeyDown = false;
bool g_IO_AnyKeyPressed = false;
bool g_IO_AnyKeyReleased = false;
bool g_WindowVisible = true;

namespace {

// Presses and releases that arrived since the last step.
uint8_t g_pendingKeyPressed[IO_KEY_COUNT];
uint8_t g_pendingKeyReleased[IO_KEY_COUNT];
uint8_t g_pendingButtonPressed[IO_BUTTON_COUNT + 1];
uint8_t g_pendingButtonReleased[IO_BUTTON_COUNT + 1];
bool g_pendingWheelUp = false;
bool g_pendingWheelDown = false;
uint8_t g_buttonDown[IO_BUTTON_COUNT + 1];
uint8_t g_buttonPressed[IO_BUTTON_COUNT + 1];
uint8_t g_buttonReleased[IO_BUTTON_COUNT + 1];
bool g_wheelUp = false;
bool g_wheelDown = false;
int64_t g_inputFrames = 0;

bool ValidKey(int key) { return key >= 0 && key < IO_KEY_COUNT; }
bool ValidButton(int button, int device) { return device == 0 && button >= 1 && button <= IO_BUTTON_COUNT; }

template <typename T, size_t N>
void Zero(T (&a)[N]) {
    std::memset(a, 0, sizeof a);
}

}  // namespace

void IO_ClearKeysAndButtons() {
    Zero(_IO_KeyDown);
    Zero(_IO_KeyPressed);
    Zero(_IO_KeyReleased);
    Zero(g_pendingKeyPressed);
    Zero(g_pendingKeyReleased);
    Zero(g_pendingButtonPressed);
    Zero(g_pendingButtonReleased);
    Zero(g_buttonDown);
    Zero(g_buttonPressed);
    Zero(g_buttonReleased);
    g_IO_AnyKeyDown = g_IO_AnyKeyPressed = g_IO_AnyKeyReleased = false;
    g_wheelUp = g_wheelDown = g_pendingWheelUp = g_pendingWheelDown = false;
}

void IO_Init() {
    IO_Clear();
    IO_ClearKeysAndButtons();
    g_WindowVisible = true;
    g_inputFrames = 0;
}

void IO_Start_Step() {
    std::memcpy(_IO_KeyPressed, g_pendingKeyPressed, sizeof _IO_KeyPressed);
    std::memcpy(_IO_KeyReleased, g_pendingKeyReleased, sizeof _IO_KeyReleased);
    std::memcpy(g_buttonPressed, g_pendingButtonPressed, sizeof g_buttonPressed);
    std::memcpy(g_buttonReleased, g_pendingButtonReleased, sizeof g_buttonReleased);
    Zero(g_pendingKeyPressed);
    Zero(g_pendingKeyReleased);
    Zero(g_pendingButtonPressed);
    Zero(g_pendingButtonReleased);
    g_IO_AnyKeyPressed = g_IO_AnyKeyReleased = false;
    g_wheelUp = g_pendingWheelUp;
    g_wheelDown = g_pendingWheelDown;
    g_pendingWheelUp = g_pendingWheelDown = false;
    ++g_inputFrames;
}

int64_t IO_InputFrames() { return g_inputFrames; }

bool IO_Key_Down(int key) { return ValidKey(key) && _IO_KeyDown[key] != 0; }
bool IO_Key_Pressed(int key) { return ValidKey(key) && (_IO_KeyPressed[key] & 1); }
bool IO_Key_Released(int key) { return ValidKey(key) && (_IO_KeyReleased[key] & 1); }

bool IO_Button_Down(int button, int device) { return ValidButton(button, device) && g_buttonDown[button]; }
bool IO_Button_Pressed(int button, int device) { return ValidButton(button, device) && g_buttonPressed[button]; }
bool IO_Button_Released(int button, int device) { return ValidButton(button, device) && g_buttonReleased[button]; }
bool IO_Wheel_Up(int device) { return device == 0 && g_wheelUp; }
bool IO_Wheel_Down(int device) { return device == 0 && g_wheelDown; }

void IO_Key_Event(int key, bool down) {
    if (!ValidKey(key)) return;
    if (down) {
        if (!_IO_KeyDown[key]) g_pendingKeyPressed[key] = 1;
        _IO_KeyDown[key] = 1;
        IO_Key_Current_Set(key);
        IO_Key_Last_Set(key);
    } else {
        if (_IO_KeyDown[key]) g_pendingKeyReleased[key] = 1;
        _IO_KeyDown[key] = 0;
        if (IO_Key_Current_Get() == key) IO_Key_Current_Set(0);
    }
}

void IO_Button_Event(int button, bool down) {
    if (!ValidButton(button, 0)) return;
    if (down) {
        if (!g_buttonDown[button]) g_pendingButtonPressed[button] = 1;
        g_buttonDown[button] = 1;
    } else {
        if (g_buttonDown[button]) g_pendingButtonReleased[button] = 1;
        g_buttonDown[button] = 0;
    }
}

void IO_Wheel_Event(int direction) {
    if (direction > 0) g_pendingWheelUp = true;
    if (direction < 0) g_pendingWheelDown = true;
}

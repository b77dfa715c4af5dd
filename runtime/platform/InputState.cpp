// Key and mouse-button state of the step.
#include "runtime/platform/InputState.h"

#include <cstring>

#include "runtime/platform/Input.h"
#include "runtime/platform/VirtualKeys.h"

uint8_t _IO_KeyDown[IO_KEY_COUNT];
uint8_t _IO_KeyPressed[IO_KEY_COUNT];
uint8_t _IO_KeyReleased[IO_KEY_COUNT];
bool g_IO_AnyKeyDown = false;
bool g_IO_AnyKeyPressed = false;
bool g_IO_AnyKeyReleased = false;
bool g_WindowVisible = true;
IO_PointerEvent g_InputEvents[IO_POINTER_EVENT_COUNT];

namespace {

// Presses and releases that arrived since the last step.
uint8_t g_pendingKeyPressed[IO_KEY_COUNT];
// Pending arrays collect edges between steps; IO_Start_Step moves them into the arrays that
// queries read, so an edge is visible for one whole step.
uint8_t g_pendingKeyReleased[IO_KEY_COUNT];
// One slot more than there are buttons, so button numbers 1 to 3 index directly and slot 0 stays
// unused.
uint8_t g_pendingButtonPressed[IO_BUTTON_COUNT + 1];
uint8_t g_pendingButtonReleased[IO_BUTTON_COUNT + 1];
bool g_pendingWheelUp = false;
bool g_pendingWheelDown = false;
uint8_t g_buttonDown[IO_BUTTON_COUNT + 1];
uint8_t g_buttonPressed[IO_BUTTON_COUNT + 1];
uint8_t g_buttonReleased[IO_BUTTON_COUNT + 1];
// Buttons held through virtual keys in this step only.
uint8_t g_virtualButtonDown[IO_BUTTON_COUNT + 1];
bool g_wheelUp = false;
bool g_wheelDown = false;
int64_t g_inputFrames = 0;

bool ValidKey(int key) { return key >= 0 && key < IO_KEY_COUNT; }
// Only device 0 has buttons; any other device reads as not held, pressed or released.
bool ValidButton(int button, int device) { return device == 0 && button >= 1 && button <= IO_BUTTON_COUNT; }

// Takes the array by reference so that sizeof covers all of it; a plain pointer would not compile.
template <typename T, size_t N>
void Zero(T (&a)[N]) {
    std::memset(a, 0, sizeof a);
}

}  // namespace

// Pending edges are cleared along with the visible ones, or a press from before the clear would
// surface at the next step. The pointer records, visibility flag and frame count are left alone.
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
    Zero(g_virtualButtonDown);
    g_IO_AnyKeyDown = g_IO_AnyKeyPressed = g_IO_AnyKeyReleased = false;
    g_wheelUp = g_wheelDown = g_pendingWheelUp = g_pendingWheelDown = false;
}

void IO_Init() {
    IO_Clear();
    IO_ClearKeysAndButtons();
    g_WindowVisible = true;
    g_inputFrames = 0;
    std::memset(g_InputEvents, 0, sizeof g_InputEvents);
    VirtualKeys_Create();
}

void IO_Quit() { VirtualKeys_Free(); }

namespace {

// The mouse as pointer record 0: pressed while any of its buttons is held.
void RefreshMouseRecord() {
    IO_PointerEvent& mouse = g_InputEvents[0];
    bool held = false;
    // Looks at real buttons only, so a button held through a virtual key does not make the mouse
    // itself look pressed.
    for (int b = 1; b <= IO_BUTTON_COUNT; ++b) held = held || g_buttonDown[b];
    // The pressed value has its top bit set and is therefore negative as a signed word; 0 means
    // not pressed.
    mouse.state = held ? IO_POINTER_PRESSED : 0;
    mouse.x = IO_Mouse_X(0);
    mouse.y = IO_Mouse_Y(0);
}

}  // namespace

void IO_Start_Step() {
    // The copy overwrites the last step's edges, which is what ends them; a key with no new edge
    // goes back to 0.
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
    // Virtual holds last one step and must be renewed by the virtual keys each time.
    Zero(g_virtualButtonDown);
    RefreshMouseRecord();
    // Runs after the copies and the mouse refresh: it needs the current pointer record, and edges
    // added through IO_Button_Virtual any earlier would be overwritten.
    ProcessVirtualKeys();
    ++g_inputFrames;
}

int64_t IO_InputFrames() { return g_inputFrames; }

bool IO_Key_Down(int key) { return ValidKey(key) && _IO_KeyDown[key] != 0; }
// Only bit 0 counts; a value with just other bits set reads as not pressed.
bool IO_Key_Pressed(int key) { return ValidKey(key) && (_IO_KeyPressed[key] & 1); }
bool IO_Key_Released(int key) { return ValidKey(key) && (_IO_KeyReleased[key] & 1); }

bool IO_Button_Down(int button, int device) {
    return ValidButton(button, device) && (g_buttonDown[button] || g_virtualButtonDown[button]);
}
bool IO_Button_Pressed(int button, int device) { return ValidButton(button, device) && g_buttonPressed[button]; }
bool IO_Button_Released(int button, int device) { return ValidButton(button, device) && g_buttonReleased[button]; }
bool IO_Wheel_Up(int device) { return device == 0 && g_wheelUp; }
bool IO_Wheel_Down(int device) { return device == 0 && g_wheelDown; }

void IO_Key_Event(int key, bool down) {
    if (!ValidKey(key)) return;
    if (down) {
        // Only a change from up to down is an edge, so auto-repeat adds no press. A tap that
        // begins and ends between two steps leaves both edges pending: the next step reports
        // pressed and released, but not held.
        if (!_IO_KeyDown[key]) g_pendingKeyPressed[key] = 1;
        _IO_KeyDown[key] = 1;
        IO_Key_Current_Set(key);
        IO_Key_Last_Set(key);
    } else {
        if (_IO_KeyDown[key]) g_pendingKeyReleased[key] = 1;
        _IO_KeyDown[key] = 0;
        // Letting go of an older key keeps the newer one current: hold 65, press 66, release 65,
        // and 66 stays. The last key is not touched by a release.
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
    // Turns are flags, not counts: several in one direction merge into one, and both directions
    // can be set in the same step. Zero does nothing.
    if (direction > 0) g_pendingWheelUp = true;
    if (direction < 0) g_pendingWheelDown = true;
}

void IO_Button_Virtual(int button, bool pressed, bool held, bool released) {
    if (!ValidButton(button, 0)) return;
    // Writes this step's state directly, not the pending arrays, and only ever sets flags, so it
    // cannot cancel a real press.
    if (pressed) g_buttonPressed[button] = 1;
    if (held) g_virtualButtonDown[button] = 1;
    if (released) g_buttonReleased[button] = 1;
}

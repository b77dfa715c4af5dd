// The per-step key and mouse-button state the event loops read: held, pressed
// and released per key code and button, the wheel, and the way input comes in.
#pragma once

#include <cstdint>

constexpr int IO_KEY_COUNT = 256;
constexpr int IO_BUTTON_COUNT = 3;  // 1 left, 2 right, 3 middle

// Per key code: held (1 down), pressed and released this step (bit 0 set).
extern uint8_t _IO_KeyDown[IO_KEY_COUNT];
extern uint8_t _IO_KeyPressed[IO_KEY_COUNT];
extern uint8_t _IO_KeyReleased[IO_KEY_COUNT];
// The any-special-key flags (clear in normal use).
extern bool g_IO_AnyKeyDown;
extern bool g_IO_AnyKeyPressed;
extern bool g_IO_AnyKeyReleased;
// The window is visible (no mouse events while it is not).
extern bool g_WindowVisible;

// Pointer-event records of the window: a negative state word while a pointer
// is pressed, with its window position. Record 0 is the mouse, refreshed at
// every step start while a button is held; the virtual keys consume them.
struct IO_PointerEvent {
    int32_t state;
    int32_t x;
    int32_t y;
    int32_t reserved[2];
};
constexpr int IO_POINTER_EVENT_COUNT = 128;
constexpr int32_t IO_POINTER_PRESSED = static_cast<int32_t>(0x80000002u);
extern IO_PointerEvent g_InputEvents[IO_POINTER_EVENT_COUNT];

// Clears all input state (this and the values of Input.h) and creates the
// virtual-key table.
void IO_Init();
// Frees what IO_Init made (the virtual-key table).
void IO_Quit();
// Clears the keys, buttons and wheel (IO_Clear clears the rest).
void IO_ClearKeysAndButtons();
// Starts a step: presses, releases and wheel turns that arrived since the last
// step become this step's; the last step's end. Counts input frames.
void IO_Start_Step();
int64_t IO_InputFrames();

bool IO_Key_Down(int key);
bool IO_Key_Pressed(int key);
bool IO_Key_Released(int key);
// Mouse buttons 1 to 3 of device 0.
bool IO_Button_Down(int button, int device);
bool IO_Button_Pressed(int button, int device);
bool IO_Button_Released(int button, int device);
bool IO_Wheel_Up(int device);
bool IO_Wheel_Down(int device);

// The window layer's (and tests') way in. Held states change at once;
// presses, releases and wheel turns count from the next IO_Start_Step. Key
// codes outside 0-255 and buttons outside 1-3 are ignored. The pointer moves
// with IO_Mouse_SetPosition (Input.h).
void IO_Key_Event(int key, bool down);
void IO_Button_Event(int button, bool down);
void IO_Wheel_Event(int direction);  // > 0 up, < 0 down
// A virtual key's share of a button of device 0 for this step (or-ed over the
// window's own state): pressed, held and released. Only buttons 1-3 exist here.
void IO_Button_Virtual(int button, bool pressed, bool held, bool released);

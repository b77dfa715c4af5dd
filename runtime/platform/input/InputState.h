// The step's input state and the platform side it is taken from: the window's
// event handlers write the platform side as events arrive, and once per step
// IO_Start_Step turns it into the step's keys, buttons, wheel and typed text.
#pragma once

#include <cstdint>

constexpr int IO_KEY_COUNT = 256;
constexpr int IO_BUTTON_COUNT = 5;   // 1 left, 2 right, 3 middle, 4 and 5 further buttons
constexpr int IO_DEVICE_COUNT = 10;  // mouse devices 0-9; only device 0 gets window input
constexpr int IO_STRING_SLOTS = 1025;

// --- the step's state --------------------------------------------------------

// Per key code: held, went down in this step, went up in this step.
extern uint8_t _IO_KeyDown[IO_KEY_COUNT];
extern uint8_t _IO_KeyPressed[IO_KEY_COUNT];
extern uint8_t _IO_KeyReleased[IO_KEY_COUNT];
extern int32_t _IO_LastKey;
extern int32_t _IO_CurrentKey;
extern uint32_t _IO_LastChar;
// The typed text (keyboard_string): up to 1024 code points and a terminating 0.
extern uint32_t _IO_InputString[IO_STRING_SLOTS];
// Its length, shared with the platform side.
extern int32_t g_IO_String_Curr;
// A key outside the 256-entry table went down / up / is held (the "any key"
// events only; window input never sets them, playback restores them).
extern bool g_IO_AnyKeyDown;
extern bool g_IO_AnyKeyPressed;
extern bool g_IO_AnyKeyReleased;
// Key remapping: entry k holds the code key k is stored under.
extern int32_t _IO_KeyMap[IO_KEY_COUNT];
// Per device: the button current in the previous step; the highest button held now.
extern int32_t _IO_LastButton[IO_DEVICE_COUNT];
extern int32_t _IO_CurrentButton[IO_DEVICE_COUNT];
// Per device and button: entry device * 5 + (button - 1).
extern uint8_t _IO_ButtonDown[IO_DEVICE_COUNT * IO_BUTTON_COUNT];
extern uint8_t _IO_ButtonPressed[IO_DEVICE_COUNT * IO_BUTTON_COUNT];
extern uint8_t _IO_ButtonReleased[IO_DEVICE_COUNT * IO_BUTTON_COUNT];
extern uint8_t _IO_WheelUp[IO_DEVICE_COUNT];
extern uint8_t _IO_WheelDown[IO_DEVICE_COUNT];
extern float _IO_WheelX[IO_DEVICE_COUNT];
extern float _IO_WheelY[IO_DEVICE_COUNT];
// Per device: the pointer in window pixels.
extern int32_t g_MousePosX[IO_DEVICE_COUNT];
extern int32_t g_MousePosY[IO_DEVICE_COUNT];
// Pointer movement over the last step, the position it is measured from, and
// the number of coming updates whose locked delta is forced to 0.
extern int32_t g_MouseDeltaX;
extern int32_t g_MouseDeltaY;
extern int32_t g_MouseLastX;
extern int32_t g_MouseLastY;
extern int32_t g_MouseDeltaSkip;
// The pointer is locked to the window centre (the window layer's flag).
extern bool g_MouseLocked;
extern int32_t g_IOFrameCount;
// The window is visible (no mouse events while it is not).
extern bool g_WindowVisible;

// --- the platform side (written by the window's event handlers) -------------

extern uint8_t g_mac_keysDown[IO_KEY_COUNT];
extern uint8_t g_mac_keysDownEdge[IO_KEY_COUNT];
extern uint8_t g_mac_keysUpEdge[IO_KEY_COUNT];
extern int32_t g_mac_curkey;
extern int32_t g_mac_lastkey;
extern uint32_t g_mac_lastchar;
extern uint32_t g_mac_IO_String[IO_STRING_SLOTS];
// Bit n-1 set while button n is held.
extern int32_t g_DoMouseButton;
// Bit n-1 set when button n went down since the last step: a click pressed
// and released between two steps is still held for one step (pressed in
// it) and released in the next, so no click is lost to a short frame.
extern int32_t g_DoMouseButtonDownEdge;
// The buttons as the last step saw them (the edges included).
extern int32_t g_DoMouseButton_Last;
extern int32_t g_MouseX;
extern int32_t g_MouseY;
extern bool g_MouseWheelUp;
extern bool g_MouseWheelDown;
extern float g_MouseWheelX;
extern float g_MouseWheelY;

// Pointer-event records: a negative state word while a pointer is pressed,
// with its window position. Record 0 is the mouse, rewritten every frame; the
// virtual keys consume them.
struct IO_PointerEvent {
    int32_t state;
    int32_t x;
    int32_t y;
    int32_t reserved[2];
};
constexpr int IO_POINTER_EVENT_COUNT = 128;
constexpr int32_t IO_POINTER_PRESSED = static_cast<int32_t>(0x80000002u);
extern IO_PointerEvent g_InputEvents[IO_POINTER_EVENT_COUNT];

// What the input update calls that comes with other modules (gamepads, the
// window's pointer warp); each may be null.
struct IO_Hooks {
    void (*gamepadUpdate)() = nullptr;
    // Shuts the gamepad back end down (at IO_Quit).
    void (*gamepadQuit)() = nullptr;
    // Moves the system pointer to a window position (the locked mouse's centre).
    void (*warpPointer)(int x, int y) = nullptr;
    // The window's size (the locked mouse's centre is its middle).
    void (*windowSize)(int* width, int* height) = nullptr;
};
void IO_SetHooks(const IO_Hooks& hooks);
const IO_Hooks& IO_GetHooks();

// The debug overlay's claim on the input (registered from above; any entry
// may be null): while it takes the mouse the step sees the window's mouse
// buttons as up, while it takes the keyboard the step sees no key held or
// pressed and no typed text; every typed character is also handed to it.
struct IO_OverlayInput {
    bool (*mouseTaken)() = nullptr;
    bool (*keyboardTaken)() = nullptr;
    void (*typed)(int character) = nullptr;
};
void IO_SetOverlayInput(const IO_OverlayInput& input);

// --- lifecycle ---------------------------------------------------------------

// Clears everything on both sides, the key map to identity, and creates the
// virtual-key table.
void IO_Init();
// Shuts the gamepads down (when they exist) and frees the virtual-key table.
void IO_Quit();
// Empties the typed text and clears keys, device 0's buttons and wheel of the
// step; a key still held on the platform side shows again at the next update.
void IO_Clear();
void IO_String_Clear();
void IO_Key_Clear_All();
void IO_Button_Clear_All(int device);
// The key part of IO_Clear and every device's buttons (a room change).
void IO_ClearKeysAndButtons();

// --- per step ----------------------------------------------------------------

void IO_Start_Step();
void IO_Update();
void IO_UpdateM();
int64_t IO_InputFrames();

// --- queries and setters (indices outside their ranges give false or 0) ------

bool IO_Key_Down(int key);
// Whether any key from `first` up is held, pressed or released in this step
// (a pass over the three arrays many keys at a time: most steps have none).
bool IO_AnyKeyState(int first);
bool IO_Key_Pressed(int key);
bool IO_Key_Released(int key);
void IO_Key_Clear(int key);
bool IO_Button_Down(int button, int device);
bool IO_Button_Pressed(int button, int device);
bool IO_Button_Released(int button, int device);
void IO_Button_Clear(int button, int device);
bool IO_Wheel_Up(int device);
bool IO_Wheel_Down(int device);
float IO_Wheel_X(int device);
float IO_Wheel_Y(int device);
int IO_Keymap_Get(int key);
void IO_Keymap_Set(int key, int mapped);
void IO_Keymap_Clear();
int cIO_Keymap_Get(int key);

// The platform side's way in for tests and synthetic input (already remapped
// codes): held states change at once, presses, releases and wheel turns count
// from the next IO_Start_Step. Keys outside 0-255 and buttons outside 1-5 are
// ignored. The pointer moves with IO_Mouse_SetPosition (Input.h).
void IO_Key_Event(int key, bool down);
void IO_Button_Event(int button, bool down);
void IO_Wheel_Event(int direction);  // > 0 up, < 0 down
// The character a key typed as it went down: first handed, whatever it is,
// to the debug overlay's text input; then 32 and above is appended to the
// typed text (keyboard_string) and becomes the last character, 127 takes the
// last one back, other codes below 32 add nothing. A text grown to 1023
// characters starts again from its last one.
void IO_Char_Event(uint32_t c);
// A virtual key's share of a button of device 0 for this step only: pressed,
// held and released.
void IO_Button_Virtual(int button, bool pressed, bool held, bool released);

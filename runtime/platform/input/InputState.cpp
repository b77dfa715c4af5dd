// The step's input state: lifecycle, the per-step update from the platform
// side, and the key, button and wheel queries.
#include "runtime/platform/input/InputState.h"
#include "runtime/platform/input/InputRecording.h"

#include <cstring>

#include "runtime/platform/input/Input.h"
#include "runtime/platform/input/VirtualKeys.h"

uint8_t _IO_KeyDown[IO_KEY_COUNT];
uint8_t _IO_KeyPressed[IO_KEY_COUNT];
uint8_t _IO_KeyReleased[IO_KEY_COUNT];
int32_t _IO_LastKey = 0;
int32_t _IO_CurrentKey = 0;
uint32_t _IO_LastChar = 0;
uint32_t _IO_InputString[IO_STRING_SLOTS];
int32_t g_IO_String_Curr = 0;
bool g_IO_AnyKeyDown = false;
bool g_IO_AnyKeyPressed = false;
bool g_IO_AnyKeyReleased = false;
int32_t _IO_KeyMap[IO_KEY_COUNT];
int32_t _IO_LastButton[IO_DEVICE_COUNT];
int32_t _IO_CurrentButton[IO_DEVICE_COUNT];
uint8_t _IO_ButtonDown[IO_DEVICE_COUNT * IO_BUTTON_COUNT];
uint8_t _IO_ButtonPressed[IO_DEVICE_COUNT * IO_BUTTON_COUNT];
uint8_t _IO_ButtonReleased[IO_DEVICE_COUNT * IO_BUTTON_COUNT];
uint8_t _IO_WheelUp[IO_DEVICE_COUNT];
uint8_t _IO_WheelDown[IO_DEVICE_COUNT];
float _IO_WheelX[IO_DEVICE_COUNT];
float _IO_WheelY[IO_DEVICE_COUNT];
int32_t g_MousePosX[IO_DEVICE_COUNT];
int32_t g_MousePosY[IO_DEVICE_COUNT];
int32_t g_MouseDeltaX = 0;
int32_t g_MouseDeltaY = 0;
int32_t g_MouseLastX = 0;
int32_t g_MouseLastY = 0;
int32_t g_MouseDeltaSkip = 0;
bool g_MouseLocked = false;
int32_t g_IOFrameCount = 0;
bool g_WindowVisible = true;

uint8_t g_mac_keysDown[IO_KEY_COUNT];
uint8_t g_mac_keysDownEdge[IO_KEY_COUNT];
uint8_t g_mac_keysUpEdge[IO_KEY_COUNT];
// Keys whose release was carried into this step already: carried once only.
static uint8_t s_releasePutOff[IO_KEY_COUNT];
int32_t g_mac_curkey = 0;
int32_t g_mac_lastkey = 0;
uint32_t g_mac_lastchar = 0;
uint32_t g_mac_IO_String[IO_STRING_SLOTS];
int32_t g_DoMouseButton = 0;
int32_t g_DoMouseButtonDownEdge = 0;
int32_t g_DoMouseButton_Last = 0;
int32_t g_MouseX = 0;
int32_t g_MouseY = 0;
bool g_MouseWheelUp = false;
bool g_MouseWheelDown = false;
float g_MouseWheelX = 0.0f;
float g_MouseWheelY = 0.0f;

IO_PointerEvent g_InputEvents[IO_POINTER_EVENT_COUNT];

namespace {

IO_Hooks g_hooks;
IO_OverlayInput g_overlayInput;

bool ValidKey(int key) { return key >= 0 && key < IO_KEY_COUNT; }
bool ValidDevice(int device) { return device >= 0 && device < IO_DEVICE_COUNT; }
bool ValidButton(int button, int device) { return ValidDevice(device) && button >= 1 && button <= IO_BUTTON_COUNT; }
int ButtonIndex(int button, int device) { return device * IO_BUTTON_COUNT + (button - 1); }

template <typename T, size_t N>
void Zero(T (&a)[N]) {
    std::memset(a, 0, sizeof a);
}

// The mouse as pointer record 0: pressed while any of its buttons is held.
// The view rewrites it every frame too (with its new-press bit); a step
// without a view (headless, tests) still sees the held mouse here.
void RefreshMouseRecord() {
    IO_PointerEvent& mouse = g_InputEvents[0];
    if (g_DoMouseButton_Last & 0x1F)
        mouse.state |= IO_POINTER_PRESSED;
    else
        mouse.state = 0;
    mouse.x = g_MouseX;
    mouse.y = g_MouseY;
}

}  // namespace

void IO_SetHooks(const IO_Hooks& hooks) { g_hooks = hooks; }
const IO_Hooks& IO_GetHooks() { return g_hooks; }

// --- lifecycle ---------------------------------------------------------------

void IO_String_Clear() {
    Zero(_IO_InputString);
    Zero(g_mac_IO_String);
    g_IO_String_Curr = 0;
}

void IO_Key_Clear_All() {
    _IO_LastKey = _IO_CurrentKey = 0;
    _IO_LastChar = 0;
    g_IO_AnyKeyDown = g_IO_AnyKeyPressed = g_IO_AnyKeyReleased = false;
    g_mac_lastkey = g_mac_curkey = 0;
    Zero(_IO_KeyDown);
    Zero(_IO_KeyPressed);
    Zero(_IO_KeyReleased);
}

void IO_Button_Clear_All(int device) {
    if (!ValidDevice(device)) return;
    _IO_LastButton[device] = _IO_CurrentButton[device] = 0;
    for (int b = 1; b <= IO_BUTTON_COUNT; ++b) {
        const int i = ButtonIndex(b, device);
        _IO_ButtonDown[i] = _IO_ButtonPressed[i] = _IO_ButtonReleased[i] = 0;
    }
    _IO_WheelUp[device] = _IO_WheelDown[device] = 0;
}

void IO_Clear() {
    IO_String_Clear();
    IO_Key_Clear_All();
    IO_Button_Clear_All(0);
}

void IO_ClearKeysAndButtons() {
    IO_Key_Clear_All();
    for (int d = 0; d < IO_DEVICE_COUNT; ++d) IO_Button_Clear_All(d);
}

void IO_Keymap_Clear() {
    for (int k = 0; k < IO_KEY_COUNT; ++k) _IO_KeyMap[k] = k;
}

void IO_Init() {
    Zero(g_InputEvents);
    IO_String_Clear();
    IO_ClearKeysAndButtons();
    Zero(_IO_WheelX);
    Zero(_IO_WheelY);
    Zero(g_MousePosX);
    Zero(g_MousePosY);
    Zero(g_mac_keysDown);
    Zero(g_mac_keysDownEdge);
    Zero(g_mac_keysUpEdge);
    Zero(s_releasePutOff);
    g_mac_lastchar = 0;
    g_DoMouseButton = g_DoMouseButton_Last = g_DoMouseButtonDownEdge = 0;
    g_MouseWheelUp = g_MouseWheelDown = false;
    g_MouseWheelX = g_MouseWheelY = 0.0f;
    g_MouseDeltaX = g_MouseDeltaY = 0;
    g_MouseLastX = g_MouseX;
    g_MouseLastY = g_MouseY;
    g_MouseDeltaSkip = 0;
    g_IOFrameCount = 0;
    g_WindowVisible = true;
    IO_Keymap_Clear();
    IO_OpenRecordFile();
    VirtualKeys_Create();
}

void IO_Quit() {
    if (g_hooks.gamepadQuit) g_hooks.gamepadQuit();
    IO_CloseRecordFile();
    VirtualKeys_Free();
}

// --- per step ----------------------------------------------------------------

void IO_SetOverlayInput(const IO_OverlayInput& input) { g_overlayInput = input; }

namespace {

// Whether any byte of a, b or c in [first, end) is not zero, eight keys at a
// time.
bool AnySet(const uint8_t* a, const uint8_t* b, const uint8_t* c, size_t first, size_t end) {
    uint64_t any = 0;
    size_t k = first;
    for (; k + 8 <= end; k += 8) {
        uint64_t x, y, z;
        std::memcpy(&x, a + k, 8);
        std::memcpy(&y, b + k, 8);
        std::memcpy(&z, c + k, 8);
        any |= x | y | z;
    }
    for (; k < end; ++k) any |= a[k] | b[k] | c[k];
    return any != 0;
}

// Whether any of the first n keys went down or up on the platform side since
// the last step, or has a release put off.
bool AnyKeyEdge(size_t n) { return AnySet(g_mac_keysDownEdge, g_mac_keysUpEdge, s_releasePutOff, 0, n); }

// Each byte of the word as 1 when it is not zero, else 0.
uint64_t NonZeroBytes(uint64_t w) {
    constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
    return ((((w & kLow7) + kLow7) | w) >> 7) & 0x0101010101010101ull;
}

}  // namespace

bool IO_AnyKeyState(int first) {
    if (first < 0) first = 0;
    if (first >= IO_KEY_COUNT) return false;
    return AnySet(_IO_KeyDown, _IO_KeyPressed, _IO_KeyReleased, size_t(first), IO_KEY_COUNT);
}

void IO_UpdateM() {
    const bool mouseTaken = g_overlayInput.mouseTaken && g_overlayInput.mouseTaken();
    const bool keyboardTaken = g_overlayInput.keyboardTaken && g_overlayInput.keyboardTaken();
    g_MousePosX[0] = g_MouseX;
    g_MousePosY[0] = g_MouseY;
    _IO_LastButton[0] = _IO_CurrentButton[0];
    int current = 0;
    // A button pressed and released since the last step counts as held now.
    const int32_t seen = g_DoMouseButton | g_DoMouseButtonDownEdge;
    g_DoMouseButtonDownEdge = 0;
    for (int b = 1; b <= IO_BUTTON_COUNT; ++b) {
        const int bit = 1 << (b - 1);
        const bool held = !mouseTaken && (seen & bit) != 0;
        const bool was = (g_DoMouseButton_Last & bit) != 0;
        const int i = ButtonIndex(b, 0);
        _IO_ButtonDown[i] = held ? 1 : 0;
        if (held && !was) _IO_ButtonPressed[i] = 1;
        if (!held && was) _IO_ButtonReleased[i] = 1;
        if (held) current = b;
    }
    _IO_CurrentButton[0] = current;
    _IO_WheelUp[0] = g_MouseWheelUp ? 1 : 0;
    _IO_WheelDown[0] = (g_MouseWheelDown && !g_MouseWheelUp) ? 1 : 0;  // up wins
    _IO_WheelX[0] = g_MouseWheelX;
    _IO_WheelY[0] = g_MouseWheelY;
    g_MouseWheelUp = g_MouseWheelDown = false;
    g_MouseWheelX = g_MouseWheelY = 0.0f;
    if (!keyboardTaken) {
        std::memcpy(_IO_InputString, g_mac_IO_String, sizeof _IO_InputString);
        _IO_LastChar = g_mac_lastchar;
    }
    g_DoMouseButton_Last = seen;
    _IO_CurrentKey = g_mac_curkey;
    _IO_LastKey = g_mac_lastkey;
    // Code 255 is never taken from the platform side. A key pressed and
    // released since the last step (a quick Ctrl+P, say, or one step of a
    // loaded machine) is held in this step, pressed in it, and released in
    // the next, as a click is: a chord is never lost to a long frame.
    // Likewise a key held over the last step and let go in the same frame as
    // another key goes down (Ctrl held, then P pressed and both let go before
    // the next step) is still held in this step and released in the next, so
    // the chord is seen; a release is put off once only.
    constexpr size_t kCopied = IO_KEY_COUNT - 1;
    if (!AnyKeyEdge(kCopied)) {
        // No key went down or up since the last step and no release waits:
        // every key is as held on the platform side, none pressed or released.
        size_t k = 0;
        for (; k + 8 <= kCopied; k += 8) {
            uint64_t held;
            std::memcpy(&held, g_mac_keysDown + k, 8);
            held = NonZeroBytes(held);
            std::memcpy(_IO_KeyDown + k, &held, 8);
        }
        for (; k < kCopied; ++k) _IO_KeyDown[k] = g_mac_keysDown[k] != 0 ? 1 : 0;
        std::memset(_IO_KeyPressed, 0, kCopied);
        std::memset(_IO_KeyReleased, 0, kCopied);
        if (keyboardTaken) std::memset(_IO_KeyDown, 0, kCopied);
        return;
    }
    bool anyPressed = false;
    for (size_t k = 0; k < kCopied; ++k) anyPressed = anyPressed || g_mac_keysDownEdge[k];
    for (size_t k = 0; k < kCopied; ++k) {
        const bool quick = g_mac_keysDownEdge[k] && !g_mac_keysDown[k];
        const bool heldForChord =
            anyPressed && !quick && g_mac_keysUpEdge[k] && !g_mac_keysDown[k] && !s_releasePutOff[k];
        _IO_KeyDown[k] = (g_mac_keysDown[k] || quick || heldForChord) ? 1 : 0;
        _IO_KeyPressed[k] = g_mac_keysDownEdge[k];
        _IO_KeyReleased[k] = (g_mac_keysUpEdge[k] && !quick && !heldForChord) ? 1 : 0;
        g_mac_keysUpEdge[k] = (quick || heldForChord) ? 1 : 0;
        s_releasePutOff[k] = (quick || heldForChord) ? 1 : 0;
        g_mac_keysDownEdge[k] = 0;
    }
    if (keyboardTaken) {
        std::memset(_IO_KeyDown, 0, kCopied);
        std::memset(_IO_KeyPressed, 0, kCopied);
    }
}

void IO_Update() {
    IO_UpdateM();
    const int x = g_MousePosX[0], y = g_MousePosY[0];
    if (g_MouseLocked) {
        int w = 0, h = 0;
        if (g_hooks.windowSize) g_hooks.windowSize(&w, &h);
        const int cx = w / 2, cy = h / 2;
        if (g_MouseDeltaSkip > 0) {
            --g_MouseDeltaSkip;
            g_MouseDeltaX = g_MouseDeltaY = 0;
        } else {
            g_MouseDeltaX = x - cx;
            g_MouseDeltaY = y - cy;
        }
        if (g_hooks.warpPointer) g_hooks.warpPointer(cx, cy);
        g_MouseLastX = cx;
        g_MouseLastY = cy;
    } else {
        g_MouseDeltaX = x - g_MouseLastX;
        g_MouseDeltaY = y - g_MouseLastY;
        g_MouseLastX = x;
        g_MouseLastY = y;
    }
    if (g_hooks.gamepadUpdate) g_hooks.gamepadUpdate();
    RefreshMouseRecord();
    ProcessVirtualKeys();
    // The sink's playback overrides what the live update produced.
    InputSink_Step();
}

void IO_Start_Step() {
    ++g_IOFrameCount;
    Zero(_IO_KeyPressed);
    Zero(_IO_KeyReleased);
    Zero(_IO_ButtonPressed);
    Zero(_IO_ButtonReleased);
    Zero(_IO_WheelUp);
    Zero(_IO_WheelDown);
    g_IO_AnyKeyPressed = g_IO_AnyKeyReleased = false;
    // A played-back file replaces the whole live update.
    if (IO_RecordFileIsPlayback()) {
        IO_Playback_Update();
    } else {
        IO_Update();
    }
    IO_Record();
}

int64_t IO_InputFrames() { return g_IOFrameCount; }

// --- queries and setters -----------------------------------------------------

bool IO_Key_Down(int key) { return ValidKey(key) && _IO_KeyDown[key] != 0; }
bool IO_Key_Pressed(int key) { return ValidKey(key) && _IO_KeyPressed[key] != 0; }
bool IO_Key_Released(int key) { return ValidKey(key) && _IO_KeyReleased[key] != 0; }

void IO_Key_Clear(int key) {
    if (!ValidKey(key)) return;
    _IO_KeyDown[key] = _IO_KeyPressed[key] = _IO_KeyReleased[key] = 0;
}

bool IO_Button_Down(int button, int device) {
    return ValidButton(button, device) && _IO_ButtonDown[ButtonIndex(button, device)];
}
bool IO_Button_Pressed(int button, int device) {
    return ValidButton(button, device) && _IO_ButtonPressed[ButtonIndex(button, device)];
}
bool IO_Button_Released(int button, int device) {
    return ValidButton(button, device) && _IO_ButtonReleased[ButtonIndex(button, device)];
}

void IO_Button_Clear(int button, int device) {
    if (!ValidButton(button, device)) return;
    const int i = ButtonIndex(button, device);
    _IO_ButtonDown[i] = _IO_ButtonPressed[i] = _IO_ButtonReleased[i] = 0;
}

bool IO_Wheel_Up(int device) { return ValidDevice(device) && _IO_WheelUp[device]; }
bool IO_Wheel_Down(int device) { return ValidDevice(device) && _IO_WheelDown[device]; }
float IO_Wheel_X(int device) { return ValidDevice(device) ? _IO_WheelX[device] : 0.0f; }
float IO_Wheel_Y(int device) { return ValidDevice(device) ? _IO_WheelY[device] : 0.0f; }

int IO_Keymap_Get(int key) { return ValidKey(key) ? _IO_KeyMap[key] : key; }
void IO_Keymap_Set(int key, int mapped) {
    if (ValidKey(key)) _IO_KeyMap[key] = mapped;
}
int cIO_Keymap_Get(int key) { return IO_Keymap_Get(key); }

// --- the platform side's way in ----------------------------------------------

void IO_Key_Event(int key, bool down) {
    if (!ValidKey(key)) return;
    if (down) {
        if (!g_mac_keysDown[key]) g_mac_keysDownEdge[key] = 1;
        g_mac_keysDown[key] = 1;
        g_mac_curkey = g_mac_lastkey = key;
    } else {
        g_mac_keysUpEdge[key] = 1;
        g_mac_keysDown[key] = 0;
        if (g_mac_curkey == key) g_mac_curkey = 0;
    }
}

void IO_Button_Event(int button, bool down) {
    if (button < 1 || button > IO_BUTTON_COUNT) return;
    const int bit = 1 << (button - 1);
    if (down) {
        g_DoMouseButton |= bit;
        g_DoMouseButtonDownEdge |= bit;
    } else
        g_DoMouseButton &= ~bit;
}

void IO_Wheel_Event(int direction) {
    if (direction > 0) {
        g_MouseWheelUp = true;
        g_MouseWheelY = 1.0f;
    }
    if (direction < 0) {
        g_MouseWheelDown = true;
        g_MouseWheelY = -1.0f;
    }
}

void IO_Char_Event(uint32_t c) {
    // The overlay's text input sees every character, the delete and the
    // control characters too: it edits its own fields with them.
    if (g_overlayInput.typed) g_overlayInput.typed(int(c));
    constexpr int kLongest = IO_STRING_SLOTS - 2;
    if (g_IO_String_Curr >= kLongest) {
        const uint32_t kept = g_IO_String_Curr > 0 ? g_mac_IO_String[g_IO_String_Curr - 1] : 0;
        std::memset(g_mac_IO_String, 0, sizeof g_mac_IO_String);
        g_mac_IO_String[0] = kept;
        g_IO_String_Curr = 1;
    }
    if (c == 127) {
        if (g_IO_String_Curr > 0) --g_IO_String_Curr;
    } else if (c >= 32) {
        g_mac_IO_String[g_IO_String_Curr++] = c;
        g_mac_lastchar = c;
    }
    g_mac_IO_String[g_IO_String_Curr] = 0;
}

void IO_Button_Virtual(int button, bool pressed, bool held, bool released) {
    if (!ValidButton(button, 0)) return;
    const int i = ButtonIndex(button, 0);
    if (pressed) _IO_ButtonPressed[i] = 1;
    if (held) _IO_ButtonDown[i] = 1;
    if (released) _IO_ButtonReleased[i] = 1;
}

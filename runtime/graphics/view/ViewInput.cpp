// The view's mouse and keyboard handlers: they write only the platform side of
// the input state, which the step takes over at its start.
#include <SDL2/SDL.h>

#include <cstring>
#include <mutex>

#include "runtime/graphics/view/GLView.h"
#include "runtime/platform/input/InputState.h"
#include "runtime/platform/window/WindowSize.h"

namespace {

// Mac key code -> engine key code, applied in order over the identity (with
// 97-122 as 65-90); a later pair for the same Mac code wins.
constexpr int kKeyPairs[][2] = {
    // digits
    {29, 48},
    {18, 49},
    {19, 50},
    {20, 51},
    {21, 52},
    {23, 53},
    {22, 54},
    {26, 55},
    {28, 56},
    {25, 57},
    // letters by key position, and punctuation
    {0, 65},
    {1, 83},
    {2, 68},
    {3, 70},
    {4, 72},
    {5, 71},
    {6, 90},
    {7, 88},
    {8, 67},
    {9, 86},
    {11, 66},
    {12, 81},
    {13, 87},
    {14, 69},
    {15, 82},
    {16, 89},
    {17, 84},
    {27, 109},
    {30, 221},
    {31, 79},
    {32, 85},
    {33, 219},
    {34, 73},
    {35, 80},
    {37, 76},
    {38, 74},
    {39, 222},
    {40, 75},
    {41, 186},
    {42, 220},
    {43, 188},
    {44, 191},
    {45, 78},
    {46, 77},
    {47, 190},
    {50, 223},
    // keypad
    {65, 110},
    {67, 106},
    {69, 107},
    {75, 111},
    {78, 109},
    {82, 96},
    {83, 97},
    {84, 98},
    {85, 99},
    {86, 100},
    {87, 101},
    {88, 102},
    {89, 103},
    {91, 104},
    {92, 105},
    // navigation and editing
    {121, 34},
    {116, 33},
    {51, 46},
    {117, 46},
    {76, 13},
    {115, 36},
    {119, 35},
    {114, 45},
    {49, 32},
    {126, 38},
    {124, 39},
    {123, 37},
    {125, 40},
    {53, 27},
    {51, 8},
    {48, 9},
    {36, 13},
    // function keys
    {122, 112},
    {120, 113},
    {99, 114},
    {118, 115},
    {96, 116},
    {97, 117},
    {98, 118},
    {100, 119},
    {101, 120},
    {109, 121},
    {103, 122},
    {111, 123}};

struct KeyTable {
    int entry[256];
    KeyTable() {
        for (int i = 0; i < 256; ++i) entry[i] = (i >= 97 && i <= 122) ? i - 32 : i;
        for (const auto& pair : kKeyPairs) entry[pair[0]] = pair[1];
    }
};

const KeyTable& Table() {
    static const KeyTable table;
    return table;
}

// The Mac key code of the key at each place of the keyboard, so that the key
// table above stays the one source of engine codes.
struct ScancodeTable {
    int mac[SDL_NUM_SCANCODES];
    ScancodeTable() {
        for (int& m : mac) m = -1;
        const int letters[26] = {0,  11, 8,  2,  14, 3, 5,  4,  34, 38, 40, 37, 46,
                                 45, 31, 35, 12, 15, 1, 17, 32, 9,  13, 7,  16, 6};
        for (int i = 0; i < 26; ++i) mac[SDL_SCANCODE_A + i] = letters[i];
        const int digits[10] = {18, 19, 20, 21, 23, 22, 26, 28, 25, 29};  // 1..9, 0
        for (int i = 0; i < 10; ++i) mac[SDL_SCANCODE_1 + i] = digits[i];
        const int keypad[10] = {83, 84, 85, 86, 87, 88, 89, 91, 92, 82};  // 1..9, 0
        for (int i = 0; i < 10; ++i) mac[SDL_SCANCODE_KP_1 + i] = keypad[i];
        const int functions[12] = {122, 120, 99, 118, 96, 97, 98, 100, 101, 109, 103, 111};
        for (int i = 0; i < 12; ++i) mac[SDL_SCANCODE_F1 + i] = functions[i];
        const int pairs[][2] = {
            {SDL_SCANCODE_RETURN, 36},      {SDL_SCANCODE_ESCAPE, 53},       {SDL_SCANCODE_BACKSPACE, 51},
            {SDL_SCANCODE_TAB, 48},         {SDL_SCANCODE_SPACE, 49},        {SDL_SCANCODE_MINUS, 27},
            {SDL_SCANCODE_EQUALS, 24},      {SDL_SCANCODE_LEFTBRACKET, 33},  {SDL_SCANCODE_RIGHTBRACKET, 30},
            {SDL_SCANCODE_BACKSLASH, 42},   {SDL_SCANCODE_NONUSHASH, 42},    {SDL_SCANCODE_SEMICOLON, 41},
            {SDL_SCANCODE_APOSTROPHE, 39},  {SDL_SCANCODE_GRAVE, 50},        {SDL_SCANCODE_COMMA, 43},
            {SDL_SCANCODE_PERIOD, 47},      {SDL_SCANCODE_SLASH, 44},        {SDL_SCANCODE_NONUSBACKSLASH, 10},
            {SDL_SCANCODE_INSERT, 114},     {SDL_SCANCODE_HOME, 115},        {SDL_SCANCODE_PAGEUP, 116},
            {SDL_SCANCODE_DELETE, 117},     {SDL_SCANCODE_END, 119},         {SDL_SCANCODE_PAGEDOWN, 121},
            {SDL_SCANCODE_RIGHT, 124},      {SDL_SCANCODE_LEFT, 123},        {SDL_SCANCODE_DOWN, 125},
            {SDL_SCANCODE_UP, 126},         {SDL_SCANCODE_NUMLOCKCLEAR, 71}, {SDL_SCANCODE_KP_DIVIDE, 75},
            {SDL_SCANCODE_KP_MULTIPLY, 67}, {SDL_SCANCODE_KP_MINUS, 78},     {SDL_SCANCODE_KP_PLUS, 69},
            {SDL_SCANCODE_KP_ENTER, 76},    {SDL_SCANCODE_KP_PERIOD, 65},    {SDL_SCANCODE_KP_EQUALS, 81},
            {SDL_SCANCODE_F13, 105},        {SDL_SCANCODE_F14, 107},         {SDL_SCANCODE_F15, 113},
            {SDL_SCANCODE_LSHIFT, 56},      {SDL_SCANCODE_RSHIFT, 60},       {SDL_SCANCODE_LCTRL, 59},
            {SDL_SCANCODE_RCTRL, 62},       {SDL_SCANCODE_LALT, 58},         {SDL_SCANCODE_RALT, 61},
            {SDL_SCANCODE_LGUI, 55},        {SDL_SCANCODE_RGUI, 54},         {SDL_SCANCODE_CAPSLOCK, 57},
        };
        for (const auto& p : pairs) mac[p[0]] = p[1];
    }
};

const ScancodeTable& Scancodes() {
    static const ScancodeTable table;
    return table;
}

constexpr uint32_t kShiftFlag = 0x20000;
constexpr uint32_t kControlFlag = 0x40000;
constexpr uint32_t kOptionFlag = 0x80000;
constexpr uint32_t kCommandFlag = 0x100000;
constexpr uint32_t kCapsLockFlag = 0x10000;
constexpr uint32_t kNumericPadFlag = 0x200000;
// The device-dependent low bits a key equivalent's test ignores.
constexpr uint32_t kDeviceDependentBits = 0xFFFF;
// The initial window flag that allows full screen.
constexpr uint32_t kFullScreenAllowedFlag = 0x80;

bool ValidKey(int key) { return key >= 0 && key < IO_KEY_COUNT; }

// The handlers run under the view's lock (re-entrant: a handler may call another).
std::recursive_mutex& ViewLock() {
    static std::recursive_mutex lock;
    return lock;
}

void PressKey(int key) {
    if (!ValidKey(key)) return;
    g_mac_curkey = g_mac_lastkey = key;
    if (!g_mac_keysDown[key]) g_mac_keysDownEdge[key] = 1;
    g_mac_keysDown[key] = 1;
}

void ReleaseHeldKey(int key) {
    if (!ValidKey(key)) return;
    if (g_mac_keysDown[key]) g_mac_keysUpEdge[key] = 1;
    g_mac_keysDown[key] = 0;
    if (g_mac_curkey == key) g_mac_curkey = 0;
}

uint32_t FirstCodePoint(const char* utf8) {
    const auto* p = reinterpret_cast<const unsigned char*>(utf8);
    if (!p || !*p) return 0;
    const unsigned char c = *p;
    const int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    uint32_t v = extra ? (c & (0x3F >> extra)) : c;
    for (int i = 1; i <= extra; ++i) {
        if ((p[i] & 0xC0) != 0x80) return 0;
        v = (v << 6) | (p[i] & 0x3F);
    }
    return v;
}

uint32_t ModifierFlags(uint16_t mod) {
    uint32_t flags = 0;
    if (mod & KMOD_SHIFT) flags |= kShiftFlag;
    if (mod & KMOD_CTRL) flags |= kControlFlag;
    if (mod & KMOD_ALT) flags |= kOptionFlag;
    if (mod & KMOD_GUI) flags |= kCommandFlag;
    return flags;
}

// The flags a key equivalent is tested against: the modifiers with caps
// lock and the numeric pad, each of which fails the test.
uint32_t KeyEquivalentFlags(uint16_t mod, int scancode) {
    uint32_t flags = ModifierFlags(mod);
    if (mod & KMOD_CAPS) flags |= kCapsLockFlag;
    if (scancode >= SDL_SCANCODE_KP_DIVIDE && scancode <= SDL_SCANCODE_KP_PERIOD) flags |= kNumericPadFlag;
    return flags;
}

bool IsModifierScancode(int scancode) { return scancode >= SDL_SCANCODE_LCTRL && scancode <= SDL_SCANCODE_RGUI; }

}  // namespace

int KeyTableEntry(int macKeyCode) { return macKeyCode >= 0 && macKeyCode < 256 ? Table().entry[macKeyCode] : 0; }

int MacKeyCodeOfScancode(int scancode) {
    return scancode >= 0 && scancode < SDL_NUM_SCANCODES ? Scancodes().mac[scancode] : -1;
}

int getVirtualKeyEquivalent(int macKeyCode, uint32_t letter) {
    if (letter >= 'A' && letter <= 'Z') return static_cast<int>(letter);
    if (letter >= 'a' && letter <= 'z') return static_cast<int>(letter) - 32;
    return KeyTableEntry(macKeyCode);
}

// --- mouse -------------------------------------------------------------------

void ZVGLView::updateMousePos(double x, double y) {
    const double W = m_frame.width, H = m_frame.height;
    if (W <= 0 || H <= 0) return;
    // The point in drawable pixels with y downwards (SDL's points already
    // count y from the top).
    g_MouseX = static_cast<int32_t>(x * g_DeviceWidth / W);
    g_MouseY =
        static_cast<int32_t>(static_cast<double>(static_cast<float>(g_DeviceHeight) * static_cast<float>(y)) / H);
}

void ZVGLView::mouseMoved(double x, double y) { updateMousePos(x, y); }

void ZVGLView::mouseDown(double x, double y, bool control) {
    if (control) return rightMouseDown(x, y);
    updateMousePos(x, y);
    g_DoMouseButton |= 1;
    g_DoMouseButtonDownEdge |= 1;
    bNewMouseDown = true;
}

void ZVGLView::mouseUp(double x, double y, bool control) {
    if (control) return rightMouseUp(x, y);
    updateMousePos(x, y);
    g_DoMouseButton &= ~1;
}

void ZVGLView::rightMouseDown(double x, double y) {
    updateMousePos(x, y);
    g_DoMouseButton |= 2;
    g_DoMouseButtonDownEdge |= 2;
    bNewMouseDown = true;
}

void ZVGLView::rightMouseUp(double x, double y) {
    updateMousePos(x, y);
    g_DoMouseButton &= ~2;
}

namespace {
int OtherButtonBit(int number) { return number == 2 ? 4 : number == 3 ? 8 : number == 4 ? 16 : 0; }
}  // namespace

void ZVGLView::otherMouseDown(double x, double y, int number) {
    updateMousePos(x, y);
    g_DoMouseButton |= OtherButtonBit(number);
    g_DoMouseButtonDownEdge |= OtherButtonBit(number);
    bNewMouseDown = true;
}

void ZVGLView::otherMouseUp(double x, double y, int number) {
    updateMousePos(x, y);
    g_DoMouseButton &= ~OtherButtonBit(number);
}

void ZVGLView::scrollWheel(float deltaX, float deltaY) {
    g_MouseWheelX = deltaX;
    g_MouseWheelY = deltaY;
    if (deltaY > 0) g_MouseWheelUp = true;
    if (deltaY < 0) g_MouseWheelDown = true;
}

void ZVGLView::updateEvents() {
    std::lock_guard<std::recursive_mutex> guard(ViewLock());
    IO_PointerEvent& record = g_InputEvents[0];
    // A click pressed and released since the last frame is still its new
    // press: the release leaves `bNewMouseDown` for this frame to report.
    record.state =
        ((g_DoMouseButton & 0x1F) || bNewMouseDown) ? static_cast<int32_t>((bNewMouseDown ? 1u : 0u) | 0x80000002u) : 0;
    record.x = g_MouseX;
    record.y = g_MouseY;
    bNewMouseDown = false;
}

// --- keyboard ----------------------------------------------------------------

void ZVGLView::keyDown(int key, bool repeat) {
    std::lock_guard<std::recursive_mutex> guard(ViewLock());
    key = cIO_Keymap_Get(key);
    // A remapped code outside the table has nowhere to be stored.
    if (!ValidKey(key)) return;
    g_mac_curkey = g_mac_lastkey = key;
    const bool wasHeld = g_mac_keysDown[key] != 0;
    if (!wasHeld) g_mac_keysDownEdge[key] = 1;
    g_mac_keysDown[key] = 1;
    // The text this key types comes with it (the window system sends it
    // apart); a repeat, or a key already held, types nothing.
    m_textPending = !wasHeld && !repeat;
}

void ZVGLView::textInput(const char* utf8) {
    std::lock_guard<std::recursive_mutex> guard(ViewLock());
    if (!m_textPending) return;
    m_textPending = false;
    const uint32_t c = FirstCodePoint(utf8);
    if (c) appendToIOString(c);
}

void ZVGLView::keyUp(int key) {
    std::lock_guard<std::recursive_mutex> guard(ViewLock());
    key = cIO_Keymap_Get(key);
    if (!ValidKey(key)) return;
    g_mac_keysUpEdge[key] = 1;
    g_mac_keysDown[key] = 0;
    if (g_mac_curkey == key) g_mac_curkey = 0;
    m_textPending = false;
}

void ZVGLView::flagsChanged(uint32_t flags, int macKeyCode) {
    std::lock_guard<std::recursive_mutex> guard(ViewLock());
    struct Modifier {
        uint32_t flag;
        int generic;
        int leftCode, left;
        int rightCode, right;
    };
    static const Modifier kModifiers[3] = {
        {kShiftFlag, 16, 56, 160, 60, 161},
        {kControlFlag, 17, 59, 162, 62, 163},
        {kOptionFlag, 18, 58, 164, 61, 165},
    };
    for (const Modifier& m : kModifiers) {
        const int sided = macKeyCode == m.leftCode ? m.left : macKeyCode == m.rightCode ? m.right : 0;
        if (flags & m.flag) {
            PressKey(m.generic);
            if (sided) PressKey(sided);
        } else {
            ReleaseHeldKey(m.generic);
            if (sided) ReleaseHeldKey(sided);
        }
    }
    if (macKeyCode == 54 || macKeyCode == 55) {
        const int key = macKeyCode == 54 ? 91 : 92;
        if (flags & kCommandFlag)
            PressKey(key);
        else
            ReleaseHeldKey(key);
    }
}

bool ZVGLView::performKeyEquivalent(uint32_t modifierFlags, uint32_t character) {
    return (modifierFlags & ~kDeviceDependentBits) == (kCommandFlag | kControlFlag) && character == 'f' &&
           (g_InitialScreenFlags & kFullScreenAllowedFlag) == 0;
}

void ZVGLView::appendToIOString(uint32_t c) { IO_Char_Event(c); }

void ZVGLView::fakeKeyDown(int key) { FakeKeyDown(key); }
void ZVGLView::fakeKeyUp(int key) { FakeKeyUp(key); }

void ZVGLView::clearKeys() { ClearPlatformKeys(); }

// --- SDL events --------------------------------------------------------------

bool ZVGLView::handleEvent(const SDL_Event& e) {
    switch (e.type) {
        case SDL_MOUSEMOTION:
            mouseMoved(e.motion.x, e.motion.y);
            return true;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            const bool down = e.type == SDL_MOUSEBUTTONDOWN;
            const double x = e.button.x, y = e.button.y;
            switch (e.button.button) {
                case SDL_BUTTON_LEFT: {
                    const bool control = (SDL_GetModState() & KMOD_CTRL) != 0;
                    down ? mouseDown(x, y, control) : mouseUp(x, y, control);
                    break;
                }
                case SDL_BUTTON_RIGHT:
                    down ? rightMouseDown(x, y) : rightMouseUp(x, y);
                    break;
                case SDL_BUTTON_MIDDLE:
                    down ? otherMouseDown(x, y, 2) : otherMouseUp(x, y, 2);
                    break;
                case SDL_BUTTON_X1:
                    down ? otherMouseDown(x, y, 3) : otherMouseUp(x, y, 3);
                    break;
                case SDL_BUTTON_X2:
                    down ? otherMouseDown(x, y, 4) : otherMouseUp(x, y, 4);
                    break;
                default:
                    break;
            }
            return true;
        }
        case SDL_MOUSEWHEEL: {
            float dx = e.wheel.preciseX, dy = e.wheel.preciseY;
            if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) {
                dx = -dx;
                dy = -dy;
            }
            scrollWheel(dx, dy);
            return true;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const int scancode = e.key.keysym.scancode;
            const int mac = MacKeyCodeOfScancode(scancode);
            if (mac < 0) return true;
            if (IsModifierScancode(scancode)) {
                flagsChanged(ModifierFlags(e.key.keysym.mod), mac);
                return true;
            }
            if (scancode == SDL_SCANCODE_CAPSLOCK) return true;
            const SDL_Keycode sym = e.key.keysym.sym;
            const uint32_t letter = (sym >= 'a' && sym <= 'z') ? static_cast<uint32_t>(sym) : 0;
            const int key = getVirtualKeyEquivalent(mac, letter);
            // The full-screen shortcut is swallowed while full screen is not
            // allowed; otherwise it reaches the game as any key does (there
            // is no menu here to take it).
            if (e.type == SDL_KEYDOWN && performKeyEquivalent(KeyEquivalentFlags(e.key.keysym.mod, scancode), letter))
                return true;
            if (e.type == SDL_KEYDOWN) {
                keyDown(key, e.key.repeat != 0);
                // Backspace types the delete character, which takes back the last one.
                // Tab, Return and Escape come with no text from the window
                // system and type none here: the typed text ignores control
                // characters, and the overlay reads those keys from its key
                // map (a tab handed as a character too would be typed twice).
                if (scancode == SDL_SCANCODE_BACKSPACE) textInput("\x7f");
            } else {
                keyUp(key);
            }
            return true;
        }
        case SDL_TEXTINPUT:
            textInput(e.text.text);
            return true;
        default:
            return false;
    }
}

// --- plain functions ---------------------------------------------------------

// Synthetic keys need no window: without one (headless) they still reach
// the step's state.
void FakeKeyDown(int key) {
    std::lock_guard<std::recursive_mutex> guard(ViewLock());
    PressKey(cIO_Keymap_Get(key));
}

void FakeKeyUp(int key) {
    std::lock_guard<std::recursive_mutex> guard(ViewLock());
    key = cIO_Keymap_Get(key);
    if (!ValidKey(key)) return;
    g_mac_keysUpEdge[key] = 1;
    g_mac_keysDown[key] = 0;
}

void clearkey(int key) { ReleaseHeldKey(key); }

void ClearPlatformKeys() {
    std::memset(g_mac_keysDown, 0, sizeof g_mac_keysDown);
    std::memset(g_mac_keysDownEdge, 0, sizeof g_mac_keysDownEdge);
    std::memset(g_mac_keysUpEdge, 0, sizeof g_mac_keysUpEdge);
}

// The step's keyboard and mouse values as the built-in variables see them.
#include "runtime/platform/input/Input.h"

#include "runtime/platform/input/InputState.h"

namespace {

// Guards the per-device arrays: getters answer 0 for a device out of range, and setters ignore it.
bool ValidDevice(int device) { return device >= 0 && device < IO_DEVICE_COUNT; }
// The upper bound is inclusive, unlike the device check: a button is a stored value here, not an
// index.
bool ValidButton(int button) { return button >= 0 && button <= IO_BUTTON_COUNT; }

// Room for 1024 code points of up to 4 bytes and the terminator.
char s_utf8[IO_STRING_MAX * 4 + 1];

// Writes 1 to 4 bytes without a terminator and returns how many, so the caller can advance: 0x20AC
// becomes E2 82 AC.
int EncodeUtf8(uint32_t c, char* out) {
    if (c < 0x80) {
        out[0] = char(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = char(0xC0 | (c >> 6));
        out[1] = char(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        out[0] = char(0xE0 | (c >> 12));
        out[1] = char(0x80 | ((c >> 6) & 0x3F));
        out[2] = char(0x80 | (c & 0x3F));
        return 3;
    }
    // A value beyond the Unicode range becomes U+FFFD, which fits in three bytes; the call below
    // therefore recurses once at most.
    if (c > 0x10FFFF) c = 0xFFFD;
    if (c < 0x10000) return EncodeUtf8(c, out);
    out[0] = char(0xF0 | (c >> 18));
    out[1] = char(0x80 | ((c >> 12) & 0x3F));
    out[2] = char(0x80 | ((c >> 6) & 0x3F));
    out[3] = char(0x80 | (c & 0x3F));
    return 4;
}

// One code point of UTF-8 text; a malformed byte stands for itself.
uint32_t DecodeUtf8(const unsigned char*& p) {
    const unsigned char c = *p++;
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    if (extra == 0) return c;
    // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for 1, 2 or 3 following
    // bytes. E2 82 AC starts as 2, then becomes 0x82 and 0x20AC.
    uint32_t v = c & (0x3F >> extra);
    for (int i = 0; i < extra; ++i) {
        // The terminating zero is no continuation byte either, so a sequence cut off by the end of
        // the text is never read past it.
        if ((*p & 0xC0) != 0x80) return c;
        v = (v << 6) | (*p++ & 0x3F);
    }
    return v;
}

}  // namespace

int IO_Button_Current_Get() { return _IO_CurrentButton[0]; }
void IO_Button_Current_Set(int button) { IO_Button_Current_Set(button, 0); }
int IO_Button_Last_Get() { return _IO_LastButton[0]; }
void IO_Button_Last_Set(int button) { IO_Button_Last_Set(button, 0); }
int IO_Button_Current_Get(int device) { return ValidDevice(device) ? _IO_CurrentButton[device] : 0; }
int IO_Button_Last_Get(int device) { return ValidDevice(device) ? _IO_LastButton[device] : 0; }
void IO_Button_Current_Set(int button, int device) {
    if (ValidDevice(device) && ValidButton(button)) _IO_CurrentButton[device] = button;
}
void IO_Button_Last_Set(int button, int device) {
    if (ValidDevice(device) && ValidButton(button)) _IO_LastButton[device] = button;
}

int IO_Key_Current_Get() { return _IO_CurrentKey; }
void IO_Key_Current_Set(int key) {
    if (key >= 0 && key < IO_KEY_COUNT) _IO_CurrentKey = key;
}
int IO_Key_Last_Get() { return _IO_LastKey; }
// Writes both copies of the last key and clears `g_mac_curkey`, while `_IO_CurrentKey` keeps its
// value.
void IO_Key_Last_Set(int key) {
    _IO_LastKey = g_mac_lastkey = key;
    g_mac_curkey = 0;
}

int IO_Char_Last_Get() { return static_cast<int>(_IO_LastChar); }
void IO_Char_Last_Set(int ch) { _IO_LastChar = g_mac_lastchar = static_cast<uint32_t>(ch); }

// The result lives in one static buffer that the next call overwrites, so a caller that keeps the
// text must copy it.
const char* IO_String_Get() {
    char* out = s_utf8;
    for (int i = 0; i < IO_STRING_MAX && _IO_InputString[i] != 0; ++i) out += EncodeUtf8(_IO_InputString[i], out);
    *out = 0;
    return s_utf8;
}

// Null or empty text clears the string, and code points past IO_STRING_MAX are dropped.
void IO_String_Set(const char* text) {
    int n = 0;
    if (text) {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
        while (*p && n < IO_STRING_MAX) _IO_InputString[n++] = DecodeUtf8(p);
    }
    // Zeroing the remaining slots removes the tail of a longer earlier string, which IO_String_Get
    // would otherwise read on into.
    for (int i = n; i < IO_STRING_SLOTS; ++i) _IO_InputString[i] = 0;
    g_IO_String_Curr = n;
    for (int i = 0; i < IO_STRING_SLOTS; ++i) g_mac_IO_String[i] = _IO_InputString[i];
}

int IO_Mouse_X(int device) { return ValidDevice(device) ? g_MousePosX[device] : 0; }
int IO_Mouse_Y(int device) { return ValidDevice(device) ? g_MousePosY[device] : 0; }

void IO_Mouse_SetPosition(int device, int x, int y) {
    if (!ValidDevice(device)) return;
    g_MousePosX[device] = x;
    g_MousePosY[device] = y;
    // Device 0 also has its position in `g_MouseX` and `g_MouseY`, so both pairs are kept equal
    // here.
    if (device == 0) {
        g_MouseX = x;
        g_MouseY = y;
    }
}

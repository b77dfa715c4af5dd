// Keyboard and mouse state of the frame.
#include "runtime/platform/Input.h"

#include <string>

namespace {

// Number of pointer devices with a stored position; valid indexes are 0 to 9.
constexpr int kDevices = 10;
int s_buttonCurrent = 0;
int s_buttonLast = 0;
int s_keyCurrent = 0;
int s_keyLast = 0;
int s_charLast = 0;
std::string s_typed;
int s_mouseX[kDevices] = {};
int s_mouseY[kDevices] = {};

}  // namespace

int IO_Button_Current_Get() { return s_buttonCurrent; }
void IO_Button_Current_Set(int button) { s_buttonCurrent = button; }
int IO_Button_Last_Get() { return s_buttonLast; }
void IO_Button_Last_Set(int button) { s_buttonLast = button; }
int IO_Key_Current_Get() { return s_keyCurrent; }
void IO_Key_Current_Set(int key) { s_keyCurrent = key; }
int IO_Key_Last_Get() { return s_keyLast; }
void IO_Key_Last_Set(int key) { s_keyLast = key; }
int IO_Char_Last_Get() { return s_charLast; }
void IO_Char_Last_Set(int ch) { s_charLast = ch; }
// The pointer belongs to the stored string and holds only until the text is next set or cleared.
const char* IO_String_Get() { return s_typed.c_str(); }

void IO_String_Set(const char* text) {
    s_typed.clear();
    if (!text) return;
    // Count characters, not bytes, and never cut a character in half.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    int chars = 0;
    // Each pass takes one lead byte and the UTF-8 continuation bytes (10xxxxxx) after it, so the
    // bytes C3 A9 count as one character. The terminating zero is no continuation byte, which
    // stops the inner scan at the end of a truncated sequence as well.
    while (*p && chars < IO_STRING_MAX) {
        const unsigned char* start = p++;
        while ((*p & 0xC0) == 0x80) ++p;
        s_typed.append(reinterpret_cast<const char*>(start), static_cast<size_t>(p - start));
        ++chars;
    }
}

int IO_Mouse_X(int device) { return device >= 0 && device < kDevices ? s_mouseX[device] : 0; }
int IO_Mouse_Y(int device) { return device >= 0 && device < kDevices ? s_mouseY[device] : 0; }

void IO_Mouse_SetPosition(int device, int x, int y) {
    // A position for an unknown device is dropped, matching the getters, which answer 0 for it.
    if (device < 0 || device >= kDevices) return;
    s_mouseX[device] = x;
    s_mouseY[device] = y;
}

void IO_Clear() {
    s_buttonCurrent = s_buttonLast = s_keyCurrent = s_keyLast = s_charLast = 0;
    s_typed.clear();
    for (int i = 0; i < kDevices; ++i) s_mouseX[i] = s_mouseY[i] = 0;
}

// Keyboard and mouse state of the frame: current and last button and key,
// last typed character, the typed text and the raw window mouse position.
#pragma once

#include <cstdint>

constexpr int IO_STRING_MAX = 1024;

int IO_Button_Current_Get();
void IO_Button_Current_Set(int button);
int IO_Button_Last_Get();
void IO_Button_Last_Set(int button);
int IO_Key_Current_Get();
void IO_Key_Current_Set(int key);
int IO_Key_Last_Get();
void IO_Key_Last_Set(int key);
// The last typed character as a code point (0: none).
int IO_Char_Last_Get();
void IO_Char_Last_Set(int ch);
// The typed text; setting keeps at most IO_STRING_MAX characters.
const char* IO_String_Get();
void IO_String_Set(const char* text);
// The mouse position of a device (0..9) in window pixels; 0 for other devices.
int IO_Mouse_X(int device);
int IO_Mouse_Y(int device);
void IO_Mouse_SetPosition(int device, int x, int y);
// Clears every value above.
void IO_Clear();

// Keyboard and mouse values of the step that the built-in variables read and
// write: current and last button and key, the last typed character, the typed
// text and the pointer position of each mouse device.
#pragma once

#include <cstdint>

#include "runtime/platform/input/InputState.h"  // IO_Clear and the step's arrays

constexpr int IO_STRING_MAX = 1024;

// Device 0's current and last button (the forms without a device), and any device's.
int IO_Button_Current_Get();
void IO_Button_Current_Set(int button);
int IO_Button_Last_Get();
void IO_Button_Last_Set(int button);
int IO_Button_Current_Get(int device);
int IO_Button_Last_Get(int device);
void IO_Button_Current_Set(int button, int device);
void IO_Button_Last_Set(int button, int device);
int IO_Key_Current_Get();
// Sets the step's current key only; the next update takes the platform's again.
void IO_Key_Current_Set(int key);
int IO_Key_Last_Get();
// Sets the last key on both sides and forgets the platform's current key.
void IO_Key_Last_Set(int key);
// The last typed character as a code point (0: none); setting it sets both sides.
int IO_Char_Last_Get();
void IO_Char_Last_Set(int ch);
// The typed text as UTF-8, in a buffer valid until the next call. Setting it
// keeps at most IO_STRING_MAX characters on both sides, so typing continues
// from the new text; null gives the empty text.
const char* IO_String_Get();
void IO_String_Set(const char* text);
// The pointer position of a device (0..9) in window pixels; 0 for other
// devices. Setting device 0 moves the platform's pointer too (the next update
// takes it from there).
int IO_Mouse_X(int device);
int IO_Mouse_Y(int device);
void IO_Mouse_SetPosition(int device, int x, int y);

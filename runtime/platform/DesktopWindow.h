// The program's one desktop window on SDL2 and the events the driver reads
// from it: terminate, close, minimise and restore, focus, moves between displays.
#pragma once

enum class DesktopEvent { None, Quit, Close, Minimised, Restored, FocusLost, FocusGained, Moved };

// Creates the window hidden (false when no video device is available).
bool DesktopWindow_Create(const char* title, int width, int height);
bool DesktopWindow_Exists();
void DesktopWindow_SetSize(int width, int height);
void DesktopWindow_Show();
void DesktopWindow_SetFullScreen(bool on);
// The next pending event (None when there is none).
DesktopEvent DesktopWindow_PollEvent();
void DesktopWindow_Destroy();
// The refresh rate of the display showing the window, 0 when none is known.
float GetCurrentDisplayFrequency();

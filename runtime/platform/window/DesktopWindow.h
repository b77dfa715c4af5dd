// The program's one desktop window on SDL2, its OpenGL view and the events
// the driver reads from it: terminate, close, minimise and restore, focus,
// moves between displays. Input events go to the view on the way.
#pragma once

struct SDL_Window;
union SDL_Event;

enum class DesktopEvent { None, Quit, Close, Minimised, Restored, FocusLost, FocusGained, Moved };

// Creates the window hidden, with its view and the view's OpenGL context
// (installed for the back end); false when no video device is available. On a
// video device without OpenGL the window and view exist without a context.
// A display named in the environment (DISPLAY, WAYLAND_DISPLAY) with no video
// driver chosen in SDL_VIDEODRIVER must open within a few seconds: when it
// does not, the window is refused (false) rather than made where nobody
// sees it, and DesktopWindow_DisplayRefused says so until the next attempt.
bool DesktopWindow_Create(const char* title, int width, int height);
bool DesktopWindow_DisplayRefused();
bool DesktopWindow_Exists();
SDL_Window* DesktopWindow_Handle();
void DesktopWindow_SetSize(int width, int height);
void DesktopWindow_Show();
void DesktopWindow_SetFullScreen(bool on);
void DesktopWindow_SetTitle(const char* title);
// The next pending event (None when there is none); key, text, mouse and
// resize events are handed to the view and the window on the way. Called
// until None once a frame: None also ends the frame's input, which holds
// keys (key and text events) or mouse buttons but not both; the first event
// of the other kind is held back and begins the next frame's input, so that
// a press and the typing around it reach the game in the order they came.
DesktopEvent DesktopWindow_PollEvent();
// Hands over the event held back for the next frame, if any (a loop that
// reads SDL's events itself, as a modal panel's does, takes it first).
bool DesktopWindow_TakeHeldEvent(SDL_Event* e);
// Removes the view's context from the back end, then closes the window.
void DesktopWindow_Destroy();
// The refresh rate of the display showing the window, 0 when none is known.
float GetCurrentDisplayFrequency();

// A second client of the X server the tests run on, acting on the program's
// window as the user and the window manager would: the pointer moved over
// it, a key sent to it, its close button. Each call returns once the server
// has handled it, so its events are on their way to the window's client.
#pragma once

struct SDL_Window;

// The window's X id; 0 when it is not on X.
unsigned long XClient_WindowOf(SDL_Window* window);
bool XClient_MovePointer(unsigned long window, int x, int y);
// A press (or release) of the key with this key symbol (a Latin letter's is
// its lower-case code).
bool XClient_SendKey(unsigned long window, unsigned long keysym, bool press);
// The window manager's request to close the window.
bool XClient_RequestClose(unsigned long window);
// Waits (at most 10 s) until the window's own connection has something to
// read: the server hands a call's events to the window's client apart from
// its answer to the caller, so they may land a moment after the call returns.
bool XClient_InputReached(SDL_Window* window);

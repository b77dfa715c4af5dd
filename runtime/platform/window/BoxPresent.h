// Showing a box of a window's back buffer without a swap, where the window
// system offers it (an X window's GL drawable that can copy a part of its
// back buffer to the front). A copy leaves the back buffer as it was, so a
// later frame may redraw only what changed in it.
#pragma once

struct SDL_Window;

// The window's copy of a box of its back buffer to the front; none when the
// driver has no such copy.
struct BoxPresenter {
    void (*copy)() = nullptr;  // the driver's entry point, called as its own type
    void* display = nullptr;
    unsigned long drawable = 0;
};
// Looks the copy up for the window (its context current).
BoxPresenter BoxPresent_Find(SDL_Window* window, void* (*getProcAddress)(const char*));
// Copies the box x, y (bottom left) by w x h; nothing without a copy.
void BoxPresent_Copy(const BoxPresenter& presenter, int x, int y, int w, int h);

// The desktop window on SDL2.
#include "runtime/platform/DesktopWindow.h"

#include <SDL2/SDL.h>

#include "runtime/core/support/Console.h"

namespace {

// Null means that there is no window and that this code holds no reference on SDL's video
// subsystem; create and destroy change both together.
SDL_Window* g_window = nullptr;

}  // namespace

// A second call while the window exists succeeds at once and ignores the new title and size.
bool DesktopWindow_Create(const char* title, int width, int height) {
    if (g_window) return true;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        dbg_csol.Output("No window: %s\n", SDL_GetError());
        return false;
    }
    g_window =
        SDL_CreateWindow(title ? title : "", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width > 0 ? width : 1024,
                         height > 0 ? height : 768, SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
    if (!g_window) {
        dbg_csol.Output("No window: %s\n", SDL_GetError());
        // Gives back the reference taken by SDL_InitSubSystem, after the error text has been read,
        // so a later attempt starts from a balanced count.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    return true;
}

bool DesktopWindow_Exists() { return g_window != nullptr; }

void DesktopWindow_SetSize(int width, int height) {
    if (g_window && width > 0 && height > 0) SDL_SetWindowSize(g_window, width, height);
}

void DesktopWindow_Show() {
    if (g_window) SDL_ShowWindow(g_window);
}

void DesktopWindow_SetFullScreen(bool on) {
    // The desktop flavour of full screen keeps the display's current mode instead of switching it;
    // 0 returns to a window.
    if (g_window) SDL_SetWindowFullscreen(g_window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

DesktopEvent DesktopWindow_PollEvent() {
    if (!g_window) return DesktopEvent::None;
    SDL_Event e;
    // Events that map to nothing are taken off the queue and dropped, keyboard and mouse events
    // included, so None means the queue was empty, not that one event was uninteresting.
    while (SDL_PollEvent(&e)) {
        if (e.type == SDL_QUIT) return DesktopEvent::Quit;
        if (e.type != SDL_WINDOWEVENT) continue;
        switch (e.window.event) {
            case SDL_WINDOWEVENT_CLOSE:
                return DesktopEvent::Close;
            case SDL_WINDOWEVENT_MINIMIZED:
                return DesktopEvent::Minimised;
            case SDL_WINDOWEVENT_RESTORED:
            case SDL_WINDOWEVENT_MAXIMIZED:
                return DesktopEvent::Restored;
            case SDL_WINDOWEVENT_FOCUS_LOST:
                return DesktopEvent::FocusLost;
            case SDL_WINDOWEVENT_FOCUS_GAINED:
                return DesktopEvent::FocusGained;
            case SDL_WINDOWEVENT_MOVED:
            case SDL_WINDOWEVENT_DISPLAY_CHANGED:
                return DesktopEvent::Moved;
            default:
                // Leaves only the switch; the loop goes on to the next event.
                break;
        }
    }
    return DesktopEvent::None;
}

void DesktopWindow_Destroy() {
    if (!g_window) return;
    SDL_DestroyWindow(g_window);
    g_window = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

float GetCurrentDisplayFrequency() {
    if (!g_window) return 0.0f;
    const int display = SDL_GetWindowDisplayIndex(g_window);
    SDL_DisplayMode mode;
    // A negative index means SDL could not place the window, and the test order keeps it from
    // being used as a display.
    if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0) return 0.0f;
    return mode.refresh_rate > 0 ? float(mode.refresh_rate) : 0.0f;
}

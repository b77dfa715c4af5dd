// The window's X connection, looked at without a read.
#include "runtime/platform/window/XEventProbe.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <dlfcn.h>
#include <poll.h>

namespace {

using EventsQueuedFn = int (*)(Display*, int);
using ConnectionNumberFn = int (*)(Display*);

// The mode of XEventsQueued that only counts what Xlib holds already.
constexpr int kQueuedAlready = QueuedAlready;

void* g_xlib = nullptr;
Display* g_display = nullptr;
EventsQueuedFn g_eventsQueued = nullptr;
int g_fd = -1;

}  // namespace

bool XEventProbe_Open(SDL_Window* window) {
    XEventProbe_Close();
    if (!window) return false;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return false;
    // SDL has Xlib loaded already: only its functions are looked up.
    void* xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (!xlib) return false;
    auto queued = reinterpret_cast<EventsQueuedFn>(dlsym(xlib, "XEventsQueued"));
    auto connection = reinterpret_cast<ConnectionNumberFn>(dlsym(xlib, "XConnectionNumber"));
    g_xlib = xlib;
    if (!queued || !connection || !info.info.x11.display) {
        XEventProbe_Close();
        return false;
    }
    g_display = info.info.x11.display;
    g_eventsQueued = queued;
    g_fd = connection(g_display);
    if (g_fd < 0) XEventProbe_Close();
    return g_fd >= 0;
}

void XEventProbe_Close() {
    if (g_xlib) dlclose(g_xlib);
    g_xlib = nullptr;
    g_display = nullptr;
    g_eventsQueued = nullptr;
    g_fd = -1;
}

bool XEventProbe_Waiting() {
    if (!g_display) return true;
    if (g_eventsQueued(g_display, kQueuedAlready) > 0) return true;
    pollfd connection{g_fd, POLLIN, 0};
    // An error or a hang-up is for the pump to find and report.
    return poll(&connection, 1, 0) != 0;
}

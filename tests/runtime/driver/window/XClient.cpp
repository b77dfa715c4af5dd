/*
 * Acts on a window from outside: moving the pointer, sending a key and asking for the close each
 * go through a short-lived connection of their own. The window id they take comes from SDL's
 * window information. The wait for input looks at the window's own connection instead and takes no
 * event from it, so the next pump still finds them all.
 */
#include "tests/runtime/driver/window/XClient.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <poll.h>

namespace {

// One connection per call, closed after the server answered a round trip.
template <class Act>
bool WithDisplay(Act act) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    const bool done = act(display);
    XSync(display, False);
    XCloseDisplay(display);
    return done;
}

}  // namespace

unsigned long XClient_WindowOf(SDL_Window* window) {
    SDL_SysWMinfo info;
    // SDL reads this version to know which struct layout the caller has, so it is set before the
    // query.
    SDL_VERSION(&info.version);
    if (!window || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return 0;
    return info.info.x11.window;
}

bool XClient_MovePointer(unsigned long window, int x, int y) {
    return WithDisplay([&](Display* d) {
        // With None as the source the move is unconditional, and x and y count from the target
        // window's top-left corner.
        XWarpPointer(d, None, Window(window), 0, 0, 0, 0, x, y);
        return true;
    });
}

bool XClient_SendKey(unsigned long window, unsigned long keysym, bool press) {
    return WithDisplay([&](Display* d) {
        XEvent e{};
        e.xkey.type = press ? KeyPress : KeyRelease;
        e.xkey.display = d;
        e.xkey.window = Window(window);
        e.xkey.root = DefaultRootWindow(d);
        e.xkey.time = CurrentTime;
        e.xkey.same_screen = True;
        e.xkey.keycode = XKeysymToKeycode(d, KeySym(keysym));
        // Keycode 0 means no key on the server's map gives this symbol; nothing is sent then.
        return e.xkey.keycode != 0 &&
               XSendEvent(d, Window(window), True, press ? KeyPressMask : KeyReleaseMask, &e) != 0;
    });
}

bool XClient_RequestClose(unsigned long window) {
    return WithDisplay([&](Display* d) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = Window(window);
        e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
        e.xclient.data.l[1] = CurrentTime;
        return XSendEvent(d, Window(window), False, NoEventMask, &e) != 0;
    });
}

bool XClient_InputReached(SDL_Window* window) {
    constexpr int kMostMilliseconds = 10000;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return false;
    Display* display = info.info.x11.display;
    // Events Xlib has already read into its queue no longer show on the socket, so poll alone
    // could wait out its limit.
    if (XEventsQueued(display, QueuedAlready) > 0) return true;
    pollfd connection{ConnectionNumber(display), POLLIN, 0};
    return poll(&connection, 1, kMostMilliseconds) > 0;
}

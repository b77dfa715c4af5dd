// XEventProbe: whether the X connection under the window holds input, asked
// without reading it: Xlib's own queue, then whether the connection has
// bytes to read. A reply Xlib or XCB waits for takes the events that came
// before it into Xlib's queue, so an event is either there or still on the
// connection. Kept apart from the window's code: the X headers' names
// (None, Bool, Status) would clash with the names around it.
#pragma once

struct SDL_Window;

// Opens the probe on the window's X connection; false (and nothing asked
// later) when the window is not on X.
bool XEventProbe_Open(SDL_Window* window);
void XEventProbe_Close();
// Whether input may wait: true when it does, and always true without an open probe.
bool XEventProbe_Waiting();

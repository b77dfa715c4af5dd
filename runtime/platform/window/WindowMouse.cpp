// Window positions in GUI space.
#include "runtime/platform/window/WindowMouse.h"

namespace {

// Passes one window coordinate at a time through the installed converter, with 0 for the other
// axis and the fraction cut off first (12.7 goes in as 12); without a converter it comes back
// unchanged.
GUIConverter s_converter = nullptr;

}  // namespace

void WindowMouse_SetGUIConverter(GUIConverter converter) { s_converter = converter; }

float mouse_x_to_gui(float x) {
    if (!s_converter) return x;
    int gx = 0, gy = 0;
    s_converter(static_cast<int>(x), 0, &gx, &gy);
    return static_cast<float>(gx);
}

float mouse_y_to_gui(float y) {
    if (!s_converter) return y;
    int gx = 0, gy = 0;
    s_converter(0, static_cast<int>(y), &gx, &gy);
    return static_cast<float>(gy);
}

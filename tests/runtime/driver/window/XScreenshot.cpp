/*
 * Copies a rectangle of the root window, so windows lying over it are included, into RGBA bytes,
 * top row first and without padding; the result is empty when no display opens or no image comes.
 */
#include "tests/runtime/driver/window/XScreenshot.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

std::vector<uint8_t> ScreenPixels(int x, int y, int w, int h) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return {};
    XSync(display, False);
    XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
    std::vector<uint8_t> out;
    if (image) {
        out.resize(size_t(w) * size_t(h) * 4);
        for (int j = 0; j < h; ++j) {
            for (int i = 0; i < w; ++i) {
                const unsigned long p = XGetPixel(image, i, j);
                uint8_t* o = &out[(size_t(j) * size_t(w) + size_t(i)) * 4];
                // The shifts fit masks 0xff0000, 0xff00 and 0xff: pixel 0x00c800 gives 0, 200, 0.
                o[0] = uint8_t((p & image->red_mask) >> 16);
                o[1] = uint8_t((p & image->green_mask) >> 8);
                o[2] = uint8_t(p & image->blue_mask);
                o[3] = 255;
            }
        }
        XDestroyImage(image);
    }
    XCloseDisplay(display);
    return out;
}

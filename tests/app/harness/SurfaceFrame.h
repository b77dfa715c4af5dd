// A surface's pixels read back as a frame (room and surface pixels alike),
// for tests that look at what a pass drew into a surface of their own.
#pragma once

#include <cstdint>

#include "app/core/Calls.h"
#include "tests/app/core/scripts/ScriptCalls.h"
#include "tests/app/harness/HarnessFrame.h"

namespace apptest {

inline HarnessFrame SurfaceFrame(const ZVRValue& surface, int w, int h) {
    HarnessFrame f;
    f.width = w, f.height = h, f.roomWidth = w, f.roomHeight = h;
    f.rgba.resize(size_t(w) * size_t(h) * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t c = uint32_t(
                tovarin::rt::Number(Builtin("surface_getpixel", {surface, ZVRValue{double(x)}, ZVRValue{double(y)}})));
            uint8_t* p = &f.rgba[(size_t(y) * size_t(w) + size_t(x)) * 4];
            p[0] = uint8_t(c), p[1] = uint8_t(c >> 8), p[2] = uint8_t(c >> 16), p[3] = 255;
        }
    return f;
}

}  // namespace apptest

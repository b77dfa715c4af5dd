// A surface's pixels read back as a frame (room and surface pixels alike),
// for tests that look at what a pass drew into a surface of their own, and
// as its bytes, alpha included.
#pragma once

#include <cstdint>
#include <vector>

#include "app/core/Calls.h"
#include "runtime/core/memory/MemoryManager.h"
#include "runtime/graphics/Surfaces.h"
#include "runtime/graphics/Texture.h"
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

// A surface's bytes, 4 a pixel (alpha included), rows from the top.
inline std::vector<uint8_t> SurfaceBytes(const ZVRValue& surface, int w, int h) {
    const int id = int(tovarin::rt::Number(surface));
    uint8_t* pixels = Graphics::Surface_GrabRect(GR_Texture_Get_Surface(GR_Surface_Get_Texture(id)), 0, 0, w, h);
    if (!pixels) return {};
    std::vector<uint8_t> bytes(pixels, pixels + size_t(w) * size_t(h) * 4);
    MemoryManager::Free(pixels);
    return bytes;
}

}  // namespace apptest

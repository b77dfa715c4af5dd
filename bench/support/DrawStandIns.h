// Stand-ins the drawing benchmarks measure the runtime's side against: a
// graphics device that draws nothing and counts what it is handed, and a
// texture drawer that puts an unrotated quad of an entry's size into the
// vertex batch. Header only: each benchmark program is its own folder.
#pragma once

#include <cstdint>

#include "runtime/graphics/GraphicsDevice.h"
#include "runtime/graphics/TexturePageEntry.h"
#include "runtime/graphics/VertexBatch.h"

namespace kt::bench {

class CountingDevice : public GraphicsDevice {
public:
    void SetRenderState(int, uint32_t) override { ++states; }
    void SetSamplerState(int, int, uint32_t) override { ++states; }
    void BindTexture(int, void*) override { ++binds; }
    void DrawArray(ePrimType, uint32_t, int count, int, const void*, int) override {
        ++draws;
        vertices += count;
    }
    int64_t states = 0, binds = 0, draws = 0, vertices = 0;
};

// The batch's coloured and textured vertex: position, colour, texture place.
struct Vertex24 {
    float x, y, z;
    uint32_t colour;
    float u, v;
};
static_assert(sizeof(Vertex24) == 24);

// How many quads QuadDraw has put into the batch.
inline int64_t g_quadsDrawn = 0;

// The texture drawer's signature: the entry, its texture, its origin, the
// place, the scale, the angle (not applied), the colour and the alpha.
inline bool QuadDraw(const ZVTPageEntry* e, int, float ox, float oy, float x, float y, float xs, float ys, float,
                     uint32_t c, float) {
    ++g_quadsDrawn;
    auto* v = static_cast<Vertex24*>(Graphics::AllocVerts(PRIM_TRIANGLELIST, const_cast<ZVTPageEntry*>(e), 24, 6));
    if (!v) return false;
    const float x1 = x - ox * xs, y1 = y - oy * ys, x2 = x1 + float(e->w) * xs, y2 = y1 + float(e->h) * ys;
    v[0] = {x1, y1, 0, c, 0, 0};
    v[1] = {x2, y1, 0, c, 1, 0};
    v[2] = {x1, y2, 0, c, 0, 1};
    v[3] = {x2, y1, 0, c, 1, 0};
    v[4] = {x2, y2, 0, c, 1, 1};
    v[5] = {x1, y2, 0, c, 0, 1};
    return true;
}

}  // namespace kt::bench

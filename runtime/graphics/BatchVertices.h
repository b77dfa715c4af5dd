// The two native vertex layouts of the dynamic batch: a coloured vertex (the
// 16-byte format of untextured or solid-white draws) and a textured one (the
// 24-byte format of images, tiles and glyphs). Whatever queues vertices by
// hand fills these.
#pragma once

#include <cstdint>

struct ColouredVertex {
    float x, y, z;
    uint32_t colour;
};
static_assert(sizeof(ColouredVertex) == 16, "the native coloured vertex is 16 bytes");

struct TexturedVertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
};
static_assert(sizeof(TexturedVertex) == 24, "the native textured vertex is 24 bytes");

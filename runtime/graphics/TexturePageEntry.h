// A texture-page entry: where a frame sits on its texture page, its trim
// offsets and sizes, and the page's texture id. The data file's entries are
// read in place; sprites and fonts may own entries of their own.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/graphics/Texture.h"

struct ZVTPageEntry {
    int16_t x, y, w, h;
    int16_t x_offset, y_offset;
    int16_t crop_width, crop_height;
    int16_t original_width, original_height;
    int16_t texture;
};
static_assert(sizeof(ZVTPageEntry) == 22, "texture-page entries are 22 bytes");
static_assert(offsetof(ZVTPageEntry, texture) == kPageEntryTextureOffset, "the slots read the texture id there");

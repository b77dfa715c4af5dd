// A texture-page entry: one trimmed image on a texture page, with where the
// trimmed image sits inside its full frame. Read in place from the game data
// and drawn by the page-entry forms of texture drawing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/graphics/Texture.h"

struct ZVTPageEntry {
    int16_t x, y, w, h;                       // the image's rectangle on the page, in page pixels
    int16_t x_offset, y_offset;               // where the trimmed image starts in its frame
    int16_t crop_width, crop_height;          // the trimmed image's size in frame pixels
    int16_t original_width, original_height;  // the full frame's size
    int16_t texture;                          // the page's texture id
};
static_assert(sizeof(ZVTPageEntry) == 22, "texture-page entries are 22 bytes");
static_assert(offsetof(ZVTPageEntry, texture) == kPageEntryTextureOffset, "the slots read the texture id there");

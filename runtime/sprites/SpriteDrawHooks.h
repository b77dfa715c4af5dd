// The drawers sprites hand their frames to: the graphics core's texture
// draws for bitmap frames and the nine-slice drawer. The module that owns
// each installs it; until then (a null entry) such frames draw nothing.
// Each texture draw takes a page entry (null: use the texture slot id
// instead) and returns false when the texture cannot be fetched.
#pragma once

#include <cstdint>

class CSprite;
class CNineSliceData;
struct ZVTPageEntry;

struct SpriteTextureDrawHooks {
    // Origin at (x, y), scaled and rotated about it (angle in radians).
    bool (*draw)(const ZVTPageEntry* entry, int texture, float xorigin, float yorigin, float x, float y, float xscale,
                 float yscale, float angle, uint32_t colour, float alpha) = nullptr;
    // Unscaled, white and opaque, top-left at (x, y).
    bool (*drawSimple)(const ZVTPageEntry* entry, int texture, float x, float y) = nullptr;
    // Mapped to four corners: top-left, top-right, bottom-right, bottom-left.
    bool (*drawPos)(const ZVTPageEntry* entry, float x1, float y1, float x2, float y2, float x3, float y3, float x4,
                    float y4, uint32_t colour, float alpha) = nullptr;
    bool (*drawPart)(const ZVTPageEntry* entry, int texture, float left, float top, float width, float height, float x,
                     float y, float xscale, float yscale, float angle, uint32_t colour, float alpha) = nullptr;
    // A part with four corner colours (top-left, top-right, bottom-right,
    // bottom-left), rotated about (x, y).
    bool (*drawPartColour)(const ZVTPageEntry* entry, int texture, float left, float top, float width, float height,
                           float x, float y, float xscale, float yscale, float angle, uint32_t c1, uint32_t c2,
                           uint32_t c3, uint32_t c4, float alpha) = nullptr;
    bool (*drawTiled)(const ZVTPageEntry* entry, int texture, float xorigin, float yorigin, float x, float y,
                      float xscale, float yscale, bool tileX, bool tileY, float areaX, float areaY, float areaW,
                      float areaH, uint32_t colour, float alpha) = nullptr;
    // A bitmap frame with nine-slice settings (angle in degrees).
    void (*nineSlice)(const CNineSliceData* data, float x, float y, float width, float height, float angle,
                      uint32_t colour, float alpha, int frame, const CSprite* sprite, bool stretched) = nullptr;
};
extern SpriteTextureDrawHooks g_SpriteDraw;
// Fills the bitmap drawers with the graphics core's texture draws (the
// nine-slice drawer stays with its own module).
void SpriteDraw_InstallTextureDraws();

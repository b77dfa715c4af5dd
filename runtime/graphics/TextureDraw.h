// Texture drawing: every image that reaches the screen as a textured
// rectangle (sprites, tiles, glyphs, particles, surfaces) is queued here as
// one quad, or a grid of quads, in the dynamic vertex batch. Nothing is drawn
// at once. Slot forms take a texture id and draw the slot's image or a
// rectangle of it; page-entry forms draw a trimmed image on a texture page as
// if it had its full frame size. Every member answers true when it queued its
// vertices or had nothing to draw for a valid reason, false when the texture
// or entry is missing. Angles are radians; colours are 24-bit (red lowest)
// with an alpha of 0-1 unless a member takes packed colours.
#pragma once

#include <cstdint>

#include "runtime/graphics/BatchVertices.h"

struct Texture;
struct ZVTPageEntry;

bool GR_Texture_Draw_Simple(int texture, float x, float y);
bool GR_Texture_Draw_Simple(ZVTPageEntry* entry, float x, float y);
bool GR_Texture_Draw_Pos(const ZVTPageEntry* entry, float x1, float y1, float x2, float y2, float x3, float y3,
                         float x4, float y4, uint32_t colour, float alpha);
bool GR_Texture_Draw_Stretched(int texture, float x, float y, float width, float height, uint32_t colour, float alpha);
bool GR_Texture_Draw(int texture, float xorig, float yorig, float x, float y, float xscale, float yscale, float angle,
                     uint32_t colour, float alpha);
bool GR_Texture_Draw(ZVTPageEntry* entry, float xorig, float yorig, float x, float y, float xscale, float yscale,
                     float angle, uint32_t colour, float alpha);
bool GR_Texture_Draw_Part(int texture, float left, float top, float width, float height, float x, float y, float xscale,
                          float yscale, float angle, uint32_t colour, float alpha);
bool GR_Texture_Draw_Part(const ZVTPageEntry* entry, float left, float top, float width, float height, float x, float y,
                          float xscale, float yscale, float angle, uint32_t colour, float alpha);
bool GR_Texture_Draw_Part_Color(int texture, float left, float top, float width, float height, float x, float y,
                                float xscale, float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3,
                                uint32_t c4, float alpha);
bool GR_Texture_Draw_Part_Color(const ZVTPageEntry* entry, float left, float top, float width, float height, float x,
                                float y, float xscale, float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3,
                                uint32_t c4, float alpha);
// The slot form tiles over the area (left, top, width, height) with one
// triangle fan per tile; the page-entry form tiles over the view area's
// extents (the area arguments are not used) and draws once under a camera
// that is not 2D.
bool GR_Texture_Draw_Tiled(int texture, float xorig, float yorig, float x, float y, float xscale, float yscale,
                           bool tileH, bool tileV, float areaLeft, float areaTop, float areaWidth, float areaHeight,
                           uint32_t colour, float alpha);
bool GR_Texture_Draw_Tiled(const ZVTPageEntry* entry, float xorig, float yorig, float x, float y, float xscale,
                           float yscale, bool tileH, bool tileV, float areaLeft, float areaTop, float areaWidth,
                           float areaHeight, uint32_t colour, float alpha);
// One quad of a back-end texture from four corners (TL, TR, BR, BL), a texture
// rectangle and four packed colours in the same corner order.
bool DrawIt_Color(Texture* texture, float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                  float u0, float v0, float u1, float v1, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4);

// Registration from the layers above: whether the active camera is one that
// is not 2D (page-entry tiling is switched off under it). None: 2D.
using ActiveCamera3DSource = bool (*)();
void TextureDraw_SetActiveCamera3DSource(ActiveCamera3DSource source);

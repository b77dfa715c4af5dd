// The sprite drawers as the graphics core's texture draws: a frame with a
// page entry draws through the entry forms, one without through its slot.
#include "runtime/graphics/TextureDraw.h"
#include "runtime/sprites/SpriteDrawHooks.h"

namespace {

// Connects the sprite drawing hooks to the graphics core. Each adapter here receives both a page
// entry and a texture slot, calls the core's entry overload when the entry is not null and its
// slot overload otherwise, and hands back the core's result. SpriteDraw_InstallTextureDraws stores
// the adapters in the shared g_SpriteDraw table, so draws made through that table reach them once
// it has run.
bool Draw(const ZVTPageEntry* entry, int texture, float xorigin, float yorigin, float x, float y, float xscale,
          float yscale, float angle, uint32_t colour, float alpha) {
    if (entry)
        return GR_Texture_Draw(const_cast<ZVTPageEntry*>(entry), xorigin, yorigin, x, y, xscale, yscale, angle, colour,
                               alpha);
    return GR_Texture_Draw(texture, xorigin, yorigin, x, y, xscale, yscale, angle, colour, alpha);
}

// The cast is needed because this entry overload, like the plain draw's, takes a non-const
// pointer; the part and tiled overloads accept the const entry as it is.
bool DrawSimple(const ZVTPageEntry* entry, int texture, float x, float y) {
    if (entry) return GR_Texture_Draw_Simple(const_cast<ZVTPageEntry*>(entry), x, y);
    return GR_Texture_Draw_Simple(texture, x, y);
}

// The part's rectangle goes on unchanged in both cases, so entry and slot draws must be given it
// in the same units.
bool DrawPart(const ZVTPageEntry* entry, int texture, float left, float top, float width, float height, float x,
              float y, float xscale, float yscale, float angle, uint32_t colour, float alpha) {
    if (entry) return GR_Texture_Draw_Part(entry, left, top, width, height, x, y, xscale, yscale, angle, colour, alpha);
    return GR_Texture_Draw_Part(texture, left, top, width, height, x, y, xscale, yscale, angle, colour, alpha);
}

// The four colours keep their order in both branches; swapping two in one of them would make the
// blend depend on whether the frame has an entry.
bool DrawPartColour(const ZVTPageEntry* entry, int texture, float left, float top, float width, float height, float x,
                    float y, float xscale, float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3,
                    uint32_t c4, float alpha) {
    if (entry)
        return GR_Texture_Draw_Part_Color(entry, left, top, width, height, x, y, xscale, yscale, angle, c1, c2, c3, c4,
                                          alpha);
    return GR_Texture_Draw_Part_Color(texture, left, top, width, height, x, y, xscale, yscale, angle, c1, c2, c3, c4,
                                      alpha);
}

bool DrawTiled(const ZVTPageEntry* entry, int texture, float xorigin, float yorigin, float x, float y, float xscale,
               float yscale, bool tileX, bool tileY, float areaX, float areaY, float areaW, float areaH,
               uint32_t colour, float alpha) {
    if (entry)
        return GR_Texture_Draw_Tiled(entry, xorigin, yorigin, x, y, xscale, yscale, tileX, tileY, areaX, areaY, areaW,
                                     areaH, colour, alpha);
    return GR_Texture_Draw_Tiled(texture, xorigin, yorigin, x, y, xscale, yscale, tileX, tileY, areaX, areaY, areaW,
                                 areaH, colour, alpha);
}

}  // namespace

// Replaces whatever these six hooks held before, so calling it again does no harm.
void SpriteDraw_InstallTextureDraws() {
    g_SpriteDraw.draw = Draw;
    g_SpriteDraw.drawSimple = DrawSimple;
    // Needs no adapter: the core function already fits the hook's signature, so no choice between
    // entry and slot is made here.
    g_SpriteDraw.drawPos = GR_Texture_Draw_Pos;
    g_SpriteDraw.drawPart = DrawPart;
    g_SpriteDraw.drawPartColour = DrawPartColour;
    g_SpriteDraw.drawTiled = DrawTiled;
}

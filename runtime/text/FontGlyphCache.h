// The glyph cache of a font rendered from a font file: one square texture cut
// into equal slots, each the size of the largest glyph bitmap seen so far
// with padding around it. Glyphs are rendered into a slot the first time they
// are drawn; when every slot is taken, the one used longest ago is reused.
#pragma once

#include <cstdint>

struct FT_FaceRec_;
struct ZVGlyph2;
class CFontKT;

struct ZVFTGlyphSlot {
    ZVFTGlyphSlot* next = nullptr;
    ZVFTGlyphSlot* prev = nullptr;
    int glyph = -1;  // index in the font's glyph table of the glyph it holds, -1 for none
    int x = 0, y = 0;
    int64_t frame = -1;  // when it was last drawn from
};

struct ZVFTGlyphCache {
    ZVFTGlyphCache() = default;
    ~ZVFTGlyphCache();
    ZVFTGlyphCache(const ZVFTGlyphCache&) = delete;
    ZVFTGlyphCache& operator=(const ZVFTGlyphCache&) = delete;

    // Makes the width x height texture (every pixel white and transparent);
    // no slots until the first glyph is rendered. False when the texture
    // could not be made.
    bool Init(int width, int height, FT_FaceRec_* face, int glyphCount, int spread);
    // Drops every cached glyph and lays the slots out again for the current
    // slot size (flushing the batch first: queued quads may use the texture).
    void BuildGlyphSlotList();
    // Renders glyph `index` of the font into the slot used longest ago and
    // returns it (null when there are no slots yet). The glyph's rectangle,
    // advance and offsets are those of the rendering.
    ZVFTGlyphSlot* GetLRUSlot(int index, int64_t frame, bool antialias);
    // Switches distance-field rendering; a change empties the cache.
    void SetSDF(bool on, int spread);

    ZVFTGlyphSlot* head = nullptr;
    ZVFTGlyphSlot* tail = nullptr;
    int textureId = -1;  // also the font's own texture, which owns it
    FT_FaceRec_* face = nullptr;
    int numSlots = 0;
    int slotWidth = -1, slotHeight = -1;
    int texWidth = 0, texHeight = 0;
    int padX = 2, padY = 2;
    bool sdf = false;
    int sdfSpread = 0;
    // The font's glyph table and its parallel slot pointers.
    ZVGlyph2** glyphs = nullptr;
    void** glyphSlots = nullptr;
    int glyphCount = 0;
    int ascender = 0;  // pixels, rounded up

private:
    void FreeSlots();
    void Uncache(ZVFTGlyphSlot* slot);
};

// The edge of a font's square cache texture: `limit` halved while the
// texture would hold more than four cells per code (a cell being the
// largest advance by the line height, each plus 4).
int FontCache_Edge(int limit, int maxAdvance, int lineHeight, int codes);

// For a cached glyph lookup: renders glyph `index` when it is not in the
// cache and marks its slot used in this frame.
void FontCache_Touch(CFontKT& font, int index);
// Frees what a font made from a file owns beyond the common fields: the
// cache, the face and the file's bytes.
void FontCache_Release(CFontKT& font);

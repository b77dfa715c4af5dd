// Fonts made at run time. A font from a file keeps the file's bytes and its
// FreeType face open for as long as it lives: glyph records are measured when
// the font is made, but their pixels are only rendered into the glyph cache
// when a glyph is first drawn. A sprite font is a glyph table whose records
// name the sprite frame that draws each code.
#include "runtime/text/FontAdd.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/FrameClock.h"
#include "runtime/core/support/UTF8.h"
#include "runtime/data/LoadSave.h"
#include "runtime/graphics/ColourConversions.h"
#include "runtime/graphics/Texture.h"
#include "runtime/graphics/TexturePageEntry.h"
#include "runtime/graphics/VertexBatch.h"
#include "runtime/graphics/opengl/GLTexture.h"
#include "runtime/sprites/Sprite.h"
#include "runtime/sprites/SpriteTable.h"
#include "runtime/text/Font.h"
#include "runtime/text/FontGlyphCache.h"
#include "runtime/text/FontKern.h"
#include "runtime/text/FontTable.h"

// Builds font objects and fills their glyphs on demand. The constructors collect glyph records as
// PendingGlyph values, PackGlyphs turns them into the block the font owns, and Append or Replace
// hands the font to the table or deletes it when invalid. For a font from a file, CreateIt also
// opens the face and sets up a glyph cache that shares the font's record and slot tables. A record
// at -1,-1 has no pixels yet: FontCache_Touch sees this and calls GetLRUSlot, which renders the
// glyph and writes its place back into the record. FontCache_Touch must run before a glyph's
// position is read, since a slot can be taken by another glyph at a later touch.
extern FT_Library g_FreeTypeLibrary;

int g_nFontTextureSize = 1024;
bool g_FontAntialias = true;

namespace {

constexpr uint32_t kClearPixel = 0x00FFFFFFu;  // white, fully transparent

// 26.6 fixed point to whole pixels, rounded up (towards +infinity).
int CeilPx(FT_Pos v) { return int((v + 63) >> 6); }

// Clamps instead of wrapping, because glyph fields are 16-bit: 40000 becomes 32767, where a plain
// cast would give -25536.
int16_t Short(long v) { return int16_t(std::clamp<long>(v, SHRT_MIN, SHRT_MAX)); }

// The text must not be null; callers here substitute an empty string. The copy comes from malloc,
// so it has to be released with free, not delete.
char* Dup(const char* text) {
    const size_t n = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(std::malloc(n));
    std::memcpy(copy, text, n);
    return copy;
}

// A glyph before it is packed: its header and its kerning pairs.
struct PendingGlyph {
    ZVGlyph2 g;
    std::vector<std::pair<int16_t, int16_t>> kerning;  // (previous code, adjustment), sorted by code
};

// Sorts the glyphs by code and packs them into one block: the pointer table,
// then each 18-byte header followed by its pairs. The font owns the block.
void PackGlyphs(CFontKT& font, std::vector<PendingGlyph>& pending) {
    // Ascending code order lets a glyph be found by binary search. The sort is stable, so records
    // with the same code keep their order: the space made by CreateIt stays ahead of the face's
    // own code 32.
    std::stable_sort(pending.begin(), pending.end(),
                     [](const PendingGlyph& a, const PendingGlyph& b) { return a.g.ch < b.g.ch; });
    const size_t n = pending.size();
    // With 8-byte pointers, two glyphs of which one has three pairs take 2*8 + 2*18 + 3*4 = 64
    // bytes. This sum must match the steps of `at` below, or the writes run past the block.
    size_t bytes = n * sizeof(ZVGlyph2*);
    for (const PendingGlyph& p : pending) bytes += sizeof(ZVGlyph2) + 4 * p.kerning.size();
    // At least one byte is requested, so an empty font still gets a block of its own.
    auto* block = static_cast<uint8_t*>(std::calloc(1, std::max<size_t>(bytes, 1)));
    auto** table = reinterpret_cast<ZVGlyph2**>(block);
    uint8_t* at = block + n * sizeof(ZVGlyph2*);
    for (size_t i = 0; i < n; ++i) {
        auto* g = reinterpret_cast<ZVGlyph2*>(at);
        *g = pending[i].g;
        // The count comes from the pending pairs, not from the copied header. The cast is lossless
        // because GatherKerning caps each list at SHRT_MAX.
        g->kerningCount = int16_t(pending[i].kerning.size());
        auto* pairs = reinterpret_cast<int16_t*>(g + 1);
        for (size_t k = 0; k < pending[i].kerning.size(); ++k) {
            pairs[2 * k] = pending[i].kerning[k].first;
            pairs[2 * k + 1] = pending[i].kerning[k].second;
        }
        table[i] = g;
        at += sizeof(ZVGlyph2) + 4 * pending[i].kerning.size();
    }
    // The pointer table sits at the start of the block, so both fields hold the same address and
    // there is one allocation to free.
    font.m_pGlyphBlock = block;
    font.m_pGlyphs = table;
    font.m_numGlyphs = int(n);
    font.ForgetGlyphIndex();
}

// Kerning from the face's 'kern' table: for each right-hand code in
// first .. last, the (left code, pixels) pairs whose left code is in range.
// At most this many kerning entries for one font (four bytes each). A pair of
// glyphs becomes one entry for every pair of codes mapped to them, so a small
// file that maps thousands of codes to two kerned glyphs would otherwise ask
// for billions. Real fonts stay far below (a whole Latin, Greek and Cyrillic
// face: tens of thousands).
constexpr int64_t kMaxKerningEntries = int64_t(1) << 21;

// False when the font's kerning would exceed kMaxKerningEntries (nothing is
// built then).
bool GatherKerning(FT_Face face, int first, int last, const std::vector<std::pair<uint32_t, FT_UInt>>& codes,
                   std::vector<PendingGlyph>& pending) {
    // A face without kerning is a success with nothing to add; false is kept for the size limit
    // alone.
    if (!FT_HAS_KERNING(face)) return true;
    FT_ULong length = 0;
    // Called with no buffer, FreeType only reports the table's length; the second call then fills
    // a buffer of exactly that size.
    if (FT_Load_Sfnt_Table(face, TTAG_kern, 0, nullptr, &length) != 0 || length < 10) return true;
    std::vector<uint8_t> table(length);
    if (FT_Load_Sfnt_Table(face, TTAG_kern, 0, table.data(), &length) != 0) return true;
    // The codes in range by glyph index (a glyph may serve several codes).
    std::vector<std::pair<FT_UInt, size_t>> byGlyph;  // (glyph index, position in `pending`)
    // `codes` and `pending` run in parallel, shifted by one. This holds only before PackGlyphs
    // sorts `pending`, so kerning has to be gathered first.
    for (size_t i = 0; i < codes.size(); ++i)
        if (int64_t(codes[i].first) >= first && int64_t(codes[i].first) <= last)
            byGlyph.emplace_back(codes[i].second, i + 1);  // pending[0] is the space made for the font
    if (byGlyph.empty()) return true;
    std::sort(byGlyph.begin(), byGlyph.end());
    // The comparison looks at the glyph index alone, so the range covers each code mapped to that
    // glyph. It is empty for a glyph with no code in range.
    auto codesOf = [&](FT_UInt glyph) {
        return std::equal_range(byGlyph.begin(), byGlyph.end(), std::make_pair(glyph, size_t(0)),
                                [](const auto& a, const auto& b) { return a.first < b.first; });
    };
    const FT_Fixed scale = face->size->metrics.x_scale;
    const std::vector<KernPair> pairs = ReadKernTable(table.data(), table.size());
    // The table's size, before anything is built.
    int64_t entries = 0;
    // Counting first keeps memory bounded: a pair whose glyphs have 3000 codes each stands for
    // 9,000,000 entries and is refused before a single one is stored. The sum still includes
    // repeated pairs and those that round to zero, so it is an upper bound. Testing after each
    // pair also keeps it from overflowing.
    for (const KernPair& k : pairs) {
        const auto rights = codesOf(k.right);
        const auto lefts = codesOf(k.left);
        entries += int64_t(rights.second - rights.first) * int64_t(lefts.second - lefts.first);
        if (entries > kMaxKerningEntries) return false;
    }
    for (const KernPair& k : pairs) {
        // Scales font units to 26.6 pixels and rounds to the nearest pixel: a scaled -90 gives
        // (-90 + 32) >> 6 = -1, while 20 gives 0 and the pair is dropped.
        const int value = int((FT_MulFix(k.value, scale) + 32) >> 6);
        if (value == 0) continue;
        const auto rights = codesOf(k.right);
        if (rights.first == rights.second) continue;
        const auto lefts = codesOf(k.left);
        // The pair is stored with the right-hand glyph and keyed by the left-hand code. Codes
        // above 0x7FFF turn negative in int16_t, which is why the sort below compares them as
        // unsigned.
        for (auto r = rights.first; r != rights.second; ++r)
            for (auto l = lefts.first; l != lefts.second; ++l)
                pending[r->second].kerning.emplace_back(int16_t(pending[l->second].g.ch), Short(value));
    }
    for (PendingGlyph& p : pending) {
        auto& k = p.kerning;
        // Sorted for the lookup's binary search; of repeated pairs the first wins.
        std::stable_sort(k.begin(), k.end(),
                         [](const auto& a, const auto& b) { return uint16_t(a.first) < uint16_t(b.first); });
        // unique only removes neighbours, so it depends on the sort just above; the stable order
        // is what makes the survivor the first pair read.
        k.erase(std::unique(k.begin(), k.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
                k.end());
        // kerningCount is a signed 16-bit field. A longer list loses its highest left-hand codes,
        // and the rest stays sorted.
        if (k.size() > size_t(SHRT_MAX)) k.resize(size_t(SHRT_MAX));
    }
    return true;
}

// Returns null for a negative id or an unknown texture, so callers have to test the result.
Texture* CacheTexture(int id) {
    RTexture* t = id >= 0 ? GR_Texture_Get_NoLoad(id) : nullptr;
    return t ? t->pTexture : nullptr;
}

// Appends a made font, or deletes it when it is not valid.
int Append(CFontKT* font) {
    // Takes ownership of the font in both cases: an invalid one is deleted here, so callers must
    // not touch the pointer afterwards.
    if (!font->m_valid) {
        delete font;
        return -1;
    }
    char name[32];
    // The number is read before the font is added, so with 7 fonts counted the new one is named
    // "__newfont7".
    std::snprintf(name, sizeof name, "__newfont%d", Font_Number());
    return Font_Add(font, name);
}

// Owns `font` from the call on, like Append, and deletes it when the slot is empty or the font is
// invalid.
bool Replace(int index, CFontKT* font) {
    if (!Font_Exists(index) || !font->m_valid) {
        delete font;
        return false;
    }
    return Font_Replace(index, font);
}

// The codes first, first + 1, ... one per frame of the sprite.
std::vector<uint32_t> Consecutive(int sprite, int first) {
    // An unknown sprite yields no codes. The sum is done in 64 bits to avoid signed overflow; a
    // negative code wraps to a huge unsigned value, which InitFromSprite skips while the later
    // frames keep their numbers.
    const CSprite* s = Sprite_Data(sprite);
    std::vector<uint32_t> codes;
    for (int i = 0; s && i < s->m_numFrames; ++i) codes.push_back(uint32_t(int64_t(first) + i));
    return codes;
}

// A null map gives an empty list, the same as an empty string.
std::vector<uint32_t> Decode(const char* map) {
    std::vector<uint32_t> codes;
    if (!map) return codes;
    while (*map) codes.push_back(utf8_extract_char(&map));
    return codes;
}

}  // namespace

// Picks the edge of a square cache texture by halving `limit` until the texture holds no more than
// about four cells per code. The 4 added to each side leaves room around a glyph. With limit 1024,
// advance 20, line height 28 and 100 codes, a cell is 24*32 = 768 and the room is 404: 1024 would
// hold 1365 cells, 512 holds 341, so the result is 512. Negative inputs count as 0, and the edge
// never drops below 1.
int FontCache_Edge(int limit, int maxAdvance, int lineHeight, int codes) {
    int64_t edge = std::max(limit, 1);
    const int64_t cell = int64_t(std::max(maxAdvance, 0) + 4) * int64_t(std::max(lineHeight, 0) + 4);
    const int64_t room = 4 * (int64_t(std::max(codes, 0)) + 1);
    while (edge > 1 && edge * edge / cell > room) edge /= 2;
    return int(edge);
}

// ---- the glyph cache ----

ZVFTGlyphCache::~ZVFTGlyphCache() { FreeSlots(); }

// Deletes the slots without touching the glyph records that point at them, so a caller that goes
// on using the cache has to call Uncache on them first.
void ZVFTGlyphCache::FreeSlots() {
    for (ZVFTGlyphSlot* s = head; s;) {
        ZVFTGlyphSlot* next = s->next;
        delete s;
        s = next;
    }
    head = tail = nullptr;
    numSlots = 0;
}

// Breaks the link between a slot and its glyph from both sides. Setting the record to -1,-1 is
// what makes FontCache_Touch render the glyph again. A slot that holds no glyph is left as it is.
void ZVFTGlyphCache::Uncache(ZVFTGlyphSlot* slot) {
    if (slot->glyph < 0 || slot->glyph >= glyphCount) return;
    ZVGlyph2* g = glyphs[slot->glyph];
    g->x = g->y = -1;
    glyphSlots[slot->glyph] = nullptr;
    slot->glyph = -1;
}

// Creates the texture and prepares an empty cache; no slots exist yet. On failure the texture is
// freed and textureId is -1. The caller still has to set the ascender and the glyph and slot
// tables before a glyph can be fetched.
bool ZVFTGlyphCache::Init(int width, int height, FT_FaceRec_* f, int count, int spread) {
    textureId = GR_Texture_Create_Empty(width, height, false, false, eTextureFormat_A8R8G8B8);
    Texture* t = CacheTexture(textureId);
    if (!t || !t->pixels) {
        if (textureId >= 0) GR_Texture_Free(textureId);
        textureId = -1;
        return false;
    }
    // The back end may have clamped the size: the pixels are what we write.
    texWidth = t->width;
    texHeight = t->height;
    std::fill_n(reinterpret_cast<uint32_t*>(t->pixels), size_t(texWidth) * size_t(texHeight), kClearPixel);
    face = f;
    glyphCount = count;
    sdfSpread = spread;
    // With a slot size of -1, the first glyph that has pixels is larger than a slot and so
    // triggers BuildGlyphSlotList.
    slotWidth = slotHeight = -1;
    return true;
}

// Divides the texture into equal cells of the current slot size and forgets the cached glyphs. The
// flush comes first because queued quads may still read the old cells.
void ZVFTGlyphCache::BuildGlyphSlotList() {
    Graphics::Flush();
    for (ZVFTGlyphSlot* s = head; s; s = s->next) Uncache(s);
    FreeSlots();
    const int w = std::max(slotWidth, 1), h = std::max(slotHeight, 1);
    const int cellW = w + 2 * padX, cellH = h + 2 * padY;
    // At least one slot is made even when a cell is larger than the texture; GetLRUSlot catches
    // that case with its bounds check.
    numSlots = std::max(1, (texWidth / cellW) * (texHeight / cellH));
    int x = padX, y = padY;
    for (int i = 0; i < numSlots; ++i) {
        auto* s = new ZVFTGlyphSlot;
        s->x = x;
        s->y = y;
        s->prev = tail;
        if (tail)
            tail->next = s;
        else
            head = s;
        tail = s;
        x += cellW;
        // Starts a new row when another cell would cross the right edge. With a width of 256, w =
        // 30 and padX = 1, x runs 1, 33, ... 225, and 257 exceeds 256 - 30 - 1, so a row holds 8
        // cells, the same as 256 / 32.
        if (texWidth - w - padX < x) {
            x = padX;
            y += cellH;
        }
    }
}

// Cached pixels were rendered in the old mode, so a change empties the cache. Before the first
// build there is nothing to empty, and the new values apply from the first render.
void ZVFTGlyphCache::SetSDF(bool on, int spread) {
    if (sdf == on && sdfSpread == spread) return;
    sdf = on;
    sdfSpread = spread;
    if (head) BuildGlyphSlotList();
}

// Renders the glyph, gives it the slot at the tail of the list and writes its position and
// measures into the record. Order in the list follows when a slot was taken; a later draw of a
// cached glyph updates only its frame number.
ZVFTGlyphSlot* ZVFTGlyphCache::GetLRUSlot(int index, int64_t frame, bool antialias) {
    if (!face || index < 0 || index >= glyphCount) return nullptr;
    ZVGlyph2* g = glyphs[index];
    const FT_UInt glyphIndex = FT_Get_Char_Index(face, g->ch);
    bool rendered = FT_Load_Glyph(face, glyphIndex, FT_LOAD_DEFAULT) == 0 &&
                    FT_Render_Glyph(face->glyph, antialias ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO) == 0;
    // The distance field is made from the bitmap just rendered, so the glyph is rendered twice.
    // The spread is a property of the library's module, not of the face, and is therefore set
    // before each such render.
    if (rendered && sdf) {
        FT_Int spread = sdfSpread;
        FT_Property_Set(face->glyph->library, "bsdf", "spread", &spread);
        rendered = FT_Render_Glyph(face->glyph, FT_RENDER_MODE_SDF) == 0;
    }
    const FT_GlyphSlot fg = face->glyph;
    const FT_Bitmap& bitmap = fg->bitmap;
    const int bitmapW = rendered ? int(bitmap.width) : 0, rows = rendered ? int(bitmap.rows) : 0;
    // Rows between the top of the line and the top of the glyph. It is negative when the glyph
    // rises above the ascender: with ascender 20 and a bearing of 23 it is -3.
    const int top = rendered ? ascender - CeilPx(fg->metrics.horiBearingY) : 0;
    const int needW = bitmapW, needH = std::max(0, top) + rows;
    // Slots share one size, so a larger glyph forces a rebuild that drops the cached ones. The
    // size only grows, which keeps rebuilds from recurring once the largest glyph has been seen. A
    // glyph without pixels never causes one.
    if (needW > 0 && needH > 0 && (needW > slotWidth || needH > slotHeight)) {
        slotWidth = std::max(slotWidth, needW);
        slotHeight = std::max(slotHeight, needH);
        BuildGlyphSlotList();
    }
    // The tail is read only now, because the rebuild above replaces the whole list. It is null if
    // no glyph with pixels has been rendered yet.
    ZVFTGlyphSlot* slot = tail;
    if (!slot) return nullptr;
    // The slot taken longest ago moves to the front.
    if (slot != head) {
        tail = slot->prev;
        tail->next = nullptr;
        slot->prev = nullptr;
        slot->next = head;
        head->prev = slot;
        head = slot;
    }
    if (slot->glyph >= 0) {
        // Quads queued this frame may still read the glyph about to be overwritten.
        if (slot->frame == frame) Graphics::Flush();
        Uncache(slot);
    }
    slot->glyph = index;
    g->x = int16_t(slot->x);
    g->y = int16_t(slot->y);

    const int left = slot->x - padX, upper = slot->y - padY;
    const int right = slot->x + slotWidth + padX, bottom = slot->y + slotHeight + padY;
    Texture* t = CacheTexture(textureId);
    // Guards the raw writes below. When the texture is smaller than a single cell, for example 64
    // wide for a glyph of 70, the one slot reaches outside it and nothing is written.
    if (left < 0 || upper < 0 || right > texWidth || bottom > texHeight || !t || !t->pixels) {
        rel_csol.Output(
            "ERROR: Font cache too small for font glyph - cache size is %dx%d, glyph bounds are %d,%d to %d,%d\n",
            texWidth, texHeight, left, upper, right, bottom);
        Uncache(slot);
        return slot;
    }
    // Clears the cell with its padding, so no remains of the previous glyph show around a smaller
    // one.
    auto* pixels = reinterpret_cast<uint32_t*>(t->pixels);
    for (int y = upper; y < bottom; ++y)
        std::fill_n(pixels + size_t(y) * size_t(texWidth) + left, right - left, kClearPixel);

    // If rendering failed, the record keeps the measures from CreateIt and the cell stays
    // transparent.
    if (rendered) {
        int t0 = top;
        g->w = Short(bitmapW);
        g->shift = Short(CeilPx(fg->advance.x));
        g->offset = Short(CeilPx(fg->metrics.horiBearingX));
        g->yoffset = 0;
        // A glyph above the ascender is stored from the top of its slot, and yoffset carries the
        // difference: a top of -3 gives yoffset -3 and starts copying at row 0.
        if (t0 < 0) {
            g->yoffset = Short(t0);
            t0 = 0;
        }
        // The height includes the empty rows above the glyph: a top of 5 and 18 rows give 23.
        g->h = Short(t0 + rows);
        const int copyRows = std::min(rows, slotHeight - t0), copyCols = std::min(bitmapW, slotWidth);
        for (int r = 0; r < copyRows; ++r) {
            // A negative pitch means the rows are stored bottom first, so they are read in reverse
            // to get the top row first.
            const unsigned char* src = bitmap.pitch >= 0 ? bitmap.buffer + size_t(r) * size_t(bitmap.pitch)
                                                         : bitmap.buffer + size_t(rows - 1 - r) * size_t(-bitmap.pitch);
            uint32_t* dst = pixels + size_t(slot->y + t0 + r) * size_t(texWidth) + size_t(slot->x);
            for (int c = 0; c < copyCols; ++c) {
                uint32_t a = 0;
                // Each format is widened to 0..255: one bit becomes 0 or 255, two bits are
                // multiplied by 85 (3*85 = 255) and four bits by 17 (15*17 = 255). Packed pixels
                // start at the high bits of a byte.
                switch (bitmap.pixel_mode) {
                    case FT_PIXEL_MODE_MONO:
                        a = (src[c >> 3] & (0x80 >> (c & 7))) ? 255 : 0;
                        break;
                    case FT_PIXEL_MODE_GRAY2:
                        a = ((src[c >> 2] >> (6 - 2 * (c & 3))) & 3) * 85;
                        break;
                    case FT_PIXEL_MODE_GRAY4:
                        a = ((src[c >> 1] >> (4 - 4 * (c & 1))) & 15) * 17;
                        break;
                    case FT_PIXEL_MODE_GRAY:
                    case FT_PIXEL_MODE_LCD:
                    case FT_PIXEL_MODE_LCD_V:
                        a = src[c];
                        break;
                    default:
                        break;
                }
                // Coverage goes into alpha alone and the colour stays white, so filtering at the
                // glyph's edge does not bring in a dark fringe.
                dst[c] = kClearPixel | (a << 24);
            }
        }
    }
    // Uploads the whole cell, padding included, so the cleared border reaches the texture as well.
    Graphics::UpdateRegion(t, left, upper, right - left, bottom - upper);
    return slot;
}

// Makes sure a glyph has its pixels and marks it as used in this frame. The mark tells GetLRUSlot
// to flush before it overwrites a slot whose glyph may still be queued. Fonts without a glyph
// cache return at once.
void FontCache_Touch(CFontKT& font, int index) {
    ZVFTGlyphCache* cache = font.m_pGlyphCache;
    if (!cache || index < 0 || index >= font.m_numGlyphs) return;
    auto** slots = reinterpret_cast<ZVFTGlyphSlot**>(font.m_pGlyphSlots);
    const ZVGlyph2* g = font.m_pGlyphs[index];
    const int64_t frame = g_GlobalGameFrame;
    // The space made in CreateIt sits at 0,0, so it never takes a slot.
    if (g->x == -1 && g->y == -1) slots[index] = cache->GetLRUSlot(index, frame, font.m_antialias != 0);
    if (slots[index]) slots[index]->frame = frame;
}

void FontCache_Release(CFontKT& font) {
    if (font.m_pGlyphCache) {
        // The face reads from the font file's bytes in memory, so it must be closed before they
        // are freed below. The texture is not freed here; CreateIt put its id in m_ownTexture.
        if (font.m_pGlyphCache->face) FT_Done_Face(font.m_pGlyphCache->face);
        delete font.m_pGlyphCache;
        font.m_pGlyphCache = nullptr;
    }
    if (font.m_pFontFile) MemoryManager::Free(font.m_pFontFile);
    font.m_pFontFile = nullptr;
    font.m_fontFileLength = 0;
}

// ---- fonts from files ----

CFontKT::CFontKT(const char* file, float size, bool bold, bool italic, int first, int last) : CFontKT() {
    CreateIt(file, size, bold, italic, first, last);
}

// Loads and measures a font file. The steps depend on each other: the size has to be set before
// measuring, kerning gathered before packing, and the glyph table packed before the cache is given
// its pointer. A failure sets m_valid to false and returns, leaving what was already made in the
// font's fields.
void CFontKT::CreateIt(const char* file, float size, bool bold, bool italic, int first, int last) {
    Clear();
    const std::string name = file ? file : "";
    m_pName = Dup(name.c_str());
    m_size = size;
    m_bold = bold;
    m_italic = italic;
    m_first = std::max(first, 0);
    m_last = std::min(last, 255);
    m_charset = 0;
    m_antialias = g_FontAntialias ? 3 : 0;

    uint32_t length = 0;
    uint8_t* bytes = nullptr;
    // A file in the save area takes precedence over a bundled one of the same name.
    if (!name.empty() && LoadSave::SaveFileExists(name))
        bytes = LoadSave::ReadSaveFile(name, &length);
    else if (!name.empty() && LoadSave::BundleFileExists(name))
        bytes = LoadSave::ReadBundleFile(name, &length);
    if (!bytes) {
        rel_csol.Output("FreeType :: unable to find font file %s\n", name.c_str());
        m_valid = false;
        return;
    }
    // FreeType does not copy the bytes of a memory face, so the font has to hold them for as long
    // as the face is open.
    m_pFontFile = bytes;
    m_fontFileLength = length;

    FT_Face face = nullptr;
    FT_Error error = g_FreeTypeLibrary ? FT_New_Memory_Face(g_FreeTypeLibrary, bytes, FT_Long(length), 0, &face)
                                       : FT_Err_Invalid_Library_Handle;
    if (error) {
        rel_csol.Output("FreeType :: error = %08x(%d) :: Unable to open font file %s\n", unsigned(error), int(error),
                        name.c_str());
        m_valid = false;
        return;
    }
    // The face is the cache's from here on, so that Clear closes it whatever happens next.
    m_pGlyphCache = new ZVFTGlyphCache;
    m_pGlyphCache->face = face;
    // 26.6 fixed point, truncated; kept inside what FreeType can hold.
    const double points = std::clamp(double(size) * 64.0, 0.0, double(INT_MAX));
    error = FT_Set_Char_Size(face, 0, FT_F26Dot6(points), 96, 96);
    if (error) {
        rel_csol.Output("FreeType :: error = %08x(%d) :: Unable to set font pixel size\n", unsigned(error), int(error));
        m_valid = false;
        return;
    }
    error = FT_Select_Charmap(face, FT_ENCODING_UNICODE);
    if (error) {
        rel_csol.Output("FreeType :: error = %08x(%d) :: Unable to select unicode font character map\n",
                        unsigned(error), int(error));
        m_valid = false;
        return;
    }

    std::vector<std::pair<uint32_t, FT_UInt>> codes;
    FT_UInt glyphIndex = 0;
    // FreeType signals the end of the character map with glyph index 0. Codes from 0x10000 up are
    // left out because a glyph record holds a 16-bit code.
    for (FT_ULong c = FT_Get_First_Char(face, &glyphIndex); glyphIndex != 0; c = FT_Get_Next_Char(face, c, &glyphIndex))
        if (c < 0x10000) codes.emplace_back(uint32_t(c), glyphIndex);
    // The highest mapped code replaces the requested end. Records are made for each collected
    // code, and m_first and m_last bound only the kerning here.
    if (!codes.empty()) m_last = int(std::max_element(codes.begin(), codes.end())->first);

    const FT_Size_Metrics& metrics = face->size->metrics;
    const int ascender = CeilPx(metrics.ascender);
    std::vector<PendingGlyph> pending(codes.size() + 1);
    // A space made for the font: no rectangle, the face's own advance.
    pending[0].g = ZVGlyph2{32, 0, 0, 0, 0, 0, 0, 0, 0};
    if (FT_Load_Char(face, 32, FT_LOAD_DEFAULT) == 0) pending[0].g.shift = Short(CeilPx(face->glyph->advance.x));
    for (size_t i = 0; i < codes.size(); ++i) {
        ZVGlyph2& g = pending[i + 1].g;
        // The position -1,-1 marks the glyph as not rendered. If loading fails below, the record
        // stays with zero measures.
        g = ZVGlyph2{uint16_t(codes[i].first), -1, -1, 0, 0, 0, 0, 0, 0};
        if (FT_Load_Glyph(face, codes[i].second, FT_LOAD_DEFAULT) != 0) continue;
        const FT_Glyph_Metrics& m = face->glyph->metrics;
        g.w = Short(CeilPx(m.width));
        // Measured from the top of the line to the bottom of the glyph: ascender 20, height 18 and
        // bearing 15 pixels give 18 + 20 - 15 = 23.
        g.h = Short(CeilPx(m.height + FT_Pos(ascender) * 64 - m.horiBearingY));
        g.shift = Short(CeilPx(face->glyph->advance.x));
        g.offset = Short(CeilPx(m.horiBearingX));
    }
    if (!GatherKerning(face, m_first, m_last, codes, pending)) {
        rel_csol.Output("FreeType :: the kerning of font %s is too large (over %lld pairs of characters)\n",
                        name.c_str(), static_cast<long long>(kMaxKerningEntries));
        m_valid = false;
        return;
    }
    PackGlyphs(*this, pending);
    m_lineHeight = CeilPx(metrics.height);

    const int edge = FontCache_Edge(g_nFontTextureSize, CeilPx(metrics.max_advance), m_lineHeight, int(codes.size()));
    if (!m_pGlyphCache->Init(edge, edge, face, m_numGlyphs, m_sdfSpread)) {
        rel_csol.Output("FreeType :: unable to make the glyph cache texture for font %s\n", name.c_str());
        m_valid = false;
        return;
    }
    m_pGlyphCache->ascender = ascender;
    // The cache works on the font's own tables, not copies, so the positions it writes are the
    // ones the font sees.
    m_pGlyphCache->glyphs = m_pGlyphs;
    m_pGlyphCache->sdf = m_sdfEnabled;
    // The trailing parentheses set the entries to null, which FontCache_Touch relies on for glyphs
    // that have no slot.
    m_pGlyphSlots = new void*[size_t(std::max(m_numGlyphs, 1))]();
    m_pGlyphCache->glyphSlots = m_pGlyphSlots;
    m_ownTexture = m_pGlyphCache->textureId;
    m_texWidth = m_pGlyphCache->texWidth;
    m_texHeight = m_pGlyphCache->texHeight;
}

// ---- fonts from sprites ----

CFontKT::CFontKT(int sprite, const char* map, bool proportional, int separation) : CFontKT() {
    const std::vector<uint32_t> codes = Decode(map);
    InitFromSprite(sprite, codes.data(), int(codes.size()), proportional, separation);
}

// Frame i draws codes[i], and codes beyond the frame count are ignored. The font is invalid if the
// sprite or its first texture entry is missing. With no codes at all it still receives a space, of
// width 0.
void CFontKT::InitFromSprite(int sprite, const uint32_t* codes, int count, bool proportional, int separation) {
    Clear();
    CSprite* s = Sprite_Data(sprite);
    if (!s || !s->m_ppTPE || s->m_numTPE <= 0 || !s->m_ppTPE[0]) {
        m_valid = false;
        return;
    }
    m_pName = Dup(s->m_pName ? s->m_pName : "");
    m_spriteIndex = sprite;
    const int n = std::max(0, std::min(count, s->m_numFrames));
    bool hasSpace = false;
    for (int i = 0; i < n; ++i) hasSpace |= codes[i] == 32;

    std::vector<PendingGlyph> pending;
    int widest = 0;
    for (int i = 0; i < n; ++i) {
        // Glyph codes are 16-bit: a code beyond cannot be looked up, so its frame goes unused.
        if (codes[i] > 0xFFFF) continue;
        int left = 0, right = s->m_width;
        // Proportional glyphs use only the drawn part of a frame. For a bitmap sprite with
        // x_offset 3, w 10 and separation 2, left is 3 and right 13, so the shift is 12 and the
        // offset -3, which moves the drawn part back to the pen position. A frame without an entry
        // keeps the full sprite width.
        if (proportional) {
            const ZVTPageEntry* e = i < s->m_numTPE ? s->m_ppTPE[i] : nullptr;
            if (s->m_type == SPRITE_KIND_BITMAP) {
                if (e) {
                    left = e->x_offset;
                    right = e->x_offset + e->w;
                }
            } else {
                tagZVRECT r{};
                s->GetBoundingBoxImg(&r, i);
                left = int(r.left);
                right = int(r.right);
            }
        }
        PendingGlyph p;
        // The width field holds the frame number in a sprite font, and x and y stay 0, so these
        // records never look like uncached glyphs.
        p.g = ZVGlyph2{uint16_t(codes[i]), 0, 0, Short(i), Short(s->m_height), 0, 0, 0, 0};
        p.g.shift = Short(proportional ? right - left + separation : s->m_width + separation);
        p.g.offset = Short(proportional ? -left : 0);
        widest = std::max<int>(widest, p.g.shift);
        pending.push_back(std::move(p));
    }
    if (!hasSpace) {
        PendingGlyph p;
        // The space draws nothing; it is as wide as the widest glyph.
        p.g = ZVGlyph2{32, 0, 0, Short(n), Short(s->m_height), Short(widest), 0, 0, 0};
        pending.push_back(std::move(p));
    }
    PackGlyphs(*this, pending);
    m_lineHeight = s->m_height;
    // PackGlyphs has sorted the table, so its first record has the lowest code.
    m_first = m_numGlyphs > 0 ? m_pGlyphs[0]->ch : 0;
    m_last = m_first + m_numGlyphs;
}

// ---- the fixed-cell font ----

CFontKT::CFontKT(const uint8_t* cells, int first, int last, int texture) : CFontKT() {
    m_pName = Dup("debug");
    m_size = 10.0f;
    m_first = first;
    m_last = last;
    m_texWidth = 256;
    m_texHeight = 128;
    m_ownTexture = texture;
    std::vector<PendingGlyph> pending;
    // Each code has four bytes in `cells`: x, y, width and height, with the width used as the
    // advance too. The index counts from `first`, so skipped negative codes still take up their
    // four bytes. Null cells give a font without glyphs.
    for (int c = first; cells && c <= last && c <= 0xFFFF; ++c) {
        if (c < 0) continue;
        const uint8_t* cell = cells + 4 * size_t(c - first);
        PendingGlyph p;
        p.g = ZVGlyph2{uint16_t(c), cell[0], cell[1], cell[2], cell[3], cell[2], 0, 0, 0};
        pending.push_back(std::move(p));
    }
    PackGlyphs(*this, pending);
    LineHeightFromGlyphs();
}

// ---- the table ----

int Font_Add(const char* file, float size, bool bold, bool italic, int first, int last) {
    return Append(new CFontKT(file, size, bold, italic, first, last));
}

int Font_AddSprite(int sprite, int first, bool proportional, int separation) {
    const std::vector<uint32_t> codes = Consecutive(sprite, first);
    auto* font = new CFontKT();
    font->InitFromSprite(sprite, codes.data(), int(codes.size()), proportional, separation);
    return Append(font);
}

int Font_AddSpriteExt(int sprite, const char* map, bool proportional, int separation) {
    return Append(new CFontKT(sprite, map, proportional, separation));
}

bool Font_ReplaceSprite(int font, int sprite, int first, bool proportional, int separation) {
    // Checked before the sprite is read, so an empty slot costs no work; Replace then decides
    // whether the new font is usable.
    if (!Font_Exists(font)) return false;
    const std::vector<uint32_t> codes = Consecutive(sprite, first);
    auto* made = new CFontKT();
    made->InitFromSprite(sprite, codes.data(), int(codes.size()), proportional, separation);
    return Replace(font, made);
}

bool Font_ReplaceSpriteExt(int font, int sprite, const char* map, bool proportional, int separation) {
    if (!Font_Exists(font)) return false;
    return Replace(font, new CFontKT(sprite, map, proportional, separation));
}

int FindFaceIndex(const unsigned char* bytes, long length, int style) {
    if (!g_FreeTypeLibrary || !bytes || length <= 0) return -1;
    FT_Face face = nullptr;
    // A face index of -1 makes FreeType only examine the file, and the face it returns serves to
    // read the number of faces.
    if (FT_New_Memory_Face(g_FreeTypeLibrary, bytes, length, -1, &face) != 0) return -1;
    const FT_Long faces = face->num_faces;
    FT_Done_Face(face);
    for (FT_Long i = 0; i < faces; ++i) {
        // A face that cannot be opened is skipped, so a damaged one does not hide later matches.
        if (FT_New_Memory_Face(g_FreeTypeLibrary, bytes, length, i, &face) != 0) continue;
        const int bits = int(face->style_flags & (FT_STYLE_FLAG_ITALIC | FT_STYLE_FLAG_BOLD));
        FT_Done_Face(face);
        // The match is exact: style 1 finds an italic face but not a bold italic one, whose bits
        // are 3. The first match wins.
        if (bits == style) return int(i);
    }
    return -1;
}

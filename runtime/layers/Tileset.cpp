// Tilesets: the "BGND" reader, the table with its originals, tile layout and
// the drawing of a part of a tileset's image.
#include "runtime/layers/Tileset.h"
#include "runtime/graphics/BatchVertices.h"

#include <cmath>
#include <cstring>
#include <string>

#include "runtime/core/code/CodeSources.h"
#include "runtime/core/values/String.h"
#include "runtime/data/DataFileView.h"
#include "runtime/graphics/VertexBatch.h"

namespace {

// Stays null until Tileset_SetTextureLookup installs one; until then DrawGeneral draws nothing and
// Tileset_LookUpTexture answers false.
TilesetTextureLookup g_textureLookup = nullptr;
// Any of these pointers may be null, so each use in CTileset tests the one it needs first.
TilesetImageFunctions g_image;

// The current tileset of each id, the ones loaded with the game data, and names.
std::vector<CTileset*> g_tilesets;
// Holds the same pointers as g_tilesets after loading. A slot emptied there keeps its tileset
// here, which is what a reset goes back to.
std::vector<CTileset*> g_originals;
std::vector<char*> g_names;
std::vector<char*> g_originalNames;  // kept so a reset brings the name back
int g_originalNumber = 0;

// Compares addresses, not contents. Tileset_Free and Tileset_Delete use the answer to decide
// whether a table entry may be deleted or still belongs to g_originals.
bool IsOriginal(const CTileset* t) {
    for (const CTileset* o : g_originals)
        if (o && o == t) return true;
    return false;
}

void FreeNames(std::vector<char*>& names) {
    for (char* n : names) ZVStrFree(n);
    names.clear();
}

constexpr int kTexturedFormat = 24;

// Replaces whatever the top byte held with the clamped alpha: colour 0x112233 at alpha 0.5 rounds
// 127.5 up to 128 and gives 0x80112233.
uint32_t WithAlpha(uint32_t colour, float alpha) {
    float a = alpha < 0 ? 0 : alpha > 1 ? 1 : alpha;
    return (colour & 0xFFFFFFu) | (uint32_t(std::lround(a * 255.0f)) << 24);
}

}  // namespace

void Tileset_SetTextureLookup(TilesetTextureLookup lookup) { g_textureLookup = lookup; }
bool Tileset_LookUpTexture(const TilesetPageEntry* entry, int textureID, TilesetTexture* out) {
    return g_textureLookup && g_textureLookup(entry, textureID, out);
}
void Tileset_SetImageFunctions(const TilesetImageFunctions& functions) { g_image = functions; }

// Also run by the destructor and at the start of LoadFromChunk and Assign. Each released pointer
// or id is reset at once, so a second call finds nothing left to release.
void CTileset::Clear() {
    if (m_pBitmap && g_image.freeBitmap) g_image.freeBitmap(m_pBitmap);
    m_pBitmap = nullptr;
    // An entry that is not owned lies inside the data file's memory and must not be deleted.
    if (m_ownsTPE) delete m_pTPE;
    m_pTPE = nullptr;
    m_ownsTPE = false;
    FreeTexture();
    m_width = m_height = 0;
    m_transparent = m_smooth = m_preload = false;
    tile_width = tile_height = 0;
    tile_horizontal_separator = tile_vertical_separator = 0;
    tile_border_x = tile_border_y = 0;
    tile_columns = frame_count = tile_count = 0;
    sprite_index = -1;
    frame_length = 0;
    frames = nullptr;
}

bool CTileset::LoadFromChunk(const DataFileView& f, uint32_t record) {
    Clear();
    // Only the first 24 bytes are required here, because a record whose word at 20 is below 2 ends
    // without a tile layout.
    f.Require(record, 24, "tileset record");
    m_transparent = f.I32(record + 4) != 0;
    m_smooth = f.I32(record + 8) != 0;
    m_preload = f.I32(record + 12) != 0;
    if (const uint32_t tpe = f.U32(record + 16)) {
        f.Require(tpe, sizeof(TilesetPageEntry), "tileset texture page entry");
        // Points into the file image, so that memory has to outlive the tileset; m_ownsTPE stays
        // false from Clear.
        m_pTPE = reinterpret_cast<TilesetPageEntry*>(f.base() + tpe);
        m_width = m_pTPE->original_width;
        m_height = m_pTPE->original_height;
    }
    // The image fields are enough for DrawGeneral. The layout stays zeroed, which makes TileOrigin
    // return false and the tile lookups return 0.
    if (f.I32(record + 20) < 2) return true;
    f.Require(record, 72, "tileset record");
    tile_width = f.I32(record + 24);
    tile_height = f.I32(record + 28);
    tile_horizontal_separator = f.I32(record + 32);
    tile_vertical_separator = f.I32(record + 36);
    tile_border_x = f.I32(record + 40);
    tile_border_y = f.I32(record + 44);
    tile_columns = f.I32(record + 48);
    frame_count = f.I32(record + 52);
    tile_count = f.I32(record + 56);
    sprite_index = f.I32(record + 60);
    // The 64-bit length is put together from two 32-bit words, the low one first.
    frame_length = int64_t(uint64_t(f.U32(record + 64)) | uint64_t(f.U32(record + 68)) << 32);
    if (tile_count < 0 || frame_count < 0)
        throw DataFileError("tileset record with " + std::to_string(tile_count) + " tiles of " +
                            std::to_string(frame_count) + " frames");
    // Both counts are known to be non-negative here, and widening before the multiplication keeps
    // the product, and its four-byte multiple below, within 64 bits.
    const uint64_t entries = uint64_t(tile_count) * uint64_t(frame_count);
    f.Require(uint64_t(record) + 72, entries * 4, "tileset animation table");
    frames = entries ? reinterpret_cast<const uint32_t*>(f.base() + record + 72) : nullptr;
    return true;
}

// The other tileset must be a different object, since this one is emptied before anything is read.
// A null argument just leaves it empty.
void CTileset::Assign(const CTileset* other) {
    Clear();
    if (!other) return;
    m_width = other->m_width;
    m_height = other->m_height;
    m_transparent = other->m_transparent;
    m_smooth = other->m_smooth;
    m_preload = other->m_preload;
    // An entry in the data file can be shared. One the other tileset owns would dangle once that
    // tileset is cleared, so it is rebuilt below instead.
    if (other->m_pTPE && !other->m_ownsTPE) m_pTPE = other->m_pTPE;
    if (other->m_pBitmap && g_image.copyBitmap) {
        m_pBitmap = g_image.copyBitmap(other->m_pBitmap);
        if (g_image.createTexture) m_texture = g_image.createTexture(m_pBitmap, m_preload);
    }
    // Comes after the bitmap and texture are set, because the local entry records the bitmap's
    // size and the texture id.
    if (!other->m_pTPE || other->m_ownsTPE) InitLocalTPE();
}

// Drops the old texture first, so repeated calls don't pile up textures. Without a bitmap the id
// stays -1, and drawing relies on the page entry.
void CTileset::InitTexture() {
    FreeTexture();
    if (m_pBitmap && g_image.createTexture) m_texture = g_image.createTexture(m_pBitmap, m_preload);
}

void CTileset::FreeTexture() {
    if (m_texture >= 0 && g_image.freeTexture) g_image.freeTexture(m_texture);
    m_texture = -1;
}

// Builds an entry covering the whole bitmap, with no offset and no trimming, so DrawGeneral can
// treat both kinds of tileset alike. Without a bitmap the size is 0 by 0, and every part is then
// cut away to nothing.
void CTileset::InitLocalTPE() {
    if (m_pTPE && !m_ownsTPE) return;  // the data file's entry stays
    if (m_ownsTPE) delete m_pTPE;
    m_pTPE = nullptr;
    m_ownsTPE = false;
    int w = 0, h = 0;
    if (m_pBitmap && g_image.bitmapSize) g_image.bitmapSize(m_pBitmap, &w, &h);
    auto* e = new TilesetPageEntry{};
    e->w = e->crop_width = e->original_width = int16_t(w);
    e->h = e->crop_height = e->original_height = int16_t(h);
    e->texture = int16_t(m_texture);
    m_pTPE = e;
    m_ownsTPE = true;
}

uint32_t CTileset::AnimatedTile(uint32_t tile, int frame) const {
    // Tiles past the table would read beyond it; they draw nothing.
    if (tile == 0 || tile_count <= 0 || tile >= uint32_t(tile_count)) return 0;
    if (frame_count <= 0 || !frames) return tile;
    // The remainder keeps the sign of the frame, so negative frames are wrapped: with 4 frames, -1
    // gives -1 and then 3, the last frame.
    int f = frame % frame_count;
    if (f < 0) f += frame_count;
    return frames[size_t(tile) * size_t(frame_count) + size_t(f)];
}

uint32_t CTileset::CounterTile(uint32_t tile, int counter) const {
    if (tile == 0 || tile_count <= 0 || tile >= uint32_t(tile_count)) return 0;
    if (frame_count <= 0 || !frames) return tile;
    // Tile 1 or later, and a remainder above -frame_count: at entry 1 or later.
    const int64_t at = int64_t(tile) * frame_count + counter % frame_count;
    return frames[size_t(at)];
}

// Tiles are numbered row by row, each with its border on both sides. With 3 columns, 16-pixel
// tiles and a border of 2, tile 7 is column 1, row 2, and its inside starts at 1 * 20 + 2 = 22 and
// 2 * 20 + 2 = 42.
bool CTileset::TileOrigin(uint32_t tile, int* left, int* top) const {
    if (tile_columns <= 0 || tile_width <= 0 || tile_height <= 0) return false;
    const int column = int(tile % uint32_t(tile_columns));
    const int row = int(tile / uint32_t(tile_columns));
    if (left) *left = column * (tile_width + 2 * tile_border_x) + tile_border_x;
    if (top) *top = row * (tile_height + 2 * tile_border_y) + tile_border_y;
    return true;
}

void CTileset::DrawGeneral(float left, float top, float width, float height, float x, float y, float xscale,
                           float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                           float alpha) const {
    if (!g_textureLookup) return;
    TilesetTexture tex;
    // With a page entry its texture id is used; m_texture counts only when there is none.
    if (!g_textureLookup(m_pTPE, m_pTPE ? m_pTPE->texture : m_texture, &tex)) return;
    // The part is cut to the stored (cropped) image; what is cut off the
    // left and top moves the drawn part right and down.
    float ox = 0, oy = 0, u0 = 0, v0 = 0;
    if (m_pTPE) {
        const TilesetPageEntry& e = *m_pTPE;
        const float cropLeft = e.x_offset, cropTop = e.y_offset;
        const float cropRight = cropLeft + e.crop_width, cropBottom = cropTop + e.crop_height;
        float right = left + width, bottom = top + height;
        // For a stored image starting at x_offset 4, a part from 0 to 16 gets ox = 4, left = 4
        // and, after the lines below, width = 12, read from the entry's own x onward.
        if (left < cropLeft) {
            ox = cropLeft - left;
            left = cropLeft;
        }
        if (top < cropTop) {
            oy = cropTop - top;
            top = cropTop;
        }
        if (right > cropRight) right = cropRight;
        if (bottom > cropBottom) bottom = cropBottom;
        width = right - left;
        height = bottom - top;
        u0 = float(e.x) + (left - cropLeft);
        v0 = float(e.y) + (top - cropTop);
    } else {
        u0 = left;
        v0 = top;
    }
    // Tested after the cut, since a part lying wholly in the trimmed margin ends up with no size;
    // no vertices are then reserved for it.
    if (width <= 0 || height <= 0) return;
    const float rad = angle * 3.1415927f / 180.0f;
    const float cs = std::cos(rad), sn = std::sin(rad);
    // Corners relative to (x, y) before rotation, clockwise from the top left.
    const float px[4] = {ox * xscale, (ox + width) * xscale, (ox + width) * xscale, ox * xscale};
    // The cut-off offset is scaled and later rotated with the size, so a trimmed part lands where
    // it would in the untrimmed image.
    const float py[4] = {oy * yscale, oy * yscale, (oy + height) * yscale, (oy + height) * yscale};
    const float pu[4] = {u0, u0 + width, u0 + width, u0};
    const float pv[4] = {v0, v0, v0 + height, v0 + height};
    const uint32_t col[4] = {WithAlpha(c1, alpha), WithAlpha(c2, alpha), WithAlpha(c3, alpha), WithAlpha(c4, alpha)};
    TexturedVertex corner[4];
    for (int i = 0; i < 4; ++i) {
        // A positive angle turns counter-clockwise on the screen (y down).
        corner[i].x = x + px[i] * cs + py[i] * sn;
        // At 90 degrees a corner 10 to the right of the origin goes to y - 10, straight up on the
        // screen.
        corner[i].y = y - px[i] * sn + py[i] * cs;
        corner[i].z = 0;  // the batch's depth comes from the current drawing depth
        corner[i].colour = col[i];
        // u and v were counted in texels until here; the lookup's texel size turns them into
        // texture coordinates.
        corner[i].u = pu[i] * tex.texelWidth;
        corner[i].v = pv[i] * tex.texelHeight;
    }
    auto* v = static_cast<TexturedVertex*>(Graphics::AllocVerts(PRIM_TRIANGLELIST, tex.texture, kTexturedFormat, 6));
    if (!v) return;
    // Two triangles that share the diagonal from the top left to the bottom right corner.
    static const int kOrder[6] = {0, 1, 2, 2, 3, 0};
    for (int i = 0; i < 6; ++i) v[i] = corner[kOrder[i]];
}

// --- the table ----------------------------------------------------------------

void Tileset_Free() {
    // Tilesets in both tables are skipped here and deleted by the next loop, so none is deleted
    // twice. g_originals must still be filled while this loop asks IsOriginal.
    for (size_t i = 0; i < g_tilesets.size(); ++i)
        if (g_tilesets[i] && !IsOriginal(g_tilesets[i])) delete g_tilesets[i];
    for (CTileset* t : g_originals) delete t;
    g_tilesets.clear();
    g_originals.clear();
    g_originalNumber = 0;
}

void Tileset_Init() {
    // Tileset_Free leaves both name tables alone, so they are released separately.
    Tileset_Free();
    FreeNames(g_names);
    FreeNames(g_originalNames);
}

void FINALIZE_Tileset() {
    // The deletions that follow release textures too, but find the ids already at -1.
    Tileset_FreeTextures();
    Tileset_Init();
}

void Tileset_Load(uint8_t* data, uint32_t length, uint8_t* base) {
    const DataFileView f = DataFileView::OfChunk(data, length, base);
    ChunkView chunk(f, uint32_t(data - base), length);
    // Read before the old table is dropped, so an exception from here leaves that table as it was.
    const uint32_t n = chunk.Count(0, "tileset list");
    Tileset_Init();
    g_tilesets.assign(n, nullptr);
    g_originals.assign(n, nullptr);
    g_names.assign(n, nullptr);
    g_originalNames.assign(n, nullptr);
    g_originalNumber = int(n);
    for (uint32_t i = 0; i < n; ++i) {
        // Word 0 is the count, so the record offset of tileset i is word i + 1.
        const uint32_t record = chunk.Word(1 + i);
        // A zero offset leaves the id vacant without moving later ones: with offsets a, 0, b the
        // ids are 0 and 2, and Tileset_Number is 3.
        if (record == 0) continue;
        auto* t = new CTileset();
        try {
            t->LoadFromChunk(f, record);
            const char* name = f.Text(f.U32(record, "tileset name"), "tileset name");
            // Two separate copies, because deleting the tileset frees the current name while the
            // original one has to survive.
            g_names[i] = name ? ZVStrDup(name) : nullptr;
            g_originalNames[i] = name ? ZVStrDup(name) : nullptr;
        } catch (...) {
            // The tileset is in neither table yet, so nothing else would release it.
            delete t;
            throw;
        }
        g_tilesets[i] = g_originals[i] = t;
    }
}

int Tileset_Original_Number() { return g_originalNumber; }

void Tileset_Reset_to_Original(int index) {
    // Only ids that came with the game data have an original to return to.
    if (index < 0 || index >= g_originalNumber || size_t(index) >= g_tilesets.size()) return;
    g_tilesets[size_t(index)] = g_originals[size_t(index)];
    ZVStrFree(g_names[size_t(index)]);
    const char* name = g_originalNames[size_t(index)];
    // The current name is a fresh copy, so freeing it later leaves the original name intact for
    // another reset.
    g_names[size_t(index)] = g_originals[size_t(index)] && name ? ZVStrDup(name) : nullptr;
}

int Tileset_InitTextures() {
    for (CTileset* t : g_tilesets)
        if (t) {
            // The texture comes first because InitLocalTPE copies its id into the entry.
            t->InitTexture();
            t->InitLocalTPE();
        }
    return Tileset_Number();
}

int Tileset_FreeTextures() {
    for (CTileset* t : g_tilesets)
        if (t) t->FreeTexture();
    // Reaches originals whose slot in the current table has been emptied. Those in both tables are
    // visited twice, the second time with id -1.
    for (CTileset* t : g_originals)
        if (t) t->FreeTexture();
    return Tileset_Number();
}

// Counts slots, vacant ones included, so it is the upper bound for ids and not the number of live
// tilesets.
int Tileset_Number() { return int(g_tilesets.size()); }

bool Tileset_Exists(int index) { return Tileset_Data(index) != nullptr; }

// The string belongs to the table and is freed when the tileset is deleted or reset, so callers
// should not hold on to it.
const char* Tileset_Name(int index) {
    if (!Tileset_Exists(index)) return "<undefined>";
    const char* name = g_names[size_t(index)];
    return name ? name : "<undefined>";
}

int Tileset_Find(const char* name) {
    if (!name) return -1;
    // An exact, case-sensitive match; among equal names the lowest id wins.
    for (size_t i = 0; i < g_tilesets.size(); ++i)
        if (g_tilesets[i] && g_names[i] && std::strcmp(g_names[i], name) == 0) return int(i);
    return -1;
}

int Tileset_List(std::vector<int>& out) {
    // Appends without clearing out first. The return value is the slot count, which can exceed the
    // number of ids added.
    for (size_t i = 0; i < g_tilesets.size(); ++i)
        if (g_tilesets[i]) out.push_back(int(i));
    return Tileset_Number();
}

CTileset* Tileset_Data(int index) {
    // The one range check the other lookups by id lean on; a vacant slot gives null as well.
    if (index < 0 || size_t(index) >= g_tilesets.size()) return nullptr;
    return g_tilesets[size_t(index)];
}

bool Tileset_Delete(int index) {
    CTileset* t = Tileset_Data(index);
    if (!t) return false;
    // A tileset loaded with the game data stays alive for a later reset.
    if (IsOriginal(t))
        t->FreeTexture();
    else
        delete t;
    // The slot is emptied, not erased, so the ids of the other tilesets stay valid.
    g_tilesets[size_t(index)] = nullptr;
    ZVStrFree(g_names[size_t(index)]);
    g_names[size_t(index)] = nullptr;
    return true;
}

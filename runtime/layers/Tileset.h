// Tilesets: images cut into equal tiles with an optional animation table,
// read from the "BGND" chunk into one table indexed by tileset id.
#pragma once

#include <cstdint>
#include <vector>

class CBitmap32;
class DataFileView;

// A texture-page entry as the data file stores it (22 bytes, read in place).
struct TilesetPageEntry {
    int16_t x, y, w, h;
    int16_t x_offset, y_offset;
    int16_t crop_width, crop_height;
    int16_t original_width, original_height;
    int16_t texture;
};
static_assert(sizeof(TilesetPageEntry) == 22, "texture-page entries are 22 bytes");

// What drawing needs of a texture: the back-end texture handed to the vertex
// batch and the size of one texel in texture coordinates.
struct TilesetTexture {
    void* texture = nullptr;
    float texelWidth = 0;
    float texelHeight = 0;
};
// Resolves a page entry (when not null) or a texture id; false when the
// texture is missing or not loaded. The texture module installs it.
using TilesetTextureLookup = bool (*)(const TilesetPageEntry* entry, int textureID, TilesetTexture* out);
void Tileset_SetTextureLookup(TilesetTextureLookup lookup);
// The installed lookup applied; false without one.
bool Tileset_LookUpTexture(const TilesetPageEntry* entry, int textureID, TilesetTexture* out);
// What tilesets need of bitmaps and textures made from them; the image and
// texture modules install them. Without them a tileset has no bitmap of its
// own and no texture, and draws through its page entry.
struct TilesetImageFunctions {
    int (*createTexture)(CBitmap32* bitmap, bool preload) = nullptr;  // texture id, -1 none
    void (*freeTexture)(int textureID) = nullptr;
    CBitmap32* (*copyBitmap)(const CBitmap32* bitmap) = nullptr;
    void (*freeBitmap)(CBitmap32* bitmap) = nullptr;
    void (*bitmapSize)(const CBitmap32* bitmap, int* width, int* height) = nullptr;
};
void Tileset_SetImageFunctions(const TilesetImageFunctions& functions);

class CTileset {
public:
    CTileset() = default;
    ~CTileset() { Clear(); }
    CTileset(const CTileset&) = delete;
    CTileset& operator=(const CTileset&) = delete;

    void Clear();
    // Reads the record at `record` of the data file; the page entry and the
    // animation table stay in the file. Throws DataFileError when the record
    // or what it points at lies outside the file.
    bool LoadFromChunk(const DataFileView& file, uint32_t record);
    // Takes the other's image (its page entry when that lies in the data
    // file, a copy of its bitmap otherwise); the tile layout is not copied.
    void Assign(const CTileset* other);
    void InitTexture();
    void FreeTexture();
    void InitLocalTPE();
    // The tile number drawn for tile `tile` at animation frame `frame`
    // (0: nothing), and the tile's top-left corner in the page entry; false
    // for tiles outside the tileset or a tileset without a layout.
    uint32_t AnimatedTile(uint32_t tile, int frame) const;
    // The tile number draw_tile shows for tile `tile` at frame counter
    // `counter`: the table entry at tile x frame_count + the counter's
    // remainder, which keeps the counter's sign, so that frame -1 of a tile
    // reads the entry just before the tile's own (the last of the tile
    // before it). Never outside the table: 0 for tiles outside the tileset.
    uint32_t CounterTile(uint32_t tile, int counter) const;
    bool TileOrigin(uint32_t tile, int* left, int* top) const;
    // Draws a part of the image; the angle is in degrees; colours are the
    // corners from the top left clockwise, red in the lowest byte.
    void DrawGeneral(float left, float top, float width, float height, float x, float y, float xscale, float yscale,
                     float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha) const;

    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    bool GetTransparent() const { return m_transparent; }
    bool Smooth() const { return m_smooth; }

    int32_t m_width = 0, m_height = 0;
    bool m_transparent = false;
    bool m_smooth = false;
    bool m_preload = false;
    int32_t m_texture = -1;
    CBitmap32* m_pBitmap = nullptr;
    TilesetPageEntry* m_pTPE = nullptr;
    bool m_ownsTPE = false;
    int32_t tile_width = 0, tile_height = 0;
    int32_t tile_horizontal_separator = 0, tile_vertical_separator = 0;
    int32_t tile_border_x = 0, tile_border_y = 0;
    int32_t tile_columns = 0;
    int32_t frame_count = 0;
    int32_t tile_count = 0;
    int32_t sprite_index = -1;
    int64_t frame_length = 0;          // microseconds
    const uint32_t* frames = nullptr;  // tile_count x frame_count, in the data file
};

// The table. Start-up clears it before the chunks and frees it at shut-down.
void Tileset_Init();
void Tileset_Load(uint8_t* data, uint32_t length, uint8_t* base);
int Tileset_Original_Number();
void Tileset_Reset_to_Original(int index);
void Tileset_Free();
int Tileset_InitTextures();
int Tileset_FreeTextures();
int Tileset_Number();
bool Tileset_Exists(int index);
const char* Tileset_Name(int index);
int Tileset_Find(const char* name);
int Tileset_List(std::vector<int>& out);
CTileset* Tileset_Data(int index);
bool Tileset_Delete(int index);
void FINALIZE_Tileset();

// Drawing tiles: the tilemap elements of layers, a tilemap drawn at once and
// a single tile drawn at once, all from a tileset's image.
#pragma once

#include <cstdint>

class CLayer;
class CTileset;
struct CLayerTilemapElement;

// Tile word bits.
constexpr uint32_t TILE_INDEX_MASK = 0x7FFFFu;
constexpr uint32_t TILE_MIRROR_BIT = 0x10000000u;
constexpr uint32_t TILE_FLIP_BIT = 0x20000000u;
constexpr uint32_t TILE_ROTATE_BIT = 0x40000000u;

// Where the tiles of a tileset lie in its texture. texture is null when the
// tileset has none; batchable when the tiles can be written straight into
// the vertex batch (the image untrimmed or a texture of its own).
struct TilemapParams {
    void* texture = nullptr;
    float ub = 0, vb = 0;  // the first tile's inside, past its border
    float du = 0, dv = 0;  // one tile
    float su = 0, sv = 0;  // from one tile column (row) to the next
    float xs = 1, ys = 1;  // stored size over the size before trimming
    bool batchable = false;
};
void CalcLayerTilemapParams(const CTileset* tileset, TilemapParams* out);

// One tile now, in the current draw colour and alpha; the word is masked by
// the global tile-data mask only.
void DrawTile(const float* rect, const CTileset* tileset, uint32_t word, int32_t frame, float x, float y, float depth);
// A tilemap element. With a layer: at the element's position moved by the
// layer's offset and the current drawing depth, culled to the rectangle;
// without one: at (x, y) and the depth given.
void DrawLayerTilemapElement(const float* rect, CLayer* layer, CLayerTilemapElement* element, float x, float y,
                             float depth);

// Puts DrawLayerTilemapElement in the layer walk's tilemap slot, keeping the
// other hooks as they are.
void TilemapDraw_Link();

// The shared pieces of the tilemap collision tests: which tile a cell shows,
// where that tile's texels lie in the tileset image under mirror, flip and
// rotation, and the snapped-edge overlap of two boxes.
#pragma once

#include <cstdint>

class CTileset;
struct CLayerTilemapElement;

// Tile word bits.
constexpr uint32_t TILE_INDEX_MASK = 0x7FFFF;
constexpr uint32_t TILE_MIRROR = 0x10000000;
constexpr uint32_t TILE_FLIP = 0x20000000;
constexpr uint32_t TILE_ROTATE = 0x40000000;

struct TileQuad {
    float x[4], y[4];  // top-left, top-right, bottom-right, bottom-left
};

// The masked word of a cell: the cell's word with the element's and the
// global tile masks applied (0 outside the map or without tile data).
uint32_t TilemapCellWord(const CLayerTilemapElement* element, int column, int row);
// The tile a masked word shows at the element's animation frame: 0 for an
// empty cell or a frame-table entry of 0.
uint32_t TilemapDisplayedTile(const CLayerTilemapElement* element, const CTileset* tileset, uint32_t word);
// Tiles per row of the tileset image, or 0 when the tile size or the image
// gives none (no cell can then be hit).
int TilesPerRow(const CTileset* tileset, int spriteWidth);
// The texture quad of the tile at (column, row) of the tileset image with the
// word's mirror, flip and rotation applied in that order.
void GenerateTileMapUVs(TileQuad* out, int row, int column, int tileWidth, int tileHeight, uint32_t word,
                        const CTileset* tileset);
// Whether two boxes overlap once their edges are snapped to whole pixels:
// boxes that only touch along an integer edge do not.
bool ValidBBoxOverlap(float l1, float r1, float t1, float b1, float l2, float r2, float t2, float b2);

// The shared pieces of the tilemap collision tests: which tile a cell shows,
// where that tile's texels lie in the tileset image under mirror, flip and
// rotation, and the snapped-edge overlap of two boxes.
#pragma once

#include <cstdint>
#include <vector>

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

class CInstance;

// Tile-cell tests of one tilemap (the reference's low 32 bits are the
// element's id in the target room). A hit appends the whole reference to
// `hits` when given. A tilemap whose tileset is missing raises
// "<test>() - could not find tileset for this map"; a reference that names no
// tilemap with tile data gives no hit.
// With a precise tileset sprite (and `precise` where a test takes it) the
// tiles are tested by the pixels of the tileset's mask under each tile's
// mirror, flip and rotation; otherwise by whole cells.
bool Tilemap_PointPlace(float x, float y, int64_t reference, std::vector<int64_t>* hits);
// The instance moved to (x, y); its position and box are put back exactly,
// hit or miss (and before the missing-tileset error).
bool Tilemap_InstancePlace(CInstance* inst, float x, float y, int64_t reference, std::vector<int64_t>* hits,
                           bool precise = false);
bool Tilemap_CollisionRect(float x1, float y1, float x2, float y2, int64_t reference, std::vector<int64_t>* hits,
                           bool precise = false);
// The ellipse inscribed in the box (x1, y1)-(x2, y2).
bool Tilemap_CollisionEllipse(float x1, float y1, float x2, float y2, int64_t reference, std::vector<int64_t>* hits,
                              bool precise = false);
bool Tilemap_CollisionLine(float x1, float y1, float x2, float y2, int64_t reference, std::vector<int64_t>* hits,
                           bool precise = false);

// The tileset's collision mask, which the sprite table owns: whether frame 0
// of the sprite's mask covers the texel at (x, y) of the sprite image
// (scales 1, no rounding; outside the mask's box nothing is covered). The
// sprite table installs it; until it does (null) a precise tileset counts
// every texel as covered, as a sprite without mask bits does.
struct TileMaskHooks {
    bool (*sample)(int sprite, float x, float y) = nullptr;
};
extern TileMaskHooks g_TileMasks;

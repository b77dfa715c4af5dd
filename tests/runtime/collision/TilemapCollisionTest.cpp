// The tile pieces of the tilemap tests: which tile a cell shows under the
// masks and the animation table, the texture quad under mirror, flip and
// rotation, and the snapped-edge box overlap.
#include <gtest/gtest.h>

#include <vector>

#include "runtime/collision/TilemapCollision.h"
#include "runtime/layers/Layer.h"
#include "runtime/layers/Tileset.h"

namespace {

struct TileWorld {
    TileWorld() {
        tileset.tile_width = tileset.tile_height = 16;
        tileset.tile_count = 4;
        tileset.frame_count = 2;
        tileset.frames = frames.data();
        element.m_mapWidth = 2;
        element.m_mapHeight = 1;
        element.m_pTiles = tiles;
    }
    ~TileWorld() {
        tileset.frames = nullptr;
        element.m_pTiles = nullptr;
        CLayerManager::m_TiledataMask = 0x7FFFFFFFu;
    }
    // Tile 1 shows 1 then 2; tile 2 shows 3 then nothing.
    std::vector<uint32_t> frames = {0, 0, 1, 2, 3, 0, 0, 0};
    uint32_t tiles[2] = {0, 0};
    CTileset tileset;
    CLayerTilemapElement element;
};

TEST(TilemapTiles, EmptyCellsMasksAndAnimationFrames) {
    TileWorld w;
    w.tiles[0] = TILE_MIRROR | TILE_FLIP | TILE_ROTATE;  // index 0 with every bit
    w.tiles[1] = 2 | TILE_MIRROR;
    EXPECT_EQ(TilemapDisplayedTile(&w.element, &w.tileset, TilemapCellWord(&w.element, 0, 0)), 0u);
    EXPECT_EQ(TilemapDisplayedTile(&w.element, &w.tileset, TilemapCellWord(&w.element, 1, 0)), 3u);
    // Frame 1 of tile 2 is 0: empty in that frame.
    w.element.m_animationFrame = 1.5f;
    EXPECT_EQ(TilemapDisplayedTile(&w.element, &w.tileset, TilemapCellWord(&w.element, 1, 0)), 0u);
    w.element.m_animationFrame = 0;
    // A global mask without the index bits hides every tile.
    CLayerManager::m_TiledataMask = 0x7FF80000u;
    EXPECT_EQ(TilemapDisplayedTile(&w.element, &w.tileset, TilemapCellWord(&w.element, 1, 0)), 0u);
    CLayerManager::m_TiledataMask = 0x7FFFFFFFu;
    // Cells outside the map read as empty words.
    EXPECT_EQ(TilemapCellWord(&w.element, 2, 0), 0u);
    EXPECT_EQ(TilemapCellWord(&w.element, 0, 1), 0u);
    EXPECT_EQ(TilemapCellWord(&w.element, -1, 0), 0u);
}

TEST(TilemapTiles, TilesPerRowGuardsZeroSizes) {
    TileWorld w;
    EXPECT_EQ(TilesPerRow(&w.tileset, 64), 4);
    w.tileset.tile_horizontal_separator = 2;
    EXPECT_EQ(TilesPerRow(&w.tileset, 64), 3);
    EXPECT_EQ(TilesPerRow(&w.tileset, 10), 0);
    w.tileset.tile_width = 0;
    EXPECT_EQ(TilesPerRow(&w.tileset, 64), 0);
}

TEST(TilemapTiles, TextureQuadUnderMirrorFlipAndRotate) {
    TileWorld w;
    struct Case {
        uint32_t bits;
        float x[4], y[4];
    };
    const Case cases[] = {
        {0, {16, 32, 32, 16}, {0, 0, 16, 16}},
        {TILE_MIRROR, {32, 16, 16, 32}, {0, 0, 16, 16}},
        {TILE_FLIP, {16, 32, 32, 16}, {16, 16, 0, 0}},
        {TILE_ROTATE, {16, 16, 32, 32}, {16, 0, 0, 16}},
    };
    for (const Case& c : cases) {
        TileQuad q;
        // Displayed tile 1 of a 64-px-wide tileset: column 1, row 0.
        GenerateTileMapUVs(&q, 0, 1, 16, 16, 1 | c.bits, &w.tileset);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(q.x[i], c.x[i]) << "bits " << c.bits << " corner " << i;
            EXPECT_EQ(q.y[i], c.y[i]) << "bits " << c.bits << " corner " << i;
        }
    }
    // Spacing moves the cell.
    w.tileset.tile_horizontal_separator = 2;
    w.tileset.tile_vertical_separator = 4;
    TileQuad q;
    GenerateTileMapUVs(&q, 1, 1, 16, 16, 1, &w.tileset);
    EXPECT_EQ(q.x[0], 18.0f);
    EXPECT_EQ(q.y[0], 20.0f);
}

TEST(TilemapTiles, SnappedEdgeOverlap) {
    // A tile at (16,0)-(32,16) against a box reaching into it by a few tenths.
    struct Case {
        float right;
        bool hit;
    };
    for (const Case c : {Case{16.0f, false}, Case{16.4f, false}, Case{16.6f, true}, Case{20.0f, true}})
        EXPECT_EQ(ValidBBoxOverlap(0, c.right, 0, 16, 16, 32, 0, 16), c.hit) << c.right;
    // Touching along the bottom edge only.
    EXPECT_FALSE(ValidBBoxOverlap(16, 32, -16, 0, 16, 32, 0, 16));
    EXPECT_TRUE(ValidBBoxOverlap(16, 32, -16, 0.6f, 16, 32, 0, 16));
}

}  // namespace

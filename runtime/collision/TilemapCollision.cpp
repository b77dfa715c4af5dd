#include "runtime/collision/TilemapCollision.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <utility>

#include "runtime/layers/Layer.h"
#include "runtime/layers/Tileset.h"

namespace {

// Just under a half, so that an edge at x.5 snaps down on the near side.
const float kAlmostHalf = std::bit_cast<float>(0x3EFFFEB0u);

}  // namespace

uint32_t TilemapCellWord(const CLayerTilemapElement* element, int column, int row) {
    if (!element || !element->m_pTiles || column < 0 || row < 0 || column >= element->m_mapWidth ||
        row >= element->m_mapHeight)
        return 0;
    const size_t at = size_t(column) + size_t(row) * size_t(element->m_mapWidth);
    return element->m_pTiles[at] & element->m_tiledataMask & CLayerManager::m_TiledataMask;
}

uint32_t TilemapDisplayedTile(const CLayerTilemapElement* element, const CTileset* tileset, uint32_t word) {
    const uint32_t index = word & TILE_INDEX_MASK;
    if (index == 0 || !tileset) return 0;
    return tileset->AnimatedTile(index, int(element ? element->m_animationFrame : 0.0f));
}

int TilesPerRow(const CTileset* tileset, int spriteWidth) {
    if (!tileset || tileset->tile_width <= 0 || tileset->tile_height <= 0) return 0;
    const int step = tileset->tile_width + tileset->tile_horizontal_separator;
    return step > 0 ? spriteWidth / step : 0;
}

void GenerateTileMapUVs(TileQuad* out, int row, int column, int tileWidth, int tileHeight, uint32_t word,
                        const CTileset* tileset) {
    const int hsep = tileset ? tileset->tile_horizontal_separator : 0;
    const int vsep = tileset ? tileset->tile_vertical_separator : 0;
    const float x0 = float(column * (tileWidth + hsep));
    const float x1 = x0 + float(tileWidth);
    const float y0 = float(row * (tileHeight + vsep));
    const float y1 = y0 + float(tileHeight);
    TileQuad q{{x0, x1, x1, x0}, {y0, y0, y1, y1}};
    auto swap = [&q](int a, int b) {
        std::swap(q.x[a], q.x[b]);
        std::swap(q.y[a], q.y[b]);
    };
    if (word & TILE_MIRROR) {
        swap(0, 1);
        swap(2, 3);
    }
    if (word & TILE_FLIP) {
        swap(0, 3);
        swap(1, 2);
    }
    if (word & TILE_ROTATE) {
        // (c3, c0, c1, c2)
        const TileQuad o = q;
        for (int i = 0; i < 4; ++i) {
            q.x[i] = o.x[(i + 3) % 4];
            q.y[i] = o.y[(i + 3) % 4];
        }
    }
    *out = q;
}

bool ValidBBoxOverlap(float l1, float r1, float t1, float b1, float l2, float r2, float t2, float b2) {
    const float left = std::floor(std::max(l1, l2) + kAlmostHalf);
    const float right = std::floor(std::min(r1, r2) + 0.5f);
    if (left == right) return false;
    const float top = std::floor(std::max(t1, t2) + kAlmostHalf);
    const float bottom = std::floor(std::min(b1, b2) + 0.5f);
    return top != bottom;
}

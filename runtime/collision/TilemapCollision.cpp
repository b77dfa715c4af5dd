#include "runtime/collision/TilemapCollision.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <utility>

#include "runtime/core/support/Error.h"
#include "runtime/layers/Layer.h"
#include "runtime/layers/Tileset.h"
#include "runtime/world/Instance.h"
#include "runtime/world/SpriteCollision.h"

namespace {

// Just under a half, so that an edge at x.5 snaps down on the near side.
const float kAlmostHalf = std::bit_cast<float>(0x3EFFFEB0u);

// What every test needs of one tilemap.
struct TileMapView {
    CLayerTilemapElement* element = nullptr;
    CTileset* tileset = nullptr;
    float originX = 0, originY = 0;
    float tileW = 0, tileH = 0;
    int perRow = 0;

    bool Solid(int column, int row) const {
        return TilemapDisplayedTile(element, tileset, TilemapCellWord(element, column, row)) != 0;
    }
};

// The common start: false for no tilemap, no tile data, no sprite or no
// tiles per row; the missing tileset raises `who`'s error (after `undo`).
template <typename Undo>
bool OpenTilemap(int64_t reference, const char* who, TileMapView* v, Undo&& undo) {
    CLayer* layer = nullptr;
    CLayerElementBase* base =
        CLayerManager::GetElementFromID(CLayerManager::GetTargetRoomObj(), int32_t(uint32_t(reference)), &layer);
    if (!base || base->m_type != LAYER_ELEMENT_TILEMAP || !layer) return false;
    v->element = static_cast<CLayerTilemapElement*>(base);
    if (!v->element->m_pTiles) return false;
    v->tileset = Tileset_Data(v->element->m_backgroundIndex);
    if (!v->tileset) {
        undo();
        ZVError("%s() - could not find tileset for this map", who);
        return false;
    }
    SSpriteShape shape;
    if (!g_SpriteCollision.shape || !g_SpriteCollision.shape(v->tileset->sprite_index, &shape) || shape.frames <= 0)
        return false;
    v->perRow = TilesPerRow(v->tileset, shape.width);
    if (v->perRow <= 0) return false;
    v->originX = layer->m_xoffset + v->element->m_x;
    v->originY = layer->m_yoffset + v->element->m_y;
    v->tileW = float(v->tileset->tile_width);
    v->tileH = float(v->tileset->tile_height);
    return true;
}

bool Hit(int64_t reference, std::vector<int64_t>* hits) {
    if (hits) hits->push_back(reference);
    return true;
}

// The cells under a box (world units, left <= right expected), limited to
// the map; a box wholly outside gives a first cell past the last.
struct CellRange {
    int c0, c1, r0, r1;
};
CellRange RangeOf(const TileMapView& v, float l, float t, float r, float b) {
    const float cl = (l - v.originX) / v.tileW, cr = (r - v.originX) / v.tileW;
    const float ct = (t - v.originY) / v.tileH, cb = (b - v.originY) / v.tileH;
    CellRange c;
    c.c0 = int(std::max(0.0f, cl));
    c.r0 = int(std::max(0.0f, ct));
    c.c1 = int(std::floor(std::min(float(v.element->m_mapWidth - 1), cr)));
    c.r1 = int(std::floor(std::min(float(v.element->m_mapHeight - 1), cb)));
    return c;
}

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

bool Tilemap_PointPlace(float x, float y, int64_t reference, std::vector<int64_t>* hits) {
    TileMapView v;
    if (!OpenTilemap(reference, "Tilemap_PointPlace", &v, [] {})) return false;
    const float cx = (x - v.originX) / v.tileW;
    const float cy = (y - v.originY) / v.tileH;
    if (cx < 0 || cy < 0 || cx >= float(v.element->m_mapWidth) || cy >= float(v.element->m_mapHeight)) return false;
    if (!v.Solid(int(cx), int(cy))) return false;
    return Hit(reference, hits);
}

bool Tilemap_InstancePlace(CInstance* inst, float x, float y, int64_t reference, std::vector<int64_t>* hits) {
    if (!inst) return false;
    if (inst->m_InstFlags & INSTANCE_BBOX_DIRTY) inst->Compute_BoundingBox(true);
    const SBBox oldBox = inst->i_bbox;
    const float oldX = inst->i_x, oldY = inst->i_y;
    const uint32_t oldDirty = inst->m_InstFlags & INSTANCE_BBOX_DIRTY;
    auto restore = [&] {
        inst->i_x = oldX;
        inst->i_y = oldY;
        inst->i_bbox = oldBox;
        inst->m_InstFlags = (inst->m_InstFlags & ~uint32_t(INSTANCE_BBOX_DIRTY)) | oldDirty;
    };
    inst->SetPosition(x, y);
    inst->Compute_BoundingBox(false);
    const SBBox box = inst->i_bbox;
    bool hit = false;
    SSpriteShape shape;
    const int sprite = inst->CollisionSpriteIndex();
    TileMapView v;
    if (sprite >= 0 && g_SpriteCollision.shape && g_SpriteCollision.shape(sprite, &shape) && shape.frames > 0 &&
        OpenTilemap(reference, "Tilemap_InstancePlace", &v, restore)) {
        const float mapRight = v.originX + float(v.element->m_mapWidth) * v.tileW;
        const float mapBottom = v.originY + float(v.element->m_mapHeight) * v.tileH;
        const CellRange c = RangeOf(v, std::max(box.left, v.originX), std::max(box.top, v.originY),
                                    std::min(box.right, mapRight), std::min(box.bottom, mapBottom));
        for (int i = c.c0; i <= c.c1 && !hit; ++i) {
            for (int j = c.r0; j <= c.r1 && !hit; ++j) {
                if (!v.Solid(i, j)) continue;
                const float left = float(i) * v.tileW + v.originX, top = float(j) * v.tileH + v.originY;
                hit = ValidBBoxOverlap(box.left, box.right, box.top, box.bottom, left, left + v.tileW, top,
                                       top + v.tileH);
            }
        }
    }
    restore();
    return hit && Hit(reference, hits);
}

bool Tilemap_CollisionRect(float x1, float y1, float x2, float y2, int64_t reference, std::vector<int64_t>* hits) {
    TileMapView v;
    if (!OpenTilemap(reference, "Tilemap_CollisionRect", &v, [] {})) return false;
    const CellRange c = RangeOf(v, std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2));
    for (int i = c.c0; i <= c.c1; ++i)
        for (int j = c.r0; j <= c.r1; ++j)
            if (v.Solid(i, j)) return Hit(reference, hits);
    return false;
}

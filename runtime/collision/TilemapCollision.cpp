#include "runtime/collision/TilemapCollision.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <utility>

#include "runtime/core/support/Error.h"
#include "runtime/layers/Layer.h"
#include "runtime/layers/Tileset.h"
#include "runtime/sprites/PixelWalk.h"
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
    int sprite = -1;
    bool precise = false;  // the tileset sprite has a per-pixel mask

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
    // The collision-mask sprite chosen for the map (layer_tilemap_set_colmask),
    // else the tileset's own.
    v->sprite = v->element->m_colmaskSprite >= 0 ? v->element->m_colmaskSprite : v->tileset->sprite_index;
    if (!g_SpriteCollision.shape || !g_SpriteCollision.shape(v->sprite, &shape) || shape.frames <= 0) return false;
    v->precise = shape.collisionKind == COLLISION_KIND_PRECISE;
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

// The first and last cell of a span along one axis of `count` cells, from
// its edges in cell units. Emptiness is settled while the edges are still
// floats: a far-off or undefined edge never reaches the int conversion,
// which could not hold it. The first comes out past the last for an empty
// span.
int FirstCell(float edge, int count) { return edge < float(count) ? int(std::max(0.0f, edge)) : count; }
int LastCell(float edge, int count) { return edge >= 0.0f ? int(std::floor(std::min(float(count - 1), edge))) : -1; }

CellRange RangeOf(const TileMapView& v, float l, float t, float r, float b) {
    const float cl = (l - v.originX) / v.tileW, cr = (r - v.originX) / v.tileW;
    const float ct = (t - v.originY) / v.tileH, cb = (b - v.originY) / v.tileH;
    const int width = v.element->m_mapWidth, height = v.element->m_mapHeight;
    CellRange c;
    c.c0 = FirstCell(cl, width);
    c.r0 = FirstCell(ct, height);
    c.c1 = LastCell(cr, width);
    c.r1 = LastCell(cb, height);
    return c;
}

// One tile of a map: its world box and where its texels lie in the tileset.
struct TileCell {
    float left, top, right, bottom;
    TileQuad uv;

    // The tileset point under the world point (px, py): the texture quad's
    // bilinear map of the point's place in the tile.
    void TexelOf(float px, float py, float* tx, float* ty) const {
        const float u = (px - left) / (right - left), v = (py - top) / (bottom - top);
        *tx = uv.x[0] + u * (uv.x[1] - uv.x[0]) + v * (uv.x[3] - uv.x[0]);
        *ty = uv.y[0] + u * (uv.y[1] - uv.y[0]) + v * (uv.y[3] - uv.y[0]);
    }
    float TexMinX() const { return std::min(uv.x[0], uv.x[2]); }
    float TexMaxX() const { return std::max(uv.x[0], uv.x[2]); }
    float TexMinY() const { return std::min(uv.y[0], uv.y[2]); }
    float TexMaxY() const { return std::max(uv.y[0], uv.y[2]); }
};

TileCell CellAt(const TileMapView& v, int column, int row) {
    TileCell c;
    c.left = float(column) * v.tileW + v.originX;
    c.top = float(row) * v.tileH + v.originY;
    c.right = c.left + v.tileW;
    c.bottom = c.top + v.tileH;
    const uint32_t word = TilemapCellWord(v.element, column, row);
    const uint32_t shown = TilemapDisplayedTile(v.element, v.tileset, word);
    GenerateTileMapUVs(&c.uv, int(shown) / v.perRow, int(shown) % v.perRow, v.tileset->tile_width,
                       v.tileset->tile_height, word, v.tileset);
    return c;
}

// The tileset mask at a texel; without the sprite table's sampler every
// texel counts as covered.
bool MaskAt(const TileMapView& v, float tx, float ty) {
    return !g_TileMasks.sample || g_TileMasks.sample(v.sprite, tx, ty);
}

// The mask under the world point, when the point's tileset point lies in the
// tile's own texels ([min, max) on both axes).
bool MaskUnder(const TileMapView& v, const TileCell& c, float px, float py) {
    float tx, ty;
    c.TexelOf(px, py, &tx, &ty);
    if (tx < c.TexMinX() || tx >= c.TexMaxX() || ty < c.TexMinY() || ty >= c.TexMaxY()) return false;
    return MaskAt(v, tx, ty);
}

// Visits the pixel centres of the overlap of a box with the tile until the
// visitor answers true.
template <typename Fn>
bool AnyPixelCentre(const TileCell& c, float l, float t, float r, float b, Fn&& fn) {
    const float x0 = GridFloor(std::max(l, c.left)) + 0.5f, x1 = GridCeil(std::min(r, c.right));
    const float y0 = GridFloor(std::max(t, c.top)) + 0.5f, y1 = GridCeil(std::min(b, c.bottom));
    for (float x = x0; x < x1; x = StepOn(x))
        for (float y = y0; y < y1; y = StepOn(y))
            if (fn(x, y)) return true;
    return false;
}

bool InEllipse(float x, float y, float l, float t, float r, float b) {
    const float cx = (l + r) * 0.5f, cy = (t + b) * 0.5f;
    const float rx = (r - l) * 0.5f, ry = (b - t) * 0.5f;
    const float dx = (x - cx) / rx, dy = (y - cy) / ry;
    return dx * dx + dy * dy <= 1.0f;
}

// The ellipse inscribed in (l, t, r, b) against the tile's whole rectangle,
// at the whole numbers over it: walked as floats, which hold a far tile's
// numbers where an int could not.
bool EllipseMeetsTile(const TileCell& c, float l, float t, float r, float b) {
    const float x0 = std::trunc(GridFloor(std::max(l, c.left)) + 0.5f), x1 = GridCeil(std::min(r, c.right));
    const float y0 = std::trunc(GridFloor(std::max(t, c.top)) + 0.5f), y1 = GridCeil(std::min(b, c.bottom));
    for (float x = x0; x <= x1; x = StepOn(x))
        for (float y = y0; y <= y1; y = StepOn(y))
            if (InEllipse(x, y, l, t, r, b)) return true;
    return false;
}

// The segment (x1 <= x2) against the tile's whole rectangle.
bool LineMeetsTile(const TileCell& c, float x1, float y1, float x2, float y2) {
    if (x1 == x2 && y1 == y2) return c.left <= x1 && x1 < c.right && c.top <= y1 && y1 < c.bottom;
    if (std::fabs(x2 - x1) >= std::fabs(y2 - y1)) {
        const float start = std::trunc(std::max(c.left, x1));
        if (start < c.left || start > c.right) return false;
        const float end = std::trunc(std::min(c.right, x2));
        for (float x = start; x <= end; x = StepOn(x)) {
            const float y = y1 + (x - x1) * (y2 - y1) / (x2 - x1);
            if (c.top <= y && y <= c.bottom) return true;
        }
        return false;
    }
    if (y1 > y2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    const float start = std::trunc(std::max(c.top, y1));
    if (start < c.top || start > c.bottom) return false;
    const float end = std::trunc(std::min(c.bottom, y2));
    for (float y = start; y <= end; y = StepOn(y)) {
        const float x = x1 + (y - y1) * (x2 - x1) / (y2 - y1);
        if (c.left <= x && x <= c.right) return true;
    }
    return false;
}

// One sample of the precise line walk: its tileset point within the tile's
// texels (inclusive), truncated, the far edge moved one texel in.
bool LineSample(const TileMapView& v, const TileCell& c, float px, float py) {
    float tx, ty;
    c.TexelOf(px, py, &tx, &ty);
    if (tx < c.TexMinX() || tx > c.TexMaxX() || ty < c.TexMinY() || ty > c.TexMaxY()) return false;
    tx = std::trunc(tx);
    ty = std::trunc(ty);
    if (tx == std::trunc(c.TexMaxX())) tx -= 1.0f;
    if (ty == std::trunc(c.TexMaxY())) ty -= 1.0f;
    return MaskAt(v, tx, ty);
}

// The segment (x1 <= x2) against the tile's mask pixels.
bool LineMeetsTileMask(const TileMapView& v, const TileCell& c, float x1, float y1, float x2, float y2) {
    if (x1 == x2 && y1 == y2) return LineSample(v, c, x1, y1);
    if (std::fabs(x2 - x1) >= std::fabs(y2 - y1)) {
        const float end = std::trunc(std::min(c.right, x2));
        for (float x = std::trunc(std::max(c.left, x1)); x <= end; x = StepOn(x))
            if (LineSample(v, c, x, y1 + (x - x1) * (y2 - y1) / (x2 - x1))) return true;
        return false;
    }
    if (y1 > y2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    const float end = std::min(c.bottom, y2);
    for (float y = std::max(c.top, y1); y <= end; y = StepOn(y))
        if (LineSample(v, c, x1 + (y - y1) * (x2 - x1) / (y2 - y1), y)) return true;
    return false;
}

}  // namespace

TileMaskHooks g_TileMasks;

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
    const int column = int(cx), row = int(cy);
    if (!v.Solid(column, row)) return false;
    if (v.precise) {
        const TileCell c = CellAt(v, column, row);
        float tx, ty;
        c.TexelOf(x, y, &tx, &ty);
        // Clamped into the displayed tile's own texels (its quad, which
        // also keeps the spacing between tiles out).
        const float ix = std::clamp(std::nearbyint(tx), c.TexMinX(), c.TexMaxX() - 1.0f);
        const float iy = std::clamp(std::nearbyint(ty), c.TexMinY(), c.TexMaxY() - 1.0f);
        if (!MaskAt(v, ix, iy)) return false;
    }
    return Hit(reference, hits);
}

bool Tilemap_InstancePlace(CInstance* inst, float x, float y, int64_t reference, std::vector<int64_t>* hits,
                           bool precise) {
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
        const bool instPrecise = shape.collisionKind == COLLISION_KIND_PRECISE;
        const bool byPixels = precise && (v.precise || instPrecise);
        const SSpritePlacement at{sprite,
                                  int(inst->GetImageIndex()),
                                  &box,
                                  x,
                                  y,
                                  inst->i_imagescalex,
                                  inst->i_imagescaley,
                                  inst->i_imageangle};
        // The instance's mask at a pixel centre (its box where it has no
        // per-pixel mask or the sprite table gave no test).
        auto instanceAt = [&](float px, float py) {
            return !instPrecise || !g_SpriteCollision.precisePoint || g_SpriteCollision.precisePoint(at, px, py, false);
        };
        for (int i = c.c0; i <= c.c1 && !hit; ++i) {
            for (int j = c.r0; j <= c.r1 && !hit; ++j) {
                if (!v.Solid(i, j)) continue;
                if (byPixels) {
                    const TileCell cell = CellAt(v, i, j);
                    hit = AnyPixelCentre(cell, box.left, box.top, box.right, box.bottom, [&](float px, float py) {
                        return instanceAt(px, py) && (!v.precise || MaskUnder(v, cell, px, py));
                    });
                    continue;
                }
                const float left = float(i) * v.tileW + v.originX, top = float(j) * v.tileH + v.originY;
                hit = ValidBBoxOverlap(box.left, box.right, box.top, box.bottom, left, left + v.tileW, top,
                                       top + v.tileH);
            }
        }
    }
    restore();
    return hit && Hit(reference, hits);
}

bool Tilemap_CollisionRect(float x1, float y1, float x2, float y2, int64_t reference, std::vector<int64_t>* hits,
                           bool precise) {
    TileMapView v;
    if (!OpenTilemap(reference, "Tilemap_CollisionRect", &v, [] {})) return false;
    const float l = std::min(x1, x2), t = std::min(y1, y2), r = std::max(x1, x2), b = std::max(y1, y2);
    const CellRange c = RangeOf(v, l, t, r, b);
    const bool byPixels = precise && v.precise;
    for (int i = c.c0; i <= c.c1; ++i) {
        for (int j = c.r0; j <= c.r1; ++j) {
            if (!v.Solid(i, j)) continue;
            if (!byPixels) return Hit(reference, hits);
            const TileCell cell = CellAt(v, i, j);
            if (!(cell.right > l && cell.left <= r && cell.bottom > t && cell.top <= b)) continue;
            if (AnyPixelCentre(cell, l, t, r, b, [&](float px, float py) { return MaskUnder(v, cell, px, py); }))
                return Hit(reference, hits);
        }
    }
    return false;
}

bool Tilemap_CollisionEllipse(float x1, float y1, float x2, float y2, int64_t reference, std::vector<int64_t>* hits,
                              bool precise) {
    TileMapView v;
    if (!OpenTilemap(reference, "Tilemap_CollisionEllipse", &v, [] {})) return false;
    const float l = std::min(x1, x2), t = std::min(y1, y2), r = std::max(x1, x2), b = std::max(y1, y2);
    const CellRange c = RangeOf(v, l, t, r, b);
    const bool byPixels = precise && v.precise;
    for (int i = c.c0; i <= c.c1; ++i) {
        for (int j = c.r0; j <= c.r1; ++j) {
            if (!v.Solid(i, j)) continue;
            const TileCell cell = CellAt(v, i, j);
            if (!byPixels) {
                if (EllipseMeetsTile(cell, l, t, r, b)) return Hit(reference, hits);
                continue;
            }
            if (!(cell.right > l && cell.left <= r && cell.bottom > t && cell.top <= b)) continue;
            if (AnyPixelCentre(cell, l, t, r, b, [&](float px, float py) {
                    return InEllipse(px, py, l, t, r, b) && MaskUnder(v, cell, px, py);
                }))
                return Hit(reference, hits);
        }
    }
    return false;
}

bool Tilemap_CollisionLine(float x1, float y1, float x2, float y2, int64_t reference, std::vector<int64_t>* hits,
                           bool precise) {
    TileMapView v;
    if (!OpenTilemap(reference, "Tilemap_CollisionLine", &v, [] {})) return false;
    if (x2 < x1) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    const float t = std::min(y1, y2), b = std::max(y1, y2);
    const CellRange c = RangeOf(v, x1, t, x2, b);
    const bool byPixels = precise && v.precise;
    for (int i = c.c0; i <= c.c1; ++i) {
        for (int j = c.r0; j <= c.r1; ++j) {
            if (!v.Solid(i, j)) continue;
            const TileCell cell = CellAt(v, i, j);
            if (!byPixels) {
                if (LineMeetsTile(cell, x1, y1, x2, y2)) return Hit(reference, hits);
                continue;
            }
            if (!(cell.left <= x2 && cell.bottom > t && cell.top <= b)) continue;
            if (x1 != x2) {
                // Where the segment crosses the column's edges (within its
                // own x range): both above the tile or both below misses it.
                const float ea = std::max(cell.left, x1), eb = std::min(cell.right, x2);
                const float ya = y1 + (ea - x1) * (y2 - y1) / (x2 - x1);
                const float yb = y1 + (eb - x1) * (y2 - y1) / (x2 - x1);
                if ((ya < cell.top && yb < cell.top) || (ya >= cell.bottom && yb >= cell.bottom)) continue;
            }
            if (LineMeetsTileMask(v, cell, x1, y1, x2, y2)) return Hit(reference, hits);
        }
    }
    return false;
}

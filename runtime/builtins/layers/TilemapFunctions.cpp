// The tilemap element built-ins. Cells still coded in the game data (a
// target room never entered) are expanded before any built-in reads or
// writes them, so no built-in ever treats the coded stream as words.
#include "runtime/builtins/layers/TilemapFunctions.h"

#include <strings.h>

#include <cmath>
#include <cstdint>

#include "runtime/builtins/assets/AssetResults.h"
#include "runtime/builtins/layers/LayerFunctions.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/ArgumentConverters.h"
#include "runtime/core/values/RefKind.h"
#include "runtime/graphics/DrawSetup.h"
#include "runtime/graphics/Transform3D.h"
#include "runtime/layers/Layer.h"
#include "runtime/layers/TilemapCells.h"
#include "runtime/layers/TilemapDraw.h"
#include "runtime/layers/Tileset.h"
#include "runtime/sprites/Sprite.h"
#include "runtime/sprites/SpriteTable.h"
#include "runtime/world/Room.h"

namespace {

using namespace assetresults;

// True means the caller must return. The tail lets a caller end its message with a line break, as
// tilemap_set does.
bool WrongCount(int argc, int want, const char* name, const char* tail = "") {
    if (argc == want) return false;
    ZVError("%s() - wrong number of arguments%s", name, tail);
    return true;
}

// Finds the element in silence and leaves its cells alone. Callers that need cells must go through
// Tilemap_Cells, which may answer null, before they touch m_pTiles.
CLayerTilemapElement* Tilemap(RValue* args, int i) {
    CRoom* room = CLayerManager::GetTargetRoomObj();
    if (!room) return nullptr;
    CLayerElementBase* e = CLayerManager::GetElementFromID(room, ZVGetInt32(args, i));
    // Element ids cover all kinds, so the kind has to be tested before the cast; an id of another
    // kind counts as not found.
    return e && e->m_type == LAYER_ELEMENT_TILEMAP ? static_cast<CLayerTilemapElement*>(e) : nullptr;
}

// Like Tilemap, but a miss is reported under the built-in's name. Pass needLayer when the code
// that follows reads t->m_layer: an element without a layer is then treated as missing.
CLayerTilemapElement* WarnedTilemap(RValue* args, int i, const char* name, bool needLayer = false) {
    CLayerTilemapElement* t = Tilemap(args, i);
    if (!t || (needLayer && !t->m_layer)) {
        ZVWarning("%s() - couldn't find specified tilemap\n", name);
        return nullptr;
    }
    return t;
}

// Whether the word's masked index lies inside the tileset (always without one).
bool IndexFits(const CLayerTilemapElement* t, uint32_t word) {
    const CTileset* ts = Tileset_Data(t->m_backgroundIndex);
    if (!ts) return true;
    // The index is judged as it looks through the global mask and the tilemap's own. If these let
    // only the low six bits through, an index of 70 counts as 70 & 63 = 6 and fits a set of 64
    // tiles. The callers still store the word unmasked.
    const uint32_t index = CLayerManager::m_TiledataMask & t->m_tiledataMask & word & TILE_INDEX_MASK;
    // A count of zero or less becomes 0, and then no index fits, not even 0.
    return index < uint32_t(ts->tile_count > 0 ? ts->tile_count : 0);
}

// The cell under a room position: false when outside. Column and row are
// unclamped (they lie inside the grid whenever the position does).
bool CellAt(const CLayerTilemapElement* t, const CTileset* ts, float px, float py, int32_t* column, int32_t* row) {
    // Must come before the divisions below, which would otherwise divide by zero.
    if (ts->tile_width <= 0 || ts->tile_height <= 0) return false;
    // The grid starts at the element's position plus its layer's offset, so m_layer must not be
    // null here. With m_x 90 and an offset of 10 the origin is 100; position 140 lies 40 inside,
    // which is column 2 for 16-wide tiles.
    const float ox = t->m_x + t->m_layer->m_xoffset, oy = t->m_y + t->m_layer->m_yoffset;
    const float lx = px - ox, ly = py - oy;
    // Written as a negated comparison so that a NaN is refused as well; lx < 0 would let it
    // through to the integer conversion. The product is taken in 64 bits because map width times
    // tile width can exceed 32. The far edge is exclusive: ten 16-wide columns accept 159.5 and
    // refuse 160.
    if (!(lx >= 0) || lx >= float(int64_t(t->m_mapWidth) * ts->tile_width)) return false;
    if (!(ly >= 0) || ly >= float(int64_t(t->m_mapHeight) * ts->tile_height)) return false;
    *column = int32_t(std::floor(lx * (1.0f / float(ts->tile_width))));
    *row = int32_t(std::floor(ly * (1.0f / float(ts->tile_height))));
    return true;
}

// Both ends are inclusive, so callers pass the map size minus one.
int32_t Clamp(int32_t v, int32_t hi) { return v < 0 ? 0 : (v > hi ? hi : v); }

// The shared start of the position built-ins: a tilemap on a layer with
// cells and a tileset; errors carry `tail` ("\n" for the setter).
CLayerTilemapElement* PixelTilemap(RValue* args, const char* name, const CTileset** ts, const char* tail) {
    // A layer is demanded here because CellAt reads the layer's offsets without testing the
    // pointer.
    CLayerTilemapElement* t = WarnedTilemap(args, 0, name, true);
    if (!t) return nullptr;
    // This call also makes m_pTiles fit for use: callers index that array directly once they have
    // the tilemap back.
    if (!Tilemap_Cells(t)) {
        ZVError("%s() - tilemap element corrupted%s", name, tail);
        return nullptr;
    }
    *ts = Tileset_Data(t->m_backgroundIndex);
    // On success *ts is never null, which CellAt relies on. On failure it may have been set to
    // null, so callers look at the returned tilemap first.
    if (!*ts) {
        ZVError("%s() - could not find tileset for this map%s", name, tail);
        return nullptr;
    }
    return t;
}

// Shared body of the cell x and cell y lookups: arguments 1 and 2 are a position in the room, and
// wantRow picks which half of the cell is answered. A position outside the map leaves -1 without a
// message.
void CellAtPixel(RValue& result, int argc, RValue* args, const char* name, bool wantRow) {
    SetNumber(result, -1);
    if (WrongCount(argc, 3, name)) return;
    const CTileset* ts = nullptr;
    CLayerTilemapElement* t = PixelTilemap(args, name, &ts, "");
    if (!t) return;
    // Neither is set unless CellAt returns true, so they may be read only in that branch.
    int32_t column, row;
    if (CellAt(t, ts, ZVGetFloat(args, 1), ZVGetFloat(args, 2), &column, &row))
        SetNumber(result, wantRow ? row : column);
}

// Here the lambda writes the result itself, in contrast to the tile getters, whose lambda returns
// a value. An unknown tilemap leaves -1 without a warning.
template <typename Fn>
void Get(RValue& result, int argc, RValue* args, const char* name, Fn read) {
    SetNumber(result, -1);
    if (WrongCount(argc, 1, name)) return;
    if (CLayerTilemapElement* t = Tilemap(args, 0)) read(t);
}

// The answer is -1 whether or not the store ran. The count check comes first because the lambdas
// read argument 1.
template <typename Fn>
void Set(RValue& result, int argc, RValue* args, const char* name, Fn store) {
    SetNumber(result, -1);
    if (WrongCount(argc, 2, name)) return;
    if (CLayerTilemapElement* t = Tilemap(args, 0)) store(t);
}

}  // namespace

void F_LayerTilemapGetID(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // Failure is answered as a tilemap reference holding -1, not as a plain number, so the result
    // has one type in all cases.
    SetRef(result, reftag::kTilemap, -1);
    if (WrongCount(argc, 1, "layer_tilemap_get_id")) return;
    CLayer* layer = LayerFunctions_LayerArg(CLayerManager::GetTargetRoomObj(), args, 0);
    if (!layer) {
        ZVWarning("layer_tilemap_get_id() - specified tilemap not found\n");
        return;
    }
    // The search has two passes. The first looks for an element named like the layer itself,
    // ignoring case, and stops at the first such name even if that element is no tilemap. The
    // second takes the tilemap nearest the end of the list.
    CLayerElementBase* found = nullptr;
    if (layer->m_pName)
        for (CLayerElementBase* e = layer->m_pFirstElement; e; e = e->m_pNext)
            if (e->m_pName && strcasecmp(e->m_pName, layer->m_pName) == 0) {
                // Take a layer "Ground" holding tilemap A, a sprite element named "ground" and
                // tilemap B. The name matches the sprite, found stays null, the walk stops, and
                // the second pass answers B.
                if (e->m_type == LAYER_ELEMENT_TILEMAP) found = e;
                break;
            }
    // The !found test does two jobs: it skips this pass when the name already gave a tilemap, and
    // it stops the backward walk at the first one met.
    for (CLayerElementBase* e = layer->m_pLastElement; e && !found; e = e->m_pPrev)
        if (e->m_type == LAYER_ELEMENT_TILEMAP) found = e;
    if (!found) return;
    // Done before the id is handed out, so the cells are already plain words when the script uses
    // it.
    Tilemap_ExpandCells(static_cast<CLayerTilemapElement*>(found));
    SetRef(result, reftag::kTilemap, found->m_id);
}

void F_LayerTilemapExists(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, 0);
    if (WrongCount(argc, 2, "layer_tilemap_exists")) return;
    CLayer* layer = LayerFunctions_LayerArg(CLayerManager::GetTargetRoomObj(), args, 0);
    if (!layer) {
        ZVWarning("layer_tilemap_exists() - specified tilemap not found\n");
        return;
    }
    const int32_t id = ZVGetInt32(args, 1);
    // Only this layer is searched. The first element with the id decides: 1 for a tilemap, 0 for
    // another kind, and the preset 0 stands when the id isn't here.
    for (CLayerElementBase* e = layer->m_pFirstElement; e; e = e->m_pNext)
        if (e->m_id == id) {
            SetNumber(result, e->m_type == LAYER_ELEMENT_TILEMAP ? 1 : 0);
            return;
        }
}

void F_LayerTilemapCreate(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetRef(result, reftag::kTilemap, -1);
    if (WrongCount(argc, 6, "layer_tilemap_create")) return;
    CRoom* room = CLayerManager::GetTargetRoomObj();
    CLayer* layer = LayerFunctions_LayerArg(room, args, 0);
    if (!layer) {
        ZVError("layer_tilemap_create() - could not find specified layer in current room\n");
        return;
    }
    // A negative size makes a map without cells; the size kept is always
    // one the cell array covers.
    int32_t width = ZVGetInt32(args, 4), height = ZVGetInt32(args, 5);
    if (width < 0) width = 0;
    if (height < 0) height = 0;
    // Multiplied in 64 bits: 70000 by 70000 is 4,900,000,000, which would overflow a 32-bit
    // product.
    const int64_t count = int64_t(width) * int64_t(height);
    uint32_t* cells = Tilemap_NewCells(count);
    // Null cells are an error only when some were asked for; a map of zero cells goes on without
    // an array. The cells are obtained before the element, so a failure here leaves nothing to
    // undo and the reference stays -1.
    if (count > 0 && !cells) return;
    CLayerTilemapElement* t = CLayerManager::GetNewTilemapElement();
    t->m_backgroundIndex = ZVGetInt32(args, 3);
    t->m_x = ZVGetFloat(args, 1);
    t->m_y = ZVGetFloat(args, 2);
    // Width, height and array must agree, because cells are found as row * m_mapWidth + column
    // with no other bound than these two fields.
    t->m_mapWidth = width;
    t->m_mapHeight = height;
    t->m_pTiles = cells;
    // The id has to be in place before the element is linked and built, and it is also what the
    // script gets back.
    t->m_id = CLayerManager::m_CurrentElementID++;
    CLayerManager::AddElementToLayer(room, layer, t, false);
    // Only the running room needs its runtime data at once; for another target room the element is
    // just added.
    if (room == Run_Room) CLayerManager::BuildElementRuntimeData(room, layer, t);
    SetRef(result, reftag::kTilemap, t->m_id);
}

// Removes by id alone, with no check that the element is a tilemap. The result is -1 in all cases.
void F_LayerTilemapDestroy(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, -1);
    if (WrongCount(argc, 1, "layer_tilemap_destroy")) return;
    CRoom* room = CLayerManager::GetTargetRoomObj();
    if (!room) return;
    CLayerManager::DestroyElement(room, ZVGetInt32(args, 0));
}

void F_LayerTilemapSetColmask(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumber(result, -1);
    CLayerTilemapElement* t = Tilemap(args, 0);
    if (!t || !t->m_layer || !Tilemap_Cells(t)) return;
    const int32_t sprite = ZVGetRef(args, 1, layerrefs::kSpriteRefTag, Sprite_Number(), nullptr, false, false);
    const CSprite* given = Sprite_Exists(sprite) ? Sprite_Data(sprite) : nullptr;
    const CTileset* ts = Tileset_Data(t->m_backgroundIndex);
    // The size to match is that of the tileset's own sprite, so a tilemap whose tileset or tileset
    // sprite is missing can't take a mask.
    const CSprite* own = ts && Sprite_Exists(ts->sprite_index) ? Sprite_Data(ts->sprite_index) : nullptr;
    if (!given || !own) return;
    // Both dimensions must be equal: a 128 by 64 mask for a 128 by 128 tileset sprite raises the
    // error and leaves the former mask in place.
    if (given->m_width != own->m_width || given->m_height != own->m_height) {
        ZVError("layer_tilemap_set_colmask size mismatch, expecting %d by %d and received %d by %d\n",
                int(own->m_width), int(own->m_height), int(given->m_width), int(given->m_height));
        return;
    }
    t->m_colmaskSprite = sprite;
    // 0 means success here. Every earlier return leaves -1, including the silent ones for a
    // missing tilemap, layer, cells or sprite.
    SetNumber(result, 0);
}

void F_LayerTilemapGetColmask(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetRef(result, layerrefs::kSpriteRefTag, -1);
    CLayerTilemapElement* t = Tilemap(args, 0);
    if (!t || !t->m_layer || !Tilemap_Cells(t)) return;
    // A negative value means no mask of its own was set; the answer is then the tileset's sprite,
    // or -1 without a tileset.
    if (t->m_colmaskSprite >= 0) {
        SetRef(result, layerrefs::kSpriteRefTag, t->m_colmaskSprite);
        return;
    }
    if (const CTileset* ts = Tileset_Data(t->m_backgroundIndex))
        SetRef(result, layerrefs::kSpriteRefTag, ts->sprite_index);
}

// Only the index changes. The words already in the map are neither checked nor altered for the new
// tileset.
void F_TilemapTileset(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Set(result, argc, args, "tilemap_tileset",
        [&](CLayerTilemapElement* t) { t->m_backgroundIndex = ZVGetInt32(args, 1); });
}
void F_TilemapX(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Set(result, argc, args, "tilemap_x", [&](CLayerTilemapElement* t) { t->m_x = ZVGetFloat(args, 1); });
}
void F_TilemapY(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Set(result, argc, args, "tilemap_y", [&](CLayerTilemapElement* t) { t->m_y = ZVGetFloat(args, 1); });
}
void F_TilemapGetX(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Get(result, argc, args, "tilemap_get_x", [&](CLayerTilemapElement* t) { SetNumber(result, t->m_x); });
}
void F_TilemapGetY(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Get(result, argc, args, "tilemap_get_y", [&](CLayerTilemapElement* t) { SetNumber(result, t->m_y); });
}
// Counted in cells, not pixels: a map of 20 columns with 16-wide tiles answers 20, though it spans
// 320 pixels.
void F_TilemapGetWidth(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Get(result, argc, args, "tilemap_get_width", [&](CLayerTilemapElement* t) { SetNumber(result, t->m_mapWidth); });
}
void F_TilemapGetHeight(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Get(result, argc, args, "tilemap_get_height", [&](CLayerTilemapElement* t) { SetNumber(result, t->m_mapHeight); });
}
void F_TilemapSetWidth(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Set(result, argc, args, "tilemap_set_width", [&](CLayerTilemapElement* t) {
        const int32_t width = ZVGetInt32(args, 1);
        // An unchanged width skips Resize altogether. Otherwise the current height is passed
        // along, so one dimension changes at a time.
        if (width != t->m_mapWidth) t->Resize(width, t->m_mapHeight);
    });
}
void F_TilemapSetHeight(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Set(result, argc, args, "tilemap_set_height", [&](CLayerTilemapElement* t) {
        const int32_t height = ZVGetInt32(args, 1);
        // The same for rows: the width is passed unchanged, and an equal height does nothing.
        if (height != t->m_mapHeight) t->Resize(t->m_mapWidth, height);
    });
}
// Doesn't go through Get, because its failure value must be a tileset reference and not the number
// -1.
void F_TilemapGetTileset(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetRef(result, reftag::kTileset, -1);
    if (WrongCount(argc, 1, "tilemap_get_tileset")) return;
    if (CLayerTilemapElement* t = Tilemap(args, 0)) SetRef(result, reftag::kTileset, t->m_backgroundIndex);
}

namespace {
// Shared body of the tile width and height getters. An unknown tilemap leaves -1 in silence, while
// a tilemap whose tileset can't be found raises an error.
void TileSize(RValue& result, int argc, RValue* args, const char* name, bool height) {
    SetNumber(result, -1);
    if (WrongCount(argc, 1, name)) return;
    CLayerTilemapElement* t = Tilemap(args, 0);
    if (!t) return;
    const CTileset* ts = Tileset_Data(t->m_backgroundIndex);
    if (!ts) {
        ZVError("%s() - could not find tileset for this map", name);
        return;
    }
    SetNumber(result, height ? ts->tile_height : ts->tile_width);
}
}  // namespace

void F_TilemapGetTileWidth(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    TileSize(result, argc, args, "tilemap_get_tile_width", false);
}
void F_TilemapGetTileHeight(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    TileSize(result, argc, args, "tilemap_get_tile_height", true);
}

void F_TilemapGetFrame(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, -1);
    if (WrongCount(argc, 1, "tilemap_get_frame")) return;
    if (CLayerTilemapElement* t = WarnedTilemap(args, 0, "tilemap_get_frame")) SetNumber(result, t->m_animationFrame);
}

// The word is argument 1 and the cell follows it, column first. True is answered only once the
// word has been written.
void F_TilemapSet(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetBool(result, false);
    if (WrongCount(argc, 4, "tilemap_set", "\n")) return;
    CLayerTilemapElement* t = WarnedTilemap(args, 0, "tilemap_set");
    if (!t) return;
    uint32_t* cells = Tilemap_Cells(t);
    // Having no cells is a normal state for an empty map, so the setter only warns.
    if (!cells) {
        ZVWarning("tilemap_set() - tilemap is 0 by 0, not setting anything\n");
        return;
    }
    const int32_t x = ZVGetInt32(args, 2), y = ZVGetInt32(args, 3);
    // Cells outside the map are skipped without a message. The test also protects the write below,
    // which has no bound of its own.
    if (x < 0 || x >= t->m_mapWidth || y < 0 || y >= t->m_mapHeight) return;
    const uint32_t word = uint32_t(ZVGetInt32(args, 1));
    if (!IndexFits(t, word)) {
        ZVWarning("tilemap_set() - tile index outside tile set size\n");
        return;
    }
    // Cells lie row by row: in a map 10 wide, column 3 of row 2 is at 2 * 10 + 3 = 23. The factors
    // are widened first so that the product can't overflow 32 bits.
    cells[size_t(y) * size_t(t->m_mapWidth) + size_t(x)] = word;
    SetBool(result, true);
}

void F_TilemapSetAtPixel(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetBool(result, false);
    if (WrongCount(argc, 4, "tilemap_set_at_pixel")) return;
    const CTileset* ts = nullptr;
    CLayerTilemapElement* t = PixelTilemap(args, "tilemap_set_at_pixel", &ts, "\n");
    if (!t) return;
    int32_t column, row;
    // The position is tested before the word, so a position outside the map gives false with no
    // warning, even if the index wouldn't fit either.
    if (!CellAt(t, ts, ZVGetFloat(args, 2), ZVGetFloat(args, 3), &column, &row)) return;
    const uint32_t word = uint32_t(ZVGetInt32(args, 1));
    if (!IndexFits(t, word)) {
        ZVWarning("tilemap_set_at_pixel() - tile index outside tile set count\n");
        return;
    }
    // Float rounding can lift a position just inside the far edge onto the next cell. With 85
    // columns of 3 pixels, the largest float below 255 times 1/3 rounds to 85; the clamp brings it
    // back to 84, the last column. Without it the write could land in the next row or past the
    // array.
    column = Clamp(column, t->m_mapWidth - 1);
    row = Clamp(row, t->m_mapHeight - 1);
    t->m_pTiles[size_t(row) * size_t(t->m_mapWidth) + size_t(column)] = word;
    SetBool(result, true);
}

// Answers the word as an unsigned number, so 0x80000000 reads as 2147483648 where the tile_set
// functions would give the negative form. That leaves -1 free to mean no tilemap, no cells or a
// cell outside the map.
void F_TilemapGet(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, -1);
    if (WrongCount(argc, 3, "tilemap_get")) return;
    CLayerTilemapElement* t = WarnedTilemap(args, 0, "tilemap_get");
    if (!t) return;
    const uint32_t* cells = Tilemap_Cells(t);
    if (!cells) {
        ZVError("tilemap_get() - tilemap element corrupted");
        return;
    }
    const int32_t x = ZVGetInt32(args, 1), y = ZVGetInt32(args, 2);
    if (x < 0 || x >= t->m_mapWidth || y < 0 || y >= t->m_mapHeight) return;
    SetNumber(result, double(cells[size_t(y) * size_t(t->m_mapWidth) + size_t(x)]));
}

void F_TilemapGetAtPixel(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, -1);
    if (WrongCount(argc, 3, "tilemap_get_at_pixel")) return;
    const CTileset* ts = nullptr;
    CLayerTilemapElement* t = PixelTilemap(args, "tilemap_get_at_pixel", &ts, "");
    if (!t) return;
    int32_t column, row;
    if (!CellAt(t, ts, ZVGetFloat(args, 1), ZVGetFloat(args, 2), &column, &row)) return;
    // The same clamp as in tilemap_set_at_pixel, here to keep the read inside the array.
    column = Clamp(column, t->m_mapWidth - 1);
    row = Clamp(row, t->m_mapHeight - 1);
    SetNumber(result, double(t->m_pTiles[size_t(row) * size_t(t->m_mapWidth) + size_t(column)]));
}

void F_TilemapGetCellXAtPixel(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    CellAtPixel(result, argc, args, "tilemap_get_cell_x_at_pixel", false);
}
void F_TilemapGetCellYAtPixel(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    CellAtPixel(result, argc, args, "tilemap_get_cell_y_at_pixel", true);
}

// Writes one word to all cells. Unlike tilemap_set it doesn't compare the index with the tileset,
// and it answers -1 after a successful fill too.
void F_TilemapClear(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, -1);
    if (WrongCount(argc, 2, "tilemap_clear")) return;
    CLayerTilemapElement* t = Tilemap(args, 0);
    if (!t || !t->m_layer) return;
    uint32_t* cells = Tilemap_Cells(t);
    if (!cells) {
        ZVError("tilemap_clear() - tilemap element corrupted");
        return;
    }
    const uint32_t word = uint32_t(ZVGetInt32(args, 1));
    // Widened before multiplying, so the count holds for maps whose cell number exceeds 32 bits.
    const size_t n = size_t(t->m_mapWidth) * size_t(t->m_mapHeight);
    for (size_t i = 0; i < n; ++i) cells[i] = word;
}

void F_DrawTilemap(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, -1);
    if (WrongCount(argc, 3, "draw_tilemap")) return;
    CLayerTilemapElement* t = WarnedTilemap(args, 0, "draw_tilemap");
    if (!t) return;
    // Checked before drawing, so a map without cells raises an error here and is never passed on.
    if (!Tilemap_Cells(t)) {
        ZVError("draw_tilemap() - tilemap element corrupted");
        return;
    }
    const float x = ZVGetFloat(args, 1), y = ZVGetFloat(args, 2);
    // A forced depth wins and is used as it is; otherwise the current drawing depth is clamped.
    // draw_tile differs here: it falls back on the depth of the calling instance.
    const float depth = CLayerManager::m_ForceDepth ? CLayerManager::m_ForcedDepth : ClampDepth(GR_Depth);
    DrawLayerTilemapElement(g_roomExtents, nullptr, t, x, y, depth);
}

// The tile built-ins: taking tile words apart and building them, the global
// and per-tilemap masks, and drawing one tile at once.
#pragma once

#include "runtime/core/values/RValue.h"

class CInstance;

#define KESTOVA_TILE_BUILTIN(name) void name(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)

// Tile words.
KESTOVA_TILE_BUILTIN(F_TileSetEmpty);
KESTOVA_TILE_BUILTIN(F_TileSetIndex);
KESTOVA_TILE_BUILTIN(F_TileSetFlip);
KESTOVA_TILE_BUILTIN(F_TileSetMirror);
KESTOVA_TILE_BUILTIN(F_TileSetRotate);
KESTOVA_TILE_BUILTIN(F_TilemapTileGetEmpty);
KESTOVA_TILE_BUILTIN(F_TilemapTileGetIndex);
KESTOVA_TILE_BUILTIN(F_TilemapTileGetFlip);
KESTOVA_TILE_BUILTIN(F_TilemapTileGetMirror);
KESTOVA_TILE_BUILTIN(F_TilemapTileGetRotate);

// Masks.
KESTOVA_TILE_BUILTIN(F_TilemapSetGlobalMask);
KESTOVA_TILE_BUILTIN(F_TilemapGetGlobalMask);
KESTOVA_TILE_BUILTIN(F_TilemapSetMask);
KESTOVA_TILE_BUILTIN(F_TilemapGetMask);

// One tile drawn now.
KESTOVA_TILE_BUILTIN(F_DrawTile);

#undef KESTOVA_TILE_BUILTIN

// Tilemap elements.
void F_LayerTilemapGetID(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_LayerTilemapExists(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_LayerTilemapCreate(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_LayerTilemapDestroy(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_LayerTilemapSetColmask(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_LayerTilemapGetColmask(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TilemapTileset(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TilemapX(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TilemapY(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TilemapGetX(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TilemapGetY(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TilemapGetWidth(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TilemapGetHeight(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TilemapSetWidth(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TilemapSetHeight(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TilemapGetTileset(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TilemapGetTileWidth(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TilemapGetTileHeight(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TilemapGetFrame(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TilemapSet(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TilemapSetAtPixel(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TilemapGet(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TilemapGetAtPixel(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TilemapGetCellXAtPixel(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TilemapGetCellYAtPixel(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TilemapClear(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawTilemap(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// Legacy tile elements.
void F_LayerTileExists(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_LayerTileCreate(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_LayerTileDestroy(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_LayerTileChange(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_LayerTileXScale(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_LayerTileYScale(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_LayerTileBlend(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_LayerTileAlpha(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_LayerTileX(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_LayerTileY(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_LayerTileRegion(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_LayerTileVisible(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_LayerTileGetSprite(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_LayerTileGetXScale(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_LayerTileGetYScale(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_LayerTileGetBlend(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_LayerTileGetAlpha(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_LayerTileGetX(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_LayerTileGetY(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_LayerTileGetRegion(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_LayerTileGetVisible(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

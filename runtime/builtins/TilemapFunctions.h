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

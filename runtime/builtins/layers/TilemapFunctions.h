// The tile built-ins: taking tile words apart and building them, the global
// and per-tilemap masks, and drawing one tile at once.
#pragma once

#include "runtime/core/code/BuiltinSignature.h"
#include "runtime/core/values/RValue.h"

// Declares the handlers behind the tile and tilemap built-ins, so that code which registers them
// can name them without seeing their bodies. Each handler has one shape: it writes its answer into
// a result value and reads its inputs from an argument array with a count. The tile word, mask and
// single tile groups spell that shape out through a macro, while the tilemap and legacy tile
// groups use the BuiltinFunction type. CInstance appears only behind pointers, so this forward
// declaration is enough.
class CInstance;

// Each use adds its own semicolon. The macro is undefined after its last use, so files that
// include this header don't inherit the name.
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
BuiltinFunction F_LayerTilemapGetID;
// BuiltinFunction is a function type, so a line like this declares a function, not a variable. A
// definition can't be written through the type and must list the parameters in full.
BuiltinFunction F_LayerTilemapExists;
BuiltinFunction F_LayerTilemapCreate;
BuiltinFunction F_LayerTilemapDestroy;
BuiltinFunction F_LayerTilemapSetColmask;
BuiltinFunction F_LayerTilemapGetColmask;
BuiltinFunction F_TilemapTileset;
BuiltinFunction F_TilemapX;
BuiltinFunction F_TilemapY;
BuiltinFunction F_TilemapGetX;
BuiltinFunction F_TilemapGetY;
BuiltinFunction F_TilemapGetWidth;
BuiltinFunction F_TilemapGetHeight;
BuiltinFunction F_TilemapSetWidth;
BuiltinFunction F_TilemapSetHeight;
BuiltinFunction F_TilemapGetTileset;
BuiltinFunction F_TilemapGetTileWidth;
BuiltinFunction F_TilemapGetTileHeight;
BuiltinFunction F_TilemapGetFrame;
BuiltinFunction F_TilemapSet;
BuiltinFunction F_TilemapSetAtPixel;
BuiltinFunction F_TilemapGet;
BuiltinFunction F_TilemapGetAtPixel;
BuiltinFunction F_TilemapGetCellXAtPixel;
BuiltinFunction F_TilemapGetCellYAtPixel;
BuiltinFunction F_TilemapClear;
BuiltinFunction F_DrawTilemap;

// Legacy tile elements.
BuiltinFunction F_LayerTileExists;
BuiltinFunction F_LayerTileCreate;
BuiltinFunction F_LayerTileDestroy;
BuiltinFunction F_LayerTileChange;
BuiltinFunction F_LayerTileXScale;
BuiltinFunction F_LayerTileYScale;
BuiltinFunction F_LayerTileBlend;
BuiltinFunction F_LayerTileAlpha;
BuiltinFunction F_LayerTileX;
BuiltinFunction F_LayerTileY;
BuiltinFunction F_LayerTileRegion;
BuiltinFunction F_LayerTileVisible;
BuiltinFunction F_LayerTileGetSprite;
BuiltinFunction F_LayerTileGetXScale;
BuiltinFunction F_LayerTileGetYScale;
BuiltinFunction F_LayerTileGetBlend;
BuiltinFunction F_LayerTileGetAlpha;
BuiltinFunction F_LayerTileGetX;
BuiltinFunction F_LayerTileGetY;
BuiltinFunction F_LayerTileGetRegion;
BuiltinFunction F_LayerTileGetVisible;

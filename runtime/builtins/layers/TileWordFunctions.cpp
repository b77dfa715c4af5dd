// Tile words are plain 32-bit numbers to scripts: the setters answer the new
// word as a signed integer, so the bits survive a round trip through a
// number whichever sign it has.
#include <cstdint>

#include "runtime/builtins/assets/AssetResults.h"
#include "runtime/builtins/layers/ElementArgs.h"
#include "runtime/builtins/layers/TilemapFunctions.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/ArgumentConverters.h"
#include "runtime/graphics/DrawSetup.h"
#include "runtime/graphics/Transform3D.h"
#include "runtime/layers/Layer.h"
#include "runtime/layers/TilemapDraw.h"
#include "runtime/layers/Tileset.h"
#include "runtime/world/Instance.h"

namespace {

using assetresults::SetNumber;

using elementargs::WrongCount;

// The cast from signed to unsigned keeps the bits, so -1 becomes 0xFFFFFFFF.
uint32_t Word(RValue* args, int i) { return uint32_t(ZVGetInt32(args, i)); }

// The inverse of Word: 0x80000001 is answered as -2147483647, and Word turns that number back into
// 0x80000001.
void SetWord(RValue& result, uint32_t word) { SetNumber(result, double(int32_t(word))); }

// A bit set when the flag is above one half, cleared otherwise.
void SetBit(RValue& result, int argc, RValue* args, const char* name, uint32_t bit) {
    SetNumber(result, -1);
    if (WrongCount(argc, 2, name)) return;
    const uint32_t word = Word(args, 0);
    // The comparison is strict, so exactly 0.5 clears the bit, and so does a NaN. The other bits
    // of the word pass through unchanged.
    SetWord(result, ZVGetFloat(args, 1) > 0.5f ? word | bit : word & ~bit);
}

// Answers 1 or 0 and not the masked bit itself, so scripts can use it as a truth value. -1 comes
// back only on a wrong count.
void GetBit(RValue& result, int argc, RValue* args, const char* name, uint32_t bit) {
    SetNumber(result, -1);
    if (WrongCount(argc, 1, name)) return;
    SetNumber(result, (Word(args, 0) & bit) ? 1 : 0);
}

// The tilemap an element argument names in the target room; null when it
// names no element or one of another kind (or one waiting for removal).
CLayerTilemapElement* TilemapArg(RValue* args, int i) {
    CRoom* room = CLayerManager::GetTargetRoomObj();
    if (!room) return nullptr;
    CLayerElementBase* e = CLayerManager::GetElementFromID(room, ZVGetInt32(args, i));
    // The kind must be checked before the cast: ids are shared by all element kinds, and a
    // static_cast doesn't verify what it is given.
    return e && e->m_type == LAYER_ELEMENT_TILEMAP ? static_cast<CLayerTilemapElement*>(e) : nullptr;
}

}  // namespace

// Clears the index bits alone; the rest of the word is kept. An index of 0 is what tile_get_empty
// counts as empty.
void F_TileSetEmpty(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, -1);
    if (WrongCount(argc, 1, "tile_set_empty")) return;
    SetWord(result, Word(args, 0) & ~TILE_INDEX_MASK);
}

// The mask keeps bits 19 to 31 of the old word and drops the lower ones. Word 0x00080005 with
// index 7 gives 0x00080000 | 7, that is 0x00080007.
void F_TileSetIndex(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, -1);
    if (WrongCount(argc, 2, "tile_set_index")) return;
    // The index is not masked: its upper bits land in the word's upper bits.
    SetWord(result, (Word(args, 0) & 0xFFF80000u) | Word(args, 1));
}

void F_TileSetFlip(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetBit(result, argc, args, "tile_set_flip", TILE_FLIP_BIT);
}
void F_TileSetMirror(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetBit(result, argc, args, "tile_set_mirror", TILE_MIRROR_BIT);
}
void F_TileSetRotate(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetBit(result, argc, args, "tile_set_rotate", TILE_ROTATE_BIT);
}

// Looks at the index bits alone, so a word with other bits set still counts as empty when its
// index is 0.
void F_TilemapTileGetEmpty(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, -1);
    if (WrongCount(argc, 1, "tile_get_empty")) return;
    SetNumber(result, (Word(args, 0) & TILE_INDEX_MASK) == 0 ? 1 : 0);
}
void F_TilemapTileGetIndex(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, -1);
    if (WrongCount(argc, 1, "tile_get_index")) return;
    SetNumber(result, Word(args, 0) & TILE_INDEX_MASK);
}
void F_TilemapTileGetFlip(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    GetBit(result, argc, args, "tile_get_flip", TILE_FLIP_BIT);
}
void F_TilemapTileGetMirror(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    GetBit(result, argc, args, "tile_get_mirror", TILE_MIRROR_BIT);
}
void F_TilemapTileGetRotate(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    GetBit(result, argc, args, "tile_get_rotate", TILE_ROTATE_BIT);
}

// There is one such mask for all tilemaps, whatever room they are in. The index check of
// tilemap_set and tilemap_set_at_pixel combines it with the tilemap's own mask. The result is -1
// also when the mask was stored.
void F_TilemapSetGlobalMask(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, -1);
    if (WrongCount(argc, 1, "tilemap_set_global_mask")) return;
    CLayerManager::m_TiledataMask = ZVGetUint32(args, 0);
}

// Answers the mask as an unsigned number, unlike the tile words above: 0xFFFFFFFF reads as
// 4294967295, not -1. Arguments are ignored, so there is no count check.
void F_TilemapGetGlobalMask(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetNumber(result, double(CLayerManager::m_TiledataMask));
}

void F_TilemapSetMask(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, -1);
    if (WrongCount(argc, 2, "tilemap_set_mask")) return;
    CLayerTilemapElement* t = TilemapArg(args, 0);
    if (!t) {
        ZVWarning("tilemap_set_mask() - couldn't find specified tilemap\n");
        return;
    }
    // Affects this tilemap alone and leaves its cells untouched.
    t->m_tiledataMask = ZVGetUint32(args, 1);
}

void F_TilemapGetMask(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, -1);
    if (WrongCount(argc, 1, "tilemap_get_mask")) return;
    CLayerTilemapElement* t = TilemapArg(args, 0);
    if (!t) {
        ZVWarning("tilemap_get_mask() - couldn't find specified tilemap\n");
        return;
    }
    // Masks come back non-negative, so a script can tell -1, no tilemap or a wrong count, from any
    // real mask.
    SetNumber(result, double(t->m_tiledataMask));
}

// Draws one tile straight from a tileset, with no tilemap involved. The result is -1 even when the
// tile was drawn.
void F_DrawTile(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    SetNumber(result, -1);
    if (WrongCount(argc, 5, "draw_tile")) return;
    CTileset* ts = Tileset_Data(ZVGetInt32(args, 0));
    if (!ts) {
        ZVWarning("draw_tile() - couldn't find specified tilemap\n");
        return;
    }
    const uint32_t word = Word(args, 1);
    // A negative count is taken as 0, since a cast of -1 would give 4294967295 and let the index
    // pass. With 64 tiles, index 63 is drawn and 64 is refused; with none, even index 0 is
    // refused.
    if ((word & TILE_INDEX_MASK) >= uint32_t(ts->tile_count < 0 ? 0 : ts->tile_count)) {
        ZVWarning("draw_tile() - tile index outside tile set count\n");
        return;
    }
    const int32_t frame = ZVGetInt32(args, 2);
    const float x = ZVGetFloat(args, 3), y = ZVGetFloat(args, 4);
    // Self may be a struct (a method's): only an instance has a depth of its own.
    const float depth = CLayerManager::m_ForceDepth
                            ? CLayerManager::m_ForcedDepth
                            : ClampDepth(GetInstanceDepth(reinterpret_cast<ZVObjectBase*>(self)));
    // The whole word is handed on, not just the index tested above, so its other bits reach the
    // drawing code.
    DrawTile(g_roomExtents, ts, word, frame, x, y, depth);
}

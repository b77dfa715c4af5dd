// Tileset built-ins. The tileset argument is a plain index; a missing
// tileset has the name "<undefined>" and no info.
#include "runtime/builtins/layers/TilesetFunctions.h"

#include <string>

#include "runtime/builtins/assets/AssetResults.h"
#include "runtime/core/code/VariableAccess.h"
#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/objects/Structs.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/ArgumentConverters.h"
#include "runtime/core/values/Array.h"
#include "runtime/layers/Tileset.h"

namespace {

using namespace assetresults;

// Adds `value` (taken over) to the struct under `name`.
void Put(RValue& target, const char* name, RValue& value) {
    // A target without an object stores nothing, yet the value is still released below.
    if (target.pObj) {
        const int slot = Code_Variable_FindAlloc_Slot_From_Name(target.pObj, name);
        Variable_SetValue_Direct(target.pObj, slot, ARRAY_INDEX_NONE, &value);
    }
    // Runs on both paths, which is what makes Put the owner of `value`. PutNumber and FramesStruct
    // rely on this and never release what they pass in, so a second release by a caller would be
    // one too many.
    FREE_RValue(&value);
}

void PutNumber(RValue& target, const char* name, double d) {
    RValue v;
    SET_UNDEFINED(&v);
    SetNumber(v, d);
    Put(target, name, v);
}

// The frames of an animated tile, or 0 entries when the tile only shows
// itself (or its entries end before one differs from it).
int AnimatedFrames(const uint32_t* row, int count, uint32_t tile) {
    // A zero entry ends the row, so a row that starts with zero has no frames at all.
    if (count <= 0 || row[0] == 0) return 0;
    int i = 0;
    while (i < count && row[i] != 0 && row[i] == tile) ++i;
    // The bound is tested first so that row[count] is never read. For tile 5 and a count of 4,
    // {5,5,0,0} stops at i = 2 on a zero and gives 0, while {5,6,7,0} stops at i = 1 on a 6 and
    // goes on to the count below.
    if (i == count || row[i] == 0) return 0;
    // Counts again from the start, so leading entries equal to the tile itself are part of the
    // animation: {5,6,7,0} gives 3.
    int n = 0;
    while (n < count && row[n] != 0) ++n;
    return n;
}

// Builds a struct keyed by the tile number in decimal, holding an array of frames for animated
// tiles only. It is empty, not undefined, when the tileset has no frame table.
RValue FramesStruct(const CTileset& ts) {
    RValue frames = NewStruct();
    const int c = ts.frame_count;
    if (!ts.frames || c <= 0) return frames;
    for (int tile = 0; tile < ts.tile_count; ++tile) {
        // Rows lie back to back, frame_count entries each: with 4 frames, tile 3 starts at entry
        // 12. Widening before the multiplication keeps a large table from overflowing int.
        const uint32_t* row = ts.frames + size_t(tile) * size_t(c);
        const int n = AnimatedFrames(row, c, uint32_t(tile));
        if (n == 0) continue;
        RValue list;
        SET_UNDEFINED(&list);
        RefDynamicArrayOfRValue* array = SetNewArray(list, n);
        for (int i = 0; i < n; ++i) SetNumber(array->m_items[i], double(row[i]));
        // The temporary string lives until the end of this statement, so the name pointer stays
        // valid for the whole call.
        Put(frames, std::to_string(tile).c_str(), list);
    }
    return frames;
}

}  // namespace

void F_TilesetGetTexture(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const int index = ZVGetInt32(args, 0);
    const CTileset* tileset = Tileset_Exists(index) ? Tileset_Data(index) : nullptr;
    if (!tileset) {
        ZVError("Trying to get texture from non-existing tileset.");
        return;
    }
    FREE_RValue(&result);
    result.flags = 0;
    result.kind = KIND_PTR;
    // Without a page entry the texture id itself is carried in the pointer's bits. Such a value is
    // not an address and must not be dereferenced.
    result.ptr =
        tileset->m_pTPE ? static_cast<void*>(tileset->m_pTPE) : reinterpret_cast<void*>(intptr_t(tileset->m_texture));
}

void F_TilesetGetName(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetText(result, Tileset_Name(ZVGetInt32(args, 0)));
}

void F_TilesetGetInfo(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const int32_t index = ZVGetInt32(args, 0);
    const CTileset* ts = Tileset_Exists(index) ? Tileset_Data(index) : nullptr;
    // Unlike F_TilesetGetTexture, a missing tileset raises no error here; the result is left as it
    // came in.
    if (!ts) return;
    FREE_RValue(&result);
    result = NewStruct();
    PutNumber(result, "width", ts->m_width);
    PutNumber(result, "height", ts->m_height);
    // Makes the same choice as F_TilesetGetTexture, but gives a numeric texture id in both cases.
    PutNumber(result, "texture", ts->m_pTPE ? ts->m_pTPE->texture : ts->m_texture);
    PutNumber(result, "tile_width", ts->tile_width);
    PutNumber(result, "tile_height", ts->tile_height);
    PutNumber(result, "tile_horizontal_separator", ts->tile_horizontal_separator);
    PutNumber(result, "tile_vertical_separator", ts->tile_vertical_separator);
    PutNumber(result, "tile_border_x", ts->tile_border_x);
    PutNumber(result, "tile_border_y", ts->tile_border_y);
    PutNumber(result, "tile_columns", ts->tile_columns);
    PutNumber(result, "tile_count", ts->tile_count);
    PutNumber(result, "frame_count", ts->frame_count);
    // The stored length is in thousandths of the reported unit, and dividing as double keeps the
    // fraction: 16667 becomes 16.667.
    PutNumber(result, "frame_length_ms", double(ts->frame_length) / 1000.0);
    RValue frames = FramesStruct(*ts);
    Put(result, "frames", frames);
    PutNumber(result, "sprite_index", ts->sprite_index);
}

// The legacy tile element built-ins: single sprite regions placed on layers
// the way older rooms placed tiles. None of their values is validated.
#include "runtime/builtins/assets/AssetResults.h"
#include "runtime/builtins/layers/ElementArgs.h"
#include "runtime/builtins/layers/LayerFunctions.h"
#include "runtime/builtins/layers/TilemapFunctions.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/ArgumentConverters.h"
#include "runtime/core/values/Array.h"
#include "runtime/layers/Layer.h"
#include "runtime/world/Room.h"

namespace {

using namespace assetresults;

using elementargs::ElementArg;
using elementargs::WrongCount;

// The setters and getters put their name in double quotes.
bool WrongCountQuoted(int argc, int want, const char* name) {
    // True means the error has been raised and the caller must return at once; a matching count
    // passes in silence. No argument has been read by this point.
    if (argc == want) return false;
    ZVError("\"%s\"() - wrong number of arguments", name);
    return true;
}

// Asks for an element of the tile kind. Callers test the pointer, and on null they leave the
// result they preset standing.
CLayerTileElement* Tile(RValue* args) { return ElementArg<CLayerTileElement>(args, LAYER_ELEMENT_TILE); }

// Shared body of the one-value setters. The result stays -1 after a successful store too, so a
// script can't learn from it whether the tile was found. The lambda reads argument 1 itself, so it
// may run only after the count check.
template <typename Fn>
void Set(RValue& result, int argc, RValue* args, const char* name, Fn store) {
    SetNumber(result, -1);
    if (WrongCountQuoted(argc, 2, name)) return;
    if (CLayerTileElement* t = Tile(args)) store(t);
}

// Shared body of the one-value getters. The preset is what a script gets on a wrong count or an
// unknown tile: layer_tile_get_xscale and its y twin answer 1, layer_tile_get_sprite -1 and the
// others 0. A missing tile therefore looks the same as one that really holds that value.
template <typename Fn>
void Get(RValue& result, int argc, RValue* args, const char* name, double preset, Fn read) {
    SetNumber(result, preset);
    if (WrongCountQuoted(argc, 1, name)) return;
    if (CLayerTileElement* t = Tile(args)) SetNumber(result, read(t));
}

}  // namespace

// One argument asks the whole target room about an id, two arguments ask a single layer. The forms
// differ in strictness: an element of another kind answers 1 in the first and 0 in the second.
void F_LayerTileExists(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, 0);
    if (argc != 1 && argc != 2) {
        ZVError("layer_tile_exists() - takes one or two parameters");
        return;
    }
    CRoom* room = CLayerManager::GetTargetRoomObj();
    if (!room) return;
    if (argc == 1) {
        // Any kind, also one waiting for removal.
        SetNumber(result, CLayerManager::GetElementFromID(room, ZVGetInt32(args, 0)) ? 1 : 0);
        return;
    }
    // In the two-argument form the id moves to argument 1, since the layer comes first.
    CLayer* layer = LayerFunctions_LayerArg(room, args, 0);
    if (!layer) return;
    const int32_t id = ZVGetInt32(args, 1);
    for (CLayerElementBase* e = layer->m_pFirstElement; e; e = e->m_pNext)
        if (e->m_id == id) {
            // The first element with this id settles the answer and ends the walk. If none
            // matches, the preset 0 stands.
            SetNumber(result, e->m_type == LAYER_ELEMENT_TILE ? 1 : 0);
            return;
        }
}

void F_LayerTileCreate(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, -1);
    if (WrongCount(argc, 8, "layer_tile_create")) return;
    CRoom* room = CLayerManager::GetTargetRoomObj();
    // The room is tested before the lookup, so no room and no such layer end in the same warning,
    // with -1 as the answer.
    CLayer* layer = room ? LayerFunctions_LayerArg(room, args, 0) : nullptr;
    if (!layer) {
        ZVWarning("layer_tile_create() - could not find specified layer in current room\n");
        return;
    }
    // From here on nothing in this function bails out, so each element taken is also linked to its
    // layer.
    CLayerTileElement* t = CLayerManager::GetNewTileElement();
    // The arguments run layer, x, y, sprite, then the region as left, top, width and height.
    // Scale, blend and alpha aren't arguments and keep what the new element came with.
    t->m_index = ZVGetInt32(args, 3);
    t->m_x = ZVGetFloat(args, 1);
    t->m_y = ZVGetFloat(args, 2);
    t->m_xo = ZVGetInt32(args, 4);
    t->m_yo = ZVGetInt32(args, 5);
    t->m_w = ZVGetInt32(args, 6);
    t->m_h = ZVGetInt32(args, 7);
    t->m_visible = true;
    // The counter is shared with layer_tilemap_create, so tiles and tilemaps made by scripts don't
    // take each other's ids. With the counter at 500, this tile gets 500 and the next element 501.
    t->m_id = CLayerManager::m_CurrentElementID++;
    CLayerManager::AddElementToLayer(room, layer, t, false);
    // Runtime data is built right away only in the running room. In another target room the
    // element is just linked to its layer.
    if (room == Run_Room) CLayerManager::BuildElementRuntimeData(room, layer, t);
    SetNumber(result, t->m_id);
}

// The id goes to DestroyElement without a look at the element's kind, and the result is -1 whether
// or not something was removed.
void F_LayerTileDestroy(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, -1);
    if (WrongCount(argc, 1, "layer_tile_destroy")) return;
    CRoom* room = CLayerManager::GetTargetRoomObj();
    if (!room) return;
    CLayerManager::DestroyElement(room, ZVGetInt32(args, 0));
}

// Swaps the sprite alone; region, position and scale stay as they were.
void F_LayerTileChange(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Set(result, argc, args, "layer_tile_change", [&](CLayerTileElement* t) { t->m_index = ZVGetInt32(args, 1); });
}
void F_LayerTileXScale(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Set(result, argc, args, "layer_tile_xscale", [&](CLayerTileElement* t) { t->m_xscale = ZVGetFloat(args, 1); });
}
void F_LayerTileYScale(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Set(result, argc, args, "layer_tile_yscale", [&](CLayerTileElement* t) { t->m_yscale = ZVGetFloat(args, 1); });
}
// The colour goes through a signed integer and is kept as its 32 bits: -1 is stored as 0xFFFFFFFF,
// which layer_tile_get_blend then answers as 4294967295.
void F_LayerTileBlend(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Set(result, argc, args, "layer_tile_blend",
        [&](CLayerTileElement* t) { t->m_blend = uint32_t(ZVGetInt32(args, 1)); });
}
void F_LayerTileAlpha(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Set(result, argc, args, "layer_tile_alpha", [&](CLayerTileElement* t) { t->m_alpha = ZVGetFloat(args, 1); });
}
void F_LayerTileX(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Set(result, argc, args, "layer_tile_x", [&](CLayerTileElement* t) { t->m_x = ZVGetFloat(args, 1); });
}
void F_LayerTileY(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Set(result, argc, args, "layer_tile_y", [&](CLayerTileElement* t) { t->m_y = ZVGetFloat(args, 1); });
}
void F_LayerTileVisible(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // True unless exactly 0: a NaN shows the tile too.
    Set(result, argc, args, "layer_tile_visible",
        [&](CLayerTileElement* t) { t->m_visible = !(ZVGetFloat(args, 1) == 0.0f); });
}

// Replaces all four region values together, in the order that layer_tile_get_region hands them
// back. The result is -1 on success as well.
void F_LayerTileRegion(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, -1);
    if (WrongCount(argc, 5, "layer_tile_region")) return;
    CLayerTileElement* t = Tile(args);
    if (!t) return;
    t->m_xo = ZVGetInt32(args, 1);
    t->m_yo = ZVGetInt32(args, 2);
    t->m_w = ZVGetInt32(args, 3);
    t->m_h = ZVGetInt32(args, 4);
}

void F_LayerTileGetSprite(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Get(result, argc, args, "layer_tile_get_sprite", -1, [](CLayerTileElement* t) { return double(t->m_index); });
}
void F_LayerTileGetXScale(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Get(result, argc, args, "layer_tile_get_xscale", 1, [](CLayerTileElement* t) { return double(t->m_xscale); });
}
void F_LayerTileGetYScale(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Get(result, argc, args, "layer_tile_get_yscale", 1, [](CLayerTileElement* t) { return double(t->m_yscale); });
}
void F_LayerTileGetBlend(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Get(result, argc, args, "layer_tile_get_blend", 0, [](CLayerTileElement* t) { return double(t->m_blend); });
}
void F_LayerTileGetAlpha(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Get(result, argc, args, "layer_tile_get_alpha", 0, [](CLayerTileElement* t) { return double(t->m_alpha); });
}
void F_LayerTileGetX(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Get(result, argc, args, "layer_tile_get_x", 0, [](CLayerTileElement* t) { return double(t->m_x); });
}
void F_LayerTileGetY(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Get(result, argc, args, "layer_tile_get_y", 0, [](CLayerTileElement* t) { return double(t->m_y); });
}
void F_LayerTileGetVisible(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Get(result, argc, args, "layer_tile_get_visible", 0, [](CLayerTileElement* t) { return t->m_visible ? 1.0 : 0.0; });
}

// The result changes type: the number -1 on a wrong count or an unknown tile, an array of four on
// success.
void F_LayerTileGetRegion(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, -1);
    if (WrongCount(argc, 1, "layer_tile_get_region")) return;
    CLayerTileElement* t = Tile(args);
    if (!t) return;
    RefDynamicArrayOfRValue* a = SetNewArray(result, 4);
    // After layer_tile_region(t, 16, 32, 8, 8) the array holds 16, 32, 8, 8: left, top, width,
    // height. This order is what scripts index by, so it must not change.
    const int32_t values[4] = {t->m_xo, t->m_yo, t->m_w, t->m_h};
    for (int i = 0; i < 4; ++i) SetNumber(a->m_items[i], values[i]);
}

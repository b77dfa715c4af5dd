// The built-ins on background and sprite elements of layers: finding,
// creating and destroying them, and their fields. An element of another
// kind, or one waiting for removal, counts as missing.
#include <strings.h>

#include <cmath>

#include "runtime/builtins/assets/AssetResults.h"
#include "runtime/builtins/layers/ElementArgs.h"
#include "runtime/builtins/layers/LayerFunctions.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/ArgumentConverters.h"
#include "runtime/flex/UILayerElements.h"
#include "runtime/flex/UILayers.h"
#include "runtime/layers/Layer.h"
#include "runtime/layers/LayerRuntimeData.h"
#include "runtime/sprites/Sprite.h"
#include "runtime/sprites/SpriteTable.h"
#include "runtime/world/Room.h"
#include "runtime/world/SpriteLinks.h"

namespace {

using namespace assetresults;
using namespace layerrefs;

using elementargs::WrongCount;

CRoom* Target() { return CLayerManager::GetTargetRoomObj(); }

// Looks up argument i as an element id in the target room and keeps the element only when its type
// equals kind, which is what makes the static_casts in BackgroundArg and SpriteArg valid. With no
// target room the argument is not converted at all. Callers get the same null for no room, an
// unknown id and a wrong kind.
CLayerElementBase* ElementOfKind(RValue* args, int i, int32_t kind) {
    CRoom* room = Target();
    if (!room) return nullptr;
    CLayerElementBase* e = CLayerManager::GetElementFromID(room, ZVGetInt32(args, i));
    return e && e->m_type == kind ? e : nullptr;
}

// Null has two causes here: no background element under that id, or an element whose m_pBackground
// is not set. Callers test just the one pointer and need no check of their own on the element.
CBackKT2* BackgroundArg(RValue* args) {
    auto* e = static_cast<CLayerBackgroundElement*>(ElementOfKind(args, 0, LAYER_ELEMENT_BACKGROUND));
    return e ? e->m_pBackground : nullptr;
}

CLayerSpriteElement* SpriteArg(RValue* args) {
    return static_cast<CLayerSpriteElement*>(ElementOfKind(args, 0, LAYER_ELEMENT_SPRITE));
}

// Shared body of most background setters. The result is -1 on every path, also after a successful
// store, so a script cannot tell from it whether anything changed. store runs only after the count
// check and the lookup, so the lambdas may read argument 1 and use the background without testing
// either.
template <typename Fn>
void BackgroundSet(RValue& result, int argc, RValue* args, const char* name, Fn store) {
    SetNumber(result, -1);
    if (WrongCount(argc, 2, name)) return;
    if (CBackKT2* b = BackgroundArg(args)) store(b, args);
}

// The getters put -1 in first and overwrite it only when the background is found, so a field that
// itself holds -1 reads the same as a missing element. read has to return a number, which is why
// the lambdas go through Flag or a cast to double.
template <typename Fn>
void BackgroundGet(RValue& result, int argc, RValue* args, const char* name, Fn read) {
    SetNumber(result, -1);
    if (WrongCount(argc, 1, name)) return;
    if (CBackKT2* b = BackgroundArg(args)) SetNumber(result, read(b));
}

// Same contract as BackgroundSet, except that store receives the element itself: a sprite's fields
// sit directly on CLayerSpriteElement and not on a separate object behind it.
template <typename Fn>
void SpriteSet(RValue& result, int argc, RValue* args, const char* name, Fn store) {
    SetNumber(result, -1);
    if (WrongCount(argc, 2, name)) return;
    if (CLayerSpriteElement* s = SpriteArg(args)) store(s, args);
}

template <typename Fn>
void SpriteGet(RValue& result, int argc, RValue* args, const char* name, Fn read) {
    SetNumber(result, -1);
    if (WrongCount(argc, 1, name)) return;
    if (CLayerSpriteElement* s = SpriteArg(args)) SetNumber(result, read(s));
}

// Turns a flag into the number 1 or 0 so that bool fields can pass through SetNumber like the
// numeric ones.
double Flag(bool b) { return b ? 1 : 0; }

// 1 when the first element of the layer with that id is of the kind.
void Exists(RValue& result, int argc, RValue* args, const char* name, int32_t kind) {
    // The answer is a yes or no, so a wrong count or an unknown layer leaves 0, not the -1 that
    // the getters start from.
    SetNumber(result, 0);
    if (WrongCount(argc, 2, name)) return;
    CLayer* layer = LayerFunctions_LayerArg(Target(), args, 0);
    if (!layer) return;
    const int32_t id = ZVGetInt32(args, 1);
    // Only this layer's own list is searched: an element that has the id but sits on another layer
    // gives 0.
    for (CLayerElementBase* e = layer->m_pFirstElement; e; e = e->m_pNext)
        if (e->m_id == id) {
            SetNumber(result, e->m_type == kind ? 1 : 0);
            return;
        }
}

// Final step of both create functions, so the caller must have filled in the fields of its kind
// before this. The id is taken first, then the element is inserted, then its runtime data is
// built, and both manager calls therefore see an element that already has its id. If the counter
// stands at 41, this element gets 41 and the next one 42.
void AddCreated(CRoom* room, CLayer* layer, CLayerElementBase* e, RValue& result) {
    e->m_id = CLayerManager::m_CurrentElementID++;
    CLayerManager::AddElementToLayer(room, layer, e, false);
    // Runtime data is built only when the target is the running room. In any other room the
    // element is just added to its layer.
    if (room == Run_Room) CLayerManager::BuildElementRuntimeData(room, layer, e);
    SetNumber(result, e->m_id);
}

// The leaf of a sprite that a UI layer placed, or null.
kt::uilayer::UILayerSpriteGraphic* UIItem(const CLayerSpriteElement* e) {
    // The tests run in this order because the layer's type can be read only when m_layer is set. A
    // sprite on a room-space layer is ruled out even if it has a UI item.
    if (!e->m_layer || e->m_layer->m_type == LAYER_SPACE_ROOM || !e->m_pUIItem) return nullptr;
    // m_pUIItem has to point to a UILayerElement for the static_cast to hold. The dynamic_cast
    // then gives null for an item of another class, and MoveSprite handles that sprite like one no
    // layout placed.
    return dynamic_cast<kt::uilayer::UILayerSpriteGraphic*>(static_cast<kt::uilayer::UILayerElement*>(e->m_pUIItem));
}

// layer_sprite_x and layer_sprite_y: a sprite a UI layer placed is put there
// by every layout, so it moves its leaf by the distance from where the
// layout put it; any other sprite takes the position itself.
void MoveSprite(RValue* args, bool x) {
    CLayerSpriteElement* s = SpriteArg(args);
    if (!s) return;
    const float want = ZVGetFloat(args, 1);
    if (kt::uilayer::UILayerSpriteGraphic* item = UIItem(s)) {
        // The layout is brought up to date first because the distance is measured from where it
        // left the sprite. Take a sprite at 100 and two calls in a row that ask for 130: the first
        // adds 30 to the leaf, the second must add 0. Measured from the old 100, it would add 30
        // again.
        UILayer_UpdateLayout(UILayers_Get_By_Layer(s->m_layer));
        // With the sprite laid out at 100, params().x at 10 and 130 wanted, params().x becomes 10
        // + 30 = 40. The sprite's own m_x is not written on this path; it follows at a later
        // layout.
        if (x)
            item->params().x += want - s->m_x;
        else
            item->params().y += want - s->m_y;
        return;
    }
    (x ? s->m_x : s->m_y) = want;
}

// The result stays -1 whether or not an element was destroyed. The room is tested here because
// DestroyElement is handed it directly, without the lookup helpers that check it for the other
// built-ins.
void Destroy(RValue& result, int argc, RValue* args, const char* name) {
    SetNumber(result, -1);
    if (WrongCount(argc, 1, name)) return;
    CRoom* room = Target();
    if (!room) return;
    CLayerManager::DestroyElement(room, ZVGetInt32(args, 0));
}

}  // namespace

// Sets the image index and, for a sprite whose sequence has frame keys, also the matching sequence
// position, so that the two agree. A null element is ignored.
void _SetLayerSpriteImageIndex(CLayerSpriteElement* element, float index) {
    if (!element) return;
    const CSprite* sprite = Sprite_Data(element->m_spriteIndex);
    const LayerRuntimeHooks& hooks = GetLayerRuntimeHooks();
    // The key count is asked for only when both hooks are set, so a count above 0 also proves that
    // hooks.spriteFrameKey can be called further down. No sprite, no sequence or an unset hook
    // gives 0 and takes the plain path.
    const int keys = sprite && sprite->m_pSequence && hooks.spriteFrameKeyCount && hooks.spriteFrameKey
                         ? hooks.spriteFrameKeyCount(sprite)
                         : 0;
    if (keys <= 0) {
        // The index is stored as given here, without wrapping: 7.5 stays 7.5 whatever the number
        // of frames.
        element->m_imageIndex = index;
        return;
    }
    const float wrapped = fwrap(index, float(keys));
    // The whole part picks the key and the fraction moves along it. With wrapped at 2.5 and key 2
    // starting at frame 8 with length 4, the position becomes 8 + 0.5 * 4 = 10.
    const int k = int(wrapped);
    float frame = 0, length = 0;
    // If the hook reports no such key, m_sequencePos keeps its old value, while the wrapped image
    // index is still stored below.
    if (hooks.spriteFrameKey(sprite, k, &frame, &length))
        element->m_sequencePos = frame + (wrapped - float(k)) * length;
    element->m_imageIndex = wrapped;
}

// Two searches in turn: first the element that shares the layer's name, then any background on the
// layer. A layer without a name goes straight to the second, and -1 remains when neither finds
// one.
void F_LayerBackgroundGetID(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, -1);
    if (WrongCount(argc, 1, "layer_background_get_id")) return;
    CLayer* layer = LayerFunctions_LayerArg(Target(), args, 0);
    if (!layer) return;
    if (layer->m_pName) {
        for (CLayerElementBase* e = layer->m_pFirstElement; e; e = e->m_pNext) {
            // Elements without a name are passed over, and letter case does not count: "Sky"
            // matches "sky".
            if (!e->m_pName || strcasecmp(e->m_pName, layer->m_pName) != 0) continue;
            // Only the first element with the layer's name is considered. If it is of another
            // kind, the break leads to the search below, not to a second element of that name.
            if (e->m_type == LAYER_ELEMENT_BACKGROUND) {
                SetNumber(result, e->m_id);
                return;
            }
            break;
        }
    }
    // This walk starts at the back, so among several backgrounds the one nearest the end of the
    // list is returned.
    for (CLayerElementBase* e = layer->m_pLastElement; e; e = e->m_pPrev)
        if (e->m_type == LAYER_ELEMENT_BACKGROUND) {
            SetNumber(result, e->m_id);
            return;
        }
}

void F_LayerBackgroundExists(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Exists(result, argc, args, "layer_background_exists", LAYER_ELEMENT_BACKGROUND);
}

void F_LayerBackgroundCreate(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, -1);
    if (WrongCount(argc, 2, "layer_background_create")) return;
    CRoom* room = Target();
    CLayer* layer = LayerFunctions_LayerArg(room, args, 0);
    // LayerFunctions_LayerArg gives null when the room is null, so a layer found here also proves
    // that room can be passed on to AddCreated.
    if (!layer) {
        ZVError("layer_background_create() - could not find specified layer in current room");
        return;
    }
    CLayerBackgroundElement* e = CLayerManager::GetNewBackgroundElement();
    // The background object and its sprite index are set before AddCreated, which makes the
    // element part of the layer and, in the running room, builds its runtime data.
    e->m_pBackground = new CBackKT2();
    e->m_pBackground->m_index = ZVGetInt32(args, 1);
    AddCreated(room, layer, e, result);
}

void F_LayerBackgroundDestroy(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Destroy(result, argc, args, "layer_background_destroy");
}

void F_LayerBackgroundVisible(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    BackgroundSet(result, argc, args, "layer_background_visible",
                  [](CBackKT2* b, RValue* a) { b->m_visible = ZVGetBool(a, 1); });
}
void F_LayerBackgroundHtiled(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    BackgroundSet(result, argc, args, "layer_background_htiled",
                  [](CBackKT2* b, RValue* a) { b->m_htiled = ZVGetBool(a, 1); });
}
void F_LayerBackgroundVtiled(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    BackgroundSet(result, argc, args, "layer_background_vtiled",
                  [](CBackKT2* b, RValue* a) { b->m_vtiled = ZVGetBool(a, 1); });
}
void F_LayerBackgroundXscale(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    BackgroundSet(result, argc, args, "layer_background_xscale",
                  [](CBackKT2* b, RValue* a) { b->m_xscale = ZVGetFloat(a, 1); });
}
void F_LayerBackgroundYscale(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    BackgroundSet(result, argc, args, "layer_background_yscale",
                  [](CBackKT2* b, RValue* a) { b->m_yscale = ZVGetFloat(a, 1); });
}
void F_LayerBackgroundStretch(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    BackgroundSet(result, argc, args, "layer_background_stretch",
                  [](CBackKT2* b, RValue* a) { b->m_stretch = ZVGetBool(a, 1); });
}
void F_LayerBackgroundBlend(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // The cast keeps the 32 bits of the colour and reads them as unsigned: -1 becomes 4294967295.
    BackgroundSet(result, argc, args, "layer_background_blend",
                  [](CBackKT2* b, RValue* a) { b->m_blend = uint32_t(ZVGetInt32(a, 1)); });
}
void F_LayerBackgroundAlpha(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    BackgroundSet(result, argc, args, "layer_background_alpha",
                  [](CBackKT2* b, RValue* a) { b->m_alpha = ZVGetFloat(a, 1); });
}
void F_LayerBackgroundIndex(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    BackgroundSet(result, argc, args, "layer_background_index", [](CBackKT2* b, RValue* a) {
        // The wrap uses the frame count of the sprite the background has at this moment. Changing
        // the sprite later does not wrap the stored index again, so a script that sets both should
        // set the sprite first.
        b->m_imageIndex = fwrap(ZVGetFloat(a, 1), float(_GetSpriteFrames(b->m_index)));
    });
}
void F_LayerBackgroundSpeed(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    BackgroundSet(result, argc, args, "layer_background_speed",
                  [](CBackKT2* b, RValue* a) { b->m_imageSpeed = ZVGetFloat(a, 1); });
}
// Only the sprite index changes; the image index and speed carry over to the new sprite. A wrong
// count is reported as layer_background_sprite under both names.
void F_LayerBackgroundSprite(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // One handler for layer_background_sprite and layer_background_change.
    BackgroundSet(result, argc, args, "layer_background_sprite",
                  [](CBackKT2* b, RValue* a) { b->m_index = ZVGetRef(a, 1, kSpriteRefTag, 0, nullptr, true, false); });
}

void F_LayerBackgroundGetVisible(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    BackgroundGet(result, argc, args, "layer_background_get_visible", [](CBackKT2* b) { return Flag(b->m_visible); });
}
void F_LayerBackgroundGetSprite(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // Does not go through BackgroundGet because the answer is a sprite reference and not a number.
    // Failure is a reference with index -1.
    SetRef(result, kSpriteRefTag, -1);
    if (WrongCount(argc, 1, "layer_background_get_sprite")) return;
    if (CBackKT2* b = BackgroundArg(args)) SetRef(result, kSpriteRefTag, b->m_index);
}
void F_LayerBackgroundGetHtiled(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    BackgroundGet(result, argc, args, "layer_background_get_htiled", [](CBackKT2* b) { return Flag(b->m_htiled); });
}
void F_LayerBackgroundGetVtiled(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    BackgroundGet(result, argc, args, "layer_background_get_vtiled", [](CBackKT2* b) { return Flag(b->m_vtiled); });
}
void F_LayerBackgroundGetXscale(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    BackgroundGet(result, argc, args, "layer_background_get_xscale", [](CBackKT2* b) { return double(b->m_xscale); });
}
void F_LayerBackgroundGetYscale(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    BackgroundGet(result, argc, args, "layer_background_get_yscale", [](CBackKT2* b) { return double(b->m_yscale); });
}
void F_LayerBackgroundGetStretch(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    BackgroundGet(result, argc, args, "layer_background_get_stretch", [](CBackKT2* b) { return Flag(b->m_stretch); });
}
void F_LayerBackgroundGetBlend(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    BackgroundGet(result, argc, args, "layer_background_get_blend", [](CBackKT2* b) { return double(b->m_blend); });
}
void F_LayerBackgroundGetAlpha(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    BackgroundGet(result, argc, args, "layer_background_get_alpha", [](CBackKT2* b) { return double(b->m_alpha); });
}
void F_LayerBackgroundGetIndex(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    BackgroundGet(result, argc, args, "layer_background_get_index",
                  [](CBackKT2* b) { return double(b->m_imageIndex); });
}
void F_LayerBackgroundGetSpeed(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    BackgroundGet(result, argc, args, "layer_background_get_speed",
                  [](CBackKT2* b) { return double(b->m_imageSpeed); });
}

void F_LayerSpriteGetID(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, -1);
    if (WrongCount(argc, 2, "layer_sprite_get_id")) return;
    CLayer* layer = LayerFunctions_LayerArg(Target(), args, 0);
    if (!layer) return;
    const char* name = ZVGetString(args, 1);
    // The first element with this name, ignoring case, ends the search whatever its kind. If it is
    // not a sprite the result stays -1, even when a sprite of the same name comes later, and there
    // is no second search as for backgrounds.
    for (CLayerElementBase* e = layer->m_pFirstElement; e; e = e->m_pNext)
        if (e->m_pName && strcasecmp(e->m_pName, name) == 0) {
            if (e->m_type == LAYER_ELEMENT_SPRITE) SetNumber(result, e->m_id);
            return;
        }
}

void F_LayerSpriteExists(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Exists(result, argc, args, "layer_sprite_exists", LAYER_ELEMENT_SPRITE);
}

void F_LayerSpriteCreate(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, -1);
    if (WrongCount(argc, 4, "layer_sprite_create")) return;
    CRoom* room = Target();
    CLayer* layer = LayerFunctions_LayerArg(room, args, 0);
    if (!layer) {
        ZVError("layer_sprite_create() - could not find specified layer in current room\n");
        return;
    }
    CLayerSpriteElement* e = CLayerManager::GetNewSpriteElement();
    // Position and sprite go in before AddCreated, for the same reason as with a new background.
    e->m_x = ZVGetFloat(args, 1);
    e->m_y = ZVGetFloat(args, 2);
    e->m_spriteIndex = ZVGetInt32(args, 3);
    AddCreated(room, layer, e, result);
}

void F_LayerSpriteDestroy(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Destroy(result, argc, args, "layer_sprite_destroy");
}

void F_LayerSpriteChange(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // Only the sprite index is replaced. The image index and sequence position stay as they were
    // for the previous sprite.
    SpriteSet(result, argc, args, "layer_sprite_change",
              [](CLayerSpriteElement* s, RValue* a) { s->m_spriteIndex = ZVGetInt32(a, 1); });
}
void F_LayerSpriteIndex(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, 0);
    if (WrongCount(argc, 2, "layer_sprite_index")) return;
    // Goes through _SetLayerSpriteImageIndex and not a plain store, so that a sprite with frame
    // keys gets its sequence position moved too. The result is 0 on every path, unlike the setters
    // built on SpriteSet.
    if (CLayerSpriteElement* s = SpriteArg(args)) _SetLayerSpriteImageIndex(s, ZVGetFloat(args, 1));
}
void F_LayerSpriteSpeed(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SpriteSet(result, argc, args, "layer_sprite_speed",
              [](CLayerSpriteElement* s, RValue* a) { s->m_imageSpeed = ZVGetFloat(a, 1); });
}
void F_LayerSpriteXScale(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SpriteSet(result, argc, args, "layer_sprite_xscale",
              [](CLayerSpriteElement* s, RValue* a) { s->m_imageScaleX = ZVGetFloat(a, 1); });
}
void F_LayerSpriteYScale(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SpriteSet(result, argc, args, "layer_sprite_yscale",
              [](CLayerSpriteElement* s, RValue* a) { s->m_imageScaleY = ZVGetFloat(a, 1); });
}
void F_LayerSpriteAngle(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SpriteSet(result, argc, args, "layer_sprite_angle",
              [](CLayerSpriteElement* s, RValue* a) { s->m_imageAngle = ZVGetFloat(a, 1); });
}
void F_LayerSpriteBlend(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SpriteSet(result, argc, args, "layer_sprite_blend",
              [](CLayerSpriteElement* s, RValue* a) { s->m_imageBlend = uint32_t(ZVGetInt32(a, 1)); });
}
void F_LayerSpriteAlpha(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SpriteSet(result, argc, args, "layer_sprite_alpha",
              [](CLayerSpriteElement* s, RValue* a) { s->m_imageAlpha = ZVGetFloat(a, 1); });
}
void F_LayerSpriteX(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // No count error; a short call changes nothing rather than read past its arguments.
    SetNumber(result, 0);
    // MoveSprite reads arguments 0 and 1, hence the minimum of two. Extra arguments are ignored.
    if (argc >= 2) MoveSprite(args, true);
}
void F_LayerSpriteY(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, 0);
    if (argc >= 2) MoveSprite(args, false);
}
void F_LayerSpriteGetSprite(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // Answers with a plain number, where layer_background_get_sprite answers with a sprite
    // reference.
    SpriteGet(result, argc, args, "layer_sprite_get_sprite",
              [](CLayerSpriteElement* s) { return double(s->m_spriteIndex); });
}
void F_LayerSpriteGetIndex(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SpriteGet(result, argc, args, "layer_sprite_get_index",
              [](CLayerSpriteElement* s) { return double(s->m_imageIndex); });
}
void F_LayerSpriteGetSpeed(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SpriteGet(result, argc, args, "layer_sprite_get_speed",
              [](CLayerSpriteElement* s) { return double(s->m_imageSpeed); });
}
void F_LayerSpriteGetXScale(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SpriteGet(result, argc, args, "layer_sprite_get_xscale",
              [](CLayerSpriteElement* s) { return double(s->m_imageScaleX); });
}
void F_LayerSpriteGetYScale(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SpriteGet(result, argc, args, "layer_sprite_get_yscale",
              [](CLayerSpriteElement* s) { return double(s->m_imageScaleY); });
}
void F_LayerSpriteGetAngle(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SpriteGet(result, argc, args, "layer_sprite_get_angle",
              [](CLayerSpriteElement* s) { return double(s->m_imageAngle); });
}
void F_LayerSpriteGetBlend(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SpriteGet(result, argc, args, "layer_sprite_get_blend",
              [](CLayerSpriteElement* s) { return double(s->m_imageBlend); });
}
void F_LayerSpriteGetAlpha(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SpriteGet(result, argc, args, "layer_sprite_get_alpha",
              [](CLayerSpriteElement* s) { return double(s->m_imageAlpha); });
}
void F_LayerSpriteGetX(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // Reads the element's own position without updating a layout. After layer_sprite_x on a sprite
    // that a UI layer placed, this still gives the old value until the next layout moves the
    // sprite.
    SpriteGet(result, argc, args, "layer_sprite_get_x", [](CLayerSpriteElement* s) { return double(s->m_x); });
}
void F_LayerSpriteGetY(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SpriteGet(result, argc, args, "layer_sprite_get_y", [](CLayerSpriteElement* s) { return double(s->m_y); });
}

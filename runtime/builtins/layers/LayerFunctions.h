// The layer built-ins: whole layers (finding, creating, destroying, showing,
// moving and scripting them, the instances on them), the target room they
// act on, and the background and sprite elements of layers.
#pragma once

#include <cstdint>

#include "runtime/core/values/RValue.h"

class CInstance;
class CLayer;
class CRoom;

#define KESTOVA_LAYER_BUILTIN(name) void name(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)

// Whole layers.
KESTOVA_LAYER_BUILTIN(F_LayerGetId);
KESTOVA_LAYER_BUILTIN(F_LayerGetIdAtDepth);
KESTOVA_LAYER_BUILTIN(F_LayerGetDepth);
KESTOVA_LAYER_BUILTIN(F_LayerCreate);
KESTOVA_LAYER_BUILTIN(F_LayerDestroy);
KESTOVA_LAYER_BUILTIN(F_LayerDestroyInstances);
KESTOVA_LAYER_BUILTIN(F_LayerAddInstance);
KESTOVA_LAYER_BUILTIN(F_LayerHasInstance);
KESTOVA_LAYER_BUILTIN(F_LayerSetVisible);
KESTOVA_LAYER_BUILTIN(F_LayerGetVisible);
KESTOVA_LAYER_BUILTIN(F_LayerExists);
KESTOVA_LAYER_BUILTIN(F_LayerX);
KESTOVA_LAYER_BUILTIN(F_LayerY);
KESTOVA_LAYER_BUILTIN(F_LayerGetX);
KESTOVA_LAYER_BUILTIN(F_LayerGetY);
KESTOVA_LAYER_BUILTIN(F_LayerHspeed);
KESTOVA_LAYER_BUILTIN(F_LayerVspeed);
KESTOVA_LAYER_BUILTIN(F_LayerGetHspeed);
KESTOVA_LAYER_BUILTIN(F_LayerGetVspeed);
KESTOVA_LAYER_BUILTIN(F_LayerGetFlexpanelNode);
KESTOVA_LAYER_BUILTIN(F_LayerScriptBegin);
KESTOVA_LAYER_BUILTIN(F_LayerScriptEnd);
KESTOVA_LAYER_BUILTIN(F_LayerShader);
KESTOVA_LAYER_BUILTIN(F_LayerGetScriptBegin);
KESTOVA_LAYER_BUILTIN(F_LayerGetScriptEnd);
KESTOVA_LAYER_BUILTIN(F_LayerGetShader);
KESTOVA_LAYER_BUILTIN(F_LayerSetTargetRoom);
KESTOVA_LAYER_BUILTIN(F_LayerGetTargetRoom);
KESTOVA_LAYER_BUILTIN(F_LayerResetTargetRoom);
KESTOVA_LAYER_BUILTIN(F_LayerActivate);
KESTOVA_LAYER_BUILTIN(F_LayerDeactivate);

// Background elements.
KESTOVA_LAYER_BUILTIN(F_LayerBackgroundGetID);
KESTOVA_LAYER_BUILTIN(F_LayerBackgroundExists);
KESTOVA_LAYER_BUILTIN(F_LayerBackgroundCreate);
KESTOVA_LAYER_BUILTIN(F_LayerBackgroundDestroy);
KESTOVA_LAYER_BUILTIN(F_LayerBackgroundVisible);
KESTOVA_LAYER_BUILTIN(F_LayerBackgroundHtiled);
KESTOVA_LAYER_BUILTIN(F_LayerBackgroundVtiled);
KESTOVA_LAYER_BUILTIN(F_LayerBackgroundXscale);
KESTOVA_LAYER_BUILTIN(F_LayerBackgroundYscale);
KESTOVA_LAYER_BUILTIN(F_LayerBackgroundStretch);
KESTOVA_LAYER_BUILTIN(F_LayerBackgroundBlend);
KESTOVA_LAYER_BUILTIN(F_LayerBackgroundAlpha);
KESTOVA_LAYER_BUILTIN(F_LayerBackgroundIndex);
KESTOVA_LAYER_BUILTIN(F_LayerBackgroundSpeed);
KESTOVA_LAYER_BUILTIN(F_LayerBackgroundSprite);
KESTOVA_LAYER_BUILTIN(F_LayerBackgroundGetVisible);
KESTOVA_LAYER_BUILTIN(F_LayerBackgroundGetSprite);
KESTOVA_LAYER_BUILTIN(F_LayerBackgroundGetHtiled);
KESTOVA_LAYER_BUILTIN(F_LayerBackgroundGetVtiled);
KESTOVA_LAYER_BUILTIN(F_LayerBackgroundGetXscale);
KESTOVA_LAYER_BUILTIN(F_LayerBackgroundGetYscale);
KESTOVA_LAYER_BUILTIN(F_LayerBackgroundGetStretch);
KESTOVA_LAYER_BUILTIN(F_LayerBackgroundGetBlend);
KESTOVA_LAYER_BUILTIN(F_LayerBackgroundGetAlpha);
KESTOVA_LAYER_BUILTIN(F_LayerBackgroundGetIndex);
KESTOVA_LAYER_BUILTIN(F_LayerBackgroundGetSpeed);

// Sprite elements.
KESTOVA_LAYER_BUILTIN(F_LayerSpriteGetID);
KESTOVA_LAYER_BUILTIN(F_LayerSpriteExists);
KESTOVA_LAYER_BUILTIN(F_LayerSpriteCreate);
KESTOVA_LAYER_BUILTIN(F_LayerSpriteDestroy);
KESTOVA_LAYER_BUILTIN(F_LayerSpriteChange);
KESTOVA_LAYER_BUILTIN(F_LayerSpriteIndex);
KESTOVA_LAYER_BUILTIN(F_LayerSpriteSpeed);
KESTOVA_LAYER_BUILTIN(F_LayerSpriteXScale);
KESTOVA_LAYER_BUILTIN(F_LayerSpriteYScale);
KESTOVA_LAYER_BUILTIN(F_LayerSpriteAngle);
KESTOVA_LAYER_BUILTIN(F_LayerSpriteBlend);
KESTOVA_LAYER_BUILTIN(F_LayerSpriteAlpha);
KESTOVA_LAYER_BUILTIN(F_LayerSpriteX);
KESTOVA_LAYER_BUILTIN(F_LayerSpriteY);
KESTOVA_LAYER_BUILTIN(F_LayerSpriteGetSprite);
KESTOVA_LAYER_BUILTIN(F_LayerSpriteGetIndex);
KESTOVA_LAYER_BUILTIN(F_LayerSpriteGetSpeed);
KESTOVA_LAYER_BUILTIN(F_LayerSpriteGetXScale);
KESTOVA_LAYER_BUILTIN(F_LayerSpriteGetYScale);
KESTOVA_LAYER_BUILTIN(F_LayerSpriteGetAngle);
KESTOVA_LAYER_BUILTIN(F_LayerSpriteGetBlend);
KESTOVA_LAYER_BUILTIN(F_LayerSpriteGetAlpha);
KESTOVA_LAYER_BUILTIN(F_LayerSpriteGetX);
KESTOVA_LAYER_BUILTIN(F_LayerSpriteGetY);

#undef KESTOVA_LAYER_BUILTIN

// Typed reference tags the layer built-ins take and return.
namespace layerrefs {
constexpr uint32_t kLayerRefTag = 0x8000006u;
constexpr uint32_t kFlexpanelRefTag = 0x8000007u;
constexpr uint32_t kScriptRefTag = 0x1000005u;
constexpr uint32_t kShaderRefTag = 0x1000008u;
constexpr uint32_t kSpriteRefTag = 0x1000001u;
}  // namespace layerrefs

// The layer an argument names in a room: a string by name (ignoring case,
// the first from the front), anything else as a layer reference or number
// (other kinds raise the type error). Null when not found or without a room.
CLayer* LayerFunctions_LayerArg(CRoom* room, RValue* args, int i);

// Sets the element's image index as layer_sprite_index does: wrapped into
// the key frames of the sprite's sprite-frames track, which also moves the
// element's sequence head; the value as it is without one.
struct CLayerSpriteElement;
void _SetLayerSpriteImageIndex(CLayerSpriteElement* element, float index);

// Puts the room's per-step layer update in the frame loop's layer phase.
void LayerFunctions_Link();

// Registers the layer built-ins in their fixed order (the rows of the
// tilemap, tile, sequence, particle and text families join in their places
// as those families are built).
void InitLayerFunctions();

// Looking inside sprites and tilesets from scripts: a frame's texture, where
// a frame or a tileset sits on its texture page, and one struct describing a
// sprite completely; with the small array helpers these and other built-ins
// use to build their results.
#pragma once

#include <cstdint>

#include "runtime/core/code/BuiltinSignature.h"
#include "runtime/core/values/RValue.h"

class CSprite;
class CSkeletonSprite;
class CSequence;
class ZVObjectBase;
struct RefDynamicArrayOfRValue;

BuiltinFunction F_SpriteGetTexture;
BuiltinFunction F_SpriteGetBaseUV;
BuiltinFunction F_TilesetGetBaseUV;
BuiltinFunction F_SpriteGetInfo;

// The direct form of sprite_get_texture for compiled code: the same errors,
// the same pointer value.
RValue& ZVKTL_sprite_get_texture(RValue& result, int sprite, int subimage);

// `result` becomes a new array of n elements from n (number, text) pairs
// given as (double, const char*): an element is the text when it is not
// null, else the number.
void CreateArrayValOrString(RValue* result, int n, ...);
// Appends a copy of `value`, made as the array's owner would make it.
void AddRValueToArray(RefDynamicArrayOfRValue* array, const RValue* value);
// The same on a value holding an array; nothing for anything else.
void AddRValueToArray(RValue* array, const RValue* value);
// The length of the array a value holds, -1 when it holds none.
int ArrayGetLength(const RValue* value);

// What sprite_get_info shows of the kinds whose data lives in other modules.
// Each module installs its entries; until then their members are left out
// (skeleton data, a sequence's messages and frame timing read as undefined).
struct SpriteInfoHooks {
    // Whether the skeleton's atlas is premultiplied.
    bool (*skeletonPremultiplied)(const CSkeletonSprite* skeleton) = nullptr;
    // Adds "animation_names", "skin_names", "bones" and "slots" when the
    // skeleton data is loaded (nothing otherwise).
    void (*addSkeletonMembers)(ZVObjectBase* info, const CSkeletonSprite* skeleton) = nullptr;
    // Members an SWF or vector sprite adds of its own, in the place bitmap
    // sprites list their frames.
    void (*addVectorMembers)(ZVObjectBase* info, const CSprite* sprite) = nullptr;
    // The sequence's message keyframes as an array of {frame, message}
    // structs (the number 0 for a store without keyframes); left undefined
    // without a message store.
    void (*sequenceMessages)(RValue& out, const CSequence* sequence) = nullptr;
    // The sprite-frames track's keyframes as {frame, duration, image_index}
    // structs; left undefined without such a track.
    void (*sequenceFrameInfo)(RValue& out, const CSequence* sequence) = nullptr;
};
void SpriteInfo_SetHooks(const SpriteInfoHooks& hooks);

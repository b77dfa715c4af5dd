// The sprite built-ins: queries, origin, bounding box, collision masks and
// playback speed, sprites made from files and surfaces, copies, merges,
// saving as PNG, texture prefetching and deletion.
#pragma once

#include <cstdint>

#include "runtime/core/values/RValue.h"

class CInstance;
class CNineSliceData;
class IBitmap;

// Marks every instance of the current room (active, then deactivated) whose
// collision sprite is `sprite` for a new bounding box and collision entry.
void MarkInstancesAsDirty(int32_t sprite);

#define KESTOVA_SPRITE_BUILTIN(name) \
    void name(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)

KESTOVA_SPRITE_BUILTIN(F_SpriteExists);
KESTOVA_SPRITE_BUILTIN(F_SpriteGetName);
KESTOVA_SPRITE_BUILTIN(F_SpriteGetNumber);
KESTOVA_SPRITE_BUILTIN(F_SpriteGetWidth);
KESTOVA_SPRITE_BUILTIN(F_SpriteGetHeight);
KESTOVA_SPRITE_BUILTIN(F_SpriteGetXOffset);
KESTOVA_SPRITE_BUILTIN(F_SpriteGetYOffset);
KESTOVA_SPRITE_BUILTIN(F_SpriteGetBBoxMode);
KESTOVA_SPRITE_BUILTIN(F_SpriteGetBBoxLeft);
KESTOVA_SPRITE_BUILTIN(F_SpriteGetBBoxRight);
KESTOVA_SPRITE_BUILTIN(F_SpriteGetBBoxTop);
KESTOVA_SPRITE_BUILTIN(F_SpriteGetBBoxBottom);
KESTOVA_SPRITE_BUILTIN(F_SpriteCollisionMask);
KESTOVA_SPRITE_BUILTIN(F_SpriteSetCacheSize);
KESTOVA_SPRITE_BUILTIN(F_SpriteSetCacheSizeExt);
KESTOVA_SPRITE_BUILTIN(F_FontSetCacheSize);
KESTOVA_SPRITE_BUILTIN(F_SpriteGetTPE);
KESTOVA_SPRITE_BUILTIN(F_SpriteSetOffset);
KESTOVA_SPRITE_BUILTIN(F_SpriteSetBBoxMode);
KESTOVA_SPRITE_BUILTIN(F_SpriteSetBBox);
KESTOVA_SPRITE_BUILTIN(F_SpriteSetAlphaFromSprite);
KESTOVA_SPRITE_BUILTIN(F_SpriteAdd);
KESTOVA_SPRITE_BUILTIN(F_SpriteAddExt);
KESTOVA_SPRITE_BUILTIN(F_SpriteCreateFromSurface);
KESTOVA_SPRITE_BUILTIN(F_SpriteAddFromSurface);
KESTOVA_SPRITE_BUILTIN(F_SpriteReplace);
KESTOVA_SPRITE_BUILTIN(F_SpriteSaveStrip);
KESTOVA_SPRITE_BUILTIN(F_SpriteDelete);
KESTOVA_SPRITE_BUILTIN(F_SpriteDuplicate);
KESTOVA_SPRITE_BUILTIN(F_SpriteAssign);
KESTOVA_SPRITE_BUILTIN(F_SpriteMerge);
KESTOVA_SPRITE_BUILTIN(F_SpriteSave);
KESTOVA_SPRITE_BUILTIN(F_SpritePrefetch);
KESTOVA_SPRITE_BUILTIN(F_SpritePrefetchMulti);
KESTOVA_SPRITE_BUILTIN(F_SpriteFlush);
KESTOVA_SPRITE_BUILTIN(F_SpriteFlushMulti);
KESTOVA_SPRITE_BUILTIN(F_SpriteSetSpeed);
KESTOVA_SPRITE_BUILTIN(F_SpriteGetSpeedType);
KESTOVA_SPRITE_BUILTIN(F_SpriteGetSpeed);
KESTOVA_SPRITE_BUILTIN(F_SpriteGetNineSlice);
KESTOVA_SPRITE_BUILTIN(F_SpriteSetNineSlice);
KESTOVA_SPRITE_BUILTIN(F_SpriteNineSliceCreate);

#undef KESTOVA_SPRITE_BUILTIN

// Registers the sprite built-ins in the resource family's order and hands
// the sprite module the instance refresh and the HTTP time-out it uses.
void InitSpriteFunctions();

// The script struct of nine-slice settings belongs to the nine-slice module,
// which installs these. Until then the settings are kept on the sprite but
// scripts see them as undefined and cannot pass them back.
struct NineSliceScriptHooks {
    // `out` becomes the struct showing `data` (owned by `sprite`, or by the
    // struct when `sprite` is null).
    void (*toValue)(RValue& out, CNineSliceData* data, bool ownedBySprite) = nullptr;
    // The settings a value carries; null when it is no nine-slice struct.
    CNineSliceData* (*fromValue)(const RValue& value) = nullptr;
};
void SpriteFunctions_SetNineSliceHooks(const NineSliceScriptHooks& hooks);
// `out` becomes the struct showing a sprite's settings (owned by the sprite),
// or undefined without settings or without the script struct.
void SpriteFunctions_NineSliceValue(RValue& out, CNineSliceData* data);

// The copy of a surface's rectangle the surface built-ins read from (the
// graphics core's by default; tests stand in for it).
using SurfaceRectangleFn = IBitmap* (*)(int surface, int x, int y, int width, int height);
void SpriteFunctions_SetSurfaceRectangle(SurfaceRectangleFn fn);

// Sprite built-ins over the sprite table. Sprite arguments are read in one of
// three ways: strict (an index outside the table or of an empty slot is an
// error), lenient (any index; the built-in answers for a missing sprite) and
// quiet (lenient, and a value of another kind reads as -1).
#include "runtime/builtins/sprites/SpriteFunctions.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "runtime/builtins/assets/AssetResults.h"
#include "runtime/builtins/platform/HttpFunctions.h"
#include "runtime/collision/CollisionTree.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/ArgumentConverters.h"
#include "runtime/core/values/RefKind.h"
#include "runtime/graphics/ColourConversions.h"
#include "runtime/graphics/Surfaces.h"
#include "runtime/graphics/Texture.h"
#include "runtime/graphics/TextureGroups.h"
#include "runtime/graphics/VertexBatch.h"
#include "runtime/graphics/images/Bitmap.h"
#include "runtime/graphics/images/Bitmap32.h"
#include "runtime/graphics/images/ImageLimits.h"
#include "runtime/graphics/opengl/GLTexture.h"
#include "runtime/sprites/Sprite.h"
#include "runtime/sprites/SpriteAdd.h"
#include "runtime/sprites/SpriteTable.h"
#include "runtime/world/Instance.h"
#include "runtime/world/Room.h"

namespace {

using namespace assetresults;

// Answers script calls on sprites by turning an argument into a table index, fetching the CSprite
// and reading or changing it. Raising an error can return, so the code after a strict read still
// has to cope with a null sprite. Changes to the origin, bounding box or collision mask finish
// with MarkInstancesAsDirty, so instances in the room do not keep stale boxes. Surface and save
// built-ins pass pixels through temporary bitmaps that they own and delete. InitSpriteFunctions
// registers the script names and installs the hooks by which the sprite runtime calls back; the
// nine-slice hooks come through their own setter and may be unset.
NineSliceScriptHooks g_nineSliceHooks;
// The surface reader that SurfaceRectangle calls. It starts as the graphics layer's own function,
// and the setter falls back to that one for null.
SurfaceRectangleFn g_surfaceRectangle = GR_Surface_Screenshot_Part;

bool IsVector(const CSprite* s) { return s->m_type == SPRITE_KIND_SWF || s->m_type == SPRITE_KIND_VECTOR; }
bool IsSkeleton(const CSprite* s) { return s->m_type == SPRITE_KIND_SKELETON; }

// An index outside the table or of an emptied slot is the same error. The
// raise returns while errors are suppressed: the answer is then -1, which
// names no sprite, so nothing goes on with the slot that was refused.
int32_t StrictSprite(RValue* args, int i) {
    const int32_t index = ZVGetRef(args, i, reftag::kSprite, Sprite_Number(), nullptr, true, false);
    if (!Sprite_Exists(index)) {
        // Scripts count arguments from 1, so i = 0 is reported as argument 1. The function name
        // comes from GetFunctionName, which lets the built-ins share this message.
        ZVError("%s argument %d invalid reference to (%s) - requested %d max is %d", GetFunctionName(), i + 1, "sprite",
                index, Sprite_Number());
        return -1;
    }
    return index;
}

int32_t LenientSprite(RValue* args, int i) {
    // The index comes back without a check of the slot, so the caller must accept that no sprite
    // may be behind it.
    return ZVGetRef(args, i, reftag::kSprite, Sprite_Number(), nullptr, true, false);
}

int32_t QuietSprite(RValue* args, int i) {
    return ZVGetRef(args, i, reftag::kSprite, Sprite_Number(), nullptr, true, true);
}

// Turns the -1 of a refused argument into a null sprite. The error has been raised by then, so
// callers only need to stop quietly.
CSprite* StrictData(RValue* args, int i) { return Sprite_Data(StrictSprite(args, i)); }

void MarkList(CInstance* first, int32_t sprite) {
    for (CInstance* inst = first; inst; inst = inst->m_pNextActive) {
        // Compares the sprite the instance collides with, which need not be the one it draws. An
        // instance that only draws the changed sprite keeps its box.
        if (inst->CollisionSpriteIndex() != sprite) continue;
        // The flag makes the instance's stored box count as out of date, and the collision side is
        // told separately; doing only one of the two would leave them disagreeing.
        inst->m_InstFlags |= INSTANCE_BBOX_DIRTY;
        CollisionMarkDirty(inst);
    }
}

// A function instead of a stored number, so the sprite runtime reads the timeout in force at the
// time of its call and not the one at start-up.
int32_t HttpTimeoutMs() { return g_httpConnectTimeout; }

// The texture id a frame's texture value names: an id itself (-1, or not
// above the slot count), else the address of a page entry.
int TextureIdOf(int64_t value) {
    // The test is made on the 64-bit value, before narrowing, so that an address is not cut down
    // to something that looks like an id.
    if (value == -1 || value <= int64_t(GR_Texture_Count())) return int(value);
    return TexturePageEntry_TextureId(value);
}

// Slots that are empty or hold only a placeholder are passed over, so the placeholder is neither
// prefetched nor flushed.
bool OwnTexture(const RTexture* slot) { return slot && slot->pTexture && !slot->placeholder; }

// Loads (prefetch) or releases (flush) one texture; the slot's group, or -1.
int TouchTexture(int id, bool prefetch) {
    if (id < 0) return -1;
    if (prefetch) {
        // Prefetching may bring the texture in, while the flush path below uses the lookup that
        // does not load; otherwise a texture could be loaded just to be released.
        RTexture* slot = GR_Texture_Get(id, true, true, false, false);
        if (!OwnTexture(slot)) return -1;
        Graphics::PrefetchTexture(slot->pTexture);
        return slot->groupIndex;
    }
    RTexture* slot = GR_Texture_Get_NoLoad(id);
    if (OwnTexture(slot)) Graphics::FlushTexture(slot->pTexture);
    // A flush reports no group, even when it released something, because group states are
    // refreshed only after a prefetch.
    return -1;
}

// What prefetch and flush do to one sprite: 0 for a bitmap sprite, -1
// otherwise; *ends is set when a multi-sprite walk stops here.
int TextureWalk(const char* name, int32_t index, const CSprite* sprite, bool prefetch, bool* ends) {
    *ends = false;
    if (!sprite) {
        // A sprite the argument check refused (its raise returned).
        *ends = true;
        return -1;
    }
    if (IsVector(sprite)) {
        // An unsupported sprite is reported on the console and not raised as an error, so the
        // script goes on and sees -1.
        rel_csol.Output("%s: not supported for vector sprites (sprite id %d)\n", name, index);
        *ends = true;
        return -1;
    }
    if (IsSkeleton(sprite)) {
        *ends = true;
        // The end mark is set before this test, so a skeletal sprite stops a multi-sprite walk
        // whether or not its pages could be handled.
        if (!sprite->m_pSkeleton) {
            rel_csol.Output("%s: spine sprite does not have skeleton (sprite id %d)\n", name, index);
            return -1;
        }
        // The atlas pages are the skeletal sprite's page entries.
        for (int i = 0; i < sprite->m_numTPE; ++i) {
            // A missing entry list or a null entry gives -1, which is reported and skipped below;
            // the remaining pages are still handled.
            const int id = sprite->m_ppTPE && sprite->m_ppTPE[i] ? sprite->m_ppTPE[i]->texture : -1;
            if (id == -1) {
                rel_csol.Output("%s: spine sprite atlas texture not valid (sprite id %d)\n", name, index);
                continue;
            }
            const int group = TouchTexture(id, prefetch);
            // Refreshed page by page, because the atlas pages of one skeleton may lie in different
            // texture groups.
            if (prefetch && group >= 0) TextureGroupInfo_RefreshTextureState(group);
        }
        return -1;
    }
    int lastGroup = -1;
    for (int f = 0; f < sprite->m_numFrames; ++f) {
        const int group = TouchTexture(TextureIdOf(sprite->GetTexture(f)), prefetch);
        // Remembers the group for a single refresh after the loop: three frames in group 4 cost
        // one refresh, not three. Frames without a usable texture return -1 and do not overwrite
        // it.
        if (group >= 0) lastGroup = group;
    }
    if (prefetch && lastGroup >= 0) TextureGroupInfo_RefreshTextureState(lastGroup);
    return 0;
}

void TextureOne(RValue& result, RValue* args, const char* name, bool prefetch) {
    SetNumber(result, -1);
    const int32_t index = StrictSprite(args, 0);
    // No pending draw may use a texture about to be released.
    if (!prefetch) Graphics::Flush();
    bool ends = false;
    // The walk's value is the script's answer: 0 for a bitmap sprite, -1 for a vector, skeletal or
    // missing one. A skeletal sprite answers -1 even when its pages were prefetched or flushed.
    SetNumber(result, TextureWalk(name, index, Sprite_Data(index), prefetch, &ends));
}

void TextureMulti(RValue& result, RValue* args, const char* name, bool prefetch) {
    SetNumber(result, -1);
    // The kind must be tested first, since pRefArray means something only when the value is an
    // array.
    if (KIND_OF(&args[0]) != KIND_ARRAY) {
        rel_csol.Output("%s: parameter should be array of sprite indices\n", name);
        return;
    }
    const RefDynamicArrayOfRValue* a = args[0].pRefArray;
    if (!a) {
        rel_csol.Output("%s: array parameter invalid\n", name);
        return;
    }
    // One flush of pending draws covers the whole array, and it has to come before the first
    // texture is released.
    if (!prefetch) Graphics::Flush();
    for (int32_t i = 0; i < a->m_length; ++i) {
        const int32_t index = StrictSprite(a->m_items, i);
        bool ends = false;
        TextureWalk(name, index, Sprite_Data(index), prefetch, &ends);
        // Stops with the -1 set at the top, while the sprites before this one stay processed. For
        // a bitmap, a vector and another bitmap sprite, the first is handled, the second ends the
        // walk and the third is not touched.
        if (ends) return;
    }
    // Reached only when no sprite ended the walk, so an empty array also answers 0.
    SetNumber(result, 0);
}

// The sprite query: a number read from a strict sprite.
template <typename Read>
void StrictQuery(RValue& result, RValue* args, Read read) {
    // The reader runs only on a sprite that exists, so the lambdas passed in need no null test of
    // their own. A refused argument answers -1.
    const CSprite* sprite = StrictData(args, 0);
    SetNumber(result, sprite ? read(*sprite) : -1.0);
}

// A surface rectangle as a platform bitmap (the caller's), or null.
IBitmap* SurfaceRectangle(int32_t surface, int32_t x, int32_t y, int32_t w, int32_t h) {
    // Sizes are checked before the reader is called, so an empty or oversized rectangle costs no
    // bitmap. Callers treat null as nothing to do and delete any bitmap they receive.
    if (w < 1 || h < 1 || !ImageSizeAcceptable(w, h) || !g_surfaceRectangle) return nullptr;
    return g_surfaceRectangle(surface, x, y, w, h);
}

// Writes a platform bitmap's pixels as a PNG of the save area at the bitmap's size.
void WriteBitmapPNG(const char* fileName, IBitmap* bitmap) {
    int stride = 0;
    // The pixels stay locked until the PNG has been written, because the pointer belongs to the
    // bitmap and is handed back by UnlockBits.
    uint8_t* pixels = bitmap->LockBits(0, nullptr, &stride);
    if (pixels) WritePNG32(fileName, pixels, bitmap->GetWidth(), bitmap->GetHeight(), -1);
    bitmap->UnlockBits(pixels);
}

}  // namespace

// The struct is copied, so the caller's own need not outlive this call. Its function pointers may
// be null and are tested where they are used.
void SpriteFunctions_SetNineSliceHooks(const NineSliceScriptHooks& hooks) { g_nineSliceHooks = hooks; }

void SpriteFunctions_SetSurfaceRectangle(SurfaceRectangleFn fn) {
    // Passing null restores the default reader, which undoes an earlier replacement.
    g_surfaceRectangle = fn ? fn : GR_Surface_Screenshot_Part;
}

void MarkInstancesAsDirty(int32_t sprite) {
    if (!Run_Room) return;
    // Both lists are walked, because a deactivated instance would otherwise return later with the
    // box of the old sprite shape.
    MarkList(Run_Room->m_pFirstActive, sprite);
    MarkList(Run_Room->m_pFirstDeactive, sprite);
}

void F_SpriteExists(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    // Read quietly because the question is whether the sprite exists: a bad index or a reference
    // of another kind answers 0 instead of raising an error.
    SetNumber(result, Sprite_Exists(QuietSprite(args, 0)) ? 1 : 0);
}

void F_SpriteGetName(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetText(result, Sprite_Name(LenientSprite(args, 0)));
}

void F_SpriteGetNumber(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const CSprite* sprite = Sprite_Data(LenientSprite(args, 0));
    SetNumber(result, sprite ? sprite->m_numFrames : -1);
}

void F_SpriteGetWidth(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const CSprite* sprite = Sprite_Data(LenientSprite(args, 0));
    // Width and frame count are read leniently and answer -1 for a missing sprite without an
    // error, while the height and the queries after it go through the strict read.
    SetNumber(result, sprite ? sprite->m_width : -1);
}

void F_SpriteGetHeight(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    StrictQuery(result, args, [](const CSprite& s) { return double(s.m_height); });
}

void F_SpriteGetXOffset(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    StrictQuery(result, args, [](const CSprite& s) { return double(s.m_xOrigin); });
}

void F_SpriteGetYOffset(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    StrictQuery(result, args, [](const CSprite& s) { return double(s.m_yOrigin); });
}

void F_SpriteGetBBoxMode(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    StrictQuery(result, args, [](const CSprite& s) { return double(s.m_bboxMode); });
}

void F_SpriteGetBBoxLeft(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    StrictQuery(result, args, [](const CSprite& s) { return double(s.m_bbox.left); });
}

void F_SpriteGetBBoxRight(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    StrictQuery(result, args, [](const CSprite& s) { return double(s.m_bbox.right); });
}

void F_SpriteGetBBoxTop(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    StrictQuery(result, args, [](const CSprite& s) { return double(s.m_bbox.top); });
}

void F_SpriteGetBBoxBottom(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    StrictQuery(result, args, [](const CSprite& s) { return double(s.m_bbox.bottom); });
}

void F_SpriteGetSpeed(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    StrictQuery(result, args, [](const CSprite& s) {
        // A sprite that has a sequence plays at the sequence's speed, so that value is preferred;
        // F_SpriteSetSpeed writes both places to keep them equal.
        return double(s.m_pSequence ? s.m_pSequence->m_playbackSpeed : s.m_playbackSpeed);
    });
}

void F_SpriteGetSpeedType(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    StrictQuery(result, args, [](const CSprite& s) {
        return double(s.m_pSequence ? s.m_pSequence->m_playbackSpeedType : s.m_playbackSpeedType);
    });
}

void F_SpriteGetTPE(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    // Called only for the error it raises on a bad sprite; its index is dropped and the answer is
    // 0 whatever the arguments are.
    StrictSprite(args, 0);
    if (KIND_OF(&args[1]) != KIND_NUMBER) ZVError("%s argument %d should be a Real!", GetFunctionName(), 1);
    SetNumber(result, 0);
}

// The three cache size built-ins ignore their arguments and answer 0, so scripts that call them
// run on without effect.
void F_SpriteSetCacheSize(RValue& result, CInstance*, CInstance*, int, RValue*) { SetNumber(result, 0); }
void F_SpriteSetCacheSizeExt(RValue& result, CInstance*, CInstance*, int, RValue*) { SetNumber(result, 0); }
void F_FontSetCacheSize(RValue& result, CInstance*, CInstance*, int, RValue*) { SetNumber(result, 0); }

void F_SpriteSetOffset(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int32_t index = StrictSprite(args, 0);
    // Both numbers are converted before the sprite is tested and before anything is written, so
    // the origin is changed as a pair.
    const int32_t x = ZVGetInt32(args, 1);
    const int32_t y = ZVGetInt32(args, 2);
    CSprite* sprite = Sprite_Data(index);
    if (!sprite) return;
    sprite->m_xOrigin = x;
    sprite->m_yOrigin = y;
    // The cull radius depends on where the origin lies in the frame, so it is recomputed after
    // both coordinates are stored.
    sprite->ComputeCullRadius();
    sprite->PixelsChanged();
    // Instance boxes are placed relative to the origin, so moving it shifts them although the
    // sprite's own box has not changed.
    MarkInstancesAsDirty(index);
}

void F_SpriteSetBBoxMode(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int32_t index = StrictSprite(args, 0);
    const int32_t mode = ZVGetInt32(args, 1);
    CSprite* sprite = Sprite_Data(index);
    if (!sprite) return;
    // Tested before the sprite is touched, so a refused mode leaves both the sprite and the
    // instances' boxes as they were.
    if (mode == 0 && IsSkeleton(sprite)) {
        ZVError("sprite_set_bbox_mode: bboxmode_automatic cannot be set on Spine sprites (except via the IDE)");
        return;
    }
    sprite->SetBoundingBoxMode(mode);
    MarkInstancesAsDirty(index);
}

void F_SpriteSetBBox(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int32_t index = StrictSprite(args, 0);
    const float left = ZVGetFloat(args, 1), top = ZVGetFloat(args, 2);
    const float right = ZVGetFloat(args, 3), bottom = ZVGetFloat(args, 4);
    CSprite* sprite = Sprite_Data(index);
    if (!sprite) return;
    // The rectangle is built in the order left, top, right, bottom, which is also the order of
    // arguments 1 to 4.
    sprite->SetBoundingBox(tagZVRECT{left, top, right, bottom});
    MarkInstancesAsDirty(index);
}

void F_SpriteCollisionMask(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int32_t index = StrictSprite(args, 0);
    const bool separate = ZVGetInt32(args, 1) > 0;
    const int32_t mode = ZVGetInt32(args, 2);
    float left = ZVGetFloat(args, 3), top = ZVGetFloat(args, 4);
    float right = ZVGetFloat(args, 5), bottom = ZVGetFloat(args, 6);
    const int32_t kind = ZVGetInt32(args, 7);
    const int32_t tolerance = ZVGetInt32(args, 8);
    // Puts the edges in order, so the corners may be given either way round: left 30 and right 10
    // become 10 and 30.
    if (bottom < top) std::swap(bottom, top);
    if (left > right) std::swap(left, right);
    CSprite* sprite = Sprite_Data(index);
    // With no frames there is nothing to build a mask from, so the call ends without an error.
    if (!sprite || sprite->m_numFrames <= 0) return;
    if (IsSkeleton(sprite)) {
        if (mode != 1 && mode != 2) {
            ZVError("sprite_collision_mask: bboxmode must be bboxmode_fullimage or bboxmode_manual for Spine sprites");
            return;
        }
        if (kind != 1 && kind != 4) {
            ZVError("sprite_collision_mask: kind must be bboxkind_rectangular or bboxkind_spine for Spine sprites");
            return;
        }
        // Mode and rectangle are stored before ComputeBoundingBox, so that it works from the new
        // values and not from the old ones.
        sprite->m_bboxMode = mode;
        sprite->m_bbox = {left, top, right, bottom};
        sprite->ComputeBoundingBox();
        // Script kinds and stored kinds are numbered differently: here 4 is stored as 3 and 1 as
        // 0. The check above lets no other value reach this line.
        sprite->m_collisionKind = kind == 4 ? 3 : 0;
    } else if (IsVector(sprite)) {
        ZVError("sprite_collision_mask: not supported for this sprite type");
        return;
    } else {
        if (kind == 4) {
            ZVError("sprite_collision_mask: kind cannot be bboxkind_spine for bitmap sprites");
            return;
        }
        // For a bitmap sprite, kind 1 is stored as 0 and the remaining kinds as 1; the exact kind
        // still goes to ComputeMask below, which builds the mask.
        sprite->m_collisionKind = kind == 1 ? 0 : 1;
        // The tolerance is moved into the top byte, where a 32-bit pixel keeps its alpha: 128
        // becomes 0x80000000. Only its low eight bits survive, so 256 would become 0.
        sprite->ComputeMask(separate, mode, tagZVRECT{left, top, right, bottom}, kind, uint32_t(tolerance) << 24);
    }
    MarkInstancesAsDirty(index);
}

void F_SpriteSetAlphaFromSprite(RValue&, CInstance*, CInstance*, int, RValue* args) {
    CSprite* sprite = StrictData(args, 0);
    const CSprite* source = StrictData(args, 1);
    // Both arguments are read before this test, so errors in either are raised; nothing is changed
    // unless both sprites exist.
    if (!sprite || !source) return;
    if (IsVector(sprite)) {
        ZVError(
            "sprite_set_alpha_from_sprite: not supported with vector sprites - sprite to change is a vector sprite");
        return;
    }
    if (IsVector(source)) {
        ZVError(
            "sprite_set_alpha_from_sprite: not supported with vector sprites - sprite to derive transparency from is a "
            "vector sprite");
        return;
    }
    sprite->SetAlphaFromSprite(source);
}

void F_SpriteSetSpeed(RValue&, CInstance*, CInstance*, int, RValue* args) {
    CSprite* sprite = StrictData(args, 0);
    const float speed = ZVGetFloat(args, 1);
    const int32_t type = ZVGetInt32(args, 2);
    if (!sprite) return;
    // Stored on the sprite even when a sequence exists, and then copied to the sequence, because
    // the speed queries read the sequence first.
    sprite->m_playbackSpeed = speed;
    sprite->m_playbackSpeedType = type;
    if (sprite->m_pSequence) {
        sprite->m_pSequence->m_playbackSpeed = speed;
        sprite->m_pSequence->m_playbackSpeedType = type;
    }
}

void F_SpriteAdd(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const char* name = ZVGetString(args, 0);
    const int32_t frames = ZVGetInt32(args, 1);
    // Switches given as numbers count as on when above zero, so 0.5 is on and -1 is off.
    const bool removeBack = ZVGetReal(args, 2) > 0;
    const bool smooth = ZVGetReal(args, 3) > 0;
    const int32_t x = ZVGetInt32(args, 4), y = ZVGetInt32(args, 5);
    // Rectangle collisions: precise masks and preloading off, no placeholder.
    SetRef(result, reftag::kSprite, Sprite_Add(name, frames, false, removeBack, smooth, false, x, y, false));
}

void F_SpriteAddExt(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const char* name = ZVGetString(args, 0);
    const int32_t frames = ZVGetInt32(args, 1);
    const int32_t x = ZVGetInt32(args, 2), y = ZVGetInt32(args, 3);
    const bool prefetch = ZVGetBool(args, 4);
    SetRef(result, reftag::kSprite, Sprite_Add_Async(name, frames, x, y, prefetch));
}

void F_SpriteCreateFromSurface(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    // Set before any test, so the early returns below answer with a sprite reference that names
    // nothing.
    SetRef(result, reftag::kSprite, -1);
    const int32_t w = ZVGetInt32(args, 3), h = ZVGetInt32(args, 4);
    if (w < 1 || h < 1) return;
    const int32_t surface = ZVGetRef(args, 0, reftag::kSurface, 0, nullptr, true, false);
    const int32_t x = ZVGetInt32(args, 1), y = ZVGetInt32(args, 2);
    // Kept as a number because two switches come from it: above 0 and below 1. A value of 0 gives
    // off and on, 0.5 gives on and on, and 1 gives on and off.
    const double removeBack = ZVGetReal(args, 5);
    const bool smooth = ZVGetReal(args, 6) > 0;
    const int32_t xorigin = ZVGetInt32(args, 7), yorigin = ZVGetInt32(args, 8);
    // A rectangle the surface cannot give makes no sprite: the result stays a
    // reference to -1 and no slot is spent on an empty sprite.
    IBitmap* bitmap = SurfaceRectangle(surface, x, y, w, h);
    if (!bitmap) return;
    const int32_t index = Sprite_AddEmpty(nullptr);
    Sprite_Data(index)->CreateFromBitmap(bitmap, true, removeBack > 0, smooth, false, xorigin, yorigin, removeBack < 1);
    // The sprite is built from the bitmap but does not take it over, so it is released here once
    // the sprite has been made.
    delete bitmap;
    SetRef(result, reftag::kSprite, index);
}

void F_SpriteAddFromSurface(RValue&, CInstance*, CInstance*, int, RValue* args) {
    CSprite* sprite = StrictData(args, 0);
    if (!sprite) return;
    if (IsVector(sprite)) {
        ZVError("sprite_add_from_surface: not supported with vector sprites");
        return;
    }
    // New frames are added to the sprite's own bitmaps. A sprite that has none, its frames
    // existing only as textures, has nothing to extend and is refused.
    if (sprite->m_numBitmaps <= 0) {
        ZVError("sprite_add_from_surface() requires the destination sprite to have been duplicated");
        return;
    }
    const int32_t surface = ZVGetRef(args, 1, reftag::kSurface, 0, nullptr, true, false);
    const int32_t x = ZVGetInt32(args, 2), y = ZVGetInt32(args, 3);
    const int32_t w = ZVGetInt32(args, 4), h = ZVGetInt32(args, 5);
    const double removeBack = ZVGetReal(args, 6);
    const bool smooth = ZVGetReal(args, 7) > 0;
    IBitmap* bitmap = SurfaceRectangle(surface, x, y, w, h);
    // A rectangle that cannot be read leaves the sprite as it was, without an error.
    if (!bitmap) return;
    sprite->AddFromBitmap(bitmap, removeBack > 0, smooth, removeBack < 1);
    delete bitmap;
}

void F_SpriteReplace(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const int32_t index = StrictSprite(args, 0);
    const char* name = ZVGetString(args, 1);
    const int32_t frames = ZVGetInt32(args, 2);
    const bool removeBack = ZVGetReal(args, 3) > 0;
    const bool smooth = ZVGetReal(args, 4) > 0;
    const int32_t x = ZVGetInt32(args, 5), y = ZVGetInt32(args, 6);
    // The sprite is replaced under its existing index, so references already held by scripts and
    // instances go on naming this slot.
    const bool ok = Sprite_Replace(index, name, frames, true, removeBack, smooth, true, x, y);
    SetRef(result, reftag::kSprite, ok ? 1 : 0);
}

void F_SpriteDuplicate(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const int32_t index = StrictSprite(args, 0);
    const CSprite* sprite = Sprite_Data(index);
    // The null guards only protect the kind checks; after a refused argument the call goes on with
    // index -1, which Sprite_Duplicate receives.
    if (sprite && IsVector(sprite)) {
        ZVError("sprite_duplicate: not supported for vector sprites");
        return;
    }
    if (sprite && IsSkeleton(sprite)) {
        ZVError("sprite_duplicate: not supported for skeleton based sprites");
        return;
    }
    SetRef(result, reftag::kSprite, Sprite_Duplicate(index));
}

namespace {

// The refusals of assign and merge, in the order they are tested.
bool RefuseCopy(const char* name, const CSprite* dest, const CSprite* source) {
    // A missing sprite is refused without a message, because the strict read has already raised
    // one. The test also has to come first, since the kind checks below read through both
    // pointers.
    if (!dest || !source) return true;
    if (IsVector(dest)) {
        ZVError("%s: not supported for vector sprites - destination sprite is a vector sprite", name);
        return true;
    }
    if (IsVector(source)) {
        ZVError("%s: not supported for vector sprites - source sprite is a vector sprite", name);
        return true;
    }
    if (IsSkeleton(dest)) {
        ZVError("%s: not supported for skeleton based sprites - destination sprite is a skeleton sprite", name);
        return true;
    }
    if (IsSkeleton(source)) {
        ZVError("%s: not supported for skeleton based sprites - source sprite is a skeleton sprite", name);
        return true;
    }
    return false;
}

}  // namespace

void F_SpriteAssign(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int32_t dest = StrictSprite(args, 0);
    const int32_t source = StrictSprite(args, 1);
    if (RefuseCopy("sprite_assign", Sprite_Data(dest), Sprite_Data(source))) return;
    // Works on indices because the assignment concerns table slots; the sprites are looked up
    // above only to test their kinds.
    if (!Sprite_Assign(dest, source)) ZVError("Error assigning a sprite.");
}

void F_SpriteMerge(RValue&, CInstance*, CInstance*, int, RValue* args) {
    CSprite* dest = StrictData(args, 0);
    const CSprite* source = StrictData(args, 1);
    if (RefuseCopy("sprite_merge", dest, source)) return;
    // Only the destination changes: it is given the source's frames, and the source is taken as
    // const.
    dest->AddFromSprite(source);
}

void F_SpriteDelete(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const int32_t index = StrictSprite(args, 0);
    // Sprites from the original table cannot be deleted. With 20 of them, indices 0 to 19 answer
    // -1 and 20 is the first that may go. A refused argument, already -1, also leaves here.
    if (index < Sprite_OriginalNumber()) {
        SetNumber(result, -1);
        return;
    }
    SetNumber(result, Sprite_Delete(index) ? 1 : 0);
}

void F_SpriteSave(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const CSprite* sprite = StrictData(args, 0);
    const int32_t frame = ZVGetInt32(args, 1);
    const char* name = ZVGetString(args, 2);
    if (!sprite) return;
    if (IsVector(sprite)) {
        ZVError("sprite_save: not supported for vector sprites");
        return;
    }
    // The sprite's own bitmap is tried first, as it needs no read back from texture memory. What
    // comes back belongs to this function and is deleted at the end.
    IBitmap* bitmap = sprite->GetBitmap32(frame);
    if (!bitmap) {
        // A frame on a texture page is read back from the page.
        if (CBitmap32* generated = sprite->GenerateBitmapDataForFrame(frame)) {
            bitmap = generated->CreateBitmap32();
            // The generated pixels are only a step towards the platform bitmap made from them, so
            // they are released as soon as that exists.
            delete generated;
        }
    }
    if (!bitmap) {
        rel_csol.Output("sprite_save() failed - no bitmap data available\n");
        return;
    }
    // The frame is written at its own size, which may differ from the sprite's.
    WriteBitmapPNG(name, bitmap);
    delete bitmap;
}

void F_SpriteSaveStrip(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const CSprite* sprite = StrictData(args, 0);
    // A name that is not a string ends the call silently, before any conversion is tried.
    if (!sprite || KIND_OF(&args[1]) != KIND_STRING) return;
    const char* name = ZVGetString(args, 1);
    if (IsVector(sprite)) {
        ZVError("sprite_save_strip: not supported for vector sprites");
        return;
    }
    const int32_t frames = sprite->m_numFrames;
    if (frames < 1) return;
    const int32_t cell = sprite->m_width, height = sprite->m_height;
    // The strip's width is multiplied in 64 bits: 4096 pixels times 600000 frames is 2457600000,
    // too large for an int32_t. The plain int product below relies on this check having passed.
    if (cell < 1 || height < 1 || !ImageSizeAcceptable(int64_t(cell) * frames, height)) {
        rel_csol.Output("sprite_save_strip() failed - the strip is too large\n");
        return;
    }
    const int32_t width = cell * frames;
    // Starts as opaque black, which is what remains visible in a cell whose frame is smaller than
    // the cell.
    std::vector<uint32_t> strip(size_t(width) * size_t(height), 0xFF000000u);
    for (int32_t f = 0; f < frames; ++f) {
        CBitmap32* frame = f < sprite->m_numBitmaps ? sprite->m_ppBitmaps[f] : nullptr;
        // A single frame without pixels abandons the whole strip. The file is written only after
        // the loop, so no partial strip is left behind.
        if (!frame || !frame->IsValid()) {
            rel_csol.Output("sprite_save_strip() failed - Missing bitmap data\n");
            return;
        }
        // A frame of another size than the cell is clipped to the cell.
        const int32_t w = std::min(frame->GetWidth(), cell), h = std::min(frame->GetHeight(), height);
        const uint32_t* pixels = frame->GetData()->pixels;
        // Copied row by row because the strip and the frame have different row lengths. With
        // 32-pixel cells and 4 frames, row 5 of frame 2 starts at 5 * 128 + 2 * 32 = 704.
        for (int32_t y = 0; y < h; ++y)
            std::memcpy(&strip[size_t(y) * size_t(width) + size_t(f) * size_t(cell)],
                        &pixels[size_t(y) * size_t(frame->GetWidth())], size_t(w) * sizeof(uint32_t));
    }
    WritePNG32(name, reinterpret_cast<const uint8_t*>(strip.data()), width, height, -1);
}

void F_SpritePrefetch(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    TextureOne(result, args, "sprite_prefetch", true);
}

void F_SpritePrefetchMulti(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    TextureMulti(result, args, "sprite_prefetch_multi", true);
}

void F_SpriteFlush(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    TextureOne(result, args, "sprite_flush", false);
}

void F_SpriteFlushMulti(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    TextureMulti(result, args, "sprite_flush_multi", false);
}

void F_SpriteGetNineSlice(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc != 1) {
        ZVError("Invalid number of arguments to sprite_get_nineslice() - should be 1 argument");
        return;
    }
    CSprite* sprite = StrictData(args, 0);
    if (!sprite) return;
    // A sprite without nine-slice data is given a default one, so the script receives an object
    // that stands for data the sprite really holds. Reading can therefore change the sprite.
    if (!sprite->m_pNineSlice) sprite->Set_NineSliceData(new CNineSliceData());
    // The old result is released before it is overwritten. It is then set to undefined, which
    // stays the answer when no conversion hook has been installed.
    FREE_RValue(&result);
    result.flags = 0;
    result.kind = KIND_UNDEFINED;
    if (g_nineSliceHooks.toValue) g_nineSliceHooks.toValue(result, sprite->m_pNineSlice, true);
}

void SpriteFunctions_NineSliceValue(RValue& out, CNineSliceData* data) {
    FREE_RValue(&out);
    // Passes true, as the getter does for data that a sprite holds; F_SpriteNineSliceCreate passes
    // false for data that is not attached to any sprite.
    if (data && g_nineSliceHooks.toValue) g_nineSliceHooks.toValue(out, data, true);
}

void F_SpriteSetNineSlice(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc != 2) {
        ZVError("Invalid number of arguments passed to sprite_set_nineslice() - should be 2 arguments");
        return;
    }
    CSprite* sprite = StrictData(args, 0);
    // The answer is -1 on the paths from here on, whether or not the data is accepted, so scripts
    // cannot tell success by it.
    SetNumber(result, -1);
    if (!sprite) return;
    const uint32_t kind = KIND_OF(&args[1]);
    CNineSliceData* data =
        kind == KIND_STRUCT && g_nineSliceHooks.fromValue ? g_nineSliceHooks.fromValue(args[1]) : nullptr;
    if (data) {
        sprite->Set_NineSliceData(data);
    } else if (kind != KIND_STRUCT && ZVGetInt32(args, 1) == -1) {
        sprite->Set_NineSliceData(nullptr);
    } else {
        // Bad input is only reported on the console, and the sprite keeps the nine-slice data it
        // had.
        rel_csol.Output("Invalid second argument passed to sprite_set_nineslice() - should be a nineslice object\n");
    }
}

void F_SpriteNineSliceCreate(RValue& result, CInstance*, CInstance*, int, RValue*) {
    FREE_RValue(&result);
    result.flags = 0;
    result.kind = KIND_UNDEFINED;
    // The new object is created inside the condition, so nothing is allocated when there is no
    // hook to take it.
    if (g_nineSliceHooks.toValue) g_nineSliceHooks.toValue(result, new CNineSliceData(), false);
}

void InitSpriteFunctions() {
    // The current hooks are read, two of them replaced and the set written back, so entries
    // installed elsewhere survive.
    SpriteRuntimeHooks hooks = SpriteRuntime_Hooks();
    hooks.instancesChanged = MarkInstancesAsDirty;
    hooks.httpTimeoutMs = HttpTimeoutMs;
    SpriteRuntime_SetHooks(hooks);
    Function_Add("sprite_exists", F_SpriteExists, 1, false);
    Function_Add("sprite_get_name", F_SpriteGetName, 1, false);
    Function_Add("sprite_get_number", F_SpriteGetNumber, 1, false);
    Function_Add("sprite_get_width", F_SpriteGetWidth, 1, false);
    Function_Add("sprite_get_height", F_SpriteGetHeight, 1, false);
    Function_Add("sprite_get_xoffset", F_SpriteGetXOffset, 1, false);
    Function_Add("sprite_get_yoffset", F_SpriteGetYOffset, 1, false);
    Function_Add("sprite_get_bbox_mode", F_SpriteGetBBoxMode, 1, false);
    Function_Add("sprite_get_bbox_left", F_SpriteGetBBoxLeft, 1, false);
    Function_Add("sprite_get_bbox_right", F_SpriteGetBBoxRight, 1, false);
    Function_Add("sprite_get_bbox_top", F_SpriteGetBBoxTop, 1, false);
    Function_Add("sprite_get_bbox_bottom", F_SpriteGetBBoxBottom, 1, false);
    // The number is the count of arguments the built-in reads: this one goes up to args[8], so it
    // registers 9. Keep the two in step, since most of the built-ins index args without checking
    // argc.
    Function_Add("sprite_collision_mask", F_SpriteCollisionMask, 9, false);
    Function_Add("sprite_set_cache_size", F_SpriteSetCacheSize, 2, false);
    Function_Add("sprite_set_cache_size_ext", F_SpriteSetCacheSizeExt, 3, false);
    Function_Add("font_set_cache_size", F_FontSetCacheSize, 2, false);
    Function_Add("sprite_get_tpe", F_SpriteGetTPE, 2, false);
    Function_Add("sprite_set_offset", F_SpriteSetOffset, 3, false);
    Function_Add("sprite_set_bbox_mode", F_SpriteSetBBoxMode, 2, false);
    Function_Add("sprite_set_bbox", F_SpriteSetBBox, 5, false);
    Function_Add("sprite_set_alpha_from_sprite", F_SpriteSetAlphaFromSprite, 2, false);
    Function_Add("sprite_add", F_SpriteAdd, 6, false);
    Function_Add("sprite_add_ext", F_SpriteAddExt, 5, false);
    Function_Add("sprite_create_from_surface", F_SpriteCreateFromSurface, 9, false);
    Function_Add("sprite_add_from_surface", F_SpriteAddFromSurface, 8, false);
    Function_Add("sprite_replace", F_SpriteReplace, 7, false);
    Function_Add("sprite_save_strip", F_SpriteSaveStrip, 2, false);
    Function_Add("sprite_delete", F_SpriteDelete, 1, false);
    Function_Add("sprite_duplicate", F_SpriteDuplicate, 1, false);
    Function_Add("sprite_assign", F_SpriteAssign, 2, false);
    Function_Add("sprite_merge", F_SpriteMerge, 2, false);
    Function_Add("sprite_save", F_SpriteSave, 3, false);
    Function_Add("sprite_prefetch", F_SpritePrefetch, 1, false);
    Function_Add("sprite_prefetch_multi", F_SpritePrefetchMulti, 1, false);
    Function_Add("sprite_flush", F_SpriteFlush, 1, false);
    Function_Add("sprite_flush_multi", F_SpriteFlushMulti, 1, false);
    Function_Add("sprite_set_speed", F_SpriteSetSpeed, 3, false);
    Function_Add("sprite_get_speed_type", F_SpriteGetSpeedType, 1, false);
    Function_Add("sprite_get_speed", F_SpriteGetSpeed, 1, false);
    Function_Add("sprite_get_nineslice", F_SpriteGetNineSlice, 1, false);
    Function_Add("sprite_set_nineslice", F_SpriteSetNineSlice, 2, false);
    // Takes no arguments and reads none; the two other nine-slice built-ins also compare argc
    // themselves before they touch args.
    Function_Add("sprite_nineslice_create", F_SpriteNineSliceCreate, 0, false);
}

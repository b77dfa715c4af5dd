// Sprite built-ins over the sprite table. Sprite arguments are read in one of
// three ways: strict (an index outside the table or of an empty slot is an
// error), lenient (any index; the built-in answers for a missing sprite) and
// quiet (lenient, and a value of another kind reads as -1).
#include "runtime/builtins/SpriteFunctions.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "runtime/builtins/AssetResults.h"
#include "runtime/builtins/SpriteTable.h"
#include "runtime/collision/CollisionTree.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/ArgumentConverters.h"
#include "runtime/graphics/ColourConversions.h"
#include "runtime/graphics/images/ImageLimits.h"
#include "runtime/world/Instance.h"
#include "runtime/world/Room.h"

using namespace spritetable;

namespace {

using namespace assetresults;

// Turns script arguments into sprite table indices, fetches the sprite behind the index, reads or
// changes it, and answers with a number or a tagged reference. Changes to a sprite's origin,
// bounding box or collision mask end in MarkInstancesAsDirty, because instances using the sprite
// for collisions hold boxes derived from it. Handlers read their arguments through the small
// helpers at the top, and operations that need bitmap frames turn vector or skeleton sprites away
// first. InitSpriteFunctions binds the handlers to their script names.
constexpr uint32_t kSpriteTag = 0x1000001u;
// The tags say which kind of asset a reference means. The sprite tag is used both for reading
// arguments and for building results, so a reference returned by one built-in can be passed to the
// next.
constexpr uint32_t kSurfaceTag = 0x8000004u;

// An index outside the table or of an emptied slot is the same error.
int32_t StrictSprite(RValue* args, int i) {
    // The three readers differ in the last flag, which QuietSprite alone sets, and in the
    // existence test below, which is made here alone.
    const int32_t index = ZVGetRef(args, i, kSpriteTag, Sprite_Number(), nullptr, true, false);
    if (!Sprite_Exists(index))
        ZVError("%s argument %d invalid reference to (%s) - requested %d max is %d", GetFunctionName(), i + 1, "sprite",
                index, Sprite_Number());
    // The index is returned even after an error was raised, so code that goes on to fetch the
    // sprite has to be ready for a null pointer.
    return index;
}

// Makes no existence test, so the caller must supply the answer for a missing sprite.
int32_t LenientSprite(RValue* args, int i) {
    return ZVGetRef(args, i, kSpriteTag, Sprite_Number(), nullptr, true, false);
}

// Used by sprite_exists, where a value of the wrong kind should give a plain "no" and not an
// error.
int32_t QuietSprite(RValue* args, int i) { return ZVGetRef(args, i, kSpriteTag, Sprite_Number(), nullptr, true, true); }

// May still give null when the strict read has reported an error; handlers test the pointer before
// using it.
CSprite* StrictData(RValue* args, int i) { return Sprite_Data(StrictSprite(args, i)); }

void MarkList(CInstance* first, int32_t sprite) {
    for (CInstance* inst = first; inst; inst = inst->m_pNextActive) {
        // The test is on the sprite that gives the instance its collision shape, as
        // CollisionSpriteIndex reports it. Instances that collide with another sprite keep their
        // boxes.
        if (inst->CollisionSpriteIndex() != sprite) continue;
        // Two records are kept up to date: the flag marks the instance's own box as stale, and the
        // call below tells the collision tree about it.
        inst->m_InstFlags |= INSTANCE_BBOX_DIRTY;
        CollisionMarkDirty(inst);
    }
}

bool WriteFramePNG(const char* fileName, const Bitmap32& bitmap) {
    return WritePNG32(fileName, reinterpret_cast<const uint8_t*>(bitmap.pixels.data()), bitmap.width, bitmap.height,
                      -1);
}

// What prefetch and flush do to one sprite; false ends a multi-sprite walk.
// This table holds frames as bitmaps only: there is no texture page to load
// or release, so a bitmap sprite has nothing further to do.
bool TextureWalk(const char* name, int32_t index, const CSprite* sprite, bool& bitmapDone) {
    bitmapDone = false;
    if (sprite->IsVector()) {
        rel_csol.Output("%s: not supported for vector sprites (sprite id %d)\n", name, index);
        return false;
    }
    if (sprite->IsSkeleton()) {
        rel_csol.Output("%s: spine sprite does not have skeleton (sprite id %d)\n", name, index);
        return false;
    }
    bitmapDone = true;
    return true;
}

// The result starts at -1 and becomes 0 only for a bitmap sprite, so the refusals inside
// TextureWalk need not set it.
void TextureOne(RValue& result, RValue* args, const char* name) {
    SetNumber(result, -1);
    const int32_t index = StrictSprite(args, 0);
    bool bitmap = false;
    TextureWalk(name, index, Sprite_Data(index), bitmap);
    if (bitmap) SetNumber(result, 0);
}

// Walks an array of sprites and stops at the first vector or skeleton sprite, leaving the result
// at -1. Sprites before that one have been handled by then. An empty array runs through and gives
// 0.
void TextureMulti(RValue& result, RValue* args, const char* name) {
    SetNumber(result, -1);
    if (KIND_OF(&args[0]) != KIND_ARRAY) {
        rel_csol.Output("%s: parameter should be array of sprite indices\n", name);
        return;
    }
    const RefDynamicArrayOfRValue* a = args[0].pRefArray;
    if (!a) {
        rel_csol.Output("%s: array parameter invalid\n", name);
        return;
    }
    for (int32_t i = 0; i < a->m_length; ++i) {
        // The array's items stand in for the argument list, so the number in an error message is
        // the position in the array plus one: item 2 is reported as argument 3.
        const int32_t index = StrictSprite(a->m_items, i);
        bool bitmap = false;
        if (!TextureWalk(name, index, Sprite_Data(index), bitmap)) return;
    }
    SetNumber(result, 0);
}

// The sprite query: a number read from a strict sprite.
template <typename Read>
void StrictQuery(RValue& result, RValue* args, Read read) {
    // The reader is called only with a sprite that is there, so the small lambdas passed in below
    // need no null test; a missing sprite gives -1.
    const CSprite* sprite = StrictData(args, 0);
    SetNumber(result, sprite ? read(*sprite) : -1.0);
}

}  // namespace

// Call this after the sprite has been changed. Without a current room there are no lists to walk.
// Deactivated instances are marked as well, or they would come back with a box from before the
// change.
void MarkInstancesAsDirty(int32_t sprite) {
    if (!Run_Room) return;
    MarkList(Run_Room->m_pFirstActive, sprite);
    MarkList(Run_Room->m_pFirstDeactive, sprite);
}

void F_SpriteExists(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumber(result, Sprite_Exists(QuietSprite(args, 0)) ? 1 : 0);
}

void F_SpriteGetName(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetText(result, Sprite_Name(LenientSprite(args, 0)));
}

// Reads leniently: a missing sprite gives -1 without the strict error, and the width below does
// the same. The getters from the height on read strictly.
void F_SpriteGetNumber(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const CSprite* sprite = Sprite_Data(LenientSprite(args, 0));
    SetNumber(result, sprite ? sprite->m_numb : -1);
}

void F_SpriteGetWidth(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const CSprite* sprite = Sprite_Data(LenientSprite(args, 0));
    SetNumber(result, sprite ? sprite->m_width : -1);
}

void F_SpriteGetHeight(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    StrictQuery(result, args, [](const CSprite& s) { return double(s.m_height); });
}

void F_SpriteGetXOffset(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    StrictQuery(result, args, [](const CSprite& s) { return double(s.m_xorigin); });
}

void F_SpriteGetYOffset(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    StrictQuery(result, args, [](const CSprite& s) { return double(s.m_yorigin); });
}

void F_SpriteGetBBoxMode(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    StrictQuery(result, args, [](const CSprite& s) { return double(s.m_bboxMode); });
}

void F_SpriteGetBBoxLeft(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    StrictQuery(result, args, [](const CSprite& s) { return double(s.m_bboxLeft); });
}

void F_SpriteGetBBoxRight(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    StrictQuery(result, args, [](const CSprite& s) { return double(s.m_bboxRight); });
}

void F_SpriteGetBBoxTop(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    StrictQuery(result, args, [](const CSprite& s) { return double(s.m_bboxTop); });
}

void F_SpriteGetBBoxBottom(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    StrictQuery(result, args, [](const CSprite& s) { return double(s.m_bboxBottom); });
}

void F_SpriteGetSpeed(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    StrictQuery(result, args, [](const CSprite& s) { return double(s.m_playbackSpeed); });
}

void F_SpriteGetSpeedType(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    StrictQuery(result, args, [](const CSprite& s) { return double(s.m_playbackSpeedType); });
}

// Checks both arguments but uses neither value: the answer is 0 whichever sprite is named.
void F_SpriteGetTPE(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    StrictSprite(args, 0);
    if (KIND_OF(&args[1]) != KIND_NUMBER) ZVError("%s argument %d should be a Real!", GetFunctionName(), 1);
    SetNumber(result, 0);
}

// The three cache-size setters accept their arguments unread and answer 0, so scripts that call
// them keep running.
void F_SpriteSetCacheSize(RValue& result, CInstance*, CInstance*, int, RValue*) { SetNumber(result, 0); }
void F_SpriteSetCacheSizeExt(RValue& result, CInstance*, CInstance*, int, RValue*) { SetNumber(result, 0); }
void F_FontSetCacheSize(RValue& result, CInstance*, CInstance*, int, RValue*) { SetNumber(result, 0); }

void F_SpriteSetOffset(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int32_t index = StrictSprite(args, 0);
    const int32_t x = ZVGetInt32(args, 1);
    const int32_t y = ZVGetInt32(args, 2);
    CSprite* sprite = Sprite_Data(index);
    if (!sprite) return;
    sprite->m_xorigin = x;
    sprite->m_yorigin = y;
    // The cull radius depends on where the origin lies, so it is worked out again after both
    // coordinates are stored.
    sprite->ComputeCullRadius();
    MarkInstancesAsDirty(index);
}

void F_SpriteSetBBoxMode(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int32_t index = StrictSprite(args, 0);
    const int32_t mode = ZVGetInt32(args, 1);
    CSprite* sprite = Sprite_Data(index);
    if (!sprite) return;
    // Mode 0 is the automatic box, which a skeleton sprite cannot take from a script. The test
    // comes before SetBoundingBoxMode, so a refused call changes nothing.
    if (mode == 0 && sprite->IsSkeleton()) {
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
    sprite->SetBoundingBox(left, top, right, bottom);
    MarkInstancesAsDirty(index);
}

// Skeleton and bitmap sprites take different routes here, and vector sprites are refused. The
// refusals come before the first write to the sprite, so a rejected call leaves its box, mode and
// collision kind as they were.
void F_SpriteCollisionMask(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int32_t index = StrictSprite(args, 0);
    const bool separate = ZVGetInt32(args, 1) > 0;
    const int32_t mode = ZVGetInt32(args, 2);
    float left = ZVGetFloat(args, 3), top = ZVGetFloat(args, 4);
    float right = ZVGetFloat(args, 5), bottom = ZVGetFloat(args, 6);
    const int32_t kind = ZVGetInt32(args, 7);
    const int32_t tolerance = ZVGetInt32(args, 8);
    // Edges given the wrong way round are put in order: top 40 and bottom 8 become top 8 and
    // bottom 40. The box and mask code below then gets left <= right and top <= bottom.
    if (bottom < top) std::swap(bottom, top);
    if (left > right) std::swap(left, right);
    CSprite* sprite = Sprite_Data(index);
    // A sprite without frames has nothing to build a mask from and is skipped silently.
    if (!sprite || sprite->m_numb <= 0) return;
    if (sprite->IsSkeleton()) {
        if (mode != 1 && mode != 2) {
            ZVError("sprite_collision_mask: bboxmode must be bboxmode_fullimage or bboxmode_manual for Spine sprites");
            return;
        }
        if (kind != 1 && kind != 4) {
            ZVError("sprite_collision_mask: kind must be bboxkind_rectangular or bboxkind_spine for Spine sprites");
            return;
        }
        // Mode and edges are stored before ComputeBoundingBox runs, so that it works from the new
        // values.
        sprite->m_bboxMode = mode;
        sprite->SetBoundingBox(left, top, right, bottom);
        sprite->ComputeBoundingBox();
        // The script's kind is not the stored one: for skeletons 4 becomes 3 and 1 becomes 0.
        sprite->m_collisionKind = kind == 4 ? 3 : 0;
    } else if (sprite->IsVector()) {
        ZVError("sprite_collision_mask: not supported for this sprite type");
        return;
    } else {
        if (kind == 4) {
            ZVError("sprite_collision_mask: kind cannot be bboxkind_spine for bitmap sprites");
            return;
        }
        // For bitmaps, kind 1 is stored as 0 and other kinds as 1. The script's own kind still
        // goes to ComputeMask, which needs to tell those others apart.
        sprite->m_collisionKind = kind == 1 ? 0 : 1;
        const float rect[4] = {left, top, right, bottom};
        // The tolerance is moved into the top byte, where the pixels hold their alpha: 128 becomes
        // 0x80000000. Only its low eight bits survive the shift.
        sprite->ComputeMask(separate, mode, rect, kind, uint32_t(tolerance) << 24);
    }
    MarkInstancesAsDirty(index);
}

// The first sprite is changed and the second is only read; the two messages say which of them was
// the vector sprite.
void F_SpriteSetAlphaFromSprite(RValue&, CInstance*, CInstance*, int, RValue* args) {
    CSprite* sprite = StrictData(args, 0);
    const CSprite* source = StrictData(args, 1);
    if (!sprite || !source) return;
    if (sprite->IsVector()) {
        ZVError(
            "sprite_set_alpha_from_sprite: not supported with vector sprites - sprite to change is a vector sprite");
        return;
    }
    if (source->IsVector()) {
        ZVError(
            "sprite_set_alpha_from_sprite: not supported with vector sprites - sprite to derive transparency from is a "
            "vector sprite");
        return;
    }
    sprite->SetAlphaFromSprite(*source);
}

void F_SpriteSetSpeed(RValue&, CInstance*, CInstance*, int, RValue* args) {
    CSprite* sprite = StrictData(args, 0);
    const float speed = ZVGetFloat(args, 1);
    const int32_t type = ZVGetInt32(args, 2);
    if (!sprite) return;
    // Playback speed has no part in the bounding box, so no instance is marked here.
    sprite->m_playbackSpeed = speed;
    sprite->m_playbackSpeedType = type;
}

void F_SpriteAdd(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const char* name = ZVGetString(args, 0);
    const int32_t frames = ZVGetInt32(args, 1);
    // The switches are read as reals and count as on when above zero, so 0.5 is on and -1 is off.
    const bool removeBack = ZVGetReal(args, 2) > 0;
    const bool smooth = ZVGetReal(args, 3) > 0;
    const int32_t x = ZVGetInt32(args, 4), y = ZVGetInt32(args, 5);
    SetRef(result, kSpriteTag, Sprite_Add(name, frames, removeBack, smooth, x, y));
}

void F_SpriteAddExt(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const char* name = ZVGetString(args, 0);
    const int32_t frames = ZVGetInt32(args, 1);
    // The origin sits at arguments 2 and 3, not 4 and 5 as in sprite_add, because this form has no
    // background or smoothing switches.
    const int32_t x = ZVGetInt32(args, 2), y = ZVGetInt32(args, 3);
    const bool prefetch = ZVGetBool(args, 4);
    SetRef(result, kSpriteTag, Sprite_Add_Async(name, frames, x, y, prefetch));
}

void F_SpriteCreateFromSurface(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    // Set first, so that the early returns below answer with a reference to -1.
    SetRef(result, kSpriteTag, -1);
    const int32_t w = ZVGetInt32(args, 3), h = ZVGetInt32(args, 4);
    // An empty rectangle is turned away before the surface argument is read, so a bad surface
    // raises no error in that case.
    if (w < 1 || h < 1) return;
    const int32_t surface = ZVGetRef(args, 0, kSurfaceTag, 0, nullptr, true, false);
    const int32_t x = ZVGetInt32(args, 1), y = ZVGetInt32(args, 2);
    // Kept as a real because two switches come from it, above zero and below one. 0 gives off and
    // on, 1 gives on and off, and 0.5 turns both on.
    const double removeBack = ZVGetReal(args, 5);
    const bool smooth = ZVGetReal(args, 6) > 0;
    const int32_t xorigin = ZVGetInt32(args, 7), yorigin = ZVGetInt32(args, 8);
    Bitmap32 bitmap;
    // A rectangle the surface cannot give makes no sprite: the result stays a
    // reference to -1 and no slot is spent on an empty sprite.
    if (!GR_Surface_Screenshot_Part(surface, x, y, w, h, bitmap)) return;
    // The slot is taken only once the pixels are in hand. The name is passed as null, and the
    // captured bitmap then fills the empty sprite.
    const int32_t index = Sprite_AddEmpty(nullptr);
    Sprite_Data(index)->CreateFromBitmap(bitmap, true, removeBack > 0, smooth, false, xorigin, yorigin, removeBack < 1);
    SetRef(result, kSpriteTag, index);
}

void F_SpriteAddFromSurface(RValue&, CInstance*, CInstance*, int, RValue* args) {
    CSprite* sprite = StrictData(args, 0);
    if (!sprite) return;
    if (sprite->IsVector()) {
        ZVError("sprite_add_from_surface: not supported with vector sprites");
        return;
    }
    // New frames can only join a sprite that already holds bitmaps.
    if (sprite->m_frames.empty()) {
        ZVError("sprite_add_from_surface() requires the destination sprite to have been duplicated");
        return;
    }
    const int32_t surface = ZVGetRef(args, 1, kSurfaceTag, 0, nullptr, true, false);
    const int32_t x = ZVGetInt32(args, 2), y = ZVGetInt32(args, 3);
    const int32_t w = ZVGetInt32(args, 4), h = ZVGetInt32(args, 5);
    const double removeBack = ZVGetReal(args, 6);
    const bool smooth = ZVGetReal(args, 7) > 0;
    Bitmap32 bitmap;
    // When the surface cannot give the rectangle, the sprite stays as it was and no error is
    // raised.
    if (!GR_Surface_Screenshot_Part(surface, x, y, w, h, bitmap)) return;
    sprite->AddFromBitmap(bitmap, removeBack > 0, smooth, removeBack < 1);
}

void F_SpriteReplace(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const int32_t index = StrictSprite(args, 0);
    // The name and load options follow in sprite_add's order, one place later because the sprite
    // to replace comes first.
    const char* name = ZVGetString(args, 1);
    const int32_t frames = ZVGetInt32(args, 2);
    const bool removeBack = ZVGetReal(args, 3) > 0;
    const bool smooth = ZVGetReal(args, 4) > 0;
    const int32_t x = ZVGetInt32(args, 5), y = ZVGetInt32(args, 6);
    const bool ok = Sprite_Replace(index, name, frames, removeBack, smooth, x, y);
    SetRef(result, kSpriteTag, ok ? 1 : 0);
}

void F_SpriteDuplicate(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const int32_t index = StrictSprite(args, 0);
    const CSprite* sprite = Sprite_Data(index);
    // The null tests only protect the type questions. A refused sprite leaves the result
    // unwritten.
    if (sprite && sprite->IsVector()) {
        ZVError("sprite_duplicate: not supported for vector sprites");
        return;
    }
    if (sprite && sprite->IsSkeleton()) {
        ZVError("sprite_duplicate: not supported for skeleton based sprites");
        return;
    }
    SetRef(result, kSpriteTag, Sprite_Duplicate(index));
}

namespace {

// The refusals of assign and merge, in the order they are tested.
bool RefuseCopy(const char* name, const CSprite* dest, const CSprite* source) {
    // Refuses without a message, since the strict read of the arguments has already reported a
    // missing sprite.
    if (!dest || !source) return true;
    if (dest->IsVector()) {
        ZVError("%s: not supported for vector sprites - destination sprite is a vector sprite", name);
        return true;
    }
    if (source->IsVector()) {
        ZVError("%s: not supported for vector sprites - source sprite is a vector sprite", name);
        return true;
    }
    // Both sprites are tested for vector data before either is tested for a skeleton, so a
    // skeleton destination with a vector source gets the vector message.
    if (dest->IsSkeleton()) {
        ZVError("%s: not supported for skeleton based sprites - destination sprite is a skeleton sprite", name);
        return true;
    }
    if (source->IsSkeleton()) {
        ZVError("%s: not supported for skeleton based sprites - source sprite is a skeleton sprite", name);
        return true;
    }
    return false;
}

}  // namespace

// Works on indices where sprite_merge works on sprite pointers, because Sprite_Assign takes table
// positions.
void F_SpriteAssign(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int32_t dest = StrictSprite(args, 0);
    const int32_t source = StrictSprite(args, 1);
    if (RefuseCopy("sprite_assign", Sprite_Data(dest), Sprite_Data(source))) return;
    if (!Sprite_Assign(dest, source)) ZVError("Error assigning a sprite.");
}

void F_SpriteMerge(RValue&, CInstance*, CInstance*, int, RValue* args) {
    CSprite* dest = StrictData(args, 0);
    const CSprite* source = StrictData(args, 1);
    if (RefuseCopy("sprite_merge", dest, source)) return;
    // Neither pointer can be null here: RefuseCopy returns true for a null one.
    dest->AddFromSprite(*source);
}

void F_SpriteDelete(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const int32_t index = StrictSprite(args, 0);
    // Sprites the game started with cannot be deleted. With 10 of them, indices 0 to 9 answer -1,
    // while from 10 on the answer is 1 or 0 for success or failure.
    if (index < g_OriginalNumberOfSprites) {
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
    if (sprite->IsVector()) {
        ZVError("sprite_save: not supported for vector sprites");
        return;
    }
    Bitmap32 bitmap;
    // A frame without pixels is only noted on the console, and no file is written.
    if (!sprite->GetBitmap32(frame, bitmap)) {
        rel_csol.Output("sprite_save() failed - no bitmap data available\n");
        return;
    }
    // The frame is written at its own size, which may differ from the sprite's.
    WriteFramePNG(name, bitmap);
}

void F_SpriteSaveStrip(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const CSprite* sprite = StrictData(args, 0);
    // A file name that is not a string ends the call silently, before ZVGetString could complain
    // about it.
    if (!sprite || KIND_OF(&args[1]) != KIND_STRING) return;
    const char* name = ZVGetString(args, 1);
    if (sprite->IsVector()) {
        ZVError("sprite_save_strip: not supported for vector sprites");
        return;
    }
    if (sprite->m_numb < 1) return;
    const int32_t cell = sprite->m_width, height = sprite->m_height;
    // The width is multiplied in 64 bits, because cell width times frame count can pass the int
    // range: 70000 * 40000 is 2.8 billion. This has to come before the int product below and
    // before the allocation.
    if (!ImageSizeAcceptable(int64_t(cell) * sprite->m_numb, height)) {
        rel_csol.Output("sprite_save_strip() failed - the strip is too large\n");
        return;
    }
    Bitmap32 strip;
    strip.width = cell * sprite->m_numb;
    strip.height = height;
    // Starts as opaque black, which stays visible wherever a frame is smaller than its cell.
    strip.pixels.assign(size_t(std::max(strip.width, 0)) * size_t(std::max(height, 0)), 0xFF000000u);
    for (int32_t f = 0; f < sprite->m_numb; ++f) {
        // The frame count can be higher than the number of bitmaps held. Leaving here, before the
        // write at the end, means no half-filled strip reaches the disk.
        if (size_t(f) >= sprite->m_frames.size()) {
            rel_csol.Output("sprite_save_strip() failed - Missing bitmap data\n");
            return;
        }
        // A frame of another size than the cell is clipped to the cell.
        const Bitmap32& frame = sprite->m_frames[size_t(f)];
        // With a cell of 32, a frame 40 wide gives its first 32 columns, so it cannot run into the
        // next cell.
        const int32_t w = std::min(frame.width, cell), h = std::min(frame.height, height);
        // Rows are copied one at a time because strip and frame have different row lengths. With
        // four frames of width 32 the strip is 128 wide, and row 3 of frame 2 starts at pixel 3 *
        // 128 + 2 * 32 = 448.
        for (int32_t y = 0; y < h; ++y)
            std::memcpy(&strip.pixels[size_t(y) * size_t(strip.width) + size_t(f) * size_t(cell)],
                        &frame.pixels[size_t(y) * size_t(frame.width)], size_t(w) * sizeof(uint32_t));
    }
    WriteFramePNG(name, strip);
}

void F_SpritePrefetch(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    TextureOne(result, args, "sprite_prefetch");
}

void F_SpritePrefetchMulti(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    TextureMulti(result, args, "sprite_prefetch_multi");
}

// Takes the same path as prefetch; only the name shown in messages differs.
void F_SpriteFlush(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    TextureOne(result, args, "sprite_flush");
}

void F_SpriteFlushMulti(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    TextureMulti(result, args, "sprite_flush_multi");
}

// The count given for a name must cover the highest argument its handler reads:
// sprite_collision_mask reads up to args[8] and so is entered with 9.
void InitSpriteFunctions() {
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
    Function_Add("sprite_collision_mask", F_SpriteCollisionMask, 9, false);
    Function_Add("sprite_set_cache_size", F_SpriteSetCacheSize, 2, false);
    Function_Add("sprite_set_cache_size_ext", F_SpriteSetCacheSizeExt, 3, false);
    // A font built-in, but its place in the order is here among the sprite cache setters.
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
    // Takes one argument, the array itself, however many sprites it holds.
    Function_Add("sprite_prefetch_multi", F_SpritePrefetchMulti, 1, false);
    Function_Add("sprite_flush", F_SpriteFlush, 1, false);
    Function_Add("sprite_flush_multi", F_SpriteFlushMulti, 1, false);
    Function_Add("sprite_set_speed", F_SpriteSetSpeed, 3, false);
    Function_Add("sprite_get_speed_type", F_SpriteGetSpeedType, 1, false);
    Function_Add("sprite_get_speed", F_SpriteGetSpeed, 1, false);
}

/*
 * Answers script queries about a sprite's texture, its texture coordinates and its full
 * description, plus the tileset form of the coordinate query, and holds array helpers for building
 * such results. The built-ins first turn an argument into an index, look the asset up and then
 * fill `result`. Both coordinate queries end in the same page-entry conversion, while the
 * description is a struct assembled member by member. Details of vector, skeletal and sequence
 * data come through one shared set of hooks, each tested for null before it is called.
 */
#include "runtime/builtins/sprites/SpriteInfoFunctions.h"

#include <cmath>
#include <cstdarg>

#include "runtime/builtins/assets/AssetResults.h"
#include "runtime/builtins/sprites/SpriteFunctions.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/objects/Structs.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/ArgumentConverters.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/RefKind.h"
#include "runtime/graphics/Texture.h"
#include "runtime/graphics/TexturePageEntry.h"
#include "runtime/layers/Tileset.h"
#include "runtime/sprites/Sprite.h"
#include "runtime/sprites/SpriteTable.h"
#include "runtime/world/Instance.h"

namespace {

using namespace assetresults;

// Shared by the struct builders below and replaced as a whole by SpriteInfo_SetHooks. A null hook
// leaves its members out, undefined or false, so sprite_get_info works before anything is
// installed.
SpriteInfoHooks g_hooks;

bool IsVector(const CSprite* s) { return s->m_type == SPRITE_KIND_SWF || s->m_type == SPRITE_KIND_VECTOR; }

// The three refusals sprite_get_texture and its direct form share; false
// (after raising) when the sprite has no texture to give.
bool TextureSprite(RValue& result, const CSprite* sprite) {
    // A missing sprite leaves `result` as the caller passed it, whereas the two unsupported kinds
    // below set it to -1 before raising.
    if (!sprite) {
        ZVError("Trying to get texture from non-existing sprite.");
        return false;
    }
    if (IsVector(sprite)) {
        SetNumber(result, -1);
        ZVError("sprite_get_texture: not supported for vector sprites");
        return false;
    }
    if (sprite->m_type == SPRITE_KIND_SKELETON) {
        SetNumber(result, -1);
        ZVError("sprite_get_texture: not supported for skeleton based sprites");
        return false;
    }
    return true;
}

void SetPointer(RValue& result, int64_t value) {
    // The old value is released before kind and pointer are overwritten; afterwards nothing would
    // remain to release it by.
    FREE_RValue(&result);
    result.flags = 0;
    result.kind = KIND_PTR;
    result.ptr = reinterpret_cast<void*>(static_cast<intptr_t>(value));
}

void DefaultUVs(RValue& result) {
    // The first four values span the whole page, the next two are a zero trim offset and the last
    // two a full, untrimmed share.
    const double values[8] = {0, 0, 1, 1, 0, 0, 1, 1};
    RefDynamicArrayOfRValue* a = SetNewArray(result, 8);
    for (int i = 0; i < 8; ++i) {
        a->m_items[i].kind = KIND_NUMBER;
        a->m_items[i].val = values[i];
    }
}

// The place of a page entry on its page in texture coordinates, then its
// trim: offsets and the trimmed share of the full frame. The default square
// without an entry or without its texture.
void PageEntryUVs(RValue& result, const ZVTPageEntry* e) {
    const RTexture* page = e ? GR_Texture_Get(e->texture, true) : nullptr;
    if (!page || page->width <= 0 || page->height <= 0) {
        DefaultUVs(result);
        return;
    }
    const float tw = float(page->width), th = float(page->height);
    // A zero full size (a damaged entry) reads as untrimmed, not as a division by zero.
    const auto share = [](int part, int whole) { return whole != 0 ? double(float(part) / float(whole)) : 1.0; };
    RefDynamicArrayOfRValue* a = SetNewArray(result, 8);
    // For example, an entry at x 64 with width 32 on a page 256 wide gives 0.25 and 0.375; a crop
    // width of 24 out of an original 32 gives a share of 0.75. The trim offsets stay in pixels,
    // unlike the other six values.
    const double values[8] = {double(float(e->x) / tw),
                              double(float(e->y) / th),
                              double(float(e->x + e->w) / tw),
                              double(float(e->y + e->h) / th),
                              double(e->x_offset),
                              double(e->y_offset),
                              share(e->crop_width, e->original_width),
                              share(e->crop_height, e->original_height)};
    for (int i = 0; i < 8; ++i) {
        a->m_items[i].kind = KIND_NUMBER;
        a->m_items[i].val = values[i];
    }
}

// Appends `value` to `array` and releases the caller's hold on it.
void AppendTaken(RValue& array, RValue& value) {
    AddRValueToArray(&array, &value);
    // Released even when the array could not grow, so the caller must not use `value` after this
    // call in either case.
    FREE_RValue(&value);
}

// Adds `array` as member `name`, or the number 0 when it has no elements.
void AddArrayOrZero(ZVObjectBase* info, const char* name, RValue& array) {
    // A length of -1, for a value that is no array, also takes the zero branch. The array is
    // released here, so callers build it, hand it over and leave it alone.
    if (ArrayGetLength(&array) > 0)
        info->Add(name, array, 0);
    else
        info->Add(name, int32_t(0), 0);
    FREE_RValue(&array);
}

int NumSubimages(const CSprite* s) {
    // A bitmap sprite whose first page entry is missing reports no subimages. This also protects
    // AddFrames, which indexes m_ppTPE without a null test: with a count of 0 its loop never runs.
    if (s->m_type == SPRITE_KIND_BITMAP && (!s->m_ppTPE || s->m_numTPE <= 0 || !s->m_ppTPE[0])) return 0;
    return s->m_numFrames;
}

void AddFrames(ZVObjectBase* info, const CSprite* s, int count) {
    RValue frames = NewEmptyArray();
    for (int i = 0; i < count; ++i) {
        // Frames past the sprite's entries (a damaged sprite) show zeros.
        static const ZVTPageEntry kNone = {};
        // With 5 frames but 3 entries, frames 3 and 4 show zeros, so the array still has one
        // element per frame.
        const ZVTPageEntry* e = i < s->m_numTPE && s->m_ppTPE[i] ? s->m_ppTPE[i] : &kNone;
        RValue frame = NewStruct();
        if (ZVObjectBase* f = frame.pObj) {
            f->Add("x", int32_t(e->x), 0);
            f->Add("y", int32_t(e->y), 0);
            f->Add("w", int32_t(e->w), 0);
            f->Add("h", int32_t(e->h), 0);
            f->Add("x_offset", int32_t(e->x_offset), 0);
            f->Add("y_offset", int32_t(e->y_offset), 0);
            f->Add("crop_width", int32_t(e->crop_width), 0);
            f->Add("crop_height", int32_t(e->crop_height), 0);
            f->Add("original_width", int32_t(e->original_width), 0);
            f->Add("original_height", int32_t(e->original_height), 0);
            f->Add("texture", int32_t(e->texture), 0);
        }
        // Appended even if the struct has no object, which keeps element i matched to frame i.
        AppendTaken(frames, frame);
    }
    AddArrayOrZero(info, "frames", frames);
}

void AddSkeleton(ZVObjectBase* info, const CSprite* s) {
    // The atlas pages are the skeletal sprite's page entries.
    info->Add("num_atlas", int32_t(s->m_numTPE), 0);
    RValue textures = NewEmptyArray();
    for (int i = 0; i < s->m_numTPE; ++i) {
        RValue id{};
        id.kind = KIND_NUMBER;
        // A missing entry becomes -1 instead of being skipped, so positions in the array keep
        // matching the atlas pages.
        id.val = s->m_ppTPE && s->m_ppTPE[i] ? double(s->m_ppTPE[i]->texture) : -1.0;
        AppendTaken(textures, id);
    }
    AddArrayOrZero(info, "atlas_textures", textures);
    // Without the hook the answer is false, and the member is still added.
    const bool premultiplied = g_hooks.skeletonPremultiplied && g_hooks.skeletonPremultiplied(s->m_pSkeleton);
    info->Add("premultiplied", premultiplied, 0);
    if (g_hooks.addSkeletonMembers) g_hooks.addSkeletonMembers(info, s->m_pSkeleton);
}

void AddUndefined(ZVObjectBase* info, const char* name) {
    RValue undefined{};
    undefined.kind = KIND_UNDEFINED;
    info->Add(name, undefined, 0);
}

void AddSequenceMember(ZVObjectBase* info, const char* name, void (*read)(RValue&, const CSequence*),
                       const CSequence* sequence) {
    RValue value{};
    // Starts as undefined so that a null `read` gives the same member value as a sprite without a
    // sequence.
    value.kind = KIND_UNDEFINED;
    if (read) read(value, sequence);
    info->Add(name, value, 0);
    FREE_RValue(&value);
}

}  // namespace

void SpriteInfo_SetHooks(const SpriteInfoHooks& hooks) { g_hooks = hooks; }

void F_SpriteGetTexture(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const int32_t index = ZVGetRef(args, 0, reftag::kSprite, Sprite_Number(), nullptr, true, false);
    // Truncation goes toward zero: 2.9 asks for subimage 2 and -0.5 for subimage 0.
    const int subimage = int(std::trunc(ZVGetReal(args, 1)));
    const CSprite* sprite = Sprite_Data(index);
    if (!TextureSprite(result, sprite)) return;
    SetPointer(result, sprite->GetTexture(subimage));
}

// The direct form takes indices that are already converted, so it skips the reference lookup and
// truncation of the script form but shares its refusals.
RValue& ZVKTL_sprite_get_texture(RValue& result, int sprite, int subimage) {
    const CSprite* s = Sprite_Data(sprite);
    if (TextureSprite(result, s)) SetPointer(result, s->GetTexture(subimage));
    return result;
}

void F_SpriteGetBaseUV(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    const int32_t index = ZVGetRef(args, 0, reftag::kSprite, Sprite_Number(), nullptr, true, false);
    int subimage = int(std::trunc(ZVGetReal(args, 1)));
    // A negative subimage means the calling instance's current image. Since truncation came first,
    // -0.5 counts as 0 and does not get here. `self` may be another kind of object, hence the kind
    // test before reading an image index.
    if (subimage < 0) {
        if (!self || self->m_kind != OBJECT_KIND_INSTANCE) {
            ZVError("sprite_get_uvs() can only be called with a negative index from an instance\n");
            return;
        }
        subimage = int(std::floor(self->GetImageIndex()));
    }
    const CSprite* sprite = Sprite_Data(index);
    if (!sprite) {
        ZVError("Trying to get texture from non-existing sprite.");
        return;
    }
    if (sprite->m_type != SPRITE_KIND_BITMAP) {
        ZVError("sprite_get_uvs: not supported for non-bitmap sprites");
        return;
    }
    if (!sprite->m_ppTPE || sprite->m_numFrames <= 0) {
        DefaultUVs(result);
        return;
    }
    // Wraps into the sprite's frames: with 4 frames, 5 becomes 1. The C++ remainder keeps the
    // sign, so -1 stays -1 until the next line makes it 3. The frame count was checked above, so
    // this never divides by zero.
    int frame = subimage % sprite->m_numFrames;
    if (frame < 0) frame += sprite->m_numFrames;
    // A frame past the page entries passes null and so yields the default square.
    PageEntryUVs(result, frame < sprite->m_numTPE ? sprite->m_ppTPE[frame] : nullptr);
}

void F_TilesetGetBaseUV(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const int32_t index = ZVGetRef(args, 0, reftag::kTileset, Tileset_Number(), nullptr, true, false);
    if (!Tileset_Exists(index)) {
        ZVError("Trying to get texture from non-existing tileset.");
        return;
    }
    const CTileset* tileset = Tileset_Data(index);
    // The data file's tileset entries share the layout of texture-page entries.
    static_assert(sizeof(TilesetPageEntry) == sizeof(ZVTPageEntry), "one page-entry layout");
    // The assertion compares sizes only; the cast also needs the fields in the same order, so
    // change both structs together.
    PageEntryUVs(result, tileset ? reinterpret_cast<const ZVTPageEntry*>(tileset->m_pTPE) : nullptr);
}

void F_SpriteGetInfo(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const int32_t index = ZVGetRef(args, 0, reftag::kSprite, Sprite_Number(), nullptr, true, false);
    const CSprite* s = Sprite_Data(index);
    // A missing sprite raises no error here and leaves `result` untouched.
    if (!s) return;
    FREE_RValue(&result);
    JS_StandardBuiltInObjectConstructor(result, nullptr, nullptr, 0, nullptr);
    ZVObjectBase* info = result.pObj;
    if (!info) return;
    const CSequence* sequence = s->m_pSequence;
    const int subimages = NumSubimages(s);
    info->Add("width", int32_t(s->m_width), 0);
    info->Add("height", int32_t(s->m_height), 0);
    info->Add("xoffset", int32_t(s->m_xOrigin), 0);
    info->Add("yoffset", int32_t(s->m_yOrigin), 0);
    info->Add("transparent", s->m_bTransparent, 0);
    info->Add("smooth", s->m_bSmooth, 0);
    info->Add("preload", s->m_bPreload, 0);
    info->Add("type", int32_t(s->m_type), 0);
    info->Add("bbox_left", double(s->m_bbox.left), 0);
    info->Add("bbox_top", double(s->m_bbox.top), 0);
    info->Add("bbox_right", double(s->m_bbox.right), 0);
    info->Add("bbox_bottom", double(s->m_bbox.bottom), 0);
    info->Add("name", s->m_pName ? s->m_pName : "", 0);
    info->Add("num_subimages", int32_t(subimages), 0);
    // When the sprite has a sequence, its speed and speed type take precedence over the sprite's
    // own.
    info->Add("frame_speed", double(sequence ? sequence->m_playbackSpeed : s->m_playbackSpeed), 0);
    info->Add("frame_type", int32_t(sequence ? sequence->m_playbackSpeedType : s->m_playbackSpeedType), 0);
    // Collision kind 1 sets use_mask and kind 2 sets rotated_bounds; for any other kind both are
    // false.
    info->Add("use_mask", s->m_collisionKind == 1, 0);
    info->Add("rotated_bounds", s->m_collisionKind == 2, 0);
    // Without a mask array the count falls back to the file masks.
    info->Add("num_masks", int32_t(s->m_pMasks ? s->m_numMasks : s->m_numFileMasks), 0);
    if (s->m_type == SPRITE_KIND_BITMAP) AddFrames(info, s, subimages);
    if (IsVector(s) && g_hooks.addVectorMembers) g_hooks.addVectorMembers(info, s);
    if (s->m_type == SPRITE_KIND_SKELETON && s->m_pSkeleton) AddSkeleton(info, s);
    RValue nineSlice{};
    nineSlice.kind = KIND_UNDEFINED;
    // The struct shows settings the sprite still owns, unlike the plain numbers above, which are
    // fixed at the time of the call.
    SpriteFunctions_NineSliceValue(nineSlice, s->m_pNineSlice);
    info->Add("nineslice", nineSlice, 0);
    FREE_RValue(&nineSlice);
    // Both branches add the same two names, so scripts find messages and frame_info on every
    // sprite's struct.
    if (sequence) {
        AddSequenceMember(info, "messages", g_hooks.sequenceMessages, sequence);
        AddSequenceMember(info, "frame_info", g_hooks.sequenceFrameInfo, sequence);
    } else {
        AddUndefined(info, "frame_info");
        AddUndefined(info, "messages");
    }
}

// The variable arguments are `n` pairs of a double and a C string; a non-null string wins over its
// number. With n = 2, the pairs (1.5, null) and (0.0, "a") give [1.5, "a"]. An integer passed in
// the number's place would be misread, as nothing converts it.
void CreateArrayValOrString(RValue* result, int n, ...) {
    RefDynamicArrayOfRValue* a = SetNewArray(*result, n);
    va_list list;
    va_start(list, n);
    for (int i = 0; i < n; ++i) {
        // Both halves of a pair are read even though one is used, which keeps the list in step for
        // the next pair.
        const double number = va_arg(list, double);
        const char* text = va_arg(list, const char*);
        if (text)
            ZVCreateString(&a->m_items[i], text);
        else {
            a->m_items[i].kind = KIND_NUMBER;
            a->m_items[i].val = number;
        }
    }
    va_end(list);
}

void AddRValueToArray(RefDynamicArrayOfRValue* array, const RValue* value) {
    if (!array || !value) return;
    // With length 3 the new slot is 3, and the length must be 4 after growing; otherwise nothing
    // is stored.
    const int32_t slot = array->m_length;
    ARRAY_Grow(array, slot);
    if (array->m_length != slot + 1) return;  // the store could not grow
    // Taken only after growing, since growth may replace the store and leave an earlier pointer
    // stale.
    RValue* target = &array->m_items[slot];
    FREE_RValue(target);
    void* const savedOwner = g_CurrentArrayOwner;
    // The copy runs under this array's owner, and the previous one is put back right after it; an
    // early return between the two would leave the wrong owner set for later code.
    g_CurrentArrayOwner = array->m_owner;
    COPY_RValue(target, value);
    g_CurrentArrayOwner = savedOwner;
}

void AddRValueToArray(RValue* array, const RValue* value) {
    // Anything but a real array is ignored silently.
    if (!array || !value || KIND_OF(array) != KIND_ARRAY || !array->pRefArray) return;
    AddRValueToArray(array->pRefArray, value);
}

int ArrayGetLength(const RValue* value) {
    // -1 tells a value that is no array from an empty array, which gives 0.
    if (!value || KIND_OF(value) != KIND_ARRAY || !value->pRefArray) return -1;
    return value->pRefArray->m_length;
}

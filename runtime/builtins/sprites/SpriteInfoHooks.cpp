/*
 * Fills script-visible structs with skeleton data and with the frame and message timing of a
 * sequence. SpriteInfoHooks_Install registers four callbacks, and the data they read must outlive
 * the call, not the result. Lists are built the same way throughout: start an empty array, append
 * each text or struct while releasing the local value, then hand the finished array over as a
 * struct member or as the out value. Ownership moves along that path, so a value passed to one of
 * the append or take helpers must not be released again by its caller.
 */
#include "runtime/builtins/sprites/SpriteInfoHooks.h"

#include <string>
#include <vector>

#include "runtime/builtins/assets/AssetResults.h"
#include "runtime/builtins/sprites/SpriteInfoFunctions.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/objects/Structs.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/String.h"
#include "runtime/sequences/SequenceKeys.h"
#include "runtime/sequences/SequenceTracks.h"
#include "runtime/sprites/SkeletonSprite.h"
#include "runtime/sprites/Sprite.h"

namespace {

using assetresults::NewEmptyArray;
using assetresults::NewStruct;
using assetresults::SetNewArray;

// AddRValueToArray stores a copy, so the local value is released here. Without that, each appended
// string or struct would keep one reference too many.
void AppendTaken(RValue& array, RValue& value) {
    AddRValueToArray(&array, &value);
    FREE_RValue(&value);
}

// A null text still appends an empty string, so positions in the finished list keep matching
// positions in the source list.
void AppendText(RValue& array, const char* text) {
    RValue v{};
    ZVCreateString(&v, text ? text : "");
    AppendTaken(array, v);
}

// `out` takes the array, or the number 0 when it has no elements: scripts
// test these members for emptiness by type.
void TakeArrayOrZero(RValue& out, RValue& array) {
    // Whatever `out` held is released first, because the assignments below overwrite it without
    // releasing anything.
    FREE_RValue(&out);
    if (ArrayGetLength(&array) > 0) {
        // The reference itself moves to `out` with no new count, which is why `array` is not
        // released on this path.
        out = array;
        return;
    }
    // Both an empty array (length 0) and a value holding no array (length -1) end here and become
    // the number 0.
    FREE_RValue(&array);
    out = RValue{};
    out.kind = KIND_NUMBER;
    out.val = 0;
}

// Consumes `array`. The temporary starts as undefined so that the release inside TakeArrayOrZero
// meets a valid value, and it is released once the member has been added.
void AddArrayOrZero(ZVObjectBase* info, const char* name, RValue& array) {
    RValue value{};
    value.kind = KIND_UNDEFINED;
    TakeArrayOrZero(value, array);
    info->Add(name, value, 0);
    FREE_RValue(&value);
}

// A null text still creates the member, reading as undefined, so a script can tell "no name" from
// an empty name.
void AddName(ZVObjectBase* object, const char* name, const char* text) {
    if (text) {
        object->Add(name, text, 0);
        return;
    }
    RValue undefined{};
    undefined.kind = KIND_UNDEFINED;
    object->Add(name, undefined, 0);
}

// The skeleton's own flag is never raised by loading; the drawing takes
// premultiplied alpha from the atlas pages, so the answer comes from them too.
bool SkeletonPremultiplied(const CSkeletonSprite* skeleton) {
    if (!skeleton) return false;
    if (skeleton->GetPremultiplied()) return true;
    // One premultiplied page is enough for a true answer, even when other pages are not; without
    // an atlas the loop does not run.
    for (const spAtlasPage* p = skeleton->m_pAtlas ? skeleton->m_pAtlas->pages : nullptr; p; p = p->next)
        if (p->pma) return true;
    return false;
}

// The caller owns the returned struct. If no object could be made, the value is returned as it is
// and still appended, which keeps later bones at their own positions.
RValue BoneStruct(const spBoneData* bone) {
    RValue v = NewStruct();
    ZVObjectBase* b = v.pObj;
    if (!b) return v;
    // A root bone has no parent, so its "parent" reads as undefined.
    AddName(b, "parent", bone->parent ? bone->parent->name : nullptr);
    b->Add("name", bone->name ? bone->name : "", 0);
    b->Add("index", int32_t(bone->index), 0);
    b->Add("length", double(bone->length), 0);
    b->Add("x", double(bone->x), 0);
    b->Add("y", double(bone->y), 0);
    b->Add("rotation", double(bone->rotation), 0);
    b->Add("scale_x", double(bone->scaleX), 0);
    b->Add("scale_y", double(bone->scaleY), 0);
    b->Add("shear_x", double(bone->shearX), 0);
    b->Add("shear_y", double(bone->shearY), 0);
    // Our skeleton kit poses every bone with full inheritance of its
    // parent's transform, the normal mode (0); it reads no other mode.
    b->Add("transform_mode", int32_t(0), 0);
    return v;
}

RValue SlotStruct(const CSkeletonSprite* skeleton, const spSlotData* slot) {
    RValue v = NewStruct();
    ZVObjectBase* s = v.pObj;
    if (!s) return v;
    s->Add("name", slot->name ? slot->name : "", 0);
    s->Add("index", int32_t(slot->index), 0);
    // A slot without a named bone gets the text "(none)", whereas a missing attachment name below
    // reads as undefined.
    s->Add("bone", slot->boneData && slot->boneData->name ? slot->boneData->name : "(none)", 0);
    AddName(s, "attachment", slot->attachmentName);
    s->Add("red", double(slot->color.r), 0);
    s->Add("green", double(slot->color.g), 0);
    s->Add("blue", double(slot->color.b), 0);
    s->Add("alpha", double(slot->color.a), 0);
    s->Add("blend_mode", int32_t(slot->blendMode), 0);
    // The four dark members exist just for slots with a dark colour, so a script must check for
    // them before reading.
    if (slot->darkColor) {
        s->Add("dark_red", double(slot->darkColor->r), 0);
        s->Add("dark_green", double(slot->darkColor->g), 0);
        s->Add("dark_blue", double(slot->darkColor->b), 0);
        s->Add("dark_alpha", double(slot->darkColor->a), 0);
    }
    // An unnamed slot cannot be looked up, so its list stays empty and "attachments" becomes 0.
    RValue attachments = NewEmptyArray();
    if (slot->name)
        for (const std::string& name : skeleton->GetAttachmentsForSlot(slot->name))
            AppendText(attachments, name.c_str());
    AddArrayOrZero(s, "attachments", attachments);
    return v;
}

void AddSkeletonMembers(ZVObjectBase* info, const CSkeletonSprite* skeleton) {
    // Checked before anything is added, so an unloaded skeleton leaves `info` unchanged instead of
    // partly filled.
    if (!info || !skeleton || !skeleton->HasData()) return;
    const spSkeletonData* data = skeleton->m_pSkeletonData;
    RValue animations = NewEmptyArray();
    for (int i = 0; i < data->animationsCount; ++i) AppendText(animations, data->animations[i]->name);
    AddArrayOrZero(info, "animation_names", animations);
    RValue skins = NewEmptyArray();
    for (int i = 0; i < data->skinsCount; ++i) AppendText(skins, data->skins[i]->name);
    AddArrayOrZero(info, "skin_names", skins);
    RValue bones = NewEmptyArray();
    for (int i = 0; i < data->bonesCount; ++i) {
        // Each struct is complete before it is appended, and AppendTaken then releases the local
        // reference.
        RValue bone = BoneStruct(data->bones[i]);
        AppendTaken(bones, bone);
    }
    AddArrayOrZero(info, "bones", bones);
    RValue slots = NewEmptyArray();
    for (int i = 0; i < data->slotsCount; ++i) {
        RValue slot = SlotStruct(skeleton, data->slots[i]);
        AppendTaken(slots, slot);
    }
    AddArrayOrZero(info, "slots", slots);
}

// The sprite's frame track: the first top-level sprite-frames track.
const CSequenceBaseTrack* FramesTrack(const CSequence* sequence) {
    for (const CSequenceBaseTrack* t = sequence ? sequence->m_pTracks : nullptr; t; t = t->m_pNext)
        if (t->m_type == SEQ_TRACK_SPRITEFRAMES) return t;
    return nullptr;
}

// Without a frames track `out` keeps the caller's value; a track that has no keyframes gives the
// number 0 instead.
void SequenceFrameInfo(RValue& out, const CSequence* sequence) {
    const CSequenceBaseTrack* track = FramesTrack(sequence);
    if (!track) return;
    RValue frames = NewEmptyArray();
    if (const CKeyFrameStoreBase* store = track->getKeyframes()) {
        for (int32_t i = 0; i < store->Count(); ++i) {
            const Keyframe* k = store->At(i);
            const CSpriteFramesTrackKey* key = CKeyFrameStore<const CSpriteFramesTrackKey*>::KeyOf(k);
            RValue entry = NewStruct();
            if (ZVObjectBase* e = entry.pObj) {
                // A keyframe at position 4 with length 2 and image 3 becomes {frame: 4, duration:
                // 2, image_index: 3}.
                e->Add("frame", double(k->m_key), 0);
                e->Add("duration", double(k->m_length), 0);
                // A keyframe without its key shows no frame.
                e->Add("image_index", int32_t(key ? key->m_imageIndex : -1), 0);
            }
            AppendTaken(frames, entry);
        }
    }
    TakeArrayOrZero(out, frames);
}

// Every message of every message keyframe, in keyframe order, each with the
// keyframe's position; undefined when the sequence keeps no message store.
void SequenceMessages(RValue& out, const CSequence* sequence) {
    const CKeyFrameStoreBase* store = sequence ? sequence->m_pMessageEvents : nullptr;
    if (!store) return;
    RValue messages = NewEmptyArray();
    for (int32_t i = 0; i < store->Count(); ++i) {
        const Keyframe* k = store->At(i);
        const CMessageEventKey* key = CKeyFrameStore<const CMessageEventKey*>::KeyOf(k);
        // A keyframe without its key has no texts to list and is skipped, unlike in
        // SequenceFrameInfo, where it still yields an entry.
        if (!key) continue;
        // Entries are per message, not per keyframe: two messages on a keyframe at 12 give two
        // structs, both with frame 12.
        for (const std::string& text : key->m_events) {
            RValue entry = NewStruct();
            if (ZVObjectBase* e = entry.pObj) {
                e->Add("frame", double(k->m_key), 0);
                e->Add("message", text.c_str(), 0);
            }
            AppendTaken(messages, entry);
        }
    }
    TakeArrayOrZero(out, messages);
}

}  // namespace

// addVectorMembers keeps its null default, so these hooks supply no extra members for SWF or
// vector sprites.
void SpriteInfoHooks_Install() {
    SpriteInfoHooks hooks;
    hooks.skeletonPremultiplied = SkeletonPremultiplied;
    hooks.addSkeletonMembers = AddSkeletonMembers;
    hooks.sequenceMessages = SequenceMessages;
    hooks.sequenceFrameInfo = SequenceFrameInfo;
    SpriteInfo_SetHooks(hooks);
}

// The skeleton built-ins. Each sets its default result first and changes it
// only on the paths that reach the skeleton; most forward to the self
// instance's skeleton state, the rest to a sprite's skeletal data.
#include "runtime/builtins/sprites/SkeletonFunctions.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/ArgumentConverters.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/RValue.h"
#include "runtime/core/values/RefKind.h"
#include "runtime/core/values/ResultSetters.h"
#include "runtime/core/values/String.h"
#include "runtime/data/containers/DsList.h"
#include "runtime/data/containers/DsTables.h"
#include "runtime/sprites/SkeletonSprite.h"
#include "runtime/sprites/Sprite.h"
#include "runtime/sprites/SpriteTable.h"
#include "runtime/world/Instance.h"
#include "runtime/world/SkeletonInstance.h"
#include "runtime/world/SpriteCollision.h"

namespace {

using resultset::SetBool;
using resultset::SetNumber;
using resultset::SetText;
using resultset::SetUndefined;

// A new array of the values (numbers, or texts where `texts` names them).
RefDynamicArrayOfRValue* NewArray(RValue& result, int count) {
    // Whatever the result held is freed first, so a second call on the same result swaps one array
    // for another. The pointer from the first call is dead after that, which is why callers that
    // build a default array and then a real one assign the return value to their own pointer
    // again.
    FREE_RValue(&result);
    RefDynamicArrayOfRValue* a = ARRAY_RefAlloc();
    a->m_owner = nullptr;
    result.kind = KIND_ARRAY;
    result.flags = 0;
    result.pRefArray = a;
    // The grow call is passed the last index needed, not the count: 4 elements ask for index 3. A
    // count of 0 skips it and leaves the array as it was allocated.
    if (count > 0) ARRAY_Grow(a, count - 1);
    return a;
}

// Overwrites the slot without freeing its old contents, so it is for newly grown slots or slots
// that already hold a number. The index must be below the count given to NewArray.
void PutNumber(RefDynamicArrayOfRValue* a, int i, double d) {
    RValue& e = a->m_items[i];
    e.kind = KIND_NUMBER;
    e.flags = 0;
    e.val = d;
}

// Null covers both a missing self and an object of another kind, so callers need only one test
// before they use instance fields.
CInstance* AsInstance(CInstance* self) { return self && self->m_kind == OBJECT_KIND_INSTANCE ? self : nullptr; }

// The self's skeleton state (self must be an instance), or null.
CSkeletonState* State(CInstance* self) {
    // The check runs before the kind is tested. The test below still stands on its own: a self
    // that is no instance yields null here, and the built-ins then keep their default result.
    ZVEnsureSelfInstance(self);
    CInstance* inst = AsInstance(self);
    return inst ? static_cast<CSkeletonState*>(inst->SkeletonAnimation()) : nullptr;
}

// The sprite of argument i (the converter raises for a bad reference).
CSprite* SpriteArg(RValue* args, int i, int32_t* index = nullptr) {
    // The number of sprites is passed as the limit for the reference. The id is handed out even
    // when the sprite lookup gives null, so a caller that asks for it must still test the returned
    // pointer.
    const int32_t id = ZVGetRef(args, i, reftag::kSprite, Sprite_Number(), nullptr, false, false);
    if (index) *index = id;
    return Sprite_Data(id);
}

// The skeleton pointer is read only from a sprite of the skeleton kind. It can itself be null, so
// one null test in the caller covers no sprite, the wrong kind and no skeleton.
CSkeletonSprite* Skeletal(CSprite* s) { return s && s->m_type == SPRITE_KIND_SKELETON ? s->m_pSkeleton : nullptr; }

// Null is still returned after the error has been reported, and callers test for it before they
// touch the list.
CDS_List* ListArg(RValue* args, int i) {
    CDS_List* list = GetDsList(ZVGetInt32(args, i));
    if (!list) ZVError("Data structure with index does not exist.");
    return list;
}

// A name argument that may be given as undefined (the defaults).
const char* OptionalName(RValue* args, int i) {
    // Null means that no name was given, which is not the same as an empty string: that is passed
    // on as a name. Callers copy the text into a string at once and afterwards use this pointer
    // only to tell whether a name was there.
    const uint32_t k = KIND_OF(&args[i]);
    return k == KIND_UNDEFINED || k == KIND_NULL ? nullptr : ZVGetString(args, i);
}

// The instance's frame, its carried fraction and the frame of track 0 are reset together, because
// the instance and the skeleton state each hold a frame number and would disagree if only one were
// changed.
void ResetImageIndex(CInstance* self, CSkeletonState* s) {
    CInstance* inst = AsInstance(self);
    if (inst) {
        inst->i_imageindex = 0;
        inst->i_framecarry = 0;
    }
    s->SetImageIndex(0, 0);
}

// Shared body of the four create and replace built-ins. The arguments are name, sprite, subimage,
// x, y, x scale, y scale and angle, followed by colour and alpha in the colour forms. The result
// stays -1 on every path that makes no attachment.
void CreateAttachmentForm(RValue& result, CInstance* self, int argc, RValue* args, bool colour, bool replace) {
    SetNumber(result, -1);
    CSkeletonState* s = State(self);
    if (!s) return;
    CSprite* sprite = SpriteArg(args, 1);
    const int subimage = ZVGetInt32(args, 2);
    if (!sprite || subimage < 0) return;
    // A sprite of another kind is only reported on the console. No error is raised, so the script
    // carries on with -1 as the result.
    if (sprite->m_type != SPRITE_KIND_BITMAP) {
        rel_csol.Output("ERROR: Sprite '%s' is not valid for use as an attachment (must be a bitmap)\n",
                        sprite->m_pName ? sprite->m_pName : "");
        return;
    }
    const std::string name = ZVGetString(args, 0);
    const float x = ZVGetFloat(args, 3), y = ZVGetFloat(args, 4), xs = ZVGetFloat(args, 5), ys = ZVGetFloat(args, 6),
                angle = ZVGetFloat(args, 7);
    // These defaults serve the plain forms and also a colour form called with fewer than ten
    // arguments. Colour and alpha are read only as a pair: with nine arguments the colour given is
    // ignored too.
    uint32_t c = 0xFFFFFFFFu;
    float alpha = 1;
    if (colour && argc >= 10) {
        c = ZVGetUint32(args, 8);
        alpha = ZVGetFloat(args, 9);
    }
    // 1 only when an attachment was made: a sprite without a usable frame on
    // a texture page is reported on the console and makes none.
    if (s->CreateAttachment(name.c_str(), sprite, subimage, x, y, xs, ys, angle, c, alpha, replace))
        SetNumber(result, 1);
}

using BoneOp = bool (*)(CSkeletonState*, CInstance*, const char*, int);

// Gives the four bone built-ins one set of results: -1 when there is no skeleton state, 0 when the
// operation returns false, 1 when it returns true. The map is passed on as a plain id and is not
// looked up here.
void BoneForm(RValue& result, CInstance* self, RValue* args, BoneOp op) {
    SetNumber(result, -1);
    CSkeletonState* s = State(self);
    if (!s) return;
    const std::string bone = ZVGetString(args, 0);
    const int map = ZVGetInt32(args, 1);
    SetNumber(result, op(s, AsInstance(self), bone.c_str(), map) ? 1 : 0);
}

// The common part of the sprite list built-ins.
CSkeletonSprite* ListSprite(RValue* args, const char* error) {
    // One null test covers a missing sprite and one that is not a skeleton. The message goes
    // through "%s" so that a percent sign in it could not be taken for a format. Null is returned
    // after the error, and callers check for it before reading their list argument.
    CSkeletonSprite* k = Skeletal(SpriteArg(args, 0));
    if (!k) ZVError("%s", error);
    return k;
}

}  // namespace

// ---- tracks and frames ---------------------------------------------------------

void F_SkeletonSetAnimation(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    SetNumber(result, 0);
    CSkeletonState* s = State(self);
    if (!s) return;
    const std::string name = ZVGetString(args, 0);
    // Looping is the default: a script must pass false to have the animation play once.
    const bool loop = argc >= 2 ? ZVGetBool(args, 1) : true;
    // Only a false return sends the frame back to 0; after a true return the frame is left alone.
    // The result is 1 either way, so 1 says that a skeleton state was reached, not that the
    // selection returned true.
    if (!s->SelectAnimation(name.c_str(), loop, AsInstance(self))) ResetImageIndex(self, s);
    SetNumber(result, 1);
}

void F_SkeletonSetAnimationExt(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    SetNumber(result, -1);
    CSkeletonState* s = State(self);
    if (!s) return;
    const std::string name = ZVGetString(args, 0);
    const int track = ZVGetInt32(args, 1);
    const bool loop = argc >= 3 ? ZVGetBool(args, 2) : true;
    // The selection stands first in the condition, so it runs for every track. Only track 0 may
    // reset the frame, because ResetImageIndex writes the instance's own frame and track 0; doing
    // that after a change on track 2 would rewind an animation that was not touched.
    if (!s->SelectAnimationExt(name.c_str(), track, loop, AsInstance(self)) && track == 0) ResetImageIndex(self, s);
    SetNumber(result, 1);
}

void F_SkeletonGetAnimation(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    SetText(result, "");
    CSkeletonState* s = State(self);
    if (!s) return;
    // The track is read only when exactly one argument is passed; otherwise track 0 is used.
    const int track = argc == 1 ? ZVGetInt32(args, 0) : 0;
    SetText(result, s->GetAnimation(track));
}

void F_SkeletonAnimationMix(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    SetNumber(result, -1);
    CSkeletonState* s = State(self);
    if (!s) return;
    // Both names are held in strings of their own, so neither depends on a converter's text while
    // the other name and the mix value are being read.
    const std::string from = ZVGetString(args, 0), to = ZVGetString(args, 1);
    s->SetAnimationMix(from.c_str(), to.c_str(), ZVGetFloat(args, 2));
    SetNumber(result, 1);
}

void F_SkeletonClearAnimation(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    SetNumber(result, 0);
    CSkeletonState* s = State(self);
    if (!s) return;
    const int track = ZVGetInt32(args, 0);
    // With one argument the track is cleared without a fade, and the seconds stay 0 unless a third
    // argument is given. The result is 0 whether or not there was anything to clear.
    const bool fade = argc >= 2 ? ZVGetBool(args, 1) : false;
    const float seconds = argc >= 3 ? ZVGetFloat(args, 2) : 0.0f;
    s->ClearAnimation(track, fade, seconds);
}

void F_SkeletonGetDuration(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    SetNumber(result, 0);
    CSkeletonState* s = State(self);
    if (!s) return;
    const std::string name = ZVGetString(args, 0);
    SetNumber(result, s->GetDuration(name.c_str()));
}

void F_SkeletonGetFrames(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    SetNumber(result, 0);
    CSkeletonState* s = State(self);
    if (!s) return;
    const std::string name = ZVGetString(args, 0);
    SetNumber(result, s->GetFrames(name.c_str()));
}

void F_SkeletonAnimationGetFrame(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    SetNumber(result, -1);
    CSkeletonState* s = State(self);
    if (!s) return;
    const int track = ZVGetInt32(args, 0);
    // The state is handed the calling instance before it is asked about a track. The finished and
    // position queries keep the same order, so a new query of this kind should do so too.
    s->SetAnimationTransformInstance(AsInstance(self));
    SetNumber(result, s->ImageIndex(track));
}

void F_SkeletonAnimationSetFrame(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    SetNumber(result, 0);
    CSkeletonState* s = State(self);
    if (!s) return;
    const int track = ZVGetInt32(args, 0);
    s->SetImageIndex(track, ZVGetFloat(args, 1));
}

void F_SkeletonAnimationIsLooping(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    SetBool(result, false);
    CSkeletonState* s = State(self);
    if (!s) return;
    SetBool(result, s->Looping(ZVGetInt32(args, 0)));
}

void F_SkeletonAnimationIsFinished(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    SetBool(result, false);
    CSkeletonState* s = State(self);
    if (!s) return;
    const int track = ZVGetInt32(args, 0);
    s->SetAnimationTransformInstance(AsInstance(self));
    SetBool(result, s->Finished(track));
}

void F_SkeletonAnimationGetPosition(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    SetNumber(result, -1);
    CSkeletonState* s = State(self);
    if (!s) return;
    const int track = ZVGetInt32(args, 0);
    s->SetAnimationTransformInstance(AsInstance(self));
    // No sprite is passed, only the track, so the count comes from the state itself.
    // F_SkeletonAnimationSetPosition counts the same way, which keeps the two built-ins on the
    // same scale.
    const int frames = int(s->FrameCount(static_cast<const CSprite*>(nullptr), track));
    const int at = int(s->ImageIndex(track));
    // Both values were cut to whole numbers, so the position moves in steps of one frame: frame
    // 5.7 of 20 gives 5 / 20 = 0.25. The clamp keeps a frame outside the range within 0 to 1, and
    // a count of 0 leaves -1 instead of dividing by zero.
    if (frames != 0) SetNumber(result, std::clamp(double(at) / double(frames), 0.0, 1.0));
}

void F_SkeletonAnimationSetPosition(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    SetNumber(result, 0);
    CSkeletonState* s = State(self);
    if (!s) return;
    const int track = ZVGetInt32(args, 0);
    const double position = ZVGetReal(args, 1);
    const int frames = int(s->FrameCount(static_cast<const CSprite*>(nullptr), track));
    if (frames == 0) return;
    // Only the fraction counts, so positions wrap. With 20 frames, 1.25 becomes 0.25 and selects
    // frame 5, while -0.25 becomes 0.75 and selects frame 15. A position of exactly 1 wraps to
    // frame 0, not to the last frame.
    double q = position - std::trunc(position);
    if (q < 0) q += 1;
    const double scaled = std::trunc(double(frames) * q);
    // The upper case is still needed after the wrap: a tiny negative position plus 1 can round to
    // exactly 1, which scales to the full count and must become the last frame. A position that is
    // not a number fails both comparisons and gives frame 0.
    int n = scaled > 0 && scaled < double(frames) ? int(scaled) : scaled >= double(frames) ? frames - 1 : 0;
    if (n >= frames) n = frames - 1;
    s->SetImageIndex(track, float(n));
}

void F_SkeletonAnimationGetEventFrames(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    // The default is an array with the single element -1, so a script can index the result on
    // every path. It stands when there is no skeleton state and when no frames are found for the
    // event.
    RefDynamicArrayOfRValue* a = NewArray(result, 1);
    PutNumber(a, 0, -1);
    CSkeletonState* s = State(self);
    if (!s) return;
    const std::string animation = ZVGetString(args, 0), event = ZVGetString(args, 1);
    const std::vector<float> frames = s->GetAnimationEventFrames(animation.c_str(), event.c_str());
    if (frames.empty()) return;
    // This frees the default array, so the pointer has to be taken again before the frames are
    // written.
    a = NewArray(result, int(frames.size()));
    for (size_t i = 0; i < frames.size(); ++i) PutNumber(a, int(i), frames[i]);
}

// ---- skins ------------------------------------------------------------------------

void F_SkeletonSetSkin(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    SetNumber(result, -1);
    CSkeletonState* s = State(self);
    if (!s) return;
    // The kind is tested before the object pointer is read, and the object's own kind before the
    // cast, since a struct value can hold other objects than skins. A value that fails these tests
    // is read as a skin name.
    if (KIND_OF(&args[0]) == KIND_STRUCT && args[0].pObj && args[0].pObj->m_kind == OBJECT_KIND_SKELETONSKIN) {
        s->SelectSkin(static_cast<CSkeletonSkin*>(args[0].pObj));
        return;
    }
    const std::string name = ZVGetString(args, 0);
    s->SelectSkin(name.c_str());
    SetNumber(result, 1);
}

void F_SkeletonGetSkin(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    SetText(result, "");
    CSkeletonState* s = State(self);
    if (s) SetText(result, s->GetSkin());
}

void F_SkeletonCreateSkinFromSkins(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    SetUndefined(result);
    CSkeletonState* s = State(self);
    const std::string name = ZVGetString(args, 0);
    // The arguments are checked before the state is tested, so a wrong type is reported even when
    // self has no skeleton.
    if (KIND_OF(&args[1]) != KIND_ARRAY || !args[1].pRefArray) {
        ZVError("skeleton_skin_create argument 2 incorrect type (%s) expecting an Array", KindName(&args[1]));
        return;
    }
    const RefDynamicArrayOfRValue* a = args[1].pRefArray;
    // The names are copied out of the script's array, so the list used below does not depend on
    // that array's elements.
    std::vector<std::string> names;
    for (int i = 0; i < a->m_length; ++i) {
        const RValue* e = &a->m_items[i];
        if (KIND_OF(e) != KIND_STRING) {
            ZVError("skeleton_skin_create argument 2 [array element %d] incorrect type (%s) expecting a String", i,
                    KindName(e));
            return;
        }
        names.emplace_back(RValueStringText(e));
    }
    if (!s) return;
    // The pointers are gathered only after the last name has been added. Adding a name can move
    // the strings to new storage, and pointers taken during the loop could then be left dangling.
    std::vector<const char*> pointers;
    for (const std::string& n : names) pointers.push_back(n.c_str());
    CSkeletonSkin* skin = s->CreateSkinFromSkins(name.c_str(), pointers.data(), int(pointers.size()));
    FREE_RValue(&result);
    result.pObj = skin;
    result.flags = 0;
    result.kind = KIND_STRUCT;
}

// ---- attachments ------------------------------------------------------------------

void F_SkeletonSetAttachment(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    SetNumber(result, -1);
    CSkeletonState* s = State(self);
    if (!s) return;
    const std::string slot = ZVGetString(args, 0);
    // The second argument has three forms: a string names an attachment, the number -1 stands for
    // none, and anything else, other numbers included, is taken as a sprite reference.
    const uint32_t kind = KIND_OF(&args[1]);
    std::string name;
    bool none = false;
    if (kind == KIND_STRING) {
        name = RValueStringText(&args[1]);
    } else if ((kind == KIND_NUMBER || kind == KIND_INT32 || kind == KIND_INT64) && ZVGetInt64(args, 1) == -1) {
        none = true;
    } else {
        CSprite* sprite = SpriteArg(args, 1);
        if (!sprite) return;
        name = sprite->m_pName ? sprite->m_pName : "";
        // A sprite acts as an attachment under its own name. One is created only when the slot's
        // search finds nothing, so repeated calls with the same sprite reuse the first. It is made
        // from subimage 0 with the sprite's origin as x and y, scale 1 and angle 0.
        if (!s->FindAttachment(slot.c_str(), name.c_str(), false))
            s->CreateAttachment(name.c_str(), sprite, 0, float(sprite->m_xOrigin), float(sprite->m_yOrigin), 1, 1, 0,
                                0xFFFFFFFFu, 1, false);
    }
    // For -1 a null name is passed, not an empty one, so the state can tell the two apart.
    s->SetAttachment(slot.c_str(), none ? nullptr : name.c_str(), false);
    SetNumber(result, 1);
}

void F_SkeletonGetAttachment(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    SetText(result, "");
    CSkeletonState* s = State(self);
    if (!s) return;
    const std::string slot = ZVGetString(args, 0);
    SetText(result, s->GetAttachment(slot.c_str()));
}

// The four wrappers differ only in the last two flags: the first lets colour and alpha be read,
// the second asks for an existing attachment to be replaced.
void F_SkeletonCreateAttachment(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    CreateAttachmentForm(result, self, argc, args, false, false);
}
void F_SkeletonCreateAttachmentCol(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    CreateAttachmentForm(result, self, argc, args, true, false);
}
void F_SkeletonReplaceAttachment(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    CreateAttachmentForm(result, self, argc, args, false, true);
}
void F_SkeletonReplaceAttachmentCol(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    CreateAttachmentForm(result, self, argc, args, true, true);
}

void F_SkeletonDestroyAttachment(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    SetUndefined(result);
    CSkeletonState* s = State(self);
    if (!s) return;
    const std::string name = ZVGetString(args, 0);
    // An unknown name is not an error: it is noted on the debug console and the result stays
    // undefined, just as it does after a successful removal.
    if (!s->DestroyAttachment(name.c_str()))
        dbg_csol.Output("skeleton_attachment_destroy: Attempted to destroy non-existant attachment '%s'\n",
                        name.c_str());
}

void F_SkeletonAttachmentExists(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    SetUndefined(result);
    CSkeletonState* s = State(self);
    if (!s) return;
    const std::string name = ZVGetString(args, 0);
    // No slot is named, unlike in F_SkeletonSetAttachment, and only whether something was found is
    // kept. Without a skeleton state the result is undefined rather than false, so a script can
    // tell the two cases apart.
    SetBool(result, s->FindAttachment(nullptr, name.c_str(), true) != nullptr);
}

// ---- bones, slots, collision drawing --------------------------------------------

void F_SkeletonGetBoneData(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    // The operations are lambdas without captures, which is what lets them convert to the plain
    // function pointer BoneForm takes. The data forms ignore the instance they are handed.
    BoneForm(result, self, args,
             [](CSkeletonState* s, CInstance*, const char* b, int m) { return s->GetBoneData(b, m); });
}
void F_SkeletonSetBoneData(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    BoneForm(result, self, args,
             [](CSkeletonState* s, CInstance*, const char* b, int m) { return s->SetBoneData(b, m); });
}
void F_SkeletonGetBoneState(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    // Unlike the data forms, the state forms pass the instance on, ahead of the bone name.
    BoneForm(result, self, args,
             [](CSkeletonState* s, CInstance* i, const char* b, int m) { return s->GetBoneState(i, b, m); });
}
void F_SkeletonSetBoneState(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    BoneForm(result, self, args,
             [](CSkeletonState* s, CInstance* i, const char* b, int m) { return s->SetBoneState(i, b, m); });
}

void F_SkeletonSlotColourSet(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    SetNumber(result, -1);
    CSkeletonState* s = State(self);
    if (!s) return;
    const std::string slot = ZVGetString(args, 0);
    // Colour and alpha are set by separate calls on the same slot name. The 1 that follows says
    // both calls were made, not that the slot exists.
    s->SetSlotColour(slot.c_str(), ZVGetUint32(args, 1));
    s->SetSlotAlpha(slot.c_str(), ZVGetFloat(args, 2));
    SetNumber(result, 1);
}

void F_SkeletonSlotColourGet(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    SetNumber(result, -1);
    CSkeletonState* s = State(self);
    if (!s) return;
    const std::string slot = ZVGetString(args, 0);
    SetNumber(result, s->GetSlotColour(slot.c_str()));
}

void F_SkeletonSlotAlphaGet(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    SetNumber(result, -1);
    CSkeletonState* s = State(self);
    if (!s) return;
    const std::string slot = ZVGetString(args, 0);
    SetNumber(result, s->GetSlotAlpha(slot.c_str()));
}

void F_SkeletonSlotDataInstance(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    SetNumber(result, -1);
    CSkeletonState* s = State(self);
    // The list is looked up before the state is tested, so a bad list id is reported even when
    // self has no skeleton. Both are needed before anything is filled in.
    CDS_List* list = ListArg(args, 0);
    if (!s || !list) return;
    s->GetSlotData(list);
    SetNumber(result, 1);
}

void F_SkeletonSetDrawCollision(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    SetNumber(result, -1);
    CSkeletonState* s = State(self);
    if (!s) return;
    // The flag is kept on the skeleton state, so it applies to this instance and not to others
    // that share the sprite.
    s->m_drawCollision = ZVGetBool(args, 0);
    SetNumber(result, 1);
}

// ---- bounds and slot search ---------------------------------------------------------

void F_SkeletonGetMinmax(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    // Four zeros are in place before anything can fail, so a script always gets an array of left,
    // top, right and bottom that it can index.
    RefDynamicArrayOfRValue* a = NewArray(result, 4);
    for (int i = 0; i < 4; ++i) PutNumber(a, i, 0);
    CSkeletonState* s = State(self);
    CInstance* inst = AsInstance(self);
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    if (!s || !inst || !s->GetBoundingBox(minX, minY, maxX, maxY)) return;
    // The box comes back relative to the instance, so its position is added to both corners. A box
    // from -16 to 16 on an instance at x 100 gives 84 and 116.
    PutNumber(a, 0, minX + inst->i_x);
    PutNumber(a, 1, minY + inst->i_y);
    PutNumber(a, 2, maxX + inst->i_x);
    PutNumber(a, 3, maxY + inst->i_y);
}

void F_SkeletonGetNumBounds(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    SetNumber(result, 0);
    CSkeletonState* s = State(self);
    if (s) SetNumber(result, s->GetNumBoundingBoxAttachments());
}

void F_SkeletonGetBounds(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    // The default is a count of 0 and an empty name, the same first two elements as a real result,
    // so a script can read the count without checking the length.
    RefDynamicArrayOfRValue* a = NewArray(result, 2);
    PutNumber(a, 0, 0);
    ZVCreateString(&a->m_items[1], "");
    CSkeletonState* s = State(self);
    CInstance* inst = AsInstance(self);
    if (!s || !inst) return;
    const char* name = nullptr;
    int count = 0;
    std::vector<float> points;
    if (!s->GetBoundingBoxAttachment(ZVGetInt32(args, 0), &name, &count, &points)) return;
    // The layout is the count, the name, then an x and a y for each point: 4 points need 10
    // elements, and the last point sits at 8 and 9. The default array is freed here, so the
    // pointer is taken again.
    a = NewArray(result, 2 * count + 2);
    PutNumber(a, 0, count);
    ZVCreateString(&a->m_items[1], name ? name : "");
    for (int i = 0; i < count; ++i) {
        // The points arrive as a flat run of x, y pairs relative to the instance, so point i is
        // read at 2i and 2i + 1 and shifted by the instance's position.
        PutNumber(a, 2 + 2 * i, points[size_t(2 * i)] + inst->i_x);
        PutNumber(a, 3 + 2 * i, points[size_t(2 * i + 1)] + inst->i_y);
    }
}

void F_SkeletonFindSlot(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    // Callers read the list it fills; the result itself carries nothing.
    SetUndefined(result);
    CSkeletonState* s = State(self);
    if (!s) return;
    const float x = ZVGetFloat(args, 0), y = ZVGetFloat(args, 1);
    CDS_List* list = ListArg(args, 2);
    CInstance* inst = AsInstance(self);
    // The search runs on the sprite the instance currently has, so one that is not a skeleton
    // leaves the list untouched.
    CSkeletonSprite* k = inst ? Skeletal(Sprite_Data(inst->i_spriteindex)) : nullptr;
    if (!list || !k) return;
    // The point is made relative to the instance before the search: x 130 with the instance at 100
    // becomes 30. Scale and angle are passed along rather than undone here, so taking them out of
    // the point as well would apply them twice.
    k->GetSlotsAtSpritePos(inst, nullptr, nullptr, inst->GetImageIndex(), inst->i_imagescalex, inst->i_imagescaley,
                           inst->i_imageangle, x - inst->i_x, y - inst->i_y, list);
}

// ---- drawing and blend switches ---------------------------------------------------

void F_SkeletonDraw(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    SetNumber(result, -1);
    int32_t index = -1;
    CSprite* sprite = SpriteArg(args, 0, &index);
    CSkeletonSprite* k = Skeletal(sprite);
    // A sprite that is not a skeleton, or has no data, ends the call quietly before the remaining
    // arguments are converted.
    if (!k || !k->HasData()) return;
    const char* animation = OptionalName(args, 1);
    const std::string anim = animation ? animation : "";
    const char* skin = OptionalName(args, 2);
    const std::string skinName = skin ? skin : "";
    const float frame = ZVGetFloat(args, 3), x = ZVGetFloat(args, 4), y = ZVGetFloat(args, 5), xs = ZVGetFloat(args, 6),
                ys = ZVGetFloat(args, 7), angle = ZVGetFloat(args, 8);
    const uint32_t colour = ZVGetUint32(args, 9);
    const float alpha = ZVGetFloat(args, 10);
    CInstance* inst = AsInstance(self);
    // The instance is passed on only when the sprite drawn is the one it has now. Drawing another
    // sprite goes ahead without it, so this instance's state is not applied to a skeleton it does
    // not belong to.
    if (inst && inst->i_spriteindex != index) inst = nullptr;
    k->Draw(animation ? anim.c_str() : nullptr, skin ? skinName.c_str() : nullptr, frame, x, y, xs, ys, angle, colour,
            alpha, inst, sprite);
}

void F_SkeletonDrawTime(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumber(result, -1);
    CSkeletonSprite* k = Skeletal(SpriteArg(args, 0));
    if (!k || !k->HasData()) return;
    const char* animation = OptionalName(args, 1);
    const std::string anim = animation ? animation : "";
    const char* skin = OptionalName(args, 2);
    const std::string skinName = skin ? skin : "";
    // Neither an instance nor the sprite is passed on, so self has no influence on this form of
    // drawing.
    k->DrawTime(animation ? anim.c_str() : nullptr, skin ? skinName.c_str() : nullptr, ZVGetFloat(args, 3),
                ZVGetFloat(args, 4), ZVGetFloat(args, 5), ZVGetFloat(args, 6), ZVGetFloat(args, 7), ZVGetFloat(args, 8),
                ZVGetUint32(args, 9), ZVGetFloat(args, 10));
}

void F_SkeletonDrawInstance(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumber(result, -1);
    const int id = ZVGetInt32(args, 0);
    // A negative id skips the search and is reported in the same way as an id that finds no
    // instance.
    CInstance* inst = id >= 0 ? CInstance::Find(id) : nullptr;
    if (!inst) {
        dbg_csol.Output("skeleton_draw_instance: could not find specified instance %d\n", id);
        return;
    }
    // The state comes from the instance that was found, not from self, so one instance can draw
    // another. A missing state is reported on the debug console and nothing is drawn.
    auto* state = static_cast<CSkeletonState*>(inst->SkeletonAnimation());
    if (!state) {
        dbg_csol.Output("skeleton_draw_instance: specified instance %d does not have skeleton data\n", id);
        return;
    }
    // The skeleton is taken from the found instance's current sprite, as this form has no sprite
    // argument. Unlike the two checks above, this one gives up without a message.
    CSkeletonSprite* k = Skeletal(Sprite_Data(inst->i_spriteindex));
    if (!k) return;
    const char* animation = OptionalName(args, 1);
    const std::string anim = animation ? animation : "";
    const char* skin = OptionalName(args, 2);
    const std::string skinName = skin ? skin : "";
    k->DrawFrame(state, animation ? anim.c_str() : nullptr, skin ? skinName.c_str() : nullptr, ZVGetFloat(args, 3),
                 ZVGetFloat(args, 4), ZVGetFloat(args, 5), ZVGetFloat(args, 6), ZVGetFloat(args, 7),
                 ZVGetFloat(args, 8), ZVGetUint32(args, 9), ZVGetFloat(args, 10));
}

void F_SkeletonDrawCollision(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumber(result, -1);
    CSprite* sprite = SpriteArg(args, 0);
    CSkeletonSprite* k = Skeletal(sprite);
    if (!k || !k->HasData()) return;
    const char* animation = OptionalName(args, 1);
    const std::string anim = animation ? animation : "";
    // There is no skin argument, so everything after the animation sits one place earlier than in
    // F_SkeletonDraw: the frame is argument 2 and the colour argument 8. No alpha is read.
    k->DrawCollision(animation ? anim.c_str() : nullptr, ZVGetFloat(args, 2), ZVGetFloat(args, 3), ZVGetFloat(args, 4),
                     ZVGetFloat(args, 5), ZVGetFloat(args, 6), ZVGetFloat(args, 7), ZVGetUint32(args, 8), sprite);
}

// The switch is a global, shared by all skeletons rather than kept on an instance's state. The
// setter leaves the result as it came in.
void F_DrawEnableSkeletonBlendmodes(RValue&, CInstance*, CInstance*, int, RValue* args) {
    g_SpinePerSlotBlendmodes = ZVGetBool(args, 0);
}
void F_DrawGetEnableSkeletonBlendmodes(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetBool(result, g_SpinePerSlotBlendmodes);
}
void F_DrawEnableSkeletonBlendOverride(RValue&, CInstance*, CInstance*, int, RValue* args) {
    // A second global, independent of the per-slot switch: setting one does not change the other.
    g_SpineOverrideDefaultBlendmode = ZVGetBool(args, 0);
}
void F_DrawGetEnableSkeletonBlendOverride(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetBool(result, g_SpineOverrideDefaultBlendmode);
}

// ---- lists of a sprite's skeleton -------------------------------------------------

void F_SkeletonAnimationList(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumber(result, -1);
    CSkeletonSprite* k = ListSprite(args, "skeleton_animation_list: Sprite is not a Skeleton");
    // The list argument is read only once the sprite has proved to be a skeleton, so a call with
    // both wrong reports the sprite first. The result is -1 even on success, here and in the skin,
    // bone and slot lists below; the filled list is the real output.
    CDS_List* list = k ? ListArg(args, 1) : nullptr;
    if (list) k->GetAnimationList(list);
}
void F_SkeletonSkinList(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumber(result, -1);
    CSkeletonSprite* k = ListSprite(args, "skeleton_skin_list: Sprite is not a Skeleton");
    CDS_List* list = k ? ListArg(args, 1) : nullptr;
    if (list) k->GetSkinList(list);
}
void F_SkeletonBoneList(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumber(result, -1);
    CSkeletonSprite* k = ListSprite(args, "skeleton_bone_list: Sprite is not a Skeleton");
    CDS_List* list = k ? ListArg(args, 1) : nullptr;
    if (list) k->GetBoneList(list);
}
void F_SkeletonSlotList(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumber(result, -1);
    CSkeletonSprite* k = ListSprite(args, "skeleton_slot_list: Sprite is not a Skeleton");
    CDS_List* list = k ? ListArg(args, 1) : nullptr;
    if (list) k->GetSlotList(list);
}
void F_SkeletonSlotData(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumber(result, -1);
    CSkeletonSprite* k = ListSprite(args, "skeleton_slot_map: Sprite is not a Skeleton");
    CDS_List* list = k ? ListArg(args, 1) : nullptr;
    if (!list) return;
    k->GetSlotData(list);
    // Unlike the four lists above, this one reports success with 1, matching
    // F_SkeletonSlotDataInstance, which reads the self instance's state instead of a sprite.
    SetNumber(result, 1);
}

// Reading and writing lists of keyframes from scripts.
#include "runtime/sequences/script/SequenceKeyframeList.h"

#include <algorithm>
#include <vector>

#include "runtime/core/objects/SharedPrototype.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/RValue.h"
#include "runtime/core/values/ResultSetters.h"
#include "runtime/core/values/ZVRValue.h"
#include "runtime/sequences/SequenceEvents.h"
#include "runtime/sequences/SequenceKeys.h"
#include "runtime/sequences/SequenceManager.h"
#include "runtime/sequences/SequenceScript.h"
#include "runtime/sequences/SequenceTracks.h"
#include "runtime/sprites/Sprite.h"

namespace {

// Gives scripts the keyframe lists of tracks, of a sequence's message and moment events, and of
// bare keyframe stores. The property accessors turn self into a store and a key type, then hand
// over to KeyframeList_Get or KeyframeList_Set, which do the work for all of them. Reading wraps
// keyframes in faces; writing takes the keyframes out of faces, checks them against the type and
// puts them in the store. Ownership moves with the store: a keyframe that leaves it lives on
// through its face or is deleted.
constexpr int64_t kNoIndex = int64_t(ARRAY_INDEX_NONE);

// Reads the 64-bit field as it stands, without conversion or a kind test. Getters look at position
// 0, setters at 1.
int64_t IndexArg(ZVRValue** args, int at) { return args && args[at] ? args[at]->v64 : kNoIndex; }

// Does not release what v held, so a caller must free it first or pass a fresh value. A null
// object gives undefined.
void SetStruct(RValue& v, ZVObjectBase* obj) {
    v.flags = 0;
    v.pObj = obj;
    v.kind = obj ? KIND_STRUCT : KIND_UNDEFINED;
}

using resultset::SetNumber;

// The keyframe a value's face holds, when it is a live keyframe of the type.
Keyframe* KeyframeOf(const RValue* v, int32_t type) {
    // The type must match too: the face of a colour keyframe assigned to a real track gives null
    // and is refused by the caller.
    if (!v || KIND_OF(v) != KIND_STRUCT || !v->pObj || v->pObj->m_kind != OBJECT_KIND_KEYFRAME) return nullptr;
    const auto* face = static_cast<const CKeyframeObject*>(v->pObj);
    return face->m_type == type ? face->m_pKeyframe : nullptr;
}

// A keyframe that left its store: its face owns it, and one without a face
// can be reached by nothing and goes.
void Dropped(Keyframe* k) {
    // A keyframe that still has a store is in use and is left alone, so this must run after the
    // store has let go of it. Null is accepted, for a put that displaced nothing.
    if (!k || k->m_pStore) return;
    if (!Sequence_HasKeyframeFace(k)) delete k;
}

}  // namespace

void KeyframeList_Get(CKeyFrameStoreBase* store, int32_t type, ZVRValue& result, ZVRValue** args) {
    if (!store) return;
    const int32_t count = store->Count();
    const int64_t index = IndexArg(args, 0);
    if (index != kNoIndex) {
        // Also catches an empty store, where the count is 0 and no index is valid.
        if (index < 0 || index >= count) {
            ZVError("trying to access index %d from an array with %d elements", int(index), int(count));
            return;
        }
        // Needed because SetStruct here overwrites without freeing.
        FREE_RValue(&result);
        SetStruct(result, Sequence_KeyframeFace(store->At(int32_t(index)), type));
        return;
    }
    resultset::SetNewArray(result, 0);
    // From the back, so the array grows once.
    for (int32_t i = count - 1; i >= 0; --i) {
        RValue v{};
        SetStruct(v, Sequence_KeyframeFace(store->At(i), type));
        SET_RValue(&result, &v, nullptr, i);
    }
}

// Of the messages, badIndex is used as a format and must hold one %d; the other two are printed as
// plain text.
void KeyframeList_Set(CKeyFrameStoreBase* store, int32_t type, ZVRValue** args, const KeyframeListMessages& messages) {
    if (!store || !args || !args[0]) return;
    const RValue* value = args[0];
    const int64_t index = IndexArg(args, 1);
    if (index != kNoIndex) {
        Keyframe* k = KeyframeOf(value, type);
        if (!k) {
            ZVError("%s", messages.notAKeyframe);
            return;
        }
        const int32_t at = int32_t(index);
        // An index equal to the count is allowed and appends. With three keyframes, 0 to 2
        // overwrite, 3 adds a fourth and 4 is refused, so the list never gets a gap.
        if (at < 0 || at > store->Count()) {
            ZVError(messages.badIndex, at);
            return;
        }
        // PutAt hands back the keyframe it displaced, which may now have no owner.
        Dropped(store->PutAt(at, k));
        return;
    }
    if (KIND_OF(value) != KIND_ARRAY || !value->pRefArray) return;  // anything else changes nothing
    const RefDynamicArrayOfRValue* a = value->pRefArray;
    if (a->m_length > 0 && !a->m_items) {
        ZVError("%s", messages.badEntry);
        return;
    }
    // The entries are collected and checked before the store is touched, so one bad entry leaves
    // the old list whole. An empty array passes the checks and replaces the list with nothing.
    std::vector<Keyframe*> wanted;
    for (int32_t i = 0; i < a->m_length; ++i) {
        Keyframe* k = KeyframeOf(&a->m_items[i], type);
        if (!k) {
            ZVError("%s", messages.badEntry);
            return;
        }
        wanted.push_back(k);
    }
    std::vector<Keyframe*> refused;
    for (Keyframe* k : store->ReplaceAll(wanted, &refused)) Dropped(k);
}

namespace {

// In each of these sets the middle text takes the index; the first serves a single assignment and
// the last a whole array.
const KeyframeListMessages kTrackMessages{
    "Parameter passed to keyframes property is not a keyframe",
    "Array index %d passed to keyframes property is invalid\nYou can only overwrite an existing entry or add a new "
    "one just following the existing entries",
    "Invalid value found in keyframe array passed to keyframes property"};
const KeyframeListMessages kMessageEventMessages{
    "Parameter passed to messageEventKeyframes property is not a keyframe",
    "Array index %d passed to messageEventKeyframes property is invalid\nYou can only overwrite an existing entry or "
    "add a new one just following the existing entries",
    "Invalid value found in keyframe array passed to messageEventKeyframes property"};
const KeyframeListMessages kMomentMessages{
    "Parameter passed to momentKeyframes property is not a keyframe",
    "Array index %d passed to momentKeyframes property is invalid\nYou can only overwrite an existing entry or add a "
    "new one just following the existing entries",
    "Invalid value found in keyframe array passed to momentKeyframes property"};

// May be null for a track face too, when its m_pTrack is, so callers test the result.
CSequenceBaseTrack* FaceTrack(CInstance* self) {
    auto* obj = reinterpret_cast<ZVObjectBase*>(self);
    if (!obj || obj->m_kind != OBJECT_KIND_SEQUENCETRACK) return nullptr;
    return static_cast<CSequenceTrackObject*>(obj)->m_pTrack;
}

// The face holds an id that is looked up on each call; once the manager no longer knows it, the
// accessors do nothing.
CSequence* FaceSequence(CInstance* self) {
    auto* obj = reinterpret_cast<ZVObjectBase*>(self);
    if (!obj || obj->m_kind != OBJECT_KIND_SEQUENCE) return nullptr;
    return g_SequenceManager.GetSequenceFromID(static_cast<CSequenceObject*>(obj)->m_sequenceID);
}

// The store of the link chain's end, made there when its type has keyframes
// (tracks make their stores when first needed); null for a type without.
CKeyFrameStoreBase* PlayedStore(const CSequenceBaseTrack* track) {
    // The store is taken from the end of the chain, so tracks linked to the same end read and edit
    // the same keyframes.
    CSequenceBaseTrack* end = track->GetLinkedEnd();
    if (!end) return nullptr;
    // Even a read can create the store. A track that never had keyframes thus gives an empty
    // array, and -1 is kept for types that have none.
    if (!end->m_pKeyframes && SequenceKeyframeClassName(end->m_type, false)) return end->Keys();
    return end->m_pKeyframes;
}

}  // namespace

// The keyframes played are those of the link chain's end, whose type is the track's.
ZVRValue& SequenceTrack_prop_GetKeyframes(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    const CSequenceBaseTrack* track = FaceTrack(self);
    if (!track) return result;
    if (CKeyFrameStoreBase* store = PlayedStore(track))
        KeyframeList_Get(store, track->m_type, result, args);
    else
        SetNumber(result, -1);
    return result;
}

// Where the getter answers -1 for a missing store, the setter raises an error.
ZVRValue& SequenceTrack_prop_SetKeyframes(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    const CSequenceBaseTrack* track = FaceTrack(self);
    if (!track) return result;
    CKeyFrameStoreBase* store = PlayedStore(track);
    if (!store) {
        ZVError("Track data is corrupted");
        return result;
    }
    KeyframeList_Set(store, track->m_type, args, kTrackMessages);
    return result;
}

// The type passed along makes the matching setter refuse moment keyframes, though both lists
// belong to the same sequence.
ZVRValue& Sequence_prop_GetMessageEventKeyframes(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    if (CSequence* s = FaceSequence(self))
        KeyframeList_Get(Sequence_MessageEvents(s), SEQ_KEYS_MESSAGE_EVENT, result, args);
    return result;
}

ZVRValue& Sequence_prop_SetMessageEventKeyframes(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    if (CSequence* s = FaceSequence(self))
        KeyframeList_Set(Sequence_MessageEvents(s), SEQ_KEYS_MESSAGE_EVENT, args, kMessageEventMessages);
    return result;
}

ZVRValue& Sequence_prop_GetMomentKeyframes(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    if (CSequence* s = FaceSequence(self))
        KeyframeList_Get(Sequence_MomentEvents(s), SEQ_KEYS_MOMENT_EVENT, result, args);
    return result;
}

ZVRValue& Sequence_prop_SetMomentKeyframes(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    if (CSequence* s = FaceSequence(self))
        KeyframeList_Set(Sequence_MomentEvents(s), SEQ_KEYS_MOMENT_EVENT, args, kMomentMessages);
    return result;
}

namespace {

// Null until the first store face is set up, then shared by later ones.
ZVObjectBase* g_pSequenceKeyframeStorePrototype = nullptr;

// The store a face stands for, with the kind of its keys.
CKeyframeStoreObject* StoreFaceOf(CInstance* self) {
    auto* obj = reinterpret_cast<ZVObjectBase*>(self);
    if (!obj || obj->m_kind != OBJECT_KIND_KEYFRAMESTORE) return nullptr;
    return static_cast<CKeyframeStoreObject*>(obj);
}

// The accessors go into the table as untyped pointers, so their signature is not checked there.
template <typename Fn>
void* Routine(Fn fn) {
    return reinterpret_cast<void*>(fn);
}

const SharedPrototypeProperty kStoreProperties[] = {
    {"keyframes", Routine(&SequenceKeyframeStore_prop_GetKeyframes), Routine(&SequenceKeyframeStore_prop_SetKeyframes)},
};
constexpr int kStoreCount = int(sizeof kStoreProperties / sizeof kStoreProperties[0]);

}  // namespace

ZVRValue& SequenceKeyframeStore_prop_GetKeyframes(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    if (const CKeyframeStoreObject* face = StoreFaceOf(self))
        KeyframeList_Get(face->m_pStore, face->m_type, result, args);
    return result;
}

// A single element can be read by index but not assigned; only a whole array goes through. The
// track messages fit because the property is also called "keyframes".
ZVRValue& SequenceKeyframeStore_prop_SetKeyframes(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    const CKeyframeStoreObject* face = StoreFaceOf(self);
    if (!face || !args || !args[0]) return result;
    if (IndexArg(args, 1) != kNoIndex) {
        ZVError("Can't currently set an individual element of the keyframes property");
        return result;
    }
    KeyframeList_Set(face->m_pStore, face->m_type, args, kTrackMessages);
    return result;
}

// The address of the pointer is passed, so the constructor can fill it for the first face and find
// it again for the next.
void SequenceKeyframeStore_Setup(ZVObjectBase* face) {
    if (!face) return;
    JS_SharedPrototypeObjectConstructor(face, &g_pSequenceKeyframeStorePrototype, "SequenceKeyframeStore",
                                        "SequenceKeyframeStorePrototype", kStoreProperties, kStoreCount);
}

// count may be null when just the list is wanted.
const SharedPrototypeProperty* SequenceKeyframeStore_Properties(int* count) {
    if (count) *count = kStoreCount;
    return kStoreProperties;
}

// Clears the pointer without deleting the object; it has to run before the new runtime sets up a
// store face.
void SequenceKeyframeStore_ForgetPrototype() { g_pSequenceKeyframeStorePrototype = nullptr; }

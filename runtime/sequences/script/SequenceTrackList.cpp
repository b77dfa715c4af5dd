// Reading and writing lists of tracks from scripts.
#include "runtime/sequences/script/SequenceTrackList.h"

#include <algorithm>
#include <vector>

#include "runtime/core/gc/GarbageCollector.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/RValue.h"
#include "runtime/core/values/ResultSetters.h"
#include "runtime/core/values/ZVRValue.h"
#include "runtime/sequences/SequenceScript.h"
#include "runtime/sequences/SequenceTracks.h"
#include "runtime/sprites/Sprite.h"

namespace {

// Reads and writes the linked list of tracks under a sequence or a parent track, with the same
// code for both kinds of owner. The presence of an index decides between one entry and the whole
// list. A write first turns its values into live tracks and refuses one that would end up inside
// itself, and only then relinks anything. A track that leaves is handed to its face, or deleted
// when a whole-list write runs with garbage collection off.
constexpr int64_t kNoIndex = int64_t(ARRAY_INDEX_NONE);

int64_t IndexArg(ZVRValue** args, int at) { return args && args[at] ? args[at]->v64 : kNoIndex; }

CSequenceBaseTrack* First(const TrackListOwner& owner) {
    // The sequence wins if both members are set. With neither set the list is simply empty.
    if (owner.sequence) return owner.sequence->m_pTracks;
    return owner.track ? owner.track->m_pChildren : nullptr;
}

// The result is a snapshot. SetWhole detaches tracks while it loops over it, which would break a
// walk along m_pNext.
std::vector<CSequenceBaseTrack*> Tracks(const TrackListOwner& owner) {
    std::vector<CSequenceBaseTrack*> tracks;
    for (CSequenceBaseTrack* t = First(owner); t; t = t->m_pNext) tracks.push_back(t);
    return tracks;
}

// Frees nothing, so `v` must be fresh or already released by the caller.
void SetStruct(RValue& v, ZVObjectBase* obj) {
    v.flags = 0;
    v.pObj = obj;
    v.kind = obj ? KIND_STRUCT : KIND_UNDEFINED;
}

// The track a value's face holds, or null when the value is no live track.
CSequenceBaseTrack* TrackOf(const RValue* v) {
    if (!v || KIND_OF(v) != KIND_STRUCT || !v->pObj || v->pObj->m_kind != OBJECT_KIND_SEQUENCETRACK) return nullptr;
    return static_cast<CSequenceTrackObject*>(v->pObj)->m_pTrack;
}

// Whether putting the track under the owner would make it own itself.
bool WouldOwnItself(const TrackListOwner& owner, const CSequenceBaseTrack* track) {
    // With A holding B and B holding C, putting A under C is refused, because C lies within A and
    // the links would form a loop. A sequence is not a track, so it needs no test.
    return owner.track && owner.track->IsWithin(track);
}

CSequenceBaseTrack* Add(const TrackListOwner& owner, CSequenceBaseTrack* track, bool atBack) {
    return owner.sequence ? Sequence_AddTrack(owner.sequence, track, atBack) : owner.track->AddTrack(track, atBack);
}

// A track that left the list: its face owns it from now on.
void Dropped(CSequenceBaseTrack* track) {
    // Called for its effect and not its result: it gives the track a face if it has none yet.
    if (track) Sequence_TrackFace(track);
}

void SetOne(const TrackListOwner& owner, const RValue* value, int64_t index) {
    CSequenceBaseTrack* track = TrackOf(value);
    if (!track) {
        ZVError("Parameter passed to tracks property is not a track");
        return;
    }
    const int32_t at = int32_t(index);
    const int32_t count = int32_t(Tracks(owner).size());
    // With three tracks, 0 to 2 replace an entry and 3 appends one. -1 and 4 are refused, so the
    // list gets no gaps.
    if (at < 0 || at > count) {
        ZVError(
            "Array index %d passed to tracks property is invalid\nYou can only overwrite an existing entry or add a "
            "new "
            "one just following the existing entries",
            at);
        return;
    }
    if (WouldOwnItself(owner, track)) {
        ZVError("Sequence track has invalid parent");
        return;
    }
    // Stays null when the track is appended, which Dropped accepts.
    CSequenceBaseTrack* old = nullptr;
    if (at < count)
        old = owner.sequence ? Sequence_ReplaceTrack(owner.sequence, track, at) : owner.track->ReplaceTrack(track, at);
    else
        Add(owner, track, true);
    Dropped(old);
}

void SetWhole(const TrackListOwner& owner, const RValue* value) {
    if (KIND_OF(value) != KIND_ARRAY || !value->pRefArray) return;  // anything else changes nothing
    const RefDynamicArrayOfRValue* a = value->pRefArray;
    if (a->m_length > 0 && !a->m_items) {
        ZVError("Invalid array passed to tracks property");
        return;
    }
    // Holds the array's order. Because every insertion below is at the front, [A, B, C] becomes C,
    // B, A in a sequence and A, B, C in a track.
    std::vector<CSequenceBaseTrack*> wanted;
    for (int32_t i = 0; i < a->m_length; ++i) {
        CSequenceBaseTrack* track = TrackOf(&a->m_items[i]);
        if (!track) {
            ZVError("Entry %d in array passed to tracks property is not a track", i);
            return;
        }
        if (WouldOwnItself(owner, track)) {
            ZVError("Sequence track has invalid parent");
            return;
        }
        wanted.push_back(track);
    }
    // Empty the list; the tracks the array leaves out go.
    for (CSequenceBaseTrack* track : Tracks(owner)) {
        // Tracks that stay are detached too, since the list is rebuilt from nothing in the new
        // order.
        track->Detach();
        if (std::find(wanted.begin(), wanted.end(), track) != wanted.end()) continue;
        // With the collector off no face would ever be collected to free the track, so it is
        // destroyed here.
        if (g_fGarbageCollection)
            Dropped(track);
        else
            delete track;
    }
    // Each goes in at the front: a sequence takes them first to last, so its
    // list runs backwards; a track takes them last to first and keeps the order.
    if (owner.sequence)
        for (CSequenceBaseTrack* track : wanted) Add(owner, track, false);
    else
        for (auto it = wanted.rbegin(); it != wanted.rend(); ++it) Add(owner, *it, false);
}

}  // namespace

void TrackList_Get(const TrackListOwner& owner, ZVRValue& result, ZVRValue** args) {
    const std::vector<CSequenceBaseTrack*> tracks = Tracks(owner);
    const int64_t index = IndexArg(args, 0);
    if (index != kNoIndex) {
        // The comparison is made in 64 bits, before the index is narrowed. On an error `result`
        // keeps what it held.
        if (index < 0 || index >= int64_t(tracks.size())) {
            ZVError("trying to access index %d from an array with %d elements", int(index), int(tracks.size()));
            return;
        }
        FREE_RValue(&result);
        SetStruct(result, Sequence_TrackFace(tracks[size_t(index)]));
        return;
    }
    // An owner without tracks gives an empty array, not undefined.
    resultset::SetNewArray(result, 0);
    // From the back, so the array grows once.
    for (int i = int(tracks.size()) - 1; i >= 0; --i) {
        RValue v{};
        SetStruct(v, Sequence_TrackFace(tracks[size_t(i)]));
        SET_RValue(&result, &v, nullptr, i);
    }
}

void TrackList_Set(const TrackListOwner& owner, ZVRValue** args) {
    // Without an owner, the code below would go on to call methods through a null track.
    if (!args || !args[0] || (!owner.sequence && !owner.track)) return;
    const int64_t index = IndexArg(args, 1);
    if (index == kNoIndex)
        SetWhole(owner, args[0]);
    else
        SetOne(owner, args[0], index);
}

namespace {

// Gives null for a face whose track is gone, so both accessors then do nothing.
CSequenceBaseTrack* FaceTrack(CInstance* self) {
    auto* obj = reinterpret_cast<ZVObjectBase*>(self);
    if (!obj || obj->m_kind != OBJECT_KIND_SEQUENCETRACK) return nullptr;
    return static_cast<CSequenceTrackObject*>(obj)->m_pTrack;
}

}  // namespace

ZVRValue& SequenceTrack_prop_GetTracks(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    if (CSequenceBaseTrack* track = FaceTrack(self)) TrackList_Get({nullptr, track}, result, args);
    return result;
}

ZVRValue& SequenceTrack_prop_SetTracks(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    if (CSequenceBaseTrack* track = FaceTrack(self)) TrackList_Set({nullptr, track}, args);
    return result;
}

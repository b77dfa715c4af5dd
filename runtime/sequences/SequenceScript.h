// What scripts build sequences from: new empty tracks, keyframes and keyframe
// data as structs of their class, and the objects a sequence's instance
// tracks create.
//
// Ownership: tracks, stores, keyframes and keys belong to what holds them (a
// sequence holds its top-level tracks and event stores, a track its
// sub-tracks and store, a store its keyframes, a keyframe its keys), and go
// with it. A script sees each through one collectable face; a face owns what
// it shows only while nothing else holds it (a store never: it always has an
// owner), and one whose object went elsewhere names nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/core/objects/ObjectBase.h"

class CInstance;
class CKeyFrameStoreBase;
class CSequence;
class CSequenceBaseTrack;
struct GCContext;
struct Keyframe;
struct CTrackKey;
struct TrackEvalNode;
struct ZVRValue;

// A track's script face, at most one per track. It owns the track while the
// track is in no list (made by a script, or dropped from a list); a track in
// a list belongs to its owner, and one destroyed there leaves the face with
// a null track.
class CSequenceTrackObject : public ZVObjectBase {
public:
    explicit CSequenceTrackObject(CSequenceBaseTrack* track, const char* className);
    ~CSequenceTrackObject() override;
    // Lets go of the track (see LetGo) on the main thread, before the
    // collector's thread may delete the face.
    void PreFree() override;
    void Free(bool flag) override;
    void ThreadFree(bool flag, GCContext* context) override;
    CSequenceBaseTrack* m_pTrack;

private:
    // Leaves the face table and deletes the track when it is in no list
    // (which touches the track map and the curve table: main thread only).
    void LetGo();
};

// A keyframe struct of one kind, at most one per keyframe. It owns its
// keyframe while the keyframe is in no store; one destroyed in a store
// leaves the face with a null keyframe.
class CKeyframeObject : public ZVObjectBase {
public:
    // A face of the keyframe given, or of a new one when null.
    CKeyframeObject(int32_t type, const char* className, Keyframe* keyframe = nullptr);
    ~CKeyframeObject() override;
    // Lets go of the keyframe on the main thread, as the track face does.
    void PreFree() override;
    void Free(bool flag) override;
    void ThreadFree(bool flag, GCContext* context) override;
    int32_t m_type;
    Keyframe* m_pKeyframe;

private:
    // Leaves the face table and deletes the keyframe when it is in no store.
    void LetGo();
};

// A keyframe-data struct (one channel's key) of one kind, at most one per
// key. It owns its key while no keyframe holds it; a key destroyed in a
// keyframe leaves the face with a null key.
class CTrackKeyObject : public ZVObjectBase {
public:
    CTrackKeyObject(int32_t type, CTrackKey* key, const char* className);
    ~CTrackKeyObject() override;
    // Lets go of the key on the main thread, as the track face does.
    void PreFree() override;
    void Free(bool flag) override;
    void ThreadFree(bool flag, GCContext* context) override;
    // Keeps alive the curve a curve key embeds (one outside the curve table).
    bool Mark4GC(uint32_t* map, int32_t numBits) override;
    int32_t m_type;
    CTrackKey* m_pKey;

private:
    // Leaves the face table and deletes the key when no keyframe holds it.
    void LetGo();
};

// A keyframe store's script face (class "SequenceKeyframeStore"), at most
// one per store. It never owns its store, which always belongs to a track or
// a sequence: a store destroyed there leaves the face with a null store.
class CKeyframeStoreObject : public ZVObjectBase {
public:
    CKeyframeStoreObject(int32_t type, CKeyFrameStoreBase* store);
    ~CKeyframeStoreObject() override;
    void Free(bool flag) override;
    void ThreadFree(bool flag, GCContext* context) override;
    // The kind of the keys the store holds: its track's type, or
    // SEQ_KEYS_MESSAGE_EVENT / SEQ_KEYS_MOMENT_EVENT for a sequence's events.
    int32_t m_type;
    CKeyFrameStoreBase* m_pStore;
};

// The class a track type makes, or null when the type has no track.
const char* SequenceTrackClassName(int32_t type);
// The class a keyframe (or keyframe data) type makes, or null.
const char* SequenceKeyframeClassName(int32_t type, bool data);

// New structs of a type; null for a type that has none.
CSequenceTrackObject* Sequence_NewTrackObject(int32_t type);
CKeyframeObject* Sequence_NewKeyframeObject(int32_t type);
CTrackKeyObject* Sequence_NewKeyframeDataObject(int32_t type);

// The track's face (made when it has none); null for a null track.
CSequenceTrackObject* Sequence_TrackFace(CSequenceBaseTrack* track);
// Called by a track being destroyed: its face, if any, lets go of it.
void Sequence_ForgetTrackFace(const CSequenceBaseTrack* track);
// Called by a keyframe being destroyed: its face, if any, lets go of it.
void Sequence_ForgetKeyframeFace(const Keyframe* keyframe);
// The keyframe's face (made when it has none, of the type's class); null
// for a null keyframe.
CKeyframeObject* Sequence_KeyframeFace(Keyframe* keyframe, int32_t type);
// The key's face (made when it has none, of the type's class); null for a null key.
CTrackKeyObject* Sequence_KeyFace(CTrackKey* key, int32_t type);
bool Sequence_HasKeyFace(const CTrackKey* key);
// Called by a key being destroyed: its face, if any, lets go of it.
void Sequence_ForgetKeyFace(const CTrackKey* key);
// The store's face (made when it has none); null for a null store.
CKeyframeStoreObject* Sequence_StoreFace(CKeyFrameStoreBase* store, int32_t type);
// Called by a store being destroyed: its face, if any, lets go of it.
void Sequence_ForgetStoreFace(const CKeyFrameStoreBase* store);
// Whether the keyframe has a face.
bool Sequence_HasKeyframeFace(const Keyframe* keyframe);
// Called by an evaluation node being destroyed: its face, if any, lets go of it.
void Sequence_ForgetEvalNodeFace(const TrackEvalNode* node);

// The distinct object indices the sequence's instance tracks name (their
// sub-tracks too, and the sequences its sequence tracks name), in walk order;
// -1 is skipped and a sequence already on the walk's path is not re-entered.
void Sequence_GetObjectIDs(const CSequence* sequence, std::vector<int32_t>& ids);

// Gives a sequence's script face its class "Sequence" and the properties name,
// loopmode, playbackSpeed, playbackSpeedType, length, xorigin, yorigin, volume
// and tracks, and the event members ("event_create" ... "event_broadcast_message",
// the manager's event methods, -1 without one).
void SequenceObject_Setup(ZVObjectBase* obj);
// Forgets the prototype of sequences, and SequenceScript_ForgetPrototypes
// those of every sequence object class: a runtime that let go of its objects
// (a test's) makes them again.
void Sequence_ForgetPrototype();
void SequenceScript_ForgetPrototypes();
// The property list of class "Sequence", in order.
const struct SharedPrototypeProperty* Sequence_Properties(int32_t* count);
ZVRValue& Sequence_prop_GetName(CInstance* self, CInstance* other, ZVRValue& result, int argc, ZVRValue** args);
ZVRValue& Sequence_prop_SetName(CInstance* self, CInstance* other, ZVRValue& result, int argc, ZVRValue** args);
ZVRValue& Sequence_prop_GetLoopmode(CInstance* self, CInstance* other, ZVRValue& result, int argc, ZVRValue** args);
ZVRValue& Sequence_prop_SetLoopmode(CInstance* self, CInstance* other, ZVRValue& result, int argc, ZVRValue** args);
ZVRValue& Sequence_prop_GetPlaybackSpeed(CInstance* self, CInstance* other, ZVRValue& result, int argc,
                                         ZVRValue** args);
ZVRValue& Sequence_prop_SetPlaybackSpeed(CInstance* self, CInstance* other, ZVRValue& result, int argc,
                                         ZVRValue** args);
ZVRValue& Sequence_prop_GetPlaybackSpeedType(CInstance* self, CInstance* other, ZVRValue& result, int argc,
                                             ZVRValue** args);
ZVRValue& Sequence_prop_SetPlaybackSpeedType(CInstance* self, CInstance* other, ZVRValue& result, int argc,
                                             ZVRValue** args);
ZVRValue& Sequence_prop_GetLength(CInstance* self, CInstance* other, ZVRValue& result, int argc, ZVRValue** args);
ZVRValue& Sequence_prop_SetLength(CInstance* self, CInstance* other, ZVRValue& result, int argc, ZVRValue** args);
ZVRValue& Sequence_prop_GetXOrigin(CInstance* self, CInstance* other, ZVRValue& result, int argc, ZVRValue** args);
ZVRValue& Sequence_prop_SetXOrigin(CInstance* self, CInstance* other, ZVRValue& result, int argc, ZVRValue** args);
ZVRValue& Sequence_prop_GetYOrigin(CInstance* self, CInstance* other, ZVRValue& result, int argc, ZVRValue** args);
ZVRValue& Sequence_prop_SetYOrigin(CInstance* self, CInstance* other, ZVRValue& result, int argc, ZVRValue** args);
ZVRValue& Sequence_prop_GetVolume(CInstance* self, CInstance* other, ZVRValue& result, int argc, ZVRValue** args);
ZVRValue& Sequence_prop_SetVolume(CInstance* self, CInstance* other, ZVRValue& result, int argc, ZVRValue** args);
ZVRValue& Sequence_prop_GetTracks(CInstance* self, CInstance* other, ZVRValue& result, int argc, ZVRValue** args);
ZVRValue& Sequence_prop_SetTracks(CInstance* self, CInstance* other, ZVRValue& result, int argc, ZVRValue** args);

// Track, keyframe and keyframe-data structs made by scripts, the objects a
// sequence's instance tracks create, and instance overrides.
#include "runtime/sequences/SequenceScript.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

#include "runtime/core/code/CodeSources.h"
#include "runtime/core/gc/GarbageCollector.h"
#include "runtime/core/gc/SlotTable.h"
#include "runtime/sequences/AnimCurve.h"
#include "runtime/sequences/SequenceDraw.h"
#include "runtime/sequences/SequenceManager.h"
#include "runtime/sequences/SequenceParameterTracks.h"
#include "runtime/sequences/SequenceTracks.h"
#include "runtime/sequences/script/SequenceEvalNodeProperties.h"
#include "runtime/sequences/script/SequenceInstanceProperties.h"
#include "runtime/sequences/script/SequenceKeyDataProperties.h"
#include "runtime/sequences/script/SequenceKeyframeList.h"
#include "runtime/sequences/script/SequenceKeyframeProperties.h"
#include "runtime/sequences/script/SequenceTrackProperties.h"
#include "runtime/sprites/Sprite.h"

namespace {

// Links sequence data (tracks, keyframes, keys and stores) to the script objects that show it,
// through four maps from data pointer to face, each under its own mutex. The Sequence_New
// functions make data and face together, while the Face functions return the mapped face or build
// one. The link is cut from either end: LetGo runs when a face is freed and deletes data that has
// no owner, and the Forget functions run when data is destroyed and null the face's pointer.
// Constructors and Forget functions take the lock themselves, so it is released before a face is
// built or data is deleted. A separate walk over the track tree gathers object indices.
struct TypeName {
    int32_t type;
    const char* track;
    const char* keyframe;
    const char* data;
};

// Track classes by type, and the keyframe and key classes of the types that
// have keyframes (null where a type has none).
constexpr TypeName kTypes[] = {
    {SEQ_TRACK_GRAPHIC, "CSequenceGraphicTrack", "Keyframe<CGraphicTrackKey>", "CGraphicTrackKey"},
    {SEQ_TRACK_AUDIO, "CSequenceAudioTrack", "Keyframe<CAudioTrackKey>", "CAudioTrackKey"},
    {SEQ_TRACK_REAL, "CSequenceRealTrack", "Keyframe<CRealTrackKey>", "CRealTrackKey"},
    {SEQ_TRACK_COLOUR, "CSequenceColorTrack", "Keyframe<CColorTrackKey>", "CColorTrackKey"},
    {SEQ_TRACK_BOOL, "CSequenceBoolTrack", "Keyframe<CBoolTrackKey>", "CBoolTrackKey"},
    {SEQ_TRACK_STRING, "CSequenceStringTrack", "Keyframe<CStringTrackKey>", "CStringTrackKey"},
    {SEQ_TRACK_SEQUENCE, "CSequenceSequenceTrack", "Keyframe<CSequenceTrackKey>", "CSequenceTrackKey"},
    {SEQ_TRACK_CLIPMASK, "CSequenceClipMaskTrack", nullptr, nullptr},
    {SEQ_TRACK_CLIPMASK_MASK, "CSequenceClipMask_MaskTrack", nullptr, nullptr},
    {SEQ_TRACK_CLIPMASK_SUBJECT, "CSequenceClipMask_SubjectTrack", nullptr, nullptr},
    {SEQ_TRACK_GROUP, "CSequenceGroupTrack", nullptr, nullptr},
    {SEQ_TRACK_SPRITEFRAMES, "CSequenceSpriteFramesTrack", "Keyframe<CSpriteFramesTrackKey>", "CSpriteFramesTrackKey"},
    {SEQ_TRACK_INSTANCE, "CSequenceInstanceTrack", "Keyframe<CInstanceTrackKey>", "CInstanceTrackKey"},
    {SEQ_KEYS_MESSAGE_EVENT, nullptr, "Keyframe<CMessageEventKey>", "CMessageEventKey"},
    {SEQ_KEYS_MOMENT_EVENT, nullptr, "Keyframe<CMomentEventKey>", "CMomentEventKey"},
    {SEQ_TRACK_TEXT, "CSequenceTextTrack", "Keyframe<CTextTrackKey>", "CTextTrackKey"},
    {SEQ_TRACK_PARTICLE, "CSequenceParticleTrack", "Keyframe<CParticleTrackKey>", "CParticleTrackKey"},
    {SEQ_TRACK_AUDIOEFFECT, "CSequenceAudioEffectTrack", nullptr, nullptr},
};

// Linear search that returns a pointer into the static table, so the result stays valid for the
// whole run. An unknown type gives null, which callers turn into a null name.
const TypeName* Find(int32_t type) {
    for (const TypeName& t : kTypes)
        if (t.type == type) return &t;
    return nullptr;
}

// The face of each track that has one; a face leaves the map when it is
// freed, and a track that is destroyed first leaves its face without a track.
// The collector may free faces on its own thread: the map is locked.
std::mutex g_trackFacesLock;
// The map is built on first use, so it exists however early a face is made. The reference is
// unguarded: callers hold g_trackFacesLock for as long as they use it or an iterator from it.
std::unordered_map<const CSequenceBaseTrack*, CSequenceTrackObject*>& TrackFaces() {
    static std::unordered_map<const CSequenceBaseTrack*, CSequenceTrackObject*> faces;
    return faces;
}

// The face of each keyframe that has one, as for tracks.
std::mutex g_keyframeFacesLock;
std::unordered_map<const Keyframe*, CKeyframeObject*>& KeyframeFaces() {
    static std::unordered_map<const Keyframe*, CKeyframeObject*> faces;
    return faces;
}

// The face of each key that has one, as for tracks.
std::mutex g_keyFacesLock;
std::unordered_map<const CTrackKey*, CTrackKeyObject*>& KeyFaces() {
    static std::unordered_map<const CTrackKey*, CTrackKeyObject*> faces;
    return faces;
}

// The face of each store that has one, as for tracks.
std::mutex g_storeFacesLock;
std::unordered_map<const CKeyFrameStoreBase*, CKeyframeStoreObject*>& StoreFaces() {
    static std::unordered_map<const CKeyFrameStoreBase*, CKeyframeStoreObject*> faces;
    return faces;
}

// Shared first step of the four face constructors. Registration with the collector comes last,
// once kind, flags and class are set; the flag is or-ed in so that those set by the base
// constructor stay.
void MakeScriptObject(ZVObjectBase* obj, int32_t kind, const char* className) {
    obj->m_kind = kind;
    obj->m_flags |= ZVOBJ_EXTENSIBLE;
    obj->m_className = className;
    GCRegisterNewObject(obj);
}

// The walk behind Sequence_GetObjectIDs; `path` holds the sequences being
// walked, so a sequence that names itself (or an outer one) is not entered again.
void CollectObjects(const CSequenceBaseTrack* track, std::vector<int32_t>& ids, std::vector<const CSequence*>& path) {
    for (; track; track = track->m_pNext) {
        const CKeyFrameStoreBase* store = track->m_pKeyframes;
        // The track type decides what the keys are, which is what makes the static_cast below
        // valid.
        if (track->m_type == SEQ_TRACK_SEQUENCE && store) {
            for (int32_t i = 0; i < store->Count(); ++i)
                for (const Keyframe::Channel& c : store->At(i)->m_channels) {
                    // A channel slot counts only while its use count is above zero; otherwise its
                    // key pointer is ignored.
                    const auto* key = c.uses > 0 ? static_cast<const CSequenceTrackKey*>(c.key) : nullptr;
                    const CSequence* nested = key ? g_SequenceManager.GetSequenceFromID(key->m_sequenceID) : nullptr;
                    // Also skips an ID that finds no sequence. The path holds the current chain,
                    // not all sequences seen: if A names B twice side by side, B is walked twice
                    // and the second pass adds nothing, but if B names A, A is skipped.
                    if (!nested || std::find(path.begin(), path.end(), nested) != path.end()) continue;
                    path.push_back(nested);
                    CollectObjects(nested->m_pTracks, ids, path);
                    // Must match the push above, or a later sibling naming the same sequence would
                    // be taken for a cycle and skipped.
                    path.pop_back();
                }
        }
        if (track->m_type == SEQ_TRACK_INSTANCE && store) {
            for (int32_t i = 0; i < store->Count(); ++i)
                for (const Keyframe::Channel& c : store->At(i)->m_channels) {
                    const auto* key = c.uses > 0 ? static_cast<const CInstanceTrackKey*>(c.key) : nullptr;
                    if (!key || key->m_objectIndex == -1) continue;
                    // Keeps first-seen order: keys 7, 5, -1, 7 on an empty list give 7, 5. The
                    // search is linear in the indices gathered so far.
                    if (std::find(ids.begin(), ids.end(), key->m_objectIndex) == ids.end())
                        ids.push_back(key->m_objectIndex);
                }
        }
        CollectObjects(track->m_pChildren, ids, path);
    }
}

}  // namespace

// The base is built with an unset kind, and MakeScriptObject fills in the real one. For a track
// that may already have a face, use Sequence_TrackFace instead: building a second one here would
// replace the first in the map.
CSequenceTrackObject::CSequenceTrackObject(CSequenceBaseTrack* track, const char* className)
    : ZVObjectBase(0, KIND_UNSET), m_pTrack(track) {
    MakeScriptObject(this, OBJECT_KIND_SEQUENCETRACK, className);
    // A null track is set up as type 0 and is not entered in the map, so null is never a key
    // there.
    SequenceTrack_Setup(this, m_pTrack ? m_pTrack->m_type : 0);
    if (!m_pTrack) return;
    const std::lock_guard<std::mutex> lock(g_trackFacesLock);
    TrackFaces()[m_pTrack] = this;
}
// After PreFree the pointer is already null and LetGo returns at once, so the track is released
// once whichever path ran first.
CSequenceTrackObject::~CSequenceTrackObject() { LetGo(); }
void CSequenceTrackObject::PreFree() {
    LetGo();
    ZVObjectBase::PreFree();
}
// The map entry and the pointer are cleared before the track is deleted. The track's destruction
// calls Sequence_ForgetTrackFace, which then finds no entry, and which locks the same
// non-recursive mutex, so the delete has to come after the inner block has released it.
void CSequenceTrackObject::LetGo() {
    CSequenceBaseTrack* track = m_pTrack;
    if (!track) return;
    {
        const std::lock_guard<std::mutex> lock(g_trackFacesLock);
        TrackFaces().erase(track);
        m_pTrack = nullptr;
    }
    // A track in a sequence's or a track's list belongs to that list.
    if (!track->m_pParentSequence && !track->m_pParentTrack) delete track;
}
// Variables are freed while the object is still whole; the delete then runs the destructor, and
// nothing may touch the face afterwards.
void CSequenceTrackObject::Free(bool) {
    FreeVars(this, false, nullptr);
    delete this;
}
// Relies on PreFree having run: the destructor then finds a null track and deletes nothing but the
// face on the collector's thread.
void CSequenceTrackObject::ThreadFree(bool, GCContext* context) { ThreadFreeAndDelete(context); }

// Unlike the other faces, this one makes its own data when given none, so the pointer is non-null
// here and the map entry needs no null check. It turns null later, through LetGo or
// Sequence_ForgetKeyframeFace.
CKeyframeObject::CKeyframeObject(int32_t type, const char* className, Keyframe* keyframe)
    : ZVObjectBase(0, KIND_UNSET), m_type(type), m_pKeyframe(keyframe ? keyframe : new Keyframe()) {
    MakeScriptObject(this, OBJECT_KIND_KEYFRAME, className);
    SequenceKeyframe_Setup(this);
    const std::lock_guard<std::mutex> lock(g_keyframeFacesLock);
    KeyframeFaces()[m_pKeyframe] = this;
}
CKeyframeObject::~CKeyframeObject() { LetGo(); }
void CKeyframeObject::PreFree() {
    LetGo();
    ZVObjectBase::PreFree();
}
// Same order as for tracks: unlink under the lock, then delete outside it, because a keyframe
// being destroyed calls Sequence_ForgetKeyframeFace. The owner test reads m_pStore, so a store
// must set it when it takes a keyframe and clear it when it gives one up.
void CKeyframeObject::LetGo() {
    Keyframe* keyframe = m_pKeyframe;
    if (!keyframe) return;
    {
        const std::lock_guard<std::mutex> lock(g_keyframeFacesLock);
        KeyframeFaces().erase(keyframe);
        m_pKeyframe = nullptr;
    }
    // A keyframe in a store belongs to the store.
    if (!keyframe->m_pStore) delete keyframe;
}
void CKeyframeObject::Free(bool) {
    FreeVars(this, false, nullptr);
    delete this;
}
void CKeyframeObject::ThreadFree(bool, GCContext* context) { ThreadFreeAndDelete(context); }

// The type is kept because the store's face needs to know the kind of its keys; the class name is
// the same for all kinds.
CKeyframeStoreObject::CKeyframeStoreObject(int32_t type, CKeyFrameStoreBase* store)
    : ZVObjectBase(0, KIND_UNSET), m_type(type), m_pStore(store) {
    MakeScriptObject(this, OBJECT_KIND_KEYFRAMESTORE, "SequenceKeyframeStore");
    SequenceKeyframeStore_Setup(this);
    if (!m_pStore) return;
    const std::lock_guard<std::mutex> lock(g_storeFacesLock);
    StoreFaces()[m_pStore] = this;
}
// There is no LetGo or PreFree here because nothing but the map entry has to be released. The
// pointer is read under the lock, since Sequence_ForgetStoreFace may null it under that same lock.
CKeyframeStoreObject::~CKeyframeStoreObject() {
    const std::lock_guard<std::mutex> lock(g_storeFacesLock);
    if (m_pStore) StoreFaces().erase(m_pStore);
    m_pStore = nullptr;
}
void CKeyframeStoreObject::Free(bool) {
    FreeVars(this, false, nullptr);
    delete this;
}
void CKeyframeStoreObject::ThreadFree(bool, GCContext* context) { ThreadFreeAndDelete(context); }

// A null key is accepted: the face is still set up for its type, but it stays out of the map and
// owns nothing.
CTrackKeyObject::CTrackKeyObject(int32_t type, CTrackKey* key, const char* className)
    : ZVObjectBase(0, KIND_UNSET), m_type(type), m_pKey(key) {
    MakeScriptObject(this, OBJECT_KIND_TRACKKEY, className);
    SequenceKeyData_Setup(this, m_type);
    if (!m_pKey) return;
    const std::lock_guard<std::mutex> lock(g_keyFacesLock);
    KeyFaces()[m_pKey] = this;
}
CTrackKeyObject::~CTrackKeyObject() { LetGo(); }
void CTrackKeyObject::PreFree() {
    LetGo();
    ZVObjectBase::PreFree();
}
// The key is deleted only when its m_pKeyframe is null, and after the lock is released, as its
// destruction comes back through Sequence_ForgetKeyFace.
void CTrackKeyObject::LetGo() {
    CTrackKey* key = m_pKey;
    if (!key) return;
    {
        const std::lock_guard<std::mutex> lock(g_keyFacesLock);
        KeyFaces().erase(key);
        m_pKey = nullptr;
    }
    // A key in a keyframe belongs to the keyframe.
    if (!key->m_pKeyframe) delete key;
}
bool CTrackKeyObject::Mark4GC(uint32_t* map, int32_t numBits) {
    // When the base reports false there is nothing further to mark, and the curve is not visited.
    if (!ZVObjectBase::Mark4GC(map, numBits)) return false;
    // The cast gives null both for keys of other kinds and for a face whose key is gone, so
    // neither needs its own test. Without this reference, the collector could free an embedded
    // curve that is reachable only through the key.
    if (const auto* key = dynamic_cast<const CCurveReferenceKey*>(m_pKey); key && key->m_pEmbeddedCurve)
        AddGCRefObj(key->m_pEmbeddedCurve, false, this);
    return true;
}
void CTrackKeyObject::Free(bool) {
    FreeVars(this, false, nullptr);
    delete this;
}
void CTrackKeyObject::ThreadFree(bool, GCContext* context) { ThreadFreeAndDelete(context); }

// Null has two sources: a type without a row, and a row without a track class, such as
// SEQ_KEYS_MESSAGE_EVENT.
const char* SequenceTrackClassName(int32_t type) {
    const TypeName* t = Find(type);
    return t ? t->track : nullptr;
}

// For SEQ_TRACK_REAL, data true gives "CRealTrackKey" and false gives "Keyframe<CRealTrackKey>".
// SEQ_TRACK_GROUP has a row but gives null for both.
const char* SequenceKeyframeClassName(int32_t type, bool data) {
    const TypeName* t = Find(type);
    return t ? (data ? t->data : t->keyframe) : nullptr;
}

// The name is looked up first, so no track is made for a type that has no class to show it. The
// new track has no parent yet, so the face owns it until a list takes it.
CSequenceTrackObject* Sequence_NewTrackObject(int32_t type) {
    const char* name = SequenceTrackClassName(type);
    return name ? new CSequenceTrackObject(Sequence_NewTrack(type), name) : nullptr;
}

CKeyframeObject* Sequence_NewKeyframeObject(int32_t type) {
    const char* name = SequenceKeyframeClassName(type, false);
    return name ? new CKeyframeObject(type, name) : nullptr;
}

// The key is made only once the name is known, so an unsupported type allocates nothing. Until a
// keyframe takes the key, the face is its owner.
CTrackKeyObject* Sequence_NewKeyframeDataObject(int32_t type) {
    const char* name = SequenceKeyframeClassName(type, true);
    return name ? new CTrackKeyObject(type, SequenceNewKey(type), name) : nullptr;
}

// Returning the mapped face keeps identity: a script that reads the same track twice gets the same
// object, with any variables it has set on it.
CSequenceTrackObject* Sequence_TrackFace(CSequenceBaseTrack* track) {
    if (!track) return nullptr;
    {
        const std::lock_guard<std::mutex> lock(g_trackFacesLock);
        if (auto it = TrackFaces().find(track); it != TrackFaces().end()) return it->second;
    }
    // A type without a track class still gets a face, under the generic name, where
    // Sequence_NewTrackObject would return null. The inner block has ended by now because the
    // constructor takes the same lock.
    const char* name = SequenceTrackClassName(track->m_type);
    return new CSequenceTrackObject(track, name ? name : "SequenceTrack");
}

// The type matters only when a face is built; an existing face is returned with the type it was
// made with.
CKeyframeObject* Sequence_KeyframeFace(Keyframe* keyframe, int32_t type) {
    if (!keyframe) return nullptr;
    {
        const std::lock_guard<std::mutex> lock(g_keyframeFacesLock);
        if (auto it = KeyframeFaces().find(keyframe); it != KeyframeFaces().end()) return it->second;
    }
    // SEQ_TRACK_CLIPMASK, for example, has no keyframe class, so its keyframes are shown as
    // "SequenceKeyframe".
    const char* name = SequenceKeyframeClassName(type, false);
    return new CKeyframeObject(type, name ? name : "SequenceKeyframe", keyframe);
}

// Works as Sequence_KeyframeFace does, with the data class name. Passing the keyframe before the
// key's type would not compile, but a wrong type would: it picks both the class name and the
// properties set up.
CTrackKeyObject* Sequence_KeyFace(CTrackKey* key, int32_t type) {
    if (!key) return nullptr;
    {
        const std::lock_guard<std::mutex> lock(g_keyFacesLock);
        if (auto it = KeyFaces().find(key); it != KeyFaces().end()) return it->second;
    }
    const char* name = SequenceKeyframeClassName(type, true);
    return new CTrackKeyObject(type, key, name ? name : "SequenceKeyframeData");
}

// Looks without making a face, unlike Sequence_KeyFace. A null key gives false, since null is
// never entered in the map.
bool Sequence_HasKeyFace(const CTrackKey* key) {
    const std::lock_guard<std::mutex> lock(g_keyFacesLock);
    return KeyFaces().count(key) > 0;
}

// Nulling the face's pointer is what stops a later LetGo from deleting the key a second time. It
// happens under the lock together with the erase, so the map and the face change as one step. A
// key without a face is left alone.
void Sequence_ForgetKeyFace(const CTrackKey* key) {
    const std::lock_guard<std::mutex> lock(g_keyFacesLock);
    auto it = KeyFaces().find(key);
    if (it == KeyFaces().end()) return;
    it->second->m_pKey = nullptr;
    KeyFaces().erase(it);
}

bool Sequence_HasKeyframeFace(const Keyframe* keyframe) {
    const std::lock_guard<std::mutex> lock(g_keyframeFacesLock);
    return KeyframeFaces().count(keyframe) > 0;
}

// A store's face has one fixed class name, so no lookup by type is needed; the type is used only
// for a new face.
CKeyframeStoreObject* Sequence_StoreFace(CKeyFrameStoreBase* store, int32_t type) {
    if (!store) return nullptr;
    {
        const std::lock_guard<std::mutex> lock(g_storeFacesLock);
        if (auto it = StoreFaces().find(store); it != StoreFaces().end()) return it->second;
    }
    return new CKeyframeStoreObject(type, store);
}

// The store calls this as it goes, so its address must leave the map: a later store at the same
// address would otherwise be given the old face.
void Sequence_ForgetStoreFace(const CKeyFrameStoreBase* store) {
    const std::lock_guard<std::mutex> lock(g_storeFacesLock);
    auto it = StoreFaces().find(store);
    if (it == StoreFaces().end()) return;
    it->second->m_pStore = nullptr;
    StoreFaces().erase(it);
}

// The pointer is used only as a map key and never followed, so the call is fine from within the
// keyframe's destruction.
void Sequence_ForgetKeyframeFace(const Keyframe* keyframe) {
    const std::lock_guard<std::mutex> lock(g_keyframeFacesLock);
    auto it = KeyframeFaces().find(keyframe);
    if (it == KeyframeFaces().end()) return;
    it->second->m_pKeyframe = nullptr;
    KeyframeFaces().erase(it);
}

// Does nothing when LetGo itself is deleting the track, as the entry is gone by then; it does its
// work when a list destroys a track that a script still holds.
void Sequence_ForgetTrackFace(const CSequenceBaseTrack* track) {
    const std::lock_guard<std::mutex> lock(g_trackFacesLock);
    auto it = TrackFaces().find(track);
    if (it == TrackFaces().end()) return;
    it->second->m_pTrack = nullptr;
    TrackFaces().erase(it);
}

// A new sequence object class that keeps a prototype needs its own call here, or it would keep the
// old one after a runtime has let go of its objects.
void SequenceScript_ForgetPrototypes() {
    Sequence_ForgetPrototype();
    SequenceInstance_ForgetPrototype();
    SequenceTrack_ForgetPrototypes();
    SequenceKeyframe_ForgetPrototypes();
    SequenceKeyData_ForgetPrototypes();
    SequenceKeyframeStore_ForgetPrototype();
    SequenceEvalNode_ForgetPrototype();
}

// Adds to ids without clearing it, and entries already there count as seen: with 5 in the list,
// keys 7 and 5 leave 5, 7. A null sequence leaves the list unchanged.
void Sequence_GetObjectIDs(const CSequence* sequence, std::vector<int32_t>& ids) {
    if (!sequence) return;
    // The path starts with the outer sequence itself, so a sequence track that names it directly
    // is skipped at the first level.
    std::vector<const CSequence*> path{sequence};
    CollectObjects(sequence->m_pTracks, ids, path);
}

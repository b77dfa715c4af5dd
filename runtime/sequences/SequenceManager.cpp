// The sequence and sequence-instance tables, the instances' lifetime under the
// collector, the sequence elements of a room record, and the evaluation of
// an element's tracks into the tree that drawing walks.
#include "runtime/sequences/SequenceManager.h"

#include <strings.h>

#include <cstring>

#include "runtime/audio/AudioPlayback.h"
#include "runtime/core/code/ContextStack.h"
#include "runtime/core/gc/GCObjectContainer.h"
#include "runtime/core/gc/GarbageCollector.h"
#include "runtime/core/gc/SlotTable.h"
#include "runtime/core/objects/PropertyModel.h"
#include "runtime/core/objects/ScriptRef.h"
#include "runtime/data/DataFileView.h"
#include "runtime/layers/Layer.h"
#include "runtime/layers/LayerRuntimeData.h"
#include "runtime/sequences/SequenceDraw.h"
#include "runtime/sequences/SequenceEvents.h"
#include "runtime/sequences/SequenceLoad.h"
#include "runtime/sequences/SequenceScript.h"
#include "runtime/sequences/SequenceTracks.h"
#include "runtime/sequences/SpriteFrames.h"
#include "runtime/sprites/Sprite.h"
#include "runtime/sprites/SpriteTable.h"
#include "runtime/world/Instance.h"
#include "runtime/world/Room.h"
#include "runtime/world/WorldHooks.h"

// Sequences and their playing instances sit in slot tables, and a slot number is the id that room
// elements, script faces and event methods use to name them. An element's instance is made through
// a hook: it takes a slot, is registered with the collector, gets its script class and then runs
// its create event. Freeing goes the other way: the cleanup event runs first, the driven
// instances, emitters and particle systems are let go, and only then does the slot empty and the
// object pass to the collector. Event methods live in one map beside the tables, keyed by sequence
// id and event. Sequences_Link must install the hooks before the layer system can make or free
// such instances.
CSequenceManager g_SequenceManager;

// Mixes the pointers in order, so the path A, B normally hashes differently from B, A. The hash
// uses addresses and not what they point at: a record is found again only while its tracks and
// keys stay where they were in memory. Two paths with the same hash are still told apart by the
// comparison of the whole list.
size_t CSeqStackSnapshotHash::operator()(const CSeqStackSnapshot& s) const {
    size_t h = 1469598103934665603ull;
    for (const void* p : s.items) h = (h ^ reinterpret_cast<uintptr_t>(p)) * 1099511628211ull;
    return h;
}

namespace {

// Puts a new collectable object where the collector finds it, or nowhere
// when collection is off (its owner deletes it then).
void Register(ZVObjectBase* obj) {
    // The collector learns of each new object, whether collection is on or off; only the global
    // list depends on the flag. Release takes the object off that list whatever the flag says by
    // then.
    GCRegisterNewObject(obj);
    if (g_fGarbageCollection) AddGlobalObject(obj);
}

// Gives up an object: the collector frees it, or it goes at once. It leaves
// the global objects either way: collection may have been turned off since
// it joined them, and a freed object must not stay there.
void Release(ZVObjectBase* obj) {
    if (!obj) return;
    RemoveGlobalObject(obj);
    // With collection on, the object lives on until the collector finds it unreferenced, so
    // callers must first clear any id in it that a script could still follow. With collection off,
    // the pointer is dead after this line.
    if (!g_fGarbageCollection) ZVObjectBase::Free(obj, true);
}

// Puts the object in the lowest empty slot and returns that slot as its id, so ids of freed
// objects are used again.
template <typename T>
int32_t Place(std::vector<T*>& table, int32_t& count, T* obj) {
    // A count equal to the size means no slot is empty, so the table doubles: four full slots
    // become eight and the object lands in slot 4. This holds only while the count follows every
    // slot that is filled or emptied; a count that drifts would make the table grow early or the
    // search end with -1.
    if (count == int32_t(table.size())) table.resize(table.empty() ? 1 : table.size() * 2, nullptr);
    for (size_t i = 0; i < table.size(); ++i)
        if (!table[i]) {
            table[i] = obj;
            ++count;
            return int32_t(i);
        }
    return -1;
}

// The low 8 bits hold the event and the rest the sequence: sequence 3 with event 2 gives 3 * 256 +
// 2 = 770. Events must stay within 0 to 255, or two of them would share a key; FreeSequence relies
// on the same range when it looks for a sequence's methods.
int64_t EventKey(int32_t sequence, int32_t event) { return (int64_t(sequence) << 8) | (event & 0xFF); }

}  // namespace

// ---- script objects ---------------------------------------------------------------

CSequenceObject::CSequenceObject(int32_t sequenceID) : ZVObjectBase(0, KIND_UNSET), m_sequenceID(sequenceID) {
    m_kind = OBJECT_KIND_SEQUENCE;
    // Registered before its class set-up, which stores the prototype through the write barrier.
    GCRegisterNewObject(this);
    SequenceObject_Setup(this);
}

// The variables go first, while the object is still whole; nothing may touch the object after the
// delete.
void CSequenceObject::Free(bool) {
    FreeVars(this, false, nullptr);
    delete this;
}

void CSequenceObject::ThreadFree(bool, GCContext* context) { ThreadFreeAndDelete(context); }

CSequenceInstance::CSequenceInstance() : ZVObjectBase(0, KIND_UNSET) { m_kind = OBJECT_KIND_SEQUENCEINSTANCE; }

CSequenceInstance::~CSequenceInstance() { delete m_pActiveTracks; }

bool CSequenceInstance::Mark4GC(uint32_t* map, int32_t numBits) {
    // When the base class answers false, nothing further is marked from here.
    if (!ZVObjectBase::Mark4GC(map, numBits)) return false;
    if (CSequenceObject* s = g_SequenceManager.GetSequenceObject(m_sequence)) AddGCRefObj(s, false, this);
    for (const auto& [path, info] : m_instanceInfoMap) {
        // Driven instances are stored by number and not by pointer, so one that has been destroyed
        // in the meantime is simply not found. Those that are found are kept alive for as long as
        // this sequence instance is.
        if (info.drivenInstance < 0) continue;
        if (CInstance* inst = CInstance::ms_ID2Instance.Find(info.drivenInstance)) AddGCRefObj(inst, false, this);
    }
    return true;
}

// Voices and emitters are known to the instance only as numbers in its audio map, so freeing its
// memory would not stop them.
void CSequenceInstance::PreFree() { StopAllSounds(); }

void CSequenceInstance::Free(bool) {
    FreeVars(this, false, nullptr);
    delete this;
}

void CSequenceInstance::ThreadFree(bool, GCContext* context) { ThreadFreeAndDelete(context); }

void CSequenceInstance::Pause() {
    if (m_paused) return;
    m_paused = true;
    for (const auto& [path, info] : m_audioInfoMap)
        if (info.soundInstance != -1 && !Audio_SoundIsPaused(info.soundInstance)) Audio_SoundPause(info.soundInstance);
    // The instances the tracks drive are theirs again until an evaluation
    // marks them once more.
    SetInstanceInSequenceStatus(false);
}

// Only the sounds are started again here. The driven instances, which Pause let go, are marked by
// the next evaluation.
void CSequenceInstance::Play() {
    if (!m_paused) return;
    m_paused = false;
    for (const auto& [path, info] : m_audioInfoMap)
        if (info.soundInstance != -1 && Audio_SoundIsPaused(info.soundInstance)) Audio_SoundResume(info.soundInstance);
}

void CSequenceInstance::SetEvalTree(TrackEvalNode* root) {
    // Handing in the tree already held must do nothing: without this test it would be deleted and
    // then kept as a dangling pointer.
    if (root == m_pActiveTracks) return;
    delete m_pActiveTracks;
    m_pActiveTracks = root;
}

// ---- the manager ------------------------------------------------------------------

// The tables are emptied by FINALIZE_Sequence_Main; at exit the collector's
// structures may already be gone, so nothing is released here.
CSequenceManager::~CSequenceManager() = default;

// The sequence owns nothing but its slot number at first; a caller fills it in afterwards. It is
// not marked as game data, which only PlaceGameDataSequence does.
CSequence* CSequenceManager::GetNewSequence() {
    auto* s = new CSequence();
    const int32_t id = Place(m_sequences, m_numSequences, s);
    if (id < 0) {
        delete s;
        return nullptr;
    }
    s->m_id = id;
    return s;
}

// Takes the sequence out of its slot and drops all that is tied to the slot or to the pointer:
// script face, event methods and game data mark. A pointer that is not in the table is left alone
// and not deleted.
void CSequenceManager::FreeSequence(CSequence* sequence) {
    if (!sequence) return;
    for (size_t i = 0; i < m_sequences.size(); ++i) {
        if (m_sequences[i] != sequence) continue;
        m_sequences[i] = nullptr;
        --m_numSequences;
        if (i < m_sequenceObjects.size() && m_sequenceObjects[i]) {
            // A script may still hold the face: it must not come to name the
            // next sequence that takes this slot.
            m_sequenceObjects[i]->m_sequenceID = -1;
            Release(m_sequenceObjects[i]);
            m_sequenceObjects[i] = nullptr;
        }
        // The methods are keyed by slot, so any left behind would run for the next sequence placed
        // here. Each possible event is looked up in turn, since the map cannot be searched by
        // sequence alone.
        for (int32_t e = 0; e < 256; ++e) {
            auto it = m_eventMethods.find(EventKey(int32_t(i), e));
            if (it == m_eventMethods.end()) continue;
            FREE_RValue(&it->second);
            m_eventMethods.erase(it);
        }
        // The mark is kept by address: if it outlived the sequence, a later one allocated at the
        // same place would count as game data.
        m_gameData.erase(sequence);
        delete sequence;
        return;
    }
}

void CSequenceManager::PlaceGameDataSequence(int32_t id, CSequence* sequence) {
    if (id < 0 || !sequence) return;
    // Growing to an id can leave gaps: id 5 in a table of two slots makes it six long with slots 2
    // to 4 empty. Place fills such gaps before the table grows again.
    if (size_t(id) >= m_sequences.size()) m_sequences.resize(size_t(id) + 1, nullptr);
    // FreeSequence lowers the count for the old sequence and the line below raises it for the new
    // one, so a replacement leaves the count as it was.
    if (m_sequences[size_t(id)]) FreeSequence(m_sequences[size_t(id)]);
    m_sequences[size_t(id)] = sequence;
    sequence->m_id = id;
    ++m_numSequences;
    m_gameData.insert(sequence);
}

// The id is set before the object is registered and before its class is set up, so whatever sees
// the instance from then on finds it with a valid slot.
CSequenceInstance* CSequenceManager::GetNewInstance() {
    auto* inst = new CSequenceInstance();
    const int32_t id = Place(m_instances, m_numInstances, inst);
    if (id < 0) {
        delete inst;
        return nullptr;
    }
    inst->m_id = id;
    Register(inst);
    // After registration: the class set-up stores the prototype through the write barrier.
    SequenceInstance_Setup(inst);
    return inst;
}

// The three clean-up calls come first because they work from the instance's own maps, which are
// gone once it is freed at once with collection off.
void CSequenceManager::FreeInstance(CSequenceInstance* instance) {
    if (!instance) return;
    instance->CleanUpInstances();
    instance->CleanupAudioEmitters();
    instance->CleanUpParticles();
    for (auto& slot : m_instances) {
        if (slot != instance) continue;
        slot = nullptr;
        --m_numInstances;
        break;
    }
    // With collection on, a script may hold the instance long after this; the id of -1 keeps it
    // from naming whichever instance takes the slot next.
    instance->m_id = -1;
    Release(instance);
}

bool CSequenceManager::IsLiveSequence(const CSequence* sequence) const {
    // The argument is compared but never dereferenced, so a pointer to a sequence that may already
    // be deleted can be asked about.
    for (const CSequence* s : m_sequences)
        if (s && s == sequence) return true;
    return false;
}

CSequence* CSequenceManager::GetSequenceFromID(int32_t id) const {
    if (id < 0 || id >= int32_t(m_sequences.size())) return nullptr;
    return m_sequences[size_t(id)];
}

CSequence* CSequenceManager::GetSequenceFromName(const char* name) const {
    if (!name) return nullptr;
    for (CSequence* s : m_sequences)
        if (s && s->m_pName && std::strcmp(s->m_pName, name) == 0) return s;
    return nullptr;
}

bool Sequence_Exists(int32_t id) { return g_SequenceManager.GetSequenceFromID(id) != nullptr; }

const char* Sequence_Name(int32_t id) {
    const CSequence* s = g_SequenceManager.GetSequenceFromID(id);
    return s ? s->m_pName : nullptr;
}

int32_t Sequence_Find(const char* name) {
    const CSequence* s = g_SequenceManager.GetSequenceFromName(name);
    return s ? s->m_id : -1;
}

void Sequence_List(std::vector<int>& ids) {
    for (int32_t i = 0; i < g_SequenceManager.SequenceCapacity(); ++i)
        if (g_SequenceManager.GetSequenceFromID(i)) ids.push_back(i);
}

CSequenceInstance* CSequenceManager::GetInstanceFromID(int32_t id) const {
    if (id < 0 || id >= int32_t(m_instances.size())) return nullptr;
    return m_instances[size_t(id)];
}

CSequenceObject* CSequenceManager::GetSequenceObject(int32_t id) {
    if (!GetSequenceFromID(id)) return nullptr;
    if (m_sequenceObjects.size() <= size_t(id)) m_sequenceObjects.resize(size_t(id) + 1, nullptr);
    CSequenceObject*& obj = m_sequenceObjects[size_t(id)];
    // The constructor has already registered the object with the collector, so only the global
    // list is left to do; calling Register here would register it twice.
    if (!obj) {
        obj = new CSequenceObject(id);
        if (g_fGarbageCollection) AddGlobalObject(obj);
    }
    return obj;
}

void CSequenceManager::SetEventMethod(int32_t sequenceID, int32_t event, const RValue* method) {
    const int64_t key = EventKey(sequenceID, event);
    // The old method goes first in every case, so passing null or undefined is how a method is
    // removed. An event has at most one method.
    auto it = m_eventMethods.find(key);
    if (it != m_eventMethods.end()) {
        FREE_RValue(&it->second);
        m_eventMethods.erase(it);
    }
    if (!method || KIND_OF(method) == KIND_UNDEFINED || KIND_OF(method) == KIND_UNSET) return;
    RValue copy{};
    COPY_RValue(&copy, method);
    // The reference taken by COPY_RValue now belongs to the map entry, so the local copy is not
    // freed. It is given back when the method is replaced, the sequence is freed or the manager is
    // cleaned.
    m_eventMethods.emplace(key, copy);
}

// The pointer leads into the map and stays good only until this event's method is set again or its
// sequence is freed; a caller that runs script in between needs its own copy.
const RValue* CSequenceManager::GetEventMethod(int32_t sequenceID, int32_t event) const {
    const auto it = m_eventMethods.find(EventKey(sequenceID, event));
    return it == m_eventMethods.end() ? nullptr : &it->second;
}

bool CSequenceManager::CallEventMethod(CSequenceInstance* instance, int32_t event) {
    if (!instance) return false;
    auto it = m_eventMethods.find(EventKey(instance->m_sequence, event));
    if (it == m_eventMethods.end()) return false;
    return CallMethodOn(instance, it->second);
}

bool CSequenceManager::CallMethodOn(CSequenceInstance* instance, const RValue& stored) {
    // Only a method is called; a number, a string or a plain struct stored
    // under the name is ignored.
    if (!instance || KIND_OF(&stored) != KIND_STRUCT || !stored.pObj || stored.pObj->m_kind != OBJECT_KIND_SCRIPTREF)
        return false;
    RValue method{};
    COPY_RValue(&method, &stored);  // the method may replace itself
    RValue result{};
    PushContextStack(instance);
    // The sequence instance is self even for a method bound to another self.
    Call_ScriptRef_Direct(instance, instance, &result, static_cast<CScriptRef*>(method.pObj), 0, nullptr);
    PopContextStack(1);
    // Whatever the method returned is dropped; the return value of true says only that a method
    // was called.
    FREE_RValue(&result);
    FREE_RValue(&method);
    return true;
}

void CSequenceManager::HandleInstanceEvent(CSequenceInstance* instance, int32_t event, int32_t) {
    CallEventMethod(instance, event);
}

void CSequenceManager::BuildRoomSequences(CRoom* room, const DataFileView& file, uint32_t record) {
    // A record offset of 0 means the room has no such list.
    if (!room || record == 0) return;
    const int32_t count = file.I32(record, "room sequence list");
    if (count <= 0) return;
    // The whole list is checked before the vector is sized, so a wild count from the file does not
    // turn into a huge allocation. With a count of 3, the 12 bytes from record + 4 must be there.
    file.Require(uint64_t(record) + 4, uint64_t(count) * 4, "room sequence list");
    std::vector<int32_t> ids(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) ids[size_t(i)] = file.I32(uint64_t(record) + 4 + 4ull * uint32_t(i));
    BuildRoomSequences(room, ids.data(), count);
}

// The layer is made before any id is looked at, so a list whose ids all name empty slots still
// gives the room a layer, with no elements on it.
void CSequenceManager::BuildRoomSequences(CRoom* room, const int32_t* ids, int32_t count) {
    if (!room || !ids || count <= 0) return;
    CLayer* layer = CLayerManager::AddLayer(room, 0, "Sequence", LAYER_SPACE_ROOM);
    if (!layer) return;
    CLayerManager::SetLayerIndexWatermark(layer->m_id);
    for (int32_t i = 0; i < count; ++i) {
        const int32_t id = ids[i];
        // Slots may be empty: an id is good when its slot holds a sequence.
        if (!GetSequenceFromID(id)) continue;
        CLayerSequenceElement* e = CLayerManager::GetNewSequenceElement();
        e->m_sequenceIndex = id;
        // -1 means that no instance plays yet; GetInstanceFromID answers null for it.
        e->m_instanceIndex = -1;
        e->m_x = e->m_y = 0;
        CLayerManager::AddNewElement(room, layer, e, false);
    }
}

// The script faces lose their id first, before the sequences they name are deleted. Event methods
// are freed one by one because clearing the map alone would not give back their references. Both
// counts return to 0 with the tables, as Place needs them to match.
void CSequenceManager::Clean() {
    for (CSequenceObject*& obj : m_sequenceObjects) {
        if (obj) obj->m_sequenceID = -1;
        Release(obj);
        obj = nullptr;
    }
    m_sequenceObjects.clear();
    for (CSequence*& s : m_sequences) {
        delete s;
        s = nullptr;
    }
    for (CSequenceInstance*& inst : m_instances) {
        if (inst) {
            inst->m_id = -1;
            Release(inst);
        }
        inst = nullptr;
    }
    for (auto& [key, method] : m_eventMethods) FREE_RValue(&method);
    m_eventMethods.clear();
    m_gameData.clear();
    m_sequences.clear();
    m_sequences.shrink_to_fit();
    m_instances.clear();
    m_instances.shrink_to_fit();
    m_numSequences = m_numInstances = 0;
}

// ---- the layer system's side ------------------------------------------------------

namespace {

int MakeElementInstance(CLayerSequenceElement* element) {
    CSequenceInstance* inst = g_SequenceManager.GetNewInstance();
    if (!inst) return -1;
    inst->m_sequence = element->m_sequenceIndex;
    inst->m_headPosition = element->m_headPosition;
    // Both positions begin at the element's start, so the first advance is measured from there: an
    // element starting at 20 does not appear to have moved from 0 to 20.
    inst->m_lastHeadPosition = element->m_headPosition;
    // Without a sequence in the slot, the speed keeps its default of 1.
    if (g_SequenceManager.GetSequenceFromID(element->m_sequenceIndex)) inst->m_speedScale = element->m_speed;
    inst->m_elementID = element->m_id;
    // Runs last, so that the create method sees the instance with its id, element, head and speed
    // in place.
    g_SequenceManager.HandleInstanceEvent(inst, SEQ_EVENT_CREATE, 0);
    return inst->m_id;
}

void FreeElementInstance(int instanceID) {
    CSequenceInstance* inst = g_SequenceManager.GetInstanceFromID(instanceID);
    if (!inst) return;
    // The cleanup method runs while the instance still has its slot and its driven instances,
    // sounds and particle systems, so a script can still reach them.
    g_SequenceManager.HandleInstanceEvent(inst, SEQ_EVENT_CLEANUP, 0);
    g_SequenceManager.FreeInstance(inst);
}

void FreeTracks(CSequenceBaseTrack* first) { delete first; }

}  // namespace

void Sequences_Link() {
    CSequence::ms_freeTracks = FreeTracks;
    CSequence::ms_loadContents = Sequence_LoadContents;
    SequenceEvents_Link();
    // The current hooks are read first and written back with two of them changed, so hooks that
    // other parts have installed survive.
    LayerRuntimeHooks hooks = GetLayerRuntimeHooks();
    hooks.makeSequenceInstance = MakeElementInstance;
    hooks.freeSequenceInstance = FreeElementInstance;
    SetLayerRuntimeHooks(hooks);
    SpriteFrames_Link();
    SequenceDraw_Link();
    // A room record's sequences, which the world's rooms are built with.
    WorldSequenceHooks world;
    world.buildRoomSequences = [](CRoom* room, const DataFileView& file, uint32_t record) {
        g_SequenceManager.BuildRoomSequences(room, file, record);
    };
    World_SetSequenceHooks(world);
}

// Has to run while the collector still works, since Clean releases the faces and instances through
// it; the manager's destructor does not do this work.
void FINALIZE_Sequence_Main() { g_SequenceManager.Clean(); }

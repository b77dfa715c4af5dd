// Objects (instance templates): defaults of their instances, parent and
// children, the event map with inherited events, instance lists, and the registry.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/core/code/CodeSources.h"
#include "runtime/core/support/CHashMap.h"
#include "runtime/world/Event.h"

class CInstance;
class CObjectKT;
class DataFileView;

// Event keys are 64-bit: (type << 32) | number. Their hash spreads the bits
// with the golden-ratio multiplier.
namespace chashmap_detail {
template <>
inline uint32_t Hash<uint64_t>(const uint64_t& key) {
    return uint32_t(((key * 0x9E3779B97F4A7C55ull) >> 32) + 1) & 0x7FFFFFFFu;
}
}  // namespace chashmap_detail

// Object flag bits.
enum : uint32_t {
    OBJECT_SOLID = 0x1,
    OBJECT_VISIBLE = 0x2,
    OBJECT_PERSISTENT = 0x4,
    OBJECT_COLLISION = 0x8,          // has, or is the target of, a collision event
    OBJECT_IN_TREES = 0x10,          // its instances may enter the collision trees
    OBJECT_PARENT_COLLISION = 0x20,  // an ancestor takes part in a collision event
    OBJECT_EXPANDED = 0x40,          // collision events expanded to descendants
    OBJECT_MANAGED = 0x80,
    OBJECT_DEFAULT_FLAGS = OBJECT_VISIBLE | OBJECT_IN_TREES,
};

// A node of an object's instance list.
struct SInstanceListNode {
    SInstanceListNode* m_pNext;
    SInstanceListNode* m_pPrev;
    CInstance* m_pInstance;
};

// A list of instances in the order they joined. Each instance keeps the
// nodes that hold it (CInstance::m_listNodes), so leaving a list costs no
// search, and the list counts the nodes whose instance is in the counted
// state (no bit of INSTANCE_UNCOUNTED_MASK), which the flag word updates.
struct SInstanceList {
    SInstanceListNode* m_pFirst = nullptr;
    SInstanceListNode* m_pLast = nullptr;
    int32_t m_Count = 0;
    int32_t m_Counted = 0;
    void Append(CInstance* inst);
    // Unlinks the first node that holds the instance; false when none does.
    bool Remove(CInstance* inst);
    void Clear();
    // Unlinks and frees one node of this list (the instance's record of it
    // is the caller's to drop).
    void Unlink(SInstanceListNode* node);
};

using CEventMap = CHashMap<uint64_t, CEvent*, 3>;
using CChildMap = CHashMap<int, CObjectKT*, 2>;

class CObjectKT {
    // Marks an empty place among the kept answers (m_keptEvents).
    static constexpr uint64_t kNoKey = ~uint64_t(0);

public:
    // An empty object with the index and the defaults.
    explicit CObjectKT(int index);
    // An object with a name and, optionally, a parent already linked.
    CObjectKT(int index, const char* name, CObjectKT* parent = nullptr);
    ~CObjectKT();
    CObjectKT(const CObjectKT&) = delete;
    CObjectKT& operator=(const CObjectKT&) = delete;

    // Restores the defaults, frees the name, empties the instance lists and the
    // event map (the events stay with their owners).
    void Clear();
    void SetName(const char* name);
    void SetNameRef(char* name);
    // Fills the object from its record at `record` in the data file; throws
    // DataFileError when the record or its events lie outside the file.
    bool LoadFromChunk(const DataFileView& file, uint32_t record);

    // The event the object runs for (type, number), its own or inherited;
    // null when it has none. The dispatch asks this for every instance and
    // every event it runs, each frame: the answers are kept (see
    // m_keptEvents), so a frame's look-ups stay out of the map.
    CEvent* GetEventRecursive(int type, int number) const {
        const uint32_t at = KeptEventAt(type, number);
        const KeptEvent& kept = m_keptEvents[at];
        if (kept.key == EventKey(type, number)) return kept.event;
        return FindAndKeepEvent(type, number, at);
    }
    // A kept answer, and what the dispatch keeps beside it: while the code
    // stamp (g_codeStamp) equals `stamp`, the event's code is a compiled
    // block whose routine is `routine` (null when its entry has none) and
    // the event's owner is `owner`. Any other stamp says nothing; a new
    // answer starts with none.
    struct KeptEvent {
        uint64_t key = kNoKey;
        CEvent* event = nullptr;
        mutable uint64_t stamp = 0;
        mutable CompiledScriptFn routine = nullptr;
        mutable int32_t owner = -1;
    };
    // GetEventRecursive, also giving the place that keeps the answer (null
    // for a key that is never kept).
    CEvent* GetEventRecursive(int type, int number, const KeptEvent*& place) const {
        const uint32_t at = KeptEventAt(type, number);
        const KeptEvent& kept = m_keptEvents[at];
        place = number >= 0 ? &kept : nullptr;
        if (kept.key == EventKey(type, number)) return kept.event;
        return FindAndKeepEvent(type, number, at);
    }
    CEvent* GetEventDirect(int type, int number) const;
    // Whether the map holds the event. The draw walks ask this of every
    // drawn instance for each of the frame's draw passes, so the Draw
    // events' answers are kept as bits, learnt from the map after each
    // change to it.
    bool HasEventRecursive(int type, int number) const {
        if (type == kDrawEventType && static_cast<unsigned>(number) < kDrawEventNumbers) {
            if (!m_drawEventsKnown) LearnDrawEvents();
            return (m_drawEvents[number >> 6] >> (number & 63)) & 1u;
        }
        return HasEventInMap(type, number);
    }
    // Adds an own event (the object becomes its owner when none is set and
    // frees it with itself); a replaced own event is freed.
    void AddEvent(int type, int number, CEvent* event);
    // True when the index names the parent or a further ancestor; the object
    // itself does not count (look-ups that accept it test its index as well).
    bool IsDecendentOf(int index) const;

    // Own list and the lists with descendants of this object and its ancestors.
    void AddInstance(CInstance* inst);
    void RemoveInstance(CInstance* inst);
    void ClearInstanceInfo();

    void CopyParentEvents();
    void ExpandCollisionEvents();
    void AddEventForChildrenRecursively(CEvent* event, CObjectKT* target, int type);
    void SetInCollisionRecursive();
    void ClearParentEvents();
    // Drops every map entry that holds one of these events.
    void ForgetEvents(const std::vector<CEvent*>& events);

    char* m_pName = nullptr;
    CObjectKT* m_pParent = nullptr;
    CChildMap* m_childrenMap;
    CEventMap* m_eventsMap;
    // The events this object defined (and owns); the map also holds inherited ones.
    std::vector<CEvent*> m_ownEvents;
    std::vector<float> m_PhysicsShapePoints;
    bool m_UsesPhysics = false;
    bool m_IsSensor = false;
    bool m_Awake = false;
    bool m_Kinematic = false;
    int32_t m_PhysicsShape = 0;
    int32_t m_PhysicsGroup = 0;
    float m_PhysicsDensity = 0;
    float m_PhysicsRestitution = 0;
    float m_PhysicsLinearDamping = 0;
    float m_PhysicsAngularDamping = 0;
    float m_PhysicsFriction = 0;
    int32_t m_PhysicsShapePointCount = 0;
    // Instances whose object is exactly this one.
    SInstanceList m_OwnInstances;
    // Instances of this object and of its descendants: head, tail and count.
    SInstanceList m_Instances;
    SInstanceListNode*& m_pFirstInstance = m_Instances.m_pFirst;
    SInstanceListNode*& m_pLastInstance = m_Instances.m_pLast;
    uint32_t m_Flags = OBJECT_DEFAULT_FLAGS;
    bool m_Managed = false;  // mirrors OBJECT_MANAGED
    int32_t m_SpriteIndex = -1;
    int32_t m_Depth = 0;
    int32_t m_ParentIndex = -1;
    int32_t m_MaskIndex = -1;
    int32_t m_ID;

private:
    // The Draw event's type and the numbers whose presence is kept as bits.
    static constexpr int kDrawEventType = 8;
    static constexpr unsigned kDrawEventNumbers = 256;
    bool HasEventInMap(int type, int number) const;
    void LearnDrawEvents() const;
    // Every change to the event map calls this, so the bits are learnt again
    // and no kept answer outlives the map it was read from.
    void EventsChanged() {
        m_drawEventsKnown = false;
        ForgetKeptEvents();
    }
    mutable uint64_t m_drawEvents[kDrawEventNumbers / 64] = {};
    mutable bool m_drawEventsKnown = false;

    // The map's last answers, found or not, one per place: the place of a
    // key mixes its number's low bits and its type, so that the events run
    // every frame (the three Step events, Draw, Draw GUI and the Draw
    // Begin/End and Pre/Post events) each have a place of their own. A key
    // with a negative number is never kept: its key (the number
    // sign-extended) may equal kNoKey, which marks an empty place.
    static constexpr uint32_t kKeptEvents = 16;
    static uint32_t KeptEventAt(int type, int number) {
        const uint32_t n = uint32_t(number);
        return (n + (n >> 6) + 2 * uint32_t(type)) & (kKeptEvents - 1);
    }
    CEvent* FindAndKeepEvent(int type, int number, uint32_t at) const;
    void ForgetKeptEvents() const {
        for (KeptEvent& kept : m_keptEvents) kept = {kNoKey, nullptr};
    }
    mutable KeptEvent m_keptEvents[kKeptEvents];
};

// Number of object indices in use (the internal object included), the
// internal object's index, and whether any object is managed.
extern int g_ObjectNumber;
extern int g_DummyObjectIndex;
extern bool g_AnyManagedObject;

// The object of an index, or null.
CObjectKT* Object_Data(int index);
bool Object_Exists(int index);
// The object's name, or null when there is no such object (callers that show
// it print "<undefined>").
const char* Object_Name(int index);
// The first object in registry order with exactly that name, or -1.
int Object_Find(const char* name);
// Appends every index in registry order, leaving out internal objects.
void Object_List(std::vector<int>& out);
// Calls fn(object) for every object in registry order.
template <typename Fn>
void Object_ForEach(Fn fn);
// Registers an object under its index (the loader's job; tests use it too).
void Object_Add(CObjectKT* obj);
// A new empty internal object "__ZVInternalObject__<n>" with n = g_ObjectNumber; returns n.
int Object_Add();
int CreateDummyObject();
bool Object_Delete(int index);
void Object_ClearAllInstanceInfo();
// Deletes every object and starts an empty registry.
void Object_Init();
// The "OBJT" chunk: objects, parents, inherited and expanded events, the
// internal object, then the per-event object lists. Throws DataFileError on damage.
void Object_Load(uint8_t* data, uint32_t length, uint8_t* base);
bool Object_Prepare();
void PatchParents();
void FINALIZE_Object_Main();

// ---- the registry (512 buckets by index, new nodes at the head) ----------------

struct CObjectRegistryNode {
    CObjectRegistryNode* m_pPrev;
    CObjectRegistryNode* m_pNext;
    int32_t m_key;
    CObjectKT* m_pValue;
};
struct CObjectRegistry {
    static constexpr int kBuckets = 512;
    // Indices below this are also kept by index (m_byIndex); others (a
    // negative one, or far past any loaded object) only in the buckets.
    static constexpr int kDenseIndices = 1 << 20;
    CObjectRegistryNode* m_pFirst[kBuckets] = {};
    CObjectRegistryNode* m_pLast[kBuckets] = {};
    int32_t m_Count = 0;
    // The object of each index that Object_Data gives (its bucket's newest
    // node of that index), null for none, kept with every change of the
    // buckets: the dispatch looks up each instance's object for every event
    // it runs, every frame, and a bucket's list is two reads of cold memory.
    std::vector<CObjectKT*> m_byIndex;
};
extern CObjectRegistry* g_ObjectHash;

template <typename Fn>
void Object_ForEach(Fn fn) {
    if (!g_ObjectHash) return;
    for (int b = 0; b < CObjectRegistry::kBuckets; ++b)
        for (CObjectRegistryNode* n = g_ObjectHash->m_pFirst[b]; n; n = n->m_pNext)
            if (n->m_pValue) fn(n->m_pValue);
}

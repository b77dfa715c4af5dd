// Objects, their events and instance lists, and the object registry.
#include "runtime/world/Object.h"

#include "runtime/core/code/CodeSources.h"
#include "runtime/data/GameHeader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_set>

#include "runtime/core/support/Console.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/support/Timing.h"
#include "runtime/core/values/String.h"
#include "runtime/data/DataFileView.h"
#include "runtime/world/Event.h"
#include "runtime/world/Instance.h"
#include "runtime/world/ObjectLists.h"

// Keeps the instance templates of the world: each object has a map of event pointers keyed by type
// and number, lists of its instances, and a place in a bucketed registry. Loading reads the
// records into objects and registers them, then links parents, copies inherited events and expands
// collision events to the targets' descendants, in that order, since each step reads what the one
// before left. Maps share event pointers between objects, but only the defining object frees an
// event. Any code that changes an event map must call EventsChanged, or look-ups answer from stale
// kept results.
int g_ObjectNumber = 0;
int g_DummyObjectIndex = 0;
bool g_AnyManagedObject = false;

// ---- instance lists ------------------------------------------------------------

namespace {

// Reads the flag word as it is now. The list totals stay right only if a flag change on a listed
// instance also adjusts m_Counted of the lists that hold it.
bool Counted(const CInstance* inst) { return (inst->m_InstFlags & INSTANCE_UNCOUNTED_MASK) == 0; }

}  // namespace

// Joins at the tail and records the node in the instance, so that Remove and Clear can find the
// pair from either side. A null instance still gets a node and raises m_Count, but has no record
// and never raises m_Counted.
void SInstanceList::Append(CInstance* inst) {
    auto* node = new SInstanceListNode{nullptr, m_pLast, inst};
    (m_pLast ? m_pLast->m_pNext : m_pFirst) = node;
    m_pLast = node;
    ++m_Count;
    ++g_InstanceWorldVersion;
    if (inst) {
        inst->m_listNodes.push_back({this, node});
        if (Counted(inst)) ++m_Counted;
    }
}

// A missing neighbour means the node is at an end, so the list's own head or tail pointer is
// changed instead. The instance is read for the counted total before the node is freed.
void SInstanceList::Unlink(SInstanceListNode* n) {
    (n->m_pPrev ? n->m_pPrev->m_pNext : m_pFirst) = n->m_pNext;
    (n->m_pNext ? n->m_pNext->m_pPrev : m_pLast) = n->m_pPrev;
    if (n->m_pInstance && Counted(n->m_pInstance)) --m_Counted;
    delete n;
    --m_Count;
    ++g_InstanceWorldVersion;
}

// Nodes join at the tail, so the instance's earliest recorded node of this
// list is the first node of the list that holds it.
bool SInstanceList::Remove(CInstance* inst) {
    if (!inst) return false;
    auto& refs = inst->m_listNodes;
    // Searches the instance's few records, not the list. An instance of an object with two
    // ancestors has four: one for the own list and one for each of the three lists along the
    // chain.
    for (auto r = refs.begin(); r != refs.end(); ++r) {
        if (r->list != this) continue;
        SInstanceListNode* n = r->node;
        // The node pointer was copied out first because erasing invalidates r. The record goes
        // before the node is freed, so the instance never refers to freed memory.
        refs.erase(r);
        Unlink(n);
        return true;
    }
    return false;
}

void SInstanceList::Clear() {
    while (m_pFirst) {
        SInstanceListNode* n = m_pFirst;
        if (CInstance* inst = n->m_pInstance) {
            auto& refs = inst->m_listNodes;
            // Matches by node rather than by list, because the same instance may sit in this list
            // more than once and each node has its own record.
            for (auto r = refs.begin(); r != refs.end(); ++r)
                if (r->node == n) {
                    refs.erase(r);
                    break;
                }
        }
        m_pFirst = n->m_pNext;
        delete n;
    }
    m_pLast = nullptr;
    m_Count = 0;
    m_Counted = 0;
    // The version moves even when the list was already empty, so a change of it does not prove
    // that membership changed.
    ++g_InstanceWorldVersion;
}

// ---- the object ------------------------------------------------------------------

CObjectKT::CObjectKT(int index) : m_childrenMap(new CChildMap()), m_eventsMap(new CEventMap()), m_ID(index) {}

// Links both directions of the parent relation, but neither registers the object nor copies the
// parent's events; those remain the caller's steps.
CObjectKT::CObjectKT(int index, const char* name, CObjectKT* parent) : CObjectKT(index) {
    SetName(name);
    if (parent) {
        m_pParent = parent;
        m_ParentIndex = parent->m_ID;
        parent->m_childrenMap->Insert(index, this);
    }
}

CObjectKT::~CObjectKT() {
    // Only the events this object defined are freed: the map's other entries
    // may point at events of objects that are already gone.
    for (CEvent* e : m_ownEvents) delete e;
    delete m_eventsMap;
    delete m_childrenMap;
    // Emptying the lists also drops the nodes' records from the instances, which would otherwise
    // keep pointers to freed nodes and to lists inside this object.
    m_OwnInstances.Clear();
    m_Instances.Clear();
    ZVStrFree(m_pName);
}

// The index, the child map, the physics fields and m_ownEvents are left alone. Events defined here
// leave the map but are still freed by the destructor.
void CObjectKT::Clear() {
    m_Flags = OBJECT_DEFAULT_FLAGS;
    m_Managed = false;
    m_SpriteIndex = -1;
    m_Depth = 0;
    m_ParentIndex = -1;
    m_MaskIndex = -1;
    m_pParent = nullptr;
    ZVStrFree(m_pName);
    m_pName = nullptr;
    m_OwnInstances.Clear();
    m_Instances.Clear();
    m_eventsMap->Clear();
    EventsChanged();
}

// Keeps its own copy of the text. A null or empty name is stored as null, so code that compares
// names has to test for null first.
void CObjectKT::SetName(const char* name) {
    ZVStrFree(m_pName);
    m_pName = (name && name[0]) ? ZVStrDup(name) : nullptr;
}

// Takes the pointer over without copying. It is later released with ZVStrFree, so it must come
// from the matching allocator and the caller must not free it.
void CObjectKT::SetNameRef(char* name) {
    ZVStrFree(m_pName);
    m_pName = name;
}

CEvent* CObjectKT::FindAndKeepEvent(int type, int number, uint32_t at) const {
    CEvent* e = nullptr;
    if (!m_eventsMap->Find(EventKey(type, number), e)) e = nullptr;
    // A miss is kept as a null event, so asking again for an event the object lacks also skips the
    // map. The new answer replaces whatever other key used this place.
    if (number >= 0) m_keptEvents[at] = {EventKey(type, number), e};
    return e;
}

// Inherited events sit in the same map, so the owner index tells them apart: an event taken from
// parent 3 and found through object 7 has owner 3 and gives null here.
CEvent* CObjectKT::GetEventDirect(int type, int number) const {
    CEvent* e = GetEventRecursive(type, number);
    return e && e->m_OwnerObjectID == m_ID ? e : nullptr;
}

bool CObjectKT::HasEventInMap(int type, int number) const {
    if (type < 0 || type > MAX_EVENT_TYPE) {
        ZVAssertFailed("((etype < 0) || (etype > MAX_EVENT_TYPE)) == false", __FILE__, __LINE__);
        return false;
    }
    return m_eventsMap->FindElement(EventKey(type, number)) != nullptr;
}

void CObjectKT::LearnDrawEvents() const {
    // The header repeats the type number as a constant of its own; this stops the build if the two
    // ever differ.
    static_assert(kDrawEventType == EVENT_DRAW);
    std::fill(std::begin(m_drawEvents), std::end(m_drawEvents), 0);
    for (int i = 0; i < m_eventsMap->GetCapacity(); ++i) {
        const auto& e = m_eventsMap->ElementAt(i);
        // A slot is in use only when its hash is positive. The upper half of the key is the event
        // type and the lower half its number.
        if (e.hash <= 0 || (e.k >> 32) != uint64_t(kDrawEventType)) continue;
        const uint64_t number = e.k & 0xFFFFFFFFu;
        // Each word holds 64 numbers: number 70 sets bit 6 of word 1. Numbers of 256 and above get
        // no bit, and HasEventRecursive asks the map for those.
        if (number < kDrawEventNumbers) m_drawEvents[number >> 6] |= uint64_t(1) << (number & 63);
    }
    m_drawEventsKnown = true;
}

void CObjectKT::AddEvent(int type, int number, CEvent* event) {
    EventsChanged();
    // An event that already names another owner keeps it. It is then mapped here but not added to
    // m_ownEvents, so this object will not free it.
    if (event->m_OwnerObjectID < 0) event->m_OwnerObjectID = m_ID;
    const uint64_t key = EventKey(type, number);
    CEvent* old = nullptr;
    m_eventsMap->Find(key, old);
    m_eventsMap->Insert(key, event);
    // Only a replaced event found in m_ownEvents is freed. An inherited one belongs to an
    // ancestor, and other maps may still point at it.
    if (old && old != event)
        for (size_t i = 0; i < m_ownEvents.size(); ++i)
            if (m_ownEvents[i] == old) {
                m_ownEvents.erase(m_ownEvents.begin() + std::ptrdiff_t(i));
                delete old;
                break;
            }
    if (event->m_OwnerObjectID == m_ID) m_ownEvents.push_back(event);
}

// Works purely by comparing pointers, so it has to run before the events are freed: afterwards a
// new event could reuse one of the addresses.
void CObjectKT::ForgetEvents(const std::vector<CEvent*>& events) {
    if (events.empty()) return;
    const std::unordered_set<CEvent*> gone(events.begin(), events.end());
    bool any = false;
    // A first pass only looks for a match, so an object that holds none of the events keeps its
    // cached answers and builds no key list.
    for (int i = 0; i < m_eventsMap->GetCapacity() && !any; ++i) {
        auto& e = m_eventsMap->ElementAt(i);
        any = e.hash > 0 && gone.count(e.v);
    }
    if (!any) return;
    // Keys are collected before anything is deleted, because a deletion moves elements and would
    // upset a walk by slot position.
    std::vector<uint64_t> keys;
    for (int i = 0; i < m_eventsMap->GetCapacity(); ++i) {
        auto& e = m_eventsMap->ElementAt(i);
        if (e.hash > 0 && gone.count(e.v)) keys.push_back(e.k);
    }
    for (uint64_t k : keys) m_eventsMap->DeleteCheckKey(k);
    EventsChanged();
}

void CObjectKT::AddInstance(CInstance* inst) {
    m_OwnInstances.Append(inst);
    int guard = 0;
    // The walk starts at this object, so its instance joins both of its lists and then the list of
    // each ancestor. The guard ends the walk if the parent chain forms a loop.
    for (CObjectKT* o = this; o && guard <= 100000; o = o->m_pParent, ++guard) o->m_Instances.Append(inst);
}

// Follows the parent links as they are now. If m_pParent changed since AddInstance, the lists of
// the former ancestors would keep the instance.
void CObjectKT::RemoveInstance(CInstance* inst) {
    m_OwnInstances.Remove(inst);
    int guard = 0;
    for (CObjectKT* o = this; o && guard <= 100000; o = o->m_pParent, ++guard) o->m_Instances.Remove(inst);
}

void CObjectKT::ClearInstanceInfo() {
    m_OwnInstances.Clear();
    m_Instances.Clear();
}

// Walks from the nearest ancestor outwards and adds only absent keys, so an own event beats the
// parent's and the parent's beats the grandparent's. Since the whole chain is walked, the order in
// which objects are processed does not matter. Only pointers are copied, and ownership stays put.
void CObjectKT::CopyParentEvents() {
    EventsChanged();
    // A parent chain that loops back is ended where it repeats.
    int guard = 0;
    for (int p = m_ParentIndex; p >= 0 && guard < g_ObjectNumber + 1; ++guard) {
        CObjectKT* ancestor = Object_Data(p);
        if (!ancestor || ancestor == this) break;
        CEventMap* map = ancestor->m_eventsMap;
        for (int i = 0; i < map->GetCapacity(); ++i) {
            auto& e = map->ElementAt(i);
            if (e.hash > 0 && !m_eventsMap->FindElement(e.k)) m_eventsMap->Insert(e.k, e.v);
        }
        p = ancestor->m_ParentIndex;
    }
}

namespace {

struct CollisionPair {
    CEvent* event;
    CObjectKT* target;
};
// Reused by every expansion.
std::vector<CollisionPair> g_collisionPairs;

bool IsCollisionKey(uint64_t key) { return (key >> 32) == uint64_t(EVENT_COLLISION); }
// Recovers the signed object index that was packed into the lower half of the key, so a stored
// 0xFFFFFFFF comes back as -1.
int TargetOf(uint64_t key) { return int(int32_t(uint32_t(key & 0xFFFFFFFFu))); }

}  // namespace

void CObjectKT::AddEventForChildrenRecursively(CEvent* event, CObjectKT* target, int type) {
    EventsChanged();
    for (int i = 0; i < target->m_childrenMap->GetCapacity(); ++i) {
        auto& c = target->m_childrenMap->ElementAt(i);
        if (c.hash <= 0 || !c.v) continue;
        const uint64_t key = EventKey(type, c.v->m_ID);
        // A child that already has an entry is skipped with its whole branch, because its own
        // entry is expanded to that branch separately. With events for A and its child B, a
        // grandchild C below B gets B's event. The test also ends a looped child tree.
        if (m_eventsMap->FindElement(key)) continue;
        m_eventsMap->Insert(key, event);
        AddEventForChildrenRecursively(event, c.v, type);
    }
}

void CObjectKT::ExpandCollisionEvents() {
    if (m_Flags & OBJECT_EXPANDED) return;
    // Set first so that a parent chain that loops back ends here.
    m_Flags |= OBJECT_EXPANDED;
    EventsChanged();
    // The parent goes first so that its map is complete when it is copied from below. It must also
    // come before the shared pair list is cleared, since the recursion uses that same list.
    if (m_pParent && (m_pParent->m_Flags & OBJECT_EXPANDED) == 0) m_pParent->ExpandCollisionEvents();
    g_collisionPairs.clear();
    if (g_collisionPairs.capacity() < 256) g_collisionPairs.reserve(256);
    for (int i = 0; i < m_eventsMap->GetCapacity(); ++i) {
        auto& e = m_eventsMap->ElementAt(i);
        if (e.hash <= 0 || !IsCollisionKey(e.k)) continue;
        CObjectKT* target = Object_Data(TargetOf(e.k));
        if (target && target->m_childrenMap->GetCount() > 0) g_collisionPairs.push_back({e.v, target});
    }
    // The pairs were gathered before any insertion because inserting can rearrange the map being
    // walked. From here on the loop uses a local copy, independent of the shared buffer.
    const std::vector<CollisionPair> pairs = g_collisionPairs;
    for (const CollisionPair& p : pairs) AddEventForChildrenRecursively(p.event, p.target, EVENT_COLLISION);
    // Takes over collision events the parent gained by its own expansion, after this object's
    // entries are in place so that those win. Entries whose target object does not exist are left
    // out.
    if (m_pParent) {
        CEventMap* map = m_pParent->m_eventsMap;
        for (int i = 0; i < map->GetCapacity(); ++i) {
            auto& e = map->ElementAt(i);
            if (e.hash <= 0 || !IsCollisionKey(e.k) || !Object_Exists(TargetOf(e.k))) continue;
            if (!m_eventsMap->FindElement(e.k)) m_eventsMap->Insert(e.k, e.v);
        }
    }
}

void CObjectKT::SetInCollisionRecursive() {
    // An object that already carries either flag stops the descent, so its branch is not visited
    // from here. This also ends the recursion on a looped tree.
    if (m_Flags & (OBJECT_COLLISION | OBJECT_PARENT_COLLISION)) return;
    m_Flags |= OBJECT_PARENT_COLLISION;
    for (int i = 0; i < m_childrenMap->GetCapacity(); ++i) {
        auto& c = m_childrenMap->ElementAt(i);
        if (c.hash > 0 && c.v) c.v->SetInCollisionRecursive();
    }
}

void CObjectKT::ClearParentEvents() {
    // Deleting moves later elements back, so the keys are gathered first.
    std::vector<uint64_t> inherited;
    for (int i = 0; i < m_eventsMap->GetCapacity(); ++i) {
        auto& e = m_eventsMap->ElementAt(i);
        // Ownership decides, not the key: an own collision event that was spread to a target's
        // descendants stays under all those keys. Entries with a null event are dropped as well.
        if (e.hash > 0 && !(e.v && e.v->m_OwnerObjectID == m_ID)) inherited.push_back(e.k);
    }
    for (uint64_t k : inherited) m_eventsMap->DeleteCheckKey(k);
    EventsChanged();
}

bool CObjectKT::LoadFromChunk(const DataFileView& f, uint32_t record) {
    Clear();
    // 36 bytes cover the nine words at offsets 0 to 32 that every data version has. Word 0 leads
    // to the name and is read by Object_Load.
    f.Require(record, 36, "object record");
    auto w = [&](uint32_t at) { return f.I32(uint64_t(record) + at, "object record"); };
    auto fl = [&](uint32_t at) {
        const uint32_t u = f.U32(uint64_t(record) + at, "object record");
        float v;
        std::memcpy(&v, &u, 4);
        return v;
    };
    m_SpriteIndex = w(4);
    m_Depth = w(20);
    m_ParentIndex = w(28);
    m_MaskIndex = w(32);
    if (w(16)) m_Flags |= OBJECT_SOLID;
    // Clear leaves the visible flag set, so a zero word must remove it. The solid, persistent and
    // managed flags start off and only need setting.
    if (w(8))
        m_Flags |= OBJECT_VISIBLE;
    else
        m_Flags &= ~OBJECT_VISIBLE;
    if (w(24)) m_Flags |= OBJECT_PERSISTENT;
    if (w(12)) {
        m_Flags |= OBJECT_MANAGED;
        m_Managed = true;
        // Once set it stays set for the whole registry; Object_Init resets it.
        g_AnyManagedObject = true;
    }
    uint32_t pos = 36;
    if (g_wadVersion >= 6) {
        m_UsesPhysics = w(36) != 0;
        m_IsSensor = w(40) != 0;
        m_PhysicsShape = w(44);
        m_PhysicsDensity = fl(48);
        m_PhysicsRestitution = fl(52);
        m_PhysicsGroup = w(56);
        m_PhysicsLinearDamping = fl(60);
        m_PhysicsAngularDamping = fl(64);
        const int32_t points = w(68);
        // Checked while still signed, because the casts to unsigned below would turn -1 into an
        // enormous size.
        if (points < 0) throw DataFileError("object physics point count is negative");
        if (g_wadVersion >= 9) {
            m_PhysicsFriction = fl(72);
            m_Awake = w(76) != 0;
            m_Kinematic = w(80) != 0;
            pos = 84;
        } else {
            m_PhysicsFriction = 0.2f;
            m_Awake = true;
            m_Kinematic = false;
            pos = 72;
        }
        f.Require(uint64_t(record) + pos, uint64_t(points) * 8, "object physics points");
        m_PhysicsShapePointCount = points;
        // A point is two floats, 8 bytes. With version 9 and three points the list runs from
        // offset 84 to 108, where the event table then begins.
        m_PhysicsShapePoints.resize(size_t(points) * 2);
        for (int32_t i = 0; i < points * 2; ++i) m_PhysicsShapePoints[size_t(i)] = fl(pos + uint32_t(i) * 4);
        pos += uint32_t(points) * 8;
    }
    // The event table: a count of types, then per type a list of event records.
    const uint64_t table = uint64_t(record) + pos;
    const uint32_t types = f.U32(table, "object event table");
    // The count is widened to 64 bits before multiplying, so a huge value cannot wrap round to a
    // small size and pass the check.
    f.Require(table + 4, uint64_t(types) * 4, "object event table");
    for (uint32_t t = 0; t < types; ++t) {
        // List and record offsets count from the start of the file, not from the object record.
        // The position t in the table is itself the event type.
        const uint32_t list = f.U32(table + 4 + 4ull * t, "object event list");
        const uint32_t events = f.U32(list, "object event list");
        f.Require(uint64_t(list) + 4, uint64_t(events) * 4, "object event list");
        for (uint32_t e = 0; e < events; ++e) {
            const uint32_t rec = f.U32(uint64_t(list) + 4 + 4ull * e, "object event record");
            const int32_t number = f.I32(rec, "object event record");
            f.Require(uint64_t(rec) + 4, 4, "event action list");
            auto* ev = new CEvent(m_ID);
            if (!ev->LoadFromChunk(f.base() + rec + 4, f.base(), f.size())) {
                // This event has not reached m_ownEvents yet, so it is freed here. Those added
                // earlier are freed when Object_Load deletes the object.
                delete ev;
                throw DataFileError("event action list runs past the end of the file");
            }
            AddEvent(int(t), number, ev);
        }
    }
    return true;
}

// ---- the registry ------------------------------------------------------------------

namespace {

// Buckets take new nodes at the head, so with duplicate indices the newest is found. Indices 1 and
// 513 share bucket 1, hence the key test.
CObjectRegistryNode* FindNode(int index) {
    if (!g_ObjectHash) return nullptr;
    for (CObjectRegistryNode* n = g_ObjectHash->m_pFirst[index & (CObjectRegistry::kBuckets - 1)]; n; n = n->m_pNext)
        if (n->m_key == index) return n;
    return nullptr;
}

void Unlink(CObjectRegistryNode* n) {
    const int key = n->m_key;
    const int b = key & (CObjectRegistry::kBuckets - 1);
    (n->m_pPrev ? n->m_pPrev->m_pNext : g_ObjectHash->m_pFirst[b]) = n->m_pNext;
    (n->m_pNext ? n->m_pNext->m_pPrev : g_ObjectHash->m_pLast[b]) = n->m_pPrev;
    delete n;
    --g_ObjectHash->m_Count;
    // An older object of the same index, if any, is the one found now.
    std::vector<CObjectKT*>& dense = g_ObjectHash->m_byIndex;
    // Keeps the direct table in step with the buckets. The node is already unlinked, so the search
    // can only find another object of that index.
    if (key >= 0 && size_t(key) < dense.size()) {
        const CObjectRegistryNode* older = FindNode(key);
        dense[size_t(key)] = older ? older->m_pValue : nullptr;
    }
}

constexpr const char kInternalPrefix[] = "__ZVInternalObject__";

}  // namespace

int Object_Find(const char* name) {
    if (!name) return -1;
    int found = -1;
    Object_ForEach([&](CObjectKT* o) {
        // The walk cannot be stopped early, so later matches are ignored. Registry order goes by
        // bucket: object 512, in bucket 0, comes before object 1.
        if (found < 0 && o->m_pName && std::strcmp(o->m_pName, name) == 0) found = o->m_ID;
    });
    return found;
}

void Object_List(std::vector<int>& out) {
    Object_ForEach([&](CObjectKT* o) {
        if (!o->m_pName || std::strncmp(o->m_pName, kInternalPrefix, sizeof kInternalPrefix - 1) != 0)
            out.push_back(o->m_ID);
    });
}

// The registry takes ownership: the object is freed by Object_Delete or when the registry is
// emptied. An object with an index already in use hides the older one without removing it.
void Object_Add(CObjectKT* obj) {
    if (!g_ObjectHash) g_ObjectHash = new CObjectRegistry();
    const int b = obj->m_ID & (CObjectRegistry::kBuckets - 1);
    // A null m_pPrev marks the head of a bucket. If the bucket was empty, the new node becomes its
    // tail too.
    auto* n = new CObjectRegistryNode{nullptr, g_ObjectHash->m_pFirst[b], obj->m_ID, obj};
    (g_ObjectHash->m_pFirst[b] ? g_ObjectHash->m_pFirst[b]->m_pPrev : g_ObjectHash->m_pLast[b]) = n;
    g_ObjectHash->m_pFirst[b] = n;
    ++g_ObjectHash->m_Count;
    if (obj->m_ID >= 0 && obj->m_ID < CObjectRegistry::kDenseIndices) {
        std::vector<CObjectKT*>& dense = g_ObjectHash->m_byIndex;
        if (size_t(obj->m_ID) >= dense.size()) dense.resize(size_t(obj->m_ID) + 1, nullptr);
        dense[size_t(obj->m_ID)] = obj;
    }
    if (obj->m_ID >= g_ObjectNumber) g_ObjectNumber = obj->m_ID + 1;
}

int Object_Add() {
    const int index = g_ObjectNumber;
    auto* obj = new CObjectKT(index);
    char name[48];
    std::snprintf(name, sizeof name, "%s%d", kInternalPrefix, index);
    obj->SetName(name);
    Object_Add(obj);
    g_ObjectNumber = index + 1;
    return index;
}

int CreateDummyObject() {
    g_DummyObjectIndex = Object_Add();
    return g_DummyObjectIndex;
}

bool Object_Delete(int index) {
    CObjectRegistryNode* n = FindNode(index);
    // An index with no object counts as deleted already, so the result is true here as well.
    if (!n) return true;
    CObjectKT* obj = n->m_pValue;
    // Unlinking first keeps the walk below from visiting the object itself. The delete comes last
    // because that walk still reads its list of own events.
    Unlink(n);
    // Its parent must not keep it among its children.
    if (obj && obj->m_pParent) obj->m_pParent->m_childrenMap->DeleteCheckKey(obj->m_ID);
    // Descendants that inherited its events must not keep them.
    Object_ForEach([&](CObjectKT* o) {
        if (o->m_pParent == obj) o->m_pParent = nullptr;
        o->ForgetEvents(obj->m_ownEvents);
    });
    delete obj;
    return true;
}

void Object_ClearAllInstanceInfo() {
    Object_ForEach([](CObjectKT* o) { o->ClearInstanceInfo(); });
}

namespace {

void DeleteAllObjects() {
    if (!g_ObjectHash) return;
    for (int b = 0; b < CObjectRegistry::kBuckets; ++b) {
        CObjectRegistryNode* n = g_ObjectHash->m_pFirst[b];
        while (n) {
            // The next pointer is read before the node is freed. Objects may go in any order,
            // because each frees only the events it defined and leaves its parent and children
            // untouched.
            CObjectRegistryNode* next = n->m_pNext;
            delete n->m_pValue;
            delete n;
            n = next;
        }
    }
    delete g_ObjectHash;
    g_ObjectHash = nullptr;
}

}  // namespace

// Ends with an empty registry in place, whereas FINALIZE_Object_Main leaves none.
void Object_Init() {
    DeleteAllObjects();
    FINALIZE_Object_Lists();
    g_ObjectHash = new CObjectRegistry();
    g_ObjectNumber = 0;
    g_DummyObjectIndex = 0;
    g_AnyManagedObject = false;
}

void PatchParents() {
    Object_ForEach([](CObjectKT* o) {
        // The return skips just this object. The upper bound agrees with the loader's limit of
        // 100000 entries, whose last index is 99999.
        if (o->m_ParentIndex < 0 || o->m_ParentIndex > 99999) return;
        CObjectKT* p = Object_Data(o->m_ParentIndex);
        if (!p || p == o) return;
        o->m_pParent = p;
        p->m_childrenMap->Insert(o->m_ID, o);
    });
    // All parents are linked before any event is copied or expanded, because expansion needs
    // complete child maps. The time reported covers both event passes but not the linking.
    const int64_t t0 = Timing_Time();
    Object_ForEach([](CObjectKT* o) { o->CopyParentEvents(); });
    Object_ForEach([](CObjectKT* o) { o->ExpandCollisionEvents(); });
    rel_csol.Output("Collision Event time(microsecs)=%ld\n", static_cast<long>(Timing_Time() - t0));
}

void Object_Load(uint8_t* data, uint32_t length, uint8_t* base) {
    const DataFileView f = DataFileView::OfChunk(data, length, base);
    ChunkView chunk(f, uint32_t(data - base), length);
    const uint32_t n = chunk.Count(0, "object list");
    if (n > 100000) throw DataFileError("object list of " + std::to_string(n) + " entries is over the limit of 100000");
    if (!g_ObjectHash) g_ObjectHash = new CObjectRegistry();
    // Counts empty entries too. With five entries of which the last is empty, the number is 5 and
    // the internal object takes index 5, not 4.
    g_ObjectNumber = int(n);
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t record = chunk.Word(1 + i);
        // A zero offset is an empty entry: its index stays unused and the later objects keep their
        // positions as indices.
        if (record == 0) continue;
        auto* obj = new CObjectKT(int(i));
        try {
            obj->LoadFromChunk(f, record);
            // The name is set after the record is read, because LoadFromChunk begins with Clear,
            // which would drop it.
            obj->SetName(f.Text(f.U32(record, "object name"), "object name"));
        } catch (...) {
            delete obj;
            throw;
        }
        Object_Add(obj);
    }
    g_ObjectNumber = int(n);
    PatchParents();
    // Created after PatchParents, so it has no part in inheritance or collision expansion, but
    // before the object lists are built.
    CreateDummyObject();
    Create_Object_Lists();
}

bool Object_Prepare() { return true; }

void FINALIZE_Object_Main() {
    // With no registry there is nothing to release, so a second call does nothing.
    if (!g_ObjectHash) return;
    if (CObjectRegistryNode* n = FindNode(g_DummyObjectIndex)) {
        CObjectKT* obj = n->m_pValue;
        Unlink(n);
        delete obj;
    }
    g_DummyObjectIndex = 0;
    g_ObjectNumber = 0;
    DeleteAllObjects();
}

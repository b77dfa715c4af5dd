// Instances, the instance id table and the pending instance lists.
#include "runtime/world/Instance.h"

#include <cstring>
#include <unordered_set>
#include <vector>

#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/gc/GarbageCollector.h"
#include "runtime/core/gc/SlotTable.h"
#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/objects/StructVarsMap.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/RValue.h"
#include "runtime/graphics/Transform3D.h"
#include "runtime/sprites/SpriteTable.h"
#include "runtime/world/Object.h"
#include "runtime/world/Room.h"
#include "runtime/world/SpriteCollision.h"
#include "runtime/world/WakingInstances.h"
#include "runtime/world/WorldHooks.h"

// Creates, changes, copies and destroys instances, and keeps every structure that points at them
// in step. Changes of object, depth and activation are queued in three pending lists; each member
// remembers its place there, which makes membership tests and lookups quick. The activation list
// also carries running tallies, adjusted as instances join, leave or change flags, and rebuilt
// when its count was altered from outside. Object changes happen in two stages: ChangeObjectIndex
// switches the data at once and RelinkObjectTypes later moves the instance between object lists.
// Before its memory goes, an instance has to leave the lists, the collision structure and its
// objects, which PreFree, DisconnectFromLists and the destructor take care of.
int64_t CInstance::ms_CurrentCreateCounter = 0;
int32_t CInstance::ms_markedCount = 0;
int32_t CInstance::ms_provisionallyDeadCount = 0;

// Both are raised together by Activate, Deactivate and SetDeactivated, and only when the call
// really altered the flags.
bool g_ActiveListDirty = false;
bool g_DeactiveListDirty = false;

// ---- pending lists ------------------------------------------------------------

namespace {

// Capacities of the pending lists (they start at 32 and double).
struct Capacity {
    // Points at the global variable rather than at the array, because growing the list may move
    // the array.
    CInstance** const* list;
    int capacity;
};
Capacity g_caps[3] = {{&g_InstanceChangeArray, 0}, {&g_InstanceChangeDepth, 0}, {&g_InstanceActivateDeactive, 0}};

// Compares the address of the caller's variable, so the reference must be to the global list
// itself; a local copy of the pointer would be taken for a foreign list.
int& CapacityOf(CInstance** const& list) {
    for (auto& c : g_caps)
        if (c.list == &list) return c.capacity;
    static int scratch = 0;  // a caller's own list: grows every time
    scratch = 0;
    return scratch;
}

}  // namespace

namespace {

// Which of the three pending lists this is (the index of its place in
// CInstance::m_pendingAt), or -1 for a list of a caller's own.
int SlotOf(const CInstance* const* list) {
    // A pending list that has never grown is null, and so may be a caller's own; without this test
    // a null list would match the first global that is still null.
    if (!list) return -1;
    if (list == g_InstanceChangeArray) return 0;
    if (list == g_InstanceChangeDepth) return 1;
    if (list == g_InstanceActivateDeactive) return 2;
    return -1;
}

// Goes by the variable, not the array, so it knows a pending list even before its first
// allocation. InstanceList_Add depends on that for the very first member.
int SlotOf(CInstance** const& list) {
    if (&list == &g_InstanceChangeArray) return 0;
    if (&list == &g_InstanceChangeDepth) return 1;
    if (&list == &g_InstanceActivateDeactive) return 2;
    return -1;
}

bool Searched(const CInstance* const* list, int count, const CInstance* inst) {
    for (int i = 0; i < count; ++i)
        if (list[i] == inst) return true;
    return false;
}

// The place of the instance in a pending list, or -1 when it is no member.
int PlaceIn(const CInstance* const* list, int count, int slot, const CInstance* inst) {
    // The remembered place is a hint that must be proved against the list. If an instance
    // remembers place 3 and the count is then set to 0 directly, the range test fails and it is no
    // member, so emptying a list needs no visit to its instances.
    const int at = inst->m_pendingAt[slot];
    return at >= 0 && at < count && list[at] == inst ? at : -1;
}

// Must equal the index both SlotOf functions give g_InstanceActivateDeactive.
constexpr int kActivationSlot = 2;

// The tally behind InstanceList_ActivationsSeen and the members behind
// InstanceList_WakingPresent, valid while the list's count equals s_tallied
// (a count written directly makes them differ).
int s_seen = 0;
int s_waking = 0;
int s_tallied = 0;
std::unordered_set<CInstance*> s_wakingPresent;

// False in just one case: the instance is deactivated but not yet marked as being in the
// deactivated list.
bool Seen(uint32_t flags) { return (flags & INSTANCE_DEACTIVATED) == 0 || (flags & INSTANCE_IN_DEACTIVATED_LIST) != 0; }

bool Waking(uint32_t flags) { return (flags & INSTANCE_IN_DEACTIVATED_LIST) != 0; }

bool WakingPresent(uint32_t flags) { return Waking(flags) && (flags & INSTANCE_SKIP_MASK) == 0; }

// Rebuilds both tallies and the set from the current flags, skipping null entries, then records
// the count they are valid for.
void Retally() {
    s_seen = s_waking = 0;
    s_wakingPresent.clear();
    for (int i = 0; i < g_InstanceActivateDeactiveCount; ++i)
        if (CInstance* inst = g_InstanceActivateDeactive[i]) {
            if (Seen(inst->m_InstFlags)) ++s_seen;
            if (Waking(inst->m_InstFlags)) ++s_waking;
            if (WakingPresent(inst->m_InstFlags)) s_wakingPresent.insert(inst);
        }
    s_tallied = g_InstanceActivateDeactiveCount;
}

}  // namespace

// The three queries rebuild lazily: nothing is recounted while the list changes through
// InstanceList_Add and InstanceList_Remove.
int InstanceList_ActivationsSeen() {
    if (s_tallied != g_InstanceActivateDeactiveCount) Retally();
    return s_seen;
}

int InstanceList_ActivationsWaking() {
    if (s_tallied != g_InstanceActivateDeactiveCount) Retally();
    return s_waking;
}

const std::unordered_set<CInstance*>& InstanceList_WakingPresent() {
    if (s_tallied != g_InstanceActivateDeactiveCount) Retally();
    return s_wakingPresent;
}

bool InstanceList_Contains(CInstance* const* list, int count, const CInstance* inst) {
    // A null instance has no remembered place to read, so it is looked for entry by entry.
    if (!inst) return Searched(list, count, inst);
    const int slot = SlotOf(list);
    return slot < 0 ? Searched(list, count, inst) : PlaceIn(list, count, slot, inst) >= 0;
}

// Adding a member again does nothing and keeps its first place. The list may be reallocated, so
// callers must not hold on to the old array pointer.
void InstanceList_Add(CInstance**& list, int& count, CInstance* inst) {
    const int slot = inst ? SlotOf(list) : -1;
    if (slot >= 0 ? PlaceIn(list, count, slot, inst) >= 0 : Searched(list, count, inst)) return;
    int& cap = CapacityOf(list);
    // If the list was released elsewhere, the recorded capacity describes memory that is gone.
    if (!list) cap = 0;
    if (count >= cap) {
        // A pending list with 32 of 32 places used grows to 64. For a caller's own list the
        // capacity reads 0, so with 40 entries this starts at 32 and the loop raises it to 64.
        int grown = cap < 32 ? 32 : cap * 2;
        while (grown <= count) grown *= 2;
        // A list that cannot grow takes no new instance (the failure is
        // already reported).
        if (!MemoryManager::Resize(list, size_t(grown), __FILE__, __LINE__)) return;
        cap = grown;
    }
    // Brings the tallies up to date before the new member is counted. If 5 members were tallied
    // and the count was then set to 0, skipping this would add 1 to the stale totals and mark them
    // valid.
    if (slot == kActivationSlot && s_tallied != count) Retally();
    ++g_InstanceWorldVersion;
    // The place is the count before it is raised, that is, the index written on the next line.
    if (slot >= 0) inst->m_pendingAt[slot] = count;
    list[count++] = inst;
    if (slot == kActivationSlot) {
        s_tallied = count;
        if (Seen(inst->m_InstFlags)) ++s_seen;
        if (Waking(inst->m_InstFlags)) ++s_waking;
        if (WakingPresent(inst->m_InstFlags)) s_wakingPresent.insert(inst);
    }
}

void InstanceList_Remove(CInstance**& list, int& count, CInstance* inst) {
    const int slot = inst ? SlotOf(list) : -1;
    // Whether or not the list still holds it (a count written directly
    // drops members unseen), the instance leaves the set: it may be on its
    // way to being freed.
    if (slot == kActivationSlot) s_wakingPresent.erase(inst);
    // Pending lists find the place from the instance; a null instance or a foreign list is scanned
    // for the first match.
    int i = -1;
    if (slot >= 0) {
        i = PlaceIn(list, count, slot, inst);
    } else {
        for (int k = 0; k < count && i < 0; ++k)
            if (list[k] == inst) i = k;
    }
    if (i < 0) return;
    ++g_InstanceWorldVersion;
    // Must run while the instance is still listed: the subtraction further down assumes that the
    // tallies include it.
    if (slot == kActivationSlot && s_tallied != count) Retally();
    // Closes the gap and keeps the order of the rest. Removing index 1 of 5 moves 3 pointers.
    std::memmove(list + i, list + i + 1, sizeof(CInstance*) * size_t(count - i - 1));
    --count;
    if (slot >= 0) {
        inst->m_pendingAt[slot] = -1;
        // The members behind it moved one place forward.
        for (int k = i; k < count; ++k)
            if (list[k]) list[k]->m_pendingAt[slot] = k;
    }
    if (slot == kActivationSlot) {
        // The tallies are corrected for the leaving member, so they are valid for the new count
        // and need no rebuild.
        s_tallied = count;
        if (Seen(inst->m_InstFlags)) --s_seen;
        if (Waking(inst->m_InstFlags)) --s_waking;
        s_wakingPresent.erase(inst);  // a fresh tally just above may have taken it in
    }
}

// ---- the instance ---------------------------------------------------------------

void CInstanceFlags::Changed(uint32_t was) {
    // `was` holds the bits before the change and m_bits those after it. What follows compares the
    // two, so only a real crossing adjusts a counter.
    ++g_InstanceWorldVersion;
    // An instance counts in its object lists while no bit of the mask is set. Setting a second bit
    // of the mask changes nothing, since it was already uncounted.
    const bool counted = (m_bits & INSTANCE_UNCOUNTED_MASK) == 0;
    if (counted != ((was & INSTANCE_UNCOUNTED_MASK) == 0)) {
        const int delta = counted ? 1 : -1;
        for (const CInstance::SListNodeRef& r : m_owner->m_listNodes) r.list->m_Counted += delta;
    }
    const bool tallyChanges = Seen(was) != Seen(m_bits) || Waking(was) != Waking(m_bits);
    const bool setChanges = WakingPresent(was) != WakingPresent(m_bits);
    // A stale tally or an instance outside the list needs no adjustment here: the next rebuild, or
    // InstanceList_Add, reads the flags as they then are.
    if ((tallyChanges || setChanges) && s_tallied == g_InstanceActivateDeactiveCount &&
        PlaceIn(g_InstanceActivateDeactive, g_InstanceActivateDeactiveCount, kActivationSlot, m_owner) >= 0) {
        // Each term is 1, 0 or -1. When a deactivated instance gains the mark of the deactivated
        // list, both predicates go from false to true and both tallies rise by 1.
        s_seen += int(Seen(m_bits)) - int(Seen(was));
        s_waking += int(Waking(m_bits)) - int(Waking(was));
        if (!setChanges) return;
        if (WakingPresent(m_bits))
            s_wakingPresent.insert(m_owner);
        else
            s_wakingPresent.erase(m_owner);
    }
}

void CInstance::LeaveAllObjectLists() {
    while (!m_listNodes.empty()) {
        // Taken as a copy, because pop_back destroys the element before the node is unlinked.
        const SListNodeRef r = m_listNodes.back();
        m_listNodes.pop_back();
        r.list->Unlink(r.node);
    }
}

namespace {

ZVObjectBase* InstancePrototype() {
    // One shared prototype for every instance, made on first use and kept for the run.
    static ZVObjectBase* proto = [] {
        auto* p = new ZVObjectBase(0, KIND_UNSET);
        // Not the instance kind: the prototype is a bare ZVObjectBase, and GetInstanceDepth casts
        // whatever carries that kind to CInstance.
        p->m_kind = OBJECT_KIND_STRUCT;
        p->m_className = "[[Instance]]";
        return p;
    }();
    return proto;
}

}  // namespace

// Does not enter the id table; the shorter constructor does that itself, and callers of Alloc have
// to see to it. The create counter is read here but not advanced.
CInstance::CInstance(float x, float y, int id, int objectIndex, bool addToObjectLists)
    : ZVObjectBase(0, KIND_UNSET), i_createcounter(ms_CurrentCreateCounter), i_id(id) {
    m_kind = OBJECT_KIND_INSTANCE;
    // The collector finds and frees only objects of its slot table: an
    // instance it is handed at destruction must be there.
    GCRegisterNewObject(this);
    m_pPrototype = InstancePrototype();
    for (int32_t& t : i_timer) t = -1;
    SetObjectIndex(objectIndex, addToObjectLists);
    i_x = i_xstart = i_xprevious = x;
    i_y = i_ystart = i_yprevious = y;
    // Comes after SetObjectIndex and works from the image fields, which no caller has had a chance
    // to change yet.
    UpdatePlainDrawFlag();
}

CInstance::CInstance(int id, int objectIndex) : CInstance(0.0f, 0.0f, id, objectIndex, true) {
    ms_ID2Instance.Insert(id, this);
}

CInstance* CInstance::Alloc(float x, float y, int id, int objectIndex, bool addToObjectLists) {
    return new CInstance(x, y, id, objectIndex, addToObjectLists);
}

// Has two ways through. On the collector's thread it frees just what the instance owns; otherwise
// it also takes the instance out of every shared structure. Much of that may already have been
// done by PreFree, and the repeated removals then find nothing.
CInstance::~CInstance() {
    delete i_skeletonanim;
    delete i_maskskeleton;
    i_skeletonanim = i_maskskeleton = nullptr;
    // The short way leaves the shared lists and the id table untouched, so the instance must have
    // left them before ThreadFree is called.
    if (m_freedOnCollectorThread) {
        delete i_pathdata;
        i_pathdata = nullptr;
        return;
    }
    // Whatever still refers to the instance lets go of it: its layer element,
    // its room list, the pending lists, the object lists, the trees and the id table.
    if (m_pRoom && (m_InstFlags & INSTANCE_ON_LAYER)) WorldLayers_RemoveInstance(m_pRoom, this);
    if (m_pRoom) m_pRoom->RemoveDeadInstance(this);
    InstanceList_Remove(g_InstanceChangeArray, g_InstanceChangeCount, this);
    InstanceList_Remove(g_InstanceChangeDepth, g_InstanceChangeDepthCount, this);
    InstanceList_Remove(g_InstanceActivateDeactive, g_InstanceActivateDeactiveCount, this);
    ReleasePhysicsObject();
    // Deleted outside the collector: give back the slot it took.
    if (m_slot >= 0) {
        ZVObjectSlot_Free(m_slot);
        m_slot = -1;
    }
    delete i_pathdata;
    i_pathdata = nullptr;
    WorldCollision_Remove(this);
    // During a pending object change the instance is still filed under the old object while
    // m_pObject is already the new one, so both are told.
    if (m_pObject) m_pObject->RemoveInstance(this);
    if (i_oldobject) i_oldobject->RemoveInstance(this);
    // No list may keep a node of a freed instance, whatever object it was
    // filed under.
    LeaveAllObjectLists();
    m_pObject = i_oldobject = nullptr;
    i_sequenceinst = nullptr;
    // One id may have several entries for the same instance; the loop runs until Remove finds no
    // more.
    while (ms_ID2Instance.Remove(i_id, this)) {
    }
    FreeVars();
}

// Solidity (with the collision tree's membership), visibility, persistence
// and the sprite, as the object gives them; the same whether the instance is
// made from the object or changed into it.
void CInstance::TakeObjectFlags(const CObjectKT* obj) {
    // A solid instance is handed to the collision tree for an update. One that is not solid leaves
    // the tree unless its object, or a parent, has collision events or the global switch keeps all
    // objects in.
    if (obj->m_Flags & OBJECT_SOLID) {
        m_InstFlags |= INSTANCE_SOLID | INSTANCE_BBOX_DIRTY;
        WorldCollision_MarkDirty(this);
    } else {
        m_InstFlags &= ~INSTANCE_SOLID;
        if ((obj->m_Flags & (OBJECT_COLLISION | OBJECT_PARENT_COLLISION)) == 0 && !g_fast_collision_add_all_objects)
            WorldCollision_Remove(this);
    }
    m_InstFlags =
        (obj->m_Flags & OBJECT_VISIBLE) ? (m_InstFlags | INSTANCE_VISIBLE) : (m_InstFlags & ~INSTANCE_VISIBLE);
    m_InstFlags =
        (obj->m_Flags & OBJECT_PERSISTENT) ? (m_InstFlags | INSTANCE_PERSISTENT) : (m_InstFlags & ~INSTANCE_PERSISTENT);
    SetSpriteIndex(obj->m_SpriteIndex);
}

// Sets the object at once, with no pending change; the constructor uses it. Object lists are left
// in any case, but joined only when addToLists is set.
void CInstance::SetObjectIndex(int index, bool addToLists) {
    i_objectindex = index;
    if (m_pObject) {
        m_pObject->RemoveInstance(this);
        m_pObject = nullptr;
    }
    // Only the stored index becomes 0. The lookup below still uses the index as passed, so -1 is
    // not resolved to object 0.
    if (i_objectindex == -1) i_objectindex = 0;
    CObjectKT* obj = Object_Data(index);
    // With no such object, m_pObject stays null and the mask, depth, sprite and flags keep their
    // values.
    if (!obj) return;
    m_pObject = obj;
    if (addToLists) obj->AddInstance(this);
    i_maskindex = obj->m_MaskIndex;
    i_depth = static_cast<float>(obj->m_Depth);
    TakeObjectFlags(obj);
    // Depth and this flag are taken here but not in ChangeObjectIndex, where an instance keeps
    // those it had.
    m_InstFlags =
        (obj->m_Flags & OBJECT_MANAGED) ? (m_InstFlags | INSTANCE_MANAGED) : (m_InstFlags & ~INSTANCE_MANAGED);
    m_InstFlags |= INSTANCE_BBOX_DIRTY;
    WorldCollision_MarkDirty(this);
}

// Takes the new object's data at once but leaves the object lists alone, so walking them is not
// disturbed. The instance waits in the change list for RelinkObjectTypes.
void CInstance::ChangeObjectIndex(int index) {
    InstanceList_Add(g_InstanceChangeArray, g_InstanceChangeCount, this);
    i_objectindex = index;
    m_InstFlags |= INSTANCE_OBJECT_CHANGED;
    // Keeps the object whose lists still hold the instance. For a change from A to B and then to C
    // before relinking, this stays A; B never listed it, so the relink goes straight from A to C.
    if (!i_oldobject) i_oldobject = m_pObject;
    CObjectKT* obj = Object_Data(index);
    if (!obj) {
        m_pObject = nullptr;
        return;
    }
    m_pObject = obj;
    i_maskindex = obj->m_MaskIndex;
    TakeObjectFlags(obj);
    // The body follows the new object's physics, or goes.
    if (i_physicsobject || obj->m_UsesPhysics) RebuildPhysicsBody(Run_Room);
    m_InstFlags |= INSTANCE_BBOX_DIRTY;
    WorldCollision_MarkDirty(this);
}

// Second half of ChangeObjectIndex. If the change was to an unknown object, m_pObject is null and
// the instance just leaves the old lists.
void CInstance::RelinkObjectTypes() {
    if (i_oldobject) i_oldobject->RemoveInstance(this);
    i_oldobject = nullptr;
    if (m_pObject) m_pObject->AddInstance(this);
}

void CInstance::PreFree() {
    InstanceList_Remove(g_InstanceChangeArray, g_InstanceChangeCount, this);
    InstanceList_Remove(g_InstanceChangeDepth, g_InstanceChangeDepthCount, this);
    InstanceList_Remove(g_InstanceActivateDeactive, g_InstanceActivateDeactiveCount, this);
    ReleasePhysicsObject();
    WorldCollision_Remove(this);
    if (m_pObject) m_pObject->RemoveInstance(this);
    if (i_oldobject) i_oldobject->RemoveInstance(this);
    // Cleared so that the destructor, which follows in Free, does not remove it from these objects
    // again.
    m_pObject = i_oldobject = nullptr;
    ZVObjectBase::PreFree();
}

bool CInstance::Mark4GC(uint32_t* map, int32_t numBits) {
    const bool marked = ZVObjectBase::Mark4GC(map, numBits);
    // The base class cannot know this member, so it is reported here; otherwise the collector
    // could free a sequence instance still in use.
    if (marked && i_sequenceinst) AddGCRefObj(i_sequenceinst, false, this);
    return marked;
}

void CInstance::Free(bool flag) {
    PreFree();
    ZVObjectBase::FreeVars(this, flag, nullptr);
    delete this;
}

void CInstance::ThreadFree(bool flag, GCContext* context) {
    ZVObjectBase::FreeVars(this, flag, context);
    // Must be set before the delete, since the destructor reads it to choose the short way.
    m_freedOnCollectorThread = true;
    delete this;
}

void CInstance::DisconnectFromLists() {
    // The pending lists of the step forget it too: the collector may free it
    // before they are next applied.
    InstanceList_Remove(g_InstanceChangeArray, g_InstanceChangeCount, this);
    InstanceList_Remove(g_InstanceActivateDeactive, g_InstanceActivateDeactiveCount, this);
    InstanceList_Remove(g_InstanceChangeDepth, g_InstanceChangeDepthCount, this);
    WorldCollision_Remove(this);
    if (m_pObject) m_pObject->RemoveInstance(this);
    // A later PreFree or destructor then skips this object.
    m_pObject = nullptr;
}

// Queues the instance for the deactivated list unless it is there already. One that was activated
// and is still waiting to leave that list just gets its flag back.
void CInstance::Deactivate() {
    const uint32_t before = m_InstFlags;
    if ((m_InstFlags & INSTANCE_IN_DEACTIVATED_LIST) == 0)
        InstanceList_Add(g_InstanceActivateDeactive, g_InstanceActivateDeactiveCount, this);
    m_InstFlags |= INSTANCE_DEACTIVATED;
    if (m_InstFlags != before) g_ActiveListDirty = g_DeactiveListDirty = true;
}

// Mirror of Deactivate: it queues only an instance that already sits in the deactivated list. One
// deactivated earlier but not yet moved has merely its flag cleared.
void CInstance::Activate() {
    const uint32_t before = m_InstFlags;
    if (m_InstFlags & INSTANCE_IN_DEACTIVATED_LIST)
        InstanceList_Add(g_InstanceActivateDeactive, g_InstanceActivateDeactiveCount, this);
    // Tested before the flag is cleared, so an instance that was active all along causes no
    // collision update.
    if (m_InstFlags & INSTANCE_DEACTIVATED) WorldCollision_MarkDirty(this);
    m_InstFlags &= ~INSTANCE_DEACTIVATED;
    if (m_InstFlags != before) g_ActiveListDirty = g_DeactiveListDirty = true;
}

// Changes the flag without queueing anything, unlike Activate and Deactivate.
void CInstance::SetDeactivated(bool deactivated) {
    const uint32_t before = m_InstFlags;
    if (deactivated) {
        m_InstFlags |= INSTANCE_DEACTIVATED;
    } else {
        if (m_InstFlags & INSTANCE_DEACTIVATED) WorldCollision_MarkDirty(this);
        m_InstFlags &= ~INSTANCE_DEACTIVATED;
    }
    if (m_InstFlags != before) g_ActiveListDirty = g_DeactiveListDirty = true;
}

void CInstance::SetID(int id, bool updateTable) {
    if (updateTable) {
        // Removal needs the old id, so it comes before the assignment. Without updateTable the
        // table keeps its old entry, and the caller must see to it.
        ms_ID2Instance.Remove(i_id, this);
        i_id = id;
        ms_ID2Instance.Insert(id, this);
    } else {
        i_id = id;
    }
}

// Made on first request and owned by the instance, so those that never use a path or time-line
// carry no record. Never returns null.
SPathAndTimeline* CInstance::GetPathData() {
    if (!i_pathdata) i_pathdata = new SPathAndTimeline();
    return i_pathdata;
}

void CInstance::UpdatePlainDrawFlag() {
    // The comparisons are exact, so a scale of 1.0001 is not plain. The flag does not follow the
    // fields by itself: call this after changing any of the five.
    const bool plain = i_imagescalex == 1.0f && i_imagescaley == 1.0f && i_imageangle == 0.0f &&
                       i_imageblend == 0xFFFFFF && i_imagealpha == 1.0f;
    m_InstFlags = plain ? (m_InstFlags | INSTANCE_PLAIN_DRAW) : (m_InstFlags & ~INSTANCE_PLAIN_DRAW);
}

// Copies another instance's state into this one, including its id, but does not touch the id
// table. With addToLists false it refers to the object without being in its lists.
void CInstance::Assign(CInstance* other, bool addToLists) {
    if (m_pObject) m_pObject->RemoveInstance(this);
    i_lastframecount = -1;
    i_id = other->i_id;
    i_spriteindex = other->i_spriteindex;
    i_sequencepos = other->i_sequencepos;
    i_lastsequencepos = other->i_lastsequencepos;
    i_sequencedir = other->i_sequencedir;
    i_imageindex = other->i_imageindex;
    i_framecarry = other->i_framecarry;
    i_imagespeed = other->i_imagespeed;
    i_imagescalex = other->i_imagescalex;
    i_imagescaley = other->i_imagescaley;
    i_imageangle = other->i_imageangle;
    i_imagealpha = other->i_imagealpha;
    i_imageblend = other->i_imageblend;
    i_maskindex = other->i_maskindex;
    i_depth = other->i_depth;
    i_x = other->i_x;
    i_y = other->i_y;
    i_xstart = other->i_xstart;
    i_ystart = other->i_ystart;
    i_xprevious = other->i_xprevious;
    i_yprevious = other->i_yprevious;
    i_direction = other->i_direction;
    i_speed = other->i_speed;
    i_friction = other->i_friction;
    i_gravitydir = other->i_gravitydir;
    i_gravity = other->i_gravity;
    i_hspeed = other->i_hspeed;
    i_vspeed = other->i_vspeed;
    if (other->m_InstFlags & INSTANCE_BBOX_DIRTY) {
        m_InstFlags |= INSTANCE_BBOX_DIRTY;
        WorldCollision_MarkDirty(this);
    } else {
        m_InstFlags &= ~INSTANCE_BBOX_DIRTY;
    }
    i_bbox = other->i_bbox;
    i_objectindex = other->i_objectindex;
    m_pObject = other->m_pObject;
    if (addToLists && m_pObject) m_pObject->AddInstance(this);
    std::memcpy(i_timer, other->i_timer, sizeof i_timer);
    // A source without a variable map leaves this instance's own variables as they are.
    if (other->m_zvvarsMap) AssignVars(other, true);
    // Replaces the whole set, so whatever was set or cleared above ends up as the source has it.
    m_InstFlags = other->m_InstFlags;
    if (other->i_pathdata) {
        SPathAndTimeline* p = GetPathData();
        const SPathAndTimeline& o = *other->i_pathdata;
        p->path_index = o.path_index;
        // Limited to 0 to 1, so 1.2 is copied as 1 and -0.1 as 0. The previous position is copied
        // without a limit.
        p->path_position = o.path_position < 0 ? 0 : o.path_position > 1 ? 1 : o.path_position;
        p->path_endaction = o.path_endaction;
        p->path_positionprevious = o.path_positionprevious;
        p->path_speed = o.path_speed;
        p->path_scale = o.path_scale;
        p->path_orientation = o.path_orientation;
        p->timeline_index = o.timeline_index;
        p->timeline_prevposition = o.timeline_prevposition;
        p->timeline_position = o.timeline_position;
        p->timeline_speed = o.timeline_speed;
    }
    i_creationcode = other->i_creationcode;
    i_precreatecode = other->i_precreatecode;
    // The copy goes on with the source's skeleton states. When the source has
    // no animation state, one this instance made for the sprite of its own
    // object would pose a sprite the copy no longer shows: it goes too.
    delete i_skeletonanim;
    // Cloned, not shared, because each instance deletes its own states.
    i_skeletonanim = other->i_skeletonanim ? other->i_skeletonanim->Clone() : nullptr;
    delete i_maskskeleton;
    i_maskskeleton = other->i_maskskeleton ? other->i_maskskeleton->Clone() : nullptr;
    i_layerid = other->i_layerid;
}

void CInstance::Dump(tagIConsole* c) {
    if (!c) return;
    c->Output("i_id                   = %d\n", i_id);
    c->Output("i_spriteindex          = %d(%s)\n", i_spriteindex, Sprite_Name(i_spriteindex));
    c->Output("i_imageindex           = %f\n", double(i_imageindex));
    c->Output("i_imagespeed           = %f\n", double(i_imagespeed));
    c->Output("i_imagescalex          = %f\n", double(i_imagescalex));
    c->Output("i_imagescaley          = %f\n", double(i_imagescaley));
    c->Output("i_imageangle           = %f\n", double(i_imageangle));
    c->Output("i_imagealpha           = %f\n", double(i_imagealpha));
    c->Output("i_imageblend           = %d\n", int(i_imageblend));
    c->Output("i_maskindex            = %d\n", i_maskindex);
    c->Output("i_depth                = %f\n", double(i_depth));
    c->Output("i_x                    = %f\n", double(i_x));
    c->Output("i_y                    = %f\n", double(i_y));
    c->Output("i_xstart               = %f\n", double(i_xstart));
    c->Output("i_ystart               = %f\n", double(i_ystart));
    c->Output("i_xprevious            = %f\n", double(i_xprevious));
    c->Output("i_yprevious            = %f\n", double(i_yprevious));
    c->Output("i_direction            = %f\n", double(i_direction));
    c->Output("i_speed                = %f\n", double(i_speed));
    c->Output("i_friction             = %f\n", double(i_friction));
    c->Output("i_gravitydir           = %f\n", double(i_gravitydir));
    c->Output("i_gravity              = %f\n", double(i_gravity));
    c->Output("i_hspeed               = %f\n", double(i_hspeed));
    c->Output("i_vspeed               = %f\n", double(i_vspeed));
    c->Output("i_bbox.left            = %d\n", int(i_bbox.left));
    c->Output("i_bbox.right           = %d\n", int(i_bbox.right));
    c->Output("i_bbox.top             = %d\n", int(i_bbox.top));
    c->Output("i_bbox.bottom          = %d\n", int(i_bbox.bottom));
    c->Output("i_objindex             = %d\n", i_objectindex);
    for (int i = 0; i < 12; ++i) c->Output("i_timer[%d]           = %d\n", i, i_timer[i]);
    if (!m_zvvarsMap) return;
    for (int32_t e = 0; e < m_zvvarsMap->m_curSize; ++e) {
        const StructVarsMap::Element& el = m_zvvarsMap->m_elements[e];
        // Passes over table elements with no live entry and variables that were never given a
        // value.
        if (el.hash <= 0 || !el.v || el.v->kind == KIND_UNSET) continue;
        const char* name = Code_Variable_Find_Name(-1, el.k + 100000);
        ValueTextBuffer text;
        text.Append(el.v);
        // Names and values are data: they go through "%s".
        c->Output("%s = ", name ? name : "<unknown variable>");
        c->Output("%s", text.Text());
        c->Output("\n");
    }
}

void FINALIZE_Instance_Class() {
    // Deleting an instance takes its entries out of the table, so collect first.
    std::vector<CInstance*> all;
    // The table can hold an instance more than once, and deleting it twice would be fatal.
    std::unordered_set<CInstance*> seen;
    CInstance::ms_ID2Instance.ForEach([&](CInstance* i) {
        if (seen.insert(i).second) all.push_back(i);
    });
    for (CInstance* i : all) delete i;
}

// A null pointer or an object that is no instance gets the global drawing depth. The kind is
// checked before the cast, as other objects have no i_depth.
float GetInstanceDepth(const ZVObjectBase* obj) {
    if (obj && obj->m_kind == OBJECT_KIND_INSTANCE) return static_cast<const CInstance*>(obj)->i_depth;
    return GR_Depth;
}

// The body is the physics module's: the world asks for it through its hooks.
void CInstance::CreatePhysicsBody(CRoom* room) {
    // Without a physics module the hook is null and no body is made.
    if (g_WorldPhysics.createBody) g_WorldPhysics.createBody(this, room);
}

// Releases the old body only if the room has a physics world, then makes a new one if the object
// uses physics. A change to an object without physics thus leaves the instance with none.
void CInstance::RebuildPhysicsBody(CRoom* room) {
    if (room && room->m_pPhysicsWorld && i_physicsobject) ReleasePhysicsObject();
    if (m_pObject && m_pObject->m_UsesPhysics) CreatePhysicsBody(room);
}

void CInstance::ReleasePhysicsObject() {
    void* object = i_physicsobject;
    // Cleared before the hook runs, so a second call, such as the destructor's after PreFree,
    // finds nothing to release.
    i_physicsobject = nullptr;
    // Its body, the body's joints and their ids go with it (only a physics
    // module makes one).
    if (object && g_WorldPhysics.releaseObject) g_WorldPhysics.releaseObject(object);
}

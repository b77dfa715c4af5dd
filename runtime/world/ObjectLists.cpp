// Per-event object lists, collision pairs and instance iteration by target.
#include "runtime/world/ObjectLists.h"

#include <algorithm>
#include <iterator>
#include "runtime/core/code/CodeSources.h"
#include "runtime/data/GameHeader.h"

#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/Timing.h"
#include "runtime/core/values/Array.h"
#include "runtime/world/Event.h"
#include "runtime/world/Instance.h"
#include "runtime/world/Object.h"
#include "runtime/world/Room.h"

// Builds, for each event type and number, the list of objects that have that event, and marks
// which objects take part in collisions. Create_Object_Lists walks each object's event map once,
// files listed events through Append and ends with CreateColPairs; CreateList rebuilds a single
// kind by look-ups. The counts in obj_numb_event and the blocks in obj_has_event belong together:
// a rebuild only zeroes the counts, and the blocks are reused until FINALIZE_Object_Lists frees
// them. WithObjIterator does not use these lists; it walks the live instances a target names
// through a small state machine.
int32_t obj_numb_event[15][256];
SObjectEventList obj_has_event[15][256];
std::unordered_set<uint64_t> g_col_pairs;

namespace {

// The event kinds with per-number object lists and the highest number each
// lists, in the order the lists are made. Key codes run to 255 (modifier
// sides and punctuation lie above 128), so the three key kinds list every code.
struct ListedKind {
    int type;
    int maxNumber;
};
constexpr ListedKind kListedKinds[] = {{EVENT_CREATE, 0},       {EVENT_DESTROY, 0},    {EVENT_ALARM, 12},
                                       {EVENT_STEP, 16},        {EVENT_KEYBOARD, 255}, {EVENT_MOUSE, 128},
                                       {EVENT_OTHER, 128},      {EVENT_DRAW, 77},      {EVENT_KEYPRESS, 255},
                                       {EVENT_KEYRELEASE, 255}, {EVENT_GESTURE, 128},  {EVENT_PRECREATE, 0}};
constexpr int kEventTypes = 15;

// An alarm is listed with or without code; any other event needs its code.
bool Qualifies(int type, const CEvent* e) { return e && (type == EVENT_ALARM || e->m_pCode); }

// Appends object `index` to the list of event (type, number).
void Append(int type, int number, int index) {
    SObjectEventList& list = obj_has_event[type][number];
    int32_t& count = obj_numb_event[type][number];
    // A full list grows by five entries: a count of 5 asks for 5 * 4 + 20 = 40 bytes, which is 10
    // entries and matches the new capacity of 5 + 5.
    if (count >= list.m_capacity) {
        // A failed growth gives null: the object is not listed and the list
        // stays as it was.
        void* p = MemoryManager::ReAlloc(list.m_pObjects, size_t(count) * 4 + 20, __FILE__, __LINE__, true);
        if (!p) return;
        list.m_pObjects = static_cast<int32_t*>(p);
        list.m_capacity = count + 5;
    }
    list.m_pObjects[count++] = index;
}

}  // namespace

void CreateList(int type, int maxNumber) {
    // All 256 counts are cleared even when maxNumber is lower or there are no objects, so entries
    // of an earlier build cannot be reached through an old count.
    for (int n = 0; n < 256; ++n) obj_numb_event[type][n] = 0;
    if (maxNumber < 0 || g_ObjectNumber <= 0) return;
    if (maxNumber > 255) maxNumber = 255;
    for (int n = 0; n <= maxNumber; ++n) {
        for (int i = 0; i < g_ObjectNumber; ++i) {
            const CObjectKT* obj = Object_Data(i);
            if (obj && Qualifies(type, obj->GetEventRecursive(type, n))) Append(type, n, i);
        }
    }
}

void Create_Object_Lists() {
    // One pass over each object's events (its own and inherited ones) fills
    // every list, objects in index order: the lists CreateList makes kind by
    // kind, without a look-up for every object and number (some 1,700 per
    // object).
    int maxNumber[kEventTypes];
    // A kind left at -1 lists nothing, since every number exceeds it. Collision events are in this
    // group and are handled by CreateColPairs.
    std::fill(std::begin(maxNumber), std::end(maxNumber), -1);
    for (const ListedKind& kind : kListedKinds) {
        maxNumber[kind.type] = kind.maxNumber;
        for (int n = 0; n < 256; ++n) obj_numb_event[kind.type][n] = 0;
    }
    for (int n = 0; n < 256; ++n) obj_numb_event[EVENT_COLLISION][n] = 0;
    for (int i = 0; i < g_ObjectNumber; ++i) {
        const CObjectKT* obj = Object_Data(i);
        if (!obj) continue;
        for (int s = 0; s < obj->m_eventsMap->GetCapacity(); ++s) {
            const auto& e = obj->m_eventsMap->ElementAt(s);
            if (e.hash <= 0) continue;
            // A negative number fills the kind's half with ones: no kind lists it.
            const uint64_t type = e.k >> 32;
            const uint32_t number = uint32_t(e.k);
            // The type is tested first because it indexes maxNumber. The number is widened from
            // its unsigned form, so 0xFFFFFFFF compares as 4294967295, not -1, and is refused.
            if (type >= uint64_t(kEventTypes) || int64_t(number) > maxNumber[type]) continue;
            if (Qualifies(int(type), e.v)) Append(int(type), int(number), i);
        }
    }
    CreateColPairs();
}

void CreateColPairs() {
    const int64_t t0 = Timing_Time();
    // Pairs are recorded only when bit 57 is set, a managed object exists or some object uses
    // physics. Otherwise the loop below sets just the collision flags.
    bool pairsMode = (g_FunctionClassifications >> 57) & 1u;
    if (g_AnyManagedObject) pairsMode = true;
    for (int i = 0; i < g_ObjectNumber && !pairsMode; ++i)
        if (const CObjectKT* o = Object_Data(i); o && o->m_UsesPhysics) pairsMode = true;
    int counted = 0;
    for (int i = 0; i < g_ObjectNumber; ++i) {
        CObjectKT* obj = Object_Data(i);
        if (!obj) continue;
        bool any = false;
        for (int s = 0; s < obj->m_eventsMap->GetCapacity(); ++s) {
            auto& e = obj->m_eventsMap->ElementAt(s);
            if (e.hash <= 0 || (e.k >> 32) != uint64_t(EVENT_COLLISION)) continue;
            any = true;
            // Both sides get the flag, since the target may have no collision event of its own.
            obj->m_Flags |= OBJECT_COLLISION;
            const int target = int(int32_t(uint32_t(e.k)));
            if (CObjectKT* t = Object_Data(target)) t->m_Flags |= OBJECT_COLLISION;
            if (pairsMode) {
                const uint32_t a = uint32_t(i), b = uint32_t(target);
                // The larger index goes in the high half: objects 3 and 7 give (7 << 32) | 3
                // whichever of them has the event, and the set keeps the pair once.
                g_col_pairs.insert((uint64_t(a > b ? a : b) << 32) | (a > b ? b : a));
            }
        }
        if (any && pairsMode) ++counted;
    }
    const int64_t us = Timing_Time() - t0;
    rel_csol.Output(
        "CreateColPairs took %lfs %lld usecs for %d object types obj_col_numb=%d physobjcount=%d resizes %d final size "
        "%d\n",
        double(us / 1000) / 1000.0, static_cast<long long>(us), g_ObjectNumber, 0, counted, 0,
        static_cast<int>(g_col_pairs.size()));
}

void FINALIZE_Object_Lists() {
    for (int t = 0; t < 15; ++t)
        for (int n = 0; n < 256; ++n) {
            MemoryManager::Free(obj_has_event[t][n].m_pObjects);
            obj_has_event[t][n] = SObjectEventList{};
            obj_numb_event[t][n] = 0;
        }
    g_col_pairs.clear();
}

// ---- WithObjIterator ------------------------------------------------------------

WithObjIterator::WithObjIterator(int target, CInstance* self, CInstance* other, bool includeDeactivated)
    : m_target(target), m_includeDeactivated(includeDeactivated) {
    // Targets that name one instance leave m_state at -1, where operator* gives m_pSingle and Next
    // clears it. Target -3 without a running room stays there too, with a null m_pSingle, so the
    // loop ends at once.
    switch (target) {
        case -5:
            m_pSingle = g_pGlobal;
            return;
        case -2:
            m_pSingle = other;
            return;
        case -1:
            m_pSingle = self;
            return;
        case -3:
            if (Run_Room) {
                m_pCurrent = Run_Room->m_pFirstActive;
                m_state = -2;
            }
            return;
        default:
            break;
    }
    if (target > 99999) {
        m_pSingle = CInstance::Find(target);
        return;
    }
    m_state = 0;
    m_pObject = Object_Data(target);
    if (!m_pObject) {
        m_state = 4;  // nothing to yield
        return;
    }
    m_pNode = m_pObject->m_Instances.m_pFirst;
    // An empty object list is not the end: the search goes on in state 1 with the instances in the
    // change array.
    if (!m_pNode || !m_pNode->m_pInstance) {
        m_state = 1;
        m_pos = 0;
    }
}

bool WithObjIterator::Matches(const CInstance* inst) const {
    const CObjectKT* o = inst ? inst->m_pObject : nullptr;
    return o && (o->m_ID == m_target || o->IsDecendentOf(m_target));
}

ZVObjectBase* WithObjIterator::operator*() {
    // For an object, states 0 to 3 follow in order: its instance list, the change array, the
    // activation array, the deactivated list. Reading stops at a match without stepping past it;
    // only Next moves on.
    switch (m_state) {
        case -1:
            return m_pSingle;
        case -2:
            return m_pCurrent;
        case 0:
            return m_pNode ? m_pNode->m_pInstance : nullptr;
        default:
            break;
    }
    if (m_state == 1) {
        for (; m_pos < g_InstanceChangeCount; ++m_pos)
            if (Matches(g_InstanceChangeArray[m_pos])) return g_InstanceChangeArray[m_pos];
        m_state = 2;
        m_pos = 0;
    }
    if (m_state == 2) {
        if (InstanceList_ActivationsWaking() == 0) m_pos = g_InstanceActivateDeactiveCount;  // none being woken
        for (; m_pos < g_InstanceActivateDeactiveCount; ++m_pos) {
            CInstance* i = g_InstanceActivateDeactive[m_pos];
            // Only an instance still linked in the deactivated list is taken here.
            // CRoom::UpdateActive clears the flag when it moves the instance, which then appears
            // in its object's own list.
            if ((i->m_InstFlags & INSTANCE_IN_DEACTIVATED_LIST) && Matches(i)) return i;
        }
        m_state = 3;
        m_pos = 0;
        m_pDeactive = (m_includeDeactivated && Run_Room) ? Run_Room->m_pFirstDeactive : nullptr;
    }
    if (m_state == 3) {
        for (; m_pDeactive; m_pDeactive = m_pDeactive->m_pNextActive)
            if (Matches(m_pDeactive)) return m_pDeactive;
    }
    return nullptr;
}

void WithObjIterator::Next() {
    switch (m_state) {
        case -1:
            m_pSingle = nullptr;
            break;
        case -2:
            if (m_pCurrent) m_pCurrent = m_pCurrent->m_pNextActive;
            break;
        case 0:
            if (m_pNode) m_pNode = m_pNode->m_pNext;
            // A node without an instance ends the list just as a null node does.
            if (!m_pNode || !m_pNode->m_pInstance) {
                m_state = 1;
                m_pos = 0;
            }
            break;
        case 1:
            // Next moves one place without testing the entry there; operator* skips those that do
            // not match.
            if (++m_pos >= g_InstanceChangeCount) {
                m_state = 2;
                m_pos = 0;
            }
            break;
        case 2:
            if (++m_pos >= g_InstanceActivateDeactiveCount) {
                m_state = 3;
                m_pos = 0;
                m_pDeactive = (m_includeDeactivated && Run_Room) ? Run_Room->m_pFirstDeactive : nullptr;
            }
            break;
        case 3:
            if (m_pDeactive) m_pDeactive = m_pDeactive->m_pNextActive;
            break;
        default:
            break;
    }
}

// The iterator of the script language's `with`.
#include "runtime/world/WithIterator.h"

#include <unordered_map>
#include <vector>

#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/support/Assert.h"
#include "runtime/core/support/Error.h"
#include "runtime/world/Instance.h"
#include "runtime/world/Object.h"
#include "runtime/world/Room.h"

namespace {

// Created-event done, and neither removed, deactivated nor marked for removal.
bool Qualifies(const CInstance* inst) { return inst && (inst->m_InstFlags & 0x100007) == INSTANCE_CREATED; }

// The collection list: each instance once, at the position of its last addition.
class CollectionList {
public:
    // Costs what the list holds, not the largest list ever collected: the
    // map's bucket array never shrinks, and clearing it whole would make
    // every later `with` wipe room sized for the busiest moment the process
    // ever had (tens of thousands of instances), however few it collects.
    void Clear() {
        if (m_at.size() * kErasePerBucket < m_at.bucket_count()) {
            // Every key sits at its last position in m_order, never nulled.
            for (CInstance* inst : m_order)
                if (inst) m_at.erase(inst);
            KESTOVA_ASSERT(m_at.empty());
        } else {
            m_at.clear();
        }
        m_order.clear();
    }
    void Append(CInstance* inst) {
        auto found = m_at.find(inst);
        if (found != m_at.end()) m_order[found->second] = nullptr;
        m_at[inst] = m_order.size();
        m_order.push_back(inst);
    }
    // The instances from first to last.
    std::vector<CInstance*> Items() const {
        std::vector<CInstance*> out;
        out.reserve(m_at.size());
        for (CInstance* inst : m_order)
            if (inst) out.push_back(inst);
        return out;
    }

private:
    // Erasing key by key pays when the buckets outnumber the keys this many times.
    static constexpr size_t kErasePerBucket = 4;
    std::vector<CInstance*> m_order;
    std::unordered_map<CInstance*, size_t> m_at;
};

CollectionList s_collected;

bool IsOrDescendsFrom(const CInstance* inst, const CObjectKT* object) {
    for (const CObjectKT* o = inst->m_pObject; o; o = o->m_pParent)
        if (o == object) return true;
    return false;
}

ZVObjectBase** AllocList(size_t count) {
    return static_cast<ZVObjectBase**>(MemoryManager::Alloc(count * sizeof(ZVObjectBase*), __FILE__, __LINE__, true));
}

// Visits one object: a single null element ends the loop at the first Next.
int VisitOne(SWithIterator* it, ZVObjectBase** self, ZVObjectBase** other, ZVObjectBase* newSelf,
             ZVObjectBase* newOther) {
    it->m_pList = AllocList(1);
    it->m_pPos = it->m_pList + 1;
    *self = newSelf;
    *other = newOther;
    return 1;
}

// Visits the instances from the last to the first: the last becomes self at
// once, the list holds a null and the others in order.
int VisitBackwards(SWithIterator* it, ZVObjectBase** self, ZVObjectBase** other, const std::vector<CInstance*>& items) {
    if (items.empty()) return 0;
    it->m_pList = AllocList(items.size());
    for (size_t i = 0; i + 1 < items.size(); ++i) it->m_pList[i + 1] = items[i];
    it->m_pPos = it->m_pList + items.size();
    *self = items.back();
    *other = it->m_pOriginalSelf;
    return static_cast<int>(items.size());
}

}  // namespace

SWithIterator::~SWithIterator() {
    if (m_pList) MemoryManager::Free(m_pList);
    m_pList = m_pPos = nullptr;
}

void AddActiveInstances(CObjectKT* object) {
    for (SInstanceListNode* n = object->m_Instances.m_pFirst; n; n = n->m_pNext)
        if (Qualifies(n->m_pInstance)) s_collected.Append(n->m_pInstance);
}

void AddChangingInstances(CObjectKT* object) {
    for (int i = 0; i < g_InstanceChangeCount; ++i) {
        CInstance* inst = g_InstanceChangeArray[i];
        if (Qualifies(inst) && IsOrDescendsFrom(inst, object)) s_collected.Append(inst);
    }
}

void AddDeactivatingInstances(CObjectKT* object) {
    if (InstanceList_ActivationsSeen() == 0) return;  // only instances going to sleep
    for (int i = 0; i < g_InstanceActivateDeactiveCount; ++i) {
        CInstance* inst = g_InstanceActivateDeactive[i];
        if (Qualifies(inst) && IsOrDescendsFrom(inst, object)) s_collected.Append(inst);
    }
}

namespace {

// The collection's list without its map, in the usual case: no instance is
// changing object or going to sleep, so only the object's own list is
// collected, and each qualifying instance in it holds one node of that list
// (its own record of nodes says so), so the list has no repeat to drop.
// False, with `items` to be dropped, when the collection is needed.
bool CollectListOnly(CObjectKT* object, std::vector<CInstance*>* items) {
    if (g_InstanceChangeCount != 0) return false;
    if (InstanceList_ActivationsSeen() != 0 && g_InstanceActivateDeactiveCount != 0) return false;
    const SInstanceList* list = &object->m_Instances;
    items->reserve(size_t(list->m_Count));
    for (SInstanceListNode* n = list->m_pFirst; n; n = n->m_pNext) {
        CInstance* inst = n->m_pInstance;
        if (!Qualifies(inst)) continue;
        int nodes = 0;
        for (const CInstance::SListNodeRef& ref : inst->m_listNodes) nodes += ref.list == list;
        if (nodes != 1) return false;
        items->push_back(inst);
    }
    return true;
}

}  // namespace

int ZVKTL_NewWithIteratorEx(SWithIterator* it, ZVObjectBase** self, ZVObjectBase** other, int objectIndex) {
    CObjectKT* object = Object_Data(objectIndex);
    if (!object) return 0;
    {
        std::vector<CInstance*> items;
        if (CollectListOnly(object, &items)) return VisitBackwards(it, self, other, items);
    }
    s_collected.Clear();
    AddActiveInstances(object);
    AddChangingInstances(object);
    AddDeactivatingInstances(object);
    const std::vector<CInstance*> items = s_collected.Items();
    s_collected.Clear();
    return VisitBackwards(it, self, other, items);
}

int ZVKTL_NewWithIterator(SWithIterator* it, ZVObjectBase** self, ZVObjectBase** other, const ZVRValue& target) {
    it->m_pOriginalSelf = *self;
    it->m_pOriginalOther = *other;
    it->m_pList = nullptr;
    it->m_pPos = nullptr;
    if (KIND_OF(&target) == KIND_STRUCT) return VisitOne(it, self, other, target.pObj, it->m_pOriginalSelf);
    if (KIND_OF(&target) == KIND_UNDEFINED) return -1;
    if (!KindNamesById(KIND_OF(&target))) {
        ZVError("invalid with reference");
        return 0;
    }
    const int32_t t = INT32_RValue(&target);
    switch (t) {
        case -1:
        case -6:
            return VisitOne(it, self, other, *self, it->m_pOriginalSelf);
        case -2:
            return VisitOne(it, self, other, it->m_pOriginalOther, it->m_pOriginalSelf);
        case -3: {
            if (!Run_Room) return 0;
            std::vector<CInstance*> items;
            for (CInstance* inst = Run_Room->m_pFirstActive; inst; inst = inst->m_pNextActive)
                if (Qualifies(inst)) items.push_back(inst);
            return VisitBackwards(it, self, other, items);
        }
        case -4:
        case -5:
        case -7:
        case -9:
            return -1;
        default:
            break;
    }
    if (t < 0) return 0;
    if (t < 100000) return ZVKTL_NewWithIteratorEx(it, self, other, t);
    CInstance* inst = WithInstanceById(t);
    if (!inst) return 0;
    return VisitOne(it, self, other, inst, it->m_pOriginalSelf);
}

CInstance* WithInstanceById(int32_t id) {
    CInstance* inst = CInstance::Find(id);
    return Qualifies(inst) ? inst : nullptr;
}

bool ZVKTL_WithIteratorNext(SWithIterator* it, ZVObjectBase** self, ZVObjectBase**) {
    if (!it->m_pList || it->m_pPos <= it->m_pList) return false;
    --it->m_pPos;
    ZVObjectBase* next = *it->m_pPos;
    if (!next) return false;
    *self = next;
    return true;
}

void ZVKTL_DeleteWithIterator(SWithIterator* it, ZVObjectBase** self, ZVObjectBase** other) {
    if (it->m_pList) MemoryManager::Free(it->m_pList);
    it->m_pList = it->m_pPos = nullptr;
    *self = it->m_pOriginalSelf;
    *other = it->m_pOriginalOther;
}

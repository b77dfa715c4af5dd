// Instances and the instance id table.
#include "runtime/world/Instance.h"

#include "runtime/core/RValue.h"
#include "runtime/world/Object.h"

CInstanceIDMap CInstance::ms_ID2Instance;
CInstance** g_InstanceChangeArray = nullptr;
int g_InstanceChangeCount = 0;
CInstance** g_InstanceActivateDeactive = nullptr;
int g_InstanceActivateDeactiveCount = 0;

CInstanceIDMap::CInstanceIDMap(int buckets) : m_pBuckets(new Node*[size_t(buckets)]()), m_mask(buckets - 1) {}

CInstanceIDMap::~CInstanceIDMap() {
    for (int i = 0; i <= m_mask; ++i) {
        Node* n = m_pBuckets[i];
        while (n) {
            Node* next = n->m_pNext;
            delete n;
            n = next;
        }
    }
    delete[] m_pBuckets;
}

CInstance* CInstanceIDMap::Find(int id) const {
    for (Node* n = m_pBuckets[id & m_mask]; n; n = n->m_pNext)
        if (n->m_id == id) return n->m_pInstance;
    return nullptr;
}

void CInstanceIDMap::Insert(int id, CInstance* inst) {
    Node*& head = m_pBuckets[id & m_mask];
    head = new Node{head, id, inst};
}

void CInstanceIDMap::Delete(int id) {
    Node** link = &m_pBuckets[id & m_mask];
    while (*link) {
        if ((*link)->m_id == id) {
            Node* dead = *link;
            *link = dead->m_pNext;
            delete dead;
            return;
        }
        link = &(*link)->m_pNext;
    }
}

CInstance::CInstance(int id, int objectIndex)
    : ZVObjectBase(0, KIND_UNSET), i_id(id), i_objectindex(objectIndex), m_pObject(Object_Data(objectIndex)) {
    m_kind = OBJECT_KIND_INSTANCE;
    ms_ID2Instance.Insert(id, this);
    // An object's list holds its own instances and those of its descendants.
    for (CObjectKT* o = m_pObject; o; o = o->m_pParent) o->AddInstance(this);
}

CInstance::~CInstance() {
    for (CObjectKT* o = Object_Data(i_objectindex); o; o = o->m_pParent) o->RemoveInstance(this);
    ms_ID2Instance.Delete(i_id);
    FreeVars();
}

CInstance* CInstance::Find(int id) { return ms_ID2Instance.Find(id); }

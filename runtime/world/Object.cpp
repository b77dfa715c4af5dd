// Objects and the object table.
#include "runtime/world/Object.h"

#include "runtime/core/String.h"
#include "runtime/world/Instance.h"

CHashMap<int, CObjectKT*, 3>* g_ObjectHash = nullptr;

CObjectKT::CObjectKT(int index, const char* name, CObjectKT* parent)
    : m_pName(ZVStrDup(name ? name : "")), m_pParent(parent), m_ID(index) {}

CObjectKT::~CObjectKT() {
    while (m_pFirstInstance) {
        SInstanceListNode* next = m_pFirstInstance->m_pNext;
        delete m_pFirstInstance;
        m_pFirstInstance = next;
    }
    ZVStrFree(m_pName);
}

void CObjectKT::AddInstance(CInstance* inst) {
    auto* node = new SInstanceListNode{nullptr, inst};
    if (m_pLastInstance)
        m_pLastInstance->m_pNext = node;
    else
        m_pFirstInstance = node;
    m_pLastInstance = node;
}

void CObjectKT::RemoveInstance(CInstance* inst) {
    SInstanceListNode* prev = nullptr;
    for (SInstanceListNode* n = m_pFirstInstance; n; prev = n, n = n->m_pNext) {
        if (n->m_pInstance != inst) continue;
        (prev ? prev->m_pNext : m_pFirstInstance) = n->m_pNext;
        if (m_pLastInstance == n) m_pLastInstance = prev;
        delete n;
        return;
    }
}

bool CObjectKT::IsDecendentOf(int index) const {
    for (const CObjectKT* o = this; o; o = o->m_pParent)
        if (o->m_ID == index) return true;
    return false;
}

CObjectKT* Object_Data(int index) {
    if (!g_ObjectHash) return nullptr;
    CObjectKT* obj = nullptr;
    return g_ObjectHash->Find(index, obj) ? obj : nullptr;
}

bool Object_Exists(int index) { return Object_Data(index) != nullptr; }

const char* Object_Name(int index) {
    CObjectKT* obj = Object_Data(index);
    return obj ? obj->m_pName : nullptr;
}

void Object_Add(CObjectKT* obj) {
    if (!g_ObjectHash) g_ObjectHash = new CHashMap<int, CObjectKT*, 3>();
    g_ObjectHash->Insert(obj->m_ID, obj);
}

void Object_Init() {
    if (!g_ObjectHash) return;
    for (int i = 0; i < g_ObjectHash->GetCapacity(); ++i) {
        auto& e = g_ObjectHash->ElementAt(i);
        if (e.hash > 0) delete e.v;
    }
    delete g_ObjectHash;
    g_ObjectHash = nullptr;
}

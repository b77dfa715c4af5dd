// The lookups that reach instances and objects without running them: the
// instance id table, the pending instance lists, the current room and the
// object registry's index. They live apart from the instance, object and room
// code so that a program that only reads and writes variables through targets
// (compiled code, the benchmarks) links these and nothing of the rest of the
// world, whose objects reach the collision, drawing and platform layers.
#include "runtime/world/Instance.h"
#include "runtime/world/Object.h"
#include "runtime/world/Room.h"

CInstanceIDMap CInstance::ms_ID2Instance;
uint64_t g_InstanceWorldVersion = 0;

CInstance** g_InstanceChangeArray = nullptr;
int g_InstanceChangeCount = 0;
CInstance** g_InstanceChangeDepth = nullptr;
int g_InstanceChangeDepthCount = 0;
CInstance** g_InstanceActivateDeactive = nullptr;
int g_InstanceActivateDeactiveCount = 0;

CRoom* Run_Room = nullptr;

CObjectRegistry* g_ObjectHash = nullptr;

CInstance* CInstance::Find(int id) { return ms_ID2Instance.Find(id); }

// ---- id table -------------------------------------------------------------------

namespace {

// The load that makes the id table double, and the most buckets it takes.
constexpr int kEntriesPerBucket = 2;
constexpr int kMostBuckets = 1 << 24;

}  // namespace

CInstanceIDMap::CInstanceIDMap(int buckets) : m_pBuckets(new Bucket[size_t(buckets)]()), m_mask(buckets - 1) {}

CInstanceIDMap::~CInstanceIDMap() {
    for (int i = 0; i <= m_mask; ++i) {
        Node* n = m_pBuckets[i].m_pFirst;
        while (n) {
            Node* next = n->m_pNext;
            delete n;
            n = next;
        }
    }
    delete[] m_pBuckets;
}

CInstance* CInstanceIDMap::Find(int id) const {
    if (id < 0) return nullptr;
    for (Node* n = m_pBuckets[id & m_mask].m_pFirst; n; n = n->m_pNext)
        if (n->m_id == id) return n->m_pInstance;
    return nullptr;
}

void CInstanceIDMap::Grow() {
    const int buckets = (m_mask + 1) * 2;
    Bucket* grown = new Bucket[size_t(buckets)]();
    const int32_t mask = buckets - 1;
    // Old chains are walked from head to tail and appended at the new tails:
    // the entries of one id share an old chain, so their order is kept.
    for (int i = 0; i <= m_mask; ++i) {
        Node* n = m_pBuckets[i].m_pFirst;
        while (n) {
            Node* next = n->m_pNext;
            Bucket& b = grown[n->m_id & mask];
            n->m_pPrev = b.m_pLast;
            n->m_pNext = nullptr;
            (b.m_pLast ? b.m_pLast->m_pNext : b.m_pFirst) = n;
            b.m_pLast = n;
            n = next;
        }
    }
    delete[] m_pBuckets;
    m_pBuckets = grown;
    m_mask = mask;
}

void CInstanceIDMap::Insert(int id, CInstance* inst) {
    if (m_Count >= (m_mask + 1) * kEntriesPerBucket && m_mask < kMostBuckets - 1) Grow();
    Bucket& b = m_pBuckets[id & m_mask];
    Node* n = new Node{b.m_pLast, nullptr, id, inst};
    (b.m_pLast ? b.m_pLast->m_pNext : b.m_pFirst) = n;
    b.m_pLast = n;
    ++m_Count;
}

void CInstanceIDMap::Unlink(Bucket& b, Node* n) {
    (n->m_pPrev ? n->m_pPrev->m_pNext : b.m_pFirst) = n->m_pNext;
    (n->m_pNext ? n->m_pNext->m_pPrev : b.m_pLast) = n->m_pPrev;
    delete n;
    --m_Count;
}

void CInstanceIDMap::Delete(int id) {
    Bucket& b = m_pBuckets[id & m_mask];
    for (Node* n = b.m_pFirst; n; n = n->m_pNext)
        if (n->m_id == id) return Unlink(b, n);
}

bool CInstanceIDMap::Remove(int id, const CInstance* inst) {
    Bucket& b = m_pBuckets[id & m_mask];
    for (Node* n = b.m_pFirst; n; n = n->m_pNext)
        if (n->m_id == id && n->m_pInstance == inst) {
            Unlink(b, n);
            return true;
        }
    return false;
}

void CInstanceIDMap::RemoveAll(const CInstance* inst) {
    for (int i = 0; i <= m_mask; ++i) {
        Node* n = m_pBuckets[i].m_pFirst;
        while (n) {
            Node* next = n->m_pNext;
            if (n->m_pInstance == inst) Unlink(m_pBuckets[i], n);
            n = next;
        }
    }
}

// ---- the object registry's index ------------------------------------------------

CObjectKT* Object_Data(int index) {
    if (!g_ObjectHash) return nullptr;
    if (index >= 0 && index < CObjectRegistry::kDenseIndices) {
        const std::vector<CObjectKT*>& dense = g_ObjectHash->m_byIndex;
        return size_t(index) < dense.size() ? dense[size_t(index)] : nullptr;
    }
    for (CObjectRegistryNode* n = g_ObjectHash->m_pFirst[index & (CObjectRegistry::kBuckets - 1)]; n; n = n->m_pNext)
        if (n->m_key == index) return n->m_pValue;
    return nullptr;
}

bool Object_Exists(int index) { return Object_Data(index) != nullptr; }

const char* Object_Name(int index) {
    CObjectKT* obj = Object_Data(index);
    return obj ? (obj->m_pName ? obj->m_pName : "") : nullptr;
}

bool CObjectKT::IsDecendentOf(int index) const {
    int guard = 0;
    // Ancestors only: callers that also accept the object itself ask for that separately.
    for (const CObjectKT* o = m_pParent; o && guard <= 100000; o = o->m_pParent, ++guard)
        if (o->m_ID == index) return true;
    return false;
}

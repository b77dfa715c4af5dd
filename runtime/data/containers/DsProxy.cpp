// Container collector proxies.
#include "runtime/data/containers/DsProxy.h"

#include "runtime/core/gc/GCObjectContainer.h"
#include "runtime/core/gc/GarbageCollector.h"
#include "runtime/core/gc/SlotTable.h"
#include "runtime/data/containers/DsGrid.h"
#include "runtime/data/containers/DsList.h"
#include "runtime/data/containers/DsMap.h"
#include "runtime/data/containers/DsPriority.h"
#include "runtime/data/containers/DsQueue.h"
#include "runtime/data/containers/DsStack.h"

// Ties a container, which is no collector object itself, to the collector through an object that
// is one. Construction registers the proxy with the collector and as a global object; marking then
// forwards to the container class named by the kind number, and Detach cuts the link. The kind
// must match the real class of the pointer, since the casts are unchecked.
DS_GCProxy::DS_GCProxy(int kind, void* dataStructure)
    : ZVObjectBase(0, KIND_UNSET), m_dsKind(kind), m_pDataStructure(dataStructure) {
    m_kind = OBJECT_KIND_CONTAINER;
    GCRegisterNewObject(this);
    AddGlobalObject(this);
}

void* DS_GCProxy::operator new(size_t size) {
    void* p = ::operator new(size);
    // Keeps this frame in allocation stacks (no tail call).
    asm volatile("" : : "r"(p) : "memory");
    return p;
}

void DS_GCProxy::operator delete(void* p) { ::operator delete(p); }

bool DS_GCProxy::Mark4GC(uint32_t* map, int32_t numBits) {
    // A false answer ends the walk here, so containers that reach each other do not queue their
    // values over and over.
    if (!ZVObjectBase::Mark4GC(map, numBits)) return false;
    if (!m_pDataStructure) return true;
    switch (m_dsKind) {
        case DS_PROXY_MAP:
            static_cast<CDS_Map*>(m_pDataStructure)->Mark4GC(map, numBits);
            break;
        case DS_PROXY_LIST:
            static_cast<CDS_List*>(m_pDataStructure)->Mark4GC(map, numBits);
            break;
        case DS_PROXY_STACK:
            static_cast<CDS_Stack*>(m_pDataStructure)->Mark4GC(map, numBits);
            break;
        case DS_PROXY_QUEUE:
            static_cast<CDS_Queue*>(m_pDataStructure)->Mark4GC(map, numBits);
            break;
        case DS_PROXY_GRID:
            static_cast<CDS_Grid*>(m_pDataStructure)->Mark4GC(map, numBits);
            break;
        case DS_PROXY_PRIORITY:
            static_cast<CDS_Priority*>(m_pDataStructure)->Mark4GC(map, numBits);
            break;
        default:
            break;
    }
    return true;
}

void DS_GCProxy::Free(bool) { FreeAndDelete(); }

void DS_GCProxy::ThreadFree(bool, GCContext* context) { ThreadFreeAndDelete(context); }

// The container may be destroyed right after this while the proxy still waits for the collector,
// so the pointer must not outlive the call.
void DS_GCProxy::Detach() {
    m_dsKind = DS_PROXY_DETACHED;
    m_pDataStructure = nullptr;
    RemoveGlobalObject(this);
}

// The collector's switches, the write barrier and the collect hint.
#include "runtime/core/GarbageCollector.h"

#include "runtime/core/ObjectBase.h"

bool g_fGarbageCollection = false;
int32_t g_GenToCollectHint = -1;
int32_t g_NewObjGCgen = 0;

int32_t GetNewObjGCGen() { return g_NewObjGCgen; }

void DeterminePotentialRoot(ZVObjectBase* container, ZVObjectBase* stored) {
    // With no collector running there are no generations to keep consistent.
    if (!g_fGarbageCollection) return;
    if (container == nullptr || stored == nullptr) return;
}

void GCCollectHint(ZVObjectBase* obj) {
    if (obj == nullptr) return;
    if (obj->m_generation > g_GenToCollectHint) g_GenToCollectHint = obj->m_generation;
}

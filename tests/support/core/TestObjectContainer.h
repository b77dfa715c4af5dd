// The object container a fixture makes for the runtime's objects to join,
// taken down at the test's end. Deleted directly, it gives its slot back
// first: a slot left naming it would be met by the next walk of the slot
// table, a collection in a later test of the same program, after the memory
// went.
#pragma once

#include "runtime/core/gc/GCObjectContainer.h"
#include "runtime/core/gc/SlotTable.h"

inline void DeleteTestObjectContainer() {
    if (!g_pGCObjectContainer) return;
    if (g_pGCObjectContainer->m_slot >= 0) ZVObjectSlot_Free(g_pGCObjectContainer->m_slot);
    delete g_pGCObjectContainer;
    g_pGCObjectContainer = nullptr;
}

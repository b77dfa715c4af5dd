// The array holder.
#include "runtime/core/GCArrayThing.h"

#include "runtime/core/Array.h"
#include "runtime/core/GarbageCollector.h"
#include "runtime/core/MemoryManager.h"

// Ties one array record to a collectable object for the object's whole life.
GCArrayThing::GCArrayThing() : ZVObjectBase(0, KIND_UNSET), m_pArray(nullptr) {
    m_kind = OBJECT_KIND_ARRAY;
    m_generation = GetNewObjGCGen();
    m_pArray = static_cast<RefDynamicArrayOfRValue*>(
        MemoryManager::Alloc(sizeof(RefDynamicArrayOfRValue), __FILE__, __LINE__, true));
    m_pArray->m_holder = this;
}

GCArrayThing::~GCArrayThing() {
    RefDynamicArrayOfRValue* a = m_pArray;
    if (a == nullptr) return;
    // Elements are released first because they live in the items block; a record never filled has
    // length 0, so the loop does nothing.
    for (int32_t i = 0; i < a->m_length; ++i) FREE_RValue(&a->m_items[i]);
    MemoryManager::Free(a->m_items);
    MemoryManager::Free(a);
    m_pArray = nullptr;
}

// The array holder.
#include "runtime/core/gc/GCArrayThing.h"

#include "runtime/core/gc/GCPressure.h"
#include "runtime/core/gc/GCRunningRoots.h"
#include "runtime/core/gc/GCThread.h"
#include "runtime/core/gc/GarbageCollector.h"
#include "runtime/core/gc/SlotTable.h"
#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/values/Array.h"

// Ties one array record to one collectable object: the holder owns the record, and the record
// points back at its holder. A new holder stamps and indexes its record, then registers itself for
// collection. Marking queues the elements. ThreadFree deletes at once or, with a context, empties
// the array and hands the holder over, leaving the blocks to the destructor. Sharing counts and
// owners change only while copy-on-write is on.
GCArrayThing::GCArrayThing() : ZVObjectBase(0, KIND_UNSET), m_pArray(nullptr) {
    GC_NoteObjectMade();
    m_kind = OBJECT_KIND_ARRAY;
    m_pArray = static_cast<RefDynamicArrayOfRValue*>(
        MemoryManager::Alloc(sizeof(RefDynamicArrayOfRValue), __FILE__, __LINE__, true));
    m_pArray->m_holder = this;
    // A new record counts as a change: a reader that sealed before it was
    // made never takes it for the array it read at the same address.
    ArrayRenewStamp(m_pArray);
    GC_IndexArrayRecord(m_pArray);
    GCRegisterNewObject(this);
}

GCArrayThing::~GCArrayThing() {
    RefDynamicArrayOfRValue* a = m_pArray;
    if (a == nullptr) return;
    // Elements go before the block that holds them. After a ThreadFree with a context the length
    // is 0, and only the blocks are left to free.
    for (int32_t i = 0; i < a->m_length; ++i) FREE_RValue(&a->m_items[i]);
    MemoryManager::Free(a->m_items);
    GC_UnindexObjectMemory(a);
    MemoryManager::Free(a);
    m_pArray = nullptr;
}

bool GCArrayThing::Mark4GC(uint32_t* map, int32_t numBits) {
    // False means already marked in this collection, or too old for it. Stopping here avoids
    // queuing the elements again and ends the walk of an array that contains itself.
    if (!ZVObjectBase::Mark4GC(map, numBits)) return false;
    if (m_pArray) {
        const RValue* items = m_pArray->m_items;
        const int32_t length = m_pArray->m_length;
        for (int32_t i = 0; i < length; ++i) {
            AddGCRefRValue(&items[i]);
        }
    }
    return true;
}

void GCArrayThing::Free(bool) { FreeAndDelete(); }

void GCArrayThing::ThreadFree(bool, GCContext* context) {
    FreeVars(this, false, context);
    RefDynamicArrayOfRValue* a = m_pArray;
    if (!context) {
        delete this;
        return;
    }
    if (a) {
        for (int32_t i = 0; i < a->m_length; ++i) {
            RValue* e = &a->m_items[i];
            const uint32_t k = KIND_OF(e);
            if (k == KIND_STRING || k == KIND_ARRAY) {
                context->AddRValToDecRef(e, 0);
            } else {
                FREE_RValue(e);
            }
        }
        // The context has taken over the string and array references; a length of 0 keeps the
        // destructor from releasing them again.
        a->m_length = 0;
        ArrayRenewStamp(a);
    }
    context->AddArrayToFree(this);
}

int32_t Array_GetRef(RefDynamicArrayOfRValue* a) { return a ? a->m_sharingCount : 0; }

int32_t Array_IncRef(RefDynamicArrayOfRValue* a) {
    if (!a) return 0;
    if (g_fCopyOnWriteEnabled == 1) ++a->m_sharingCount;
    return a->m_sharingCount;
}

int32_t Array_DecRef(RefDynamicArrayOfRValue* a) {
    if (!a) return 0;
    if (g_fCopyOnWriteEnabled == 1) --a->m_sharingCount;
    return a->m_sharingCount;
}

void Array_SetOwner(RefDynamicArrayOfRValue* a) {
    // The first owner stays: a record that already has one is not taken over.
    if (a && g_fCopyOnWriteEnabled == 1 && a->m_owner == nullptr) a->m_owner = g_CurrentArrayOwner;
}

void* Array_GetOwner(RefDynamicArrayOfRValue* a) { return a ? a->m_owner : nullptr; }
int32_t Array_GetLength(RefDynamicArrayOfRValue* a) { return a ? a->m_length : 0; }
// Neither the record nor the index is checked: the caller passes a non-null record and an index
// from 0 to m_length - 1.
RValue* Array_GetEntry(RefDynamicArrayOfRValue* a, int32_t index) { return &a->m_items[index]; }

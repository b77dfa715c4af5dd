// GCArrayThing: the collectable holder of one array record, through which the
// collector marks and frees script arrays.
#pragma once

#include "runtime/core/objects/ObjectBase.h"

struct RefDynamicArrayOfRValue;
struct GCContext;

class GCArrayThing : public ZVObjectBase {
public:
    // Makes the holder with an empty, zero-filled record that points back at
    // it, and gives it a slot and a generation.
    GCArrayThing();
    // Releases the elements and frees the items block and the record.
    ~GCArrayThing() override;

    bool Mark4GC(uint32_t* map, int32_t numBits) override;
    void Free(bool flag) override;
    // With a context, strings and arrays among the elements go to the main
    // thread's release list and the holder is deleted by the next batch.
    void ThreadFree(bool flag, GCContext* context) override;

    RefDynamicArrayOfRValue* m_pArray;
};

// Functions on an array record.
int32_t Array_GetRef(RefDynamicArrayOfRValue* a);
int32_t Array_IncRef(RefDynamicArrayOfRValue* a);
int32_t Array_DecRef(RefDynamicArrayOfRValue* a);
void Array_SetOwner(RefDynamicArrayOfRValue* a);
void* Array_GetOwner(RefDynamicArrayOfRValue* a);
int32_t Array_GetLength(RefDynamicArrayOfRValue* a);
struct RValue;
RValue* Array_GetEntry(RefDynamicArrayOfRValue* a, int32_t index);

// GCArrayThing: the collectable holder of one array record, through which the
// collector marks and frees script arrays.
#pragma once

#include "runtime/core/ObjectBase.h"

struct RefDynamicArrayOfRValue;

class GCArrayThing : public ZVObjectBase {
public:
    // Makes the holder with an empty, zero-filled record that points back at it.
    GCArrayThing();
    // Releases the elements and frees the items block and the record.
    ~GCArrayThing() override;

    RefDynamicArrayOfRValue* m_pArray;
};

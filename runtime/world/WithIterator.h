// The iterator of the script language's `with`: collects the objects a target
// designates, switches self (and other) to each in turn, and restores both.
#pragma once

#include "runtime/core/values/ZVRValue.h"

#include <cstdint>

class ZVObjectBase;
class CObjectKT;
class CInstance;

struct SWithIterator {
    ZVObjectBase* m_pOriginalSelf = nullptr;
    ZVObjectBase* m_pOriginalOther = nullptr;
    // The objects still to visit after the first; element 0 is always null.
    ZVObjectBase** m_pList = nullptr;
    // One past the next element to take.
    ZVObjectBase** m_pPos = nullptr;
    SWithIterator() = default;
    SWithIterator(const SWithIterator&) = delete;
    SWithIterator& operator=(const SWithIterator&) = delete;
    // Frees the list when an exception leaves the `with` early.
    ~SWithIterator();
};

// Starts the iteration; the block runs only when the result is above 0, and
// then self (and other) already designate the first object.
int ZVKTL_NewWithIterator(SWithIterator* it, ZVObjectBase** self, ZVObjectBase** other, const ZVRValue& target);
// The object-index case: the object's instances (descendants included) and
// those in transition, visited from the last collected to the first.
int ZVKTL_NewWithIteratorEx(SWithIterator* it, ZVObjectBase** self, ZVObjectBase** other, int objectIndex);
// The instance a `with` over an instance id visits: the one with that id
// while its Create event is done and it is neither removed, deactivated nor
// marked for removal; else null.
CInstance* WithInstanceById(int32_t id);
// Moves self to the next object; false at the end.
bool ZVKTL_WithIteratorNext(SWithIterator* it, ZVObjectBase** self, ZVObjectBase** other);
// Frees the list and restores self and other.
void ZVKTL_DeleteWithIterator(SWithIterator* it, ZVObjectBase** self, ZVObjectBase** other);

// The collection steps of the object case: each appends the qualifying
// instances of one source to the collection list.
void AddActiveInstances(CObjectKT* object);
void AddChangingInstances(CObjectKT* object);
void AddDeactivatingInstances(CObjectKT* object);

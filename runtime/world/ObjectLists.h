// Per-event object lists (which objects have each event), the collision
// organisation of objects, and WithObjIterator over the instances a target names.
#pragma once

#include <cstdint>
#include <unordered_set>

class CInstance;
class CObjectKT;
class ZVObjectBase;
struct SInstanceListNode;

struct SObjectEventList {
    int32_t m_capacity = 0;
    int32_t* m_pObjects = nullptr;  // ascending object indices
};
// [event type 0 to 14][event number 0 to 255].
extern int32_t obj_numb_event[15][256];
extern SObjectEventList obj_has_event[15][256];
// Pairs of objects joined by a collision event: (larger << 32) | smaller.
extern std::unordered_set<uint64_t> g_col_pairs;

void Create_Object_Lists();
void CreateList(int type, int maxNumber);
void CreateColPairs();
void FINALIZE_Object_Lists();

// Visits what a target names: -1 self, -2 other, -5 the global object, -3
// every instance of the running room, an id above 99,999 that instance, any
// other value an object with its descendants (also instances changed into it
// or being activated this step, and with `includeDeactivated` its deactivated
// instances). Loop: take *it, stop on null, use it, call Next.
class WithObjIterator {
public:
    WithObjIterator(int target, CInstance* self, CInstance* other, bool includeDeactivated);
    ZVObjectBase* operator*();
    void Next();

private:
    bool Matches(const CInstance* inst) const;

    SInstanceListNode* m_pNode = nullptr;
    CInstance* m_pCurrent = nullptr;
    CInstance* m_pDeactive = nullptr;
    CObjectKT* m_pObject = nullptr;
    ZVObjectBase* m_pSingle = nullptr;
    int32_t m_target;
    int32_t m_state = -1;
    int32_t m_pos = 0;
    bool m_includeDeactivated;
};

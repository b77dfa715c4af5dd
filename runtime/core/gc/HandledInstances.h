// The handled-instance list: instances gathered once each (with-iterators,
// the interpreter's environment push), then taken out again in order.
#pragma once

class CInstance;
class ZVObjectBase;
struct VMExec;

// The link node every instance carries; a node out of the list points at itself.
struct SHandledLink {
    SHandledLink() = default;
    // A copy is a node of its own, out of the list.
    SHandledLink(const SHandledLink&) {}
    SHandledLink& operator=(const SHandledLink&) { return *this; }
    // A node that dies in the list leaves it.
    ~SHandledLink();

    SHandledLink* m_pNext = this;
    SHandledLink* m_pPrev = this;
    const void* m_pOwner = nullptr;  // the list while linked
    CInstance* m_pInstance = nullptr;
};

// What the list needs of an instance, handed over by the layer that defines
// instances: its link node, and the instance as an object.
struct HandledInstanceAccess {
    SHandledLink* (*link)(CInstance* inst) = nullptr;
    ZVObjectBase* (*object)(CInstance* inst) = nullptr;
};
void HandledInstances_SetAccess(const HandledInstanceAccess& access);

// Unlinks the instance if it is in the list and appends it at the end.
void HandleInstance(CInstance* inst);
// The same; true when the instance was in the list before.
bool InstanceHandled(CInstance* inst);
// Unlinks every instance and empties the list.
void ClearHandledContainer();
void InitialiseHandledContainer();
// Diagnostics: the number of instances in the list, and a check of it that
// stops the program when it differs.
int CountInstances();
void CheckInstances(int expected);
// Empties the list in order into `array`: a null first, then every instance
// but the last; the last becomes `exec`'s current instance. Returns the end of
// what was written. The array must hold one entry per listed instance (one at least).
CInstance** IterateInstances(CInstance** array, VMExec* exec);

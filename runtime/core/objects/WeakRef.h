// CWeakRef: a weak reference to an object, seen by scripts as a "WeakRef"
// struct whose read-only "ref" yields the target, or undefined once it is freed.
#pragma once

#include "runtime/core/code/BuiltinSignature.h"
#include "runtime/core/objects/ObjectBase.h"

struct RValue;
struct ZVRValue;
class CInstance;

class CWeakRef : public ZVObjectBase {
public:
    CWeakRef();
    ~CWeakRef() override = default;

    // Points at `obj` (leaving the weak list of any previous target); the
    // caller registers it with obj->AddWeakReference.
    void SetReference(ZVObjectBase* obj);
    // Clears the target; `obj` must be the target.
    void DetachReference(ZVObjectBase* obj);
    ZVObjectBase* GetReference() const { return m_pRef; }
    // The target as scripts see it: null once it is freed, and also while
    // the sweep under way is yet to free it.
    ZVObjectBase* LiveReference() const;

    void Free(bool flag) override;
    void ThreadFree(bool flag, GCContext* context) override;
    void PreFree() override;

    ZVObjectBase* m_pRef = nullptr;
};

// A new weak reference to `target` (null: none), registered on the target.
CWeakRef* CreateWeakRef(ZVObjectBase* target);

BuiltinFunction JS_WeakRefObjectConstructor;
ZVRValue& WeakRef_prop_GetRef(CInstance* self, CInstance* other, ZVRValue& result, int argc, ZVRValue** args);

// The object base's hook: clears a weak reference whose target is being freed.
void CWeakRef_ClearTarget(CWeakRef* ref, ZVObjectBase* target);

// Weak references.
#include "runtime/core/objects/WeakRef.h"

#include "runtime/core/code/ContextStack.h"
#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/gc/GarbageCollector.h"
#include "runtime/core/gc/SlotTable.h"
#include "runtime/core/objects/Structs.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/RValue.h"
#include "runtime/core/values/ZVRValue.h"

CWeakRef::CWeakRef() : ZVObjectBase(0, KIND_UNSET) {
    // The kind tag is what WeakRef_prop_GetRef checks before it casts an object to CWeakRef.
    m_kind = OBJECT_KIND_WEAKREF;
    GCRegisterNewObject(this);
    RValue self;
    self.pObj = this;
    self.flags = 0;
    self.kind = KIND_STRUCT;
    JS_WeakRefObjectConstructor(self, nullptr, nullptr, 0, nullptr);
}

// Changes only this side of the link. The old target is told to drop this reference, but the new
// one is not told to add it, so the caller must also call AddWeakReference, as CreateWeakRef does.
// Setting the same target again detaches nothing.
void CWeakRef::SetReference(ZVObjectBase* obj) {
    if (m_pRef && m_pRef != obj) m_pRef->DetachWeakReference(this);
    m_pRef = obj;
}

// Clears the pointer without calling back into the target, unlike SetReference and PreFree. obj
// must be the current target.
void CWeakRef::DetachReference(ZVObjectBase* obj) {
    if (m_pRef != obj) ZVAssertFailed("_pRef == pWeakRef", __FILE__, __LINE__);
    m_pRef = nullptr;
}

// A target that the sweep is going to free already counts as gone, so scripts cannot get hold of
// it again.
ZVObjectBase* CWeakRef::LiveReference() const { return m_pRef && !GC_SweepWillFree(m_pRef) ? m_pRef : nullptr; }

// Unlinks from a target that is still set, so that it keeps no pointer to this object once it is
// freed.
void CWeakRef::PreFree() {
    if (m_pRef) {
        m_pRef->DetachWeakReference(this);
        m_pRef = nullptr;
    }
    ZVObjectBase::PreFree();
}

void CWeakRef::Free(bool) { FreeAndDelete(); }

void CWeakRef::ThreadFree(bool, GCContext* context) { ThreadFreeAndDelete(context); }

CWeakRef* CreateWeakRef(ZVObjectBase* target) {
    auto* ref = new CWeakRef();
    if (target) {
        ref->SetReference(target);
        target->AddWeakReference(ref);
    }
    return ref;
}

void CWeakRef_ClearTarget(CWeakRef* ref, ZVObjectBase* target) { ref->DetachReference(target); }

void JS_WeakRefObjectConstructor(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    JS_GenericObjectConstructor(result, self, other, argc, args);
    if (KIND_OF(&result) != KIND_STRUCT || !result.pObj) return;
    ZVObjectBase* obj = result.pObj;
    obj->m_className = "WeakRef";
    // A non-extensible object keeps the class name but gets no "ref" member.
    if (!obj->IsExtensible()) return;
    ZVObjectBase* prop = CreateProperty(nullptr, &WeakRef_prop_GetRef, nullptr);
    // A property object made without a slot would outlive every collection.
    if (prop->m_slot < 0) GCRegisterNewObject(prop);
    const int id = Code_Variable_FindAlloc_Slot_From_Name(obj, "ref");
    if (id == -1) {
        ZVAssertFailed("slot != -1", __FILE__, __LINE__);
        return;
    }
    RValue* cell = obj->InternalGetZVVar(id);
    // The slot may already hold a value, which is released before the property object overwrites
    // it.
    if (KIND_IN_RELEASE_SET(cell->kind)) FREE_RValue__Pre(cell);
    cell->pObj = prop;
    cell->flags = 0;
    cell->kind = KIND_STRUCT;
    DeterminePotentialRoot(obj, prop);
}

ZVRValue& WeakRef_prop_GetRef(CInstance* self, CInstance*, ZVRValue& result, int argc, ZVRValue** args) {
    // With no argument, the read counts as unindexed, the same as passing ARRAY_INDEX_NONE.
    // Another index raises the error and leaves result untouched.
    const int64_t index = argc > 0 && args && args[0] ? args[0]->v64 : int64_t(ARRAY_INDEX_NONE);
    if (index != int64_t(ARRAY_INDEX_NONE)) {
        ZVError("trying to index a property which is not an array");
        return result;
    }
    auto* obj = reinterpret_cast<ZVObjectBase*>(self);
    // Looked up before result is released. A self that is null or of another kind gives no target,
    // and result then stays as FREE_RValue leaves it.
    ZVObjectBase* target =
        obj && obj->m_kind == OBJECT_KIND_WEAKREF ? static_cast<CWeakRef*>(obj)->LiveReference() : nullptr;
    FREE_RValue(&result);
    if (target) {
        result.pObj = target;
        result.flags = 0;
        result.kind = KIND_STRUCT;
    }
    return result;
}

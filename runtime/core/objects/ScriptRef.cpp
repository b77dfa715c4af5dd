// Method objects: construction, release and their text.
#include "runtime/core/objects/ScriptRef.h"

#include <string>

#include "runtime/core/code/Methods.h"
#include "runtime/core/gc/GCPressure.h"
#include "runtime/core/gc/GarbageCollector.h"
#include "runtime/core/gc/SlotTable.h"
#include "runtime/core/values/String.h"

// Sets up and tears down method objects and gives them their text. Construction leaves scope and
// bound self unset, links the method prototype, takes a slot, and joins a collector generation
// only while garbage collection is on. The destructor releases whatever those two values hold by
// then.
CScriptRef::CScriptRef() : ZVObjectBase(0, KIND_UNSET) {
    GC_NoteObjectMade();
    m_kind = OBJECT_KIND_SCRIPTREF;
    m_scope.v64 = 0;
    m_scope.flags = 0;
    m_scope.kind = KIND_UNSET;
    m_boundSelf = m_scope;
    m_pPrototype = GetMethodPrototype();
    m_slot = ZVObjectSlot_Alloc(this);
    if (g_fGarbageCollection) {
        m_generation = GetNewObjGCGen();
        ZVObjectSlot_AddToGeneration(this);
    }
}

CScriptRef::~CScriptRef() {
    if (KIND_IN_RELEASE_SET(m_scope.kind)) FREE_RValue(&m_scope);
    if (KIND_IN_RELEASE_SET(m_boundSelf.kind)) FREE_RValue(&m_boundSelf);
}

void CScriptRef::Free(bool) { FreeAndDelete(); }

void CScriptRef::ThreadFree(bool, GCContext* context) { ThreadFreeAndDelete(context); }

void F_KTL_Method_toString(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    // Self is the method object the member was called on.
    const ZVObjectBase* obj = reinterpret_cast<const ZVObjectBase*>(self);
    const char* name = nullptr;
    // The kind is tested before the cast, so a null self or another kind of object gives plain
    // "function", as an unnamed method does; one named foo gives "function foo".
    if (obj && obj->m_kind == OBJECT_KIND_SCRIPTREF) name = static_cast<const CScriptRef*>(obj)->m_pName;
    const std::string text = name ? std::string("function ") + name : std::string("function");
    FREE_RValue(&result);
    ZVCreateString(&result, text.c_str());
}

// Collector containers and the global object container.
#include "runtime/core/gc/GCObjectContainer.h"

#include <algorithm>
#include <vector>

#include "runtime/core/code/VariableAccess.h"
#include "runtime/core/gc/GCGeneration.h"
#include "runtime/core/gc/GCThread.h"
#include "runtime/core/gc/GarbageCollector.h"
#include "runtime/core/gc/SlotTable.h"
#include "runtime/core/objects/Structs.h"
#include "runtime/core/values/Array.h"

// Keeps objects reachable for the collector in two ways: a collectable set whose members are
// marked along with it, and a list of runtime cells whose current contents become roots.
// GC_BindGlobalObject hangs the global set on the global object and makes that object a root, so
// marking flows from global object to container to members. Until the container exists,
// AddGlobalObject does nothing.
GCObjectContainer* g_pGCObjectContainer = nullptr;
GCPhysicsReleaseFn g_GCReleaseInstancePhysics = nullptr;

namespace {

// A function-local static is built on first use, so a cell can be registered even during static
// initialisation.
std::vector<ZVObjectBase**>& RuntimeRoots() {
    static std::vector<ZVObjectBase**> roots;
    return roots;
}

// With 32 slots and 7 entries, 32 > 28 calls Shrink; with 8 entries the table is left alone.
void ShrinkIfSparse(GCObjectMap* m) {
    if (m->GetCapacity() > 4 * m->GetCount()) m->Shrink();
}

}  // namespace

GCObjectContainer::GCObjectContainer() : ZVObjectBase(0, KIND_UNSET), m_pObjects(new GCObjectMap(8)) {
    m_kind = OBJECT_KIND_CONTAINER;
    GCRegisterNewObject(this);
}

GCObjectContainer::~GCObjectContainer() {
    delete m_pObjects;
    m_pObjects = nullptr;
}

void GCObjectContainer::AddObject(ZVObjectBase* obj) {
    if (!obj) return;
    m_pObjects->Insert(obj, obj);
    DeterminePotentialRoot(this, obj);
}

void GCObjectContainer::RemoveObject(ZVObjectBase* obj) {
    if (!obj || !m_pObjects->Delete(obj)) return;
    ShrinkIfSparse(m_pObjects);
}

// If the base method returns false, no members are reported; otherwise each one goes to
// AddGCRefObj, which is how membership keeps it alive.
bool GCObjectContainer::Mark4GC(uint32_t* map, int32_t numBits) {
    if (!ZVObjectBase::Mark4GC(map, numBits)) return false;
    m_pObjects->ForEach([](ZVObjectBase* o) { AddGCRefObj(o, false); });
    return true;
}

void GCObjectContainer::Free(bool) { FreeAndDelete(); }

void GCObjectContainer::ThreadFree(bool, GCContext* context) { ThreadFreeAndDelete(context); }

void AddGlobalObject(ZVObjectBase* obj) {
    if (g_pGCObjectContainer) g_pGCObjectContainer->AddObject(obj);
}

void RemoveGlobalObject(ZVObjectBase* obj) {
    if (!obj) return;
    // The hook runs before the object leaves the set, and also when no container exists.
    if (obj->m_kind == OBJECT_KIND_INSTANCE && g_GCReleaseInstancePhysics) g_GCReleaseInstancePhysics(obj);
    if (g_pGCObjectContainer) g_pGCObjectContainer->RemoveObject(obj);
}

bool Collecting() { return g_fGarbageCollection; }

void GC_RegisterRuntimeRoot(ZVObjectBase** where) {
    if (!where) return;
    auto& roots = RuntimeRoots();
    // A holder that makes its object again after a game end registers again.
    if (std::find(roots.begin(), roots.end(), where) == roots.end()) roots.push_back(where);
}

void GC_AddRuntimeRoots(CGCGeneration& gen) {
    for (ZVObjectBase** cell : RuntimeRoots()) gen.AddDynamicRoot(*cell, true);
}

// Empties the cells but keeps them registered, so a cell filled again is a root at the next
// collection.
void GC_ForgetRuntimeRoots() {
    for (ZVObjectBase** p : RuntimeRoots()) *p = nullptr;
    g_pScopeHead = nullptr;
    g_ZVJSStandardBuiltInObjectPrototype = nullptr;
    JS_Standard_Builtin_Function_Prototype = nullptr;
}

void GC_BindGlobalObject(uint32_t numVars) {
    g_fGarbageCollection = true;
    GC_BeginGameData();
    if (!g_pGlobal) {
        g_pGlobal = ZVObjectBase::Alloc(numVars, KIND_UNSET, OBJECT_KIND_STRUCT);
        g_pGlobal->m_pPrev = nullptr;
        g_pGlobal->m_pPrototype = Create_StandardBuiltInObjectPrototype();
        g_pScopeHead = g_pGlobal;
    }
    if (!g_pGCObjectContainer) {
        g_pGCObjectContainer = new GCObjectContainer();
        ZVObjectBase* container = g_pGCObjectContainer;
        g_pGlobal->Add("@@ObjectContainer@@", container, 0);
    }
    if (g_fGarbageCollection) {
        g_GCGens[4].AddContainerRoot(g_pGlobal);
        // Started last, once the global object is a root and the container hangs from it.
        StartGCThread();
    }
}

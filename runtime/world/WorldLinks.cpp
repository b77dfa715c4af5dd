// The world's functions the core and the platform call back.
#include "runtime/world/WorldLinks.h"

#include "runtime/core/code/EventContext.h"
#include "runtime/core/gc/GCObjectContainer.h"
#include "runtime/core/gc/GarbageCollector.h"
#include "runtime/core/gc/HandledInstances.h"
#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/objects/Structs.h"
#include "runtime/platform/native/ExtensionPackages.h"
#include "runtime/world/Instance.h"
#include "runtime/world/Object.h"
#include "runtime/world/ObjectLists.h"
#include "runtime/world/VariableTargets.h"

namespace {

// The running event's object, which names a large block's allocation.
const char* RunningObjectName() {
    const int index = Current_Object;
    return index >= 0 && Object_Exists(index) ? Object_Name(index) : nullptr;
}

ZVObjectBase* FirstDesignatedObject(CInstance* self, CInstance* other, int id) {
    WithObjIterator it(id, self, other, false);
    return *it;
}

// The temporary instance an extension's initialisation or finalisation
// script runs in: at (0, 0) with id 0, of the dummy object (of object 0 at
// finalisation). It is a collector root while the script runs.
CInstance* MakeExtensionInstance(bool forFinalisation) {
    CInstance* instance = CInstance::Alloc(0, 0, 0, forFinalisation ? 0 : g_DummyObjectIndex, false);
    AddGlobalObject(instance);
    return instance;
}

void DisposeExtensionInstance(CInstance* instance) {
    RemoveGlobalObject(instance);
    // With collection on, the collector frees it once nothing holds it.
    if (!g_fGarbageCollection) delete instance;
}

}  // namespace

void World_Link() {
    VariableTargets_Install();
    MemoryManager::SetTagSource(RunningObjectName);
    ZVKTL_SetObjectFinder(FirstDesignatedObject);
    Extension_SetInstanceHooks(MakeExtensionInstance, DisposeExtensionInstance);
    HandledInstances_SetAccess(
        {[](CInstance* inst) { return &inst->m_handledLink; }, [](CInstance* inst) -> ZVObjectBase* { return inst; }});
}

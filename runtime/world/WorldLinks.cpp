// The world's functions the core calls back.
#include "runtime/world/WorldLinks.h"

#include "runtime/core/code/EventContext.h"
#include "runtime/core/gc/HandledInstances.h"
#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/objects/Structs.h"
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

}  // namespace

void World_Link() {
    VariableTargets_Install();
    MemoryManager::SetTagSource(RunningObjectName);
    ZVKTL_SetObjectFinder(FirstDesignatedObject);
    HandledInstances_SetAccess(
        {[](CInstance* inst) { return &inst->m_handledLink; }, [](CInstance* inst) -> ZVObjectBase* { return inst; }});
}

// The dead reference check over persistent managed instances.
#include "runtime/rollback/DeadRefs.h"

#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/gc/GCArrayThing.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/objects/StructVarsMap.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/values/Array.h"
#include "runtime/rollback/ManagedInstances.h"
#include "runtime/world/Instance.h"

namespace Rollback {

// Walks the variables of persistent instances and prints a warning for a reference whose id is not
// among the live ones. The constructor takes the live ids from the instances handed in, so it must
// see the whole managed list, not just the persistent part. From CheckInstance the walk goes
// through the variable map to CheckRValue, which recurses into structs and arrays. The set of
// visited objects is shared by the whole walk and ends it on cycles.
DeadRefsCheckContext::DeadRefsCheckContext(const std::vector<CInstance*>& instances) {
    for (const CInstance* i : instances) m_liveIds.insert(i->i_id);
}

bool DeadRefsCheckContext::IsChecked(const ZVObjectBase* owner, const ZVObjectBase* object) const {
    return object == owner || m_checked.count(object) != 0;
}

void DeadRefsCheckContext::CheckInstance(CInstance* instance) { CheckHashMap(instance, instance->m_zvvarsMap); }

void DeadRefsCheckContext::CheckHashMap(ZVObjectBase* owner, const StructVarsMap* map) {
    if (!map) return;
    for (int32_t i = 0; i < map->m_curSize; ++i) {
        const StructVarsMap::Element& e = map->m_elements[i];
        // A zero hash marks a slot of the map that is not in use, so its key and value mean
        // nothing.
        if (e.hash == 0 || !e.v) continue;
        CheckVariable(owner, e.k, e.v);
    }
}

void DeadRefsCheckContext::CheckVariable(ZVObjectBase* owner, int id, const RValue* value) {
    if (KIND_OF(value) != KIND_UNSET) CheckRValue(owner, id, value);
}

void DeadRefsCheckContext::CheckRValue(ZVObjectBase* owner, int id, const RValue* value) {
    switch (KIND_OF(value)) {
        case KIND_REF: {
            // The instance id is the low half of the 64-bit value: 0x186A1 there is instance
            // 100001.
            const int32_t target = int32_t(uint32_t(uint64_t(value->v64) & 0xFFFFFFFFull));
            if (!m_liveIds.count(target))
                dbg_csol.Output(
                    "Warning! Object referenced in variable '%s' does not exist in the current room. Likely caused "
                    "by creating the object in a different room. This reference will be replaced with 'undefined' "
                    "in Rollback state.\n",
                    Code_Variable_Find_Name(-1, id));
            return;
        }
        case KIND_STRUCT: {
            ZVObjectBase* obj = value->pObj;
            // An instance held as a struct is not entered: its variables are walked from
            // Check_Dead_Refs if it is persistent.
            if (!obj || obj->m_kind == OBJECT_KIND_INSTANCE || IsChecked(owner, obj)) return;
            // Marked before its members are walked, so a struct that holds itself is found here on
            // the way back and ends the recursion.
            m_checked.insert(obj);
            const StructVarsMap* map = obj->m_zvvarsMap;
            if (!map) return;
            for (int32_t i = 0; i < map->m_curSize; ++i) {
                const StructVarsMap::Element& e = map->m_elements[i];
                if (e.hash == 0 || !e.v || KIND_OF(e.v) == KIND_UNSET) continue;
                CheckRValue(owner, e.k, e.v);
            }
            return;
        }
        case KIND_ARRAY:
            CheckZVArray(owner, id, value->pRefArray);
            return;
        default:
            return;
    }
}

void DeadRefsCheckContext::CheckZVObject(ZVObjectBase* owner, const RValue* value) {
    // The -1 never reaches the name lookup, as the members of a struct are checked under their own
    // ids.
    if (KIND_OF(value) == KIND_STRUCT) CheckRValue(owner, -1, value);
}

void DeadRefsCheckContext::CheckZVArray(ZVObjectBase* owner, int id, RefDynamicArrayOfRValue* a) {
    if (!a) return;
    const ZVObjectBase* identity = a->m_holder;
    if (IsChecked(owner, identity)) return;
    m_checked.insert(identity);
    // Elements have no name of their own, so a warning names the variable that holds the array.
    for (int32_t i = 0; i < a->m_length; ++i) CheckRValue(owner, id, &a->m_items[i]);
}

void Check_Dead_Refs() {
    const std::vector<CInstance*> managed = CollectManagedInstances();
    // One context serves all the instances: data shared by two of them is walked, and warned
    // about, under the first.
    DeadRefsCheckContext context(managed);
    for (CInstance* inst : managed)
        if (inst->m_InstFlags & INSTANCE_PERSISTENT) context.CheckInstance(inst);
}

}  // namespace Rollback

// The dead reference check: before the player objects of a room are made,
// every persistent managed instance's variables (and the structs and arrays
// they hold) are walked, and each instance reference that does not point at
// a live managed instance of the running room is named on the debug
// console, since a saved state turns it into undefined. The check changes
// nothing.
//
// Invariants: every struct and array is visited at most once per check, so
// shared and cyclic data end the walk; the owner passed down is always the
// persistent instance being checked.
#pragma once

#include <cstdint>
#include <unordered_set>
#include <vector>

#include "runtime/core/values/RValue.h"

class CInstance;
class StructVarsMap;
class ZVObjectBase;
struct RefDynamicArrayOfRValue;

namespace Rollback {

class DeadRefsCheckContext {
public:
    // Live ids: the ids of the given instances.
    explicit DeadRefsCheckContext(const std::vector<CInstance*>& instances);

    void CheckInstance(CInstance* instance);
    void CheckHashMap(ZVObjectBase* owner, const StructVarsMap* map);
    void CheckVariable(ZVObjectBase* owner, int id, const RValue* value);
    void CheckRValue(ZVObjectBase* owner, int id, const RValue* value);
    void CheckZVObject(ZVObjectBase* owner, const RValue* value);
    void CheckZVArray(ZVObjectBase* owner, int id, RefDynamicArrayOfRValue* array);
    // True when the object is the owner or was visited already.
    bool IsChecked(const ZVObjectBase* owner, const ZVObjectBase* object) const;

private:
    std::unordered_set<const ZVObjectBase*> m_checked;
    std::unordered_set<int32_t> m_liveIds;
};

// Runs the check over the running room.
void Check_Dead_Refs();

}  // namespace Rollback

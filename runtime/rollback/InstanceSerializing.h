// Writes instances and script values into the saved game state's bytes.
// One context serves one job (a whole state, or one preference value):
// every array and non-instance object is written in full at its first
// occurrence and by reference id afterwards, so shared data stays shared
// and cycles end; instance references become positions in the list of
// instances being saved.
//
// Invariants: reference ids are handed out 0, 1, 2 ... in the order of first
// occurrences; an array is known by its holder object; instance mapping is
// on exactly when the context was given a non-empty instance list.
#pragma once

#include <cstdint>
#include <map>
#include <unordered_map>
#include <vector>

#include "runtime/core/values/RValue.h"

class CInstance;
class CAnimCurve;
class CAnimCurveChannel;
class CCurvePoint;
class IBuffer;
class StructVarsMap;
class ZVObjectBase;
struct RefDynamicArrayOfRValue;

namespace Rollback {

// a before b when a's variable id is lower: the order variables are written in.
bool HashMapComparator(const std::pair<int, const RValue*>& a, const std::pair<int, const RValue*>& b);

class InstanceSerializingContext {
public:
    // Instance i of the list is written as position i in references.
    explicit InstanceSerializingContext(const std::vector<CInstance*>& instances);

    // One instance record; always true.
    bool SerializeInstance(IBuffer* buffer, CInstance* instance);
    // The object's variable count and entries.
    bool SerializeVariables(IBuffer* buffer, ZVObjectBase* object);
    // The set entries of a map, ascending by variable id; count grows by one
    // per entry.
    bool SerializeHashMap(IBuffer* buffer, ZVObjectBase* owner, const StructVarsMap* map, int& count);
    // One entry (name, value); false, writing nothing, for an unset value.
    bool SerializeVariable(IBuffer* buffer, ZVObjectBase* owner, int id, const RValue* value);
    bool SerializeRValue(IBuffer* buffer, ZVObjectBase* owner, const RValue* value);
    bool SerializeZVArray(IBuffer* buffer, ZVObjectBase* owner, RefDynamicArrayOfRValue* array);
    bool SerializeZVObject(IBuffer* buffer, ZVObjectBase* owner, const RValue* value);
    // The reference tag: true when the contents must not follow.
    bool SerializeRef(IBuffer* buffer, ZVObjectBase* owner, ZVObjectBase* object);
    void Serialize(IBuffer* buffer, ZVObjectBase* owner, const CAnimCurve* curve);
    void Serialize(IBuffer* buffer, ZVObjectBase* owner, const CAnimCurveChannel* channel);
    void Serialize(IBuffer* buffer, ZVObjectBase* owner, const CCurvePoint* point);

    bool InstanceMapping() const { return !m_positions.empty(); }

private:
    int m_nextRefId = 0;
    std::unordered_map<const ZVObjectBase*, int> m_identity;
    std::map<int, int> m_positions;
};

}  // namespace Rollback

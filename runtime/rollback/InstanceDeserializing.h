// Reads instances and script values back from the saved game state's bytes.
// One context reads one whole state (or one preference value) from its
// beginning: reference ids name the arrays and objects made at their first
// occurrence, instance positions are turned back into ids through the
// state's instance id list, and instance references that name an instance
// not yet there are resolved once every record is read (PerformPostfix).
//
// Every count and length is checked against the bytes left and nesting is
// bounded, so a damaged state or one from a peer cannot make the reader
// allocate without limit or read outside the buffer: such a state marks the
// context damaged and every reader reports false from then on.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "runtime/core/values/RValue.h"

class CInstance;
class CAnimCurve;
class CAnimCurveChannel;
class CCurvePoint;
class IBuffer;
class ZVObjectBase;

namespace Rollback {

class InstanceDeserializingContext {
public:
    // Entry p of `ids` is the id of the instance at position p; empty:
    // stored references are ids themselves.
    explicit InstanceDeserializingContext(std::vector<int> ids);
    InstanceDeserializingContext(const InstanceDeserializingContext&) = delete;
    InstanceDeserializingContext& operator=(const InstanceDeserializingContext&) = delete;

    // The instance with that id, deactivated ones included, or null.
    static CInstance* findInstance(int id);

    // One instance record; with `create` the stored object is applied too
    // (else the instance keeps its object). False for a damaged record.
    bool DeserializeInstance(IBuffer* buffer, CInstance* instance, bool create);
    // A variable list (count, entries) into the object.
    bool DeserializeVariables(IBuffer* buffer, ZVObjectBase* object);
    // One entry (name, value) into the object.
    bool DeserializeVariable(IBuffer* buffer, ZVObjectBase* owner, ZVObjectBase* object);
    // One value into `out` (whose old content is released).
    bool DeserializeRValue(IBuffer* buffer, ZVObjectBase* owner, ZVObjectBase* parent, RValue* out);
    bool DeserializeZVArray(IBuffer* buffer, ZVObjectBase* owner, ZVObjectBase* parent, RValue* out);
    bool DeserializeZVObject(IBuffer* buffer, ZVObjectBase* owner, ZVObjectBase* parent, RValue* out);
    // A reference tag: true when `out` is complete, false when a new object
    // was made and its contents follow (check Damaged() as well).
    bool DeserializeRef(IBuffer* buffer, ZVObjectBase* owner, ZVObjectBase* parent, RValue* out, int kind);
    // An empty object of the kind, stored in `out`; null (with a script
    // error) for a kind that cannot be made.
    ZVObjectBase* CreateObjectBase(RValue* out, int kind, ZVObjectBase* parent);
    bool Deserialize(IBuffer* buffer, CAnimCurve* curve);
    bool Deserialize(IBuffer* buffer, CAnimCurveChannel* channel);
    bool Deserialize(IBuffer* buffer, CCurvePoint* point);
    // Resolves the instance references deferred while reading.
    void PerformPostfix();

    bool Damaged() const { return m_damaged; }
    const std::vector<int>& InstanceIds() const { return m_ids; }

    // Checked raw reads at the buffer's position; each marks the context
    // damaged and gives false when the field does not fit.
    bool ReadU8(IBuffer* buffer, uint8_t& v);
    bool ReadS16(IBuffer* buffer, int16_t& v);
    bool ReadS32(IBuffer* buffer, int32_t& v);
    bool ReadU32(IBuffer* buffer, uint32_t& v);
    bool ReadU64(IBuffer* buffer, uint64_t& v);
    bool ReadF32(IBuffer* buffer, float& v);
    bool ReadF64(IBuffer* buffer, double& v);
    bool ReadText(IBuffer* buffer, std::string& text);
    // A count of entries that take at least `minBytes` each: false (damaged)
    // when negative or when the bytes left cannot hold it.
    bool ReadCount(IBuffer* buffer, int minBytes, int32_t& count);

private:
    struct Postfix {
        RValue* slot;
        int id;
        int objectIndex;
    };
    bool Fail() {
        m_damaged = true;
        return false;
    }
    bool Raw(IBuffer* buffer, void* out, int n);
    // Stores a value read into a temporary as the object's variable `name`,
    // moving deferred references aimed at the temporary onto the variable.
    void StoreVariable(ZVObjectBase* object, const std::string& name, RValue* temp, size_t postfixMark);

    std::vector<int> m_ids;
    std::unordered_map<int, ZVObjectBase*> m_identity;
    std::vector<Postfix> m_postfix;
    int m_depth = 0;
    bool m_damaged = false;
};

}  // namespace Rollback

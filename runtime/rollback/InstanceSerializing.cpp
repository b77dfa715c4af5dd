// The saved game state's writer: instance records, variables and values.
#include "runtime/rollback/InstanceSerializing.h"

#include <algorithm>

#include "runtime/core/code/BuiltinVariableValues.h"
#include "runtime/core/code/Methods.h"
#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/gc/GCArrayThing.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/objects/ScriptRef.h"
#include "runtime/core/objects/StructVarsMap.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/String.h"
#include "runtime/rollback/StateFormat.h"
#include "runtime/sequences/AnimCurve.h"
#include "runtime/world/Instance.h"

namespace Rollback {

namespace {

// Bits that say where the instance sits in the running lists: never saved.
constexpr uint32_t kUnsavedFlagBits = INSTANCE_ON_LAYER | INSTANCE_IN_TREE;

// Unset is not the same as undefined: an unset slot is left out of the state, while a
// KIND_UNDEFINED value is written as a kind word with no payload.
bool IsSet(const RValue* v) { return KIND_OF(v) != KIND_UNSET; }

// The fixed part of an instance record (fields 1 to 45), built in one block.
class RecordBlock {
public:
    // Appends the value's bytes with no padding, so T alone decides how wide a field is in the
    // record. There is no range check here: the sum of all fields has to stay within m_bytes.
    template <typename T>
    void Put(T v) {
        std::memcpy(m_bytes + m_size, &v, sizeof(T));
        m_size += int(sizeof(T));
    }
    void F(float v) { Put<float>(v); }
    void S(int32_t v) { Put<int32_t>(v); }
    const uint8_t* Bytes() const { return m_bytes; }
    int Size() const { return m_size; }

private:
    // With path data present, the fields other than the timers take 194 bytes, which leaves 62 for
    // i_timer. Recount before adding a field. Bytes past m_size are never initialised, so only
    // Size() bytes may be written out.
    uint8_t m_bytes[256];
    int m_size = 0;
};

}  // namespace

bool HashMapComparator(const std::pair<int, const RValue*>& a, const std::pair<int, const RValue*>& b) {
    return a.first < b.first;
}

InstanceSerializingContext::InstanceSerializingContext(const std::vector<CInstance*>& instances) {
    // Positions count null entries too: for {A, null, B}, A gets 0 and B gets 2. If an id occurs
    // twice, emplace keeps the first position.
    for (size_t i = 0; i < instances.size(); ++i)
        if (instances[i]) m_positions.emplace(instances[i]->i_id, int(i));
}

bool InstanceSerializingContext::SerializeInstance(IBuffer* buffer, CInstance* inst) {
    // The record stores the edges of i_bbox directly, so a stale box has to be recomputed before
    // any field is taken.
    if (inst->m_InstFlags & INSTANCE_BBOX_DIRTY) inst->Compute_BoundingBox(true);
    RecordBlock r;
    r.Put<uint32_t>(inst->m_InstFlags & ~kUnsavedFlagBits);
    r.S(inst->i_objectindex);
    r.S(inst->i_spriteindex);
    for (float f :
         {inst->i_sequencepos, inst->i_lastsequencepos, inst->i_sequencedir, inst->i_imageindex, inst->i_imagespeed,
          inst->i_imagescalex, inst->i_imagescaley, inst->i_imageangle, inst->i_imagealpha})
        r.F(f);
    r.Put<uint32_t>(inst->i_imageblend);
    r.S(inst->i_maskindex);
    for (float f :
         {inst->i_depth, inst->i_x, inst->i_y, inst->i_xstart, inst->i_ystart, inst->i_xprevious, inst->i_yprevious,
          inst->i_direction, inst->i_speed, inst->i_friction, inst->i_gravitydir, inst->i_gravity, inst->i_hspeed,
          inst->i_vspeed, inst->i_bbox.left, inst->i_bbox.right, inst->i_bbox.top, inst->i_bbox.bottom})
        r.F(f);
    r.S((inst->m_InstFlags & INSTANCE_PERSISTENT) ? 1 : 0);
    for (int32_t t : inst->i_timer) r.S(t);
    // A presence word comes first: 1 is followed by 52 bytes of path and timeline fields, 0 by
    // nothing. The record's length therefore varies, and a reader must test this word before going
    // on.
    if (const SPathAndTimeline* p = inst->i_pathdata) {
        r.S(1);
        r.S(p->path_index);
        for (float f : {p->path_position, p->path_positionprevious, p->path_speed, p->path_scale, p->path_orientation})
            r.F(f);
        r.S(p->path_endaction);
        r.F(p->path_xorigin);
        r.F(p->path_yorigin);
        r.S(p->timeline_index);
        r.F(p->timeline_prevposition);
        r.F(p->timeline_position);
        r.F(p->timeline_speed);
    } else {
        r.S(0);
    }
    // Two bytes wide, so the frame count after it is not 4-byte aligned within the block; memcpy
    // in Put makes that harmless.
    r.Put<int16_t>(inst->i_mouseover);
    r.F(inst->i_lastframecount);
    StateWriter w(buffer);
    w.Raw(r.Bytes(), r.Size());
    const int at = w.Position();
    // Placeholder for the variable count, which is known only after the map has been walked. It
    // stays 0, a valid empty list, when the instance has no map.
    w.S32(0);
    int count = 0;
    if (inst->m_zvvarsMap && SerializeHashMap(buffer, inst, inst->m_zvvarsMap, count)) w.PatchS32(at, count);
    return true;
}

// Here the object is its own owner, so a reference to it from inside its variables becomes
// REF_OWNER. A null object or one without a map still writes a count of 0.
bool InstanceSerializingContext::SerializeVariables(IBuffer* buffer, ZVObjectBase* object) {
    StateWriter w(buffer);
    const int at = w.Position();
    w.S32(0);
    if (!object || !object->m_zvvarsMap) return true;
    int count = 0;
    if (!SerializeHashMap(buffer, object, object->m_zvvarsMap, count)) return false;
    w.PatchS32(at, count);
    return true;
}

// Writes the set variables and adds their number to count, which the caller patches in front of
// them. Entries are gathered first and then written, because the order matters.
bool InstanceSerializingContext::SerializeHashMap(IBuffer* buffer, ZVObjectBase* owner, const StructVarsMap* map,
                                                  int& count) {
    std::vector<std::pair<int, const RValue*>> entries;
    entries.reserve(size_t(map->m_numUsed));
    for (int32_t i = 0; i < map->m_curSize; ++i) {
        const StructVarsMap::Element& e = map->m_elements[i];
        // A hash of 0 marks a free slot in the table.
        if (e.hash == 0 || !e.v || !IsSet(e.v)) continue;
        entries.emplace_back(e.k, e.v);
        ++count;
    }
    // Slot order depends on the table's size and insertion history. Sorting by variable id removes
    // that dependence, and also fixes the order in which SerializeRef hands out reference ids.
    std::stable_sort(entries.begin(), entries.end(), HashMapComparator);
    for (const auto& [id, value] : entries)
        if (!SerializeVariable(buffer, owner, id, value)) return false;
    return true;
}

bool InstanceSerializingContext::SerializeVariable(IBuffer* buffer, ZVObjectBase* owner, int id, const RValue* value) {
    // Tested before the name goes out, so a refused value leaves no half-written entry behind.
    if (!IsSet(value)) return false;
    StateWriter(buffer).Text(Code_Variable_Find_Name(-1, id));
    return SerializeRValue(buffer, owner, value);
}

bool InstanceSerializingContext::SerializeRValue(IBuffer* buffer, ZVObjectBase* owner, const RValue* value) {
    StateWriter w(buffer);
    const uint32_t k = KIND_OF(value);
    if (k == KIND_REF) {
        const int32_t id = int32_t(uint32_t(uint64_t(value->v64) & 0xFFFFFFFFull));
        // Without a position mapping the id itself is stored, whatever the reference's type.
        if (!InstanceMapping()) {
            w.U32(value->kind);
            w.S32(id);
            return true;
        }
        // Only run-time instances are saved: any other typed reference (an
        // asset, a data structure) has nothing in the state to point at.
        const bool instance = (uint64_t(value->v64) >> 32) == kInstanceRefTag;
        // The upper 32 bits hold the type tag and the lower 32 the id. An instance at index 2 of
        // the list is stored as 2, not as its id.
        auto it = instance ? m_positions.find(id) : m_positions.end();
        if (it == m_positions.end()) {
            // This word takes the place of the kind and has no payload after it.
            w.U32(kUnsavedReferenceWord);
            return true;
        }
        w.U32(value->kind);
        w.S32(it->second);
        return true;
    }
    w.U32(value->kind);
    switch (k) {
        case KIND_NUMBER:
        case KIND_BOOL:
            w.F64(value->val);
            return true;
        case KIND_STRING:
            w.Text(value->pRefString ? value->pRefString->get() : nullptr);
            return true;
        case KIND_ARRAY:
            return SerializeZVArray(buffer, owner, value->pRefArray);
        case KIND_PTR:
        case KIND_INT64:
            w.U64(uint64_t(value->v64));
            return true;
        case KIND_UNDEFINED:
        case KIND_NULL:
            return true;
        case KIND_STRUCT:
            return SerializeZVObject(buffer, owner, value);
        case KIND_INT32:
            w.S32(value->v32);
            return true;
        default:
            ZVError("Can't serialize RValue with kind=%d (%s).", int(value->kind), KindName(value->kind));
            return true;
    }
}

bool InstanceSerializingContext::SerializeZVArray(IBuffer* buffer, ZVObjectBase* owner, RefDynamicArrayOfRValue* a) {
    StateWriter w(buffer);
    if (!a) {
        w.U8(REF_NULL_ARRAY);
        w.S32(0);
        return true;
    }
    // The array is identified by its holder. True means a tag alone was enough; length and items
    // follow only at the first occurrence.
    if (SerializeRef(buffer, owner, a->m_holder)) return true;
    w.S32(a->m_length);
    for (int i = 0; i < a->m_length; ++i)
        if (!SerializeRValue(buffer, owner, &a->m_items[i])) return false;
    return true;
}

// Returns true when the tag completes the value, false when the caller must write the contents
// next.
bool InstanceSerializingContext::SerializeRef(IBuffer* buffer, ZVObjectBase* owner, ZVObjectBase* object) {
    StateWriter w(buffer);
    if (object == owner) {
        w.U8(REF_OWNER);
        return true;
    }
    // The object is registered before its contents are written, so a cycle ends: a struct that
    // holds itself is written as REF_FIRST with id n, and the inner reference as REF_SEEN with n.
    auto [it, inserted] = m_identity.emplace(object, m_nextRefId);
    if (!inserted) {
        w.U8(REF_SEEN);
        w.S32(it->second);
        return true;
    }
    w.U8(REF_FIRST);
    w.S32(m_nextRefId++);
    return false;
}

bool InstanceSerializingContext::SerializeZVObject(IBuffer* buffer, ZVObjectBase* owner, const RValue* value) {
    StateWriter w(buffer);
    ZVObjectBase* obj = value->pObj;
    if (!obj) {
        w.S32(1);
        return true;
    }
    w.S32(0);
    w.S32(obj->m_kind);
    // Instances are written as id and object index only. Their variables are not followed, so
    // recursion stops here.
    if (obj->m_kind == OBJECT_KIND_INSTANCE) {
        auto* inst = static_cast<CInstance*>(obj);
        w.S32(obj == owner ? kOwnerInstanceId : inst->i_id);
        w.S32(inst->i_objectindex);
        return true;
    }
    if (SerializeRef(buffer, owner, obj)) return true;
    switch (obj->m_kind) {
        case OBJECT_KIND_SCRIPTREF: {
            auto* m = static_cast<CScriptRef*>(obj);
            w.S32(MethodGetIndex(value));
            // An unset bound self is written as the flag 0, with no value after it.
            if (KIND_OF(&m->m_boundSelf) == KIND_UNSET) {
                w.S32(0);
            } else {
                w.S32(1);
                if (!SerializeRValue(buffer, owner, &m->m_boundSelf)) return false;
            }
            break;
        }
        case OBJECT_KIND_ANIMCURVE:
            Serialize(buffer, owner, static_cast<const CAnimCurve*>(obj));
            break;
        case OBJECT_KIND_ANIMCURVECHANNEL:
            Serialize(buffer, owner, static_cast<const CAnimCurveChannel*>(obj));
            break;
        case OBJECT_KIND_ANIMCURVEPOINT:
            Serialize(buffer, owner, static_cast<const CCurvePoint*>(obj));
            break;
        default:
            break;
    }
    // Every object that gets this far ends with a variable list, after any data specific to its
    // kind.
    const int at = w.Position();
    w.S32(0);
    if (!obj->m_zvvarsMap) return true;
    int count = 0;
    // The outer owner is passed on, not obj, so REF_OWNER keeps meaning the same object at any
    // nesting depth.
    if (!SerializeHashMap(buffer, owner, obj->m_zvvarsMap, count)) return false;
    w.PatchS32(at, count);
    return true;
}

void InstanceSerializingContext::Serialize(IBuffer* buffer, ZVObjectBase* owner, const CAnimCurve* curve) {
    StateWriter w(buffer);
    w.Text(curve->name);
    // Null entries are counted as well, since the loop writes a filler for each.
    w.S32(int32_t(curve->channels.size()));
    w.S32(curve->fromGameData ? 1 : 0);
    // Channels are written inline without SerializeRef, so they get no reference id here.
    for (const CAnimCurveChannel* c : curve->channels) {
        if (c) {
            Serialize(buffer, owner, c);
        } else {
            // A hole in the list reads back as an empty linear channel.
            w.Text("");
            // Type, iterations and a point count of 0, in the order the channel overload uses.
            w.S32(ANIMCURVE_LINEAR);
            w.S32(0);
            w.S32(0);
        }
    }
}

void InstanceSerializingContext::Serialize(IBuffer* buffer, ZVObjectBase* owner, const CAnimCurveChannel* channel) {
    StateWriter w(buffer);
    w.Text(channel->name);
    w.S32(channel->type);
    w.S32(channel->iterations);
    w.S32(int32_t(channel->points.size()));
    for (const CCurvePoint* p : channel->points) {
        if (p) {
            Serialize(buffer, owner, p);
        } else {
            // Six zero floats, 24 bytes, the same size as a real point, which keeps the point
            // count above correct.
            for (int i = 0; i < 6; ++i) w.F32(0.0f);
        }
    }
}

void InstanceSerializingContext::Serialize(IBuffer* buffer, ZVObjectBase*, const CCurvePoint* p) {
    StateWriter w(buffer);
    for (float f : {p->posx, p->value, p->inHandleX, p->inHandleY, p->outHandleX, p->outHandleY}) w.F32(f);
}

}  // namespace Rollback

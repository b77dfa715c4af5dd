// The properties of class "SequenceInstance", in the order scripts list them.
#include "runtime/sequences/script/SequenceInstanceProperties.h"
#include "runtime/core/objects/PropertyIndex.h"

#include "runtime/core/gc/GarbageCollector.h"
#include "runtime/core/objects/SharedPrototype.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/RValue.h"
#include "runtime/core/values/ResultSetters.h"
#include "runtime/core/values/ZVRValue.h"
#include "runtime/layers/Layer.h"
#include "runtime/sequences/SequenceManager.h"
#include "runtime/sequences/SequenceMessages.h"
#include "runtime/sequences/SequenceTracks.h"
#include "runtime/sequences/script/SequenceEvalNodeProperties.h"
#include "runtime/world/Room.h"

namespace {

// Connects script reads and writes of a sequence instance's properties to the fields of
// CSequenceInstance. SequenceInstance_Setup hands the property table to the shared prototype
// constructor, and the accessors in that table then do the work. Except for activeTracks, each
// accessor goes through Scalar, which refuses an index and checks the object's kind, and setters
// reach it through Assigned. Numeric results are mostly written by GetNumber. The prototype and
// the async load slot are the file's own shared state; sequences, the room and the event data are
// looked up at each access.
ZVObjectBase* g_pSequenceInstancePrototype = nullptr;
// Borrowed pointer, read afresh at each async_load access. While it is null, async_load reads as
// -1.
const int* g_pAsyncLoadSlot = nullptr;

// The cast drops the function's type, so nothing checks a table entry against the signature its
// caller expects. A new accessor must keep the same parameter list as the others.
template <typename Fn>
void* Routine(Fn fn) {
    return reinterpret_cast<void*>(fn);
}

// Each row is name, getter, setter. A null setter marks a property that has no write routine here,
// such as paused or elementID.
const SharedPrototypeProperty kSequenceInstanceProperties[] = {
    {"sequence", Routine(&SequenceInstance_prop_GetSequence), Routine(&SequenceInstance_prop_SetSequence)},
    {"headPosition", Routine(&SequenceInstance_prop_GetHeadPosition), Routine(&SequenceInstance_prop_SetHeadPosition)},
    {"headDirection", Routine(&SequenceInstance_prop_GetHeadDirection),
     Routine(&SequenceInstance_prop_SetHeadDirection)},
    {"speedScale", Routine(&SequenceInstance_prop_GetSpeedScale), Routine(&SequenceInstance_prop_SetSpeedScale)},
    {"volume", Routine(&SequenceInstance_prop_GetVolume), Routine(&SequenceInstance_prop_SetVolume)},
    {"paused", Routine(&SequenceInstance_prop_GetPaused), nullptr},
    {"finished", Routine(&SequenceInstance_prop_GetFinished), nullptr},
    {"activeTracks", Routine(&SequenceInstance_prop_GetActiveTracks), nullptr},
    {"elementID", Routine(&SequenceInstance_prop_GetElementID), nullptr},
    {"async_load", Routine(&SequenceInstance_prop_GetAsync_Load), nullptr},
    {"event_data", Routine(&SequenceInstance_prop_GetEvent_Data), nullptr},
};

// The kind tag is tested before the downcast, so a null self or an object of another kind gives
// null instead of being read as a sequence instance.
CSequenceInstance* InstanceOf(CInstance* self) {
    auto* obj = reinterpret_cast<ZVObjectBase*>(self);
    if (!obj || obj->m_kind != OBJECT_KIND_SEQUENCEINSTANCE) return nullptr;
    return static_cast<CSequenceInstance*>(obj);
}

// The instance of a scalar property's accessor, after the index test: an
// index raises and gives null.
CSequenceInstance* Scalar(CInstance* self, ZVRValue** args, int indexAt) {
    // indexAt is where an index would sit in args: 0 for a getter, 1 for a setter, whose args[0]
    // is the assigned value. The index test runs first, so an index raises whatever self is.
    return PropertyIndexedScalar(args, indexAt) ? nullptr : InstanceOf(self);
}

// The value a setter assigns, or null when the instance or the value is missing.
ZVRValue* Assigned(CSequenceInstance*& inst, CInstance* self, ZVRValue** args) {
    // inst can be set while the returned value is null, so callers test the returned pointer; when
    // that is non-null, inst is valid too.
    inst = Scalar(self, args, 1);
    return inst && args ? args[0] : nullptr;
}

using resultset::SetNumber;

// When Scalar gives null, result is left as the caller passed it. The reader is a plain function
// pointer, so the lambdas given to it cannot capture anything.
ZVRValue& GetNumber(CInstance* self, ZVRValue& result, ZVRValue** args, double (*read)(const CSequenceInstance&)) {
    if (const CSequenceInstance* inst = Scalar(self, args, 0)) SetNumber(result, read(*inst));
    return result;
}

// Written as a test for v > 0 so that NaN, which fails every comparison, also becomes 0.
float NotAboveZeroIsZero(float v) { return v > 0 ? v : 0; }

// Whether the element is a sequence element showing the instance.
bool Shows(const CLayerElementBase* element, const CSequenceInstance& inst) {
    // The type test must come first: only a sequence element may be cast to CLayerSequenceElement
    // and have its m_instanceIndex read.
    return element && element->m_type == LAYER_ELEMENT_SEQUENCE &&
           static_cast<const CLayerSequenceElement*>(element)->m_instanceIndex == inst.m_id;
}

}  // namespace

void SequenceInstance_Setup(ZVObjectBase* obj) {
    // The prototype pointer goes in by address so that one prototype serves every instance. The
    // count is computed from the table, so a new row needs no other change here.
    JS_SharedPrototypeObjectConstructor(
        obj, &g_pSequenceInstancePrototype, "SequenceInstance", "SequenceInstancePrototype",
        kSequenceInstanceProperties,
        int32_t(sizeof kSequenceInstanceProperties / sizeof kSequenceInstanceProperties[0]));
}

void SequenceInstance_SetAsyncLoadSlot(const int* slot) { g_pAsyncLoadSlot = slot; }

// Only clears the pointer and frees nothing. The next SequenceInstance_Setup then starts from an
// empty slot.
void SequenceInstance_ForgetPrototype() { g_pSequenceInstancePrototype = nullptr; }

ZVRValue& SequenceInstance_prop_GetSequence(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    const CSequenceInstance* inst = Scalar(self, args, 0);
    if (!inst) return result;
    // Gives the sequence's object when the ID names an existing sequence that has one; otherwise
    // falls through to the bare ID as a number.
    if (g_SequenceManager.GetSequenceFromID(inst->m_sequence)) {
        if (CSequenceObject* obj = g_SequenceManager.GetSequenceObject(inst->m_sequence)) {
            // Releases whatever result held before its fields are overwritten.
            FREE_RValue(&result);
            result.flags = 0;
            result.pObj = obj;
            result.kind = KIND_STRUCT;
            return result;
        }
    }
    SetNumber(result, inst->m_sequence);
    return result;
}

// Accepts either a sequence object or a numeric ID. Each rejected value prints a message and
// returns before m_sequence is touched, so the instance keeps its earlier sequence.
ZVRValue& SequenceInstance_prop_SetSequence(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    CSequenceInstance* inst = nullptr;
    ZVRValue* value = Assigned(inst, self, args);
    if (!value) return result;
    if (KIND_OF(value) == KIND_STRUCT) {
        ZVObjectBase* obj = value->pObj;
        if (!obj) {
            dbg_csol.Output("sequence property - invalid sequence specified\n");
            return result;
        }
        // Must precede the cast below, since a struct value can be any kind of object.
        if (obj->m_kind != OBJECT_KIND_SEQUENCE) {
            dbg_csol.Output("sequence property - specified object is not a sequence\n");
            return result;
        }
        inst->m_sequence = static_cast<CSequenceObject*>(obj)->m_sequenceID;
    } else {
        const int32_t id = INT32_RValue(value);
        if (!g_SequenceManager.GetSequenceFromID(id)) {
            dbg_csol.Output("sequence property - specified sequence does not exist\n");
            return result;
        }
        inst->m_sequence = id;
    }
    // Shared by both branches, so it looks the object up by the ID just stored, and does nothing
    // when that ID has no object.
    if (CSequenceObject* obj = g_SequenceManager.GetSequenceObject(inst->m_sequence)) DeterminePotentialRoot(inst, obj);
    dbg_csol.Output("setting sequence ID %d!!!\n", inst->m_sequence);
    return result;
}

ZVRValue& SequenceInstance_prop_GetHeadPosition(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    return GetNumber(self, result, args, [](const CSequenceInstance& i) { return double(i.m_headPosition); });
}

ZVRValue& SequenceInstance_prop_SetHeadPosition(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    CSequenceInstance* inst = nullptr;
    ZVRValue* value = Assigned(inst, self, args);
    if (!value) return result;
    // The head is held between 0 and the sequence's length. With a length of 60, writing 75 stores
    // 60 and writing -5 stores 0. If the sequence is not found, only the lower bound applies.
    float head = NotAboveZeroIsZero(float(REAL_RValue(value)));
    if (const CSequence* s = g_SequenceManager.GetSequenceFromID(inst->m_sequence); s && head > s->m_length)
        head = s->m_length;
    inst->m_headPosition = head;
    // Moves the last position along with the head, so no distance remains between the two after a
    // jump.
    inst->m_lastHeadPosition = head;
    return result;
}

ZVRValue& SequenceInstance_prop_GetHeadDirection(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    return GetNumber(self, result, args, [](const CSequenceInstance& i) { return double(i.m_headDirection); });
}

ZVRValue& SequenceInstance_prop_SetHeadDirection(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    CSequenceInstance* inst = nullptr;
    ZVRValue* value = Assigned(inst, self, args);
    if (!value) return result;
    const double d = REAL_RValue(value);
    // Only the sign counts: 2.5 stores 1 and -0.2 stores -1. Zero and NaN pass neither test and
    // leave the direction as it was.
    if (d > 0) inst->m_headDirection = 1;
    if (d < 0) inst->m_headDirection = -1;
    return result;
}

ZVRValue& SequenceInstance_prop_GetSpeedScale(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    return GetNumber(self, result, args, [](const CSequenceInstance& i) { return double(i.m_speedScale); });
}

ZVRValue& SequenceInstance_prop_SetSpeedScale(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    CSequenceInstance* inst = nullptr;
    // Stored without limits, so zero and negative scales are kept as given.
    if (ZVRValue* value = Assigned(inst, self, args)) inst->m_speedScale = float(REAL_RValue(value));
    return result;
}

ZVRValue& SequenceInstance_prop_GetVolume(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    return GetNumber(self, result, args, [](const CSequenceInstance& i) { return double(i.m_volume); });
}

ZVRValue& SequenceInstance_prop_SetVolume(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    CSequenceInstance* inst = nullptr;
    // Limited only from below: -0.5 stores 0, while 1.5 stays 1.5.
    if (ZVRValue* value = Assigned(inst, self, args)) inst->m_volume = NotAboveZeroIsZero(float(REAL_RValue(value)));
    return result;
}

ZVRValue& SequenceInstance_prop_GetPaused(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    return GetNumber(self, result, args, [](const CSequenceInstance& i) { return i.m_paused ? 1.0 : 0.0; });
}

ZVRValue& SequenceInstance_prop_GetFinished(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    return GetNumber(self, result, args, [](const CSequenceInstance& i) { return i.m_finished ? 1.0 : 0.0; });
}

ZVRValue& SequenceInstance_prop_GetActiveTracks(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    // Uses InstanceOf and not Scalar because an index is legal here: SequenceEvalNode_ListGet
    // takes it from args to pick one node, and Scalar would raise on it.
    if (CSequenceInstance* inst = InstanceOf(self)) SequenceEvalNode_ListGet(inst->m_pActiveTracks, result, args);
    return result;
}

ZVRValue& SequenceInstance_prop_GetElementID(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    // Set before any test, so every path that finds no element, including a wrong self, reads as
    // -1.
    SetNumber(result, -1);
    CSequenceInstance* inst = Scalar(self, args, 0);
    if (!inst) return result;
    CRoom* room = Run_Room;
    if (!room) {
        // Without a room no element can show the instance, so the remembered ID is dropped.
        inst->m_elementID = -1;
        return result;
    }
    // m_elementID is a cache that this read maintains. The remembered element may be gone or show
    // another instance by now, so it is checked again before use; a hit avoids the walk below.
    if (inst->m_elementID != -1 && Shows(CLayerManager::GetElementFromID(room, inst->m_elementID), *inst)) {
        SetNumber(result, inst->m_elementID);
        return result;
    }
    inst->m_elementID = -1;
    // Searches every layer's elements in list order. If several elements show the instance, the
    // first one found is reported and remembered.
    for (CLayer* layer = room->m_pFirstLayer; layer; layer = layer->m_pNext)
        for (CLayerElementBase* e = layer->m_pFirstElement; e; e = e->m_pNext)
            if (Shows(e, *inst)) {
                inst->m_elementID = e->m_id;
                SetNumber(result, e->m_id);
                return result;
            }
    return result;
}

ZVRValue& SequenceInstance_prop_GetAsync_Load(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    // The value comes from the shared slot, not from the instance, so every instance reads the
    // same number.
    if (Scalar(self, args, 0)) SetNumber(result, g_pAsyncLoadSlot ? *g_pAsyncLoadSlot : -1);
    return result;
}

ZVRValue& SequenceInstance_prop_GetEvent_Data(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue** args) {
    // The instance only has to pass the check; the event data is asked for at the moment of the
    // read and does not depend on which instance is used.
    if (Scalar(self, args, 0)) SetNumber(result, SequenceEvents_EventData());
    return result;
}

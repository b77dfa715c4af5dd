// The built-ins on sequence elements of layers: creating, destroying and
// finding them, their placement, and the playback of their sequence
// instances. Only an element whose kind is exactly a sequence counts: one
// waiting for removal is gone to them at once.
#include <cmath>

#include "runtime/builtins/assets/AssetResults.h"
#include "runtime/builtins/layers/ElementArgs.h"
#include "runtime/builtins/layers/LayerElementFamilies.h"
#include "runtime/builtins/layers/LayerFunctions.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/ArgumentConverters.h"
#include "runtime/layers/Layer.h"
#include "runtime/sequences/SequenceManager.h"
#include "runtime/sprites/Sprite.h"
#include "runtime/world/Room.h"

namespace {

using namespace assetresults;

// Change flags the evaluation reads.
constexpr uint64_t kAngleSet = 1ull << 8;
// Shared by x and y: setting either one marks the whole position as changed.
constexpr uint64_t kPositionSet = 1ull << 14;
// Shared by both scale axes in the same way.
constexpr uint64_t kScaleSet = 1ull << 15;
// Raised only when layer_sequence_headpos really moves the head.
constexpr uint64_t kHeadSet = 1ull << 48;

using elementargs::ElementArg;
using elementargs::WrongCount;

CRoom* Target() { return CLayerManager::GetTargetRoomObj(); }

CLayerSequenceElement* SequenceArg(RValue* args) {
    return ElementArg<CLayerSequenceElement>(args, LAYER_ELEMENT_SEQUENCE);
}

// Goes from the argument to the element and from its m_instanceIndex to the playing instance. Null
// means that either step failed, so every caller tests the result before using it.
CSequenceInstance* InstanceArg(RValue* args) {
    const CLayerSequenceElement* e = SequenceArg(args);
    return e ? g_SequenceManager.GetInstanceFromID(e->m_instanceIndex) : nullptr;
}

// The old value is released before the fields are overwritten, since nothing could release it
// afterwards. The result points at obj itself; no copy of the object is made.
void SetStruct(RValue& result, ZVObjectBase* obj) {
    FREE_RValue(&result);
    result.pObj = obj;
    result.flags = 0;
    result.kind = KIND_STRUCT;
}

// Common body of the placement setters. The result is -1 on success as well as on failure, so
// scripts can't read the outcome from it. The value is converted only once the element is known to
// exist.
template <typename Fn>
void ElementSet(RValue& result, int argc, RValue* args, const char* name, uint64_t flag, Fn store) {
    SetNumber(result, -1);
    if (WrongCount(argc, 2, name)) return;
    CLayerSequenceElement* e = SequenceArg(args);
    if (!e) {
        ZVWarning("%s() - invalid sequence element specified", name);
        return;
    }
    store(e, ZVGetFloat(args, 1));
    // Flags add up until something clears them. Setting x and then the angle leaves bits 14 and 8
    // set, which is 0x4100. Without its flag a stored value would not be announced to the
    // evaluation.
    e->m_dirtyFlags |= flag;
}

// Common body of the placement getters. They read the element's own fields and so need no sequence
// instance. A missing element silently gives -1, which looks the same as a stored value of -1.
template <typename Fn>
void ElementGet(RValue& result, int argc, RValue* args, const char* name, Fn read) {
    SetNumber(result, -1);
    if (WrongCount(argc, 1, name)) return;
    if (const CLayerSequenceElement* e = SequenceArg(args)) SetNumber(result, double(read(e)));
}

// Common body of the playback getters. The preset is returned for a wrong argument count, a
// missing element and a missing instance alike, so it is chosen per built-in.
template <typename Fn>
void InstanceGet(RValue& result, int argc, RValue* args, const char* name, double preset, Fn read) {
    SetNumber(result, preset);
    if (WrongCount(argc, 1, name)) return;
    if (const CSequenceInstance* inst = InstanceArg(args)) SetNumber(result, read(inst));
}

}  // namespace

// Accepts a sequence as a name, as a sequence struct, or as a reference or number. Every route
// ends in a manager lookup, and callers have to handle null.
CSequence* GetSequenceFromRValue(RValue* value) {
    switch (KIND_OF(value)) {
        case KIND_STRING:
            return g_SequenceManager.GetSequenceFromName(ZVGetString(value, 0));
        case KIND_STRUCT: {
            const ZVObjectBase* obj = value->pObj;
            // The object's kind is checked before the cast below, which would otherwise read
            // m_sequenceID from an unrelated struct.
            if (!obj || obj->m_kind != OBJECT_KIND_SEQUENCE) return nullptr;
            // The struct only supplies the id. The sequence itself comes from the manager, just as
            // for the other forms of argument.
            return g_SequenceManager.GetSequenceFromID(static_cast<const CSequenceObject*>(obj)->m_sequenceID);
        }
        default: {
            const int32_t id = ZVGetRef(value, 0, elementrefs::kSequenceRefTag, g_SequenceManager.SequenceCapacity(),
                                        nullptr, false, false);
            return g_SequenceManager.GetSequenceFromID(id);
        }
    }
}

void F_LayerSequenceCreate(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, -1);
    if (WrongCount(argc, 4, "layer_sequence_create")) return;
    CRoom* room = Target();
    CLayer* layer = room ? LayerFunctions_LayerArg(room, args, 0) : nullptr;
    if (!room || !layer) {
        ZVError("layer_sequence_create() - could not find specified layer in current room");
        return;
    }
    // The sequence is resolved before an element is taken, so a failed call uses up neither an
    // element nor an id.
    const CSequence* sequence = GetSequenceFromRValue(&args[3]);
    if (!sequence) {
        ZVError("layer_sequence_create() - couldn't find specified sequence\n");
        return;
    }
    CLayerSequenceElement* e = CLayerManager::GetNewSequenceElement();
    e->m_x = float(ZVGetReal(args, 1));
    e->m_y = float(ZVGetReal(args, 2));
    // The element keeps the sequence's id and not a pointer to it; sequence_instance_exists
    // compares against this field.
    e->m_sequenceIndex = sequence->m_id;
    // Text elements draw their ids from the same counter, so a sequence and a text created one
    // after the other get different ids.
    e->m_id = CLayerManager::m_CurrentElementID++;
    CLayerManager::AddElementToLayer(room, layer, e, false);
    // Runtime data is built only in the running room, and only after the element has its id and
    // its place on the layer.
    if (room == Run_Room) CLayerManager::BuildElementRuntimeData(room, layer, e);
    SetNumber(result, e->m_id);
}

void F_LayerSequenceDestroy(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, -1);
    if (WrongCount(argc, 1, "layer_sequence_destroy")) return;
    CRoom* room = Target();
    if (!room) return;
    // The id is kept apart from the element because the removal outside the running room works
    // from the id alone.
    const int32_t id = ZVGetInt32(args, 0);
    CLayerElementBase* e = CLayerManager::GetElementFromID(room, id);
    if (e && e->m_type == LAYER_ELEMENT_SEQUENCE) {
        auto* se = static_cast<CLayerSequenceElement*>(e);
        // The destroy event goes out before the element is marked, while it still counts as a
        // sequence. An element without an instance skips the event but is still removed.
        if (CSequenceInstance* inst = g_SequenceManager.GetInstanceFromID(se->m_instanceIndex))
            g_SequenceManager.HandleInstanceEvent(inst, SEQ_EVENT_DESTROY, 0);
        // In the running room the element is only marked here, so lists being walked during the
        // step keep their links.
        if (room == Run_Room) CLayerManager::MarkElementForRemoval(e);
    }
    // Outside the running room the id goes at once, whatever its kind.
    if (room != Run_Room) CLayerManager::RemoveElement(room, id, true, false, true);
}

void F_LayerSequenceExists(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, 0);
    if (WrongCount(argc, 2, "layer_sequence_exists")) return;
    CRoom* room = Target();
    CLayer* layer = room ? LayerFunctions_LayerArg(room, args, 0) : nullptr;
    // An undefined id means that nothing exists, and it is caught before the conversion to a
    // number.
    if (!layer || KIND_OF(&args[1]) == KIND_UNDEFINED) return;
    // Only the given layer's list is searched, so a sequence on another layer of the same room
    // gives 0.
    const int32_t id = ZVGetInt32(args, 1);
    for (const CLayerElementBase* e = layer->m_pFirstElement; e; e = e->m_pNext)
        if (e->m_id == id) {
            // The first element with this id settles the answer. The exact type test gives 0 for
            // another kind and for a sequence marked for removal.
            SetNumber(result, e->m_type == LAYER_ELEMENT_SEQUENCE ? 1 : 0);
            return;
        }
}

void F_LayerSequenceX(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    ElementSet(result, argc, args, "layer_sequence_x", kPositionSet, [](auto* e, float v) { e->m_x = v; });
}
void F_LayerSequenceY(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    ElementSet(result, argc, args, "layer_sequence_y", kPositionSet, [](auto* e, float v) { e->m_y = v; });
}
void F_LayerSequenceAngle(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // The angle is stored as given, without wrapping: 450 reads back as 450.
    ElementSet(result, argc, args, "layer_sequence_angle", kAngleSet, [](auto* e, float v) { e->m_angle = v; });
}
void F_LayerSequenceXscale(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    ElementSet(result, argc, args, "layer_sequence_xscale", kScaleSet, [](auto* e, float v) { e->m_xscale = v; });
}
void F_LayerSequenceYscale(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    ElementSet(result, argc, args, "layer_sequence_yscale", kScaleSet, [](auto* e, float v) { e->m_yscale = v; });
}

void F_LayerSequenceHeadpos(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, -1);
    if (WrongCount(argc, 2, "layer_sequence_headpos")) return;
    CLayerSequenceElement* e = SequenceArg(args);
    // The element is fetched separately instead of through InstanceArg, because its dirty flags
    // are needed at the end.
    CSequenceInstance* inst = e ? g_SequenceManager.GetInstanceFromID(e->m_instanceIndex) : nullptr;
    if (!inst) return;
    const CSequence* sequence = g_SequenceManager.GetSequenceFromID(inst->m_sequence);
    float p = ZVGetFloat(args, 1);
    if (!(p > 0)) p = 0;  // NaN too
    // The head may stand exactly on the length. With a length of 60, 75 becomes 60 and -3 becomes
    // 0. If the sequence can't be found, only the lower bound applies.
    if (sequence && p > sequence->m_length) p = sequence->m_length;
    // Both positions have to match already before the call is dropped; otherwise the last position
    // would still lag behind the head.
    if (p == inst->m_headPosition && p == inst->m_lastHeadPosition) return;
    // The last position follows the head, so a jump leaves no distance between the two.
    inst->m_headPosition = inst->m_lastHeadPosition = p;
    e->m_dirtyFlags |= kHeadSet;
}

void F_LayerSequenceHeaddir(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, -1);
    if (WrongCount(argc, 2, "layer_sequence_headdir")) return;
    CSequenceInstance* inst = InstanceArg(args);
    if (!inst) return;
    const float d = ZVGetFloat(args, 1);
    // Only the sign counts: 0.2 gives 1 and -7 gives -1. Zero and NaN fail both tests and keep the
    // current direction.
    if (d > 0) inst->m_headDirection = 1;
    if (d < 0) inst->m_headDirection = -1;
}

void F_LayerSequencePause(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, -1);
    if (WrongCount(argc, 1, "layer_sequence_pause")) return;
    if (CSequenceInstance* inst = InstanceArg(args)) inst->Pause();
}

void F_LayerSequencePlay(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, -1);
    if (WrongCount(argc, 1, "layer_sequence_play")) return;
    CSequenceInstance* inst = InstanceArg(args);
    if (!inst) return;
    inst->Play();
    // A sequence that has not finished goes on from where its head stands. Only a finished one is
    // rewound.
    if (!inst->m_finished) return;
    // The direction picks the starting end. With a length of 60 a backward sequence restarts at 59
    // and a forward one at 0.
    if (inst->m_headDirection < 0) {
        // One frame before the end, where playing backwards starts.
        if (const CSequence* s = g_SequenceManager.GetSequenceFromID(inst->m_sequence))
            inst->m_headPosition = inst->m_lastHeadPosition = s->m_length - 1;
    } else {
        inst->m_headPosition = inst->m_lastHeadPosition = 0;
    }
    // Cleared even when the sequence lookup above fails, so a later call to play does not rewind
    // again.
    inst->m_finished = false;
}

void F_LayerSequenceSpeedScale(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, -1);
    if (WrongCount(argc, 2, "layer_sequence_speedscale")) return;
    // The factor is stored without limits, so zero and negative values reach the instance as they
    // are.
    if (CSequenceInstance* inst = InstanceArg(args)) inst->m_speedScale = ZVGetFloat(args, 1);
}

void F_LayerSequenceGetX(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    ElementGet(result, argc, args, "layer_sequence_get_x", [](auto* e) { return e->m_x; });
}
void F_LayerSequenceGetY(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    ElementGet(result, argc, args, "layer_sequence_get_y", [](auto* e) { return e->m_y; });
}
void F_LayerSequenceGetAngle(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    ElementGet(result, argc, args, "layer_sequence_get_angle", [](auto* e) { return e->m_angle; });
}
void F_LayerSequenceGetXscale(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    ElementGet(result, argc, args, "layer_sequence_get_xscale", [](auto* e) { return e->m_xscale; });
}
void F_LayerSequenceGetYscale(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    ElementGet(result, argc, args, "layer_sequence_get_yscale", [](auto* e) { return e->m_yscale; });
}

void F_LayerSequenceGetHeadpos(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    InstanceGet(result, argc, args, "layer_sequence_get_headpos", -1,
                [](const CSequenceInstance* i) { return double(i->m_headPosition); });
}
void F_LayerSequenceGetHeaddir(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // The preset is 1 and not -1, because -1 is a real answer here and would read as playing
    // backwards.
    InstanceGet(result, argc, args, "layer_sequence_get_headdir", 1,
                [](const CSequenceInstance* i) { return double(i->m_headDirection); });
}
void F_LayerSequenceIsPaused(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // Three answers are possible: 1 for paused, 0 for running, and -1 when there is no instance to
    // ask.
    InstanceGet(result, argc, args, "layer_sequence_is_paused", -1,
                [](const CSequenceInstance* i) { return i->m_paused ? 1.0 : 0.0; });
}
void F_LayerSequenceIsFinished(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // Reads the flag that layer_sequence_play clears when it rewinds, with -1 again for a missing
    // instance.
    InstanceGet(result, argc, args, "layer_sequence_is_finished", -1,
                [](const CSequenceInstance* i) { return i->m_finished ? 1.0 : 0.0; });
}
void F_LayerSequenceGetSpeedScale(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    InstanceGet(result, argc, args, "layer_sequence_get_speedscale", -1,
                [](const CSequenceInstance* i) { return double(i->m_speedScale); });
}

void F_LayerSequenceGetLength(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, -1);
    if (WrongCount(argc, 1, "layer_sequence_get_length")) return;
    const CSequenceInstance* inst = InstanceArg(args);
    // The length is read from the sequence that the instance plays, so an element without an
    // instance gives -1 even if its sequence exists.
    const CSequence* s = inst ? g_SequenceManager.GetSequenceFromID(inst->m_sequence) : nullptr;
    if (s) SetNumber(result, double(s->m_length));
}

void F_LayerSequenceGetSequence(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, -1);
    if (WrongCount(argc, 1, "layer_sequence_get_sequence")) return;
    const CSequenceInstance* inst = InstanceArg(args);
    if (!inst) return;
    // SetStruct replaces the preset only when the manager has an object; otherwise -1 stays.
    if (CSequenceObject* obj = g_SequenceManager.GetSequenceObject(inst->m_sequence)) SetStruct(result, obj);
}

void F_LayerSequenceGetInstance(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, -1);
    if (WrongCount(argc, 1, "layer_sequence_get_instance")) return;
    // The script receives the playing instance itself, so it works on the same object as the
    // built-ins above.
    if (CSequenceInstance* inst = InstanceArg(args)) SetStruct(result, inst);
}

void F_SequenceInstanceExists(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetBool(result, false);
    if (WrongCount(argc, 1, "sequence_instance_exists")) return;
    // The argument is taken as a plain id. It does not go through GetSequenceFromRValue, so names
    // and structs are not looked up here.
    const int32_t sequence = ZVGetInt32(args, 0);
    CRoom* room = Target();
    if (!room) return;
    // The room's list holds element ids, so each has to be resolved, and ids that no longer lead
    // to an element are skipped.
    for (const int32_t id : room->m_seqInstances) {
        const CLayerElementBase* e = CLayerManager::GetElementFromID(room, id);
        // An element flagged for removal still counts until it is unlinked.
        if (!e || (e->m_type & ~LAYER_ELEMENT_REMOVAL_MARK) != LAYER_ELEMENT_SEQUENCE) continue;
        // The kind test above makes this cast valid. The comparison uses the element's own
        // sequence id, so no instance is needed.
        if (static_cast<const CLayerSequenceElement*>(e)->m_sequenceIndex == sequence) {
            SetBool(result, true);
            return;
        }
    }
}

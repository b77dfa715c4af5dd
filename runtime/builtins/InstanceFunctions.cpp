/*
 * Gives scripts their built-ins to find, count, create, destroy, activate and deactivate
 * instances. Arguments become integer targets through TargetOf, and ForEachTarget then visits the
 * instances such a target names, in the order of a with statement. Spatial lookups go to the
 * collision commands instead. Destruction runs through DoInstanceDestroy to DoDestroy, which the
 * layer manager also reaches through a callback set at start-up. Destroying sets the dirty flags
 * of the cached instance lists, so that they are rebuilt.
 */
#include "runtime/builtins/InstanceFunctions.h"

#include <cstdint>

#include "runtime/collision/CollisionCommands.h"
#include "runtime/collision/CollisionTree.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/code/VariableAccess.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/ArgumentConverters.h"
#include "runtime/core/values/RValue.h"
#include "runtime/layers/Layer.h"
#include "runtime/world/Dispatch.h"
#include "runtime/world/Event.h"
#include "runtime/world/Instance.h"
#include "runtime/world/InstanceCommands.h"
#include "runtime/world/Object.h"
#include "runtime/world/Room.h"
#include "runtime/world/WithIterator.h"

namespace {

constexpr uint32_t kRefInstance = 0x4000001u;
constexpr uint32_t kRefObject = 0x1000000u;
constexpr uint32_t kRefTilemap = 0x100000Cu;
// The id scripts get back when a search finds nothing.
constexpr int kNoInstance = -4;

// The old value is freed while its kind still describes it, and only then overwritten. Id 100001
// becomes 0x04000001000186A1.
void SetInstanceRef(RValue& result, int32_t id) {
    FREE_RValue(&result);
    result.v64 = static_cast<int64_t>((uint64_t(kRefInstance) << 32) | uint32_t(id));
    result.kind = KIND_REF;
}

void SetNumber(RValue& result, double d) {
    FREE_RValue(&result);
    result.kind = KIND_NUMBER;
    result.val = d;
}

uint32_t RefKindOf(const RValue& v) { return uint32_t(uint64_t(v.v64) >> 32); }

// One bit of the skip mask is enough to make an instance count as absent, and so does a null
// pointer.
bool Present(const CInstance* inst) { return inst && (inst->m_InstFlags & INSTANCE_SKIP_MASK) == 0; }

// Visits every instance the target names (the `with` order); stops when the
// visitor answers true.
template <typename Fn>
void ForEachTarget(CInstance* self, CInstance* other, int target, Fn&& fn) {
    // The iterator rewrites s and o as it moves, so it works on copies of the caller's pointers.
    SWithIterator it;
    ZVObjectBase* s = self;
    ZVObjectBase* o = other;
    const ZVRValue t{static_cast<double>(target)};
    if (ZVKTL_NewWithIterator(&it, &s, &o, t) > 0) {
        do {
            // A target can also yield plain structs; these are passed over and never reach the
            // visitor.
            if (s && s->m_kind == OBJECT_KIND_INSTANCE && fn(static_cast<CInstance*>(s))) break;
        } while (ZVKTL_WithIteratorNext(&it, &s, &o));
    }
    // Runs on every way out of the loop, whether the visitor stopped early or the target named
    // nothing.
    ZVKTL_DeleteWithIterator(&it, &s, &o);
}

int DomainOf(CInstance* self) { return GetCollisionDomainForContext(self); }

// An integer target of a built-in argument; a struct that is an instance gives its id.
int TargetOf(RValue* args, int i) {
    // A struct that is not an instance gives -4. A reference loses its kind here, so a caller that
    // must tell kinds apart has to look at the argument itself first.
    RValue& v = args[i];
    if (KIND_OF(&v) == KIND_STRUCT) {
        int32_t id = kNoInstance;
        if (v.pObj && v.pObj->m_kind == OBJECT_KIND_INSTANCE) v.pObj->AsInstanceId(&id);
        return id;
    }
    if (KIND_OF(&v) == KIND_REF) return v.v32;
    return ZVGetInt32(args, i);
}

// A reference that is neither an instance, an object nor a tilemap raises `what`.
void CheckRef(const RValue& v, const char* what) {
    if (KIND_OF(&v) != KIND_REF) return;
    const uint32_t kind = RefKindOf(v);
    if (kind != kRefInstance && kind != kRefObject && kind != kRefTilemap)
        ZVError("%s being called with handle that isn't a tilemap, instance or object %d\n", what, int(kind));
}

// The index counts from 0 and skips instances that are not present. The counter starts at -1, so
// the first present instance is number 0 and n = 2 finds the third; a negative n matches none and
// gives -4.
void F_InstanceFind(RValue& result, CInstance* self, CInstance* other, int, RValue* args) {
    const int target = TargetOf(args, 0);
    const int n = ZVGetInt32(args, 1);
    int counter = -1;
    int32_t found = kNoInstance;
    ForEachTarget(self, other, target, [&](CInstance* inst) {
        if (!Present(inst)) return false;
        if (++counter == n) {
            found = inst->i_id;
            return true;
        }
        return false;
    });
    SetInstanceRef(result, found);
}

void F_InstanceExists(RValue& result, CInstance* self, CInstance* other, int, RValue* args) {
    // Set first, so that each early return below answers false.
    SetNumber(result, 0.0);
    RValue& v = args[0];
    int target = 0;
    switch (KIND_OF(&v)) {
        case KIND_STRUCT:
            if (!v.pObj || v.pObj->m_kind != OBJECT_KIND_INSTANCE) return;
            v.pObj->AsInstanceId(&target);
            break;
        case KIND_REF:
            // A tilemap or other reference answers false here; otherwise its index could be
            // mistaken for an instance id or object index.
            if (RefKindOf(v) != kRefInstance && RefKindOf(v) != kRefObject) return;
            target = v.v32;
            break;
        case KIND_ARRAY:
        case KIND_UNDEFINED:
            return;
        default:
            target = ZVGetInt32(args, 0);
            break;
    }
    if (ZVKTL_instance_exists(self, other, target)) SetNumber(result, 1.0);
}

void F_InstanceNumber(RValue& result, CInstance* self, CInstance* other, int, RValue* args) {
    SetNumber(result, ZVKTL_instance_number(self, other, TargetOf(args, 0)));
}

void F_InstanceNearest(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    CInstance* inst = Command_InstanceNearest(ZVGetFloat(args, 0), ZVGetFloat(args, 1), TargetOf(args, 2));
    SetInstanceRef(result, inst ? inst->i_id : kNoInstance);
}

void F_InstanceFurthest(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    CInstance* inst = Command_InstanceFurthest(ZVGetFloat(args, 0), ZVGetFloat(args, 1), TargetOf(args, 2));
    SetInstanceRef(result, inst ? inst->i_id : kNoInstance);
}

void F_InstancePosition(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    // The answer for no hit is in place before the target is checked.
    SetInstanceRef(result, kNoInstance);
    CheckRef(args[2], "instance_position");
    const float x = ZVGetFloat(args, 0);
    const float y = ZVGetFloat(args, 1);
    CInstance* inst = Command_InstancePosition(x, y, DomainOf(self), TargetOf(args, 2), nullptr);
    if (inst) SetInstanceRef(result, inst->i_id);
}

void F_InstancePlace(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    SetInstanceRef(result, kNoInstance);
    if (KIND_OF(&args[2]) == KIND_REF && RefKindOf(args[2]) != kRefInstance && RefKindOf(args[2]) != kRefObject &&
        RefKindOf(args[2]) != kRefTilemap)
        ZVError("Collision test being called with handle that isn't a tilemap, instance or object %d\n",
                int(RefKindOf(args[2])));
    // The command places the calling instance at the given position, so without one the answer
    // stays -4.
    if (!self) return;
    CInstance* inst = Command_InstancePlace(self, ZVGetFloat(args, 0), ZVGetFloat(args, 1), TargetOf(args, 2), nullptr);
    if (inst) SetInstanceRef(result, inst->i_id);
}

// The optional fifth argument of the creation built-ins.
ZVObjectBase* InitialVariables(int argc, RValue* args) {
    // A missing fifth argument and an undefined one mean the same: no initial variables.
    if (argc < 5 || KIND_OF(&args[4]) == KIND_UNDEFINED) return nullptr;
    if (KIND_OF(&args[4]) == KIND_STRUCT) return args[4].pObj;
    ZVError("argument 5 needs to be a struct");
    return nullptr;
}

void F_InstanceCreateDepth(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // This reference with id -1 stands when arguments are missing or no instance comes back.
    SetInstanceRef(result, -1);
    // The object is args[3], so at least four arguments must be there before it is read.
    if (argc <= 3) {
        ZVError("Insufficient arguments for instance_create_depth");
        return;
    }
    ZVObjectBase* vars = InitialVariables(argc, args);
    CInstance* inst = Command_Create_Depth(TargetOf(args, 3), ZVGetFloat(args, 0), ZVGetFloat(args, 1),
                                           ZVGetInt32(args, 2), nullptr, vars);
    if (inst) SetInstanceRef(result, inst->i_id);
}

void F_InstanceCreateLayer(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetInstanceRef(result, -1);
    if (argc <= 3) {
        ZVError("Insufficient arguments for instance_create_layer");
        return;
    }
    ZVObjectBase* vars = InitialVariables(argc, args);
    const int object = TargetOf(args, 3);
    const float x = ZVGetFloat(args, 0);
    const float y = ZVGetFloat(args, 1);
    // A string selects the overload that takes text, any other kind the one that takes an integer.
    CInstance* inst = KIND_OF(&args[2]) == KIND_STRING
                          ? Command_Create_Layer(object, x, y, ZVGetString(args, 2), nullptr, vars)
                          : Command_Create_Layer(object, x, y, ZVGetInt32(args, 2), nullptr, vars);
    SetInstanceRef(result, inst ? inst->i_id : kNoInstance);
}

void F_InstanceDestroy(RValue&, CInstance* self, CInstance* other, int argc, RValue* args) {
    // Called without arguments, the built-in destroys the calling instance, for which -1 stands,
    // and runs its destroy event.
    int target = -1;
    bool runDestroy = true;
    if (argc >= 1) target = TargetOf(args, 0);
    if (argc >= 2) runDestroy = ZVGetBool(args, 1);
    DoInstanceDestroy(self, other, target, runDestroy, false);
}

void F_PositionEmpty(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    // The target -3 stands for every object, so anything found at the point makes the position not
    // empty.
    SetNumber(result, Command_ObjectAt(ZVGetFloat(args, 0), ZVGetFloat(args, 1), DomainOf(self), -3) ? 0.0 : 1.0);
}

void F_PositionMeeting(RValue& result, CInstance* self, CInstance* other, int, RValue* args) {
    SetNumber(result, 0.0);
    CheckRef(args[2], "position_meeting");
    int target = TargetOf(args, 2);
    // The special targets -1 and -2 are turned into real ids before the point test. Not me is off,
    // so the caller can meet itself.
    if (target == -1 && self) target = self->i_id;
    if (target == -2 && other) target = other->i_id;
    if (Command_CollisionPoint(self, ZVGetFloat(args, 0), ZVGetFloat(args, 1), target, true, false, nullptr))
        SetNumber(result, 1.0);
}

void F_PositionDestroy(RValue&, CInstance*, CInstance*, int, RValue* args) {
    Command_DestroyAt(ZVGetFloat(args, 0), ZVGetFloat(args, 1));
}

void F_InstanceDeactivateObject(RValue&, CInstance* self, CInstance* other, int, RValue* args) {
    const int domain = DomainOf(self);
    ForEachTarget(self, other, TargetOf(args, 0), [&](CInstance* inst) {
        if (Present(inst) && OnCollisionDomain(inst, domain)) inst->Deactivate();
        // Answering false keeps the walk going to the last instance.
        return false;
    });
}

void F_InstanceActivateObject(RValue&, CInstance* self, CInstance* other, int, RValue* args) {
    const int target = TargetOf(args, 0);
    // The comparison asks for the deactivated bit and no other bit of the mask, so an instance
    // that is also removed is not brought back.
    auto activate = [](CInstance* inst) {
        if (inst && (inst->m_InstFlags & INSTANCE_SKIP_MASK) == INSTANCE_DEACTIVATED) inst->Activate();
    };
    // Self and other are at hand, so no search is needed.
    if (target == -1 || target == -2) {
        CInstance* inst = target == -1 ? self : other;
        if (inst && (inst->m_InstFlags & INSTANCE_GONE_MASK) == 0) inst->Activate();
        return;
    }
    // Numbers from 100000 up are instance ids; smaller ones from 0 up are object indices, which
    // the list walk below handles.
    if (target >= 100000) {
        activate(CInstance::Find(target));
        return;
    }
    // Of the negative targets only -3, every object, gets past this line; -4 and below name
    // nothing to activate.
    if (target < -3 || !Run_Room) return;
    const int domain = DomainOf(self);
    for (CInstance* inst = Run_Room->m_pFirstDeactive; inst;) {
        // The link is read before activating, because activation may move the instance to another
        // list and change it.
        CInstance* next = inst->m_pNextActive;
        if (OnCollisionDomain(inst, domain) &&
            (target == -3 || (inst->m_pObject && (inst->i_objectindex == target ||
                                                  inst->m_pObject->IsDecendentOf(target)))))
            activate(inst);
        inst = next;
    }
}

// Serves as the layer manager's callback. There is no self or other here, so the id has to name
// the instance itself.
void DestroyLayerInstance(int id) { DoInstanceDestroy(nullptr, nullptr, id, true, false); }

}  // namespace

bool ZVKTL_instance_exists(CInstance* self, CInstance* other, int target) {
    bool found = false;
    // The lambda stores its answer and returns it, so the walk ends at the first present instance.
    ForEachTarget(self, other, target, [&](CInstance* inst) { return found = Present(inst); });
    return found;
}

int ZVKTL_instance_number(CInstance* self, CInstance* other, int target) {
    // Self and other are answered here because the command receives neither of them.
    if (target == -1) return Present(self) ? 1 : 0;
    if (target == -2) return Present(other) ? 1 : 0;
    return Command_InstanceNumber(target);
}

void DoDestroy(CInstance* inst, bool runDestroyEvent, bool force) {
    if (!inst) return;
    if (inst->m_pObject && (inst->m_pObject->m_Flags & OBJECT_MANAGED) && g_nManagedObjectGuard != 0)
        ZVError("Unable to destroy managed object during draw or destroy event and before the rollback start event.");
    // An instance already removed or deactivated is left alone, so destroying a removed one again
    // runs no events.
    if (inst->m_InstFlags & (INSTANCE_REMOVED | INSTANCE_DEACTIVATED)) return;
    (void)force;
    if (runDestroyEvent) {
        Command_Destroy(inst);
    } else {
        // Skipping the destroy event still runs the clean-up event, and does so before the removed
        // flag is set. The instance is only marked here; the flag and the marked count have to
        // change together.
        Perform_Event(inst, inst, EVENT_CLEANUP, 0);
        inst->m_InstFlags |= INSTANCE_REMOVED;
        ++CInstance::ms_markedCount;
    }
    // The cached instance lists hold raw pointers: rebuild them.
    g_ActiveListDirty = true;
    g_DeactiveListDirty = true;
}

void DoInstanceDestroy(CInstance* self, CInstance* other, int target, bool runDestroyEvent, bool force) {
    ForEachTarget(self, other, target, [&](CInstance* inst) {
        DoDestroy(inst, runDestroyEvent, force);
        return false;
    });
}

// Handlers that read argc are registered with -1 and check their own arguments; the others rely on
// the fixed count given here.
void InitInstanceFunctions() {
    Function_Add("instance_find", F_InstanceFind, 2, true);
    Function_Add("instance_exists", F_InstanceExists, 1, true);
    Function_Add("instance_number", F_InstanceNumber, 1, true);
    Function_Add("instance_position", F_InstancePosition, 3, true);
    Function_Add("instance_nearest", F_InstanceNearest, 3, true);
    Function_Add("instance_furthest", F_InstanceFurthest, 3, true);
    Function_Add("instance_place", F_InstancePlace, 3, true);
    Function_Add("instance_create_depth", F_InstanceCreateDepth, -1, true);
    Function_Add("instance_create_layer", F_InstanceCreateLayer, -1, true);
    Function_Add("instance_destroy", F_InstanceDestroy, -1, true);
    Function_Add("position_empty", F_PositionEmpty, 2, true);
    Function_Add("position_meeting", F_PositionMeeting, 3, true);
    Function_Add("position_destroy", F_PositionDestroy, 2, true);
    Function_Add("instance_deactivate_object", F_InstanceDeactivateObject, 1, true);
    Function_Add("instance_activate_object", F_InstanceActivateObject, 1, true);
    CLayerManager::SetInstanceDestroyer(DestroyLayerInstance);
}

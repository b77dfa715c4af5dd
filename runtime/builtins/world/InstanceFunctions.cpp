/*
 * Implements the script built-ins that find, create, copy, change, destroy and switch instances on
 * or off, with the typed forms other code calls directly. A handler first reduces its target
 * argument to an integer, then walks the matching instances or hands the integer to a collision or
 * instance command. Lookups by object go through memos, and the active and deactivated lists are
 * cached; both depend on world counters or dirty flags, so code that changes the room's instances
 * must keep those up to date. Destruction runs through DoDestroy, which marks instances rather
 * than freeing them. InitInstanceFunctions ties the handlers to their script names.
 */
#include "runtime/builtins/world/InstanceFunctions.h"

#include <cstdint>
#include <vector>

#include "runtime/builtins/world/CollisionFunctions.h"
#include "runtime/collision/CollisionCommands.h"
#include "runtime/collision/CollisionTree.h"
#include "runtime/collision/TilemapCollision.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/code/VariableAccess.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/support/FrameClock.h"
#include "runtime/core/values/ArgumentConverters.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/RValue.h"
#include "runtime/core/values/ResultSetters.h"
#include "runtime/layers/Layer.h"
#include "runtime/run/startup/Options.h"
#include "runtime/world/CollisionShapes.h"
#include "runtime/world/Dispatch.h"
#include "runtime/world/Event.h"
#include "runtime/world/Instance.h"
#include "runtime/world/InstanceCommands.h"
#include "runtime/world/InstanceMotion.h"
#include "runtime/world/Object.h"
#include "runtime/world/Room.h"
#include "runtime/world/WithIterator.h"

namespace {

// A reference holds its kind in the upper 32 bits of v64 and the id or index in the lower 32.
// Instance 100005 (0x186A5) is therefore stored as 0x04000001000186A5.
constexpr uint32_t kRefInstance = 0x4000001u;
constexpr uint32_t kRefObject = 0x1000000u;
constexpr uint32_t kRefTilemap = 0x100000Cu;
// The id given back when a lookup finds nothing. It differs from the special targets -1 (self), -2
// (other) and -3 (the whole room).
constexpr int kNoInstance = -4;

// Frees the old value before overwriting it, since the result may own something. The id goes
// through uint32_t so that a negative one cannot spread its sign into the kind half: -4 fills only
// the low half, as 0xFFFFFFFC.
void SetInstanceRef(RValue& result, int32_t id) {
    FREE_RValue(&result);
    result.v64 = static_cast<int64_t>((uint64_t(kRefInstance) << 32) | uint32_t(id));
    result.kind = KIND_REF;
}

using resultset::SetNumber;

// Means something only for a KIND_REF value, so callers test the value's kind first. The shift is
// done unsigned to keep sign bits out.
uint32_t RefKindOf(const RValue& v) { return uint32_t(uint64_t(v.v64) >> 32); }

// The self or other of a call when it is an instance, else null: a built-in
// may be called with a struct as self (a method), and nothing of a struct may
// be read or written as an instance's fields.
CInstance* InstanceOrNull(CInstance* p) { return p && p->m_kind == OBJECT_KIND_INSTANCE ? p : nullptr; }

// Accepts null and structs, answering false for both, so callers can pass self, other or a lookup
// result unchecked.
bool Present(const CInstance* inst) {
    return inst && inst->m_kind == OBJECT_KIND_INSTANCE && (inst->m_InstFlags & INSTANCE_SKIP_MASK) == 0;
}

// Visits every instance the target names (the `with` order); stops when the
// visitor answers true.
template <typename Fn>
void ForEachTarget(CInstance* self, CInstance* other, int target, Fn&& fn) {
    // The iterator rewrites s and o as it moves, so it works on local copies and the caller's self
    // and other stay as they were. The visitor may be handed deactivated or removed instances;
    // those who care test Present themselves.
    SWithIterator it;
    ZVObjectBase* s = self;
    ZVObjectBase* o = other;
    const ZVRValue t{static_cast<double>(target)};
    if (ZVKTL_NewWithIterator(&it, &s, &o, t) > 0) {
        do {
            if (s && s->m_kind == OBJECT_KIND_INSTANCE && fn(static_cast<CInstance*>(s))) break;
        } while (ZVKTL_WithIteratorNext(&it, &s, &o));
    }
    // Reached after an early break and after an empty walk as well, so the iterator is released on
    // each path.
    ZVKTL_DeleteWithIterator(&it, &s, &o);
}

int DomainOf(CInstance* self) { return GetCollisionDomainForContext(self); }

// An integer target of a built-in argument; a struct that is an instance gives its id.
int TargetOf(RValue* args, int i) {
    // A struct that is no instance gives -4. A reference gives its low half and loses its kind, so
    // from here on only the number's range tells an object (below 100000) from an instance id.
    // Other values go through the argument converter.
    RValue& v = args[i];
    if (KIND_OF(&v) == KIND_STRUCT) {
        int32_t id = kNoInstance;
        if (v.pObj && v.pObj->m_kind == OBJECT_KIND_INSTANCE) v.pObj->AsInstanceId(&id);
        return id;
    }
    if (KIND_OF(&v) == KIND_REF) return v.v32;
    return ZVGetInt32(args, i);
}

// A reference that is neither an instance, an object nor a tilemap raises
// `what`'s error.
void CheckRef(const RValue& v, const char* what) {
    // Plain numbers and structs pass unchecked; only references carry a kind that can be wrong.
    if (KIND_OF(&v) != KIND_REF) return;
    const uint32_t kind = RefKindOf(v);
    if (kind != kRefInstance && kind != kRefObject && kind != kRefTilemap)
        ZVError("%s being called with handle that isn't a tilemap, instance or object %d\n", what, int(kind));
}

// The present instances a `with` over the whole room or an object visits,
// in its order, kept while nothing that shapes them changes: scripts walk
// them with instance_find(target, 0), (target, 1), ... and would otherwise
// gather them all again for every position.
constexpr int kFirstInstanceId = 100000;  // ids start here; smaller targets are objects

// One gathered list with the state it was gathered under. It keeps ids rather than pointers, so an
// entry does not dangle if its instance is freed. Holds compares the target and all four world
// values; a new way of changing which instances a target covers must move one of them, or stale
// ids are served.
struct FindMemo {
    int target = 0;
    uint64_t version = ~uint64_t(0);
    const CRoom* room = nullptr;
    int changeCount = -1;
    int activationCount = -1;
    std::vector<int32_t> ids;
    bool Holds(int t) const {
        return t == target && version == g_InstanceWorldVersion && room == Run_Room &&
               changeCount == g_InstanceChangeCount && activationCount == g_InstanceActivateDeactiveCount;
    }
};
// The instances of the last few targets asked for, each valid while the
// world's counters stand where they stood when it was filled: a frame's
// events ask for the first instance of a handful of objects in turn, and a
// single memo would be refilled at every change of target.
constexpr size_t kFindMemos = 8;
FindMemo g_findMemos[kFindMemos];
// The slot to overwrite next, from 0 to 7. Slots are replaced in turn, whatever their last use.
size_t g_nextFindMemo = 0;

// The memo that answered last: a pass over many widgets asks for the same
// target again and again.
size_t g_lastFindMemo = 0;

// Tries the slot that answered last, then the other slots, and only then gathers afresh. The
// reference points into the memo table and its content changes once the slot is refilled, so read
// it before asking for another target.
const FindMemo& MemoOf(CInstance* self, CInstance* other, int target) {
    if (g_findMemos[g_lastFindMemo].Holds(target)) return g_findMemos[g_lastFindMemo];
    for (size_t i = 0; i < kFindMemos; ++i) {
        if (!g_findMemos[i].Holds(target)) continue;
        g_lastFindMemo = i;
        return g_findMemos[i];
    }
    // Set before g_nextFindMemo moves on, so that it names the slot being filled. Filling slot 7
    // makes the next one (7 + 1) % 8 = 0.
    g_lastFindMemo = g_nextFindMemo;
    FindMemo& m = g_findMemos[g_nextFindMemo];
    g_nextFindMemo = (g_nextFindMemo + 1) % kFindMemos;
    m.ids.clear();
    // The visitor answers false throughout, so the whole target is gathered and later positions
    // can be read from the same list.
    ForEachTarget(self, other, target, [&](CInstance* inst) {
        if (Present(inst)) m.ids.push_back(inst->i_id);
        return false;
    });
    m.target = target;
    m.version = g_InstanceWorldVersion;
    m.room = Run_Room;
    m.changeCount = g_InstanceChangeCount;
    m.activationCount = g_InstanceActivateDeactiveCount;
    return m;
}

// Gives the id of the n-th present instance, counted from 0, or -4 when n is negative or too
// large. Only the whole room and object indices use the memos: -1 and -2 depend on self and other,
// which are not part of a memo's key, and an instance id names one instance at most.
int32_t FindInstanceId(CInstance* self, CInstance* other, int target, int n) {
    if (target == -3 || (target >= 0 && target < kFirstInstanceId)) {
        const std::vector<int32_t>& ids = MemoOf(self, other, target).ids;
        const bool inRange = n >= 0 && size_t(n) < ids.size();
        return inRange ? ids[size_t(n)] : kNoInstance;
    }
    // Starts at -1 because it is raised before the comparison: the first present instance becomes
    // 0. Absent instances return earlier and take no position, and a negative n matches nothing.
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
    return found;
}

void F_InstanceFind(RValue& result, CInstance* self, CInstance* other, int, RValue* args) {
    const int target = TargetOf(args, 0);
    const int n = ZVGetInt32(args, 1);
    SetInstanceRef(result, FindInstanceId(self, other, target, n));
}

}  // namespace

// Stores 0 first, so each early return below already answers "no". Registered for scripts and also
// visible outside this unit, unlike most handlers here.
void F_InstanceExists(RValue& result, CInstance* self, CInstance* other, int, RValue* args) {
    SetNumber(result, 0.0);
    RValue& v = args[0];
    int target = 0;
    switch (KIND_OF(&v)) {
        case KIND_STRUCT:
            // A struct that is not an instance answers false without raising an error.
            if (!v.pObj || v.pObj->m_kind != OBJECT_KIND_INSTANCE) return;
            v.pObj->AsInstanceId(&target);
            break;
        case KIND_REF:
            // Stricter than CheckRef: a tilemap reference is no instance, so it answers false
            // here.
            if (RefKindOf(v) != kRefInstance && RefKindOf(v) != kRefObject) return;
            target = v.v32;
            break;
        // These return before the integer conversion in the default case, so asking about a
        // variable that was never set simply answers false.
        case KIND_ARRAY:
        case KIND_UNDEFINED:
            return;
        default:
            target = ZVGetInt32(args, 0);
            break;
    }
    if (ZVKTL_instance_exists(self, other, target)) SetNumber(result, 1.0);
}

namespace {

void F_InstanceNumber(RValue& result, CInstance* self, CInstance* other, int, RValue* args) {
    SetNumber(result, ZVKTL_instance_number(self, other, TargetOf(args, 0)));
}

void F_InstanceNearest(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    CInstance* inst = Command_InstanceNearest(ZVGetFloat(args, 0), ZVGetFloat(args, 1), TargetOf(args, 2));
    // A null result from the command becomes -4, as in the other lookups.
    SetInstanceRef(result, inst ? inst->i_id : kNoInstance);
}

void F_InstanceFurthest(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    CInstance* inst = Command_InstanceFurthest(ZVGetFloat(args, 0), ZVGetFloat(args, 1), TargetOf(args, 2));
    SetInstanceRef(result, inst ? inst->i_id : kNoInstance);
}

// The elements of a target argument in order (an array's elements, else the
// value itself); stops when the visitor answers true.
template <typename Fn>
void ForEachTargetValue(RValue& target, Fn&& fn) {
    // A single value is visited once and the visitor's answer is ignored, as there is nothing left
    // to stop. Arrays are opened one level deep: an array inside the array reaches the visitor as
    // it is.
    if (KIND_OF(&target) != KIND_ARRAY) {
        fn(target);
        return;
    }
    RefDynamicArrayOfRValue* array = target.pRefArray;
    // The null test sits in the loop condition, so an array value without storage visits nothing.
    // The length is read again on each pass.
    for (int i = 0; array && i < array->m_length; ++i)
        if (fn(array->m_items[i])) return;
}

bool IsTilemapRef(const RValue& v) { return KIND_OF(&v) == KIND_REF && RefKindOf(v) == kRefTilemap; }

// Stores a complete reference, kind included, so the same call serves tilemap and instance hits.
// SetInstanceRef instead builds the reference from a bare id.
void SetRefResult(RValue& result, int64_t ref) {
    FREE_RValue(&result);
    result.v64 = ref;
    result.kind = KIND_REF;
}

// Treats the value as an argument list of one, so array elements are converted by the same rules
// as direct arguments.
int TargetOfValue(RValue& v) { return TargetOf(&v, 0); }

void F_InstancePosition(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    // Set before the search, so a search without a hit leaves -4 as the answer.
    SetInstanceRef(result, kNoInstance);
    const float x = ZVGetFloat(args, 0);
    const float y = ZVGetFloat(args, 1);
    const int domain = DomainOf(self);
    // Elements are tried in array order and the first hit ends the search, so the order of the
    // array decides which of several overlapping targets is reported.
    ForEachTargetValue(args[2], [&](RValue& t) {
        CheckRef(t, "instance_position");
        if (IsTilemapRef(t)) {
            if (!Tilemap_PointPlace(x, y, t.v64, nullptr)) return false;
            SetRefResult(result, t.v64);
            return true;
        }
        CInstance* inst = Command_InstancePosition(x, y, domain, TargetOfValue(t), nullptr);
        if (inst) SetInstanceRef(result, inst->i_id);
        return inst != nullptr;
    });
}

}  // namespace

// Places inst at (x, y) and returns the first hit as a full 64-bit reference, or -1 for none. The
// instance and tilemap kinds leave the top bit clear, so a hit is positive and cannot be confused
// with -1. A null inst answers -1 without an error.
int64_t PerformColTest(CInstance* inst, float x, float y, RValue& target) {
    int64_t found = -1;
    if (!inst) return found;
    // Only an instance can be placed; anything else gets the collision
    // commands' own error.
    if (!InstanceOrNull(inst)) {
        ZVError("current self is not an instance");
        return found;
    }
    ForEachTargetValue(target, [&](RValue& t) {
        CheckRef(t, "Collision test");
        if (IsTilemapRef(t)) {
            if (Tilemap_InstancePlace(inst, x, y, t.v64, nullptr, true)) found = t.v64;
        } else if (CInstance* hit = Command_InstancePlace(inst, x, y, TargetOfValue(t), nullptr)) {
            found = int64_t((uint64_t(kRefInstance) << 32) | uint32_t(hit->i_id));
        }
        return found != -1;
    });
    return found;
}

namespace {

void F_InstancePlace(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    SetInstanceRef(result, kNoInstance);
    const int64_t found = PerformColTest(self, ZVGetFloat(args, 0), ZVGetFloat(args, 1), args[2]);
    // PerformColTest already packs the kind into its answer, so the value is stored unchanged; -1
    // leaves the -4 set above.
    if (found >= 0) SetRefResult(result, found);
}

// The list forms: every hit of the target (an array element by element)
// appended to the caller's ds_list; the result is this call's count.
template <typename Query>
void PositionOrPlaceList(RValue& result, RValue* args, const char* what, Query&& query) {
    // Without a list the call ends here and the result is not written.
    CDS_List* list = F_DsListGetCDS(args, 3);
    if (!list) return;
    const bool ordered = ZVGetBool(args, 4);
    const float x = ZVGetFloat(args, 0);
    const float y = ZVGetFloat(args, 1);
    // Tilemap queries add their references to hits directly, while instance queries fill found,
    // which is packed into references after each element. Both kinds end up in one list, in the
    // order of the target elements.
    std::vector<int64_t> hits;
    CollisionResultList found;
    ForEachTargetValue(args[2], [&](RValue& t) {
        CheckRef(t, what);
        // Without this, the instances of an earlier element would be added again for each later
        // one.
        found.clear();
        query(x, y, t, &found, &hits);
        for (CInstance* inst : found)
            hits.push_back(int64_t((uint64_t(kRefInstance) << 32) | uint32_t(inst ? inst->i_id : -1)));
        // Answering false keeps the walk going, since the list forms want the hits of every
        // element.
        return false;
    });
    AppendCollisionResults(hits, list, x, y, ordered);
    // The count comes from hits, not from the ds_list's length, so entries the caller had in the
    // list beforehand are not counted.
    SetNumber(result, double(hits.size()));
}

void F_InstancePositionList(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    const int domain = DomainOf(self);
    PositionOrPlaceList(result, args, "instance_position_list",
                        [&](float x, float y, RValue& t, CollisionResultList* l, std::vector<int64_t>* refs) {
                            if (IsTilemapRef(t))
                                Tilemap_PointPlace(x, y, t.v64, refs);
                            else
                                Command_InstancePosition(x, y, domain, TargetOfValue(t), l);
                        });
}

void F_InstancePlaceList(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    PositionOrPlaceList(result, args, "instance_place_list",
                        [&](float x, float y, RValue& t, CollisionResultList* l, std::vector<int64_t>* refs) {
                            // Without an instance as self nothing is placed: no hits are gathered
                            // and the count is 0, with no error of its own.
                            if (!InstanceOrNull(self)) return;
                            if (IsTilemapRef(t))
                                Tilemap_InstancePlace(self, x, y, t.v64, refs, true);
                            else
                                Command_InstancePlace(self, x, y, TargetOfValue(t), l);
                        });
}

// The optional fifth argument of the creation built-ins.
ZVObjectBase* InitialVariables(int argc, RValue* args) {
    // A missing or undefined fifth argument means no initial variables. Any other value that is
    // not a struct raises an error and is then treated as none.
    if (argc < 5 || KIND_OF(&args[4]) == KIND_UNDEFINED) return nullptr;
    if (KIND_OF(&args[4]) == KIND_STRUCT) return args[4].pObj;
    ZVError("argument 5 needs to be a struct");
    return nullptr;
}

void F_InstanceCreateDepth(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetInstanceRef(result, -1);
    // The count is checked here because args[3] is read below.
    if (argc <= 3) {
        ZVError("Insufficient arguments for instance_create_depth");
        return;
    }
    ZVObjectBase* vars = InitialVariables(argc, args);
    CInstance* inst = Command_Create_Depth(TargetOf(args, 3), ZVGetFloat(args, 0), ZVGetFloat(args, 1),
                                           ZVGetInt32(args, 2), nullptr, vars);
    // A failed creation leaves the -1 set at the top, whereas the layer form answers -4 in that
    // case.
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
    // The type of the third argument picks the lookup: a string is taken as a layer name, anything
    // else is converted to an integer layer id.
    CInstance* inst = KIND_OF(&args[2]) == KIND_STRING
                          ? Command_Create_Layer(object, x, y, ZVGetString(args, 2), nullptr, vars)
                          : Command_Create_Layer(object, x, y, ZVGetInt32(args, 2), nullptr, vars);
    SetInstanceRef(result, inst ? inst->i_id : kNoInstance);
}

void F_InstanceDestroy(RValue&, CInstance* self, CInstance* other, int argc, RValue* args) {
    // With no arguments the target is -1, the calling instance, and its destroy event runs. A
    // second argument of false suppresses that event.
    int target = -1;
    bool runDestroy = true;
    if (argc >= 1) target = TargetOf(args, 0);
    if (argc >= 2) runDestroy = ZVGetBool(args, 1);
    DoInstanceDestroy(self, other, target, runDestroy, false);
}

void F_PositionEmpty(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    // Asks for anything at the point, using -3 for the whole room, and turns the answer round: a
    // hit gives 0.
    SetNumber(result, Command_ObjectAt(ZVGetFloat(args, 0), ZVGetFloat(args, 1), DomainOf(self), -3) ? 0.0 : 1.0);
}

void F_PositionMeeting(RValue& result, CInstance* self, CInstance* other, int, RValue* args) {
    SetNumber(result, 0.0);
    const float x = ZVGetFloat(args, 0);
    const float y = ZVGetFloat(args, 1);
    bool hit = false;
    ForEachTargetValue(args[2], [&](RValue& t) {
        CheckRef(t, "position_meeting");
        // The assignment inside the return both records the hit and stops the walk over the
        // targets at the first one.
        if (IsTilemapRef(t)) return hit = Tilemap_PointPlace(x, y, t.v64, nullptr);
        int target = TargetOfValue(t);
        // Self and other are swapped for their real ids before the query. If they are not
        // instances, the special number is passed on unchanged.
        if (target == -1 && InstanceOrNull(self)) target = self->i_id;
        if (target == -2 && InstanceOrNull(other)) target = other->i_id;
        return hit = Command_CollisionPoint(self, x, y, target, true, false, nullptr) != nullptr;
    });
    if (hit) SetNumber(result, 1.0);
}

void F_PositionDestroy(RValue&, CInstance*, CInstance*, int, RValue* args) {
    Command_DestroyAt(ZVGetFloat(args, 0), ZVGetFloat(args, 1));
}

void F_InstanceDeactivateObject(RValue&, CInstance* self, CInstance* other, int argc, RValue* args) {
    // The domain is optional: the second argument when there are exactly two, otherwise the
    // caller's own domain.
    const int domain = argc == 2 ? ZVGetInt32(args, 1) : DomainOf(self);
    ForEachTarget(self, other, TargetOf(args, 0), [&](CInstance* inst) {
        if (Present(inst) && OnCollisionDomain(inst, domain)) inst->Deactivate();
        return false;
    });
}

// Handles a target by its kind: -1 and -2 name one instance directly, 100000 and above is looked
// up by id, -3 takes all deactivated instances of the domain, and 0 to 99999 takes those of the
// object and its descendants. Numbers below -3 do nothing. The domain only limits the last two
// cases.
void ActivateObject(CInstance* self, CInstance* other, int target, int domain) {
    self = InstanceOrNull(self);
    other = InstanceOrNull(other);
    // Activates only when the deactivated flag is the sole one set of the skip mask, so an
    // instance that is also marked as gone is not brought back.
    auto activate = [](CInstance* inst) {
        if (inst && (inst->m_InstFlags & INSTANCE_SKIP_MASK) == INSTANCE_DEACTIVATED) inst->Activate();
    };
    if (target == -1 || target == -2) {
        CInstance* inst = target == -1 ? self : other;
        if (inst && (inst->m_InstFlags & INSTANCE_GONE_MASK) == 0) inst->Activate();
        return;
    }
    if (target >= 100000) {
        activate(CInstance::Find(target));
        return;
    }
    if (target < -3 || !Run_Room) return;
    // The deactivated list also holds instances switched off earlier in this
    // event, which the room still links among the active until the event ends.
    // A copy, since each activation marks the cached list dirty.
    const std::vector<CInstance*> list = GetDeactiveList(domain, nullptr);
    for (CInstance* inst : list)
        if (target == -3 ||
            (inst->m_pObject && (inst->i_objectindex == target || inst->m_pObject->IsDecendentOf(target))))
            activate(inst);
}

void F_InstanceActivateObject(RValue&, CInstance* self, CInstance* other, int argc, RValue* args) {
    ActivateObject(self, other, TargetOf(args, 0), argc == 2 ? ZVGetInt32(args, 1) : DomainOf(self));
}

// Flags a copy does not take over: removal, destruction in progress, tree and
// list membership, object change and the rollback marks, so that a copy made
// while its source is being destroyed is itself alive and destroyable.
constexpr uint32_t kCopyClearedFlags = INSTANCE_REMOVED | INSTANCE_DESTROYING | INSTANCE_IN_TREE |
                                       INSTANCE_OBJECT_CHANGED | INSTANCE_IN_DEACTIVATED_LIST | INSTANCE_MARKED |
                                       INSTANCE_DESTROY_ON_CONFIRM | INSTANCE_ON_LAYER;

void F_InstanceCopy(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    // Without a room there is nothing to add the copy to; the answer is then the plain number -1,
    // not a reference.
    if (!Run_Room) {
        SetNumber(result, -1.0);
        return;
    }
    if (!self || self->m_kind != OBJECT_KIND_INSTANCE) {
        ZVError("instance_copy : source is not an instance");
        return;
    }
    const bool runEvents = ZVGetBool(args, 0);
    // Raised before use, so the copy gets an id above the highest one handed out so far.
    const int id = ++room_maxid;
    CInstance* copy = CInstance::Alloc(self->i_x, self->i_y, id, self->i_objectindex, true);
    copy->Assign(self, true);
    // The id and the flags are set after Assign, so nothing it takes over from the source can
    // replace them.
    copy->i_id = id;
    copy->m_InstFlags &= ~kCopyClearedFlags;
    Run_Room->AddInstance(copy);
    // The copy has just joined the room, so a cached active list would lack it.
    g_ActiveListDirty = true;
    if (runEvents) {
        Perform_Event(copy, copy, EVENT_PRECREATE, 0);
        // Set between the two events, so the create event already sees the instance as created.
        // Without events, this function does not set the flag.
        copy->m_InstFlags |= INSTANCE_CREATED;
        Perform_Event(copy, copy, EVENT_CREATE, 0);
    }
    SetInstanceRef(result, copy->i_id);
}

// The built-in's name goes into the message, so the script author can tell which call was refused.
void CheckChangeAllowed(const char* name) {
    if (!g_Allow_Instance_Change) ZVError("Calling %s when it is marked as deprecated", name);
}

// Shared by the script handler and the typed form, so both go through the same checks before
// Command_Change.
void ChangeInstance(CInstance* self, int object, bool runEvents) {
    CheckChangeAllowed("instance_change");
    if (!self || self->m_kind != OBJECT_KIND_INSTANCE) {
        ZVError("instance_change() can only be called from an instance\n");
        return;
    }
    // The guard concerns only objects flagged as managed, and only while its counter is not zero;
    // the message shown is the one stored with the guard.
    if (self->m_pObject && (self->m_pObject->m_Flags & OBJECT_MANAGED) && g_nManagedObjectGuard != 0)
        ZVError("Unable to change managed object: %s", g_managedObjectGuardError);
    Command_Change(self, object, runEvents);
}

void F_InstanceChange(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    ChangeInstance(self, TargetOf(args, 0), ZVGetBool(args, 1));
}

void F_PositionChange(RValue&, CInstance*, CInstance*, int, RValue* args) {
    CheckChangeAllowed("position_change");
    Command_ChangeAt(ZVGetFloat(args, 0), ZVGetFloat(args, 1), TargetOf(args, 2), ZVGetBool(args, 3));
}

void F_InstanceIdGet(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetInstanceRef(result, kNoInstance);
    const int n = ZVGetInt32(args, 0);
    // A negative n, like a missing room or an n past the end, leaves the -4 set above.
    if (!Run_Room || n < 0) return;
    int i = 0;
    // Walks the room's active chain from its head, so the cost grows with n. Each linked instance
    // takes a position, whatever its flags, so positions can differ from those of instance_find.
    for (CInstance* inst = Run_Room->m_pFirstActive; inst; inst = inst->m_pNextActive, ++i) {
        if (i == n) {
            SetInstanceRef(result, inst->i_id);
            return;
        }
    }
}

// The domain of an activation built-in: the extra argument when the call
// passes exactly one more than the registered count, else the caller's.
int ActivationDomain(CInstance* self, int argc, RValue* args, int registered) {
    // For the region form registered with 6 arguments, a call with 7 takes args[6] as the domain.
    // Any other count falls back to the caller's domain.
    return argc == registered + 1 ? ZVGetInt32(args, registered) : DomainOf(self);
}

// The region of the current region call. It lives at file scope because a list visitor receives
// only the instance, so SetRegion must run before the list is walked.
struct SRegion {
    bool inside = false;
    float left = 0, top = 0, right = 0, bottom = 0;
};
SRegion g_region;

void SetRegion(RValue* args, bool inside) {
    g_region.left = ZVGetFloat(args, 0);
    g_region.top = ZVGetFloat(args, 1);
    // The script passes a width and a height, stored here as edges: 100, 50, 200, 80 gives left
    // 100, top 50, right 300, bottom 130.
    g_region.right = g_region.left + ZVGetFloat(args, 2);
    g_region.bottom = g_region.top + ZVGetFloat(args, 3);
    g_region.inside = inside;
}

// Touching edges count as inside.
bool BoxOutsideRegion(CInstance* inst) {
    // The box is only brought up to date on demand; comparing a dirty one would test the
    // instance's earlier place. All four comparisons are strict: with the region's right edge at
    // 300, a box whose left is 300 is not outside.
    if (inst->m_InstFlags & INSTANCE_BBOX_DIRTY) inst->Compute_BoundingBox(true);
    const SBBox& b = inst->i_bbox;
    return g_region.top > b.bottom || g_region.right < b.left || b.right < g_region.left || b.top > g_region.bottom;
}

// The check goes through a function pointer that may be unset, in which case no sprite counts as
// existing.
bool SpriteExists(int index) { return index >= 0 && g_pSpriteExists && g_pSpriteExists(index); }

void InstanceRegionDeactivate(CInstance* inst) {
    if (inst->m_InstFlags & INSTANCE_SKIP_MASK) return;
    // With inside true this deactivates instances that touch the region, with inside false those
    // wholly outside it.
    if (BoxOutsideRegion(inst) != g_region.inside) inst->Deactivate();
}

void InstanceRegionActivate(CInstance* inst) {
    bool outside;
    // An instance with neither sprite nor mask has no useful box, so its position is tested as a
    // point, with the edges again counting as inside.
    if (SpriteExists(inst->i_spriteindex) || SpriteExists(inst->i_maskindex)) {
        outside = BoxOutsideRegion(inst);
    } else {
        outside = inst->i_y < g_region.top || inst->i_x > g_region.right || inst->i_x < g_region.left ||
                  inst->i_y > g_region.bottom;
    }
    if (outside != g_region.inside && (inst->m_InstFlags & INSTANCE_SKIP_MASK) == INSTANCE_DEACTIVATED)
        inst->Activate();
}

bool Deactivated(const CInstance* inst) { return (inst->m_InstFlags & INSTANCE_SKIP_MASK) == INSTANCE_DEACTIVATED; }

void ActivateIfDeactivated(CInstance* inst) {
    if (inst && Deactivated(inst)) inst->Activate();
}

// Needs no deactivated flag, unlike ActivateIfDeactivated; only a gone instance is refused.
void ActivateSelfUnlessGone(CInstance* self) {
    if (self && (self->m_InstFlags & INSTANCE_GONE_MASK) == 0) self->Activate();
}

void F_InstanceDeactivateAll(RValue&, CInstance* self, CInstance*, int argc, RValue* args) {
    self = InstanceOrNull(self);
    const bool notMe = ZVGetBool(args, 0);
    // This is the cached list itself, not a copy, so it is walked by index against its current
    // size.
    const std::vector<CInstance*>& list = GetActiveList(ActivationDomain(self, argc, args, 1), nullptr);
    for (size_t i = 0; i < list.size(); ++i)
        if (Present(list[i])) list[i]->Deactivate();
    // The caller was switched off with the rest, so it is switched back on at the end.
    if (notMe) ActivateSelfUnlessGone(self);
}

void F_InstanceDeactivateRegion(RValue&, CInstance* self, CInstance*, int argc, RValue* args) {
    self = InstanceOrNull(self);
    // Must come before GetActiveList, whose visitor reads the region.
    SetRegion(args, ZVGetBool(args, 4));
    const bool notMe = ZVGetBool(args, 5);
    GetActiveList(ActivationDomain(self, argc, args, 6), InstanceRegionDeactivate);
    if (notMe && self && Deactivated(self)) self->Activate();
}

void F_InstanceActivateAll(RValue&, CInstance* self, CInstance*, int argc, RValue* args) {
    // Copied for the same reason as in ActivateObject. The built-in takes no arguments of its own,
    // so a single one is the domain.
    const std::vector<CInstance*> list = GetDeactiveList(ActivationDomain(self, argc, args, 0), nullptr);
    for (CInstance* inst : list) ActivateIfDeactivated(inst);
}

void F_InstanceActivateRegion(RValue&, CInstance* self, CInstance*, int argc, RValue* args) {
    SetRegion(args, ZVGetBool(args, 4));
    GetDeactiveList(ActivationDomain(self, argc, args, 5), InstanceRegionActivate);
}

// Fits the one-argument callback the layer manager expects. The target is an id, so neither self
// nor other is needed, and destroy events run.
void DestroyLayerInstance(int id) { DoInstanceDestroy(nullptr, nullptr, id, true, false); }

}  // namespace

namespace {

// The cached lists hold raw pointers: every change of the room's lists marks
// them dirty, and a visitor always forces a fresh walk.
std::vector<CInstance*> g_ActiveList;
std::vector<CInstance*> g_DeactiveList;
// The domain each cached list was gathered for. A request for another domain gathers again even if
// nothing in the room changed.
int g_ActiveListDomain = -1;
int g_DeActiveListDomain = -1;

// Appends the chain's instances whose flags and domain fit, calling the visitor right after each
// one is added. The next link is read only after the visitor returns, so a visitor must not unlink
// or free the instance it is given.
void CollectFrom(CInstance* first, int domain, bool wantDeactivated, std::vector<CInstance*>& out,
                 InstanceVisitor visitor) {
    for (CInstance* inst = first; inst; inst = inst->m_pNextActive) {
        const uint32_t f = inst->m_InstFlags & INSTANCE_SKIP_MASK;
        if (wantDeactivated ? f != INSTANCE_DEACTIVATED : f != 0) continue;
        if (!OnCollisionDomain(inst, domain)) continue;
        out.push_back(inst);
        if (visitor) visitor(inst);
    }
}

}  // namespace

// Serves the cache when there is no visitor, nothing is dirty and the domain is the same. The
// reference stays tied to the one shared vector, so a later call may change its content; copy it
// if instances are switched or lists asked for while walking.
const std::vector<CInstance*>& GetActiveList(int domain, InstanceVisitor visitor) {
    if (!visitor && !g_ActiveListDirty && domain == g_ActiveListDomain) return g_ActiveList;
    g_ActiveList.clear();
    // Cleared before the walk, not after, so that a change a visitor makes marks the list dirty
    // again and the mark survives.
    g_ActiveListDirty = false;
    g_ActiveListDomain = domain;
    if (Run_Room) {
        CollectFrom(Run_Room->m_pFirstActive, domain, false, g_ActiveList, visitor);
        // While switched instances are waiting, an instance may still be linked in the chain it is
        // leaving. Its flags decide, so the other chain is searched too.
        if (g_InstanceActivateDeactiveCount > 0)
            CollectFrom(Run_Room->m_pFirstDeactive, domain, false, g_ActiveList, visitor);
    }
    return g_ActiveList;
}

// The counterpart of GetActiveList: the deactivated chain is always walked, and the active one
// before it only while switched instances are waiting.
const std::vector<CInstance*>& GetDeactiveList(int domain, InstanceVisitor visitor) {
    if (!visitor && !g_DeactiveListDirty && domain == g_DeActiveListDomain) return g_DeactiveList;
    g_DeactiveList.clear();
    g_DeactiveListDirty = false;
    g_DeActiveListDomain = domain;
    if (Run_Room) {
        if (g_InstanceActivateDeactiveCount > 0)
            CollectFrom(Run_Room->m_pFirstActive, domain, true, g_DeactiveList, visitor);
        CollectFrom(Run_Room->m_pFirstDeactive, domain, true, g_DeactiveList, visitor);
    }
    return g_DeactiveList;
}

bool ZVKTL_instance_exists(CInstance* self, CInstance* other, int target) {
    // An id names one instance at most: asked straight, not through a `with`
    // over it, which would allocate and free a list for the one instance.
    // Widgets ask whether their host is there every frame.
    if (target >= kFirstInstanceId) return Present(WithInstanceById(target));
    bool found = false;
    // Stops at the first present instance, since one is enough.
    ForEachTarget(self, other, target, [&](CInstance* inst) { return found = Present(inst); });
    return found;
}

void ZVKTL_instance_find(RValue& result, CInstance* self, CInstance* other, int target, int n) {
    SetInstanceRef(result, FindInstanceId(self, other, target, n));
}

int32_t ZVKTL_instance_find_id(CInstance* self, CInstance* other, int target, int n) {
    return FindInstanceId(self, other, target, n);
}

int ZVKTL_instance_number(CInstance* self, CInstance* other, int target) {
    // Self and other are settled here because Command_InstanceNumber receives neither of them.
    if (target == -1) return Present(self) ? 1 : 0;
    if (target == -2) return Present(other) ? 1 : 0;
    return Command_InstanceNumber(target);
}

namespace {

// The query and its answer, handed through the tree search's untyped context pointer.
struct PointMeeting {
    float x, y;
    int target;
    bool hit;
};

// Called for each candidate the tree finds. True lets the search go on, false ends it, which
// happens at the first real hit.
bool collisionResultPM(CInstance* inst, void* context) {
    auto* q = static_cast<PointMeeting*>(context);
    if (!inst || CollisionIsRemoved(inst) || !Present(inst) || inst->m_kind != OBJECT_KIND_INSTANCE) return true;
    // Object indices also accept descendants, an instance id must match exactly, and negative
    // targets other than -3 accept nothing.
    const bool accepted = q->target == -3 ||
                          (q->target >= 0 && q->target <= 99999 && inst->m_pObject &&
                           (inst->i_objectindex == q->target || inst->m_pObject->IsDecendentOf(q->target))) ||
                          (q->target >= 100000 && inst->i_id == q->target);
    // The tree only compares boxes, so the exact point test on the instance decides.
    if (!accepted || !inst->Collision_Point(q->x, q->y, true)) return true;
    q->hit = true;
    return false;
}

}  // namespace

bool ZVKTL_position_meeting(CInstance* self, CInstance* other, int target, float x, float y) {
    if (target == -1 && InstanceOrNull(self)) target = self->i_id;
    if (target == -2 && InstanceOrNull(other)) target = other->i_id;
    CObjectKT* object = nullptr;
    const int domain = DomainOf(self);
    // Picks the way to search: 2 leaves the query to the command, 1 searches the collision tree
    // here, and anything else answers false.
    switch (ShouldUseFastCollision(target, &object)) {
        case 2:
            return Command_ObjectAt(x, y, domain, target);
        case 1: {
            // Runs before the tree is fetched and searched, so that pending changes are in it.
            UpdateTree();
            if (g_Collision_Compatibility_Mode) {
                // Drops the fraction toward zero, so 10.7 becomes 10 and -3.5 becomes -3. It must
                // happen before q and rect are filled, as both take the point.
                x = float(int(x));
                y = float(int(y));
            }
            CollisionRTree* tree = GetCollisionTreeForDomain(domain);
            PointMeeting q{x, y, target, false};
            RTreeRect rect{};
            // A rectangle of no size: lower and upper corner are both the point.
            rect.m_min[0] = rect.m_max[0] = x;
            rect.m_min[1] = rect.m_max[1] = y;
            // Held just for the search. A return added between these two assignments would leave
            // the tree locked.
            tree->m_locked = true;
            int count = 0;
            tree->Search(tree->m_root, &rect, count, collisionResultPM, &q);
            tree->m_locked = false;
            // The visitor's flag is the answer; count is there only because Search needs it.
            return q.hit;
        }
        default:
            return false;
    }
}

void ZVKTL_instance_activate_object(CInstance* self, CInstance* other, int target, int domain) {
    ActivateObject(self, other, target, domain);
}

void ZVKTL_instance_destroy(CInstance* self, CInstance* other, int argc, RValue* args) {
    int target = -1;
    bool runDestroy = true;
    // Reads the values directly instead of through the argument getters; a struct still goes
    // through TargetOf to get its instance id.
    if (argc >= 1) target = KIND_OF(&args[0]) == KIND_STRUCT ? TargetOf(args, 0) : INT32_RValue(&args[0]);
    if (argc >= 2) runDestroy = BOOL_RValue(&args[1]);
    DoInstanceDestroy(self, other, target, runDestroy, false);
}

void ZVKTL_instance_change(CInstance* self, int object, bool runEvents) { ChangeInstance(self, object, runEvents); }

int ZVKTL_instance_create(float x, float y, int object) {
    CInstance* inst = Command_Create(object, x, y);
    // A failed creation gives -1 here, not the -4 of the lookups.
    return inst ? inst->i_id : -1;
}

// Looks through the instances switched since the lists were last settled. Present drops those now
// deactivated, so only ones on their way to being active count, for the object itself or a
// descendant.
bool ZVKTL_instance_waiting_for_activation(int object) {
    for (int i = 0; i < g_InstanceActivateDeactiveCount; ++i) {
        CInstance* inst = g_InstanceActivateDeactive[i];
        if (Present(inst) && inst->m_pObject &&
            (inst->i_objectindex == object || inst->m_pObject->IsDecendentOf(object)))
            return true;
    }
    return false;
}

// Destroys one instance by flagging it; the object stays allocated here. With runDestroyEvent
// false only the clean-up event runs, and force skips the provisional path of rollback.
void DoDestroy(CInstance* inst, bool runDestroyEvent, bool force) {
    if (!inst) return;
    if (inst->m_pObject && (inst->m_pObject->m_Flags & OBJECT_MANAGED) && g_nManagedObjectGuard != 0)
        ZVError("Unable to destroy managed object during draw or destroy event and before the rollback start event.");
    // An instance already removed is not destroyed twice, and a deactivated one is left alone.
    if (inst->m_InstFlags & (INSTANCE_REMOVED | INSTANCE_DEACTIVATED)) return;
    if ((inst->m_InstFlags & INSTANCE_MANAGED) && !force && GetInRollbackMultiplayer()) {
        // Only provisionally dead: rollback confirms or revives it later.
        if (inst->m_InstFlags & INSTANCE_MARKED) return;
        inst->m_InstFlags |= INSTANCE_MARKED;
        ++CInstance::ms_provisionallyDeadCount;
        inst->i_deathframe = GetCurrentRollbackFrame();
        // Records the caller's choice for later, since the destroy event does not run now.
        // Clearing the flag matters too, as an earlier mark could have left it set.
        if (runDestroyEvent)
            inst->m_InstFlags |= INSTANCE_DESTROY_ON_CONFIRM;
        else
            inst->m_InstFlags &= ~INSTANCE_DESTROY_ON_CONFIRM;
        g_ActiveListDirty = g_DeactiveListDirty = true;
        return;
    }
    if (runDestroyEvent) {
        Command_Destroy(inst);
    } else {
        // The event runs before the removed flag is set, so its script still finds the instance
        // present.
        Perform_Event(inst, inst, EVENT_CLEANUP, 0);
        inst->m_InstFlags |= INSTANCE_REMOVED;
        ++CInstance::ms_markedCount;
    }
    // The cached instance lists hold raw pointers: rebuild them.
    g_ActiveListDirty = true;
    g_DeactiveListDirty = true;
}

void DoInstanceDestroy(CInstance* self, CInstance* other, int target, bool runDestroyEvent, bool force) {
    // Answers false each time so that every instance of the target is handled, not just the first.
    ForEachTarget(self, other, target, [&](CInstance* inst) {
        DoDestroy(inst, runDestroyEvent, force);
        return false;
    });
}

void InitInstanceFunctions() {
    // In the game unit's registration order.
    Function_Add("instance_find", F_InstanceFind, 2, true);
    Function_Add("instance_exists", F_InstanceExists, 1, true);
    Function_Add("instance_number", F_InstanceNumber, 1, true);
    Function_Add("instance_position", F_InstancePosition, 3, true);
    Function_Add("instance_position_list", F_InstancePositionList, 5, true);
    Function_Add("instance_nearest", F_InstanceNearest, 3, true);
    Function_Add("instance_furthest", F_InstanceFurthest, 3, true);
    Function_Add("instance_place", F_InstancePlace, 3, true);
    Function_Add("instance_place_list", F_InstancePlaceList, 5, true);
    // The handlers registered with -1 check argc themselves, as their trailing arguments are
    // optional.
    Function_Add("instance_create_depth", F_InstanceCreateDepth, -1, true);
    Function_Add("instance_create_layer", F_InstanceCreateLayer, -1, true);
    Function_Add("instance_copy", F_InstanceCopy, 1, true);
    Function_Add("instance_change", F_InstanceChange, 2, true);
    Function_Add("instance_destroy", F_InstanceDestroy, -1, true);
    Function_Add("position_empty", F_PositionEmpty, 2, true);
    Function_Add("position_meeting", F_PositionMeeting, 3, true);
    Function_Add("position_destroy", F_PositionDestroy, 2, true);
    Function_Add("position_change", F_PositionChange, 4, true);
    Function_Add("instance_id_get", F_InstanceIdGet, 1, true);
    // The counts of the all and region forms must match the numbers their handlers pass to
    // ActivationDomain (1, 6, 0 and 5), otherwise the optional domain is missed or read from the
    // wrong place.
    Function_Add("instance_deactivate_all", F_InstanceDeactivateAll, 1, true);
    Function_Add("instance_deactivate_object", F_InstanceDeactivateObject, 1, true);
    Function_Add("instance_deactivate_region", F_InstanceDeactivateRegion, 6, true);
    Function_Add("instance_activate_all", F_InstanceActivateAll, 0, true);
    Function_Add("instance_activate_object", F_InstanceActivateObject, 1, true);
    Function_Add("instance_activate_region", F_InstanceActivateRegion, 5, true);
    // Lets the layer code destroy instances through DoInstanceDestroy without calling this unit by
    // name.
    CLayerManager::SetInstanceDestroyer(DestroyLayerInstance);
}

// Instance commands: creation, destruction, change and the motion rules.
#include "runtime/world/InstanceCommands.h"

#include <cmath>
#include <cstring>

#include "runtime/core/code/BuiltinVariableValues.h"
#include "runtime/core/code/VariableAccess.h"
#include "runtime/core/gc/GarbageCollector.h"
#include "runtime/core/objects/ScriptRef.h"
#include "runtime/core/objects/StructVarsMap.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/RValue.h"
#include "runtime/world/Dispatch.h"
#include "runtime/world/Event.h"
#include "runtime/world/Instance.h"
#include "runtime/world/Object.h"
#include "runtime/world/Room.h"
#include "runtime/world/SpriteCollision.h"
#include "runtime/world/WorldHooks.h"

namespace {

// Carries out requests to create, destroy, change and move instances in the current room,
// Run_Room. The creation commands check their arguments, add the instance to the room and hand it
// to RunCreation, which runs its events in a fixed order. Destruction runs its events, then marks
// the instance and flags its list as dirty; nothing is unlinked or freed here. The motion rules
// ask the collision hooks about trial positions and write results through the instance's setters.
// The room, the dirty flags, the hook tables and the instance flags are shared with the rest of
// the runtime.
constexpr float kPi = 3.1415927f;
constexpr int kFilterAll = -3;

float Radians(float degrees) { return degrees * kPi / 180.0f; }

// Null counts as not an instance, so callers need no null check of their own.
bool IsInstance(const CInstance* inst) { return inst && inst->m_kind == OBJECT_KIND_INSTANCE; }

// The motion rules refuse anything but an instance.
bool MotionTarget(CInstance* inst) {
    if (IsInstance(inst)) return true;
    ZVError("current self is not an instance");
    return false;
}

// The step limit of contact and outside moves: the distance to the nearest
// whole number (ties to even), or 1000 for no distance.
long StepLimit(float maxDistance) { return maxDistance > 0 ? std::lrint(maxDistance) : 1000; }

// The layer of a name as written, case and all.
CLayer* LayerNamed(const CRoom* room, const char* name) {
    return g_WorldLayers.layerNamed ? g_WorldLayers.layerNamed(room, name) : nullptr;
}

// Does nothing without a sequence. RunCreation calls it before PreCreate, so event code already
// sees the sequence flags and owner. The collector is told of the new reference after the pointer
// is stored.
void OwnBySequence(CInstance* inst, ZVObjectBase* sequenceInstance) {
    if (!sequenceInstance) return;
    inst->m_InstFlags |= INSTANCE_SEQUENCE_CREATED | INSTANCE_IN_SEQUENCE | INSTANCE_SEQUENCE_PAIR;
    inst->i_sequenceinst = sequenceInstance;
    DeterminePotentialRoot(inst, sequenceInstance);
}

// PreCreate, the initial variables, the create-started flag and Create. The
// layer forms go on past PreCreate only when it was dispatched (a pending
// room change or an uncaught script error stops them).
CInstance* RunCreation(CInstance* inst, ZVObjectBase* sequenceInstance, ZVObjectBase* initialVariables,
                       bool needPreCreate) {
    if (!inst) return nullptr;
    OwnBySequence(inst, sequenceInstance);
    const bool ran = Perform_Event(inst, inst, EVENT_PRECREATE, 0);
    // The instance is still returned and stays in the room, but without its initial variables, the
    // created flag or its Create event.
    if (needPreCreate && !ran) return inst;
    // The variables go in between the two events: they override what PreCreate set, and Create can
    // already read them.
    ShallowCopyVars(inst, initialVariables);
    inst->m_InstFlags |= INSTANCE_CREATED;
    Perform_Event(inst, inst, EVENT_CREATE, 0);
    return inst;
}

// Returns true when the caller must give up, and has then already reported the error.
bool ObjectMissing(int objectIndex) {
    if (Object_Exists(objectIndex)) return false;
    ZVError("Creating instance for non-existing object: %d", objectIndex);
    return true;
}

// Steps of a destroy after the argument check.
void DoDestroy(CInstance* inst) {
    // The flag goes up before the events run, so a Destroy event that destroys its own instance
    // again returns here. It also keeps one instance from being counted twice in ms_markedCount.
    if (inst->m_InstFlags & INSTANCE_DESTROYING) return;
    inst->m_InstFlags |= INSTANCE_DESTROYING;
    Perform_Event(inst, inst, EVENT_DESTROY, 0);
    Perform_Event(inst, inst, EVENT_CLEANUP, 0);
    inst->m_InstFlags |= INSTANCE_REMOVED;
    ++CInstance::ms_markedCount;
    // An instance is marked in the list that holds it, so only that list is flagged for attention.
    if (inst->m_InstFlags & INSTANCE_DEACTIVATED)
        g_DeactiveListDirty = true;
    else
        g_ActiveListDirty = true;
}

// A copy of a method with a new bound self.
CScriptRef* CopyMethod(const CScriptRef* from, CInstance* self) {
    auto* m = new CScriptRef();
    m->CopyCallable(*from);
    COPY_RValue(&m->m_scope, &from->m_scope);
    m->m_pStatic = from->m_pStatic;
    // The bound self is written field by field as a struct value, then reported to the collector,
    // since the new method now refers to self.
    m->m_boundSelf.pObj = self;
    m->m_boundSelf.flags = 0;
    m->m_boundSelf.kind = KIND_STRUCT;
    DeterminePotentialRoot(m, self);
    return m;
}

}  // namespace

// ---- creation -----------------------------------------------------------------

CInstance* Command_Create(int objectIndex, float x, float y) {
    if (!Run_Room) return nullptr;
    if (ObjectMissing(objectIndex)) return nullptr;
    // With needPreCreate false, the Create event is attempted even when PreCreate was not
    // dispatched; the layer forms stop there instead.
    return RunCreation(Run_Room->AddInstance(x, y, objectIndex), nullptr, nullptr, false);
}

CInstance* Command_Create_Depth(int objectIndex, float x, float y, int depth, ZVObjectBase* sequenceInstance,
                                ZVObjectBase* initialVariables) {
    if (!Run_Room) return nullptr;
    if (ObjectMissing(objectIndex)) return nullptr;
    return RunCreation(Run_Room->AddInstance(x, y, depth, objectIndex), sequenceInstance, initialVariables, false);
}

CInstance* Command_Create_Layer(int objectIndex, float x, float y, int layerId, ZVObjectBase* sequenceInstance,
                                ZVObjectBase* initialVariables) {
    if (!Run_Room) return nullptr;
    if (ObjectMissing(objectIndex)) return nullptr;
    // The layer is resolved before anything is added, so a bad id leaves the room unchanged.
    CLayer* layer = WorldLayers_LayerFromId(Run_Room, layerId);
    if (!layer) {
        ZVError("instance_create_layer :: specified layer (%d) does not exist", layerId);
        return nullptr;
    }
    return RunCreation(Run_Room->AddInstance(x, y, layer, objectIndex), sequenceInstance, initialVariables, true);
}

CInstance* Command_Create_Layer(int objectIndex, float x, float y, const char* layerName,
                                ZVObjectBase* sequenceInstance, ZVObjectBase* initialVariables) {
    if (!Run_Room) return nullptr;
    if (ObjectMissing(objectIndex)) return nullptr;
    CLayer* layer = LayerNamed(Run_Room, layerName);
    if (!layer) {
        // A null name is printed as an empty string, because %s needs a valid pointer.
        ZVError("instance_create_layer :: specified layer \"%s\" does not exist", layerName ? layerName : "");
        return nullptr;
    }
    return RunCreation(Run_Room->AddInstance(x, y, layer, objectIndex), sequenceInstance, initialVariables, true);
}

// Copies each member of source into target, then rebinds methods: one that was bound to source is
// replaced in the instance by a copy bound to target. Without a target, a source or a variable
// table there is nothing to do.
void ShallowCopyVars(CInstance* target, ZVObjectBase* source) {
    if (!target || !source || !source->m_zvvarsMap) return;
    // The members are gathered first: a write into the instance may run code
    // (a built-in's setter) but never changes the struct's own table.
    const StructVarsMap* map = source->m_zvvarsMap;
    for (int i = 0; i < map->m_curSize; ++i) {
        const StructVarsMap::Element& e = map->m_elements[i];
        // The loop walks table slots rather than members, so slots with hash 0 or no value are
        // passed over.
        if (e.hash == 0 || !e.v) continue;
        RValue value;
        // The temporary starts as a valid undefined value, so COPY_RValue is not handed
        // uninitialised fields.
        value.kind = KIND_UNDEFINED;
        value.flags = 0;
        value.pObj = nullptr;
        COPY_RValue(&value, e.v);
        const bool stored = Variable_SetValue_Direct(target, e.k, ARRAY_INDEX_NO_INDEX, &value);
        FREE_RValue(&value);
        if (!stored) continue;
        // Looks at what the instance holds after the write. A name without a cell, or a cell
        // without an object, has no method to rebind.
        RValue* cell = target->InternalReadZVVar(e.k);
        if (!cell || KIND_OF(cell) != KIND_STRUCT || !cell->pObj) continue;
        // Methods share KIND_STRUCT with plain structs, so the object's own kind has to tell them
        // apart.
        if (cell->pObj->m_kind != OBJECT_KIND_SCRIPTREF) continue;
        auto* method = static_cast<CScriptRef*>(cell->pObj);
        // A method bound to some other object keeps that self; only those bound to source move to
        // the new instance.
        if (KIND_OF(&method->m_boundSelf) != KIND_STRUCT || method->m_boundSelf.pObj != source) continue;
        // Only the instance's copy is bound to the instance: the struct keeps
        // its own method, so that it can serve further creations unchanged.
        CScriptRef* copy = CopyMethod(method, target);
        RValue v;
        v.pObj = copy;
        v.flags = 0;
        v.kind = KIND_STRUCT;
        COPY_RValue(cell, &v);
        DeterminePotentialRoot(target, copy);
    }
}

// ---- destroy, change, sprite -----------------------------------------------------

void Command_Destroy(CInstance* inst) {
    if (!IsInstance(inst)) {
        ZVError("not an instance");
        return;
    }
    DoDestroy(inst);
}

void Command_DestroyAt(float x, float y) {
    if (!Run_Room) return;
    for (CInstance* inst = Run_Room->m_pFirstActive; inst;) {
        // The next link is read before any event code runs, so the walk goes on from the neighbour
        // inst had at that moment.
        CInstance* next = inst->m_pNextActive;
        if (inst->Collision_Point(x, y, true)) {
            if (IsInstance(inst))
                DoDestroy(inst);
            else
                ZVError("not an instance");
        }
        inst = next;
    }
}

void Command_Change(CInstance* inst, int objectIndex, bool performEvents) {
    if (!Object_Exists(objectIndex)) {
        ZVError("Asking to change into non-existing object: %d", objectIndex);
        return;
    }
    // Changing to the object it already has is a silent no-op: no events run, even with
    // performEvents set.
    if (inst && inst->i_objectindex == objectIndex) return;
    if (!IsInstance(inst)) {
        ZVError("not an instance");
        return;
    }
    if (!performEvents) {
        inst->ChangeObjectIndex(objectIndex);
        return;
    }
    // An instance already being destroyed has started its Destroy and CleanUp events through
    // DoDestroy, so they are not run again. Otherwise both run under the old object, before the
    // index changes; PreCreate and Create then run under the new one. The destroying flag is not
    // set here, as the instance lives on.
    if (!(inst->m_InstFlags & INSTANCE_DESTROYING)) {
        Perform_Event(inst, inst, EVENT_DESTROY, 0);
        Perform_Event(inst, inst, EVENT_CLEANUP, 0);
    }
    inst->ChangeObjectIndex(objectIndex);
    Perform_Event(inst, inst, EVENT_PRECREATE, 0);
    Perform_Event(inst, inst, EVENT_CREATE, 0);
}

void Command_ChangeAt(float x, float y, int objectIndex, bool performEvents) {
    // Checked up front so that a bad index is reported once, not once for each instance at the
    // point.
    if (!Object_Exists(objectIndex)) {
        ZVError("Asking to change into non-existing object: %d", objectIndex);
        return;
    }
    if (!Run_Room) return;
    for (CInstance* inst = Run_Room->m_pFirstActive; inst;) {
        CInstance* next = inst->m_pNextActive;
        if (inst->Collision_Point(x, y, true)) Command_Change(inst, objectIndex, performEvents);
        inst = next;
    }
}

bool Command_ObjectAt(float x, float y, int domain, int filter) {
    return g_WorldCollision.instanceAt && g_WorldCollision.instanceAt(x, y, domain, filter) != nullptr;
}

void Command_SetSprite(CInstance* inst, int sprite) {
    SSpriteShape shape;
    // The shape lookup serves only as an existence test. A null inst with a valid sprite is
    // ignored without an error.
    if (Sprite_Shape(sprite, &shape)) {
        if (inst) inst->SetSpriteIndex(sprite);
        return;
    }
    ZVError("Setting instance to non-existing sprite: %d", sprite);
}

// ---- motion rules --------------------------------------------------------------

bool Contact_TestFree(CInstance* inst, float x, float y, bool againstAll) {
    // Without the collision module nothing is in the way.
    if (againstAll) return !g_WorldCollision.isEmpty || g_WorldCollision.isEmpty(inst, x, y, kFilterAll);
    return !g_WorldCollision.isFree || g_WorldCollision.isFree(inst, x, y);
}

bool Bounce_Test(CInstance* inst, float x, float y, bool againstAll) {
    return Contact_TestFree(inst, x, y, againstAll);
}

void Command_Snap(CInstance* inst, float hsnap, float vsnap) {
    if (!MotionTarget(inst)) return;
    // Each axis goes to the nearest multiple of its step, and a step of zero or less leaves that
    // axis alone. For example, x = 37 with hsnap 16 gives 2.3125, rounds to 2 and lands on 32.
    float x = inst->i_x, y = inst->i_y;
    if (hsnap > 0) x = std::nearbyint(x / hsnap) * hsnap;
    if (vsnap > 0) y = std::nearbyint(y / vsnap) * vsnap;
    inst->SetPosition(x, y);
}

void Command_Wrap(CInstance* inst, bool horizontal, bool vertical) {
    if (!MotionTarget(inst)) return;
    if (!Run_Room) return;
    // Without a valid sprite the margins stay 0 and the wrap uses the bare room size.
    float w = 0, h = 0;
    SSpriteShape shape;
    if (Sprite_Shape(inst->i_spriteindex, &shape)) {
        w = static_cast<float>(shape.width) * inst->i_imagescalex;
        h = static_cast<float>(shape.height) * inst->i_imagescaley;
    }
    const float roomW = static_cast<float>(Run_Room->m_width);
    const float roomH = static_cast<float>(Run_Room->m_height);
    float x = inst->i_x, y = inst->i_y;
    // The speed test stops a wrapped instance from being sent straight back. With a room 640 wide
    // and a sprite 32 wide, x = -2 moving left becomes 670, which is past the right edge but wraps
    // again only when moving right. Moving right, x = 640 becomes -32.
    if (horizontal) {
        if (inst->i_hspeed < 0 && x < 0) x = x + roomW + w;
        if (inst->i_hspeed > 0 && x >= roomW) x = x - roomW - w;
    }
    if (vertical) {
        if (inst->i_vspeed < 0 && y < 0) y = y + roomH + h;
        if (inst->i_vspeed > 0 && y >= roomH) y = y - roomH - h;
    }
    inst->SetPosition(x, y);
}

void Command_MoveTowards(CInstance* inst, float x, float y, float speed) {
    if (!MotionTarget(inst)) return;
    // The offset to the target is stored as the velocity to set the heading. SetSpeed must come
    // last, since the offset's length is a distance, not the wanted speed.
    inst->SetHspeed(x - inst->i_x);
    inst->SetVspeed(y - inst->i_y);
    inst->SetSpeed(speed);
}

void Command_MoveContact(CInstance* inst, bool againstAll, float direction, float maxDistance) {
    if (!MotionTarget(inst)) return;
    // A small positive distance can round to 0, as 0.4 does, and then no step is taken.
    const long n = StepLimit(maxDistance);
    if (!Contact_TestFree(inst, inst->i_x, inst->i_y, againstAll)) return;
    const float a = Radians(direction);
    // One step is one unit long. Y grows downwards, so the sine is negated: direction 90 gives dy
    // = -1, which is up.
    const float dx = std::cos(a), dy = -std::sin(a);
    for (long i = 0; i < n; ++i) {
        // The next position is tested before it is taken, so the instance ends on the last free
        // spot or after n steps.
        const float nx = inst->i_x + dx, ny = inst->i_y + dy;
        if (!Contact_TestFree(inst, nx, ny, againstAll)) break;
        inst->SetPosition(nx, ny);
    }
}

void Command_MoveOutside(CInstance* inst, bool againstAll, float direction, float maxDistance) {
    if (!MotionTarget(inst)) return;
    const long n = StepLimit(maxDistance);
    // The reverse of the contact move: it starts only from a blocked position.
    if (n < 1 || Contact_TestFree(inst, inst->i_x, inst->i_y, againstAll)) return;
    const float a = Radians(direction);
    const float dx = std::cos(a), dy = -std::sin(a);
    for (long i = 0; i < n; ++i) {
        // Here the move comes before the test, so the instance stops on the first free spot. If
        // none turns up within n steps, it stays where the last step put it.
        inst->SetPosition(inst->i_x + dx, inst->i_y + dy);
        if (Contact_TestFree(inst, inst->i_x, inst->i_y, againstAll)) break;
    }
}

void Command_Bounce(CInstance* inst, bool precise, bool againstAll) {
    if (!MotionTarget(inst)) return;
    bool collided = false;
    // When the current spot is blocked, the instance goes back to its previous position, and X and
    // Y below are read from there.
    if (!Bounce_Test(inst, inst->i_x, inst->i_y, againstAll)) {
        inst->SetPosition(inst->i_xprevious, inst->i_yprevious);
        collided = true;
    }
    const float X = inst->i_x, Y = inst->i_y;
    if (!precise) {
        const float hs = inst->i_hspeed, vs = inst->i_vspeed;
        const bool fh = Bounce_Test(inst, X + hs, Y, againstAll);
        const bool fv = Bounce_Test(inst, X, Y + vs, againstAll);
        const bool fd = Bounce_Test(inst, X + hs, Y + vs, againstAll);
        // Both axes reverse when each is blocked, or when each is free alone but the diagonal is
        // not, as at an outer corner. Otherwise only the blocked axis flips: speed (4, 3) against
        // a wall on the right becomes (-4, 3). With everything free, nothing changes.
        if ((!fh && !fv) || (fh && fv && !fd)) {
            inst->SetHspeed(-hs);
            inst->SetVspeed(-vs);
        } else if (!fh) {
            inst->SetHspeed(-hs);
        } else if (!fv) {
            inst->SetVspeed(-vs);
        }
        return;
    }
    const float speed = inst->i_speed;
    // Tests the spot one full step away at the given angle, from the position fixed in X and Y.
    auto freeToward = [&](float degrees) {
        const float a = Radians(degrees);
        return Bounce_Test(inst, X + speed * std::cos(a), Y - speed * std::sin(a), againstAll);
    };
    // The heading is rounded to tens of degrees, so 47 becomes 50, and both searches below step
    // out from it by 10.
    const float L = std::nearbyint(inst->i_direction / 10.0f) * 10.0f;
    float D = L - 10;
    if (!freeToward(D)) {
        collided = true;
        // Turns away from L until a direction is free. With the first test this tries L - 10 down
        // to L - 350; if none is free, D stays at the last.
        for (int tries = 0; tries < 34; ++tries) {
            D -= 10;
            if (freeToward(D)) break;
        }
    }
    float U = L + 10;
    if (freeToward(U)) {
        // With U free at once, the heading changes only if something was hit earlier, by the
        // position test or on the D side.
        if (collided) inst->SetDirection(U + D + 180 - L);
        return;
    }
    for (int tries = 0; tries < 34; ++tries) {
        U += 10;
        if (freeToward(U)) break;
    }
    // U and D are the first free directions on either side, taken as the line of the surface, and
    // the heading is mirrored about it. Heading 0 with D = -90 and U = 90 gives 180, straight
    // back.
    inst->SetDirection(U + D + 180 - L);
}

// ---- frame hooks -----------------------------------------------------------------

void HandleJoystick() {}

void Runner_StartRollbackMultiplayerGame() {
    // The mask changes before the rebuild, so the rebuild runs with the new value.
    g_CollisionTestFlags |= INSTANCE_MANAGED;
    WorldCollision_Rebuild(true);
}

void Runner_EndRollbackMultiplayerGame() {
    // Clears only this bit and leaves the other test flags as they were.
    g_CollisionTestFlags &= ~static_cast<uint32_t>(INSTANCE_MANAGED);
    WorldCollision_Rebuild(true);
}

// The physics built-ins of the world, fixtures, bodies, joints, overlap
// tests, ray casts and debug drawing.
#include "runtime/builtins/physics/PhysicsFunctions.h"

#include <cmath>
#include <cstdio>

#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/objects/Structs.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/support/TimingSource.h"
#include "runtime/core/values/ArgumentConverters.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/RValue.h"
#include "runtime/core/values/ResultSetters.h"
#include "runtime/physics/PhysicsDebugRender.h"
#include "runtime/physics/PhysicsFixture.h"
#include "runtime/physics/PhysicsJoint.h"
#include "runtime/physics/PhysicsObject.h"
#include "runtime/physics/PhysicsWorld.h"
#include "runtime/world/Instance.h"
#include "runtime/world/Object.h"
#include "runtime/world/ObjectLists.h"
#include "runtime/world/Room.h"
#include "runtime/world/VariableTargets.h"

namespace {

// For the calls that need a room before a world can be considered. The messages without a
// placeholder are passed as the argument of a "%s" format, not as the format itself.
constexpr char kNoRoom[] = "No room is available to create a physics world for";
constexpr char kNoWorld[] = "The current room does not have a physics world representation";
constexpr char kNoFixture[] = "The physics fixture does not exist";
constexpr char kBadPoint[] =
    "The fixture must be a polygon shape, convex, ordered clockwise and have no more than 8 points";
constexpr char kNoBindWorld[] = "Cannot bind a fixture if no physics world exists for the current room";
constexpr char kNoBody[] = "The instance does not have an associated physics representation";
constexpr char kNoJoint[] = "A joint does not exist";
// The one text here with a placeholder of its own. JointBodies formats it into a local buffer and
// passes on the finished text.
constexpr char kNoInstance[] = "Unable to find instance: %d";
// Begins with a colon because the name of the joint creator is printed directly in front of it.
constexpr char kCreatorNoBody[] = ": An instance does not have an associated physics representation";
constexpr char kPauseNoWorld[] = "physics_pause_enable() The current room does not have a physics world representation";
constexpr char kRaycastNoWorld[] = "physics_raycast() The current room does not have a physics world representation";
constexpr char kRaycastArgs[] = "physics_raycast() :: must have at least 5 parameters";
// The size of the formatted "no instance" text.
constexpr size_t kInstanceMessageSize = 256;
// The ray cast reads its optional arguments only when they are given.
constexpr int kRaycastArgsRequired = 5;
// These are positions counted from 0, so the optional arguments are the sixth and seventh of the
// call, directly after the five required ones.
constexpr int kRaycastAllHitsArg = 5;
constexpr int kRaycastFractionArg = 6;
// Instance arguments of the joint creators.
constexpr int kSelfInstance = -1;
// The two negative values and the limit below split one integer into four cases in JointInstance:
// self, other, an object index or an instance id.
constexpr int kOtherInstance = -2;
// Numbers below this are taken as object indexes and the rest as instance ids, so 5 is an object
// and 100005 an instance.
constexpr int kFirstInstanceId = 100000;
// Script angles are in degrees and the physics calls that use this take radians: 90 becomes about
// 1.5708.
constexpr float kDegreesToRadians = PHYSICS_PI / 180.0f;

using resultset::SetNumber;

// Gives null both for a null instance and for one without a physics object, so callers need a
// single test.
CPhysicsObject* ObjectOf(const CInstance* inst) {
    return inst ? static_cast<CPhysicsObject*>(inst->i_physicsobject) : nullptr;
}

// The quiet lookup: null when there is no room or the room has no world, without raising. Callers
// with their own error text start from this one.
CPhysicsWorld* RoomWorld() { return Run_Room ? Run_Room->m_pPhysicsWorld : nullptr; }

// The Need helpers raise the error themselves and then return null. A caller just has to stop on
// null and must not raise a second time.
CPhysicsWorld* NeedWorld() {
    CPhysicsWorld* w = RoomWorld();
    if (!w) ZVError("%s", kNoWorld);
    return w;
}

// World settings need a room first, then its world.
CPhysicsWorld* NeedRoomAndWorld() {
    if (!Run_Room) {
        ZVError("%s", kNoRoom);
        return nullptr;
    }
    // With a room present, what can still be missing is its world, and NeedWorld reports that with
    // the other message.
    return NeedWorld();
}

// Turns a script's fixture id into the definition. The setters call it first, so for an unknown id
// the remaining arguments are not read.
CPhysicsFixture* NeedFixture(RValue* args, int i) {
    CPhysicsFixture* f = CPhysicsFixtureFactory::FindFixture(ZVGetInt32(args, i));
    if (!f) ZVError("%s", kNoFixture);
    return f;
}

// For the built-ins that act on the calling instance, which take no instance argument.
CPhysicsObject* NeedSelfObject(const CInstance* self) {
    CPhysicsObject* o = ObjectOf(self);
    if (!o) ZVError("%s", kNoBody);
    return o;
}

// Finds a joint by id through the factory and does not ask for a world, so the joint value and
// motor calls report a missing joint rather than a missing world.
CPhysicsJoint* NeedJoint(RValue* args, int i) {
    CPhysicsJoint* j = CPhysicsJointFactory::FindJoint(ZVGetInt32(args, i));
    if (!j) ZVError("%s", kNoJoint);
    return j;
}

// True if even one bit of the mask is set. The loops over instances use it to leave such instances
// out while going on with the rest.
bool Skipped(const CInstance* inst) { return (inst->m_InstFlags & INSTANCE_SKIP_MASK) != 0; }

// ---- world ----

void F_PhysicsWorldCreate(RValue&, CInstance*, CInstance*, int, RValue* args) {
    // Makes the room's world, or adjusts the one it already has. A second call does not replace
    // the world, so pointers to it stay good; it changes the scale and speed and leaves the other
    // settings alone.
    const float scale = ZVGetFloat(args, 0);
    if (!Run_Room) return ZVError("%s", kNoRoom);
    // Tested before anything is changed, so a refused scale leaves an existing world as it was.
    if (!CPhysicsWorld::CheckScale(scale)) return;
    // The timer's rate is cut to a whole number, so 59.9 gives 59. It is sampled at this moment; a
    // later change of the game speed needs physics_world_update_speed or another call of this one.
    const int speed = int(g_GameTimer.GetFPS());
    if (!Run_Room->m_pPhysicsWorld) {
        Run_Room->m_pPhysicsWorld = new CPhysicsWorld(scale, speed);
        return;
    }
    Run_Room->m_pPhysicsWorld->m_pixelToMetreScale = scale;
    Run_Room->m_pPhysicsWorld->m_speed = speed;
}

void F_PhysicsWorldGravity(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const float x = ZVGetFloat(args, 0), y = ZVGetFloat(args, 1);
    // The vector goes to the world as given, without the pixel scale.
    if (CPhysicsWorld* w = NeedRoomAndWorld()) w->SetGravity(x, y);
}

void F_PhysicsWorldUpdateSpeed(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int speed = ZVGetInt32(args, 0);
    // Replaces the speed taken from the game timer when the world was created.
    if (CPhysicsWorld* w = NeedRoomAndWorld()) w->m_speed = speed;
}

void F_PhysicsWorldUpdateIterations(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int iterations = ZVGetInt32(args, 0);
    if (CPhysicsWorld* w = NeedRoomAndWorld()) w->m_iterations = iterations;
}

void F_PhysicsWorldDrawDebug(RValue&, CInstance*, CInstance*, int, RValue* args) {
    // The script's number is handed on as a set of bits, hence the unsigned conversion.
    const uint32_t flags = uint32_t(ZVGetInt32(args, 0));
    if (CPhysicsWorld* w = NeedWorld()) w->DebugRender(flags);
}

void F_PhysicsPauseEnable(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const bool paused = ZVGetBool(args, 0);
    // Uses the quiet lookup because this call raises a text that carries its own name; NeedWorld
    // would raise the general one.
    CPhysicsWorld* w = RoomWorld();
    if (!w) return ZVError("%s", kPauseNoWorld);
    w->m_paused = paused;
}

// ---- fixture definitions ----

void F_PhysicsFixtureCreate(RValue& result, CInstance*, CInstance*, int, RValue*) {
    // The script receives the id, not a pointer, and passes it back to the other fixture calls,
    // where NeedFixture looks it up again.
    SetNumber(result, CPhysicsFixtureFactory::CreateFixture()->m_id);
}
void F_PhysicsFixtureSetKinematic(RValue&, CInstance*, CInstance*, int, RValue* args) {
    // Takes no value and can only switch the flag on; none of the fixture calls here switches it
    // off again.
    if (CPhysicsFixture* f = NeedFixture(args, 0)) f->m_kinematic = true;
}
void F_PhysicsFixtureSetAwake(RValue&, CInstance*, CInstance*, int, RValue* args) {
    if (CPhysicsFixture* f = NeedFixture(args, 0)) f->m_awake = ZVGetBool(args, 1);
}
void F_PhysicsFixtureSetDensity(RValue&, CInstance*, CInstance*, int, RValue* args) {
    if (CPhysicsFixture* f = NeedFixture(args, 0)) f->SetDensity(ZVGetFloat(args, 1));
}
void F_PhysicsFixtureSetRestitution(RValue&, CInstance*, CInstance*, int, RValue* args) {
    if (CPhysicsFixture* f = NeedFixture(args, 0)) f->SetRestitution(ZVGetFloat(args, 1));
}
void F_PhysicsFixtureSetFriction(RValue&, CInstance*, CInstance*, int, RValue* args) {
    CPhysicsFixture* f = NeedFixture(args, 0);
    if (!f) return;
    // Negative friction is raised to 0, so -0.5 is stored as 0 while 0.5 passes unchanged. The
    // call that changes friction on an existing body applies the same limit.
    f->SetFriction(std::max(0.0f, ZVGetFloat(args, 1)));
}
void F_PhysicsFixtureSetCollisionGroup(RValue&, CInstance*, CInstance*, int, RValue* args) {
    if (CPhysicsFixture* f = NeedFixture(args, 0)) f->SetCollisionGroup(ZVGetInt32(args, 1));
}
void F_PhysicsFixtureSetSensor(RValue&, CInstance*, CInstance*, int, RValue* args) {
    if (CPhysicsFixture* f = NeedFixture(args, 0)) f->SetSensor(ZVGetBool(args, 1));
}
void F_PhysicsFixtureSetLinearDamping(RValue&, CInstance*, CInstance*, int, RValue* args) {
    if (CPhysicsFixture* f = NeedFixture(args, 0)) f->m_linearDamping = ZVGetFloat(args, 1);
}
void F_PhysicsFixtureSetAngularDamping(RValue&, CInstance*, CInstance*, int, RValue* args) {
    if (CPhysicsFixture* f = NeedFixture(args, 0)) f->m_angularDamping = ZVGetFloat(args, 1);
}
// The shape calls with measurements need a world, because its scale converts pixels to metres. The
// fixture is checked first, so when both are missing the fixture error is raised.
void F_PhysicsFixtureSetCircleShape(RValue&, CInstance*, CInstance*, int, RValue* args) {
    CPhysicsFixture* f = NeedFixture(args, 0);
    if (!f) return;
    const CPhysicsWorld* w = NeedWorld();
    if (!w) return;
    const float scale = w->m_pixelToMetreScale;
    // With a scale of 0.1, a radius of 32 pixels is stored as 3.2 metres. The conversion is made
    // once with the current scale, so a world's scale should be settled before shapes are defined.
    f->SetCircleShape(ZVGetFloat(args, 1) * scale);
}
void F_PhysicsFixtureSetBoxShape(RValue&, CInstance*, CInstance*, int, RValue* args) {
    CPhysicsFixture* f = NeedFixture(args, 0);
    if (!f) return;
    const CPhysicsWorld* w = NeedWorld();
    if (!w) return;
    const float scale = w->m_pixelToMetreScale;
    // The two sizes are converted separately and passed on as given: at a scale of 0.1, arguments
    // of 16 and 8 become 1.6 and 0.8.
    f->SetBoxShape(ZVGetFloat(args, 1) * scale, ZVGetFloat(args, 2) * scale);
}
void F_PhysicsFixtureSetEdgeShape(RValue&, CInstance*, CInstance*, int, RValue* args) {
    CPhysicsFixture* f = NeedFixture(args, 0);
    if (!f) return;
    const CPhysicsWorld* w = NeedWorld();
    if (!w) return;
    const float scale = w->m_pixelToMetreScale;
    // The two end points of the edge, as x and y pairs, all four in metres after the
    // multiplication.
    f->SetEdgeShape(ZVGetFloat(args, 1) * scale, ZVGetFloat(args, 2) * scale, ZVGetFloat(args, 3) * scale,
                    ZVGetFloat(args, 4) * scale);
}
void F_PhysicsFixtureSetPolygonShape(RValue&, CInstance*, CInstance*, int, RValue* args) {
    // Chooses the kind of shape without any measurements, so no world is needed. The points follow
    // one by one through physics_fixture_add_point, which does need one.
    if (CPhysicsFixture* f = NeedFixture(args, 0)) f->SetPolygonShape();
}
void F_PhysicsFixtureSetChainShape(RValue&, CInstance*, CInstance*, int, RValue* args) {
    CPhysicsFixture* f = NeedFixture(args, 0);
    if (!f) return;
    // Like the polygon, a chain starts without points here; the flag is all it takes besides the
    // fixture.
    f->SetChainShape(ZVGetBool(args, 1));
}
void F_PhysicsFixtureAddPoint(RValue&, CInstance*, CInstance*, int, RValue* args) {
    CPhysicsFixture* f = NeedFixture(args, 0);
    if (!f) return;
    const CPhysicsWorld* w = NeedWorld();
    if (!w) return;
    const float scale = w->m_pixelToMetreScale;
    // The fixture itself judges the point and refuses by returning false. The error text lists the
    // conditions together, since the return value does not say which one was broken.
    if (!f->AddShapePoint(ZVGetFloat(args, 1) * scale, ZVGetFloat(args, 2) * scale)) ZVError("%s", kBadPoint);
}

// Makes a body from the fixture for each matching instance. The result is set to -1 at the start,
// so that value is what a script sees after an error or when nothing matched.
void Bind(RValue& result, CInstance* self, RValue* args, float offsetX, float offsetY) {
    SetNumber(result, -1);
    CPhysicsFixture* f = NeedFixture(args, 0);
    if (!f) return;
    CPhysicsWorld* w = RoomWorld();
    // Raises the binding's own message, hence the quiet lookup and not NeedWorld.
    if (!w) return ZVError("%s", kNoBindWorld);
    int last = -1;
    // The target may stand for several instances, for example an object with many of them, and a
    // body is requested for each.
    WithObjIterator it(ZVGetInt32(args, 1), self, self, false);
    for (ZVObjectBase* o = *it; o; it.Next(), o = *it) {
        // The iterator can also yield objects that are not instances. The kind has to be tested
        // before the cast below, which does no checking itself.
        if (o->m_kind != OBJECT_KIND_INSTANCE) continue;
        CInstance* inst = static_cast<CInstance*>(o);
        if (Skipped(inst)) continue;
        // Earlier values are overwritten, so binding to three instances returns the value for the
        // third. The offsets are passed on without the pixel scale, unlike the shape points.
        last = w->CreateBody(f, inst, offsetX, offsetY, false);
    }
    SetNumber(result, last);
}
void F_PhysicsFixtureBind(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    Bind(result, self, args, 0, 0);
}
void F_PhysicsFixtureBindExt(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    // The offsets are read before the fixture is looked up, so a bad offset argument is met first.
    Bind(result, self, args, ZVGetFloat(args, 2), ZVGetFloat(args, 3));
}
void F_PhysicsFixtureDelete(RValue&, CInstance*, CInstance*, int, RValue* args) {
    // Passes the id straight to the factory without NeedFixture, so this function raises no error
    // of its own for an unknown id.
    CPhysicsFixtureFactory::DestroyFixture(ZVGetInt32(args, 0));
}

// ---- bodies ----

// Self's physics object and the world's scale, in the order the checks are
// made; false, after the raise, when either is missing.
bool BodyScale(CInstance* self, CPhysicsObject** object, float* scale) {
    *object = NeedSelfObject(self);
    // The caller's pointer is written even on failure, where it is null, while the scale is
    // written only on success. Callers must therefore test the return value before using either.
    if (!*object) return false;
    const CPhysicsWorld* w = NeedWorld();
    if (!w) return false;
    *scale = w->m_pixelToMetreScale;
    return true;
}

using PointVector = void (CPhysicsObject::*)(float, float, float, float);
// Common body of the four force and impulse calls, which differ only in the member function passed
// in. The arguments are read before the checks, so a conversion error comes ahead of a missing
// body or world.
void ApplyAtPoint(CInstance* self, RValue* args, PointVector apply) {
    const float px = ZVGetFloat(args, 0), py = ZVGetFloat(args, 1);
    const float vx = ZVGetFloat(args, 2), vy = ZVGetFloat(args, 3);
    CPhysicsObject* o = nullptr;
    float scale = 0;
    // Only the point is converted to metres; the force or impulse itself goes through unchanged.
    // At a scale of 0.1, a point of (100, 50) with a force of (0, 20) is passed as (10, 5) and (0,
    // 20).
    if (BodyScale(self, &o, &scale)) (o->*apply)(px * scale, py * scale, vx, vy);
}
void F_PhysicsApplyForce(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    ApplyAtPoint(self, args, &CPhysicsObject::ApplyForce);
}
void F_PhysicsApplyImpulse(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    ApplyAtPoint(self, args, &CPhysicsObject::ApplyImpulse);
}
void F_PhysicsApplyLocalForce(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    ApplyAtPoint(self, args, &CPhysicsObject::ApplyLocalForce);
}
void F_PhysicsApplyLocalImpulse(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    ApplyAtPoint(self, args, &CPhysicsObject::ApplyLocalImpulse);
}
void F_PhysicsApplyAngularImpulse(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    const float impulse = ZVGetFloat(args, 0);
    CPhysicsObject* o = nullptr;
    float scale = 0;
    // The scale is not needed for an angular impulse. BodyScale is used here for its checks, so
    // the call raises an error when the room has no world even if self has a physics object.
    if (BodyScale(self, &o, &scale)) o->ApplyAngularImpulse(impulse);
}
void F_PhysicsApplyTorque(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    const float torque = ZVGetFloat(args, 0);
    if (CPhysicsObject* o = NeedSelfObject(self)) o->ApplyTorque(torque);
}
void F_PhysicsMassProperties(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    const float mass = ZVGetFloat(args, 0), cx = ZVGetFloat(args, 1), cy = ZVGetFloat(args, 2);
    const float inertia = ZVGetFloat(args, 3);
    CPhysicsObject* o = nullptr;
    float scale = 0;
    // The centre of mass is a position and is converted from pixels; mass and inertia are handed
    // over as given.
    if (BodyScale(self, &o, &scale)) o->SetMass(mass, cx * scale, cy * scale, inertia);
}
void F_PhysicsDrawDebug(RValue&, CInstance* self, CInstance*, int, RValue*) {
    CPhysicsWorld* w = NeedWorld();
    if (!w) return;
    // Uses the inverse scale, because drawing goes from metres back to pixels: 0.1 becomes 10. An
    // instance without a physics object draws nothing and raises no error.
    if (CPhysicsObject* o = ObjectOf(self)) o->DebugRender(1.0f / w->m_pixelToMetreScale);
}
// Asks whether self, placed at the given position and angle, would overlap one of the target's
// instances. The answer starts as 0, which covers an error and an empty target as well.
void F_PhysicsTestOverlap(RValue& result, CInstance* self, CInstance* other, int, RValue* args) {
    SetNumber(result, 0);
    const float x = ZVGetFloat(args, 0), y = ZVGetFloat(args, 1), angle = ZVGetFloat(args, 2);
    const int target = ZVGetInt32(args, 3);
    if (!NeedSelfObject(self)) return;
    CPhysicsWorld* w = NeedWorld();
    if (!w) return;
    const float scale = w->m_pixelToMetreScale;
    WithObjIterator it(target, self, other, false);
    for (ZVObjectBase* o = *it; o; it.Next(), o = *it) {
        if (o->m_kind != OBJECT_KIND_INSTANCE) continue;
        const CInstance* inst = static_cast<const CInstance*>(o);
        if (Skipped(inst)) continue;
        // The position is given in pixels and degrees and is converted here, so that TestOverlap
        // works in metres and radians.
        if (w->TestOverlap(self, inst, x * scale, y * scale, angle * kDegreesToRadians)) {
            SetNumber(result, 1);
            // One overlap settles the answer, so the remaining instances are not tested.
            return;
        }
    }
}
// Removes the fixture with the given index from each instance of the target that has a body. It
// asks for a world but not for a body on self, since self need not be among the targets.
void F_PhysicsRemoveFixture(RValue& result, CInstance* self, CInstance* other, int, RValue* args) {
    SetNumber(result, -1);
    const int target = ZVGetInt32(args, 0), index = ZVGetInt32(args, 1);
    if (!NeedWorld()) return;
    WithObjIterator it(target, self, other, false);
    for (ZVObjectBase* o = *it; o; it.Next(), o = *it) {
        if (o->m_kind != OBJECT_KIND_INSTANCE) continue;
        CInstance* inst = static_cast<CInstance*>(o);
        CPhysicsObject* object = ObjectOf(inst);
        // The object has to be tested before its m_pBody is read. Instances without a body are
        // passed over and leave the result untouched.
        if (Skipped(inst) || !object || !object->m_pBody) continue;
        // Written anew for each instance, so the last one with a body decides: 1 if its fixture
        // was removed, 0 if not, and -1 remains when none had a body.
        SetNumber(result, object->RemoveFixture(index) ? 1 : 0);
    }
}

using MaterialGet = float (CPhysicsObject::*)(int) const;
using MaterialSet = void (CPhysicsObject::*)(int, float);
// Shared by the three reading calls, which pass the member function to use. The result is -1 when
// self has no physics object, and the error has then been raised.
void GetMaterial(RValue& result, CInstance* self, RValue* args, MaterialGet get) {
    SetNumber(result, -1);
    const int index = ZVGetInt32(args, 0);
    if (CPhysicsObject* o = NeedSelfObject(self)) SetNumber(result, (o->*get)(index));
}
// Counterpart for writing. The result is 0 whether or not the value could be set, so a script
// learns of a failure from the error and not from the return value.
void SetMaterial(RValue& result, CInstance* self, RValue* args, MaterialSet set) {
    SetNumber(result, 0);
    const int index = ZVGetInt32(args, 0);
    const float value = ZVGetFloat(args, 1);
    if (CPhysicsObject* o = NeedSelfObject(self)) (o->*set)(index, value);
}
void F_PhysicsGetFriction(RValue& r, CInstance* self, CInstance*, int, RValue* args) {
    GetMaterial(r, self, args, &CPhysicsObject::GetFriction);
}
void F_PhysicsGetDensity(RValue& r, CInstance* self, CInstance*, int, RValue* args) {
    GetMaterial(r, self, args, &CPhysicsObject::GetDensity);
}
void F_PhysicsGetRestitution(RValue& r, CInstance* self, CInstance*, int, RValue* args) {
    GetMaterial(r, self, args, &CPhysicsObject::GetRestitution);
}
// Keeps the friction of a fixture on a body at 0 or above, as the fixture definition does: -2
// becomes 0.
void SetFrictionNotBelowZero(CPhysicsObject* object, int index, float v) {
    object->SetFriction(index, std::max(0.0f, v));
}
// Does not go through SetMaterial, because that takes a CPhysicsObject member and would store a
// negative value unchanged. Apart from the limit, the steps are the same.
void F_PhysicsSetFriction(RValue& r, CInstance* self, CInstance*, int, RValue* args) {
    SetNumber(r, 0);
    const int index = ZVGetInt32(args, 0);
    const float value = ZVGetFloat(args, 1);
    if (CPhysicsObject* o = NeedSelfObject(self)) SetFrictionNotBelowZero(o, index, value);
}
void F_PhysicsSetDensity(RValue& r, CInstance* self, CInstance*, int, RValue* args) {
    SetMaterial(r, self, args, &CPhysicsObject::SetDensity);
}
void F_PhysicsSetRestitution(RValue& r, CInstance* self, CInstance*, int, RValue* args) {
    SetMaterial(r, self, args, &CPhysicsObject::SetRestitution);
}

// ---- joints ----

// -1 self, -2 other, an object index its first instance, else an instance id.
CInstance* JointInstance(int id, CInstance* self, CInstance* other) {
    if (id == kSelfInstance) return self;
    if (id == kOtherInstance) return other;
    if (id < kFirstInstanceId) {
        // Object_Data may find no such object, and an object may have no instances. Both end in
        // null, which JointBodies reports with the number the script gave.
        const CObjectKT* object = Object_Data(id);
        const SInstanceListNode* node = object ? object->m_Instances.m_pFirst : nullptr;
        return node ? node->m_pInstance : nullptr;
    }
    // Reached for 100000 and above, where the number names one particular instance.
    return ZVKTL_FindInstance(id);
}

// The two bodies of a creator and the world, in the order the checks are
// made; null, after the raise, when one is missing.
CPhysicsWorld* JointBodies(const char* name, CInstance* self, CInstance* other, RValue* args, CPhysicsObject** a,
                           CPhysicsObject** b) {
    // Both instances are found before either physics object is looked at. An instance that does
    // not exist is therefore reported ahead of a missing body or world, and the first argument
    // ahead of the second.
    CInstance* inst[2] = {};
    for (int i = 0; i < 2; ++i) {
        const int id = ZVGetInt32(args, i);
        inst[i] = JointInstance(id, self, other);
        if (!inst[i]) {
            char text[kInstanceMessageSize];
            std::snprintf(text, sizeof text, kNoInstance, id);
            ZVErrorC(text);
            return nullptr;
        }
    }
    *a = ObjectOf(inst[0]);
    *b = ObjectOf(inst[1]);
    // A missing body is often just a sign that the room has no world, so that cause is checked
    // first and given the plainer message. Only with a world present is the creator's name printed
    // with the text about the body.
    if (!*a || !*b) {
        if (!RoomWorld())
            ZVError("%s", kNoWorld);
        else
            ZVError("%s%s", name, kCreatorNoBody);
        return nullptr;
    }
    // The world is looked up with its check again, since two instances can both have physics
    // objects while the current room has no world.
    return NeedWorld();
}

// The joint creators share one pattern: set the result to -1, let JointBodies resolve the first
// two arguments, then replace the -1 with what the world returns. After a failed check the script
// is thus left with -1.
void F_PhysicsJointDistanceCreate(RValue& result, CInstance* self, CInstance* other, int, RValue* args) {
    SetNumber(result, -1);
    CPhysicsObject *a, *b;
    // The pointers a and b start unset and get their values from JointBodies. They may be used
    // only when the returned world is not null, since the early exits can leave them unwritten.
    CPhysicsWorld* w = JointBodies("physics_joint_distance_create", self, other, args, &a, &b);  // takes pixels
    if (!w) return;
    // The anchors go through in pixels, unlike in the fixture and body calls. Multiplying them by
    // the scale here as well would convert them twice.
    SetNumber(result, w->CreateDistanceJoint(a, b, ZVGetFloat(args, 2), ZVGetFloat(args, 3), ZVGetFloat(args, 4),
                                             ZVGetFloat(args, 5), ZVGetBool(args, 6)));
}
void F_PhysicsJointRopeCreate(RValue& result, CInstance* self, CInstance* other, int, RValue* args) {
    SetNumber(result, -1);
    CPhysicsObject *a, *b;
    CPhysicsWorld* w = JointBodies("physics_joint_rope_create", self, other, args, &a, &b);  // takes pixels
    if (!w) return;
    SetNumber(result, w->CreateRopeJoint(a, b, ZVGetFloat(args, 2), ZVGetFloat(args, 3), ZVGetFloat(args, 4),
                                         ZVGetFloat(args, 5), ZVGetFloat(args, 6), ZVGetBool(args, 7)));
}
void F_PhysicsJointRevoluteCreate(RValue& result, CInstance* self, CInstance* other, int, RValue* args) {
    SetNumber(result, -1);
    CPhysicsObject *a, *b;
    CPhysicsWorld* w = JointBodies("physics_joint_revolute_create", self, other, args, &a, &b);  // takes pixels
    if (!w) return;
    // The two angle limits, arguments 4 and 5, are converted from degrees, so limits of -45 and 45
    // become about -0.785 and 0.785. The arguments after them are passed on as given.
    SetNumber(result, w->CreateRevoluteJoint(
                          a, b, ZVGetFloat(args, 2), ZVGetFloat(args, 3), ZVGetFloat(args, 4) * kDegreesToRadians,
                          ZVGetFloat(args, 5) * kDegreesToRadians, ZVGetBool(args, 6), ZVGetFloat(args, 7),
                          ZVGetFloat(args, 8), ZVGetBool(args, 9), ZVGetBool(args, 10)));
}
void F_PhysicsJointPrismaticCreate(RValue& result, CInstance* self, CInstance* other, int, RValue* args) {
    SetNumber(result, -1);
    CPhysicsObject *a, *b;
    CPhysicsWorld* w = JointBodies("physics_joint_prismatic_create", self, other, args, &a, &b);  // takes pixels
    if (!w) return;
    // Arguments 2 to 12 follow the order of the script call, with flags at 8, 11 and 12 and
    // numbers elsewhere. Many neighbours are floats, so the compiler would not notice two of them
    // being swapped.
    SetNumber(result, w->CreatePrismaticJoint(a, b, ZVGetFloat(args, 2), ZVGetFloat(args, 3), ZVGetFloat(args, 4),
                                              ZVGetFloat(args, 5), ZVGetFloat(args, 6), ZVGetFloat(args, 7),
                                              ZVGetBool(args, 8), ZVGetFloat(args, 9), ZVGetFloat(args, 10),
                                              ZVGetBool(args, 11), ZVGetBool(args, 12)));
}
void F_PhysicsJointPulleyCreate(RValue& result, CInstance* self, CInstance* other, int, RValue* args) {
    SetNumber(result, -1);
    CPhysicsObject *a, *b;
    CPhysicsWorld* w = JointBodies("physics_joint_pulley_create", self, other, args, &a, &b);  // takes pixels
    if (!w) return;
    // The nine numbers at 2 to 10 are passed in call order, followed by one flag at 11.
    SetNumber(result,
              w->CreatePulleyJoint(a, b, ZVGetFloat(args, 2), ZVGetFloat(args, 3), ZVGetFloat(args, 4),
                                   ZVGetFloat(args, 5), ZVGetFloat(args, 6), ZVGetFloat(args, 7), ZVGetFloat(args, 8),
                                   ZVGetFloat(args, 9), ZVGetFloat(args, 10), ZVGetBool(args, 11)));
}
void F_PhysicsJointWheelCreate(RValue& result, CInstance* self, CInstance* other, int, RValue* args) {
    SetNumber(result, -1);
    CPhysicsObject *a, *b;
    CPhysicsWorld* w = JointBodies("physics_joint_wheel_create", self, other, args, &a, &b);  // takes pixels
    if (!w) return;
    SetNumber(result,
              w->CreateWheelJoint(a, b, ZVGetFloat(args, 2), ZVGetFloat(args, 3), ZVGetFloat(args, 4),
                                  ZVGetFloat(args, 5), ZVGetBool(args, 6), ZVGetFloat(args, 7), ZVGetFloat(args, 8),
                                  ZVGetFloat(args, 9), ZVGetFloat(args, 10), ZVGetBool(args, 11)));
}
// A gear connects two joints that already exist. The instances are still resolved and checked
// first, so a bad instance is reported before a bad joint, but a and b are not passed on.
void F_PhysicsJointGearCreate(RValue& result, CInstance* self, CInstance* other, int, RValue* args) {
    SetNumber(result, -1);
    CPhysicsObject *a, *b;
    CPhysicsWorld* w = JointBodies("physics_joint_gear_create", self, other, args, &a, &b);
    if (!w) return;
    CPhysicsJoint* j1 = NeedJoint(args, 2);
    if (!j1) return;
    // Looked up only after the first joint was found, so two bad ids raise one error, for argument
    // 2.
    CPhysicsJoint* j2 = NeedJoint(args, 3);
    if (!j2) return;
    SetNumber(result, w->CreateGearJoint(j1, j2, ZVGetFloat(args, 4)));
}
void F_PhysicsJointWeldCreate(RValue& result, CInstance* self, CInstance* other, int, RValue* args) {
    SetNumber(result, -1);
    CPhysicsObject *a, *b;
    CPhysicsWorld* w = JointBodies("physics_joint_weld_create", self, other, args, &a, &b);  // takes pixels
    if (!w) return;
    SetNumber(result, w->CreateWeldJoint(a, b, ZVGetFloat(args, 2), ZVGetFloat(args, 3), ZVGetFloat(args, 4),
                                         ZVGetFloat(args, 5), ZVGetFloat(args, 6), ZVGetBool(args, 7)));
}
void F_PhysicsJointFrictionCreate(RValue& result, CInstance* self, CInstance* other, int, RValue* args) {
    SetNumber(result, -1);
    CPhysicsObject *a, *b;
    CPhysicsWorld* w = JointBodies("physics_joint_friction_create", self, other, args, &a, &b);  // takes pixels
    if (!w) return;
    SetNumber(result, w->CreateFrictionJoint(a, b, ZVGetFloat(args, 2), ZVGetFloat(args, 3), ZVGetFloat(args, 4),
                                             ZVGetFloat(args, 5), ZVGetBool(args, 6)));
}
void F_PhysicsJointEnableMotor(RValue&, CInstance*, CInstance*, int, RValue* args) {
    if (CPhysicsJoint* j = NeedJoint(args, 0)) j->EnableMotor(ZVGetBool(args, 1));
}
void F_PhysicsJointGetValue(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    CPhysicsJoint* j = NeedJoint(args, 0);
    // Argument 1 selects which value of the joint is read. If the joint does not exist nothing is
    // written, and the result stays as it came in.
    if (j) SetNumber(result, j->GetValue(ZVGetInt32(args, 1)));
}
void F_PhysicsJointSetValue(RValue&, CInstance*, CInstance*, int, RValue* args) {
    CPhysicsJoint* j = NeedJoint(args, 0);
    // Uses the same kind of selector as the reading call, with the new value in argument 2.
    if (j) j->SetValue(ZVGetInt32(args, 1), ZVGetFloat(args, 2));
}
void F_PhysicsJointDelete(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int id = ZVGetInt32(args, 0);
    // Deletion goes through the world and not through NeedJoint, so it needs a world, and this
    // function raises no error of its own for an unknown joint id.
    if (CPhysicsWorld* w = NeedWorld()) w->DeleteJoint(id);
}

// ---- ray casts ----

struct SRayRecord {
    // What the body's ray cast returned. The id is kept beside it because the hit does not say
    // which instance it belongs to, and the script gets that in its result.
    SPhysicsRayHit hit;
    int instance = -1;
};

// Adds one hit to the result as a struct. The hit point is worked out from the fraction along the
// ray as the script gave it, so it is in the script's own coordinates: from (0, 0) to (200, 100),
// a fraction of 0.25 gives (50, 25).
void AppendHit(RValue& result, const SRayRecord& r, double x1, double y1, double x2, double y2) {
    ZVObjectBase* o = JS_NewStandardObject();
    const double f = r.hit.fraction;
    o->Add("normalX", double(r.hit.normalX), 0);
    o->Add("normalY", double(r.hit.normalY), 0);
    o->Add("hitpointX", x1 + (x2 - x1) * f, 0);
    o->Add("hitpointY", y1 + (y2 - y1) * f, 0);
    o->Add("fraction", f, 0);
    o->Add("instance", int32_t(r.instance), 0);
    // The next free index is the present length. When the result is not yet an array it is 0, so
    // the first hit goes to the start and later ones follow.
    const int at = KIND_OF(&result) == KIND_ARRAY && result.pRefArray ? result.pRefArray->m_length : 0;
    // Value-initialised so that the flags are zero; only the kind and the pointer need to be set.
    RValue element{};
    element.kind = KIND_STRUCT;
    element.pObj = o;
    SET_RValue(&result, &element, nullptr, at);
}

void F_PhysicsRaycast(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    CPhysicsWorld* w = RoomWorld();
    // The world is checked before the argument count, so with both wrong the missing world is
    // reported.
    if (!w) return ZVError("%s", kRaycastNoWorld);
    // This has to come before the first read, as args[4] and the ones before it are used without
    // further tests.
    if (argc < kRaycastArgsRequired) return ZVError("%s", kRaycastArgs);
    const double x1 = ZVGetReal(args, 0), y1 = ZVGetReal(args, 1), x2 = ZVGetReal(args, 2), y2 = ZVGetReal(args, 3);
    bool allHits = false;
    float maxFraction = 1;
    // An optional argument given as undefined counts as left out. A script can thus pass undefined
    // for the first option and still set the fraction in the second.
    if (argc > kRaycastAllHitsArg && KIND_OF(&args[kRaycastAllHitsArg]) != KIND_UNDEFINED)
        allHits = ZVGetBool(args, kRaycastAllHitsArg);
    if (argc > kRaycastFractionArg && KIND_OF(&args[kRaycastFractionArg]) != KIND_UNDEFINED)
        maxFraction = ZVGetFloat(args, kRaycastFractionArg);

    // One target or an array of them ends up in the same list, so the search below has a single
    // form. An empty array, or one without storage, gives no targets and hence no hit.
    std::vector<int> targets;
    RValue& t = args[4];
    if (KIND_OF(&t) == KIND_ARRAY) {
        const int n = t.pRefArray ? t.pRefArray->m_length : 0;
        for (int i = 0; i < n; ++i) targets.push_back(INT32_RValue(&t.pRefArray->m_items[i]));
    } else {
        targets.push_back(ZVGetInt32(args, 4));
    }
    // Holds the best hit so far and means nothing until any is true. The flag is needed because a
    // default hit has no fraction worth comparing against.
    SRayRecord closest;
    bool any = false;
    for (int target : targets) {
        WithObjIterator it(target, self, other, false);
        for (ZVObjectBase* o = *it; o; it.Next(), o = *it) {
            if (o->m_kind != OBJECT_KIND_INSTANCE) continue;
            const CInstance* inst = static_cast<const CInstance*>(o);
            const CPhysicsObject* object = ObjectOf(inst);
            // The ray is tested against one object at a time, so an instance without a physics
            // object or body is passed over silently.
            if (!object || !object->m_pBody) continue;
            // Here an instance is left out only if the whole mask is set. Skipped, which the other
            // loops use, already leaves one out for a single bit of its own mask.
            if ((inst->m_InstFlags & INSTANCE_GONE_MASK) == INSTANCE_GONE_MASK) continue;
            SRayRecord r;
            // The ends are passed in pixels together with the scale, so the conversion is left to
            // the object. The limit on the fraction applies in both modes.
            r.hit = object->Raycast(float(x1), float(y1), float(x2), float(y2), maxFraction, w->m_pixelToMetreScale);
            if (!r.hit.hit) continue;
            r.instance = inst->i_id;
            if (allHits) {
                // Hits are added in the order they are found, target by target, and are not sorted
                // by distance. An instance matched by two entries of the target array appears
                // twice.
                AppendHit(result, r, x1, y1, x2, y2);
            } else if (!any || r.hit.fraction < closest.hit.fraction) {
                // The comparison is strict, so of two hits at the same fraction the one found
                // first is kept. With fractions 0.6, 0.3 and 0.3 the second is the result.
                closest = r;
                any = true;
            }
        }
    }
    // In this mode the result is an array with a single entry, so a script handles both modes
    // alike. With no hit the result is not written at all.
    if (!allHits && any) AppendHit(result, closest, x1, y1, x2, y2);
}

void F_PhysicsDebug(RValue&, CInstance*, CInstance*, int, RValue* args) {
    // A static setting that belongs to no particular world, so it can be changed before a room has
    // one.
    CPhysicsWorld::SetDebugMode(ZVGetBool(args, 0));
}

}  // namespace

// Stands outside the unnamed namespace so that code beyond this file can call it. Like NeedWorld
// it raises and returns null, but puts the caller's name in front, as in "physics_example() The
// current room ...".
CPhysicsWorld* PhysicsWorldFor(const char* name) {
    CPhysicsWorld* w = RoomWorld();
    if (!w) ZVError("%s() %s", name, kNoWorld);
    return w;
}

void InitPhysicsFunctions() {
    // Each row ties a script name to its routine and argument count. The count has to cover the
    // highest index the routine reads: the prismatic joint reads up to args[12] and is entered
    // with 13.
    const struct {
        const char* name;
        BuiltinFn routine;
        int argc;
    } rows[] = {
        {"physics_world_create", F_PhysicsWorldCreate, 1},
        {"physics_world_gravity", F_PhysicsWorldGravity, 2},
        {"physics_world_update_speed", F_PhysicsWorldUpdateSpeed, 1},
        {"physics_world_update_iterations", F_PhysicsWorldUpdateIterations, 1},
        {"physics_world_draw_debug", F_PhysicsWorldDrawDebug, 1},
        {"physics_pause_enable", F_PhysicsPauseEnable, 1},
        {"physics_fixture_create", F_PhysicsFixtureCreate, 0},
        {"physics_fixture_set_kinematic", F_PhysicsFixtureSetKinematic, 1},
        {"physics_fixture_set_awake", F_PhysicsFixtureSetAwake, 2},
        {"physics_fixture_set_density", F_PhysicsFixtureSetDensity, 2},
        {"physics_fixture_set_restitution", F_PhysicsFixtureSetRestitution, 2},
        {"physics_fixture_set_friction", F_PhysicsFixtureSetFriction, 2},
        {"physics_fixture_set_collision_group", F_PhysicsFixtureSetCollisionGroup, 2},
        {"physics_fixture_set_sensor", F_PhysicsFixtureSetSensor, 2},
        {"physics_fixture_set_linear_damping", F_PhysicsFixtureSetLinearDamping, 2},
        {"physics_fixture_set_angular_damping", F_PhysicsFixtureSetAngularDamping, 2},
        {"physics_fixture_set_circle_shape", F_PhysicsFixtureSetCircleShape, 2},
        {"physics_fixture_set_box_shape", F_PhysicsFixtureSetBoxShape, 3},
        {"physics_fixture_set_edge_shape", F_PhysicsFixtureSetEdgeShape, 5},
        {"physics_fixture_set_polygon_shape", F_PhysicsFixtureSetPolygonShape, 1},
        {"physics_fixture_set_chain_shape", F_PhysicsFixtureSetChainShape, 2},
        {"physics_fixture_add_point", F_PhysicsFixtureAddPoint, 3},
        {"physics_fixture_bind", F_PhysicsFixtureBind, 2},
        {"physics_fixture_bind_ext", F_PhysicsFixtureBindExt, 4},
        {"physics_fixture_delete", F_PhysicsFixtureDelete, 1},
        {"physics_apply_force", F_PhysicsApplyForce, 4},
        {"physics_apply_impulse", F_PhysicsApplyImpulse, 4},
        {"physics_apply_angular_impulse", F_PhysicsApplyAngularImpulse, 1},
        {"physics_apply_local_force", F_PhysicsApplyLocalForce, 4},
        {"physics_apply_local_impulse", F_PhysicsApplyLocalImpulse, 4},
        {"physics_apply_torque", F_PhysicsApplyTorque, 1},
        {"physics_mass_properties", F_PhysicsMassProperties, 4},
        {"physics_draw_debug", F_PhysicsDrawDebug, 0},
        {"physics_test_overlap", F_PhysicsTestOverlap, 4},
        {"physics_remove_fixture", F_PhysicsRemoveFixture, 2},
        {"physics_get_friction", F_PhysicsGetFriction, 1},
        {"physics_get_density", F_PhysicsGetDensity, 1},
        {"physics_get_restitution", F_PhysicsGetRestitution, 1},
        {"physics_set_friction", F_PhysicsSetFriction, 2},
        {"physics_set_density", F_PhysicsSetDensity, 2},
        {"physics_set_restitution", F_PhysicsSetRestitution, 2},
        {"physics_joint_distance_create", F_PhysicsJointDistanceCreate, 7},
        {"physics_joint_rope_create", F_PhysicsJointRopeCreate, 8},
        {"physics_joint_revolute_create", F_PhysicsJointRevoluteCreate, 11},
        {"physics_joint_prismatic_create", F_PhysicsJointPrismaticCreate, 13},
        {"physics_joint_pulley_create", F_PhysicsJointPulleyCreate, 12},
        {"physics_joint_wheel_create", F_PhysicsJointWheelCreate, 12},
        {"physics_joint_gear_create", F_PhysicsJointGearCreate, 5},
        {"physics_joint_weld_create", F_PhysicsJointWeldCreate, 8},
        {"physics_joint_friction_create", F_PhysicsJointFrictionCreate, 7},
        {"physics_joint_enable_motor", F_PhysicsJointEnableMotor, 2},
        {"physics_joint_get_value", F_PhysicsJointGetValue, 2},
        {"physics_joint_set_value", F_PhysicsJointSetValue, 3},
        {"physics_joint_delete", F_PhysicsJointDelete, 1},
    };
    for (const auto& r : rows) Function_Add(r.name, r.routine, r.argc, false);
    // The particle functions are registered between the table and the last two entries, which is
    // why those two are added by separate calls and are not rows of the table.
    InitPhysicsParticleFunctions();
    // Entered with its five required arguments; the routine looks at argc itself before touching
    // the two optional ones.
    Function_Add("physics_raycast", F_PhysicsRaycast, 5, false);
    Function_Add("physics_debug", F_PhysicsDebug, 1, false);
}

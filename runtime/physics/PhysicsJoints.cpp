// The world's joint creators: pixels to metres where the arguments are room
// positions, the library's definitions filled, and the joint recorded.
#include <box2d/box2d.h>

#include "runtime/core/support/Error.h"
#include "runtime/physics/PhysicsJoint.h"
#include "runtime/physics/PhysicsObject.h"
#include "runtime/physics/PhysicsWorld.h"

namespace {

// Both objects have bodies in this world: they are woken and true is
// returned; otherwise a script error is raised.
bool ReadyBodies(const CPhysicsWorld* world, CPhysicsObject* a, CPhysicsObject* b) {
    // The null tests come first, as the later ones read through the pointers. Both bodies must
    // belong to this world because a library joint cannot span two.
    if (!a || !b || !a->m_pBody || !b->m_pBody || a->m_pOwner != world || b->m_pOwner != world) {
        ZVError("A physics joint needs two instances with bodies in the room's physics world");
        return false;
    }
    // The library aborts on a joint of a body with itself.
    if (a->m_pBody == b->m_pBody) {
        ZVError("A physics joint cannot join an instance's body to itself");
        return false;
    }
    // Sleeping bodies are left out of a step, so a new joint between them would not pull until
    // they were woken.
    a->m_pBody->SetAwake(true);
    b->m_pBody->SetAwake(true);
    return true;
}

// Equal limits pass and pin the joint at one value; a NaN fails. The test just compares, so the
// unit does not matter. Callers run it even when the limit is switched off, since it can be
// switched on later.
bool LimitsInOrder(float lower, float upper, const char* what) {
    if (lower <= upper) return true;
    ZVError("The lower %s limit of a physics joint is above the upper one", what);
    return false;
}

}  // namespace

// Returns the new joint's id, or -1 after an error. The length is the distance between the two
// anchors at this moment: at a scale of 0.1, (100, 50) and (130, 90) become (10, 5) and (13, 9),
// which are 5 metres apart.
int CPhysicsWorld::CreateDistanceJoint(CPhysicsObject* a, CPhysicsObject* b, float ax, float ay, float bx, float by,
                                       bool collide) {
    if (!ReadyBodies(this, a, b)) return -1;
    const float s = m_pixelToMetreScale;
    b2DistanceJointDef def;
    def.Initialize(a->m_pBody, b->m_pBody, b2Vec2(ax * s, ay * s), b2Vec2(bx * s, by * s));
    def.collideConnected = collide;
    CPhysicsJoint* j = CPhysicsJointFactory::CreateJoint(this, def, kJointDistance);
    // The frequency is still 0 here, so this pins the minimum and maximum to the length and the
    // joint starts rigid. Setting kJointFrequency later makes it a spring.
    j->ApplySpring();
    return j->m_id;
}

// Recorded as kJointRope although the definition is a distance joint. That kind makes the maximum
// length readable and settable, and keeps ApplySpring from pinning the rope to a fixed length.
int CPhysicsWorld::CreateRopeJoint(CPhysicsObject* a, CPhysicsObject* b, float ax, float ay, float bx, float by,
                                   float maxLength, bool collide) {
    if (!ReadyBodies(this, a, b)) return -1;
    const float s = m_pixelToMetreScale;
    // A distance joint free between no length at all and the maximum.
    b2DistanceJointDef def;
    def.bodyA = a->m_pBody;
    def.bodyB = b->m_pBody;
    // The fields are filled by hand because Initialize would take the lengths from the anchors'
    // present distance instead of maxLength. The library wants anchors in each body's own space,
    // so the room points are converted with the bodies where they stand now.
    def.localAnchorA = a->m_pBody->GetLocalPoint(b2Vec2(ax * s, ay * s));
    def.localAnchorB = b->m_pBody->GetLocalPoint(b2Vec2(bx * s, by * s));
    def.maxLength = maxLength * s;
    def.minLength = 0;
    // With no stiffness this rest length exerts no pull.
    def.length = maxLength * s;
    def.stiffness = 0;
    def.damping = 0;
    def.collideConnected = collide;
    return CPhysicsJointFactory::CreateJoint(this, def, kJointRope)->m_id;
}

// The limits must arrive in radians, as they go into the definition unconverted. They count from
// the bodies' present relative angle, which Initialize records as zero.
int CPhysicsWorld::CreateRevoluteJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float lower, float upper,
                                       bool limit, float maxMotorTorque, float motorSpeed, bool motor, bool collide) {
    // The limits are tested first, so a call refused for them does not wake the bodies.
    if (!LimitsInOrder(lower, upper, "angle") || !ReadyBodies(this, a, b)) return -1;
    const float s = m_pixelToMetreScale;
    b2RevoluteJointDef def;
    def.Initialize(a->m_pBody, b->m_pBody, b2Vec2(x * s, y * s));
    def.lowerAngle = lower;
    def.upperAngle = upper;
    def.enableLimit = limit;
    def.maxMotorTorque = maxMotorTorque;
    def.motorSpeed = motorSpeed;
    def.enableMotor = motor;
    def.collideConnected = collide;
    return CPhysicsJointFactory::CreateJoint(this, def, kJointRevolute)->m_id;
}

// The axis gives a direction alone; its length has no effect on the limits or the speed. It is
// fixed to the first body and turns with it.
int CPhysicsWorld::CreatePrismaticJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float axisX,
                                        float axisY, float lower, float upper, bool limit, float maxMotorForce,
                                        float motorSpeed, bool motor, bool collide) {
    if (!LimitsInOrder(lower, upper, "translation") || !ReadyBodies(this, a, b)) return -1;
    // A zero vector has no direction, and normalizing it would leave it zero.
    if (axisX == 0 && axisY == 0) {
        ZVError("A prismatic physics joint needs an axis that is not (0, 0)");
        return -1;
    }
    const float s = m_pixelToMetreScale;
    b2Vec2 axis(axisX, axisY);
    // (3, 4) becomes (0.6, 0.8), so translations along the axis are true distances.
    axis.Normalize();
    b2PrismaticJointDef def;
    def.Initialize(a->m_pBody, b->m_pBody, b2Vec2(x * s, y * s), axis);
    // Translation limits are distances and are scaled, unlike a revolute joint's angles: -50 to 50
    // at a scale of 0.1 becomes -5 to 5 metres. Motor force and speed pass unchanged.
    def.lowerTranslation = lower * s;
    def.upperTranslation = upper * s;
    def.enableLimit = limit;
    def.maxMotorForce = maxMotorForce;
    def.motorSpeed = motorSpeed;
    def.enableMotor = motor;
    def.collideConnected = collide;
    return CPhysicsJointFactory::CreateJoint(this, def, kJointPrismatic)->m_id;
}

// Two spaces meet here: the ground anchors are room positions and are scaled, while the body
// anchors are in each body's own space and are taken as they are.
int CPhysicsWorld::CreatePulleyJoint(CPhysicsObject* a, CPhysicsObject* b, float gax, float gay, float gbx, float gby,
                                     float lax, float lay, float lbx, float lby, float ratio, bool collide) {
    if (!ReadyBodies(this, a, b)) return -1;
    // The library aborts on a ratio at or below its epsilon; the negated test refuses a NaN as
    // well.
    if (!(ratio > b2_epsilon)) {
        ZVError("A pulley physics joint needs a ratio greater than 0");
        return -1;
    }
    const float s = m_pixelToMetreScale;
    // Initialize expects world points, so the body anchors are carried through the body's position
    // and angle first.
    const b2Vec2 anchorA = a->m_pBody->GetWorldPoint(b2Vec2(lax, lay));
    const b2Vec2 anchorB = b->m_pBody->GetWorldPoint(b2Vec2(lbx, lby));
    b2PulleyJointDef def;
    // The pulley keeps the first length plus ratio times the second constant. With a ratio of 2,
    // letting the second side out by 1 metre draws the first in by 2.
    def.Initialize(a->m_pBody, b->m_pBody, b2Vec2(gax * s, gay * s), b2Vec2(gbx * s, gby * s), anchorA, anchorB, ratio);
    def.collideConnected = collide;
    return CPhysicsJointFactory::CreateJoint(this, def, kJointPulley)->m_id;
}

// The suspension slides along the axis, which is fixed to the first body, while the second body
// turns freely or by the motor.
int CPhysicsWorld::CreateWheelJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float axisX, float axisY,
                                    bool motor, float maxMotorTorque, float motorSpeed, float frequency,
                                    float dampingRatio, bool collide) {
    if (!ReadyBodies(this, a, b)) return -1;
    if (axisX == 0 && axisY == 0) {
        ZVError("A wheel physics joint needs an axis that is not (0, 0)");
        return -1;
    }
    const float s = m_pixelToMetreScale;
    b2Vec2 axis(axisX, axisY);
    axis.Normalize();
    b2WheelJointDef def;
    def.Initialize(a->m_pBody, b->m_pBody, b2Vec2(x * s, y * s), axis);
    def.enableMotor = motor;
    def.maxMotorTorque = maxMotorTorque;
    def.motorSpeed = motorSpeed;
    def.collideConnected = collide;
    CPhysicsJoint* j = CPhysicsJointFactory::CreateJoint(this, def, kJointWheel);
    // The definition takes stiffness and damping, not a frequency, so the joint is made without a
    // spring and the record's values are converted straight after. ApplySpring reads them from the
    // record, so they must be set before it.
    j->m_frequency = frequency;
    j->m_dampingRatio = dampingRatio;
    j->ApplySpring();
    return j->m_id;
}

int CPhysicsWorld::CreateWeldJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float referenceDegrees,
                                   float frequency, float dampingRatio, bool collide) {
    if (!ReadyBodies(this, a, b)) return -1;
    const float s = m_pixelToMetreScale;
    b2WeldJointDef def;
    def.Initialize(a->m_pBody, b->m_pBody, b2Vec2(x * s, y * s));
    // Must follow Initialize, which fills this field from the bodies' present angles. The weld
    // holds the second body's angle minus the first's at this value, so 90 degrees keeps the
    // second a quarter turn below the first.
    def.referenceAngle = -referenceDegrees * PHYSICS_PI / 180.0f;
    def.collideConnected = collide;
    CPhysicsJoint* j = CPhysicsJointFactory::CreateJoint(this, def, kJointWeld);
    j->m_frequency = frequency;
    j->m_dampingRatio = dampingRatio;
    j->ApplySpring();
    return j->m_id;
}

// Both limits are caps on how hard the joint resists sliding and turning at the shared point; they
// go to the library unscaled.
int CPhysicsWorld::CreateFrictionJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float maxForce,
                                       float maxTorque, bool collide) {
    if (!ReadyBodies(this, a, b)) return -1;
    const float s = m_pixelToMetreScale;
    b2FrictionJointDef def;
    def.Initialize(a->m_pBody, b->m_pBody, b2Vec2(x * s, y * s));
    def.maxForce = maxForce;
    def.maxTorque = maxTorque;
    def.collideConnected = collide;
    return CPhysicsJointFactory::CreateJoint(this, def, kJointFriction)->m_id;
}

// Unlike the other creators, this one takes existing joints, and it returns -1 without an error
// message when either is missing, of the wrong kind or in another world.
int CPhysicsWorld::CreateGearJoint(CPhysicsJoint* joint1, CPhysicsJoint* joint2, float ratio) {
    // The library builds gears over revolute and prismatic joints alone. The null test here also
    // guards the m_pWorld reads that follow.
    auto geared = [](const CPhysicsJoint* j) {
        return j && (j->Kind() == kJointRevolute || j->Kind() == kJointPrismatic);
    };
    if (!geared(joint1) || !geared(joint2) || joint1->m_pWorld != this || joint2->m_pWorld != this) return -1;
    // The gear drives the second body of each joint, so the order of the bodies when those joints
    // were created matters. Passing the same joint twice gives the same body twice and is refused
    // below.
    b2Body* a = joint1->m_pJoint->GetBodyB();
    b2Body* b = joint2->m_pJoint->GetBodyB();
    // The library aborts unless the gear turns two different dynamic bodies.
    if (a == b) {
        ZVError("A gear physics joint needs joints that move two different bodies");
        return -1;
    }
    if (a->GetType() != b2_dynamicBody || b->GetType() != b2_dynamicBody) {
        ZVError("A gear physics joint needs joints whose second bodies are dynamic");
        return -1;
    }
    a->SetAwake(true);
    b->SetAwake(true);
    b2GearJointDef def;
    def.bodyA = a;
    def.bodyB = b;
    // The gear keeps pointers to both joints, which is why DestroyJoint removes gears before the
    // joints under them.
    def.joint1 = joint1->m_pJoint;
    def.joint2 = joint2->m_pJoint;
    // The gear holds the first joint's coordinate plus ratio times the second's constant: at a
    // ratio of 2, turning the second by 1 radian turns the first by -2.
    def.ratio = ratio;
    def.collideConnected = false;
    return CPhysicsJointFactory::CreateJoint(this, def, kJointGear)->m_id;
}

bool CPhysicsWorld::DeleteJoint(int id) { return CPhysicsJointFactory::DestroyJoint(this, id); }

void CPhysicsWorld::DestroyJoints() {
    // The head of the list is read afresh each round, because destroying one joint may take gears
    // with it and a saved next pointer could be one of them.
    while (b2Joint* j = m_pWorld->GetJointList()) {
        CPhysicsJoint* record = CPhysicsJointFactory::FindJoint(j);
        if (record)
            CPhysicsJointFactory::DestroyJoint(this, record->m_id);
        else
            m_pWorld->DestroyJoint(j);
    }
}

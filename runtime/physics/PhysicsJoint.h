// Joints between the bodies of two instances: the record scripts reach by
// id, its settings and readings by value selector, and the factory that
// hands out the ids.
//
// Invariants: every record in the factory's table wraps a live library
// joint (a joint the library destroys with a body leaves the table through
// the world's destruction listener); ids start at 1 and are never reused;
// the library joint's user data is its record.
#pragma once

#include <box2d/box2d.h>

#include <map>

class CPhysicsWorld;

// Joint kinds as scripts see them (the library's numbering; a rope is kept
// as a distance joint with a free minimum).
enum EPhysicsJointKind : int {
    kJointRevolute = 1,
    kJointPrismatic = 2,
    kJointDistance = 3,
    kJointPulley = 4,
    kJointGear = 6,
    kJointWheel = 7,
    kJointWeld = 8,
    kJointFriction = 9,
    kJointRope = 10,
};

// The value selectors of GetValue and SetValue.
enum EPhysicsJointValue : int {
    kJointAnchorAX = 0,
    kJointAnchorAY = 1,
    kJointAnchorBX = 2,
    kJointAnchorBY = 3,
    kJointReactionForceX = 4,
    kJointReactionForceY = 5,
    kJointReactionTorque = 6,
    kJointMotorSpeed = 7,
    kJointAngle = 8,
    kJointMotorTorque = 9,
    kJointMaxMotorTorque = 10,
    kJointTranslation = 11,
    kJointSpeed = 12,
    kJointMotorForce = 13,
    kJointMaxMotorForce = 14,
    kJointLength1 = 15,
    kJointLength2 = 16,
    kJointDampingRatio = 17,
    kJointFrequency = 18,
    kJointLowerAngleLimit = 19,
    kJointUpperAngleLimit = 20,
    kJointAngleLimits = 21,
    kJointMaxLength = 22,
    kJointMaxTorque = 23,
    kJointMaxForce = 24,
};

class CPhysicsJoint {
public:
    CPhysicsJoint(CPhysicsWorld* world, b2Joint* joint, int id, int kind);

    int Kind() const { return m_kind; }
    // Switches the motor of a wheel, prismatic or revolute joint (waking both bodies).
    void EnableMotor(bool on);
    float GetValue(int selector) const;
    void SetValue(int selector, float value);

    CPhysicsWorld* m_pWorld;
    b2Joint* m_pJoint;
    int m_id;
    // The spring as scripts give it: the library takes stiffness and
    // damping, converted from these for the bodies' masses.
    float m_frequency = 0;
    float m_dampingRatio = 0;
    // Applies the frequency and damping ratio to the library joint.
    void ApplySpring();

private:
    int m_kind;
};

class CPhysicsJointFactory {
public:
    // The world's library world makes the joint; it gets the next id.
    static CPhysicsJoint* CreateJoint(CPhysicsWorld* world, const b2JointDef& def, int kind);
    // False when the id is unknown; otherwise the library joint (and any
    // gear joint built over it) is destroyed and the id goes.
    static bool DestroyJoint(CPhysicsWorld* world, int id);
    static CPhysicsJoint* FindJoint(int id);
    static CPhysicsJoint* FindJoint(const b2Joint* joint);
    // Drops the record of a joint the library destroyed by itself.
    static void ForgetJoint(b2Joint* joint);
    // Drops the records of every joint of a world that is going.
    static void ForgetWorld(const CPhysicsWorld* world);

    static int ms_LastJointID;

private:
    static std::map<int, CPhysicsJoint*>& Table();
};

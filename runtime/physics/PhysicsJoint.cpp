// Joint records, their values by selector, and the joint factory.
#include "runtime/physics/PhysicsJoint.h"

#include <cfloat>
#include <vector>

#include "runtime/core/support/Error.h"
#include "runtime/physics/PhysicsObject.h"
#include "runtime/physics/PhysicsWorld.h"

namespace {

// The longest a distance joint that is a pure spring may stretch.
constexpr float kUnboundedLength = FLT_MAX;

// 90 degrees comes out as a quarter of 2 * PHYSICS_PI, about 1.5708. The library works in radians,
// while the angle limits pass through GetValue and SetValue in degrees.
float DegreesToRadians(float d) { return d * PHYSICS_PI / 180.0f; }
float RadiansToDegrees(float r) { return r * 180.0f / PHYSICS_PI; }

}  // namespace

// The record borrows both pointers: deleting it leaves the library joint and the world untouched.
// Frequency and damping ratio start at 0, so a creator that wants a spring sets them afterwards
// and calls ApplySpring.
CPhysicsJoint::CPhysicsJoint(CPhysicsWorld* world, b2Joint* joint, int id, int kind)
    : m_pWorld(world), m_pJoint(joint), m_id(id), m_kind(kind) {}

// The kind decides which library class the pointer is cast to. The cast itself checks nothing, so
// m_kind must match the definition the joint was made from.
void CPhysicsJoint::EnableMotor(bool on) {
    switch (m_kind) {
        case kJointWheel:
            static_cast<b2WheelJoint*>(m_pJoint)->EnableMotor(on);
            break;
        case kJointPrismatic:
            static_cast<b2PrismaticJoint*>(m_pJoint)->EnableMotor(on);
            break;
        case kJointRevolute:
            static_cast<b2RevoluteJoint*>(m_pJoint)->EnableMotor(on);
            break;
        default:
            // Kinds without a motor leave here, so their bodies are not woken for nothing.
            return;
    }
    // The library leaves sleeping bodies out of a step, so a motor switched on between two of them
    // would move nothing until something else woke them.
    m_pJoint->GetBodyA()->SetAwake(true);
    m_pJoint->GetBodyB()->SetAwake(true);
}

// Works from the record's frequency and damping ratio, so it has to run again after either
// changes, and after a distance joint's length changes. The bodies' masses are read at this
// moment: a mass set later does not reach the spring until the next call. Kinds other than
// distance, wheel and weld are left as they are, a rope among them, although it is a distance
// joint in the library.
void CPhysicsJoint::ApplySpring() {
    b2Body* a = m_pJoint->GetBodyA();
    b2Body* b = m_pJoint->GetBodyB();
    float stiffness = 0, damping = 0;
    switch (m_kind) {
        case kJointDistance: {
            auto* j = static_cast<b2DistanceJoint*>(m_pJoint);
            if (m_frequency > 0) {
                // Stiffness is the reduced mass times the squared angular frequency. Two bodies of
                // mass 2 reduce to 1, so 1 Hz gives about 39.5, and a damping ratio of 0.5 gives a
                // damping of about 6.28.
                b2LinearStiffness(stiffness, damping, m_frequency, m_dampingRatio, a, b);
                // The library springs only between a minimum and a maximum apart.
                j->SetMinLength(0);
                // Left at the old maximum, a joint that was rigid before could not stretch past
                // its length, however soft the spring.
                j->SetMaxLength(kUnboundedLength);
            } else {
                // Rigid: held at its length.
                j->SetMaxLength(kUnboundedLength);
                // The library clamps a new minimum to the current maximum and a new maximum to the
                // current minimum, which is why the maximum is opened first. Going from length 2
                // to 5, a minimum of 5 set at once would be cut back to 2; with the maximum open
                // it becomes 5, and the maximum then comes down to 5.
                j->SetMinLength(j->GetLength());
                j->SetMaxLength(j->GetLength());
            }
            // For a rigid joint both values are still 0 here, which clears the spring of an
            // earlier frequency.
            j->SetStiffness(stiffness);
            j->SetDamping(damping);
            break;
        }
        case kJointWheel: {
            // With a frequency of 0 both results are 0, and the wheel then slides along its axis
            // without a spring.
            b2LinearStiffness(stiffness, damping, m_frequency, m_dampingRatio, a, b);
            auto* j = static_cast<b2WheelJoint*>(m_pJoint);
            j->SetStiffness(stiffness);
            j->SetDamping(damping);
            break;
        }
        case kJointWeld: {
            // The angular form uses the bodies' rotational inertias in place of their masses. A
            // frequency of 0 gives a stiffness of 0, which the library takes as a rigid weld.
            b2AngularStiffness(stiffness, damping, m_frequency, m_dampingRatio, a, b);
            auto* j = static_cast<b2WeldJoint*>(m_pJoint);
            j->SetStiffness(stiffness);
            j->SetDamping(damping);
            break;
        }
        default:
            break;
    }
}

// A selector that does not fit the joint's kind, or is unknown, reads as 0, so a caller cannot
// tell that from a real 0. Positions and lengths are divided by the scale to turn metres into
// pixels: at a scale of 0.1, 3.2 metres reads as 32. Forces and torques stay in the library's
// units.
float CPhysicsJoint::GetValue(int selector) const {
    const float scale = m_pWorld->m_pixelToMetreScale;
    const float invDt = m_pWorld->m_speed > 0 ? 1.0f / float(m_pWorld->m_speed) : 0.0f;
    const int k = m_kind;
    // The library joint as its own kind; taken only once the kind is known.
    b2Joint* joint = m_pJoint;
    auto revolute = [joint] { return static_cast<b2RevoluteJoint*>(joint); };
    auto prismatic = [joint] { return static_cast<b2PrismaticJoint*>(joint); };
    auto wheel = [joint] { return static_cast<b2WheelJoint*>(joint); };
    auto distance = [joint] { return static_cast<b2DistanceJoint*>(joint); };
    auto pulley = [joint] { return static_cast<b2PulleyJoint*>(joint); };
    auto friction = [joint] { return static_cast<b2FrictionJoint*>(joint); };
    switch (selector) {
        case kJointAnchorAX:
            return m_pJoint->GetAnchorA().x / scale;
        case kJointAnchorAY:
            return m_pJoint->GetAnchorA().y / scale;
        case kJointAnchorBX:
            return m_pJoint->GetAnchorB().x / scale;
        case kJointAnchorBY:
            return m_pJoint->GetAnchorB().y / scale;
        case kJointReactionForceX:
            return m_pJoint->GetReactionForce(invDt).x;
        case kJointReactionForceY:
            return m_pJoint->GetReactionForce(invDt).y;
        case kJointReactionTorque:
            return m_pJoint->GetReactionTorque(invDt);
        case kJointMotorSpeed:
            if (k == kJointWheel) return wheel()->GetMotorSpeed();
            if (k == kJointPrismatic) return prismatic()->GetMotorSpeed();
            if (k == kJointRevolute) return revolute()->GetMotorSpeed();
            return 0;
        case kJointAngle:
            if (k == kJointRevolute) return revolute()->GetJointAngle();
            // A weld has no joint angle of its own to report, so it answers with the fixed angle
            // it was defined with.
            if (k == kJointWeld) return static_cast<b2WeldJoint*>(m_pJoint)->GetReferenceAngle();
            return 0;
        case kJointMotorTorque:
            if (k == kJointWheel) return wheel()->GetMotorTorque(invDt);
            if (k == kJointRevolute) return revolute()->GetMotorTorque(invDt);
            return 0;
        case kJointMaxMotorTorque:
            if (k == kJointWheel) return wheel()->GetMaxMotorTorque();
            if (k == kJointRevolute) return revolute()->GetMaxMotorTorque();
            return 0;
        case kJointTranslation:
            if (k == kJointWheel) return wheel()->GetJointTranslation() / scale;
            if (k == kJointPrismatic) return prismatic()->GetJointTranslation() / scale;
            return 0;
        case kJointSpeed:
            if (k == kJointWheel) return wheel()->GetJointLinearSpeed();
            if (k == kJointPrismatic) return prismatic()->GetJointSpeed();
            return 0;
        case kJointMotorForce:
            return k == kJointPrismatic ? prismatic()->GetMotorForce(invDt) : 0;
        case kJointMaxMotorForce:
            return k == kJointPrismatic ? prismatic()->GetMaxMotorForce() : 0;
        case kJointLength1:
            if (k == kJointDistance) return distance()->GetLength() / scale;
            // These are the lengths the pulley was defined with; they do not follow the bodies as
            // they move.
            if (k == kJointPulley) return pulley()->GetLengthA() / scale;
            return 0;
        case kJointLength2:
            return k == kJointPulley ? pulley()->GetLengthB() / scale : 0;
        case kJointDampingRatio:
            // Read from the record, because the library joint holds just the stiffness and damping
            // worked out from it.
            return k == kJointDistance || k == kJointWheel || k == kJointWeld ? m_dampingRatio : 0;
        case kJointFrequency:
            return k == kJointDistance || k == kJointWheel || k == kJointWeld ? m_frequency : 0;
        case kJointLowerAngleLimit:
            return k == kJointRevolute ? RadiansToDegrees(revolute()->GetLowerLimit()) : 0;
        case kJointUpperAngleLimit:
            return k == kJointRevolute ? RadiansToDegrees(revolute()->GetUpperLimit()) : 0;
        case kJointAngleLimits:
            return k == kJointRevolute && revolute()->IsLimitEnabled() ? 1 : 0;
        case kJointMaxLength:
            // A rope is stored as a distance joint, so the cast is to that class although the kind
            // differs.
            return k == kJointRope ? distance()->GetMaxLength() / scale : 0;
        case kJointMaxTorque:
            return k == kJointFriction ? friction()->GetMaxTorque() : 0;
        case kJointMaxForce:
            return k == kJointFriction ? friction()->GetMaxForce() : 0;
        default:
            return 0;
    }
}

// A selector that does not fit the kind, or that has no setter here, such as the anchors and
// reactions, is ignored without an error.
void CPhysicsJoint::SetValue(int selector, float value) {
    const int k = m_kind;
    b2Joint* joint = m_pJoint;
    auto revolute = [joint] { return static_cast<b2RevoluteJoint*>(joint); };
    switch (selector) {
        case kJointMotorSpeed:
            // Tested before the bodies are woken, so a joint without a motor does not disturb
            // them.
            if (k != kJointWheel && k != kJointPrismatic && k != kJointRevolute) return;
            m_pJoint->GetBodyA()->SetAwake(true);
            m_pJoint->GetBodyB()->SetAwake(true);
            if (k == kJointWheel) static_cast<b2WheelJoint*>(m_pJoint)->SetMotorSpeed(value);
            if (k == kJointPrismatic) static_cast<b2PrismaticJoint*>(m_pJoint)->SetMotorSpeed(value);
            if (k == kJointRevolute) revolute()->SetMotorSpeed(value);
            return;
        case kJointMaxMotorTorque:
            if (k == kJointWheel) static_cast<b2WheelJoint*>(m_pJoint)->SetMaxMotorTorque(value);
            if (k == kJointRevolute) revolute()->SetMaxMotorTorque(value);
            return;
        case kJointMaxMotorForce:
            if (k == kJointPrismatic) static_cast<b2PrismaticJoint*>(m_pJoint)->SetMaxMotorForce(value);
            return;
        case kJointLength1:
            if (k != kJointDistance) return;
            // Written as a negated comparison so that a NaN is refused along with zero and
            // negative lengths.
            if (!(value > 0)) {
                ZVError("Physics joint %d: a distance joint's length must be greater than 0", m_id);
                return;
            }
            static_cast<b2DistanceJoint*>(m_pJoint)->SetLength(value);
            ApplySpring();  // a rigid joint keeps its minimum and maximum at the length
            return;
        case kJointDampingRatio:
        case kJointFrequency:
            if (k != kJointDistance && k != kJointWheel && k != kJointWeld) return;
            (selector == kJointFrequency ? m_frequency : m_dampingRatio) = value;
            // The setting is kept on the record first, and both values are then converted
            // together, since the damping depends on the frequency too. Raising a distance joint's
            // frequency from 0 turns it from rigid to springy, and setting it back to 0 makes it
            // rigid at its length again.
            ApplySpring();
            return;
        case kJointLowerAngleLimit:
        case kJointUpperAngleLimit: {
            if (k != kJointRevolute) return;
            // The library takes the limits as a pair, so the one not being set is read back and
            // passed along unchanged.
            float lower = revolute()->GetLowerLimit(), upper = revolute()->GetUpperLimit();
            (selector == kJointLowerAngleLimit ? lower : upper) = DegreesToRadians(value);
            // The library aborts on limits out of order. The order of two calls matters for this
            // reason: moving 0..45 degrees to 90..120 needs the upper limit first, as a lower
            // limit of 90 against an upper one of 45 is refused and changes nothing.
            if (lower > upper) {
                ZVError("Physics joint %d: the lower angle limit is above the upper one", m_id);
                return;
            }
            revolute()->SetLimits(lower, upper);
            return;
        }
        case kJointAngleLimits:
            // Scripts pass numbers, so anything above 0.5 counts as on.
            if (k == kJointRevolute) revolute()->EnableLimit(value > 0.5f);
            return;
        case kJointMaxLength:
            if (k == kJointRope) static_cast<b2DistanceJoint*>(m_pJoint)->SetMaxLength(value);
            return;
        case kJointMaxTorque:
            if (k == kJointFriction) static_cast<b2FrictionJoint*>(m_pJoint)->SetMaxTorque(value);
            return;
        case kJointMaxForce:
            if (k == kJointFriction) static_cast<b2FrictionJoint*>(m_pJoint)->SetMaxForce(value);
            return;
        default:
            return;
    }
}

// ---- the factory ------------------------------------------------------------

int CPhysicsJointFactory::ms_LastJointID = 0;

// The map is built on the first call, so it does not depend on the order in which other statics
// are set up. It owns the records, and each removal from it below also deletes the record.
std::map<int, CPhysicsJoint*>& CPhysicsJointFactory::Table() {
    // Records left at program end go with the table (their joints went with their worlds).
    struct Owner {
        std::map<int, CPhysicsJoint*> map;
        ~Owner() {
            for (auto& [id, j] : map) delete j;
        }
    };
    static Owner owner;
    return owner.map;
}

// Call this outside a library step: a world in the middle of one makes no joints. The kind must
// name the class of the definition, since later casts rely on it.
CPhysicsJoint* CPhysicsJointFactory::CreateJoint(CPhysicsWorld* world, const b2JointDef& def, int kind) {
    b2Joint* joint = world->World()->CreateJoint(&def);
    auto* record = new CPhysicsJoint(world, joint, ++ms_LastJointID, kind);
    // This is the way back from a library joint to its record, used by FindJoint and, through it,
    // by ForgetJoint and DestroyJoints.
    joint->GetUserData().pointer = reinterpret_cast<uintptr_t>(record);
    Table()[record->m_id] = record;
    return record;
}

// With a revolute joint 1, a prismatic joint 2 and a gear 3 over both, destroying 1 first destroys
// 3, then 1, and leaves 2 in place.
bool CPhysicsJointFactory::DestroyJoint(CPhysicsWorld* world, int id) {
    auto it = Table().find(id);
    if (it == Table().end()) return false;
    CPhysicsJoint* record = it->second;
    // A gear joint refers to the joints it is built over: it goes first, as
    // the library would otherwise keep a pointer to a destroyed joint.
    std::vector<int> gears;
    for (auto& [gid, g] : Table())
        if (g->Kind() == kJointGear) {
            auto* gear = static_cast<b2GearJoint*>(g->m_pJoint);
            if (gear->GetJoint1() == record->m_pJoint || gear->GetJoint2() == record->m_pJoint) gears.push_back(gid);
        }
    // The ids are collected first because the nested call erases from the table, which would break
    // the loop above. It goes one level deep, as CreateGearJoint accepts no gear as a part.
    for (int gid : gears) DestroyJoint(world, gid);
    Table().erase(id);
    // Ids are shared by all worlds, so the joint may belong to another world than the one asked.
    // The library must destroy it in the world that holds it, hence the record's own world comes
    // first.
    b2World* lib = (record->m_pWorld ? record->m_pWorld : world)->World();
    lib->DestroyJoint(record->m_pJoint);
    delete record;
    return true;
}

// Looks up with find, since indexing the map would insert a null record for an unknown id, and the
// loops over the table read through each record.
CPhysicsJoint* CPhysicsJointFactory::FindJoint(int id) {
    auto it = Table().find(id);
    return it == Table().end() ? nullptr : it->second;
}

// A joint without user data gives null. Otherwise the table must hold this very record under its
// id. The cast drops const for the accessor's sake; nothing is written.
CPhysicsJoint* CPhysicsJointFactory::FindJoint(const b2Joint* joint) {
    if (!joint) return nullptr;
    auto* record = reinterpret_cast<CPhysicsJoint*>(const_cast<b2Joint*>(joint)->GetUserData().pointer);
    return record && FindJoint(record->m_id) == record ? record : nullptr;
}

// The library is already destroying the joint, so just the record goes. Clearing the user data
// makes a later lookup of the same joint, or a second call, find nothing.
void CPhysicsJointFactory::ForgetJoint(b2Joint* joint) {
    CPhysicsJoint* record = FindJoint(joint);
    if (!record) return;
    Table().erase(record->m_id);
    joint->GetUserData().pointer = 0;
    delete record;
}

// Leaves the library joints and their user data alone, so they must not be looked up through
// FindJoint afterwards.
void CPhysicsJointFactory::ForgetWorld(const CPhysicsWorld* world) {
    for (auto it = Table().begin(); it != Table().end();) {
        if (it->second->m_pWorld == world) {
            delete it->second;
            // Erasing returns the next entry; stepping on from the erased one would use a dead
            // iterator.
            it = Table().erase(it);
        } else {
            ++it;
        }
    }
}

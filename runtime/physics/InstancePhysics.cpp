// The physics body of an instance.
#include "runtime/physics/InstancePhysics.h"

#include <cmath>

#include "runtime/core/support/Console.h"
#include "runtime/core/support/Error.h"
#include "runtime/physics/PhysicsFixture.h"
#include "runtime/physics/PhysicsObject.h"
#include "runtime/physics/PhysicsWorld.h"
#include "runtime/world/Instance.h"
#include "runtime/world/Object.h"
#include "runtime/world/Room.h"
#include "runtime/world/SpriteCollision.h"

// Turns an object's stored physics shape and an instance's image scale into a physics body, in two
// stages. MakePhysicsFixture fills a fixture with points in world units, while the offset it gives
// back stays in pixels. InstancePhysics_CreateBody checks that a body is wanted, owns the fixture
// for the length of the call and passes both to the room's world, which does its own conversion of
// the offset.
bool MakePhysicsFixture(const CInstance* inst, const CObjectKT* obj, float scale, CPhysicsFixture* fixture,
                        float* offsetX, float* offsetY) {
    const std::vector<float>& p = obj->m_PhysicsShapePoints;
    const int count = static_cast<int>(p.size() / 2);
    if (count == 0) {
        dbg_csol.Output("Physics data with no vertices found, ignoring\n");
        return false;
    }
    const float xs = inst->i_imagescalex, ys = inst->i_imagescaley;
    *offsetX = *offsetY = 0;
    switch (obj->m_PhysicsShape) {
        case 1:
        case 2:
            fixture->SetPolygonShape();
            // A mirrored instance takes the points backwards so that the winding stays.
            if (xs * ys < 0) {
                for (int i = count - 1; i >= 0; --i)
                    fixture->AddShapePoint(p[2 * i] * scale * xs, p[2 * i + 1] * scale * ys);
            } else {
                for (int i = 0; i < count; ++i)
                    fixture->AddShapePoint(p[2 * i] * scale * xs, p[2 * i + 1] * scale * ys);
            }
            break;
        case 0:
            // The circle is stored as two pairs, centre first and the radius at p[2], so fewer
            // than two pairs cannot be read.
            if (count < 2) {
                ZVError("Corrupt shape data for %s\n", obj->m_pName ? obj->m_pName : "");
                return false;
            }
            // A circle cannot be stretched into an ellipse, so the two scales must agree to within
            // 0.0001: 1 and 1.00005 pass, 1 and 1.1 do not.
            if (std::fabs(xs - ys) >= 0.0001f) {
                ZVError("Image scale for physics object using circle collision should not vary across axes: %s\n",
                        obj->m_pName ? obj->m_pName : "");
                return false;
            }
            // With p = {16, 16, 12, ...}, a scale of 0.1 and xs = 2, the radius is 2.4 and the
            // offset is (-32, -32), still in pixels.
            fixture->SetCircleShape(scale * p[2] * xs);
            *offsetX = -p[0] * xs;
            *offsetY = -p[1] * xs;
            break;
        default:
            break;
    }
    fixture->SetDensity(obj->m_PhysicsDensity);
    fixture->SetRestitution(obj->m_PhysicsRestitution);
    fixture->SetFriction(obj->m_PhysicsFriction);
    // CPhysicsWorld::CreateBody reads the dampings and m_awake only when it makes a new body; a
    // fixture added to an existing body leaves them unused.
    fixture->m_linearDamping = obj->m_PhysicsLinearDamping;
    fixture->m_angularDamping = obj->m_PhysicsAngularDamping;
    fixture->SetCollisionGroup(obj->m_PhysicsGroup);
    fixture->SetSensor(obj->m_IsSensor);
    fixture->m_awake = obj->m_Awake;
    fixture->m_kinematic = obj->m_Kinematic;
    return true;
}

void InstancePhysics_CreateBody(CInstance* inst, CRoom* room) {
    const CObjectKT* obj = inst->m_pObject;
    if (!obj || !obj->m_UsesPhysics || !room || !room->m_pPhysicsWorld) return;
    SSpriteShape shape;
    // Only success counts here: an instance whose sprite yields no shape gets no body.
    if (!Sprite_Shape(inst->i_spriteindex, &shape)) return;
    CPhysicsWorld* world = room->m_pPhysicsWorld;
    CPhysicsFixture* fixture = CPhysicsFixtureFactory::CreateFixture();
    float ox = 0, oy = 0;
    bool make = false;
    try {
        make = MakePhysicsFixture(inst, obj, world->m_pixelToMetreScale, fixture, &ox, &oy);
    } catch (...) {
        // An exception while the shape is read must not leak the fixture, so it is destroyed
        // before the exception goes on.
        CPhysicsFixtureFactory::DestroyFixture(fixture);
        throw;
    }
    try {
        if (make) world->CreateBody(fixture, inst, ox, oy, true);
    } catch (...) {
        CPhysicsFixtureFactory::DestroyFixture(fixture);
        throw;
    }
    // The fixture can go now, because Box2D clones each shape when CreatePieces puts it on the
    // body.
    CPhysicsFixtureFactory::DestroyFixture(fixture);
}

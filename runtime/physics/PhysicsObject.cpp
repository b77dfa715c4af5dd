// The physics object of an instance.
#include "runtime/physics/PhysicsObject.h"

#include <box2d/box2d.h>

#include "runtime/core/support/Error.h"
#include "runtime/physics/PhysicsFixture.h"
#include "runtime/physics/PhysicsWorld.h"

// Gives an instance its body in a physics world and lets callers address the body's fixtures by
// index. BindFixture groups one or more library fixtures under an index, and each piece's user
// data points to the shared binding, so a fixture met in the library leads back to its object and
// index. Setters write to all pieces of a binding and getters read the first. Motion calls pass
// metres and the library's units straight on, while Raycast scales its end points itself. Most
// calls do nothing without a body, and the destructor removes the body before it frees the
// bindings.
SPhysicsBinding* BindingOf(const b2Fixture* fixture) {
    if (!fixture) return nullptr;
    return reinterpret_cast<SPhysicsBinding*>(const_cast<b2Fixture*>(fixture)->GetUserData().pointer);
}

// Pieces of one binding all give the same pointer, so they can be compared as one fixture. An
// unbound fixture stands for itself, and null gives null.
b2Fixture* PrimaryFixture(b2Fixture* fixture) {
    const SPhysicsBinding* b = BindingOf(fixture);
    return b && !b->pieces.empty() ? b->pieces.front() : fixture;
}

// The previous position starts where the body is, so the first comparison with it shows no
// movement.
CPhysicsObject::CPhysicsObject(b2Body* body, CPhysicsWorld* owner) : m_pBody(body), m_pOwner(owner) {
    if (body) {
        m_xPrevious = body->GetPosition().x;
        m_yPrevious = body->GetPosition().y;
    }
}

CPhysicsObject::~CPhysicsObject() {
    if (m_pOwner && m_pBody) {
        m_pOwner->DestroyBody(this);  // the joints first, then the body
    } else if (m_pBody && !m_pOwner) {
        // With no owner to ask, the body is destroyed through the library world it belongs to.
        m_pBody->GetWorld()->DestroyBody(m_pBody);
    }
    m_pBody = nullptr;
    // The fixtures' user data points into these bindings, so they are freed after the body and its
    // fixtures are gone.
    m_fixtures.clear();
}

// The counter moves on with each call and RemoveFixture gives no number back, so an old index does
// not come to mean a new fixture.
int CPhysicsObject::BindFixture(const std::vector<b2Fixture*>& pieces) {
    const int index = m_nextFixtureIndex++;
    auto binding = std::make_unique<SPhysicsBinding>();
    binding->owner = this;
    binding->index = index;
    binding->pieces = pieces;
    // The address stays good after the move into the map below: the pointer moves, the binding
    // does not.
    for (b2Fixture* f : pieces) f->GetUserData().pointer = reinterpret_cast<uintptr_t>(binding.get());
    m_fixtures[index] = std::move(binding);
    return index;
}

// Gives -1 for null, for an unbound fixture and for one bound to another object.
int CPhysicsObject::GetFixtureIndex(const b2Fixture* fixture) const {
    const SPhysicsBinding* b = BindingOf(fixture);
    return b && b->owner == this ? b->index : -1;
}

// Compares bodies rather than bindings, so a fixture that was never bound counts too.
bool CPhysicsObject::IsOurFixture(const b2Fixture* fixture) const {
    return fixture && m_pBody && fixture->GetBody() == m_pBody;
}

SPhysicsBinding* CPhysicsObject::FindBinding(int index) const {
    auto it = m_fixtures.find(index);
    return it == m_fixtures.end() ? nullptr : it->second.get();
}

bool CPhysicsObject::RemoveFixture(int index) {
    SPhysicsBinding* b = FindBinding(index);
    if (!b || !m_pBody) return false;
    for (b2Fixture* f : b->pieces) {
        // The world is told while the pointer is still good; after DestroyFixture it refers to
        // freed memory.
        if (m_pOwner) m_pOwner->InvalidateFixture(f);
        m_pBody->DestroyFixture(f);
    }
    // Frees the binding, so it must come after the loop over its pieces.
    m_fixtures.erase(index);
    return true;
}

void CPhysicsObject::SetMass(float mass, float centreX, float centreY, float inertia) {
    if (!m_pBody) return;
    // The library aborts on a rotational inertia that is not above the
    // centre's own share of it.
    if (inertia > 0 && !m_pBody->IsFixedRotation() && !(inertia - mass * (centreX * centreX + centreY * centreY) > 0)) {
        ZVError("The rotational inertia %g is too small for a mass of %g at (%g, %g)", double(inertia), double(mass),
                double(centreX), double(centreY));
        return;
    }
    b2MassData data;
    data.mass = mass;
    data.center.Set(centreX, centreY);
    data.I = inertia;
    m_pBody->SetMassData(&data);
}

void CPhysicsObject::SetRotation(float degrees) {
    if (!m_pBody) return;
    m_pBody->SetTransform(m_pBody->GetPosition(), degrees * PHYSICS_PI / 180.0f);
    // Moving a body by its transform does not wake it.
    m_pBody->SetAwake(true);
}

void CPhysicsObject::SetPosition(float x, float y) {
    if (!m_pBody) return;
    m_pBody->SetTransform(b2Vec2(x, y), m_pBody->GetAngle());
    m_pBody->SetAwake(true);
}

void CPhysicsObject::SetLinearVelocity(float x, float y) {
    if (!m_pBody) return;
    // The library ignores velocities on static bodies, so a velocity other than zero first turns
    // the body kinematic. It stays so when the velocity later returns to zero.
    if (x * x + y * y > 0 && m_pBody->GetType() == b2_staticBody) m_pBody->SetType(b2_kinematicBody);
    if (m_pBody->GetType() != b2_staticBody) m_pBody->SetLinearVelocity(b2Vec2(x, y));
    m_pBody->SetAwake(true);
}

void CPhysicsObject::SetAngularVelocity(float degreesPerSecond) {
    if (!m_pBody) return;
    // Unlike a linear velocity, this does not change the type: a static body stays still.
    if (m_pBody->GetType() != b2_staticBody) m_pBody->SetAngularVelocity(degreesPerSecond * PHYSICS_PI / 180.0f);
    m_pBody->SetAwake(true);
}

void CPhysicsObject::ApplyForce(float px, float py, float fx, float fy) {
    if (m_pBody) m_pBody->ApplyForce(b2Vec2(fx, fy), b2Vec2(px, py), true);
}

void CPhysicsObject::ApplyImpulse(float px, float py, float ix, float iy) {
    if (m_pBody) m_pBody->ApplyLinearImpulse(b2Vec2(ix, iy), b2Vec2(px, py), true);
}

// The force is just turned by the body's rotation, while the point is turned and then moved. For a
// body at (10, 0) turned 90 degrees, force (1, 0) becomes (0, 1) and point (1, 0) becomes (10, 1).
void CPhysicsObject::ApplyLocalForce(float px, float py, float fx, float fy) {
    if (!m_pBody) return;
    const b2Transform& xf = m_pBody->GetTransform();
    m_pBody->ApplyForce(b2Mul(xf.q, b2Vec2(fx, fy)), b2Mul(xf, b2Vec2(px, py)), true);
}

void CPhysicsObject::ApplyLocalImpulse(float px, float py, float ix, float iy) {
    if (!m_pBody) return;
    const b2Transform& xf = m_pBody->GetTransform();
    m_pBody->ApplyLinearImpulse(b2Mul(xf.q, b2Vec2(ix, iy)), b2Mul(xf, b2Vec2(px, py)), true);
}

void CPhysicsObject::ApplyTorque(float torque) {
    if (m_pBody) m_pBody->ApplyTorque(torque, true);
}

void CPhysicsObject::ApplyAngularImpulse(float impulse) {
    if (m_pBody) m_pBody->ApplyAngularImpulse(impulse, true);
}

// Reads as 0 for an unknown index. One piece can answer for all, since the setter writes the same
// value to each.
float CPhysicsObject::GetFriction(int index) const {
    const SPhysicsBinding* b = FindBinding(index);
    return b && !b->pieces.empty() ? b->pieces.front()->GetFriction() : 0.0f;
}

float CPhysicsObject::GetDensity(int index) const {
    const SPhysicsBinding* b = FindBinding(index);
    return b && !b->pieces.empty() ? b->pieces.front()->GetDensity() : 0.0f;
}

float CPhysicsObject::GetRestitution(int index) const {
    const SPhysicsBinding* b = FindBinding(index);
    return b && !b->pieces.empty() ? b->pieces.front()->GetRestitution() : 0.0f;
}

// Contacts that already exist keep the friction they were made with.
void CPhysicsObject::SetFriction(int index, float v) {
    if (SPhysicsBinding* b = FindBinding(index))
        for (b2Fixture* f : b->pieces) f->SetFriction(v);
}

void CPhysicsObject::SetDensity(int index, float v) {
    SPhysicsBinding* b = FindBinding(index);
    if (!b || !m_pBody || !DensityAllowed(v)) return;
    for (b2Fixture* f : b->pieces) f->SetDensity(v);
    // The library does not recompute the mass when a density changes. This replaces any values
    // given through SetMass.
    m_pBody->ResetMassData();
}

void CPhysicsObject::SetRestitution(int index, float v) {
    if (SPhysicsBinding* b = FindBinding(index))
        for (b2Fixture* f : b->pieces) f->SetRestitution(v);
}

// Tests this body's fixtures alone and keeps the nearest hit. The fraction has no unit, so it
// applies to the unscaled points too: 0.25 on a ray from 0 to 100 pixels is 25.
SPhysicsRayHit CPhysicsObject::Raycast(float x1, float y1, float x2, float y2, float maxFraction, float scale) const {
    SPhysicsRayHit result;
    if (!m_pBody) return result;
    b2RayCastInput input;
    input.p1.Set(x1 * scale, y1 * scale);
    input.p2.Set(x2 * scale, y2 * scale);
    input.maxFraction = maxFraction;
    const b2Transform& xf = m_pBody->GetTransform();
    for (const b2Fixture* f = m_pBody->GetFixtureList(); f; f = f->GetNext()) {
        const b2Shape* shape = f->GetShape();
        // A chain shape has a child for each edge, and each must be tested on its own.
        for (int child = 0; child < shape->GetChildCount(); ++child) {
            b2RayCastOutput out;
            if (!shape->RayCast(&out, input, xf, child)) continue;
            // On equal fractions the earlier hit stays.
            if (result.hit && !(out.fraction < result.fraction)) continue;
            result.hit = true;
            result.fraction = out.fraction;
            result.normalX = out.normal.x;
            result.normalY = out.normal.y;
        }
    }
    return result;
}

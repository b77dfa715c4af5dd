// The physics object of an instance.
#include "runtime/physics/PhysicsObject.h"

#include <box2d/box2d.h>

#include "runtime/physics/PhysicsWorld.h"

CPhysicsObject::CPhysicsObject(b2Body* body) : m_pBody(body) {
    if (body) {
        m_xPrevious = body->GetPosition().x;
        m_yPrevious = body->GetPosition().y;
    }
}

CPhysicsObject::~CPhysicsObject() {
    if (m_pOwner) {
        CPhysicsWorld* owner = m_pOwner;
        m_pOwner = nullptr;
        owner->DestroyBody(this);  // forgets this object and destroys the body
        return;
    }
    if (m_pBody) m_pBody->GetWorld()->DestroyBody(m_pBody);
}

void CPhysicsObject::SetRotation(float degrees) {
    if (!m_pBody) return;
    m_pBody->SetTransform(m_pBody->GetPosition(), degrees * PHYSICS_PI / 180.0f);
    m_pBody->SetAwake(true);
}

void CPhysicsObject::SetAngularVelocity(float degreesPerSecond) {
    if (!m_pBody) return;
    m_pBody->SetAngularVelocity(degreesPerSecond * PHYSICS_PI / 180.0f);
    m_pBody->SetAwake(true);
}

void CPhysicsObject::SetPosition(float x, float y) {
    if (!m_pBody) return;
    m_pBody->SetTransform(b2Vec2(x, y), m_pBody->GetAngle());
    m_pBody->SetAwake(true);
}

void CPhysicsObject::SetLinearVelocity(float x, float y) {
    if (!m_pBody) return;
    m_pBody->SetLinearVelocity(b2Vec2(x, y));
    m_pBody->SetAwake(true);
}

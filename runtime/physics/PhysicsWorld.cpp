// A room's physics world.
#include "runtime/physics/PhysicsWorld.h"

#include <box2d/box2d.h>

#include "runtime/physics/PhysicsObject.h"
#include "runtime/world/Instance.h"

void CPhysicsWorld::SetGravity(float x, float y) {
    m_gravityX = x;
    m_gravityY = y;
}

namespace {

// Calls fn(worldManifold, pointCount) for each touching contact of the body.
template <typename Fn>
void ForEachTouchingContact(const CInstance* inst, Fn fn) {
    const auto* object = inst ? static_cast<const CPhysicsObject*>(inst->i_physicsobject) : nullptr;
    if (!object || !object->m_pBody) return;
    for (const b2ContactEdge* edge = object->m_pBody->GetContactList(); edge; edge = edge->next) {
        const b2Contact* contact = edge->contact;
        if (!contact->IsTouching()) continue;
        b2WorldManifold manifold;
        contact->GetWorldManifold(&manifold);
        if (!fn(manifold, contact->GetManifold()->pointCount)) return;
    }
}

}  // namespace

int CPhysicsWorld::GetCurrentContactPointCount(const CInstance* inst) const {
    int count = 0;
    ForEachTouchingContact(inst, [&](const b2WorldManifold&, int points) {
        count += points;
        return true;
    });
    return count;
}

bool CPhysicsWorld::GetCurrentContactPosition(const CInstance* inst, int index, float& x, float& y) const {
    bool found = false;
    ForEachTouchingContact(inst, [&](const b2WorldManifold& m, int points) {
        if (index < points) {
            x = m.points[index].x / m_pixelToMetreScale;
            y = m.points[index].y / m_pixelToMetreScale;
            found = true;
            return false;
        }
        index -= points;
        return true;
    });
    return found;
}

bool CPhysicsWorld::GetCurrentContactNormal(const CInstance* inst, int index, float& x, float& y) const {
    bool found = false;
    ForEachTouchingContact(inst, [&](const b2WorldManifold& m, int points) {
        if (index < points) {
            x = m.normal.x;
            y = m.normal.y;
            found = true;
            return false;
        }
        index -= points;
        return true;
    });
    return found;
}

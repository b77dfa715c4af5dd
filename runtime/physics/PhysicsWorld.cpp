// A room's physics world.
#include "runtime/physics/PhysicsWorld.h"

void CPhysicsWorld::SetGravity(float x, float y) {
    m_gravityX = x;
    m_gravityY = y;
}

// The physics worlds of rooms and the bodies of instances as the world asks for them.
#include "runtime/physics/PhysicsLinks.h"

#include <memory>

#include "runtime/physics/InstancePhysics.h"
#include "runtime/physics/PhysicsObject.h"
#include "runtime/physics/PhysicsWorld.h"
#include "runtime/world/WorldHooks.h"

void Physics_Link() {
    WorldPhysicsHooks hooks;
    hooks.makeWorld = [](float pixelsToMetres, int speed, float gravityX, float gravityY) {
        auto world = std::make_unique<CPhysicsWorld>(pixelsToMetres, speed);
        world->SetGravity(gravityX, gravityY);
        return world.release();
    };
    hooks.copyWorld = [](const CPhysicsWorld& source) { return new CPhysicsWorld(source); };
    hooks.deleteWorld = [](CPhysicsWorld* world) { delete world; };
    hooks.createBody = InstancePhysics_CreateBody;
    // Its body, the body's joints and their ids go with it; an object whose
    // world is gone only frees itself.
    hooks.releaseObject = [](void* physicsObject) { delete static_cast<CPhysicsObject*>(physicsObject); };
    World_SetPhysicsHooks(hooks);
}

// Shared set-up of the physics tests: objects loaded with their collision
// events, a running room with a world, and instances bound to fixtures.
#pragma once

#include <box2d/box2d.h>

#include <functional>
#include <string>
#include <vector>

#include "runtime/core/code/Exception.h"
#include "runtime/physics/PhysicsFixture.h"
#include "runtime/physics/PhysicsObject.h"
#include "runtime/physics/PhysicsWorld.h"
#include "runtime/world/Instance.h"
#include "runtime/world/Room.h"
#include "tests/runtime/world/WorldFixture.h"

// A world that records the time step of every library step it takes.
class RecordingWorld : public CPhysicsWorld {
public:
    using CPhysicsWorld::CPhysicsWorld;
    std::vector<float> steps;

protected:
    void StepWorld(float timeStep) override {
        steps.push_back(timeStep);
        CPhysicsWorld::StepWorld(timeStep);
    }
};

class PhysicsTest : public WorldTest {
protected:
    // Loads the objects (each marked as using physics) and builds the
    // collision pairs from their events.
    void LoadObjects(std::vector<gamedata::ObjectRecord> objects);
    // A running room whose world has this scale and update speed.
    RecordingWorld* MakeWorld(float scale, int updateSpeed);
    CInstance* Make(int object, float x, float y);
    // Binds a box (half sizes in pixels) or a circle (radius in pixels) to
    // the instance; the fixture index.
    int BindBox(CInstance* inst, float halfWidth, float halfHeight, float density, bool sensor = false);
    int BindCircle(CInstance* inst, float radius, float density);
    static CPhysicsObject* ObjectOf(const CInstance* inst) {
        return static_cast<CPhysicsObject*>(inst->i_physicsobject);
    }
    static b2Body* BodyOf(const CInstance* inst) { return ObjectOf(inst) ? ObjectOf(inst)->m_pBody : nullptr; }
    // The collision events that ran: (self's object, the other object's index).
    std::vector<std::pair<int, int>> Collisions() const;
    // Runs fn and returns the script error it raised ("" for none).
    static std::string ErrorOf(const std::function<void()>& fn);

    RecordingWorld* world = nullptr;
};

// The collision event of an object with another (recording its runs).
gamedata::ObjectEvent CollidesWith(int other);

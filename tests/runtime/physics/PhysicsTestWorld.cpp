// Shared set-up of the physics tests.
#include "tests/runtime/physics/PhysicsTestWorld.h"

#include "runtime/world/Event.h"
#include "runtime/world/ObjectLists.h"

// Puts a physics world into the running room and binds instances to bodies whose sizes are given
// in pixels. MakeWorld has to come before the Bind helpers, which take the scale from the shared
// `world` pointer and create the body through it. Room and fixture hold the same world pointer,
// and the room's copy is the one deleted when a new world is made.
void PhysicsTest::LoadObjects(std::vector<gamedata::ObjectRecord> objects) {
    for (gamedata::ObjectRecord& o : objects) o.usesPhysics = true;
    Load(objects);
    g_col_pairs.clear();
    CreateColPairs();
}

RecordingWorld* PhysicsTest::MakeWorld(float scale, int updateSpeed) {
    if (!Run_Room) Run_Room = new CRoom();
    // Pointers from an earlier MakeWorld call are dead after this.
    delete Run_Room->m_pPhysicsWorld;
    world = new RecordingWorld(scale, updateSpeed);
    Run_Room->m_pPhysicsWorld = world;
    return world;
}

CInstance* PhysicsTest::Make(int object, float x, float y) { return Run_Room->AddInstance(x, y, object); }

int PhysicsTest::BindBox(CInstance* inst, float halfWidth, float halfHeight, float density, bool sensor) {
    CPhysicsFixture* f = CPhysicsFixtureFactory::CreateFixture();
    const float s = world->m_pixelToMetreScale;
    // At scale 0.1 a half width of 5 pixels becomes 0.5 metres.
    f->SetBoxShape(halfWidth * s, halfHeight * s);
    f->SetDensity(density);
    f->SetSensor(sensor);
    const int index = world->CreateBody(f, inst, 0, 0, false);
    // The fixture is only a template for CreateBody; `f` must not be used after this.
    CPhysicsFixtureFactory::DestroyFixture(f->m_id);
    return index;
}

int PhysicsTest::BindCircle(CInstance* inst, float radius, float density) {
    CPhysicsFixture* f = CPhysicsFixtureFactory::CreateFixture();
    f->SetCircleShape(radius * world->m_pixelToMetreScale);
    f->SetDensity(density);
    const int index = world->CreateBody(f, inst, 0, 0, false);
    CPhysicsFixtureFactory::DestroyFixture(f->m_id);
    return index;
}

std::vector<std::pair<int, int>> PhysicsTest::Collisions() const {
    std::vector<std::pair<int, int>> out;
    for (const RunRecord& r : g_runs)
        if (r.type == EVENT_COLLISION) out.emplace_back(r.object, r.number);
    return out;
}

std::string PhysicsTest::ErrorOf(const std::function<void()>& fn) {
    try {
        // Only script errors are caught; another exception passes through to the test.
        fn();
    } catch (const ZVKTLException& e) {
        return e.message();
    }
    return "";
}

gamedata::ObjectEvent CollidesWith(int other) { return {EVENT_COLLISION, other, kCodeRecord}; }

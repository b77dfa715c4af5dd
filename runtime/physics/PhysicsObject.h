// The physics object of an instance: its body in the room's physics world,
// the offset at which the instance is drawn from the body, its collision
// category and the fixtures bound to it, by index.
//
// Invariants: every library fixture on the body belongs to exactly one
// binding and carries it as its user data; a binding's pieces are the
// library fixtures one bound fixture made (several for a polygon of more
// points than the library holds); indices are never reused.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class b2Body;
class b2Fixture;
class CPhysicsWorld;
class CPhysicsObject;

// One bound fixture: its index, its library pieces and its 32-bit collision
// category and mask (the library's own filter holds only 16 bits).
struct SPhysicsBinding {
    CPhysicsObject* owner = nullptr;
    int index = -1;
    std::vector<b2Fixture*> pieces;
    uint32_t category = 0;
    uint32_t mask = 0;
};

// The binding a library fixture belongs to, or null.
SPhysicsBinding* BindingOf(const b2Fixture* fixture);
// The fixture that stands for a whole binding (its first piece); the fixture
// itself when it has no binding.
b2Fixture* PrimaryFixture(b2Fixture* fixture);

// A ray cast's result: the unit normal of the nearest hit and its fraction.
struct SPhysicsRayHit {
    bool hit = false;
    float normalX = 0, normalY = 0;
    float fraction = 0;
};

class CPhysicsObject {
public:
    // The object keeps the body; a world that made it is its owner and
    // destroys the body when the object goes.
    explicit CPhysicsObject(b2Body* body, CPhysicsWorld* owner = nullptr);
    // Deletes the joints on the body and then the body, through its world.
    ~CPhysicsObject();
    CPhysicsObject(const CPhysicsObject&) = delete;
    CPhysicsObject& operator=(const CPhysicsObject&) = delete;

    // Enters the library fixtures of one binding under the next index.
    int BindFixture(const std::vector<b2Fixture*>& pieces);
    // The index a library fixture was bound under, or -1.
    int GetFixtureIndex(const b2Fixture* fixture) const;
    bool IsOurFixture(const b2Fixture* fixture) const;
    SPhysicsBinding* FindBinding(int index) const;
    const std::map<int, std::unique_ptr<SPhysicsBinding>>& Bindings() const { return m_fixtures; }
    // Removes a bound fixture; false when the index names none.
    bool RemoveFixture(int index);
    // Forgets the bindings without touching the body (its fixtures are gone).
    void ForgetFixtures() { m_fixtures.clear(); }

    void SetMass(float mass, float centreX, float centreY, float inertia);
    // Metres; keeps the angle and wakes the body.
    void SetPosition(float x, float y);
    // Degrees; keeps the position and wakes the body.
    void SetRotation(float degrees);
    // Metres per second; a static body given a velocity becomes kinematic.
    void SetLinearVelocity(float x, float y);
    // Degrees per second; a static body stays static.
    void SetAngularVelocity(float degreesPerSecond);
    // Forces and impulses at a world point (metres); the local forms take the
    // point and the vector in the body's own frame. Dynamic bodies only.
    void ApplyForce(float px, float py, float fx, float fy);
    void ApplyImpulse(float px, float py, float ix, float iy);
    void ApplyLocalForce(float px, float py, float fx, float fy);
    void ApplyLocalImpulse(float px, float py, float ix, float iy);
    void ApplyTorque(float torque);
    void ApplyAngularImpulse(float impulse);

    // Material of a bound fixture; an unknown index reads 0 and ignores writes.
    float GetFriction(int index) const;
    float GetDensity(int index) const;
    float GetRestitution(int index) const;
    void SetFriction(int index, float v);
    void SetDensity(int index, float v);
    void SetRestitution(int index, float v);

    // The nearest hit of the ray from (x1, y1) to (x2, y2) (pixels, at the
    // given world scale) on the body's fixtures, within maxFraction.
    SPhysicsRayHit Raycast(float x1, float y1, float x2, float y2, float maxFraction, float scale) const;

    b2Body* m_pBody;
    // The world that made the body (null once it is gone).
    CPhysicsWorld* m_pOwner;
    // Pixels, added (rotated by the body angle) to the body position at write-back.
    float m_visualOffsetX = 0;
    float m_visualOffsetY = 0;
    // The body position before the latest step, in metres.
    float m_xPrevious = 0;
    float m_yPrevious = 0;
    int m_collisionCategory = -1;

private:
    int m_nextFixtureIndex = 0;
    std::map<int, std::unique_ptr<SPhysicsBinding>> m_fixtures;
};

// Radians to degrees and back, through the single-precision value of pi.
constexpr float PHYSICS_PI = 3.1415927f;

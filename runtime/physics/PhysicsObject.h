// The physics object of an instance: its body in the room's physics world
// and its previous position, with setters that keep the body awake.
#pragma once

class b2Body;
class CPhysicsWorld;

class CPhysicsObject {
public:
    // Takes ownership of the body: the destructor destroys it in its world.
    explicit CPhysicsObject(b2Body* body);
    ~CPhysicsObject();
    CPhysicsObject(const CPhysicsObject&) = delete;
    CPhysicsObject& operator=(const CPhysicsObject&) = delete;

    // Degrees (the body keeps radians).
    void SetRotation(float degrees);
    // Degrees per second.
    void SetAngularVelocity(float degreesPerSecond);
    // Metres.
    void SetPosition(float x, float y);
    // Metres per second.
    void SetLinearVelocity(float x, float y);

    b2Body* m_pBody;
    // The world that made the body, when one did (it forgets the body when it goes).
    CPhysicsWorld* m_pOwner = nullptr;
    // The position before the last world step, in metres.
    float m_xPrevious = 0;
    float m_yPrevious = 0;
};

// Radians to degrees and back, through the single-precision value of pi.
constexpr float PHYSICS_PI = 3.1415927f;

// A room's physics world: the bridge between instances (pixels, degrees)
// and the library's world (metres, radians). Once a frame it steps the
// simulation in place of the instances' own motion, writes every body back
// to its instance and turns the frame's contacts into collision events. It
// derives which bodies may collide from the objects' collision events.
//
// Invariants: the library world exists for the world's whole life; scale is
// greater than 0; the contact stack is empty whenever Update returns
// normally, and the current contact record is set only while one record's
// collision events run; a category slot once given keeps its object, and
// its mask only widens.
#pragma once

#include <box2d/box2d.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "runtime/physics/PhysicsContacts.h"

class CInstance;
class CPhysicsFixture;
class CPhysicsJoint;
class CPhysicsObject;

// One slot of the world's collision category table.
struct CollisionCategory {
    int32_t objectIndex = -1;  // -1: free
    uint64_t categoryBits = 0;
    uint64_t maskBits = 0;
};

constexpr int kCollisionCategories = 32;
constexpr int kPhysicsIterations = 10;

// The handler of failed internal checks of the physics code (condition,
// message). The default does nothing; the debug-mode handler raises the
// message as a script error.
using PhysicsCheckHandler = void (*)(bool, const wchar_t*);
extern PhysicsCheckHandler _b2relassert;
void DefaultPhysicsCheck(bool condition, const wchar_t* message);
void zuvo_b2relassert(bool condition, const wchar_t* message);

class CPhysicsWorld {
public:
    // Gravity (0, 10). A scale of 0 or below is refused with a script error
    // (and, when errors are suppressed, replaced by the default 0.1).
    CPhysicsWorld(float pixelsToMetres, int updateSpeed);
    // A new, empty world with the other's update speed, iterations, scale and gravity.
    CPhysicsWorld(const CPhysicsWorld& other);
    CPhysicsWorld& operator=(const CPhysicsWorld&) = delete;
    // Deletes the joints' records and the library world; physics objects of
    // its bodies are left without a body.
    virtual ~CPhysicsWorld();

    // Whether a scale can be used, raising a script error when not.
    static bool CheckScale(float scale);
    static void SetDebugMode(bool on);

    // ---- per frame ----
    void Update(int framesPerSecond, bool updatePaths);
    void UpdatePaths();
    void PreProcess();
    void TransferPhysicalPositions();
    void DispatchContactEvents();
    static void ApplyVisualOffset(float angle, const b2Vec2& offset, b2Vec2* out);

    // ---- contacts and queries ----
    void RegisterContactResult(b2Contact* contact);
    void InvalidateFixture(const b2Fixture* fixture);
    ContactRecord* GetValidCollisionData(const CInstance* inst) const;
    int GetCurrentContactPointCount(const CInstance* inst) const;
    bool GetCurrentContactPosition(const CInstance* inst, int index, float& x, float& y) const;
    bool GetCurrentContactNormal(const CInstance* inst, int index, float& x, float& y) const;
    // Whether a's fixtures placed at (x, y) metres and angle (radians)
    // overlap b's fixtures where b is.
    bool TestOverlap(const CInstance* a, const CInstance* b, float x, float y, float angle) const;
    ContactsStack& Contacts() { return m_contacts; }

    // ---- collision categories ----
    int GetCollisionCategory(int objectIndex) const;
    int AssignCollisionCategory(int objectIndex);
    static int FindBaseObjectForCollisions(int objectIndex, int pairCount);
    int BuildCollisionBits(int objectIndex);
    void UpdateInstantiatedShapesCollisionBits();
    const CollisionCategory& Category(int slot) const { return m_categories[slot]; }

    // ---- bodies ----
    // Binds the fixture to the instance, making its body on the first
    // binding; offset in pixels. The new fixture index, or -1.
    int CreateBody(CPhysicsFixture* fixture, CInstance* inst, float offsetX, float offsetY, bool originOffset);
    // Destroys the object's body with its fixtures and joints; the object
    // is left without a body.
    void DestroyBody(CPhysicsObject* object);
    // Deletes the physics objects of the running room's instances on this world.
    void DestroyBodies();
    void SetGravity(float x, float y);
    b2Vec2 GetGravity() const { return m_pWorld->GetGravity(); }

    // ---- joints (ids, or -1 when refused) ----
    int CreateDistanceJoint(CPhysicsObject* a, CPhysicsObject* b, float ax, float ay, float bx, float by, bool collide);
    int CreateRopeJoint(CPhysicsObject* a, CPhysicsObject* b, float ax, float ay, float bx, float by, float maxLength,
                        bool collide);
    int CreateRevoluteJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float lower, float upper,
                            bool limit, float maxMotorTorque, float motorSpeed, bool motor, bool collide);
    int CreatePrismaticJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float axisX, float axisY,
                             float lower, float upper, bool limit, float maxMotorForce, float motorSpeed, bool motor,
                             bool collide);
    int CreatePulleyJoint(CPhysicsObject* a, CPhysicsObject* b, float gax, float gay, float gbx, float gby, float lax,
                          float lay, float lbx, float lby, float ratio, bool collide);
    int CreateWheelJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float axisX, float axisY, bool motor,
                         float maxMotorTorque, float motorSpeed, float frequency, float dampingRatio, bool collide);
    int CreateWeldJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float referenceDegrees, float frequency,
                        float dampingRatio, bool collide);
    int CreateFrictionJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float maxForce, float maxTorque,
                            bool collide);
    int CreateGearJoint(CPhysicsJoint* joint1, CPhysicsJoint* joint2, float ratio);
    bool DeleteJoint(int id);
    void DestroyJoints();

    // The library world.
    b2World* World() const { return m_pWorld.get(); }

    float m_pixelToMetreScale;
    int m_speed;
    int m_iterations = kPhysicsIterations;
    bool m_paused = false;

protected:
    // One library step; the only place the world is stepped.
    virtual void StepWorld(float timeStep);

private:
    void Init();
    void Forget(CPhysicsObject* object);

    ContactsStack m_contacts;
    ContactRecord* m_pCurrentContact = nullptr;
    std::unique_ptr<b2World> m_pWorld;
    std::unique_ptr<CRunnerContactListener> m_pListener;
    std::unique_ptr<CCategoryContactFilter> m_pFilter;
    std::unique_ptr<CPhysicsDestructionListener> m_pDestruction;
    CollisionCategory m_categories[kCollisionCategories];
    // The physics objects whose bodies this world made.
    std::vector<CPhysicsObject*> m_objects;
};

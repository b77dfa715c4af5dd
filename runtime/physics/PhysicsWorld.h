// A room's physics world: its scale from pixels to world units, the game
// speed it steps at and its gravity.
#pragma once

#include <vector>

class CInstance;
class CPhysicsFixture;
class CPhysicsObject;
class b2World;

class CPhysicsWorld {
public:
    CPhysicsWorld(float pixelsToMetres, int gameSpeed) : m_pixelToMetreScale(pixelsToMetres), m_speed(gameSpeed) {}
    // A copy takes the settings; its bodies are its own.
    CPhysicsWorld(const CPhysicsWorld& other);
    CPhysicsWorld& operator=(const CPhysicsWorld&) = delete;
    // The bodies go with the world; their physics objects are left without one.
    ~CPhysicsWorld();
    void SetGravity(float x, float y);
    // Makes the instance's body from the fixture at its position, the shape
    // moved by the offset (pixels), and stores it in the instance.
    CPhysicsObject* CreateBody(const CPhysicsFixture& fixture, CInstance* inst, float offsetX, float offsetY,
                               bool flag);
    // Destroys a body made by this world (and its physics object).
    void DestroyBody(CPhysicsObject* object);
    // The Box2D world, made on first use.
    b2World* World();
    // The contact points of the instance's body that touch another body now,
    // and the position (pixels) and normal of point i; false when there is
    // no such point.
    int GetCurrentContactPointCount(const CInstance* inst) const;
    bool GetCurrentContactPosition(const CInstance* inst, int index, float& x, float& y) const;
    bool GetCurrentContactNormal(const CInstance* inst, int index, float& x, float& y) const;
    float m_pixelToMetreScale;
    int m_speed;
    float m_gravityX = 0;
    float m_gravityY = 0;

private:
    b2World* m_pWorld = nullptr;
    std::vector<CPhysicsObject*> m_objects;
};

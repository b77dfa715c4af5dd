// A room's physics world: its scale from pixels to world units, the game
// speed it steps at and its gravity.
#pragma once

class CInstance;

class CPhysicsWorld {
public:
    CPhysicsWorld(float pixelsToMetres, int gameSpeed) : m_pixelToMetreScale(pixelsToMetres), m_speed(gameSpeed) {}
    CPhysicsWorld(const CPhysicsWorld&) = default;
    void SetGravity(float x, float y);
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
};

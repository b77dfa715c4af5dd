// A room's physics world: its scale from pixels to world units, the game
// speed it steps at and its gravity.
#pragma once

class CPhysicsWorld {
public:
    CPhysicsWorld(float pixelsToMetres, int gameSpeed) : m_pixelToMetreScale(pixelsToMetres), m_speed(gameSpeed) {}
    CPhysicsWorld(const CPhysicsWorld&) = default;
    void SetGravity(float x, float y);
    float m_pixelToMetreScale;
    int m_speed;
    float m_gravityX = 0;
    float m_gravityY = 0;
};

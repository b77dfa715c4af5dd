// A fixture definition for an instance's body: its shape (polygon points or
// circle radius, in world units) and the material copied from the object.
#pragma once

#include <vector>

class CPhysicsFixture {
public:
    enum Shape { kNone, kPolygon, kCircle };

    void SetPolygonShape() {
        m_shape = kPolygon;
        m_points.clear();
    }
    void AddShapePoint(float x, float y) {
        m_points.push_back(x);
        m_points.push_back(y);
    }
    void SetCircleShape(float radius) {
        m_shape = kCircle;
        m_radius = radius;
    }

    Shape m_shape = kNone;
    std::vector<float> m_points;  // x, y pairs in order
    float m_radius = 0;
    float m_density = 0;
    float m_restitution = 0;
    float m_friction = 0;
    float m_linearDamping = 0;
    float m_angularDamping = 0;
    int m_group = 0;
    bool m_sensor = false;
    bool m_awake = true;
    bool m_kinematic = false;
};

// Fixture definitions by id; destroyed once the body that used one is made.
namespace CPhysicsFixtureFactory {
CPhysicsFixture* CreateFixture();
void DestroyFixture(CPhysicsFixture* fixture);
}  // namespace CPhysicsFixtureFactory

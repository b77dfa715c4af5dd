// A room's physics world.
#include "runtime/physics/PhysicsWorld.h"

#include <box2d/box2d.h>

#include <algorithm>

#include "runtime/physics/PhysicsFixture.h"
#include "runtime/physics/PhysicsObject.h"
#include "runtime/world/Instance.h"

void CPhysicsWorld::SetGravity(float x, float y) {
    m_gravityX = x;
    m_gravityY = y;
}

namespace {

// Calls fn(worldManifold, pointCount) for each touching contact of the body.
template <typename Fn>
void ForEachTouchingContact(const CInstance* inst, Fn fn) {
    const auto* object = inst ? static_cast<const CPhysicsObject*>(inst->i_physicsobject) : nullptr;
    if (!object || !object->m_pBody) return;
    for (const b2ContactEdge* edge = object->m_pBody->GetContactList(); edge; edge = edge->next) {
        const b2Contact* contact = edge->contact;
        if (!contact->IsTouching()) continue;
        b2WorldManifold manifold;
        contact->GetWorldManifold(&manifold);
        if (!fn(manifold, contact->GetManifold()->pointCount)) return;
    }
}

}  // namespace

int CPhysicsWorld::GetCurrentContactPointCount(const CInstance* inst) const {
    int count = 0;
    ForEachTouchingContact(inst, [&](const b2WorldManifold&, int points) {
        count += points;
        return true;
    });
    return count;
}

bool CPhysicsWorld::GetCurrentContactPosition(const CInstance* inst, int index, float& x, float& y) const {
    bool found = false;
    ForEachTouchingContact(inst, [&](const b2WorldManifold& m, int points) {
        if (index < points) {
            x = m.points[index].x / m_pixelToMetreScale;
            y = m.points[index].y / m_pixelToMetreScale;
            found = true;
            return false;
        }
        index -= points;
        return true;
    });
    return found;
}

bool CPhysicsWorld::GetCurrentContactNormal(const CInstance* inst, int index, float& x, float& y) const {
    bool found = false;
    ForEachTouchingContact(inst, [&](const b2WorldManifold& m, int points) {
        if (index < points) {
            x = m.normal.x;
            y = m.normal.y;
            found = true;
            return false;
        }
        index -= points;
        return true;
    });
    return found;
}

namespace CPhysicsFixtureFactory {
CPhysicsFixture* CreateFixture() { return new CPhysicsFixture(); }
void DestroyFixture(CPhysicsFixture* fixture) { delete fixture; }
}  // namespace CPhysicsFixtureFactory

CPhysicsWorld::CPhysicsWorld(const CPhysicsWorld& other)
    : m_pixelToMetreScale(other.m_pixelToMetreScale),
      m_speed(other.m_speed),
      m_gravityX(other.m_gravityX),
      m_gravityY(other.m_gravityY) {}

CPhysicsWorld::~CPhysicsWorld() {
    for (CPhysicsObject* object : m_objects) {
        object->m_pOwner = nullptr;
        object->m_pBody = nullptr;
    }
    delete m_pWorld;
}

b2World* CPhysicsWorld::World() {
    if (!m_pWorld) m_pWorld = new b2World(b2Vec2(m_gravityX, m_gravityY));
    return m_pWorld;
}

CPhysicsObject* CPhysicsWorld::CreateBody(const CPhysicsFixture& fixture, CInstance* inst, float offsetX, float offsetY,
                                          bool) {
    b2World* world = World();
    const float s = m_pixelToMetreScale;
    b2BodyDef def;
    def.type = fixture.m_kinematic ? b2_kinematicBody : fixture.m_density == 0 ? b2_staticBody : b2_dynamicBody;
    def.position.Set(inst->i_x * s, inst->i_y * s);
    def.angle = inst->i_imageangle * PHYSICS_PI / 180.0f;
    def.awake = fixture.m_awake;
    def.linearDamping = fixture.m_linearDamping;
    def.angularDamping = fixture.m_angularDamping;
    b2Body* body = world->CreateBody(&def);
    b2FixtureDef fd;
    fd.density = fixture.m_density;
    fd.friction = fixture.m_friction;
    fd.restitution = fixture.m_restitution;
    fd.isSensor = fixture.m_sensor;
    fd.filter.groupIndex = static_cast<int16_t>(fixture.m_group);
    const b2Vec2 offset(offsetX * s, offsetY * s);
    if (fixture.m_shape == CPhysicsFixture::kCircle) {
        b2CircleShape circle;
        circle.m_radius = fixture.m_radius;
        circle.m_p = offset;
        fd.shape = &circle;
        body->CreateFixture(&fd);
    } else if (fixture.m_shape == CPhysicsFixture::kPolygon && fixture.m_points.size() >= 6) {
        // Box2D keeps at most eight vertices and makes their convex hull.
        b2Vec2 points[b2_maxPolygonVertices];
        const int n = std::min<int>(static_cast<int>(fixture.m_points.size() / 2), b2_maxPolygonVertices);
        for (int i = 0; i < n; ++i) points[i] = b2Vec2(fixture.m_points[2 * i], fixture.m_points[2 * i + 1]) + offset;
        b2PolygonShape polygon;
        polygon.Set(points, n);
        fd.shape = &polygon;
        body->CreateFixture(&fd);
    }
    auto* object = new CPhysicsObject(body);
    object->m_pOwner = this;
    m_objects.push_back(object);
    inst->i_physicsobject = object;
    return object;
}

void CPhysicsWorld::DestroyBody(CPhysicsObject* object) {
    if (!object) return;
    m_objects.erase(std::remove(m_objects.begin(), m_objects.end(), object), m_objects.end());
    if (object->m_pBody && m_pWorld) m_pWorld->DestroyBody(object->m_pBody);
    object->m_pBody = nullptr;
    if (object->m_pOwner == this) {
        object->m_pOwner = nullptr;
        delete object;
    }
}

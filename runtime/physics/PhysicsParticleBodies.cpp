// Particles and the world's fixtures: the particles that may reach a
// fixture's surface within a step are found through the world's broad phase
// and the particle grid; particles and the bodies they touch push each
// other (pressure, and an impulse that stops a particle going into a
// fixture, shared by the particle's and the body's masses); after the
// move, particles are kept out of static fixtures, also those a fast
// particle would have crossed in one step.
#include <algorithm>
#include <cmath>

#include "runtime/physics/PhysicsParticles.h"

namespace {

// The share of a particle's depth in a body it is pushed out by per step.
constexpr float kBodyPushOut = 0.2f;
// The share of its sliding velocity a powder grain loses on a body it touches.
constexpr float kBodyPowderFriction = 0.5f;

// The fixtures of the world that are not sensors, once each.
class FixtureGather : public b2QueryCallback {
public:
    explicit FixtureGather(std::vector<b2Fixture*>* out) : m_out(out) {}
    bool ReportFixture(b2Fixture* fixture) override {
        if (!fixture->IsSensor()) m_out->push_back(fixture);
        return true;
    }

private:
    std::vector<b2Fixture*>* m_out;
};

b2Vec2 ClosestOnSegment(const b2Vec2& a, const b2Vec2& b, const b2Vec2& p) {
    const b2Vec2 e = b - a;
    const float length2 = e.LengthSquared();
    const float t = length2 > 0 ? std::clamp(b2Dot(p - a, e) / length2, 0.0f, 1.0f) : 0.0f;
    return a + t * e;
}

// The distance of p (local to the shape) from a segment with a skin, and
// the direction away from it; a point on the segment takes its normal.
void SegmentDistance(const b2Vec2& a, const b2Vec2& b, float skin, const b2Vec2& p, float* distance, b2Vec2* normal) {
    const b2Vec2 q = ClosestOnSegment(a, b, p);
    const b2Vec2 d = p - q;
    const float length = d.Length();
    *distance = length - skin;
    if (length > b2_epsilon) {
        *normal = (1.0f / length) * d;
    } else {
        b2Vec2 n(b.y - a.y, a.x - b.x);
        n.Normalize();
        *normal = n;
    }
}

// The distance of p from the surface of one child of a shape placed at xf
// (negative inside it) and the direction out of the shape there; false
// when p is further than `reach` from the surface.
bool SurfaceDistance(const b2Shape* shape, int child, const b2Transform& xf, const b2Vec2& p, float reach,
                     float* distance, b2Vec2* normal) {
    const b2Vec2 local = b2MulT(xf, p);
    b2Vec2 n(0, 0);
    switch (shape->GetType()) {
        case b2Shape::e_circle: {
            const auto* circle = static_cast<const b2CircleShape*>(shape);
            const b2Vec2 d = local - circle->m_p;
            const float length = d.Length();
            *distance = length - circle->m_radius;
            n = length > b2_epsilon ? (1.0f / length) * d : b2Vec2(0, -1);
            break;
        }
        case b2Shape::e_polygon: {
            const auto* polygon = static_cast<const b2PolygonShape*>(shape);
            if (polygon->m_count < 3) return false;
            float separation = -b2_maxFloat;
            int face = 0;
            for (int k = 0; k < polygon->m_count; ++k) {
                const float s = b2Dot(polygon->m_normals[k], local - polygon->m_vertices[k]);
                if (s > separation) separation = s, face = k;
            }
            if (separation - polygon->m_radius > reach) return false;
            if (separation <= 0) {
                *distance = separation - polygon->m_radius;
                n = polygon->m_normals[face];
                break;
            }
            *distance = b2_maxFloat;
            for (int k = 0; k < polygon->m_count; ++k) {
                float d;
                b2Vec2 dn;
                SegmentDistance(polygon->m_vertices[k], polygon->m_vertices[(k + 1) % polygon->m_count],
                                polygon->m_radius, local, &d, &dn);
                if (d < *distance) *distance = d, n = dn;
            }
            break;
        }
        case b2Shape::e_edge: {
            const auto* edge = static_cast<const b2EdgeShape*>(shape);
            SegmentDistance(edge->m_vertex1, edge->m_vertex2, edge->m_radius, local, distance, &n);
            break;
        }
        case b2Shape::e_chain: {
            b2EdgeShape edge;
            static_cast<const b2ChainShape*>(shape)->GetChildEdge(&edge, child);
            SegmentDistance(edge.m_vertex1, edge.m_vertex2, edge.m_radius, local, distance, &n);
            break;
        }
        default:
            return false;
    }
    if (*distance > reach) return false;
    *normal = b2Mul(xf.q, n);
    return true;
}

b2AABB Grown(b2AABB box, float by) {
    box.lowerBound -= b2Vec2(by, by);
    box.upperBound += b2Vec2(by, by);
    return box;
}

}  // namespace

void CPhysicsParticleStore::FindBodyContacts(b2World& world) {
    m_bodyContacts.clear();
    m_fixtures.clear();
    if (Count() == 0) return;
    // Far enough for the move of this step too (no particle moves more than
    // a diameter): a particle short of a surface is held to the gap.
    const float diameter = 2 * m_radius;
    const float reach = m_radius + diameter;
    b2AABB all;
    all.lowerBound = all.upperBound = m_positions[0];
    for (const b2Vec2& p : m_positions) {
        all.lowerBound = b2Min(all.lowerBound, p);
        all.upperBound = b2Max(all.upperBound, p);
    }
    if (!all.IsValid()) return;  // a particle at a place that is no number
    FixtureGather gather(&m_fixtures);
    world.QueryAABB(&gather, Grown(all, reach));
    // A fixture of several children is reported once for each.
    std::sort(m_fixtures.begin(), m_fixtures.end());
    m_fixtures.erase(std::unique(m_fixtures.begin(), m_fixtures.end()), m_fixtures.end());

    const float inverseDiameter = 1.0f / diameter;
    const float stride = kParticleLatticeStride * diameter;
    for (b2Fixture* fixture : m_fixtures) {
        const b2Shape* shape = fixture->GetShape();
        b2Body* body = fixture->GetBody();
        const b2Transform& xf = body->GetTransform();
        for (int child = 0; child < shape->GetChildCount(); ++child) {
            ParticlesInBox(Grown(fixture->GetAABB(child), reach));
            for (int i : m_found) {
                if (m_flags[size_t(i)] & kParticleWall) continue;
                float distance;
                b2Vec2 normal;
                if (!SurfaceDistance(shape, child, xf, m_positions[size_t(i)], reach, &distance, &normal)) continue;
                SParticleBodyContact c;
                c.index = i;
                c.body = body;
                c.normal = normal;
                c.point = m_positions[size_t(i)] - distance * normal;
                c.depth = m_radius - distance;
                // A surface weighs as a neighbour a lattice stride away when
                // the particle touches it, so the fluid along a fixture is at
                // rest when it is as dense as elsewhere, and pushed off the
                // fixture by its pressure when it is denser.
                c.weight = std::clamp(1 - (stride - c.depth) * inverseDiameter, 0.0f, 1.0f);
                m_weights[size_t(i)] += c.weight;
                m_bodyContacts.push_back(c);
            }
        }
    }
}

void CPhysicsParticleStore::SolveBodies(float dt) {
    const float critical = 2 * m_radius / dt;
    const float mass = ParticleMass();
    if (!(mass > 0)) return;
    for (const SParticleBodyContact& c : m_bodyContacts) {
        // The fluid's pressure on the body, and the body's back on the particle.
        const float pressure = Pressure(c.index) * c.weight;
        if (!(pressure > 0)) continue;
        const b2Vec2 dv = (pressure * critical) * c.normal;
        m_velocities[size_t(c.index)] += dv;
        b2Body* body = c.body;
        if (body->GetType() == b2_dynamicBody && body->GetMass() > 0)
            body->ApplyLinearImpulse(-mass * dv, c.point, true);
    }
    HoldOffBodies(dt, true);
}

void CPhysicsParticleStore::HoldOffBodies(float dt, bool friction) {
    const float mass = ParticleMass();
    if (!(mass > 0)) return;
    for (const SParticleBodyContact& c : m_bodyContacts) {
        b2Vec2& v = m_velocities[size_t(c.index)];
        b2Body* body = c.body;
        const bool dynamic = body->GetType() == b2_dynamicBody && body->GetMass() > 0;
        // The particle may not go further in; one that is in goes out a share
        // of its depth a step. The impulse that takes is shared with the body.
        const b2Vec2 bodyVelocity = body->GetLinearVelocityFromWorldPoint(c.point);
        const float normalSpeed = b2Dot(v - bodyVelocity, c.normal);
        // One still short of the surface may close the gap, and no more.
        const float wanted = (c.depth > 0 ? kBodyPushOut * c.depth : c.depth) / dt;
        if (normalSpeed >= wanted) continue;
        float inverseMasses = 1 / mass;
        if (dynamic) {
            const b2Vec2 arm = c.point - body->GetWorldCenter();
            const b2Vec2 centre = body->GetLocalCenter();
            const float inertia = body->GetInertia() - body->GetMass() * b2Dot(centre, centre);
            const float turn = b2Cross(arm, c.normal);
            inverseMasses += 1 / body->GetMass() + (inertia > 0 ? turn * turn / inertia : 0);
        }
        const float impulse = (wanted - normalSpeed) / inverseMasses;
        b2Vec2 change = (impulse / mass) * c.normal;
        // Powder grains grip the surface they press on.
        if (friction && (m_flags[size_t(c.index)] & kParticlePowder)) {
            const b2Vec2 relative = v - bodyVelocity;
            change -= kBodyPowderFriction * (relative - b2Dot(relative, c.normal) * c.normal);
        }
        v += change;
        if (dynamic) body->ApplyLinearImpulse(-mass * change, c.point, true);
    }
}

void CPhysicsParticleStore::CollideStatic(const std::vector<b2Vec2>& from) {
    const float damping = std::clamp(m_damping, 0.0f, 1.0f);
    const float diameter = 2 * m_radius;
    for (b2Fixture* fixture : m_fixtures) {
        const b2Body* body = fixture->GetBody();
        if (body->GetType() != b2_staticBody) continue;
        const b2Shape* shape = fixture->GetShape();
        const b2Transform& xf = body->GetTransform();
        for (int child = 0; child < shape->GetChildCount(); ++child) {
            // The grid holds where the particles started; none moved more than a diameter.
            ParticlesInBox(Grown(fixture->GetAABB(child), m_radius + diameter));
            for (int i : m_found) {
                if (m_flags[size_t(i)] & kParticleWall) continue;
                b2Vec2& p = m_positions[size_t(i)];
                b2Vec2& v = m_velocities[size_t(i)];
                const auto takeNormal = [&](const b2Vec2& n) {
                    const float into = b2Dot(v, n);
                    if (into < 0) v -= (damping * into) * n;
                };
                // A step that crossed the surface stops on it.
                const b2Vec2 start = from[size_t(i)];
                if (!(start == p)) {
                    b2RayCastInput in;
                    in.p1 = start;
                    in.p2 = p;
                    in.maxFraction = 1;
                    b2RayCastOutput hit;
                    if (shape->RayCast(&hit, in, xf, child)) {
                        p = start + hit.fraction * (p - start) + m_radius * hit.normal;
                        takeNormal(hit.normal);
                    }
                }
                // Closer than the radius: out to the radius.
                float distance;
                b2Vec2 normal;
                if (SurfaceDistance(shape, child, xf, p, m_radius, &distance, &normal) && distance < m_radius) {
                    p += (m_radius - distance) * normal;
                    takeNormal(normal);
                }
            }
        }
    }
}

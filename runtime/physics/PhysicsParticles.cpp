// The physics world's particle store.
#include "runtime/physics/PhysicsParticles.h"

#include <algorithm>
#include <cmath>

#include <box2d/b2_distance.h>

namespace {

bool Live(uint32_t flags) { return (flags & kParticleZombie) == 0; }

}  // namespace

int CPhysicsParticleStore::Create(const SParticleDef& def) {
    if (m_maxCount > 0 && Count() >= m_maxCount) return -1;
    m_flags.push_back(def.flags & ~kParticleZombie);
    m_positions.push_back(def.position);
    m_velocities.push_back(def.velocity);
    m_colours.push_back(def.colour);
    m_userData.push_back(def.userData);
    m_groups.push_back(def.group);
    return Count() - 1;
}

void CPhysicsParticleStore::Destroy(int index) {
    if (index < 0 || index >= Count()) return;
    m_flags[size_t(index)] |= kParticleZombie;
}

int CPhysicsParticleStore::DestroyInShape(const ParticleShapes& shapes, const b2Transform& xf) {
    int count = 0;
    for (int i = 0; i < Count(); ++i) {
        if (!Live(m_flags[size_t(i)])) continue;
        bool inside = false;
        for (const b2Shape* shape : shapes) inside = inside || shape->TestPoint(xf, m_positions[size_t(i)]);
        if (!inside) continue;
        m_flags[size_t(i)] |= kParticleZombie;
        ++count;
    }
    return count;
}

namespace {

const b2Transform kIdentity(b2Vec2(0, 0), b2Rot(0));

// The lattice points over the pieces' common bounding box, in rows and columns.
struct SLattice {
    float x0 = 0, y0 = 0;
    int64_t columns = 0, rows = 0;
};

SLattice LatticeOf(const ParticleShapes& shapes, float stride) {
    SLattice l;
    bool any = false;
    b2AABB all;
    for (const b2Shape* shape : shapes)
        for (int child = 0; child < shape->GetChildCount(); ++child) {
            b2AABB box;
            shape->ComputeAABB(&box, kIdentity, child);
            if (any)
                all.Combine(box);
            else
                all = box;
            any = true;
        }
    if (!any) return l;
    l.x0 = std::floor(all.lowerBound.x / stride) * stride;
    l.y0 = std::floor(all.lowerBound.y / stride) * stride;
    const double w = std::ceil((double(all.upperBound.x) - l.x0) / stride);
    const double h = std::ceil((double(all.upperBound.y) - l.y0) / stride);
    l.columns = std::isfinite(w) && w > 0 ? int64_t(std::min(w, 1e12)) : 0;
    l.rows = std::isfinite(h) && h > 0 ? int64_t(std::min(h, 1e12)) : 0;
    return l;
}

bool InsideAny(const ParticleShapes& shapes, const b2Transform& xf, const b2Vec2& p) {
    for (const b2Shape* shape : shapes)
        if (shape->TestPoint(xf, p)) return true;
    return false;
}

}  // namespace

double CPhysicsParticleStore::LatticePoints(const ParticleShapes& shapes) const {
    const float stride = kParticleLatticeStride * 2 * m_radius;
    if (!(stride > 0)) return 0;
    const SLattice l = LatticeOf(shapes, stride);
    return double(l.columns) * double(l.rows);
}

float CPhysicsParticleStore::ParticleMass() const {
    const float stride = kParticleLatticeStride * 2 * m_radius;
    return m_density * stride * stride;
}

CPhysicsParticleGroup* CPhysicsParticleStore::CreateGroup(const SParticleGroupDef& def, const ParticleShapes& shapes) {
    auto owned = std::make_unique<CPhysicsParticleGroup>();
    CPhysicsParticleGroup* group = owned.get();
    group->m_groupFlags = def.groupFlags;
    group->m_position = def.position;
    group->m_angle = def.angle;
    group->m_strength = def.strength;
    group->m_userData = def.userData;
    m_ownedGroups.push_back(std::move(owned));

    const float stride = kParticleLatticeStride * 2 * m_radius;
    if (!(stride > 0)) return group;
    const b2Transform placed(def.position, b2Rot(def.angle));
    const SLattice lattice = LatticeOf(shapes, stride);
    // Counted, not stepped by adding: far from the origin a small stride
    // added to a coordinate can leave it where it was.
    for (int64_t iy = 0; iy < lattice.rows; ++iy)
        for (int64_t ix = 0; ix < lattice.columns; ++ix) {
            const b2Vec2 local(lattice.x0 + float(ix) * stride, lattice.y0 + float(iy) * stride);
            if (!InsideAny(shapes, kIdentity, local)) continue;
            SParticleDef p;
            p.flags = def.flags;
            p.position = b2Mul(placed, local);
            // A spinning group moves each particle around the group's place.
            const b2Vec2 arm = p.position - def.position;
            p.velocity = def.linearVelocity + b2Cross(def.angularVelocity, arm);
            p.colour = def.colour;
            p.userData = def.userData;
            p.group = group;
            if (Create(p) < 0) return group;
        }
    return group;
}

void CPhysicsParticleStore::JoinGroups(CPhysicsParticleGroup* a, CPhysicsParticleGroup* b) {
    if (!a || !b || a == b) return;
    for (CPhysicsParticleGroup*& g : m_groups)
        if (g == b) g = a;
    std::erase_if(m_ownedGroups, [b](const auto& owned) { return owned.get() == b; });
}

void CPhysicsParticleStore::DestroyGroup(CPhysicsParticleGroup* group) {
    if (!group) return;
    for (int i = 0; i < Count(); ++i)
        if (m_groups[size_t(i)] == group) {
            m_flags[size_t(i)] |= kParticleZombie;
            m_groups[size_t(i)] = nullptr;
        }
    std::erase_if(m_ownedGroups, [group](const auto& owned) { return owned.get() == group; });
}

int CPhysicsParticleStore::GroupCount(const CPhysicsParticleGroup* group) const {
    if (!group) return 0;
    return int(std::count(m_groups.begin(), m_groups.end(), group));
}

std::vector<int> CPhysicsParticleStore::GroupParticles(const CPhysicsParticleGroup* group) const {
    std::vector<int> out;
    if (!group) return out;
    for (int i = 0; i < Count(); ++i)
        if (m_groups[size_t(i)] == group) out.push_back(i);
    return out;
}

SParticleGroupMotion CPhysicsParticleStore::GroupMotion(const CPhysicsParticleGroup* group) const {
    SParticleGroupMotion m;
    const std::vector<int> members = GroupParticles(group);
    if (members.empty()) return m;
    const float each = ParticleMass();
    for (int i : members) {
        m.centre += m_positions[size_t(i)];
        m.velocity += m_velocities[size_t(i)];
    }
    const float n = float(members.size());
    m.mass = each * n;
    m.centre *= 1.0f / n;
    m.velocity *= 1.0f / n;
    float angularMomentum = 0;
    for (int i : members) {
        const b2Vec2 arm = m_positions[size_t(i)] - m.centre;
        const b2Vec2 dv = m_velocities[size_t(i)] - m.velocity;
        m.inertia += each * b2Dot(arm, arm);
        angularMomentum += each * b2Cross(arm, dv);
    }
    m.angularVelocity = m.inertia > 0 ? angularMomentum / m.inertia : 0;
    return m;
}

void CPhysicsParticleStore::Compact() {
    size_t out = 0;
    for (size_t i = 0; i < m_flags.size(); ++i) {
        if (!Live(m_flags[i])) continue;
        m_flags[out] = m_flags[i];
        m_positions[out] = m_positions[i];
        m_velocities[out] = m_velocities[i];
        m_colours[out] = m_colours[i];
        m_userData[out] = m_userData[i];
        m_groups[out] = m_groups[i];
        ++out;
    }
    m_flags.resize(out);
    m_positions.resize(out);
    m_velocities.resize(out);
    m_colours.resize(out);
    m_userData.resize(out);
    m_groups.resize(out);
}

void CPhysicsParticleStore::Collide(const b2World& world, int i, const b2Vec2& from) {
    b2Vec2& p = m_positions[size_t(i)];
    b2Vec2& v = m_velocities[size_t(i)];
    const float damping = std::clamp(m_damping, 0.0f, 1.0f);
    const auto takeNormal = [&](const b2Vec2& n) {
        const float into = b2Dot(v, n);
        if (into < 0) v -= (damping * into) * n;
    };
    for (const b2Body* body = world.GetBodyList(); body; body = body->GetNext()) {
        if (body->GetType() != b2_staticBody) continue;
        const b2Transform& xf = body->GetTransform();
        for (const b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) {
            if (f->IsSensor()) continue;
            const b2Shape* shape = f->GetShape();
            for (int child = 0; child < shape->GetChildCount(); ++child) {
                // A step that crossed the surface stops on it.
                b2RayCastInput in;
                in.p1 = from;
                in.p2 = p;
                in.maxFraction = 1;
                b2RayCastOutput hit;
                if (!(from == p) && shape->RayCast(&hit, in, xf, child)) {
                    p = from + hit.fraction * (p - from) + m_radius * hit.normal;
                    takeNormal(hit.normal);
                }
                // Closer than the radius: out to the radius.
                b2DistanceInput d;
                d.proxyA.Set(shape, child);
                d.proxyB.Set(&p, 1, 0);
                d.transformA = xf;
                d.transformB = b2Transform(b2Vec2(0, 0), b2Rot(0));
                d.useRadii = true;
                b2SimplexCache cache;
                cache.count = 0;
                b2DistanceOutput out;
                b2Distance(&out, &cache, &d);
                if (out.distance > 0 && out.distance < m_radius) {
                    b2Vec2 n = out.pointB - out.pointA;
                    n.Normalize();
                    p = out.pointA + m_radius * n;
                    takeNormal(n);
                }
            }
        }
    }
}

void CPhysicsParticleStore::Step(const b2World& world, float dt) {
    Compact();
    if (!(dt > 0)) return;
    const b2Vec2 gravity = m_gravityScale * world.GetGravity();
    for (int i = 0; i < Count(); ++i) {
        if (m_flags[size_t(i)] & kParticleWall) {
            m_velocities[size_t(i)].SetZero();
            continue;
        }
        const b2Vec2 from = m_positions[size_t(i)];
        m_velocities[size_t(i)] += dt * gravity;
        m_positions[size_t(i)] += dt * m_velocities[size_t(i)];
        Collide(world, i, from);
    }
}

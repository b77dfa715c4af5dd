// The physics world's particle store.
#include "runtime/physics/PhysicsParticles.h"

#include <algorithm>
#include <cmath>

namespace {

// Destroyed particles keep their slots until Compact, so a valid index alone doesn't mean the
// particle still exists.
bool Live(uint32_t flags) { return (flags & kParticleZombie) == 0; }

}  // namespace

int CPhysicsParticleStore::Create(const SParticleDef& def) {
    // Count() is the array length, so particles marked destroyed still take up room. With a
    // maximum of 100 and 100 entries, 10 of them destroyed, this returns -1 until Compact has run.
    if (m_maxCount > 0 && Count() >= m_maxCount) return -1;
    m_flags.push_back(def.flags & ~kParticleZombie);
    m_positions.push_back(def.position);
    m_velocities.push_back(def.velocity);
    m_colours.push_back(def.colour);
    m_userData.push_back(def.userData);
    m_groups.push_back(def.group);
    // A placeholder that keeps this array as long as the others; one index addresses them all, so
    // a push left out here would shift the entries that follow.
    m_rest.emplace_back(0, 0);
    return Count() - 1;
}

// Setting the bit moves nothing, so indices held by callers, pairs and triads stay correct until
// Compact. A second call on the same index changes nothing.
void CPhysicsParticleStore::Destroy(int index) {
    if (index < 0 || index >= Count()) return;
    m_flags[size_t(index)] |= kParticleZombie;
}

int CPhysicsParticleStore::DestroyInShape(const ParticleShapes& shapes, const b2Transform& xf) {
    int count = 0;
    for (int i = 0; i < Count(); ++i) {
        // Passing over particles already marked keeps the result to those this call destroys.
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

// Shapes are measured and tested in their own frame; the placement is applied afterwards, to the
// single lattice points.
const b2Transform kIdentity(b2Vec2(0, 0), b2Rot(0));

// The lattice points over the pieces' common bounding box, in rows and columns.
struct SLattice {
    float x0 = 0, y0 = 0;
    int64_t columns = 0, rows = 0;
};

// The origin is rounded down to a multiple of the stride. With stride 1.5 and a box from x = -2 to
// 2, x0 is -3 and the width is ceil(5 / 1.5) = 4 columns, at -3, -1.5, 0 and 1.5. An upper edge
// lying exactly on a lattice line gets no column of its own.
SLattice LatticeOf(const ParticleShapes& shapes, float stride) {
    SLattice l;
    bool any = false;
    b2AABB all;
    for (const b2Shape* shape : shapes)
        for (int child = 0; child < shape->GetChildCount(); ++child) {
            b2AABB box;
            shape->ComputeAABB(&box, kIdentity, child);
            // A default b2AABB has no set bounds, so the first box is copied and later ones are
            // merged into it.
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
    // Converting a NaN, an infinity or a huge double to int64_t is undefined, so non-finite sizes
    // become 0 and large ones stop at 1e12.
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

// Multiplied as doubles because two capped sides give 1e24, beyond int64_t. CreateGroup walks
// whatever lattice it is given, so a caller that wants kMaxParticleLatticePoints respected has to
// ask here first.
double CPhysicsParticleStore::LatticePoints(const ParticleShapes& shapes) const {
    const float stride = kParticleLatticeStride * 2 * m_radius;
    // Written as a negation so that a NaN radius is caught along with zero and negative ones.
    if (!(stride > 0)) return 0;
    const SLattice l = LatticeOf(shapes, stride);
    return double(l.columns) * double(l.rows);
}

// With the default radius and density the stride is 0.75 * 2 * 1 = 1.5, which gives a mass of
// 2.25.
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
    // The store owns the group from here on; particles and the caller hold bare pointers, which
    // end with DestroyGroup or with being the second group of JoinGroups.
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
            // The test uses the unplaced point and the transform follows, so the lattice turns
            // with the group and its spacing is the same at any angle.
            if (!InsideAny(shapes, kIdentity, local)) continue;
            SParticleDef p;
            p.flags = def.flags;
            p.position = b2Mul(placed, local);
            // A spinning group moves each particle around the group's place.
            const b2Vec2 arm = p.position - def.position;
            // The cross product turns the arm a quarter turn and scales it: angular velocity 2 and
            // arm (3, 0) add (0, 6).
            p.velocity = def.linearVelocity + b2Cross(def.angularVelocity, arm);
            p.colour = def.colour;
            p.userData = def.userData;
            p.group = group;
            // A full store ends this row; later rows stop at their first inside point too, since
            // nothing frees a slot during the fill. The group keeps the particles already made.
            if (Create(p) < 0) break;
        }
    MakePairsAndTriads(GroupParticles(group), nullptr);
    return group;
}

void CPhysicsParticleStore::JoinGroups(CPhysicsParticleGroup* a, CPhysicsParticleGroup* b) {
    if (!a || !b || a == b) return;
    // The seam between the two gets its pairs and triads, as if the joined
    // group had been made whole; those inside each side stay.
    std::vector<int> members;
    for (int i = 0; i < Count(); ++i)
        if (Live(m_flags[size_t(i)]) && (m_groups[size_t(i)] == a || m_groups[size_t(i)] == b)) members.push_back(i);
    // This has to come before the particles are renamed: the seam is recognised by which particles
    // still name b, and its strength is the lower of the two groups'.
    MakePairsAndTriads(members, b);
    for (CPhysicsParticleGroup*& g : m_groups)
        if (g == b) g = a;
    a->m_hasRest = false;  // a rigid group takes the joined shape as it is
    // Destroyed particles were renamed above as well, so no entry of m_groups still points at b
    // when it is freed.
    std::erase_if(m_ownedGroups, [b](const auto& owned) { return owned.get() == b; });
}

void CPhysicsParticleStore::DestroyGroup(CPhysicsParticleGroup* group) {
    if (!group) return;
    for (int i = 0; i < Count(); ++i)
        if (m_groups[size_t(i)] == group) {
            m_flags[size_t(i)] |= kParticleZombie;
            // The particle's slot outlives the group, so its pointer is cleared now instead of
            // being left to Compact.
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

// All particles weigh the same, so plain averages give the centre and velocity. A second pass
// measures spin about that centre as angular momentum over inertia. Two particles at (-1, 0) and
// (1, 0) moving at (0, -2) and (0, 2) give 4m / 2m = 2.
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
    // A single particle, or several at one point, has no inertia and reports no spin.
    m.angularVelocity = m.inertia > 0 ? angularMomentum / m.inertia : 0;
    return m;
}

// Survivors slide down in place and keep their order. `out` can't pass `i`, so no entry is
// overwritten before it is read. Live, destroyed, live, live renumbers to 0, -1, 1, 2.
void CPhysicsParticleStore::Compact() {
    bool any = false;
    for (uint32_t f : m_flags) any = any || !Live(f);
    if (!any) return;
    // Old index to new, -1 for a destroyed particle.
    std::vector<int> renumbered(m_flags.size(), -1);
    size_t out = 0;
    for (size_t i = 0; i < m_flags.size(); ++i) {
        if (!Live(m_flags[i])) continue;
        renumbered[i] = int(out);
        m_flags[out] = m_flags[i];
        m_positions[out] = m_positions[i];
        m_velocities[out] = m_velocities[i];
        m_colours[out] = m_colours[i];
        m_userData[out] = m_userData[i];
        m_groups[out] = m_groups[i];
        m_rest[out] = m_rest[i];
        ++out;
    }
    m_flags.resize(out);
    m_positions.resize(out);
    m_velocities.resize(out);
    m_colours.resize(out);
    m_userData.resize(out);
    m_groups.resize(out);
    m_rest.resize(out);
    // Rewrites the index in place and tells whether its particle survived. It must run once per
    // index, because a second run would look up a new number as if it were an old one.
    const auto now = [&](int& index) {
        index = renumbered[size_t(index)];
        return index >= 0;
    };
    // Every index is renumbered, so none of the calls may be skipped.
    std::erase_if(m_pairs, [&](SParticlePair& p) {
        const bool a = now(p.a), b = now(p.b);
        return !(a && b);
    });
    std::erase_if(m_triads, [&](SParticleTriad& t) {
        const bool a = now(t.a), b = now(t.b), c = now(t.c);
        return !(a && b && c);
    });
}

void CPhysicsParticleStore::MakePairsAndTriads(const std::vector<int>& members, const CPhysicsParticleGroup* across) {
    bool anyShaped = false;
    for (int i : members) anyShaped = anyShaped || (m_flags[size_t(i)] & (kParticleSpring | kParticleElastic)) != 0;
    if (!anyShaped) return;
    const float stride = kParticleLatticeStride * 2 * m_radius;
    // At the default radius this is 2.25, which takes in lattice sides (1.5) and diagonals (about
    // 2.12) but not particles two strides apart (3).
    const float triadReach = kParticleTriadReach * stride;
    const auto wants = [&](int i, uint32_t flag) { return (m_flags[size_t(i)] & flag) != 0; };
    // For a seam, at least one particle must belong to `across` and one must not, so links inside
    // either side aren't made twice.
    const auto spans = [&](std::initializer_list<int> ids) {
        if (!across) return true;
        bool in = false, out = false;
        for (int i : ids) (m_groups[size_t(i)] == across ? in : out) = true;
        return in && out;
    };
    // Starts at 1, so a group strength above 1 has no effect, and the weakest group decides: 0.3
    // joined to 0.8 gives 0.3.
    const auto strengthOf = [&](std::initializer_list<int> ids) {
        float s = 1;
        for (int i : ids)
            if (const CPhysicsParticleGroup* g = m_groups[size_t(i)]) s = std::min(s, g->m_strength);
        return s;
    };
    // Neighbours within the triad reach (the larger), by a sort along x.
    std::vector<int> order(members);
    std::sort(order.begin(), order.end(),
              [&](int a, int b) { return m_positions[size_t(a)].x < m_positions[size_t(b)].x; });
    // Holds positions in `order`, not particle indices, and lists a neighbour just under the
    // earlier of the two.
    std::vector<std::vector<int>> near(order.size());
    for (size_t u = 0; u < order.size(); ++u)
        for (size_t v = u + 1; v < order.size(); ++v) {
            const b2Vec2 d = m_positions[size_t(order[v])] - m_positions[size_t(order[u])];
            // The order along x means that all later particles are at least this far away, so the
            // search can stop.
            if (d.x > triadReach) break;
            if (d.LengthSquared() >= triadReach * triadReach) continue;
            near[u].push_back(int(v));
            const int a = std::min(order[u], order[v]), b = std::max(order[u], order[v]);
            if (wants(a, kParticleSpring) && wants(b, kParticleSpring) && spans({a, b}))
                m_pairs.push_back({a, b, d.Length(), strengthOf({a, b})});
        }
    for (size_t u = 0; u < order.size(); ++u)
        for (size_t x = 0; x < near[u].size(); ++x)
            for (size_t y = x + 1; y < near[u].size(); ++y) {
                const int v = near[u][x], w = near[u][y];
                // The later two corners must be neighbours as well, and that link is stored under
                // the smaller position. Taking u as the earliest corner yields a triangle once.
                const auto& nv = near[size_t(std::min(v, w))];
                if (std::find(nv.begin(), nv.end(), std::max(v, w)) == nv.end()) continue;
                const int a = order[u], b = order[size_t(v)], c = order[size_t(w)];
                if (!wants(a, kParticleElastic) || !wants(b, kParticleElastic) || !wants(c, kParticleElastic)) continue;
                if (!spans({a, b, c})) continue;
                // The cross product of two edges is compared below: half a lattice cell gives
                // stride squared, 2.25 by default, against a limit of 0.5625.
                const b2Vec2 pa = m_positions[size_t(a)], pb = m_positions[size_t(b)], pc = m_positions[size_t(c)];
                // A flat triangle holds no shape.
                if (std::fabs(b2Cross(pb - pa, pc - pa)) < kParticleTriadMinArea * stride * stride) continue;
                const b2Vec2 centre = (1.0f / 3) * (pa + pb + pc);
                // Corners are kept relative to their centre, so the rest shape doesn't depend on
                // where the group was placed.
                m_triads.push_back({a, b, c, pa - centre, pb - centre, pc - centre, strengthOf({a, b, c})});
            }
}

// The particle solver's step: the contact grid, the passes over particle
// contacts (pressure, damping, viscosity, powder, surface tension, solid
// groups, colour mixing), the shapes groups keep (elastic triads, spring
// pairs, rigid groups) and integration. The exchange with bodies is in
// PhysicsParticleBodies.cpp.
//
// Every pass changes velocities in place, contact after contact, so what
// one contact did is seen by the next (a single Gauss-Seidel sweep). The
// strengths are shares of the velocity a particle may gain in one step,
// which is at most a diameter a step (the critical velocity); that keeps
// the solver stable at any particle size and time step.
#include <algorithm>
#include <cmath>

#include "runtime/physics/PhysicsParticles.h"

namespace {

// A particle's weight at rest on the fill lattice (four neighbours a
// stride apart), above which it is pushed out by pressure, and the most
// weight the pressure counts.
constexpr float kRestWeight = 1.0f;
constexpr float kMaxWeight = 5.0f;
constexpr float kPressureStrength = 0.05f;
constexpr float kViscousStrength = 1.5f;
// Every fluid is a little viscous, or a sloshing tank would never settle.
constexpr float kBaseViscosity = 0.05f;
// Powder keeps neighbours further apart than this weight and rubs off this
// share of their sliding velocity.
constexpr float kPowderMinWeight = 0.25f;
constexpr float kPowderStrength = 0.5f;
constexpr float kPowderFriction = 0.8f;
constexpr float kTensileStrength = 0.5f;
constexpr float kEjectionStrength = 0.5f;
constexpr float kElasticStrength = 0.25f;
// Spring pairs take back the share of their error in length their group's
// strength gives in one step, solved in this many sweeps, each followed by
// the hold of the bodies the particles touch: so the weight of a spring
// block reaches the floor through all its rows in the same step, and its
// upper rows do not sink into the lower ones (which a softer or single
// sweep lets them do until the lattice folds).
constexpr int kSpringSweeps = 8;
// The share of its way back to its place in a rigid group a particle goes per step.
constexpr float kRigidStiffness = 0.5f;
// Particles keep at least a lattice stride from wall particles, pushed out
// by this share of how much closer they are.
constexpr float kWallStrength = 0.5f;
// The share of the colour difference two mixing particles trade per step,
// in 256ths.
constexpr int kColourMixingShare = 64;

constexpr int kCellBits = 16;
constexpr uint32_t kCellLimit = (1u << kCellBits) - 1;
constexpr uint64_t kIndexMask = 0xFFFFFFFFull;

uint64_t CellKey(uint32_t cx, uint32_t cy) { return uint64_t(cy) << 48 | uint64_t(cx) << 32; }
uint32_t CellX(uint64_t key) { return uint32_t(key >> 32) & kCellLimit; }
uint32_t CellY(uint64_t key) { return uint32_t(key >> 48); }

uint32_t CellOf(float coordinate, float origin, float size) {
    const float c = std::floor((coordinate - origin) / size);
    if (!(c > 0)) return 0;  // also not-a-number
    return c >= float(kCellLimit) ? kCellLimit : uint32_t(c);
}

// A particle's share of an exchange with another: wall particles have no
// share (they do not move), others share equally.
float InverseMass(uint32_t flags) { return (flags & kParticleWall) ? 0.0f : 1.0f; }

}  // namespace

float CPhysicsParticleStore::Pressure(int i) const {
    const float w = std::min(m_weights[size_t(i)], kMaxWeight);
    return w > kRestWeight ? kPressureStrength * (w - kRestWeight) : 0.0f;
}

void CPhysicsParticleStore::ParticlesInBox(const b2AABB& box) {
    m_found.clear();
    if (m_cellKeys.empty()) return;
    const uint32_t x0 = CellOf(box.lowerBound.x, m_gridOrigin.x, m_cellSize);
    const uint32_t x1 = CellOf(box.upperBound.x, m_gridOrigin.x, m_cellSize);
    const uint32_t y0 = CellOf(box.lowerBound.y, m_gridOrigin.y, m_cellSize);
    const uint32_t y1 = CellOf(box.upperBound.y, m_gridOrigin.y, m_cellSize);
    for (uint32_t cy = y0; cy <= y1; ++cy) {
        auto it = std::lower_bound(m_cellKeys.begin(), m_cellKeys.end(), CellKey(x0, cy));
        const uint64_t last = CellKey(x1, cy) | kIndexMask;
        for (; it != m_cellKeys.end() && *it <= last; ++it) m_found.push_back(int(*it & kIndexMask));
        if (cy == kCellLimit) break;
    }
}

void CPhysicsParticleStore::FindContacts() {
    const size_t n = size_t(Count());
    m_contacts.clear();
    m_weights.assign(n, 0.0f);
    m_cellKeys.resize(n);
    if (n == 0) return;
    const float diameter = 2 * m_radius;
    m_cellSize = diameter;
    b2Vec2 lo = m_positions[0];
    for (const b2Vec2& p : m_positions) lo = b2Min(lo, p);
    m_gridOrigin = lo;
    for (size_t i = 0; i < n; ++i)
        m_cellKeys[i] = CellKey(CellOf(m_positions[i].x, lo.x, diameter), CellOf(m_positions[i].y, lo.y, diameter)) | i;
    std::sort(m_cellKeys.begin(), m_cellKeys.end());

    const float reach2 = diameter * diameter;
    const float inverseDiameter = 1.0f / diameter;
    const auto test = [&](uint64_t ka, uint64_t kb) {
        const int a = int(ka & kIndexMask), b = int(kb & kIndexMask);
        const b2Vec2 d = m_positions[size_t(b)] - m_positions[size_t(a)];
        const float d2 = d.LengthSquared();
        if (d2 >= reach2) return;
        if ((m_flags[size_t(a)] & m_flags[size_t(b)] & kParticleWall) != 0) return;  // two walls never move
        const float distance = std::sqrt(d2);
        SParticleContact c;
        c.a = a;
        c.b = b;
        c.weight = 1 - distance * inverseDiameter;
        // Two particles on one spot push apart along an axis of their own.
        c.normal = distance > b2_epsilon ? (1.0f / distance) * d : b2Vec2(0, 1);
        m_weights[size_t(a)] += c.weight;
        m_weights[size_t(b)] += c.weight;
        m_contacts.push_back(c);
    };
    // Cells are sorted by row, then column: each run of one cell meets
    // itself, the cell to its right and the three cells of the next row,
    // whose start only moves forward from cell to cell.
    constexpr uint64_t kCellMask = ~kIndexMask;
    size_t below = 0;
    for (size_t r = 0; r < n;) {
        const uint64_t cell = m_cellKeys[r] & kCellMask;
        size_t end = r;
        while (end < n && (m_cellKeys[end] & kCellMask) == cell) ++end;
        const uint32_t cx = CellX(cell), cy = CellY(cell);
        for (size_t a = r; a < end; ++a)
            for (size_t b = a + 1; b < end; ++b) test(m_cellKeys[a], m_cellKeys[b]);
        if (cx < kCellLimit) {
            const uint64_t right = CellKey(cx + 1, cy);
            for (size_t q = end; q < n && (m_cellKeys[q] & kCellMask) == right; ++q)
                for (size_t a = r; a < end; ++a) test(m_cellKeys[a], m_cellKeys[q]);
        }
        if (cy < kCellLimit) {
            const uint64_t first = CellKey(cx > 0 ? cx - 1 : 0, cy + 1);
            const uint64_t last = CellKey(std::min(cx + 1, kCellLimit), cy + 1) | kIndexMask;
            below = std::max(below, end);
            while (below < n && m_cellKeys[below] < first) ++below;
            for (size_t q = below; q < n && m_cellKeys[q] <= last; ++q)
                for (size_t a = r; a < end; ++a) test(m_cellKeys[a], m_cellKeys[q]);
        }
        r = end;
    }
}

void CPhysicsParticleStore::SolveSprings(float dt) {
    // The share of a pair's error one sweep takes back, for the strength
    // met last (a group's pairs come together).
    float strength = 1, share = 1;
    for (const SParticlePair& pair : m_pairs) {
        const uint32_t fa = m_flags[size_t(pair.a)], fb = m_flags[size_t(pair.b)];
        if ((fa & fb & kParticleSpring) == 0) continue;
        const float ia = InverseMass(fa), ib = InverseMass(fb);
        if (ia + ib == 0) continue;
        if (pair.strength != strength) {
            strength = pair.strength;
            share = 1 - std::pow(1 - std::clamp(strength, 0.0f, 1.0f), 1.0f / float(kSpringSweeps));
        }
        b2Vec2& va = m_velocities[size_t(pair.a)];
        b2Vec2& vb = m_velocities[size_t(pair.b)];
        // Where the step would take them.
        const b2Vec2 d = (m_positions[size_t(pair.b)] + dt * vb) - (m_positions[size_t(pair.a)] + dt * va);
        const float length = d.Length();
        if (!(length > b2_epsilon)) continue;
        const b2Vec2 fix = (share * (pair.distance - length) / (length * dt)) * d;
        va -= (ia / (ia + ib)) * fix;
        vb += (ib / (ia + ib)) * fix;
    }
}

void CPhysicsParticleStore::SolveShapes(float dt) {
    const float inverseDt = 1.0f / dt;
    if (!m_pairs.empty())
        for (int k = 0; k < kSpringSweeps; ++k) {
            SolveSprings(dt);
            HoldOffBodies(dt, false);
        }
    for (const SParticleTriad& t : m_triads) {
        const int at[3] = {t.a, t.b, t.c};
        if ((m_flags[size_t(t.a)] & m_flags[size_t(t.b)] & m_flags[size_t(t.c)] & kParticleElastic) == 0) continue;
        const b2Vec2 rest[3] = {t.pa, t.pb, t.pc};
        b2Vec2 q[3];
        for (int k = 0; k < 3; ++k) q[k] = m_positions[size_t(at[k])] + dt * m_velocities[size_t(at[k])];
        const b2Vec2 centre = (1.0f / 3) * (q[0] + q[1] + q[2]);
        // The turn that best lays the rest triangle over the present one.
        float sine = 0, cosine = 0;
        for (int k = 0; k < 3; ++k) {
            const b2Vec2 now = q[k] - centre;
            sine += b2Cross(rest[k], now);
            cosine += b2Dot(rest[k], now);
        }
        const float norm = std::sqrt(sine * sine + cosine * cosine);
        if (!(norm > 0)) continue;
        b2Rot r;
        r.s = sine / norm;
        r.c = cosine / norm;
        const float share = kElasticStrength * t.strength * inverseDt;
        for (int k = 0; k < 3; ++k) {
            if (m_flags[size_t(at[k])] & kParticleWall) continue;
            m_velocities[size_t(at[k])] += share * (centre + b2Mul(r, rest[k]) - q[k]);
        }
    }
}

void CPhysicsParticleStore::SolveContacts(float dt) {
    const float critical = 2 * m_radius / dt;
    const float damping = std::clamp(m_damping, 0.0f, 1.0f);
    for (const SParticleContact& c : m_contacts) {
        const uint32_t fa = m_flags[size_t(c.a)], fb = m_flags[size_t(c.b)];
        const float ia = InverseMass(fa), ib = InverseMass(fb);
        const float sa = ia / (ia + ib), sb = ib / (ia + ib);
        const float w = c.weight;
        const b2Vec2 n = c.normal;
        b2Vec2& va = m_velocities[size_t(c.a)];
        b2Vec2& vb = m_velocities[size_t(c.b)];
        const uint32_t either = fa | fb, both = fa & fb;

        // Apart (positive) or together along the normal, as a velocity.
        // Powder has no fluid pressure: its grains only keep their spacing.
        float push = (both & kParticlePowder) ? 0.0f : (Pressure(c.a) + Pressure(c.b)) * w;
        if ((either & kParticlePowder) && w > kPowderMinWeight) push += kPowderStrength * (w - kPowderMinWeight);
        if (both & kParticleTensile) push -= kTensileStrength * w * (1 - w);
        const CPhysicsParticleGroup* ga = m_groups[size_t(c.a)];
        const CPhysicsParticleGroup* gb = m_groups[size_t(c.b)];
        if (ga != gb &&
            ((ga && (ga->m_groupFlags & kParticleGroupSolid)) || (gb && (gb->m_groupFlags & kParticleGroupSolid))))
            push += kEjectionStrength * w;
        const bool wall = (either & kParticleWall) != 0;
        if (wall && w > kPowderMinWeight) push += kWallStrength * (w - kPowderMinWeight);
        if (push != 0) {
            const b2Vec2 dv = (push * critical) * n;
            va -= sa * dv;
            vb += sb * dv;
        }

        const b2Vec2 relative = vb - va;
        const float closing = b2Dot(relative, n);
        if (closing < 0) {
            // A wall is not gone into at all.
            const b2Vec2 dv = ((wall ? 1.0f : std::min(damping * w, 1.0f)) * closing) * n;
            va += sa * dv;
            vb -= sb * dv;
        }
        {
            const float viscosity = (either & kParticleViscous) ? kViscousStrength : kBaseViscosity;
            const b2Vec2 dv = std::min(viscosity * w, 1.0f) * (vb - va);
            va += sa * dv;
            vb -= sb * dv;
        }
        if (either & kParticlePowder) {
            const b2Vec2 r = vb - va;
            const b2Vec2 sliding = r - b2Dot(r, n) * n;
            const b2Vec2 dv = kPowderFriction * sliding;
            va += sa * dv;
            vb -= sb * dv;
        }
    }
}

void CPhysicsParticleStore::MixColours() {
    for (const SParticleContact& c : m_contacts) {
        if ((m_flags[size_t(c.a)] & m_flags[size_t(c.b)] & kParticleColourMixing) == 0) continue;
        SParticleColour& a = m_colours[size_t(c.a)];
        SParticleColour& b = m_colours[size_t(c.b)];
        // What one gains the other loses, so the sum stays.
        for (uint8_t* channel : {&a.r, &a.g, &a.b, &a.a}) {
            uint8_t* other = &b.r + (channel - &a.r);
            const int delta = ((int(*other) - int(*channel)) * kColourMixingShare) >> 8;
            *channel = uint8_t(int(*channel) + delta);
            *other = uint8_t(int(*other) - delta);
        }
    }
}

void CPhysicsParticleStore::SolveRigidGroups(float dt) {
    struct Motion {
        CPhysicsParticleGroup* group;
        b2Vec2 centre{0, 0}, velocity{0, 0};
        float count = 0, inertia = 0, momentum = 0, sine = 0, cosine = 0;
    };
    std::vector<Motion> rigid;
    for (const auto& g : m_ownedGroups)
        if (g->m_groupFlags & kParticleGroupRigid) rigid.push_back({g.get()});
    if (rigid.empty()) return;
    const auto motionOf = [&](int i) -> Motion* {
        for (Motion& m : rigid)
            if (m.group == m_groups[size_t(i)]) return &m;
        return nullptr;
    };
    for (int i = 0; i < Count(); ++i)
        if (Motion* m = motionOf(i)) {
            m->centre += m_positions[size_t(i)];
            m->velocity += m_velocities[size_t(i)];
            m->count += 1;
        }
    for (Motion& m : rigid)
        if (m.count > 0) {
            m.centre *= 1.0f / m.count;
            m.velocity *= 1.0f / m.count;
        }
    // A group found rigid for the first time keeps the shape it has now.
    for (int i = 0; i < Count(); ++i)
        if (Motion* m = motionOf(i); m && !m->group->m_hasRest) m_rest[size_t(i)] = m_positions[size_t(i)] - m->centre;
    for (Motion& m : rigid) m.group->m_hasRest = true;
    for (int i = 0; i < Count(); ++i)
        if (Motion* m = motionOf(i)) {
            const b2Vec2 arm = m_positions[size_t(i)] - m->centre;
            m->inertia += b2Dot(arm, arm);
            m->momentum += b2Cross(arm, m_velocities[size_t(i)] - m->velocity);
            m->sine += b2Cross(m_rest[size_t(i)], arm);
            m->cosine += b2Dot(m_rest[size_t(i)], arm);
        }
    // Each particle moves with the group, and back to its place in it.
    const float pull = kRigidStiffness / dt;
    for (int i = 0; i < Count(); ++i)
        if (Motion* m = motionOf(i)) {
            const float omega = m->inertia > 0 ? m->momentum / m->inertia : 0;
            const float norm = std::sqrt(m->sine * m->sine + m->cosine * m->cosine);
            b2Rot turn;
            turn.s = norm > 0 ? m->sine / norm : 0;
            turn.c = norm > 0 ? m->cosine / norm : 1;
            const b2Vec2 arm = m_positions[size_t(i)] - m->centre;
            const b2Vec2 place = b2Mul(turn, m_rest[size_t(i)]) - arm;
            m_velocities[size_t(i)] = m->velocity + b2Cross(omega, arm) + pull * place;
        }
}

void CPhysicsParticleStore::Step(b2World& world, float dt) {
    Compact();
    if (!(dt > 0) || Count() == 0) return;
    const b2Vec2 gravity = (dt * m_gravityScale) * world.GetGravity();
    for (int i = 0; i < Count(); ++i)
        if (!(m_flags[size_t(i)] & kParticleWall)) m_velocities[size_t(i)] += gravity;

    FindContacts();
    FindBodyContacts(world);
    SolveShapes(dt);
    SolveContacts(dt);
    SolveBodies(dt);
    SolveRigidGroups(dt);
    MixColours();

    // No particle passes more than a diameter in one step.
    const float critical = 2 * m_radius / dt;
    m_stepStart.assign(m_positions.begin(), m_positions.end());
    for (int i = 0; i < Count(); ++i) {
        b2Vec2& v = m_velocities[size_t(i)];
        if (m_flags[size_t(i)] & kParticleWall) {
            v.SetZero();
            continue;
        }
        const float speed2 = v.LengthSquared();
        if (speed2 > critical * critical) v *= critical / std::sqrt(speed2);
        m_positions[size_t(i)] += dt * v;
    }
    CollideStatic(m_stepStart);
}

// The physics world's own particle store: fluid-like particles that fall
// with the world's gravity, are damped and pushed out of static fixtures,
// and are filled into groups from a shape on a lattice. The library the
// world runs on has no particles, so they live here in parallel arrays.
//
// Invariants: every per-particle array holds Count() entries; a destroyed
// particle keeps its index (flagged kParticleZombie) until the next Step,
// which compacts the arrays in order; every particle's group is null or a
// group the store owns; a group's particles are those that name it.
// Lengths are metres, velocities metres per second.
#pragma once

#include <box2d/box2d.h>

#include <cstdint>
#include <memory>
#include <vector>

// Particle flag bits as scripts give them.
constexpr uint32_t kParticleZombie = 1u << 1;
constexpr uint32_t kParticleWall = 1u << 2;

// Defaults of a new store.
constexpr float kParticleDefaultRadius = 1.0f;
constexpr float kParticleDefaultDensity = 1.0f;
constexpr float kParticleDefaultDamping = 1.0f;
constexpr float kParticleDefaultGravityScale = 1.0f;
// Lattice spacing of a group fill, as a share of the particle diameter.
constexpr float kParticleLatticeStride = 0.75f;
// The most lattice points one group fill may visit: a larger fill is refused.
constexpr double kMaxParticleLatticePoints = 1 << 22;

struct SParticleColour {
    uint8_t r = 0, g = 0, b = 0, a = 0;
};

class CPhysicsParticleGroup;

// The pieces one region or group shape is made of: the library's polygons
// hold at most 8 points, so a larger polygon comes as a fan of them.
using ParticleShapes = std::vector<const b2Shape*>;

// What one new particle is made of.
struct SParticleDef {
    uint32_t flags = 0;
    b2Vec2 position{0, 0};
    b2Vec2 velocity{0, 0};
    SParticleColour colour;
    int64_t userData = 0;
    CPhysicsParticleGroup* group = nullptr;
};

// What a group is made of, besides its shape.
struct SParticleGroupDef {
    uint32_t flags = 0;
    uint32_t groupFlags = 0;
    b2Vec2 position{0, 0};
    float angle = 0;
    b2Vec2 linearVelocity{0, 0};
    float angularVelocity = 0;
    SParticleColour colour;
    float strength = 1;
    bool destroyAutomatically = true;
    int64_t userData = 0;
};

class CPhysicsParticleGroup {
public:
    uint32_t m_groupFlags = 0;
    // Where and at what angle (radians) the group was placed.
    b2Vec2 m_position{0, 0};
    float m_angle = 0;
    float m_strength = 1;
    int64_t m_userData = 0;
};

// Mass properties of a group measured from its particles.
struct SParticleGroupMotion {
    float mass = 0;
    float inertia = 0;
    b2Vec2 centre{0, 0};
    b2Vec2 velocity{0, 0};
    float angularVelocity = 0;
};

class CPhysicsParticleStore {
public:
    int Count() const { return int(m_flags.size()); }
    // The new particle's index, or -1 when the store is full.
    int Create(const SParticleDef& def);
    // Marks the particle destroyed; its index holds until the next Step.
    void Destroy(int index);
    // Destroys every live particle inside any of the shapes placed at xf; the count.
    int DestroyInShape(const ParticleShapes& shapes, const b2Transform& xf);
    // Fills the shapes on one lattice placed at the definition's position
    // and angle (a point inside several makes one particle); the group,
    // also when no lattice point fell inside.
    CPhysicsParticleGroup* CreateGroup(const SParticleGroupDef& def, const ParticleShapes& shapes);
    // How many lattice points a fill of the shapes visits (an upper bound
    // of the particles it makes).
    double LatticePoints(const ParticleShapes& shapes) const;
    // Moves b's particles into a, then b goes.
    void JoinGroups(CPhysicsParticleGroup* a, CPhysicsParticleGroup* b);
    // Destroys the group's particles and the group.
    void DestroyGroup(CPhysicsParticleGroup* group);
    int GroupCount(const CPhysicsParticleGroup* group) const;
    // The particles of a group, in index order.
    std::vector<int> GroupParticles(const CPhysicsParticleGroup* group) const;
    SParticleGroupMotion GroupMotion(const CPhysicsParticleGroup* group) const;
    // One particle's mass: density times the lattice cell's area.
    float ParticleMass() const;

    // Compacts destroyed particles away, then moves the others: gravity
    // times the gravity scale, integration over dt, and a push out of the
    // world's static fixtures that takes away the velocity into them in
    // the share of the damping. Wall particles stay.
    void Step(const b2World& world, float dt);

    // Settings. A maximum of 0 means no limit.
    int m_maxCount = 0;
    float m_radius = kParticleDefaultRadius;
    float m_density = kParticleDefaultDensity;
    float m_damping = kParticleDefaultDamping;
    float m_gravityScale = kParticleDefaultGravityScale;

    std::vector<uint32_t> m_flags;
    std::vector<b2Vec2> m_positions;
    std::vector<b2Vec2> m_velocities;
    std::vector<SParticleColour> m_colours;
    std::vector<int64_t> m_userData;
    std::vector<CPhysicsParticleGroup*> m_groups;

private:
    void Compact();
    void Collide(const b2World& world, int i, const b2Vec2& from);
    std::vector<std::unique_ptr<CPhysicsParticleGroup>> m_ownedGroups;
};

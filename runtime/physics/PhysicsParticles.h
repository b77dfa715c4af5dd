// The physics world's own particle store and solver: fluid and soft-body
// particles in parallel arrays, filled into groups from a shape on a
// lattice, and stepped with the world's bodies. Particles near each other
// (closer than a diameter) are contacts found through a grid of cells one
// diameter wide; the flags of a particle choose the solvers that act on its
// contacts (pressure and damping always, viscosity, powder, surface
// tension, colour mixing), groups keep their shape (elastic triads, spring
// pairs, rigid groups), and particles and the fixtures of bodies push each
// other both ways. The library the world runs on has no particles, so they
// live here.
//
// Invariants: every per-particle array holds Count() entries; a destroyed
// particle keeps its index (flagged kParticleZombie) until the next Step,
// which compacts the arrays in order and renumbers the pairs and triads;
// every particle's group is null or a group the store owns; a group's
// particles are those that name it; every pair and triad names live
// particles. Lengths are metres, velocities metres per second.
#pragma once

#include <box2d/box2d.h>

#include <cstdint>
#include <memory>
#include <vector>

// Particle flag bits as scripts give them (0 is plain water).
constexpr uint32_t kParticleZombie = 1u << 1;
// Never moves; others are pushed out of it.
constexpr uint32_t kParticleWall = 1u << 2;
// Keeps its distance to the group neighbours it was made beside.
constexpr uint32_t kParticleSpring = 1u << 3;
// Keeps the triangles it was made in with its group neighbours.
constexpr uint32_t kParticleElastic = 1u << 4;
// Takes on its neighbours' velocity.
constexpr uint32_t kParticleViscous = 1u << 5;
// Granular: keeps its spacing and rubs against its neighbours.
constexpr uint32_t kParticlePowder = 1u << 6;
// Surface tension: pulls its tensile neighbours together.
constexpr uint32_t kParticleTensile = 1u << 7;
// Exchanges colour with its colour-mixing neighbours.
constexpr uint32_t kParticleColourMixing = 1u << 8;

// Group flag bits: a solid group pushes other particles out of it; a rigid
// group moves as one body.
constexpr uint32_t kParticleGroupSolid = 1u << 0;
constexpr uint32_t kParticleGroupRigid = 1u << 1;

// Defaults of a new store.
constexpr float kParticleDefaultRadius = 1.0f;
constexpr float kParticleDefaultDensity = 1.0f;
constexpr float kParticleDefaultDamping = 1.0f;
constexpr float kParticleDefaultGravityScale = 1.0f;
// Lattice spacing of a group fill, as a share of the particle diameter.
constexpr float kParticleLatticeStride = 0.75f;
// Elastic triangles are made between group neighbours closer than this many
// lattice strides (the diagonal of a lattice cell is about 1.41), and only
// when their area is at least this share of a lattice cell.
constexpr float kParticleTriadReach = 1.5f;
constexpr float kParticleTriadMinArea = 0.25f;
// The most lattice points one group fill may visit: a larger fill is refused.
constexpr double kMaxParticleLatticePoints = 1 << 22;

struct SParticleColour {
    uint8_t r = 0, g = 0, b = 0, a = 0;
};

class CPhysicsParticleGroup;

// The pieces one region or group shape is made of: the library's polygons
// hold at most 8 points, so a larger polygon comes as a fan of them.
using ParticleShapes = std::vector<const b2Shape*>;

// Two particles that keep their distance (spring particles of one group).
struct SParticlePair {
    int a = 0, b = 0;
    float distance = 0;
    float strength = 1;  // the share of its error in length taken back a step
};

// Three particles that keep their triangle (elastic particles of one
// group): each corner's place relative to the triangle's centre at rest.
struct SParticleTriad {
    int a = 0, b = 0, c = 0;
    b2Vec2 pa{0, 0}, pb{0, 0}, pc{0, 0};
    float strength = 1;
};

// Two particles closer than a diameter: the weight 1 - distance / diameter
// and the direction from a to b.
struct SParticleContact {
    int a = 0, b = 0;
    float weight = 0;
    b2Vec2 normal{0, 0};
};

// A particle that may reach a fixture's surface in one step (its edge is
// closer than a diameter): the direction out of the fixture, the point on
// its surface, the weight (as between particles, from the distance of the
// particle's centre: touching the surface weighs as a neighbour at rest on
// the fill lattice) and the body.
struct SParticleBodyContact {
    int index = 0;
    b2Body* body = nullptr;
    b2Vec2 normal{0, 0};
    b2Vec2 point{0, 0};
    float weight = 0;
    float depth = 0;  // how far the particle's edge reaches into the fixture; minus the gap
};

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
    // A rigid group's shape: whether its particles' m_rest offsets hold it
    // (taken from where they are when the solver first finds it rigid).
    bool m_hasRest = false;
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

    // Compacts destroyed particles away, then steps the others over dt:
    // gravity times the gravity scale, the solvers of their contacts and
    // groups, the exchange of impulses with the bodies they touch (bodies
    // are pushed through the library), integration, and a push out of the
    // world's static fixtures that takes away the velocity into them in the
    // share of the damping. Wall particles stay.
    void Step(b2World& world, float dt);

    // The contacts of the last step (read by tests and drawing).
    const std::vector<SParticleContact>& Contacts() const { return m_contacts; }
    const std::vector<SParticleBodyContact>& BodyContacts() const { return m_bodyContacts; }
    const std::vector<SParticlePair>& Pairs() const { return m_pairs; }
    const std::vector<SParticleTriad>& Triads() const { return m_triads; }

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
    // Each particle's place relative to its rigid group's centre at rest.
    std::vector<b2Vec2> m_rest;

private:
    void Compact();
    // Pairs and triads among the particles (indices ascending) whose flags
    // ask for them; with `across`, only those that join a particle of one
    // group to one of the other.
    void MakePairsAndTriads(const std::vector<int>& members, const CPhysicsParticleGroup* across);

    // The solver's passes (PhysicsParticleSolver.cpp).
    void FindContacts();
    void FindBodyContacts(b2World& world);
    void SolveShapes(float dt);
    void SolveContacts(float dt);
    void SolveBodies(float dt);
    // Keeps particles from going further into the bodies they touch (and
    // pushes them out a share of their depth), with the impulses shared
    // with the bodies; with `friction`, powder grains also grip the surface.
    void HoldOffBodies(float dt, bool friction);
    // One sweep over the spring pairs, each taking back its share of the
    // error in length the step would leave.
    void SolveSprings(float dt);
    void SolveRigidGroups(float dt);
    void MixColours();
    void CollideStatic(const std::vector<b2Vec2>& from);
    // The particles in the grid cells the box touches (a superset of those
    // inside it), into m_found.
    void ParticlesInBox(const b2AABB& box);
    float Pressure(int i) const;

    std::vector<std::unique_ptr<CPhysicsParticleGroup>> m_ownedGroups;
    std::vector<SParticlePair> m_pairs;
    std::vector<SParticleTriad> m_triads;

    // Scratch of one step, kept to spare allocations.
    std::vector<SParticleContact> m_contacts;
    std::vector<SParticleBodyContact> m_bodyContacts;
    std::vector<float> m_weights;
    std::vector<uint64_t> m_cellKeys;  // cell key << 32 | particle, sorted
    std::vector<b2Vec2> m_stepStart;
    std::vector<int> m_found;
    std::vector<b2Fixture*> m_fixtures;  // the fixtures near the particles this step
    b2Vec2 m_gridOrigin{0, 0};
    float m_cellSize = 1;
};

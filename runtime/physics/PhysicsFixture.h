// A fixture definition: the shape and material a script or an object's
// physics properties describe, kept by id until it is bound to an instance
// (which copies it into a library fixture on the instance's body).
//
// Invariants: the library definition `m_def` lives as long as the fixture;
// its shape, when set, is owned by the fixture; the point store holds
// `m_points.size()` points and is used only by edge, polygon and chain shapes.
// Points and radii are in metres.
#pragma once

#include <box2d/box2d.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

class CInstance;

// The library's shape kinds, as it numbers them; kNone: no shape set yet.
enum EPhysicsShape : int { kShapeNone = -1, kShapeCircle = 0, kShapeEdge = 1, kShapePolygon = 2, kShapeChain = 3 };

// The most points a polygon fixture takes. The library holds at most 8 per
// polygon, so a larger convex polygon is bound as a fan of pieces.
constexpr int kMaxFixturePolygonPoints = 32;

// Whether a density can reach the library (which aborts on a negative or
// non-finite one); raises a script error when not.
bool DensityAllowed(float density);

class CPhysicsFixture {
public:
    explicit CPhysicsFixture(int id = 0);
    ~CPhysicsFixture();
    CPhysicsFixture(const CPhysicsFixture&) = delete;
    CPhysicsFixture& operator=(const CPhysicsFixture&) = delete;

    void SetCircleShape(float radius);
    void SetBoxShape(float halfWidth, float halfHeight);
    void SetEdgeShape(float x1, float y1, float x2, float y2);
    void SetPolygonShape();
    void SetChainShape(bool closed);
    void DeleteShape();
    void AllocVertices(int n);
    // Appends a point to a polygon or chain. False when the shape takes no
    // more points (a full polygon, a circle, box or edge); a concave or
    // anti-clockwise polygon raises a script error (the point stays).
    bool AddShapePoint(float x, float y);
    bool CheckPolygonIntegrity() const;
    // Builds the shapes to bind from the point store. False (after raising
    // a script error) when the shape cannot be made.
    bool Finalise(const CInstance* inst);

    EPhysicsShape Shape() const { return m_shape; }
    // The library shapes one binding makes: one, or the pieces of a large polygon.
    const std::vector<const b2Shape*>& Pieces() const { return m_pieces; }

    // A negative or non-finite density is refused with a script error.
    void SetDensity(float v) {
        if (DensityAllowed(v)) m_def.density = v;
    }
    void SetFriction(float v) { m_def.friction = v; }
    void SetRestitution(float v) { m_def.restitution = v; }
    void SetSensor(bool v) { m_def.isSensor = v; }
    void SetCollisionGroup(int group) { m_def.filter.groupIndex = static_cast<int16_t>(group); }

    float m_linearDamping = 0;
    float m_angularDamping = 0;
    bool m_awake = true;
    bool m_kinematic = false;
    bool m_closedLoop = false;
    int m_id;
    int m_pointCapacity = 0;
    std::vector<b2Vec2> m_points;
    // No shape until a setter runs: friction 0.2, restitution 0, density 0,
    // not a sensor, group 0.
    b2FixtureDef m_def;

private:
    bool ConvexAt(int n) const;
    void ClearPieces();

    EPhysicsShape m_shape = kShapeNone;
    bool m_hasPointStore = false;
    std::vector<b2PolygonShape> m_polygonPieces;
    std::vector<const b2Shape*> m_pieces;
};

// Fixture definitions by id. Ids start at 1 and are never reused.
class CPhysicsFixtureFactory {
public:
    static CPhysicsFixture* CreateFixture();
    static CPhysicsFixture* FindFixture(int id);
    // False when there is no such fixture; bodies made from it keep their fixtures.
    static bool DestroyFixture(int id);
    // The same for a fixture pointer (a fixture the factory does not know is deleted).
    static void DestroyFixture(CPhysicsFixture* fixture);

    static int ms_LastFixtureID;

private:
    static std::unordered_map<int, CPhysicsFixture*>& Table();
};

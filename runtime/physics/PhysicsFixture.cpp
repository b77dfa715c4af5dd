// Fixture definitions and their factory.
#include "runtime/physics/PhysicsFixture.h"

#include <algorithm>
#include <cmath>

#include "runtime/core/support/Error.h"
#include "runtime/world/Instance.h"
#include "runtime/world/Object.h"

namespace {

// The convexity test's tolerance: a cross product at or below it fails.
constexpr float kConvexTolerance = -0.00001f;
// Points the library would weld into one, and the least area it keeps as a polygon.
constexpr float kWeldDistanceSquared = 0.25f * b2_linearSlop * b2_linearSlop;
// The margin over b2_epsilon keeps rounding from letting through a shape that the library's own
// area check would then abort on.
constexpr float kLeastPolygonArea = 4.0f * b2_epsilon;
// The library's own limit on one polygon's vertices.
constexpr int kLibraryPolygonVertices = b2_maxPolygonVertices;

// Always yields a string for the %s of an error message, even for a null instance or an object
// without a name.
const char* ObjectNameOf(const CInstance* inst) {
    const char* name = inst ? Object_Name(inst->i_objectindex) : nullptr;
    return name ? name : "<undefined>";
}

// Twice the signed area of the triangle i, f, j. For (0, 0), (1, 0), (0, 1) it is +1, which is
// clockwise on a screen whose y grows downwards; swapping the last two gives -1.
float Cross(const b2Vec2& i, const b2Vec2& f, const b2Vec2& j) {
    return (f.x - i.x) * (j.y - i.y) - (f.y - i.y) * (j.x - i.x);
}

// Whether the library can make a polygon of these points: at least three
// points apart from each other and an area that is not a line.
bool LibraryCanMakePolygon(const b2Vec2* p, int n) {
    if (n < 3) return false;
    int distinct = 0;
    // A point counts only when it is apart from every earlier one, counted or not. The result is
    // therefore never more than the number of points the library would keep after welding.
    for (int i = 0; i < n; ++i) {
        bool apart = true;
        for (int j = 0; j < i; ++j)
            if (b2DistanceSquared(p[i], p[j]) < kWeldDistanceSquared) apart = false;
        distinct += apart ? 1 : 0;
    }
    if (distinct < 3) return false;
    // The cross products add up to twice the area, with a sign for the winding: a unit square
    // gives 2 or -2, hence the absolute value and the half below.
    float area = 0;
    for (int i = 0; i < n; ++i) area += b2Cross(p[i], p[(i + 1) % n]);
    return std::fabs(area) * 0.5f > kLeastPolygonArea;
}

}  // namespace

bool DensityAllowed(float density) {
    // NaN fails the first test because any comparison with it is false; positive infinity passes
    // that one and is caught by the second.
    if (density >= 0 && std::isfinite(density)) return true;
    ZVError("A physics fixture's density must be 0 or more (given %g)", double(density));
    return false;
}

CPhysicsFixture::CPhysicsFixture(int id) : m_id(id) {}

CPhysicsFixture::~CPhysicsFixture() { DeleteShape(); }

// m_pieces may point into m_polygonPieces, so the two are emptied together. It owns nothing; the
// circle, box, edge and chain it can point to belong to m_def.shape.
void CPhysicsFixture::ClearPieces() {
    m_polygonPieces.clear();
    m_pieces.clear();
}

// Every shape setter starts here, so a fixture holds one shape at a time. Density, friction,
// damping and the other settings survive a change of shape.
void CPhysicsFixture::DeleteShape() {
    delete m_def.shape;
    m_def.shape = nullptr;
    m_shape = kShapeNone;
    m_points.clear();
    m_points.shrink_to_fit();
    m_pointCapacity = 0;
    m_hasPointStore = false;
    ClearPieces();
}

// Sets the logical capacity: a negative count becomes 0, and points beyond a smaller capacity are
// cut off. It also marks the fixture as having a point store, which AddShapePoint and Finalise
// test.
void CPhysicsFixture::AllocVertices(int n) {
    m_pointCapacity = n < 0 ? 0 : n;
    m_points.reserve(static_cast<size_t>(m_pointCapacity));
    if (static_cast<int>(m_points.size()) > m_pointCapacity) m_points.resize(static_cast<size_t>(m_pointCapacity));
    m_hasPointStore = true;
}

// The shape is complete at once and goes straight into m_pieces. Without a point store, Finalise
// has nothing left to build.
void CPhysicsFixture::SetCircleShape(float radius) {
    DeleteShape();
    auto* circle = new b2CircleShape();
    circle->m_radius = radius;
    circle->m_p.SetZero();
    m_def.shape = circle;
    m_shape = kShapeCircle;
    m_pieces = {circle};
}

// The product in the test is the full area, and writing it as "not greater" refuses NaN too. Half
// sizes of -1 and -1 would give an area of 4, so the width's sign is tested separately. A refused
// box leaves the fixture with no shape, since the old one is already gone.
void CPhysicsFixture::SetBoxShape(float halfWidth, float halfHeight) {
    DeleteShape();
    // The library aborts on the mass of a box without an area.
    if (!(4.0f * halfWidth * halfHeight > kLeastPolygonArea) || !(halfWidth > 0)) {
        ZVError("A physics box fixture needs a width and a height greater than 0");
        return;
    }
    auto* box = new b2PolygonShape();
    box->SetAsBox(halfWidth, halfHeight);
    m_def.shape = box;
    m_shape = kShapePolygon;
    m_pieces = {box};
}

void CPhysicsFixture::SetEdgeShape(float x1, float y1, float x2, float y2) {
    DeleteShape();
    auto* edge = new b2EdgeShape();
    edge->SetTwoSided(b2Vec2(x1, y1), b2Vec2(x2, y2));
    m_def.shape = edge;
    m_shape = kShapeEdge;
    // The stored points only mirror the edge, which is already built; Finalise leaves it as it is.
    AllocVertices(2);
    m_points = {b2Vec2(x1, y1), b2Vec2(x2, y2)};
    m_pieces = {edge};
}

void CPhysicsFixture::SetPolygonShape() {
    DeleteShape();
    // An empty placeholder: the points gather in m_points, and m_pieces stays empty until Finalise
    // builds the real shapes.
    m_def.shape = new b2PolygonShape();
    m_shape = kShapePolygon;
    AllocVertices(kMaxFixturePolygonPoints);
}

void CPhysicsFixture::SetChainShape(bool closed) {
    DeleteShape();
    m_def.shape = new b2ChainShape();
    m_shape = kShapeChain;
    m_closedLoop = closed;
    AllocVertices(kMaxFixturePolygonPoints);
}

// Each other point must lie on the inner side of each edge. The tolerance is just below 0, so
// points in a straight line pass (cross product 0), while a reversed triangle such as (0, 0), (1,
// 1), (1, 0) fails with -1.
bool CPhysicsFixture::ConvexAt(int n) const {
    for (int i = 0; i < n; ++i) {
        const int f = (i + 1) % n;
        for (int j = 0; j < n; ++j) {
            if (j == i || j == f) continue;
            if (Cross(m_points[size_t(i)], m_points[size_t(f)], m_points[size_t(j)]) <= kConvexTolerance) return false;
        }
    }
    return true;
}

bool CPhysicsFixture::CheckPolygonIntegrity() const {
    const int n = static_cast<int>(m_points.size());
    return n <= 2 || ConvexAt(n);
}

bool CPhysicsFixture::AddShapePoint(float x, float y) {
    if (m_shape == kShapeNone) {
        ZVError("physics_fixture_add_point called without shape having been set");
        return false;
    }
    if (m_shape == kShapeChain) {
        // A chain has no fixed limit: its capacity grows 32, 48, 72. The "+ 1" matters at 0 and 1,
        // where half as much again rounds down to no growth.
        if (static_cast<int>(m_points.size()) >= m_pointCapacity)
            AllocVertices(std::max(m_pointCapacity * 3 / 2, m_pointCapacity + 1));
        m_points.emplace_back(x, y);
        return true;
    }
    // A box is a polygon without a point store: it takes no points.
    if (m_shape != kShapePolygon || !m_hasPointStore) return false;
    if (static_cast<int>(m_points.size()) >= kMaxFixturePolygonPoints) return false;
    m_points.emplace_back(x, y);
    const int n = static_cast<int>(m_points.size());
    // Tested after each point from the third on, so the error comes with the point that breaks the
    // shape, and again with later ones while it stays broken.
    if (n >= 3 && !ConvexAt(n))
        ZVError("ERROR: The polygon shape for fixture %d is concave or ordered anti-clockwise", m_id);
    return true;
}

bool CPhysicsFixture::Finalise(const CInstance* inst) {
    // Circles and boxes filled m_pieces in their setters. A fixture with no shape also returns
    // true here, with no pieces.
    if (!m_hasPointStore) return true;
    const int n = static_cast<int>(m_points.size());
    if (m_shape == kShapeChain) {
        // The library needs two points for a chain and three for a loop, none
        // of them repeated next to each other.
        bool apart = n >= (m_closedLoop ? 3 : 2);
        for (int i = 1; i < n && apart; ++i)
            apart = b2DistanceSquared(m_points[size_t(i - 1)], m_points[size_t(i)]) > b2_linearSlop * b2_linearSlop;
        if (!apart) {
            ZVError("Too few vertices in chain shape fixture for %s", ObjectNameOf(inst));
            return false;
        }
        // A fresh chain is built each time because the library fills a chain shape only once, and
        // this method may run again after more points were added.
        auto* chain = new b2ChainShape();
        if (m_closedLoop)
            chain->CreateLoop(m_points.data(), n);
        else
            chain->CreateChain(m_points.data(), n, m_points.front(), m_points.back());
        delete m_def.shape;
        m_def.shape = chain;
        m_pieces = {chain};
        return true;
    }
    if (m_shape != kShapePolygon) return true;
    // A polygon of more points than the library holds becomes a fan of
    // pieces sharing the first point; together they are the same convex shape.
    ClearPieces();
    // The whole outline is tested first, then each piece, since a valid polygon can still yield a
    // sliver that the library would abort on.
    bool valid = n > 2 && LibraryCanMakePolygon(m_points.data(), n);
    std::vector<b2Vec2> piece;
    // Each piece takes point 0 and up to 7 more, and the next starts on the last point used, so
    // neighbours share an edge. With 12 points the pieces are 0, 1-7 and 0, 7-11; up to 8 points
    // make one piece.
    for (int start = 1; valid && start + 1 < n; start += kLibraryPolygonVertices - 2) {
        const int end = std::min(n - 1, start + kLibraryPolygonVertices - 2);
        piece.assign(1, m_points[0]);
        for (int k = start; k <= end; ++k) piece.push_back(m_points[size_t(k)]);
        valid = LibraryCanMakePolygon(piece.data(), static_cast<int>(piece.size()));
        if (!valid) break;
        m_polygonPieces.emplace_back();
        m_polygonPieces.back().Set(piece.data(), static_cast<int>(piece.size()));
        if (end == n - 1) break;
    }
    if (!valid) {
        // Pieces built before the failing one are dropped, so part of a polygon is never left to
        // bind.
        ClearPieces();
        ZVError("Too few vertices in polygon shape fixture for %s", ObjectNameOf(inst));
        return false;
    }
    // The addresses are taken only now because each emplace_back above may move the shapes already
    // in the vector.
    for (const b2PolygonShape& p : m_polygonPieces) m_pieces.push_back(&p);
    return true;
}

// ---- the factory ----------------------------------------------------------

int CPhysicsFixtureFactory::ms_LastFixtureID = 0;

std::unordered_map<int, CPhysicsFixture*>& CPhysicsFixtureFactory::Table() {
    // Whatever is left at program end goes with the table.
    struct Owner {
        std::unordered_map<int, CPhysicsFixture*> map;
        ~Owner() {
            for (auto& [id, f] : map) delete f;
        }
    };
    // Built on first use, so the table is ready whenever the first call comes. Its destructor can
    // delete the fixtures while walking the map because a fixture's destructor does not touch the
    // table.
    static Owner owner;
    return owner.map;
}

CPhysicsFixture* CPhysicsFixtureFactory::CreateFixture() {
    // Incremented before use, so the first id is 1, and never lowered on destruction, so an old id
    // cannot find a newer fixture.
    auto* f = new CPhysicsFixture(++ms_LastFixtureID);
    Table()[f->m_id] = f;
    return f;
}

CPhysicsFixture* CPhysicsFixtureFactory::FindFixture(int id) {
    auto it = Table().find(id);
    return it == Table().end() ? nullptr : it->second;
}

bool CPhysicsFixtureFactory::DestroyFixture(int id) {
    auto it = Table().find(id);
    if (it == Table().end()) return false;
    CPhysicsFixture* f = it->second;
    Table().erase(it);
    delete f;
    return true;
}

void CPhysicsFixtureFactory::DestroyFixture(CPhysicsFixture* fixture) {
    if (!fixture) return;
    auto it = Table().find(fixture->m_id);
    // The pointer is compared as well as the id: a fixture made outside the factory can carry an
    // id that belongs to another one, whose entry must stay.
    if (it != Table().end() && it->second == fixture) Table().erase(it);
    delete fixture;
}

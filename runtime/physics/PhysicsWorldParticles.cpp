// The physics world's particle operations: particles and groups in pixels
// and degrees over the world's own particle store, particle data written
// into buffers, and particles drawn with a sprite.
#include <algorithm>
#include <cmath>

#include "runtime/core/support/Error.h"
#include "runtime/core/values/RValue.h"
#include "runtime/data/Buffer.h"
#include "runtime/physics/PhysicsObject.h"
#include "runtime/physics/PhysicsWorld.h"
#include "runtime/sprites/Sprite.h"
#include "runtime/sprites/SpriteTable.h"

namespace {

// The most points a region or group polygon takes.
constexpr int kMaxParticlePolygonPoints = 32;
// Alpha runs from 0 to 1 outside the store and from 0 to 255 inside it; ColourOf multiplies by
// this and DrawParticles divides by it.
constexpr float kAlphaScale = 255.0f;
constexpr uint32_t kByte = 0xFF;

// Record fields of particle data, by flag.
constexpr uint32_t kDataFlags = 1;
// Position and velocity take two values each in a record, x then y; the other fields take one.
constexpr uint32_t kDataPosition = 2;
constexpr uint32_t kDataVelocity = 4;
constexpr uint32_t kDataColour = 8;
constexpr uint32_t kDataCategory = 16;

// Unpacks a colour with red in its lowest byte, so 0x0000FF gives r = 255 and g = b = 0. Alpha is
// expected between 0 and 1, and its fraction is cut off rather than rounded: 0.5 gives 127.5,
// stored as 127.
SParticleColour ColourOf(uint32_t colour, float alpha) {
    SParticleColour c;
    c.r = uint8_t(colour & kByte);
    c.g = uint8_t((colour >> 8) & kByte);
    c.b = uint8_t((colour >> 16) & kByte);
    c.a = uint8_t(int(alpha * kAlphaScale));
    return c;
}

// A category is stored in the wider user data of a particle. Going through unsigned types keeps
// just the low 32 bits, so a negative category such as -1 comes back as -1.
int32_t CategoryOf(int64_t userData) { return int32_t(uint32_t(uint64_t(userData))); }

// Wraps the number in a script value because that is what the buffer's Write takes. A double holds
// any 32-bit integer exactly, so flags and packed colours pass through without rounding.
void WriteNumber(IBuffer* buffer, eBuffer_Type type, double value) {
    RValue v{};
    v.kind = KIND_NUMBER;
    v.val = value;
    buffer->Write(type, &v);
}

// The convex hull of the points, without repeated or collinear points
// (Andrew's monotone chain), anticlockwise.
std::vector<b2Vec2> ConvexHull(std::vector<b2Vec2> points) {
    // Both chains below rely on this order, by x and then by y. It also puts equal points next to
    // each other, where the turn test can drop them.
    std::sort(points.begin(), points.end(),
              [](const b2Vec2& a, const b2Vec2& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    // Room for both chains before they are trimmed: n points at most on the way out and n - 1 on
    // the way back. k is the number of entries in use.
    std::vector<b2Vec2> hull(points.size() * 2);
    size_t k = 0;
    // Positive when o, a, b turn anticlockwise, 0 when they lie on one line or two of them
    // coincide. Popping on <= 0 is therefore what removes collinear and repeated points.
    const auto turn = [](const b2Vec2& o, const b2Vec2& a, const b2Vec2& b) { return b2Cross(a - o, b - o); };
    for (const b2Vec2& p : points) {
        while (k >= 2 && turn(hull[k - 2], hull[k - 1], p) <= 0) --k;
        hull[k++] = p;
    }
    // The second chain walks back from the last point but one to the first. lower is one more than
    // the length of the first chain, so popping can't eat into that chain or its end point, which
    // both chains share.
    for (size_t i = points.size(), lower = k + 1; i-- > 1;) {
        while (k >= lower && turn(hull[k - 2], hull[k - 1], points[i - 1]) <= 0) --k;
        hull[k++] = points[i - 1];
    }
    // The way back ends on the starting point, so the last entry repeats the first and is dropped.
    // With no point or one there was no way back and nothing to drop.
    hull.resize(k > 1 ? k - 1 : k);
    // Points closer than the library's tolerance are one point to it.
    std::vector<b2Vec2> welded;
    // Compares each point with the last one kept, not with its direct neighbour, so a run of tiny
    // steps can't slip through as separate points.
    for (const b2Vec2& p : hull)
        if (welded.empty() || b2DistanceSquared(p, welded.back()) > b2_linearSlop * b2_linearSlop) welded.push_back(p);
    // The outline is closed, so its last and first points are neighbours too and need the same
    // test. At least one point is left.
    while (welded.size() > 1 && b2DistanceSquared(welded.front(), welded.back()) <= b2_linearSlop * b2_linearSlop)
        welded.pop_back();
    return welded;
}

// Sums the cross products around the closed outline, the modulo joining the last point to the
// first. A square of side 1 gives 2. The absolute value makes the direction of the points
// irrelevant, and an empty polygon gives 0.
float TwiceArea(const std::vector<b2Vec2>& polygon) {
    float area = 0;
    for (size_t i = 0; i < polygon.size(); ++i) area += b2Cross(polygon[i], polygon[(i + 1) % polygon.size()]);
    return std::fabs(area);
}

// The convex outline of the points (metres) as library polygons: one, or a
// fan of them around the first hull point when the outline has more points
// than a library polygon holds. False when the points enclose nothing
// (the library aborts on such a polygon).
bool MakePolygonPieces(const std::vector<b2Vec2>& points, std::vector<b2PolygonShape>* pieces) {
    pieces->clear();
    const std::vector<b2Vec2> hull = ConvexHull(points);
    // Compared with twice the area. The tests are written as !(a > b) so that an area that is not
    // a number is refused as well.
    const float minArea = b2_linearSlop * b2_linearSlop;
    if (hull.size() < 3 || !(TwiceArea(hull) > minArea)) return false;
    const size_t perPiece = size_t(b2_maxPolygonVertices) - 1;  // the shared first point aside
    // Each piece starts on the last point of the one before, so neighbours share an edge from
    // hull[0] and leave no gap. With a library limit of 8 vertices and a hull of 12, perPiece is 7
    // and the step 6: the pieces are points 0 to 7, then 0 and 7 to 11. The condition leaves at
    // least two points besides hull[0], enough for a triangle.
    for (size_t first = 1; first + 1 < hull.size(); first += perPiece - 1) {
        std::vector<b2Vec2> piece = {hull[0]};
        for (size_t i = first; i < hull.size() && i < first + perPiece; ++i) piece.push_back(hull[i]);
        // A sliver of the fan can be too thin for the library even when the whole outline is not.
        // It is left out and the other pieces still count.
        if (piece.size() < 3 || !(TwiceArea(piece) > minArea)) continue;
        b2PolygonShape polygon;
        polygon.Set(piece.data(), int32(piece.size()));
        pieces->push_back(polygon);
    }
    return !pieces->empty();
}

// The result points into the given vector, which must outlive it and must not grow or shrink while
// it is in use.
ParticleShapes ShapesOf(const std::vector<b2PolygonShape>& pieces) {
    ParticleShapes shapes;
    for (const b2PolygonShape& p : pieces) shapes.push_back(&p);
    return shapes;
}

}  // namespace

// ---- particles --------------------------------------------------------------

int CPhysicsWorld::CreateParticle(uint32_t flags, float x, float y, float vx, float vy, uint32_t colour, float alpha,
                                  int32_t category) {
    // Lengths and speeds are scaled to metres here, since the store works in the world's units.
    // The return value is whatever the store gives for the new particle.
    SParticleDef def;
    def.flags = flags;
    def.position.Set(x * m_pixelToMetreScale, y * m_pixelToMetreScale);
    def.velocity.Set(vx * m_pixelToMetreScale, vy * m_pixelToMetreScale);
    def.colour = ColourOf(colour, alpha);
    def.userData = category;
    return m_particles.Create(def);
}

void CPhysicsWorld::DeleteParticle(int index) { m_particles.Destroy(index); }

int CPhysicsWorld::DeleteParticleCircleRegion(float x, float y, float radius) {
    b2CircleShape circle;
    // A negative radius counts as its size. The circle stays centred on its own origin and the
    // transform below moves it to (x, y).
    circle.m_radius = std::fabs(radius) * m_pixelToMetreScale;
    const b2Transform at(b2Vec2(x * m_pixelToMetreScale, y * m_pixelToMetreScale), b2Rot(0));
    return m_particles.DestroyInShape({&circle}, at);
}

int CPhysicsWorld::DeleteParticleBoxRegion(float x, float y, float halfWidth, float halfHeight) {
    const float hw = std::fabs(halfWidth) * m_pixelToMetreScale, hh = std::fabs(halfHeight) * m_pixelToMetreScale;
    if (!(hw > 0) || !(hh > 0)) return 0;  // a box of no area holds nothing (and the library refuses it)
    b2PolygonShape box;
    box.SetAsBox(hw, hh);
    const b2Transform at(b2Vec2(x * m_pixelToMetreScale, y * m_pixelToMetreScale), b2Rot(0));
    return m_particles.DestroyInShape({&box}, at);
}

int CPhysicsWorld::DeleteParticlePolyRegion(const float* xy, int n) {
    std::vector<b2Vec2> points;
    // Coordinates come in pairs, x then y. Points past the limit are ignored, and n of 0 or below
    // leaves no points, so the polygon is refused below and 0 is returned.
    for (int i = 0; i < std::min(n, kMaxParticlePolygonPoints); ++i)
        points.emplace_back(xy[2 * i] * m_pixelToMetreScale, xy[2 * i + 1] * m_pixelToMetreScale);
    std::vector<b2PolygonShape> pieces;
    if (!MakePolygonPieces(points, &pieces)) return 0;
    // The points are already world positions in metres, so the shapes need no move or turn. pieces
    // has to stay alive during this call because the shapes point into it.
    return m_particles.DestroyInShape(ShapesOf(pieces), b2Transform(b2Vec2(0, 0), b2Rot(0)));
}

void CPhysicsWorld::SetParticleFlags(int index, uint32_t flags) {
    // The store's arrays are indexed directly, so the range must be checked here. The new flags
    // replace the old ones instead of being added to them.
    if (index < 0 || index >= m_particles.Count()) return;
    m_particles.m_flags[size_t(index)] = flags;
}

void CPhysicsWorld::SetParticleCategoryFlags(int32_t category, uint32_t flags) {
    // Category 0 stands for every particle, whatever its own category. As for a single particle,
    // the old flags are replaced.
    for (int i = 0; i < m_particles.Count(); ++i)
        if (category == 0 || CategoryOf(m_particles.m_userData[size_t(i)]) == category)
            m_particles.m_flags[size_t(i)] = flags;
}

// ---- groups -----------------------------------------------------------------

void CPhysicsWorld::BeginParticleGroup(uint32_t flags, uint32_t groupFlags, float x, float y, float angle, float vx,
                                       float vy, float angularVelocity, uint32_t colour, float alpha, float strength,
                                       int32_t category) {
    // Only fills in the definition; nothing is made until EndParticleGroup. The shape comes from a
    // separate ParticleGroupCircle, ParticleGroupBox or ParticleGroupPoly call, with points added
    // after the last of these. Definition, shape and points are kept after the group is made, so
    // another EndParticleGroup makes a further group from them.
    m_groupDef.flags = flags;
    m_groupDef.groupFlags = groupFlags;
    m_groupDef.position.Set(x * m_pixelToMetreScale, y * m_pixelToMetreScale);
    // Degrees become radians with the sign turned: 90 gives -pi / 2.
    m_groupDef.angle = angle * -PHYSICS_PI / 180.0f;
    m_groupDef.linearVelocity.Set(vx * m_pixelToMetreScale, vy * m_pixelToMetreScale);
    m_groupDef.angularVelocity = angularVelocity * PHYSICS_PI / 180.0f;
    m_groupDef.colour = ColourOf(colour, alpha);
    m_groupDef.strength = strength;
    m_groupDef.destroyAutomatically = true;
    m_groupDef.userData = category;
}

void CPhysicsWorld::ParticleGroupCircle(float radius) {
    auto circle = std::make_unique<b2CircleShape>();
    circle->m_radius = std::fabs(radius) * m_pixelToMetreScale;
    m_pGroupShape = std::move(circle);
    m_groupPoints.clear();
}

void CPhysicsWorld::ParticleGroupBox(float halfWidth, float halfHeight) {
    // A half size of 0 becomes 1 pixel, so that the library gets a box with an area.
    // DeleteParticleBoxRegion treats 0 differently and deletes nothing.
    const float hw = (halfWidth == 0 ? 1.0f : std::fabs(halfWidth)) * m_pixelToMetreScale;
    const float hh = (halfHeight == 0 ? 1.0f : std::fabs(halfHeight)) * m_pixelToMetreScale;
    auto box = std::make_unique<b2PolygonShape>();
    box->SetAsBox(hw, hh);
    m_pGroupShape = std::move(box);
    // A box is a polygon shape to the library, so points left from an earlier polygon would make
    // EndParticleGroup build that polygon instead of this box.
    m_groupPoints.clear();
}

void CPhysicsWorld::ParticleGroupPoly() {
    // An empty polygon that only marks the kind of shape. The outline is collected in
    // m_groupPoints and turned into library polygons by EndParticleGroup, which refuses the group
    // if no point was added.
    m_pGroupShape = std::make_unique<b2PolygonShape>();
    m_groupPoints.clear();
}

void CPhysicsWorld::ParticleGroupAddPoint(float x, float y) {
    // Points are ignored before a shape is chosen and after a circle. After a box they are
    // accepted, and the outline they form then takes the place of the box.
    if (!m_pGroupShape || m_pGroupShape->GetType() != b2Shape::e_polygon) return;
    if (int(m_groupPoints.size()) >= kMaxParticlePolygonPoints) return;
    m_groupPoints.emplace_back(x * m_pixelToMetreScale, y * m_pixelToMetreScale);
}

int CPhysicsWorld::GetFreeParticleGroupSlot() {
    // The lowest free slot is used first, so the id of a deleted or joined group can be given out
    // again.
    for (size_t i = 0; i < m_groupTable.size(); ++i)
        if (!m_groupTable[i]) return int(i);
    const int n = int(m_groupTable.size());
    // In a full table the first new slot is the old size n, which is returned. The new size must
    // therefore be greater than n. Existing ids keep their slots.
    m_groupTable.resize(size_t(NextParticleGroupTableSize(n)), nullptr);
    return n;
}

int CPhysicsWorld::EndParticleGroup() {
    // All refusals come before the group is created, so a result of -1 leaves both the store and
    // the group table as they were.
    if (!m_pGroupShape) return -1;
    ParticleShapes shapes = {m_pGroupShape.get()};
    // Declared at this level because shapes points into it until CreateGroup has run.
    std::vector<b2PolygonShape> pieces;
    if (m_pGroupShape->GetType() == b2Shape::e_polygon && !m_groupPoints.empty()) {
        // A polygon made from points: too few to enclose anything is no shape.
        if (!MakePolygonPieces(m_groupPoints, &pieces)) return -1;
        shapes = ShapesOf(pieces);
    } else if (m_pGroupShape->GetType() == b2Shape::e_polygon &&
               static_cast<const b2PolygonShape*>(m_pGroupShape.get())->m_count < 3) {
        return -1;  // a polygon given no points has no lattice
    }
    // A shape many times the particle spacing would fill memory and the frame.
    if (m_particles.LatticePoints(shapes) > kMaxParticleLatticePoints) {
        ZVError("A physics particle group of more than %d lattice points cannot be made",
                int(kMaxParticleLatticePoints));
        return -1;
    }
    CPhysicsParticleGroup* group = m_particles.CreateGroup(m_groupDef, shapes);
    const int slot = GetFreeParticleGroupSlot();
    m_groupTable[size_t(slot)] = group;
    return slot;
}

// The group methods look ids up here. An id outside the table and a slot that has been freed both
// give null.
CPhysicsParticleGroup* CPhysicsWorld::GetParticleGroup(int id) const {
    if (id < 0 || id >= int(m_groupTable.size())) return nullptr;
    return m_groupTable[size_t(id)];
}

void CPhysicsWorld::JoinParticleGroups(int a, int b) {
    CPhysicsParticleGroup* ga = GetParticleGroup(a);
    CPhysicsParticleGroup* gb = GetParticleGroup(b);
    // Joining a group to itself must stop here, or the last line would clear the slot of a group
    // that still exists.
    if (!ga || !gb || ga == gb) return;
    m_particles.JoinGroups(ga, gb);
    // The joined group goes on under id a. Clearing the slot makes id b unknown and free for a
    // later group.
    m_groupTable[size_t(b)] = nullptr;
}

void CPhysicsWorld::DeleteParticleGroup(int id) {
    CPhysicsParticleGroup* group = GetParticleGroup(id);
    if (!group) return;
    m_particles.DestroyGroup(group);
    // Without this the table would keep handing out the destroyed group, and its slot could not be
    // used again.
    m_groupTable[size_t(id)] = nullptr;
}

void CPhysicsWorld::SetParticleGroupFlags(int id, uint32_t flags) {
    if (CPhysicsParticleGroup* g = GetParticleGroup(id)) g->m_groupFlags = flags;
}

uint32_t CPhysicsWorld::GetParticleGroupFlags(int id) const {
    const CPhysicsParticleGroup* g = GetParticleGroup(id);
    return g ? g->m_groupFlags : 0;
}

int CPhysicsWorld::GetParticleGroupCount(int id) const { return m_particles.GroupCount(GetParticleGroup(id)); }

// Mass and inertia are returned in the library's units; the centre and velocity getters below
// divide by the scale to get back to pixels.
float CPhysicsWorld::GetParticleGroupMass(int id) const { return m_particles.GroupMotion(GetParticleGroup(id)).mass; }

float CPhysicsWorld::GetParticleGroupInertia(int id) const {
    return m_particles.GroupMotion(GetParticleGroup(id)).inertia;
}

float CPhysicsWorld::GetParticleGroupCentreX(int id) const {
    // With a scale of 0.1, a centre at 3 metres gives 30 pixels.
    return m_particles.GroupMotion(GetParticleGroup(id)).centre.x / m_pixelToMetreScale;
}

float CPhysicsWorld::GetParticleGroupCentreY(int id) const {
    return m_particles.GroupMotion(GetParticleGroup(id)).centre.y / m_pixelToMetreScale;
}

float CPhysicsWorld::GetParticleGroupVelocityX(int id) const {
    return m_particles.GroupMotion(GetParticleGroup(id)).velocity.x / m_pixelToMetreScale;
}

float CPhysicsWorld::GetParticleGroupVelocityY(int id) const {
    return m_particles.GroupMotion(GetParticleGroup(id)).velocity.y / m_pixelToMetreScale;
}

float CPhysicsWorld::GetParticleGroupOmega(int id) const {
    return m_particles.GroupMotion(GetParticleGroup(id)).angularVelocity * 180.0f / PHYSICS_PI;
}

float CPhysicsWorld::GetParticleGroupX(int id) const {
    const CPhysicsParticleGroup* g = GetParticleGroup(id);
    // This is the position held in the group itself, while the centre getters ask the store for
    // the group's motion. An id with no group gives 0.
    return g ? g->m_position.x / m_pixelToMetreScale : 0;
}

float CPhysicsWorld::GetParticleGroupY(int id) const {
    const CPhysicsParticleGroup* g = GetParticleGroup(id);
    return g ? g->m_position.y / m_pixelToMetreScale : 0;
}

float CPhysicsWorld::GetParticleGroupAngle(int id) const {
    const CPhysicsParticleGroup* g = GetParticleGroup(id);
    return g ? g->m_angle * 180.0f / PHYSICS_PI : 0;
}

// ---- particle data ----------------------------------------------------------

namespace {

// Appends one particle's chosen fields at the buffer's position, in a fixed order: flags,
// position, velocity, colour, category. Nothing marks which fields are there, so a reader must
// know the flags used. Flags 3, for example, write one U32 and then two F32 values.
void WriteRecord(const CPhysicsParticleStore& store, int i, IBuffer* buffer, uint32_t flags, float scale) {
    const size_t at = size_t(i);
    if (flags & kDataFlags) WriteNumber(buffer, eBuffer_U32, store.m_flags[at]);
    if (flags & kDataPosition) {
        WriteNumber(buffer, eBuffer_F32, store.m_positions[at].x / scale);
        WriteNumber(buffer, eBuffer_F32, store.m_positions[at].y / scale);
    }
    if (flags & kDataVelocity) {
        WriteNumber(buffer, eBuffer_F32, store.m_velocities[at].x / scale);
        WriteNumber(buffer, eBuffer_F32, store.m_velocities[at].y / scale);
    }
    if (flags & kDataColour) {
        // Packed with alpha in the top byte, then red, green and blue, unlike the colours taken by
        // ColourOf, which have red lowest. Opaque red is written as 0xFFFF0000.
        const SParticleColour& c = store.m_colours[at];
        WriteNumber(buffer, eBuffer_U32,
                    double(uint32_t(c.a) << 24 | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | uint32_t(c.b)));
    }
    if (flags & kDataCategory) WriteNumber(buffer, eBuffer_S32, CategoryOf(store.m_userData[at]));
}

}  // namespace

void CPhysicsWorld::GetParticleData(IBuffer* buffer, uint32_t flags, int first, int end) {
    const int count = m_particles.Count();
    // The range runs from first up to but not including end. One that doesn't fit the store is
    // refused whole, not cut to size; first equal to end passes and writes nothing.
    if (!buffer || end < first || first < 0 || first >= count || end > count) return;
    // A relative seek of 0 moves nothing and gives the current position. Going back to it after
    // writing leaves the buffer at the first record, ready to be read.
    const int start = buffer->Seek(eBuffer_Relative, 0);
    for (int i = first; i < end; ++i) WriteRecord(m_particles, i, buffer, flags, m_pixelToMetreScale);
    buffer->Seek(eBuffer_Start, start);
}

void CPhysicsWorld::GetParticleDataParticle(int index, IBuffer* buffer, uint32_t flags) {
    // A range of one particle; an index outside the store is refused by the range check there.
    GetParticleData(buffer, flags, index, index + 1);
}

void CPhysicsWorld::GetParticleDataGroup(int id, IBuffer* buffer, uint32_t flags) {
    const CPhysicsParticleGroup* group = GetParticleGroup(id);
    if (!group || !buffer) return;
    // The group's particles come as a list of indices, so records follow the order of that list
    // and can't be written as a single range.
    const std::vector<int> members = m_particles.GroupParticles(group);
    if (members.empty()) return;
    const int start = buffer->Seek(eBuffer_Relative, 0);
    for (int i : members) WriteRecord(m_particles, i, buffer, flags, m_pixelToMetreScale);
    buffer->Seek(eBuffer_Start, start);
}

// ---- drawing ----------------------------------------------------------------

bool CPhysicsWorld::ParticleMatches(int index, uint32_t typeMask, int32_t category) const {
    const size_t at = size_t(index);
    const uint32_t flags = m_particles.m_flags[at];
    // Particles without flags pass any type mask; others must share at least one bit with it.
    // Flags 6 pass a mask of 2 but not a mask of 1.
    if (flags != 0 && (flags & typeMask) == 0) return false;
    return category == 0 || CategoryOf(m_particles.m_userData[at]) == category;
}

void CPhysicsWorld::DrawParticles(uint32_t typeMask, int32_t category, int sprite, int frame) {
    const CSprite* s = Sprite_Data(sprite);
    // The frame count must be above 0 before it is used as a divisor below.
    if (!s || s->m_numFrames <= 0) return;
    const int n = s->m_numFrames;
    // Wraps the frame into 0 to n - 1 for negative values too, where % alone gives a negative
    // result. With 4 frames, -1 becomes (-1 + 4) % 4 = 3 and 5 becomes 1.
    const int image = ((frame % n) + n) % n;
    for (int i = 0; i < m_particles.Count(); ++i) {
        if (!ParticleMatches(i, typeMask, category)) continue;
        const SParticleColour& c = m_particles.m_colours[size_t(i)];
        const b2Vec2 p = (1.0f / m_pixelToMetreScale) * m_particles.m_positions[size_t(i)];
        // Puts the bytes back in the order ColourOf took them from, red lowest, and alpha goes
        // back to the range 0 to 1.
        const uint32_t colour = uint32_t(c.r) | uint32_t(c.g) << 8 | uint32_t(c.b) << 16;
        s->Draw(float(image), p.x, p.y, 1, 1, 0, colour, float(c.a) / kAlphaScale);
    }
}

void CPhysicsWorld::DrawParticlesExt(uint32_t typeMask, int32_t category, int sprite, int frame, float xscale,
                                     float yscale, float angleRadians, uint32_t colour, float alpha) {
    const CSprite* s = Sprite_Data(sprite);
    if (!s || s->m_numFrames <= 0) return;
    const int n = s->m_numFrames;
    const int image = ((frame % n) + n) % n;
    // Converted once before the loop, since every particle is drawn at the same angle. The
    // caller's colour and alpha are likewise used for all of them, in place of the particles' own.
    const float degrees = angleRadians * 180.0f / PHYSICS_PI;
    for (int i = 0; i < m_particles.Count(); ++i) {
        if (!ParticleMatches(i, typeMask, category)) continue;
        const b2Vec2 p = (1.0f / m_pixelToMetreScale) * m_particles.m_positions[size_t(i)];
        s->Draw(float(image), p.x, p.y, xscale, yscale, degrees, colour, alpha);
    }
}

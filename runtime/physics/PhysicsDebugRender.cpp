// Debug drawing of the physics world and of one instance's shapes and joints.
#include "runtime/physics/PhysicsDebugRender.h"

#include <cmath>

#include "runtime/graphics/Primitives.h"
#include "runtime/physics/PhysicsObject.h"
#include "runtime/physics/PhysicsWorld.h"

namespace {

constexpr float kColourScale = 256.0f;
constexpr int kColourMask = 0xFF;
// Half the size of the cross drawn at a revolute joint's anchor, in pixels.
constexpr float kCrossHalf = 2.0f;

// Sets a colour for one callback and puts the caller's back when it ends.
class ColourScope {
public:
    // The initialiser reads the current colour before the body replaces it; that order is what
    // makes the restore possible.
    explicit ColourScope(int colour) : m_saved(GR_Draw_Get_Color()) { ZVKTL_draw_set_colour(colour); }
    // Only the low 24 bits go back, so a saved 0xFF0000FF is set again as 0x0000FF.
    ~ColourScope() { ZVKTL_draw_set_colour(int(m_saved & 0xFFFFFF)); }
    // A copy would restore the colour a second time, at the end of its own life.
    ColourScope(const ColourScope&) = delete;
    ColourScope& operator=(const ColourScope&) = delete;

private:
    uint32_t m_saved;
};

// Here k is pixels per metre: with k = 10, a point at (2, 3) metres is drawn at (20, 30).
void Line(const b2Vec2& a, const b2Vec2& b, float k) { GR_Draw_Line(a.x * k, a.y * k, b.x * k, b.y * k); }

// The ellipse is given by its bounding box: centre (2, 3), radius 1 and k = 10 give the corners
// (10, 20) and (30, 40).
void OutlinedCircle(const b2Vec2& c, float r, float k, bool outline) {
    GR_Draw_Ellipse((c.x - r) * k, (c.y - r) * k, (c.x + r) * k, (c.y + r) * k, outline);
}

}  // namespace

// The two sets of bits are numbered independently, so each is mapped by hand: 65 selects shapes
// and pairs. Engine bits without a match here are ignored.
uint32_t LibraryDebugFlags(uint32_t engineFlags) {
    uint32_t flags = 0;
    if (engineFlags & kDebugDrawShapes) flags |= b2Draw::e_shapeBit;
    if (engineFlags & kDebugDrawJoints) flags |= b2Draw::e_jointBit;
    if (engineFlags & kDebugDrawCentreOfMass) flags |= b2Draw::e_centerOfMassBit;
    if (engineFlags & kDebugDrawBoundingBoxes) flags |= b2Draw::e_aabbBit;
    if (engineFlags & kDebugDrawPairs) flags |= b2Draw::e_pairBit;
    return flags;
}

// A component of 0.5 becomes 128, and 0.9 becomes 230 (230.4 truncated).
int CPhysicsDebugRender::TranslateColour(const b2Color& colour) {
    const int r = int(colour.r * kColourScale) & kColourMask;
    const int g = int(colour.g * kColourScale) & kColourMask;
    const int b = int(colour.b * kColourScale) & kColourMask;
    return GR_Draw_Create_Color(r, g, b);
}

// Worked out at each call, so a changed world scale takes effect at once. A scale of 0.1 metres a
// pixel gives 10 pixels a metre.
float CPhysicsDebugRender::K() const { return 1.0f / m_pWorld->m_pixelToMetreScale; }

void CPhysicsDebugRender::DrawPolygon(const b2Vec2* vertices, int32 count, const b2Color& colour) {
    ColourScope scope(TranslateColour(colour));
    const float k = K();
    // The remainder closes the outline: with 4 vertices the last line runs from 3 back to 0.
    for (int32 i = 0; i < count; ++i) Line(vertices[i], vertices[(i + 1) % count], k);
}

void CPhysicsDebugRender::DrawSolidPolygon(const b2Vec2* vertices, int32 count, const b2Color& colour) {
    ColourScope scope(TranslateColour(colour));
    const float k = K();
    // A fan around vertex 0: five vertices give the triangles 0-1-2, 0-2-3 and 0-3-4. This fills
    // the shape correctly because the library's polygons are convex; fewer than three vertices
    // draw nothing.
    for (int32 i = 2; i < count; ++i)
        GR_Draw_Triangle(vertices[0].x * k, vertices[0].y * k, vertices[i - 1].x * k, vertices[i - 1].y * k,
                         vertices[i].x * k, vertices[i].y * k, false);
}

void CPhysicsDebugRender::DrawCircle(const b2Vec2& centre, float radius, const b2Color& colour) {
    ColourScope scope(TranslateColour(colour));
    OutlinedCircle(centre, radius, K(), true);
}

// The axis is not drawn, so a filled circle does not show its rotation.
void CPhysicsDebugRender::DrawSolidCircle(const b2Vec2& centre, float radius, const b2Vec2&, const b2Color& colour) {
    ColourScope scope(TranslateColour(colour));
    OutlinedCircle(centre, radius, K(), false);
}

void CPhysicsDebugRender::DrawParticles(const b2Vec2* centres, float radius, const uint8_t* colours, int count) {
    // Sets the colour that is already current; the scope is here only to restore it after the loop
    // has changed it for each particle.
    ColourScope scope(int(GR_Draw_Get_Color() & 0xFFFFFF));
    const float k = K();
    for (int i = 0; i < count; ++i) {
        const uint8_t* c = colours + 4 * i;
        // The first byte lands lowest: 255, 0, 0, 128 becomes 0x800000FF. The bytes are widened to
        // unsigned first because a shift by 24 could reach the sign bit of a plain int.
        ZVKTL_draw_set_colour(int(uint32_t(c[0]) | uint32_t(c[1]) << 8 | uint32_t(c[2]) << 16 | uint32_t(c[3]) << 24));
        OutlinedCircle(centres[i], radius, k, true);
    }
}

void CPhysicsDebugRender::DrawSegment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& colour) {
    ColourScope scope(TranslateColour(colour));
    Line(p1, p2, K());
}

void CPhysicsDebugRender::DrawTransform(const b2Transform& xf) {
    ColourScope scope(kDebugAxisXColour);
    const float k = K();
    const float c = xf.q.c, s = xf.q.s;
    // (c, s) and (-s, c) are the body's x and y axes turned into world space. At angle 0 and k =
    // 10, this line runs 4 pixels along x.
    Line(xf.p, xf.p + kDebugAxisLength * b2Vec2(c, s), k);
    // Replaces the colour inside the scope, which still restores the one saved before the first
    // axis.
    ZVKTL_draw_set_colour(kDebugAxisYColour);
    Line(xf.p, xf.p + kDebugAxisLength * b2Vec2(-s, c), k);
}

// The library's point size is ignored.
void CPhysicsDebugRender::DrawPoint(const b2Vec2& p, float, const b2Color& colour) {
    ColourScope scope(TranslateColour(colour));
    const float k = K();
    ZVKTL_draw_point(p.x * k, p.y * k);
}

// ---- the world --------------------------------------------------------------

void CPhysicsWorld::DebugRender(uint32_t flags) {
    // The library reads the flags inside DebugDraw to decide which callbacks to make, so they must
    // be set before it.
    m_pDebugRender->SetFlags(LibraryDebugFlags(flags));
    m_pWorld->DebugDraw();
    m_pDebugRender->SetFlags(0);
}

// ---- one instance -----------------------------------------------------------

void CPhysicsObject::DebugRender(float k) const {
    if (!m_pBody) return;
    DebugRenderShapes(k);
    DebugRenderJoints(k);
}

// Reads the body's fixtures directly, so neither the library's drawing flags nor its callbacks
// matter here. Edge and chain shapes are not drawn.
void CPhysicsObject::DebugRenderShapes(float k) const {
    if (!m_pBody) return;
    const b2Transform& xf = m_pBody->GetTransform();
    for (const b2Fixture* f = m_pBody->GetFixtureList(); f; f = f->GetNext()) {
        const b2Shape* shape = f->GetShape();
        if (shape->GetType() == b2Shape::e_circle) {
            const auto* circle = static_cast<const b2CircleShape*>(shape);
            // The centre is local to the body and needs its transform; the radius does not, since
            // a transform only turns and moves.
            OutlinedCircle(b2Mul(xf, circle->m_p), circle->m_radius, k, true);
        } else if (shape->GetType() == b2Shape::e_polygon) {
            const auto* poly = static_cast<const b2PolygonShape*>(shape);
            for (int i = 0; i < poly->m_count; ++i)
                Line(b2Mul(xf, poly->m_vertices[i]), b2Mul(xf, poly->m_vertices[(i + 1) % poly->m_count]), k);
        }
    }
}

void CPhysicsObject::DebugRenderJoints(float k) const {
    if (!m_pBody) return;
    // The library lists a joint at both of its bodies, so drawing both instances draws it twice.
    for (const b2JointEdge* edge = m_pBody->GetJointList(); edge; edge = edge->next) {
        b2Joint* joint = edge->joint;
        switch (joint->GetType()) {
            case e_revoluteJoint: {
                // The anchor is scaled first, so the cross keeps its size at any scale: around
                // pixel (100, 50) its lines span 98 to 102 and 48 to 52.
                const b2Vec2 a = k * joint->GetAnchorA();
                GR_Draw_Line(a.x - kCrossHalf, a.y - kCrossHalf, a.x + kCrossHalf, a.y + kCrossHalf);
                GR_Draw_Line(a.x - kCrossHalf, a.y + kCrossHalf, a.x + kCrossHalf, a.y - kCrossHalf);
                break;
            }
            case e_prismaticJoint:
                Line(joint->GetAnchorA(), m_pBody->GetPosition(), k);
                break;
            case e_distanceJoint:
                Line(joint->GetAnchorA(), joint->GetAnchorB(), k);
                break;
            case e_pulleyJoint: {
                const auto* pulley = static_cast<const b2PulleyJoint*>(joint);
                // Only this body's side of the rope is drawn, along with the line between the
                // ground anchors; the other side appears when the other body's instance is drawn.
                if (joint->GetBodyA() == m_pBody)
                    Line(joint->GetAnchorA(), pulley->GetGroundAnchorA(), k);
                else
                    Line(joint->GetAnchorB(), pulley->GetGroundAnchorB(), k);
                Line(pulley->GetGroundAnchorA(), pulley->GetGroundAnchorB(), k);
                break;
            }
            default:
                break;
        }
    }
}

// Debug drawing: which flags draw what, the library's colours turned into
// the engine's, the draw colour left as it was, and one instance's shapes
// and joints.
#include <cstring>

#include "runtime/graphics/Primitives.h"
#include "runtime/graphics/VertexBatch.h"
#include "runtime/physics/PhysicsDebugRender.h"
#include "tests/runtime/physics/PhysicsTestWorld.h"
#include "tests/support/RecordingGraphicsDevice.h"

namespace {

// One drawn vertex: its position and colour (red lowest, alpha dropped).
struct Vertex {
    float x, y;
    uint32_t rgb;
};

// Draws through a recording device, so a test reads back the vertices that a debug call produced.
// The world is made at 0.1 metres a pixel, so one metre is 10 pixels in the expected positions
// below.
class DebugDraw : public PhysicsTest {
protected:
    void SetUp() override {
        PhysicsTest::SetUp();
        ResetGraphicsForTest();
        LoadObjects({Obj("Ball"), Obj("Ground")});
        MakeWorld(0.1f, 60);
    }
    void TearDown() override {
        ResetGraphicsForTest();
        PhysicsTest::TearDown();
    }
    // What the calls since the last look drew, vertex by vertex.
    std::vector<Vertex> Drawn() {
        // Vertices wait in the batch until a flush, so without this the device would not yet hold
        // what was drawn last.
        Graphics::Flush();
        std::vector<Vertex> out;
        for (const DeviceCall* d : device.Draws()) {
            // An empty draw has no vertices to read and would make the stride below a division by
            // zero.
            if (d->count <= 0) continue;
            // The stride is worked out from the recorded bytes rather than fixed. The reads below
            // need only the position at byte 0 and the colour at byte 12.
            const size_t stride = d->vertices.size() / size_t(d->count);
            for (int i = 0; i < d->count; ++i) {
                const uint8_t* v = d->vertices.data() + size_t(i) * stride;
                Vertex out1{};
                uint32_t colour = 0;
                std::memcpy(&out1.x, v, 4);
                std::memcpy(&out1.y, v + 4, 4);
                std::memcpy(&colour, v + 12, 4);
                out1.rgb = colour & 0xFFFFFF;
                out.push_back(out1);
            }
        }
        // The recorded calls go only after their vertices have been copied to out. The next call
        // then sees just what is drawn after this one, which the tests that count vertices in turn
        // rely on.
        device.Clear();
        return out;
    }
    // A ball with a body joined by a revolute joint to a static anchor,
    // over a static box.
    void Scene() {
        // The ball has density 1 and so gets a dynamic body; the anchor and the ground have
        // density 0 and stay static. The joint is placed at (64, 24), the anchor's own position,
        // in pixels.
        ball = Make(0, 32, 40);
        BindCircle(ball, 10, 1);
        anchor = Make(1, 64, 24);
        BindCircle(anchor, 2, 0);
        ground = Make(1, 64, 80);
        BindBox(ground, 20, 4, 0);
        ASSERT_GT(world->CreateRevoluteJoint(ObjectOf(ball), ObjectOf(anchor), 64, 24, 0, 0, false, 0, 0, false, false),
                  0);
    }
    RecordingGraphicsDevice device;
    CInstance* ball = nullptr;
    CInstance* anchor = nullptr;
    CInstance* ground = nullptr;
};

// Compares whole colours, which works because Drawn() has already dropped the alpha from each
// vertex.
bool HasColour(const std::vector<Vertex>& v, uint32_t rgb) {
    for (const Vertex& x : v)
        if (x.rgb == rgb) return true;
    return false;
}

TEST_F(DebugDraw, EachEngineFlagSelectsItsLibraryFlagAndTheRestNothing) {
    // The engine's bits are not the library's: engine 4 is the centre of mass, while Box2D's own 4
    // is the bounding boxes and its 16 the centre of mass. Engine 16 must therefore give 0; passed
    // on as it is, it would switch the axes on.
    const struct {
        uint32_t engine, library;
    } rows[] = {{1, b2Draw::e_shapeBit},
                {2, b2Draw::e_jointBit},
                {4, b2Draw::e_centerOfMassBit},
                {8, b2Draw::e_aabbBit},
                {64, b2Draw::e_pairBit},
                {16, 0},
                {32, 0},
                {128, 0},
                {0xFFFFFF00u, 0},
                {3, b2Draw::e_shapeBit | b2Draw::e_jointBit}};
    for (const auto& r : rows) EXPECT_EQ(LibraryDebugFlags(r.engine), r.library) << r.engine;
}

TEST_F(DebugDraw, ShapesAndJointsDrawTogetherWhatEachDrawsAloneAndOtherFlagsDrawNothing) {
    Scene();
    world->DebugRender(1);
    // Each call is drained before the next one draws, so the counts are separate and can be added
    // up for the combined flags.
    const size_t shapes = Drawn().size();
    world->DebugRender(2);
    const size_t joints = Drawn().size();
    EXPECT_GT(shapes, 0u);
    EXPECT_GT(joints, 0u);
    world->DebugRender(3);
    const std::vector<Vertex> both = Drawn();
    EXPECT_EQ(both.size(), shapes + joints);
    // No centre-of-mass axes among them.
    EXPECT_FALSE(HasColour(both, uint32_t(kDebugAxisXColour)));
    // 48 is 16 and 32 together, so the pair is tried as well as each bit alone.
    for (uint32_t flags : {16u, 32u, 48u}) {
        world->DebugRender(flags);
        EXPECT_TRUE(Drawn().empty()) << flags;
    }
    // The centre of mass draws each body's axes in red and blue.
    world->DebugRender(4);
    const std::vector<Vertex> axes = Drawn();
    EXPECT_TRUE(HasColour(axes, uint32_t(kDebugAxisXColour)));
    EXPECT_TRUE(HasColour(axes, uint32_t(kDebugAxisYColour)));
    // The library's flags are cleared after each call.
    EXPECT_EQ(world->DebugDrawer()->GetFlags(), 0u);
}

TEST_F(DebugDraw, LibraryColoursBecomeEngineColoursByTheirLowEightBits) {
    // A channel is multiplied by 256, cut to a whole number and masked to eight bits. 0.9 gives
    // 230.4 and so 230; 0.5 gives 128; 1 gives 256, whose low eight bits are 0, so white comes out
    // black.
    const struct {
        b2Color in;
        int r, g, b;
    } rows[] = {{b2Color(0.2f, 0.4f, 0.6f), 51, 102, 153},
                {b2Color(0.5f, 0.9f, 0.5f), 128, 230, 128},
                {b2Color(0, 0, 0), 0, 0, 0},
                {b2Color(1, 1, 1), 0, 0, 0}};  // 256 keeps no low bits
    for (const auto& r : rows)
        EXPECT_EQ(CPhysicsDebugRender::TranslateColour(r.in), GR_Draw_Create_Color(r.r, r.g, r.b));
}

TEST_F(DebugDraw, EveryCallbackDrawsInItsColourAndPutsTheDrawColourBack) {
    CPhysicsDebugRender* d = world->DebugDrawer();
    const b2Color colour(0.2f, 0.4f, 0.6f);
    const uint32_t translated = uint32_t(CPhysicsDebugRender::TranslateColour(colour));
    const b2Vec2 square[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const uint8_t particleColours[8] = {10, 20, 30, 255, 40, 50, 60, 255};
    // Each row's expected colour is that of the first vertex it draws. A transform starts with its
    // x axis, and the particles start with the first one, whose bytes 10, 20, 30 become 0x1E140A
    // with red lowest.
    const struct {
        const char* name;
        std::function<void()> draw;
        uint32_t expected;
    } rows[] = {
        {"polygon", [&] { d->DrawPolygon(square, 4, colour); }, translated},
        {"solid polygon", [&] { d->DrawSolidPolygon(square, 4, colour); }, translated},
        {"circle", [&] { d->DrawCircle(b2Vec2(1, 1), 1, colour); }, translated},
        {"solid circle", [&] { d->DrawSolidCircle(b2Vec2(1, 1), 1, b2Vec2(1, 0), colour); }, translated},
        {"segment", [&] { d->DrawSegment(b2Vec2(0, 0), b2Vec2(1, 1), colour); }, translated},
        {"transform", [&] { d->DrawTransform(b2Transform(b2Vec2(1, 1), b2Rot(0))); }, uint32_t(kDebugAxisXColour)},
        {"particles", [&] { d->DrawParticles(square, 0.5f, particleColours, 2); }, 0x1E140Au},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        // A colour that no row draws in, so a callback that left its own colour set would show up
        // in the check after the draw.
        ZVKTL_draw_set_colour(0x123456);
        r.draw();
        EXPECT_EQ(GR_Draw_Get_Color() & 0xFFFFFF, 0x123456u);
        const std::vector<Vertex> v = Drawn();
        // Fatal, because front() on an empty vector is undefined.
        ASSERT_FALSE(v.empty());
        EXPECT_EQ(v.front().rgb, r.expected);
    }
    // A solid polygon of two points draws nothing, and still restores the colour.
    ZVKTL_draw_set_colour(0x123456);
    // Two points enclose no area. The early way out must still put the draw colour back, which the
    // last check looks at.
    d->DrawSolidPolygon(square, 2, colour);
    EXPECT_TRUE(Drawn().empty());
    EXPECT_EQ(GR_Draw_Get_Color() & 0xFFFFFF, 0x123456u);
}

TEST_F(DebugDraw, PolygonsAreDrawnInRoomPixels) {
    CPhysicsDebugRender* d = world->DebugDrawer();
    // In metres: (1, 2) is expected at pixel (10, 20).
    const b2Vec2 triangle[3] = {{1, 2}, {3, 2}, {3, 4}};
    d->DrawPolygon(triangle, 3, b2Color(1, 0, 0));
    const std::vector<Vertex> v = Drawn();
    ASSERT_EQ(v.size(), 6u);  // three lines, closed back to the first point
    // (Line ends may move by up to a pixel to cover their last pixel.)
    const float expected[6][2] = {{10, 20}, {30, 20}, {30, 20}, {30, 40}, {30, 40}, {10, 20}};
    // The six vertices are three pairs, one for each line, so every corner appears twice: as the
    // end of one line and the start of the next.
    for (int i = 0; i < 6; ++i) {
        EXPECT_NEAR(v[size_t(i)].x, expected[i][0], 1.5) << i;
        EXPECT_NEAR(v[size_t(i)].y, expected[i][1], 1.5) << i;
    }
}

TEST_F(DebugDraw, AnInstanceDrawsItsCircleAndPolygonButNotItsEdge) {
    CInstance* a = Make(0, 50, 50);
    CPhysicsFixture* edge = CPhysicsFixtureFactory::CreateFixture();
    // An edge one metre to each side of the body's origin. It is bound first and alone, so
    // anything drawn by the first call could only come from it.
    edge->SetEdgeShape(-1, 0, 1, 0);
    world->CreateBody(edge, a, 0, 0, false);
    // The argument is pixels to a metre, the inverse of the world's 0.1.
    ObjectOf(a)->DebugRender(10);
    EXPECT_TRUE(Drawn().empty());
    // The box joins the edge on the same body. Eight vertices are four lines of two, so the edge
    // still adds nothing beside a shape that is drawn.
    BindBox(a, 5, 5, 1);
    ObjectOf(a)->DebugRender(10);
    EXPECT_EQ(Drawn().size(), 8u);  // four lines
    CPhysicsFixtureFactory::DestroyFixture(edge->m_id);
}

TEST_F(DebugDraw, AJointSharedByTwoInstancesIsDrawnOnceByEach) {
    CInstance* a = Make(0, 0, 0);
    BindCircle(a, 5, 1);
    CInstance* b = Make(0, 60, 80);
    BindCircle(b, 5, 1);
    // The anchors are given in room pixels and lie on the two bodies' positions, so the line's
    // ends are known exactly.
    world->CreateDistanceJoint(ObjectOf(a), ObjectOf(b), 0, 0, 60, 80, false);
    ZVKTL_draw_set_colour(0x00FF00);
    // The instance draws the joints attached to its body whichever end it is on. Drawing both
    // instances therefore draws a shared joint twice.
    ObjectOf(a)->DebugRenderJoints(10);
    const std::vector<Vertex> fromA = Drawn();
    ObjectOf(b)->DebugRenderJoints(10);
    const std::vector<Vertex> fromB = Drawn();
    ASSERT_EQ(fromA.size(), 2u);  // one line, from anchor A to anchor B
    ASSERT_EQ(fromB.size(), 2u);
    // The ends come in the joint's own order, anchor A first, and are room pixels again. The 1.5
    // leaves room for line ends that are moved to cover their last pixel.
    EXPECT_NEAR(fromA[0].x, 0, 1.5);
    EXPECT_NEAR(fromA[0].y, 0, 1.5);
    EXPECT_NEAR(fromA[1].x, 60, 1.5);
    EXPECT_NEAR(fromA[1].y, 80, 1.5);
    EXPECT_EQ(fromA[0].rgb, 0x00FF00u);  // in the current draw colour
}

}  // namespace

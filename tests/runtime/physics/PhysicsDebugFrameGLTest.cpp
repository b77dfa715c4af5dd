// A frame of the world's debug drawing on the headless context: a static
// box, a dynamic ball and a revolute joint from the ball to a static anchor,
// drawn on black and written as a PNG to look at; and a column of water
// particles settled in a tank, each drawn as a disc in its colour.
#include <cstring>
#include <vector>

#include "runtime/core/support/MainThread.h"
#include "runtime/graphics/DrawSetup.h"
#include "runtime/graphics/Primitives.h"
#include "runtime/graphics/RenderTargets.h"
#include "runtime/graphics/Texture.h"
#include "runtime/graphics/VertexBatch.h"
#include "runtime/physics/PhysicsDebugRender.h"
#include "runtime/physics/PhysicsWorld.h"
#include "tests/runtime/graphics/opengl/FramePNG.h"
#include "tests/runtime/graphics/opengl/GLTest.h"
#include "tests/support/HeadlessDrawing.h"

namespace {

constexpr int kRoomW = 128;
constexpr int kRoomH = 96;

class PhysicsDebugFrame : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        if (IsSkipped()) return;
        SetMainThread();
        RenderTargets_ResetForTest();
        HeadlessDrawing::StartDrawingLayer();
        g_GLCoordFixScaleY = 1.0f;
        g_MarkVerts = 0;
        HeadlessDrawing::SetViews(kWidth, kHeight);
    }
    void TearDown() override {
        if (s_context) {
            Graphics::ResetVBuffers();
            RenderTargets_ResetForTest();
            GR_Texture_End();
            DrawSetup_ResetForTest();
        }
        GLTest::TearDown();
    }
    // The engine colour of a pixel (alpha dropped).
    static int ColourAt(const std::vector<uint8_t>& pixels, int x, int y) {
        return int(PixelAt(pixels, x, y) & 0xFFFFFF);
    }
    // Whether a pixel within one of (x, y) has the colour (lines may fall
    // on either side of the exact point).
    static bool NearHas(const std::vector<uint8_t>& pixels, int x, int y, int colour) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (ColourAt(pixels, x + dx, y + dy) == colour) return true;
        return false;
    }
};

TEST_F(PhysicsDebugFrame, ShapesAndJointsAreDrawnInTheirColoursAndNothingElsewhere) {
    CPhysicsWorld world(0.1f, 60);
    b2World* w = world.World();
    b2BodyDef staticDef;
    staticDef.position.Set(6.4f, 8.0f);  // the box centred at (64, 80) px
    b2Body* ground = w->CreateBody(&staticDef);
    b2PolygonShape box;
    box.SetAsBox(2.0f, 0.4f);  // 40 x 8 px
    ground->CreateFixture(&box, 0);
    b2BodyDef ballDef;
    ballDef.type = b2_dynamicBody;
    ballDef.position.Set(3.2f, 4.0f);  // (32, 40) px
    b2Body* ball = w->CreateBody(&ballDef);
    b2CircleShape circle;
    circle.m_radius = 1.0f;  // 10 px
    ball->CreateFixture(&circle, 1);
    staticDef.position.Set(6.4f, 2.4f);  // the anchor at (64, 24) px
    b2Body* anchor = w->CreateBody(&staticDef);
    b2RevoluteJointDef joint;
    joint.Initialize(ball, anchor, b2Vec2(6.4f, 2.4f));
    w->CreateJoint(&joint);

    GR_Draw_Clear(0xFF000000u);
    world.DebugRender(kDebugDrawShapes | kDebugDrawJoints);
    Graphics::Flush();
    const std::vector<uint8_t> pixels = Pixels();

    const int staticColour = CPhysicsDebugRender::TranslateColour(b2Color(0.5f, 0.9f, 0.5f));
    const int ballColour = CPhysicsDebugRender::TranslateColour(b2Color(0.9f, 0.7f, 0.7f));
    const int jointColour = CPhysicsDebugRender::TranslateColour(b2Color(0.5f, 0.8f, 0.8f));
    EXPECT_EQ(staticColour, GR_Draw_Create_Color(128, 230, 128));
    // The box is drawn solid in the static colour from its top edge down.
    EXPECT_EQ(ColourAt(pixels, 64, 77), staticColour);
    EXPECT_EQ(ColourAt(pixels, 46, 82), staticColour);
    EXPECT_EQ(ColourAt(pixels, 64, 74), 0);  // above it
    // The ball, solid in the colour of an awake body, inside its edge.
    EXPECT_EQ(ColourAt(pixels, 32 - 7, 40), ballColour);
    EXPECT_EQ(ColourAt(pixels, 32 - 12, 40), 0);  // outside it
    // The joint's line from the ball's centre to the anchor, half-way.
    EXPECT_TRUE(NearHas(pixels, 48, 32, jointColour));
    // Far from every shape: nothing.
    EXPECT_EQ(ColourAt(pixels, 120, 8), 0);
    EXPECT_EQ(ColourAt(pixels, 10, 90), 0);

    std::vector<uint8_t> room(size_t(kRoomW) * kRoomH * 4);
    for (int y = 0; y < kRoomH; ++y)
        std::memcpy(&room[size_t(y) * kRoomW * 4], &pixels[size_t(y) * kWidth * 4], size_t(kRoomW) * 4);
    EXPECT_TRUE(WriteFramePNG("physics-debug.png", room, kRoomW, kRoomH));
}

TEST_F(PhysicsDebugFrame, AColumnOfWaterSettlesIntoTheBottomOfItsTank) {
    CPhysicsWorld world(0.1f, 60);
    b2World* w = world.World();
    // A tank 100 px wide with its floor's top at y 88; walls at x 14 and 114.
    b2BodyDef tankDef;
    b2Body* tank = w->CreateBody(&tankDef);
    b2PolygonShape side;
    side.SetAsBox(5.5f, 0.4f, b2Vec2(6.4f, 9.2f), 0);
    tank->CreateFixture(&side, 0);
    side.SetAsBox(0.4f, 4.5f, b2Vec2(1.0f, 4.7f), 0);
    tank->CreateFixture(&side, 0);
    side.SetAsBox(0.4f, 4.5f, b2Vec2(11.8f, 4.7f), 0);
    tank->CreateFixture(&side, 0);
    world.Particles().m_radius = 0.15f;  // 1.5 px
    // A column against the left wall, 16 px wide and 70 px high.
    constexpr uint32_t kWater = 0xFF8030;  // blue-ish, in the engine's order
    world.BeginParticleGroup(0, 0, 24, 52, 0, 0, 0, 0, kWater, 1, 1, 0);
    world.ParticleGroupBox(8, 35);
    world.EndParticleGroup();
    for (int frame = 0; frame < 300; ++frame) world.Update(60, false);

    GR_Draw_Clear(0xFF000000u);
    world.DebugRender(kDebugDrawShapes);
    const CPhysicsParticleStore& store = world.Particles();
    for (int i = 0; i < store.Count(); ++i) {
        const b2Vec2 p = 10.0f * store.m_positions[size_t(i)];
        const SParticleColour& c = store.m_colours[size_t(i)];
        const uint32_t colour = GR_Draw_Create_Color(c.r, c.g, c.b);
        GR_Draw_Circle_Ext(p.x, p.y, 1.5f, colour, colour, false);
    }
    Graphics::Flush();
    const std::vector<uint8_t> pixels = Pixels();
    // The water lies along the whole floor, and the column's place above it is empty.
    for (int x : {22, 64, 106}) EXPECT_EQ(ColourAt(pixels, x, 86), int(kWater)) << x;
    for (int y : {30, 50, 70}) EXPECT_EQ(ColourAt(pixels, 24, y), 0) << y;

    std::vector<uint8_t> room(size_t(kRoomW) * kRoomH * 4);
    for (int y = 0; y < kRoomH; ++y)
        std::memcpy(&room[size_t(y) * kRoomW * 4], &pixels[size_t(y) * kWidth * 4], size_t(kRoomW) * 4);
    EXPECT_TRUE(WriteFramePNG("physics-water.png", room, kRoomW, kRoomH));
}

}  // namespace

// What the world's particles do to each other and to bodies, told by
// outcomes: water in a tank spreads and settles, the flags change how it
// spreads, groups that keep their shape keep it, wall particles hold, mixing
// particles trade colour, and particles and bodies push each other with the
// momentum of both kept.
#include <algorithm>
#include <cmath>

#include "tests/runtime/physics/PhysicsTestWorld.h"

namespace {

constexpr float kScale = 0.02f;    // metres per pixel
constexpr float kRadius = 0.06f;   // metres: 3 pixels
constexpr float kFloorTop = 300;   // pixels
constexpr float kTankWidth = 240;  // from x 0

struct Extent {
    float left = 1e9f, right = -1e9f, top = 1e9f, bottom = -1e9f;
    float Width() const { return right - left; }
    float Height() const { return bottom - top; }
};

class ParticleSolver : public PhysicsTest {
protected:
    void SetUp() override {
        PhysicsTest::SetUp();
        LoadObjects({Obj("Ground"), Obj("Body")});
        MakeWorld(kScale, 60);
        Store().m_radius = kRadius;
    }
    CPhysicsParticleStore& Store() { return world->Particles(); }

    // A tank: a floor whose top is at kFloorTop and walls at x 0 and kTankWidth.
    void Tank() {
        BindBox(Make(0, kTankWidth / 2, kFloorTop + 10), kTankWidth / 2 + 20, 10, 0);
        BindBox(Make(0, -10, kFloorTop - 150), 10, 160, 0);
        BindBox(Make(0, kTankWidth + 10, kFloorTop - 150), 10, 160, 0);
    }
    // A box group centred at (x, y) with half sizes in pixels; its id.
    int Group(uint32_t flags, uint32_t groupFlags, float x, float y, float halfWidth, float halfHeight,
              uint32_t colour = 0xFFFFFF, float vx = 0, float vy = 0, float strength = 1) {
        world->BeginParticleGroup(flags, groupFlags, x, y, 0, vx, vy, 0, colour, 1, strength, 0);
        world->ParticleGroupBox(halfWidth, halfHeight);
        return world->EndParticleGroup();
    }
    void Run(int frames) {
        for (int f = 0; f < frames; ++f) world->Update(60, false);
    }
    b2Vec2 Pixels(int i) { return (1 / kScale) * Store().m_positions[size_t(i)]; }
    Extent ExtentOf(const std::vector<int>& particles) {
        Extent e;
        for (int i : particles) {
            const b2Vec2 p = Pixels(i);
            e.left = std::min(e.left, p.x);
            e.right = std::max(e.right, p.x);
            e.top = std::min(e.top, p.y);
            e.bottom = std::max(e.bottom, p.y);
        }
        return e;
    }
    std::vector<int> All() {
        std::vector<int> all(size_t(Store().Count()));
        for (int i = 0; i < Store().Count(); ++i) all[size_t(i)] = i;
        return all;
    }
    // The fastest particle, pixels per second.
    float TopSpeed() {
        float top = 0;
        for (const b2Vec2& v : Store().m_velocities) top = std::max(top, v.Length() / kScale);
        return top;
    }
    // The mean height of the particles' surface over a stretch of the tank.
    float SurfaceOver(float from, float to) {
        float top = kFloorTop;
        for (int i = 0; i < Store().Count(); ++i) {
            const b2Vec2 p = Pixels(i);
            if (p.x >= from && p.x < to) top = std::min(top, p.y);
        }
        return kFloorTop - top;
    }
};

TEST_F(ParticleSolver, AColumnOfWaterSpreadsOverTheTankAndSettlesLevel) {
    Tank();
    Group(0, 0, 20, kFloorTop - 75, 18, 74);
    const int count = Store().Count();
    ASSERT_GT(count, 200);
    Run(720);
    ASSERT_EQ(Store().Count(), count);
    const Extent e = ExtentOf(All());
    // Over the whole floor, and nowhere inside the floor or the walls.
    EXPECT_GT(e.right, kTankWidth - 20);
    EXPECT_GE(e.left, kRadius / kScale - 0.5f);
    EXPECT_LE(e.right, kTankWidth - kRadius / kScale + 0.5f);
    EXPECT_LE(e.bottom, kFloorTop - kRadius / kScale + 0.5f);
    // Level: as much water at one end as at the other, and far lower than
    // the column's 150 pixels.
    int left = 0, right = 0;
    float speed = 0;
    for (int i = 0; i < count; ++i) {
        const b2Vec2 p = Pixels(i);
        left += p.x < 60;
        right += p.x > kTankWidth - 60;
        speed += Store().m_velocities[size_t(i)].Length() / kScale / float(count);
    }
    // (What is left is the last of the slosh, which changes sides.)
    EXPECT_NEAR(left, right, 0.15f * float(left + right) / 2) << left << " " << right;
    EXPECT_LT(kFloorTop - e.top, 75);
    // Nothing clings to a wall above the water: against each wall the water
    // stands no more than a particle higher than in the middle.
    const float middle = SurfaceOver(60, kTankWidth - 60);
    const float diameter = 2 * kRadius / kScale;
    EXPECT_LT(SurfaceOver(0, 8), middle + diameter);
    EXPECT_LT(SurfaceOver(kTankWidth - 8, kTankWidth), middle + diameter);
    // Come to rest: the mean speed is a few pixels a second.
    EXPECT_LT(speed, 10);
}

// How far the front of a column has run after half a second, by flags.
TEST_F(ParticleSolver, FlagsChangeHowFastAColumnSpreads) {
    struct Row {
        const char* name;
        uint32_t flags;
        float front;
    };
    Row rows[] = {{"water", 0, 0},
                  {"viscous", kParticleViscous, 0},
                  {"powder", kParticlePowder, 0},
                  {"tensile", kParticleTensile, 0}};
    for (Row& row : rows) {
        MakeWorld(kScale, 60);
        Store().m_radius = kRadius;
        Tank();
        Group(row.flags, 0, 20, kFloorTop - 75, 18, 74);
        Run(45);
        row.front = ExtentOf(All()).right;
        // Nothing leaves the tank whatever the flags.
        EXPECT_LE(row.front, kTankWidth) << row.name;
    }
    const float water = rows[0].front;
    EXPECT_GT(water, 100);  // the water has run about half across
    for (size_t r = 1; r < std::size(rows); ++r)
        EXPECT_LT(rows[r].front, water - 15) << rows[r].name << " " << rows[r].front << " water " << water;
}

// A block dropped onto the floor: what its width and height are afterwards.
TEST_F(ParticleSolver, GroupsThatKeepTheirShapeKeepIt) {
    struct Row {
        const char* name;
        uint32_t flags, groupFlags;
        float strength;
        bool keepsShape;
    };
    // A group's strength is how stiff its springs are.
    const Row rows[] = {{"water", 0, 0, 1, false},
                        {"elastic", kParticleElastic, 0, 1, true},
                        {"spring", kParticleSpring, 0, 1, true},
                        {"weak spring", kParticleSpring, 0, 0.1f, false},
                        {"rigid group", 0, kParticleGroupRigid, 1, true}};
    for (const Row& row : rows) {
        MakeWorld(kScale, 60);
        Store().m_radius = kRadius;
        BindBox(Make(0, 500, kFloorTop + 10), 500, 10, 0);
        const int g = Group(row.flags, row.groupFlags, 500, kFloorTop - 60, 30, 15, 0xFFFFFF, 0, 0, row.strength);
        const std::vector<int> block = All();
        const Extent before = ExtentOf(block);
        Run(180);
        const Extent after = ExtentOf(world->Particles().GroupParticles(world->GetParticleGroup(g)));
        const bool kept = std::fabs(after.Width() - before.Width()) < 0.15f * before.Width() &&
                          std::fabs(after.Height() - before.Height()) < 0.25f * before.Height();
        EXPECT_EQ(kept, row.keepsShape) << row.name << ": " << before.Width() << "x" << before.Height() << " to "
                                        << after.Width() << "x" << after.Height();
        // A block that keeps its shape landed and lies on the floor (water runs off its ends).
        if (row.keepsShape) {
            EXPECT_NEAR(after.bottom, kFloorTop - kRadius / kScale, 2) << row.name;
        }
    }
}

TEST_F(ParticleSolver, AnElasticGroupMadeOfTrianglesBouncesBackAfterASquash) {
    world->SetGravity(0, 0);
    const int g = Group(kParticleElastic, 0, 100, 100, 20, 20);
    ASSERT_FALSE(Store().Triads().empty());
    const std::vector<int> block = All();
    const Extent before = ExtentOf(block);
    // Squash it flat to half its height, about its middle.
    for (int i : block) Store().m_positions[size_t(i)].y = 10 + 0.5f * (Store().m_positions[size_t(i)].y - 10);
    Run(120);
    const Extent after = ExtentOf(Store().GroupParticles(world->GetParticleGroup(g)));
    EXPECT_NEAR(after.Height(), before.Height(), 0.1f * before.Height());
    EXPECT_NEAR(after.Width(), before.Width(), 0.1f * before.Width());
}

TEST_F(ParticleSolver, WallParticlesStayAndHoldTheWaterAboveThem) {
    // A cup of wall particles a lattice stride apart, and no body at all.
    std::vector<int> wall;
    for (float x = 0; x <= 200; x += 4) wall.push_back(world->CreateParticle(kParticleWall, x, 200, 0, 0, 0, 1, 0));
    for (float y = 196; y >= 100; y -= 4)
        for (float x : {0.0f, 200.0f}) wall.push_back(world->CreateParticle(kParticleWall, x, y, 0, 0, 0, 1, 0));
    const std::vector<b2Vec2> where = [&] {
        std::vector<b2Vec2> w;
        for (int i : wall) w.push_back(Store().m_positions[size_t(i)]);
        return w;
    }();
    const int g = Group(0, 0, 100, 150, 20, 40);
    Run(180);
    for (size_t k = 0; k < wall.size(); ++k) {
        EXPECT_EQ(Store().m_positions[size_t(wall[k])], where[k]) << k;
        EXPECT_EQ(Store().m_velocities[size_t(wall[k])], b2Vec2(0, 0)) << k;
    }
    const Extent water = ExtentOf(Store().GroupParticles(world->GetParticleGroup(g)));
    EXPECT_LT(water.bottom, 200 - 2);  // none went through
    EXPECT_GT(water.bottom, 200 - 8);  // they rest on it
}

TEST_F(ParticleSolver, MixingParticlesTradeColourAndKeepItsSum) {
    struct Row {
        const char* name;
        uint32_t left, right;
        bool mixes;
    };
    const Row rows[] = {{"both mixing", kParticleColourMixing, kParticleColourMixing, true},
                        {"one side mixing", kParticleColourMixing, 0, false},
                        {"neither", 0, 0, false}};
    for (const Row& row : rows) {
        MakeWorld(kScale, 60);
        Store().m_radius = kRadius;
        world->SetGravity(0, 0);
        constexpr uint32_t kRed = 0x0000FF, kBlue = 0xFF0000;
        const int red = Group(row.left, 0, 100, 100, 10, 10, kRed);
        Group(row.right, 0, 121, 100, 10, 10, kBlue);
        int redSum = 0;
        for (const SParticleColour& c : Store().m_colours) redSum += c.r;
        Run(60);
        int after = 0, purple = 0;
        for (const SParticleColour& c : Store().m_colours) {
            after += c.r;
            if (c.r > 0 && c.b > 0) ++purple;
        }
        EXPECT_EQ(after, redSum) << row.name;
        EXPECT_EQ(purple > 0, row.mixes) << row.name;
        if (row.mixes) {
            // The seam mixes first: the red group's far side is still reddest.
            const std::vector<int> members = Store().GroupParticles(world->GetParticleGroup(red));
            const auto by = [&](int a, int b) {
                return Store().m_positions[size_t(a)].x < Store().m_positions[size_t(b)].x;
            };
            const int far = *std::min_element(members.begin(), members.end(), by);
            const int seam = *std::max_element(members.begin(), members.end(), by);
            EXPECT_GT(Store().m_colours[size_t(far)].r, Store().m_colours[size_t(seam)].r) << row.name;
        }
    }
}

TEST_F(ParticleSolver, ParticlesPushAMovingBodyAndMomentumIsKept) {
    world->SetGravity(0, 0);
    CInstance* box = Make(1, 200, 100);
    BindBox(box, 10, 10, 1);
    b2Body* body = BodyOf(box);
    ASSERT_NE(body, nullptr);
    // A block of water thrown at the box.
    Group(0, 0, 130, 100, 20, 15, 0xFFFFFF, 120, 0);
    const float particleMass = Store().ParticleMass();
    const auto momentum = [&] {
        b2Vec2 sum = body->GetMass() * body->GetLinearVelocity();
        for (const b2Vec2& v : Store().m_velocities) sum += particleMass * v;
        return sum;
    };
    const b2Vec2 before = momentum();
    Run(90);
    EXPECT_GT(body->GetLinearVelocity().x / kScale, 10);  // pixels per second, pushed along
    EXPECT_GT(box->i_x, 205);
    const b2Vec2 after = momentum();
    EXPECT_NEAR(after.x, before.x, 0.02f * before.x);
    EXPECT_NEAR(after.y, before.y, 0.02f * before.x);
}

TEST_F(ParticleSolver, AMovingBodyPushesParticlesOutOfItsWay) {
    world->SetGravity(0, 0);
    CInstance* paddle = Make(1, 40, 100);
    BindBox(paddle, 10, 30, 1);
    b2Body* body = BodyOf(paddle);
    body->SetType(b2_kinematicBody);
    body->SetLinearVelocity(b2Vec2(60 * kScale, 0));  // 60 pixels a second
    Group(0, 0, 100, 100, 15, 15);
    Run(90);  // the paddle ends at x 130, across where the block was
    const float front = (body->GetPosition().x) / kScale + 10;
    for (int i = 0; i < Store().Count(); ++i) {
        const b2Vec2 p = Pixels(i);
        if (std::fabs(p.y - 100) > 25) continue;  // passed round its ends
        EXPECT_GT(p.x, front + 1) << i;           // in front of it, not in it
    }
    EXPECT_GT(ExtentOf(All()).left, 100);
}

TEST_F(ParticleSolver, ABodyDroppedIntoWaterIsHeldUpByIt) {
    Tank();
    Group(0, 0, kTankWidth / 2, kFloorTop - 30, kTankWidth / 2 - 4, 29);
    Run(120);
    // A light box, half the water's density, dropped onto the pool.
    CInstance* box = Make(1, kTankWidth / 2, kFloorTop - 120);
    BindBox(box, 15, 15, 0.5f);
    Run(240);
    EXPECT_LT(box->i_y, kFloorTop - 15 - 10);  // it does not sink to the floor
    EXPECT_LT(std::fabs(BodyOf(box)->GetLinearVelocity().y) / kScale, 10);
}

}  // namespace

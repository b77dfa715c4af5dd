// The world's particles: made and read back in pixels, destroyed in place
// until the next step, groups filled from shapes with their table of ids,
// data written into buffers, and particles falling onto a static box.
#include <cmath>
#include <cstring>

#include "runtime/data/Buffer.h"
#include "tests/runtime/physics/PhysicsTestWorld.h"

namespace {

// Fixture for a world without bodies, with a byte buffer beside it to receive particle data. The
// scale set in SetUp runs through every expected number: tests pass pixels to the world but look
// at the store in metres.
class Particles : public PhysicsTest {
protected:
    void SetUp() override {
        PhysicsTest::SetUp();
        LoadObjects({Obj("Ground")});
        // At 0.05 metres per pixel, 20 pixels make 1 metre, so a group begun at (100, 100) is
        // centred at (5, 5) in the store. The bare 5s in the tests below depend on this scale.
        MakeWorld(0.05f, 60);
        slot = CreateBuffer(256, eBuffer_Format_Grow, 1);
        buffer = GetIBuffer(slot);
    }
    void TearDown() override {
        FreeIBuffer(slot);
        PhysicsTest::TearDown();
    }
    int Particle(float x, float y, uint32_t flags = 0, int32_t category = 0) {
        return world->CreateParticle(flags, x, y, 0, 0, 0xFFFFFF, 1, category);
    }
    template <typename T>
    T At(int offset) const {
        // Copied out byte by byte because an offset need not be aligned for T, which makes a cast
        // pointer unsafe to read through.
        T v;
        std::memcpy(&v, buffer->Data() + offset, sizeof v);
        return v;
    }
    // Only opens the definition: a shape call and EndParticleGroup must follow. The definition
    // outlives the end call, so a test can call EndParticleGroup again to get another group of the
    // same shape.
    void Begin(float angle = 0) { world->BeginParticleGroup(0, 0, 100, 100, angle, 0, 0, 0, 0xFFFFFF, 1, 1, 0); }
    CPhysicsParticleStore& Store() { return world->Particles(); }

    int slot = -1;
    IBuffer* buffer = nullptr;
};

TEST_F(Particles, AParticleIsKeptInMetresAndReadBackInPixels) {
    const int i = world->CreateParticle(0, 30, 60, 20, -40, 0x332211, 0.5f, 7);
    ASSERT_EQ(i, 0);
    EXPECT_FLOAT_EQ(Store().m_positions[0].x, 1.5f);
    EXPECT_FLOAT_EQ(Store().m_positions[0].y, 3.0f);
    // Starting at 4 instead of 0 shows that the data goes in at the buffer's current position.
    // Mask 2 picks the position alone, so x lands at byte 4 and y at byte 8.
    buffer->Seek(eBuffer_Start, 4);
    world->GetParticleData(buffer, 2);
    EXPECT_FLOAT_EQ(At<float>(4), 30);
    EXPECT_FLOAT_EQ(At<float>(8), 60);
    // The position the buffer had is kept.
    EXPECT_EQ(buffer->Seek(eBuffer_Relative, 0), 4);

    // Every field, in order: flags, position, velocity, colour, category.
    buffer->Seek(eBuffer_Start, 0);
    world->SetParticleFlags(0, 0x40);
    // Mask 31 sets all five field bits: 4 + 8 + 8 + 4 + 4 bytes, which puts the category at 24.
    world->GetParticleData(buffer, 31);
    EXPECT_EQ(At<uint32_t>(0), 0x40u);
    EXPECT_FLOAT_EQ(At<float>(4), 30);
    EXPECT_FLOAT_EQ(At<float>(12), 20);
    EXPECT_FLOAT_EQ(At<float>(16), -40);
    // The colour goes in with red in its lowest byte (0x11 of 0x332211) and comes out with red
    // above green and blue. Alpha 0.5 becomes 127, since 127.5 is cut down, not rounded.
    EXPECT_EQ(At<uint32_t>(20), 127u << 24 | 0x11u << 16 | 0x22u << 8 | 0x33u);  // alpha, red, green, blue
    EXPECT_EQ(At<int32_t>(24), 7);
}

TEST_F(Particles, DataOutsideTheParticlesWritesNothing) {
    // A known pattern, so that a write at the start of the buffer shows.
    std::memset(buffer->Data(), 0xAB, 16);
    world->GetParticleData(buffer, 31);  // no particles
    Particle(10, 10);
    world->GetParticleData(buffer, 31, 1, 2);
    // Starts on a real particle but runs one past the end: the whole request is dropped, not
    // trimmed to the one that exists.
    world->GetParticleData(buffer, 31, 0, 2);
    world->GetParticleData(buffer, 31, -1, 1);
    world->GetParticleData(buffer, 31, 1, 0);
    world->GetParticleDataParticle(5, buffer, 31);
    world->GetParticleDataGroup(0, buffer, 31);
    EXPECT_EQ(At<uint32_t>(0), 0xABABABABu);
}

TEST_F(Particles, DestroyedParticlesKeepTheirIndicesUntilTheNextStep) {
    Particle(10, 10);
    Particle(20, 20);
    Particle(30, 30);
    world->DeleteParticle(0);
    EXPECT_EQ(Store().Count(), 3);
    EXPECT_FLOAT_EQ(Store().m_positions[1].x, 1.0f);
    // Without gravity the survivor does not fall during the step that removes the dead one, so its
    // position can still be compared.
    world->SetGravity(0, 0);
    world->Update(60, false);
    ASSERT_EQ(Store().Count(), 2);
    EXPECT_FLOAT_EQ(Store().m_positions[0].x, 1.0f);  // what was index 1
}

TEST_F(Particles, RegionsDestroyTheParticlesInsideAndCountThem) {
    for (int x = 0; x < 10; ++x) Particle(float(x) * 10, 0);
    EXPECT_EQ(world->DeleteParticleCircleRegion(0, 0, 15), 2);   // 0 and 10
    EXPECT_EQ(world->DeleteParticleCircleRegion(0, 0, 15), 0);   // gone already
    // The sizes are halves: 40 plus or minus 11 covers 29 to 51.
    EXPECT_EQ(world->DeleteParticleBoxRegion(40, 0, 11, 1), 3);  // 30, 40, 50
    // The particles lie on y 0, where the triangle is narrower than its top edge: from 58.75 to
    // 81.25, which takes in 60, 70 and 80 but not 50 or 90.
    const float triangle[] = {55, -10, 85, -10, 70, 30};         // 60, 70, 80
    EXPECT_EQ(world->DeleteParticlePolyRegion(triangle, 3), 3);
    EXPECT_EQ(world->DeleteParticlePolyRegion(triangle, 2), 0);  // two points enclose nothing
    EXPECT_EQ(world->DeleteParticleBoxRegion(90, 0, 0, 5), 0);   // nor does a flat box
    // Eight are marked by now, yet no step has run, so the count has not dropped.
    EXPECT_EQ(Store().Count(), 10);
    // A region of more points than a library polygon holds keeps them all.
    for (int y = -30; y <= 30; y += 10) Particle(200, float(y));
    std::vector<float> ring;
    // The ring has a corner at 35 straight above and below the centre, so the column from -30 to
    // 30 fits inside. Were only the first eight corners kept, the closing edge would cross the
    // column near y -9 and miss -10, -20 and -30.
    for (int i = 0; i < 12; ++i) {
        const float a = float(i) * 2 * PHYSICS_PI / 12;
        ring.push_back(200 + 35 * std::cos(a));
        ring.push_back(35 * std::sin(a));
    }
    EXPECT_EQ(world->DeleteParticlePolyRegion(ring.data(), 12), 7);
}

TEST_F(Particles, CategoryFlagsSetTheParticlesOfTheCategoryOrOfAllForZero) {
    Particle(0, 0, 1, 5);
    Particle(0, 0, 1, 6);
    Particle(0, 0, 1, -1);
    // The flags are replaced, not added to: 1 becomes 8, not 9.
    world->SetParticleCategoryFlags(6, 8);
    EXPECT_EQ(Store().m_flags, (std::vector<uint32_t>{1, 8, 1}));
    // Zero reaches the particle of category -1 as well.
    world->SetParticleCategoryFlags(0, 16);
    EXPECT_EQ(Store().m_flags, (std::vector<uint32_t>{16, 16, 16}));
    world->SetParticleFlags(3, 4);  // past the end: nothing
    world->SetParticleFlags(-1, 4);
    EXPECT_EQ(Store().m_flags, (std::vector<uint32_t>{16, 16, 16}));
}

TEST_F(Particles, DrawingMatchesFlagsByMaskAndCategoryByValue) {
    Particle(0, 0, 0, 0);
    Particle(0, 0, 4, 0);
    Particle(0, 0, 8, 3);
    Particle(0, 0, 0, 3);
    // A particle without flags passes any mask here, while one with flag 4 needs 4 in the mask.
    // Category 0 in the request accepts particles of every category; another value must be equal,
    // so the last row draws nothing.
    const struct {
        uint32_t mask;
        int32_t category;
        std::vector<bool> drawn;
    } rows[] = {{0, 0, {true, false, false, true}},
                {4, 0, {true, true, false, true}},
                {12, 3, {false, false, true, true}},
                {0, 7, {false, false, false, false}}};
    for (const auto& r : rows)
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(world->ParticleMatches(i, r.mask, r.category), r.drawn[size_t(i)]) << r.mask << " " << i;
}

TEST_F(Particles, AGroupReadsItsAngleTurnedAtOnce) {
    Begin(45);
    world->ParticleGroupCircle(20);
    const int g = world->EndParticleGroup();
    ASSERT_EQ(g, 0);
    // The angle reads back with its sign turned, before any step has run; the position does not
    // change.
    EXPECT_NEAR(world->GetParticleGroupAngle(g), -45, 1e-3);
    EXPECT_NEAR(world->GetParticleGroupX(g), 100, 1e-3);
    EXPECT_GT(world->GetParticleGroupCount(g), 0);
    // Unknown groups answer 0.
    EXPECT_EQ(world->GetParticleGroupAngle(5), 0);
    EXPECT_EQ(world->GetParticleGroupCount(-1), 0);
    EXPECT_EQ(world->GetParticleGroupMass(1), 0);
}

TEST_F(Particles, ABoxGroupTakesAZeroHalfSizeAsOne) {
    // A tenth of a pixel, fine enough that the filled particles show the box's real edges. The
    // half width of 0 must then reach between half a pixel and one pixel.
    Store().m_radius = 0.005f;  // a fine lattice
    Begin();
    world->ParticleGroupBox(0, 8);
    const int g = world->EndParticleGroup();
    ASSERT_GE(g, 0);
    float maxX = 0, maxY = 0;
    for (const b2Vec2& p : Store().m_positions) {
        maxX = std::max(maxX, std::fabs(p.x - 5));
        maxY = std::max(maxY, std::fabs(p.y - 5));
    }
    const float s = world->m_pixelToMetreScale;
    EXPECT_LE(maxX, 1 * s);
    EXPECT_GT(maxX, 0.5f * s);
    EXPECT_LE(maxY, 8 * s);
    EXPECT_GT(maxY, 7 * s);
}

TEST_F(Particles, APolygonGroupTakesAtMost32Points) {
    Store().m_radius = 0.05f;
    Begin();
    world->ParticleGroupPoly();
    for (int i = 0; i < 32; ++i) {
        const float a = float(i) * 2 * PHYSICS_PI / 32;
        world->ParticleGroupAddPoint(20 * std::cos(a), 20 * std::sin(a));
    }
    // Were it taken, the shape would stretch far outside the disc and break the distance check
    // below.
    world->ParticleGroupAddPoint(400, 400);  // the 33rd: ignored
    ASSERT_GE(world->EndParticleGroup(), 0);
    const float s = world->m_pixelToMetreScale;
    // Extents from the centre on all four sides. Dropped corners would flatten one side of the
    // disc: the first eight of 32 span less than a quarter turn and leave nearly nothing on the
    // left.
    float left = 0, right = 0, top = 0, bottom = 0;
    for (const b2Vec2& p : Store().m_positions) {
        EXPECT_LE(b2Distance(p, b2Vec2(5, 5)), 20 * s + 1e-4f);
        left = std::min(left, p.x - 5), right = std::max(right, p.x - 5);
        top = std::min(top, p.y - 5), bottom = std::max(bottom, p.y - 5);
    }
    // All 32 points count (more than a library polygon holds): the whole disc is filled.
    for (float reach : {-left, right, -top, bottom}) EXPECT_GT(reach, 15 * s);
}

TEST_F(Particles, AGroupWithoutAShapeOrPointsIsRefused) {
    Begin();
    EXPECT_EQ(world->EndParticleGroup(), -1);  // no shape made yet
    world->ParticleGroupPoly();
    EXPECT_EQ(world->EndParticleGroup(), -1);  // no points
    // A refused end keeps the shape and its points, so the points add up across these calls: none,
    // then two, then three in a line.
    world->ParticleGroupAddPoint(0, 0);
    world->ParticleGroupAddPoint(10, 0);
    EXPECT_EQ(world->EndParticleGroup(), -1);  // two points enclose nothing
    world->ParticleGroupAddPoint(20, 0);
    EXPECT_EQ(world->EndParticleGroup(), -1);  // nor do three on a line
    EXPECT_EQ(Store().Count(), 0);
    EXPECT_TRUE(world->ParticleGroupTable().empty());
}

TEST_F(Particles, AFillOfTooManyLatticePointsIsRefused) {
    Store().m_radius = 1e-5f;
    Begin();
    // The circle is 5000 metres in radius against particles of 0.00001, about 5e8 particle radii
    // from centre to rim. The refusal has to come before particles or a table entry are made.
    world->ParticleGroupCircle(1e5f);
    int id = 0;
    EXPECT_FALSE(ErrorOf([&] { id = world->EndParticleGroup(); }).empty());
    EXPECT_EQ(Store().Count(), 0);
    EXPECT_TRUE(world->ParticleGroupTable().empty());
}

TEST_F(Particles, GroupIdsAreReusedLowestFirstAndTheTableGrowsByHalf) {
    // These sizes fit (n + 1) * 3 / 2 in whole numbers, so a table starting empty goes 0, 1, 3, 6.
    EXPECT_EQ(NextParticleGroupTableSize(0), 1);
    EXPECT_EQ(NextParticleGroupTableSize(2), 4);
    EXPECT_EQ(NextParticleGroupTableSize(3), 6);
    Begin();
    world->ParticleGroupCircle(10);
    EXPECT_EQ(world->EndParticleGroup(), 0);
    world->DeleteParticleGroup(0);
    // The id is free as soon as the group is deleted, without waiting for a step.
    EXPECT_EQ(world->EndParticleGroup(), 0);
    EXPECT_EQ(world->EndParticleGroup(), 1);
    // The second group found the table of one full and grew it to three; the fourth grows it from
    // three to six.
    EXPECT_EQ(world->ParticleGroupTable().size(), 3u);
    EXPECT_EQ(world->EndParticleGroup(), 2);
    EXPECT_EQ(world->EndParticleGroup(), 3);
    EXPECT_EQ(world->ParticleGroupTable().size(), 6u);
    world->DeleteParticleGroup(1);
    world->DeleteParticleGroup(7);  // unknown: ignored
    EXPECT_EQ(world->EndParticleGroup(), 1);
}

TEST_F(Particles, DeletingAGroupDestroysItsParticlesAndJoiningMovesThem) {
    Begin();
    world->ParticleGroupCircle(10);
    const int a = world->EndParticleGroup();
    const int b = world->EndParticleGroup();
    const int c = world->EndParticleGroup();
    const int n = world->GetParticleGroupCount(a);
    ASSERT_GT(n, 0);
    // The particles of b change group at once and its id stops answering; no step is needed.
    world->JoinParticleGroups(a, b);
    EXPECT_EQ(world->GetParticleGroupCount(a), 2 * n);
    EXPECT_EQ(world->GetParticleGroup(b), nullptr);
    world->DeleteParticleGroup(c);
    world->SetGravity(0, 0);
    world->Update(60, false);
    // The particles of c go only in the step, which leaves the two joined groups.
    EXPECT_EQ(Store().Count(), 2 * n);
    EXPECT_EQ(world->GetParticleGroupCount(a), 2 * n);
}

TEST_F(Particles, GroupMotionIsMeasuredFromItsParticles) {
    // Two particles of one group spinning about their middle.
    world->BeginParticleGroup(0, 0, 100, 100, 0, 20, 0, 90, 0xFFFFFF, 1, 1, 0);
    // Set before the shape is given and the group is filled, so that the small box holds at least
    // two particles.
    Store().m_radius = 0.1f;
    world->ParticleGroupBox(4, 1);
    const int g = world->EndParticleGroup();
    ASSERT_GE(world->GetParticleGroupCount(g), 2);
    EXPECT_NEAR(world->GetParticleGroupCentreX(g), 100, 2);
    // Spin adds x speed only in proportion to the distance in y, so the centre may be 2 pixels off
    // in x without disturbing this value.
    EXPECT_NEAR(world->GetParticleGroupVelocityX(g), 20, 1e-3);
    // The spin comes back with the sign it was given, unlike the angle.
    EXPECT_NEAR(world->GetParticleGroupOmega(g), 90, 1);
    EXPECT_GT(world->GetParticleGroupMass(g), 0);
    EXPECT_GT(world->GetParticleGroupInertia(g), 0);
}

// Separate from the fixture above because it needs another scale and no buffer.
class ParticleColumn : public PhysicsTest {};

TEST_F(ParticleColumn, FallsOntoAStaticBoxAndRestsOnIt) {
    LoadObjects({Obj("Ground")});
    MakeWorld(0.1f, 60);
    CInstance* ground = Make(0, 64, 80);
    BindBox(ground, 200, 4, 0);  // top at y 76, bottom at 84, wide enough for the pile to spread on
    world->Particles().m_radius = 0.2f;
    // Three columns at x 60, 64 and 68, each particle 4 pixels lower than the one before. That is
    // one diameter at this scale, so none overlap at the start.
    for (int i = 0; i < 12; ++i) world->CreateParticle(0, 60 + float(i % 3) * 4, 10 + float(i) * 4, 0, 0, 0, 1, 0);
    for (int frame = 0; frame < 120; ++frame) world->Update(60, false);
    const CPhysicsParticleStore& store = world->Particles();
    ASSERT_EQ(store.Count(), 12);
    for (int i = 0; i < store.Count(); ++i) {
        const b2Vec2 p = 10.0f * store.m_positions[size_t(i)];  // pixels
        // This bounds the centre, not the rim, with a hundredth of a pixel to spare.
        EXPECT_LE(p.y, 76.01f) << i;                            // not inside, not through
        // Twelve particles stacked singly would reach about 48 pixels up; the limit of 16 requires
        // the pile to have spread.
        EXPECT_GT(p.y, 60) << i;                                // resting on the top, a few deep
        // Metres per second: 0.2 is 2 pixels a second.
        EXPECT_NEAR(store.m_velocities[size_t(i)].y, 0, 0.2f) << i;
    }
}

}  // namespace

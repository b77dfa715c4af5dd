// The ready-made effects: the frame-rate factor, what each kind makes and
// where, the size classes, the two effect systems and their clearing.
#include <cmath>
#include <vector>

#include "runtime/core/support/Random.h"
#include "runtime/core/support/TimingSource.h"
#include "runtime/effects/particles/BuiltinEffects.h"
#include "runtime/effects/particles/Emission.h"
#include "runtime/effects/particles/ParticleTypes.h"
#include "runtime/run/loop/MainLoop.h"
#include "tests/runtime/effects/ParticleFixture.h"

namespace {

// Checks the ready-made effects by creating them and reading back the particles and types they
// leave behind. SetUp seeds the random generator and sets both the game speed and the measured
// rate to 60, so the frame factor g is 0.5 and the expected lives and speeds follow from it. Both
// rates are global state, which is why TearDown puts them back. A test that looks into ps_below or
// ps_above needs the two systems to exist first, through Eff_Check_Systems or a first
// Effect_Create.
class BuiltinEffects : public ParticleTest {
protected:
    void SetUp() override {
        ParticleTest::SetUp();
        InitRandom(77);
        m_savedRate = g_GameTimer.GetFrameRate();
        m_savedFps = Fps;
        Rates(60, 60);
    }
    void TearDown() override {
        g_GameTimer.SetFrameRate(m_savedRate);
        Fps = m_savedFps;
        ParticleTest::TearDown();
    }
    static void Rates(int speed, int measured) {
        g_GameTimer.SetFrameRate(speed);
        Fps = measured;
    }
    // The particles of the first emitter of a system.
    static std::vector<RParticle> Particles(int32_t ps) {
        std::vector<RParticle> out;
        const RParticleSystem* s = RParticleSystemManager::Get(ps);
        // Goes through each emitter slot, not just the first, and skips null ones. The particles
        // are copied, so the result stays usable after the system is cleared.
        for (const SEmitter* e : s->emitters)
            for (int32_t i = 0; e && i < e->particles.count; ++i) out.push_back(*e->particles.slots[size_t(i)]);
        return out;
    }
    // The effect type of a kind's size class, by creation order.
    static int32_t TypeOf(int first, int offset) { return Eff_TypeIds()[first + offset]; }
    double m_savedRate = 0;
    int m_savedFps = 0;
};

// g is 30 divided by the slower rate, so 60/40 gives 30 / 40 = 0.75. It stays at 1 for rates of 30
// or less, and a measured 55 of 60 still counts as full speed: 0.5, not 30 / 55.
TEST_F(BuiltinEffects, TheFrameFactorFollowsTheSlowerRateAbove30) {
    const struct {
        int speed, measured;
        double g;
    } cases[] = {{60, 60, 0.5}, {60, 40, 0.75}, {60, 55, 0.5}, {30, 60, 1}, {60, 30, 1}, {20, 20, 1}, {120, 60, 0.5}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(Eff_FrameFactor(c.speed, c.measured), c.g) << c.speed << "/" << c.measured;
}

TEST_F(BuiltinEffects, TheFirstCallMakesTheTypesAndTheTwoSystems) {
    const int32_t before = ParticleType_Number();
    // Even with -1 as the target system, the call has to set up the types and both systems.
    Effect_Create(-1, kEffectRing, 0, 0, kEffectSmall, 0xFFFFFF);
    EXPECT_EQ(ParticleType_Number() - before, kEffectTypeCount);
    EXPECT_TRUE(types_created);
    ASSERT_TRUE(ParticleSystem_Exists(ps_below));
    ASSERT_TRUE(ParticleSystem_Exists(ps_above));
    EXPECT_EQ(RParticleSystemManager::Get(ps_below)->depth, kEffectBelowDepth);
    EXPECT_EQ(RParticleSystemManager::Get(ps_above)->depth, kEffectAboveDepth);
    // Made once: the next call adds nothing; a destroyed system is made again.
    Effect_Create(ps_below, kEffectRing, 0, 0, kEffectSmall, 0xFFFFFF);
    EXPECT_EQ(ParticleType_Number() - before, kEffectTypeCount);
    // The next call is aimed at ps_below, yet it must bring ps_above back: both systems are
    // checked whatever the target.
    ParticleSystem_Destroy(ps_above);
    Effect_Create(ps_below, kEffectRing, 0, 0, kEffectSmall, 0xFFFFFF);
    EXPECT_TRUE(ParticleSystem_Exists(ps_above));
}

TEST_F(BuiltinEffects, ASmallExplosionAtSixtyFramesKeepsItsLook) {
    Eff_Check_Systems();
    Effect_Create(ps_below, kEffectExplosion, 40, 30, kEffectSmall, 0x0000FF);
    const auto made = Particles(ps_below);
    ASSERT_EQ(made.size(), 21u);
    for (size_t i = 0; i < 20; ++i) {
        EXPECT_FLOAT_EQ(made[i].speed, 1);
        EXPECT_TRUE(made[i].life >= 20 && made[i].life <= 30) << made[i].life;
        EXPECT_EQ(made[i].color, 0x0000FFu);
    }
    EXPECT_EQ(made[20].color, 0u);  // the dark centre
    // The pointer is kept across the second Effect_Create below, which must change this same type
    // in place rather than add a new one.
    const RParticleType* first = ParticleType_Get(TypeOf(0, 0));
    // Lives grow as g shrinks: 10 / 0.5 = 20 and 15 / 0.5 = 30.
    EXPECT_EQ(first->life_min, 20);
    EXPECT_EQ(first->life_max, 30);
    EXPECT_FLOAT_EQ(first->speed_incr, -0.05f);
    // Measured 40 of 60: g = 0.75, lives 10 / 0.75 and 15 / 0.75 rounded.
    Rates(60, 40);
    Effect_Create(ps_below, kEffectExplosion, 40, 30, kEffectSmall, 0x0000FF);
    EXPECT_EQ(first->life_min, 13);
    EXPECT_EQ(first->life_max, 20);
    // Speeds scale with g itself: 1 at g = 0.5 becomes 1 / 0.5 x 0.75 = 1.5.
    EXPECT_FLOAT_EQ(first->speed_max, 1.5f);
}

TEST_F(BuiltinEffects, SmokeIsScatteredOverItsSquare) {
    Eff_Check_Systems();
    Effect_Create(ps_above, kEffectSmoke, 100, 200, kEffectSmall, 0x808080);
    const auto made = Particles(ps_above);
    ASSERT_EQ(made.size(), 6u);
    for (const RParticle& p : made) {
        EXPECT_TRUE(p.x >= 95 && p.x < 105 && p.y >= 195 && p.y < 205) << p.x << ", " << p.y;
        // Positions fall on whole pixels.
        EXPECT_EQ(p.x, std::floor(p.x));
    }
}

TEST_F(BuiltinEffects, RainFallsFromJustAboveTheRoomOverMoreThanItsWidth) {
    MakeRunningRoom();
    Run_Room->m_width = 500;
    Run_Room->m_height = 300;
    Eff_Check_Systems();
    // The position lies far outside the room, so the ranges below also show that rain ignores it.
    // The width covered is 500 x 1.2 = 600.
    Effect_Create(ps_below, kEffectRain, 9999, 9999, kEffectLarge, 0xFFFFFF);
    const auto made = Particles(ps_below);
    ASSERT_EQ(made.size(), 9u);
    for (const RParticle& p : made) {
        EXPECT_TRUE(p.y >= -30 && p.y < -10) << p.y;
        EXPECT_TRUE(p.x >= 0 && p.x < 600) << p.x;
        EXPECT_EQ(p.life, 120);  // 300 x 0.2 at g = 0.5
    }
    // Without a running room rain and snow do nothing.
    delete Run_Room;
    // The pointer must be null and not dangling, because Effect_Create and the fixture's later
    // steps share this global.
    Run_Room = nullptr;
    Effect_Create(ps_below, kEffectSnow, 0, 0, kEffectLarge, 0xFFFFFF);
    EXPECT_EQ(Particles(ps_below).size(), 9u);
}

TEST_F(BuiltinEffects, SizeClassesPickTheirTypes) {
    Eff_Check_Systems();
    constexpr int kRings = 6;  // after the six explosion types
    // Sizes other than the three named ones, such as 7 and -3, fall back to the medium type.
    const struct {
        int32_t size;
        int type;
    } cases[] = {{kEffectSmall, 0}, {kEffectMedium, 1}, {kEffectLarge, 2}, {7, 1}, {-3, 1}};
    for (const auto& c : cases) {
        // Without the clear, rings of earlier passes would still be there and the count of 1 would
        // fail.
        ParticleSystem_Particles_Clear(ps_below);
        Effect_Create(ps_below, kEffectRing, 0, 0, c.size, 0xFFFFFF);
        ASSERT_EQ(Particles(ps_below).size(), 1u);
        EXPECT_EQ(Particles(ps_below)[0].type, TypeOf(kRings, c.type)) << c.size;
    }
    // A kind outside 0-11 makes nothing.
    ParticleSystem_Particles_Clear(ps_below);
    Effect_Create(ps_below, 12, 0, 0, 0, 0xFFFFFF);
    Effect_Create(ps_below, -1, 0, 0, 0, 0xFFFFFF);
    EXPECT_TRUE(Particles(ps_below).empty());
}

TEST_F(BuiltinEffects, ASmallStarsRangeRunsDownward) {
    Eff_Check_Systems();
    // The sizes are random, so fifty stars are made to sample the range from 0.4 down to 0.3.
    for (int i = 0; i < 50; ++i) Effect_Create(ps_below, kEffectStar, 0, 0, kEffectSmall, 0xFFFFFF);
    for (const RParticle& p : Particles(ps_below)) EXPECT_TRUE(p.xsize <= 0.4f && p.xsize >= 0.3f) << p.xsize;
    const auto counts = std::vector<int32_t>{75, 150, 250};
    for (int size = 0; size < 3; ++size) {
        // The counts are per firework; left uncleared, the second pass would find 75 + 150 = 225.
        ParticleSystem_Particles_Clear(ps_below);
        Effect_Create(ps_below, kEffectFirework, 0, 0, size, 0xFFFFFF);
        EXPECT_EQ(ParticleSystem_Particles_Count(ps_below), counts[size_t(size)]);
    }
}

TEST_F(BuiltinEffects, ClearingAndRoomStartEmptyOnlyTheEffectSystems) {
    Eff_Check_Systems();
    const int32_t other = ParticleSystem_Create(-1, true);
    Effect_Create(ps_below, kEffectSpark, 0, 0, 0, 0xFFFFFF);
    Effect_Create(ps_above, kEffectFlare, 0, 0, 0, 0xFFFFFF);
    Effect_Create(other, kEffectCloud, 0, 0, 0, 0xFFFFFF);
    Effect_Clear();
    EXPECT_EQ(ParticleSystem_Particles_Count(ps_below), 0);
    EXPECT_EQ(ParticleSystem_Particles_Count(ps_above), 0);
    EXPECT_EQ(ParticleSystem_Particles_Count(other), 1);
    MakeRunningRoom();
    // Filled again because Effect_Clear left it empty, and a zero after the room start would
    // otherwise prove nothing.
    Effect_Create(ps_above, kEffectFlare, 0, 0, 0, 0xFFFFFF);
    ParticleSystem_RoomStart();
    EXPECT_EQ(ParticleSystem_Particles_Count(ps_above), 0);
    EXPECT_EQ(ParticleSystem_Particles_Count(other), 1);
}

}  // namespace

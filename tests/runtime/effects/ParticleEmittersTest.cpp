// Emitters of a running system: a script emitter's defaults and its stream,
// delays drawn from a range, bursts, and destroyed slots.
#include <limits>
#include <set>

#include "runtime/core/support/Random.h"
#include "runtime/effects/particles/Emission.h"
#include "runtime/effects/particles/ParticleTypes.h"
#include "tests/runtime/effects/ParticleFixture.h"

namespace {

class ParticleEmitters : public ParticleTest {
protected:
    void SetUp() override {
        ParticleTest::SetUp();
        m_type = ParticleType_Create();
        m_ps = ParticleSystem_Create(-1, true);
        ASSERT_GE(m_ps, 0);
    }
    SEmitter* Emitter(int32_t em) const { return RParticleSystemManager::Get(m_ps)->emitters[size_t(em)]; }
    int32_t m_type = -1;
    int32_t m_ps = -1;
};

TEST_F(ParticleEmitters, AScriptEmitterStartsIdleAndThenStreamsEveryStep) {
    const int32_t em = ParticleSystem_Emitter_Create(m_ps);
    ASSERT_EQ(em, 0);
    const SEmitter* e = Emitter(em);
    EXPECT_EQ(e->mode, kEmitterScript);
    EXPECT_EQ(e->interval_left, 0.0);
    EXPECT_EQ(e->interval_unit, kUnitSteps);
    EXPECT_EQ(e->number, 0.0f);
    ParticleSystem_Update(m_ps);
    EXPECT_EQ(ParticleSystem_Particles_Count(m_ps), 0);
    ParticleSystem_Emitter_Region(m_ps, em, 10, 20, 30, 40, 0, 0);
    ASSERT_TRUE(ParticleSystem_Emitter_Stream(m_ps, em, m_type, 3));
    for (int step = 1; step <= 3; ++step) {
        ParticleSystem_Update(m_ps);
        EXPECT_EQ(ParticleSystem_Particles_Count(m_ps), 3 * step);
    }
    for (int32_t i = 0; i < e->particles.count; ++i) {
        const RParticle* p = e->particles.slots[size_t(i)];
        EXPECT_EQ(p->type, m_type);
        EXPECT_EQ(p->life, 100);
        EXPECT_TRUE(p->x >= 10 && p->x < 20 && p->y >= 30 && p->y < 40) << p->x << ", " << p->y;
    }
    // A disabled emitter neither streams nor bursts.
    ParticleSystem_Emitter_Enable(m_ps, em, false);
    ParticleSystem_Update(m_ps);
    ParticleSystem_Emitter_Burst(m_ps, em, m_type, 4);
    EXPECT_EQ(ParticleSystem_Particles_Count(m_ps), 9);
}

TEST_F(ParticleEmitters, ADelayInStepsIsAWholeStepBelowItsRange) {
    const int32_t em = ParticleSystem_Emitter_Create(m_ps);
    InitRandom(1234);
    std::set<double> seen;
    for (int i = 0; i < 1000; ++i) {
        ParticleSystem_Emitter_Delay(m_ps, em, 5, 2, kUnitSteps);  // minimum above maximum
        seen.insert(Emitter(em)->delay_left);
    }
    EXPECT_EQ(seen, (std::set<double>{2, 3, 4}));
    EXPECT_EQ(Emitter(em)->delay_min, 5.0);
    // Seconds: any time in the range; an empty range gives its bound.
    ParticleSystem_Emitter_Interval(m_ps, em, 0.5f, 1.5f, kUnitSeconds);
    EXPECT_GE(Emitter(em)->interval_left, 0.5);
    EXPECT_LT(Emitter(em)->interval_left, 1.5);
    ParticleSystem_Emitter_Interval(m_ps, em, 7, 7, kUnitSteps);
    EXPECT_EQ(Emitter(em)->interval_left, 7.0);
}

TEST_F(ParticleEmitters, ADelayedEmitterBurstsWhenItsDelayRunsOut) {
    const int32_t em = ParticleSystem_Emitter_Create(m_ps);
    ParticleSystem_Emitter_Stream(m_ps, em, m_type, 2);
    ParticleSystem_Emitter_Delay(m_ps, em, 2, 2, kUnitSteps);
    ParticleSystem_Update(m_ps);
    EXPECT_EQ(ParticleSystem_Particles_Count(m_ps), 0);
    ParticleSystem_Update(m_ps);  // the delay is over: one burst, no interval yet
    EXPECT_EQ(ParticleSystem_Particles_Count(m_ps), 2);
    ParticleSystem_Update(m_ps);
    EXPECT_EQ(ParticleSystem_Particles_Count(m_ps), 4);
}

TEST_F(ParticleEmitters, StreamingToAMissingSystemOrEmitterSaysSo) {
    EXPECT_FALSE(ParticleSystem_Emitter_Stream(m_ps + 7, 0, m_type, 1));
    EXPECT_NE(Console().find("part_emitter_stream :: particle system does not exist!"), std::string::npos);
    EXPECT_FALSE(ParticleSystem_Emitter_Stream(m_ps, 3, m_type, 1));
    EXPECT_NE(Console().find("part_emitter_stream :: specified emitter does not exist"), std::string::npos);
    EXPECT_EQ(ParticleSystem_Emitter_Create(m_ps + 7), -1);
}

TEST_F(ParticleEmitters, ADestroyedEmitterKeepsItsSlotWhileItsParticlesLive) {
    const int32_t a = ParticleSystem_Emitter_Create(m_ps);
    ParticleSystem_Emitter_Burst(m_ps, a, m_type, 2);
    ParticleSystem_Emitter_Destroy(m_ps, a);
    ParticleSystem_Emitter_Destroy(m_ps, a);  // once only
    EXPECT_EQ(activeParticleEmitters, 0);
    EXPECT_FALSE(ParticleSystem_Emitter_Exists(m_ps, a));
    EXPECT_TRUE(Emitter(a)->dying);
    ParticleSystem_Emitter_Burst(m_ps, a, m_type, 2);  // a dying emitter never emits
    EXPECT_EQ(ParticleSystem_Particles_Count(m_ps), 2);
    EXPECT_EQ(ParticleSystem_Emitter_Create(m_ps), 1);
    // Without particles the slot is free again.
    ParticleSystem_Particles_Clear(m_ps);
    ParticleSystem_Update(m_ps);
    EXPECT_EQ(ParticleSystem_Emitter_Create(m_ps), 0);
    EXPECT_EQ(activeParticleEmitters, 2);
    ParticleSystem_Clear(m_ps, false);
    EXPECT_EQ(activeParticleEmitters, 0);
    EXPECT_TRUE(RParticleSystemManager::Get(m_ps)->emitters.empty());
}

// A script's count far beyond what particle arrays hold makes the most one
// emission makes, rather than ending the program; a count that is not a
// number makes none.
TEST_F(ParticleEmitters, AnEnormousOrMeaninglessBurstIsBounded) {
    const int32_t em = ParticleSystem_Emitter_Create(m_ps);
    ParticleSystem_Emitter_Burst(m_ps, em, m_type, 1e12f);
    const int32_t most = ParticleSystem_Particles_Count(m_ps);
    EXPECT_EQ(most, 1048576);
    ParticleSystem_Emitter_Burst(m_ps, em, m_type, std::numeric_limits<float>::quiet_NaN());
    ParticleSystem_Emitter_Burst(m_ps, em, m_type, -1e12f);  // a chance of 1 in 2^31
    EXPECT_LE(ParticleSystem_Particles_Count(m_ps), most + 1);
}

}  // namespace

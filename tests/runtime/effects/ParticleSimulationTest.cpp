// Particles over time: life before emission, the motion and shape passes,
// the emission's counts and regions, spawning, systems turned in global
// space, and particles of destroyed emitters.
#include <cmath>
#include <map>

#include "runtime/core/code/Exception.h"
#include "runtime/core/support/Random.h"
#include "runtime/effects/particles/Emission.h"
#include "runtime/effects/particles/ParticleTypes.h"
#include "runtime/effects/particles/Simulation.h"
#include "tests/runtime/effects/ParticleFixture.h"

namespace {

// Drives the particle simulation on a single system with one emitter and one type, all made anew
// for each test. A test fills in the type, creates particles directly or by a burst, then advances
// the system by whole updates or by the life pass alone. Results are read straight from the
// emitter's records, which outlive their particles, so an index is only meaningful below the live
// count. The shape and motion cases share one type and clear it in between.
class ParticleSimulation : public ParticleTest {
protected:
    void SetUp() override {
        ParticleTest::SetUp();
        // The chance tests compare drawn counts with tolerances; a fixed seed gives them the same
        // draws from run to run.
        InitRandom(4242);
        m_type = ParticleType_Create();
        m_ps = ParticleSystem_Create(-1, true);
        ASSERT_GE(m_ps, 0);
        m_em = ParticleSystem_Emitter_Create(m_ps);
    }
    RParticleSystem* System() const { return RParticleSystemManager::Get(m_ps); }
    SEmitter* Emitter(int32_t em = 0) const { return System()->emitters[size_t(em)]; }
    // Slots past the live count may still hold old records, so a wrong index can read a dead
    // particle instead of failing.
    RParticle& Particle(int32_t i, int32_t em = 0) const { return *Emitter(em)->particles.slots[size_t(i)]; }
    int32_t Count() const { return ParticleSystem_Particles_Count(m_ps); }
    // One particle of the type, stepped `steps` times.
    RParticle& Stepped(int32_t type, int steps) {
        // The expected positions in kShapeCases are offsets from (100, 100). The particle lands in
        // slot 0 only if the system was emptied before.
        ParticleSystem_Particles_Create(m_ps, 100, 100, type, 1);
        for (int i = 0; i < steps; ++i) ParticleSystem_Update(m_ps);
        return Particle(0);
    }
    int32_t m_type = -1, m_ps = -1, m_em = -1;
};

TEST_F(ParticleSimulation, TheLifePassRunsBeforeTheStreamSoTheCountSettles) {
    // With life 6 and two a step, the ages 0 to 5 are present after six updates, 12 particles.
    // From the seventh on, the pair that reaches 6 is removed before two newborn arrive. Were the
    // stream first, newborn would age at once and the count would settle at 10.
    ParticleType_Life(m_type, 6, 6);
    ParticleSystem_Emitter_Stream(m_ps, m_em, m_type, 2);
    for (int i = 0; i < 4; ++i) ParticleSystem_Update(m_ps);
    EXPECT_EQ(Count(), 8);
    for (int i = 4; i < 12; ++i) ParticleSystem_Update(m_ps);
    EXPECT_EQ(Count(), 12);
    ParticleSystem_Update(m_ps);
    EXPECT_EQ(Count(), 12);
    // The oldest are first, at the age they reached; the newest are newborn.
    EXPECT_EQ(Particle(0).age, 5);
    EXPECT_EQ(Particle(11).age, 0);
}

TEST_F(ParticleSimulation, AParticleOfLifeOneDiesInTheNextPass) {
    ParticleType_Life(m_type, 1, 1);
    ParticleSystem_Particles_Create(m_ps, 0, 0, m_type, 3);
    EXPECT_EQ(Count(), 3);
    EXPECT_EQ(HandleLife(m_ps, m_em), 0);
    EXPECT_EQ(Emitter()->particles.count, 0);
    // The records stay for the next particles.
    EXPECT_GE(Emitter()->particles.slots.size(), 3u);
    EXPECT_NE(Emitter()->particles.slots[0], nullptr);
}

TEST_F(ParticleSimulation, CompactionKeepsTheOrderOfTheLiving) {
    const int32_t longLived = ParticleType_Create();
    ParticleType_Life(m_type, 1, 1);
    ParticleType_Life(longLived, 10, 10);
    // Living and dying particles alternate, so the survivors after the first have to move down.
    // Filling a gap with the last survivor would give 0, 2, 1 instead of 0, 1, 2.
    for (int i = 0; i < 3; ++i) {
        ParticleSystem_Particles_Create(m_ps, float(i), 0, longLived, 1);
        ParticleSystem_Particles_Create(m_ps, 50, 0, m_type, 1);
    }
    EXPECT_EQ(HandleLife(m_ps, m_em), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Particle(i).x, float(i));
}

// One particle's state after some steps, for one setting of its type.
struct ShapeCase {
    const char* what;
    void (*setUp)(int32_t type);
    // Also the age expected at the end, so it has to stay below the life the case sets, or the
    // default of 100.
    int steps;
    void (*check)(const RParticle& p);
};

// Three values split the life in two halves: first to second, then second to third. Alpha 1, 0.5,
// 0 at age 9 of 10 is 0.8 through the second half, 0.5 - 0.4 = 0.1; alpha 0, 1, 0.2 at age 6 of 8
// is halfway from 1 to 0.2, 0.6. The size case would reach 1 - 3 * 0.4 = -0.2 without its floor.
const ShapeCase kShapeCases[] = {
    {"alpha 1, 0.5, 0 at age 0", [](int32_t t) { ParticleType_Alpha3(t, 1, 0.5f, 0), ParticleType_Life(t, 10, 10); }, 0,
     [](const RParticle& p) { EXPECT_FLOAT_EQ(p.alpha, 1); }},
    {"alpha 1, 0.5, 0 at age 5", [](int32_t t) { ParticleType_Alpha3(t, 1, 0.5f, 0), ParticleType_Life(t, 10, 10); }, 5,
     [](const RParticle& p) { EXPECT_FLOAT_EQ(p.alpha, 0.5f); }},
    {"alpha 1, 0.5, 0 at age 9", [](int32_t t) { ParticleType_Alpha3(t, 1, 0.5f, 0), ParticleType_Life(t, 10, 10); }, 9,
     [](const RParticle& p) { EXPECT_NEAR(p.alpha, 0.1f, 1e-6); }},
    {"alpha 0, 1, 0.2 at age 2", [](int32_t t) { ParticleType_Alpha3(t, 0, 1, 0.2f), ParticleType_Life(t, 8, 8); }, 2,
     [](const RParticle& p) { EXPECT_FLOAT_EQ(p.alpha, 0.5f); }},
    {"alpha 0, 1, 0.2 at age 6", [](int32_t t) { ParticleType_Alpha3(t, 0, 1, 0.2f), ParticleType_Life(t, 8, 8); }, 6,
     [](const RParticle& p) { EXPECT_FLOAT_EQ(p.alpha, 0.6f); }},
    {"three colours at half life",
     [](int32_t t) { ParticleType_Color3(t, 0x000000, 0x0000C8, 0x64C800), ParticleType_Life(t, 10, 10); }, 5,
     [](const RParticle& p) { EXPECT_EQ(p.color, 0x0000C8u); }},
    {"three colours at age 8",
     [](int32_t t) { ParticleType_Color3(t, 0x000000, 0x0000C8, 0x64C800), ParticleType_Life(t, 10, 10); }, 8,
     // 60% of the way from (200, 0, 0) to (0, 200, 100), as red, green, blue.
     [](const RParticle& p) { EXPECT_EQ(p.color, uint32_t(80 | 120 << 8 | 60 << 16)); }},
    {"gravity on a particle at rest", [](int32_t t) { ParticleType_Gravity(t, 0.5f, 270); }, 1,
     [](const RParticle& p) {
         // Gravity joins the speed before the move, so the first step already travels 0.5, and
         // downwards, as y grows towards the bottom of the screen.
         EXPECT_FLOAT_EQ(p.speed, 0.5f);
         EXPECT_NEAR(p.direction, 270, 1e-4);
         EXPECT_NEAR(p.x, 100, 1e-5);
         EXPECT_NEAR(p.y, 100.5f, 1e-5);
     }},
    {"speed and a gravity across it",
     [](int32_t t) { ParticleType_Speed(t, 1, 1, 0, 0), ParticleType_Gravity(t, 1, 90); }, 1,
     [](const RParticle& p) {
         // The speed (1, 0) and the gravity (0, -1) add up to (1, -1) in screen terms: 45 degrees,
         // length 1.414, and the move uses that sum.
         EXPECT_NEAR(p.direction, 45, 1e-4);
         EXPECT_NEAR(p.speed, std::sqrt(2.0f), 1e-6);
         EXPECT_NEAR(p.x, 101, 1e-5);
         EXPECT_NEAR(p.y, 99, 1e-5);
     }},
    {"a speed falling to 1", [](int32_t t) { ParticleType_Speed(t, 2, 2, -1, 0); }, 1,
     [](const RParticle& p) {
         EXPECT_FLOAT_EQ(p.speed, 1);
         EXPECT_FLOAT_EQ(p.x, 101);
     }},
    {"a speed held at 0", [](int32_t t) { ParticleType_Speed(t, 2, 2, -1, 0); }, 3,
     [](const RParticle& p) {
         // The speeds are 1, 0 and 0. Without the floor the third step would run at -1 and carry x
         // back to 100.
         EXPECT_FLOAT_EQ(p.speed, 0);
         EXPECT_FLOAT_EQ(p.x, 101);
     }},
    {"a size that cannot shrink below 0", [](int32_t t) { ParticleType_Size(t, 1, 1, -0.4f, 0); }, 3,
     [](const RParticle& p) { EXPECT_FLOAT_EQ(p.xsize, 0); }},
};

TEST_F(ParticleSimulation, ShapeAndMotionOverTheLife) {
    for (const ShapeCase& c : kShapeCases) {
        SCOPED_TRACE(c.what);
        ParticleType_Clear(m_type);
        c.setUp(m_type);
        // Stepped() reads slot 0, which has to be the new particle and not the one from the case
        // before.
        ParticleSystem_Particles_Clear(m_ps);
        const RParticle& p = Stepped(m_type, c.steps);
        EXPECT_EQ(p.age, c.steps);
        c.check(p);
    }
}

TEST_F(ParticleSimulation, WigglesMoveAParticleButLeaveItsSpeedAndDirection) {
    ParticleType_Speed(m_type, 2, 2, 0, 1);
    ParticleType_Direction(m_type, 0, 0, 0, 30);
    ParticleSystem_Particles_Create(m_ps, 0, 0, m_type, 1);
    RParticle& p = Particle(0);
    // The seed shifts the phase of the waves; 0 makes them computable. It has to be set between
    // creation and the first update.
    p.seed = 0;
    ParticleSystem_Update(m_ps);
    // Age 1: the direction's wave is at 1/6 - 1, the speed's at 1/5 - 1.
    const double d = (1.0 / 6 - 1) * 30 * 3.14159265358979 / 180, s = 2 + (1.0 / 5 - 1);
    // The direction offset is -5/6 * 30 = -25 degrees and the speed 2 - 0.8 = 1.2, so the particle
    // goes to about (1.088, 0.507).
    EXPECT_NEAR(p.x, s * std::cos(d), 1e-5);
    EXPECT_NEAR(p.y, -s * std::sin(d), 1e-5);
    // Exact comparisons: the wiggle goes into the move alone. If it were written back, the offsets
    // would pile up from step to step.
    EXPECT_EQ(p.speed, 2);
    EXPECT_EQ(p.direction, 0);
}

TEST_F(ParticleSimulation, VectorsBecomeDirectionsWithScreenYDown) {
    const struct {
        float vx, vy, direction, length;
    } cases[] = {{1, 0, 0, 1}, {0, -1, 90, 1}, {-1, 0, 180, 1}, {0, 1, 270, 1}, {0, 0, 90, 0}, {3, -4, 53.130102f, 5}};
    // The sign of y is flipped: (3, -4) points up and right, atan(4 / 3) = 53.13 degrees with
    // length 5. A zero vector has no direction and gets the fixed answer 90.
    for (const auto& c : cases) {
        float d = -1, l = -1;
        Vector_To_Direction(c.vx, c.vy, &d, &l);
        EXPECT_NEAR(d, c.direction, 1e-4) << c.vx << ", " << c.vy;
        EXPECT_FLOAT_EQ(l, c.length);
    }
}

// How many particles each of `bursts` bursts of `number` made, by count.
std::map<int32_t, int> Bursts(int32_t ps, int32_t em, int32_t type, float number, int bursts) {
    std::map<int32_t, int> made;
    for (int i = 0; i < bursts; ++i) {
        ParticleSystem_Particles_Clear(ps);
        ParticleSystem_Emitter_Burst(ps, em, type, number);
        ++made[ParticleSystem_Particles_Count(ps)];
    }
    return made;
}

TEST_F(ParticleSimulation, FractionsAndNegativeNumbersAreChances) {
    ParticleSystem_Emitter_Region(m_ps, m_em, 0, 10, 0, 10, 0, 0);
    // 2.5 gives two particles and a third with a chance of one half. The tolerance of 300 is six
    // standard deviations of 10000 such draws, one being 50.
    auto made = Bursts(m_ps, m_em, m_type, 2.5f, 10000);
    // Asked before made[3], since indexing a map adds the missing key and would change the size.
    EXPECT_EQ(made.size(), 2u);
    EXPECT_NEAR(made[3], 5000, 300);
    made = Bursts(m_ps, m_em, m_type, -4, 10000);
    EXPECT_NEAR(made[1], 2500, 250);
    EXPECT_EQ(made[0] + made[1], 10000);
    EXPECT_EQ(Bursts(m_ps, m_em, m_type, 0, 100), (std::map<int32_t, int>{{0, 100}}));
    // Our rule: between -1 and 0 there is no chance at all.
    EXPECT_EQ(Bursts(m_ps, m_em, m_type, -0.5f, 100), (std::map<int32_t, int>{{0, 100}}));
}

TEST_F(ParticleSimulation, ARelativeEmitterScalesItsNumberByItsArea) {
    ParticleSystem_Emitter_Relative(m_ps, m_em, true);
    // The results fit number * area * 0.00003: 10 on 100 x 100 gives 3, 1 gives 0.3 and so about
    // 1500 hits in 5000, and 2 on 400 x 250 gives 6.
    ParticleSystem_Emitter_Region(m_ps, m_em, 0, 100, 0, 100, 0, 0);
    EXPECT_EQ(Bursts(m_ps, m_em, m_type, 10, 200), (std::map<int32_t, int>{{3, 200}}));
    auto made = Bursts(m_ps, m_em, m_type, 1, 5000);
    EXPECT_NEAR(made[1], 1500, 150);
    EXPECT_EQ(made[0] + made[1], 5000);
    ParticleSystem_Emitter_Region(m_ps, m_em, 0, 400, 0, 250, 0, 0);
    EXPECT_EQ(Bursts(m_ps, m_em, m_type, 2, 200), (std::map<int32_t, int>{{6, 200}}));
}

TEST_F(ParticleSimulation, RegionShapesKeepTheirPointsInside) {
    for (int distribution : {0, 1, 2}) {
        SCOPED_TRACE(distribution);
        ParticleSystem_Particles_Clear(m_ps);
        ParticleSystem_Emitter_Region(m_ps, m_em, 100, 200, 50, 150, 1, distribution);  // ellipse
        ParticleSystem_Emitter_Burst(m_ps, m_em, m_type, 2000);
        for (int32_t i = 0; i < Count(); ++i) {
            // Maps the box to -0.5 to 0.5 on both axes, where the ellipse becomes a circle of
            // radius 0.5, hence the 0.25.
            const double fx = (Particle(i).x - 100) / 100 - 0.5, fy = (Particle(i).y - 50) / 100 - 0.5;
            ASSERT_LE(fx * fx + fy * fy, 0.25 + 1e-6) << Particle(i).x << ", " << Particle(i).y;
        }
        ParticleSystem_Particles_Clear(m_ps);
        ParticleSystem_Emitter_Region(m_ps, m_em, 0, 40, 10, 90, 3, distribution);  // line
        ParticleSystem_Emitter_Burst(m_ps, m_em, m_type, 500);
        for (int32_t i = 0; i < Count(); ++i)
            ASSERT_NEAR(Particle(i).y - 10, (Particle(i).x - 0) * 2, 1e-3) << Particle(i).x;
    }
}

TEST_F(ParticleSimulation, AGlobalSystemTurnsItsParticlesWithIt) {
    ParticleType_Direction(m_type, 10, 10, 0, 0);
    ParticleSystem_GlobalSpace(m_ps, true);
    ParticleSystem_Angle(m_ps, 90);
    // No update or draw comes before the burst, so the matrix is brought in line with the new
    // angle by hand.
    ParticleSystem_UpdateMatrix(m_ps);
    ParticleSystem_Emitter_Region(m_ps, m_em, 0, 0, 0, 0, 0, 0);
    ParticleSystem_Emitter_Burst(m_ps, m_em, m_type, 1);
    ASSERT_EQ(Count(), 1);
    EXPECT_NEAR(Particle(0).direction, 100, 1e-4);
    // In the system's own space the direction is the type's.
    ParticleSystem_GlobalSpace(m_ps, false);
    ParticleSystem_Emitter_Burst(m_ps, m_em, m_type, 1);
    EXPECT_FLOAT_EQ(Particle(1).direction, 10);
}

TEST_F(ParticleSimulation, ADestroyedEmittersParticlesLiveOnAndItsSlotIsTakenAfter) {
    ParticleType_Life(m_type, 3, 3);
    ParticleType_Speed(m_type, 1, 1, 0, 0);
    ParticleSystem_Emitter_Burst(m_ps, m_em, m_type, 4);
    // Four particles are alive at this point, and the emitter has to last until they finish their
    // life of 3.
    ParticleSystem_Emitter_Destroy(m_ps, m_em);
    // While its particles live the slot stays with them.
    EXPECT_EQ(ParticleSystem_Emitter_Create(m_ps), 1);
    ParticleSystem_Update(m_ps);
    EXPECT_EQ(Emitter(0)->particles.count, 4);
    EXPECT_FLOAT_EQ(Particle(0).x - Particle(0).xprevious, 1);
    ParticleSystem_Update(m_ps);
    ParticleSystem_Update(m_ps);
    EXPECT_EQ(Emitter(0)->particles.count, 0);
    // The third update took the last particles, which frees the slot; the next creation gets index
    // 0 again.
    EXPECT_FALSE(Emitter(0)->dying);
    EXPECT_EQ(ParticleSystem_Emitter_Create(m_ps), 0);
}

TEST_F(ParticleSimulation, DeathAndStepSpawnsComeAtTheParticlesPlace) {
    const int32_t spark = ParticleType_Create();
    ParticleType_Life(m_type, 2, 2);
    ParticleType_Death(m_type, 3, spark);
    ParticleType_Step(m_type, 1, spark);
    ParticleType_Life(spark, 50, 50);
    ParticleSystem_Particles_Create(m_ps, 7, 8, m_type, 1);
    ParticleSystem_Update(m_ps);  // one step spawn
    EXPECT_EQ(Count(), 2);
    ParticleSystem_Update(m_ps);  // the death: three more, no step spawn
    // The dying particle leaves, its first spark stays and three join: 4. A step spawn on the last
    // pass would make it 5.
    EXPECT_EQ(Count(), 4);
    for (int32_t i = 0; i < Count(); ++i) {
        EXPECT_EQ(Particle(i).type, spark);
        EXPECT_EQ(Particle(i).x, 7);
    }
    // Spawned in a pass, aged in it.
    EXPECT_EQ(Particle(0).age, 2);
    EXPECT_EQ(Particle(1).age, 1);
}

TEST_F(ParticleSimulation, AStepSpawnOfTheOwnTypeIsRefusedAfterThePass) {
    ParticleType_Step(m_type, 2, m_type);
    ParticleType_Life(m_type, 5, 5);
    const int32_t shortLived = ParticleType_Create();
    ParticleType_Life(shortLived, 1, 1);
    ParticleSystem_Particles_Create(m_ps, 0, 0, m_type, 1);
    // It stands behind the refused particle, so its removal proves that the pass went on after the
    // refusal.
    ParticleSystem_Particles_Create(m_ps, 0, 0, shortLived, 1);
    std::string message;
    try {
        HandleLife(m_ps, m_em);
    } catch (const ZVKTLException& e) {
        message = e.message();
    }
    EXPECT_NE(message.find("Error: a particle cannot spawn another of the same type"), std::string::npos) << message;
    // Nothing spawned, and the pass finished: the short-lived one is gone.
    EXPECT_EQ(Count(), 1);
    EXPECT_EQ(Particle(0).type, m_type);
}

TEST_F(ParticleSimulation, ADeathSpawnOfItselfWithLifeOneEndsThePass) {
    ParticleType_Life(m_type, 1, 1);
    // If those two spawned in turn, the numbers would double, 2, 4, 8, and the pass would never
    // end.
    ParticleType_Death(m_type, 2, m_type);
    ParticleSystem_Particles_Create(m_ps, 0, 0, m_type, 1);
    EXPECT_EQ(HandleLife(m_ps, m_em), 0);  // the spawns die in the pass that made them, spawning nothing
}

TEST_F(ParticleSimulation, AParticleOfATypeThatIsGoneLeavesNoGhost) {
    const int32_t shortLived = ParticleType_Create(), gone = ParticleType_Create();
    ParticleType_Life(shortLived, 1, 1);
    ParticleType_Life(m_type, 10, 10);
    ParticleType_Destroy(gone);
    ParticleSystem_Particles_Create(m_ps, 0, 0, shortLived, 1);
    ParticleSystem_Particles_Create(m_ps, 5, 0, m_type, 1);
    // Compaction leaves a copy of the living particle in the second record.
    ASSERT_EQ(HandleLife(m_ps, m_em), 1);
    // A particle emitted of a type that is gone takes that record: it must
    // not bring the copy back to life.
    ParticleSystem_Emitter_Burst(m_ps, m_em, gone, 1);
    EXPECT_EQ(Count(), 2);
    // The living one stays and the one without a type goes. Had its record kept the copy's type
    // and life, two would be left.
    EXPECT_EQ(HandleLife(m_ps, m_em), 1);
    EXPECT_EQ(Particle(0).x, 5);
}

TEST_F(ParticleSimulation, DirectCreationNamesWhatIsMissing) {
    ParticleSystem_Particles_Create(m_ps + 99, 0, 0, m_type, 1);
    ParticleSystem_Particles_Create(m_ps, 0, 0, m_type + 99, 1);
    EXPECT_NE(Console().find("part_particles_create :: particle system does not exist!"), std::string::npos);
    EXPECT_NE(Console().find("part_particles_create :: particle type does not exist!"), std::string::npos);
    EXPECT_EQ(Count(), 0);
    // The colour form gives each particle one fixed colour.
    ParticleType_Color2(m_type, 0x0000FF, 0x00FF00);
    ParticleSystem_Particles_Create_Color(m_ps, 0, 0, m_type, 0x123456, 2);
    ParticleSystem_Update(m_ps);
    EXPECT_EQ(Particle(1).color, 0x123456u);
    // A disabled emitter is passed over for a new one.
    ParticleSystem_Emitter_Enable(m_ps, m_em, false);
    ParticleSystem_Particles_Create(m_ps, 0, 0, m_type, 1);
    EXPECT_EQ(System()->emitters.size(), 2u);
    EXPECT_EQ(Emitter(1)->particles.count, 1);
}

TEST_F(ParticleSimulation, UpdateAllStepsOnlyAutomaticSystems) {
    const int32_t manual = ParticleSystem_Create(-1, true);
    ParticleSystem_AutomaticUpdate(manual, false);
    ParticleSystem_Particles_Create(m_ps, 0, 0, m_type, 1);
    ParticleSystem_Particles_Create(manual, 0, 0, m_type, 1);
    ParticleSystem_UpdateAll();
    EXPECT_EQ(Particle(0).age, 1);
    EXPECT_EQ(RParticleSystemManager::Get(manual)->emitters[0]->particles.slots[0]->age, 0);
}

}  // namespace

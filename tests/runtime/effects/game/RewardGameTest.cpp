// The particle set the application's reward effects use, run headless by a
// compiled test object through the registered built-ins for 450 steps: the
// systems step after End Step by themselves, draw in Draw End, stop when
// their emitters go, and are all gone at the end.
#include <string>
#include <vector>

#include "runtime/core/code/Code.h"
#include "runtime/core/code/CodeSources.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/values/RValue.h"
#include "runtime/effects/ParticleSystems.h"
#include "runtime/effects/particles/Emission.h"
#include "runtime/world/Instance.h"
#include "tests/runtime/core/values/ValuesTestSupport.h"
#include "tests/runtime/run/events/EventsFixture.h"
#include "tests/support/core/EventEntry.h"

namespace {

// Plays a compiled object with three native handlers that g_code ties to the code names in the
// test's JSON. Create builds the particle set, Step measures it and takes it down, and DrawEnd
// draws it, all sharing g_reward, which the test reads after the last frame. Emission runs until
// step 200, the remaining particles die out before step 399, the system goes at step 400, and 50
// more frames run without it. The fixture must install the code table before StartGameFrom, since
// Create runs during the start.
constexpr uint32_t kSystemTag = 0x04000004;

// A built-in called by name, as the compiled application calls it.
RValue Builtin(const char* name, std::vector<RValue> args) {
    int id = -1;
    RValue result{};
    result.kind = KIND_UNDEFINED;
    // A missing name is recorded as a failure without ending the test, and the caller goes on with
    // an undefined value.
    if (!Code_Function_Find(name, &id)) {
        ADD_FAILURE() << name << " is not registered";
        return result;
    }
    // g_pFunction names the built-in being run; the previous value is put back so that a call made
    // from within another leaves the outer one in place.
    RFunction* saved = g_pFunction;
    g_pFunction = &the_functions[id];
    the_functions[id].f_routine(result, nullptr, nullptr, int(args.size()), args.data());
    g_pFunction = saved;
    return result;
}

// What the object keeps between its events.
struct Reward {
    RValue system{};
    RValue types[2]{};
    RValue emitters[3]{};
    int step = 0;
    int drawn = 0;
    int most = 0;        // the largest particle count seen
    // -1 cannot be a real count, so it tells a step that was never reached from a system that had
    // no particles.
    int atStop = -1;     // the count when the emitters were destroyed
    int beforeEnd = -1;  // the count just before the system goes
    bool destroyed = false;
} g_reward;

// The low 32 bits of the reference are the system's id; the cast to uint32_t drops the tag in the
// high half.
int32_t SystemId() { return int32_t(uint32_t(g_reward.system.v64)); }

void Create(CInstance*, CInstance*) {
    g_reward = Reward{};
    g_reward.system = Builtin("part_system_create", {});
    const RValue ps = g_reward.system;
    Builtin("part_system_draw_order", {ps, Num(0)});
    Builtin("part_system_position", {ps, Num(160), Num(120)});
    const int shapes[2] = {4, 12};  // star, smoke
    for (int i = 0; i < 2; ++i) {
        const RValue t = g_reward.types[i] = Builtin("part_type_create", {});
        Builtin("part_type_shape", {t, Num(shapes[i])});
        // Sizes shrink by 0.002 a step: the smallest particle, 0.2, loses 0.08 in the longest life
        // of 40 steps and is still 0.12 when it dies.
        Builtin("part_type_size", {t, Num(0.2), Num(0.5), Num(-0.002), Num(0)});
        Builtin("part_type_scale", {t, Num(1), Num(1)});
        // The slowest particle starts at 1 and loses at most 0.8 over 40 steps, so the slowdown
        // itself never turns it around.
        Builtin("part_type_speed", {t, Num(1), Num(3), Num(-0.02), Num(0)});
        Builtin("part_type_direction", {t, Num(0), Num(360), Num(0), Num(0)});
        Builtin("part_type_gravity", {t, Num(0.05), Num(270)});
        Builtin("part_type_orientation", {t, Num(0), Num(360), Num(2), Num(0), Num(0)});
        Builtin("part_type_colour3", {t, Num(0xFFFFFF), Num(0x00FFFF), Num(0x0000FF)});
        Builtin("part_type_alpha3", {t, Num(1), Num(0.8), Num(0)});
        // The index serves as the flag: 0 leaves the star on normal blending, 1 makes the smoke
        // additive.
        Builtin("part_type_blend", {t, Num(i)});
        // No particle outlives 40 steps, so the last ones born near step 200 are gone by about
        // step 240, long before the count at 399.
        Builtin("part_type_life", {t, Num(20), Num(40)});
    }
    for (RValue& e : g_reward.emitters) {
        e = Builtin("part_emitter_create", {ps});
        Builtin("part_emitter_region", {ps, e, Num(-20), Num(20), Num(-10), Num(10), Num(0), Num(0)});
    }
    // These 30 particles are the floor for the largest count the test expects.
    Builtin("part_emitter_burst", {ps, g_reward.emitters[0], g_reward.types[0], Num(30)});
    Builtin("part_emitter_stream", {ps, g_reward.emitters[1], g_reward.types[1], Num(2)});
    Builtin("part_emitter_interval", {ps, g_reward.emitters[1], Num(2), Num(4), Num(1)});  // steps
    Builtin("part_emitter_stream", {ps, g_reward.emitters[2], g_reward.types[0], Num(1)});
    Builtin("part_emitter_interval", {ps, g_reward.emitters[2], Num(0.05), Num(0.1), Num(0)});  // seconds
}

void Step(CInstance*, CInstance*) {
    ++g_reward.step;
    // The step counter runs on after the system is gone, but nothing below may use its reference
    // any more.
    if (g_reward.destroyed) return;
    // Systems move after End Step, so this is the count the preceding frame left.
    const int count = ParticleSystem_Particles_Count(SystemId());
    if (count > g_reward.most) g_reward.most = count;
    if (g_reward.step == 200) {
        // Taken before the emitters go, so a positive value shows that particles were still alive
        // when emission stopped.
        g_reward.atStop = count;
        Builtin("part_emitter_destroy_all", {g_reward.system});
    }
    if (g_reward.step == 399) g_reward.beforeEnd = count;
    if (g_reward.step == 400) {
        Builtin("part_system_destroy", {g_reward.system});
        g_reward.destroyed = true;
    }
}

void DrawEnd(CInstance*, CInstance*) {
    // Step comes before drawing in a frame, so the frame that destroys the system already skips
    // its draw.
    if (g_reward.destroyed) return;
    Builtin("part_system_drawit", {g_reward.system});
    ++g_reward.drawn;
}

CompiledCodeEntry g_code[] = {
    {"ktl_Object_ob_reward_Create_0", EventEntry<Create>, nullptr},
    {"ktl_Object_ob_reward_Step_0", EventEntry<Step>, nullptr},
    {"ktl_Object_ob_reward_DrawEnd_0", EventEntry<DrawEnd>, nullptr},
};
SLLVMVars g_rewardApp{};

class RewardGame : public EventsTest {
protected:
    void SetUp() override {
        EventsTest::SetUp();
        g_rewardApp.nZVCode = int32_t(std::size(g_code));
        g_rewardApp.pKTLFuncs = g_code;
        g_pLLVMVars = &g_rewardApp;
        g_nZVCode = g_rewardApp.nZVCode;
    }
};

TEST_F(RewardGame, TheRewardSetRunsFor450StepsAndLeavesNoSystem) {
    StartGameFrom(R"({"code": ["ktl_Object_ob_reward_Create_0", "ktl_Object_ob_reward_Step_0",
                               "ktl_Object_ob_reward_DrawEnd_0"],
        "objects": [{"name": "ob_reward", "events": [
            {"type": "Create", "code": "ktl_Object_ob_reward_Create_0"},
            {"type": "Step", "code": "ktl_Object_ob_reward_Step_0"},
            {"type": "Draw", "number": 73, "code": "ktl_Object_ob_reward_DrawEnd_0"}]}],
        "rooms": [{"name": "rm_0", "width": 320, "height": 240, "layers": [{"name": "la_0", "depth": 0}],
                   "instances": [{"object": "ob_reward", "x": 0, "y": 0, "layer": "la_0"}]}]})");
    // No frame has run yet: the reference is there because starting the game already ran the
    // Create event.
    ASSERT_EQ(KIND_OF(&g_reward.system), uint32_t(KIND_REF));
    // The high half of a reference holds its kind, the low half the id that SystemId() takes.
    EXPECT_EQ(uint32_t(uint64_t(g_reward.system.v64) >> 32), kSystemTag);
    for (int i = 0; i < 450; ++i) Frame();
    // One Step for each frame and none during the start, otherwise the marks at 200, 399 and 400
    // would shift.
    EXPECT_EQ(g_reward.step, 450);
    // The frame loop stepped the system: the burst and the streams lived and died.
    EXPECT_GE(g_reward.most, 30);
    EXPECT_GT(g_reward.atStop, 0);
    EXPECT_EQ(g_reward.beforeEnd, 0);  // without emitters every particle died
    EXPECT_GT(g_reward.drawn, 0);
    int32_t highest = 0, slots = 0;
    EXPECT_EQ(CountParticleSystems(&highest, &slots), 0);
    EXPECT_EQ(activeParticleEmitters, 0);
}

}  // namespace

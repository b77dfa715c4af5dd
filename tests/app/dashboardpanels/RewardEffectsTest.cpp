// The six reward effects driven headless through their lives: what each
// makes when it starts, when its streams stop and when it ends, and that a
// room change or a second effect leaves nothing behind or disturbed.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/core/AppIndices.h"
#include "tests/app/dashboardpanels/RewardScene.h"
#include "tests/app/harness/Harness.h"

namespace {

using namespace rewardscene;
using tovarin::rt::Number;

constexpr const char* kFixture = R"({"tz": "UTC0"})";

// A type as each effect must set it up (colour -1: chosen at random).
struct TypeWant {
    // In the sprite case ExpectType wants sprite 0, stretched, neither animated nor random; in the
    // other case it wants this shape and no sprite.
    int shape;  // -1: the particle sprite
    // Size is a minimum and a maximum, compared with the x fields only; scale is the x and the y
    // factor.
    std::array<float, 2> size, scale;
    std::array<float, 3> speed;  // min, max, increment
    // Angles are in degrees, counted anticlockwise from the right, so 270 points down. Gravity is
    // the amount first, then its direction.
    std::array<float, 2> direction, gravity;
    std::array<float, 3> orientation;  // min, max, increment
    // Colours at birth, half life and end. Only the first entry is tested for -1, and it switches
    // off all three comparisons.
    std::array<double, 3> colour;
    std::array<float, 3> alpha;
    std::array<int, 2> life;
};

// An emitter: its system's index among the effect's, its region (room-sized
// regions are given for a 1000 by 600 room and scaled), its stream count (0
// for a burst) and interval maximum (-1 none).
struct EmitterWant {
    // An index into EffectWant::systems, not a particle system handle.
    int system;
    // In the order xmin, xmax, ymin, ymax, relative to the position of the system and not to the
    // room.
    std::array<double, 4> region;
    double stream;
    // In seconds. With -1 the interval's unit is not checked and its maximum must be 0.
    double intervalMax;
};

// What one effect must make. Types and emitters are paired by position: emitter k must stream type
// k, so the two lists need the same length. A system may serve several emitters, as in effect 2,
// where all three name system 0.
struct EffectWant {
    int n;
    // Both in steps, as set on alarm 0 (end) and alarm 1 (stop). A stop of -1 means that alarm 1
    // is not running and the emitters stay until the effect ends.
    double end, stop;
    std::vector<std::string> systems;
    std::vector<TypeWant> types;
    std::vector<EmitterWant> emitters;
    int burst;  // particles made at once
};

// The speed's minimum, 16, lies above its maximum, 10. This is what the type must hold, and every
// star then starts at 16, which the test of the first effect checks.
const TypeWant kStar{4,         {0.1f, 0.4f}, {1, 1},      {16, 10, 0},
                     {47, 127}, {0.2f, 270},  {0, 140, 0}, {1988351, 7682815, 9699112},
                     {1, 1, 1}, {80, 300}};
// The same colour at all three ages, so a square never changes colour; effect 2 gets its three
// colours from three types. Speed 10 straight down without gravity gives the exact fall of 10 px a
// step that a later test computes with.
TypeWant Square(double c) {
    return {2,        {0.1f, 0.5f},   {0.5f, 1}, {10, 10, 0}, {270, 270},
            {0, 270}, {0, 359, 0.1f}, {c, c, c}, {1, 1, 1},   {250, 250}};
}
// Only the direction differs between the corners. Each cone is 50 degrees wide and points into the
// room: 290 to 340 is down and right, for the upper left corner.
TypeWant Spark(float from, float to) {
    return {9,          {0.1f, 0.5f},  {1, 1},         {10, 10, 0},
            {from, to}, {0.002f, 270}, {0, 359, 0.1f}, {7283426, 13392908, 15066597},
            {1, 1, 1},  {80, 80}};
}
const TypeWant kSmoke{12,        {0.1f, 0.5f},  {1, 1},         {10, 10, 0},
                      {0, 359},  {0.002f, 270}, {0, 359, 0.1f}, {12583645, 52366, 14868992},
                      {1, 1, 1}, {200, 200}};
// The colours are drawn anew for each run, so the table cannot name them; the test of the flares'
// hue checks how the three relate.
const TypeWant kFlare{8,        {0.1f, 0.5f},   {1, 1},       {1, 10, -0.005f}, {0, 359},
                      {0, 270}, {0, 359, 0.1f}, {-1, -1, -1}, {1, 1, 1},        {80, 160}};
// Speed 0 keeps each glow where it was born, while its alpha falls from 1 through 0.439 to 0.
const TypeWant kGlow{-1,
                     {0.5f, 1},
                     {1, 4},
                     {0, 0, 0},
                     {0, 7},
                     {0, 270},
                     {-60, 60, 0},
                     {16761113, 16736512, 16713728},
                     {1, 0.439f, 0},
                     {50, 80}};

// The table is in order of effect number without gaps, because RewardEffectLife finds effect n at
// index n - 1. It is static, so references into it stay valid for the whole run.
const std::vector<EffectWant>& Effects() {
    // Effect 2's region is written for the 1000 by 600 room: 500 to either side of the centre, and
    // -332 = -600 / 2 - 32.
    static const std::vector<EffectWant> effects = {
        {1, 300, -1, {"_ps"}, {kStar}, {{0, {-50, 14, -25, 39}, 0, -1}}, 100},
        {2,
         450,
         120,
         {"_ps"},
         {Square(1887743), Square(995839), Square(16719450)},
         {{0, {-500, 500, -332, -332}, 1, 0.2},
          {0, {-500, 500, -332, -332}, 1, 0.2},
          {0, {-500, 500, -332, -332}, 1, 0.2}},
         0},
        {3,
         300,
         120,
         {"_ps1", "_ps2", "_ps3", "_ps4"},
         {Spark(290, 340), Spark(200, 250), Spark(110, 160), Spark(20, 70)},
         {{0, {-2.5, 2.5, -2.5, 2.5}, 1, 0.01},
          {1, {-2.5, 2.5, -2.5, 2.5}, 1, 0.01},
          {2, {-2.5, 2.5, -2.5, 2.5}, 1, 0.01},
          {3, {-2.5, 2.5, -2.5, 2.5}, 1, 0.01}},
         0},
        {4, 300, 120, {"_ps"}, {kSmoke}, {{0, {-2.5, 2.5, -2.5, 2.5}, 1, 0.01}}, 0},
        {5, 300, -1, {"_ps"}, {kFlare}, {{0, {-0.5, 0.5, -0.5, 0.5}, 0, -1}}, 1000},
        {6, 300, -1, {"_ps"}, {kGlow}, {{0, {-500, 500, -500, 500}, -5, -1}}, 0},
    };
    return effects;
}

// Compares a live particle type with its wanted row, field by field. A null type ends only this
// function, not the calling test, which goes on with the next type.
void ExpectType(const RParticleType* t, const TypeWant& w, const std::string& where) {
    ASSERT_NE(t, nullptr) << where;
    SCOPED_TRACE(where);
    if (w.shape >= 0) {
        EXPECT_EQ(t->sprite, -1);
        EXPECT_EQ(t->shape, w.shape);
    } else {
        EXPECT_EQ(t->sprite, 0);
        EXPECT_FALSE(t->animate);
        EXPECT_TRUE(t->stretch);
        EXPECT_FALSE(t->random);
    }
    EXPECT_FLOAT_EQ(t->size_xmin, w.size[0]);
    EXPECT_FLOAT_EQ(t->size_xmax, w.size[1]);
    EXPECT_FLOAT_EQ(t->size_xincr, 0);
    EXPECT_FLOAT_EQ(t->xscale, w.scale[0]);
    EXPECT_FLOAT_EQ(t->yscale, w.scale[1]);
    EXPECT_FLOAT_EQ(t->speed_min, w.speed[0]);
    EXPECT_FLOAT_EQ(t->speed_max, w.speed[1]);
    EXPECT_FLOAT_EQ(t->speed_incr, w.speed[2]);
    EXPECT_FLOAT_EQ(t->dir_min, w.direction[0]);
    EXPECT_FLOAT_EQ(t->dir_max, w.direction[1]);
    EXPECT_FLOAT_EQ(t->dir_incr, 0);
    EXPECT_FLOAT_EQ(t->grav_amount, w.gravity[0]);
    EXPECT_FLOAT_EQ(t->grav_dir, w.gravity[1]);
    EXPECT_FLOAT_EQ(t->ang_min, w.orientation[0]);
    EXPECT_FLOAT_EQ(t->ang_max, w.orientation[1]);
    EXPECT_FLOAT_EQ(t->ang_incr, w.orientation[2]);
    EXPECT_FALSE(t->ang_relative);
    // Wanted for random colours too: the type must still have three colour stages, even where
    // their values are not compared.
    EXPECT_EQ(t->color_mode, kParticleColourThree);
    if (w.colour[0] >= 0) {
        EXPECT_EQ(t->color1, uint32_t(w.colour[0]));
        EXPECT_EQ(t->color2, uint32_t(w.colour[1]));
        EXPECT_EQ(t->color3, uint32_t(w.colour[2]));
    }
    EXPECT_FLOAT_EQ(t->alpha1, w.alpha[0]);
    EXPECT_FLOAT_EQ(t->alpha2, w.alpha[1]);
    EXPECT_FLOAT_EQ(t->alpha3, w.alpha[2]);
    EXPECT_FALSE(t->additive);
    EXPECT_EQ(t->life_min, w.life[0]);
    EXPECT_EQ(t->life_max, w.life[1]);
}

// The room the effects run in, set to a known size.
struct Room {
    // The header is the height of one text row; effect 3's upper corners lie that far down.
    double w = 0, h = 0, header = 0;
    explicit Room(const HarnessFrames& frames) {
        // The size is asked for through the window, and the room's own size is read after three
        // frames. Expectations are built from the values read, so they hold even if the room does
        // not come out at exactly 1000 by 600.
        apptest::Builtin("window_set_size", {N(1000), N(600)});
        frames(3);
        w = Number(tovarin::rt::BuiltinVariable("room_width"));
        h = Number(tovarin::rt::BuiltinVariable("room_height"));
        header = Number(tovarin::rt::Global("event_height_max"));
    }
};

// Starts the effects one after the other and inspects each before a single step has run, so
// alarms, positions and particles are still as the start left them. Each effect is destroyed
// before the next begins, which keeps the counts separate.
TEST(RewardEffects, EachEffectMakesTheSystemsTypesAndEmittersOfItsTable) {
    Harness_Run(kFixture, [](const HarnessFrames& frames) {
        const Room room(frames);
        ASSERT_GT(room.w, 0);
        for (const EffectWant& want : Effects()) {
            SCOPED_TRACE("effect " + std::to_string(want.n));
            // Only differences from these counts are compared, so systems and types that were
            // already alive do not matter.
            const int systemsBefore = LiveSystems(), typesBefore = LiveTypes();
            const ZVRValue effect = Start(want.n);
            ASSERT_TRUE(Exists(effect));
            EXPECT_EQ(LiveSystems() - systemsBefore, int(want.systems.size()));
            EXPECT_EQ(LiveTypes() - typesBefore, int(want.types.size()));
            // No step has passed since the start, so the alarm still holds its full count, such as
            // 450 for effect 2.
            EXPECT_EQ(tovarin::rt::Alarm(tovarin::rt::InstanceOf(effect), 0), int(want.end));
            EXPECT_EQ(tovarin::rt::Alarm(tovarin::rt::InstanceOf(effect), 1), want.stop < 0 ? -1 : int(want.stop));

            std::vector<int32_t> systems, types;
            // The effect keeps its handles in instance variables, and the names are part of what
            // is tested: "_ps" or "_ps1" to "_ps4", with types and emitters numbered from 1.
            for (const std::string& name : want.systems) systems.push_back(Handle(effect, name));
            for (size_t k = 0; k < want.types.size(); ++k)
                types.push_back(Handle(effect, "_ptype" + std::to_string(k + 1)));
            for (size_t k = 0; k < types.size(); ++k)
                ExpectType(ParticleType_Get(types[k]), want.types[k], "_ptype" + std::to_string(k + 1));

            // Positions: the room centre, or effect 3's corners with the
            // upper two one text row down.
            for (size_t k = 0; k < systems.size(); ++k) {
                const RParticleSystem* s = RParticleSystemManager::Get(systems[k]);
                ASSERT_NE(s, nullptr) << want.systems[k];
                EXPECT_TRUE(s->oldtonew);
                EXPECT_TRUE(s->automatic_update);
                EXPECT_TRUE(s->automatic_draw);
                double x = room.w / 2, y = room.h / 2;
                if (want.n == 3) {
                    // Clockwise from the upper left, the same order as the four Spark rows;
                    // another order would send sparks out of the room.
                    const double xs[] = {0, room.w, room.w, 0}, ys[] = {room.header, room.header, room.h, room.h};
                    x = xs[k], y = ys[k];
                }
                EXPECT_FLOAT_EQ(s->xdraw, float(x)) << want.systems[k];
                EXPECT_FLOAT_EQ(s->ydraw, float(y)) << want.systems[k];
            }

            // Emitter n in its system, emitting type n.
            int burst = 0;
            // Streams make nothing until a step runs, so only bursts count here: 100 stars for
            // effect 1, 1000 flares for effect 5, and 0 for the others.
            for (int32_t ps : systems) burst += int(Particles(ps).size());
            EXPECT_EQ(burst, want.burst);
            for (size_t k = 0; k < want.emitters.size(); ++k) {
                const EmitterWant& e = want.emitters[k];
                const int32_t em = Handle(effect, "_pemit" + std::to_string(k + 1));
                const RParticleSystem* s = RParticleSystemManager::Get(systems[size_t(e.system)]);
                // The handle is used as an index into the system's emitters, so its range is
                // checked before the access below; the test of s comes first and guards the rest
                // of the condition.
                ASSERT_TRUE(s && em >= 0 && size_t(em) < s->emitters.size()) << k;
                const SEmitter* r = s->emitters[size_t(em)];
                // Effect 2's line follows the room: as wide as it, 32 px above it.
                const double sx = want.n == 2 ? room.w / 1000 : 1;
                // In a room 600 high this gives -332. Added to the system's position at the
                // centre, 300, it is -32 in the room. The same value is wanted for ymin and ymax,
                // which makes the region a line.
                const double y = want.n == 2 ? -room.h / 2 - 32 : e.region[2];
                EXPECT_FLOAT_EQ(r->xmin, float(e.region[0] * sx));
                EXPECT_FLOAT_EQ(r->xmax, float(e.region[1] * sx));
                EXPECT_FLOAT_EQ(r->ymin, float(y));
                EXPECT_FLOAT_EQ(r->ymax, float(want.n == 2 ? y : e.region[3]));
                EXPECT_EQ(r->shape, 0);
                EXPECT_EQ(r->distribution, 0);
                EXPECT_FLOAT_EQ(r->number, float(e.stream));
                // The emitter holds a type only for a stream. For a burst the particle count above
                // is the check.
                if (e.stream != 0) {
                    EXPECT_EQ(r->parttype, types[k]);
                }
                if (e.intervalMax >= 0) {
                    EXPECT_EQ(r->interval_unit, kUnitSeconds);
                    EXPECT_DOUBLE_EQ(r->interval_min, 0);
                    // Both sides are narrowed to float, so that a maximum such as 0.2 compares
                    // equal even if it passed through single precision on the way.
                    EXPECT_FLOAT_EQ(float(r->interval_max), float(e.intervalMax));
                } else {
                    EXPECT_DOUBLE_EQ(r->interval_max, 0);
                }
            }
            // Destroyed long before its alarms run out, the effect must still free everything it
            // made.
            apptest::Builtin("instance_destroy", {effect});
            EXPECT_EQ(LiveSystems(), systemsBefore);
            EXPECT_EQ(LiveTypes(), typesBefore);
        }
    });
}

// Follows effect 1 from its burst to its last step. The stars are read before any step, while
// speed and direction are still those of birth.
TEST(RewardEffects, FirstEffectsStarsAllStartAtSixteenAndItsPictureFadesUnclamped) {
    Harness_Run(kFixture, [](const HarnessFrames& frames) {
        const ZVRValue effect = Start(1);
        const auto stars = Particles(Handle(effect, "_ps"));
        ASSERT_EQ(stars.size(), 100u);
        for (const RParticle* p : stars) {
            EXPECT_FLOAT_EQ(p->speed, 16);
            EXPECT_GE(p->life, 80);
            EXPECT_LE(p->life, 300);
            EXPECT_GE(p->xsize, 0.1f);
            EXPECT_LE(p->xsize, 0.4f);
            EXPECT_GE(p->direction, 47);
            EXPECT_LE(p->direction, 127);
        }
        EXPECT_DOUBLE_EQ(Number(Field(effect, "alpha")), 1);
        int done = 0;
        // Total steps since the start, of which each round runs only the rest. 62 and 63 lie on
        // either side of zero: 1 - 0.016 * 62 = 0.008 and 1 - 0.016 * 63 = -0.008. At 299 the
        // alpha is -3.784, so a clamp at 0 would fail here.
        for (int n : {1, 10, 62, 63, 100, 299}) {
            frames(n - done);
            done = n;
            EXPECT_NEAR(Number(Field(effect, "alpha")), 1 - 0.016 * n, 1e-9) << n;
        }
        // This is step 300, when alarm 0 ends the effect; one step earlier its alpha could still
        // be read.
        frames(1);
        EXPECT_FALSE(Exists(effect));
    });
}

TEST(RewardEffects, FlaresOfOneRunShareOneHueFromBirthThroughWhite) {
    Harness_Run(kFixture, [](const HarnessFrames&) {
        const ZVRValue effect = Start(5);
        const RParticleType* t = ParticleType_Get(Handle(effect, "_ptype1"));
        ASSERT_NE(t, nullptr);
        const double birth = t->color1;
        EXPECT_NE(birth, 16777215.0);
        EXPECT_EQ(t->color3, 16777215u);
        // Half life is halfway from the hue to white, channel by channel.
        for (int shift : {0, 8, 16}) {
            const double c = (t->color1 >> shift) & 255, half = (t->color2 >> shift) & 255;
            // A channel at 0 must reach about 127.5 and one at 255 stays there. The tolerance of 1
            // allows for rounding either way.
            EXPECT_NEAR(half, c + (255 - c) / 2, 1) << shift;
        }
        // A saturated hue: one channel full, one empty.
        const uint32_t r = t->color1 & 255, g = (t->color1 >> 8) & 255, b = (t->color1 >> 16) & 255;
        EXPECT_EQ(std::max({r, g, b}), 255u);
        EXPECT_EQ(std::min({r, g, b}), 0u);
        std::set<uint32_t> colours;
        for (const RParticle* p : Particles(Handle(effect, "_ps"))) colours.insert(p->color1);
        // One element means that all 1000 flares share the type's birth colour, so the hue was
        // chosen once for the run and not for each particle.
        EXPECT_EQ(colours, std::set<uint32_t>{t->color1});
        apptest::Builtin("instance_destroy", {effect});
    });
}

// Steps an effect to its end, recording the particle count and the
// youngest particle's age after every step.
struct Life {
    // Entry i belongs to step i + 1. Both lists grow together and end early if the effect
    // disappears.
    std::vector<int> count, youngest;
    bool gone = false;
};

// Gives up at the first step after which the effect no longer exists, with gone set; otherwise
// both lists have exactly `end` entries.
Life RunLife(const HarnessFrames& frames, const ZVRValue& effect, const std::vector<int32_t>& systems, int end) {
    Life life;
    for (int step = 1; step <= end; ++step) {
        frames(1);
        if (!Exists(effect)) {
            life.gone = true;
            break;
        }
        // With no particle alive, youngest stays at 1 << 30, so a caller must look at the count
        // before it uses the age.
        int count = 0, youngest = 1 << 30;
        for (int32_t ps : systems)
            for (const RParticle* p : Particles(ps)) ++count, youngest = std::min(youngest, p->age);
        life.count.push_back(count);
        life.youngest.push_back(youngest);
    }
    return life;
}

// One run per effect: a run takes at most 1000 frames.
class RewardEffectLife : public testing::TestWithParam<int> {};

// Runs each effect to one step before its end, checks what is left of its streams, then takes the
// last step and checks that everything is freed. Stopping one step short proves that the effect
// does not end early.
TEST_P(RewardEffectLife, StreamsStopAtStep120AndTheEffectIsGoneWithItsSystemsAndTypesAtItsEnd) {
    const EffectWant& want = Effects()[size_t(GetParam() - 1)];
    Harness_Run(kFixture, [&want](const HarnessFrames& frames) {
        {
            const int systemsBefore = LiveSystems(), typesBefore = LiveTypes();
            const ZVRValue effect = Start(want.n);
            std::vector<int32_t> systems, types;
            for (const std::string& name : want.systems) systems.push_back(Handle(effect, name));
            for (size_t k = 0; k < want.types.size(); ++k)
                types.push_back(Handle(effect, "_ptype" + std::to_string(k + 1)));
            const int end = int(want.end);
            const Life life = RunLife(frames, effect, systems, end - 1);
            ASSERT_FALSE(life.gone);
            ASSERT_EQ(int(life.count.size()), end - 1);
            for (int32_t ps : systems) {
                const size_t emitting = LiveEmitters(ps).size();
                if (want.stop >= 0) {
                    EXPECT_EQ(emitting, 0u) << "streams run past alarm 1";
                } else {
                    // Without a stop the emitters are still there, spread evenly over the systems;
                    // for effects 1, 5 and 6 that is one emitter in one system.
                    EXPECT_EQ(emitting, want.emitters.size() / systems.size());
                }
            }
            if (want.stop >= 0) {
                // While the streams ran, the intervals counted in seconds:
                // effect 2 waited 0 to 0.2 s between squares (never once a
                // step), effects 3 and 4 emitted in every step of a 60 Hz
                // frame. None was born after.
                const int running = life.count[118];
                // Effect 4 makes one puff a step and each lives 200 steps, so about 119 are alive.
                // Effect 3 has four streams of sparks that live 80 steps, so about 4 * 80 = 320.
                // Effect 2 waits 0.1 s or 6 steps on average, so its three streams give about 3 *
                // 119 / 6, near 60; its range is wide because the waits are random.
                const std::map<int, std::pair<int, int>> kAlive = {{2, {10, 100}}, {3, {300, 330}}, {4, {110, 120}}};
                EXPECT_GE(running, kAlive.at(want.n).first);
                EXPECT_LE(running, kAlive.at(want.n).second);
                for (int step = 121; step < end; ++step)
                    if (life.count[size_t(step - 1)] > 0) {
                        // A particle born at step 120 at the latest is at least 1 step old at step
                        // 121 and 179 at step 299; a younger one would come from a stream still
                        // running. Steps with no particles are passed over, as effect 3's sparks
                        // die well before its end.
                        EXPECT_GE(life.youngest[size_t(step - 1)], step - 120) << step;
                    }
            }
            frames(1);
            EXPECT_FALSE(Exists(effect));
            EXPECT_EQ(LiveSystems(), systemsBefore);
            EXPECT_EQ(LiveTypes(), typesBefore);
            // The totals alone could hide one system freed in place of another, so the effect's
            // own handles are checked as well.
            for (int32_t ps : systems) EXPECT_FALSE(ParticleSystem_Exists(ps));
            for (int32_t t : types) EXPECT_FALSE(ParticleType_Exists(t));
        }
    });
}

// The upper bound is excluded, so this gives 1 to 6. It must match the rows of Effects(), which is
// indexed without a check.
INSTANTIATE_TEST_SUITE_P(EachEffect, RewardEffectLife, testing::Range(1, 7));

// Looks at where particles really are after five steps, with effects 2 and 3 running side by side;
// the table test sees only how their emitters are set up.
TEST(RewardEffects, SquaresEnterFromAboveTheRoomAndSparksStartBelowTheHeader) {
    Harness_Run(kFixture, [](const HarnessFrames& frames) {
        const Room room(frames);
        const ZVRValue squares = Start(2);
        const ZVRValue sparks = Start(3);
        frames(5);
        const int32_t ps = Handle(squares, "_ps");
        const RParticleSystem* s = RParticleSystemManager::Get(ps);
        ASSERT_NE(s, nullptr);
        const auto fallen = Particles(ps);
        ASSERT_FALSE(fallen.empty());
        for (const RParticle* p : fallen) {
            // Born on the line 32 px above the room, falling 10 px a step.
            EXPECT_NEAR(p->y + s->ydraw, -32 + 10 * p->age, 0.01);
            EXPECT_FLOAT_EQ(p->direction, 270);
        }
        // The upper corners' sparks fly down and inward, the lower ones up.
        for (int k = 1; k <= 4; ++k) {
            const auto born = Particles(Handle(sparks, "_ps" + std::to_string(k)));
            ASSERT_FALSE(born.empty()) << k;
            const RParticleSystem* corner = RParticleSystemManager::Get(Handle(sparks, "_ps" + std::to_string(k)));
            for (const RParticle* p : born) {
                // Particle positions are relative to their system, so its draw position is added
                // to get room coordinates.
                const double ry = p->y + corner->ydraw, rx = p->x + corner->xdraw;
                if (k <= 2) {
                    // The emitter reaches 2.5 px to each side of its corner, so a spark may start
                    // that far above the header; 3 px covers this. The other three bounds have the
                    // same slack.
                    EXPECT_GT(ry, room.header - 3) << k;
                } else {
                    EXPECT_LT(ry, room.h + 3) << k;
                }
                EXPECT_GT(rx, -3) << k;
                EXPECT_LT(rx, room.w + 3) << k;
            }
        }
        apptest::Builtin("instance_destroy", {squares});
        apptest::Builtin("instance_destroy", {sparks});
    });
}

// The room's end destroys what is active; an effect put to sleep (as a
// window puts what lies under it to sleep) is only cleaned up.
TEST(RewardEffects, ARoomChangeLeavesNoSystemOrTypeInTheNextRoom) {
    Harness_Run(kFixture, [](const HarnessFrames& frames) {
        const int systemsBefore = LiveSystems(), typesBefore = LiveTypes();
        std::vector<ZVRValue> effects;
        for (int n = 1; n <= 6; ++n) effects.push_back(Start(n));
        // Well short of step 120, so no stream has stopped and no effect has ended by itself when
        // the room changes.
        frames(30);
        // One system for each effect except the third, which has four: 5 + 4 = 9. The types add up
        // as 1 + 3 + 4 + 1 + 1 + 1 = 11.
        EXPECT_EQ(LiveSystems() - systemsBefore, 9);
        EXPECT_EQ(LiveTypes() - typesBefore, 11);
        // Between them these two hold 5 of the 9 systems and 7 of the 11 types, so a cleanup that
        // missed sleeping instances would show in the counts below.
        for (int n : {2, 3}) apptest::Builtin("instance_deactivate_object", {effects[size_t(n - 1)]});
        apptest::Builtin("room_goto", {N(kRoomDashboard)});
        frames(3);
        EXPECT_EQ(Number(tovarin::rt::BuiltinVariable("room")), kRoomDashboard);
        EXPECT_EQ(LiveSystems(), systemsBefore);
        EXPECT_EQ(LiveTypes(), typesBefore);
        for (const ZVRValue& effect : effects) EXPECT_FALSE(Exists(effect));
    });
}

// Two runs of the same effect, one step apart, so that each alarm of the first fires while the
// second is one step behind. Anything shared between them would show at the stop or at the end.
TEST(RewardEffects, TwoEffectsStartedInConsecutiveStepsRunAndEndIndependently) {
    Harness_Run(kFixture, [](const HarnessFrames& frames) {
        const int systemsBefore = LiveSystems(), typesBefore = LiveTypes();
        const ZVRValue first = Start(4);
        frames(1);
        const ZVRValue second = Start(4);
        const int32_t ps1 = Handle(first, "_ps"), ps2 = Handle(second, "_ps");
        const int32_t t1 = Handle(first, "_ptype1"), t2 = Handle(second, "_ptype1");
        EXPECT_NE(ps1, ps2);
        EXPECT_NE(t1, t2);
        // The first is now at step 120 and the second at step 119.
        frames(119);
        // The first stopped its stream at its step 120; the second still emits.
        EXPECT_TRUE(LiveEmitters(ps1).empty());
        EXPECT_EQ(LiveEmitters(ps2).size(), 1u);
        // The first reaches step 300 and is gone; the second is at step 299. Its puffs live 200
        // steps, so those born just before its stream stopped are still alive.
        frames(180);
        EXPECT_FALSE(Exists(first));
        EXPECT_FALSE(ParticleSystem_Exists(ps1));
        EXPECT_FALSE(ParticleType_Exists(t1));
        ASSERT_TRUE(Exists(second));
        EXPECT_TRUE(ParticleSystem_Exists(ps2));
        EXPECT_TRUE(ParticleType_Exists(t2));
        EXPECT_FALSE(Particles(ps2).empty());
        // A third effect may take the freed ids; the second's end must not touch it.
        const ZVRValue third = Start(4);
        const int32_t ps3 = Handle(third, "_ps"), t3 = Handle(third, "_ptype1");
        // Step 300 for the second effect, whose cleanup now runs while the third is alive.
        frames(1);
        EXPECT_FALSE(Exists(second));
        EXPECT_FALSE(ParticleSystem_Exists(ps2));
        EXPECT_TRUE(ParticleSystem_Exists(ps3));
        EXPECT_TRUE(ParticleType_Exists(t3));
        apptest::Builtin("instance_destroy", {third});
        EXPECT_EQ(LiveSystems(), systemsBefore);
        EXPECT_EQ(LiveTypes(), typesBefore);
    });
}

}  // namespace

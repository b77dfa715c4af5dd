// The ready-made effects: their types, systems and settings per size class.
#include "runtime/effects/particles/BuiltinEffects.h"

#include <cmath>

#include "runtime/core/support/Random.h"
#include "runtime/core/support/TimingSource.h"
#include "runtime/effects/ParticleSystems.h"
#include "runtime/effects/particles/Emission.h"
#include "runtime/effects/particles/ParticleTypes.h"
#include "runtime/effects/particles/Simulation.h"
#include "runtime/world/Room.h"

// Turns an effect kind, size and position into particles. Effect_Create makes sure that the two
// shared systems and the particle types exist, sets the frame-rate factor g, and calls the kind's
// function through kEffects. That function sets up its particle types afresh for every effect and
// then emits into the system the caller named. The size class, 0 to 2, indexes the small tables in
// each function, and g must be set before any of them runs, since speeds and lifetimes are scaled
// by it.
int32_t ps_below = -1;
int32_t ps_above = -1;

namespace {

// The frame rate at or below which the effects run at their own speed.
constexpr double kBaseRate = 30;
// When the game speed is at least this many times the measured rate, Eff_FrameFactor goes by the
// measured rate.
constexpr double kLagRatio = 1.2;
constexpr uint32_t kBlack = 0;
constexpr float kRoomSpread = 1.2f;  // rain and snow cover 1.2 room widths
constexpr float kSnowShift = 60;

// While null, Effect_Create uses the set game speed as the measured one.
int (*measuredFps)() = nullptr;
double g = 1;  // the frame-rate factor of the effect being made

// The types, by kind: explosion two per size class, rain and snow one, the
// others one per size class.
int32_t pt_explosion[6], pt_ring[3], pt_ellipse[3], pt_firework[3], pt_smoke[3], pt_smokeup[3], pt_star[3], pt_spark[3],
    pt_flare[3], pt_cloud[3], pt_rain[1], pt_snow[1];
// The type ids in one flat list, filled by Eff_Create_Types; zeros until then.
int32_t typeIds[kEffectTypeCount];

// Sizes other than small and large count as medium, so the result is a valid index into the
// three-entry tables.
int Class(int32_t size) { return size == kEffectSmall ? 0 : size == kEffectLarge ? 2 : 1; }

template <size_t N>
void Make(int32_t (&ids)[N]) {
    for (int32_t& id : ids) id = ParticleType_Create();
}

void Eff_Create00() { Make(pt_explosion); }
void Eff_Create01() { Make(pt_ring); }
void Eff_Create02() { Make(pt_ellipse); }
void Eff_Create03() { Make(pt_firework); }
void Eff_Create04() { Make(pt_smoke); }
void Eff_Create05() { Make(pt_smokeup); }
void Eff_Create06() { Make(pt_star); }
void Eff_Create07() { Make(pt_spark); }
void Eff_Create08() { Make(pt_flare); }
void Eff_Create09() { Make(pt_cloud); }
void Eff_Create10() { Make(pt_rain); }
void Eff_Create11() { Make(pt_snow); }

// Settings shared by the kinds.
int32_t Steps(double life) { return int32_t(std::nearbyint(life / g)); }
// Lifetimes are divided by g while speeds are multiplied by it, which keeps the distance equal.
// With g at 0.5, a life of 10 becomes 20 steps and a speed of 2 becomes 1: 20 pixels either way.
void Life(int32_t t, double min, double max) { ParticleType_Life(t, Steps(min), Steps(max)); }
void Size(int32_t t, double min, double max, double incr) {
    ParticleType_Size(t, float(min), float(max), float(incr), 0);
}
void Spin(int32_t t) { ParticleType_Orientation(t, 0, 360, 0, 0, false); }
void Alphas(int32_t t, float a, float b) { ParticleType_Alpha2(t, a, b); }
void Speed(int32_t t, double min, double max, double incr) {
    ParticleType_Speed(t, float(min), float(max), float(incr), 0);
}
void Emit(int32_t ps, float x, float y, int32_t type, uint32_t colour, int32_t n) {
    ParticleSystem_Particles_Create_Color(ps, x, y, type, colour, n);
}

void Eff_Effect00(int32_t ps, float x, float y, int c, uint32_t colour) {
    static constexpr double size[3] = {0.1, 0.3, 0.4}, grow[3] = {0.05, 0.1, 0.2}, growSecond[3] = {0.1, 0.2, 0.4};
    static constexpr double speed[3] = {2, 4, 7}, slow[3] = {-0.1, -0.18, -0.2};
    static constexpr double lifeMin[3] = {10, 12, 15}, lifeMax[3] = {15, 17, 20}, lifeSecond[3] = {15, 17, 20};
    // Types come in pairs per size class: the large class, 2, uses entries 4 and 5.
    const int32_t first = pt_explosion[2 * c], second = pt_explosion[2 * c + 1];
    ParticleType_Shape(first, kParticleShapeExplosion);
    Size(first, size[c], size[c], grow[c] * g);
    Spin(first);
    ParticleType_Direction(first, 0, 360, 0, 0);
    Speed(first, speed[c] * g, speed[c] * g, slow[c] * g);
    Alphas(first, 0.6f, 0);
    Life(first, lifeMin[c], lifeMax[c]);
    ParticleType_Shape(second, kParticleShapeExplosion);
    Size(second, size[c], size[c], growSecond[c] * g);
    Spin(second);
    Alphas(second, 0.8f, 0);
    Life(second, lifeSecond[c], lifeSecond[c]);
    // Twenty coloured particles fly outward and slow down, while one black particle, given no
    // speed here, grows twice as fast at the centre.
    Emit(ps, x, y, first, colour, 20);
    Emit(ps, x, y, second, kBlack, 1);
}

void Eff_Effect01(int32_t ps, float x, float y, int c, uint32_t colour) {
    static constexpr double grow[3] = {0.15, 0.25, 0.4};
    static constexpr double lifeMin[3] = {10, 13, 18}, lifeMax[3] = {12, 15, 20};
    const int32_t t = pt_ring[c];
    ParticleType_Shape(t, kParticleShapeRing);
    // Starts at size 0 and grows each step: the small ring at g 1 reaches 1.5 to 1.8 over its 10
    // to 12 steps.
    Size(t, 0, 0, grow[c] * g);
    Alphas(t, 1, 0);
    Life(t, lifeMin[c], lifeMax[c]);
    Emit(ps, x, y, t, colour, 1);
}

void Eff_Effect02(int32_t ps, float x, float y, int c, uint32_t colour) {
    static constexpr double grow[3] = {0.2, 0.35, 0.6};
    static constexpr double lifeMin[3] = {10, 13, 18}, lifeMax[3] = {12, 15, 20};
    const int32_t t = pt_ellipse[c];
    ParticleType_Shape(t, kParticleShapeRing);
    Size(t, 0, 0, grow[c] * g);
    // Halving the vertical scale turns the ring shape into an ellipse; growth and life work as for
    // the ring.
    ParticleType_Scale(t, 1, 0.5f);
    Alphas(t, 1, 0);
    Life(t, lifeMin[c], lifeMax[c]);
    Emit(ps, x, y, t, colour, 1);
}

void Eff_Effect03(int32_t ps, float x, float y, int c, uint32_t colour) {
    static constexpr double speedMax[3] = {3, 6, 8}, gravity[3] = {0.1, 0.15, 0.17};
    static constexpr double lifeMin[3] = {15, 20, 30}, lifeMax[3] = {25, 30, 40};
    static constexpr int32_t count[3] = {75, 150, 250};
    const int32_t t = pt_firework[1];  // one type serves every size
    ParticleType_Shape(t, kParticleShapeFlare);
    Size(t, 0.1, 0.2, 0);
    Speed(t, 0.5 * g, speedMax[c] * g, 0);
    ParticleType_Direction(t, 0, 360, 0, 0);
    Alphas(t, 1, 0.4f);
    Life(t, lifeMin[c], lifeMax[c]);
    // Direction 270 pulls downward, opposite to the 90 used for rising smoke.
    ParticleType_Gravity(t, float(gravity[c] * g), 270);
    Emit(ps, x, y, t, colour, count[c]);
}

// Smoke and smoke up: particles scattered over a square around (x, y).
void Smoke(int32_t ps, int32_t t, float x, float y, int c, uint32_t colour) {
    // Sets neither speed nor direction, so what Eff_Effect05 has set on its type beforehand stays
    // in force.
    static constexpr double sizeMin[3] = {0.2, 0.4, 0.4}, sizeMax[3] = {0.4, 0.7, 1};
    static constexpr double life[3] = {25, 30, 50};
    static constexpr int32_t count[3] = {6, 11, 16}, half[3] = {5, 15, 30};
    ParticleType_Shape(t, kParticleShapeExplosion);
    Size(t, sizeMin[c], sizeMax[c], -0.01 * g);
    Alphas(t, 0.4f, 0);
    Life(t, life[c], life[c]);
    const int32_t h = half[c];
    for (int32_t n = 0; n < count[c]; ++n) {
        // Offsets are drawn over twice the half-width and shifted back by it: for the small class
        // x becomes x - 5 + ZVRandom(10). Particles are emitted singly because each has its own
        // position.
        const int32_t i = int32_t(ZVRandom(2 * h));
        const int32_t j = int32_t(ZVRandom(2 * h));
        Emit(ps, x - float(h) + float(i), y - float(h) + float(j), t, colour, 1);
    }
}

void Eff_Effect04(int32_t ps, float x, float y, int c, uint32_t colour) { Smoke(ps, pt_smoke[c], x, y, c, colour); }

void Eff_Effect05(int32_t ps, float x, float y, int c, uint32_t colour) {
    static constexpr double speedMin[3] = {3, 5, 6}, speedMax[3] = {4, 6, 7};
    const int32_t t = pt_smokeup[c];
    Speed(t, speedMin[c] * g, speedMax[c] * g, 0);
    ParticleType_Direction(t, 90, 90, 0, 0);
    Smoke(ps, t, x, y, c, colour);
}

// Star, spark and flare: one shrinking, spinning particle.
void Shrinking(int32_t ps, int32_t t, int32_t shape, float x, float y, int c, uint32_t colour) {
    // Shrink times life equals the starting size, so the particle vanishes as it dies: 0.02 * 20 =
    // 0.4, 0.03 * 25 = 0.75, 0.04 * 30 = 1.2. Change these tables together.
    static constexpr double sizeMin[3] = {0.4, 0.75, 1.2}, shrink[3] = {-0.02, -0.03, -0.04};
    static constexpr double life[3] = {20, 25, 30};
    ParticleType_Shape(t, shape);
    // The small star's range runs from 0.4 down to 0.3.
    const double sizeMax = shape == kParticleShapeStar && c == 0 ? 0.3 : sizeMin[c];
    Size(t, sizeMin[c], sizeMax, shrink[c] * g);
    Spin(t);
    Life(t, life[c], life[c]);
    Emit(ps, x, y, t, colour, 1);
}

void Eff_Effect06(int32_t ps, float x, float y, int c, uint32_t colour) {
    Shrinking(ps, pt_star[c], kParticleShapeStar, x, y, c, colour);
}
void Eff_Effect07(int32_t ps, float x, float y, int c, uint32_t colour) {
    Shrinking(ps, pt_spark[c], kParticleShapeSpark, x, y, c, colour);
}
void Eff_Effect08(int32_t ps, float x, float y, int c, uint32_t colour) {
    Shrinking(ps, pt_flare[c], kParticleShapeFlare, x, y, c, colour);
}

void Eff_Effect09(int32_t ps, float x, float y, int c, uint32_t colour) {
    static constexpr double size[3] = {2, 4, 8};
    const int32_t t = pt_cloud[c];
    ParticleType_Shape(t, kParticleShapeExplosion);
    Size(t, size[c], size[c], 0);
    ParticleType_Scale(t, 1, 0.5f);
    // Fades in from nothing to 0.3 and out again, so the cloud neither pops up nor cuts off.
    ParticleType_Alpha3(t, 0, 0.3f, 0);
    Life(t, 100, 100);
    Emit(ps, x, y, t, colour, 1);
}

// Rain and snow: particles just above the running room, over 1.2 widths.
void OverRoom(int32_t ps, int32_t t, int32_t count, float shift, uint32_t colour) {
    for (int32_t n = 0; n < count; ++n) {
        // Needs a running room, which both callers check. In a room 1000 wide, x runs from 0 to
        // 1200 for rain and from -60 to 1140 for snow; y lies between -30 and -10, above the top
        // edge.
        const float x = float(double(Run_Room->m_width) * (fZVRandom(1.0) * kRoomSpread)) - shift;
        const float y = float(fZVRandom(20.0) - 30);
        Emit(ps, x, y, t, colour, 1);
    }
}

// The position arguments are unused, as the drops are spread over the room's width. Nothing is
// emitted without a running room.
void Eff_Effect10(int32_t ps, float, float, int c, uint32_t colour) {
    static constexpr int32_t count[3] = {2, 5, 9};
    if (!Run_Room) return;
    const int32_t t = pt_rain[0];
    ParticleType_Shape(t, kParticleShapeLine);
    Size(t, 0.2, 0.3, 0);
    ParticleType_Orientation(t, 0, 0, 0, 0, true);
    Speed(t, 7 * g, 7 * g, 0);
    ParticleType_Direction(t, 260, 260, 0, 0);
    ParticleType_Alpha1(t, 0.4f);
    // The life follows the room height so drops can cross it: at height 500 and g 1 they live 100
    // steps and travel 700 pixels.
    const double life = Run_Room->m_height * 0.2;
    Life(t, life, life);
    OverRoom(ps, t, count[c], 0, colour);
}

void Eff_Effect11(int32_t ps, float, float, int c, uint32_t colour) {
    static constexpr int32_t count[3] = {1, 3, 7};
    if (!Run_Room) return;
    const int32_t t = pt_snow[0];
    ParticleType_Shape(t, kParticleShapeSnow);
    Size(t, 0.1, 0.25, 0);
    ParticleType_Alpha1(t, 0.6f);
    Spin(t);
    Speed(t, 2.5 * g, 3 * g, 0);
    ParticleType_Direction(t, 240, 300, 0, 20);
    // Flakes are slower than rain and live longer: at height 500 and g 1 they get 250 steps, a
    // path of 625 to 750 pixels.
    const double life = Run_Room->m_height * 0.5;
    Life(t, life, life);
    OverRoom(ps, t, count[c], kSnowShift, colour);
}

using EffectFn = void (*)(int32_t, float, float, int, uint32_t);
// Indexed directly by the effect kind, so the order here must match the kind constants.
constexpr EffectFn kEffects[kEffectKindCount] = {Eff_Effect00, Eff_Effect01, Eff_Effect02, Eff_Effect03,
                                                 Eff_Effect04, Eff_Effect05, Eff_Effect06, Eff_Effect07,
                                                 Eff_Effect08, Eff_Effect09, Eff_Effect10, Eff_Effect11};

// The system is persistent, so a room change does not destroy it. The depth is merely queued: it
// is created at depth 0 and moves when the queued changes are applied.
int32_t MakeSystem(float depth) {
    const int32_t id = ParticleSystem_Create(-1, true);
    ParticleSystem_Depth(id, depth);
    return id;
}

}  // namespace

void Eff_Create_Types() {
    types_created = true;
    Eff_Create00();
    Eff_Create01();
    Eff_Create02();
    Eff_Create03();
    Eff_Create04();
    Eff_Create05();
    Eff_Create06();
    Eff_Create07();
    Eff_Create08();
    Eff_Create09();
    Eff_Create10();
    Eff_Create11();
    int n = 0;
    // Appends ids in a fixed order, 6 + 9 * 3 + 1 + 1 = 35 in total. typeIds must have room for
    // them, as the lambda does not check.
    const auto add = [&n](const int32_t* ids, int count) {
        for (int i = 0; i < count; ++i) typeIds[n++] = ids[i];
    };
    add(pt_explosion, 6);
    for (const int32_t* three :
         {pt_ring, pt_ellipse, pt_firework, pt_smoke, pt_smokeup, pt_star, pt_spark, pt_flare, pt_cloud})
        add(three, 3);
    add(pt_rain, 1);
    add(pt_snow, 1);
}

const int32_t* Eff_TypeIds() { return typeIds; }

// Tests for existence and not for -1, so a system destroyed elsewhere is also made again.
void Eff_Check_Systems() {
    if (!ParticleSystem_Exists(ps_below)) ps_below = MakeSystem(kEffectBelowDepth);
    if (!ParticleSystem_Exists(ps_above)) ps_above = MakeSystem(kEffectAboveDepth);
    if (!types_created) Eff_Create_Types();
}

// The factor never exceeds 1. Speed 60 measured at 58 has ratio 1.03 and gives 30 / 60 = 0.5;
// measured at 40 the ratio is 1.5 and it gives 30 / 40 = 0.75. At 30 or less on either side it is
// 1.
double Eff_FrameFactor(int gameSpeed, int measured) {
    if (gameSpeed <= kBaseRate || measured <= kBaseRate) return 1;
    if (double(gameSpeed) / measured < kLagRatio) return kBaseRate / gameSpeed;
    return kBaseRate / measured;
}

void Eff_SetMeasuredFps(int (*source)()) { measuredFps = source; }

void Effect_Create(int32_t ps, int32_t kind, float x, float y, int32_t size, uint32_t colour) {
    Eff_Check_Systems();
    const int speed = int(g_GameTimer.GetFrameRate());
    g = Eff_FrameFactor(speed, measuredFps ? measuredFps() : speed);
    // The check guards the table lookup below. An unknown kind emits nothing, though the systems
    // and types have been made by then.
    if (kind < 0 || kind >= kEffectKindCount) return;
    kEffects[kind](ps, x, y, Class(size), colour);
}

// Removes the particles and keeps both systems, so their ids stay valid for the next effect.
void Effect_Clear() {
    ParticleSystem_Particles_Clear(ps_below);
    ParticleSystem_Particles_Clear(ps_above);
}

// Forgets the ids without destroying the systems; the caller has to see to that.
void Effect_Reset() {
    ps_below = -1;
    ps_above = -1;
}

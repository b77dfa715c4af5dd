// The twelve ready-made effects (explosion, ring, ellipse, firework, smoke,
// smoke up, star, spark, flare, cloud, rain, snow) in three size classes.
// Each call sets the shared effect types it uses and creates particles of the
// effect's colour directly in a system. Two persistent systems, below (depth
// 50) and above (depth -15000) the instances, are made on first use and
// again after a script destroyed them; their particles are cleared at every
// room start. Speeds, increments, gravity and lives follow a frame-rate
// factor so that the effects keep their look above 30 frames a second.
#pragma once

#include <cstdint>

enum EffectKind : int32_t {
    kEffectExplosion,
    kEffectRing,
    kEffectEllipse,
    kEffectFirework,
    kEffectSmoke,
    kEffectSmokeUp,
    kEffectStar,
    kEffectSpark,
    kEffectFlare,
    kEffectCloud,
    kEffectRain,
    kEffectSnow,
    kEffectKindCount
};
// Size classes: 0 small, 2 large, any other value medium.
enum EffectSize : int32_t { kEffectSmall = 0, kEffectMedium = 1, kEffectLarge = 2 };

inline constexpr float kEffectBelowDepth = 50;
inline constexpr float kEffectAboveDepth = -15000;
// Six explosion types, three for each of nine kinds, one rain and one snow.
inline constexpr int kEffectTypeCount = 35;

// The effect systems, -1 until made.
extern int32_t ps_below;
extern int32_t ps_above;

// Makes the effect systems that are not live and the effect types when they
// do not exist.
void Eff_Check_Systems();
// Marks the types made, then makes the 35 effect types in kind order.
void Eff_Create_Types();
// The effect type ids in creation order (-1 before they are made).
const int32_t* Eff_TypeIds();

// The frame-rate factor: 1 at 30 frames a second or less, else 30 over the
// game speed or, when the measured rate lags it by 1.2 times or more, over
// the measured rate.
double Eff_FrameFactor(int gameSpeed, int measuredFps);
// Where the measured frame rate comes from (the frame loop's count).
void Eff_SetMeasuredFps(int (*source)());

// One effect of a kind into a system; nothing for a kind outside 0-11.
void Effect_Create(int32_t ps, int32_t kind, float x, float y, int32_t size, uint32_t colour);
// Removes the particles of the below and above systems.
void Effect_Clear();
// Forgets the effect systems (module start and end).
void Effect_Reset();

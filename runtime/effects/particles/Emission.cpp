// Particle birth and emission.
#include "runtime/effects/particles/Emission.h"

#include <cmath>

#include "runtime/core/support/Colour.h"
#include "runtime/core/support/Random.h"
#include "runtime/effects/ParticleSystems.h"
#include "runtime/effects/particles/ParticleTypes.h"

namespace {

// Room added past what is needed, so a stream of single appends resizes the slot array once per
// hundred particles rather than each time.
constexpr int32_t kSpareSlots = 100;
constexpr int32_t kSeedRange = 100000;
constexpr int32_t kRandomFrameRange = 10000;
// Particles per square pixel of a relative emitter's region, per unit of its number.
constexpr float kRelativeDensity = 0.00003f;
// The most particles one emission makes. A script's count is a plain number:
// one far beyond this (1e12) cannot be held in the particle arrays, and
// asking for it would end the program rather than draw anything.
constexpr float kMostPerEmission = 1048576.0f;
constexpr float kDegreesPerRadian = 57.2957763671875f;

// A uniform value in [0, 1).
double Uniform() { return fZVRandom(1.0); }

// A pick in [min, max); one draw only when the range is positive.
double Pick(double min, double max) { return max - min > 0 ? min + (max - min) * Uniform() : min; }

// A value in [0, 1) with the distribution.
double Distributed(int32_t distribution) {
    // Any value other than 1 or 2 counts as linear and costs one draw. The two bell-shaped
    // distributions use a varying number of draws.
    if (distribution != 1 && distribution != 2) return Uniform();
    float g;
    for (;;) {
        // Rejection sampling: g is uniform in -3 to 3 and kept with chance exp(-g*g/2), which is
        // certain at 0 and about 0.011 at either end.
        g = float((Uniform() - 0.5) * 6);
        const double p = std::exp(-double(g) * g / 2);
        if (p > Uniform()) break;
    }
    // Moves the bell onto 0 to 1 with its peak in the middle: g = 0 gives 0.5.
    if (distribution == 1) return (g + 3) / 6.0;
    // Swaps the halves of the bell so values gather at both ends: g = 0.6 gives 0.1, g = -0.6
    // gives 0.9, and the rare g near 3 or -3 lands near 0.5.
    return g < 0 ? (g + 6) / 6.0 : g / 6.0;
}

}  // namespace

void Particles_Reserve(DynamicArrayOfRParticle& array, int32_t n) {
    const int32_t needed = array.count + n;
    // New slots are null; Particles_Append allocates their records. Growth moves only the
    // pointers, so existing records keep their addresses. With 101 slots and count 100, one more
    // particle needs 101 and grows the array to 201.
    if (needed >= int32_t(array.slots.size())) array.slots.resize(size_t(needed + kSpareSlots), nullptr);
}

RParticle* Particles_Append(DynamicArrayOfRParticle& array) {
    // Must come before the slot reference is taken, because a resize would leave that reference
    // dangling.
    Particles_Reserve(array, 1);
    RParticle*& slot = array.slots[size_t(array.count)];
    // A record left by an earlier particle is handed back with its old values, not zeros, so the
    // caller has to fill it.
    if (!slot) slot = new RParticle{};
    ++array.count;
    return slot;
}

void Particles_Free(DynamicArrayOfRParticle& array) {
    // Walks every slot, not just those below the count, since records past the count stay
    // allocated for reuse.
    for (RParticle* p : array.slots) delete p;
    array.slots.clear();
    array.slots.shrink_to_fit();
    array.count = 0;
}

void Compute_Color(RParticle* p) {
    // Birth colours are chosen here. The RGB, HSV and mix modes have no case further down, so they
    // keep this colour for life. The life test also guards the division below.
    if (p->age <= 0 || p->life <= 0) {
        switch (p->color_mode) {
            case kParticleColourOne:
            case kParticleColourTwo:
            case kParticleColourThree:
                p->color = p->color1;
                break;
            case kParticleColourRGB: {
                // Pick stops short of its upper bound and the result is truncated, so a range of 0
                // to 255 yields 0 to 254. A channel whose bounds are equal makes no draw.
                const int r = int(Pick(p->color1, p->color2)), g = int(Pick(p->color3, p->color4));
                const int b = int(Pick(p->color5, p->color6));
                p->color = Color_RGBToColor(Color_RGB(r, g, b));
                break;
            }
            case kParticleColourHSV: {
                const float h = float(int(Pick(p->color1, p->color2))), s = float(int(Pick(p->color3, p->color4)));
                const float v = float(int(Pick(p->color5, p->color6)));
                p->color = Color_HSVToColor(Color_HSV(h, s, v));
                break;
            }
            case kParticleColourMix:
                p->color = Color_Merge(p->color1, p->color2, Uniform());
                break;
            default:
                break;
        }
        return;
    }
    const double t = double(p->age) / p->life;
    if (p->color_mode == kParticleColourOne) {
        p->color = p->color1;
    } else if (p->color_mode == kParticleColourTwo) {
        p->color = Color_Merge(p->color1, p->color2, std::min(1.0, t));
    } else if (p->color_mode == kParticleColourThree) {
        // Runs from 0 to 2 over the life: with life 60, age 15 gives 0.5, halfway from the first
        // colour to the second, and age 45 gives 1.5, halfway from the second to the third. The
        // cap holds the last colour beyond the end of life.
        const double u = std::min(2.0, 2 * t);
        p->color = u < 1 ? Color_Merge(p->color1, p->color2, u) : Color_Merge(p->color2, p->color3, u - 1);
    }
}

float MyRandom(float min, float max, int32_t distribution) {
    // A reversed range also returns min, without using a draw.
    if (max - min <= 0) return min;
    return float(min + Distributed(distribution) * (max - min));
}

void CreateParticle(const RParticleSystem* system, float x, float y, int32_t type, RParticle* p) {
    const RParticleType* t = ParticleType_Get(type);
    if (!t) {
        // A reused record would bring its earlier particle back to life: a
        // particle of no type is blank, dies in the next life pass and is
        // never drawn.
        *p = RParticle{};
        p->type = -1;
        return;
    }
    p->alive = true;
    p->type = type;
    p->x = p->xprevious = x;
    p->y = p->yprevious = y;
    p->speed = float(Pick(t->speed_min, t->speed_max));
    p->direction = float(Pick(t->dir_min, t->dir_max));
    p->angle = float(Pick(t->ang_min, t->ang_max));
    // Truncated to whole steps with the maximum excluded: 20 to 30 gives 20 to 29.
    p->life = int32_t(Pick(double(t->life_min), double(t->life_max)));
    p->age = 0;
    p->color_mode = t->color_mode;
    p->color1 = t->color1;
    p->color2 = t->color2;
    p->color3 = t->color3;
    p->color4 = t->color4;
    p->color5 = t->color5;
    p->color6 = t->color6;
    // Needs age, life, mode and colours set first; age 0 selects the birth branch, and a reused
    // record would otherwise show stale values.
    Compute_Color(p);
    p->alpha = t->alpha1;
    // One draw serves both axes, so width and height vary together: ranges 1 to 3 and 2 to 6 at r
    // = 0.5 give 2 and 4.
    const double r = Uniform();
    p->xsize = float(t->size_xmin + r * (t->size_xmax - t->size_xmin));
    p->ysize = float(t->size_ymin + r * (t->size_ymax - t->size_ymin));
    p->frame_start = t->random ? int32_t(ZVRandom(kRandomFrameRange)) : t->frame;
    p->frame_now = float(p->frame_start);
    // Particles of a system in global space turn with the system.
    if (system && system->global_space)
        p->direction += std::atan2(system->matrix.m[4], system->matrix.m[0]) * kDegreesPerRadian;
    p->seed = int32_t(ZVRandom(kSeedRange));
}

void EmitParticles(RParticleSystem* system, SEmitter* emitter, int32_t shape, int32_t distribution, int32_t type,
                   float xmin, float ymin, float width, float height, float number) {
    float n = number;
    // A 200 by 100 region with number 5 gives 20000 * 5 * 0.00003 = 3 particles. A negative number
    // stays negative and becomes a chance below.
    if (emitter->relative) n = width * height * n * kRelativeDensity;
    // Tested first because NaN fails every later comparison and would reach the integer
    // conversion, which is undefined for it.
    if (!(n == n)) return;  // not a number
    if (n < 0) {
        // One particle with chance 1 in k; below one whole the chance is nil.
        const int32_t k = -n >= float(INT32_MAX) ? INT32_MAX : int32_t(-n);
        // Number -4 gives k = 4, so one particle in about four calls; -0.5 truncates to 0 and
        // gives none.
        if (k == 0 || ZVRandom(k) != 0) return;
        n = 1;
    }
    // Has to precede the conversion to int32_t, which is undefined for infinity or values out of
    // range.
    if (n > kMostPerEmission) n = kMostPerEmission;
    int32_t whole = int32_t(n);
    const float fraction = n - float(whole);
    // The fraction is the chance of one more: 2.3 makes two particles, and a third about 30% of
    // the time, so the average matches the number.
    if (fraction > 0 && fraction >= Uniform()) ++whole;
    if (whole <= 0) return;
    // Reserving the whole batch here means the appends in the loop never resize the array.
    Particles_Reserve(emitter->particles, whole);
    float bx = xmin, by = ymin;
    float ex[2] = {width, 0}, ey[2] = {0, height};
    if (system->global_space) {
        const float* m = system->matrix.m;
        const float px = xmin + system->xdraw, py = ymin + system->ydraw;
        bx = px * m[0] + py * m[4] + m[12];
        by = px * m[1] + py * m[5] + m[13];
        // Edges are differences between points, so they take the matrix's turn and scale but not
        // its translation, which the corner already includes.
        ex[0] = width * m[0];
        ex[1] = width * m[1];
        ey[0] = height * m[4];
        ey[1] = height * m[5];
    }
    enum { kRectangle = 0, kEllipse = 1, kDiamond = 2, kLine = 3 };
    // Only accepted points advance the count, so shapes that reject points still receive the full
    // number.
    for (int32_t made = 0; made < whole;) {
        double fx = Distributed(distribution), fy = Distributed(distribution);
        if (distribution == 2 && shape != kLine) {
            // One axis follows the distribution, the other is uniform.
            const double r = Uniform(), u = Uniform();
            if (r >= 0.5)
                fy = u;
            else
                fx = u;
        }
        // Tests against a circle of radius 0.5 in the unit square, which the edges later stretch
        // into an ellipse. The point (0.1, 0.1) gives 0.32 and is drawn again.
        if (shape == kEllipse && (fx - 0.5) * (fx - 0.5) + (fy - 0.5) * (fy - 0.5) > 0.25) continue;
        if (shape == kDiamond && std::fabs(fx - 0.5) + std::fabs(fy - 0.5) > 0.5) continue;
        // Equal fractions put the point on the diagonal from the region's corner to the opposite
        // one.
        if (shape == kLine) fy = fx;
        // For a region at (10, 20) sized 100 by 40 with no transform, fractions 0.5 and 0.25 give
        // (60, 30).
        const float x = float(bx + fx * ex[0] + fy * ey[0]);
        const float y = float(by + fx * ex[1] + fy * ey[1]);
        CreateParticle(system, x, y, type, Particles_Append(emitter->particles));
        ++made;
    }
}

void ParticleSystem_Particles_Clear(int32_t id) {
    RParticleSystem* s = RParticleSystemManager::Get(id);
    if (!s) return;
    // Emitters stay in place and only their particles go; an emitter slot may be null.
    for (SEmitter* e : s->emitters)
        if (e) Particles_Free(e->particles);
}

int32_t ParticleSystem_Particles_Count(int32_t id) {
    const RParticleSystem* s = RParticleSystemManager::Get(id);
    if (!s) return 0;
    int32_t n = 0;
    for (const SEmitter* e : s->emitters)
        if (e) n += e->particles.count;
    return n;
}

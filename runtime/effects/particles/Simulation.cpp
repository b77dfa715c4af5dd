// The particle passes, the system step and direct creation.
#include "runtime/effects/particles/Simulation.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "runtime/core/support/Console.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/support/Random.h"
#include "runtime/core/support/TimingSource.h"
#include "runtime/effects/ParticleSystems.h"
#include "runtime/effects/particles/Emission.h"
#include "runtime/effects/particles/ParticleAssets.h"
#include "runtime/effects/particles/ParticleTypes.h"
#include "runtime/sprites/SkeletonSprite.h"
#include "runtime/sprites/Sprite.h"
#include "runtime/sprites/SpriteTable.h"

namespace {

// Advances particles step by step and creates them on demand. ParticleSystem_UpdateAll steps the
// automatic systems, and ParticleSystem_Update takes each active emitter through the life, motion
// and shape passes before counting down its delay or interval and emitting. The passes share the
// emitter's particle array, whose first count slots are the particles in use; the life pass both
// appends to it and compacts it. Direct creation and asset bursts append through the system's
// emitters, so their particles join the same passes.
constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180.0;
constexpr const char* kSelfSpawnError = "Error: a particle cannot spawn another of the same type";
// The wiggles' periods (steps) and the divisors that scale them to 0..4.
constexpr int32_t kDirectionWigglePeriod = 24;
// Each divisor is a quarter of its period, 24 / 6 and 20 / 5; with another ratio the wave would
// jump where the period wraps.
constexpr float kDirectionWiggleDivisor = 6;
constexpr int32_t kSpeedWigglePeriod = 20;
constexpr float kSpeedWiggleDivisor = 5;

// Folds a missing system, an index out of range and an empty slot into one null, so the passes
// need a single check.
SEmitter* EmitterOf(RParticleSystem* s, int32_t em) {
    if (!s || em < 0 || size_t(em) >= s->emitters.size()) return nullptr;
    return s->emitters[size_t(em)];
}

// A spawn count: a negative n gives one particle with chance 1 in -n.
int32_t SpawnCount(int32_t n) {
    if (n >= 0) return n;
    // With n = -4 the product runs from 0 to 4 and truncates to 0 for a draw below 0.25, which is
    // the one chance in four.
    return int32_t(double(-n) * fZVRandom(1.0)) == 0 ? 1 : 0;
}

// Appends to the end of the array, so a caller looping up to the array's count also reaches the
// new particles.
void Spawn(RParticleSystem* s, DynamicArrayOfRParticle& array, int32_t n, int32_t type, float x, float y) {
    if (n <= 0) return;
    Particles_Reserve(array, n);
    for (int32_t i = 0; i < n; ++i) CreateParticle(s, x, y, type, Particles_Append(array));
}

// The frames a particle's sprite runs through over its life: the frame
// count, or a skeletal sprite's first animation's duration.
float SpriteFrames(const CSprite* sprite) {
    // A skeletal sprite's result is a time rather than a frame count; without a usable first
    // animation it falls back to the frame count.
    if (sprite->m_type == SPRITE_KIND_SKELETON && sprite->m_pSkeleton && sprite->m_pSkeleton->m_pSkeletonData) {
        const spSkeletonData* data = sprite->m_pSkeleton->m_pSkeletonData;
        if (data->animationsCount > 0 && data->animations[0]) return data->animations[0]->duration;
    }
    return float(sprite->m_numFrames);
}

// The first enabled live emitter, made when there is none.
int32_t TargetEmitter(RParticleSystem* s) {
    for (size_t em = 0; em < s->emitters.size(); ++em) {
        const SEmitter* e = s->emitters[em];
        if (e && e->enabled && e->created) return int32_t(em);
    }
    // A failed creation needs no test here: CreateDirect passes the index through EmitterOf, which
    // turns a negative one into null.
    return ParticleSystem_Emitter_Create(s->id);
}

}  // namespace

void Vector_To_Direction(float vx, float vy, float* direction, float* length) {
    double d;
    if (vx != 0) {
        const double a = std::atan2(double(vy), double(vx)) / kRadiansPerDegree;
        // atan2 sees y growing downwards, so the angle is mirrored: (1, -1) gives a = -45 and
        // direction 45, while (1, 1) gives a = 45 and direction 315.
        d = a <= 0 ? -a : 360 - a;
    } else {
        // A vertical vector points down at 270 or up at 90; the zero vector also lands here and
        // gets 90 with length 0.
        d = vy > 0 ? 270 : 90;
    }
    // A tiny positive a makes 360 - a round to 360, which this folds back to 0.
    d -= std::floor(d / 360) * 360;
    *direction = float(d);
    *length = float(std::sqrt(double(vx) * vx + double(vy) * vy));
}

// The inverse of Vector_To_Direction: direction 90 with length 2 gives vx near 0 and vy = -2,
// which is up on the screen.
void Direction_To_Vector(float direction, float length, float* vx, float* vy) {
    *vx = float(length * std::cos(direction * kRadiansPerDegree));
    *vy = float(-length * std::sin(direction * kRadiansPerDegree));
}

float Particle_Wiggle(int32_t k, int32_t period, float divisor) {
    int32_t m = k % period;
    // The remainder keeps the sign of k, so -1 with period 24 is moved to 23 and the wave
    // continues unbroken below zero.
    if (m < 0) m += period;
    const float h = float(m) / divisor;
    // With period 24 and divisor 6, k = 0, 6, 12 and 18 give h = 0, 1, 2 and 3, and so -1, 0, 1
    // and 0.
    return (h > 2 ? 4 - h : h) - 1;
}

int32_t HandleLife(int32_t ps, int32_t em) {
    RParticleSystem* s = RParticleSystemManager::Get(ps);
    SEmitter* e = EmitterOf(s, em);
    if (!e) return 0;
    DynamicArrayOfRParticle& array = e->particles;
    // Particles from this index on were spawned in this pass.
    const int32_t bornBefore = array.count;
    bool selfSpawn = false;
    // The count is read again on every turn because Spawn appends to this same array while it is
    // being walked.
    for (int32_t j = 0; j < array.count; ++j) {
        RParticle* p = array.slots[size_t(j)];
        // A particle whose type is not found still ages and dies here; it just spawns nothing.
        const RParticleType* t = ParticleType_Get(p->type);
        ++p->age;
        const bool spawns = t && j < bornBefore;
        // Age is raised before the test, so a particle of life 30 dies in the pass that brings its
        // age to 30, and one of life 0 in its first pass.
        if (p->age >= p->life) {
            p->alive = false;
            // A death spawn may be of the particle's own type, unlike a step spawn, so a particle
            // can replace itself when it dies.
            if (spawns) Spawn(s, array, SpawnCount(t->death_number), t->death_type, p->x, p->y);
        }
        if (p->alive && spawns) {
            const int32_t k = SpawnCount(t->step_number);
            // Tested after the count is drawn: with a negative step_number the error comes up only
            // in passes where the draw succeeds.
            if (k > 0 && t->step_type == p->type)
                selfSpawn = true;
            else
                Spawn(s, array, k, t->step_type, p->x, p->y);
        }
    }
    int32_t alive = 0;
    for (int32_t j = 0; j < array.count; ++j) {
        RParticle* p = array.slots[size_t(j)];
        if (!p->alive) continue;
        // Survivors are copied record by record into lower slots while the slot pointers stay put.
        // With four particles and number 1 dead, record 2 is copied to 1, record 3 to 2, and the
        // count becomes 3.
        if (alive != j) *array.slots[size_t(alive)] = *p;
        ++alive;
    }
    array.count = alive;
    // Raised only now, so that the pass leaves the array whole.
    if (selfSpawn) ZVError("%s", kSelfSpawnError);
    return alive;
}

// The stored speed and direction change first by their increments, then by gravity, and the
// wiggles bend the resulting move for this step alone.
void HandleMotion(int32_t ps, int32_t em) {
    SEmitter* e = EmitterOf(RParticleSystemManager::Get(ps), em);
    if (!e) return;
    // The type and its gravity vector, kept while consecutive particles share a type.
    int32_t typeId = -1;
    const RParticleType* t = nullptr;
    double gx = 0, gy = 0;
    for (int32_t j = 0; j < e->particles.count; ++j) {
        RParticle* p = e->particles.slots[size_t(j)];
        // The null test forces the lookup for the first particle, and repeats it after a type that
        // was not found.
        if (p->type != typeId || !t) {
            typeId = p->type;
            t = ParticleType_Get(typeId);
            if (t) {
                gx = t->grav_amount * std::cos(t->grav_dir * kRadiansPerDegree);
                gy = t->grav_amount * std::sin(t->grav_dir * kRadiansPerDegree);
            }
        }
        if (!t) continue;
        p->xprevious = p->x;
        p->yprevious = p->y;
        // Clamped at 0, so a negative increment brings the particle to rest instead of turning it
        // round.
        p->speed = std::max(0.0f, p->speed + t->speed_incr);
        p->direction += t->dir_incr;
        p->angle += t->ang_incr;
        // Gravity is added as a vector and the sum turned back into direction and speed. Speed 3
        // at direction 0 with gravity 4 towards 270 gives (3, 4), so speed 5 at about 306.9
        // degrees.
        if (t->grav_amount != 0) {
            const double d = p->direction * kRadiansPerDegree;
            const float vx = float(p->speed * std::cos(d) + gx);
            const float vy = float(-p->speed * std::sin(d) - gy);
            Vector_To_Direction(vx, vy, &p->direction, &p->speed);
        }
        // The wiggles work on copies, so they do not build up in the stored motion. The copy of
        // the speed may fall below 0, which moves the particle backwards for that step.
        float d = p->direction, v = p->speed;
        // The seed shifts a particle along the wave, so particles of equal age but different seeds
        // need not sway together.
        if (t->dir_wiggle != 0)
            d += Particle_Wiggle(p->age + 3 * p->seed, kDirectionWigglePeriod, kDirectionWiggleDivisor) * t->dir_wiggle;
        if (t->speed_wiggle != 0)
            v += Particle_Wiggle(p->age + 4 * p->seed, kSpeedWigglePeriod, kSpeedWiggleDivisor) * t->speed_wiggle;
        p->x += float(v * std::cos(d * kRadiansPerDegree));
        p->y -= float(v * std::sin(d * kRadiansPerDegree));
    }
}

void HandleShape(int32_t ps, int32_t em) {
    SEmitter* e = EmitterOf(RParticleSystemManager::Get(ps), em);
    if (!e) return;
    for (int32_t j = 0; j < e->particles.count; ++j) {
        RParticle* p = e->particles.slots[size_t(j)];
        const RParticleType* t = ParticleType_Get(p->type);
        if (!t) continue;
        p->xsize = std::max(0.0f, p->xsize + t->size_xincr);
        p->ysize = std::max(0.0f, p->ysize + t->size_yincr);
        Compute_Color(p);
        // u runs from 0 at birth to 2 at the end of life, with alpha2 reached halfway. For life
        // 40, age 10 gives u = 0.5, midway between alpha1 and alpha2, and age 30 gives 1.5, midway
        // between alpha2 and alpha3.
        const float u = p->life > 0 ? 2.0f * float(p->age) / float(p->life) : 1.0f;
        p->alpha = u < 1 ? (1 - u) * t->alpha1 + u * t->alpha2 : (2 - u) * t->alpha2 + (u - 1) * t->alpha3;
        const CSprite* sprite = Sprite_Exists(t->sprite) ? Sprite_Data(t->sprite) : nullptr;
        // Without a drawable sprite frame_now keeps its value; size, colour and alpha have already
        // been updated.
        if (!sprite || sprite->m_numFrames <= 0) continue;
        const bool skeletal = sprite->m_type == SPRITE_KIND_SKELETON;
        if (!t->animate) {
            p->frame_now = float(p->frame_start);
        } else if (t->stretch) {
            // Spreads the whole animation over the life: at age 15 of 60 a 12-frame sprite is 3
            // frames past frame_start. In the step order HandleLife has already removed particles
            // whose age reached their life.
            p->frame_now = float(p->age) * SpriteFrames(sprite) / float(p->life) + float(p->frame_start);
        } else if (!skeletal) {
            p->frame_now += 1;
        } else if (const double fps = g_GameTimer.GetFPS(); fps > 0) {
            // A skeletal position is counted in seconds, matching the duration SpriteFrames
            // returns, so at 60 steps a second it advances by 1/60. With no positive rate it
            // stands still.
            p->frame_now += float(1.0 / fps);
        }
    }
}

void ParticleSystem_Update(int32_t id) {
    RParticleSystem* s = RParticleSystemManager::Get(id);
    if (!s) return;
    ParticleSystem_UpdateMatrix(id);
    // A step in a unit: one in steps, the frame's time in seconds.
    const auto stepIn = [](int32_t unit) {
        // The timer's delta is scaled by a millionth, so 16667 becomes about 0.0167 seconds,
        // narrowed to float before it is used.
        return unit == kUnitSteps ? 1.0 : double(float(double(g_GameTimer.GetLastDelta()) * 0.000001));
    };
    for (size_t em = 0; em < s->emitters.size(); ++em) {
        SEmitter* e = s->emitters[em];
        // An emitter that is no longer created but still dying goes on stepping, so that the
        // particles it left can finish their lives.
        if (!e || !e->enabled || (!e->created && !e->dying)) continue;
        HandleLife(id, int32_t(em));
        HandleMotion(id, int32_t(em));
        HandleShape(id, int32_t(em));
        // While the delay runs the interval is not touched. A delay of 3 steps counts 2, 1, 0 and
        // emits in the third step; the interval starts counting in the step after.
        if (e->delay_left > 0) {
            e->delay_left -= stepIn(e->delay_unit);
            if (e->delay_left <= 0) ParticleSystem_Emitter_Burst(id, int32_t(em), e->parttype, e->number);
            continue;
        }
        if (e->mode != kEmitterBurst) {
            e->interval_left -= stepIn(e->interval_unit);
            // Emits at most once a step here, even when the elapsed time spans several intervals.
            if (e->interval_left <= 0) {
                ParticleSystem_Emitter_Burst(id, int32_t(em), e->parttype, e->number);
                EmitterRandomizeInterval(e);
            }
        }
        // Checked after emission, so the flag falls only when the emitter ends its step with no
        // particles.
        if (e->particles.count == 0) e->dying = false;
    }
}

void ParticleSystem_UpdateAll() {
    const int32_t positions = RParticleSystemManager::Count();
    // Systems made during the step wait for the next; ids are taken first
    // because destroying a system reorders the table.
    std::vector<int32_t> ids;
    ids.reserve(size_t(positions));
    for (int32_t i = 0; i < positions; ++i)
        if (const RParticleSystem* s = RParticleSystemManager::At(i)) ids.push_back(s->id);
    for (int32_t id : ids) {
        // Looked up again by id rather than kept as a pointer, since a system may be gone by the
        // time its turn comes.
        const RParticleSystem* s = RParticleSystemManager::Get(id);
        if (s && s->automatic_update) ParticleSystem_Update(id);
    }
}

namespace {

// The direct creation shared by both forms; the emitter's array, or null.
DynamicArrayOfRParticle* CreateDirect(int32_t ps, float x, float y, int32_t type, int32_t number, int32_t* first) {
    RParticleSystem* s = RParticleSystemManager::Get(ps);
    if (!s) {
        dbg_csol.Output("part_particles_create :: particle system does not exist!\n");
        return nullptr;
    }
    // Tested before an emitter is looked for, so an unknown type does not leave a newly made
    // emitter behind.
    if (!ParticleType_Exists(type)) {
        dbg_csol.Output("part_particles_create :: particle type does not exist!\n");
        return nullptr;
    }
    SEmitter* e = EmitterOf(s, TargetEmitter(s));
    if (!e) return nullptr;
    // A negative number reserves nothing and the loop below adds nothing; the array is still
    // returned, with first equal to its count.
    Particles_Reserve(e->particles, std::max(number, 0));
    *first = e->particles.count;
    for (int32_t i = 0; i < number; ++i) CreateParticle(s, x, y, type, Particles_Append(e->particles));
    return &e->particles;
}

}  // namespace

void ParticleSystem_Particles_Create(int32_t ps, float x, float y, int32_t type, int32_t number) {
    int32_t first = 0;
    CreateDirect(ps, x, y, type, number, &first);
}

void ParticleSystem_Particles_Create_Color(int32_t ps, float x, float y, int32_t type, uint32_t colour,
                                           int32_t number) {
    int32_t first = 0;
    DynamicArrayOfRParticle* array = CreateDirect(ps, x, y, type, number, &first);
    if (!array) return;
    // The particles from first on are the ones just appended, so older particles in the same
    // emitter keep their colours.
    for (int32_t i = first; i < array->count; ++i) {
        RParticle* p = array->slots[size_t(i)];
        p->color_mode = kParticleColourOne;
        p->color1 = colour;
        // Written directly as well, so the colour holds at once and does not wait for the next
        // shape pass.
        p->color = colour;
    }
}

void ParticleSystem_Particles_Burst(int32_t ps, float x, float y, int32_t assetIndex) {
    const CParticleSystem* asset = CParticleSystem::Get(assetIndex);
    if (!asset) {
        dbg_csol.Output("part_particles_burst :: particle system asset does not exist!\n");
        return;
    }
    RParticleSystem* s = RParticleSystemManager::Get(ps);
    if (!s) {
        dbg_csol.Output("part_particles_burst :: particle system does not exist!\n");
        return;
    }
    const size_t n = asset->emitters.size();
    std::vector<int32_t> listed;
    // Takes at most one enabled emitter per template, in index order, and the loop after it makes
    // those still lacking.
    for (size_t em = 0; em < s->emitters.size() && listed.size() < n; ++em)
        if (s->emitters[em] && s->emitters[em]->enabled) listed.push_back(int32_t(em));
    while (listed.size() < n) {
        const int32_t em = ParticleSystem_Emitter_Create(ps);
        // Gives up before anything is emitted; emitters made in earlier turns stay in the system.
        if (em < 0) return;
        listed.push_back(em);
    }
    for (size_t j = 0; j < n; ++j) {
        // Templates are taken from last to first: with three of them, the first listed emitter
        // gets template 2 and the last gets template 0.
        const int32_t index = asset->emitters[n - 1 - j];
        const SEmitter* t = index >= 0 && size_t(index) < g_PSEmitters.size() ? g_PSEmitters[size_t(index)] : nullptr;
        // A skipped template still uses up its listed emitter, so the pairing of the others does
        // not shift.
        if (!t || !t->enabled) continue;
        SEmitter* target = s->emitters[size_t(listed[j])];
        // The region is passed as corner and size: xmin -10 and xmax 30 at x = 100 give a left
        // edge of 90 and a width of 40.
        EmitParticles(s, target, t->shape, t->distribution, t->parttype, t->xmin + x, t->ymin + y, t->xmax - t->xmin,
                      t->ymax - t->ymin, t->number);
    }
}

// What the reward effects' tests share: starting an effect as the task
// checklist does, and reading the particle systems, types, emitters and
// particles it made straight from the runtime's tables.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/core/Calls.h"
#include "runtime/effects/ParticleSystems.h"
#include "runtime/effects/particles/ParticleTypes.h"
#include "tests/app/core/scripts/ScriptCalls.h"

namespace rewardscene {

constexpr int kFirstEffect = 34;  // ob_gamify_type_1; 2 to 6 follow

inline ZVRValue N(double v) { return ZVRValue{v}; }

// Effect n (1 to 6) started at (0, 0) on "la_12", as the checklist starts one.
inline ZVRValue Start(int n) {
    return apptest::Builtin("instance_create_layer", {N(0), N(0), tovarin::rt::Text("la_12"), N(kFirstEffect + n - 1)});
}

inline bool Exists(const ZVRValue& instance) {
    return tovarin::rt::Truthy(apptest::Builtin("instance_exists", {instance}));
}

inline ZVRValue Field(const ZVRValue& instance, const std::string& name) {
    return tovarin::rt::InstanceVariable(instance, name.c_str());
}
inline int32_t Handle(const ZVRValue& instance, const std::string& name) {
    return int32_t(tovarin::rt::Number(Field(instance, name), -1));
}

inline int LiveSystems() {
    int32_t highest = 0, slots = 0;
    return CountParticleSystems(&highest, &slots);
}
inline int LiveTypes() {
    int32_t highest = 0, slots = 0;
    return CountParticleTypes(&highest, &slots);
}

// The live particles of a system, over all its emitters (stopped ones too).
inline std::vector<const RParticle*> Particles(int32_t ps) {
    std::vector<const RParticle*> out;
    const RParticleSystem* s = RParticleSystemManager::Get(ps);
    if (!s) return out;
    for (const SEmitter* e : s->emitters) {
        if (!e) continue;
        for (int32_t i = 0; i < e->particles.count; ++i)
            if (e->particles.slots[size_t(i)] && e->particles.slots[size_t(i)]->alive)
                out.push_back(e->particles.slots[size_t(i)]);
    }
    return out;
}

// The emitters of a system that still emit.
inline std::vector<const SEmitter*> LiveEmitters(int32_t ps) {
    std::vector<const SEmitter*> out;
    if (const RParticleSystem* s = RParticleSystemManager::Get(ps))
        for (const SEmitter* e : s->emitters)
            if (e && e->created && !e->dying) out.push_back(e);
    return out;
}

}  // namespace rewardscene

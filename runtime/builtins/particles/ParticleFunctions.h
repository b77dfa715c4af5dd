// The particle built-ins: particle types, systems, emitters, particles made
// directly, particle system assets and the ready-made effects. Handles are
// typed references ("particle_type", "particle_system_instance",
// "particle_emitter", "particle_system_resource"); a plain number is read as
// an id wherever a handle is expected. Every argument is checked before the
// operation runs, so a refused call changes nothing; the exists built-ins
// never raise, and the destroy built-ins of systems and emitters accept ids
// that name nothing.
#pragma once

#include <cstdint>

#include "runtime/core/code/BuiltinSignature.h"

struct RValue;

inline constexpr uint32_t kParticleTypeTag = 0x04000010;
inline constexpr uint32_t kParticleSystemTag = 0x04000004;
inline constexpr uint32_t kParticleEmitterTag = 0x04000008;
inline constexpr uint32_t kParticleAssetTag = 0x0100000B;
inline constexpr uint32_t kSpriteRefTag = 0x01000001;

// Registers the family's 80 names in their fixed order.
void InitParticlesFunctions();
// Steps the particle systems after End Step, gives the effects the measured
// frame rate and debug_event the particle counts.
void ParticleFunctions_Link();

// The asset struct built-ins (ParticleStructs.cpp).
BuiltinFunction F_ParticleAdd;
BuiltinFunction F_ParticleGetInfo;
BuiltinFunction F_PartSystemGetInfo;

// Reading handle arguments (position i from 0; messages count from 1).
// A particle type, sprite or emitter of the system `ps` that must exist.
int32_t ParticleArg_Type(RValue* args, int i);
int32_t ParticleArg_Sprite(RValue* args, int i);
int32_t ParticleArg_Emitter(RValue* args, int i, int32_t ps);
// A running system or an asset that must exist.
int32_t ParticleArg_System(RValue* args, int i);
int32_t ParticleArg_Asset(RValue* args, int i);

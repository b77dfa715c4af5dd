// Particles over time: the life pass (ageing, dying and spawning), the
// motion pass (speed, direction, gravity and wiggles) and the shape pass
// (size, colour, alpha and sprite frame), one step of a system and of every
// automatically updated system, and particles made directly in a system.
//
// Order within one step of an emitter: life, motion, shape, then emission,
// so a newly emitted particle is drawn at its birth state. Particles spawned
// during a life pass age in that pass but spawn nothing before the next one:
// a chain of spawns cannot run without end inside one pass.
#pragma once

#include <cstdint>

#include "runtime/effects/particles/ParticleRecords.h"

// The direction in [0, 360) (degrees, screen y down) and length of a vector.
void Vector_To_Direction(float vx, float vy, float* direction, float* length);
// vx = length cos(direction), vy = -length sin(direction).
void Direction_To_Vector(float direction, float length, float* vx, float* vy);
// The triangle wave of the wiggles: from -1 up to 1 and back over `period`
// steps, k being the step (age plus a multiple of the particle's seed).
float Particle_Wiggle(int32_t k, int32_t period, float divisor);

// Ages every particle of the emitter, kills those whose life is over and
// spawns their death and step particles, then compacts the array (order
// kept). Returns the new count. A step spawn of the particle's own type is
// refused with a script error raised once the pass has finished.
int32_t HandleLife(int32_t ps, int32_t em);
void HandleMotion(int32_t ps, int32_t em);
void HandleShape(int32_t ps, int32_t em);

// One step of every system whose automatic update is on (after End Step).
void ParticleSystem_UpdateAll();

// `number` particles of a type at (x, y) in the system's first enabled live
// emitter (made when there is none); the colour form gives each one fixed
// colour. An unknown system or type is named on the debug console.
void ParticleSystem_Particles_Create(int32_t ps, float x, float y, int32_t type, int32_t number);
void ParticleSystem_Particles_Create_Color(int32_t ps, float x, float y, int32_t type, uint32_t colour, int32_t number);
// Fires every emitter template of the asset once, moved to (x, y).
void ParticleSystem_Particles_Burst(int32_t ps, float x, float y, int32_t asset);

// Making particles: a newborn particle from its type, and the emission of a
// number of them from an emitter's region with a distribution and a region
// shape. Particle arrays grow with spare room (never per particle in a steady
// stream) and keep their records for reuse.
#pragma once

#include <cstdint>

#include "runtime/effects/particles/ParticleRecords.h"

// Makes room for n more particles: at count c, when c + n reaches the
// capacity, the array grows to c + n + 100 slots.
void Particles_Reserve(DynamicArrayOfRParticle& array, int32_t n);
// The record of the slot at the count (allocated zero-filled when empty),
// the count then one more.
RParticle* Particles_Append(DynamicArrayOfRParticle& array);
// Frees every record; the array is empty with no capacity.
void Particles_Free(DynamicArrayOfRParticle& array);

// Fills the record as a newborn particle of the type at (x, y); a blank
// record (not alive, life 0) when the type does not exist.
void CreateParticle(const RParticleSystem* system, float x, float y, int32_t type, RParticle* particle);
// Sets the particle's colour from its colour mode and age.
void Compute_Color(RParticle* particle);
// A random value in [min, max) with the distribution (0 linear, 1 gaussian,
// 2 inverse gaussian); min when the range is empty.
float MyRandom(float min, float max, int32_t distribution);
// Emits `number` particles of the type into the emitter from the region
// (xmin, ymin, width, height) with the shape and distribution.
void EmitParticles(RParticleSystem* system, SEmitter* emitter, int32_t shape, int32_t distribution, int32_t type,
                   float xmin, float ymin, float width, float height, float number);

void ParticleSystem_Particles_Clear(int32_t id);
// The particles of every emitter of the system; 0 for an unknown system.
int32_t ParticleSystem_Particles_Count(int32_t id);

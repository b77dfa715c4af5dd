// Drawing particles: each live particle of an enabled emitter as its type's
// sprite, the data file's image of its shape, or the built-in shape texture
// as one quad of the shared vertex batch. Additive blending is switched only
// where the kind changes between consecutive particles, and the blend states
// found on entry are back in place when a draw returns.
#pragma once

#include <cstdint>

#include "runtime/effects/particles/ParticleRecords.h"

// The depth the walk reports when no automatically drawn system is left.
inline constexpr float kParticleNoDepth = -1000000000.0f;

// Draws the particles of the array from `first`, adding `step` (+1 or -1),
// until `end`, tinted by the colour (red lowest) and alpha.
void DrawParticles(const RParticleSystem* system, const DynamicArrayOfRParticle& array, int32_t first, int32_t end,
                   int32_t step, uint32_t colour, float alpha);
// ParticleSystem_Draw in white and alpha 1 when the system draws itself.
void ParticleSystem_AutoDraw(int32_t id);
// The system's matrix times the current world matrix for one draw in white
// (the script's immediate draw).
void ParticleSystem_DrawIt(int32_t id);

// The depth walk over the automatically drawn systems: the largest depth,
// the largest below a depth (kParticleNoDepth when none), and the drawing of
// those within 0.01 of a depth.
float ParticleSystem_LargestDepth();
float ParticleSystem_NextDepth(float depth);
void ParticleSystem_DrawDepth(float depth);

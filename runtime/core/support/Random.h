// The process-wide random generator (WELL512a) behind every random built-in:
// two seeding schemes, draws of several shapes, and a saveable state.
#pragma once

#include <cstdint>

// The generator's whole state as saved and restored around replayed frames.
struct RndState {
    uint32_t state[16];
    int32_t index;
    uint32_t seed;
};
static_assert(sizeof(RndState) == 72, "RndState is 72 bytes");

extern int32_t g_RndIndex;
extern uint32_t g_nRandSeed;
// Set while a rollback session drives the generator: scripts may not reseed it.
extern uint8_t g_randomSeedGuard;

// Seeds by the plain scheme (16-bit words); returns the seed.
uint32_t InitRandom(uint32_t seed);
// Seeds by the extended scheme (31-bit words); returns the seed.
uint32_t InitRandomExt(uint32_t seed);

// The next 32-bit output.
uint32_t ZVRandom();
// An integer in [0, |n|); n must not be 0.
uint32_t ZVRandom(int32_t n);
// The next output with the top bit cleared.
int32_t iZVRandom();
// A double in [0, x).
double fZVRandom(double x);

void GetRndState(RndState* out);
void SetRndState(const RndState* in);

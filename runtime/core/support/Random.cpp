// WELL512a random generator with its seeding and state save.
#include "runtime/core/support/Random.h"

#include <cstring>

namespace {

// The start state equals what InitRandom(0) makes.
uint32_t s_state[16] = {0x26,   0xA2,   0x237,  0x762,  0x1842, 0x4F5D, 0x351, 0xAFB,
                        0x2402, 0x75BC, 0x809F, 0xA42C, 0x1844, 0x4F64, 0x368, 0xB46};

}  // namespace

int32_t g_RndIndex = 0;
uint32_t g_nRandSeed = 0;
uint8_t g_randomSeedGuard = 0;

uint32_t InitRandom(uint32_t seed) {
    uint32_t x = seed;
    for (uint32_t& word : s_state) {
        x = (x * 214013u + 2531011u) >> 16;
        word = x;
    }
    g_RndIndex = 0;
    g_nRandSeed = seed;
    return seed;
}

uint32_t InitRandomExt(uint32_t seed) {
    uint32_t x = seed;
    for (uint32_t& word : s_state) {
        x = x * 214013u + 2531011u;
        word = x & 0x7FFFFFFFu;
    }
    g_RndIndex = 0;
    g_nRandSeed = seed;
    return seed;
}

uint32_t ZVRandom() {
    const uint32_t i = static_cast<uint32_t>(g_RndIndex) & 15u;
    uint32_t a = s_state[i];
    uint32_t c = s_state[(i + 13) & 15];
    const uint32_t b = a ^ c ^ (a << 16) ^ (c << 15);
    c = s_state[(i + 9) & 15];
    c ^= c >> 11;
    a = b ^ c;
    s_state[i] = a;
    const uint32_t d = a ^ ((a << 5) & 0xDA442D20u);
    const uint32_t next = (i + 15) & 15;
    a = s_state[next];
    s_state[next] = a ^ b ^ d ^ (a << 2) ^ (b << 18) ^ (c << 28);
    g_RndIndex = static_cast<int32_t>(next);
    return s_state[next];
}

uint32_t ZVRandom(int32_t n) {
    const uint32_t bound = n < 0 ? 0u - static_cast<uint32_t>(n) : static_cast<uint32_t>(n);
    if (bound == 0) return 0;  // callers never ask for 0; answer 0 rather than divide by it
    return ZVRandom() % bound;
}

int32_t iZVRandom() { return static_cast<int32_t>(ZVRandom() & 0x7FFFFFFFu); }

double fZVRandom(double x) {
    const double r = static_cast<double>(ZVRandom()) * (1.0 / 4294967296.0);
    return x == 1.0 ? r : r * x;
}

void GetRndState(RndState* out) {
    std::memcpy(out->state, s_state, sizeof s_state);
    out->index = g_RndIndex;
    out->seed = g_nRandSeed;
}

void SetRndState(const RndState* in) {
    std::memcpy(s_state, in->state, sizeof s_state);
    g_RndIndex = in->index & 15;
    g_nRandSeed = in->seed;
}

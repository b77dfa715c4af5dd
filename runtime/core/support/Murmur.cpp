// MurmurHash3, x86 32-bit variant.
#include "runtime/core/support/Murmur.h"

#include <cstring>

namespace {

inline uint32_t Rotl(uint32_t x, int r) { return (x << r) | (x >> (32 - r)); }

inline uint32_t Mix(uint32_t k) {
    k *= 0xcc9e2d51u;
    k = Rotl(k, 15);
    return k * 0x1b873593u;
}

}  // namespace

uint32_t murmurhash(const void* data, int length, uint32_t seed) {
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    const int blocks = length / 4;
    uint32_t h = seed;
    for (int i = 0; i < blocks; ++i) {
        uint32_t k;
        std::memcpy(&k, bytes + 4 * i, 4);  // little-endian host
        h ^= Mix(k);
        h = Rotl(h, 13);
        h = h * 5 + 0xe6546b64u;
    }
    const uint8_t* tail = bytes + 4 * blocks;
    uint32_t k = 0;
    switch (length & 3) {
        case 3:
            k ^= uint32_t(tail[2]) << 16;
            [[fallthrough]];
        case 2:
            k ^= uint32_t(tail[1]) << 8;
            [[fallthrough]];
        case 1:
            k ^= tail[0];
            h ^= Mix(k);
    }
    h ^= uint32_t(length);
    h ^= h >> 16;
    h *= 0x85ebca6bu;
    h ^= h >> 13;
    h *= 0xc2b2ae35u;
    h ^= h >> 16;
    return h;
}

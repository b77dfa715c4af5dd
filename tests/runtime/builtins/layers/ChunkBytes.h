// The little-endian bytes of a data file's chunk under construction, for the
// tests that load layer resources (curves, effects) from bytes of their own:
// words, floats and texts appended where they stand, a word put back later.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

struct ChunkBytes {
    std::vector<uint8_t> b;
    // Each returns the offset it wrote at.
    uint32_t Word(uint32_t v) {
        const uint32_t at = uint32_t(b.size());
        for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
        return at;
    }
    uint32_t Float(float f) {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        return Word(v);
    }
    uint32_t Text(const char* t) {
        const uint32_t at = uint32_t(b.size());
        b.insert(b.end(), t, t + std::strlen(t) + 1);
        return at;
    }
    void Put(uint32_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + uint32_t(i)] = uint8_t(v >> (8 * i));
    }
};

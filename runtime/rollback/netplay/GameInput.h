// One player's input for one frame, as the netplay library stores, compares,
// predicts and sends it: a generation, a frame and 1 to 30 bytes of bits.
// Invariants: 1 <= size <= GAMEINPUT_MAX_BYTES * GAMEINPUT_MAX_PLAYERS once
// initialised, and every byte past size is zero.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Rollback {

constexpr int GAMEINPUT_MAX_BYTES = 30;
constexpr int GAMEINPUT_MAX_PLAYERS = 1;  // a GameInput holds one player's input

// The room of a description of the largest input with its frame shown.
constexpr size_t kGameInputDescBytes = 512;

struct GameInput {
    static constexpr int NullFrame = -1;

    int generation = -1;  // the frame at which its generation began; -1 for an empty input
    int frame = NullFrame;
    int size = 0;  // meaningful bytes of bits
    uint8_t bits[GAMEINPUT_MAX_BYTES * GAMEINPUT_MAX_PLAYERS] = {};

    // Generation and frame become -1, size is set, the bits are cleared and,
    // when given, size bytes are copied in.
    void init(const uint8_t* source, int new_size);
    // An empty input of that size (generation and frame -1, bits zero).
    static GameInput Empty(int size);

    bool value(int bit) const { return (bits[bit / 8] & (1u << (bit % 8))) != 0; }
    void set(int bit) { bits[bit / 8] = static_cast<uint8_t>(bits[bit / 8] | (1u << (bit % 8))); }
    void clear(int bit) { bits[bit / 8] = static_cast<uint8_t>(bits[bit / 8] & ~(1u << (bit % 8))); }
    void erase();  // clears every bit

    // "(gen: G, frame: F, size: S, bits: 10100000 ...)", or "(size:S, bits: ...)"
    // without the frame, bounded by buffer_size; returns the space left.
    size_t desc(char* buffer, size_t buffer_size, bool show_frame = true) const;
    // Equal sizes and first size bytes, and unless bits_only equal generations
    // and frames; every mismatch found is logged.
    bool equal(const GameInput& other, bool bits_only = false) const;
};

}  // namespace Rollback

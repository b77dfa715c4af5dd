// The pixels of the fourteen built-in particle shapes: 64 x 64 images, white
// in every colour channel, the shape centred in the alpha channel. They are
// drawn from formulas (no stored pixels) into the program's built-in data
// area, in the raw image format: "RAW ", width, height and a reserved word
// (u32 little-endian each), then RGBA pixels row by row from the top.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr int kParticleShapeSize = 64;
inline constexpr size_t kRawImageHeaderBytes = 16;
inline constexpr size_t kParticleShapeRawBytes =
    kRawImageHeaderBytes + size_t(kParticleShapeSize) * kParticleShapeSize * 4;  // 16,400

// The alpha (0-255) of pixel (x, y) of a shape's image; 0 outside 0-63 and
// for a shape outside 0-13.
uint8_t ParticleShape_Alpha(int shape, int x, int y);
// Writes the shape's whole raw image (kParticleShapeRawBytes) at `out`.
void ParticleShape_WriteRaw(int shape, uint8_t* out);

// The layout of the fourteen built-in particle shapes' images: 64 x 64, white
// in every colour channel, the shape centred in the alpha channel, in the
// raw image format: "RAW ", width, height and a reserved word (u32
// little-endian each), then RGBA pixels row by row from the top. They are
// drawn when the program is built (tools/romdisk) and embedded in its
// built-in data area.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr int kParticleShapeSize = 64;
inline constexpr size_t kRawImageHeaderBytes = 16;
inline constexpr size_t kParticleShapeRawBytes =
    kRawImageHeaderBytes + size_t(kParticleShapeSize) * kParticleShapeSize * 4;  // 16,400

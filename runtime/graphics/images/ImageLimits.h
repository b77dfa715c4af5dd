// The largest image the readers decode, and the size arithmetic they share:
// sizes come from outside input, so they are computed in 64 bits and refused
// before anything is allocated for them.
#pragma once

#include <cstdint>

// A side above this, or more pixels than the second limit, is refused.
inline constexpr int64_t kMaxImageSide = 16384;
inline constexpr int64_t kMaxImagePixels = int64_t(1) << 26;

// Whether width x height is a size the readers accept (both at least 1).
inline bool ImageSizeAcceptable(int64_t width, int64_t height) {
    return width >= 1 && height >= 1 && width <= kMaxImageSide && height <= kMaxImageSide &&
           width * height <= kMaxImagePixels;
}

// Bytes of width x height pixels of 4 bytes.
inline uint64_t ImageBytes(int64_t width, int64_t height) { return uint64_t(width) * uint64_t(height) * 4u; }

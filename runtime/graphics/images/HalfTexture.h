// Halving an image in place: every destination pixel is the box average of a
// 2 x 2 block of the source, at fixed-point steps (PNG texture scale, mip chains).
#pragma once

#include <cstdint>

// 32-bit pixels; source and destination may be the same buffer.
void HalfTextureRGBA(int dstWidth, int dstHeight, void* dst, int srcWidth, int srcHeight, const void* src);
// The same for 3-byte pixels; prints its arguments to the debug console first.
void HalfTextureRGB(int dstWidth, int dstHeight, void* dst, int srcWidth, int srcHeight, const void* src);

// How well one colour reads on another: the relative luminance of a colour
// number (red in the lowest byte) and the contrast ratio of two, from 1 (the
// same) to 21 (black on white). Texts read at 4.5:1 or more.
#pragma once

#include <cstdint>

namespace tovarin::core {

constexpr double kReadableContrast = 4.5;

double RelativeLuminance(uint32_t colour);
double ContrastRatio(uint32_t a, uint32_t b);
// A colour number as the 24 bits of its red, green and blue.
uint32_t ColourBits(double colour);
// `wanted` as it is, or moved towards `toward` (by twentieths, each channel
// mixed as the colour built-ins mix them) until it reads at 4.5:1 on the
// background; `toward` itself when nothing short of it does.
uint32_t ReadableShade(uint32_t wanted, uint32_t toward, uint32_t background);

}  // namespace tovarin::core

#include "app/core/Contrast.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace tovarin::core {

namespace {

constexpr uint32_t kChannel = 0xFF;
constexpr int kGreenShift = 8, kBlueShift = 16;
constexpr uint32_t kAllBits = 0xFFFFFF;

// A channel's share of light: its 0-255 level taken off the display's curve.
double Linear(uint32_t level) {
    const double c = double(level & kChannel) / double(kChannel);
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

}  // namespace

double RelativeLuminance(uint32_t colour) {
    return 0.2126 * Linear(colour) + 0.7152 * Linear(colour >> kGreenShift) + 0.0722 * Linear(colour >> kBlueShift);
}

double ContrastRatio(uint32_t a, uint32_t b) {
    const double la = RelativeLuminance(a), lb = RelativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

uint32_t ReadableShade(uint32_t wanted, uint32_t toward, uint32_t background) {
    constexpr int kSteps = 20;
    for (int step = 0; step < kSteps; ++step) {
        const double t = double(step) / kSteps;
        uint32_t mixed = 0;
        for (int shift : {0, kGreenShift, kBlueShift}) {
            const double a = double((wanted >> shift) & kChannel), b = double((toward >> shift) & kChannel);
            mixed |= uint32_t(std::lround(a + (b - a) * t)) << shift;
        }
        if (ContrastRatio(mixed, background) >= kReadableContrast) return mixed;
    }
    return toward & kAllBits;
}

uint32_t ColourBits(double colour) {
    // As the colour built-ins take it: the whole number, its low 24 bits.
    if (!(std::fabs(colour) < 9.0e18)) return 0;
    return uint32_t(int64_t(colour)) & kAllBits;
}

}  // namespace tovarin::core

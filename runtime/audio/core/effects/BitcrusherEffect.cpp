/*
 * Clamps, holds and quantises each channel against one counter shared by all of them. Setters post
 * clamped values, which Process takes before its first frame; gain and mix then move frame by
 * frame, while factor and resolution switch at once. The counter and the held values carry over
 * from one block to the next.
 */
#include "runtime/audio/core/effects/BitcrusherEffect.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

// min(1, v), then max(that, -1): a NaN becomes -1.
double ClampSample(double value) { return ClampParam(value, -1.0, 1.0); }

// Positive values get q - 1 steps and negative ones q, as two's-complement
// integers of the resolution's bits do.
double Quantise(double value, double q) {
    // At 2 bits q is 2: 0.6 has one step and becomes 1, while -0.6 has two and becomes -0.5. A
    // resolution of at least 2 keeps the step count at 1 or more, so the division is defined.
    const double steps = value > 0.0 ? q - 1.0 : q;
    return std::round(value * steps) / steps;
}

}  // namespace

// The values are set directly, not posted, so they hold before the first Process.
BitcrusherEffect::BitcrusherEffect(const double* params) {
    SetBypassState(params[kParamBypass]);
    m_gain.Reset(ClampParam(params[kParamGain], 0.0, kNoUpperBound));
    m_factor = ClampIntParam(params[kParamFactor], kMinFactor, kMaxFactor);
    m_resolution = ClampIntParam(params[kParamResolution], kMinResolution, kMaxResolution);
    m_mix.Reset(ClampParam(params[kParamMix], 0.0, 1.0));
}

void BitcrusherEffect::SetGain(double gain) { m_posted.Post(kParamGain, ClampParam(gain, 0.0, kNoUpperBound)); }
void BitcrusherEffect::SetFactor(double factor) {
    m_posted.Post(kParamFactor, ClampIntParam(factor, kMinFactor, kMaxFactor));
}
void BitcrusherEffect::SetResolution(double resolution) {
    m_posted.Post(kParamResolution, ClampIntParam(resolution, kMinResolution, kMaxResolution));
}
void BitcrusherEffect::SetMix(double mix) { m_posted.Post(kParamMix, ClampParam(mix, 0.0, 1.0)); }

void BitcrusherEffect::UpdateParam(int index, double value) {
    static constexpr void (BitcrusherEffect::*const kSetters[])(double) = {
        &BitcrusherEffect::SetGain, &BitcrusherEffect::SetFactor, &BitcrusherEffect::SetResolution,
        &BitcrusherEffect::SetMix};
    SetParam(kSetters, index, value);
}

void BitcrusherEffect::Process(float* samples, int channels, int frames) {
    if (frames < 1) return;
    m_posted.Take([this](int index, double value) {
        if (index == kParamGain) m_gain.SetTarget(value);
        if (index == kParamFactor) m_factor = static_cast<int>(value);
        if (index == kParamResolution) m_resolution = static_cast<int>(value);
        if (index == kParamMix) m_mix.Set(value);
    });
    const int n = std::min(channels, kMaxChannels);
    // Half the number of levels: 8 bits give 128.
    const double q = std::ldexp(1.0, m_resolution - 1);
    const bool bypassed = GetBypassState();
    for (int frame = 0; frame < frames; ++frame) {
        m_mix.Advance();
        m_gain.Advance();
        if (channels >= 1) {
            const double m = m_mix.Get();
            const double g = m_gain.current;
            float* sample = samples + size_t(frame) * n;
            for (int c = 0; c < n; ++c) {
                const double x = sample[c];
                if (bypassed) {
                    // Held without quantising; the first frame after bypass does that below, even
                    // in the middle of a hold.
                    if (m_counter == 0) m_held[c] = ClampSample(x * g);
                    continue;
                }
                // A held value is quantised again on every frame. That changes nothing while the
                // resolution stays, but puts the value on the new grid when it changes.
                m_held[c] = Quantise(m_counter == 0 ? ClampSample(x * g) : m_held[c], q);
                // The dry part is the input before the gain, so at mix 0 the gain is not heard.
                sample[c] = static_cast<float>(m_held[c] * m + static_cast<float>(x * (1.0 - m)));
            }
        }
        // With factor 3 the counter runs 0, 1, 2, 0 and every third frame is taken. A smaller
        // factor needs no reset: from 9 with a new factor of 4, the next value is 10 % 4 = 2.
        m_counter = (m_counter + 1) % m_factor;
    }
}

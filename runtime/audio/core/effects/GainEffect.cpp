/*
 * Applies one gain to a block in place. SetGain keeps the value twice: in an atomic that GetGain
 * can read back at once, and as a posted value that Process picks up at its next block.
 */
#include "runtime/audio/core/effects/GainEffect.h"

#include <cmath>
#include <cstddef>

GainEffect::GainEffect() { m_gain.Reset(1.0); }

GainEffect::GainEffect(const double* params) {
    SetBypassState(params[kParamBypass]);
    const double gain = ClampParam(params[kParamGain], 0.0, kNoUpperBound);
    m_gainSet.store(gain, std::memory_order_relaxed);
    m_gain.Reset(gain);
}

void GainEffect::SetGain(double gain) {
    gain = ClampParam(gain, 0.0, kNoUpperBound);
    m_gainSet.store(gain, std::memory_order_relaxed);
    m_posted.Post(kParamGain, gain);
}

void GainEffect::UpdateParam(int index, double value) {
    if (index == kParamBypass) {
        SetBypassState(value);
    } else if (index == kParamGain) {
        SetGain(value);
    }
}

// Advances a copy to see whether the gain would still move, leaving the real one untouched. The
// sign test also rejects -0.0, because +0.0 times -0.0 is -0.0; an infinite gain would turn
// silence into NaN.
bool GainEffect::SettledOnSilence() const {
    if (m_posted.Pending()) return false;
    OnePoleParam next = m_gain;
    next.Advance();
    return next.current == m_gain.current && std::isfinite(m_gain.current) && !std::signbit(m_gain.current);
}

void GainEffect::Process(float* samples, int channels, int frames) {
    if (frames < 1) return;
    m_posted.Take([this](int index, double value) {
        if (index == kParamGain) m_gain.Reset(value);
    });
    OnePoleParam gain = m_gain;
    const bool silent = GetBypassState() || channels < 1;
    for (int frame = 0; frame < frames; ++frame) {
        // The gain advances under bypass too, so its state does not depend on bypass.
        gain.Advance();
        if (silent) continue;
        float* sample = samples + size_t(frame) * channels;
        for (int c = 0; c < channels; ++c) sample[c] = static_cast<float>(sample[c] * gain.current);
    }
    m_gain = gain;
}

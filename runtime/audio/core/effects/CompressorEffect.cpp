/*
 * Lowers the level of a signal whose peak exceeds a threshold. For each frame Process applies the
 * input gain, measures the loudest channel in decibels over the threshold, smooths that with
 * AttRelEnvelope and scales all channels by one reduction and the output gain. The two gains are
 * posted and taken at the start of a block; threshold, ratio, attack and release are atomics read
 * on every frame, so they can change within a block.
 */
#include "runtime/audio/core/effects/CompressorEffect.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

// The factor that, applied once per frame, leaves 1/e after `time` seconds. At 48000 and 0.01 s
// that is 480 frames and a factor of about 0.9979. The time must not be zero.
double Coefficient(int rate, double time) { return std::exp(-1.0 / (rate * time)); }

double Decibels(double amplitude) { return 20.0 * std::log10(amplitude); }

}  // namespace

Envelope::Envelope(int rate, double time) : m_rate(rate) { SetTime(time); }

void Envelope::SetTime(double time) { m_coefficient = Coefficient(m_rate, time); }

AttRelEnvelope::AttRelEnvelope(int rate, double attackTime, double releaseTime)
    : m_attack(rate, attackTime), m_release(rate, releaseTime), m_attackTime(attackTime), m_releaseTime(releaseTime) {}

void AttRelEnvelope::SetFs(int rate) {
    m_attack.SetFs(rate);
    m_release.SetFs(rate);
}

// Process calls this on every frame; the comparison spares an exponential while the time stays the
// same.
void AttRelEnvelope::SetAtt(double time) {
    if (time == m_attackTime) return;  // a NaN always counts as a change
    m_attack.SetTime(time);
    m_attackTime = time;
}

void AttRelEnvelope::SetRel(double time) {
    if (time == m_releaseTime) return;
    m_release.SetTime(time);
    m_releaseTime = time;
}

// Sets both times without the comparison in SetAtt and SetRel, which would skip them after a rate
// change because the times are still equal.
void AttRelEnvelope::Recompute() {
    m_attack.SetTime(m_attackTime);
    m_release.SetTime(m_releaseTime);
}

// A rising level uses the attack, a falling or equal one the release. The smoothed value y belongs
// to the caller, so nothing is stored here.
double AttRelEnvelope::Process(double x, double y) const {
    const Envelope& envelope = x > y ? m_attack : m_release;
    return envelope.Process(x, y);
}

// The detector begins with the start times; the first frame of Process replaces them with the
// attack and release stored here.
CompressorEffect::CompressorEffect(const double* params, const ZVAL_DeviceProps& props)
    : m_detector(props.sampleRate, kStartAttack, kStartRelease) {
    SetBypassState(params[kParamBypass]);
    SetThreshold(params[kParamThreshold]);
    SetRatio(params[kParamRatio]);
    SetAttack(params[kParamAttack]);
    SetRelease(params[kParamRelease]);
    m_inputGain.Reset(ClampParam(params[kParamInputGain], 0.0, kNoUpperBound));
    m_outputGain.Reset(ClampParam(params[kParamOutputGain], 0.0, kNoUpperBound));
}

void CompressorEffect::SetInputGain(double gain) {
    m_posted.Post(kParamInputGain, ClampParam(gain, 0.0, kNoUpperBound));
}
// The lower bound of 0.001 is -60 dB and keeps the logarithm in Process finite.
void CompressorEffect::SetThreshold(double threshold) {
    m_threshold.exchange(ClampParam(threshold, 0.001, 1.0), std::memory_order_relaxed);
}
void CompressorEffect::SetRatio(double ratio) {
    m_ratio.exchange(ClampParam(ratio, 1.0, kNoUpperBound), std::memory_order_relaxed);
}
void CompressorEffect::SetAttack(double seconds) {
    m_attack.exchange(ClampParam(seconds, 0.001, 0.1), std::memory_order_relaxed);
}
void CompressorEffect::SetRelease(double seconds) {
    m_release.exchange(ClampParam(seconds, 0.01, 1.0), std::memory_order_relaxed);
}
void CompressorEffect::SetOutputGain(double gain) {
    m_posted.Post(kParamOutputGain, ClampParam(gain, 0.0, kNoUpperBound));
}

void CompressorEffect::UpdateParam(int index, double value) {
    static constexpr void (CompressorEffect::*const kSetters[])(double) = {
        &CompressorEffect::SetInputGain, &CompressorEffect::SetThreshold, &CompressorEffect::SetRatio,
        &CompressorEffect::SetAttack,    &CompressorEffect::SetRelease,   &CompressorEffect::SetOutputGain};
    SetParam(kSetters, index, value);
}

void CompressorEffect::DeviceUpdated(const ZVAL_DeviceProps& props) {
    // Left at the old rate, attack and release would no longer be seconds.
    m_detector.SetFs(props.sampleRate);
    // Has to follow SetFs, so that the coefficients come from the new rate.
    m_detector.Recompute();
}

void CompressorEffect::Process(float* samples, int channels, int frames) {
    if (frames < 1) return;
    m_posted.Take([this](int index, double value) {
        if (index == kParamInputGain) m_inputGain.SetTarget(value);
        if (index == kParamOutputGain) m_outputGain.SetTarget(value);
    });
    const int n = std::clamp(channels, 0, kMaxChannels);
    const bool bypassed = GetBypassState();
    double s[kMaxChannels];
    for (int frame = 0; frame < frames; ++frame) {
        m_inputGain.Advance();
        float* sample = samples + size_t(frame) * n;
        double peak = 0.0;
        for (int c = 0; c < n; ++c) {
            // Kept apart from the buffer: the peak needs every channel before the first one can be
            // scaled, and under bypass the buffer stays untouched.
            s[c] = sample[c] * m_inputGain.current;
            peak = std::max(peak, std::fabs(s[c]));
        }
        const double threshold = m_threshold.load(std::memory_order_relaxed);
        const double ratio = m_ratio.load(std::memory_order_relaxed);
        // Silence counts as 0 dB over without taking the logarithm of zero. A peak of 1.0 against
        // a threshold of 0.1 is 20 dB over; anything below the threshold is 0.
        const double over = peak > 0.0 ? std::max(Decibels(peak) - Decibels(threshold), 0.0) : 0.0;
        m_detector.SetAtt(m_attack.load(std::memory_order_relaxed));
        m_detector.SetRel(m_release.load(std::memory_order_relaxed));
        m_envelope = m_detector.Process(over, m_envelope);
        // Under bypass the input gain and the envelope keep following the signal, while the output
        // gain's glide stands still.
        if (bypassed) continue;
        // With the envelope at 20 dB and ratio 4 the exponent is (5 - 20) / 20 = -0.75, a factor
        // of about 0.178: 20 dB over becomes 5. Ratio 1 gives a factor of 1. Using one factor for
        // all channels keeps their balance.
        const double reduction = std::pow(10.0, (m_envelope / ratio - m_envelope) / 20.0);
        m_outputGain.Advance();
        for (int c = 0; c < n; ++c) sample[c] = static_cast<float>(s[c] * reduction * m_outputGain.current);
    }
}

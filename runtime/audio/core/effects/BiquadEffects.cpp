/*
 * Turns a frequency, q and gain into five filter coefficients and runs interleaved samples through
 * them. The parameter setters only clamp and store a value and raise m_changed; the next Process
 * sees the flag and has Recalculate call the class's CalculateCoeffs, so several changes between
 * two blocks cost one computation. A rate change does not use the flag and recomputes at once. The
 * five formulas share AngleOf and Normalised.
 */
#include "runtime/audio/core/effects/BiquadEffects.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

// 2 pi rounded to single precision; the arithmetic around it is double.
constexpr double kTwoPiSingle = 6.2831854820251465;

struct Angle {
    double cs, sn, alpha;
};

// At rate 48000, freq 12000 and q 1, w0 is a quarter turn: cs is about 0, sn about 1 and alpha
// about 0.5.
Angle AngleOf(int rate, double freq, double q) {
    const double w0 = freq * kTwoPiSingle / rate;
    const double sn = std::sin(w0);
    return {std::cos(w0), sn, sn / (2.0 * q)};
}

BiquadCoeffs Normalised(double b0, double b1, double b2, double a0, double a1, double a2) {
    return {b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0};
}

}  // namespace

// The rate goes first because SetFreq takes its upper bound from it. The gain entry of params is
// read only with hasGain; the other filters keep a gain of 1.
BiquadEffect::BiquadEffect(const double* params, const ZVAL_DeviceProps& props, bool hasGain) : m_hasGain(hasGain) {
    m_rate.store(props.sampleRate, std::memory_order_relaxed);
    SetBypassState(params[kParamBypass]);
    SetFreq(params[kParamFreq]);
    SetQ(params[kParamQ]);
    if (m_hasGain) SetGain(params[kParamGain]);
}

void BiquadEffect::UpdateParam(int index, double value) {
    static constexpr void (BiquadEffect::*const kSetters[])(double) = {&BiquadEffect::SetFreq, &BiquadEffect::SetQ,
                                                                       &BiquadEffect::SetGainParam};
    SetParam(kSetters, index, value);
}

// At a rate of 48000 the upper bound is 21600, which stays below half the rate.
void BiquadEffect::SetFreq(double freq) {
    m_freq.store(ClampParam(freq, kMinFreq, kMaxFreqShare * GetFs()), std::memory_order_relaxed);
    // Release, after the relaxed store of the value: a Process that sees the flag through its
    // acquire load also sees the value.
    m_changed.store(true, std::memory_order_release);
}

void BiquadEffect::SetQ(double q) {
    m_q.store(ClampParam(q, kMinQ, kMaxQ), std::memory_order_relaxed);
    m_changed.store(true, std::memory_order_release);
}

void BiquadEffect::SetGain(double gain) {
    m_gain.store(ClampParam(gain, kMinGain, kNoUpperBound), std::memory_order_relaxed);
    m_changed.store(true, std::memory_order_release);
}

void BiquadEffect::SetFs(int rate) {
    m_rate.store(rate, std::memory_order_relaxed);
    Recalculate();
}

void BiquadEffect::DeviceUpdated(const ZVAL_DeviceProps& props) {
    // The stored values are kept as they are, even above the new bound.
    SetFs(props.sampleRate);
}

void BiquadEffect::Recalculate() {
    // Cleared before the values are read: a setter that runs during the calculation raises the
    // flag again, and the next block takes its value. Clearing it afterwards could lose that
    // change.
    m_changed.exchange(false, std::memory_order_acquire);
    // Without a device rate the formulas divide by zero; until a device
    // arrives the filter passes its input rather than filling its memories
    // (and the bus) with NaN.
    m_coeffs = GetFs() > 0 ? CalculateCoeffs(GetFs(), GetFreq(), GetQ(), GetGain()) : BiquadCoeffs{};
}

void BiquadEffect::Process(float* samples, int channels, int frames) {
    if (frames < 1 || channels < 1) return;
    if (m_changed.load(std::memory_order_acquire)) Recalculate();
    const int n = std::min(channels, kMaxChannels);
    const BiquadCoeffs k = m_coeffs;
    const bool bypassed = GetBypassState();
    Memories& m = m_memories;
    for (int frame = 0; frame < frames; ++frame) {
        float* sample = samples + size_t(frame) * n;
        for (int c = 0; c < n; ++c) {
            const float x = sample[c];
            // Rounded to float before it is stored, so the feedback terms work on the very value
            // that goes to the output.
            const float y =
                static_cast<float>(k.b0 * x + k.b1 * m.x1[c] + k.b2 * m.x2[c] - k.a1 * m.y1[c] - k.a2 * m.y2[c]);
            // The older memory is filled first; the other way round x2 would receive the current
            // sample.
            m.x2[c] = m.x1[c];
            m.x1[c] = x;
            m.y2[c] = m.y1[c];
            m.y1[c] = y;
            // Bypass only withholds the write. The memories go on following the input, so the
            // filter resumes without stale history.
            if (!bypassed) sample[c] = y;
        }
    }
}

// The three b terms add up to zero, so a constant input is cancelled.
BiquadCoeffs HPF2Effect::CalculateCoeffs(int rate, double freq, double q, double /*gain*/) const {
    const Angle w = AngleOf(rate, freq, q);
    return Normalised((1 + w.cs) / 2, -(1 + w.cs), (1 + w.cs) / 2, 1 + w.alpha, -2 * w.cs, 1 - w.alpha);
}

// With cs 0 and alpha 0.5, a0 is 1.5 and the result is b 1/3, 2/3, 1/3 and a 0, 1/3: both 1 + a1 +
// a2 and the b sum are 4/3, so a constant input passes at gain 1.
BiquadCoeffs LPF2Effect::CalculateCoeffs(int rate, double freq, double q, double /*gain*/) const {
    const Angle w = AngleOf(rate, freq, q);
    return Normalised((1 - w.cs) / 2, 1 - w.cs, (1 - w.cs) / 2, 1 + w.alpha, -2 * w.cs, 1 - w.alpha);
}

// A is the root of the gain because it acts twice, in the numerator and in the denominator: at
// freq the two give A * A. A gain of 1 makes both alike and the input passes unchanged. The gain's
// lower bound keeps A above zero for the divisions.
BiquadCoeffs PeakEQEffect::CalculateCoeffs(int rate, double freq, double q, double gain) const {
    const Angle w = AngleOf(rate, freq, q);
    const double A = std::sqrt(gain);
    return Normalised(1 + w.alpha * A, -2 * w.cs, 1 - w.alpha * A, 1 + w.alpha / A, -2 * w.cs, 1 - w.alpha / A);
}

// A constant input comes out at A * A, the full gain, and the top of the band at 1.
BiquadCoeffs LoShelfEffect::CalculateCoeffs(int rate, double freq, double q, double gain) const {
    const Angle w = AngleOf(rate, freq, q);
    const double A = std::sqrt(gain);
    const double s = 2 * std::sqrt(A) * w.alpha;
    return Normalised(A * ((A + 1) - (A - 1) * w.cs + s), 2 * A * ((A - 1) - (A + 1) * w.cs),
                      A * ((A + 1) - (A - 1) * w.cs - s), (A + 1) + (A - 1) * w.cs + s, -2 * ((A - 1) + (A + 1) * w.cs),
                      (A + 1) + (A - 1) * w.cs - s);
}

// The low shelf with the signs of the cs terms turned: here a constant input keeps gain 1 and the
// top of the band gets the full gain.
BiquadCoeffs HiShelfEffect::CalculateCoeffs(int rate, double freq, double q, double gain) const {
    const Angle w = AngleOf(rate, freq, q);
    const double A = std::sqrt(gain);
    const double s = 2 * std::sqrt(A) * w.alpha;
    return Normalised(A * ((A + 1) + (A - 1) * w.cs + s), -2 * A * ((A - 1) + (A + 1) * w.cs),
                      A * ((A + 1) + (A - 1) * w.cs - s), (A + 1) - (A - 1) * w.cs + s, 2 * ((A - 1) - (A + 1) * w.cs),
                      (A + 1) - (A - 1) * w.cs - s);
}

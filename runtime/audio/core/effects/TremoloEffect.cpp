/*
 * Modulates a block of samples in place with one oscillator per channel, each reading its waveform
 * from tables that all oscillators share. The public setters only post a value; Process takes the
 * posted values before its first frame and hands them to the Apply methods, so rate, offset and
 * shape never change in the middle of a block. The first oscillator constructed fills the tables,
 * so the host's allocator has to be installed by then. A new device rate recomputes every phase
 * increment and then realigns all oscillators on the first one.
 */
#include "runtime/audio/core/effects/TremoloEffect.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "runtime/audio/core/host/Memory.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kHalfPi = 1.5707963267948966;

double FallingRamp(double x) { return 1.0 - x; }
double RisingRamp(double x) { return x; }
double Sine(double x) { return (std::sin(kTwoPi * x - kHalfPi) + 1.0) * 0.5; }
double Square(double x) { return x < 0.5 ? 0.0 : 1.0; }
double Triangle(double x) { return x < 0.5 ? 2.0 * x : 2.0 - 2.0 * x; }

// Indexed by shape.
constexpr double (*kShapeFunctions[WavetableLFO::kShapes])(double) = {FallingRamp, RisingRamp, Sine, Square, Triangle};

}  // namespace

Wavetable::~Wavetable() { DeInit(); }

bool Wavetable::Init(double (*fn)(double)) {
    DeInit();
    m_table = static_cast<double*>(zval::malloc(size_t(len) * sizeof(double)));
    if (m_table == nullptr) return false;
    for (int i = 0; i < len; ++i) m_table[i] = fn(i * phaseInc);
    return true;
}

void Wavetable::DeInit() {
    if (m_table != nullptr) zval::free(m_table);
    // Cleared so that a second call, such as the destructor's after an explicit DeInit, frees
    // nothing.
    m_table = nullptr;
}

// At phase 0.999, x is 511.488, so the result lies 0.488 of the way from entry 511 to entry 0;
// subtracting len - 1 is that wrap.
double Wavetable::Read(double phase) const {
    const double x = len * phase;
    const int i = static_cast<int>(x);
    const double frac = x - i;
    const double a = i >= len ? m_table[i - len] : m_table[i];
    const double b = i < len - 1 ? m_table[i + 1] : m_table[i - (len - 1)];
    return a + (b - a) * frac;
}

std::array<Wavetable, WavetableLFO::kShapes>& WavetableLFO::wavetables =
    *new std::array<Wavetable, WavetableLFO::kShapes>;
bool WavetableLFO::initialisedWavetables = false;

WavetableLFO::WavetableLFO() {
    if (initialisedWavetables) return;
    for (int shape = 0; shape < kShapes; ++shape) {
        if (wavetables[shape].IsInitialised()) continue;
        if (!wavetables[shape].Init(kShapeFunctions[shape])) return;  // the next oscillator tries again
    }
    initialisedWavetables = true;
}

void WavetableLFO::SetPhase(double p, bool addOffset) {
    if (addOffset) p += m_phaseOffset;
    // trunc rounds toward zero, so a negative p leaves a negative fraction: -0.25 becomes 0.75
    // after the addition below.
    double fraction = p - std::trunc(p);
    if (fraction < 0.0) fraction += 1.0;
    // A tiny negative fraction plus 1.0 can round to exactly 1.0, which would break the [0, 1)
    // range.
    m_phase = fraction >= 1.0 ? 0.0 : fraction;
}

void WavetableLFO::SetFs(int rate) {
    m_rate = rate;
    UpdatePhaseInc();
}

void WavetableLFO::UpdatePhaseInc() { m_phaseInc = m_rate > 0 ? m_freq / m_rate : 0.0; }

void WavetableLFO::SetFreq(double freq) {
    m_freq = ClampParam(freq, minFreq, maxFreq);
    UpdatePhaseInc();
}

void WavetableLFO::SetPhaseOffset(double offset) {
    // Only the difference moves the phase, so setting the same offset again changes nothing. From
    // phase 0.6, a change of offset from 0.25 to 0.75 gives 1.1, wrapped to 0.1.
    m_phase += offset - m_phaseOffset;
    m_phaseOffset = offset;
    while (m_phase >= 1.0) m_phase -= 1.0;
    while (m_phase < 0.0) m_phase += 1.0;
}

void WavetableLFO::SetShape(int shape) { m_shape = std::clamp(shape, minShape, maxShape); }

double WavetableLFO::Read() {
    const Wavetable& table = wavetables[m_shape];
    // A reading of 1 makes the formula in Process add up to the input sample, so a missing table
    // means no modulation.
    if (!table.IsInitialised()) return 1.0;
    const double value = table.Read(m_phase);
    m_phase += m_phaseInc;
    while (m_phase >= 1.0) m_phase -= 1.0;
    return value;
}

TremoloEffect::TremoloEffect(const double* params, const ZVAL_DeviceProps& props) {
    m_intensity.Reset(0.0);
    DeviceUpdated(props);
    // The initial values are applied directly, not posted. DeviceUpdated has aligned all phases at
    // 0, so ApplyOffset alone puts the odd channels in place.
    SetBypassState(params[kParamBypass]);
    ApplyRate(params[kParamRate]);
    ApplyOffset(params[kParamOffset]);
    ApplyShape(params[kParamShape]);
    m_intensity.Reset(ClampParam(params[kParamIntensity], 0.0, 1.0));
}

void TremoloEffect::SetRate(double rate) { m_posted.Post(kParamRate, rate); }
void TremoloEffect::SetIntensity(double intensity) { m_posted.Post(kParamIntensity, intensity); }
void TremoloEffect::SetOffset(double offset) { m_posted.Post(kParamOffset, offset); }
void TremoloEffect::SetShape(double shape) { m_posted.Post(kParamShape, shape); }

void TremoloEffect::UpdateParam(int index, double value) {
    static constexpr void (TremoloEffect::*const kSetters[])(double) = {
        &TremoloEffect::SetRate, &TremoloEffect::SetIntensity, &TremoloEffect::SetOffset, &TremoloEffect::SetShape};
    SetParam(kSetters, index, value);
}

void TremoloEffect::ApplyRate(double rate) {
    const double freq = ClampParam(rate, WavetableLFO::minFreq, WavetableLFO::maxFreq);
    for (WavetableLFO& oscillator : m_oscillators) oscillator.SetFreq(freq);
}

void TremoloEffect::ApplyOffset(double offset) {
    offset = ClampParam(offset, 0.0, 1.0);
    for (int c = 1; c < kMaxChannels; c += 2) m_oscillators[c].SetPhaseOffset(offset);
}

void TremoloEffect::ApplyShape(double shape) {
    // Truncated first (a NaN counts as the lowest shape), then clamped.
    const double bounded = ClampParam(shape, -1.0, WavetableLFO::maxShape + 1.0);
    // Bounding first keeps the conversion to int in range: 1e20 becomes 5 here, and SetShape
    // brings it down to 4.
    const int whole = static_cast<int>(bounded);
    for (WavetableLFO& oscillator : m_oscillators) oscillator.SetShape(whole);
}

void TremoloEffect::DeviceUpdated(const ZVAL_DeviceProps& props) {
    for (WavetableLFO& oscillator : m_oscillators) oscillator.SetFs(props.sampleRate);
    Sync();
}

void TremoloEffect::Sync() {
    // Oscillator 0 never gets an offset, as ApplyOffset starts at channel 1, so its own phase
    // survives the loop unchanged.
    const double p = m_oscillators[0].GetPhase();
    for (WavetableLFO& oscillator : m_oscillators) oscillator.SetPhase(p, true);
}

void TremoloEffect::Process(float* samples, int channels, int frames) {
    if (frames < 1) return;
    m_posted.Take([this](int index, double value) {
        if (index == kParamRate) ApplyRate(value);
        if (index == kParamIntensity) m_intensity.SetTarget(ClampParam(value, 0.0, 1.0));
        if (index == kParamOffset) ApplyOffset(value);
        if (index == kParamShape) ApplyShape(value);
    });
    if (channels < 1) {
        // The intensity keeps gliding through a block without channels, while the oscillators
        // stand still.
        for (int frame = 0; frame < frames; ++frame) m_intensity.Advance();
        return;
    }
    const int n = std::min(channels, kMaxChannels);
    const bool bypassed = GetBypassState();
    for (int frame = 0; frame < frames; ++frame) {
        m_intensity.Advance();
        const double i = m_intensity.current;
        float* sample = samples + size_t(frame) * n;
        for (int c = 0; c < n; ++c) {
            const double l = m_oscillators[c].Read();
            // Tested after the read, so the phases run on during bypass.
            if (bypassed) continue;
            const double x = sample[c];
            // The gain swings between 1 - i and 1: at i = 0.5, l = 0 halves the sample and l = 1
            // leaves it at full level.
            sample[c] = static_cast<float>(static_cast<float>(x * (1.0 - i)) + l * x * i);
        }
    }
}

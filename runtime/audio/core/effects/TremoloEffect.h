// The tremolo (type 6) and its oscillators. Wavetable is one single-cycle
// table of 512 entries read with linear interpolation; WavetableLFO reads one
// of five tables shared by every oscillator of the process (built by the
// first oscillator, read-only afterwards); TremoloEffect modulates each of up
// to eight channels with its own oscillator, the odd channels shifted in
// phase by the offset.
//
// Invariants: an oscillator's phase stays in [0, 1); an oscillator whose
// shape has no table reads 1 and does not advance. Parameters are posted by
// the main thread and applied by Process at the start of a block.
#pragma once

#include <array>

#include "runtime/audio/core/mixer/AudioEffect.h"
#include "runtime/audio/core/mixer/EffectParams.h"

class Wavetable {
public:
    static constexpr int len = 512;
    static constexpr double phaseInc = 1.0 / len;

    Wavetable() = default;
    ~Wavetable();
    Wavetable(const Wavetable&) = delete;
    Wavetable& operator=(const Wavetable&) = delete;

    // Fills entry i with fn(i / 512); false (and empty) without memory.
    bool Init(double (*fn)(double));
    bool IsInitialised() const { return m_table != nullptr; }
    // The value at phase (in [0, 1)), interpolated between two entries, the
    // last entry towards the first.
    double Read(double phase) const;
    void DeInit();

private:
    double* m_table = nullptr;
};

namespace LFO {
enum Shape : int { kFallingRamp = 0, kRisingRamp = 1, kSine = 2, kSquare = 3, kTriangle = 4 };
}

class WavetableLFO {
public:
    static constexpr double minFreq = 0.0;
    static constexpr double maxFreq = 20.0;
    static constexpr int minShape = 0;
    static constexpr int maxShape = 4;
    static constexpr int kShapes = maxShape + 1;

    // Builds the shared tables that are missing, unless all are built.
    WavetableLFO();

    double GetPhase() const { return m_phase; }
    // The fractional part of p (plus the offset when asked), in [0, 1).
    void SetPhase(double p, bool addOffset);
    void SetFs(int rate);
    void UpdatePhaseInc();
    // Clamped to [0, 20] Hz.
    void SetFreq(double freq);
    // Moves the phase by the change of offset.
    void SetPhaseOffset(double offset);
    void SetShape(int shape);  // clamped to [0, 4]
    int GetShape() const { return m_shape; }
    double GetPhaseInc() const { return m_phaseInc; }
    double GetPhaseOffset() const { return m_phaseOffset; }
    // The table's value at the phase, then the phase advances.
    double Read();

    // Built once and kept for the life of the process: never destroyed, since
    // at exit the engine's allocator may no longer be the one they came from.
    static std::array<Wavetable, kShapes>& wavetables;
    static bool initialisedWavetables;

private:
    int m_rate = 48000;
    int m_shape = LFO::kFallingRamp;
    double m_freq = 1.0;
    double m_phase = 0.0;
    double m_phaseInc = 0.0;
    double m_phaseOffset = 0.0;
};

class TremoloEffect : public AudioEffect {
public:
    static constexpr int kMaxChannels = 8;
    static constexpr int kParamRate = 1;
    static constexpr int kParamIntensity = 2;
    static constexpr int kParamOffset = 3;
    static constexpr int kParamShape = 4;

    TremoloEffect(const double* params, const ZVAL_DeviceProps& props);

    void SetRate(double rate);            // [0, 20] Hz
    void SetIntensity(double intensity);  // [0, 1], glides
    void SetOffset(double offset);        // [0, 1], the odd channels' phase offset
    void SetShape(double shape);          // truncated, then clamped to [0, 4]

    void UpdateParam(int index, double value) override;
    // The oscillators take the new rate and are re-aligned (Sync).
    void DeviceUpdated(const ZVAL_DeviceProps& props) override;
    void Process(float* samples, int channels, int frames) override;

    // Every oscillator to oscillator 0's phase plus its own offset.
    void Sync();
    const WavetableLFO& GetOscillator(int channel) const { return m_oscillators[channel]; }

private:
    void ApplyRate(double rate);
    void ApplyOffset(double offset);
    void ApplyShape(double shape);

    PostedParams m_posted;
    OnePoleParam m_intensity;
    std::array<WavetableLFO, kMaxChannels> m_oscillators;
};

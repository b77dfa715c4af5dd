// BitcrusherEffect (type 0): drives the signal by a gain into [-1, 1], holds
// every factor-th frame (lowering the sample rate) and quantises to a number
// of bits, then blends the result with the dry signal.
//
// Invariants: the hold counter is in [0, factor) after each frame and runs on
// across blocks and while bypassed, so the sampling grid never shifts; the
// held values follow the input while bypassed. Parameters are posted by the
// main thread and applied by Process at the start of a block.
#pragma once

#include <array>

#include "runtime/audio/core/mixer/AudioEffect.h"
#include "runtime/audio/core/mixer/EffectParams.h"

class BitcrusherEffect : public AudioEffect {
public:
    static constexpr int kMaxChannels = 8;
    static constexpr int kParamGain = 1;
    static constexpr int kParamFactor = 2;
    static constexpr int kParamResolution = 3;
    static constexpr int kParamMix = 4;
    static constexpr int kMinFactor = 1, kMaxFactor = 100;
    static constexpr int kMinResolution = 2, kMaxResolution = 16;

    explicit BitcrusherEffect(const double* params);

    void SetGain(double gain);              // [0, no upper bound], glides
    void SetFactor(double factor);          // [1, 100], integer
    void SetResolution(double resolution);  // [2, 16] bits, integer
    void SetMix(double mix);                // [0, 1], ramped

    void UpdateParam(int index, double value) override;
    void DeviceUpdated(const ZVAL_DeviceProps&) override {}
    void Process(float* samples, int channels, int frames) override;

    int GetCounter() const { return m_counter; }

private:
    PostedParams m_posted;
    OnePoleParam m_gain;
    int m_factor = kMinFactor;
    int m_resolution = kMaxResolution;
    LinearRampParam m_mix;
    std::array<double, kMaxChannels> m_held{};
    int m_counter = 0;
};

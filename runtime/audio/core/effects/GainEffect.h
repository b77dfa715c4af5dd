// GainEffect: multiplies every sample of every channel by its gain. It is
// effect type 2 and also every bus's own gain stage. A new gain applies from
// the next frame Process renders, without a glide.
#pragma once

#include <atomic>

#include "runtime/audio/core/mixer/AudioEffect.h"
#include "runtime/audio/core/mixer/EffectParams.h"

class GainEffect : public AudioEffect {
public:
    static constexpr int kParamGain = 1;

    // Gain 1, bypass off (a bus's gain stage).
    GainEffect();
    // Bypass from params[0], the gain from params[1].
    explicit GainEffect(const double* params);

    // Clamped to [0, no upper bound].
    void SetGain(double gain);
    double GetGain() const { return m_gainSet.load(std::memory_order_relaxed); }

    void UpdateParam(int index, double value) override;
    void DeviceUpdated(const ZVAL_DeviceProps&) override {}
    void Process(float* samples, int channels, int frames) override;
    // Whether Process of silence would give silence (+0.0) and leave the
    // gain as it is: nothing posted, and a gain that is finite, not
    // negative and already where its glide settles.
    bool SettledOnSilence() const;

private:
    std::atomic<double> m_gainSet{1.0};  // the last gain set, for the main thread
    PostedParams m_posted;
    OnePoleParam m_gain;  // the mixing thread's
};

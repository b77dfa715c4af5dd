// CompressorEffect (type 11): a feed-forward peak compressor with a hard
// knee. The loudest channel of each frame, in decibels over the threshold,
// is smoothed by an attack/release follower (AttRelEnvelope, two Envelopes)
// and reduces the gain of all channels together by the ratio.
//
// Invariants: the follower's coefficients always correspond to its stored
// times and the device rate (a device change recomputes them, so attack and
// release stay in seconds); threshold, ratio, attack and release are atomic
// and read once per frame; the gains are posted and taken per block.
#pragma once

#include <atomic>

#include "runtime/audio/core/mixer/AudioEffect.h"
#include "runtime/audio/core/mixer/EffectParams.h"

// A one-pole follower with the coefficient exp(-1 / (rate x time)).
class Envelope {
public:
    Envelope(int rate, double time);
    void SetFs(int rate) { m_rate = rate; }  // without recomputing
    void SetTime(double time);
    // One step from the previous output y towards x.
    double Process(double x, double y) const { return x + (y - x) * m_coefficient; }
    double GetCoefficient() const { return m_coefficient; }

private:
    double m_coefficient = 0.0;
    int m_rate = 0;
};

// Rises with the attack envelope and falls with the release one.
class AttRelEnvelope {
public:
    AttRelEnvelope(int rate, double attackTime, double releaseTime);
    void SetFs(int rate);  // both envelopes, without recomputing
    // Recompute only when the time differs from the stored one.
    void SetAtt(double time);
    void SetRel(double time);
    // Recomputes both coefficients with the stored times.
    void Recompute();
    double Process(double x, double y) const;
    const Envelope& GetAttack() const { return m_attack; }
    const Envelope& GetRelease() const { return m_release; }

private:
    Envelope m_attack;
    Envelope m_release;
    double m_attackTime;
    double m_releaseTime;
};

class CompressorEffect : public AudioEffect {
public:
    static constexpr int kMaxChannels = 8;
    static constexpr int kParamInputGain = 1;
    static constexpr int kParamThreshold = 2;
    static constexpr int kParamRatio = 3;
    static constexpr int kParamAttack = 4;
    static constexpr int kParamRelease = 5;
    static constexpr int kParamOutputGain = 6;
    static constexpr double kStartAttack = 0.05;   // seconds
    static constexpr double kStartRelease = 0.25;  // seconds

    CompressorEffect(const double* params, const ZVAL_DeviceProps& props);

    void SetInputGain(double gain);       // [0, no upper bound], glides
    void SetThreshold(double threshold);  // linear, [0.001, 1]
    void SetRatio(double ratio);          // [1, no upper bound]
    void SetAttack(double seconds);       // [0.001, 0.1]
    void SetRelease(double seconds);      // [0.01, 1]
    void SetOutputGain(double gain);      // [0, no upper bound], glides

    void UpdateParam(int index, double value) override;
    // Stores the new rate in the follower and recomputes its coefficients.
    void DeviceUpdated(const ZVAL_DeviceProps& props) override;
    void Process(float* samples, int channels, int frames) override;

    double GetEnvelope() const { return m_envelope; }
    const AttRelEnvelope& GetDetector() const { return m_detector; }

private:
    PostedParams m_posted;
    OnePoleParam m_inputGain;
    std::atomic<double> m_threshold{1.0};
    std::atomic<double> m_ratio{1.0};
    std::atomic<double> m_attack{kStartAttack};
    std::atomic<double> m_release{kStartRelease};
    OnePoleParam m_outputGain;
    double m_envelope = 0.0;
    AttRelEnvelope m_detector;
};

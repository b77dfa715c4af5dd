// The second-order filters: high-pass, low-pass, peaking, high shelf and low
// shelf. They differ only in their five coefficients (the audio-equaliser
// cookbook formulas in their Q form) and filter in direct form I, in double
// precision, with float memories for up to eight channels.
//
// Invariants: the coefficients always correspond to the stored frequency, q,
// gain and rate once Process has taken the latest parameters; the memories
// are zero at construction and never cleared afterwards (neither a parameter
// change nor a device change touches them). Parameters are written on the
// main thread as atomics and taken by Process at the start of a block.
#pragma once

#include <array>
#include <atomic>

#include "runtime/audio/core/mixer/AudioEffect.h"
#include "runtime/audio/core/mixer/EffectParams.h"

// The five coefficients, already divided by a0.
struct BiquadCoeffs {
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
};

// What the five filter classes share: parameters, memories and Process.
class BiquadEffect : public AudioEffect {
public:
    static constexpr int kMaxChannels = 8;
    static constexpr int kParamFreq = 1;
    static constexpr int kParamQ = 2;
    static constexpr int kParamGain = 3;
    static constexpr double kMinFreq = 10.0;
    static constexpr double kMaxFreqShare = 0.45;  // of the rate
    static constexpr double kMinQ = 1.0;
    static constexpr double kMaxQ = 100.0;
    static constexpr double kMinGain = 0.000001;

    struct Memories {
        std::array<float, kMaxChannels> x1{}, x2{}, y1{}, y2{};
    };

    void UpdateParam(int index, double value) override;
    void DeviceUpdated(const ZVAL_DeviceProps& props) override;
    void Process(float* samples, int channels, int frames) override;

    // Clamped to [10, 0.45 x the rate held now]; recomputes the coefficients.
    void SetFreq(double freq);
    void SetQ(double q);
    // Linear amplitude, [0.000001, no upper bound]; only the peaking and
    // shelving filters use it.
    void SetGain(double gain);
    // Stores a rate and recomputes, like DeviceUpdated.
    void SetFs(int rate);

    double GetFreq() const { return m_freq.load(std::memory_order_relaxed); }
    double GetQ() const { return m_q.load(std::memory_order_relaxed); }
    double GetGain() const { return m_gain.load(std::memory_order_relaxed); }
    int GetFs() const { return m_rate.load(std::memory_order_relaxed); }
    // The mixing thread's coefficients and memories (tests, diagnostics).
    const BiquadCoeffs& GetCoeffs() const { return m_coeffs; }
    const Memories& GetMemories() const { return m_memories; }

protected:
    // Reads the rate from props, then bypass, freq, q and (when the class has
    // one) gain from params; the memories start at zero.
    BiquadEffect(const double* params, const ZVAL_DeviceProps& props, bool hasGain);
    // The class's coefficients for the values given.
    virtual BiquadCoeffs CalculateCoeffs(int rate, double freq, double q, double gain) const = 0;
    // The coefficients from the stored values (each class's constructor
    // calls it, once its formulas exist).
    void Recalculate();

private:
    // The gain parameter: ignored by the filters that have no gain.
    void SetGainParam(double gain) {
        if (m_hasGain) SetGain(gain);
    }
    bool m_hasGain;
    std::atomic<int> m_rate{0};
    std::atomic<double> m_freq{0.0};
    std::atomic<double> m_q{1.0};
    std::atomic<double> m_gain{1.0};
    std::atomic<bool> m_changed{false};  // parameters set since Process last took them
    BiquadCoeffs m_coeffs;
    Memories m_memories;
};

// Type 3: the high-pass (parameters 1 cutoff, 2 q).
class HPF2Effect : public BiquadEffect {
public:
    HPF2Effect(const double* params, const ZVAL_DeviceProps& props) : BiquadEffect(params, props, false) {
        Recalculate();
    }
    void SetCutoff(double cutoff) { SetFreq(cutoff); }
    double GetCutoff() const { return GetFreq(); }

protected:
    BiquadCoeffs CalculateCoeffs(int rate, double freq, double q, double gain) const override;
};

// Type 4: the low-pass (parameters 1 cutoff, 2 q).
class LPF2Effect : public BiquadEffect {
public:
    LPF2Effect(const double* params, const ZVAL_DeviceProps& props) : BiquadEffect(params, props, false) {
        Recalculate();
    }
    void SetCutoff(double cutoff) { SetFreq(cutoff); }
    double GetCutoff() const { return GetFreq(); }

protected:
    BiquadCoeffs CalculateCoeffs(int rate, double freq, double q, double gain) const override;
};

// Type 7: the peaking equaliser (parameters 1 freq, 2 q, 3 gain).
class PeakEQEffect : public BiquadEffect {
public:
    PeakEQEffect(const double* params, const ZVAL_DeviceProps& props) : BiquadEffect(params, props, true) {
        Recalculate();
    }

protected:
    BiquadCoeffs CalculateCoeffs(int rate, double freq, double q, double gain) const override;
};

// Type 8: the high shelf (parameters 1 freq, 2 q, 3 gain).
class HiShelfEffect : public BiquadEffect {
public:
    HiShelfEffect(const double* params, const ZVAL_DeviceProps& props) : BiquadEffect(params, props, true) {
        Recalculate();
    }

protected:
    BiquadCoeffs CalculateCoeffs(int rate, double freq, double q, double gain) const override;
};

// Type 9: the low shelf (parameters 1 freq, 2 q, 3 gain).
class LoShelfEffect : public BiquadEffect {
public:
    LoShelfEffect(const double* params, const ZVAL_DeviceProps& props) : BiquadEffect(params, props, true) {
        Recalculate();
    }

protected:
    BiquadCoeffs CalculateCoeffs(int rate, double freq, double q, double gain) const override;
};

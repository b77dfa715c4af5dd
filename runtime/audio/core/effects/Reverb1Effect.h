// Reverb1Effect (type 5): per channel, eight damped feedback comb filters in
// parallel followed by four all-pass filters in series, with delay lengths
// from fixed tables at 44100 Hz scaled to the device rate. Everything runs in
// single precision with subnormal values flushed to zero.
//
// Invariants: the filters of channels 0 to GetChannels() - 1 have buffers
// built for GetFs(); the others have none. Size, damp and mix are posted by
// the main thread and applied by Process, so the combs' feedback and damping
// are only ever written on the thread that reads them (or under the mixer's
// lock by DeviceUpdated). A channel whose buffers could not be allocated
// makes the whole reverb pass its input through unchanged.
#pragma once

#include <array>

#include "runtime/audio/core/mixer/AudioEffect.h"
#include "runtime/audio/core/mixer/EffectParams.h"

class LowPassFeedbackCombFilter {
public:
    LowPassFeedbackCombFilter() = default;
    // A zero-filled buffer of size samples (at least 1).
    explicit LowPassFeedbackCombFilter(int size);
    LowPassFeedbackCombFilter(LowPassFeedbackCombFilter&& other) noexcept;
    LowPassFeedbackCombFilter& operator=(LowPassFeedbackCombFilter&& other) noexcept;
    ~LowPassFeedbackCombFilter();

    void SetFeedback(float feedback);  // clamped to [0, 1]
    void SetDamp(float damp);          // damp1 clamped to [0, 1], damp2 = 1 - damp1
    float Step(float in);

    bool HasBuffer() const { return m_buffer != nullptr; }
    int GetSize() const { return m_size; }
    float GetFeedback() const { return m_feedback; }
    float GetDamp1() const { return m_damp1; }
    float GetDamp2() const { return m_damp2; }

private:
    void Release();

    float* m_buffer = nullptr;
    int m_size = 0;
    int m_index = 0;
    float m_damp1 = 0.0f;
    float m_damp2 = 0.0f;
    float m_feedback = 0.0f;
    float m_store = 0.0f;
};

class AllPassFilter {
public:
    AllPassFilter() = default;
    explicit AllPassFilter(int size);
    AllPassFilter(AllPassFilter&& other) noexcept;
    AllPassFilter& operator=(AllPassFilter&& other) noexcept;
    ~AllPassFilter();

    void SetFeedback(float feedback);  // clamped to [0, 1]
    float Step(float in);

    bool HasBuffer() const { return m_buffer != nullptr; }
    int GetSize() const { return m_size; }

private:
    void Release();

    float* m_buffer = nullptr;
    int m_size = 0;
    int m_index = 0;
    float m_feedback = 0.0f;
};

class Reverb1Effect : public AudioEffect {
public:
    static constexpr int kMaxChannels = 8;
    static constexpr int kCombs = 8;      // per channel
    static constexpr int kAllPasses = 4;  // per channel
    static constexpr int kParamSize = 1;
    static constexpr int kParamDamp = 2;
    static constexpr int kParamMix = 3;
    static constexpr double kTableRate = 44100.0;
    static constexpr std::array<int, kCombs> LPFCF_EVENS{1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
    static constexpr std::array<int, kCombs> LPFCF_ODDS{1139, 1211, 1300, 1379, 1445, 1514, 1580, 1640};
    static constexpr std::array<int, kAllPasses> APF_EVENS{556, 441, 341, 225};
    static constexpr std::array<int, kAllPasses> APF_ODDS{579, 464, 364, 248};

    Reverb1Effect(const double* params, const ZVAL_DeviceProps& props);

    // Size and damp [0, 1] apply at the next block; mix [0, 1] is ramped.
    void SetSize(double size);
    void SetDamp(double damp);
    void SetMix(double mix);

    void UpdateParam(int index, double value) override;
    // Rebuilds the filters for a new rate (cutting the tail), adds or removes
    // channels; with the rate unchanged the existing channels keep their tails.
    void DeviceUpdated(const ZVAL_DeviceProps& props) override;
    // Processes the channel count of the last device update (frames that
    // many samples apart), capped at `channels` so that a narrower block is
    // never overrun.
    void Process(float* samples, int channels, int frames) override;

    int GetFs() const { return m_rate; }
    int GetChannels() const { return m_channels; }
    const LowPassFeedbackCombFilter& GetComb(int channel, int k) const { return m_combs[channel * kCombs + k]; }
    const AllPassFilter& GetAllPass(int channel, int k) const { return m_allPasses[channel * kAllPasses + k]; }

private:
    void ApplySize(double size);
    void ApplyDamp(double damp);
    void TuneComb(LowPassFeedbackCombFilter& comb) const;
    void BuildChannel(int channel, double scale);
    void FreeChannel(int channel);
    bool ChannelsReady() const;

    std::array<LowPassFeedbackCombFilter, kMaxChannels * kCombs> m_combs;
    std::array<AllPassFilter, kMaxChannels * kAllPasses> m_allPasses;
    LinearRampParam m_mix;
    float m_room = 0.0f;
    float m_damp = 0.0f;
    int m_rate = 0;
    int m_channels = 0;
    bool m_ready = true;  // every built channel has its buffers
    bool m_loggedMissingBuffers = false;
    PostedParams m_posted;
};

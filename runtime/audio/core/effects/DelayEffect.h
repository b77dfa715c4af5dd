// The echo: DelayLine, a multichannel circular buffer with fractional reads,
// and DelayEffect (type 1), which reads the line `time` seconds back, feeds
// the read back with the input and mixes it with the dry signal.
//
// Invariants: the line holds five seconds at the device rate (plus one
// frame), allocated and cleared at every device change, so Process never
// allocates; a line that could not be allocated leaves the effect passing
// its input through unchanged. Time, feedback and mix are 720-frame ramps;
// new values are posted by the main thread and taken at the start of a block.
#pragma once

#include <cstdint>

#include "runtime/audio/core/mixer/AudioBuffer.h"
#include "runtime/audio/core/mixer/AudioEffect.h"
#include "runtime/audio/core/mixer/EffectParams.h"

class DelayLine : public AudioBuffer {
public:
    DelayLine() = default;
    ~DelayLine();

    // Channels below 1 become 1. The write positions survive unless the
    // line gains channels; the samples are sized and zeroed.
    void ExpandToFit(int channels, int frames);
    void SetFs(int rate) { m_rate = rate; }
    int GetFs() const { return m_rate; }
    // Advances the channel's write position and stores the value there.
    void Write(int channel, float value);
    // The sample `seconds` behind the newest one, interpolated linearly
    // between the two frames around it.
    float Read(int channel, double seconds) const;
    bool IsReady() const { return m_positions != nullptr && GetData() != nullptr; }

private:
    int32_t* m_positions = nullptr;
    int m_positionChannels = 0;
    int m_rate = 0;
};

class DelayEffect : public AudioEffect {
public:
    static constexpr int kParamTime = 1;
    static constexpr int kParamFeedback = 2;
    static constexpr int kParamMix = 3;
    static constexpr double kMaxTime = 5.0;  // seconds

    DelayEffect(const double* params, const ZVAL_DeviceProps& props);

    // Time in seconds [0, 5], feedback and mix [0, 1], each ramped.
    void SetTime(double seconds);
    void SetFeedback(double feedback);
    void SetMix(double mix);

    void UpdateParam(int index, double value) override;
    // Resizes and clears the line for five seconds at the new rate.
    void DeviceUpdated(const ZVAL_DeviceProps& props) override;
    void Process(float* samples, int channels, int frames) override;

    const DelayLine& GetLine() const { return m_line; }

private:
    PostedParams m_posted;
    LinearRampParam m_time;
    LinearRampParam m_feedback;
    LinearRampParam m_mix;
    DelayLine m_line;
    bool m_loggedMissingLine = false;
};

/*
 * Renders the echo in place over interleaved frames. The setters clamp a value and post it,
 * Process takes the posted values before its first frame, and from then on the three ramps move
 * once per frame. For each sample Process reads the line first and writes it afterwards, so the
 * feedback uses older output only. DeviceUpdated has to size the line and set its rate before any
 * read, because Read turns seconds into frames with that rate.
 */
#include "runtime/audio/core/effects/DelayEffect.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "runtime/audio/core/host/Log.h"
#include "runtime/audio/core/host/Memory.h"

DelayLine::~DelayLine() {
    if (m_positions != nullptr) zval::free(m_positions);
}

// The position array is replaced only when it is missing or too small, and then all positions
// restart at 0. If the allocation fails the channel count becomes 0, which makes Write and Read
// return early.
void DelayLine::ExpandToFit(int channels, int frames) {
    channels = std::max(channels, 1);
    if (m_positions == nullptr || m_positionChannels < channels) {
        if (m_positions != nullptr) zval::free(m_positions);
        m_positions = static_cast<int32_t*>(zval::malloc(size_t(channels) * sizeof(int32_t)));
        m_positionChannels = m_positions != nullptr ? channels : 0;
        if (m_positions != nullptr) std::memset(m_positions, 0, size_t(channels) * sizeof(int32_t));
    }
    AudioBuffer::ExpandToFit(channels, frames);
}

// The position moves before the store, so it names the newest sample afterwards. The line must
// hold at least one frame, since the position is taken modulo that count.
void DelayLine::Write(int channel, float value) {
    if (m_positions == nullptr || channel < 0 || channel >= m_positionChannels) return;
    int32_t& position = m_positions[channel];
    position = (position + 1) % GetNumFrames();
    AudioBuffer::Write(channel, position, value);
}

// At 48000 Hz, 0.0001 s is 4.8 frames: whole is 4 and frac 0.8. From position 2 in a line of
// 240001 frames, near is -2, wrapped to 239999, and far is 239998; the result lies 0.8 of the way
// from near to far.
float DelayLine::Read(int channel, double seconds) const {
    if (m_positions == nullptr || channel < 0 || channel >= m_positionChannels) return 0.0f;
    const int frames = GetNumFrames();
    const double d = m_rate * seconds;
    const int whole = static_cast<int>(d);
    const double frac = d - whole;
    int near = m_positions[channel] - whole;
    while (near < 0) near += frames;
    int far = m_positions[channel] - whole - 1;
    while (far < 0) far += frames;
    const float nearValue = AudioBuffer::Read(channel, near);
    const float farValue = AudioBuffer::Read(channel, far);
    return static_cast<float>(nearValue + double(farValue - nearValue) * frac);
}

DelayEffect::DelayEffect(const double* params, const ZVAL_DeviceProps& props) {
    SetBypassState(params[kParamBypass]);
    m_time.Reset(ClampParam(params[kParamTime], 0.0, kMaxTime));
    m_feedback.Reset(ClampParam(params[kParamFeedback], 0.0, 1.0));
    m_mix.Reset(ClampParam(params[kParamMix], 0.0, 1.0));
    // The line takes its size from the device, so a new effect is ready to render without waiting
    // for a device change.
    DeviceUpdated(props);
}

void DelayEffect::SetTime(double seconds) { m_posted.Post(kParamTime, ClampParam(seconds, 0.0, kMaxTime)); }
void DelayEffect::SetFeedback(double feedback) { m_posted.Post(kParamFeedback, ClampParam(feedback, 0.0, 1.0)); }
void DelayEffect::SetMix(double mix) { m_posted.Post(kParamMix, ClampParam(mix, 0.0, 1.0)); }

void DelayEffect::UpdateParam(int index, double value) {
    // The entries follow the parameter numbers 1 to 3; table and constants must change together.
    static constexpr void (DelayEffect::*const kSetters[])(double) = {&DelayEffect::SetTime, &DelayEffect::SetFeedback,
                                                                      &DelayEffect::SetMix};
    SetParam(kSetters, index, value);
}

void DelayEffect::DeviceUpdated(const ZVAL_DeviceProps& props) {
    // Five seconds at the rate, counted as the float product truncated.
    const float span = static_cast<float>(props.sampleRate) * static_cast<float>(kMaxTime);
    // 48000 Hz gives 240001 frames. The extra frame keeps a full five-second read from landing on
    // the newest sample. A negative rate still gives one frame.
    const int frames = std::max(static_cast<int>(span), 0) + 1;
    m_line.ExpandToFit(std::max(props.numChannels, 1), frames);
    m_line.SetFs(props.sampleRate);
    if (!m_line.IsReady() && !m_loggedMissingLine) {
        m_loggedMissingLine = true;
        zval::log::_prelog(zval::log::kError, "Error: no memory for a delay line of %d frames; the delay is off",
                           frames);
    }
}

void DelayEffect::Process(float* samples, int channels, int frames) {
    if (frames < 1) return;
    m_posted.Take([this](int index, double value) {
        if (index == kParamTime) m_time.Set(value);
        if (index == kParamFeedback) m_feedback.Set(value);
        if (index == kParamMix) m_mix.Set(value);
    });
    // Without a line (no memory) the input passes as it came: writing into
    // nothing or silencing the bus would both be wrong.
    const bool ready = m_line.IsReady() && channels <= m_line.GetNumChannels();
    const bool bypassed = GetBypassState();
    for (int frame = 0; frame < frames; ++frame) {
        // The ramps move even when no audio is rendered, so a glide keeps its length in frames.
        m_time.Advance();
        m_feedback.Advance();
        m_mix.Advance();
        if (channels < 1 || !ready) continue;
        const double t = m_time.Get();
        const double fb = m_feedback.Get();
        // Bypass only mutes the echo; the line is still fed, so its content is current when bypass
        // ends.
        const double wet = bypassed ? 0.0 : m_mix.Get();
        float* sample = samples + size_t(frame) * channels;
        for (int c = 0; c < channels; ++c) {
            const float x = sample[c];
            const float delayed = m_line.Read(c, t);
            // With feedback 0.5 an impulse of 1 comes back as 1, 0.5, 0.25; the mix does not
            // affect what is stored.
            m_line.Write(c, static_cast<float>(delayed * fb + x));
            sample[c] = static_cast<float>(delayed * wet + static_cast<float>(x * (1.0 - wet)));
        }
    }
}

/*
 * Renders a reverb from banks of comb and all-pass filters that each own a heap buffer.
 * DeviceUpdated builds or frees the filters per channel, while Process scales the input down, sums
 * the combs, passes the sum through the all-passes and mixes the result with the dry sample. Room
 * and damp values are kept in the effect as well as in the combs, so that newly built combs start
 * with the current settings. Step does not check its buffer; m_ready guards it for the whole
 * block.
 */
#include "runtime/audio/core/effects/Reverb1Effect.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <utility>

#include "runtime/audio/core/host/Log.h"
#include "runtime/audio/core/host/Memory.h"

namespace {

constexpr float kInputScale = 0.015f;
constexpr float kRoomScale = 0.28f;
constexpr float kRoomOffset = 0.7f;
constexpr float kDampScale = 0.4f;
constexpr float kAllPassFeedback = 0.5f;

// Zero and subnormal floats (all exponent bits clear) become 0.
float Flushed(float value) { return std::fpclassify(value) == FP_SUBNORMAL ? 0.0f : value; }

// Returns null when there is no memory; the filters keep that null and HasBuffer reports it.
float* NewSamples(int size) {
    auto* buffer = static_cast<float*>(zval::malloc(size_t(size) * sizeof(float)));
    if (buffer != nullptr) std::memset(buffer, 0, size_t(size) * sizeof(float));
    return buffer;
}

// NaN comes out as 1, because std::min keeps its first argument when the comparison fails.
float Clamped01(float value) { return std::max(std::min(1.0f, value), 0.0f); }

// At 48000 Hz the table value 1116 becomes 1214.69 and rounds to 1215. The minimum of 1 leaves a
// valid slot for the index.
int ScaledLength(int tableValue, double scale) { return std::max(static_cast<int>(std::round(tableValue * scale)), 1); }

}  // namespace

LowPassFeedbackCombFilter::LowPassFeedbackCombFilter(int size) : m_size(std::max(size, 1)) {
    m_buffer = NewSamples(m_size);
}

// The member initialisers have already set the buffer to null, so the assignment has nothing to
// release.
LowPassFeedbackCombFilter::LowPassFeedbackCombFilter(LowPassFeedbackCombFilter&& other) noexcept {
    *this = std::move(other);
}

LowPassFeedbackCombFilter& LowPassFeedbackCombFilter::operator=(LowPassFeedbackCombFilter&& other) noexcept {
    // Without this test a self-move would free the buffer and then keep the loss.
    if (this == &other) return *this;
    Release();
    // The source is left with null, so the buffer has one owner and is freed once.
    m_buffer = std::exchange(other.m_buffer, nullptr);
    m_size = std::exchange(other.m_size, 0);
    m_index = std::exchange(other.m_index, 0);
    m_damp1 = other.m_damp1;
    m_damp2 = other.m_damp2;
    m_feedback = other.m_feedback;
    m_store = other.m_store;
    return *this;
}

LowPassFeedbackCombFilter::~LowPassFeedbackCombFilter() { Release(); }

void LowPassFeedbackCombFilter::Release() {
    if (m_buffer != nullptr) zval::free(m_buffer);
    m_buffer = nullptr;
}

void LowPassFeedbackCombFilter::SetFeedback(float feedback) { m_feedback = Clamped01(feedback); }

void LowPassFeedbackCombFilter::SetDamp(float damp) {
    m_damp1 = Clamped01(damp);
    m_damp2 = 1.0f - m_damp1;
}

float LowPassFeedbackCombFilter::Step(float in) {
    const float out = Flushed(m_buffer[m_index]);
    // A decaying tail would otherwise sink into subnormal values, which many processors handle
    // slowly.
    m_store = Flushed(m_store * m_damp1 + out * m_damp2);
    m_buffer[m_index] = m_store * m_feedback + in;
    if (++m_index >= m_size) m_index = 0;
    return out;
}

AllPassFilter::AllPassFilter(int size) : m_size(std::max(size, 1)) { m_buffer = NewSamples(m_size); }

AllPassFilter::AllPassFilter(AllPassFilter&& other) noexcept { *this = std::move(other); }

AllPassFilter& AllPassFilter::operator=(AllPassFilter&& other) noexcept {
    if (this == &other) return *this;
    Release();
    m_buffer = std::exchange(other.m_buffer, nullptr);
    m_size = std::exchange(other.m_size, 0);
    m_index = std::exchange(other.m_index, 0);
    m_feedback = other.m_feedback;
    return *this;
}

AllPassFilter::~AllPassFilter() { Release(); }

void AllPassFilter::Release() {
    if (m_buffer != nullptr) zval::free(m_buffer);
    m_buffer = nullptr;
}

void AllPassFilter::SetFeedback(float feedback) { m_feedback = Clamped01(feedback); }

// With feedback 0.5 an impulse of 1 gives -1 at once, then 1 after m_size calls and 0.5 after
// twice as many.
float AllPassFilter::Step(float in) {
    const float bufout = Flushed(m_buffer[m_index]);
    m_buffer[m_index] = in + bufout * m_feedback;
    if (++m_index >= m_size) m_index = 0;
    return bufout - in;
}

Reverb1Effect::Reverb1Effect(const double* params, const ZVAL_DeviceProps& props) {
    SetBypassState(params[kParamBypass]);
    // No channel exists yet, so these two calls only store the room and damp values; DeviceUpdated
    // then builds combs that use them and must come last.
    ApplySize(params[kParamSize]);
    ApplyDamp(params[kParamDamp]);
    m_mix.Reset(ClampParam(params[kParamMix], 0.0, 1.0));
    DeviceUpdated(props);
}

void Reverb1Effect::SetSize(double size) { m_posted.Post(kParamSize, ClampParam(size, 0.0, 1.0)); }
void Reverb1Effect::SetDamp(double damp) { m_posted.Post(kParamDamp, ClampParam(damp, 0.0, 1.0)); }
void Reverb1Effect::SetMix(double mix) { m_posted.Post(kParamMix, ClampParam(mix, 0.0, 1.0)); }

void Reverb1Effect::UpdateParam(int index, double value) {
    static constexpr void (Reverb1Effect::*const kSetters[])(double) = {
        &Reverb1Effect::SetSize, &Reverb1Effect::SetDamp, &Reverb1Effect::SetMix};
    SetParam(kSetters, index, value);
}

void Reverb1Effect::ApplySize(double size) {
    // Size 0 to 1 maps to a feedback of 0.7 to 0.98, and 0.5 gives 0.84. Staying below 1 makes the
    // tail die away.
    m_room = static_cast<float>(ClampParam(size, 0.0, 1.0) * double(kRoomScale) + double(kRoomOffset));
    for (int i = 0; i < m_channels * kCombs; ++i) m_combs[i].SetFeedback(m_room);
}

void Reverb1Effect::ApplyDamp(double damp) {
    m_damp = static_cast<float>(ClampParam(damp, 0.0, 1.0) * double(kDampScale));
    for (int i = 0; i < m_channels * kCombs; ++i) m_combs[i].SetDamp(m_damp);
}

void Reverb1Effect::TuneComb(LowPassFeedbackCombFilter& comb) const {
    comb.SetFeedback(m_room);
    comb.SetDamp(m_damp);
}

// Odd channels use lengths 23 samples longer than even ones before scaling, so the two sides of a
// stereo pair get different tails. Assigning a new filter frees the old buffer and starts from
// silence.
void Reverb1Effect::BuildChannel(int channel, double scale) {
    const bool odd = channel % 2 != 0;
    for (int k = 0; k < kCombs; ++k) {
        LowPassFeedbackCombFilter& comb = m_combs[channel * kCombs + k];
        comb = LowPassFeedbackCombFilter(ScaledLength((odd ? LPFCF_ODDS : LPFCF_EVENS)[k], scale));
        TuneComb(comb);
    }
    for (int k = 0; k < kAllPasses; ++k) {
        AllPassFilter& allPass = m_allPasses[channel * kAllPasses + k];
        allPass = AllPassFilter(ScaledLength((odd ? APF_ODDS : APF_EVENS)[k], scale));
        allPass.SetFeedback(kAllPassFeedback);
    }
}

// Assigning an empty filter releases the buffer through the move assignment.
void Reverb1Effect::FreeChannel(int channel) {
    for (int k = 0; k < kCombs; ++k) m_combs[channel * kCombs + k] = LowPassFeedbackCombFilter();
    for (int k = 0; k < kAllPasses; ++k) m_allPasses[channel * kAllPasses + k] = AllPassFilter();
}

bool Reverb1Effect::ChannelsReady() const {
    for (int i = 0; i < m_channels * kCombs; ++i) {
        if (!m_combs[i].HasBuffer()) return false;
    }
    for (int i = 0; i < m_channels * kAllPasses; ++i) {
        if (!m_allPasses[i].HasBuffer()) return false;
    }
    return true;
}

// The loops compare the old m_channels with the new count, so both members are updated only after
// them. Going from 2 to 6 channels at the same rate builds channels 2 to 5 and leaves 0 and 1
// alone.
void Reverb1Effect::DeviceUpdated(const ZVAL_DeviceProps& props) {
    const int newChannels = std::clamp(props.numChannels, 0, kMaxChannels);
    const double scale = props.sampleRate / kTableRate;
    if (props.sampleRate != m_rate) {
        for (int channel = 0; channel < m_channels; ++channel) BuildChannel(channel, scale);
    }
    for (int channel = m_channels; channel < newChannels; ++channel) BuildChannel(channel, scale);
    for (int channel = newChannels; channel < m_channels; ++channel) FreeChannel(channel);
    m_rate = props.sampleRate;
    m_channels = newChannels;
    // ChannelsReady walks m_channels, so the new count must be stored first.
    m_ready = ChannelsReady();
    if (!m_ready && !m_loggedMissingBuffers) {
        m_loggedMissingBuffers = true;
        zval::log::_prelog(zval::log::kError, "Error: no memory for the reverb's filters; the reverb is off");
    }
}

void Reverb1Effect::Process(float* samples, int channels, int frames) {
    if (frames < 1) return;
    m_posted.Take([this](int index, double value) {
        // Size and damp change the combs in one step before the first frame; the mix glides.
        if (index == kParamSize) ApplySize(value);
        if (index == kParamDamp) ApplyDamp(value);
        if (index == kParamMix) m_mix.Set(value);
    });
    // The built channel count, but never more than the block holds: a block
    // narrower than the device must not be read or written past its end.
    const int n = std::min(m_channels, channels);
    if (n < 1 || !m_ready) {
        // No filters (or no memory for them): the input passes as it came.
        for (int frame = 0; frame < frames; ++frame) m_mix.Advance();
        return;
    }
    const bool bypassed = GetBypassState();
    for (int frame = 0; frame < frames; ++frame) {
        m_mix.Advance();
        // Under bypass the filters still run with a wet share of 0, so the tail is current when
        // bypass ends.
        const float wet = bypassed ? 0.0f : m_mix.Get();
        const float dry = 1.0f - wet;
        float* sample = samples + size_t(frame) * n;
        for (int c = 0; c < n; ++c) {
            const float x = sample[c];
            // A comb with feedback 0.98 raises a constant input 50 times, and eight of them are
            // summed, so the input is scaled down first.
            const float in = x * kInputScale;
            float acc = 0.0f;
            for (int k = 0; k < kCombs; ++k) acc += m_combs[c * kCombs + k].Step(in);
            // Each all-pass takes the output of the one before, unlike the combs, which share one
            // input.
            for (int k = 0; k < kAllPasses; ++k) acc = m_allPasses[c * kAllPasses + k].Step(acc);
            sample[c] = acc * wet + x * dry;
        }
    }
}

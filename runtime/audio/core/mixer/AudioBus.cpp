/*
 * Runs a bus's block through its effects and gain, and tells the resting output when a setting
 * changes. SettledOnSilence repeats the early exits of Process, so the two must change together,
 * or a bus could be taken for silent while it still has work.
 */
#include "runtime/audio/core/mixer/AudioBus.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include "runtime/audio/core/MixerRest.h"
#include "runtime/audio/core/mixer/AudioMixer.h"

int AudioBus::handle_src = 0;

// Handles follow construction order, so the bus built first gets 0.
AudioBus::AudioBus() : m_handle(handle_src++) {}

std::shared_ptr<AudioEffect> AudioBus::GetEffect(int index) const {
    if (index < 0 || index >= kEffectSlots) return nullptr;
    return m_effects[index];
}

void AudioBus::SetBypassState(bool bypass) {
    m_bypass.store(bypass, std::memory_order_relaxed);
    aluMixerRest().Changed();
}

void AudioBus::SetGain(double gain) {
    m_gainStage.SetGain(gain);
    aluMixerRest().Changed();
}

void AudioBus::SetEffect(int index, std::shared_ptr<AudioEffect> effect) {
    if (index < 0 || index >= kEffectSlots) return;
    // Declared outside the lock so that a replaced effect whose last reference this is gets
    // destroyed after the mutex is released.
    std::shared_ptr<AudioEffect> old;
    if (g_pAudioMixer != nullptr) {
        std::lock_guard<zval::mutex> hold(g_pAudioMixer.load()->GetMutex());
        old = std::exchange(m_effects[index], std::move(effect));
    } else {
        old = std::exchange(m_effects[index], std::move(effect));
    }
    // Counted after the swap, so a look prompted by the count finds the new effect.
    aluMixerRest().Changed();
}

bool AudioBus::SettledOnSilence() const {
    if (GetBypassState()) return true;
    if (!m_isMainBus && m_emitters.empty()) return true;
    for (const std::shared_ptr<AudioEffect>& effect : m_effects)
        if (effect) return false;
    return m_gainStage.SettledOnSilence();
}

void AudioBus::LinkEmitter(BusEmitter* emitter) {
    if (std::find(m_emitters.begin(), m_emitters.end(), emitter) == m_emitters.end()) m_emitters.push_back(emitter);
    aluMixerRest().Changed();
}

void AudioBus::UnlinkEmitter(BusEmitter* emitter) {
    auto found = std::find(m_emitters.begin(), m_emitters.end(), emitter);
    if (found != m_emitters.end()) m_emitters.erase(found);
}

void AudioBus::Process(int channels, int frames) {
    if (GetBypassState()) return;
    if (!m_isMainBus && m_emitters.empty()) return;
    float* samples = m_mixBuffer.GetData();
    // Slots run in index order, each on the previous one's output, and the gain stage scales the
    // result.
    for (const std::shared_ptr<AudioEffect>& effect : m_effects) {
        if (effect) effect->Process(samples, channels, frames);
    }
    m_gainStage.Process(samples, channels, frames);
}

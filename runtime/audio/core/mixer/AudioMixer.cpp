/*
 * Mixes in two stages: each listed bus processes its own buffer and is summed into the main bus,
 * which then processes the total and adds it to the output. Changes to the bus list and to
 * emitters' links take the mutex that the render thread holds through a pass, so a pass meets
 * either the old arrangement or the new one. Effects are registered as shared pointers, so erasing
 * a handle drops only the registry's reference.
 */
#include "runtime/audio/core/mixer/AudioMixer.h"

#include <algorithm>
#include <cstddef>
#include <mutex>

#include "runtime/audio/core/MixerRest.h"

std::atomic<AudioMixer*> g_pAudioMixer{nullptr};

namespace {

void AddInto(float* out, const float* in, int channels, int frames) {
    const size_t count = size_t(channels) * size_t(frames);
    for (size_t i = 0; i < count; ++i) out[i] += in[i];
}

}  // namespace

AudioMixer::AudioMixer() : m_mainBus(std::make_unique<AudioBus>()) { m_mainBus->m_isMainBus = true; }

AudioMixer::~AudioMixer() = default;

int AudioMixer::CreateBus() {
    std::lock_guard<zval::mutex> hold(m_mutex);
    m_buses.push_back(std::make_unique<AudioBus>());
    aluMixerRest().Changed();
    return m_buses.back()->GetHandle();
}

void AudioMixer::DestroyBus(AudioBus* bus) {
    // The search needs no mutex because only the main thread changes the list. The main bus is not
    // in the list, so it is never found here.
    auto found = std::find_if(m_buses.begin(), m_buses.end(), [bus](const auto& owned) { return owned.get() == bus; });
    if (found == m_buses.end()) return;
    // Declared outside the locked block so that the bus is destroyed after the mutex is released
    // and its destructor does not hold up the render thread.
    std::unique_ptr<AudioBus> doomed;
    {
        std::lock_guard<zval::mutex> hold(m_mutex);
        // Emitters move before the bus goes, so that none is left pointing at it.
        for (BusEmitter* emitter : bus->GetLinkedEmitters()) {
            m_mainBus->LinkEmitter(emitter);
            emitter->SetBus(m_mainBus.get());
        }
        doomed = std::move(*found);
        m_buses.erase(found);
    }
    aluMixerRest().Changed();
}

AudioBus* AudioMixer::GetBusWithHandle(int handle) {
    if (m_mainBus->GetHandle() == handle) return m_mainBus.get();
    for (const auto& bus : m_buses) {
        if (bus->GetHandle() == handle) return bus.get();
    }
    return nullptr;
}

void AudioMixer::LinkEmitterToBus(BusEmitter* emitter, AudioBus* bus) {
    // An emitter already on the bus returns here, which keeps it from being linked a second time.
    if (emitter == nullptr || bus == nullptr || emitter->GetBus() == bus) return;
    std::lock_guard<zval::mutex> hold(m_mutex);
    if (AudioBus* current = emitter->GetBus()) current->UnlinkEmitter(emitter);
    bus->LinkEmitter(emitter);
    emitter->SetBus(bus);
}

int AudioMixer::CreateEffect(ZVAL_EffectType type, const double* params) {
    std::shared_ptr<AudioEffect> effect = AudioEffect::Create(type, params, ZVAL_DeviceGetProps());
    if (!effect) return -1;
    const int handle = effect->GetHandle();
    m_effects[handle] = std::move(effect);
    return handle;
}

void AudioMixer::DestroyEffect(int handle) { m_effects.erase(handle); }

std::shared_ptr<AudioEffect> AudioMixer::GetFxWithHandle(int handle) {
    auto found = m_effects.find(handle);
    return found != m_effects.end() ? found->second : nullptr;
}

void AudioMixer::DeviceUpdated(const ZVAL_DeviceProps& props) {
    std::lock_guard<zval::mutex> hold(m_mutex);
    for (const auto& [handle, registered] : m_effects) {
        std::shared_ptr<AudioEffect> effect = registered;
        effect->DeviceUpdated(props);
    }
}

void AudioMixer::ResizeAndClearBuffers(int scratchChannels, int outputChannels, int frames) {
    m_tempMixBuffer.ExpandToFit(scratchChannels, frames);
    m_bypassBuffer.ExpandToFit(outputChannels, frames);
    m_mainBus->GetMixBuffer().ExpandToFit(outputChannels, frames);
    for (const auto& bus : m_buses) bus->GetMixBuffer().ExpandToFit(outputChannels, frames);
}

void AudioMixer::Process(float* out, int channels, int frames) {
    // With no channels or no frames nothing is summed, but every bus still runs its Process.
    const bool sum = channels >= 1 && frames >= 1;
    float* main = m_mainBus->GetMixBuffer().GetData();
    for (const auto& bus : m_buses) {
        bus->Process(channels, frames);
        if (sum) AddInto(main, bus->GetMixBuffer().GetData(), channels, frames);
    }
    m_mainBus->Process(channels, frames);
    if (sum) AddInto(out, main, channels, frames);
}

bool AudioMixer::SettledOnSilence() const {
    if (!m_mainBus->SettledOnSilence()) return false;
    for (const auto& bus : m_buses)
        if (!bus->SettledOnSilence()) return false;
    return true;
}

void AudioMixer::ProcessBus(AudioBus* bus, float* out, int channels, int frames) {
    bus->Process(channels, frames);
    if (channels >= 1 && frames >= 1) AddInto(out, bus->GetMixBuffer().GetData(), channels, frames);
}

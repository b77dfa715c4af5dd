// AudioMixer: the engine's one mixer (g_pAudioMixer). It owns the main bus
// and the other buses, a registry of effects by handle, and the scratch and
// bypass buffers of the render routine. The render thread holds the mutex
// for a whole pass (before the context's lock); on the main thread it guards
// bus creation and removal, slot changes, emitter moves and device updates.
// Main-thread only: the registry, the bus list's order of creation.
#pragma once

#include <atomic>
#include <memory>
#include <unordered_map>
#include <vector>

#include "runtime/audio/core/host/Mutex.h"
#include "runtime/audio/core/mixer/AudioBus.h"

class AudioMixer {
public:
    AudioMixer();
    ~AudioMixer();
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    AudioBus* GetMainBus() { return m_mainBus.get(); }
    // A new bus at the end of the list; its handle.
    int CreateBus();
    // Moves the bus's emitters to the main bus, then deletes it. The main
    // bus and buses not in the list are left alone.
    void DestroyBus(AudioBus* bus);
    // The main bus, else the first bus in the list with the handle, else null.
    AudioBus* GetBusWithHandle(int handle);
    // Takes the emitter off its bus and links it to `bus` (and its voices).
    void LinkEmitterToBus(BusEmitter* emitter, AudioBus* bus);
    void LinkEmitterToMainBus(BusEmitter* emitter) { LinkEmitterToBus(emitter, GetMainBus()); }

    // Makes an effect for the current device and registers it; its handle,
    // or -1 (and nothing registered) for a type that makes no effect.
    int CreateEffect(ZVAL_EffectType type, const double* params);
    void DestroyEffect(int handle);
    std::shared_ptr<AudioEffect> GetFxWithHandle(int handle);
    // Tells every registered effect of the new device (not the gain stages).
    void DeviceUpdated(const ZVAL_DeviceProps& props);

    AudioBuffer& GetTempMixBuffer() { return m_tempMixBuffer; }
    AudioBuffer& GetBypassBuffer() { return m_bypassBuffer; }
    // Grows and zeroes the scratch (scratchChannels), the bypass buffer and
    // every bus's mix buffer (outputChannels) for `frames` frames.
    void ResizeAndClearBuffers(int scratchChannels, int outputChannels, int frames);
    // Processes every bus and sums it into the main bus, processes the main
    // bus and adds it to `out` (added to, not overwritten). Called with the
    // mutex held, after the bus buffers are filled.
    void Process(float* out, int channels, int frames);
    // Whether Process of silent buses gives silence and leaves every bus as
    // it was (each bus's SettledOnSilence). Called with the mutex held.
    bool SettledOnSilence() const;
    // One bus's Process, then its mix buffer added to `out`.
    void ProcessBus(AudioBus* bus, float* out, int channels, int frames);

    zval::mutex& GetMutex() { return m_mutex; }

private:
    zval::mutex m_mutex;
    std::unique_ptr<AudioBus> m_mainBus;
    std::vector<std::unique_ptr<AudioBus>> m_buses;
    AudioBuffer m_tempMixBuffer;
    AudioBuffer m_bypassBuffer;
    std::unordered_map<int, std::shared_ptr<AudioEffect>> m_effects;
};

// The engine's mixer, from engine start to engine quit; null otherwise.
// Atomic: the render thread reads it while the engine starts and stops.
extern std::atomic<AudioMixer*> g_pAudioMixer;

// AudioBus: a mix buffer that voices are mixed into, run through eight
// effect slots and a gain stage. Buses belong to the mixer; the main bus
// (handle 0 in a run) sums all the others. A bus other than the main bus
// runs its effects only while emitters are linked to it; a bypassed bus
// skips effects and gain but still hands on its dry mix.
#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <vector>

#include "runtime/audio/core/effects/GainEffect.h"
#include "runtime/audio/core/mixer/AudioBuffer.h"
#include "runtime/audio/core/mixer/BusEmitter.h"

class AudioBus {
public:
    static constexpr int kEffectSlots = 8;
    // Bus parameter indices (0 is bypass).
    static constexpr int kParamGain = 1;

    AudioBus();
    AudioBus(const AudioBus&) = delete;
    AudioBus& operator=(const AudioBus&) = delete;

    int GetHandle() const { return m_handle; }
    // Plain stores without the mutex; the render thread reads the current value.
    // Each setter below counts a change for a resting output (MixerRest).
    bool GetBypassState() const { return m_bypass.load(std::memory_order_relaxed); }
    void SetBypassState(bool bypass);
    double GetGain() const { return m_gainStage.GetGain(); }
    void SetGain(double gain);

    const std::array<std::shared_ptr<AudioEffect>, kEffectSlots>& GetEffects() const { return m_effects; }
    // Empty for an empty slot or an index outside 0-7.
    std::shared_ptr<AudioEffect> GetEffect(int index) const;
    // Under the mixer's mutex; an index outside 0-7 does nothing.
    void SetEffect(int index, std::shared_ptr<AudioEffect> effect);

    AudioBuffer& GetMixBuffer() { return m_mixBuffer; }
    // Appends the emitter unless it is linked already.
    void LinkEmitter(BusEmitter* emitter);
    // Removes its first occurrence, keeping the order of the rest.
    void UnlinkEmitter(BusEmitter* emitter);
    const std::vector<BusEmitter*>& GetLinkedEmitters() const { return m_emitters; }

    // Runs the effects and the gain stage in place on the mix buffer, whose
    // dimensions in use are at least channels x frames.
    void Process(int channels, int frames);
    // Whether Process of a silent mix buffer leaves it silent and changes
    // nothing: a bus that does not run (bypassed, or not the main bus and
    // without emitters), or one with no effects whose gain has settled.
    bool SettledOnSilence() const;

    static int handle_src;  // the next handle

private:
    friend class AudioMixer;

    int m_handle;
    std::atomic<bool> m_bypass{false};
    GainEffect m_gainStage;
    std::array<std::shared_ptr<AudioEffect>, kEffectSlots> m_effects;
    AudioBuffer m_mixBuffer;
    std::vector<BusEmitter*> m_emitters;
    bool m_isMainBus = false;
};

// CEmitter: a point in space that voices play from. It carries position,
// velocity, falloff, a gain ramp, pitch and listener mask for its voices,
// the bus they are mixed into, and the list of voices playing on it (not
// owned; a slot emptied by a voice that left stays for the next one). An
// emitter links itself to the mixer's main bus when made and reset, and
// unlinks itself from its bus when destroyed, so a bus never lists an
// emitter that is gone. Main thread; SetBus runs under the mixer's lock.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/audio/core/mixer/BusEmitter.h"
#include "runtime/audio/zval/TimeRamp.h"

class CNoise;

class CEmitter final : public BusEmitter {
public:
    static constexpr float kDefaultReferenceDistance = 100.0f;
    static constexpr float kDefaultMaxDistance = 100000.0f;
    static constexpr float kDefaultFalloffFactor = 1.0f;

    CEmitter();
    ~CEmitter();
    CEmitter(const CEmitter&) = delete;
    CEmitter& operator=(const CEmitter&) = delete;

    // Every setting back to its default, no voices, on the main bus.
    void Reset();
    // Into the first empty slot or the slot of a voice no longer active; else appended.
    void AddNoiseToEmitter(CNoise* voice);
    // The voice's slot is emptied and the voice forgets the emitter.
    void RemoveNoiseFromEmitter(CNoise* voice);

    AudioBus* GetBus() const override { return m_bus; }
    // Stores the bus and moves the sources of the emitter's voices to it.
    void SetBus(AudioBus* bus) override;

    const std::vector<CNoise*>& GetVoices() const { return m_voices; }

    float x = 0.0f, y = 0.0f, z = 0.0f;
    float vx = 0.0f, vy = 0.0f, vz = 0.0f;
    bool active = false;
    float falloffRef = kDefaultReferenceDistance;
    float falloffMax = kDefaultMaxDistance;
    float falloffFactor = kDefaultFalloffFactor;
    TimeRampedParamLinear gain{1.0f};
    float pitch = 1.0f;
    int32_t listenerMask;

private:
    void SetDefaults();

    std::vector<CNoise*> m_voices;
    AudioBus* m_bus = nullptr;
};

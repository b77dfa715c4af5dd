// CNoise: one voice, one playing instance of a sound on one core source
// (slot n of the engine's voice table always uses source n). The record
// holds what the voice took over from its play request and its own gain,
// pitch, offset and loop section. A voice's loop section reads as nothing
// unless the voice is active, not stopping and holds a source. Destroying
// a voice takes its gain off the list of running ramps.
#pragma once

#include <cstdint>

#include "runtime/audio/zval/TimeRamp.h"

class BusEmitter;

// Sound ids at or above this are voice handles.
constexpr int32_t BASE_SOUND_INDEX = 400000;
// The next voice handle: counts up from BASE_SOUND_INDEX + 1 for the life of
// the process, never reused.
extern int32_t g_NoiseHandleIndex;
// The listener mask new voices and emitters take.
extern uint32_t g_GlobalListenerMask;

class CNoise {
public:
    CNoise() = default;
    CNoise(const CNoise&) = delete;
    CNoise& operator=(const CNoise&) = delete;

    // The next handle of the process, taken by a voice being set up.
    static int32_t NextHandle() { return g_NoiseHandleIndex++; }

    bool GetLoopState() const { return Live() && loop != 0; }
    double GetLoopStart() const { return Live() ? loopStart : 0.0; }
    double GetLoopEnd() const { return Live() ? loopEnd : 0.0; }

    uint8_t active = 0;    // holds a source and plays or is paused
    uint8_t stopping = 0;  // a fade-out stop is under way
    uint8_t streamed = 0;  // fed by a decoder through a buffer queue
    int32_t sourceIndex = -1;
    int32_t handle = 0;
    int32_t assetIndex = 0;
    float priority = 1.0f;
    uint8_t loop = 0;
    TimeRampedParamLinear gain{1.0f};
    float offset = 0.0f;  // seconds; -1: the sound's own start position
    float pitch = 1.0f;
    uint32_t listenerMask = g_GlobalListenerMask;
    BusEmitter* emitter = nullptr;
    double loopStart = 0.0;  // seconds
    double loopEnd = 0.0;    // seconds; 0 or less: the end of the sound

private:
    bool Live() const { return active == 1 && stopping == 0 && sourceIndex != -1; }
};

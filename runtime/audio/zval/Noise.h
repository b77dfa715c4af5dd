// CNoise: one voice, one playing instance of a sound on one core source
// (slot n of the engine's voice table always uses source n). LoadProps
// takes a play request over: a new handle, the request's values, the
// sound's loop points, a place on the request's emitter, and the source
// configured for the sound (static buffer, play queue or decoded stream)
// and for how it is placed. The loop section is the voice's own: reading
// and changing it does nothing unless the voice is active, not stopping and
// holds a source; a voice fed by a decoding task passes changes on as task
// messages. Destroying a voice takes its gain off the list of running ramps.
#pragma once

#include <cstdint>

#include "runtime/audio/zval/TimeRamp.h"

class AudioPlaybackProperties;
class CEmitter;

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

    // Takes the request over and configures the source; the result of the
    // last core check. Neither `active` nor `streamed` is set here.
    int32_t LoadProps(const AudioPlaybackProperties& props);
    // Sets the source's attributes for the sound and the request's placing.
    int32_t ConfigureSource(const AudioPlaybackProperties& props);

    bool GetLoopState() const { return Live() && loop != 0; }
    double GetLoopStart() const { return Live() ? loopStart : 0.0; }
    double GetLoopEnd() const { return Live() ? loopEnd : 0.0; }
    // The loop end, or the sound's duration while the loop end is 0 or less.
    double GetTrueLoopEnd() const;
    double GetLoopLength() const;
    void SetLoopState(bool state);
    // Clipped to 0 and to the loop end (or the duration), with a warning.
    void SetLoopStart(double seconds);
    // Clipped to the loop start (0 for a value of 0 or less) and to the
    // duration, with a warning.
    void SetLoopEnd(double seconds);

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
    CEmitter* emitter = nullptr;
    double loopStart = 0.0;  // seconds
    double loopEnd = 0.0;    // seconds; 0 or less: the end of the sound

private:
    bool Live() const { return active == 1 && stopping == 0 && sourceIndex != -1; }
    uint32_t Source() const;
    // The sound's duration in seconds.
    double Duration() const;
};

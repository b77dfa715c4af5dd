// ALCdevice_sdl: the output device on SDL's audio: interleaved float32 at
// the default output's rate, with its channel count when that is 1, 2, 4,
// 6, 7 or 8 (any other count is mixed as stereo, which SDL converts). SDL's
// audio thread pulls each period through the render callback, which
// resynchronises after a device change, then mixes and advances. Pausing
// stops the pull and resuming restarts it. While a started device's pass
// is quiet the callback rests (MixerRest) until a sound may play, so a
// program without sound does not keep SDL's thread waking; it rests at most
// kRestBound at a time, and a stop or close ends the rest before SDL waits
// for the callback. A change of output devices
// (SDL's device-added and device-removed events) marks the device listener.
// The SDL calls go through a table that tests may replace.
#pragma once

#include <SDL2/SDL.h>

#include <atomic>
#include <chrono>
#include <cstdint>

#include "runtime/audio/core/Device.h"

struct SdlOutputFunctions {
    bool (*init)();                            // the audio subsystem is up, watching device changes
    bool (*defaultSpec)(SDL_AudioSpec* spec);  // the default output's rate and channels
    SDL_AudioDeviceID (*open)(const SDL_AudioSpec* want, SDL_AudioSpec* have, int allowedChanges);  // 0: failed
    bool (*start)(SDL_AudioDeviceID device);  // false: the device does not play
    void (*stop)(SDL_AudioDeviceID device);
    void (*close)(SDL_AudioDeviceID device);
};
// Null restores SDL's own. A back end whose audio does not start warns
// once that device changes go unnoticed; a new table may warn again.
void SetSdlOutputFunctions(const SdlOutputFunctions* functions);
// The longest rest of the render callback; zero restores kRestBound.
void SetSdlRestBound(std::chrono::milliseconds bound);
// Starts the audio subsystem through the table (once for the process, as
// the device does); false, with the warning, when it cannot start.
bool SdlOutput_Start();

class ALCdevice_sdl : public ALCdevice_struct {
public:
    static constexpr int kPeriodFrames = 1024;
    // Long enough to leave a silent program's audio thread nearly always
    // asleep, short enough that SDL's own bookkeeping on that thread (a
    // device that went away) is not held up for long.
    static constexpr std::chrono::milliseconds kRestBound{1000};

    // Sets up the output; on a failure records AL_INVALID_OPERATION.
    ALCdevice_sdl();
    ~ALCdevice_sdl() override;

    // SDL's channel orders are the base device's (ReorderChannels).
    // A start that SDL refuses records AL_INVALID_OPERATION for the opener.
    void startPlayback() override;
    void stopPlayback() override;
    void pausePlayback() override { stopPlayback(); }
    // Nobody reads an error after a resume: one that does not start is only
    // logged, and a later resume may start it.
    void resumePlayback() override { StartOutput(); }

    bool IsInitialised() const { return (m_flags & (kCreated | kInitialised)) == (kCreated | kInitialised); }
    bool IsStarted() const { return (m_flags & kStarted) != 0; }
    int Channels() const { return m_channels; }

    // SDL's pull: `length` bytes of `stream` for one period.
    static void RenderCallback(void* device, Uint8* stream, int length);

private:
    enum Flag : int { kCreated = 1, kInitialised = 2, kStarted = 4 };
    enum class StartResult { kStarted, kRejected, kFailed };  // rejected: the state warnings

    // The state checks and SDL's start, each outcome logged; records no error.
    StartResult StartOutput();

    bool InitOutput();
    void Deinit();
    // Before SDL is told to pause or close: SDL takes the callback's lock
    // then, so a resting callback must leave and not rest again.
    void EndRests();

    SDL_AudioDeviceID m_device = 0;
    int m_channels = 2;
    int m_flags = 0;
    std::atomic<bool> m_mayRest{false};  // started, and not being stopped or closed
};

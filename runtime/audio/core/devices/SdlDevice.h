// ALCdevice_sdl: the output device on SDL's audio: interleaved float32 at
// the default output's rate, with its channel count when that is 1, 2, 4,
// 6, 7 or 8 (any other count is mixed as stereo, which SDL converts). SDL's
// audio thread pulls each period through the render callback, which
// resynchronises after a device change, then mixes and advances. Pausing
// stops the pull and resuming restarts it. A change of output devices
// (SDL's device-added and device-removed events) marks the device listener.
// The SDL calls go through a table that tests may replace.
#pragma once

#include <SDL2/SDL.h>

#include <cstdint>

#include "runtime/audio/core/Device.h"

struct SdlOutputFunctions {
    bool (*init)();                            // the audio subsystem is up
    bool (*defaultSpec)(SDL_AudioSpec* spec);  // the default output's rate and channels
    SDL_AudioDeviceID (*open)(const SDL_AudioSpec* want, SDL_AudioSpec* have, int allowedChanges);  // 0: failed
    bool (*start)(SDL_AudioDeviceID device);  // false: the device does not play
    void (*stop)(SDL_AudioDeviceID device);
    void (*close)(SDL_AudioDeviceID device);
};
// Null restores SDL's own.
void SetSdlOutputFunctions(const SdlOutputFunctions* functions);
// Starts the audio subsystem through the table (once for the process, as
// the device does); false when it cannot start.
bool SdlOutput_Start();

class ALCdevice_sdl : public ALCdevice_struct {
public:
    static constexpr int kPeriodFrames = 1024;

    // Sets up the output; on a failure records AL_INVALID_OPERATION.
    ALCdevice_sdl();
    ~ALCdevice_sdl() override;

    // SDL's channel orders are the base device's (ReorderChannels).
    void startPlayback() override;
    void stopPlayback() override;
    void pausePlayback() override { stopPlayback(); }
    void resumePlayback() override { startPlayback(); }

    bool IsInitialised() const { return (m_flags & (kCreated | kInitialised)) == (kCreated | kInitialised); }
    bool IsStarted() const { return (m_flags & kStarted) != 0; }
    int Channels() const { return m_channels; }

    // SDL's pull: `length` bytes of `stream` for one period.
    static void RenderCallback(void* device, Uint8* stream, int length);

private:
    enum Flag : int { kCreated = 1, kInitialised = 2, kStarted = 4 };

    bool InitOutput();
    void Deinit();

    SDL_AudioDeviceID m_device = 0;
    int m_channels = 2;
    int m_flags = 0;
};

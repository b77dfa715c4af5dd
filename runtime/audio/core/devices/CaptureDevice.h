// ALCdevice_capture: a capture device of the sound core over SDL's audio
// input. The core lists the input devices by name (each name once, opened by
// the first device found under it) and opens one by a name of the last
// listing. SDL's capture thread hands the callback the device's interleaved
// 16-bit samples at the device's rate; the callback averages the channels,
// reduces the rate to 16 kHz with a 14-bit fixed-point step and writes whole
// samples into a one-second ring, from which the main thread reads.
//
// Invariants: the recording format is always 16-bit mono at 16000 Hz; a
// device whose set-up failed is still an object that refuses every request
// as not initialised; the ring only ever holds whole samples; the callback
// touches only the ring, the scratch and values fixed at set-up. The SDL
// calls go through a table that tests replace (machines without a capture
// device feed the callback themselves).
#pragma once

#include <SDL2/SDL.h>

#include <cstdint>
#include <memory>
#include <string>

#include "runtime/audio/core/Device.h"
#include "runtime/audio/core/host/RingBuffer.h"

constexpr int32_t ALC_CAPTURE_SAMPLES = 0x312;
constexpr int kCaptureRate = 16000;
constexpr int kCaptureRingBytes = 32000;  // one second at 16 kHz
constexpr int kCaptureScratchSamples = 1024;

struct SdlCaptureFunctions {
    bool (*init)();                  // the audio subsystem is up
    int (*count)();                  // capture devices; negative: the list cannot be had
    const char* (*name)(int index);  // null: no name
    // Opens the named device paused with the callback of `want`; 0: failed.
    SDL_AudioDeviceID (*open)(const char* name, const SDL_AudioSpec* want, SDL_AudioSpec* have);
    void (*pause)(SDL_AudioDeviceID device, int paused);
    void (*close)(SDL_AudioDeviceID device);
};
// Null restores SDL's own.
void SetSdlCaptureFunctions(const SdlCaptureFunctions* functions);

class ALCdevice_capture : public ALCdevice_struct {
public:
    // Sets the device up for a name of the last listing; a failure is logged
    // and leaves the device uninitialised.
    explicit ALCdevice_capture(const char* name);
    ~ALCdevice_capture() override;

    void startRecording() override;
    void stopRecording() override;
    // Up to `samples` samples (2 bytes each) from the ring.
    void getRecordingData(void* destination, int samples) override;
    // Samples waiting in the ring.
    int getRecordingDataLen() override;

    bool IsInitialised() const { return (m_flags & (kCreated | kInitialised)) == (kCreated | kInitialised); }
    bool IsStarted() const { return (m_flags & kStarted) != 0; }
    const std::string& Name() const { return m_name; }

    // SDL's push: `length` bytes of interleaved samples.
    static void InputCallback(void* device, Uint8* stream, int length);

    // Lists the capture devices: every name once, each ended by a NUL, with
    // one more NUL at the end; null when there is no list.
    static const char* GetDeviceString();

private:
    enum Flag : int { kCreated = 1, kInitialised = 2, kStarted = 4 };

    bool InitInput();
    void Deinit();
    void Capture(const int16_t* frames, int frameCount);

    std::string m_name;
    SDL_AudioDeviceID m_device = 0;
    int m_flags = 0;
    int m_channels = 1;
    double m_ratio = 1.0;  // device rate / 16000
    std::unique_ptr<int16_t[]> m_scratch;
    std::unique_ptr<ZVRingBuffer> m_ring;
};

ALCdevice_struct* zvalcCaptureOpenDevice(const char* name, uint32_t frequency, int32_t format, int32_t bufferSize);
// Stops the device, which stays with its owner and can start again; 1.
int zvalcCaptureCloseDevice(ALCdevice_struct* device);
void zvalcCaptureStart(ALCdevice_struct* device);
void zvalcCaptureStop(ALCdevice_struct* device);
void zvalcCaptureSamples(ALCdevice_struct* device, void* destination, int32_t samples);
// ALC_CAPTURE_SAMPLES: the samples waiting; other parameters are logged as unsupported.
void zvalcGetIntegerv(ALCdevice_struct* device, int32_t parameter, int32_t size, int32_t* out);

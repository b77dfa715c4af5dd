/*
 * Turns SDL's pushed capture blocks into 16 kHz mono samples that the main thread polls.
 * GetDeviceString has to run before a device is constructed, because InitInput accepts only names
 * in the map it fills. The device opens paused; startRecording lets InputCallback hand blocks to
 * Capture, which mixes them down, reduces the rate in the scratch and fills the ring that
 * getRecordingData empties. The zvalc functions at the end forward to the device and tolerate a
 * null one.
 */
#include "runtime/audio/core/devices/CaptureDevice.h"

#include <atomic>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "runtime/audio/core/host/Log.h"

namespace {

constexpr int kPositionBits = 14;  // the fixed-point position of the rate reduction
constexpr int kWantedRate = 48000;
constexpr int kWantedChannels = 2;
constexpr int kWantedFrames = 1024;

bool SdlCaptureInit() {
    // Only success is remembered, so a failed start of the subsystem is tried again on the next
    // call.
    static bool s_up = false;
    if (s_up) return true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    s_up = true;
    return true;
}

int SdlCaptureCount() { return SDL_GetNumAudioDevices(1); }
const char* SdlCaptureName(int index) { return SDL_GetAudioDeviceName(index, 1); }

SDL_AudioDeviceID SdlCaptureOpen(const char* name, const SDL_AudioSpec* want, SDL_AudioSpec* have) {
    // The rate and channel count may come back different from the request, so callers must use
    // `have` for them. A format change is not allowed, which leaves SDL to convert to the
    // requested 16-bit samples.
    return SDL_OpenAudioDevice(name, 1, want, have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
}

void SdlCapturePause(SDL_AudioDeviceID device, int paused) { SDL_PauseAudioDevice(device, paused); }
void SdlCaptureClose(SDL_AudioDeviceID device) { SDL_CloseAudioDevice(device); }

constexpr SdlCaptureFunctions kSdl = {SdlCaptureInit, SdlCaptureCount, SdlCaptureName,
                                      SdlCaptureOpen, SdlCapturePause, SdlCaptureClose};

std::atomic<const SdlCaptureFunctions*> g_functions{&kSdl};

const SdlCaptureFunctions& Sdl() { return *g_functions.load(); }

// The last listing: each name with the index of the first device found
// under it, and the names as one NUL-separated list. Main thread only.
std::map<std::string, int>& SourceMap() {
    static std::map<std::string, int> s_sourceMap;
    return s_sourceMap;
}
std::vector<char>& SourceList() {
    static std::vector<char> s_sourceList;
    return s_sourceList;
}

// The floor of the mean of a frame's channels, summed wide so that no
// channel count or value wraps.
int32_t FrameMean(const int16_t* frame, int channels) {
    int32_t sum = 0;
    for (int c = 0; c < channels; ++c) sum += frame[c];
    // Integer division truncates towards zero, so a negative sum is floored by hand: -3 over 2
    // channels gives -((3 + 1) / 2) = -2, where plain division would give -1.
    return sum >= 0 ? sum / channels : -((-sum + channels - 1) / channels);
}

}  // namespace

void SetSdlCaptureFunctions(const SdlCaptureFunctions* functions) {
    g_functions.store(functions != nullptr ? functions : &kSdl);
}

// The result points into a shared list that the next call clears, so it must be used or copied
// before then. Names come in map order, not device order: devices B and A give A, NUL, B, NUL,
// NUL. With no devices the list is a lone NUL, not null. A failed listing also leaves the map
// empty, so later opens by name are refused.
const char* ALCdevice_capture::GetDeviceString() {
    std::map<std::string, int>& map = SourceMap();
    std::vector<char>& list = SourceList();
    map.clear();
    list.clear();
    const int count = Sdl().init() ? Sdl().count() : -1;
    if (count < 0) {
        zval::log::_prelog(zval::log::kError, "Error: Failed to enumerate audio input devices\n");
        return nullptr;
    }
    for (int index = 0; index < count; ++index) {
        const char* name = Sdl().name(index);
        if (name == nullptr) {
            zval::log::_prelog(zval::log::kError, "Error: Failed to read name of audio input device\n");
            continue;
        }
        map.emplace(name, index);  // a repeated name keeps its first device
    }
    for (const auto& entry : map) {
        list.insert(list.end(), entry.first.begin(), entry.first.end());
        list.push_back('\0');
    }
    list.push_back('\0');
    return list.data();
}

ALCdevice_capture::ALCdevice_capture(const char* name) : m_name(name != nullptr ? name : "") {
    format = AL_FORMAT_MONO16;
    frequency = kCaptureRate;
    // InitInput returns at the first failing step without cleaning up; Deinit then closes the
    // device if it had been opened and clears the flags.
    if (!InitInput()) Deinit();
}

ALCdevice_capture::~ALCdevice_capture() { Deinit(); }

bool ALCdevice_capture::InitInput() {
    if (!Sdl().init()) {
        zval::log::_prelog(zval::log::kError, "Error: Failed to find audio input component\n");
        return false;
    }
    if (SourceMap().count(m_name) == 0) {
        zval::log::_prelog(zval::log::kWarning, "Error: Failed to map audio input device name to its id\n");
        zval::log::_prelog(zval::log::kDebug, "Note: Device name was '%s'\n", m_name.c_str());
        return false;
    }
    SDL_AudioSpec want{};
    want.freq = kWantedRate;
    want.format = AUDIO_S16SYS;
    want.channels = kWantedChannels;
    want.samples = kWantedFrames;
    want.callback = &ALCdevice_capture::InputCallback;
    // SDL keeps this pointer for the callback, so the object must stay at its address until the
    // device is closed, which the destructor does.
    want.userdata = this;
    SDL_AudioSpec have{};
    m_device = Sdl().open(m_name.c_str(), &want, &have);
    if (m_device == 0) {
        zval::log::_prelog(zval::log::kError, "Error: Failed to create audio input unit [%d]\n", -1);
        return false;
    }
    m_flags |= kCreated;
    // The channel count becomes a divisor in the callback and the rate becomes the step there, so
    // a zero must be stopped here.
    if (have.format != AUDIO_S16SYS || have.channels == 0 || have.freq <= 0) {
        zval::log::_prelog(zval::log::kError, "Error: Failed to set input format for audio input unit [%d]\n",
                           int(have.format));
        return false;
    }
    m_channels = have.channels;
    m_ratio = double(have.freq) / double(kCaptureRate);
    m_scratch = std::make_unique<int16_t[]>(kCaptureScratchSamples);
    m_ring = ZVRingBuffer::Create(kCaptureRingBytes);
    if (m_ring == nullptr) return false;
    // Set last: startRecording unpauses the device only when both flags are present, so the
    // callback starts with the channel count, ratio, scratch and ring in place.
    m_flags |= kInitialised;
    return true;
}

void ALCdevice_capture::Deinit() {
    if (m_device != 0) {
        // Closing waits for a running callback, so nothing below is in use after it.
        Sdl().close(m_device);
        // Zeroing the id makes a second call harmless, as happens when the constructor cleaned up
        // after a failure and the destructor runs later.
        m_device = 0;
    }
    m_flags = 0;
    m_scratch.reset();
    m_ring.reset();
}

void ALCdevice_capture::startRecording() {
    if (IsStarted()) {
        zval::log::_prelog(zval::log::kWarning,
                           "Warning: Audio input start request rejected - device is already active\n");
        return;
    }
    if (!IsInitialised()) {
        zval::log::_prelog(zval::log::kWarning,
                           "Warning: Audio input start request rejected - device has not been initialised\n");
        return;
    }
    // The ring is not emptied on a stop or a start, so samples left unread by an earlier recording
    // are read first.
    Sdl().pause(m_device, 0);
    m_flags |= kStarted;
}

void ALCdevice_capture::stopRecording() {
    if (!IsStarted()) {
        zval::log::_prelog(zval::log::kWarning,
                           "Warning: Audio input stop request rejected - device is already inactive\n");
        return;
    }
    if (!IsInitialised()) {
        zval::log::_prelog(zval::log::kWarning,
                           "Warning: Audio input stop request rejected - device has not been initialised\n");
    } else {
        Sdl().pause(m_device, 1);
    }
    m_flags &= ~kStarted;
}

void ALCdevice_capture::getRecordingData(void* destination, int samples) {
    if (!IsStarted()) {
        zval::log::_prelog(zval::log::kWarning, "Warning: Audio input data request rejected - device is inactive\n");
        return;
    }
    if (!IsInitialised()) {
        zval::log::_prelog(zval::log::kWarning,
                           "Warning: Audio input data request rejected - device has not been initialised\n");
        return;
    }
    // The count is widened before doubling, so a large request cannot overflow an int. A request
    // for no samples, or without a destination, is ignored silently.
    if (samples > 0 && destination != nullptr) m_ring->Read(destination, uint64_t(samples) * 2);
}

int ALCdevice_capture::getRecordingDataLen() {
    if (!IsStarted()) {
        zval::log::_prelog(zval::log::kWarning,
                           "Warning: Audio input data size request rejected - device is inactive\n");
        return 0;
    }
    if (!IsInitialised()) {
        zval::log::_prelog(zval::log::kWarning,
                           "Warning: Audio input data size request rejected - device has not been initialised\n");
        return 0;
    }
    // The ring counts bytes: 3200 used bytes are 1600 samples, or 100 ms of sound.
    return int(m_ring->LengthUsed() / 2);
}

// Runs on SDL's capture thread. Stereo frames take 4 bytes, so a block of 4096 bytes holds 1024
// frames; the division drops an incomplete last frame.
void ALCdevice_capture::InputCallback(void* device, Uint8* stream, int length) {
    auto* self = static_cast<ALCdevice_capture*>(device);
    if (self == nullptr || stream == nullptr || length <= 0 || self->m_ring == nullptr) return;
    const int frameBytes = int(sizeof(int16_t)) * self->m_channels;
    self->Capture(reinterpret_cast<const int16_t*>(stream), length / frameBytes);
}

void ALCdevice_capture::Capture(const int16_t* frames, int frameCount) {
    if (frameCount <= 0) return;
    const int channels = m_channels;
    auto sample = [&](int64_t frame) { return FrameMean(frames + frame * channels, channels); };
    // Each output folds the input since the previous one into the
    // accumulator, earliest first, every step halving (floored).
    const int64_t step = int64_t(std::trunc(m_ratio * double(1 << kPositionBits)));
    int64_t position = 0;
    int64_t read = 0;
    int count = 0;
    // Two limits apply: the input frames at hand, and the scratch, which caps one block at 1024
    // outputs.
    while ((position >> kPositionBits) < frameCount && count < kCaptureScratchSamples) {
        const int64_t end = position >> kPositionBits;
        // Starting from the first unread frame makes the first halving leave it unchanged. Means
        // of 100, 200 and 300 go 100, 150, 225, so later frames weigh more. Frame `end` itself is
        // left for the next output.
        int32_t acc = sample(read);
        while (read < end) {
            acc = (acc + sample(read)) >> 1;
            ++read;
        }
        m_scratch[count++] = int16_t(acc);
        // At least 1 is added, so the position moves on at every pass.
        position += step > 0 ? step : 1;
    }
    // Whole samples only: a ring that took half a sample would pair the
    // wrong bytes for every read after it.
    const uint64_t room = m_ring->LengthFree() & ~uint64_t(1);
    const uint64_t bytes = uint64_t(count) * 2;
    // When the reader has fallen behind, the end of this block is dropped and the samples already
    // waiting are kept.
    m_ring->Write(m_scratch.get(), bytes < room ? bytes : room);
}

// The requested rate, format and buffer size are ignored. The result is non-null even when set-up
// failed; such a device rejects its requests with a logged warning.
ALCdevice_struct* zvalcCaptureOpenDevice(const char* name, uint32_t, int32_t, int32_t) {
    return new ALCdevice_capture(name);
}

int zvalcCaptureCloseDevice(ALCdevice_struct* device) {
    if (device == nullptr) return 1;
    device->stopRecording();
    device->closeRecording();
    return 1;
}

void zvalcCaptureStart(ALCdevice_struct* device) {
    if (device != nullptr) device->startRecording();
}

void zvalcCaptureStop(ALCdevice_struct* device) {
    if (device != nullptr) device->stopRecording();
}

void zvalcCaptureSamples(ALCdevice_struct* device, void* destination, int32_t samples) {
    if (device != nullptr) device->getRecordingData(destination, samples);
}

void zvalcGetIntegerv(ALCdevice_struct* device, int32_t parameter, int32_t size, int32_t* out) {
    if (parameter != ALC_CAPTURE_SAMPLES) {
        zval::log::_prelog(zval::log::kUnsupported,
                           "ZVOpenAl zvalcGetIntegerv currently does not support parameter %d\n", int(parameter));
        return;
    }
    // `out` is left untouched in these cases, so a caller that may pass a null device should
    // preset it.
    if (out == nullptr || size <= 0 || device == nullptr) return;
    out[0] = device->getRecordingDataLen();
}

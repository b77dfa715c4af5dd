#include "runtime/audio/core/devices/SdlDevice.h"

#include <atomic>
#include <cstring>

#include "runtime/audio/core/DeviceListener.h"
#include "runtime/audio/core/Errors.h"
#include "runtime/audio/core/MixerRest.h"
#include "runtime/audio/core/devices/OutputDevices.h"
#include "runtime/audio/core/host/Log.h"
#include "runtime/audio/core/mix/Mix.h"

namespace {

// A change of output devices marks the listener; capture devices do not count.
int OnDeviceEvent(void*, SDL_Event* event) {
    if ((event->type == SDL_AUDIODEVICEADDED || event->type == SDL_AUDIODEVICEREMOVED) && event->adevice.iscapture == 0)
        DeviceListener::DeviceUpdated();
    return 0;
}

// SDL's audio is set up once for the process and kept: every set-up
// enumerates the devices again as "added", which would read as a change.
bool SdlInit() {
    static bool s_up = false;
    if (s_up) return true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    s_up = true;
    SDL_AddEventWatch(&OnDeviceEvent, nullptr);
    return true;
}

bool SdlDefaultSpec(SDL_AudioSpec* spec) { return SDL_GetDefaultAudioInfo(nullptr, spec, 0) == 0; }

SDL_AudioDeviceID SdlOpen(const SDL_AudioSpec* want, SDL_AudioSpec* have, int allowedChanges) {
    return SDL_OpenAudioDevice(nullptr, 0, want, have, allowedChanges);
}

bool SdlStart(SDL_AudioDeviceID device) {
    SDL_PauseAudioDevice(device, 0);
    return SDL_GetAudioDeviceStatus(device) == SDL_AUDIO_PLAYING;
}

void SdlStop(SDL_AudioDeviceID device) { SDL_PauseAudioDevice(device, 1); }

void SdlClose(SDL_AudioDeviceID device) { SDL_CloseAudioDevice(device); }

constexpr SdlOutputFunctions kSdl = {SdlInit, SdlDefaultSpec, SdlOpen, SdlStart, SdlStop, SdlClose};

std::atomic<const SdlOutputFunctions*> g_functions{&kSdl};

const SdlOutputFunctions& Sdl() { return *g_functions.load(); }

std::atomic<bool> g_toldNoListener{false};

// SDL's audio through the table. The watch for device changes goes up with
// it (SDL's audio brings its events along), so when it does not come up the
// changes go unnoticed; that is said once, not at every later try.
bool StartAudio() {
    if (Sdl().init()) return true;
    if (!g_toldNoListener.exchange(true)) {
        zval::log::_prelog(zval::log::kWarning,
                           "Warning: Failed to add default audio device listener - zero-latency device switching "
                           "will not be supported\n");
    }
    return false;
}

std::atomic<std::chrono::milliseconds::rep> g_restBound{ALCdevice_sdl::kRestBound.count()};

bool Supported(int channels) {
    switch (channels) {
        case 1:
        case 2:
        case 4:
        case 6:
        case 7:
        case 8:
            return true;
        default:
            return false;
    }
}

int32_t FloatFormat(int channels) {
    switch (channels) {
        case 1:
            return AL_FORMAT_MONO_FLOAT32;
        case 4:
            return AL_FORMAT_QUAD32;
        case 6:
            return AL_FORMAT_51CHN32;
        case 7:
            return AL_FORMAT_61CHN32;
        case 8:
            return AL_FORMAT_71CHN32;
        default:
            return AL_FORMAT_STEREO_FLOAT32;
    }
}

}  // namespace

void SetSdlOutputFunctions(const SdlOutputFunctions* functions) {
    g_functions.store(functions != nullptr ? functions : &kSdl);
    g_toldNoListener.store(false);  // another back end, not tried yet
}

void SetSdlRestBound(std::chrono::milliseconds bound) {
    g_restBound.store(bound.count() > 0 ? bound.count() : ALCdevice_sdl::kRestBound.count());
}

bool SdlOutput_Start() { return StartAudio(); }

ALCdevice_sdl::ALCdevice_sdl() {
    if (!InitOutput()) {
        Deinit();
        alSetError(nullptr, AL_INVALID_OPERATION);
        return;
    }
    format = FloatFormat(m_channels);
    numOutputSlots = m_channels;
}

ALCdevice_sdl::~ALCdevice_sdl() { Deinit(); }

bool ALCdevice_sdl::InitOutput() {
    const SdlOutputFunctions& sdl = Sdl();
    if (!StartAudio()) {
        zval::log::_prelog(zval::log::kError, "Error: Failed to initialise the audio subsystem [%s]\n", SDL_GetError());
        return false;
    }
    SDL_AudioSpec preferred{};
    if (!sdl.defaultSpec(&preferred) || preferred.freq <= 0 || preferred.channels == 0) {
        preferred.freq = 48000;
        preferred.channels = 2;
    }
    SDL_AudioSpec want{};
    want.freq = preferred.freq;
    want.format = AUDIO_F32SYS;
    want.channels = preferred.channels;
    want.samples = kPeriodFrames;
    want.callback = &ALCdevice_sdl::RenderCallback;
    want.userdata = this;
    SDL_AudioSpec have{};
    m_device = sdl.open(&want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
    if (m_device == 0) {
        zval::log::_prelog(zval::log::kError, "Error: Failed to open audio output device [%s]\n", SDL_GetError());
        return false;
    }
    m_flags |= kCreated | kInitialised;
    if (!Supported(have.channels)) {
        zval::log::_prelog(zval::log::kWarning,
                           "Warning: Audio output channel count (%d) is unsupported - defaulting to a stereo mix\n",
                           int(have.channels));
        // Opened again for a stereo stream, which SDL converts to the device.
        sdl.close(m_device);
        m_flags &= ~(kCreated | kInitialised);
        want.freq = have.freq;
        want.channels = 2;
        m_device = sdl.open(&want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
        if (m_device == 0 || have.channels != 2) {
            zval::log::_prelog(zval::log::kError, "Error: Failed to open audio output device [%s]\n", SDL_GetError());
            return false;
        }
        m_flags |= kCreated | kInitialised;
    }
    m_channels = have.channels;
    frequency = have.freq;
    updateSize = have.samples;
    return true;
}

void ALCdevice_sdl::EndRests() {
    m_mayRest.store(false);
    aluMixerRest().Wake();
}

void ALCdevice_sdl::Deinit() {
    if (m_device == 0) {
        m_flags = 0;
        return;
    }
    EndRests();
    if (IsStarted()) Sdl().stop(m_device);
    Sdl().close(m_device);  // returns once the audio thread has left the callback
    m_device = 0;
    m_flags = 0;
}

ALCdevice_sdl::StartResult ALCdevice_sdl::StartOutput() {
    if (IsStarted()) {
        zval::log::_prelog(zval::log::kWarning,
                           "Warning: Audio output start request rejected - device is already active\n");
        return StartResult::kRejected;
    }
    if (!IsInitialised()) {
        zval::log::_prelog(zval::log::kWarning,
                           "Warning: Audio output start request rejected - device has not been initialised\n");
        return StartResult::kRejected;
    }
    if (!Sdl().start(m_device)) {
        zval::log::_prelog(zval::log::kError, "Error: Failed to start audio output device [%s]\n", SDL_GetError());
        return StartResult::kFailed;
    }
    m_flags |= kStarted;
    m_mayRest.store(true);
    return StartResult::kStarted;
}

void ALCdevice_sdl::startPlayback() {
    // A device that does not play would never end a sound: the opener,
    // which checks for an error after the start, falls back to the null
    // device.
    if (StartOutput() == StartResult::kFailed) alSetError(nullptr, AL_INVALID_OPERATION);
}

void ALCdevice_sdl::stopPlayback() {
    if (!IsStarted()) {
        zval::log::_prelog(zval::log::kWarning,
                           "Warning: Audio output stop request rejected - device is already inactive\n");
        return;
    }
    if (!IsInitialised()) {
        zval::log::_prelog(zval::log::kWarning,
                           "Warning: Audio output stop request rejected - device has not been initialised\n");
        return;
    }
    EndRests();
    Sdl().stop(m_device);
    m_flags &= ~kStarted;
}

void ALCdevice_sdl::RenderCallback(void* device, Uint8* stream, int length) {
    auto* self = static_cast<ALCdevice_sdl*>(device);
    std::memset(stream, 0, size_t(length));
    const int frameBytes = int(sizeof(float)) * self->m_channels;
    const int frames = frameBytes > 0 ? length / frameBytes : 0;
    if (frames <= 0) return;
    MixerRest& rest = aluMixerRest();
    for (;;) {
        // Taken before the mix looks at the sources: a sound started from
        // here on ends the rest below.
        const MixerRest::Ticket ticket = rest.Take();
        alcResync(self, frames);
        const bool quiet = aluMixData(self, stream, frames, true);
        aluAdvanceSource(self, frames);
        if (!quiet || !self->m_mayRest.load()) return;
        // SDL has not had this silent period yet: at the bound it gets it;
        // after a wake the period is mixed again, so a sound that ended the
        // rest is heard in it, at once.
        if (!rest.Rest(ticket, std::chrono::milliseconds(g_restBound.load()))) return;
    }
}

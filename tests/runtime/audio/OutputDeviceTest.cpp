// The output devices: the SDL device on SDL's dummy driver, the fallback to
// the null device when the output does not open or start, a channel count
// the mix cannot fill, SDL's channel orders, device-change events and the
// resynchronisation of a device opened after a change, and the render
// callback's rest while nothing plays.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <thread>
#include <vector>

#include "runtime/audio/AudioInterface.h"
#include "runtime/audio/core/DeviceListener.h"
#include "runtime/audio/core/MixerRest.h"
#include "runtime/audio/core/devices/NullDevice.h"
#include "runtime/audio/core/devices/OutputDevices.h"
#include "runtime/audio/core/devices/SdlDevice.h"
#include "runtime/audio/core/effects/GainEffect.h"
#include "runtime/audio/core/mix/Mix.h"
#include "runtime/audio/core/mixer/AudioMixer.h"
#include "runtime/audio/core/mixer/BusEmitter.h"
#include "tests/runtime/audio/CoreFixture.h"
#include "tests/support/core/TestEnvironment.h"

namespace {

using Ends = std::vector<std::tuple<int, int, bool>>;

constexpr const char* kFallback = "Warning: Could not initialize audio output device. Falling back to dummy device.\n";
constexpr const char* kNoAudio = "Note: No audio will be heard.\n";

// SDL calls that never reach SDL: the open reports `s_channels` channels
// (stereo once the device asks for it without a choice), at 48 kHz.
struct FakeSdl {
    static inline int s_channels = 2;
    static inline bool s_openFails = false;
    static inline bool s_startFails = false;
    static inline int s_opens = 0;
    static bool Init() { return true; }
    static bool DefaultSpec(SDL_AudioSpec*) { return false; }
    static SDL_AudioDeviceID Open(const SDL_AudioSpec* want, SDL_AudioSpec* have, int allowed) {
        ++s_opens;
        if (s_openFails) return 0;
        *have = *want;
        have->freq = 48000;
        have->channels = Uint8((allowed & SDL_AUDIO_ALLOW_CHANNELS_CHANGE) != 0 ? s_channels : want->channels);
        return 7;
    }
    static bool Start(SDL_AudioDeviceID) { return !s_startFails; }
    static void Stop(SDL_AudioDeviceID) {}
    static void Close(SDL_AudioDeviceID) {}
    static constexpr SdlOutputFunctions kFunctions = {Init, DefaultSpec, Open, Start, Stop, Close};
};

class OutputDevices : public audiotest::CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        FakeSdl::s_channels = 2;
        FakeSdl::s_openFails = FakeSdl::s_startFails = false;
        FakeSdl::s_opens = 0;
    }
    void TearDown() override {
        SetSdlOutputFunctions(nullptr);
        SetSdlRestBound(std::chrono::milliseconds(0));
        aluSetDebugSignalStore(nullptr);
        CoreTest::TearDown();
    }
    // A device of the opener (on the real clock: its thread keeps time).
    ALCdevice_struct* Open() {
        audiotest::UseRealClock();
        ALCdevice_struct* device = zvalcOpenDevice(nullptr);
        zvalcSetContextsDevice(m_context, device);
        return device;
    }
    void Close(ALCdevice_struct* device) {
        zvalcCloseDevice(device);
        zvalcSetContextsDevice(m_context, m_device.get());
    }
    // Waits (up to a generous bound) until the source's end has been recorded.
    Ends WaitForEnd() {
        for (int i = 0; i < 1000; ++i) {
            Ends ends = EndRecords();
            if (!ends.empty()) return ends;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return {};
    }
    // Waits (up to a generous bound) until the render callback rests.
    static bool WaitForRest() {
        for (int i = 0; i < 1000; ++i) {
            if (aluMixerRest().Resting()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    uint32_t Sound(int rate, double seconds) {
        return MakeBuffer(AL_FORMAT_MONO16, rate, std::vector<int16_t>(size_t(rate * seconds), 1000));
    }
};

std::atomic<long> g_framesMixed{0};
void CountFrames(AudioBuffer& block) { g_framesMixed += block.GetNumFrames(); }

TEST_F(OutputDevices, OnSDLsDummyDriverASoundEndsAfterItsDuration) {
    test_env::Set("SDL_AUDIODRIVER", "dummy");
    ALCdevice_struct* device = Open();
    ASSERT_NE(dynamic_cast<ALCdevice_sdl*>(device), nullptr) << "the SDL device opened";
    EXPECT_FALSE(audiotest::Logged(kFallback));
    const long rate = device->frequency;
    const long period = device->updateSize;
    const uint32_t sound = Sound(int(rate), 0.5);
    g_framesMixed = 0;
    aluSetDebugSignalStore(&CountFrames);
    Play(0, sound);
    const Ends ends = WaitForEnd();
    const long frames = g_framesMixed;
    Close(device);
    EXPECT_EQ(ends, (Ends{{400001, 1000, false}}));
    EXPECT_GE(frames, rate / 2) << "it did not end before it was played";
    EXPECT_LE(frames, rate / 2 + 4 * period) << "it ended within a few periods";
}

// A rest far longer than any wait of these tests: a wake that goes missing
// leaves the callback resting past WaitForEnd, or the test hanging.
constexpr std::chrono::milliseconds kLongRest{std::chrono::minutes(10)};

TEST_F(OutputDevices, OnSDLsDummyDriverARestingOutputPlaysASoundAtOnceAndClosesWhileResting) {
    test_env::Set("SDL_AUDIODRIVER", "dummy");
    SetSdlRestBound(kLongRest);
    ALCdevice_struct* device = Open();
    ASSERT_NE(dynamic_cast<ALCdevice_sdl*>(device), nullptr) << "the SDL device opened";
    ASSERT_TRUE(WaitForRest()) << "with nothing to play, SDL's thread rests";
    Play(0, Sound(int(device->frequency), 0.1));
    EXPECT_EQ(WaitForEnd(), (Ends{{400001, 1000, false}})) << "the sound woke the output and played to its end";
    ASSERT_TRUE(WaitForRest()) << "once it ended, the output rests again";
    Close(device);  // SDL waits for the callback: the close ends its rest
}

// Whatever may give the mix work ends the callback's rest, and a sound that
// ends it is heard in the very period SDL was waiting for.
TEST_F(OutputDevices, ARestingCallbackIsWokenByASoundAWatchedSignalOrAStop) {
    enum class Waker { kSound, kWatchedSignal, kStop };
    for (const Waker waker : {Waker::kSound, Waker::kWatchedSignal, Waker::kStop}) {
        SetSdlOutputFunctions(&FakeSdl::kFunctions);
        SetSdlRestBound(kLongRest);
        ALCdevice_sdl device;
        device.initPanning();
        device.startPlayback();
        zvalcSetContextsDevice(m_context, &device);
        std::vector<float> stream(2 * 64, -1.0f);
        std::thread render([&] {
            ALCdevice_sdl::RenderCallback(&device, reinterpret_cast<Uint8*>(stream.data()),
                                          int(stream.size() * sizeof(float)));
        });
        const bool rested = WaitForRest();
        if (waker == Waker::kSound) {
            // Unpanned before it starts: the start wakes the callback, which
            // may mix the first period before another call here is made.
            zvalSourcei(m_sources[0], AL_NON_POSITIONAL, 1);
            Play(0, MakeBuffer(AL_FORMAT_MONO_FLOAT32, 48000, std::vector<float>(256, 0.5f)));
        } else if (waker == Waker::kWatchedSignal) {
            aluSetDebugSignalStore(&CountFrames);
        } else {
            device.stopPlayback();
        }
        render.join();
        EXPECT_TRUE(rested) << int(waker);
        EXPECT_EQ(stream[0], waker == Waker::kSound ? 0.5f : 0.0f) << int(waker);
        if (waker == Waker::kSound) {
            EXPECT_EQ(Source(0)->offset, 64u) << "mixed and advanced once";
        }
        aluSetDebugSignalStore(nullptr);
        zvalSourceStop(m_sources[0]);
        if (device.IsStarted()) device.stopPlayback();
        zvalcSetContextsDevice(m_context, m_device.get());
    }
}

struct PlainEmitter : BusEmitter {
    AudioBus* bus = nullptr;
    AudioBus* GetBus() const override { return bus; }
    void SetBus(AudioBus* to) override { bus = to; }
};

// The engine's tick looks at a resting output's mix only after a change was
// counted. Every way a quiet mix can get work, other than a source starting
// (which wakes the output itself), must count one, or the output sleeps
// through it: here for minutes.
TEST_F(OutputDevices, EachChangeThatGivesARestingMixWorkWakesItAtTheNextTick) {
    struct Case {
        const char* name;
        std::function<void(AudioMixer&, AudioBus*&, PlainEmitter&)> prepare;  // leaves the mix quiet
        std::function<void(AudioMixer&, AudioBus*, PlainEmitter&)> change;
    };
    auto effect = [] { return std::make_shared<GainEffect>(); };
    auto newBus = [](AudioMixer& mixer) { return mixer.GetBusWithHandle(mixer.CreateBus()); };
    const Case cases[] = {
        {"an effect on the main bus", [](AudioMixer&, AudioBus*&, PlainEmitter&) {},
         [&](AudioMixer& mixer, AudioBus*, PlainEmitter&) { mixer.GetMainBus()->SetEffect(3, effect()); }},
        {"the main bus's gain", [](AudioMixer&, AudioBus*&, PlainEmitter&) {},
         [](AudioMixer& mixer, AudioBus*, PlainEmitter&) { mixer.GetMainBus()->SetGain(0.5); }},
        {"a bypassed bus with an effect let through",
         [&](AudioMixer& mixer, AudioBus*& bus, PlainEmitter& emitter) {
             bus = newBus(mixer);
             mixer.LinkEmitterToBus(&emitter, bus);
             bus->SetEffect(0, effect());
             bus->SetBypassState(true);
         },
         [](AudioMixer&, AudioBus* bus, PlainEmitter&) { bus->SetBypassState(false); }},
        {"an emitter moved onto a bus with an effect",
         [&](AudioMixer& mixer, AudioBus*& bus, PlainEmitter&) {
             bus = newBus(mixer);
             bus->SetEffect(0, effect());
         },
         [](AudioMixer& mixer, AudioBus* bus, PlainEmitter& emitter) { mixer.LinkEmitterToBus(&emitter, bus); }},
        {"a source's buffers dropped (it waits for data)", [](AudioMixer&, AudioBus*&, PlainEmitter&) {},
         [this](AudioMixer&, AudioBus*, PlainEmitter&) { zvalSourceInvalidateBuffers(m_sources[0]); }},
    };
    for (const Case& c : cases) {
        m_mixer = std::make_unique<AudioMixer>();
        g_pAudioMixer = m_mixer.get();
        PlainEmitter emitter;
        AudioBus* bus = nullptr;
        c.prepare(*m_mixer, bus, emitter);
        SetSdlOutputFunctions(&FakeSdl::kFunctions);
        SetSdlRestBound(kLongRest);
        ALCdevice_sdl device;
        device.initPanning();
        device.startPlayback();
        zvalcSetContextsDevice(m_context, &device);
        std::vector<float> stream(2 * 64, -1.0f);
        std::future<void> render = std::async(std::launch::async, [&] {
            ALCdevice_sdl::RenderCallback(&device, reinterpret_cast<Uint8*>(stream.data()),
                                          int(stream.size() * sizeof(float)));
        });
        ASSERT_TRUE(WaitForRest()) << c.name;
        aluWakeRestingMixWithWork();  // the preparations' changes, looked at: still quiet
        EXPECT_EQ(render.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout) << c.name;
        c.change(*m_mixer, bus, emitter);
        aluWakeRestingMixWithWork();
        const bool woken = render.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
        EXPECT_TRUE(woken) << c.name;
        device.stopPlayback();  // ends a rest the tick left alone
        render.wait();
        zvalSourceStop(m_sources[0]);
        zvalcSetContextsDevice(m_context, m_device.get());
    }
}

TEST_F(OutputDevices, AnOutputThatDoesNotOpenOrStartFallsBackToTheNullDevice) {
    for (bool openFails : {true, false}) {
        audiotest::ClearLog();
        FakeSdl::s_openFails = openFails;
        FakeSdl::s_startFails = !openFails;
        SetSdlOutputFunctions(&FakeSdl::kFunctions);
        ALCdevice_struct* device = Open();
        EXPECT_NE(dynamic_cast<ALCdevice_null*>(device), nullptr) << (openFails ? "open" : "start");
        EXPECT_TRUE(audiotest::Logged(kFallback));
        EXPECT_TRUE(audiotest::Logged(kNoAudio));
        EXPECT_EQ(device->format, AL_FORMAT_STEREO16);
        EXPECT_EQ(device->frequency, 48000);
        // A tenth of a second plays to its end on the null device's own thread.
        Play(openFails ? 0 : 1, Sound(48000, 0.1));
        const Ends ends = WaitForEnd();
        Close(device);
        ASSERT_EQ(ends.size(), 1u) << (openFails ? "open" : "start");
        EXPECT_FALSE(std::get<2>(ends[0]));
        m_ends->GetEventQueue().clear();
    }
}

TEST_F(OutputDevices, AChannelCountTheMixCannotFillIsMixedAsStereo) {
    FakeSdl::s_channels = 5;
    SetSdlOutputFunctions(&FakeSdl::kFunctions);
    ALCdevice_sdl device;
    EXPECT_TRUE(
        audiotest::Logged("Warning: Audio output channel count (5) is unsupported - defaulting to a stereo mix\n"));
    EXPECT_EQ(device.Channels(), 2);
    EXPECT_EQ(device.format, AL_FORMAT_STEREO_FLOAT32);
    EXPECT_EQ(FakeSdl::s_opens, 2) << "opened again for a stereo stream";
    device.initPanning();
    zvalcSetContextsDevice(m_context, &device);
    const uint32_t source = Play(0, MakeBuffer(AL_FORMAT_MONO_FLOAT32, 48000, std::vector<float>(256, 0.5f)));
    zvalSourcei(source, AL_NON_POSITIONAL, 1);
    std::vector<float> stream(2 * 64, -1.0f);
    ALCdevice_sdl::RenderCallback(&device, reinterpret_cast<Uint8*>(stream.data()), int(stream.size() * sizeof(float)));
    EXPECT_EQ(stream[0], 0.5f);
    EXPECT_EQ(stream[1], 0.5f);
    EXPECT_EQ(Source(0)->offset, 64u) << "one callback: one mix and one advance";
    zvalcSetContextsDevice(m_context, m_device.get());
}

TEST_F(OutputDevices, ATonePannedToTheLeftSideComesOutOnSDLsSideLeftChannel) {
    struct Layout {
        int channels;
        int sideLeft;      // SDL's channel of the side-left speaker
        int lowFrequency;  // which takes every positional source in full
    };
    for (const Layout layout : {Layout{7, 5, 3}, Layout{8, 6, 3}}) {
        FakeSdl::s_channels = layout.channels;
        SetSdlOutputFunctions(&FakeSdl::kFunctions);
        ALCdevice_sdl device;
        device.initPanning();
        ASSERT_EQ(device.Channels(), layout.channels);
        EXPECT_EQ(device.speakers[layout.sideLeft], kSideLeft);
        zvalcSetContextsDevice(m_context, &device);
        const uint32_t source = m_sources[0];
        zvalSource3f(source, AL_POSITION, -10, 0, 0);
        Play(0, MakeBuffer(AL_FORMAT_MONO_FLOAT32, 48000, std::vector<float>(256, 1.0f)));
        std::vector<float> stream(size_t(layout.channels) * 16);
        ALCdevice_sdl::RenderCallback(&device, reinterpret_cast<Uint8*>(stream.data()),
                                      int(stream.size() * sizeof(float)));
        for (int c = 0; c < layout.channels; ++c) {
            const float expected = c == layout.sideLeft || c == layout.lowFrequency ? 0.1f : 0.0f;
            EXPECT_NEAR(stream[c], expected, 1e-6) << layout.channels << " channels, channel " << c;
        }
        zvalSourceStop(source);
        zvalcSetContextsDevice(m_context, m_device.get());
    }
}

TEST_F(OutputDevices, OutputDeviceEventsOfSDLMarkADeviceChange) {
    test_env::Set("SDL_AUDIODRIVER", "dummy");
    ALCdevice_struct* device = Open();  // sets up SDL's audio and its event watch
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0);
    DeviceListener::DeviceWasUpdated();
    SDL_Event event{};
    event.type = SDL_AUDIODEVICEADDED;
    event.adevice.iscapture = 1;
    SDL_PushEvent(&event);
    EXPECT_FALSE(DeviceListener::DeviceWasUpdated()) << "a capture device does not count";
    event.adevice.iscapture = 0;
    SDL_PushEvent(&event);
    EXPECT_TRUE(DeviceListener::DeviceWasUpdated());
    event.type = SDL_AUDIODEVICEREMOVED;
    SDL_PushEvent(&event);
    EXPECT_TRUE(DeviceListener::DeviceWasUpdated());
    SDL_FlushEvents(SDL_AUDIODEVICEADDED, SDL_AUDIODEVICEREMOVED);
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
    Close(device);
}

TEST_F(OutputDevices, TheFirstRenderAfterADeviceChangeCatchesUpOnce) {
    Play(0, Sound(48000, 2.0));
    m_device->Render(1024);  // the old device's last mix: the next is due 1024 frames on
    ASSERT_EQ(Source(0)->offset, 1024u);
    DeviceListener::DeviceUpdated();
    DeviceListener::DeviceWasUpdated();
    UseDevice(AL_FORMAT_STEREO_FLOAT32, 48000);  // made after the change
    EXPECT_TRUE(m_device->resync);
    audiotest::g_now += 21'333'333 + 100'000'000;  // the switch took 100 ms past the due mix
    m_device->Render(1024);
    EXPECT_EQ(Source(0)->offset, 1024u + 4800u) << "the 4800 frames that passed: 3776 caught up, 1024 mixed";
    EXPECT_FALSE(m_device->resync);
    audiotest::g_now += 500'000'000;
    m_device->Render(1024);
    EXPECT_EQ(Source(0)->offset, 1024u + 4800u + 1024u) << "later renders only mix";
}

TEST_F(OutputDevices, DeviceNamesAndErrors) {
    ALCdevice_null device;
    EXPECT_STREQ(zvalcGetString(&device, ALC_DEVICE_SPECIFIER), "ZVOpenAL Device");
    EXPECT_EQ(zvalcGetString(nullptr, ALC_DEVICE_SPECIFIER), nullptr);
    EXPECT_EQ(zvalcGetString(&device, ALC_CAPTURE_DEVICE_SPECIFIER), nullptr);
    EXPECT_TRUE(audiotest::Logged("ZVOpenAl zvalcGetString currently does not support getting the name of a device\n"));
    EXPECT_EQ(zvalcGetError(&device), 0);

    SetSdlOutputFunctions(&FakeSdl::kFunctions);
    ALCdevice_sdl sdl;
    sdl.stopPlayback();
    EXPECT_TRUE(audiotest::Logged("Warning: Audio output stop request rejected - device is already inactive\n"));
    sdl.startPlayback();
    sdl.startPlayback();
    EXPECT_TRUE(audiotest::Logged("Warning: Audio output start request rejected - device is already active\n"));
    sdl.pausePlayback();
    EXPECT_FALSE(sdl.IsStarted());
    sdl.resumePlayback();
    EXPECT_TRUE(sdl.IsStarted());
    sdl.stopPlayback();
}

// The engine resumes the current device after a pause and never reads an
// error from it: a resume that does not start is logged, and the next
// checked core call must not fail on an error it did not cause.
TEST_F(OutputDevices, AFailedResumeIsOnlyLogged) {
    SetSdlOutputFunctions(&FakeSdl::kFunctions);
    ALCdevice_sdl device;
    device.initPanning();
    device.startPlayback();
    ASSERT_TRUE(device.IsStarted());
    zvalcSetContextsDevice(m_context, &device);
    alcPauseCurrentDevice();
    FakeSdl::s_startFails = true;
    audiotest::ClearLog();
    alcResumeCurrentDevice();
    const auto lines = audiotest::LoggedLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].second.rfind("Error: Failed to start audio output device [", 0), 0u) << lines[0].second;
    EXPECT_FALSE(device.IsStarted());
    EXPECT_EQ(zvalGetError(), AL_NO_ERROR);
    FakeSdl::s_startFails = false;
    alcResumeCurrentDevice();
    EXPECT_TRUE(device.IsStarted()) << "a later resume that works starts it";
    device.stopPlayback();
    zvalcSetContextsDevice(m_context, m_device.get());
}

// Device changes are SDL's audio events, watched once SDL's audio is up:
// when it does not come up they go unnoticed, which is said once however
// often the output is tried again.
TEST_F(OutputDevices, AnAudioBackEndThatDoesNotStartSaysOnceThatDeviceChangesGoUnnoticed) {
    constexpr const char* kNoListener =
        "Warning: Failed to add default audio device listener - zero-latency device switching will not be supported\n";
    auto warnings = [&] {
        int count = 0;
        for (const auto& [level, line] : audiotest::LoggedLines()) {
            if (line == kNoListener && level == 3) ++count;
        }
        return count;
    };
    SdlOutputFunctions down = FakeSdl::kFunctions;
    down.init = [] { return false; };
    SetSdlOutputFunctions(&down);
    audiotest::ClearLog();
    EXPECT_FALSE(SdlOutput_Start());  // the early start, then the engine's two opens
    for (int open = 0; open < 2; ++open) {
        ALCdevice_struct* device = Open();
        EXPECT_NE(dynamic_cast<ALCdevice_null*>(device), nullptr);
        Close(device);
    }
    EXPECT_EQ(warnings(), 1);
    EXPECT_TRUE(audiotest::Logged(kFallback));

    SetSdlOutputFunctions(&FakeSdl::kFunctions);
    audiotest::ClearLog();
    EXPECT_TRUE(SdlOutput_Start());
    ALCdevice_struct* device = Open();
    EXPECT_NE(dynamic_cast<ALCdevice_sdl*>(device), nullptr);
    Close(device);
    EXPECT_EQ(warnings(), 0) << "a back end that starts watches for changes";
}

// Started ahead of the engine (a headless start's wait for its graphics
// driver), the output's back end goes through the same table, and -noaudio
// keeps it closed.
TEST(OutputEarlyStart, StartsTheBackEndThroughTheTableUnlessAudioIsOff) {
    static int inits = 0;
    SdlOutputFunctions counting = FakeSdl::kFunctions;
    counting.init = [] {
        ++inits;
        return true;
    };
    SetSdlOutputFunctions(&counting);
    const bool noAudio = g_fNoAudio;
    g_fNoAudio = true;
    Audio_StartOutputEarly();
    EXPECT_EQ(inits, 0);
    g_fNoAudio = false;
    Audio_StartOutputEarly();
    EXPECT_EQ(inits, 1);
    g_fNoAudio = noAudio;
    SetSdlOutputFunctions(nullptr);
}

}  // namespace

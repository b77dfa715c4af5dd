/*
 * Builds a complete playback core for tests that runs on a fake clock and a ManualDevice. SetUp
 * creates the mixer and the end-of-playback manager, points the globals at them, then makes a
 * context current on the device and generates the sources. Tests load sound with MakeBuffer, start
 * it with Play and collect what finished through EndRecords. The globals and static timing values
 * outlive a test, so SetUp resets them and TearDown detaches the globals again.
 */
#include "tests/runtime/audio/CoreFixture.h"

#include <cstring>

#include "runtime/audio/core/DeviceListener.h"

namespace audiotest {

namespace {

bool NoAudio() { return false; }
bool NoSpec(SDL_AudioSpec*) { return false; }
// SDL reports a failed open with device id 0, so this refuses every format.
SDL_AudioDeviceID NoOpen(const SDL_AudioSpec*, SDL_AudioSpec*, int) { return 0; }
bool NoStart(SDL_AudioDeviceID) { return false; }
void Nothing(SDL_AudioDeviceID) {}

}  // namespace

const SdlOutputFunctions kNoSdlAudio = {NoAudio, NoSpec, NoOpen, NoStart, Nothing, Nothing};

void CoreTest::SetUp() {
    AudioTest::SetUp();
    UseFakeClock(kStartNanos);
    g_mixerTimestamp = 0;
    g_audioTimestamp = 0;
    DeviceListener::s_deviceIsInitial = true;
    DeviceListener::s_nextMixTime = 0;
    DeviceListener::s_frameFrac = 0.0;
    m_mixer = std::make_unique<AudioMixer>();
    g_pAudioMixer = m_mixer.get();
    m_ends = std::make_unique<EndOfPlaybackManager>();
    g_EndOfPlaybackManager = m_ends.get();
    // This call is static and takes no instance, so both globals are set before it.
    EndOfPlaybackManager::ListenToMixer();
    UseDevice(AL_FORMAT_STEREO_FLOAT32, 48000);
    m_context = zvalcCreateContext(m_device.get(), nullptr);
    zvalcMakeContextCurrent(m_context);
    zvalGenSources(kSources, m_sources);
    g_pAudioSources = m_sources;
    zvalGetError();
}

void CoreTest::TearDown() {
    // Buffers go while the context that lists them is still current.
    if (!m_buffers.empty()) zvalDeleteBuffers(int32_t(m_buffers.size()), m_buffers.data());
    zvalcMakeContextCurrent(nullptr);
    zvalcDestroyContext(m_context);
    g_pAudioSources = nullptr;
    // The handler is removed before the manager pointer is cleared, so it cannot run with a null
    // manager.
    aluSetFinishedSourcesHandler(nullptr);
    g_EndOfPlaybackManager = nullptr;
    g_pAudioMixer = nullptr;
    m_mixer.reset();
    zvalGetError();
    g_mixerTimestamp = 0;
    DeviceListener::s_deviceIsInitial = true;
    AudioTest::TearDown();
}

void CoreTest::UseDevice(int32_t format, int32_t rate) {
    m_device = std::make_unique<ManualDevice>(format, rate);
    // During SetUp there is no context yet and the device is only created; later calls also hand
    // the new device to the existing context.
    if (m_context != nullptr) zvalcSetContextsDevice(m_context, m_device.get());
}

uint32_t CoreTest::MakeBuffer(int32_t format, int32_t rate, const void* bytes, size_t size) {
    // zvalBufferData borrows its pointer, so the bytes are copied into m_data first and callers
    // may pass temporaries. The size is in bytes: 100 floats arrive as 400.
    m_data.emplace_back(static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + size);
    uint32_t id = 0;
    zvalGenBuffers(1, &id);
    zvalBufferData(id, format, m_data.back().data(), int32_t(size), rate);
    m_buffers.push_back(id);
    return id;
}

uint32_t CoreTest::MakeBuffer(int32_t format, int32_t rate, const std::vector<int16_t>& samples) {
    return MakeBuffer(format, rate, samples.data(), samples.size() * sizeof(int16_t));
}

uint32_t CoreTest::MakeBuffer(int32_t format, int32_t rate, const std::vector<float>& samples) {
    return MakeBuffer(format, rate, samples.data(), samples.size() * sizeof(float));
}

uint32_t CoreTest::Play(int index, uint32_t buffer) {
    const uint32_t source = m_sources[index];
    zvalSourcei(source, AL_BUFFER, int32_t(buffer));
    // Registered before the source starts, so that an end can be matched to it. The numbers depend
    // on the index: source 2 gets 400003 and 1002.
    m_ends->RegisterPlayback(index, 400001 + index, 1000 + index);
    zvalSourcePlay(source);
    return source;
}

int32_t CoreTest::State(int index) {
    int32_t state = 0;
    zvalGetSourcei(m_sources[index], AL_SOURCE_STATE, &state);
    return state;
}

std::vector<std::tuple<int, int, bool>> CoreTest::EndRecords() {
    // Pending ends have to be processed before the event queue is read.
    m_ends->ProcessQueue();
    std::vector<std::tuple<int, int, bool>> ends;
    for (const EndOfPlaybackData& data : m_ends->GetEventQueue())
        ends.emplace_back(data.GetVoiceHandle(), data.GetAssetIndex(), data.WasStopped());
    return ends;
}

}  // namespace audiotest

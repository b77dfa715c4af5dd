/*
 * Starts the engine for each test on a device that advances only when the test renders, so results
 * do not depend on an audio card or on timing. SetUp puts the process-wide clock, file, output and
 * device-listener state into a known condition before Start brings the engine up and swaps its
 * device. The helpers then work through the public calls and look into the engine's voice and
 * source tables where those calls do not reach. TearDown quits the engine first and undoes the
 * replacements afterwards.
 */
#include "tests/runtime/audio/ZvalFixture.h"

#include <cstring>

#include "runtime/audio/core/ALParams.h"
#include "runtime/audio/core/Context.h"
#include "runtime/audio/core/DeviceListener.h"
#include "runtime/audio/core/devices/OutputDevices.h"
#include "runtime/audio/core/devices/SdlDevice.h"
#include "runtime/audio/core/mix/Mix.h"
#include "runtime/audio/core/sources/Source.h"
#include "runtime/audio/zval/EndOfPlayback.h"
#include "runtime/audio/zval/EngineState.h"
#include "runtime/audio/zval/Noise.h"
#include "runtime/audio/zval/Voices.h"
#include "tests/runtime/audio/CoreFixture.h"
#include "tests/runtime/audio/LoadedAsset.h"

namespace audiotest {

void ZvalTest::SetUp() {
    AudioTest::SetUp();
    UseFakeClock(kStartNanos);
    MemoryFiles::Install();
    SetSdlOutputFunctions(&kNoSdlAudio);
    g_mixerTimestamp = 0;
    g_audioTimestamp = 0;
    // These are statics that outlive a test, so a device change noted in one would otherwise be
    // acted on in the next.
    DeviceListener::s_deviceIsInitial = true;
    DeviceListener::s_nextMixTime = 0;
    DeviceListener::DeviceWasUpdated();
    Start();
}

void ZvalTest::Start() {
    ZVAL_Init();
    ALCcontext_struct* context = zvalcGetCurrentContext();
    // The device opened by ZVAL_Init is closed before the context is given the new one, as the
    // context would then no longer lead to it.
    zvalcCloseDevice(zvalcGetContextsDevice(context));
    m_device = new ManualDevice(AL_FORMAT_STEREO_FLOAT32, 48000);
    zvalcSetContextsDevice(context, m_device);
    // Zeroed again, since the first device may have moved it between opening and closing.
    g_mixerTimestamp = 0;
}

void ZvalTest::TearDown() {
    ZVAL_Quit();
    SetSdlOutputFunctions(nullptr);
    g_mixerTimestamp = 0;
    // Reading the error clears it, so it cannot turn up in the next test.
    zvalGetError();
    AudioTest::TearDown();
}

int32_t ZvalTest::AddAsset(const std::string& name, int32_t kind, const std::vector<uint8_t>& bytes, int32_t group,
                           float duration) {
    return AddLoadedAsset(m_audioData, name, kind, bytes, group, duration);
}

int32_t ZvalTest::AddWav(const std::string& name, uint32_t frames, int32_t group) {
    WavSpec spec;
    spec.rate = 48000;
    spec.frames = frames;
    // The duration follows from the frames: 2400 / 48000 is 0.05 seconds.
    return AddAsset(name, kAssetKindUncompressed, WavBytes(spec), group, float(frames) / 48000.0f);
}

int32_t ZvalTest::Play(int32_t id, double priority, bool loop) {
    ZVAL_PlaybackProperties props{0, id, priority, uint8_t(loop ? 1 : 0), 1.0, -1.0, 1.0, 1, 0, 0, 0, 0, 1, 1, -1};
    int32_t handle = 0;
    EXPECT_EQ(ZVAL_AudioPlay(&props, &handle), ZVAL_RESULT_OK);
    return handle;
}

int32_t ZvalTest::State(int32_t handle) {
    // Searches by handle because voice slots are reused. The result is 0 when no slot has the
    // handle, which differs from every AL source state.
    for (const auto& voice : playingsounds) {
        if (voice->handle != handle) continue;
        int32_t state = 0;
        zvalGetSourcei(g_pAudioSources[voice->sourceIndex], AL_SOURCE_STATE, &state);
        return state;
    }
    return 0;
}

ALsource* ZvalTest::Source(int slot) { return alcFindSource(g_pAudioSources[slot]); }

int32_t ZvalTest::NewGroup(const std::string& name) {
    int32_t id = -1;
    EXPECT_EQ(ZVAL_GroupCreate(name.c_str(), (name + ".dat").c_str(), &id), ZVAL_RESULT_OK);
    // The first group made may get id 0, the value that plain assets use. A second one is then
    // made under the same name and its id returned; the first stays.
    if (id == 0) ZVAL_GroupCreate(name.c_str(), (name + ".dat").c_str(), &id);
    return id;
}

}  // namespace audiotest

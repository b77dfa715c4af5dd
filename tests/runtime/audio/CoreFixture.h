// A sound core ready to mix through a manual device: the host functions and
// a fake steady clock, a mixer, a context with sources, the engine's source
// table and its end-of-playback manager listening to the mixer. Helpers make
// buffers over sample data the fixture keeps alive.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <tuple>
#include <vector>

#include "runtime/audio/core/ALParams.h"
#include "runtime/audio/core/Context.h"
#include "runtime/audio/core/Errors.h"
#include "runtime/audio/core/devices/SdlDevice.h"
#include "runtime/audio/core/mix/Mix.h"
#include "runtime/audio/core/mixer/AudioMixer.h"
#include "runtime/audio/core/sources/Buffer.h"
#include "runtime/audio/core/sources/Source.h"
#include "runtime/audio/zval/EndOfPlayback.h"
#include "tests/runtime/audio/AudioFixture.h"
#include "tests/runtime/audio/ManualDevice.h"

namespace audiotest {

constexpr int64_t kStartNanos = 1'000'000'000;

// An SDL whose audio never comes up: the engine falls back to the null device.
extern const SdlOutputFunctions kNoSdlAudio;

class CoreTest : public AudioTest {
protected:
    static constexpr int kSources = 8;

    void SetUp() override;
    void TearDown() override;

    // Replaces the device (the context renders through the new one).
    void UseDevice(int32_t format, int32_t rate);
    // A buffer over a copy of the samples, kept alive by the fixture.
    uint32_t MakeBuffer(int32_t format, int32_t rate, const std::vector<int16_t>& samples);
    uint32_t MakeBuffer(int32_t format, int32_t rate, const std::vector<float>& samples);
    uint32_t MakeBuffer(int32_t format, int32_t rate, const void* bytes, size_t size);
    // Source `index` of the fixture gets the buffer and plays, registered as
    // a playback of voice handle 400001 + index.
    uint32_t Play(int index, uint32_t buffer);
    ALsource* Source(int index) { return alcFindSource(m_sources[index]); }
    int32_t State(int index);
    // The end-of-playback records after a tick: (voice handle, asset, stopped).
    std::vector<std::tuple<int, int, bool>> EndRecords();

    std::unique_ptr<AudioMixer> m_mixer;
    std::unique_ptr<ManualDevice> m_device;
    ALCcontext_struct* m_context = nullptr;
    uint32_t m_sources[kSources] = {};
    std::unique_ptr<EndOfPlaybackManager> m_ends;
    std::deque<std::vector<uint8_t>> m_data;
    std::vector<uint32_t> m_buffers;
};

}  // namespace audiotest

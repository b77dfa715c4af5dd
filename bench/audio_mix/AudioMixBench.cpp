// The device mix: one 1,024-frame period of 48 kHz stereo float output
// through a manual device, with 1, 32, 128 and 256 looping mono 16-bit
// sources at 44.1 kHz spread around the listener. Reports voices mixed per
// second, and after the warm-up periods the calls of the engine's
// allocator and the bytes of the runtime's large blocks taken; the aim is at
// least 100 voices per millisecond (128 voices in under 1 ms) and 0 for both.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <vector>

#include "runtime/audio/core/ALParams.h"
#include "runtime/audio/core/Context.h"
#include "runtime/audio/core/mix/Mix.h"
#include "runtime/audio/core/mixer/AudioMixer.h"
#include "runtime/audio/core/sources/Buffer.h"
#include "runtime/audio/core/sources/Source.h"
#include "runtime/audio/zval/HostSetup.h"
#include "runtime/core/memory/MemoryManager.h"
#include "tests/runtime/audio/ManualDevice.h"

namespace {

constexpr int kPeriod = 1024;
constexpr int kSourceFrames = 44100;

std::atomic<long> g_engineAllocations{0};
void* CountingMalloc(size_t size) {
    g_engineAllocations.fetch_add(1, std::memory_order_relaxed);
    return std::calloc(1, size);
}
void* CountingAligned(size_t, size_t size) { return CountingMalloc(size); }
void Free(void* block) { std::free(block); }

void BM_DeviceMix(benchmark::State& state) {
    static constexpr zval_alloc_fns_t kCounting = {CountingMalloc, CountingAligned, Free};
    ZVAL_SetAllocatorFunctions(&kCounting);
    ZVAL_SetMutexFunctions(nullptr);
    ZVAL_SetThreadFunctions(nullptr);
    ZVAL_SetLogFunctions(nullptr);

    const int voices = int(state.range(0));
    auto mixer = std::make_unique<AudioMixer>();
    g_pAudioMixer = mixer.get();
    ManualDevice device(AL_FORMAT_STEREO_FLOAT32, 48000);
    ALCcontext_struct* context = zvalcCreateContext(&device, nullptr);
    zvalcMakeContextCurrent(context);

    std::vector<int16_t> samples(kSourceFrames);
    for (int i = 0; i < kSourceFrames; ++i) samples[i] = int16_t(8000 * std::sin(i * 0.0627));
    uint32_t buffer = 0;
    zvalGenBuffers(1, &buffer);
    zvalBufferData(buffer, AL_FORMAT_MONO16, samples.data(), int32_t(samples.size() * sizeof(int16_t)), 44100);
    std::vector<uint32_t> sources(static_cast<size_t>(voices));
    zvalGenSources(voices, sources.data());
    for (int i = 0; i < voices; ++i) {
        const float angle = float(i) * 0.37f;
        zvalSourcei(sources[i], AL_BUFFER, int32_t(buffer));
        zvalSourcei(sources[i], AL_LOOPING, 1);
        zvalSource3f(sources[i], AL_POSITION, 3 * std::sin(angle), 0, -3 * std::cos(angle));
        zvalSourcef(sources[i], AL_SAMPLE_OFFSET, float(i * 97 % kSourceFrames));
    }
    zvalSourcePlayv(voices, sources.data());
    device.Render(kPeriod);  // warm-up: the mix buffers grow to the period
    device.Render(kPeriod);

    const long engineBefore = g_engineAllocations.load();
    const uint64_t largeBefore = MemoryManager::m_Total;
    for (auto _ : state) benchmark::DoNotOptimize(device.Render(kPeriod).data());
    state.counters["engine_allocations"] = double(g_engineAllocations.load() - engineBefore);
    state.counters["large_block_bytes"] = double(MemoryManager::m_Total - largeBefore);
    // Voices mixed per second: 100k/s is the aim of 100 voices per millisecond.
    state.counters["voices"] =
        benchmark::Counter(double(voices) * double(state.iterations()), benchmark::Counter::kIsRate);

    zvalSourceStopv(voices, sources.data());
    zvalDeleteSources(voices, sources.data());
    zvalDeleteBuffers(1, &buffer);
    zvalcMakeContextCurrent(nullptr);
    zvalcDestroyContext(context);
    g_pAudioMixer = nullptr;
}
BENCHMARK(BM_DeviceMix)->Arg(1)->Arg(32)->Arg(128)->Arg(256)->Unit(benchmark::kMicrosecond);

}  // namespace

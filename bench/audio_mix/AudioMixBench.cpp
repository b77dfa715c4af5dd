// The device mix: one 1,024-frame period of 48 kHz stereo float output
// through a manual device, with 1, 32, 128 and 256 looping mono 16-bit
// sources at 44.1 kHz spread around the listener. Reports voices mixed per
// second, and after the warm-up periods the calls of the engine's
// allocator and the bytes of the runtime's large blocks taken; the aim is at
// least 100 voices per millisecond (128 voices in under 1 ms) and 0 for both.
// BM_MainBusEffects renders 128 voices through eight effects on the main bus
// (reverb, delay, a three-band equaliser, compressor, tremolo, bitcrusher and
// two filters), BM_MainBusEffect/<type> through one effect of each type.
// BM_VoiceChurn: through the engine's flat interface, every tick stops 64
// voices and plays 128 against the full pool of 128 (64 take the free
// voices, 64 steal the least important), then renders a 64-frame period and
// ticks; reports requests per
// second, the voice records made after the pool filled (the aim: 0) and, as
// above, the engine's allocations and large blocks (the aim: 0).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <vector>

#include "runtime/audio/core/ALParams.h"
#include "runtime/audio/core/Context.h"
#include "runtime/audio/core/devices/OutputDevices.h"
#include "runtime/audio/core/devices/SdlDevice.h"
#include "runtime/audio/core/mix/Mix.h"
#include "runtime/audio/core/mixer/AudioBus.h"
#include "runtime/audio/core/mixer/AudioEffect.h"
#include "runtime/audio/core/mixer/AudioMixer.h"
#include "runtime/audio/core/sources/Buffer.h"
#include "runtime/audio/core/sources/Source.h"
#include "runtime/audio/zval/EngineState.h"
#include "runtime/audio/zval/HostSetup.h"
#include "runtime/audio/zval/api/ZVAL.h"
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

// The effects a run puts on the main bus before it renders.
enum class BusEffects { kNone, kAll, kOne };

// Builds the effect of `type` with every parameter at a middle value and puts
// it in the main bus's slot; an equaliser gets three bands.
void PutOnMainBus(AudioMixer& mixer, ZVAL_EffectType type, int slot) {
    // bypass, then values that every type clamps into a working range.
    const double params[8] = {0, 0.5, 0.5, 4, 0.05, 0.2, 1, 0};
    const int handle = mixer.CreateEffect(type, params);
    std::shared_ptr<AudioEffect> effect = mixer.GetFxWithHandle(handle);
    if (type == ZVAL_EFFECT_EQ) {
        const ZVAL_EffectType bands[] = {ZVAL_EFFECT_HPF2, ZVAL_EFFECT_PEAKEQ, ZVAL_EFFECT_LPF2};
        const double bandParams[8] = {0, 1000, 1, 2, 0, 0, 0, 0};
        for (int band = 0; band < 3; ++band) {
            effect->RegisterBand(band, mixer.GetFxWithHandle(mixer.CreateEffect(bands[band], bandParams)));
        }
    }
    mixer.GetMainBus()->SetEffect(slot, effect);
}

// The eight effects of the full run, one per main bus slot.
constexpr ZVAL_EffectType kMainBusEffects[] = {ZVAL_EFFECT_REVERB1,    ZVAL_EFFECT_DELAY,   ZVAL_EFFECT_EQ,
                                               ZVAL_EFFECT_COMPRESSOR, ZVAL_EFFECT_TREMOLO, ZVAL_EFFECT_BITCRUSHER,
                                               ZVAL_EFFECT_HPF2,       ZVAL_EFFECT_LPF2};

void RunDeviceMix(benchmark::State& state, int voices, BusEffects effects, ZVAL_EffectType type) {
    static constexpr zval_alloc_fns_t kCounting = {CountingMalloc, CountingAligned, Free};
    ZVAL_SetAllocatorFunctions(&kCounting);
    ZVAL_SetMutexFunctions(nullptr);
    ZVAL_SetThreadFunctions(nullptr);
    ZVAL_SetLogFunctions(nullptr);

    auto mixer = std::make_unique<AudioMixer>();
    g_pAudioMixer = mixer.get();
    ManualDevice device(AL_FORMAT_STEREO_FLOAT32, 48000);
    ALCcontext_struct* context = zvalcCreateContext(&device, nullptr);
    zvalcMakeContextCurrent(context);
    if (effects == BusEffects::kAll) {
        int slot = 0;
        for (ZVAL_EffectType each : kMainBusEffects) PutOnMainBus(*mixer, each, slot++);
    } else if (effects == BusEffects::kOne) {
        PutOnMainBus(*mixer, type, 0);
    }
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

void BM_DeviceMix(benchmark::State& state) {
    RunDeviceMix(state, int(state.range(0)), BusEffects::kNone, ZVAL_EFFECT_GAIN);
}
BENCHMARK(BM_DeviceMix)->Arg(1)->Arg(32)->Arg(128)->Arg(256)->Unit(benchmark::kMicrosecond);

// 128 voices with the eight effects on the main bus at once.
void BM_MainBusEffects(benchmark::State& state) { RunDeviceMix(state, 128, BusEffects::kAll, ZVAL_EFFECT_GAIN); }
BENCHMARK(BM_MainBusEffects)->Unit(benchmark::kMicrosecond);

// 128 voices with one effect of the type given on the main bus: the cost of
// that effect is its time less BM_DeviceMix/128's.
void BM_MainBusEffect(benchmark::State& state) {
    RunDeviceMix(state, 128, BusEffects::kOne, ZVAL_EffectType(state.range(0)));
}
BENCHMARK(BM_MainBusEffect)->DenseRange(ZVAL_EFFECT_BITCRUSHER, ZVAL_EFFECT_COMPRESSOR)->Unit(benchmark::kMicrosecond);

// An SDL whose audio never opens: the engine starts on the null device,
// which the benchmark replaces with a manual one.
bool NoAudio() { return false; }
bool NoSpec(SDL_AudioSpec*) { return false; }
SDL_AudioDeviceID NoOpen(const SDL_AudioSpec*, SDL_AudioSpec*, int) { return 0; }
bool NoStart(SDL_AudioDeviceID) { return false; }
void Nothing(SDL_AudioDeviceID) {}
constexpr SdlOutputFunctions kNoOutput = {NoAudio, NoSpec, NoOpen, NoStart, Nothing, Nothing};

// A WAV image of one second of 16-bit mono silence at 44.1 kHz, behind its u32 byte count.
std::vector<uint8_t> SilentWavData() {
    const uint32_t samples = 44100 * 2;
    std::vector<uint8_t> out;
    auto u32 = [&out](uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
    };
    auto u16 = [&out](uint16_t v) {
        out.push_back(uint8_t(v));
        out.push_back(uint8_t(v >> 8));
    };
    auto tag = [&out](const char* t) {
        for (int i = 0; i < 4; ++i) out.push_back(uint8_t(t[i]));
    };
    u32(44 + samples);
    tag("RIFF");
    u32(36 + samples);
    tag("WAVE");
    tag("fmt ");
    u32(16);
    u16(1);
    u16(1);
    u32(44100);
    u32(88200);
    u16(2);
    u16(16);
    tag("data");
    u32(samples);
    out.resize(out.size() + samples);
    return out;
}

void BM_VoiceChurn(benchmark::State& state) {
    static constexpr zval_alloc_fns_t kCounting = {CountingMalloc, CountingAligned, Free};
    static constexpr zval_log_fns_t kQuiet = {[](int, const char*) {}};
    ZVAL_SetAllocatorFunctions(&kCounting);
    ZVAL_SetMutexFunctions(nullptr);
    ZVAL_SetThreadFunctions(nullptr);
    ZVAL_SetFilesystemFunctions(nullptr);
    ZVAL_SetLogFunctions(&kQuiet);
    SetSdlOutputFunctions(&kNoOutput);
    ZVAL_Init();
    ALCcontext_struct* context = zvalcGetCurrentContext();
    zvalcCloseDevice(zvalcGetContextsDevice(context));
    auto* device = new ManualDevice(AL_FORMAT_STEREO_FLOAT32, 48000);  // the context's from here on
    zvalcSetContextsDevice(context, device);

    const std::vector<uint8_t> data = SilentWavData();
    const ZVAL_Asset asset{"silence", nullptr, kAssetKindUncompressed, 1.0f, 0, 0, 1.0f};
    uint32_t sound = 0;
    ZVAL_AudioCreate(&asset, &sound);
    ZVAL_WADLoadAssetAudioData(0, 0, data.data());
    Audio_GetSound(int32_t(sound))->Prepare();

    constexpr int kVoices = 128;
    ZVAL_PlaybackProperties props{0, int32_t(sound), 1.0, 0, 1.0, -1.0, 1.0, 1, 0, 0, 0, 0, 1, 1, -1};
    // The voices of the last tick; each tick replaces all of them.
    std::vector<int32_t> playing, started;
    playing.reserve(kVoices);
    started.reserve(kVoices);
    auto play = [&] {
        int32_t handle = -1;
        props.priority += 1.0;  // above every voice playing: one of them is taken
        ZVAL_AudioPlay(&props, &handle);
        started.push_back(handle);
    };
    // A short period rendered per tick, as a device would: stopped sources are handed on.
    auto tick = [device, &playing, &started] {
        device->Render(64);
        ZVAL_Tick();
        ZVAL_EndOfPlaybackEvent event;
        while (ZVAL_PopEndOfPlaybackEvent(&event) == ZVAL_RESULT_OK) {
        }
        playing.swap(started);
        started.clear();
    };
    for (int i = 0; i < kVoices; ++i) play();
    tick();

    const size_t records = playingsounds.size();
    const long engineBefore = g_engineAllocations.load();
    const uint64_t largeBefore = MemoryManager::m_Total;
    for (auto _ : state) {
        for (int i = 0; i < kVoices / 2; ++i) ZVAL_AudioStop(playing[size_t(i)]);
        for (int i = 0; i < kVoices; ++i) play();
        tick();
    }
    state.counters["requests"] =
        benchmark::Counter(1.5 * kVoices * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["voice_records_made"] = double(playingsounds.size() - records);
    state.counters["engine_allocations"] = double(g_engineAllocations.load() - engineBefore);
    state.counters["large_block_bytes"] = double(MemoryManager::m_Total - largeBefore);
    ZVAL_Quit();
    SetSdlOutputFunctions(nullptr);
}
BENCHMARK(BM_VoiceChurn)->Unit(benchmark::kMicrosecond);

}  // namespace

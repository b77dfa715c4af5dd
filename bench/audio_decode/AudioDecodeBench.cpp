// Decoding Ogg Vorbis. BM_VorbisDecode: one thread decodes a generated 10 s
// 44.1 kHz stereo sine through the memory stream into 16 KB buffers;
// "realtime" is seconds of sound decoded per second (the aim: at least 50).
// BM_StreamedVoices: 32 voices stream that sound through the engine's four
// decoding threads while a manual device renders 10 s of 48 kHz output,
// one 1,024-frame period when a real device would ask for it; "underruns"
// counts the periods in which a playing voice's queue had run dry (the aim: 0).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "runtime/audio/core/ALParams.h"
#include "runtime/audio/core/Context.h"
#include "runtime/audio/core/mixer/AudioMixer.h"
#include "runtime/audio/core/sources/BufferQueue.h"
#include "runtime/audio/core/sources/Source.h"
#include "runtime/audio/zval/EndOfPlayback.h"
#include "runtime/audio/zval/EngineState.h"
#include "runtime/audio/zval/HostSetup.h"
#include "runtime/audio/zval/Noise.h"
#include "runtime/audio/zval/PlayProps.h"
#include "runtime/audio/zval/Sound.h"
#include "runtime/audio/zval/Voices.h"
#include "runtime/audio/zval/decode/DecodingTask.h"
#include "runtime/audio/zval/decode/VorbisStream.h"
#include "runtime/audio/zval/engine/Engine.h"
#include "tests/runtime/audio/ManualDevice.h"
#include "tests/runtime/audio/SoundFiles.h"

namespace {

constexpr int kSourceRate = 44100;
constexpr double kSeconds = 10.0;
constexpr int kVoices = 32;
constexpr int kDeviceRate = 48000;
constexpr int kPeriod = 1024;

const std::vector<uint8_t>& Sine() {
    static const std::vector<uint8_t> ogg = audiotest::SineOgg(kSourceRate, 2, kSeconds, 440.0, 0.25);
    return ogg;
}

void InstallHost() {
    static constexpr zval_log_fns_t kQuiet = {[](int, const char*) {}};
    ZVAL_SetAllocatorFunctions(nullptr);
    ZVAL_SetMutexFunctions(nullptr);
    ZVAL_SetThreadFunctions(nullptr);
    ZVAL_SetFilesystemFunctions(nullptr);
    ZVAL_SetLogFunctions(&kQuiet);
}

void BM_VorbisDecode(benchmark::State& state) {
    InstallHost();
    const std::vector<uint8_t>& ogg = Sine();
    std::vector<uint8_t> block(static_cast<size_t>(BufferQueue::BUFFER_SIZE));
    DecodingBuffer buffer(block.data(), int64_t(block.size()), 0u);
    int64_t frames = 0;
    for (auto _ : state) {
        VorbisMemoryStream stream(ogg.data(), int64_t(ogg.size()));
        stream.Open();
        while (stream.GetState() == CompressedAudioStream::kOpen) {
            buffer.Reset();
            stream.Read(buffer);
            benchmark::DoNotOptimize(block.data());
        }
        frames += stream.GetPosition();
    }
    state.counters["realtime"] = benchmark::Counter(double(frames) / kSourceRate, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_VorbisDecode)->Unit(benchmark::kMillisecond);

// The engine around a manual device: mixer, context, the voices' sources,
// the end-of-playback manager and the singleton with its decoding threads.
struct StreamingEngine {
    StreamingEngine() : device(AL_FORMAT_STEREO_FLOAT32, kDeviceRate) {
        InstallHost();
        mixer = std::make_unique<AudioMixer>();
        g_pAudioMixer = mixer.get();
        ends = std::make_unique<EndOfPlaybackManager>();
        g_EndOfPlaybackManager = ends.get();
        context = zvalcCreateContext(&device, nullptr);
        zvalcMakeContextCurrent(context);
        zvalGenSources(kVoices, sources);
        g_pAudioSources = sources;
        Engine::GetInst();
        Engine::SetVoiceCount(kVoices);
        auto sound = std::make_unique<cAudio_Sound>();
        const ZVAL_Asset asset{"sine", nullptr, kAssetKindCompressed, 0.1f, 0, 0, float(kSeconds)};
        sound->LoadFromChunk(asset);
        sound->compressedData = Sine().data();
        sound->compressedSize = int32_t(Sine().size());
        g_AudioAssets.push_back(std::move(sound));
        g_AudioAssetNames.emplace_back("sine");
    }
    ~StreamingEngine() {
        for (const auto& voice : playingsounds) Audio_StopSoundNoise(voice.get(), true);
        Engine::FreeInst();
        playingsounds.clear();
        g_AudioAssets.clear();
        g_AudioAssetNames.clear();
        zvalcMakeContextCurrent(nullptr);
        zvalcDestroyContext(context);
        g_pAudioSources = nullptr;
        g_EndOfPlaybackManager = nullptr;
        g_pAudioMixer = nullptr;
    }
    CNoise* Play() {
        AudioPlaybackProperties props(0, 1.0, false);
        CNoise* voice = Audio_GetSoundSourceToPlay(0, props.priority);
        voice->LoadProps(props);
        voice->streamed = 1;
        Engine::DelegateDecodingTask(std::make_unique<DecodingTask>(*g_AudioAssets[0], *voice));
        zvalSourcePlay(sources[voice->sourceIndex]);
        voice->active = 1;
        return voice;
    }
    int32_t State(const CNoise* voice) {
        int32_t value = 0;
        zvalGetSourcei(sources[voice->sourceIndex], AL_SOURCE_STATE, &value);
        return value;
    }

    ManualDevice device;
    std::unique_ptr<AudioMixer> mixer;
    std::unique_ptr<EndOfPlaybackManager> ends;
    ALCcontext_struct* context = nullptr;
    uint32_t sources[kVoices] = {};
};

void BM_StreamedVoices(benchmark::State& state) {
    Sine();  // encoded before the clock starts
    int64_t underruns = 0;
    for (auto _ : state) {
        StreamingEngine engine;
        std::vector<CNoise*> voices;
        for (int i = 0; i < kVoices; ++i) voices.push_back(engine.Play());
        std::vector<bool> started(kVoices, false);
        const int periods = int(kSeconds * kDeviceRate / kPeriod) - 1;
        const auto period = std::chrono::nanoseconds(int64_t(1e9 * kPeriod / kDeviceRate));
        auto due = std::chrono::steady_clock::now() + period;
        for (int p = 0; p < periods; ++p) {
            std::this_thread::sleep_until(due);
            due += period;
            engine.device.Render(kPeriod);
            for (int i = 0; i < kVoices; ++i) {
                const int32_t now = engine.State(voices[i]);
                if (now == AL_PLAYING) started[i] = true;
                // A voice that had started and waits again has run out of decoded sound.
                if (started[i] && now == AL_WAITING) ++underruns;
            }
        }
    }
    state.counters["underruns"] = double(underruns);
}
BENCHMARK(BM_StreamedVoices)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

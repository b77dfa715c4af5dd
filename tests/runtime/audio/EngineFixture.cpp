/*
 * Builds a working engine on top of the core fixture and lets tests play sounds without the flat
 * interface. Assets and groups go into the engine's global tables, and a play request takes a
 * voice, loads it, hands streamed sounds to the decoding threads and starts the source. The tables
 * are global, so tear-down has to empty them for the next test. The fixture keeps the audio bytes
 * because sounds hold plain pointers to them.
 */
#include "tests/runtime/audio/EngineFixture.h"

#include <cstring>
#include <memory>
#include <thread>

#include "runtime/audio/zval/AudioGroup.h"
#include "runtime/audio/zval/Emitter.h"
#include "runtime/audio/zval/EngineState.h"
#include "runtime/audio/zval/PlayProps.h"
#include "runtime/audio/zval/Voices.h"
#include "runtime/audio/zval/decode/DecodingTask.h"
#include "runtime/audio/zval/engine/Engine.h"

namespace audiotest {

// The voice count equals the number of core sources, so each voice has a source of its own.
void EngineTest::SetUp() {
    CoreTest::SetUp();
    MemoryFiles::Install();
    Engine::GetInst();
    Engine::SetVoiceCount(kSources);
}

// The voices are stopped while the engine and its sources still exist; the core is torn down last.
void EngineTest::TearDown() {
    for (const auto& voice : playingsounds) Audio_StopSoundNoise(voice.get(), true);
    Engine::FreeInst();
    playingsounds.clear();
    g_AudioEmitters.clear();
    g_AudioGroups.DestroyAll();
    // Both load queues are drained, -1 and null marking the empty ones, so no request reaches the
    // next test.
    while (g_AudioGroups.PopLoadQueue() != -1) {
    }
    while (g_AudioGroups.PopUnloadQueue() != nullptr) {
    }
    g_AudioAssets.clear();
    g_AudioAssetNames.clear();
    g_AudioAssetIds.clear();
    CoreTest::TearDown();
}

int32_t EngineTest::AddAsset(const std::string& name, int32_t kind, int32_t group, const std::vector<uint8_t>& bytes) {
    auto sound = std::make_unique<cAudio_Sound>();
    const ZVAL_Asset asset{name.c_str(), nullptr, kind, 1.0f, group, 0, -1.0f};
    sound->LoadFromChunk(asset);
    if (!bytes.empty()) {
        // The sound expects a 32-bit byte count in front of the file's bytes, so the block is 4
        // bytes longer than the file.
        std::vector<uint8_t> data(4 + bytes.size());
        const uint32_t count = uint32_t(bytes.size());
        std::memcpy(data.data(), &count, sizeof count);
        std::memcpy(data.data() + 4, bytes.data(), bytes.size());
        // Moving the vector keeps its storage, and appending to a deque leaves earlier elements in
        // place, so the pointers given to earlier sounds stay valid.
        m_audioData.push_back(std::move(data));
        sound->audioData = m_audioData.back().data();
        sound->Prepare();
        sound->FetchMetadata();
    }
    g_AudioAssets.push_back(std::move(sound));
    g_AudioAssetNames.push_back(name);
    g_AudioAssetIds.emplace(name, int32_t(g_AudioAssets.size() - 1));
    return int32_t(g_AudioAssets.size() - 1);
}

cAudio_Sound& EngineTest::Asset(int32_t id) { return *g_AudioAssets[size_t(id)]; }

int32_t EngineTest::NewGroup(const std::string& name) {
    int32_t id = g_AudioGroups.CreateGroup(name.c_str(), (name + ".dat").c_str())->GetId();
    // Ids count up, so if the first group got id 0, the second gets another.
    if (id == 0) id = g_AudioGroups.CreateGroup(name.c_str(), (name + ".dat").c_str())->GetId();
    return id;
}

// Also gives null when the request itself is invalid, before a voice is taken.
CNoise* EngineTest::PlayOnVoice(int32_t id, float priority, bool loop) {
    AudioPlaybackProperties props(id, priority, loop);
    if (props.Invalid()) return nullptr;
    CNoise* voice = Audio_GetSoundSourceToPlay(id, props.priority);
    if (voice == nullptr) return nullptr;
    voice->LoadProps(props);
    cAudio_Sound& sound = Asset(id);
    voice->streamed = sound.IsDecodedWhilePlaying() ? 1 : 0;
    // The task is made from the loaded voice and delegated before the source starts.
    if (voice->streamed != 0) Engine::DelegateDecodingTask(std::make_unique<DecodingTask>(sound, *voice));
    zvalSourcePlay(g_pAudioSources[voice->sourceIndex]);
    voice->active = 1;
    m_ends->RegisterPlayback(voice->sourceIndex, voice->handle, id);
    return voice;
}

void EngineTest::RenderUntilStopped(const CNoise* voice, int periodFrames, int maxPeriods) {
    for (int period = 0; period < maxPeriods && State(voice->sourceIndex) != AL_STOPPED; ++period) {
        m_device->Render(periodFrames);
        // A waiting source needs data from the decoding threads, which run in real time, so the
        // loop gives them a moment. Waiting periods count towards the limit too.
        if (State(voice->sourceIndex) == AL_WAITING) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace audiotest

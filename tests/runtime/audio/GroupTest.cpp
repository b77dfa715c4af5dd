// Audio groups and emitters: a group's load on its own thread and its
// unload once silent, the two queues for the runtime, group 0, and an
// emitter's bus and voice list.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "runtime/audio/core/ALParams.h"
#include "runtime/audio/core/mixer/AudioMixer.h"
#include "runtime/audio/core/sources/Buffer.h"
#include "runtime/audio/core/sources/Source.h"
#include "runtime/audio/zval/AudioGroup.h"
#include "runtime/audio/zval/Emitter.h"
#include "runtime/audio/zval/EngineState.h"
#include "runtime/audio/zval/Voices.h"
#include "tests/runtime/audio/EngineFixture.h"

namespace {

// Builds groups from generated WAV data and drives the global group manager by hand: a load or
// unload moves on when a test calls Update, so a test can check the states in between.
class Groups : public audiotest::EngineTest {
protected:
    // An asset of the group whose audio data waits for the group's load.
    int32_t GroupSound(int32_t group, const std::string& name) {
        const int32_t id = AddAsset(name, kAssetKindUncompressed, group);
        audiotest::WavSpec spec;
        spec.rate = 48000;
        // One second of sound, far more than the few hundred frames the tests render, so a voice
        // that stops has not simply reached its end.
        spec.frames = 48000;
        const std::vector<uint8_t> wav = audiotest::WavBytes(spec);
        // The data is a 4-byte length in native byte order, followed by the WAV itself.
        std::vector<uint8_t> data(4 + wav.size());
        const uint32_t count = uint32_t(wav.size());
        std::memcpy(data.data(), &count, 4);
        std::memcpy(data.data() + 4, wav.data(), wav.size());
        // The asset keeps a raw pointer, so the bytes go into the fixture's store first and the
        // pointer is taken from there; the local vector ends with this call.
        m_audioData.push_back(std::move(data));
        Asset(id).audioData = m_audioData.back().data();
        g_AudioGroups.GetGroup(group)->AddSound(&Asset(id));
        return id;
    }
    // Updates the manager until the group is loaded (a few seconds at most).
    bool LoadedAfterUpdates(int32_t group) {
        // The deadline turns a load that never finishes into a failed assertion instead of a
        // hanging test.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!g_AudioGroups.IsGroupLoaded(group) && std::chrono::steady_clock::now() < deadline) {
            g_AudioGroups.Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Asked again after the loop, so a load completed by the very last Update still counts.
        return g_AudioGroups.IsGroupLoaded(group);
    }

    // The tests recognise the image by its address when the unload queue hands it back.
    char m_image[16] = "the group image";
};

TEST_F(Groups, AGroupLoadsOnItsOwnThreadAndReportsOnce) {
    const int32_t empty = NewGroup("empty");
    EXPECT_FALSE(g_AudioGroups.LoadGroup(empty, m_image)) << "a group without sounds";
    // The refused load leaves the group unloaded, not stuck in a loading state.
    EXPECT_TRUE(g_AudioGroups.IsGroupUnloaded(empty));

    const int32_t group = NewGroup("music");
    const int32_t sound = GroupSound(group, "song");
    EXPECT_EQ(Asset(sound).coreBuffer, 0u) << "not prepared before the load";
    ASSERT_TRUE(g_AudioGroups.LoadGroup(group, m_image));
    // This and the progress check run before the first Update, while the group still has to count
    // as loading.
    EXPECT_FALSE(g_AudioGroups.LoadGroup(group, m_image)) << "a second load while loading";
    EXPECT_EQ(g_AudioGroups.GetLoadProgress(group), 0);
    ASSERT_TRUE(LoadedAfterUpdates(group));
    EXPECT_TRUE(zvalIsBuffer(Asset(sound).coreBuffer)) << "the load prepared the sound";
    EXPECT_EQ(g_AudioGroups.GetLoadProgress(group), 100);
    EXPECT_EQ(g_AudioGroups.PopLoadQueue(), group);
    // -1 stands for an empty queue, so the finished load was reported exactly once.
    EXPECT_EQ(g_AudioGroups.PopLoadQueue(), -1);
    EXPECT_FALSE(g_AudioGroups.LoadGroup(group, m_image)) << "a loaded group";

    const int32_t late = AddAsset("late", kAssetKindUncompressed, group);
    audiotest::WavSpec spec;
    const std::vector<uint8_t> wav = audiotest::WavBytes(spec);
    m_audioData.emplace_back(4 + wav.size());
    const uint32_t count = uint32_t(wav.size());
    std::memcpy(m_audioData.back().data(), &count, 4);
    std::memcpy(m_audioData.back().data() + 4, wav.data(), wav.size());
    // The data has to be in place before AddSound, because a loaded group prepares the sound
    // during that call.
    Asset(late).audioData = m_audioData.back().data();
    g_AudioGroups.GetGroup(group)->AddSound(&Asset(late));
    EXPECT_TRUE(zvalIsBuffer(Asset(late).coreBuffer)) << "a sound joining a loaded group is prepared at once";
}

TEST_F(Groups, AnUnloadWaitsUntilNoVoiceOfTheGroupPlays) {
    const int32_t group = NewGroup("music");
    const int32_t sound = GroupSound(group, "song");
    ASSERT_TRUE(g_AudioGroups.LoadGroup(group, m_image));
    ASSERT_TRUE(LoadedAfterUpdates(group));
    CNoise* voice = PlayOnVoice(sound);
    ASSERT_NE(voice, nullptr);
    m_device->Render(480);

    ASSERT_TRUE(g_AudioGroups.UnloadGroup(group));
    EXPECT_EQ(voice->stopping, 1) << "the group's voices fade out";
    // The voice is still fading and active, so this Update must neither finish the unload nor
    // queue the image; null is what an empty queue gives.
    g_AudioGroups.Update();
    EXPECT_TRUE(g_AudioGroups.IsGroupUnloading(group));
    EXPECT_EQ(g_AudioGroups.PopUnloadQueue(), nullptr);

    // These frames carry the fade to its end, which stops the source. The voice is then marked
    // inactive before the Update that completes the unload.
    m_device->Render(480);
    ASSERT_EQ(State(voice->sourceIndex), AL_STOPPED);
    Audio_SetNoiseInactive(voice);  // what the engine tick does for a stopped source
    g_AudioGroups.Update();
    EXPECT_TRUE(g_AudioGroups.IsGroupUnloaded(group));
    EXPECT_EQ(g_AudioGroups.PopUnloadQueue(), m_image) << "the image goes back to the runtime";
    EXPECT_FALSE(zvalIsBuffer(Asset(sound).coreBuffer));
    // The group is already unloaded here, so a second request is refused.
    EXPECT_FALSE(g_AudioGroups.UnloadGroup(group)) << "only a loaded group unloads";
}

TEST_F(Groups, GroupZeroIsAlwaysLoadedAndUnknownGroupsAreNothing) {
    EXPECT_TRUE(g_AudioGroups.IsGroupLoaded(0));
    EXPECT_FALSE(g_AudioGroups.IsGroupUnloaded(0));
    EXPECT_EQ(g_AudioGroups.GetLoadProgress(0), 100);
    EXPECT_FALSE(g_AudioGroups.UnloadGroup(0));
    EXPECT_EQ(g_AudioGroups.GetGroupName(12345), "<undefined>");
    EXPECT_EQ(g_AudioGroups.GetGroupPath(12345), "<undefined>");
    EXPECT_EQ(g_AudioGroups.GetLoadProgress(12345), 0);
    EXPECT_FALSE(g_AudioGroups.GetGroup(12345));
    EXPECT_FALSE(g_AudioGroups.DestroyGroup(12345));
    const int32_t first = NewGroup("a");
    const int32_t second = NewGroup("b");
    // Compared with the first id, not with a fixed number, so the test does not depend on where
    // ids start.
    EXPECT_EQ(second, first + 1) << "ids only grow";
    EXPECT_EQ(g_AudioGroups.GetGroupPath(second), "b.dat");
}

TEST_F(Groups, ADestroyedGroupHandsItsImageBack) {
    const int32_t group = NewGroup("music");
    const int32_t sound = GroupSound(group, "song");
    ASSERT_TRUE(g_AudioGroups.LoadGroup(group, m_image));
    ASSERT_TRUE(LoadedAfterUpdates(group));
    EXPECT_TRUE(g_AudioGroups.DestroyGroup(group));
    // Neither UnloadGroup nor Update was called: destroying a loaded group queues its image and
    // frees its buffers at once.
    EXPECT_EQ(g_AudioGroups.PopUnloadQueue(), m_image);
    EXPECT_FALSE(zvalIsBuffer(Asset(sound).coreBuffer));
}

class Emitters : public audiotest::EngineTest {};

TEST_F(Emitters, AnEmitterSitsOnTheMainBusUntilMovedAndTakesItsVoicesAlong) {
    AudioBus* main = g_pAudioMixer.load()->GetMainBus();
    // Held by pointer so that the test can destroy it midway and look at the bus afterwards.
    auto emitter = std::make_unique<CEmitter>();
    EXPECT_EQ(emitter->GetBus(), main);
    EXPECT_EQ(main->GetLinkedEmitters(), (std::vector<BusEmitter*>{emitter.get()}));
    EXPECT_EQ(emitter->falloffRef, 100.0f);
    EXPECT_EQ(emitter->falloffMax, 100000.0f);
    EXPECT_EQ(emitter->listenerMask, 1);

    CNoise first, second;
    first.active = second.active = 1;
    first.sourceIndex = 0;
    second.sourceIndex = 1;
    emitter->AddNoiseToEmitter(&first);
    emitter->AddNoiseToEmitter(&second);
    // Set by hand, so that the null check below proves RemoveNoiseFromEmitter clears the link.
    first.emitter = emitter.get();
    emitter->RemoveNoiseFromEmitter(&first);
    EXPECT_EQ(first.emitter, nullptr);
    // Removal leaves a null slot instead of closing the gap, so the second voice keeps index 1.
    EXPECT_EQ(emitter->GetVoices(), (std::vector<CNoise*>{nullptr, &second}));
    CNoise third;
    third.active = 1;
    third.sourceIndex = 2;
    emitter->AddNoiseToEmitter(&third);
    EXPECT_EQ(emitter->GetVoices(), (std::vector<CNoise*>{&third, &second})) << "the emptied slot is reused";
    // The second voice is never removed; being inactive is enough for the next voice to take over
    // its slot.
    second.active = 0;
    CNoise fourth;
    fourth.sourceIndex = 3;
    emitter->AddNoiseToEmitter(&fourth);
    EXPECT_EQ(emitter->GetVoices()[1], &fourth) << "so is the slot of a voice no longer active";

    AudioBus* bus = g_pAudioMixer.load()->GetBusWithHandle(g_pAudioMixer.load()->CreateBus());
    g_pAudioMixer.load()->LinkEmitterToBus(emitter.get(), bus);
    // Sources 2 and 3 belong to the third and fourth voices, the two still listed, and they follow
    // the emitter to its new bus.
    EXPECT_EQ(Source(2)->bus, bus);
    EXPECT_EQ(Source(3)->bus, bus);
    emitter->x = 5;
    emitter->Reset();
    EXPECT_EQ(emitter->x, 0.0f);
    EXPECT_TRUE(emitter->GetVoices().empty());
    EXPECT_EQ(emitter->GetBus(), main);
    // Reset updates both sides of the link: the emitter points at the main bus again and the
    // created bus no longer lists it.
    EXPECT_TRUE(bus->GetLinkedEmitters().empty());
    emitter.reset();
    EXPECT_TRUE(main->GetLinkedEmitters().empty()) << "a destroyed emitter leaves its bus";
}

}  // namespace

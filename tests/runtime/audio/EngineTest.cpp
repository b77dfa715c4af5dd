// The engine singleton: the queue pool that follows the voice count, the
// suspend switch, sync groups (ids, refusals, playing in step, stopping,
// a start that fails part-way) and the debug signal's two slots.
#include <gtest/gtest.h>

#include <cfloat>

#include "runtime/audio/core/ALParams.h"
#include "runtime/audio/core/sources/Source.h"
#include "runtime/audio/zval/AudioGroup.h"
#include "runtime/audio/zval/EngineState.h"
#include "runtime/audio/zval/PlayProps.h"
#include "runtime/audio/zval/Voices.h"
#include "runtime/audio/zval/engine/Engine.h"
#include "tests/runtime/audio/EngineFixture.h"

namespace {

using audiotest::Logged;
using audiotest::WavBytes;

// The sounds are at 48 kHz like the device, so rendering 480 frames moves a source by 480 frames,
// or 10 ms. The default of 4000 frames suits tests that do not play to the end.
class Engines : public audiotest::EngineTest {
protected:
    int32_t Wav(const std::string& name, uint32_t frames = 4000, int32_t group = 0) {
        audiotest::WavSpec spec;
        spec.rate = 48000;
        spec.frames = frames;
        return AddAsset(name, kAssetKindUncompressed, group, WavBytes(spec));
    }
    SyncGroup& Group(int32_t id) { return *Engine::GetSyncGroup(id); }
};

// The rows fit one queue per voice up to 32, and beyond that the larger of 32 and half the voices:
// 20 gives 20, 40 and 64 give 32, 128 gives 64. The counts go up and down, so the pool must shrink
// as well as grow.
TEST_F(Engines, TheQueuePoolFollowsTheVoiceCount) {
    struct Row {
        uint64_t voices;
        int queues;
    };
    for (const Row row : {Row{20, 20}, Row{40, 32}, Row{128, 64}, Row{63, 32}, Row{64, 32}, Row{0, 0}}) {
        Engine::SetVoiceCount(row.voices);
        EXPECT_EQ(Engine::GetVoiceCount(), row.voices);
        EXPECT_EQ(Engine::GetBufferQueuePool()->GetQueueCount(), row.queues) << row.voices << " voices";
        EXPECT_EQ(Engine::GetDecodingThreadPool().GetThreadCount(), 4u) << "the threads start again";
    }
}

// Suspending is a switch, not a counter: one Unsuspend undoes two calls of Suspend.
TEST_F(Engines, SuspendingParksTheDecodingThreads) {
    EXPECT_FALSE(Engine::IsSuspended());
    Engine::Suspend();
    EXPECT_TRUE(Engine::IsSuspended());
    EXPECT_EQ(Engine::GetDecodingThreadPool().GetSuspendedCount(), 4);
    Engine::Suspend();  // once is enough
    Engine::Unsuspend();
    EXPECT_FALSE(Engine::IsSuspended());
    EXPECT_EQ(Engine::GetDecodingThreadPool().GetSuspendedCount(), 0);
}

TEST_F(Engines, SyncGroupIdsFillTheFirstFreeSlot) {
    EXPECT_EQ(Engine::CreateSyncGroup(false), 0);
    EXPECT_EQ(Engine::CreateSyncGroup(false), 1);
    EXPECT_EQ(Engine::CreateSyncGroup(true), 2);
    EXPECT_TRUE(Engine::DestroySyncGroup(1));
    EXPECT_EQ(Engine::GetSyncGroup(1), nullptr);
    // Slot 1 is free again and is taken before a new slot 3 would be added.
    EXPECT_EQ(Engine::CreateSyncGroup(false), 1);
    // These are a negative id, the first id past the end and one far beyond it.
    for (int32_t id : {-1, 3, 100}) EXPECT_FALSE(Engine::DestroySyncGroup(id)) << id;
    EXPECT_TRUE(Engine::DestroySyncGroup(2));
    EXPECT_FALSE(Engine::DestroySyncGroup(2)) << "a freed slot";
    EXPECT_EQ(Engine::GetSyncGroup(-1), nullptr);
    EXPECT_EQ(Engine::GetSyncGroup(50), nullptr);

    // The static calls must cope with a missing singleton and answer with their failure values.
    Engine::FreeInst();
    EXPECT_EQ(Engine::CreateSyncGroup(false), -1) << "nothing without the singleton";
    EXPECT_FALSE(Engine::DestroySyncGroup(0));
    EXPECT_EQ(Engine::GetVoiceCount(), 0u);
}

// A new group is stopped and empty, so each of the five calls is refused with its own message and
// the state does not change.
TEST_F(Engines, ASyncGroupRefusesWhatItsStateDoesNotAllow) {
    SyncGroup& group = Group(Engine::CreateSyncGroup(false));
    group.Play();
    group.Pause();
    group.Resume();
    group.Stop();
    group.ForceStop();
    EXPECT_EQ(audiotest::LoggedLines(), (std::vector<std::pair<int, std::string>>{
                                            {2, "Error: Cannot play a sync group that contains no tracks\n"},
                                            {2, "Error: Cannot pause a sync group that isn't playing\n"},
                                            {2, "Error: Cannot resume a sync group that isn't paused\n"},
                                            {2, "Error: Cannot stop a sync group that isn't playing\n"},
                                            {2, "Error: Cannot force stop a sync group that is already stopped\n"}}));
    EXPECT_EQ(group.GetState(), SyncGroup::kStopped);
    EXPECT_EQ(group.GetPlaybackPosition(), 0.0f);

    group.Add(Wav("a"));
    group.Play();
    // The log is cleared after the start, so what follows holds just the two refusals of a playing
    // group.
    audiotest::ClearLog();
    group.Add(Wav("b"));
    group.Play();
    EXPECT_EQ(audiotest::LoggedLines(), (std::vector<std::pair<int, std::string>>{
                                            {2, "Error: Cannot add assets to a sync group that isn't stopped\n"},
                                            {2, "Error: Cannot play a sync group that isn't stopped\n"}}));
    // The refused track was not added.
    EXPECT_EQ(group.GetSize(), 1u);
}

// A group that stops while audible passes through kStopping: its sources fade out in the next
// mixed period, their voices become inactive, and the group's tick then sees that and moves to
// kStopped. Paused sources have nothing to fade and skip that state.
TEST_F(Engines, ASyncGroupPlaysItsTracksInStepAndStops) {
    const int32_t id = Engine::CreateSyncGroup(false);
    SyncGroup& group = Group(id);
    group.Add(Wav("a", 48000));
    group.Add(Wav("b", 48000));
    group.Play();
    ASSERT_EQ(group.GetState(), SyncGroup::kPlaying);
    const auto& tracks = group.GetTracks();
    // Each track needs a voice of its own. The top priority keeps ordinary requests from taking
    // these voices.
    ASSERT_NE(tracks[0].voice, tracks[1].voice);
    EXPECT_EQ(tracks[0].voice->priority, FLT_MAX);
    EXPECT_EQ(Source(tracks[1].voice->sourceIndex)->syncLeader, Source(tracks[0].voice->sourceIndex))
        << "the first track's source leads";
    // One second of sound is far more than this test renders, so neither track can end by itself.
    m_device->Render(480);
    for (const auto& track : tracks) {
        EXPECT_EQ(State(track.voice->sourceIndex), AL_PLAYING);
        EXPECT_EQ(Source(track.voice->sourceIndex)->offset, 480u) << "both in the same period";
    }
    // The position is in seconds: 480 / 48000 = 0.01.
    EXPECT_FLOAT_EQ(group.GetPlaybackPosition(), 0.01f);

    group.Stop();
    EXPECT_EQ(group.GetState(), SyncGroup::kStopping) << "audible sources fade out";
    // No period has been mixed since the stop, so the fade has not run and the voices are still
    // active.
    group.Tick();
    EXPECT_EQ(group.GetState(), SyncGroup::kStopping) << "while its voices still play";
    m_device->Render(480);
    for (const auto& track : tracks) {
        EXPECT_EQ(State(track.voice->sourceIndex), AL_STOPPED);
        // No engine tick runs in this test, and the group waits for its voices to become inactive,
        // so this is done by hand.
        Audio_SetNoiseInactive(track.voice);  // what the engine tick does for a stopped source
    }
    group.Tick();
    EXPECT_EQ(group.GetState(), SyncGroup::kStopped);
    EXPECT_EQ(EndRecords().size(), 2u);
    for (const auto& [handle, asset, stopped] : EndRecords()) EXPECT_TRUE(stopped);

    // A stopped group keeps its tracks and can be played again without adding them anew.
    group.Play();
    m_device->Render(480);
    group.Pause();
    EXPECT_EQ(State(tracks[0].voice->sourceIndex), AL_PAUSED);
    EXPECT_EQ(State(tracks[1].voice->sourceIndex), AL_PAUSED);
    group.Stop();
    EXPECT_EQ(group.GetState(), SyncGroup::kStopped) << "paused sources stop at once";
    // Stopping drops the voice pointers, so the group cannot act later on voices that others may
    // have taken.
    EXPECT_EQ(tracks[0].voice, nullptr);
}

// A track whose voice went on to another sound is over for the group:
// pausing and stopping the group leave that sound alone.
TEST_F(Engines, ASyncGroupLeavesAVoiceThatMovedOnToAnotherSound) {
    // There are as many voices as tracks, so the third sound has to take the voice the short track
    // leaves.
    Engine::SetVoiceCount(2);
    const int32_t id = Engine::CreateSyncGroup(false);
    SyncGroup& group = Group(id);
    group.Add(Wav("short", 480));
    group.Add(Wav("long", 48000));
    group.Play();
    // 960 frames carry the short track past its 480 frames, while the long one has most of its
    // second left.
    m_device->Render(960);
    CNoise* freed = group.GetTracks()[0].voice;
    ASSERT_EQ(State(freed->sourceIndex), AL_STOPPED);
    Audio_SetNoiseInactive(freed);  // what the engine tick does for a stopped source
    const int32_t other = Audio_SoundPlay(AudioPlaybackProperties(Wav("other", 48000)));
    ASSERT_EQ(Audio_GetNoiseFromID(other), freed) << "the freed voice is taken again";
    m_device->Render(480);
    ASSERT_EQ(State(freed->sourceIndex), AL_PLAYING);
    // The first track still points at the freed voice, which now plays another sound. Acting on
    // the pointer alone would pause that sound.
    group.Pause();
    EXPECT_EQ(State(freed->sourceIndex), AL_PLAYING) << "the other sound plays on";
    EXPECT_EQ(State(group.GetTracks()[1].voice->sourceIndex), AL_PAUSED);
    group.Stop();
    EXPECT_EQ(group.GetState(), SyncGroup::kStopped);
    EXPECT_EQ(State(freed->sourceIndex), AL_PLAYING);
    // The voice stays active as well, so it is not offered to a new request while the other sound
    // plays.
    EXPECT_EQ(freed->active, 1);
}

// Starting is all or nothing: a failure on any track undoes the tracks already set up.
TEST_F(Engines, ASyncGroupThatCannotStartLeavesNoVoiceSetUp) {
    // With one voice for two tracks, the first track gets it and the second fails.
    Engine::SetVoiceCount(1);
    const int32_t id = Engine::CreateSyncGroup(false);
    Group(id).Add(Wav("a"));
    Group(id).Add(Wav("b"));
    Group(id).Play();
    EXPECT_TRUE(Logged("Error: Failed to play sync group - could not acquire voice for channel\n"));
    EXPECT_EQ(Group(id).GetState(), SyncGroup::kStopped);
    ASSERT_EQ(playingsounds.size(), 1u);
    EXPECT_EQ(playingsounds[0]->active, 0) << "the first track's voice is free again";
    // The source must not keep its link to the group: no observer and no leader may be left for
    // the next sound played on it.
    EXPECT_TRUE(Source(0)->observers.empty());
    EXPECT_EQ(Source(0)->syncLeader, nullptr);
    // The source is still in its initial state, which shows that no source starts until every
    // track has its voice.
    EXPECT_EQ(State(0), AL_INITIAL) << "never played";
    EXPECT_TRUE(EndRecords().empty());
    EXPECT_EQ(Group(id).GetTracks()[0].voice, nullptr);

    // A track of a group that is not loaded stops the start the same way.
    Engine::SetVoiceCount(8);
    const int32_t unloaded = NewGroup("later");
    const int32_t other = Engine::CreateSyncGroup(false);
    Group(other).Add(Wav("c"));
    // The loaded track comes first, so the failure again strikes after one track has been set up.
    Group(other).Add(Wav("d", 4000, unloaded));
    audiotest::ClearLog();
    Group(other).Play();
    // The first line names the reason and the second the result for the group.
    EXPECT_EQ(audiotest::LoggedLines(),
              (std::vector<std::pair<int, std::string>>{
                  {2, "Error: Audio group for d (" + std::to_string(unloaded) + ") is not loaded\n"},
                  {2, "Error: Failed to play sync group - playback configuration was invalid\n"}}));
    for (const auto& voice : playingsounds) EXPECT_EQ(voice->active, 0);
}

// The signal has two slots, one for the reader to hold while stores go to the other. Each acquire
// has to be paired with a release, or later stores stay shut out of the held slot.
TEST_F(Engines, TheDebugSignalNeverWritesTheBlockAReaderHolds) {
    auto block = [](float value) {
        auto buffer = std::make_unique<AudioBuffer>();
        buffer->ExpandToFit(2, 4);
        for (int frame = 0; frame < 4; ++frame) buffer->Write(0, frame, value);
        return buffer;
    };
    Engine::StoreDebugSignal(*block(1.0f));
    AudioBuffer& held = Engine::AcquireDebugSignal();
    EXPECT_EQ(held.Read(0, 0), 1.0f);
    // Two stores are made while the block is held, because a writer that simply took turns between
    // the slots would come back to the held one on the second.
    Engine::StoreDebugSignal(*block(2.0f));
    Engine::StoreDebugSignal(*block(3.0f));
    EXPECT_EQ(held.Read(0, 3), 1.0f) << "stores go to the other slot";
    Engine::ReleaseDebugSignal();
    // After the release a new store reaches the reader at its next acquire.
    Engine::StoreDebugSignal(*block(4.0f));
    EXPECT_EQ(Engine::AcquireDebugSignal().Read(0, 0), 4.0f);
    Engine::ReleaseDebugSignal();

    // In debug mode the mixer hands over each mixed block.
    Engine::SetDebugMode(true);
    // The block must have the 64 frames just rendered, which tells it apart from the 4-frame
    // blocks stored above.
    m_device->Render(64);
    EXPECT_EQ(Engine::AcquireDebugSignal().GetNumFrames(), 64);
    Engine::ReleaseDebugSignal();
    Engine::SetDebugMode(false);
}

}  // namespace

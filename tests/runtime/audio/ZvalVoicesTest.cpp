// Voices through the flat interface: the choice of a voice (free, new,
// stolen, never an equal priority), stopping with a fade, the settings of
// voices and sounds, play queues that already play, and sync groups.
#include <gtest/gtest.h>

#include "runtime/audio/core/ALParams.h"
#include "runtime/audio/core/sources/Source.h"
#include "runtime/audio/zval/EndOfPlayback.h"
#include "runtime/audio/zval/EngineState.h"
#include "runtime/audio/zval/Noise.h"
#include "tests/runtime/audio/ZvalFixture.h"

namespace {

using audiotest::Logged;

// Plays short generated sounds and follows each one on two levels: what the interface reports for
// a handle, and what the voice in playingsounds and the source under it are doing. A handle from
// Play names one voice, while an id from AddWav names the sound, and many calls accept either.
// Time passes only when a test moves it: m_device->Render advances the sources by a number of
// frames, and ZVAL_Tick lets the engine catch up with them. The order of those calls therefore
// matters in the tests of fades, positions and sync groups.
class ZvalVoices : public audiotest::ZvalTest {
protected:
    // The slot of the voice playing the handle, or -1.
    int Slot(int32_t handle) {
        for (size_t slot = 0; slot < playingsounds.size(); ++slot) {
            const CNoise& voice = *playingsounds[slot];
            // All three conditions are needed: a voice that is fading out is still active but has
            // stopping set, and it no longer counts as playing its handle.
            if (voice.handle == handle && voice.active != 0 && voice.stopping == 0) return int(slot);
        }
        return -1;
    }
    bool IsPlaying(int32_t id) {
        bool playing = false;
        // A handle whose voice was stolen or stopped must still give OK, with false as the answer;
        // any other result fails the test here.
        EXPECT_EQ(ZVAL_AudioIsPlaying(id, &playing), ZVAL_RESULT_OK);
        return playing;
    }
};

TEST_F(ZvalVoices, TheLeastImportantVoiceIsStolenButNeverAnEqualOne) {
    ZVAL_EngineSetNumVoices(4);
    const int32_t wav = AddWav("tone");
    // The compressed asset makes the streamed requests of the rows below; the wav makes the
    // in-memory ones.
    const int32_t ogg = AddAsset("music", kAssetKindCompressed, audiotest::SineOgg(48000, 1, 1.0, 440, 0.5));
    std::vector<int32_t> handles;
    for (double priority : {5.0, 1.0, 1.0, 3.0}) handles.push_back(Play(wav, priority));
    // While voices are free, each play takes the next slot, so slots 0 to 3 hold the priorities 5,
    // 1, 1 and 3.
    for (int slot = 0; slot < 4; ++slot) EXPECT_EQ(Slot(handles[size_t(slot)]), slot);

    struct Row {
        const char* what;
        int32_t sound;
        double priority;
        int slot;  // -1: no voice
    };
    // The rows build on each other and can't be reordered. From 5, 1, 1, 3 the second row gives 5,
    // 2, 1, 3 and the third 5, 2, 2, 3, with slot 2 now streamed. The fourth makes slot 1 2.1. At
    // 2.05 only slot 2 is lower, so the wav gets nothing and the ogg takes it.
    const Row rows[] = {
        {"equal priorities are never stolen", wav, 1.0, -1},
        {"priority 2 takes the first of the two lowest", wav, 2.0, 1},
        {"a streamed request takes the lowest", ogg, 2.0, 2},
        {"an in-memory request passes the decoded voice over", wav, 2.1, 1},
        {"and gets none when only the decoded voice is below it", wav, 2.05, -1},
        {"a streamed request may take the decoded voice", ogg, 2.05, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const int32_t handle = Play(row.sound, row.priority);
        if (row.slot < 0) {
            EXPECT_EQ(handle, -1);
        } else {
            EXPECT_EQ(Slot(handle), row.slot);
        }
    }
    // The second row took slot 1 from this handle.
    EXPECT_FALSE(IsPlaying(handles[1])) << "a stolen voice's handle plays no more";
    EXPECT_EQ(playingsounds.size(), 4u) << "no voice beyond the count";
}

TEST_F(ZvalVoices, NoVoicesMeansNothingPlays) {
    EXPECT_EQ(ZVAL_EngineSetNumVoices(-5), ZVAL_RESULT_OK);
    // The negative count is accepted and clamped, and the log shows the count really used.
    EXPECT_TRUE(Logged("Setting audio channel count to 0\n"));
    // Even a high priority gets nothing, as there is no voice to steal.
    EXPECT_EQ(Play(AddWav("tone"), 100.0), -1);
    EXPECT_TRUE(playingsounds.empty());
    // Emptied so that the next check sees only what the repeated call logs.
    audiotest::ClearLog();
    ZVAL_EngineSetNumVoices(0);
    EXPECT_TRUE(audiotest::LoggedLines().empty()) << "the same count changes nothing";
    ZVAL_EngineSetNumVoices(2);
    // Voice handles lie above BASE_SOUND_INDEX, so this also rules out the -1 of a failed play.
    EXPECT_GT(Play(AddWav("again"), 0.0), BASE_SOUND_INDEX);
}

TEST_F(ZvalVoices, AStoppedVoiceIsGoneAtOnceWhileItsSourceFadesOut) {
    const int32_t sound = AddWav("tone");
    const int32_t handle = Play(sound);
    // Gets the source sounding first, so that the stop has something to fade.
    m_device->Render(480);
    EXPECT_TRUE(IsPlaying(handle));
    EXPECT_EQ(ZVAL_AudioStop(handle), ZVAL_RESULT_OK);
    EXPECT_FALSE(IsPlaying(handle));
    EXPECT_EQ(Source(0)->state, AL_FADING) << "the source still sounds";
    // The slot stays taken during the fade: the voice is marked as stopping but remains active.
    EXPECT_EQ(playingsounds[0]->stopping, 1);
    // The render lets the source finish its fade; the ticks after it let the engine see that and
    // release the voice.
    m_device->Render(480);
    ZVAL_Tick();
    ZVAL_Tick();
    EXPECT_EQ(playingsounds[0]->active, 0) << "free once the fade is over";
    ZVAL_EndOfPlaybackEvent event{};
    EXPECT_EQ(ZVAL_PopEndOfPlaybackEvent(&event), ZVAL_RESULT_OK);
    // The event tells a requested stop from a sound that ran to its end.
    EXPECT_TRUE(event.wasStopped);
    EXPECT_EQ(ZVAL_PopEndOfPlaybackEvent(&event), ZVAL_RESULT_EMPTY) << "once";
}

TEST_F(ZvalVoices, SettingsOfVoicesAndSounds) {
    const int32_t sound = AddWav("tone");
    const int32_t handle = Play(sound);
    float value = 1;
    // The gain comes before the time. The negative time counts as 0, so there is no ramp.
    EXPECT_EQ(ZVAL_AudioSetGain(handle, 0, -0.5f), ZVAL_RESULT_OK);
    ZVAL_AudioGetGain(handle, &value);
    EXPECT_EQ(value, 0.0f);
    EXPECT_EQ(Source(0)->targetGain, 0.0f) << "the source's gain at once";
    // The same call with the sound's id sets the sound's own gain, kept apart from the voice's.
    ZVAL_AudioSetGain(sound, 0, 0.5f);
    ZVAL_AudioGetGain(sound, &value);
    EXPECT_EQ(value, 0.5f);

    ZVAL_AudioSetPitch(sound, 0.0f);
    ZVAL_AudioGetPitch(sound, &value);
    // Pitch 0 is raised to the smallest normal float, which a float getter can return exactly.
    EXPECT_EQ(value, 1.17549435e-38f);
    // Back to 1 first, so that the source's pitch of 2 comes from the voice's setting alone.
    ZVAL_AudioSetPitch(sound, 1.0f);
    ZVAL_AudioSetPitch(handle, 2.0f);
    EXPECT_EQ(Source(0)->pitch, 2.0f);

    double seconds = 0;
    const int32_t idle = AddWav("idle");
    audiotest::ClearLog();
    EXPECT_EQ(ZVAL_LoopSetEnd(idle, -1.0), ZVAL_RESULT_OK);
    ZVAL_LoopGetEnd(idle, &seconds);
    EXPECT_EQ(seconds, -1.0);
    EXPECT_TRUE(audiotest::LoggedLines().empty()) << "silently: the end of the sound";
    EXPECT_EQ(ZVAL_LoopSetStart(sound, 5.0), ZVAL_RESULT_OK);
    ZVAL_LoopGetStart(sound, &seconds);
    // The sound lasts 1 second, so a start of 5 is cut to 1.
    EXPECT_EQ(seconds, 1.0) << "no further than the duration";

    EXPECT_EQ(ZVAL_LoopSetState(sound, true), ZVAL_RESULT_NO_SUCH_VOICE) << "only voices loop on request";
    EXPECT_EQ(ZVAL_LoopSetState(handle, true), ZVAL_RESULT_OK);
    EXPECT_TRUE(Source(0)->looping);
    EXPECT_EQ(ZVAL_AudioSetPlaybackPosition(handle, 0.25f), ZVAL_RESULT_OK);
    m_device->Render(480);
    float position = 0;
    ZVAL_AudioGetPlaybackPosition(handle, &position);
    // The device runs at 48000 frames a second: 480 * 2 / 48000 = 0.02 s, added to 0.25.
    EXPECT_FLOAT_EQ(position, 0.27f) << "480 frames at pitch 2 after 0.25 s";
    uint32_t id = 0;
    ZVAL_AudioGetIdFromVoice(handle, &id);
    EXPECT_EQ(id, uint32_t(sound));

    // An arbitrary start value that shows whether the getter wrote anything.
    uint32_t mask = 77;
    EXPECT_EQ(ZVAL_AudioGetListenerMask(sound, &mask), ZVAL_RESULT_OK);
    EXPECT_EQ(mask, 77u) << "a sound id leaves the value alone";
    // The getter accepts a sound id and does nothing; the setter refuses it.
    EXPECT_EQ(ZVAL_AudioSetListenerMask(sound, 2), ZVAL_RESULT_NO_SUCH_VOICE);
    EXPECT_EQ(ZVAL_AudioSetListenerMask(handle, 6), ZVAL_RESULT_OK);
    ZVAL_AudioGetListenerMask(handle, &mask);
    EXPECT_EQ(mask, 6u);
    EXPECT_EQ(Source(0)->listenerMask, 6u);
}

TEST_F(ZvalVoices, PauseAndResumeByHandleBySoundAndAll) {
    const int32_t sound = AddWav("tone");
    const int32_t first = Play(sound);
    const int32_t second = Play(sound);
    m_device->Render(480);
    // Given a sound id, the pause reaches both of its voices.
    ZVAL_AudioPause(sound);
    bool paused = false;
    ZVAL_AudioIsPaused(first, &paused);
    EXPECT_TRUE(paused);
    ZVAL_AudioResume(first);
    ZVAL_AudioIsPaused(first, &paused);
    EXPECT_FALSE(paused);
    ZVAL_AudioIsPaused(sound, &paused);
    // For a sound id, one paused voice is enough for true.
    EXPECT_TRUE(paused) << "the second is still paused";
    ZVAL_AudioResumeAll();
    ZVAL_AudioIsPaused(second, &paused);
    EXPECT_FALSE(paused);
    ZVAL_AudioPauseAll();
    EXPECT_EQ(Source(0)->state, AL_PAUSED);
    EXPECT_EQ(Source(1)->state, AL_PAUSED);
    // In the range of voice handles but belonging to no voice: an error here, not a plain false.
    EXPECT_EQ(ZVAL_AudioIsPaused(BASE_SOUND_INDEX + 999999, &paused), ZVAL_RESULT_NO_SUCH_VOICE);
}

TEST_F(ZvalVoices, APlayQueueThatPlaysIsNotPlayedTwice) {
    auto queue = std::make_unique<cAudio_Sound>();
    queue->isQueue = true;
    g_QueueSounds.push_back(std::move(queue));
    // The id of the queue just added, the first in g_QueueSounds.
    const int32_t queueId = 2 * kSoundIdSpan;
    EXPECT_EQ(Play(queueId), -1) << "a queue with nothing queued";
    EXPECT_TRUE(Logged("Error: Audio queue has no queued buffers\n"));
    // The queue's voice, sounding (a voice of a static sound in its place).
    Play(AddWav("stand-in"));
    // Relabels the playing voice as the queue's own. The queue still has no buffers, so the
    // different message below shows that the check for a playing voice comes first.
    playingsounds[0]->assetIndex = queueId;
    audiotest::ClearLog();
    EXPECT_EQ(Play(queueId), -1);
    EXPECT_TRUE(Logged("Error: Can only play one instance of each audio queue\n"));
}

TEST_F(ZvalVoices, SyncGroupTracksStartInTheSamePeriod) {
    const int32_t a = AddWav("a");
    const int32_t b = AddWav("b");
    int32_t group = -1, track = -1;
    ASSERT_EQ(ZVAL_SyncGroupCreate(false, &group), ZVAL_RESULT_OK);
    EXPECT_EQ(ZVAL_SyncGroupAddSound(group, a, &track), ZVAL_RESULT_OK);
    EXPECT_EQ(track, 0);
    ZVAL_SyncGroupAddSound(group, b, &track);
    EXPECT_EQ(track, 1);
    // A good group with an unknown sound, then an unknown group with a good sound, so each refusal
    // has a single cause. The text read next belongs to the second.
    EXPECT_EQ(ZVAL_SyncGroupAddSound(group, 555, &track), ZVAL_RESULT_NO_SUCH_OBJECT);
    EXPECT_EQ(ZVAL_SyncGroupAddSound(group + 9, a, &track), ZVAL_RESULT_NO_SUCH_OBJECT);
    EXPECT_STREQ(ZVAL_GetErrorMsg(), "Index did not map to an existing audio sync group\n");

    EXPECT_EQ(ZVAL_SyncGroupPlay(group), ZVAL_RESULT_OK);
    ZVAL_Tick();
    m_device->Render(960);
    // Equal offsets after one render show that neither track started ahead of the other.
    EXPECT_EQ(Source(0)->offset, Source(1)->offset);
    float position = 0;
    ZVAL_SyncGroupGetPlaybackPosition(group, &position);
    // 960 frames at 48000 a second.
    EXPECT_FLOAT_EQ(position, 0.02f);
    bool playing = false;
    ZVAL_SyncGroupIsPlaying(group, &playing);
    EXPECT_TRUE(playing);
    ZVAL_SyncGroupPause(group);
    bool paused = false;
    ZVAL_SyncGroupIsPaused(group, &paused);
    EXPECT_TRUE(paused);
    EXPECT_EQ(ZVAL_SyncGroupFree(group), ZVAL_RESULT_OK);
    // The group was paused when freed, and its source is stopped with no tick or render in
    // between.
    EXPECT_EQ(Source(0)->state, AL_STOPPED) << "a freed group stops";
    EXPECT_EQ(ZVAL_SyncGroupFree(group), ZVAL_RESULT_NO_SUCH_OBJECT);
}

}  // namespace

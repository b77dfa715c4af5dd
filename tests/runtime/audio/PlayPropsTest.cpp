// Play requests and what a voice's source takes from them: which requests
// may play, the effective gain, pitch, offset and bus, and the source set
// up by a voice that loads a request, with the voice's own loop section.
#include <gtest/gtest.h>

#include <cmath>

#include "runtime/audio/core/ALParams.h"
#include "runtime/audio/core/mixer/AudioMixer.h"
#include "runtime/audio/core/sources/Buffer.h"
#include "runtime/audio/core/sources/Source.h"
#include "runtime/audio/zval/AudioGroup.h"
#include "runtime/audio/zval/Emitter.h"
#include "runtime/audio/zval/EngineState.h"
#include "runtime/audio/zval/PlayProps.h"
#include "runtime/audio/zval/Voices.h"
#include "tests/runtime/audio/EngineFixture.h"

namespace {

using audiotest::Logged;
using Lines = std::vector<std::pair<int, std::string>>;

// The helpers write to the engine's global asset and emitter tables, so each case starts by adding
// the sounds and emitters it needs and refers to them by index, as a play request does.
class PlayProps : public audiotest::EngineTest {
protected:
    // The returned index is what Asset() and the requests take. The group is only recorded on the
    // asset; a group that is not loaded makes requests for the sound invalid.
    int32_t Wav(const std::string& name, int32_t group = 0) {
        audiotest::WavSpec spec;
        spec.rate = 48000;
        spec.frames = 48000;  // 1 s
        return AddAsset(name, kAssetKindUncompressed, group, audiotest::WavBytes(spec));
    }
    // A new active emitter at the end of the table; its index.
    int32_t Emitter() {
        // The table holds pointers, so a CEmitter reference taken by a case stays good when the
        // table grows. The active flag matters: Invalid() refuses a request on an inactive
        // emitter.
        g_AudioEmitters.push_back(std::make_unique<CEmitter>());
        g_AudioEmitters.back()->active = true;
        return int32_t(g_AudioEmitters.size() - 1);
    }
};

TEST_F(PlayProps, ARequestPlaysOnlyWithItsSoundGroupAndEmitter) {
    const int32_t group = NewGroup("music");
    const int32_t plain = Wav("plain");
    const int32_t grouped = Wav("song", group);
    const int32_t live = Emitter();
    const int32_t idle = Emitter();
    // The emitter keeps its place in the table, so its index still resolves and the request is
    // refused for inactivity, not for a missing emitter.
    g_AudioEmitters[size_t(idle)]->active = false;
    struct Row {
        AudioPlaybackProperties props;
        bool invalid;
        Lines logged;
    };
    // One argument names a sound; four arguments name emitter, sound, loop and priority. Index 99
    // matches no asset and is refused without a log line, while an unloaded group and a bad
    // emitter each log one error.
    const Row rows[] = {
        {AudioPlaybackProperties(plain), false, {}},
        {AudioPlaybackProperties(99), true, {}},
        {AudioPlaybackProperties(grouped),
         true,
         {{2, "Error: Audio group for song (" + std::to_string(group) + ") is not loaded\n"}}},
        {AudioPlaybackProperties(-1, plain, false, 0.0), true, {{2, "Error: No emitter found for index -1\n"}}},
        {AudioPlaybackProperties(idle, plain, false, 0.0),
         true,
         {{2, "Error: Emitter " + std::to_string(idle) + " is inactive\n"}}},
        {AudioPlaybackProperties(live, plain, false, 0.0), false, {}},
    };
    for (const Row& row : rows) {
        // The rows were built before the loop, so clearing here drops anything logged by their
        // constructors, and the lines compared below come from Invalid() alone.
        audiotest::ClearLog();
        EXPECT_EQ(row.props.Invalid(), row.invalid);
        EXPECT_EQ(audiotest::LoggedLines(), row.logged);
    }
}

TEST_F(PlayProps, TheConstructorsFillTheRequest) {
    const int32_t sound = Wav("s");
    const int32_t emitter = Emitter();
    // 6 differs from 1, the mask of a request without an emitter, so the checks can tell which of
    // the two was used.
    g_AudioEmitters[size_t(emitter)]->listenerMask = 6;
    AudioPosition at(1, 2, 3, 10, 200, 0.5);
    const AudioPlaybackProperties positioned(sound, true, 2.5, at);
    EXPECT_EQ(positioned.type, AudioPlaybackProperties::kPositioned);
    EXPECT_EQ(positioned.position.falloffMax, 200.0f);
    EXPECT_EQ(positioned.priority, 2.5f);
    // A negative offset means that none was asked for; CalcOffset then falls back to the sound's
    // own start position.
    EXPECT_EQ(positioned.offset, -1.0f);
    EXPECT_EQ(positioned.listenerMask, 1);
    const AudioPlaybackProperties onEmitter(emitter, sound, false, 1.0);
    EXPECT_EQ(onEmitter.type, AudioPlaybackProperties::kOnEmitter);
    EXPECT_EQ(onEmitter.emitter, g_AudioEmitters[size_t(emitter)].get());
    EXPECT_EQ(onEmitter.listenerMask, 6) << "the emitter's mask";
    // The values fill the record in field order: the fourth, 1, comes back as the loop flag, the
    // fifth as gain 0.25, the sixth as offset 0.5, the eighth as mask 9 and the fourteenth as
    // falloff factor 6. The last is the emitter, whose own mask is 6.
    const ZVAL_PlaybackProperties record{2, sound, 3.0, 1, 0.25, 0.5, 2.0, 9, 1, 2, 3, 4, 5, 6, emitter};
    const AudioPlaybackProperties fromRecord(&record);
    EXPECT_EQ(fromRecord.listenerMask, 9) << "the record's mask replaces the emitter's";
    EXPECT_EQ(fromRecord.gain, 0.25f);
    EXPECT_EQ(fromRecord.offset, 0.5f);
    EXPECT_EQ(fromRecord.position.falloffFactor, 6.0f);
    EXPECT_TRUE(fromRecord.loop);
}

TEST_F(PlayProps, PitchIsClippedByHowTheVoicePlays) {
    const int32_t sound = Wav("s");
    const std::string clipped = "Warning: Source pitch was clipped to ";
    const std::string note = "Note: Compressed sounds have a lower pitch limit than uncompressed sounds\n";
    struct Row {
        float soundPitch, voicePitch;
        bool streamed;
        float expected;
        Lines logged;
    };
    // The result is sound pitch times voice pitch, then clipped: 2.0 * 1.5 = 3.0 is within the
    // streamed limit of 4, while 1.0 * 300 is cut to 256. The lower limit is 1/256 = 0.00390625,
    // which the log rounds to 0.003906. NaN also ends at the lower limit.
    const Row rows[] = {
        {1.0f, 300.0f, false, 256.0f, {{3, clipped + "256.000000\n"}}},
        {1.0f, 5.0f, true, 4.0f, {{3, clipped + "4.000000\n"}, {4, note}}},
        {1.0f, 0.0f, false, 0.00390625f, {{3, clipped + "0.003906\n"}}},
        {2.0f, 1.5f, true, 3.0f, {}},
        {1.0f, NAN, false, 0.00390625f, {{3, clipped + "0.003906\n"}}},
    };
    CNoise voice;
    voice.assetIndex = sound;
    for (const Row& row : rows) {
        audiotest::ClearLog();
        Asset(sound).pitch = row.soundPitch;
        voice.pitch = row.voicePitch;
        voice.streamed = row.streamed ? 1 : 0;
        // Exact comparison works because 256, 4, 3 and 1/256 have exact float values. It would
        // also catch a NaN getting through, since NaN equals nothing.
        EXPECT_EQ(AudioPropsCalc::CalcPitch(&voice), row.expected);
        EXPECT_EQ(audiotest::LoggedLines(), row.logged);
    }
}

TEST_F(PlayProps, GainOffsetAndBusComeFromVoiceSoundEmitterAndGroup) {
    const int32_t group = NewGroup("quiet");
    const int32_t sound = Wav("s");
    // The voice has no group of its own; CalcGain reaches the group through the voice's sound.
    Asset(sound).groupId = group;
    Asset(sound).gain.Set(0.5f, 0);
    g_AudioGroups.GetGroup(group)->SetGain(0.5f, 0);
    CEmitter& emitter = *g_AudioEmitters[size_t(Emitter())];
    emitter.gain.Set(1.5f, 0);
    CNoise voice;
    voice.assetIndex = sound;
    voice.gain.Set(0.8f, 0);
    voice.emitter = &emitter;
    // 0.8 (voice) * 0.5 (sound) * 0.5 (group) * 1.5 (emitter) = 0.3. Without the emitter the
    // factor 1.5 drops out and 0.2 is left.
    EXPECT_FLOAT_EQ(AudioPropsCalc::CalcGain(&voice), 0.3f);
    voice.emitter = nullptr;
    EXPECT_FLOAT_EQ(AudioPropsCalc::CalcGain(&voice), 0.2f);
    EXPECT_EQ(AudioPropsCalc::CalcBus(&voice), g_pAudioMixer.load()->GetMainBus()) << "a voice without emitter";
    AudioBus* bus = g_pAudioMixer.load()->GetBusWithHandle(g_pAudioMixer.load()->CreateBus());
    // The bus is tied to the emitter, not to the voice, so the voice must point at the emitter
    // again before CalcBus can find it.
    g_pAudioMixer.load()->LinkEmitterToBus(&emitter, bus);
    voice.emitter = &emitter;
    EXPECT_EQ(AudioPropsCalc::CalcBus(&voice), bus);

    Asset(sound).startPosition = 2.5f;
    struct Row {
        int32_t asset;
        float offset, expected;
    };
    // Only a negative offset selects the sound's start position: -1 gives 2.5, but 0 is a real
    // request for the beginning and stays 0. Asset 77 does not exist, so there is no start
    // position to use and the result is 0.
    for (const Row row :
         {Row{sound, -1.0f, 2.5f}, Row{sound, 0.0f, 0.0f}, Row{sound, 1.25f, 1.25f}, Row{77, -1.0f, 0.0f}}) {
        voice.assetIndex = row.asset;
        voice.offset = row.offset;
        EXPECT_EQ(AudioPropsCalc::CalcOffset(&voice), row.expected);
    }
    voice.assetIndex = 77;
    voice.emitter = nullptr;
    EXPECT_FLOAT_EQ(AudioPropsCalc::CalcGain(&voice), 0.8f) << "a missing sound and group count as 1";
}

TEST_F(PlayProps, AVoiceSetsUpItsSourceForWhereItPlays) {
    const int32_t sound = Wav("s");
    const int32_t emitterIndex = Emitter();
    CEmitter& emitter = *g_AudioEmitters[size_t(emitterIndex)];
    emitter.x = 7;
    emitter.falloffRef = 50;
    // The model is a global read when a source is set up, so it is set before any voice plays.
    // Here 3 gives AL_LINEAR_DISTANCE.
    g_falloffmodel = 3;

    CNoise* plain = PlayOnVoice(sound, 2.0f, true);
    ASSERT_NE(plain, nullptr);
    const ALsource* source = Source(plain->sourceIndex);
    // The source plays the asset's own buffer, found by its name, with no queue involved; hence
    // the static type.
    EXPECT_EQ(source->buffer, alcFindBuffer(Asset(sound).coreBuffer));
    EXPECT_EQ(source->sourceType, AL_STATIC);
    EXPECT_TRUE(source->looping);
    // With no position or emitter the source is relative to the listener, so moving the listener
    // does not change how it is heard.
    EXPECT_TRUE(source->relative);
    EXPECT_EQ(source->maxDistance, 100000.0f);
    EXPECT_EQ(source->bus, g_pAudioMixer.load()->GetMainBus());
    EXPECT_GT(plain->handle, BASE_SOUND_INDEX);

    AudioPlaybackProperties onEmitter(emitterIndex, sound, false, 1.0);
    CNoise* placed = Audio_GetSoundSourceToPlay(sound, 1.0f);
    // LoadProps does the whole set-up: it gives the voice a new handle, copies the emitter's
    // position and falloff to the source, and enters the voice in the emitter's list.
    placed->LoadProps(onEmitter);
    EXPECT_EQ(placed->handle, plain->handle + 1) << "one handle per voice set up";
    const ALsource* at = Source(placed->sourceIndex);
    EXPECT_FALSE(at->relative);
    EXPECT_EQ(at->position[0], 7.0f);
    EXPECT_EQ(at->referenceDistance, 50.0f);
    EXPECT_EQ(at->distanceModel, AL_LINEAR_DISTANCE);
    // The first voice plays without an emitter, so it must not appear in this list.
    EXPECT_EQ(emitter.GetVoices(), (std::vector<CNoise*>{placed}));
    // The global outlives this case, so it is put back for those that run later.
    g_falloffmodel = 0;
}

TEST_F(PlayProps, AVoicesLoopSectionIsClippedToTheSound) {
    const int32_t sound = Wav("s");  // 1 s
    CNoise* voice = PlayOnVoice(sound);
    ASSERT_NE(voice, nullptr);
    const std::string below = "Warning: Loop start was clipped to 0.000000 as it cannot be negative (-1.000000)\n";
    struct Step {
        bool start;
        double seconds, loopStart, loopEnd;
        Lines logged;
    };
    // The steps share one voice, so each starts from the loop left by the one before and their
    // order matters. The end 0.5 set second is what cuts the start 0.75 to 0.5, and that start
    // then holds the end 0.25 up at 0.5. An end of 0 is accepted below the start because it stands
    // for the end of the sound.
    const Step steps[] = {
        {true, -1.0, 0.0, 0.0, {{3, below}}},
        {false, 0.5, 0.0, 0.5, {}},
        {true,
         0.75,
         0.5,
         0.5,
         {{3,
           "Warning: Loop start (0.750000) was clipped to 0.500000 as it cannot be greater than the loop end "
           "(0.500000)\n"}}},
        {false,
         0.25,
         0.5,
         0.5,
         {{3,
           "Warning: Loop end (0.250000) was clipped to 0.500000 as it cannot be less than the loop start "
           "(0.500000)\n"}}},
        {false, 0.0, 0.5, 0.0, {}},
        {false,
         -1.0,
         0.5,
         0.0,
         {{3,
           "Warning: Loop end (-1.000000) was clipped to 0.000000 as it cannot be less than the loop start "
           "(0.000000)\n"}}},
        {false,
         3.0,
         0.5,
         1.0,
         {{3, "Warning: Loop end (3.000000) was clipped to 1.000000 as it cannot be greater than the duration\n"}}},
    };
    // The loop end is clipped against this duration; the last step's 3.0 becomes 1.0 because of
    // it.
    Asset(sound).metadata.duration = 1.0;
    for (const Step& step : steps) {
        audiotest::ClearLog();
        if (step.start) {
            voice->SetLoopStart(step.seconds);
        } else {
            voice->SetLoopEnd(step.seconds);
        }
        EXPECT_EQ(voice->GetLoopStart(), step.loopStart);
        EXPECT_EQ(voice->GetLoopEnd(), step.loopEnd);
        EXPECT_EQ(audiotest::LoggedLines(), step.logged);
    }
    // The buffer counts in sample frames: 1.0 s * 48000 = 48000.
    EXPECT_EQ(Source(voice->sourceIndex)->buffer->loopEnd, 48000u) << "the source's buffer takes the loop";
    EXPECT_EQ(voice->GetLoopLength(), 0.5);
    // The stored end is 0 again; GetTrueLoopEnd turns it into the duration.
    voice->SetLoopEnd(0.0);
    EXPECT_EQ(voice->GetTrueLoopEnd(), 1.0) << "0 is the end of the sound";

    voice->stopping = 1;
    // While stopping is set the setter leaves the field alone, and the getter reports 0 even
    // though the field still holds 0.5.
    voice->SetLoopStart(0.1);
    EXPECT_EQ(voice->loopStart, 0.5) << "a stopping voice keeps its loop";
    EXPECT_EQ(voice->GetLoopStart(), 0.0);
}

}  // namespace

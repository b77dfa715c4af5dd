// Audio tracks of a playing sequence over the sound interface: one emitter
// per key, the key's sound started where the head stands in it (from its end
// when playing backwards), restarted when the head turns, paused and resumed
// with the instance and stopped when the head leaves the key; and the sound
// heard through the track's bus, its gain and its effects.
#include <algorithm>
#include <cmath>
#include <vector>

#include "runtime/audio/AudioPlayback.h"
#include "runtime/audio/AudioSpatial.h"
#include "runtime/audio/AudioStructs.h"
#include "runtime/graphics/Matrix.h"
#include "runtime/sequences/SequenceDraw.h"
#include "runtime/sequences/SequenceManager.h"
#include "runtime/sequences/SequenceTracks.h"
#include "runtime/sprites/Sprite.h"
#include "tests/runtime/audio/InterfaceFixture.h"

namespace {

using audiotest::SoundInterfaceTest;

class SequenceAudio : public SoundInterfaceTest {
protected:
    void SetUp() override {
        SoundInterfaceTest::SetUp();
        CSequence::ms_freeTracks = [](CSequenceBaseTrack* t) { delete t; };
    }
    void TearDown() override {
        FINALIZE_Sequence_Main();
        g_SeqStack.count = 0;
        for (AudioEffectStruct* e : m_effects) ZVObjectBase::Free(e, false);
        SoundInterfaceTest::TearDown();
    }
    // The loudest output sample over the next `frames` frames.
    static float Peak(int frames) {
        constexpr int kPeriod = 480;
        float peak = 0;
        for (int done = 0; done < frames; done += kPeriod) {
            Device()->Render(kPeriod);
            for (int f = 0; f < kPeriod; ++f)
                for (int c = 0; c < Device()->Channels(); ++c) peak = std::max(peak, std::fabs(Device()->Sample(f, c)));
        }
        return peak;
    }
    std::vector<AudioEffectStruct*> m_effects;
    // One step of the track walk at `head`, coming from `lastHead`.
    void Walk(CSequence* s, CSequenceInstance* inst, float head, float lastHead, float direction) {
        inst->m_headPosition = head;
        inst->m_lastHeadPosition = lastHead;
        inst->m_headDirection = direction;
        g_SeqStack.Push(s);
        g_SequenceManager.HandleUpdateTracks(nullptr, s, inst, &inst->m_pActiveTracks, nullptr, head, lastHead,
                                             direction, zvMatrix{}, nullptr, s->m_pTracks, false);
        g_SeqStack.Pop();
    }
};

TEST_F(SequenceAudio, AKeysSoundStartsWhereTheHeadStandsInItAndFollowsThePlayback) {
    Init();
    const int32_t sound = AddWav("tone", 48000);  // one second
    CSequence* s = g_SequenceManager.GetNewSequence();
    s->m_length = 60;
    s->m_playbackSpeed = 30;  // frames per second
    auto* track = Sequence_AddTrack(s, new CSequenceBaseTrack(SEQ_TRACK_AUDIO));
    auto* k = new Keyframe();
    k->m_key = 10;
    k->m_length = 30;
    auto* key = static_cast<CAudioTrackKey*>(SequenceNewKey(SEQ_TRACK_AUDIO));
    key->m_channel = 0;
    key->m_soundIndex = sound;
    k->AddKey(0, key);
    track->Keys()->Add(k);

    CSequenceInstance* inst = g_SequenceManager.GetNewInstance();
    inst->m_sequence = s->m_id;
    g_SeqStack.Push(s);
    inst->SetupAudioEmitters(s->m_pTracks);
    g_SeqStack.Pop();
    ASSERT_EQ(inst->m_audioInfoMap.size(), 1u);
    const CSeqTrackAudioInfo& info = inst->m_audioInfoMap.begin()->second;
    const int32_t emitter = info.emitter;
    ASSERT_TRUE(Audio_EmitterExists(emitter));

    // Backwards into the key: 10 + 30 - 1 - 25 = 14 frames from its end.
    Walk(s, inst, 25, 26, -1);
    const int32_t back = info.soundInstance;
    ASSERT_NE(back, -1);
    EXPECT_EQ(info.playDirection, -1);
    EXPECT_NEAR(Audio_SoundGetPlaybackPosition(back), 14.0 / 30, 1e-3);
    EXPECT_EQ(inst->m_pActiveTracks->emitterIndex, emitter);

    // Turning round restarts it from the head's place counted from the key.
    Walk(s, inst, 26, 25, 1);
    const int32_t forth = info.soundInstance;
    ASSERT_NE(forth, -1);
    EXPECT_NE(forth, back);
    EXPECT_FALSE(Audio_SoundIsPlaying(back));
    EXPECT_NEAR(Audio_SoundGetPlaybackPosition(forth), 16.0 / 30, 1e-3);

    // The same direction keeps the voice.
    Walk(s, inst, 27, 26, 1);
    EXPECT_EQ(info.soundInstance, forth);

    inst->Pause();
    EXPECT_TRUE(Audio_SoundIsPaused(forth));
    inst->Play();
    EXPECT_FALSE(Audio_SoundIsPaused(forth));

    // Out of the key the voice stops; the emitter stays until the instance goes.
    Walk(s, inst, 45, 44, 1);
    EXPECT_EQ(info.soundInstance, -1);
    EXPECT_FALSE(Audio_SoundIsPlaying(forth));
    EXPECT_TRUE(Audio_EmitterExists(emitter));
    g_SequenceManager.FreeInstance(inst);
    EXPECT_FALSE(Audio_EmitterExists(emitter));
}

// The same tone through a track with no bus, with a bus whose gain is set,
// with a gain effect on an effect sub-track, and with both: the output is
// scaled by the bus's gain times its effects'.
TEST_F(SequenceAudio, ATracksSoundsAreHeardThroughItsBus) {
    Init();
    const int32_t sound = AddWav("tone", 48000);
    struct Row {
        const char* name;
        double busGain;     // < 0: not set
        double effectGain;  // < 0: no effect sub-track
        double share;       // of the output without a bus
    };
    const Row rows[] = {{"no bus", -1, -1, 1},
                        {"bus gain", 0.25, -1, 0.25},
                        {"gain effect", -1, 0.5, 0.5},
                        {"bus gain and gain effect", 0.5, 0.4, 0.2}};
    float plain = 0;
    for (const Row& row : rows) {
        CSequence* s = g_SequenceManager.GetNewSequence();
        s->m_length = 60;
        s->m_playbackSpeed = 30;
        auto* track = Sequence_AddTrack(s, new CSequenceBaseTrack(SEQ_TRACK_AUDIO));
        auto* k = new Keyframe();
        k->m_length = 30;
        auto* key = static_cast<CAudioTrackKey*>(SequenceNewKey(SEQ_TRACK_AUDIO));
        key->m_soundIndex = sound;
        k->AddKey(0, key);
        track->Keys()->Add(k);
        if (row.effectGain >= 0) {
            AudioEffectStruct* effect = Audio_EffectStructCreate(ZVAL_EFFECT_GAIN, nullptr);
            ASSERT_NE(effect, nullptr);
            m_effects.push_back(effect);
            effect->SetParam(1, row.effectGain);
            track->AddChild(new CSequenceBaseTrack(SEQ_TRACK_AUDIOEFFECT))->m_pEffect = effect;
        }
        if (row.busGain >= 0) Audio_BusSetParameter(track->InstantiateBus(), kAudioBusParamGain, row.busGain);

        CSequenceInstance* inst = g_SequenceManager.GetNewInstance();
        inst->m_sequence = s->m_id;
        g_SeqStack.Push(s);
        inst->SetupAudioEmitters(s->m_pTracks);
        g_SeqStack.Pop();
        Walk(s, inst, 1, 0, 1);
        const CSeqTrackAudioInfo& info = inst->m_audioInfoMap.begin()->second;
        ASSERT_NE(info.soundInstance, -1) << row.name;
        if (track->m_pBus) {
            // The track laid its bus out from its effect sub-track and routed the emitter to it.
            EXPECT_EQ(Audio_EmitterGetBus(info.emitter), track->m_pBus) << row.name;
            EXPECT_EQ(track->m_pBus->GetEffect(kAudioBusEffectSlots - 1),
                      row.effectGain >= 0 ? m_effects.back() : nullptr)
                << row.name;
        }
        Peak(4800);  // past the gains' glides
        const float peak = Peak(4800);
        if (row.busGain < 0 && row.effectGain < 0) plain = peak;
        ASSERT_GT(plain, 0.1f);
        EXPECT_NEAR(peak / plain, row.share, 0.02) << row.name;

        // Leaving the key stops the sound and lets the bus's emitters go.
        Walk(s, inst, 45, 44, 1);
        EXPECT_EQ(info.soundInstance, -1) << row.name;
        g_SequenceManager.FreeInstance(inst);
        Peak(960);
    }
}

}  // namespace

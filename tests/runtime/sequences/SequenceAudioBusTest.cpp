// The effect slots of an audio track's bus, a bus of the running sound
// interface: effects pushed fill it from the top slot, the effect sub-tracks
// lay it out in list order, and overflows raise their errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/audio/AudioStructs.h"
#include "runtime/builtins/audio/AudioFunctions.h"
#include "runtime/core/code/Exception.h"
#include "runtime/core/gc/GarbageCollector.h"
#include "runtime/sequences/SequenceDraw.h"
#include "runtime/sequences/SequenceEval.h"
#include "runtime/sequences/SequenceManager.h"
#include "runtime/sequences/SequenceParameterTracks.h"
#include "runtime/sequences/SequenceTracks.h"
#include "tests/runtime/audio/InterfaceFixture.h"

namespace {

// The message of the error the call raises ("" when none).
template <typename F>
std::string RaisedBy(F&& call) {
    // Only ZVKTLException becomes text; an exception of another type leaves the helper and reaches
    // the test.
    try {
        call();
    } catch (const ZVKTLException& e) {
        return e.message();
    }
    return "";
}

class SequenceAudioBus : public audiotest::SoundInterfaceTest {
protected:
    void SetUp() override {
        SoundInterfaceTest::SetUp();
        AudioStructs_ForgetPrototypes();  // made under another test's variable names
        Init();
    }
    // Frees the effects the tests made before the base fixture is taken down. A test must not free
    // one from NewEffect itself, or it would be freed a second time here.
    void TearDown() override {
        for (AudioEffectStruct* e : m_effects) ZVObjectBase::Free(e, false);
        SoundInterfaceTest::TearDown();
    }
    // Can return null, which is passed on but not recorded, so the teardown meets only real
    // effects.
    AudioEffectStruct* NewEffect() {
        AudioEffectStruct* e = Audio_EffectStructCreate(ZVAL_EFFECT_GAIN, nullptr);
        if (e) m_effects.push_back(e);
        return e;
    }
    std::vector<AudioEffectStruct*> m_effects;
};

TEST_F(SequenceAudioBus, PushedEffectsTakeTheHighestEmptySlot) {
    CSequenceBaseTrack audio(SEQ_TRACK_AUDIO);
    std::vector<AudioEffectStruct*> e;
    for (int i = 0; i < 10; ++i) e.push_back(NewEffect());
    ASSERT_NE(e.back(), nullptr);
    for (int i = 0; i < 5; ++i) audio.PushEffectStruct(e[size_t(i)]);
    // The test never asks for a bus, so the pushes must have made it.
    ASSERT_NE(audio.m_pBus, nullptr);
    EXPECT_EQ(audio.m_pBus->GetEffect(3), e[4]);  // slots 7 to 3
    // Opens a gap above the used slots 4 and 3. A push that merely went on below the last used
    // slot would land in 2 and fail the next check.
    audio.m_pBus->SetEffect(5, nullptr);
    audio.PushEffectStruct(e[5]);
    EXPECT_EQ(audio.m_pBus->GetEffect(5), e[5]);  // the highest empty one
    audio.PushEffectStruct(e[6]);
    EXPECT_EQ(audio.m_pBus->GetEffect(2), e[6]);
    audio.PushEffectStruct(e[7]);
    audio.PushEffectStruct(e[8]);  // slots 1 and 0
    EXPECT_EQ(RaisedBy([&] { audio.PushEffectStruct(e[9]); }),
              "Failed to push effect to bus. Audio tracks cannot hold more than 8 audio effect tracks\n");
    // The failed push must not have replaced an effect already placed.
    for (int slot = 0; slot < kAudioBusEffectSlots; ++slot) EXPECT_NE(audio.m_pBus->GetEffect(slot), e[9]);
}

TEST_F(SequenceAudioBus, TheLayoutFollowsTheEffectSubTracksInListOrder) {
    CSequenceBaseTrack audio(SEQ_TRACK_AUDIO);
    AudioEffectStruct* stale = NewEffect();
    // With a stale effect in every slot, a null found later can only mean that the layout cleared
    // it.
    for (int slot = 0; slot < kAudioBusEffectSlots; ++slot) audio.InstantiateBus()->SetEffect(slot, stale);
    std::vector<AudioEffectStruct*> e;
    for (int i = 0; i < 10; ++i) e.push_back(NewEffect());
    for (int i = 0; i < 3; ++i) {
        CSequenceBaseTrack* sub = audio.AddChild(new CSequenceBaseTrack(SEQ_TRACK_AUDIOEFFECT));
        // A sub-track without an effect takes no slot, so e[2] lands in 6 directly below e[0] in
        // 7, with no gap for the second.
        if (i != 1) sub->m_pEffect = e[size_t(i)];  // the second has no effect yet
    }
    // A child of another type, which must not take a slot either.
    audio.AddChild(new CSequenceBaseTrack(SEQ_TRACK_GROUP));
    audio.UpdateBusLayout();
    EXPECT_EQ(audio.m_pBus->GetEffect(7), e[0]);
    EXPECT_EQ(audio.m_pBus->GetEffect(6), e[2]);
    for (int slot = 0; slot <= 5; ++slot) EXPECT_EQ(audio.m_pBus->GetEffect(slot), nullptr) << slot;

    // Nine of the ten effect sub-tracks now carry an effect. e[0] and e[2] to e[8] fill slots 7
    // down to 0, and e[9] is the one too many.
    for (int i = 3; i < 10; ++i)
        audio.AddChild(new CSequenceBaseTrack(SEQ_TRACK_AUDIOEFFECT))->m_pEffect = e[size_t(i)];
    EXPECT_EQ(RaisedBy([&] { audio.UpdateBusLayout(); }),
              "Failed to assign effect to bus. Audio tracks cannot hold more than 8 audio effect tracks\n");
    EXPECT_EQ(audio.m_pBus->GetEffect(0), e[8]);  // the first eight were placed
}

TEST_F(SequenceAudioBus, TheBusTrackDrivesTheBussOwnBypassAndGain) {
    // Serves both as the key's channel and as the index into the bus's parameters, where 0 is the
    // bypass.
    constexpr int32_t kGain = 1;
    constexpr float kLength = 100;
    CSequenceBaseTrack audio(SEQ_TRACK_AUDIO);
    auto* bus = new CSequenceAudioEffectTrack();
    bus->m_builtinName = eBT_AudioEffectBus;
    audio.AddChild(bus);
    auto* key = static_cast<CRealTrackKey*>(SequenceNewKey(SEQ_TRACK_AUDIOEFFECT));
    key->m_channel = kGain;
    key->m_value = 0.25f;
    Keyframe::Channels channels{{kGain, key, 1}};
    // The store takes the key over here, so the test does not free it.
    bus->Keys()->AddKeyframeCommon(10, 1, false, false, channels);

    // Before the first keyframe the bus's own default holds, with no effect anywhere.
    float gain = -1;
    ASSERT_TRUE(bus->getValue(kGain, 5, kLength, &gain));
    EXPECT_FLOAT_EQ(gain, 1);

    // An effect in the top slot keeps its parameters; the bus takes the gain.
    AudioEffectStruct* effect = NewEffect();
    ASSERT_NE(effect, nullptr);
    audio.InstantiateBus()->SetEffect(kAudioBusEffectSlots - 1, effect);
    // A copy taken before the evaluation, so that a gain written to the effect instead of the bus
    // would show as a difference.
    const std::vector<double> effectBefore = effect->GetParams();
    TrackEval eval;
    // The keyframe covers 10 to 11, and at 12 its value of 0.25 still holds.
    audio.EvaluateTrack(12, kLength, &eval, ~0u);
    ASSERT_NE(audio.m_pBus, nullptr);
    EXPECT_DOUBLE_EQ(audio.m_pBus->GetParams()[kGain], 0.25);
    EXPECT_DOUBLE_EQ(audio.m_pBus->GetParams()[0], 0);  // the bypass keeps its value
    EXPECT_EQ(effect->GetParams(), effectBefore);
}

TEST_F(SequenceAudioBus, AnEffectTrackLetsItsEffectGoAndLeavesTheBusAsItGoes) {
    // With collection off nothing but the track lets the effect go.
    const bool collecting = g_fGarbageCollection;
    g_fGarbageCollection = false;
    SetSequenceAudioEffectHooks(SoundSequenceEffectHooks());
    // Other effects may already be registered, so the counts below are relative to this one.
    const size_t before = AudioEffectStructManager::All().size();
    {
        // The inner scope ends the audio track, and its child kept with it, before the last count
        // is taken.
        CSequenceBaseTrack audio(SEQ_TRACK_AUDIO);
        auto* kept = new CSequenceAudioEffectTrack();
        kept->m_builtinName = eBT_AudioEffectFirst + 3;  // gain
        audio.AddChild(kept);
        kept->InstantiateEffect();
        auto* leaving = new CSequenceAudioEffectTrack();
        leaving->m_builtinName = eBT_AudioEffectFirst + 3;
        audio.AddChild(leaving);
        leaving->InstantiateEffect();
        ASSERT_NE(kept->m_pEffect, nullptr);
        ASSERT_NE(leaving->m_pEffect, nullptr);
        EXPECT_EQ(AudioEffectStructManager::All().size(), before + 2);
        // The two effects took slots from the top in the order they were instantiated: kept has 7,
        // leaving has 6.
        ASSERT_EQ(audio.m_pBus->GetEffect(6), leaving->m_pEffect);
        // Taken out of its audio track, the track's effect leaves that bus.
        leaving->Detach();
        EXPECT_EQ(audio.m_pBus->GetEffect(6), nullptr);
        EXPECT_EQ(audio.m_pBus->GetEffect(7), kept->m_pEffect);
        // Once detached, the track no longer goes with its parent and is the test's to delete. Its
        // effect goes with it, which brings the count down by one.
        delete leaving;
        EXPECT_EQ(AudioEffectStructManager::All().size(), before + 1);
    }
    EXPECT_EQ(AudioEffectStructManager::All().size(), before);
    SetSequenceAudioEffectHooks({});
    g_fGarbageCollection = collecting;
}

TEST_F(SequenceAudioBus, AnAudioTrackUnderAClipMaskIsRecordedUnderThePathTheWalkTakes) {
    // The track walk pushes every track it enters, the mask among them.
    CSequence* s = g_SequenceManager.GetNewSequence();
    CSequenceBaseTrack* clip = Sequence_AddTrack(s, new CSequenceClipMaskTrack());
    CSequenceBaseTrack* mask = clip->AddChild(new CSequenceClipMask_MaskTrack());
    CSequenceBaseTrack* audio = mask->AddChild(new CSequenceBaseTrack(SEQ_TRACK_AUDIO));
    auto* key = static_cast<CAudioTrackKey*>(SequenceNewKey(SEQ_TRACK_AUDIO));
    key->m_soundIndex = 0;
    Keyframe::Channels channels{{0, key, 1}};
    ASSERT_TRUE(audio->Keys()->AddKeyframeCommon(0, 10, false, false, channels));
    CSequenceInstance* inst = g_SequenceManager.GetNewInstance();
    // The recorded path begins with the sequence, so it has to be on the stack while the emitters
    // are set up. The pop right after keeps the stack balanced.
    g_SeqStack.Push(s);
    inst->SetupAudioEmitters(s->m_pTracks);
    g_SeqStack.Pop();
    ASSERT_EQ(inst->m_audioInfoMap.size(), 1u);
    // Outermost first, and beyond the tracks: the path goes on through the keyframe to the key.
    // Leaving out the mask would give a different path and so a different entry in the map.
    const std::vector<const void*> walked{s, clip, mask, audio, audio->Keys()->At(0), key};
    EXPECT_EQ(inst->m_audioInfoMap.begin()->first.items, walked);
    g_SequenceManager.FreeInstance(inst);
    FINALIZE_Sequence_Main();
}

TEST_F(SequenceAudioBus, WithoutTheSoundInterfaceThereIsNoBusAndNothingToFill) {
    // Made while the sound interface still runs; only the track's own calls come after it has
    // quit.
    AudioEffectStruct* effect = NewEffect();
    Audio_Quit();
    CSequenceBaseTrack audio(SEQ_TRACK_AUDIO);
    // Pushing without a bus has to be a quiet no-op, not an error.
    EXPECT_EQ(RaisedBy([&] { audio.PushEffectStruct(effect); }), "");
    audio.AddChild(new CSequenceBaseTrack(SEQ_TRACK_AUDIOEFFECT))->m_pEffect = effect;
    EXPECT_EQ(RaisedBy([&] { audio.UpdateBusLayout(); }), "");
    // Neither the push nor the layout may have made a bus on the way.
    EXPECT_EQ(audio.m_pBus, nullptr);
}

}  // namespace

// The mixer: mix buffers, buses with their effects, gain stage and bypass,
// the emitters linked to buses, bus and effect handles, and the sum of all
// buses into the main bus and the output.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "runtime/audio/core/mixer/AudioMixer.h"
#include "tests/runtime/audio/AudioFixture.h"

namespace {

// An effect that counts its calls and adds 1 to every sample it processes.
struct CountingEffect : AudioEffect {
    // The call is counted before the loop, so a pass with 0 channels or 0 frames still raises the
    // count while it changes no sample.
    void Process(float* samples, int channels, int frames) override {
        ++processed;
        for (int i = 0; i < channels * frames; ++i) samples[i] += 1.0f;
    }
    void UpdateParam(int, double) override {}
    void DeviceUpdated(const ZVAL_DeviceProps&) override {}
    int processed = 0;
};

// An emitter as far as the mixer is concerned: the bus it is on.
struct TestEmitter : BusEmitter {
    AudioBus* GetBus() const override { return bus; }
    // Counts every call, even one that passes the bus the emitter is already on, so a test can
    // tell a skipped relink from a repeated one.
    void SetBus(AudioBus* to) override {
        bus = to;
        ++moves;
    }
    AudioBus* bus = nullptr;
    int moves = 0;
};

// Gives each test its own mixer and publishes it through g_pAudioMixer for the length of that
// test.
class Mixer : public audiotest::AudioTest {
protected:
    static constexpr int kChannels = 2;
    static constexpr int kFrames = 4;
    static constexpr int kSamples = kChannels * kFrames;

    void SetUp() override {
        AudioTest::SetUp();
        m_mixer = std::make_unique<AudioMixer>();
        g_pAudioMixer = m_mixer.get();
    }
    void TearDown() override {
        // The global is cleared before the mixer is destroyed, so it never points at a destroyed
        // mixer.
        g_pAudioMixer = nullptr;
        m_mixer.reset();
        AudioTest::TearDown();
    }
    AudioBus* NewBus() { return m_mixer->GetBusWithHandle(m_mixer->CreateBus()); }
    // Writes kSamples values straight into the bus's storage without a bounds check, so the buffer
    // must already have been sized for kChannels by kFrames, as Render does first.
    static void Fill(AudioBus* bus, float value) {
        for (int i = 0; i < kSamples; ++i) bus->GetMixBuffer().GetData()[i] = value;
    }
    // One render pass: buffers cleared, the bus filled with a dry mix, all
    // buses summed into a zeroed output.
    std::vector<float> Render(AudioBus* bus, float dry) {
        // This has to come before Fill: clearing afterwards would wipe the dry mix. With a null
        // bus every buffer stays silent, so anything in the output was added by an effect.
        m_mixer->ResizeAndClearBuffers(1, kChannels, kFrames);
        if (bus != nullptr) Fill(bus, dry);
        std::vector<float> out(kSamples, 0.0f);
        m_mixer->Process(out.data(), kChannels, kFrames);
        return out;
    }
    std::unique_ptr<AudioMixer> m_mixer;
};

TEST_F(Mixer, ExpandToFitOfNothingLeavesOneZeroedSample) {
    AudioBuffer buffer;
    buffer.ExpandToFit(3, 5);
    // Channel 2, frame 4 is the last sample of a 3 by 5 buffer. The same position is read again
    // after the shrink, where the 7 must no longer show.
    buffer.Write(2, 4, 7.0f);
    EXPECT_EQ(buffer.Read(2, 4), 7.0f);
    buffer.ExpandToFit(0, 0);
    EXPECT_EQ(buffer.GetNumChannels(), 1);
    EXPECT_EQ(buffer.GetNumFrames(), 1);
    EXPECT_EQ(buffer.Read(0, 0), 0.0f);
    EXPECT_EQ(buffer.Read(2, 4), 0.0f) << "outside the dimensions in use";
    buffer.Write(1, 0, 3.0f);  // outside: nothing
    // Read would give 0 for an outside position whatever the memory held; looking at the raw data
    // shows that the write itself was dropped.
    EXPECT_EQ(buffer.GetData()[1], 0.0f);

    buffer.Free();
    EXPECT_EQ(buffer.GetData(), nullptr);
    EXPECT_EQ(buffer.Read(0, 0), 0.0f);
    buffer.ExpandToFit(2, 2);
    ASSERT_NE(buffer.GetData(), nullptr) << "a freed buffer allocates again";
    EXPECT_EQ(buffer.Read(1, 1), 0.0f);
}

TEST_F(Mixer, BusesMadeAfterStartTakeTheNextHandlesAndAGainStageEffectHandle) {
    const int main = m_mixer->GetMainBus()->GetHandle();
    // Handles are compared with the values found here, not with fixed numbers, because the effect
    // counter is static and outlives a single mixer.
    const int effectsBefore = AudioEffect::handleSrc;
    AudioBus* first = NewBus();
    AudioBus* second = NewBus();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->GetHandle(), main + 1);
    EXPECT_EQ(second->GetHandle(), main + 2);
    EXPECT_EQ(AudioEffect::handleSrc, effectsBefore + 2) << "each bus's gain stage takes an effect handle";
    EXPECT_EQ(m_mixer->GetBusWithHandle(main), m_mixer->GetMainBus());
    EXPECT_EQ(m_mixer->GetBusWithHandle(main + 3), nullptr);
    m_mixer->DestroyBus(m_mixer->GetMainBus());
    EXPECT_EQ(m_mixer->GetBusWithHandle(main), m_mixer->GetMainBus()) << "the main bus cannot be destroyed";
    m_mixer->DestroyBus(first);
    EXPECT_EQ(m_mixer->GetBusWithHandle(main + 1), nullptr);
    EXPECT_EQ(m_mixer->GetBusWithHandle(main + 2), second);
}

TEST_F(Mixer, ABypassedBusSkipsEffectsAndGainButItsDryMixReachesTheMainBus) {
    AudioBus* bus = NewBus();
    TestEmitter emitter;
    // The link is needed for the bypass check to mean something: a bus without emitters does not
    // run its effects anyway, so the count would be 0 with or without bypass.
    m_mixer->LinkEmitterToBus(&emitter, bus);
    auto effect = std::make_shared<CountingEffect>();
    bus->SetEffect(0, effect);
    bus->SetGain(0.25);

    bus->SetBypassState(true);
    // The dry 1.0 arrives unchanged. With the effect alone it would be 2.0, with the gain alone
    // 0.25.
    EXPECT_EQ(Render(bus, 1.0f), std::vector<float>(kSamples, 1.0f));
    EXPECT_EQ(effect->processed, 0);

    bus->SetBypassState(false);
    EXPECT_EQ(Render(bus, 1.0f), std::vector<float>(kSamples, 0.5f)) << "(1 + 1) x 0.25";
    EXPECT_EQ(effect->processed, 1);
}

TEST_F(Mixer, ABusWithoutEmittersStopsItsEffectsWhileTheMainBusRunsItsOwn) {
    AudioBus* bus = NewBus();
    auto busEffect = std::make_shared<CountingEffect>();
    auto mainEffect = std::make_shared<CountingEffect>();
    bus->SetEffect(7, busEffect);
    m_mixer->GetMainBus()->SetEffect(0, mainEffect);
    m_mixer->GetMainBus()->SetGain(0.25);

    // Silence plus the main effect's 1, times 0.25, is 0.25. Had the other bus's effect run too,
    // the result would be (1 + 1) x 0.25 = 0.5.
    EXPECT_EQ(Render(nullptr, 0.0f), std::vector<float>(kSamples, 0.25f)) << "only the main bus's effect sounds";
    EXPECT_EQ(busEffect->processed, 0);
    EXPECT_EQ(mainEffect->processed, 1);

    // Its last emitter leaving cuts the bus's effects at once.
    TestEmitter emitter;
    m_mixer->LinkEmitterToBus(&emitter, bus);
    // The linked emitter supplies no samples here; being on the bus is enough to make its effect
    // run.
    Render(nullptr, 0.0f);
    EXPECT_EQ(busEffect->processed, 1);
    m_mixer->LinkEmitterToMainBus(&emitter);
    Render(nullptr, 0.0f);
    EXPECT_EQ(busEffect->processed, 1);
}

TEST_F(Mixer, WithoutChannelsOrFramesEveryBusRunsButNothingIsSummed) {
    TestEmitter emitter;
    AudioBus* bus = NewBus();
    m_mixer->LinkEmitterToBus(&emitter, bus);
    auto effect = std::make_shared<CountingEffect>();
    bus->SetEffect(3, effect);
    m_mixer->ResizeAndClearBuffers(1, kChannels, kFrames);
    std::vector<float> out(kSamples, 0.0f);
    // The emitter linked above keeps the bus's effect running, so each of these two empty passes
    // adds one to its count, while the output keeps its zeros.
    m_mixer->Process(out.data(), 0, kFrames);
    m_mixer->Process(out.data(), kChannels, 0);
    EXPECT_EQ(effect->processed, 2);
    EXPECT_EQ(out, std::vector<float>(kSamples, 0.0f));
}

TEST_F(Mixer, DestroyingABusMovesItsTwoEmittersToTheMainBusWhereTheyAreMixed) {
    AudioBus* bus = NewBus();
    TestEmitter a, b;
    m_mixer->LinkEmitterToBus(&a, bus);
    m_mixer->LinkEmitterToBus(&b, bus);
    ASSERT_EQ(bus->GetLinkedEmitters().size(), 2u);
    m_mixer->DestroyBus(bus);
    AudioBus* main = m_mixer->GetMainBus();
    EXPECT_EQ(a.bus, main);
    EXPECT_EQ(b.bus, main);
    // The main bus lists them in the order in which they were linked to the destroyed bus.
    EXPECT_EQ(main->GetLinkedEmitters(), (std::vector<BusEmitter*>{&a, &b}));
    EXPECT_EQ(Render(main, 0.5f), std::vector<float>(kSamples, 0.5f)) << "what reaches the main bus is heard";
}

TEST_F(Mixer, LinkingAnEmitterMovesItBetweenBusLists) {
    AudioBus* first = NewBus();
    AudioBus* second = NewBus();
    TestEmitter emitter;
    m_mixer->LinkEmitterToBus(&emitter, first);
    m_mixer->LinkEmitterToBus(&emitter, first);
    EXPECT_EQ(emitter.moves, 1) << "linking to the bus it is on changes nothing";
    EXPECT_EQ(first->GetLinkedEmitters().size(), 1u);
    m_mixer->LinkEmitterToBus(&emitter, second);
    EXPECT_TRUE(first->GetLinkedEmitters().empty());
    EXPECT_EQ(second->GetLinkedEmitters(), (std::vector<BusEmitter*>{&emitter}));
    EXPECT_EQ(emitter.bus, second);
    // A null emitter is accepted; there is nothing to expect beyond the call returning.
    m_mixer->LinkEmitterToBus(nullptr, second);
}

TEST_F(Mixer, EffectsAreMadeByTypeAndFoundByHandle) {
    const int before = AudioEffect::handleSrc;
    for (int type : {12, -1, 1000}) {
        const double params[8] = {};
        EXPECT_EQ(m_mixer->CreateEffect(static_cast<ZVAL_EffectType>(type), params), -1) << type;
    }
    EXPECT_EQ(AudioEffect::handleSrc, before) << "an effect type that makes nothing takes no handle";

    // The second value is the gain: the render below turns 0.5 into 1.0.
    const double params[2] = {0.0, 2.0};
    const int handle = m_mixer->CreateEffect(ZVAL_EFFECT_GAIN, params);
    ASSERT_GE(handle, 0);
    std::shared_ptr<AudioEffect> effect = m_mixer->GetFxWithHandle(handle);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->GetHandle(), handle);
    EXPECT_EQ(m_mixer->GetFxWithHandle(handle + 100), nullptr);

    // Destroyed by handle while in a slot, it keeps sounding until the slot is cleared.
    m_mixer->GetMainBus()->SetEffect(2, effect);
    // The test's own reference goes first, so that after DestroyEffect it is the slot's reference,
    // not this one, that keeps the effect alive.
    effect.reset();
    m_mixer->DestroyEffect(handle);
    EXPECT_EQ(m_mixer->GetFxWithHandle(handle), nullptr);
    EXPECT_EQ(Render(m_mixer->GetMainBus(), 0.5f), std::vector<float>(kSamples, 1.0f));
    m_mixer->GetMainBus()->SetEffect(2, nullptr);
    // With the slot cleared the doubling is gone and the dry 0.5 comes through.
    EXPECT_EQ(Render(m_mixer->GetMainBus(), 0.5f), std::vector<float>(kSamples, 0.5f));
    // Slot numbers on either side of the range give null instead of reading outside the slots; 7,
    // used in an earlier test, is still a slot.
    EXPECT_EQ(m_mixer->GetMainBus()->GetEffect(8), nullptr);
    EXPECT_EQ(m_mixer->GetMainBus()->GetEffect(-1), nullptr);
}

}  // namespace

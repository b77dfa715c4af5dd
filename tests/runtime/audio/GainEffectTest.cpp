// Effect parameter conventions (clamping, the 720-frame ramp, the one-pole
// glide) and the gain effect; and parameter writes from the main thread
// while Process runs on another, each read seeing a value that was written.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <set>
#include <thread>
#include <vector>

#include "runtime/audio/core/effects/GainEffect.h"
#include "runtime/audio/core/mixer/AudioMixer.h"
#include "tests/runtime/audio/AudioFixture.h"

namespace {

using Effects = audiotest::AudioTest;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST_F(Effects, ValuesAreClampedWithNotANumberTakingTheLowerBound) {
    struct Row {
        double value, lower, upper, expected;
    };
    // NaN compares false with everything, so a clamp built on plain comparisons could let it
    // through; the two NaN rows pin it to the lower bound. Infinity is expected to come back as
    // kNoUpperBound.
    const Row rows[] = {{5, 0, 1, 1},
                        {-5, 0, 1, 0},
                        {0.5, 0, 1, 0.5},
                        {kNaN, 10, 100, 10},
                        {kNaN, 0, kNoUpperBound, 0},
                        {std::numeric_limits<double>::infinity(), 0, kNoUpperBound, kNoUpperBound}};
    for (const Row& row : rows) EXPECT_EQ(ClampParam(row.value, row.lower, row.upper), row.expected) << row.value;
    // The fraction is dropped, not rounded: 3.9 gives 3, although 4 is also within the range.
    EXPECT_EQ(ClampIntParam(3.9, 2, 16), 3);
    EXPECT_EQ(ClampIntParam(-2.0, 0, 4), 0);
    EXPECT_EQ(ClampIntParam(kNaN, 1, 100), 1);
}

TEST_F(Effects, ALinearRampMovesByItsShareEachFrameAndLandsExactlyAfter720) {
    LinearRampParam mix;
    mix.Reset(0.2);
    mix.Set(0.8);
    // The difference is taken in float, divided in double and rounded to float once. The checks
    // below are exact, so this order of rounding has to match the ramp's own; the step is about
    // 0.00083.
    const float step = static_cast<float>(double(0.8f - 0.2f) / 720);
    EXPECT_EQ(mix.step, step);
    float expected = 0.2f;
    for (int frame = 1; frame <= 720; ++frame) {
        mix.Advance();
        // Adding the step again each frame, instead of computing 0.2 + frame * step, gathers the
        // same rounding error as the ramp and so allows an exact comparison.
        expected += step;
        ASSERT_EQ(mix.Get(), expected) << frame;
    }
    // After 720 additions the sum is only close to 0.8f. The next Advance puts it exactly on the
    // target, and later ones leave it there.
    EXPECT_NEAR(mix.Get(), 0.8f, 1e-5);
    mix.Advance();  // the 721st frame
    EXPECT_EQ(mix.Get(), 0.8f);
    mix.Advance();
    EXPECT_EQ(mix.Get(), 0.8f);

    // A second value 300 frames into a ramp starts a new one from there.
    mix.Set(0.0);
    for (int frame = 0; frame < 300; ++frame) mix.Advance();
    const float reached = mix.Get();
    mix.Set(1.0);
    // The ramp from 0.8 to 0 has covered 300 of 720 frames, so reached is about 0.467 and the new
    // step about 0.00074.
    EXPECT_EQ(mix.step, static_cast<float>(double(1.0f - reached) / 720));
    // The count starts again at 720; the 420 frames left of the old ramp are dropped.
    EXPECT_EQ(mix.remaining, 720);
}

TEST_F(Effects, AOnePoleGlideMovesTowardsItsTarget) {
    OnePoleParam gain;
    gain.Reset(1.0);
    EXPECT_EQ(gain.a + gain.b, 1.0);
    gain.SetTarget(0.0);
    gain.Advance();
    // The distance to the target was 1.0, so what is left after one frame is kA itself.
    EXPECT_DOUBLE_EQ(gain.current, OnePoleParam::kA);
    for (int frame = 0; frame < 400; ++frame) gain.Advance();
    // 401 frames have run in all. A distance shrinking by kA each frame falls below 1e-4 in that
    // time only if kA is under about 0.977.
    EXPECT_LT(gain.current, 1e-4);
}

std::vector<float> Block(int channels, int frames, float value) {
    // Each sample of each channel has the same value, so a test can compare a whole processed
    // buffer with another Block.
    return std::vector<float>(size_t(channels) * frames, value);
}

TEST_F(Effects, AGainSetFromOneToZeroSilencesTheVeryNextFrame) {
    GainEffect gain;
    EXPECT_EQ(gain.GetGain(), 1.0);
    std::vector<float> block = Block(2, 8, 0.5f);
    gain.Process(block.data(), 2, 8);
    EXPECT_EQ(block, Block(2, 8, 0.5f));
    gain.SetGain(0.0);
    block = Block(2, 8, 0.5f);
    gain.Process(block.data(), 2, 8);
    // The expected block is zero from its first sample, so a ramp or glide on the gain would fail
    // here.
    EXPECT_EQ(block, Block(2, 8, 0.0f));
}

TEST_F(Effects, ABypassedGainLeavesTheSamplesUntouched) {
    const double params[2] = {0.25, 3.0};  // any bypass value other than 0 turns it on
    // The array is read by parameter index: entry 0 is the bypass, entry 1 the gain.
    GainEffect gain(params);
    EXPECT_TRUE(gain.GetBypassState());
    EXPECT_EQ(gain.GetGain(), 3.0);
    std::vector<float> block = Block(3, 5, 0.5f);
    gain.Process(block.data(), 3, 5);
    EXPECT_EQ(block, Block(3, 5, 0.5f));
    gain.UpdateParam(kParamBypass, 0.0);
    gain.Process(block.data(), 3, 5);
    // The gain of 3.0 was kept while bypassed, and 0.5 * 3.0 gives 1.5: the effect does not limit
    // its output to 1.0.
    EXPECT_EQ(block, Block(3, 5, 1.5f));
}

TEST_F(Effects, AGainProcessesAllTenChannels) {
    const double params[2] = {0.0, 2.0};
    GainEffect gain(params);
    std::vector<float> block = Block(10, 4, 0.25f);
    gain.Process(block.data(), 10, 4);
    EXPECT_EQ(block, Block(10, 4, 0.5f));
    gain.Process(block.data(), 10, 0);  // no frames: nothing
    gain.Process(block.data(), 0, 4);   // no channels: the samples stay
    EXPECT_EQ(block, Block(10, 4, 0.5f));
}

TEST_F(Effects, GainParametersAreClampedAndUnknownIndicesChangeNothing) {
    GainEffect gain;
    gain.UpdateParam(GainEffect::kParamGain, kNaN);
    EXPECT_EQ(gain.GetGain(), 0.0) << "NaN takes the lower bound";
    gain.UpdateParam(GainEffect::kParamGain, -3.0);
    EXPECT_EQ(gain.GetGain(), 0.0);
    gain.UpdateParam(GainEffect::kParamGain, 0.75);
    // A 5.0 landing in either real parameter would show, as a gain other than 0.75 or as a bypass
    // switched on.
    for (int index : {2, 7, 100, -1}) gain.UpdateParam(index, 5.0);
    EXPECT_EQ(gain.GetGain(), 0.75);
    EXPECT_FALSE(gain.GetBypassState());
    std::vector<float> block = Block(1, 2, 1.0f);
    gain.Process(block.data(), 1, 2);
    EXPECT_EQ(block, Block(1, 2, 0.75f));
}

// The main thread writes gains and bus bypass while another thread renders
// blocks through the mixer; every sample read back is one written gain.
TEST_F(Effects, ParameterWritesFromTheMainThreadReachProcessWhole) {
    AudioMixer mixer;
    g_pAudioMixer = &mixer;
    const double params[2] = {0.0, 1.0};
    const int handle = mixer.CreateEffect(ZVAL_EFFECT_GAIN, params);
    std::shared_ptr<AudioEffect> effect = mixer.GetFxWithHandle(handle);
    ASSERT_NE(effect, nullptr);
    AudioBus* main = mixer.GetMainBus();
    main->SetEffect(0, effect);

    constexpr int kWrites = 4000;
    constexpr int kFrames = 64;
    std::set<float> written;
    // The gains are 1/64 to 64/64, all exact in float, so a sample can be looked up by equality. A
    // bypassed block gives 1.0, which is in the set as 64/64.
    for (int k = 0; k < 64; ++k) written.insert(float((k + 1) / 64.0));
    std::atomic<bool> done{false};
    std::atomic<int> blocks{0};
    // Filled by the render thread alone and read after the join, so it needs no lock.
    std::vector<float> stray;
    std::thread render([&] {
        std::vector<float> out(2 * kFrames);
        while (!done.load()) {
            std::lock_guard<zval::mutex> hold(mixer.GetMutex());
            mixer.ResizeAndClearBuffers(1, 2, kFrames);
            // Fetched again on each lap, after the resize, which may move the buffer. The input is
            // then set to 1.0 so that an output sample equals the gain applied to it.
            float* dry = main->GetMixBuffer().GetData();
            for (int i = 0; i < 2 * kFrames; ++i) dry[i] = 1.0f;
            std::fill(out.begin(), out.end(), 0.0f);
            mixer.Process(out.data(), 2, kFrames);
            for (float sample : out) {
                if (!written.count(sample)) stray.push_back(sample);
            }
            blocks.fetch_add(1);
        }
    });
    for (int k = 0; k < kWrites; ++k) {
        // 7 and 64 share no factor, so 64 successive writes visit all 64 gains: k = 1 writes 8/64,
        // k = 10 writes 7/64. The test takes no lock around these writes.
        effect->UpdateParam(GainEffect::kParamGain, ((k * 7) % 64 + 1) / 64.0);
        main->SetBypassState(k % 5 == 0);
        // Every 16 writes, let at least one block render, so that the two
        // threads interleave throughout.
        if (k % 16 == 0) {
            const int seen = blocks.load();
            while (blocks.load() == seen) std::this_thread::yield();
        }
    }
    done = true;
    render.join();
    // Cleared only once the render thread has ended, and before the local mixer is destroyed.
    g_pAudioMixer = nullptr;
    // The loop waits at k = 0, 16, ... 3984, which is 250 times, and each wait needs at least one
    // new block.
    EXPECT_GE(blocks.load(), kWrites / 16);
    // The message is built only on failure, when stray has at least one entry to show.
    EXPECT_TRUE(stray.empty()) << stray.size() << " samples were never written, e.g. " << stray[0];
}

}  // namespace

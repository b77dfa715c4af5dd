// The delay (its line's fractional reads, ramps of time and mix, device
// changes, a line that cannot be allocated) and the reverb (its filter
// lengths and settings, mix ramps, channel counts and device changes).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "runtime/audio/core/effects/DelayEffect.h"
#include "runtime/audio/core/effects/Reverb1Effect.h"
#include "tests/runtime/audio/effects/EffectFixture.h"

namespace {

using namespace effecttest;
using Delay = EffectTest;
using Reverb = EffectTest;

// At mix 1 only the delayed signal is heard, so frame 0 is silent. 0.25 s at 48000 Hz is 12000
// frames, and the extra frame of the write puts the echo at 12001.
TEST_F(Delay, AnImpulseComesBackOnceAfterTheDelayPlusTheFrameOfTheWrite) {
    DelayEffect delay(P({0, 0.25, 0, 1}).data(), Device(48000, 1));
    std::vector<float> block = Impulse(1, 13000);
    delay.Process(block.data(), 1, 13000);
    // Exact equality is possible because the delay is a whole number of frames, so no sample is
    // blended with its neighbour.
    for (int f = 0; f < 13000; ++f) ASSERT_EQ(block[f], f == 12001 ? 1.0f : 0.0f) << f;

    // At mix 0.5 the dry impulse and its echo each come out at half height. The block is
    // interleaved stereo, so frame 12001 starts at index 2 * 12001.
    DelayEffect half(P({0, 0.25, 0, 0.5}).data(), Device(48000, 2));
    block = Impulse(2, 13000);
    half.Process(block.data(), 2, 13000);
    EXPECT_EQ(block[0], 0.5f);
    EXPECT_EQ(block[1], 0.5f);
    EXPECT_EQ(block[2 * 12001], 0.5f);
    EXPECT_EQ(block[2 * 12001 + 1], 0.5f);
}

TEST_F(Delay, AFractionalTimeMixesTheTwoSamplesAroundIt) {
    // 0.0100001 s is 480.0048 frames. With the frame of the write the echo falls at 481.0048, so
    // frame 481 gets 0.9952 of the impulse and frame 482 gets 0.0048.
    DelayEffect delay(P({0, 0.0100001, 0, 1}).data(), Device(48000, 1));
    std::vector<float> block = Impulse(1, 600);
    delay.Process(block.data(), 1, 600);
    EXPECT_NEAR(block[481], 0.9952, 1e-4);
    EXPECT_NEAR(block[482], 0.0048, 1e-4);
    EXPECT_EQ(block[480], 0.0f);
    EXPECT_EQ(block[483], 0.0f);
}

TEST_F(Delay, ANewTimeSweepsTheReadPositionOver720Frames) {
    DelayEffect delay(P({0, 0, 0, 1}).data(), Device(48000, 1));
    // Each frame carries its own number, so the output says where the read was.
    constexpr int kHistory = 50000;
    // The history is longer than the 48000 frames the sweep reaches back, so the read lands on
    // written frames. Frame numbers this small are exact in a float.
    std::vector<float> block(kHistory);
    for (int f = 0; f < kHistory; ++f) block[f] = float(f);
    delay.Process(block.data(), 1, kHistory);
    EXPECT_EQ(block[kHistory - 1], float(kHistory - 2)) << "time 0 reads the previous frame";

    delay.UpdateParam(DelayEffect::kParamTime, 1.0);
    std::vector<float> sweep(800);
    for (int k = 0; k < 800; ++k) sweep[k] = float(kHistory + k);
    delay.Process(sweep.data(), 1, 800);
    // Ramp frame k writes the number kHistory + k - 1 and reads one frame earlier, less the part
    // of the 48000 frames covered so far. For k = 72 that is 50071 - 1 - 4800 = 45270.
    for (int k = 1; k <= 720; k += 71) {
        const double behind = (kHistory + k - 1) - 1 - 48000.0 * k / 720;
        EXPECT_NEAR(sweep[k - 1], behind, 2.0) << "ramp frame " << k;
    }
    // Past frame 720 the read stays 48000 frames back, so the last output is 50799 - 1 - 48000 =
    // 2798.
    EXPECT_NEAR(sweep[799], (kHistory + 799) - 1 - 48000.0, 0.5);
}

TEST_F(Delay, ADeviceChangeDropsTheEchoesInFlight) {
    // The echo is due at frame 4801, just past the 4800 frames processed, so it is still in the
    // line when the device changes.
    DelayEffect delay(P({0, 0.1, 0.9, 1}).data(), Device(48000, 2));
    std::vector<float> block = Impulse(2, 4800);
    delay.Process(block.data(), 2, 4800);
    delay.DeviceUpdated(Device(44100, 2));
    // The line holds five seconds plus one frame: 5 x 44100 + 1.
    EXPECT_EQ(delay.GetLine().GetNumFrames(), 220501);
    // One second of silence is ten times the delay, so an echo that survived the change would show
    // up in it.
    block = Constant(2, 44100, 0.0f);
    delay.Process(block.data(), 2, 44100);
    EXPECT_EQ(block, Constant(2, 44100, 0.0f));
}

TEST_F(Delay, ABypassedDelayPassesTheInputButKeepsFillingTheLine) {
    DelayEffect delay(P({1, 0.01, 0, 1}).data(), Device(48000, 1));
    std::vector<float> block = Impulse(1, 100);
    delay.Process(block.data(), 1, 100);
    EXPECT_EQ(block, Impulse(1, 100));
    delay.UpdateParam(0, 0);
    block = Constant(1, 500, 0.0f);
    delay.Process(block.data(), 1, 500);
    // The impulse went in at frame 0 and returns at frame 481. The first block took 100 frames,
    // which leaves index 381 of the second.
    EXPECT_NEAR(block[480 - 100 + 1], 1.0f, 1e-4) << "the echo of the impulse heard while bypassed";
}

TEST_F(Delay, WithoutMemoryForItsLineTheDelayPassesItsInputAndSaysSoOnce) {
    // The allocator has to be swapped before the effect is constructed, or the constructor would
    // get its line.
    FailAllocations();
    DelayEffect delay(P({0, 0.01, 0.5, 1}).data(), Device(48000, 2));
    // Gives the delay a second chance to fail; the count below shows that this adds no second log
    // line.
    delay.DeviceUpdated(Device(48000, 2));
    std::vector<float> block = Impulse(2, 1000);
    delay.Process(block.data(), 2, 1000);
    EXPECT_EQ(block, Impulse(2, 1000));
    EXPECT_EQ(LinesLogged(), 1);
}

TEST_F(Reverb, CombAndAllPassLengthsFollowTheTablesScaledToTheRate) {
    // The tables are written for 44100 Hz, so at this rate the lengths equal their entries.
    // Channel 0 uses the even tables and channel 1 the odd ones.
    Reverb1Effect reverb(P({0, 0.5, 0.5, 1}).data(), Device(44100, 2));
    for (int k = 0; k < Reverb1Effect::kCombs; ++k) {
        EXPECT_EQ(reverb.GetComb(0, k).GetSize(), Reverb1Effect::LPFCF_EVENS[k]);
        EXPECT_EQ(reverb.GetComb(1, k).GetSize(), Reverb1Effect::LPFCF_ODDS[k]);
    }
    for (int k = 0; k < Reverb1Effect::kAllPasses; ++k) {
        EXPECT_EQ(reverb.GetAllPass(0, k).GetSize(), Reverb1Effect::APF_EVENS[k]);
        EXPECT_EQ(reverb.GetAllPass(1, k).GetSize(), Reverb1Effect::APF_ODDS[k]);
    }
    // A channel the reverb was not built for can be asked about, but it holds no buffer.
    EXPECT_FALSE(reverb.GetComb(2, 0).HasBuffer());

    Reverb1Effect slow(P({0, 0.5, 0.5, 1}).data(), Device(32000, 1));
    // 1116 x 32000 / 44100 is 809.8, so the length is rounded to 810 and not cut to 809.
    EXPECT_EQ(slow.GetComb(0, 0).GetSize(), 810);
    EXPECT_EQ(slow.GetAllPass(0, 3).GetSize(), 163);  // round(225 x 32000 / 44100)
}

TEST_F(Reverb, SizeAndDampSetTheCombsFeedbackAndDamping) {
    struct Row {
        double size, damp;
        float feedback, damp1, damp2;
    };
    // The last row is out of range on both sides: size -3 acts as 0 and damp 7 as 1. In each row
    // damp2 is 1 - damp1.
    const Row rows[] = {{0, 0, 0.7f, 0.0f, 1.0f}, {1, 1, 0.98f, 0.4f, 0.6f}, {-3, 7, 0.7f, 0.4f, 0.6f}};
    for (const Row& row : rows) {
        // The same values arrive by the constructor and by UpdateParam, and both ways have to end
        // in the same comb settings.
        Reverb1Effect made(P({0, row.size, row.damp, 1}).data(), Device(48000, 2));
        Reverb1Effect set(P({0, 0.5, 0.5, 1}).data(), Device(48000, 2));
        set.UpdateParam(Reverb1Effect::kParamSize, row.size);
        set.UpdateParam(Reverb1Effect::kParamDamp, row.damp);
        // One silent frame is processed before the combs are read, so the check does not depend on
        // updates taking effect before the next block.
        std::vector<float> block = Constant(2, 1, 0.0f);
        set.Process(block.data(), 2, 1);
        for (const Reverb1Effect* reverb : {&made, &set}) {
            for (int channel = 0; channel < 2; ++channel) {
                const LowPassFeedbackCombFilter& comb = reverb->GetComb(channel, 7);
                EXPECT_FLOAT_EQ(comb.GetFeedback(), row.feedback) << row.size;
                EXPECT_FLOAT_EQ(comb.GetDamp1(), row.damp1) << row.damp;
                EXPECT_FLOAT_EQ(comb.GetDamp2(), row.damp2) << row.damp;
            }
        }
    }
}

TEST_F(Reverb, MixZeroPassesTheInputWhileTheTailBuildsAndRaisingItBringsTheTailIn) {
    // Two reverbs differ only in mix, so the wet one gives the tail that the dry one should be
    // building unheard.
    Reverb1Effect dry(P({0, 0.8, 0.2, 0}).data(), Device(48000, 1));
    Reverb1Effect wet(P({0, 0.8, 0.2, 1}).data(), Device(48000, 1));
    std::vector<float> a = Impulse(1, 3000);
    std::vector<float> b = a;
    dry.Process(a.data(), 1, 3000);
    wet.Process(b.data(), 1, 3000);
    EXPECT_EQ(a, Impulse(1, 3000));

    // The mix now ramps from 0 to 1 over 720 frames. The input is silent, so the output is the
    // tail times the share reached, 0.5 at k = 360.
    dry.UpdateParam(Reverb1Effect::kParamMix, 1);
    a = Constant(1, 800, 0.0f);
    b = a;
    dry.Process(a.data(), 1, 800);
    wet.Process(b.data(), 1, 800);
    for (int k = 1; k <= 800; ++k) {
        const double share = std::min(k, 720) / 720.0;
        ASSERT_NEAR(a[k - 1], b[k - 1] * share, 1e-6 + std::fabs(b[k - 1]) * 1e-3) << k;
    }
    // Were the wet tail all zeros, the comparison above would pass without showing anything.
    double tail = 0.0;
    for (float v : b) tail += std::fabs(v);
    EXPECT_GT(tail, 0.0) << "the tail was there to bring in";
}

TEST_F(Reverb, ItProcessesTheChannelsItWasBuiltForAndNeverMoreThanTheBlockHolds) {
    Reverb1Effect reverb(P({0, 0.5, 0.5, 1}).data(), Device(48000, 2));
    // The reverb steps through the block by its own two channels, not the block's six, so the
    // samples it changes are the first 2 x 100 in a row.
    std::vector<float> block = Constant(6, 100, 1.0f);
    reverb.Process(block.data(), 6, 100);
    for (size_t i = 0; i < block.size(); ++i) {
        if (i < 200) {
            ASSERT_NE(block[i], 1.0f) << i;
        } else {
            ASSERT_EQ(block[i], 1.0f) << i;
        }
    }
    // Built for 4, given a mono block: only that block is touched.
    Reverb1Effect wide(P({0, 0.5, 0.5, 1}).data(), Device(48000, 4));
    // One sample more than the 100 frames processed serves as a guard. Writing four channels would
    // run over it.
    std::vector<float> mono = Constant(1, 101, 1.0f);
    wide.Process(mono.data(), 1, 100);
    EXPECT_EQ(mono[100], 1.0f);
}

TEST_F(Reverb, AddingChannelsAtTheSameRateKeepsTheTailsAndANewRateCutsThem) {
    // Both reverbs get the same input, and only one of them changes device, so the other shows
    // what an undisturbed tail sounds like.
    Reverb1Effect grown(P({0, 0.9, 0.1, 1}).data(), Device(48000, 2));
    Reverb1Effect kept(P({0, 0.9, 0.1, 1}).data(), Device(48000, 2));
    std::vector<float> a = Impulse(2, 500);
    std::vector<float> b = a;
    grown.Process(a.data(), 2, 500);
    kept.Process(b.data(), 2, 500);

    grown.DeviceUpdated(Device(48000, 4));
    EXPECT_EQ(grown.GetChannels(), 4);
    a = Constant(4, 2000, 0.0f);
    b = Constant(2, 2000, 0.0f);
    grown.Process(a.data(), 4, 2000);
    kept.Process(b.data(), 2, 2000);
    double tail = 0.0;
    for (int f = 0; f < 2000; ++f) {
        // The first two channels must match to the bit, which needs their filter buffers and
        // positions kept. The added channel starts empty and stays silent.
        ASSERT_EQ(a[f * 4], b[f * 2]) << f;
        ASSERT_EQ(a[f * 4 + 1], b[f * 2 + 1]) << f;
        ASSERT_EQ(a[f * 4 + 2], 0.0f) << f;
        tail += std::fabs(a[f * 4]);
    }
    EXPECT_GT(tail, 0.0);

    // A new rate changes the filter lengths. The 2000 silent frames outlast the 1116 of comb 0, so
    // contents left in it would be heard.
    grown.DeviceUpdated(Device(44100, 4));
    EXPECT_EQ(grown.GetComb(0, 0).GetSize(), 1116);
    a = Constant(4, 2000, 0.0f);
    grown.Process(a.data(), 4, 2000);
    EXPECT_EQ(a, Constant(4, 2000, 0.0f));

    // Going down to one channel frees the buffers of the channels dropped and keeps those of
    // channel 0.
    grown.DeviceUpdated(Device(44100, 1));
    EXPECT_FALSE(grown.GetComb(1, 0).HasBuffer());
    EXPECT_TRUE(grown.GetComb(0, 0).HasBuffer());
}

TEST_F(Reverb, WithoutMemoryForItsFiltersTheReverbPassesItsInputAndSaysSoOnce) {
    FailAllocations();
    Reverb1Effect reverb(P({0, 0.5, 0.5, 1}).data(), Device(48000, 2));
    // Two more channels need buffers again, so allocation fails a second time without a second log
    // line.
    reverb.DeviceUpdated(Device(48000, 4));
    std::vector<float> block = Impulse(2, 100);
    reverb.Process(block.data(), 2, 100);
    EXPECT_EQ(block, Impulse(2, 100));
    EXPECT_EQ(LinesLogged(), 1);
}

}  // namespace

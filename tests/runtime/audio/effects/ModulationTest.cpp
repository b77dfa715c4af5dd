// The tremolo and its table oscillators, the bitcrusher's quantiser and hold
// counter, and the compressor's detector and gain reduction.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "runtime/audio/core/effects/BitcrusherEffect.h"
#include "runtime/audio/core/effects/CompressorEffect.h"
#include "runtime/audio/core/effects/TremoloEffect.h"
#include "tests/runtime/audio/effects/EffectFixture.h"

namespace {

using namespace effecttest;
using Tremolo = EffectTest;
using Bitcrusher = EffectTest;
using Compressor = EffectTest;

// Tremolo parameters: bypass, rate, intensity, offset, shape.
TEST_F(Tremolo, ASquareAtFullIntensitySilencesTheFirstHalfOfEachCycle) {
    // At 10 Hz and 48000 frames per second a cycle lasts 4800 frames, so the block below holds
    // two.
    TremoloEffect tremolo(P({0, 10, 1, 0, LFO::kSquare}).data(), Device(48000, 1));
    EXPECT_DOUBLE_EQ(tremolo.GetOscillator(0).GetPhaseInc(), 10.0 / 48000);
    std::vector<float> block = Constant(1, 9600, 1.0f);
    tremolo.Process(block.data(), 1, 9600);
    for (int cycle = 0; cycle < 2; ++cycle) {
        const int start = cycle * 4800;
        // The table steps between entries 255 and 256 and between 511 and 0,
        // 4800 / 512 frames each.
        for (int f = 0; f <= 2390; ++f) ASSERT_EQ(block[start + f], 0.0f) << start + f;
        // An entry lasts 9.375 frames, so entry 255 starts at 2390.6, entry 256 at 2400 and entry
        // 511 at 4790.6. Outside those slopes the gain is exactly 0 or 1; frame 2395 lies on the
        // first one.
        for (int f = 2400; f <= 4790; ++f) ASSERT_EQ(block[start + f], 1.0f) << start + f;
        EXPECT_GT(block[start + 2395], 0.0f);
        EXPECT_LT(block[start + 2395], 1.0f);
    }
}

TEST_F(Tremolo, AnOffsetOfAHalfPutsTheOddChannelsPeakOnTheEvenChannelsTrough) {
    TremoloEffect tremolo(P({0, 10, 1, 0.5, LFO::kSine}).data(), Device(48000, 2));
    std::vector<float> block = Constant(2, 4800, 1.0f);
    tremolo.Process(block.data(), 2, 4800);
    int trough = 0, peak = 0;
    for (int f = 0; f < 4800; ++f) {
        if (block[2 * f] < block[2 * trough]) trough = f;
        if (block[2 * f + 1] > block[2 * peak + 1]) peak = f;
        // Half a cycle apart, the two raised sines mirror each other, so with a constant input of
        // 1 the channels add up to 1 in every frame.
        ASSERT_NEAR(block[2 * f] + block[2 * f + 1], 1.0f, 1e-4) << f;
    }
    EXPECT_EQ(trough, peak);
    EXPECT_NEAR(block[2 * trough], 0.0f, 1e-4);
}

TEST_F(Tremolo, ChangingTheOffsetMovesTheOddPhasesByTheChange) {
    TremoloEffect tremolo(P({0, 10, 1, 0.25, LFO::kSine}).data(), Device(48000, 2));
    std::vector<float> block = Constant(2, 1000, 1.0f);
    tremolo.Process(block.data(), 2, 1000);
    // After 1000 frames the even phase is 1000 x 10 / 48000, about 0.208, and the odd one is 0.25
    // ahead at 0.458.
    const double even = tremolo.GetOscillator(0).GetPhase();
    EXPECT_NEAR(tremolo.GetOscillator(1).GetPhase(), std::fmod(even + 0.25, 1.0), 1e-9);
    tremolo.UpdateParam(TremoloEffect::kParamOffset, 0.5);
    // One frame is processed before the phases are read, so that the new offset has been taken up.
    tremolo.Process(block.data(), 2, 1);
    const double evenNow = tremolo.GetOscillator(0).GetPhase();
    EXPECT_NEAR(tremolo.GetOscillator(1).GetPhase(), std::fmod(evenNow + 0.5, 1.0), 1e-9);
    // Oscillators beyond the block's channels have not run, but the odd ones
    // still move by the change.
    EXPECT_NEAR(tremolo.GetOscillator(3).GetPhase(), 0.5, 1e-12);
    EXPECT_EQ(tremolo.GetOscillator(2).GetPhase(), 0.0);
}

TEST_F(Tremolo, RateAndShapeAreBroughtIntoTheirRanges) {
    struct Row {
        double rate, shape;
        double phaseInc;
        int expectedShape;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Rate 30 is capped at 20 and NaN counts as 0, which stops the oscillator. Shapes are cut to
    // whole numbers and held within 0 to 4, so 3.9 becomes 3, 7 becomes 4 and -1 becomes 0.
    const Row rows[] = {{0, 2, 0.0, 2}, {30, 7, 20.0 / 48000, 4}, {5, -1, 5.0 / 48000, 0}, {nan, 3.9, 0.0, 3}};
    for (const Row& row : rows) {
        TremoloEffect tremolo(P({0, 1, 1, 0, 1}).data(), Device(48000, 1));
        // Moves the phase off 0 first, so a rate of 0 must hold the phase where it is rather than
        // reset it.
        std::vector<float> block = Constant(1, 100, 1.0f);
        tremolo.Process(block.data(), 1, 100);
        tremolo.UpdateParam(TremoloEffect::kParamRate, row.rate);
        tremolo.UpdateParam(TremoloEffect::kParamShape, row.shape);
        // Lets the updates take effect before the starting phase is read; the next 100 frames then
        // all run at the new rate.
        tremolo.Process(block.data(), 1, 1);
        const double before = tremolo.GetOscillator(0).GetPhase();
        tremolo.Process(block.data(), 1, 100);
        EXPECT_DOUBLE_EQ(tremolo.GetOscillator(0).GetPhaseInc(), row.phaseInc) << row.rate;
        // No wrap is needed: even at the highest rate 100 frames advance the phase by only 0.042.
        EXPECT_NEAR(tremolo.GetOscillator(0).GetPhase(), before + 100 * row.phaseInc, 1e-12) << row.rate;
        EXPECT_EQ(tremolo.GetOscillator(0).GetShape(), row.expectedShape) << row.shape;
    }
}

TEST_F(Tremolo, BypassKeepsTheOscillatorsRunningAndADeviceChangeRealignsThem) {
    TremoloEffect bypassed(P({1, 5, 1, 0.25, LFO::kTriangle}).data(), Device(48000, 2));
    std::vector<float> block = Constant(2, 1000, 1.0f);
    bypassed.Process(block.data(), 2, 1000);
    EXPECT_EQ(block, Constant(2, 1000, 1.0f));
    EXPECT_NEAR(bypassed.GetOscillator(0).GetPhase(), 1000 * 5.0 / 48000, 1e-12);

    // A mono block leaves oscillator 1 behind; the device change re-aligns it.
    std::vector<float> mono = Constant(1, 500, 1.0f);
    // Only oscillator 0 runs for these 500 frames, reaching 0.15625, while oscillator 1 stays
    // where the stereo block left it.
    bypassed.Process(mono.data(), 1, 500);
    bypassed.DeviceUpdated(Device(44100, 2));
    const double even = bypassed.GetOscillator(0).GetPhase();
    EXPECT_NEAR(even, 1500 * 5.0 / 48000, 1e-12);
    // The odd phase is set from the even one, here to 0.40625. The even phase survives the change,
    // and only the increment follows the new rate.
    EXPECT_NEAR(bypassed.GetOscillator(1).GetPhase(), even + 0.25, 1e-12);
    EXPECT_DOUBLE_EQ(bypassed.GetOscillator(1).GetPhaseInc(), 5.0 / 44100);
}

TEST_F(Tremolo, TheTablesInterpolateAndWrapTheirLastEntryToTheFirst) {
    const WavetableLFO made;  // builds the shared tables
    ASSERT_TRUE(WavetableLFO::initialisedWavetables);
    const Wavetable& ramp = WavetableLFO::wavetables[LFO::kRisingRamp];
    EXPECT_DOUBLE_EQ(ramp.Read(0.25), 0.25);
    // Halfway between the last entry, 511/512, and the first, 0. Without the wrap the read would
    // go past the table.
    EXPECT_DOUBLE_EQ(ramp.Read(511.5 / 512), 0.5 * (511.0 / 512));
    const Wavetable& sine = WavetableLFO::wavetables[LFO::kSine];
    // The sine table is raised into 0 to 1 and starts at its trough, with the peak at half a
    // cycle.
    EXPECT_NEAR(sine.Read(0.0), 0.0, 1e-12);
    EXPECT_NEAR(sine.Read(0.5), 1.0, 1e-12);
}

// Bitcrusher parameters: bypass, gain, factor, resolution, mix.
float Crushed(double input, int resolution, double gain = 1) {
    // Factor 1 samples every frame and mix 1 leaves out the dry signal, so the result is the
    // quantiser's alone.
    BitcrusherEffect crusher(P({0, gain, 1, double(resolution), 1}).data());
    float sample = static_cast<float>(input);
    crusher.Process(&sample, 1, 1);
    return sample;
}

TEST_F(Bitcrusher, ValuesAreQuantisedWithOneStepFewerAboveZero) {
    struct Row {
        double input;
        int resolution;
        double gain;
        double expected;
    };
    // At 8 bits positive values scale by 127 and negative ones by 128: 0.25 becomes 31.75, rounds
    // to 32 and gives 32/127, while -0.25 is exactly -32/128. Two bits leave one step above zero
    // and two below, so -0.3 becomes -0.6, rounds to -1 and gives -0.5. Gain 10 drives 0.5 past
    // full scale, where it is clipped to 1.
    const Row rows[] = {
        {0.25, 8, 1, 32.0 / 127}, {-0.25, 8, 1, -0.25}, {0.5, 16, 1, 16384.0 / 32767},
        {-0.5, 16, 1, -0.5},      {0.2, 2, 1, 0.0},     {0.6, 2, 1, 1.0},
        {-0.2, 2, 1, 0.0},        {-0.3, 2, 1, -0.5},   {-0.9, 2, 1, -1.0},
        {0.5, 16, 10, 1.0},       {-0.5, 16, 10, -1.0},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(Crushed(row.input, row.resolution, row.gain), static_cast<float>(row.expected))
            << row.input << " at " << row.resolution << " bits, gain " << row.gain;
    }
}

TEST_F(Bitcrusher, TheHoldPatternRunsOnAcrossBlocksAndWhileBypassed) {
    BitcrusherEffect crusher(P({0, 1, 3, 16, 1}).data());
    std::vector<float> input(10);
    for (int f = 0; f < 10; ++f) input[f] = 0.05f * (f + 1);
    std::vector<float> block = input;
    // The split falls inside a hold: frame 5 opens the second block but must still repeat frame 3.
    crusher.Process(block.data(), 1, 5);
    crusher.Process(block.data() + 5, 1, 5);
    for (int f = 0; f < 10; ++f) {
        // With factor 3, frames 0, 3, 6 and 9 are sampled, and each is held for the two that
        // follow. The tolerance covers the 16-bit rounding.
        const int sampled = f - f % 3;
        EXPECT_NEAR(block[f], input[sampled], 1e-4) << f;
    }

    BitcrusherEffect bypassed(P({1, 1, 3, 16, 1}).data());
    block = input;
    bypassed.Process(block.data(), 1, 4);
    EXPECT_EQ(std::vector<float>(block.begin(), block.begin() + 4),
              std::vector<float>(input.begin(), input.begin() + 4));
    // Frame 3 was sampled last, so the counter stands one frame into a new hold.
    EXPECT_EQ(bypassed.GetCounter(), 1);
    bypassed.UpdateParam(0, 0);
    bypassed.Process(block.data() + 4, 1, 3);
    EXPECT_NEAR(block[4], input[3], 1e-4) << "held from the frame sampled while bypassed";
    EXPECT_NEAR(block[5], input[3], 1e-4);
    EXPECT_NEAR(block[6], input[6], 1e-4);
}

TEST_F(Bitcrusher, MixBlendsTheCrushedAndTheDrySignal) {
    BitcrusherEffect crusher(P({0, 1, 1, 2, 0.5}).data());
    float sample = 0.3f;  // crushed to 0 at 2 bits
    crusher.Process(&sample, 1, 1);
    // Half of the crushed 0 plus half of the dry 0.3.
    EXPECT_FLOAT_EQ(sample, 0.15f);
}

// Compressor parameters: bypass, ingain, threshold, ratio, attack, release, outgain.
TEST_F(Compressor, ASteadyPeakSettlesToTheRatiosGainOnEveryChannel) {
    // The peak of 1 is four times the threshold, 12.04 dB over. Ratio 2 takes off half of that,
    // 6.02 dB, which is a gain of 0.5.
    CompressorEffect compressor(P({0, 1, 0.25, 2, 0.001, 0.01, 1}).data(), Device(32000, 2));
    std::vector<float> block(2 * 32000);
    for (int f = 0; f < 32000; ++f) {
        block[2 * f] = 1.0f;  // only channel 0 is loud
        block[2 * f + 1] = 0.1f;
    }
    compressor.Process(block.data(), 2, 32000);
    // One second is a thousand attack times, so the envelope has settled on the overshoot in dB.
    EXPECT_NEAR(compressor.GetEnvelope(), 20 * std::log10(4.0), 1e-6);
    EXPECT_NEAR(block[2 * 31999], 0.5f, 1e-5);
    // Channel 1 is below the threshold itself, yet it is halved too, because the loudest channel
    // sets one gain for all.
    EXPECT_NEAR(block[2 * 31999 + 1], 0.05f, 1e-6);
}

TEST_F(Compressor, AttackAndReleaseStayInSecondsAcrossADeviceChange) {
    CompressorEffect compressor(P({0, 1, 0.25, 2, 0.01, 0.5, 1}).data(), Device(32000, 2));
    std::vector<float> block = Constant(2, 1, 0.0f);
    compressor.Process(block.data(), 2, 1);
    // The coefficient is exp(-1 / frames), with 0.01 s being 320 frames at 32000 Hz and 480 at
    // 48000 Hz.
    EXPECT_DOUBLE_EQ(compressor.GetDetector().GetAttack().GetCoefficient(), std::exp(-1.0 / 320));
    EXPECT_DOUBLE_EQ(compressor.GetDetector().GetRelease().GetCoefficient(), std::exp(-1.0 / 16000));
    compressor.DeviceUpdated(Device(48000, 2));
    // The new coefficients are in place right after DeviceUpdated, with no block processed in
    // between.
    EXPECT_DOUBLE_EQ(compressor.GetDetector().GetAttack().GetCoefficient(), std::exp(-1.0 / 480));
    EXPECT_DOUBLE_EQ(compressor.GetDetector().GetRelease().GetCoefficient(), std::exp(-1.0 / 24000));
}

TEST_F(Compressor, ABypassedCompressorLeavesTheBlockWhileItsEnvelopeFollowsThenFalls) {
    CompressorEffect compressor(P({1, 1, 0.125, 4, 0.001, 0.01, 1}).data(), Device(48000, 2));
    std::vector<float> block = Constant(2, 4800, 0.5f);
    compressor.Process(block.data(), 2, 4800);
    EXPECT_EQ(block, Constant(2, 4800, 0.5f));
    const double over = 20 * std::log10(4.0);
    EXPECT_NEAR(compressor.GetEnvelope(), over, 1e-6);

    compressor.UpdateParam(0, 0);
    block = Constant(2, 1, 0.5f);
    compressor.Process(block.data(), 2, 1);
    // The level is 12.04 dB over the threshold, and ratio 4 removes three quarters of that, 9.03
    // dB. The full reduction applies from the first frame because the envelope settled during
    // bypass.
    EXPECT_NEAR(block[0], 0.5 * std::pow(10.0, -0.75 * over / 20), 1e-4);  // about 0.354 of it

    block = Constant(2, 480, 0.0f);
    compressor.Process(block.data(), 2, 480);  // 10 ms: one release time
    // In silence the envelope falls by a factor of e per release time, from 12.04 dB to about
    // 4.43.
    EXPECT_NEAR(compressor.GetEnvelope(), over * std::exp(-1.0), 0.05);
}

}  // namespace

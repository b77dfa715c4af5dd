// The second-order filters (clamping, their responses, device changes,
// bypass, memories per channel) and the equaliser running its bands.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "runtime/audio/core/effects/BiquadEffects.h"
#include "runtime/audio/core/effects/EQEffect.h"
#include "tests/runtime/audio/effects/EffectFixture.h"

namespace {

using namespace effecttest;
using Filters = EffectTest;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The peak amplitude of the second half of a sine after the filter.
double Amplitude(BiquadEffect& filter, double freq, int rate) {
    // Half a second is filtered and only its second half measured, by when the start-up transient
    // has died away.
    const int frames = rate / 2;
    std::vector<float> block = Sine(1, frames, freq, rate, 0.5);
    filter.Process(block.data(), 1, frames);
    double peak = 0.0;
    for (int f = frames / 2; f < frames; ++f) peak = std::max(peak, double(std::fabs(block[f])));
    // Dividing by the input's amplitude turns the peak into a gain: 1 means passed unchanged.
    return peak / 0.5;
}

TEST_F(Filters, ValuesAreClampedToTheRangeOfTheRateHeld) {
    // The upper bound is 0.45 of the rate, 14400 at 32000 Hz. Q 0.5 rises to 1, and gain 0 to a
    // tiny positive value.
    PeakEQEffect peak(P({0, 30000, 0.5, 0}).data(), Device(32000, 2));
    EXPECT_EQ(peak.GetFreq(), 14400.0);
    EXPECT_EQ(peak.GetQ(), 1.0);
    EXPECT_EQ(peak.GetGain(), 0.000001);
    peak.UpdateParam(1, 5);
    peak.UpdateParam(2, 500);
    peak.UpdateParam(3, 4);
    EXPECT_EQ(peak.GetFreq(), 10.0);
    EXPECT_EQ(peak.GetQ(), 100.0);
    EXPECT_EQ(peak.GetGain(), 4.0);
    // The frequency already sits at the lower bound, so keeping it and falling back to the bound
    // both give 10. What counts is that NaN is not stored.
    peak.UpdateParam(1, kNaN);
    EXPECT_EQ(peak.GetFreq(), 10.0);
    // Indices that name no parameter are ignored on either side of the range.
    peak.UpdateParam(9, 1000);
    peak.UpdateParam(-1, 1000);
    EXPECT_EQ(peak.GetFreq(), 10.0);

    HPF2Effect high(P({0, 30000, 2}).data(), Device(48000, 2));
    EXPECT_EQ(high.GetCutoff(), 21600.0);
    high.SetCutoff(1000);
    EXPECT_EQ(high.GetCutoff(), 1000.0);
}

TEST_F(Filters, EachFilterShapesTheSpectrumAsItsKindSays) {
    struct Row {
        ZVAL_EffectType type;
        double freq, gain, probe, expected;
    };
    // Low-pass and high-pass are probed a decade inside and outside the cutoff, where a
    // second-order slope leaves about 0.01. The shelves and the peak are probed where their gain
    // of 4 applies and where it has faded to 1.
    const Row rows[] = {
        {ZVAL_EFFECT_LPF2, 1000, 1, 100, 1.0},      {ZVAL_EFFECT_LPF2, 1000, 1, 10000, 0.01},
        {ZVAL_EFFECT_HPF2, 1000, 1, 10000, 1.0},    {ZVAL_EFFECT_HPF2, 1000, 1, 100, 0.01},
        {ZVAL_EFFECT_PEAKEQ, 1000, 4, 1000, 4.0},   {ZVAL_EFFECT_PEAKEQ, 1000, 4, 12000, 1.0},
        {ZVAL_EFFECT_LOSHELF, 1000, 4, 50, 4.0},    {ZVAL_EFFECT_LOSHELF, 1000, 4, 15000, 1.0},
        {ZVAL_EFFECT_HISHELF, 1000, 4, 15000, 4.0}, {ZVAL_EFFECT_HISHELF, 1000, 4, 50, 1.0},
    };
    for (const Row& row : rows) {
        const std::shared_ptr<AudioEffect> made =
            AudioEffect::Create(row.type, P({0, row.freq, 1, row.gain}).data(), Device(48000, 1));
        // Create returns the base type, while Amplitude needs a BiquadEffect. A failed cast ends
        // the test here, before the pointer is used.
        auto* filter = dynamic_cast<BiquadEffect*>(made.get());
        ASSERT_NE(filter, nullptr) << row.type;
        // The fixed 0.01 gives the small targets room: 0.01 may be off by 0.011, and 4 by 0.41.
        EXPECT_NEAR(Amplitude(*filter, row.probe, 48000), row.expected, row.expected * 0.1 + 0.01)
            << "type " << row.type << " at " << row.probe << " Hz";
    }
}

TEST_F(Filters, APeakOrShelfWithGainOnePassesTheSignalUnchanged) {
    for (ZVAL_EffectType type : {ZVAL_EFFECT_PEAKEQ, ZVAL_EFFECT_LOSHELF, ZVAL_EFFECT_HISHELF}) {
        const std::shared_ptr<AudioEffect> filter =
            AudioEffect::Create(type, P({0, 2000, 3, 1}).data(), Device(48000, 2));
        const std::vector<float> input = Sine(2, 4800, 440, 48000);
        std::vector<float> block = input;
        filter->Process(block.data(), 2, 4800);
        // At gain 1 the numerator and denominator coefficients agree, so only rounding may
        // separate output from input.
        EXPECT_LT(MaxDifference(block, input), 1e-6) << type;
    }
}

TEST_F(Filters, ADeviceChangeKeepsTheFrequencyAboveTheNewBoundAndRecomputes) {
    LPF2Effect low(P({0, 20000, 1}).data(), Device(48000, 2));
    // A copy, so it still holds the old coefficients after the device change.
    const BiquadCoeffs before = low.GetCoeffs();
    low.DeviceUpdated(Device(32000, 2));
    // Setting 20000 at this rate would clamp it to 14400. The device change does not clamp, so a
    // later return to a higher rate finds the frequency intact.
    EXPECT_EQ(low.GetCutoff(), 20000.0);
    EXPECT_EQ(low.GetFs(), 32000);
    // The low-pass b0 for 20000 Hz at 32000 Hz, q 1.
    const double w0 = 20000 * 2 * M_PI / 32000;
    const double alpha = std::sin(w0) / 2;
    // Here w0 is 1.25 pi and alpha about -0.354, which gives a b0 of about 1.32.
    EXPECT_NEAR(low.GetCoeffs().b0, (1 - std::cos(w0)) / 2 / (1 + alpha), 1e-6);
    EXPECT_NE(low.GetCoeffs().b0, before.b0);
}

TEST_F(Filters, AFilterMadeWithoutADeviceRatePassesItsInputUntilOneArrives) {
    LPF2Effect low(P({0, 1000, 1}).data(), Device(0, 0));
    std::vector<float> block = Constant(1, 64, 0.5f);
    low.Process(block.data(), 1, 64);
    EXPECT_EQ(block, Constant(1, 64, 0.5f));
    low.DeviceUpdated(Device(48000, 1));
    // The bound on the cutoff follows from the rate, so the cutoff is set again now that there is
    // one.
    low.SetCutoff(1000);
    EXPECT_LT(Amplitude(low, 10000, 48000), 0.05) << "filters once the rate is known";
}

TEST_F(Filters, ABypassedFilterRunsOnTheInputAndContinuesWithoutATransient) {
    // The twins differ only in bypass. If the bypassed one keeps its memories up to date, they
    // agree exactly once bypass ends.
    HPF2Effect bypassed(P({1, 200, 1}).data(), Device(48000, 1));
    HPF2Effect running(P({0, 200, 1}).data(), Device(48000, 1));
    std::vector<float> a = Constant(1, 4800, 1.0f);
    std::vector<float> b = a;
    bypassed.Process(a.data(), 1, 4800);
    running.Process(b.data(), 1, 4800);
    EXPECT_EQ(a, Constant(1, 4800, 1.0f));

    bypassed.UpdateParam(0, 0);
    a = Constant(1, 480, 1.0f);
    b = a;
    bypassed.Process(a.data(), 1, 480);
    running.Process(b.data(), 1, 480);
    EXPECT_EQ(a, b);
    // A high-pass starting from empty memories would let the step to 1.0 through almost whole.
    // This one settled on the constant input while bypassed.
    EXPECT_LT(std::fabs(a[0]), 1e-3) << "no start-up step";
}

TEST_F(Filters, ATwoChannelBlockUsesMemoriesZeroAndOneOnly) {
    // The filter is built for eight channels but given two, and memories are indexed by the
    // block's channels, so the other six must stay zero.
    LPF2Effect low(P({0, 1000, 1}).data(), Device(48000, 8));
    std::vector<float> block = Constant(2, 16, 0.5f);
    low.Process(block.data(), 2, 16);
    const BiquadEffect::Memories& m = low.GetMemories();
    for (int c = 0; c < 8; ++c) {
        if (c < 2) {
            EXPECT_EQ(m.x1[c], 0.5f) << c;
            EXPECT_NE(m.y1[c], 0.0f) << c;
        } else {
            EXPECT_EQ(m.x1[c], 0.0f) << c;
            EXPECT_EQ(m.y1[c], 0.0f) << c;
        }
    }
    // Nothing runs without channels or frames.
    low.Process(block.data(), 0, 16);
    low.Process(block.data(), 2, 0);
    EXPECT_EQ(m.x2[0], 0.5f);
}

// A band that notes its turn and adds its mark to every sample.
class MarkingBand : public AudioEffect {
public:
    // The mark must be a digit, since Process uses its numeric value. The string is borrowed and
    // has to outlive the band.
    MarkingBand(std::string* order, char mark) : m_order(order), m_mark(mark) {}
    void Process(float* samples, int channels, int frames) override {
        *m_order += m_mark;
        lastChannels = channels;
        // Appends the mark as a decimal digit, so a sample that starts at 0 spells the order of
        // the bands: 1 then 2 gives 12.
        for (int i = 0; i < channels * frames; ++i) samples[i] = samples[i] * 10 + (m_mark - '0');
    }
    void UpdateParam(int, double) override {}
    void DeviceUpdated(const ZVAL_DeviceProps&) override {}
    int lastChannels = 0;

private:
    std::string* m_order;
    char m_mark;
};

TEST_F(Filters, TheEqualiserRunsItsLivingBandsInOrder) {
    EQEffect eq(P({0}).data());
    std::vector<float> block = Constant(2, 4, 0.0f);
    eq.Process(block.data(), 2, 4);
    EXPECT_EQ(block, Constant(2, 4, 0.0f)) << "no bands";

    std::string order;
    std::vector<std::shared_ptr<MarkingBand>> bands;
    // Registered from 7 down to 0, so running in slot order cannot be mistaken for running in
    // order of registration. Band b ends up at bands[7 - b].
    for (int band = 7; band >= 0; --band) {
        bands.push_back(std::make_shared<MarkingBand>(&order, char('0' + band)));
        eq.RegisterBand(band, bands.back());
    }
    // The equaliser does not keep its bands alive: dropping this pointer frees band 3, and its
    // slot is then skipped.
    bands[7 - 3].reset();  // band 3 freed
    eq.Process(block.data(), 2, 4);
    EXPECT_EQ(order, "0124567");
    // Band 0 leaves the 0 as it is, and the others append 1, 2, 4, 5, 6 and 7.
    EXPECT_EQ(block[0], 124567.0f);
    EXPECT_EQ(bands[0]->lastChannels, 2);

    // A wider block gives the bands its first eight channels.
    std::vector<float> wide = Constant(10, 2, 0.0f);
    eq.Process(wide.data(), 10, 2);
    EXPECT_EQ(bands[0]->lastChannels, 8);

    // A null pointer empties the slot, although band 0 itself is still alive in the vector.
    eq.RegisterBand(0, nullptr);
    order.clear();
    eq.Process(block.data(), 2, 4);
    EXPECT_EQ(order, "124567");
}

TEST_F(Filters, ABypassedEqualiserReturnsTheBlockWhileItsBandsAdvance) {
    EQEffect eq(P({1}).data());
    auto band = std::make_shared<HPF2Effect>(P({0, 1000, 1}).data(), Device(48000, 2));
    eq.RegisterBand(0, band);
    const std::vector<float> input = Sine(2, 480, 300, 48000);
    std::vector<float> block = input;
    eq.Process(block.data(), 2, 480);
    EXPECT_EQ(block, input);
    EXPECT_NE(band->GetMemories().y1[0], 0.0f);
    // The last sample of the block belongs to channel 1. Finding it in that memory shows that the
    // band was fed the unprocessed input.
    EXPECT_EQ(band->GetMemories().x1[1], input.back());
}

}  // namespace

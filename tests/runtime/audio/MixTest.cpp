// One period of the device mix through a manual device: the resampling
// step and the end of data, the 16-bit output, panning and its stereo
// weights, distance and doppler, start delays, loops and ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "runtime/audio/core/mix/Panning.h"
#include "tests/runtime/audio/CoreFixture.h"

namespace {

using audiotest::CoreTest;
using Ends = std::vector<std::tuple<int, int, bool>>;

class DeviceMix : public CoreTest {};

// The step is the rate ratio with 14 fraction bits. 48000 / 44100 × 16384 = 17832.9 becomes 17832,
// and 44100 / 48000 × 16384 = 15052.8 becomes 15052; rounding to nearest would give one more in
// both cases.
TEST_F(DeviceMix, TheResamplingStepIsTruncated) {
    ALsource source;
    source.lastPitch = 1.0f;
    ALbuffer buffer;
    buffer.frequency = 48000;
    UseDevice(AL_FORMAT_STEREO16, 44100);
    EXPECT_EQ(aluResampleStep(&source, &buffer, m_device.get()), 17832u);
    buffer.frequency = 44100;
    UseDevice(AL_FORMAT_STEREO16, 48000);
    EXPECT_EQ(aluResampleStep(&source, &buffer, m_device.get()), 15052u);
}

// The truncated step makes the buffer last slightly longer: 48000 × 16384 / 17832 = 44102.3, so
// the end comes within frame 44103 instead of 44100.
TEST_F(DeviceMix, A48kBufferOnA44kDeviceEndsWithTheTruncatedStepOnce) {
    UseDevice(AL_FORMAT_STEREO16, 44100);
    Play(0, MakeBuffer(AL_FORMAT_MONO16, 48000, std::vector<int16_t>(48000, 1000)));
    // Periods of 3 frames tell output frame 44,100 (the exact ratio) from
    // 44,103 (the truncated step).
    int rendered = 0;
    // The limit of 50000 frames ends the loop if the source never stops, so the test fails instead
    // of hanging.
    while (State(0) != AL_STOPPED && rendered < 50000) {
        m_device->Render(3);
        rendered += 3;
    }
    EXPECT_EQ(rendered, 44103);
    // One more period after the end shows that the ending is not recorded again.
    m_device->Render(3);
    EXPECT_EQ(EndRecords(), (Ends{{400001, 1000, false}}));
}

TEST_F(DeviceMix, SixteenBitOutputIsScaledLimitedAndTruncatedTowardZero) {
    UseDevice(AL_FORMAT_MONO16, 48000);
    // One frame more than rendered: the frame that runs past the data is not mixed.
    const std::vector<float> samples = {2.0f, -0.25f, 0.3f, -0.3f, -2.0f, 0.0f};
    const uint32_t source = Play(0, MakeBuffer(AL_FORMAT_MONO_FLOAT32, 48000, samples));
    zvalSourcei(source, AL_NON_POSITIONAL, 1);
    m_device->Render(5);
    // The scale is 32768: -0.25 gives -8192, and 0.3 gives 9830.4, cut to 9830. Its negative gives
    // -9830, where rounding down would give -9831. The values of 2.0 and -2.0 are limited to the
    // ends of the 16-bit range.
    const int16_t expected[] = {32767, -8192, 9830, -9830, -32768};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(m_device->Sample16(i, 0), expected[i]) << samples[i];
}

// One row of the panning table. The length of `expected` must equal the channel count of the
// device format, since the test checks this before comparing.
struct PanCase {
    const char* name;
    int32_t deviceFormat;
    int32_t bufferFormat;
    std::vector<float> frame;  // one frame of the source
    bool nonPositional;
    float gain;
    float position[3];
    bool relative;
    std::vector<float> expected;  // per output channel
};

// The plain mono source gets 0.8 × 0.5 × 0.7071 = 0.28284 on both speakers. With stereo, the front
// centre of 7.1 gets 0.707 × (0.4 + 0.2) = 0.4242 and the sides half of their channel. The distant
// mono sources fall to 1/4 and 1/10 and reach one speaker only.
TEST_F(DeviceMix, SourcesReachTheSpeakersTheirPositionAndLayoutGive) {
    const float l = 0.4f, r = 0.2f;
    const PanCase cases[] = {
        {"a plain mono source at the listener",
         AL_FORMAT_STEREO_FLOAT32,
         AL_FORMAT_MONO_FLOAT32,
         {0.8f},
         false,
         0.5f,
         {0, 0, 0},
         true,
         {0.28284f, 0.28284f}},
        {"a stereo source on 7.1",
         AL_FORMAT_71CHN32,
         AL_FORMAT_STEREO_FLOAT32,
         {l, r},
         true,
         1.0f,
         {0, 0, 0},
         false,
         // FL FR FC LFE BL BR SL SR
         {l, r, 0.707f * (l + r), 0, l, r, 0.5f * l, 0.5f * r}},
        {"a stereo source on quad",
         AL_FORMAT_QUAD32,
         AL_FORMAT_STEREO_FLOAT32,
         {l, r},
         true,
         1.0f,
         {0, 0, 0},
         false,
         {l, r, l, r}},
        {"a stereo source on 6.1: nothing on the sides",
         AL_FORMAT_61CHN32,
         AL_FORMAT_STEREO_FLOAT32,
         {l, r},
         true,
         1.0f,
         {0, 0, 0},
         false,
         // FL FR FC LFE BC SL SR
         {l, r, 0.707f * (l + r), 0, 0.707f * (l + r), 0, 0}},
        {"a mono source 4 units to the right",
         AL_FORMAT_STEREO_FLOAT32,
         AL_FORMAT_MONO_FLOAT32,
         {1.0f},
         false,
         1.0f,
         {4, 0, 0},
         false,
         {0.0f, 0.25f}},
        {"a mono source 10 units to the left",
         AL_FORMAT_STEREO_FLOAT32,
         AL_FORMAT_MONO_FLOAT32,
         {1.0f},
         false,
         1.0f,
         {-10, 0, 0},
         false,
         {0.1f, 0.0f}},
    };
    for (const PanCase& test : cases) {
        UseDevice(test.deviceFormat, 48000);
        std::vector<float> samples;
        // Eight frames for a render of four, so that the end of the data plays no part in the
        // result.
        for (int i = 0; i < 8; ++i) samples.insert(samples.end(), test.frame.begin(), test.frame.end());
        // The same source serves every case, so each property that a case varies is set anew,
        // including those left at their defaults.
        const uint32_t source = m_sources[1];
        zvalSourcei(source, AL_NON_POSITIONAL, test.nonPositional ? 1 : 0);
        zvalSourcei(source, AL_SOURCE_RELATIVE, test.relative ? 1 : 0);
        zvalSource3f(source, AL_POSITION, test.position[0], test.position[1], test.position[2]);
        zvalSourcef(source, AL_GAIN, test.gain);
        Play(1, MakeBuffer(test.bufferFormat, 48000, samples));
        m_device->Render(4);
        // Stops the test on a mismatch, because the loop below indexes `expected` by channel.
        ASSERT_EQ(m_device->Channels(), int(test.expected.size())) << test.name;
        for (int c = 0; c < m_device->Channels(); ++c)
            EXPECT_NEAR(m_device->Sample(0, c), test.expected[c], 1e-5) << test.name << ", channel " << c;
        // Stopped so that the next case starts the source afresh with its own buffer and device.
        zvalSourceStop(source);
    }
}

// The source lies on the positive x axis and moves further along it. Its speed is a tenth of
// 343.3, so the pitch is 1 / 1.1 = 0.909.
TEST_F(DeviceMix, ASourceMovingAwayIsPitchedDown) {
    const uint32_t source = m_sources[0];
    zvalSource3f(source, AL_POSITION, 4, 0, 0);
    zvalSource3f(source, AL_VELOCITY, 34.33f, 0, 0);
    Play(0, MakeBuffer(AL_FORMAT_MONO16, 48000, std::vector<int16_t>(48000, 1000)));
    m_device->Render(1024);
    EXPECT_NEAR(Source(0)->lastPitch, 343.3 / (343.3 + 34.33), 1e-5);
    EXPECT_NEAR(Source(0)->lastPitch, 0.909, 1e-3);
    // The source moves on by the shifted step: 1024 frames at 0.909.
    EXPECT_EQ(Source(0)->offset,
              uint32_t((1024ull * aluResampleStep(Source(0), Source(0)->buffer, m_device.get())) >> 14));
    // 1024 / 1.1 is about 930.9, so the bound fails if the offset moves on by the unshifted 1024
    // frames.
    EXPECT_LT(Source(0)->offset, 932u);
}

TEST_F(DeviceMix, ASourcePlayedBetweenMixesStartsWhereItWasAskedFor) {
    UseDevice(AL_FORMAT_MONO_FLOAT32, 44100);
    m_device->Render(1024);  // the mix stamps its time
    const int64_t lastMix = g_mixerTimestamp;
    // The delay is measured from this stamp, so the test is pointless if the mix has not set it.
    ASSERT_GT(lastMix, 0);
    g_audioTimestamp = lastMix + 5'000'000;  // the tick that asks for play, 5 ms later
    const uint32_t source = Play(0, MakeBuffer(AL_FORMAT_MONO_FLOAT32, 44100, std::vector<float>(4096, 0.5f)));
    zvalSourcei(source, AL_NON_POSITIONAL, 1);
    m_device->Render(1024);
    EXPECT_EQ(m_device->Sample(219, 0), 0.0f);
    // 0.005 × 44100 = 220.5 is cut to 220, which makes frame 219 the last silent one and frame 220
    // the first to sound. The offset below then moves by the 804 frames played.
    EXPECT_EQ(m_device->Sample(220, 0), 0.5f) << "220 frames = 5 ms at 44.1 kHz";
    EXPECT_EQ(Source(0)->offset, 1024u - 220u) << "it advances by what it played";
}

TEST_F(DeviceMix, ALoopingSourceContinuesFromTheLoopStartByItsOvershoot) {
    UseDevice(AL_FORMAT_MONO_FLOAT32, 48000);
    std::vector<float> samples(100);
    // Each sample holds its own index over 1000, so an output value tells which source frame was
    // played.
    for (int i = 0; i < 100; ++i) samples[i] = float(i) / 1000.0f;
    const uint32_t buffer = MakeBuffer(AL_FORMAT_MONO_FLOAT32, 48000, samples);
    const uint32_t source = m_sources[0];
    zvalSourcei(source, AL_BUFFER, int32_t(buffer));
    zvalSourcei(source, AL_LOOPING, 1);
    zvalSourcei(source, AL_NON_POSITIONAL, 1);
    // The loop points are given in seconds. The extra half frame keeps the conversion from falling
    // just below a whole frame: 20.5 is cut to 20 and 60.5 to 60.
    zvalSourced(source, AL_LOOP_START, 20.5 / 48000);
    zvalSourced(source, AL_LOOP_END, 60.5 / 48000);
    zvalSourcef(source, AL_SAMPLE_OFFSET, 50);
    zvalSourcePlay(source);
    m_device->Render(25);
    // Starting at frame 50, output frame 9 plays source frame 59, the last of the loop. Frame 10
    // plays 20, and frame 24 plays 34.
    EXPECT_FLOAT_EQ(m_device->Sample(9, 0), 0.059f);
    EXPECT_FLOAT_EQ(m_device->Sample(10, 0), 0.020f) << "after the loop end comes the loop start";
    EXPECT_FLOAT_EQ(m_device->Sample(24, 0), 0.034f);
    EXPECT_EQ(Source(0)->offset, 35u) << "(75 - 60) mod 40 + 20";
    EXPECT_EQ(State(0), AL_PLAYING);
}

TEST_F(DeviceMix, ASourceEndingInsideAPeriodStopsAndIsCountedOnce) {
    UseDevice(AL_FORMAT_MONO_FLOAT32, 48000);
    const uint32_t source = Play(2, MakeBuffer(AL_FORMAT_MONO_FLOAT32, 48000, std::vector<float>(100, 0.5f)));
    zvalSourcei(source, AL_NON_POSITIONAL, 1);
    m_device->Render(256);
    // Frame 99, the last of the data, is left unchecked, as the mix leaves out a frame that runs
    // past the data.
    EXPECT_EQ(m_device->Sample(98, 0), 0.5f);
    EXPECT_EQ(m_device->Sample(100, 0), 0.0f) << "nothing past the data";
    EXPECT_EQ(State(2), AL_STOPPED);
    // The stopped source is rendered once more to show that its ending is recorded a single time.
    m_device->Render(256);
    EXPECT_EQ(EndRecords(), (Ends{{400003, 1002, false}}));
}

TEST_F(DeviceMix, AnUnsupportedSampleLayoutIsReportedAndStillEnds) {
    UseDevice(AL_FORMAT_MONO_FLOAT32, 48000);
    const std::vector<double> samples(64, 0.5);
    Play(0, MakeBuffer(AL_FORMAT_MONO_DOUBLE_EXT, 48000, samples.data(), samples.size() * sizeof(double)));
    // Half of the 64 frames: the output stays silent for want of a mixing function, while the
    // source still advances.
    m_device->Render(32);
    EXPECT_TRUE(audiotest::Logged("no mixing function for 1 source channels 8 source bytes\n"));
    EXPECT_EQ(m_device->Sample(0, 0), 0.0f);
    // Brings the total to 96 frames, past the end of the data, so the source must stop even though
    // nothing of it was mixed.
    m_device->Render(64);
    EXPECT_EQ(State(0), AL_STOPPED);
}

// An emitter whose voices are core sources: moving it moves their bus.
struct SourceEmitter : BusEmitter {
    AudioBus* GetBus() const override { return bus; }
    // Keeps the emitter's pointer and the bus of its source in step. Without the second assignment
    // the emitter would report the new bus while its sound still went to the old one.
    void SetBus(AudioBus* to) override {
        bus = to;
        zvalSourcePtr(source, AL_SOURCE_BUS, to);
    }
    AudioBus* bus = nullptr;
    uint32_t source = 0;
};

TEST_F(DeviceMix, EmittersOfADestroyedBusAreMixedIntoTheMainBus) {
    UseDevice(AL_FORMAT_MONO_FLOAT32, 48000);
    AudioBus* bus = m_mixer->GetBusWithHandle(m_mixer->CreateBus());
    // A silent bus tells the two routes apart: anything heard later must have come by the main
    // bus.
    bus->SetGain(0.0);
    SourceEmitter a, b;
    a.source = m_sources[0];
    b.source = m_sources[1];
    m_mixer->LinkEmitterToBus(&a, bus);
    m_mixer->LinkEmitterToBus(&b, bus);
    for (int i : {0, 1}) {
        zvalSourcei(m_sources[i], AL_NON_POSITIONAL, 1);
        Play(i, MakeBuffer(AL_FORMAT_MONO_FLOAT32, 48000, std::vector<float>(4096, 0.25f)));
    }
    m_device->Render(64);
    EXPECT_EQ(m_device->Sample(10, 0), 0.0f) << "their bus is silent";
    // Both emitters must be moved before the bus goes. The sources keep playing, and 0.25 + 0.25
    // gives the 0.5 expected of the next period.
    m_mixer->DestroyBus(bus);
    m_device->Render(64);
    EXPECT_EQ(m_device->Sample(10, 0), 0.5f) << "both sources now reach the main bus";
}

// A pass with no sound playing is left out only while it would give silence
// and change nothing: an echo still sounding on the main bus is mixed on.
TEST_F(DeviceMix, AnEchoGoesOnSoundingAfterItsSoundEnds) {
    UseDevice(AL_FORMAT_MONO_FLOAT32, 48000);
    const double params[] = {0.0, 0.01, 0.0, 1.0};  // not bypassed, 10 ms, no feedback, all wet
    const int echo = m_mixer->CreateEffect(ZVAL_EFFECT_DELAY, params);
    ASSERT_GE(echo, 0);
    m_mixer->GetMainBus()->SetEffect(0, m_mixer->GetFxWithHandle(echo));
    // The sound has 64 frames and the first period 128, so the source has ended before the echo is
    // looked for.
    const uint32_t source = Play(0, MakeBuffer(AL_FORMAT_MONO_FLOAT32, 48000, std::vector<float>(64, 0.5f)));
    zvalSourcei(source, AL_NON_POSITIONAL, 1);
    m_device->Render(128);
    ASSERT_EQ(State(0), AL_STOPPED);
    float loudest = 0.0f;
    // Stops at the first period that is not silent. The delay of 10 ms is 480 frames at 48 kHz, a
    // few periods of 128, and the limit of 100 periods ends the search if no echo comes.
    for (int period = 0; period < 100 && loudest == 0.0f; ++period) {
        m_device->Render(128);
        for (int i = 0; i < 128; ++i) loudest = std::max(loudest, std::fabs(m_device->Sample(i, 0)));
    }
    EXPECT_GT(loudest, 0.1f) << "the echo of the ended sound is heard";
    // Taken off the bus before it is destroyed, so that the main bus does not keep a pointer to a
    // freed effect.
    m_mixer->GetMainBus()->SetEffect(0, nullptr);
    m_mixer->DestroyEffect(echo);
}

TEST_F(DeviceMix, TheDistanceModelsAttenuateAsTheyDefine) {
    struct Row {
        int32_t model;
        float distance, rolloff, maxDistance;
        float expected;
    };
    // With a reference distance of 1, the inverse model gives 1/10 at 10 and, unclamped, 1 / 0.5 =
    // 2 at half a unit. The clamped linear one gives 1 - 5/10 = 0.5 at 6, and the exponent one 4
    // to the power of -2, or 1/16. The scaled models reach 0 at the maximum distance, and model 0
    // leaves the gain at 1.
    const Row rows[] = {
        {AL_INVERSE_DISTANCE_CLAMPED, 10, 1, FLT_MAX, 0.1f},
        {AL_INVERSE_DISTANCE, 0.5f, 1, FLT_MAX, 2.0f},
        {AL_LINEAR_DISTANCE, 50, 2, 21, 0.0f},  // 1 - 2 falls below the min gain 0
        {AL_LINEAR_DISTANCE_CLAMPED, 6, 1, 11, 0.5f},
        {AL_EXPONENT_DISTANCE, 4, 2, FLT_MAX, 1.0f / 16},
        {AL_INVERSE_DISTANCE_SCALED, 21, 1, 21, 0.0f},
        {AL_EXPONENT_DISTANCE_SCALED, 21, 1, 21, 0.0f},
        {0, 50, 1, FLT_MAX, 1.0f},
    };
    // The parameters are calculated directly on a bare device, so no buffer is played and the gain
    // is seen without any mixing.
    ALCdevice_struct device;
    device.initPanning();
    for (const Row& row : rows) {
        ALsource source;
        source.distanceModel = row.model;
        source.rolloffFactor = row.rolloff;
        source.maxDistance = row.maxDistance;
        source.position[0] = row.distance;
        // The position counts from the listener, which makes its x value the distance.
        source.relative = true;
        SMixingParams params;
        calcSourceParams(&source, m_context, &device, 1.0f, &params, false);
        EXPECT_NEAR(params.gains[0], row.expected, 1e-6) << std::hex << row.model;
    }
}

}  // namespace

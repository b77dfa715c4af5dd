// The device base: format codes, the speaker layouts with their output
// orders, the panning table over 512 directions, and the resync flag of a
// device made after a default-device change.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "runtime/audio/core/Device.h"
#include "runtime/audio/core/DeviceListener.h"
#include "tests/runtime/audio/AudioFixture.h"

namespace {

using AudioDevice = audiotest::AudioTest;

// The format has to be set before initPanning, which derives the output slots, the speaker order
// and the panning table from it.
std::unique_ptr<ALCdevice_struct> DeviceWith(int32_t format) {
    auto device = std::make_unique<ALCdevice_struct>();
    device->format = format;
    device->initPanning();
    return device;
}

// Channels times bytes is the size of one frame: the 6.1 format at 16 bits gives 7 * 2 = 14 bytes.
// A code the lookups do not list gives 0 for both, so a caller can tell it from a real format.
TEST_F(AudioDevice, FormatCodesGiveChannelsAndBytes) {
    struct Row {
        int32_t format, channels, bytes;
    };
    const Row rows[] = {{AL_FORMAT_MONO8, 1, 1},
                        {AL_FORMAT_STEREO16, 2, 2},
                        {AL_FORMAT_QUAD32, 4, 4},
                        {AL_FORMAT_61CHN16, 7, 2},
                        {AL_FORMAT_71CHN8, 8, 1},
                        {AL_FORMAT_QUAD16_LOKI, 4, 2},
                        {AL_FORMAT_STEREO_FLOAT32, 2, 4},
                        {AL_FORMAT_MONO_DOUBLE_EXT, 1, 8},
                        {0x1207, 0, 0} /* rear: unlisted */,
                        {0, 0, 0}};
    for (const Row& row : rows) {
        EXPECT_EQ(channelsFromFormat(row.format), row.channels) << std::hex << row.format;
        EXPECT_EQ(bytesFromFormat(row.format), row.bytes) << std::hex << row.format;
    }
}

// The table has a column for every speaker even when the device has one output. The gains are
// exactly 1 and 0 here, so they are compared without a tolerance.
TEST_F(AudioDevice, MonoGivesFrontCentreFullInEveryDirection) {
    auto device = DeviceWith(AL_FORMAT_MONO16);
    EXPECT_EQ(device->numOutputSlots, 1);
    EXPECT_EQ(device->speakers[0], kFrontCentre);
    for (int pos = 0; pos < kPanningDirections; ++pos) {
        for (int speaker = 0; speaker < kSpeakerCount; ++speaker)
            ASSERT_EQ(device->panningTable[pos][speaker], speaker == kFrontCentre ? 1.0f : 0.0f) << pos;
    }
}

// The 512 directions run clockwise from straight ahead: 0 is front, 128 right, 256 behind and 384
// left. Ahead, each side gets 1 / sqrt(2), about 0.7071, so the squares add up to 1 and the power
// stays the same as for a sound fully on one side.
TEST_F(AudioDevice, StereoSplitsStraightAheadEvenlyAndPutsTheRightOnTheRightSpeaker) {
    auto device = DeviceWith(AL_FORMAT_STEREO_FLOAT32);
    EXPECT_EQ(device->numOutputSlots, 2);
    EXPECT_NEAR(device->panningTable[0][kFrontLeft], 0.70710678f, 1e-6);
    EXPECT_NEAR(device->panningTable[0][kFrontRight], 0.70710678f, 1e-6);
    EXPECT_NEAR(device->panningTable[128][kFrontRight], 1.0f, 1e-6);
    EXPECT_NEAR(device->panningTable[128][kFrontLeft], 0.0f, 1e-6);
    EXPECT_NEAR(device->panningTable[384][kFrontLeft], 1.0f, 1e-6);
}

// The arc from 256 to 384 is a quarter turn in 128 steps. Back centre fades out over it while side
// left fades in, and no other speaker may take part.
TEST_F(AudioDevice, SixOnePansFromBehindToTheLeftBetweenBackCentreAndSideLeft) {
    auto device = DeviceWith(AL_FORMAT_61CHN32);
    EXPECT_NEAR(device->panningTable[256][kBackCentre], 1.0f, 1e-6);
    for (int pos = 256; pos < 384; ++pos) {
        const float* gains = device->panningTable[pos];
        for (int speaker = 0; speaker < kSpeakerCount; ++speaker) {
            if (speaker != kBackCentre && speaker != kSideLeft) {
                ASSERT_EQ(gains[speaker], 0.0f) << pos;
            }
        }
        // The sum of the squared gains stays at 1, so loudness does not dip between the two
        // speakers.
        EXPECT_NEAR(gains[kBackCentre] * gains[kBackCentre] + gains[kSideLeft] * gains[kSideLeft], 1.0f, 1e-5);
        // Direction 255 lies outside this arc, so the falling gain is compared from 257 on.
        if (pos > 256) {
            EXPECT_LT(gains[kBackCentre], device->panningTable[pos - 1][kBackCentre]) << pos;
        }
    }
    EXPECT_NEAR(device->panningTable[384][kSideLeft], 1.0f, 1e-6);
}

// The order is that of the samples within an output frame, so a swapped pair would send sound to
// the wrong speaker. In 5.1 the low-frequency speaker takes slot 3 of 6 and still gets no panned
// sound.
TEST_F(AudioDevice, EveryLayoutGivesTheLowFrequencySpeakerNothingAndKeepsItsOutputOrder) {
    struct Layout {
        int32_t format;
        std::vector<int32_t> order;
    };
    const Layout layouts[] = {
        {AL_FORMAT_MONO8, {kFrontCentre}},
        {AL_FORMAT_STEREO16, {kFrontLeft, kFrontRight}},
        {AL_FORMAT_QUAD16, {kFrontLeft, kFrontRight, kBackLeft, kBackRight}},
        {AL_FORMAT_51CHN16, {kFrontLeft, kFrontRight, kFrontCentre, kLowFrequency, kBackLeft, kBackRight}},
        {AL_FORMAT_61CHN16, {kFrontLeft, kFrontRight, kFrontCentre, kLowFrequency, kBackCentre, kSideLeft, kSideRight}},
        {AL_FORMAT_71CHN16,
         {kFrontLeft, kFrontRight, kFrontCentre, kLowFrequency, kBackLeft, kBackRight, kSideLeft, kSideRight}},
    };
    for (const Layout& layout : layouts) {
        auto device = DeviceWith(layout.format);
        // The slot count is asserted first because the next check uses it as the length to read
        // from the speakers array.
        ASSERT_EQ(device->numOutputSlots, int(layout.order.size())) << std::hex << layout.format;
        EXPECT_EQ(std::vector<int32_t>(device->speakers, device->speakers + device->numOutputSlots), layout.order)
            << std::hex << layout.format;
        for (int pos = 0; pos < kPanningDirections; ++pos)
            ASSERT_EQ(device->panningTable[pos][kLowFrequency], 0.0f) << std::hex << layout.format << " at " << pos;
    }
}

// With an unlisted format the slot count stays at 2, but every gain is zero, so panning through
// this table gives silence.
TEST_F(AudioDevice, AnUnlistedFormatHasAnAllZeroTableAndKeepsItsSlots) {
    auto device = DeviceWith(0x1207);
    EXPECT_EQ(device->numOutputSlots, 2);
    for (int pos = 0; pos < kPanningDirections; ++pos) {
        for (int speaker = 0; speaker < kSpeakerCount; ++speaker) ASSERT_EQ(device->panningTable[pos][speaker], 0.0f);
    }
    EXPECT_EQ(device->getRecordingDataLen(), 0);
}

// A device takes its resync flag from the listener's static flag at construction. That flag is
// shared by the whole process, so its value is saved and put back.
TEST_F(AudioDevice, ADeviceMadeAfterADefaultDeviceChangeResynchronises) {
    const bool initial = DeviceListener::s_deviceIsInitial;
    DeviceListener::s_deviceIsInitial = true;
    EXPECT_FALSE(ALCdevice_struct().resync);
    DeviceListener::s_deviceIsInitial = false;
    EXPECT_TRUE(ALCdevice_struct().resync);
    DeviceListener::s_deviceIsInitial = initial;
}

// Each lookup hands back the default its caller passed; the 4 tells that apart from a fixed zero.
TEST_F(AudioDevice, TheConfigurationLookupsAnswerTheirDefaults) {
    EXPECT_FALSE(GetConfigValueBool(nullptr, "stereodup", false));
    EXPECT_STREQ(GetConfigValue(nullptr, "layout", ""), "");
    EXPECT_EQ(GetConfigValueInt("x", "y", 4), 4);
    EXPECT_FALSE(ConfigValueExists(nullptr, "scalemix"));
}

}  // namespace

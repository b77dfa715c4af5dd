// The capture device over a fake SDL: listing input devices, opening one by
// name, the callback's reduction to 16 kHz mono and the requests a device
// refuses. The tests feed the callback as SDL's capture thread would.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "runtime/audio/core/ALParams.h"
#include "runtime/audio/core/devices/CaptureDevice.h"
#include "runtime/audio/core/devices/OutputDevices.h"
#include "tests/runtime/audio/AudioFixture.h"
#include "tests/runtime/audio/FakeCapture.h"

namespace {

using audiotest::FakeCapture;
using audiotest::Feed;
using audiotest::Logged;

// The fake SDL is installed after the base SetUp and removed before the base TearDown. Tests that
// need other device names install their own list over this one.
class CaptureDevice : public audiotest::AudioTest {
protected:
    void SetUp() override {
        AudioTest::SetUp();
        FakeCapture::Install({"Microphone"});
    }
    void TearDown() override {
        FakeCapture::Uninstall();
        AudioTest::TearDown();
    }
    // A started device on the listed name, opened at the rate and channels.
    std::unique_ptr<ALCdevice_capture> Started(int rate, int channels) {
        // The constructor already opens the device, so the fake's rate and channels have to be set
        // before it runs.
        FakeCapture::s_rate = rate;
        FakeCapture::s_channels = channels;
        // Listing comes before construction, because the constructor has to map the name to a
        // device id.
        ALCdevice_capture::GetDeviceString();
        auto device = std::make_unique<ALCdevice_capture>("Microphone");
        EXPECT_TRUE(device->IsInitialised());
        device->startRecording();
        return device;
    }
    // The length is in samples, not bytes, so it sizes the vector directly. Reading also drains
    // the ring: a second Read returns just what was fed in between.
    static std::vector<int16_t> Read(ALCdevice_capture& device) {
        std::vector<int16_t> samples(size_t(device.getRecordingDataLen()));
        device.getRecordingData(samples.data(), int(samples.size()));
        return samples;
    }
};

TEST_F(CaptureDevice, InputIsReducedTo16kHzOneSamplePerStep) {
    // One sample comes out per rate / 16000 frames, counting the first frame. At 48000 the step is
    // 3 and outputs fall on frames 0, 3, ... 510, which makes 171 rather than 512 / 3 = 170.
    struct Case {
        int rate, channels;
        size_t samples;
    } const cases[] = {{32000, 2, 256}, {48000, 1, 171}, {16000, 1, 512}};
    for (const Case& c : cases) {
        auto device = Started(c.rate, c.channels);
        // Frame i carries i * 10 on every channel.
        std::vector<int16_t> input;
        // The largest value is 5110, well inside 16 bits. Equal channels keep the averaging from
        // changing the expected numbers.
        for (int i = 0; i < 512; ++i) input.insert(input.end(), size_t(c.channels), int16_t(i * 10));
        Feed(device.get(), input);
        const std::vector<int16_t> samples = Read(*device);
        ASSERT_EQ(samples.size(), c.samples) << c.rate;
        // The first output is the first frame; each later one folds the
        // frames since the previous output, halving at every step.
        const int step = c.rate / 16000;
        EXPECT_EQ(samples[0], 0);
        for (size_t k = 1; k < samples.size(); ++k) {
            // At step 3, output 1 folds frames 0 to 2 (0, 10, 20): 0, then (0 + 10) >> 1 = 5, then
            // (5 + 20) >> 1 = 12. At step 1, output k is simply frame k - 1, so the first frame
            // appears twice.
            const int first = int(k) * step - step;
            int acc = first * 10;
            for (int f = first; f < int(k) * step; ++f) acc = (acc + f * 10) >> 1;
            ASSERT_EQ(samples[k], acc) << c.rate << " output " << k;
        }
    }
}

// 20000 + 20000 is 40000, which no longer fits 16 bits, so the sum needs a wider type. The mean
// rounds down: 32767 - 32768 = -1 gives -1, where a division truncating toward zero would give 0.
TEST_F(CaptureDevice, ChannelsAreAveragedWithoutWrapping) {
    struct Case {
        int16_t left, right, mean;
    } const cases[] = {{20000, 20000, 20000}, {32767, 32767, 32767}, {-32768, -32768, -32768}, {32767, -32768, -1}};
    for (const Case& c : cases) {
        auto device = Started(16000, 2);
        // Two equal frames are fed because the second output folds the first frame, so both
        // outputs must equal the mean.
        Feed(device.get(), {c.left, c.right, c.left, c.right});
        const std::vector<int16_t> samples = Read(*device);
        ASSERT_EQ(samples.size(), 2u);
        EXPECT_EQ(samples[0], c.mean) << c.left << " " << c.right;
        EXPECT_EQ(samples[1], c.mean);
    }
}

TEST_F(CaptureDevice, AFullRingKeepsWholeSamples) {
    auto device = Started(16000, 1);
    // 17 blocks of 1000 samples (block b holds b + 1): more than the one-second ring holds.
    for (int block = 0; block < 17; ++block) {
        std::vector<int16_t> input(1000);
        for (int i = 0; i < 1000; ++i) input[size_t(i)] = int16_t(block + 1);
        Feed(device.get(), input);
    }
    const std::vector<int16_t> held = Read(*device);
    // Of 17000 samples fed, 1001 are lost: all of block 17 and the last sample of block 16.
    ASSERT_EQ(held.size(), 15999u) << "the newest samples were dropped";
    // Sample 1000 is already 2, the value of the second block, so each Feed begins with its own
    // first frame and carries nothing over from the one before.
    for (size_t i = 0; i < held.size(); ++i) ASSERT_EQ(held[i], int16_t(i / 1000 + 1)) << i;
    // What comes after a drop is read back intact, not shifted by a byte.
    Feed(device.get(), std::vector<int16_t>(10, 0x1234));
    const std::vector<int16_t> next = Read(*device);
    ASSERT_EQ(next.size(), 10u);
    // The two bytes of 0x1234 differ, so a read that is off by one byte would give 0x3412.
    for (int16_t s : next) EXPECT_EQ(s, 0x1234);
}

TEST_F(CaptureDevice, ANameOfNoListedDeviceGivesADeviceThatRefusesEverything) {
    ALCdevice_capture::GetDeviceString();
    ALCdevice_capture device("Headset");
    EXPECT_FALSE(device.IsInitialised());
    EXPECT_TRUE(Logged("Error: Failed to map audio input device name to its id\n"));
    EXPECT_TRUE(Logged("Note: Device name was 'Headset'\n"));
    // The failed lookup ends before SDL is asked to open anything; later requests are logged and
    // refused, and the length reads 0.
    EXPECT_EQ(FakeCapture::s_opened, 0);
    device.startRecording();
    EXPECT_TRUE(Logged("Warning: Audio input start request rejected - device has not been initialised\n"));
    EXPECT_EQ(device.getRecordingDataLen(), 0);
    EXPECT_TRUE(Logged("Warning: Audio input data size request rejected - device is inactive\n"));
}

TEST_F(CaptureDevice, RequestsFollowTheDevicesState) {
    ALCdevice_capture::GetDeviceString();
    ALCdevice_capture device("Microphone");
    ASSERT_TRUE(device.IsInitialised());
    // Initialised and started are separate states: a freshly opened device still refuses size and
    // stop requests until startRecording.
    EXPECT_EQ(device.getRecordingDataLen(), 0);
    EXPECT_TRUE(Logged("Warning: Audio input data size request rejected - device is inactive\n"));
    device.stopRecording();
    EXPECT_TRUE(Logged("Warning: Audio input stop request rejected - device is already inactive\n"));
    device.startRecording();
    EXPECT_EQ(FakeCapture::s_running, 1);
    device.startRecording();
    EXPECT_TRUE(Logged("Warning: Audio input start request rejected - device is already active\n"));
    // The refused second start must not reach SDL again, so the running count stays at 1.
    EXPECT_EQ(FakeCapture::s_running, 1);
    // Closing through the core stops it, and it can start again.
    EXPECT_EQ(zvalcCaptureCloseDevice(&device), 1);
    EXPECT_EQ(FakeCapture::s_running, 0);
    // The same object is started again after the close. It lives on the stack, so the core's close
    // may stop it but must not free it.
    zvalcCaptureStart(&device);
    EXPECT_TRUE(device.IsStarted());
}

TEST_F(CaptureDevice, TheSampleCountQueryWritesOnlyWhereItMay) {
    auto device = Started(16000, 1);
    Feed(device.get(), std::vector<int16_t>(40, 5));
    // Both slots begin at -1 to show which were written. With size 0 nothing is written and
    // nothing is logged; with size 1 the second slot stays as it was.
    int32_t count[2] = {-1, -1};
    // Opening and starting may have logged lines, which would spoil the check for an empty log.
    audiotest::ClearLog();
    zvalcGetIntegerv(device.get(), ALC_CAPTURE_SAMPLES, 0, count);
    EXPECT_EQ(count[0], -1);
    EXPECT_TRUE(audiotest::LoggedLines().empty());
    zvalcGetIntegerv(device.get(), ALC_CAPTURE_SAMPLES, 1, count);
    EXPECT_EQ(count[0], 40);
    EXPECT_EQ(count[1], -1);
    // 0x311 is 785 in decimal, the form in which the message prints it.
    zvalcGetIntegerv(device.get(), 0x311, 1, count);
    EXPECT_TRUE(Logged("ZVOpenAl zvalcGetIntegerv currently does not support parameter 785\n"));
    int16_t samples[40] = {};
    // Asking for the count did not consume samples: all 40 are still there, and the last one
    // proves the whole length was copied.
    zvalcCaptureSamples(device.get(), samples, 40);
    EXPECT_EQ(samples[39], 5);
}

TEST_F(CaptureDevice, TheListShowsEachNameOnceAndOpensTheFirstDeviceOfIt) {
    FakeCapture::Install({"USB Mic", "Line In", "USB Mic"});
    const char* list = zvalcGetString(nullptr, ALC_CAPTURE_DEVICE_SPECIFIER);
    ASSERT_NE(list, nullptr);
    std::vector<std::string> names;
    // The list is a run of zero-terminated names closed by an empty one, so each step skips a name
    // and its terminator.
    for (const char* name = list; *name != '\0'; name += std::strlen(name) + 1) names.emplace_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"Line In", "USB Mic"}));
    ALCdevice_capture device("USB Mic");
    EXPECT_TRUE(device.IsInitialised());
    EXPECT_EQ(FakeCapture::s_openedNames, std::vector<std::string>{"USB Mic"});

    // No list at all: logged, and nothing is listed.
    FakeCapture::Install({}, true);
    EXPECT_EQ(zvalcGetString(nullptr, ALC_CAPTURE_DEVICE_SPECIFIER), nullptr);
    EXPECT_TRUE(Logged("Error: Failed to enumerate audio input devices\n"));
}

}  // namespace

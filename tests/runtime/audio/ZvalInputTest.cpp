// Audio input through the flat interface over a fake SDL capture: listing
// devices, slots and their handles, reading what a slot captured, pausing
// and resuming, and the refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/audio/zval/Input.h"
#include "tests/runtime/audio/FakeCapture.h"
#include "tests/runtime/audio/ZvalFixture.h"

namespace {

using audiotest::FakeCapture;
using audiotest::Feed;
using audiotest::Logged;

class ZvalInput : public audiotest::ZvalTest {
protected:
    // The fake capture goes in before the engine starts, so the engine meets no real devices. The
    // name cache and the paused list are globals that outlive a test and have to be emptied by
    // hand.
    void SetUp() override {
        FakeCapture::Install({"Microphone", "Line In"});
        g_CaptureDeviceNames.clear();
        g_PausedInputs.clear();
        ZvalTest::SetUp();
        FakeCapture::s_rate = 16000;
    }
    void TearDown() override {
        // The engine quits while the fake is still installed, because quitting closes the captures
        // that a test left open.
        ZvalTest::TearDown();
        FakeCapture::Uninstall();
        g_CaptureDeviceNames.clear();
    }
    // Folds handle and result code into one number: a success gives the handle, from 0 upwards,
    // and a failure gives -100 minus the code, which no handle can equal.
    int32_t Open(int32_t index) {
        uint32_t handle = 99;
        const zval_result_t code = ZVAL_InputStart(index, &handle);
        return code == ZVAL_RESULT_OK ? int32_t(handle) : -100 - code;
    }
    std::string Name(int32_t index) {
        const char* name = nullptr;
        EXPECT_EQ(ZVAL_InputGetInfo(index, &name), ZVAL_RESULT_OK);
        // Building a std::string from a null pointer is undefined, so null becomes an empty name.
        return name != nullptr ? name : "";
    }
    // The handle must belong to an existing slot, since the result of Find is used without a
    // check.
    static ALCdevice_struct* Device(int32_t handle) { return g_InputSlots.Find(handle)->device; }
};

TEST_F(ZvalInput, WithoutCaptureDevicesNothingStarts) {
    // Emptied after the engine has started: devices are listed when asked for and not once at the
    // start.
    FakeCapture::s_names.clear();
    // Starts at 7 to prove that zero is really written.
    uint32_t count = 7;
    EXPECT_EQ(ZVAL_InputEnumerateDevices(&count), ZVAL_RESULT_OK);
    EXPECT_EQ(count, 0u);
    uint32_t handle = 0;
    EXPECT_EQ(ZVAL_InputStart(0, &handle), ZVAL_RESULT_NO_SUCH_OBJECT);
    EXPECT_STREQ(ZVAL_GetErrorMsg(), "Index does not map to an existing audio input device\n");
    const char* name = nullptr;
    EXPECT_EQ(ZVAL_InputGetInfo(-1, &name), ZVAL_RESULT_NO_SUCH_OBJECT);
    EXPECT_STREQ(ZVAL_GetErrorMsg(), "Index did not map to an existing audio input device\n");
}

TEST_F(ZvalInput, HandlesAreSmallAndAFreedOneIsTakenFirst) {
    uint32_t count = 0;
    ZVAL_InputEnumerateDevices(&count);
    ASSERT_EQ(count, 2u);
    // Device index and handle agree here only because the devices are opened in order.
    EXPECT_EQ(Open(0), 0);
    EXPECT_EQ(Open(1), 1);
    int32_t slots = 0;
    ZVAL_InputGetSlotCount(&slots);
    EXPECT_EQ(slots, 2);
    EXPECT_EQ(ZVAL_InputStop(0), ZVAL_RESULT_OK);
    EXPECT_EQ(Open(0), 0);
    // Starting a capturing device again is refused and leaves it capturing.
    EXPECT_EQ(Open(1), -100 - ZVAL_RESULT_NOT_ALLOWED);
    EXPECT_STREQ(ZVAL_GetErrorMsg(), "Audio input device is already active\n");
    EXPECT_TRUE(g_InputSlots.Find(1)->capturing);
    // Three openings: device 0, device 1 and device 0 again. The refused start did not get as far
    // as opening anything.
    EXPECT_EQ(FakeCapture::s_opened, 3);
}

TEST_F(ZvalInput, ADeviceKeepsItsIndexWhileTheSameDevicesAreListed) {
    // The fake was given the microphone first, so the indexes do not simply follow the order in
    // which the devices were installed.
    ASSERT_EQ(Name(0), "Line In");
    ASSERT_EQ(Name(1), "Microphone");
    // Listed in another order: the cached order stays.
    g_CaptureDeviceNames = {"Microphone", "Line In"};
    FakeCapture::s_names = {"Line In", "Microphone"};
    // The fake now lists "Line In" first, but both names are still present, so the cached order
    // wins and index 0 keeps its meaning for the caller.
    EXPECT_EQ(Name(0), "Microphone");
    EXPECT_EQ(Name(1), "Line In");
    // Another set of devices replaces the list.
    FakeCapture::s_names = {"Headset"};
    // The name is not in the cached set, so the cache is rebuilt and index 0 now means another
    // device.
    EXPECT_EQ(Name(0), "Headset");
    int32_t count = 0;
    ZVAL_InputGetCount(&count);
    EXPECT_EQ(count, 1);
}

TEST_F(ZvalInput, DataIsReadInWholeSamplesFromACapturingSlot) {
    const int32_t handle = Open(0);
    ASSERT_EQ(handle, 0);
    // 100 samples of two bytes each, hence the 200 bytes expected below.
    Feed(Device(handle), std::vector<int16_t>(100, 321));
    int32_t bytes = 0;
    EXPECT_EQ(ZVAL_InputGetDataSize(handle, &bytes), ZVAL_RESULT_OK);
    EXPECT_EQ(bytes, 200);
    // One element more than was captured. It must still be -1 after the read, which shows that
    // nothing is written past the requested size.
    std::vector<int16_t> samples(101, -1);
    struct Case {
        int32_t bytes;
        zval_result_t code;
        const char* text;
    } const refusals[] = {
        {3, ZVAL_RESULT_OUT_OF_RANGE, "Requested audio input data size must be a multiple of 2\n"},
        {-2, ZVAL_RESULT_OUT_OF_RANGE, "Requested audio input data size cannot be less than 0\n"},
    };
    for (const Case& c : refusals) {
        EXPECT_EQ(ZVAL_InputGetData(handle, samples.data(), c.bytes), c.code);
        EXPECT_STREQ(ZVAL_GetErrorMsg(), c.text);
    }
    // Zero is a multiple of 2 and not negative, so it is a valid request that copies nothing.
    EXPECT_EQ(ZVAL_InputGetData(handle, samples.data(), 0), ZVAL_RESULT_OK);
    EXPECT_EQ(samples[0], -1) << "nothing copied";
    // The size is valid here, so the null destination is the reason for the refusal.
    EXPECT_EQ(ZVAL_InputGetData(handle, nullptr, 2), ZVAL_RESULT_NULL_ARGUMENT);
    EXPECT_EQ(ZVAL_InputGetData(handle, samples.data(), 200), ZVAL_RESULT_OK);
    EXPECT_EQ(samples[99], 321);
    EXPECT_EQ(samples[100], -1);
    // A handle that was never given out, with otherwise valid arguments.
    EXPECT_EQ(ZVAL_InputGetData(7, samples.data(), 2), ZVAL_RESULT_NO_SUCH_OBJECT);
    EXPECT_STREQ(ZVAL_GetErrorMsg(), "Handle did not map to an active audio input\n");
}

TEST_F(ZvalInput, PausedSlotsGiveNothingAndResumeUnderTheirHandles) {
    const int32_t a = Open(0), b = Open(1);
    EXPECT_EQ(ZVAL_InputPause(), ZVAL_RESULT_OK);
    EXPECT_EQ(FakeCapture::s_running, 0);
    int32_t bytes = 0;
    // A paused slot is treated as not active, so even asking for its size fails instead of giving
    // 0.
    EXPECT_EQ(ZVAL_InputGetDataSize(a, &bytes), ZVAL_RESULT_NO_SUCH_OBJECT);
    EXPECT_EQ(ZVAL_InputResume(), ZVAL_RESULT_OK);
    EXPECT_EQ(FakeCapture::s_running, 2);
    // Goes through handle b as given before the pause: the slot must still lead to a capturing
    // device. Its 8 samples make the 16 bytes read back.
    Feed(Device(b), std::vector<int16_t>(8, 9));
    EXPECT_EQ(ZVAL_InputGetDataSize(b, &bytes), ZVAL_RESULT_OK);
    EXPECT_EQ(bytes, 16);
    // Resuming uses the list up, so a second resume would have nothing left to start again.
    EXPECT_TRUE(g_PausedInputs.empty());
}

TEST_F(ZvalInput, StoppingWhatDoesNotCaptureFails) {
    // Handle 5 has no slot and therefore no device name, which is why the logged name is empty.
    EXPECT_EQ(ZVAL_InputStop(5), ZVAL_RESULT_FAILED);
    EXPECT_STREQ(ZVAL_GetErrorMsg(), "Failed to close audio input device\n");
    EXPECT_TRUE(Logged("Error: Audio input device '' is not currently capturing\n"));
    const int32_t handle = Open(0);
    ZVAL_InputPause();
    // The slot exists but is paused, so stopping it fails like stopping an unknown one. Here the
    // log can name the device.
    EXPECT_EQ(ZVAL_InputStop(handle), ZVAL_RESULT_FAILED);
    EXPECT_TRUE(Logged("Error: Audio input device 'Line In' is not currently capturing\n"));
}

TEST_F(ZvalInput, ADeviceThatDoesNotOpenLeavesNoSlot) {
    FakeCapture::s_failOpen = true;
    // The result holds the general failure code in the encoding of Open. The device exists, so
    // this is not the error for an unknown index.
    EXPECT_EQ(Open(0), -100 - ZVAL_RESULT_FAILED);
    EXPECT_STREQ(ZVAL_GetErrorMsg(), "Failed to open audio input device\n");
    EXPECT_TRUE(Logged("Error: Unable to open audio input device 'Line In'\n"));
    int32_t slots = -1;
    ZVAL_InputGetSlotCount(&slots);
    EXPECT_EQ(slots, 0);
    FakeCapture::s_failOpen = false;
    EXPECT_EQ(Open(0), 0) << "the handle went back to the free list";
}

TEST_F(ZvalInput, QuittingStopsEveryCaptureAndStartsHandlesAgain) {
    Open(0);
    Open(1);
    ZVAL_Quit();
    EXPECT_EQ(FakeCapture::s_running, 0);
    int32_t slots = -1;
    ZVAL_InputGetSlotCount(&slots);
    EXPECT_EQ(slots, 0);
    ZvalTest::Start();
    // Device 1 gets handle 0: handles count from zero after a restart and do not follow the device
    // index.
    EXPECT_EQ(Open(1), 0);
}

}  // namespace

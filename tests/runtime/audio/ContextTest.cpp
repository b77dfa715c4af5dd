// The audio context: its listener's start values and operations, the
// distance model, pause and resume of its device, the device's properties,
// and the error state read once and cleared.
#include <gtest/gtest.h>

#include <vector>

#include "runtime/audio/core/ALParams.h"
#include "runtime/audio/core/Context.h"
#include "runtime/audio/core/Device.h"
#include "runtime/audio/core/DeviceProps.h"
#include "runtime/audio/core/Errors.h"
#include "tests/runtime/audio/AudioFixture.h"

namespace {

// Copies three floats into a vector so that EXPECT_EQ compares values; two raw pointers would be
// compared by address. The argument must point to at least three floats.
std::vector<float> Vec(const float* values) { return {values[0], values[1], values[2]}; }

// Stands in for a real device and counts the pause and resume calls that reach it.
struct CountingDevice : ALCdevice_struct {
    void pausePlayback() override { ++pauses; }
    void resumePlayback() override { ++resumes; }
    int pauses = 0;
    int resumes = 0;
};

class AudioContext : public audiotest::AudioTest {
protected:
    void SetUp() override {
        AudioTest::SetUp();
        m_context = zvalcCreateContext(&m_device, nullptr);
        zvalcMakeContextCurrent(m_context);
        // Drops an error left from before, which would otherwise fail a test's first check.
        zvalGetError();
    }
    void TearDown() override {
        // The context stops being current before it is destroyed, so no later call can reach it
        // through the current pointer.
        zvalcMakeContextCurrent(nullptr);
        zvalcDestroyContext(m_context);
        zvalGetError();
        AudioTest::TearDown();
    }
    // The context holds this device's address. As a fixture member the device is still alive when
    // TearDown destroys the context.
    CountingDevice m_device;
    ALCcontext_struct* m_context = nullptr;
};

TEST_F(AudioContext, ANewContextHasTheDefaultListener) {
    EXPECT_EQ(zvalcGetCurrentContext(), m_context);
    EXPECT_EQ(zvalcGetContextsDevice(m_context), &m_device);
    EXPECT_EQ(Vec(m_context->listenerPosition), (std::vector<float>{0, 0, 0}));
    EXPECT_EQ(Vec(m_context->listenerVelocity), (std::vector<float>{0, 0, 0}));
    // The listener looks along negative z with y up.
    EXPECT_EQ(Vec(m_context->listenerAt), (std::vector<float>{0, 0, -1}));
    EXPECT_EQ(Vec(m_context->listenerUp), (std::vector<float>{0, 1, 0}));
    EXPECT_EQ(m_context->listenerGain, 1.0f);
    // The f suffix matters: the double 343.3 is not equal to the float nearest to it.
    EXPECT_EQ(m_context->speedOfSound, 343.3f);
    EXPECT_EQ(m_context->dopplerFactor, 1.0f);
    EXPECT_EQ(m_context->listenerMask, 1u);
    EXPECT_EQ(m_context->distanceModel, 0);
    EXPECT_EQ(m_context->lastError, AL_NO_ERROR);
}

TEST_F(AudioContext, AnErrorIsReadOnceThenZeroAndStaysInTheContext) {
    // A position needs three values, so the single-float call refuses it as an unknown parameter.
    zvalListenerf(AL_POSITION, 1.0f);
    EXPECT_EQ(zvalGetError(), AL_INVALID_ENUM);
    EXPECT_EQ(zvalGetError(), AL_NO_ERROR);
    EXPECT_EQ(m_context->lastError, AL_INVALID_ENUM) << "nothing clears the context's own code";
    // The pending error was already read and cleared, so the code returned here can only be the
    // one kept in the context.
    EXPECT_EQ(alSetError(m_context, AL_INVALID_VALUE), AL_INVALID_ENUM) << "the previous code comes back";
}

TEST_F(AudioContext, ListenerOperationsStoreTheirValuesAndRefuseWhatTheyDoNotKnow) {
    zvalListenerf(AL_GAIN, -0.5f);
    EXPECT_EQ(zvalGetError(), AL_INVALID_VALUE);
    EXPECT_EQ(m_context->listenerGain, 1.0f) << "a negative gain changes nothing";
    // Zero is the lowest gain accepted; only negative values are refused.
    zvalListenerf(AL_GAIN, 0.0f);
    EXPECT_EQ(zvalGetError(), AL_NO_ERROR);
    EXPECT_EQ(m_context->listenerGain, 0.0f);

    zvalListener3f(AL_POSITION, 1, 2, 3);
    zvalListener3f(AL_VELOCITY, 4, 5, 6);
    EXPECT_EQ(zvalGetError(), AL_NO_ERROR);
    EXPECT_EQ(Vec(m_context->listenerPosition), (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(Vec(m_context->listenerVelocity), (std::vector<float>{4, 5, 6}));
    // An orientation is six floats, so the three-float call cannot take it.
    zvalListener3f(AL_ORIENTATION, 0, 0, 0);
    EXPECT_EQ(zvalGetError(), AL_INVALID_ENUM);

    // The first three floats are the at vector, the last three the up vector; both differ from the
    // defaults, so a missed write would show.
    const float orientation[6] = {0, 0, 1, 0, -1, 0};
    zvalListenerfv(AL_ORIENTATION, orientation);
    EXPECT_EQ(Vec(m_context->listenerAt), (std::vector<float>{0, 0, 1}));
    EXPECT_EQ(Vec(m_context->listenerUp), (std::vector<float>{0, -1, 0}));
    const float gain[1] = {-1};
    // The array form applies the same range check to the gain as the single-float form.
    zvalListenerfv(AL_GAIN, gain);
    EXPECT_EQ(zvalGetError(), AL_INVALID_VALUE);
    zvalListenerfv(AL_DIRECTION, orientation);
    EXPECT_EQ(zvalGetError(), AL_INVALID_ENUM);
}

// The refused 0xD000 and 0xD009 leave room for exactly eight values between them, so an error of
// one at either end of the range is caught.
TEST_F(AudioContext, TheDistanceModelTakesZeroAndTheEightModels) {
    struct Row {
        int32_t model;
        bool accepted;
    };
    const Row rows[] = {
        {0, true},  {AL_INVERSE_DISTANCE, true}, {AL_EXPONENT_DISTANCE_SCALED, true}, {0xD009, false}, {0xD000, false},
        {-1, false}};
    for (const Row& row : rows) {
        // A marker value is written straight into the context first. Without it, accepting 0 could
        // not be told from doing nothing, since 0 is also the default.
        m_context->distanceModel = 12345;
        zvalDistanceModel(row.model);
        EXPECT_EQ(zvalGetError(), row.accepted ? AL_NO_ERROR : AL_INVALID_VALUE) << std::hex << row.model;
        EXPECT_EQ(m_context->distanceModel, row.accepted ? row.model : 12345) << std::hex << row.model;
    }
}

TEST_F(AudioContext, ErrorTextsAreFixed) {
    EXPECT_STREQ(zvalGetString(AL_NO_ERROR), "No error");
    EXPECT_STREQ(zvalGetString(AL_INVALID_NAME), "Invalid name");
    EXPECT_STREQ(zvalGetString(AL_INVALID_OPERATION), "Invalid operation");
    EXPECT_STREQ(zvalGetString(AL_OUT_OF_MEMORY), "Out of memory");
    // A code outside the known errors gets a fallback text, not a null pointer.
    EXPECT_STREQ(zvalGetString(0xA006), "Unknown error");
}

TEST_F(AudioContext, PauseResumeAndTheListenerMaskReachTheCurrentContextOnly) {
    alcPauseCurrentDevice();
    alcResumeCurrentDevice();
    // Pause and resume are not paired: each call is passed on to the device, so a second resume
    // counts again.
    alcResumeCurrentDevice();
    EXPECT_EQ(m_device.pauses, 1);
    EXPECT_EQ(m_device.resumes, 2);
    zvalcSetListenerMask(6);
    EXPECT_EQ(m_context->listenerMask, 6u);

    // The context still exists and can be inspected through m_context; it is just no longer the
    // one that global calls act on.
    zvalcMakeContextCurrent(nullptr);
    alcPauseCurrentDevice();
    zvalcSetListenerMask(1);
    zvalListenerf(AL_GAIN, 0.5f);  // no context: nothing happens
    EXPECT_EQ(m_device.pauses, 1);
    EXPECT_EQ(m_context->listenerMask, 6u);
    EXPECT_EQ(m_context->listenerGain, 1.0f);
}

TEST_F(AudioContext, TheDevicePropertiesAreThoseOfTheCurrentDevice) {
    // The fields are set after the context was created, so the properties must be taken from the
    // device at the time of the call. 5.1 sound counts as 5 + 1 = 6 channels.
    m_device.format = AL_FORMAT_51CHN32;
    m_device.frequency = 44100;
    ZVAL_DeviceProps props = ZVAL_DeviceGetProps();
    EXPECT_EQ(props.sampleRate, 44100);
    EXPECT_EQ(props.numChannels, 6);
    // The context stays current but has no device, and the query then reports zeros.
    zvalcSetContextsDevice(m_context, nullptr);
    props = ZVAL_DeviceGetProps();
    EXPECT_EQ(props.sampleRate, 0);
    EXPECT_EQ(props.numChannels, 0);
}

}  // namespace

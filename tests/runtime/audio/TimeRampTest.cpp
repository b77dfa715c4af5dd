// Linear gain ramps on the steady clock (a fake one here): immediate sets,
// ramps that restart from where they stand, and the list of ramps under way.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "runtime/audio/zval/TimeRamp.h"
#include "tests/runtime/audio/AudioFixture.h"

namespace {

// The fake clock counts nanoseconds while Set takes milliseconds, so advancing by 50 * kMs is half
// of a ramp of 100.
constexpr int64_t kMs = 1000000;

class TimeRamp : public audiotest::AudioTest {
protected:
    void SetUp() override {
        AudioTest::SetUp();
        audiotest::UseFakeClock(1000 * kMs);
        // The list is global and outlives a test; entries left by an earlier one would upset the
        // counts below.
        rampingParams.clear();
    }
    static long Listed(const TimeRampedParamLinear& param) {
        return std::count(rampingParams.begin(), rampingParams.end(), &param);
    }
};

TEST_F(TimeRamp, ADurationOfZeroTakesTheTargetAtOnceAndStaysOffTheList) {
    TimeRampedParamLinear gain(1.0f);
    gain.Set(0.25f, 0);
    EXPECT_EQ(gain.Get(), 0.25f);
    EXPECT_EQ(Listed(gain), 0);
    EXPECT_FALSE(gain.Update());
    EXPECT_EQ(gain.Get(), 0.25f);
}

TEST_F(TimeRamp, ASetDuringARampRestartsFromTheCurrentValue) {
    TimeRampedParamLinear gain(0.0f);
    gain.Set(1.0f, 100);
    EXPECT_EQ(Listed(gain), 1);
    audiotest::g_now += 50 * kMs;
    EXPECT_TRUE(gain.Update());
    EXPECT_FLOAT_EQ(gain.Get(), 0.5f);

    // The new ramp runs from 0.5 to 0, so half its time gives 0.25. Started from 1 it would stand
    // at 0.5 here, and from 0 at 0.
    gain.Set(0.0f, 100);  // from 0.5, not from 1 or 0
    EXPECT_EQ(Listed(gain), 1) << "one entry per parameter";
    audiotest::g_now += 50 * kMs;
    EXPECT_TRUE(gain.Update());
    EXPECT_FLOAT_EQ(gain.Get(), 0.25f);

    audiotest::g_now += 50 * kMs;
    // The second ramp has now run its full 100 ms, and this time the list is what reaches the
    // parameter, not a direct Update.
    UpdateRampingParams();
    EXPECT_EQ(gain.Get(), 0.0f) << "at its end a ramp holds its target";
    EXPECT_EQ(Listed(gain), 0) << "and leaves the list";
}

TEST_F(TimeRamp, AParameterDestroyedMidRampLeavesTheList) {
    {
        // The list holds plain pointers, so a parameter that dies in this scope without unlinking
        // itself would leave a dangling entry.
        TimeRampedParamLinear gain(0.0f);
        gain.Set(1.0f, 100);
        ASSERT_EQ(std::distance(rampingParams.begin(), rampingParams.end()), 1);
    }
    EXPECT_TRUE(rampingParams.empty());
}

}  // namespace

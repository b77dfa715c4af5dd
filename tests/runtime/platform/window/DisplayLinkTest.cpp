// The wait for vertical blanks at presentation, on a fake clock: where it
// returns, what it hands to the idle work, and how a late caller is paced.
#include <gtest/gtest.h>

#include <cstdint>

#include "runtime/core/support/Timing.h"
#include "runtime/platform/window/DisplayLink.h"

namespace {

constexpr int64_t kPeriod = 20000;  // 50 Hz

class SleepClock : public TimingClock {
public:
    int64_t now = 0;
    int64_t NowMicros() override { return now; }
    void SleepMicros(int64_t micros) override { now += micros > 0 ? micros : 1; }
};

int64_t g_budgetSeen = -1;
int64_t g_budgetSpent = 0;

int64_t SpendSome(int64_t budget) {
    g_budgetSeen = budget;
    return budget - g_budgetSpent;
}

class DisplayLink : public ::testing::Test {
protected:
    void SetUp() override {
        m_previous = Timing_SetClock(&m_clock);
        Timing_Init();
        m_refresh = g_DisplayRefresh;
        g_DisplayRefresh = 50.0f;
        DisplayLink_Reset();
        g_budgetSeen = -1;
        g_budgetSpent = 0;
    }
    void TearDown() override {
        DisplayLink_SetIdleWork(nullptr);
        DisplayLink_Reset();
        g_DisplayRefresh = m_refresh;
        Timing_SetClock(m_previous);
    }

    SleepClock m_clock;
    TimingClock* m_previous = nullptr;
    float m_refresh = 60.0f;
};

TEST_F(DisplayLink, AWaitEndsAtTheNthBlankAfterTheLastWait) {
    m_clock.now = 5000;  // a quarter into the first period
    EXPECT_EQ(WaitForVBlank(2), 2);
    EXPECT_GE(m_clock.now, 2 * kPeriod);
    EXPECT_LT(m_clock.now, 2 * kPeriod + kPeriod / 2);
    // Counted from the last wait, not from the clock's start.
    EXPECT_EQ(WaitForVBlank(1), 3);
    EXPECT_GE(m_clock.now, 3 * kPeriod);
    EXPECT_LT(m_clock.now, 3 * kPeriod + kPeriod / 2);
}

TEST_F(DisplayLink, AllButTheLastBlankLessTwoMillisecondsGoesToTheIdleWork) {
    DisplayLink_SetIdleWork(SpendSome);
    g_budgetSpent = 7000;
    EXPECT_EQ(WaitForVBlank(3), 3);
    EXPECT_EQ(g_budgetSeen, 2 * kPeriod - 2000);
    // One blank ahead leaves nothing for it.
    g_budgetSeen = -1;
    EXPECT_EQ(WaitForVBlank(1), 4);
    EXPECT_EQ(g_budgetSeen, -1);
}

TEST_F(DisplayLink, ACallerThatFellBehindWaitsForTheNextBlankOnly) {
    EXPECT_EQ(WaitForVBlank(1), 1);
    // The frame took five periods: no catching up with immediate returns,
    // the next presentation waits for the next blank.
    m_clock.now += 5 * kPeriod;
    const int64_t before = m_clock.now;
    EXPECT_EQ(WaitForVBlank(1), 7);
    EXPECT_GT(m_clock.now, before);
    EXPECT_LE(m_clock.now, 7 * kPeriod + 1);
}

TEST_F(DisplayLink, WithoutARefreshRateOrBlanksToWaitForItReturnsAtOnce) {
    m_clock.now = 3 * kPeriod + 10;
    EXPECT_EQ(WaitForVBlank(0), 3);
    g_DisplayRefresh = 0.0f;
    const int64_t before = m_clock.now;
    EXPECT_EQ(WaitForVBlank(4), 3);
    EXPECT_EQ(m_clock.now, before);
}

}  // namespace

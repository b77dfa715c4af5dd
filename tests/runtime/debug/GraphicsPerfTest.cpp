// The overlay's frame timing on a fake clock: "Total" and the frame time,
// the limits on blocks and nesting, and the frame-rate statistics.
#include "runtime/debug/GraphicsPerf.h"

#include <gtest/gtest.h>

#include "runtime/core/support/Timing.h"

namespace {

// Time moves only when a test adds to `now` or something sleeps. A sleep of zero or less still
// moves it by 1 microsecond, so a loop that sleeps until some moment cannot spin forever.
class TickClock : public TimingClock {
public:
    int64_t now = 2000000;
    int64_t NowMicros() override { return now; }
    void SleepMicros(int64_t micros) override { now += micros > 0 ? micros : 1; }
};

class PerfBlocks : public ::testing::Test {
protected:
    // The fake clock goes in first, so that what the timing and the overlay read while they start
    // comes from it. The overflow is static and counts towards the frame time, so it is saved and
    // zeroed here and TearDown restores it.
    void SetUp() override {
        Timing_SetClock(&m_clock);
        Timing_Init();
        GraphicsPerf::ResetForTest();
        m_flip = GraphicsPerf::ms_TimingOverflow;
        GraphicsPerf::ms_TimingOverflow = 0;
    }
    void TearDown() override {
        GraphicsPerf::ms_TimingOverflow = m_flip;
        GraphicsPerf::ResetForTest();
        // The clock is a member of the fixture and dies with it, so the pointer to it must not
        // stay installed.
        Timing_SetClock(nullptr);
    }
    // A frame of `micros` with one phase in it.
    void Frame(int64_t micros) {
        GraphicsPerf::BeginFrame();
        GraphicsPerf::Push(0xff00ff00, "Step");
        // The clock moves only inside the phase, so "Step" and "Total" both last exactly `micros`.
        m_clock.now += micros;
        GraphicsPerf::Pop();
        GraphicsPerf::EndFrame();
    }
    TickClock m_clock;
    int64_t m_flip = 0;
};

TEST_F(PerfBlocks, PairedPhasesEndWithTotalClosedByEndFrame) {
    GraphicsPerf::BeginFrame();
    // Nothing has moved the clock since BeginFrame, so this reading equals the start of "Total".
    const int64_t start = Timing_Time();
    m_clock.now += 100;
    GraphicsPerf::Push(0xff00ff00, "Step");
    m_clock.now += 3000;
    GraphicsPerf::Push(0xffff0000, "Collisions");
    m_clock.now += 500;
    GraphicsPerf::Pop();
    GraphicsPerf::Pop();
    m_clock.now += 1400;
    GraphicsPerf::EndFrame();

    // Blocks are numbered in the order they were opened. "Total" lasts 100 + 3000 + 500 + 1400 =
    // 5000, "Step" 3000 + 500 = 3500 with its nested phase included, and 1,000,000 / 5000 gives
    // 200 frames a second.
    ASSERT_EQ(GraphicsPerf::BlockCount(), 3);
    EXPECT_STREQ(GraphicsPerf::Block(0).label, "Total");
    EXPECT_EQ(GraphicsPerf::Block(0).start, start);
    EXPECT_EQ(GraphicsPerf::Block(0).end, start + 5000);
    EXPECT_EQ(GraphicsPerf::Block(1).end - GraphicsPerf::Block(1).start, 3500);
    EXPECT_EQ(GraphicsPerf::Block(2).end - GraphicsPerf::Block(2).start, 500);
    EXPECT_EQ(GraphicsPerf::Depth(), 0);
    EXPECT_FALSE(GraphicsPerf::FrameBegun());
    EXPECT_FLOAT_EQ(GraphicsPerf::ms_curRoomFPS, 200.0f) << "the frame time is Total's duration";

    // A pop with nothing open changes nothing.
    m_clock.now += 999;
    GraphicsPerf::Pop();
    EXPECT_EQ(GraphicsPerf::Block(0).end, start + 5000);
    EXPECT_EQ(GraphicsPerf::Block(1).end - GraphicsPerf::Block(1).start, 3500);
}

TEST_F(PerfBlocks, APushBeforeTheFrameBeginsIt) {
    GraphicsPerf::Push(0xff804040, "TimingWait");
    EXPECT_TRUE(GraphicsPerf::FrameBegun());
    ASSERT_EQ(GraphicsPerf::BlockCount(), 2);
    EXPECT_STREQ(GraphicsPerf::Block(0).label, "Total");
    EXPECT_STREQ(GraphicsPerf::Block(1).label, "TimingWait");
}

TEST_F(PerfBlocks, TheBlockAfterTheLastIsIgnoredAndItsPopClosesNothing) {
    GraphicsPerf::BeginFrame();
    // The count starts at 1 because "Total" already holds block 0. Popping at once keeps the depth
    // at 1, so the limit on blocks is reached and not the one on nesting.
    for (int i = 1; i < kMaxTimingBlocks; ++i) {
        GraphicsPerf::Push(0xff00ff00, "phase");
        GraphicsPerf::Pop();
    }
    ASSERT_EQ(GraphicsPerf::BlockCount(), kMaxTimingBlocks);
    GraphicsPerf::Push(0xff0000ff, "one too many");
    EXPECT_EQ(GraphicsPerf::BlockCount(), kMaxTimingBlocks);
    EXPECT_EQ(GraphicsPerf::Depth(), 1);
    m_clock.now += 50;
    // Callers pair pushes and pops without knowing that a push was dropped, so this pop has to be
    // swallowed. Had it closed "Total", the block would last 50 and not 50 + 50 = 100.
    GraphicsPerf::Pop();
    EXPECT_EQ(GraphicsPerf::Depth(), 1) << "Total stays open";
    m_clock.now += 50;
    GraphicsPerf::EndFrame();
    EXPECT_EQ(GraphicsPerf::Block(0).end - GraphicsPerf::Block(0).start, 100);
}

TEST_F(PerfBlocks, ATwentyFirstNestingIsIgnored) {
    GraphicsPerf::BeginFrame();  // "Total" is the first level
    for (int i = 1; i < kMaxTimingDepth; ++i) GraphicsPerf::Push(0xff00ff00, "nested");
    ASSERT_EQ(GraphicsPerf::Depth(), kMaxTimingDepth);
    GraphicsPerf::Push(0xff0000ff, "too deep");
    EXPECT_EQ(GraphicsPerf::Depth(), kMaxTimingDepth);
    // None of the nested blocks has been closed, so the number of blocks equals the depth.
    EXPECT_EQ(GraphicsPerf::BlockCount(), kMaxTimingDepth);
    m_clock.now += 10;
    GraphicsPerf::Pop();  // the ignored one's
    EXPECT_EQ(GraphicsPerf::Depth(), kMaxTimingDepth);
    GraphicsPerf::Pop();
    EXPECT_EQ(GraphicsPerf::Depth(), kMaxTimingDepth - 1);
    EXPECT_EQ(GraphicsPerf::Block(kMaxTimingDepth - 1).end - GraphicsPerf::Block(kMaxTimingDepth - 1).start, 10);
    GraphicsPerf::EndFrame();
}

TEST_F(PerfBlocks, StatisticsStartAfterTheFirstHundredAndOneFrames) {
    // Even frames run at 25 a second and odd ones at 100, yet the minimum and maximum still hold
    // the limits of int, which the first counted frame is bound to replace.
    for (int i = 0; i < 101; ++i) Frame(i % 2 ? 10000 : 40000);
    EXPECT_EQ(GraphicsPerf::ms_minFPS, 2147483647);
    EXPECT_EQ(GraphicsPerf::ms_maxFPS, -2147483647 - 1);
    EXPECT_EQ(GraphicsPerf::ms_avgFPS, 30);
    Frame(10000);  // 100 frames a second
    EXPECT_EQ(GraphicsPerf::ms_minFPS, 100);
    EXPECT_EQ(GraphicsPerf::ms_maxFPS, 100);
    // Each counted frame is averaged with the previous average, in whole numbers: (30 + 100) / 2 =
    // 65, and the next one gives (65 + 25) / 2 = 45.
    EXPECT_EQ(GraphicsPerf::ms_avgFPS, 65);
    GraphicsPerf::ms_TimingOverflow = 15000;  // the flip counts: 1,000,000 / 40,000
    Frame(25000);
    EXPECT_EQ(GraphicsPerf::ms_minFPS, 25);
    EXPECT_EQ(GraphicsPerf::ms_maxFPS, 100);
    EXPECT_EQ(GraphicsPerf::ms_avgFPS, 45);
    // The frame count includes the 101 frames that the statistics passed over: 101 + 1 + 1.
    EXPECT_EQ(GraphicsPerf::ms_frameCount, 103);
}

TEST_F(PerfBlocks, AFrameOfNoTimeLeavesTheStatisticsAlone) {
    // The 102nd frame is the first one counted, so there are real values to compare. With the
    // overflow at zero, Frame(0) has a frame time of 0, for which no rate can be worked out.
    for (int i = 0; i < 102; ++i) Frame(10000);
    const int minimum = GraphicsPerf::ms_minFPS, average = GraphicsPerf::ms_avgFPS;
    Frame(0);
    EXPECT_EQ(GraphicsPerf::ms_minFPS, minimum);
    EXPECT_EQ(GraphicsPerf::ms_avgFPS, average);
}

}  // namespace

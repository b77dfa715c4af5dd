// Time synchronisation: the recommended wait from forty frames of advantage,
// and the idle-input requirement.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/rollback/netplay/TimeSync.h"
#include "tests/support/rollback/NetplayTestSupport.h"

namespace {

using Rollback::GameInput;
using Rollback::TimeSync;

// Only the first byte varies. Two inputs made with the same value differ in nothing but their
// frame number, which the idle check must not count as a change.
GameInput InputOf(int frame, uint8_t value) {
    GameInput input = GameInput::Empty(2);
    input.frame = frame;
    input.bits[0] = value;
    return input;
}

// The cases pin down the order of the steps: average, round with halves going up, then apply the
// limits. Twenty of 5 and twenty of 0 give 100 / 40 = 2.5, which rounds to 3 and passes the
// minimum of 3; an average of 2 gives no wait, 30 is cut to 9, and a negative average gives 0.
TEST(TimeSync, RecommendsTheRoundedAverageWithinItsLimits) {
    struct Case {
        const char* what;
        std::vector<int> advantages;  // one per frame 0..39
        int wait;
    };
    // The tail lets calls nest: repeat(20, 7, repeat(20, 0)) is twenty sevens followed by twenty
    // zeros. Each case must come to 40 entries, since the loop below reads indices 0 to 39.
    auto repeat = [](int count, int value, std::vector<int> tail = {}) {
        std::vector<int> v(static_cast<size_t>(count), value);
        v.insert(v.end(), tail.begin(), tail.end());
        return v;
    };
    const Case cases[] = {
        {"forty of 4", repeat(40, 4), 4},
        {"twenty of 7, twenty of 0 (3.5 rounds up)", repeat(20, 7, repeat(20, 0)), 4},
        {"twenty of 5, twenty of 0 (2.5 rounds to 3)", repeat(20, 5, repeat(20, 0)), 3},
        {"forty of 2", repeat(40, 2), 0},
        {"forty of 3", repeat(40, 3), 3},
        {"forty of 30", repeat(40, 30), 9},
        {"forty of -6", repeat(40, -6), 0},
    };
    for (const Case& c : cases) {
        TimeSync sync;
        for (int f = 0; f < 40; f++) sync.add_local_frames_ahead(InputOf(f, 1), c.advantages[static_cast<size_t>(f)]);
        EXPECT_EQ(sync.recommend_frame_wait_duration(false), c.wait) << c.what;
    }
}

TEST(TimeSync, IdleRequirementRefusesAfterAnyChangeInTheLastTen) {
    TimeSync idle;
    for (int f = 0; f < 40; f++) idle.add_local_frames_ahead(InputOf(f, 1), 6);
    EXPECT_EQ(idle.recommend_frame_wait_duration(true), 6);

    TimeSync busy;
    // The last ten frames are 30 to 39, so the single different input at 34 is within them. The
    // advantages equal those of the idle case, which leaves the input as the only reason for a
    // refusal.
    for (int f = 0; f < 40; f++) busy.add_local_frames_ahead(InputOf(f, f == 34 ? 2 : 1), 6);
    {
        rollback_test::LogCapture capture;
        EXPECT_EQ(busy.recommend_frame_wait_duration(true), 0);
        // Asked again without the requirement, the same object still answers 6: the refusal has
        // not used up or cleared the recorded advantages.
        EXPECT_EQ(busy.recommend_frame_wait_duration(false), 6);
        // Frame 34 sits in entry 4 of the last ten.
        EXPECT_NE(capture.take().find("iteration 6:  rejecting due to input stuff at position 4...!!!\n"),
                  std::string::npos);
    }

    // The average is taken over all forty entries even when few are filled: 5 * 40 / 40 = 5.
    // Dividing by the five frames seen would give 40, cut to 9.
    TimeSync fresh;  // fewer than ten inputs sent: not idle yet
    for (int f = 0; f < 5; f++) fresh.add_local_frames_ahead(InputOf(f, 1), 40);
    EXPECT_EQ(fresh.recommend_frame_wait_duration(false), 5);
    EXPECT_EQ(fresh.recommend_frame_wait_duration(true), 0);
}

}  // namespace

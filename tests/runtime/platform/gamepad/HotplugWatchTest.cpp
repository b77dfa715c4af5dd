// The hot-plug watch on folders of the test's own, and the gate that decides
// from its notices whether a poll asks the system about its devices.
#include "runtime/platform/gamepad/HotplugWatch.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

class Watch : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = fs::temp_directory_path() / ("kestova-hotplug-" + std::to_string(::getpid()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }
    // Waits (bounded) for the watch to have seen more than `seen` changes.
    static bool NoticedAfter(HotplugWatch& watch, uint64_t seen) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end) {
            if (watch.Notices() > seen) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    fs::path m_dir;
};

TEST_F(Watch, ANodeMadeRemovedOrOpenedUpInAWatchedFolderIsNoticed) {
    HotplugWatch watch({m_dir.string()});
    ASSERT_TRUE(watch.Watching());
    EXPECT_EQ(watch.Notices(), 0u);
    const fs::path node = m_dir / "event3";
    std::ofstream(node).put('x');
    ASSERT_TRUE(NoticedAfter(watch, 0));
    // The device manager opens a new node up after making it.
    uint64_t seen = watch.Notices();
    fs::permissions(node, fs::perms::all);
    ASSERT_TRUE(NoticedAfter(watch, seen));
    seen = watch.Notices();
    fs::remove(node);
    EXPECT_TRUE(NoticedAfter(watch, seen));
}

// On a machine that never had an input device its folder is not there: it is
// watched from the moment its parent says it was made, and again after it went.
TEST_F(Watch, AFolderMadeLaterIsWatchedFromThenOn) {
    const fs::path input = m_dir / "input";
    HotplugWatch watch({input.string(), m_dir.string()});
    ASSERT_TRUE(watch.Watching());
    fs::create_directory(input);
    ASSERT_TRUE(NoticedAfter(watch, 0));
    for (int round = 0; round < 2; ++round) {
        const uint64_t seen = watch.Notices();
        std::ofstream(input / "js0").put('x');
        ASSERT_TRUE(NoticedAfter(watch, seen)) << "round " << round;
        const uint64_t before = watch.Notices();
        fs::remove_all(input);
        ASSERT_TRUE(NoticedAfter(watch, before));
        const uint64_t gone = watch.Notices();
        fs::create_directory(input);
        ASSERT_TRUE(NoticedAfter(watch, gone));
    }
}

TEST_F(Watch, NoFolderToWatchMeansNothingIsWatched) {
    HotplugWatch watch({(m_dir / "absent").string()});
    EXPECT_FALSE(watch.Watching());
}

using Clock = HotplugGate::Clock;

TEST(HotplugGate, LooksOnlyWhenTheDevicesMayHaveChanged) {
    const Clock::time_point t0 = Clock::now();
    const auto later = [&](std::chrono::milliseconds d) { return t0 + d; };
    constexpr auto kSettle = HotplugGate::kSettle;
    struct Poll {
        bool watching;
        uint64_t notices;
        int devices;
        bool anyOpen;
        std::chrono::milliseconds at;
        bool look;
        const char* why;
    };
    const std::chrono::milliseconds frame{16};
    const Poll polls[] = {
        {true, 0, 0, false, frame * 0, true, "the first poll"},
        {true, 0, 0, false, frame * 1, false, "nothing attached, nothing noticed"},
        {true, 0, 0, false, frame * 2, false, "still at rest"},
        {true, 1, 0, false, frame * 3, true, "a notice"},
        {true, 1, 0, false, frame * 3 + kSettle - frame, true, "the back end may hear of it later"},
        {true, 1, 0, false, frame * 3 + kSettle, false, "settled"},
        {true, 1, 1, false, frame * 4 + kSettle, true, "a device the program attached itself"},
        {true, 1, 1, false, frame * 5 + kSettle, false, "counted already"},
        {true, 1, 1, true, frame * 6 + kSettle, true, "an open controller is read every poll"},
        {true, 1, 1, true, frame * 7 + kSettle, true, "and the next"},
        {true, 1, 0, false, frame * 8 + kSettle, true, "it went"},
        {true, 1, 0, false, frame * 9 + kSettle, false, "at rest again"},
        {false, 1, 0, false, frame * 10 + kSettle, true, "no watch: every poll looks"},
    };
    HotplugGate gate;
    for (const Poll& p : polls)
        EXPECT_EQ(gate.MustLook(p.watching, p.notices, p.devices, p.anyOpen, later(p.at)), p.look) << p.why;
}

}  // namespace

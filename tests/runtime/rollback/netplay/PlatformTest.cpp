// The netplay library's services: configuration from the environment, the log
// (switched by "ggpo_log", read once; prefix of elapsed seconds; the log file)
// and the assertion path.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "runtime/rollback/netplay/Log.h"
#include "runtime/rollback/netplay/RollbackPlatform.h"
#include "tests/support/core/TestEnvironment.h"
#include "tests/support/rollback/NetplayTestSupport.h"

namespace {

using Rollback::Log;
using Rollback::LogResetForTesting;
using Rollback::RollbackPlatform;
using rollback_test::FakeClock;
using rollback_test::ScopedEnv;

// What one Log call writes to standard output with "ggpo_log" as given.
std::string LoggedWith(const char* setting) {
    // A null setting becomes nullopt, so the cases can tell an unset variable from an empty one.
    ScopedEnv log("ggpo_log", setting ? std::optional<std::string>(setting) : std::nullopt);
    // Without this, a log file setting inherited from the environment could send the line away
    // from standard output, where the capture looks for it.
    ScopedEnv file("ggpo_log_file", std::nullopt);
    // Log keeps the setting it has read, so the reset has to come after the variable is set and
    // before the call.
    LogResetForTesting();
    testing::internal::CaptureStdout();
    Log("line %d\n", 7);
    std::string out = testing::internal::GetCapturedStdout();
    // Forgets the setting just read, so the next case or test starts with a fresh read.
    LogResetForTesting();
    return out;
}

TEST(NetplayPlatform, LogIsOnOnlyForTrueInAnyCase) {
    struct Case {
        const char* setting;
        bool on;
    } cases[] = {{"true", true}, {"TRUE", true}, {"True", true},  {"1", false},
                 {"yes", false}, {"", false},    {nullptr, false}};
    for (const Case& c : cases) {
        const std::string out = LoggedWith(c.setting);
        // A search rather than an equality, because the line starts with a time prefix.
        EXPECT_EQ(out.find("line 7\n") != std::string::npos, c.on)
            << (c.setting ? c.setting : "(unset)") << ": " << out;
        // When off, even the prefix must be missing, which the search above would not notice.
        if (!c.on) {
            EXPECT_EQ(out, "");
        }
    }
}

// Parsing stops at the first character that is not a digit, so "120ms" gives 120. Text without
// leading digits, an empty value and an unset variable all give 0, which a caller therefore cannot
// tell from a configured 0.
TEST(NetplayPlatform, ConfigIntReadsLeadingDigits) {
    struct Case {
        const char* value;
        int expected;
    } cases[] = {{"120ms", 120}, {"fast", 0}, {"", 0}, {"35", 35}, {nullptr, 0}};
    for (const Case& c : cases) {
        ScopedEnv env("ggpo_network_delay", c.value ? std::optional<std::string>(c.value) : std::nullopt);
        EXPECT_EQ(RollbackPlatform::GetConfigInt("ggpo_network_delay"), c.expected) << (c.value ? c.value : "(unset)");
    }
}

TEST(NetplayPlatform, LogLinesCarryTheSecondsSinceTheFirst) {
    // The start value is not zero on purpose: the prefix must be relative to the first line. The
    // clock reads 1000, 6007 and 62234, which print as 0.000, 5.007 and 61.234.
    FakeClock clock(1000);
    rollback_test::LogCapture capture;
    Log("first\n");
    clock.advance(5007);
    Log("second %s\n", "line");
    clock.advance(61234 - 5007);
    Log("third\n");
    EXPECT_EQ(capture.take(), "0.000 : first\n5.007 : second line\n61.234 : third\n");
}

TEST(NetplayPlatform, TheLogSettingIsReadOnce) {
    {
        ScopedEnv off("ggpo_log", std::nullopt);
        LogResetForTesting();
        testing::internal::CaptureStdout();
        Log("before\n");
        // The variable changes after the first Log call has read it, so the second call must still
        // follow the old value. The block below checks the opposite direction.
        test_env::Set("ggpo_log", "true");
        Log("after\n");
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    }
    {
        ScopedEnv on("ggpo_log", "true");
        LogResetForTesting();
        testing::internal::CaptureStdout();
        Log("before\n");
        test_env::Set("ggpo_log", "false");
        Log("after\n");
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find("before"), std::string::npos);
        EXPECT_NE(out.find("after"), std::string::npos);
    }
    // Drops the "true" read above, which would otherwise stay in force for later tests in this
    // process.
    LogResetForTesting();
}

TEST(NetplayPlatform, LogFileTakesTheLinesInTheWorkingFolder) {
    // The process id keeps test processes running at the same time out of each other's folder.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("netplay-log-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    // The working folder belongs to the whole process, so it is put back before the results are
    // checked.
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    {
        ScopedEnv on("ggpo_log", "true");
        ScopedEnv file("ggpo_log_file", "TRUE");
        FakeClock clock(1000);  // the prefix counts from the first line, whatever the machine's load
        LogResetForTesting();
        testing::internal::CaptureStdout();
        Log("to the file %d\n", 3);
        // With the file on, the line goes there instead of to standard output, not to both.
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        LogResetForTesting();  // closes the file
    }
    std::filesystem::current_path(previous);
    std::ifstream in(dir / ("log-" + std::to_string(getpid()) + ".log"));
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "0.000 : to the file 3\n");
    std::filesystem::remove_all(dir);
}

TEST(NetplayPlatform, ClockCountsFromItsFirstRead) {
    const uint32_t first = RollbackPlatform::GetCurrentTimeMS();
    const uint32_t second = RollbackPlatform::GetCurrentTimeMS();
    // Two reads can fall within the same millisecond, so equal values are fine.
    EXPECT_GE(second, first);
    FakeClock clock(42);
    // An installed fake clock is returned as it stands, without subtracting the first real read.
    EXPECT_EQ(RollbackPlatform::GetCurrentTimeMS(), 42u);
}

// The real path: the text on standard error, the process ends with status 0.
TEST(NetplayPlatformDeathTest, BrokenContractEndsTheProcessWithItsText) {
    // This style runs the test binary again for the child instead of continuing from a bare fork,
    // which matters if other threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const int value = 3;
    // The line and process numbers are matched as digits, since the child has its own process id.
    // The path is expected without its extension.
    EXPECT_EXIT(NETPLAY_ASSERT(value == 4), testing::ExitedWithCode(0),
                "Assertion: value == 4 @ runtime/rollback/netplay/PlatformTest:[0-9]+ \\(pid:[0-9]+\\)");
}

TEST(NetplayPlatform, AssertionActionCanBeReplacedForTests) {
    std::string seen;
    RollbackPlatform::SetAssertionActionForTesting([&](const char* text) {
        seen = text;
        // Throwing leaves the failed assertion without ending the process, which lets the test go
        // on.
        throw std::runtime_error(text);
    });
    testing::internal::CaptureStderr();
    EXPECT_THROW(NETPLAY_ASSERT(1 + 1 == 3), std::runtime_error);
    const std::string err = testing::internal::GetCapturedStderr();
    // The action holds a reference to the local string, so it must be removed before this test
    // returns.
    RollbackPlatform::SetAssertionActionForTesting(nullptr);
    EXPECT_NE(seen.find("Assertion: 1 + 1 == 3 @ runtime/rollback/netplay/PlatformTest:"), std::string::npos) << seen;
    // The replacement changes only what happens after the report: the same text must still reach
    // standard error.
    EXPECT_NE(err.find(seen), std::string::npos) << err;
}

}  // namespace

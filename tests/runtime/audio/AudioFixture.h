// What the audio tests share: the host's default functions installed, a log
// that keeps every line, and a steady clock and sleep that tests move by hand.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace audiotest {

// The fake clock's now, in nanoseconds, and the sleeps it was asked for.
extern std::atomic<int64_t> g_now;
extern std::atomic<int> g_sleeps;

// Installs the fake clock, and a thread table whose sleep moves it.
void UseFakeClock(int64_t start);
void UseRealClock();

// The lines logged since the fixture started: (level, text).
std::vector<std::pair<int, std::string>> LoggedLines();
bool Logged(const std::string& text);
void ClearLog();

class AudioTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

}  // namespace audiotest

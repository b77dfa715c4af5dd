// Loads Tovarin's packed data file in this process with the application's
// compiled tables bound, the way `tovarin` starts, on a fixed clock. The app
// test folders share it through their build.cmake.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/core/support/Timing.h"
#include "runtime/core/values/ZVRValue.h"

// A clock that moves only when slept on.
class FixedClock : public TimingClock {
public:
    int64_t now = 1000000;
    int64_t NowMicros() override { return now; }
    void SleepMicros(int64_t micros) override { now += micros > 0 ? micros : 1; }
};

// The repository's root and the assets' description.
std::string App_SourceRoot();
std::string App_Description();

class AppTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Packs the assets' description and loads it through both passes.
    bool LoadTovarin();
    // Calls a built-in by name with real or text arguments.
    ZVRValue CallBuiltin(const char* name, const std::vector<ZVRValue>& args);
    std::vector<uint8_t> m_file;
    FixedClock m_clock;
};

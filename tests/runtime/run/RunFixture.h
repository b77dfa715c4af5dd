// Shared set-up of the runner tests: a clean runner state, captured console
// output, a fake clock, and the tables of the test compiled application.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/core/support/Timing.h"
#include "runtime/run/startup/Binding.h"

// A clock that moves only when slept on or advanced.
class FakeClock : public TimingClock {
public:
    int64_t now = 1000000;
    int64_t slept = 0;
    int sleeps = 0;
    int64_t NowMicros() override { return now; }
    void SleepMicros(int64_t micros) override {
        ++sleeps;
        const int64_t step = micros > 0 ? micros : 1;
        slept += micros > 0 ? micros : 0;
        now += step;
    }
};

// The test compiled application's tables; InitLLVM hands these over.
struct TestAppTables {
    std::vector<std::string> varNames;
    std::vector<std::string> funcNames;
    std::vector<std::string> codeNames;  // each with a reference record
    int globals = 0;
    int instances = 0;
};
void TestApp_Set(const TestAppTables& tables);
CompiledVarRef& TestApp_Var(size_t i);
CompiledFuncRef& TestApp_Func(size_t i);
CompiledScriptRef& TestApp_CodeRef(size_t i);

class RunTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // The console output since SetUp (or the last ClearOutput).
    const std::string& Output() const;
    void ClearOutput();
    // Loads a file through both passes; the file is kept alive by the fixture.
    bool LoadBoth(std::vector<uint8_t> file);
    std::vector<uint8_t> m_file;
    bool m_headerPassDone = false;  // a second load in one test registers the built-ins afresh
    FakeClock m_clock;
};

// Shared set-up of the time-source tests: fresh roots and registry, captured
// debug-console output, recording callbacks, and calls of the built-ins by name.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "runtime/core/values/RValue.h"
#include "tests/support/core/MadeValues.h"

// One call of a recording callback: the frame it ran in and its arguments.
struct CallRecord {
    int64_t frame;
    std::vector<double> args;
};
extern std::vector<CallRecord> g_calls;
extern int64_t g_frame;
// Run inside the recording callback after it records (may be null).
extern void (*g_onCall)();

namespace tstest {

inline RValue Num(double d) { return madevalues::Number(d); }
using madevalues::Ref;
using madevalues::Undefined;
// A method value of the recording callback, and its built-in index as a number.
RValue Method();
RValue Index();
// A new array value of numbers (release with FREE_RValue).
RValue Array(std::initializer_list<double> items);

// Calls a registered built-in; the result is left for the caller to release.
RValue Call(const char* name, std::vector<RValue> args);
// The error text a call raises, or "" when it raises none.
std::string ErrorOf(const char* name, std::vector<RValue> args);
// The id in a time-source reference result (-2 when the result is not one).
int32_t IdOf(const RValue& v);

}  // namespace tstest

class TimeSourceTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Runs frames: one real-time frame start and the time-source phase, with
    // `micros` of real and game time each.
    void Frames(int count, int64_t micros = 16667);
    const std::string& Output() const;
    void ClearOutput();
    int64_t m_clock = 1000000;
};

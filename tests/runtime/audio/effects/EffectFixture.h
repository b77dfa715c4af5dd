// What the effect tests share: the engine's default allocator (or one that
// always fails) and a log that keeps its lines, parameter arrays, device
// properties, and blocks made in the test (constants, impulses, sines).
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <initializer_list>
#include <string>
#include <vector>

#include "runtime/audio/core/DeviceProps.h"

namespace effecttest {

// One value per parameter index, 0 (bypass) first; the rest are 0.
using Params = std::array<double, 8>;
Params P(std::initializer_list<double> values);

ZVAL_DeviceProps Device(int rate, int channels);

// Interleaved blocks.
std::vector<float> Constant(int channels, int frames, float value);
std::vector<float> Impulse(int channels, int frames, float value = 1.0f);
// Every channel carries the same sine.
std::vector<float> Sine(int channels, int frames, double freq, int rate, double amplitude = 0.5);

// The largest |a[i] - b[i]|.
double MaxDifference(const std::vector<float>& a, const std::vector<float>& b);

class EffectTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // From now on every engine allocation fails.
    static void FailAllocations();
    static int LinesLogged();
};

}  // namespace effecttest

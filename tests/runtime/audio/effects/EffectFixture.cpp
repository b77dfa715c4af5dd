/*
 * Builds the inputs for the effect tests and controls the engine state they run against. SetUp
 * installs the default allocator and a log function that only counts, then zeroes the count, so
 * each test starts from the same state. FailAllocations swaps in an allocator that returns null,
 * and TearDown puts the default back so that the failure cannot reach the next test.
 */
#include "tests/runtime/audio/effects/EffectFixture.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "runtime/audio/zval/HostSetup.h"

namespace effecttest {

namespace {

int g_lines = 0;

void CountLine(int, const char*) { ++g_lines; }

void* NoMemory(size_t) { return nullptr; }
void* NoAlignedMemory(size_t, size_t) { return nullptr; }
void FreeNothing(void*) {}

}  // namespace

Params P(std::initializer_list<double> values) {
    // Starts all zero, so only the listed values need copying. The list may hold at most eight, as
    // the copy does not check.
    Params params{};
    std::copy(values.begin(), values.end(), params.begin());
    return params;
}

ZVAL_DeviceProps Device(int rate, int channels) {
    ZVAL_DeviceProps props;
    props.sampleRate = rate;
    props.numChannels = channels;
    return props;
}

std::vector<float> Constant(int channels, int frames, float value) {
    // Widening before the multiplication keeps the product out of int.
    return std::vector<float>(size_t(channels) * frames, value);
}

std::vector<float> Impulse(int channels, int frames, float value) {
    std::vector<float> block = Constant(channels, frames, 0.0f);
    for (int c = 0; c < channels; ++c) block[c] = value;
    return block;
}

std::vector<float> Sine(int channels, int frames, double freq, int rate, double amplitude) {
    std::vector<float> block(size_t(channels) * frames);
    for (int f = 0; f < frames; ++f) {
        const float value = static_cast<float>(amplitude * std::sin(2.0 * M_PI * freq * f / rate));
        for (int c = 0; c < channels; ++c) block[size_t(f) * channels + c] = value;
    }
    return block;
}

double MaxDifference(const std::vector<float>& a, const std::vector<float>& b) {
    double largest = 0.0;
    // Only the common length is compared, so a difference in size goes unnoticed.
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        largest = std::max(largest, double(std::fabs(a[i] - b[i])));
    return largest;
}

void EffectTest::SetUp() {
    ZVAL_SetAllocatorFunctions(nullptr);
    // Static, so the pointer handed to the engine stays valid after SetUp returns.
    static constexpr zval_log_fns_t kCount = {&CountLine};
    ZVAL_SetLogFunctions(&kCount);
    g_lines = 0;
}

void EffectTest::TearDown() { ZVAL_SetAllocatorFunctions(nullptr); }

void EffectTest::FailAllocations() {
    static constexpr zval_alloc_fns_t kNone = {&NoMemory, &NoAlignedMemory, &FreeNothing};
    ZVAL_SetAllocatorFunctions(&kNone);
}

int EffectTest::LinesLogged() { return g_lines; }

}  // namespace effecttest

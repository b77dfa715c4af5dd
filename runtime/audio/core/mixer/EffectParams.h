// What every effect shares for its parameters: clamping to a range, the two
// ways a change is smoothed (a 720-frame linear ramp and a one-pole glide),
// and the hand-over of values written on the main thread to Process on the
// mixing thread.
#pragma once

#include <array>
#include <atomic>
#include <cfloat>
#include <cstdint>

// The upper bound of a parameter that has none.
constexpr double kNoUpperBound = DBL_MAX;

// min(upper, value), then max(that, lower): a value that is not a number
// becomes the lower bound.
double ClampParam(double value, double lower, double upper);
// An integer parameter: clamped, then truncated toward zero.
int ClampIntParam(double value, int lower, int upper);

// A value that moves linearly to a new target over 720 frames, whatever the
// device rate. Advance once per frame before the frame is processed.
struct LinearRampParam {
    static constexpr int32_t kLength = 720;

    // Target and current at once, no ramp running.
    void Reset(double value);
    // A new 720-frame ramp from wherever current stands.
    void Set(double value);
    void Advance();
    float Get() const { return current; }

    float target = 0.0f;
    float current = 0.0f;
    float step = 0.0f;
    int32_t remaining = 0;
    int32_t length = kLength;
};

// A value that glides towards its target, with a time constant of about 38
// frames whatever the device rate. Advance once per frame.
struct OnePoleParam {
    static constexpr double kB = 0.02584021599565367;
    static constexpr double kA = 0.9741597840043463;  // exp(-2 pi 200 / 48000), pi in single precision

    // Target and current at once.
    void Reset(double value);
    void SetTarget(double value) { target = value; }
    void Advance() { current = current * a + target * b; }

    double target = 0.0;
    double b = kB;
    double a = kA;
    double current = 0.0;
};

// Values of parameters posted by the main thread and taken by the mixing
// thread at the start of Process. Each parameter is one atomic double, so
// Process sees a value old or new but never torn; several posts of one
// parameter between two takes leave the last. Allocation-free on both sides.
class PostedParams {
public:
    static constexpr int kCapacity = 8;  // parameter indices 0-7

    // Main thread. An index outside 0-7 is ignored.
    void Post(int index, double value);
    // Mixing thread: calls apply(index, value) for every parameter posted
    // since the last take, in index order.
    template <typename Apply>
    void Take(Apply&& apply) {
        uint32_t posted = m_posted.exchange(0, std::memory_order_acquire);
        for (int index = 0; posted != 0; ++index, posted >>= 1) {
            if (posted & 1u) apply(index, m_values[index].load(std::memory_order_relaxed));
        }
    }

    // Whether a parameter was posted since the last take.
    bool Pending() const { return m_posted.load(std::memory_order_acquire) != 0; }

private:
    std::array<std::atomic<double>, kCapacity> m_values{};
    std::atomic<uint32_t> m_posted{0};
};

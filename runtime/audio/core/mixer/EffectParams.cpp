/*
 * Clamps parameter values, smooths their changes and posts them across threads.
 */
#include "runtime/audio/core/mixer/EffectParams.h"

double ClampParam(double value, double lower, double upper) {
    // Written so that a NaN fails both comparisons and ends at the lower bound.
    const double below = upper < value ? upper : value;
    return below > lower ? below : lower;
}

int ClampIntParam(double value, int lower, int upper) { return static_cast<int>(ClampParam(value, lower, upper)); }

void LinearRampParam::Reset(double value) {
    target = current = static_cast<float>(value);
    step = 0.0f;
    remaining = 0;
}

void LinearRampParam::Set(double value) {
    target = static_cast<float>(value);
    const float difference = target - current;
    // From 0 to 1 the step is 1/720; a Set during a ramp starts from the value reached, without a
    // jump.
    step = static_cast<float>(double(difference) / length);
    remaining = length;
}

void LinearRampParam::Advance() {
    if (remaining < 1) {
        // Assigning the target drops the rounding error that the added steps gathered.
        current = target;
        step = 0.0f;
        remaining = 0;
    } else {
        current += step;
        --remaining;
    }
}

void OnePoleParam::Reset(double value) { target = current = value; }

void PostedParams::Post(int index, double value) {
    if (index < 0 || index >= kCapacity) return;
    m_values[index].store(value, std::memory_order_relaxed);
    // The release after the store means a Take that sees the bit also sees this value or a later
    // one.
    m_posted.fetch_or(1u << index, std::memory_order_release);
}

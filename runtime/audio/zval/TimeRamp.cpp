/*
 * Moves values over time in steps. Set either takes the target at once or records the ramp and
 * lists the parameter; UpdateRampingParams then calls Update on the listed ones until their end
 * time passes. The value changes only in those calls, so Get between two ticks returns the last
 * tick's value.
 */
#include "runtime/audio/zval/TimeRamp.h"

#include <algorithm>

#include "runtime/audio/core/host/SteadyClock.h"

std::forward_list<TimeRampedParamLinear*> rampingParams;

TimeRampedParamLinear::TimeRampedParamLinear(float initial) : m_value(initial), m_start(initial), m_target(initial) {}

TimeRampedParamLinear::~TimeRampedParamLinear() { Unlist(); }

void TimeRampedParamLinear::Unlist() { rampingParams.remove(this); }

void TimeRampedParamLinear::Set(float target, int64_t durationMs) {
    // Taken off first so that a parameter is listed at most once and a new call replaces a ramp
    // under way.
    Unlist();
    const int64_t now = zval::SteadyNow();
    if (durationMs <= 0) {
        m_value = m_target = target;
        m_endTime = now;
        return;
    }
    const int64_t duration = durationMs * zval::kNanosPerMilli;
    // Starting from the current value avoids a jump: a fade from 1 to 0 interrupted at 0.5 goes on
    // from 0.5.
    m_start = m_value;
    m_target = target;
    m_delta = target - m_start;
    m_startTime = now;
    m_endTime = now + duration;
    m_inverseDuration = static_cast<float>(1.0 / double(duration));
    rampingParams.push_front(this);
}

bool TimeRampedParamLinear::Update() {
    const int64_t now = zval::SteadyNow();
    if (now < m_endTime) {
        const float progress = std::clamp(float(now - m_startTime) * m_inverseDuration, 0.0f, 1.0f);
        m_value = m_start + progress * m_delta;
        return true;
    }
    // Takes the target itself, so rounding in the interpolation leaves no remainder.
    m_value = m_target;
    return false;
}

void UpdateRampingParams() {
    rampingParams.remove_if([](TimeRampedParamLinear* param) { return !param->Update(); });
}

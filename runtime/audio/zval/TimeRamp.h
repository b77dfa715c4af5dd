// TimeRampedParamLinear: a value (a voice's, an emitter's or an audio
// group's gain) that moves linearly to a target over a duration on the
// steady clock. A ramp under way stands on the list rampingParams, which the
// engine tick updates, dropping each ramp that has reached its end. The list
// is main-thread only; a parameter leaves it when it is destroyed, so the
// list never holds a parameter that is gone.
#pragma once

#include <cstdint>
#include <forward_list>

class TimeRampedParamLinear {
public:
    explicit TimeRampedParamLinear(float initial);
    ~TimeRampedParamLinear();
    TimeRampedParamLinear(const TimeRampedParamLinear&) = delete;
    TimeRampedParamLinear& operator=(const TimeRampedParamLinear&) = delete;

    float Get() const { return m_value; }
    // Ramps from the current value to the target over `durationMs`
    // milliseconds; a duration of 0 or less takes the target at once.
    void Set(float target, int64_t durationMs);
    // Moves the value to where the ramp stands now; false once it is over.
    bool Update();

private:
    void Unlist();

    float m_value;
    float m_start;
    float m_target;
    float m_delta = 0.0f;
    int64_t m_startTime = 0;  // steady-clock nanoseconds
    int64_t m_endTime = 0;
    float m_inverseDuration = 0.0f;  // per nanosecond
};

// Every parameter whose ramp is under way, newest first.
extern std::forward_list<TimeRampedParamLinear*> rampingParams;

// The tick's pass over the list: updates every ramp and drops those at their end.
void UpdateRampingParams();

// When the window's event pump runs.
#include "runtime/platform/window/EventPumpGate.h"

bool EventPumpGate::MustPump(bool waiting, Clock::time_point now) {
    if (waiting) m_settleUntil = now + kSettle;
    // The first call pumps whatever the clock says, since m_lastPump holds no real time before it.
    const bool pump = !m_started || waiting || now < m_settleUntil || now - m_lastPump >= kBeat;
    if (pump) m_lastPump = now;
    m_started = true;
    return pump;
}

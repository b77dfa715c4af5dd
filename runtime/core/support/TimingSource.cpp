// The frame timer.
#include "runtime/core/support/TimingSource.h"

#include "runtime/core/support/Timing.h"

CTimingSource g_GameTimer;

void CTimingSource::Reset() {
    m_total.store(0);
    m_lastTime.store(m_frameRate > 0 ? Timing_Time() : 0);
    m_lastDelta.store(0);
    m_paused = false;
}

void CTimingSource::SetFrameRate(double rate) {
    m_frameRate = rate;
    Reset();
}

void CTimingSource::Update() {
    int64_t now;
    const int64_t last = m_lastTime.load();
    if (m_frameRate > 0 && m_fixedRate)
        now = last + static_cast<int64_t>(1000000.0 / m_frameRate);
    else
        now = Timing_Time();
    const int64_t delta = now - last;
    m_lastDelta.exchange(delta);
    if (!m_paused) m_total.fetch_add(delta);
    m_lastTime.exchange(now);
}

double CTimingSource::GetFPS() const {
    if (m_frameRate > 0 && m_fixedRate) return m_frameRate;
    const int64_t delta = m_lastDelta.load();
    if (delta > 0) return 1000000.0 / static_cast<double>(delta);
    return 30.0;
}

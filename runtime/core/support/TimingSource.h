// The frame timer: total and last-delta time in microseconds, fixed-rate or
// clock-driven, giving the room speed and the measured frame rate.
#pragma once

#include <atomic>
#include <cstdint>

class CTimingSource {
public:
    CTimingSource() = default;
    void Reset();
    void Update();
    void SetFrameRate(double rate);
    double GetFPS() const;
    double GetFrameRate() const { return m_frameRate; }
    bool IsFixedRate() const { return m_fixedRate; }
    void SetFixedRate(bool on) { m_fixedRate = on; }
    void SetPaused(bool on) { m_paused = on; }
    int64_t GetTotal() const { return m_total.load(); }
    int64_t GetLastDelta() const { return m_lastDelta.load(); }

private:
    std::atomic<int64_t> m_total{0};
    std::atomic<int64_t> m_lastTime{0};
    bool m_paused = false;
    bool m_fixedRate = true;
    double m_frameRate = 0.0;
    std::atomic<int64_t> m_lastDelta{0};
};

// The game timer: created with frame rate 0 and fixed rate on.
extern CTimingSource g_GameTimer;

// EventPumpGate: whether a frame runs the window system's event pump. The
// pump reads the display connection each time it runs (a system call, its
// locks and a flush), which at 60 frames a second was most of a resting
// window's own cost outside the game. The window asks first whether anything
// waits, which needs no read; the gate then says whether to pump anyway:
// for a while after anything came, since the pump does work of its own
// some time after the input that caused it (a focus change is handed on a
// moment later), and now and then regardless, for work that comes by no
// queue the window can see (the screen saver's keep-alive, an input
// method's messages).
#pragma once

#include <chrono>

class EventPumpGate {
public:
    using Clock = std::chrono::steady_clock;
    // Pumping goes on every frame this long after anything waited.
    static constexpr std::chrono::milliseconds kSettle{1000};
    // At rest the pump still runs this often.
    static constexpr std::chrono::milliseconds kBeat{250};

    // `waiting`: the window system or the event queue holds something.
    bool MustPump(bool waiting, Clock::time_point now);

private:
    bool m_started = false;
    Clock::time_point m_settleUntil{};
    Clock::time_point m_lastPump{};
};

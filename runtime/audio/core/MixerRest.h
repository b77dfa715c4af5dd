// MixerRest: lets the output's render thread sleep while the mix has nothing
// to do. Pulling a silent period every few milliseconds would wake that
// thread dozens of times a second in a program that plays no sound. The
// render thread takes a ticket before it mixes; once a pass turned out quiet
// it rests on that ticket, and anything that may give the mix work (a source
// starting, the engine's tick finding the mix busy, the device stopping or
// closing) wakes it. A wake between the ticket and the rest ends the rest at
// once, so no wake is lost. One rest for the process: there is one mixer.
//
// A starting source wakes the rest itself; the other ways the mix can get
// work (a bus's effects, bypass, gain or emitters, a source's state) only
// count a change here, and the engine's tick looks at the whole mix again
// only after one. Walking every source and bus under the mixer's locks each
// frame, for the same quiet answer, was most of a resting program's audio
// work.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

class MixerRest {
public:
    using Ticket = uint64_t;

    // The wakes so far; a rest on this ticket ends at the next one.
    Ticket Take();
    // Sleeps until a wake after `ticket` or until `bound` has passed. True
    // when a wake ended it (or had come already), false at the bound.
    bool Rest(Ticket ticket, std::chrono::milliseconds bound);
    // Ends the rest at once, or the next one on a ticket taken before now.
    void Wake();
    // Whether the render thread is in a rest now.
    bool Resting();
    // Counts a change that may give a quiet mix work. Called after the
    // change is made, so whoever reads the new count also sees the change.
    void Changed() { m_changes.fetch_add(1); }
    uint64_t Changes() const { return m_changes.load(); }

private:
    std::atomic<uint64_t> m_changes{0};
    std::mutex m_lock;
    std::condition_variable m_woken;
    Ticket m_wakes = 0;
    bool m_resting = false;
};

// The process's rest.
MixerRest& aluMixerRest();

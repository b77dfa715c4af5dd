// The render thread's rest while the mix is quiet.
#include "runtime/audio/core/MixerRest.h"

MixerRest::Ticket MixerRest::Take() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_wakes;
}

bool MixerRest::Rest(Ticket ticket, std::chrono::milliseconds bound) {
    std::unique_lock<std::mutex> hold(m_lock);
    m_resting = true;
    // Testing the counter against the ticket covers a wake that came before the wait as well as a
    // spurious wakeup: with ticket 5 and m_wakes already at 6, this returns true without sleeping.
    const bool woken = m_woken.wait_for(hold, bound, [&] { return m_wakes != ticket; });
    m_resting = false;
    return woken;
}

void MixerRest::Wake() {
    {
        std::lock_guard<std::mutex> hold(m_lock);
        ++m_wakes;
    }
    m_woken.notify_all();
}

bool MixerRest::Resting() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_resting;
}

MixerRest& aluMixerRest() {
    static MixerRest s_rest;
    return s_rest;
}

/*
 * Passes mixed blocks to a debug reader through two slots, with the lock guarding the slot indices
 * while the sample copy runs outside it.
 */
#include "runtime/audio/zval/engine/DebugSignal.h"

#include <cstring>
#include <mutex>

void DebugSignal::Store(const AudioBuffer& block) {
    AudioBuffer& slot = m_buffers[m_write];
    const int channels = block.GetNumChannels();
    const int frames = block.GetNumFrames();
    slot.ExpandToFit(channels, frames);
    if (block.GetData() != nullptr && channels > 0 && frames > 0)
        std::memcpy(slot.GetData(), block.GetData(), sizeof(float) * size_t(channels) * size_t(frames));
    std::lock_guard<zval::mutex> hold(m_lock);
    // While a block is held the write slot stays put, so later blocks overwrite one another there.
    if (m_acquired == kNone) m_write ^= 1;
}

AudioBuffer& DebugSignal::Acquire() {
    std::lock_guard<zval::mutex> hold(m_lock);
    m_acquired = m_write ^ 1;
    return m_buffers[m_acquired];
}

void DebugSignal::Release() {
    std::lock_guard<zval::mutex> hold(m_lock);
    m_acquired = kNone;
}

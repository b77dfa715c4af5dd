// DebugSignal: hands the last mixed block to a debug view without stopping
// the mixer. Two slots: the mixing thread writes into one while the other
// holds the readable block, and flips them after each write unless a reader
// holds the readable one; so a held block is never written.
#pragma once

#include "runtime/audio/core/host/Mutex.h"
#include "runtime/audio/core/mixer/AudioBuffer.h"

class DebugSignal {
public:
    static constexpr int kNone = -1;

    // Mixing thread: copies the block into the write slot, then makes it
    // the readable one unless a reader holds a block.
    void Store(const AudioBuffer& block);
    // Reader: holds the readable block until Release.
    AudioBuffer& Acquire();
    void Release();

private:
    AudioBuffer m_buffers[2];
    zval::mutex m_lock;
    int m_acquired = kNone;
    int m_write = 0;  // changed by the mixing thread only, under the lock
};

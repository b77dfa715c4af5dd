/*
 * Paces a mixing thread by elapsed time instead of by sound hardware. startPlayback launches Loop
 * through Run; Loop converts the time passed into frames and, for each full block, mixes into a
 * buffer nobody plays and advances the sources.
 */
#include "runtime/audio/core/devices/NullDevice.h"

#include "runtime/audio/core/host/Memory.h"
#include "runtime/audio/core/host/SteadyClock.h"
#include "runtime/audio/core/mix/Mix.h"

ALCdevice_null::~ALCdevice_null() {
    // The thread mixes into the buffer, so it must have ended before the buffer is freed.
    m_thread.join();
    zval::free(m_buffer);
}

void ALCdevice_null::startPlayback() {
    if (!m_thread.joinable()) m_thread = zval::thread(&ALCdevice_null::Run, this);
}

void ALCdevice_null::stopPlayback() { m_thread.join(); }

void* ALCdevice_null::Run(void* device) {
    static_cast<ALCdevice_null*>(device)->Loop();
    return nullptr;
}

void ALCdevice_null::Loop() {
    if (m_buffer == nullptr) {
        m_buffer = static_cast<uint8_t*>(
            zval::malloc(size_t(bytesFromFormat(format)) * size_t(channelsFromFormat(format)) * size_t(updateSize)));
    }
    if (frequency <= 0 || updateSize <= 0) return;
    int64_t start = zval::SteadyNow();
    // The period in whole microseconds, as nanoseconds (33,333,000 for 1600
    // frames at 48000 Hz).
    const int64_t period = int64_t(updateSize) * 1000000 / frequency * 1000;
    while (!m_thread.stop_requested()) {
        int64_t available = int64_t(double(frequency) * double(zval::SteadyNow() - start) / 1e9);
        if (available < updateSize) {
            zval::thread::sleep(1);
            continue;
        }
        while (available >= updateSize && !m_thread.stop_requested()) {
            // Moving the start by one period keeps the remainder: after 50 ms, 2400 frames are
            // available, one block of 1600 is mixed and about 800 count towards the next. A late
            // thread catches up with several blocks.
            start += period;
            aluMixData(this, m_buffer, updateSize, true);
            aluAdvanceSource(this, updateSize);
            available -= updateSize;
        }
    }
}

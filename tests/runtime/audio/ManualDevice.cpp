/*
 * Mixes one period at a time on the calling thread and keeps the bytes for reading back. Render
 * resynchronises, mixes and then advances the sources, so the mix comes before the offsets move on
 * for the period.
 */
#include "tests/runtime/audio/ManualDevice.h"

#include <cstring>

#include "runtime/audio/core/devices/OutputDevices.h"
#include "runtime/audio/core/mix/Mix.h"

ManualDevice::ManualDevice(int32_t deviceFormat, int32_t rate) {
    format = deviceFormat;
    frequency = rate;
    initPanning();
}

const std::vector<uint8_t>& ManualDevice::Render(int frames) {
    m_output.assign(size_t(frames) * Channels() * bytesFromFormat(format), 0);
    alcResync(this, frames);
    aluMixData(this, m_output.data(), frames, true);
    aluAdvanceSource(this, frames);
    return m_output;
}

// The format must be 32-bit float, and the frame and channel must lie within the last Render, as
// no bounds are checked.
float ManualDevice::Sample(int frame, int channel) const {
    float value = 0.0f;
    std::memcpy(&value, m_output.data() + (size_t(frame) * Channels() + channel) * sizeof(float), sizeof value);
    return value;
}

int16_t ManualDevice::Sample16(int frame, int channel) const {
    int16_t value = 0;
    std::memcpy(&value, m_output.data() + (size_t(frame) * Channels() + channel) * sizeof(int16_t), sizeof value);
    return value;
}

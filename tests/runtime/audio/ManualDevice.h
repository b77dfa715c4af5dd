// A device for tests and benchmarks: Render mixes and advances one period on
// the calling thread (after the resynchronisation a real output device runs
// first), with whatever steady clock the test installed.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/audio/core/Device.h"

class ManualDevice : public ALCdevice_struct {
public:
    ManualDevice(int32_t format, int32_t rate);

    // One period of `frames` frames; returns the device's output.
    const std::vector<uint8_t>& Render(int frames);
    // A sample of the last output (float or 16-bit formats).
    float Sample(int frame, int channel) const;
    int16_t Sample16(int frame, int channel) const;
    int Channels() const { return channelsFromFormat(format); }

private:
    std::vector<uint8_t> m_output;
};

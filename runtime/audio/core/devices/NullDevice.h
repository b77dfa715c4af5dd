// ALCdevice_null: the output device that stands in when no sound output
// opens. Its own thread mixes a block of the update size whenever that many
// frames have passed on the steady clock, and discards it. It keeps the base
// format (16-bit stereo at 48000 Hz, 1600 frames a block).
#pragma once

#include <cstdint>

#include "runtime/audio/core/Device.h"
#include "runtime/audio/core/host/Thread.h"

class ALCdevice_null : public ALCdevice_struct {
public:
    ALCdevice_null() = default;
    ~ALCdevice_null() override;

    void startPlayback() override;
    void stopPlayback() override;

private:
    static void* Run(void* device);
    void Loop();

    zval::thread m_thread;
    uint8_t* m_buffer = nullptr;  // from the thread's start; freed with the device
};

// ZVAL_DeviceProps: what effects and the mixer know of the output device.
#pragma once

#include <cstdint>

struct ZVAL_DeviceProps {
    int32_t sampleRate = 0;   // frames per second
    int32_t numChannels = 0;  // output channels of the device format
};

// The current context's device, or both fields 0 without a context or device.
ZVAL_DeviceProps ZVAL_DeviceGetProps();

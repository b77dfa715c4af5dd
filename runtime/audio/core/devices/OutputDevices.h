// Opening and closing the output device: the SDL output device when it sets
// up and starts, else the null device, which mixes at the same pace and
// discards the result so that playback positions and end-of-playback events
// go on without sound.
#pragma once

#include <cstdint>

struct ALCdevice_struct;

// The name is not used: the system's default output.
ALCdevice_struct* zvalcOpenDevice(const char* name);
// Stops, closes and deletes the device; 1.
int zvalcCloseDevice(ALCdevice_struct* device);
int32_t zvalcGetError(ALCdevice_struct* device);
// ALC_DEVICE_SPECIFIER: "ZVOpenAL Device" for a device, null without one;
// ALC_CAPTURE_DEVICE_SPECIFIER without a device: the input devices listed anew.
const char* zvalcGetString(ALCdevice_struct* device, int32_t parameter);

// A device's first render after a default-device change: advances every
// source by the frames the switch cost, once.
void alcResync(ALCdevice_struct* device, int frames);

// ALCdevice_struct: the base of every device of the sound core. It holds the
// output format and rate, the number of output slots the mixer fills, the
// speaker each output channel carries and the panning table that turns one
// of 512 directions into a gain per speaker id. initPanning builds the
// layout once, before the device starts; afterwards the render thread reads
// the slot count, speaker list and table without a lock.
#pragma once

#include <cstdint>

#include "runtime/audio/core/Formats.h"

constexpr int kPanningDirections = 512;  // 0 ahead, 128 right, 256 behind, 384 left

struct ALCdevice_struct {
    ALCdevice_struct();
    virtual ~ALCdevice_struct() = default;
    ALCdevice_struct(const ALCdevice_struct&) = delete;
    ALCdevice_struct& operator=(const ALCdevice_struct&) = delete;

    // Rewrites the speaker list in output channel order (entry i: the
    // speaker output channel i carries).
    virtual void ReorderChannels();
    virtual void openPlayback(const char* /*name*/) {}
    virtual void closePlayback() {}
    virtual void resetPlayback() {}
    virtual void startPlayback() {}
    virtual void stopPlayback() {}
    virtual void pausePlayback() {}
    virtual void resumePlayback() {}
    virtual void openRecording(int /*frequency*/, int /*samples*/) {}
    virtual void closeRecording() {}
    virtual void startRecording() {}
    virtual void stopRecording() {}
    virtual void getRecordingData(void* /*destination*/, int /*samples*/) {}
    virtual int getRecordingDataLen() { return 0; }

    // Builds the speaker layout and the panning table for the current
    // format, then calls ReorderChannels.
    void initPanning();

    int32_t errorCode = 0;  // what zvalcGetError reports; nothing sets it
    int32_t format = AL_FORMAT_STEREO16;
    int32_t frequency = 48000;  // Hz
    int32_t updateSize = 1600;  // frames the null device mixes at a time
    uint32_t listenerMask = 1;  // 1: mix through the buses; else the bypass buffer
    int32_t numOutputSlots = 2;
    int32_t speakers[kSpeakerCount] = {};  // speaker id per output channel
    float panningTable[kPanningDirections][kSpeakerCount] = {};
    bool resync = false;  // made after a default-device change
};

// The configuration lookups: there is no configuration store, so each
// returns its default ("stereodup", "scalemix" and "layout" stay unset).
const char* GetConfigValue(const char* block, const char* key, const char* def);
int GetConfigValueInt(const char* block, const char* key, int def);
float GetConfigValueFloat(const char* block, const char* key, float def);
bool GetConfigValueBool(const char* block, const char* key, bool def);
bool ConfigValueExists(const char* block, const char* key);

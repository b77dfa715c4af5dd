// ALCcontext_struct: the one current audio context of the sound core. It
// holds the listener, the sources and buffers with their bookkeeping, the
// error of the last failing operation, the device that renders it, and the
// lock that serialises the main thread's operations against the render
// thread's mixing. The lock is recursive (operations take it again).
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <list>
#include <unordered_map>
#include <vector>

#include "runtime/audio/core/host/Mutex.h"

struct ALCdevice_struct;
struct ALsource;
struct ALbuffer;

struct ALCcontext_struct {
    std::atomic<int32_t> lastError{0};
    int32_t distanceModel = 0;  // stored only: each source carries its own model
    float listenerPosition[3] = {0, 0, 0};
    float listenerVelocity[3] = {0, 0, 0};
    float listenerUp[3] = {0, 1, 0};
    float listenerAt[3] = {0, 0, -1};
    float listenerGain = 1.0f;
    float dopplerFactor = 1.0f;
    float dopplerVelocity = 1.0f;
    float speedOfSound = 343.3f;
    uint32_t listenerMask = 1;  // copied into a source when it starts playing
    zval::mutex lock;

    std::list<ALsource*> sources;  // creation order
    uint32_t nextSourceId = 1;
    std::vector<ALsource*> freeSources;      // deleted sources kept for reuse; the last is the most recent
    std::vector<ALsource*> playing;          // the sources the mixer renders
    std::vector<uint32_t> finished;          // source ids stopped since the last advance
    std::vector<uint32_t> finishedHandOver;  // the render thread's: the list handed on
    std::unordered_map<uint32_t, std::deque<uint32_t>> processedBuffers;  // source id -> buffer ids
    ALbuffer* bufferHead = nullptr;                                       // creation order
    ALbuffer* bufferTail = nullptr;
    uint32_t nextBufferId = 1;
    ALCdevice_struct* device = nullptr;
};

// Atomic: the render thread reads it while the engine starts and stops.
extern std::atomic<ALCcontext_struct*> g_pCurrentContext;

// A new context with the initial listener, bound to the device; the
// attribute list is ignored.
ALCcontext_struct* zvalcCreateContext(ALCdevice_struct* device, const int32_t* attributes);
// Makes the context (or none) current; returns 1.
int zvalcMakeContextCurrent(ALCcontext_struct* context);
ALCcontext_struct* zvalcGetCurrentContext();
// Releases the context's own containers and lock, its source records (in
// use or pooled), then the context. Its buffers are deleted by the engine
// beforehand.
void zvalcDestroyContext(ALCcontext_struct* context);
ALCdevice_struct* zvalcGetContextsDevice(ALCcontext_struct* context);
void zvalcSetContextsDevice(ALCcontext_struct* context, ALCdevice_struct* device);
// With a current context: its listener mask.
void zvalcSetListenerMask(uint32_t mask);
// With a current context that has a device: the device's pause or resume.
void alcPauseCurrentDevice();
void alcResumeCurrentDevice();

// The listener of the current context, under its lock (without a current
// context they do nothing). AL_GAIN takes values
// of 0 and more; nothing else is validated.
void zvalListenerf(int32_t parameter, float value);
void zvalListener3f(int32_t parameter, float x, float y, float z);
void zvalListenerfv(int32_t parameter, const float* values);
// Whether the current context's listener holds this position, velocity and
// orientation (at, then up) bit for bit; false without a current context.
// The listener is written only by the calls above, all from the engine's
// thread, which alone asks this: it reads without the lock.
bool zvalListenerHolds(const float* position, const float* velocity, const float* orientation);
// 0 or one of the eight distance models; anything else AL_INVALID_VALUE.
void zvalDistanceModel(int32_t model);

// ALsource: one voice of the sound core. It plays a current buffer or a
// queue of buffers from a position (frames plus a 14-bit fraction), carries
// the spatial and gain properties the mixer turns into per-speaker gains,
// names the bus that receives it, and moves through its playback states.
// Sources come from the context's pool: a deleted source keeps its id and
// properties and is handed out again first. Every operation holds the
// context's lock; the render thread mixes and advances under the same lock.
#pragma once

#include <cfloat>
#include <cstdint>
#include <vector>

#include "runtime/audio/core/ALParams.h"
#include "runtime/audio/core/Formats.h"

struct ALbuffer;
struct ALCcontext_struct;
class AudioBus;
class BufferQueue;

// What the mixer computes per source and period: one gain per output slot
// and the doppler pitch multiplier.
struct SMixingParams {
    float gains[kSpeakerCount] = {};
    float pitch = 0.0f;
};

constexpr int kFractionBits = 14;  // a frame is 16384 fractions
constexpr uint32_t kFractionOne = 1u << kFractionBits;
constexpr uint32_t kFractionMask = kFractionOne - 1;

struct ALsource {
    ALbuffer* queueHead = nullptr;
    ALbuffer* queueTail = nullptr;
    BufferQueue* decodeQueue = nullptr;  // a streamed source's
    int32_t buffersQueued = 0;
    int32_t buffersProcessed = 0;
    bool bufferNotifications = false;
    uint32_t listenerMask = 1;
    uint32_t id = 0;
    int32_t state = AL_INITIAL;
    int32_t pendingState = 0;
    bool firstMix = false;  // the next mix takes its gains at once
    bool nonPositional = false;
    SMixingParams current;  // the gains the last mix ended with
    int64_t playTime = 0;   // steady-clock nanoseconds when play was asked for
    int32_t delayedFrames = 0;
    float pitch = 1.0f;
    float currentGain = 1.0f;
    float targetGain = 1.0f;
    float coneOuterGain = 0.0f;
    float minGain = 0.0f;
    float maxGain = 1.0f;  // stored and reported only
    float coneInnerAngle = 360.0f;
    float coneOuterAngle = 360.0f;
    float referenceDistance = 1.0f;
    float maxDistance = FLT_MAX;
    float rolloffFactor = 1.0f;
    float position[3] = {0, 0, 0};
    float velocity[3] = {0, 0, 0};
    float direction[3] = {0, 0, 0};
    bool relative = false;
    bool looping = false;
    int32_t distanceModel = AL_INVERSE_DISTANCE_CLAMPED;
    uint32_t offset = 0;    // frames within the current buffer
    uint32_t fraction = 0;  // below one frame, in kFractionBits
    float dopplerFactor = 1.0f;
    ALbuffer* buffer = nullptr;  // the current buffer
    int32_t sourceType = AL_UNDETERMINED;
    float lastPitch = 0.0f;  // the doppler multiplier of the current mix
    AudioBus* bus = nullptr;
    ALsource* syncLeader = nullptr;
    std::vector<ALsource*> observers;  // the sources synced to this one
    bool inPlayingSet = false;         // listed in the context's playing set

    // The playback position in seconds (streamed sources through their
    // buffer's waypoints); 0 without a buffer or when not under way.
    float GetSecondsOffset() const;
    // The offset while playing or paused, else 0.
    uint32_t GetSampleOffset() const;
    // The AL_SEC_OFFSET (seconds true) or AL_SAMPLE_OFFSET rule.
    void SetOffset(double value, bool seconds);
    void SetLoopStart(double seconds);
    void SetLoopEnd(double seconds);
    // Leaves the current leader; the source's own id unsyncs it.
    void SyncTo(ALsource* leader);
    void AddObserver(ALsource* observer);
    void RemoveObserver(ALsource* observer);
    bool IsSyncing() const { return syncLeader != nullptr || !observers.empty(); }
    bool CanSync() const { return buffer != nullptr; }
};

// The first source of the current context with the id, or null.
ALsource* alcFindSource(uint32_t id);

void zvalGenSources(int32_t n, uint32_t* ids);
// Puts the sources back in the pool (they are not stopped).
void zvalDeleteSources(int32_t n, const uint32_t* ids);
bool zvalIsSource(uint32_t id);
void zvalSourceSetListenerMask(uint32_t id, uint32_t mask);
void zvalSourcei(uint32_t id, int32_t parameter, int32_t value);
void zvalSourcef(uint32_t id, int32_t parameter, float value);
void zvalSource3f(uint32_t id, int32_t parameter, float x, float y, float z);
void zvalSourced(uint32_t id, int32_t parameter, double seconds);
void zvalSourcePtr(uint32_t id, int32_t parameter, void* pointer);
void zvalGetSourcei(uint32_t id, int32_t parameter, int32_t* out);
void zvalGetSourcef(uint32_t id, int32_t parameter, float* out);

// Playback (a name of no source is skipped; the v forms take n names under
// one lock).
void zvalSourcePlay(uint32_t id);
void zvalSourcePlayv(int32_t n, const uint32_t* ids);
void zvalSourcePause(uint32_t id);
void zvalSourcePausev(int32_t n, const uint32_t* ids);
void zvalSourceStop(uint32_t id);
void zvalSourceStopv(int32_t n, const uint32_t* ids);
// done: 0 when the source fades out over the next mix, 1 when it stopped at
// once; left as it was for any other state.
void zvalSourceFade(uint32_t id, uint8_t* done);
void zvalSourceFadev(int32_t n, const uint32_t* ids, uint8_t* done);
void zvalSourceQueueBuffers(uint32_t id, int32_t n, const uint32_t* buffers);
void zvalSourceUnqueueBuffers(uint32_t id, int32_t n, uint32_t* buffers);
void zvalSourceInvalidateBuffers(uint32_t id);

// The state machine's steps, used by the mix and the advance (context lock held).
void BufferNewData(ALCcontext_struct* context, ALsource* source);
void TransitionToWaiting(ALCcontext_struct* context, ALsource* source);
void TransitionToPending(ALCcontext_struct* context, ALsource* source);
void FastUnqueue(ALCcontext_struct* context, ALsource* source);
void ReleaseBufferQueue(ALsource* source);
// The stop routine: every way to AL_STOPPED but from AL_INITIAL, one
// finished-list entry per stop.
void HandleSourceDeinit(ALCcontext_struct* context, ALsource* source);
void AddToPlayingSet(ALCcontext_struct* context, ALsource* source);
void RemoveFromPlayingSet(ALCcontext_struct* context, ALsource* source);

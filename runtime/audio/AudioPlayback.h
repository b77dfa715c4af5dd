// Playing and steering sounds on the runtime's side: play requests with
// their defaults and clamps, the check that a streamed sound's file exists
// before it plays, and the operations on voices (by handle) and sounds (on
// every voice of the sound). Sound ids below 400000 name sounds; voice
// handles count up from 400001 and are never reused in a run.
//
// Invariants: a request's gain is never below 0 or NaN, its offset is -1
// (the sound's own start) or at least 0, its pitch at least the smallest
// positive normal double. A sound id enters the verified set only after its
// file was found. Main thread only.
#pragma once

#include <cstdint>

#include "runtime/audio/zval/api/ZVAL.h"

class ZVObjectBase;

// Sound ids of this many and more are voice handles.
constexpr int32_t kFirstVoiceHandle = 400001;

// The clamps every play built-in applies to what it reads.
double Audio_ClampGain(double gain);
double Audio_ClampOffset(double offset);
double Audio_ClampPitch(double pitch);

// A request with the defaults: plain, no sound, priority 0, no loop, gain 1,
// offset -1, pitch 1, listener mask 1, at the origin, falloff (0, 0, 1), no emitter.
ZVAL_PlaybackProperties Audio_PlaybackPropsCreate();
// A request from a struct's own members ("sound", "priority", "loop",
// "gain", "offset", "pitch", "emitter" or else "position" {"x", "y", "z",
// "falloff_ref", "falloff_max", "falloff_fac"}, "listener_mask").
ZVAL_PlaybackProperties Audio_PlaybackPropsCreateFromObj(ZVObjectBase* options);
// The new voice's handle, or -1 (nothing played).
int32_t Audio_SoundPlay(const ZVAL_PlaybackProperties& request);
// A stream sound whose file lies outside the bundle is known to exist (and forgotten when freed).
void Audio_VerifyStream(int32_t soundId);
void Audio_ForgetVerifiedStream(int32_t soundId);
void Audio_ForgetVerifiedStreams();

void Audio_SoundStop(int32_t id);
void Audio_SoundPause(int32_t id);
void Audio_SoundResume(int32_t id);
bool Audio_SoundIsPlaying(int32_t id);
bool Audio_SoundIsPaused(int32_t id);
// Every voice: at once when `immediate`, else each fades out.
void Audio_SoundStopAll(bool immediate);
void Audio_SoundPauseAll();
void Audio_SoundResumeAll();
float Audio_SoundGetGain(int32_t id);
void Audio_SoundSetGain(int32_t id, float gain, int32_t milliseconds);
float Audio_SoundGetPitch(int32_t id);
void Audio_SoundSetPitch(int32_t id, float pitch);
float Audio_SoundGetPlaybackPosition(int32_t id);
void Audio_SoundSetPlaybackPosition(int32_t id, float seconds);
uint32_t Audio_SoundGetListenerMask(int32_t id);
void Audio_SoundSetListenerMask(int32_t id, uint32_t mask);
bool Audio_LoopGetState(int32_t id);
void Audio_LoopSetState(int32_t id, bool loop);
double Audio_LoopGetStart(int32_t id);
void Audio_LoopSetStart(int32_t id, double seconds);
double Audio_LoopGetEnd(int32_t id);
void Audio_LoopSetEnd(int32_t id, double seconds);
// The sound a voice plays, or -1.
int32_t Audio_SoundGetIdFromVoice(int32_t voice);

// The voice operations of the engine: choosing the voice for a request (a
// free one, a new record while below the voice count, else the least
// important voice a request may take), starting, pausing, resuming and
// stopping a voice (at once or with a fade), the lookups by handle and the
// passes over an audio group's voices and sounds. Main thread only.
#pragma once

#include <cstdint>

#include "runtime/audio/zval/Result.h"

class AudioPlaybackProperties;
class CNoise;
class cAudio_Sound;

// The voice to play the sound on, or null. A play queue gets its own voice
// back unless it still plays ("Error: Can only play one instance of each
// audio queue\n"). A voice only becomes a candidate for stealing with a
// priority strictly below the request's (the lowest first, then the lowest
// slot), and a request played from memory never takes a voice fed by a
// decoding task. A stolen voice is stopped at once.
CNoise* Audio_GetSoundSourceToPlay(int32_t soundId, float priority);
// Stops a voice: at once, or with a fade that leaves an audible voice
// stopping (at the lowest priority) until its source has faded out. The end
// of playback is noted and a decoding task told to close.
void Audio_StopSoundNoise(CNoise* voice, bool immediate);
// The voice is free: neither active nor stopping, and off its emitter.
void Audio_SetNoiseInactive(CNoise* voice);
// Prepares every asset of the group, in table order, if the group exists.
void Audio_PrepareGroup(int32_t groupId);
// True when no active voice plays a sound of the group.
bool Audio_AllGroupSoundsStopped(int32_t groupId);
// Stops every active voice of the group's sounds with a fade; always 0.
zval_result_t ZVAL_GroupStopAll(int32_t groupId);

// Plays one request: the voice handle, or -1 when the request is invalid,
// no voice is free or the sound cannot start. A play queue's playback is not
// noted for the end-of-playback records.
int32_t Audio_SoundPlay(const AudioPlaybackProperties& props);
// Starts a loaded voice: a play queue with buffers waiting, a decoding task
// for a sound decoded while it plays, or the sound's core buffer. False
// (and the voice off its emitter) when there is nothing to play.
bool Audio_StartSoundNoise(cAudio_Sound* sound, CNoise* voice);
// An active voice that is not stopping: the context takes its listener mask
// and its source plays again.
void Audio_ResumeSoundNoise(CNoise* voice);
// An active voice that is not stopping: its source pauses.
void Audio_PauseSoundNoise(CNoise* voice);
// Paused, or waiting to become paused.
bool Audio_NoiseIsPaused(const CNoise* voice);
// Active with its source playing, paused or waiting.
bool Audio_NoiseIsPlaying(const CNoise* voice);
// The voice's sound is streamed or decoded while it plays.
bool Audio_NoiseIsPlayingOgg(const CNoise* voice);
// The voice playing under the handle (active, not stopping), or null.
CNoise* Audio_GetNoiseFromID(int32_t handle);
// The first voice of the sound that is not stopping, or null.
CNoise* Audio_GetNoiseFromQueuedSoundID(int32_t soundId);
// The sound's current gain, 1 for a missing sound.
float Audio_GetGainFromSoundID(int32_t soundId);
// A negative gain counts as 0; a time other than 0 ramps the voice's gain,
// else it is set at once and the source's gain recomputed.
void Audio_SetGainForNoise(CNoise* voice, float gain, int32_t milliseconds);
// The sound's gain at once, and the source gain of each of its playing voices.
void setGainForSoundImmediate(int32_t soundId, float gain);
// Hands a queue voice's processed core buffers back: each frees the buffer
// sound it belongs to and, when the voice plays a queue that wants events,
// becomes a queue event (runtime buffer id, or -1 for a core buffer of no
// buffer sound) marked `stopped`. Nothing without a voice.
void Audio_Unqueue_Processed_Buffers(CNoise* voice, int32_t queueId, bool stopped);

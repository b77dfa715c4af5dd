// The voice operations the engine's objects share: choosing the voice for
// a request (a free one, a new record while below the voice count, else the
// least important voice a request may take), stopping a voice at once or
// with a fade, and the passes over an audio group's voices and sounds.
// Main thread only.
#pragma once

#include <cstdint>

#include "runtime/audio/zval/Result.h"

class CNoise;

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

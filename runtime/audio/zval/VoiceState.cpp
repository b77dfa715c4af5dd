// The voice operations that read a voice's state or change its playback
// without choosing or stopping it.
#include "runtime/audio/core/ALParams.h"
#include "runtime/audio/core/Context.h"
#include "runtime/audio/core/sources/Source.h"
#include "runtime/audio/zval/CheckAL.h"
#include "runtime/audio/zval/EndOfPlayback.h"
#include "runtime/audio/zval/EngineState.h"
#include "runtime/audio/zval/Noise.h"
#include "runtime/audio/zval/PlayProps.h"
#include "runtime/audio/zval/Sound.h"
#include "runtime/audio/zval/Voices.h"

namespace {

// A voice that is fading out is still active, with stopping set, so both flags are needed to tell
// that it plays normally.
bool Playing(const CNoise* voice) { return voice->active != 0 && voice->stopping == 0; }

int32_t SourceState(const CNoise* voice, int32_t parameter = AL_SOURCE_STATE) {
    int32_t state = 0;
    zvalGetSourcei(g_pAudioSources[voice->sourceIndex], parameter, &state);
    ZVAL_CHECK_AL("Getting source state");
    return state;
}

// The voice must have a source index of 0 or more and the source array must exist; callers check
// what they cannot take for granted.
void SetSourceGain(const CNoise* voice) {
    zvalSourcef(g_pAudioSources[voice->sourceIndex], AL_GAIN, AudioPropsCalc::CalcGain(voice));
    ZVAL_CHECK_AL("Setting source gain");
}

}  // namespace

void Audio_ResumeSoundNoise(CNoise* voice) {
    if (voice == nullptr || !Playing(voice)) return;
    // The mask is set on the context and not on this source, so it has to be in place before the
    // play call that follows.
    zvalcSetListenerMask(AudioPropsCalc::CalcListenerMask(voice));
    zvalSourcePlay(g_pAudioSources[voice->sourceIndex]);
    ZVAL_CHECK_AL("Playing source");
}

void Audio_PauseSoundNoise(CNoise* voice) {
    if (voice == nullptr || !Playing(voice)) return;
    zvalSourcePause(g_pAudioSources[voice->sourceIndex]);
    ZVAL_CHECK_AL("Pausing source");
}

bool Audio_NoiseIsPaused(const CNoise* voice) {
    if (voice == nullptr || voice->active == 0) return false;
    const int32_t state = SourceState(voice);
    if (state == AL_PAUSED) return true;
    // A waiting source has not reached its next state yet, so the pending state tells whether that
    // will be a pause.
    return state == AL_WAITING && SourceState(voice, AL_PENDING_STATE) == AL_PAUSED;
}

bool Audio_NoiseIsPlaying(const CNoise* voice) {
    if (voice == nullptr || voice->active == 0) return false;
    const int32_t state = SourceState(voice);
    // Paused and waiting sources count as playing here: a paused voice answers true both to this
    // and to Audio_NoiseIsPaused.
    return state == AL_PLAYING || state == AL_PAUSED || state == AL_WAITING;
}

// Goes by the sound's flags alone, so the answer is the same whether or not the voice is sounding
// now.
bool Audio_NoiseIsPlayingOgg(const CNoise* voice) {
    const cAudio_Sound* sound = voice != nullptr ? Audio_GetSound(voice->assetIndex) : nullptr;
    return sound != nullptr && sound->IsDecodedWhilePlaying();
}

CNoise* Audio_GetNoiseFromID(int32_t handle) {
    for (const auto& voice : playingsounds) {
        // A voice that has begun to fade is no longer found by its handle, although its source may
        // still be heard.
        if (Playing(voice.get()) && voice->handle == handle) return voice.get();
    }
    return nullptr;
}

CNoise* Audio_GetNoiseFromQueuedSoundID(int32_t soundId) {
    for (const auto& voice : playingsounds) {
        // Does not ask for an active voice, so an idle voice that still carries this sound's index
        // is found too.
        if (voice->assetIndex == soundId && voice->stopping == 0) return voice.get();
    }
    return nullptr;
}

float Audio_GetGainFromSoundID(int32_t soundId) {
    const cAudio_Sound* sound = Audio_GetSound(soundId);
    return sound != nullptr ? sound->gain.Get() : 1.0f;
}

void Audio_SetGainForNoise(CNoise* voice, float gain, int32_t milliseconds) {
    if (voice == nullptr) return;
    // The negated comparison also turns a gain that is not a number into 0.
    if (!(gain >= 0.0f)) gain = 0.0f;
    // A ramp only starts here; the source's gain is not written, since the value has not moved
    // yet.
    if (milliseconds != 0) {
        voice->gain.Set(gain, milliseconds);
        return;
    }
    voice->gain.Set(gain, 0);
    // The source gets the whole product, not this gain alone: 0.5 on a sound with gain 0.8, other
    // factors being 1, sets 0.4.
    if (voice->sourceIndex >= 0 && g_pAudioSources != nullptr) SetSourceGain(voice);
}

void setGainForSoundImmediate(int32_t soundId, float gain) {
    cAudio_Sound* sound = Audio_GetSound(soundId);
    if (sound == nullptr) return;
    sound->gain.Set(gain, 0);
    // Each source holds a gain worked out earlier, so the sound's new gain is not heard until the
    // product is written again for the voices playing it.
    for (const auto& voice : playingsounds) {
        if (voice->assetIndex == soundId && Playing(voice.get()) && voice->sourceIndex >= 0) SetSourceGain(voice.get());
    }
}

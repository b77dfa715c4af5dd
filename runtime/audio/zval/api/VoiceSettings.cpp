// The settings of voices and sounds through the flat interface: gain,
// pitch, listener mask, playback position, loop state and loop points.
#include <cfloat>

#include "runtime/audio/core/ALParams.h"
#include "runtime/audio/core/host/Log.h"
#include "runtime/audio/core/sources/Source.h"
#include "runtime/audio/zval/CheckAL.h"
#include "runtime/audio/zval/EndOfPlayback.h"
#include "runtime/audio/zval/EngineState.h"
#include "runtime/audio/zval/Noise.h"
#include "runtime/audio/zval/PlayProps.h"
#include "runtime/audio/zval/Voices.h"
#include "runtime/audio/zval/api/Errors.h"
#include "runtime/audio/zval/api/ZVAL.h"
#include "runtime/audio/zval/decode/DecodingTask.h"
#include "runtime/audio/zval/engine/Engine.h"

namespace {

// One id space serves both kinds: values from BASE_SOUND_INDEX upwards are handles of single
// voices, and lower ones are looked up as sounds or play queues. Most functions below branch on
// this first.
bool IsHandle(int32_t id) { return id >= BASE_SOUND_INDEX; }
// A voice that is being stopped is still active, yet no longer counts as playing.
bool Playing(const CNoise* voice) { return voice->active != 0 && voice->stopping == 0; }
// The index is used as it stands, so the voice must hold a source and the source array must exist.
uint32_t SourceOf(const CNoise* voice) { return g_pAudioSources[voice->sourceIndex]; }

// Recomputes the pitch through CalcPitch rather than taking a value, so callers store the changed
// pitch first and call this afterwards.
void SetSourcePitch(const CNoise* voice) {
    zvalSourcef(SourceOf(voice), AL_PITCH, AudioPropsCalc::CalcPitch(voice));
    ZVAL_CHECK_AL("Setting source pitch");
}

// The voice of a handle and its sound: 6 for no voice, 1 for no sound.
zval_result_t VoiceAndSound(int32_t handle, CNoise*& voice, cAudio_Sound*& sound) {
    // The voice is written even when the call then fails for want of a sound, so callers should
    // rely on both outputs only after OK.
    voice = Audio_GetNoiseFromID(handle);
    if (voice == nullptr) return zval::fail::NoVoice();
    sound = Audio_GetSound(voice->assetIndex);
    return sound != nullptr ? ZVAL_RESULT_OK : zval::fail::VoiceWithoutSound();
}

// The voice of a handle whose loop may change: not a play queue's.
zval_result_t LoopingVoice(int32_t handle, CNoise*& voice) {
    cAudio_Sound* sound = nullptr;
    if (const zval_result_t result = VoiceAndSound(handle, voice, sound); result != ZVAL_RESULT_OK) return result;
    // For a voice that plays a queue, assetIndex holds the queue's id, which is how it is
    // recognised here.
    return IsPlayQueueId(voice->assetIndex) ? zval::fail::QueueNoLoops() : ZVAL_RESULT_OK;
}

// A setting that a handle reads from its voice and any other id from its
// sound, through `read` (which takes either).
template <class T, class Read>
zval_result_t GetSetting(int32_t id, T* out, Read read) {
    // `read` is a generic lambda that is compiled for both CNoise and cAudio_Sound, so the member
    // it uses must exist under the same name in both. *out is written only on success.
    if (out == nullptr) return zval::fail::NullArgument();
    if (IsHandle(id)) {
        const CNoise* voice = Audio_GetNoiseFromID(id);
        if (voice == nullptr) return zval::fail::NoVoice();
        *out = read(*voice);
        return ZVAL_RESULT_OK;
    }
    const cAudio_Sound* sound = Audio_GetSound(id);
    if (sound == nullptr) return zval::fail::NoAsset();
    *out = read(*sound);
    return ZVAL_RESULT_OK;
}

// A loop point of a sound (not a voice), clipped as a voice's is.
zval_result_t CheckLoopSound(int32_t id, cAudio_Sound*& sound) {
    sound = Audio_GetSound(id);
    if (sound == nullptr) return zval::fail::NoAsset();
    if (IsPlayQueueId(id)) return zval::fail::QueueNoLoops();
    // The callers clip loop points against the duration, so a sound without a positive one has no
    // usable upper limit.
    if (sound->metadata.duration <= 0.0)
        return zval::error::set(ZVAL_RESULT_FAILED, "Audio asset did not have a valid duration\n");
    return ZVAL_RESULT_OK;
}

}  // namespace

zval_result_t ZVAL_AudioSetGain(int32_t id, int32_t milliseconds, float gain) {
    // The negated test turns NaN into 0 along with negative gains, for voices and sounds alike.
    if (!(gain >= 0.0f)) gain = 0.0f;
    if (IsHandle(id)) {
        CNoise* voice = Audio_GetNoiseFromID(id);
        if (voice == nullptr) return zval::fail::NoVoice();
        Audio_SetGainForNoise(voice, gain, milliseconds);
        return ZVAL_RESULT_OK;
    }
    cAudio_Sound* sound = Audio_GetSound(id);
    if (sound == nullptr) return zval::fail::NoAsset();
    // A change over time is left to the sound's own gain object, while a time of 0 goes through
    // setGainForSoundImmediate, which works from the id.
    if (milliseconds != 0) {
        sound->gain.Set(gain, milliseconds);
    } else {
        setGainForSoundImmediate(id, gain);
    }
    return ZVAL_RESULT_OK;
}

zval_result_t ZVAL_AudioGetGain(int32_t id, float* gain) {
    return GetSetting(id, gain, [](const auto& owner) { return owner.gain.Get(); });
}

zval_result_t ZVAL_AudioSetPitch(int32_t id, float pitch) {
    // FLT_MIN is the smallest positive normal float, about 1.18e-38. A pitch of 0 or -1 becomes
    // that, because AL needs a source's pitch to be above zero.
    if (pitch < FLT_MIN) pitch = FLT_MIN;
    if (IsHandle(id)) {
        CNoise* voice = Audio_GetNoiseFromID(id);
        if (voice == nullptr) return zval::fail::NoVoice();
        voice->pitch = pitch;
        SetSourcePitch(voice);
        return ZVAL_RESULT_OK;
    }
    cAudio_Sound* sound = Audio_GetSound(id);
    if (sound == nullptr) return zval::fail::NoAsset();
    sound->pitch = pitch;
    // Voices keep their own pitch field; only the value sent to the source is recomputed after the
    // sound's pitch has changed. Voices that are stopping are left alone.
    for (const auto& voice : playingsounds) {
        if (voice->assetIndex == id && Playing(voice.get())) SetSourcePitch(voice.get());
    }
    return ZVAL_RESULT_OK;
}

zval_result_t ZVAL_AudioGetPitch(int32_t id, float* pitch) {
    return GetSetting(id, pitch, [](const auto& owner) { return owner.pitch; });
}

zval_result_t ZVAL_AudioSetListenerMask(int32_t handle, uint32_t mask) {
    // The mask belongs to voices only, so a sound's id is answered as a missing voice.
    CNoise* voice = IsHandle(handle) ? Audio_GetNoiseFromID(handle) : nullptr;
    if (voice == nullptr) return zval::fail::NoVoice();
    voice->listenerMask = mask;
    zvalSourceSetListenerMask(SourceOf(voice), AudioPropsCalc::CalcListenerMask(voice));
    ZVAL_CHECK_AL("Setting source listener mask");
    return ZVAL_RESULT_OK;
}

zval_result_t ZVAL_AudioGetListenerMask(int32_t handle, uint32_t* mask) {
    if (mask == nullptr) return zval::fail::NullArgument();
    if (!IsHandle(handle)) return ZVAL_RESULT_OK;
    const CNoise* voice = Audio_GetNoiseFromID(handle);
    if (voice == nullptr) return zval::fail::NoVoice();
    *mask = voice->listenerMask;
    return ZVAL_RESULT_OK;
}

zval_result_t ZVAL_AudioSetPlaybackPosition(int32_t id, float seconds) {
    if (!(seconds >= 0.0f)) seconds = 0.0f;
    // For a sound, the position is where playback starts; voices of it that already play are not
    // moved.
    if (!IsHandle(id)) {
        if (IsPlayQueueId(id))
            return zval::error::set(ZVAL_RESULT_NO_SUCH_OBJECT, "Audio queues do not support seek operations\n");
        cAudio_Sound* sound = Audio_GetSound(id);
        if (sound == nullptr) return zval::fail::NoAsset();
        // The position must lie strictly before the end: for a sound of 10 seconds, 9.5 is
        // accepted and 10 is refused. With a duration of 0 no position passes.
        if (!(seconds < float(sound->metadata.duration)))
            return zval::error::set(ZVAL_RESULT_OUT_OF_RANGE,
                                    "Audio playback position cannot be greater than its duration\n");
        sound->startPosition = seconds;
        return ZVAL_RESULT_OK;
    }
    CNoise* voice = nullptr;
    cAudio_Sound* sound = nullptr;
    if (const zval_result_t result = VoiceAndSound(id, voice, sound); result != ZVAL_RESULT_OK) return result;
    // Recorded so that ZVAL_AudioGetPlaybackPosition can give the requested position while the
    // source is still waiting.
    voice->offset = seconds;
    if (sound->IsDecodedWhilePlaying()) {
        // The source still holds audio decoded from the old position. It is invalidated before the
        // decoder is told to seek, so that what follows comes from the new position.
        zvalSourceInvalidateBuffers(SourceOf(voice));
        ZVAL_CHECK_AL("Invalidating source buffers");
        // The decoding task is addressed by the voice's handle, and the seek happens when it
        // handles the message, not within this call.
        Engine::PushDecodingTaskMessage(voice->handle, DecodingTask::Message::kSeek, double(seconds));
    } else {
        // A sound that is not decoded while playing needs no decoder, so AL moves the source's
        // offset directly.
        zvalSourcef(SourceOf(voice), AL_SEC_OFFSET, seconds);
        ZVAL_CHECK_AL("Setting source offset");
    }
    return ZVAL_RESULT_OK;
}

zval_result_t ZVAL_AudioGetPlaybackPosition(int32_t id, float* seconds) {
    if (seconds == nullptr) return zval::fail::NullArgument();
    // Negative ids are refused before any lookup, and count as a missing voice rather than a
    // missing sound.
    if (id < 0) return zval::fail::NoVoice();
    const CNoise* voice = nullptr;
    if (IsPlayQueueId(id)) {
        // The queue's voice first: a queue without one has no position to give.
        voice = Audio_GetNoiseFromQueuedSoundID(id);
        if (voice == nullptr) return zval::fail::NoVoice();
        if (Audio_GetSound(id) == nullptr) return zval::fail::VoiceWithoutSound();
    } else if (IsHandle(id)) {
        voice = Audio_GetNoiseFromID(id);
        if (voice == nullptr) return zval::fail::NoVoice();
        if (Audio_GetSound(voice->assetIndex) == nullptr) return zval::fail::VoiceWithoutSound();
    } else {
        // With a plain sound id the answer is the sound's start position, even while voices of it
        // are playing.
        const cAudio_Sound* sound = Audio_GetSound(id);
        if (sound == nullptr) return zval::fail::NoAsset();
        *seconds = sound->startPosition;
        return ZVAL_RESULT_OK;
    }
    int32_t state = 0;
    zvalGetSourcei(SourceOf(voice), AL_SOURCE_STATE, &state);
    ZVAL_CHECK_AL("Getting source state");
    // Unless the source is waiting, its own offset is the true position and goes straight into
    // *seconds.
    if (state != AL_WAITING) {
        zvalGetSourcef(SourceOf(voice), AL_SEC_OFFSET, seconds);
        ZVAL_CHECK_AL("Getting source offset");
    } else {
        // An offset of -1 means that no position was asked for, and the sound's start position
        // stands in. After a seek to 12.5 the answer is 12.5; with -1 and a start position of 3 it
        // is 3.
        const cAudio_Sound* sound = Audio_GetSound(voice->assetIndex);
        // While a seek is on its way, the position asked for.
        *seconds = voice->offset != -1.0f || sound == nullptr ? voice->offset : sound->startPosition;
    }
    return ZVAL_RESULT_OK;
}

zval_result_t ZVAL_LoopGetState(int32_t handle, bool* state) {
    if (state == nullptr) return zval::fail::NullArgument();
    const CNoise* voice = IsHandle(handle) ? Audio_GetNoiseFromID(handle) : nullptr;
    if (voice == nullptr) return zval::fail::NoVoice();
    *state = voice->GetLoopState();
    return ZVAL_RESULT_OK;
}

zval_result_t ZVAL_LoopSetState(int32_t handle, bool state) {
    // The loop state is a voice's setting here, so a sound's id is refused before the lookup.
    // LoopingVoice then also refuses voices of play queues.
    if (!IsHandle(handle)) return zval::fail::NoVoice();
    CNoise* voice = nullptr;
    if (const zval_result_t result = LoopingVoice(handle, voice); result != ZVAL_RESULT_OK) return result;
    voice->SetLoopState(state);
    return ZVAL_RESULT_OK;
}

zval_result_t ZVAL_LoopGetStart(int32_t id, double* seconds) {
    return GetSetting(id, seconds, [](const auto& owner) { return owner.GetLoopStart(); });
}

zval_result_t ZVAL_LoopGetEnd(int32_t id, double* seconds) {
    return GetSetting(id, seconds, [](const auto& owner) { return owner.GetLoopEnd(); });
}

zval_result_t ZVAL_LoopSetStart(int32_t id, double seconds) {
    if (IsHandle(id)) {
        CNoise* voice = nullptr;
        if (const zval_result_t result = LoopingVoice(id, voice); result != ZVAL_RESULT_OK) return result;
        // The value is handed to the voice as given; the clipping below applies to a sound's loop
        // point.
        voice->SetLoopStart(seconds);
        return ZVAL_RESULT_OK;
    }
    cAudio_Sound* sound = nullptr;
    if (const zval_result_t result = CheckLoopSound(id, sound); result != ZVAL_RESULT_OK) return result;
    // NaN fails the comparison as well and becomes 0. It also differs from itself, so the next
    // test logs the warning for it just as for a negative start.
    double start = seconds >= 0.0 ? seconds : 0.0;
    if (start != seconds) {
        zval::log::_prelog(zval::log::kWarning, "Warning: Loop start was clipped to %f as it cannot be negative (%f)\n",
                           start, seconds);
    } else {
        // A loop end of 0 or less means that none is set, and the duration is the limit instead.
        // With a duration of 10 and a start of 6, a loop end of 4 clips the start to 4, while a
        // loop end of 0 leaves it at 6.
        const double limit = sound->loopEnd > 0.0 ? sound->loopEnd : sound->metadata.duration;
        if (start > limit) {
            start = limit;
            zval::log::_prelog(zval::log::kWarning,
                               "Warning: Loop start (%f) was clipped to %f as it cannot be greater than the loop end "
                               "(%f)\n",
                               seconds, start, limit);
        }
    }
    sound->loopStart = start;
    // The clipped start goes to the sound's voices without the Playing test that the pitch setter
    // makes, so stopping ones get it too.
    for (const auto& voice : playingsounds) {
        if (voice->assetIndex == id) voice->SetLoopStart(start);
    }
    return ZVAL_RESULT_OK;
}

zval_result_t ZVAL_LoopSetEnd(int32_t id, double seconds) {
    if (IsHandle(id)) {
        CNoise* voice = nullptr;
        if (const zval_result_t result = LoopingVoice(id, voice); result != ZVAL_RESULT_OK) return result;
        voice->SetLoopEnd(seconds);
        return ZVAL_RESULT_OK;
    }
    cAudio_Sound* sound = nullptr;
    if (const zval_result_t result = CheckLoopSound(id, sound); result != ZVAL_RESULT_OK) return result;
    double end = seconds;
    // An end of 0 or less skips both clips and is stored as given, which leaves the loop end
    // unset. With a loop start of 3 and a duration of 10, an end of 2 becomes 3, 12 becomes 10 and
    // 0 stays 0.
    if (seconds > 0.0 && seconds < sound->loopStart) {
        end = sound->loopStart;
        zval::log::_prelog(zval::log::kWarning,
                           "Warning: Loop end (%f) was clipped to %f as it cannot be less than the loop start (%f)\n",
                           seconds, end, sound->loopStart);
    } else if (seconds > sound->metadata.duration) {
        end = sound->metadata.duration;
        zval::log::_prelog(zval::log::kWarning,
                           "Warning: Loop end (%f) was clipped to %f as it cannot be greater than the duration\n",
                           seconds, end);
    }
    sound->loopEnd = end;
    // Voices receive the clipped end, so they agree with the sound they play.
    for (const auto& voice : playingsounds) {
        if (voice->assetIndex == id) voice->SetLoopEnd(end);
    }
    return ZVAL_RESULT_OK;
}

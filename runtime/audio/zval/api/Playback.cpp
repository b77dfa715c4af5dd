// Voices through the flat interface: play, stop, pause and resume by voice
// handle or by sound, the state queries, and the number of voices.
#include "runtime/audio/core/ALParams.h"
#include "runtime/audio/core/host/Log.h"
#include "runtime/audio/core/sources/Source.h"
#include "runtime/audio/zval/CheckAL.h"
#include "runtime/audio/zval/EndOfPlayback.h"
#include "runtime/audio/zval/EngineState.h"
#include "runtime/audio/zval/Noise.h"
#include "runtime/audio/zval/Voices.h"
#include "runtime/audio/zval/api/Errors.h"
#include "runtime/audio/zval/api/ZVAL.h"
#include "runtime/audio/zval/engine/Engine.h"

namespace {

// Applies each request either to one voice or to all voices of a sound, since both share one range
// of ids: those from BASE_SOUND_INDEX up are voice handles, and lower ones name sounds. For a
// handle the voice is looked up directly; for a sound, playingsounds is searched for voices with
// that assetIndex. Queries combine the voice's own flags with the state of its source in the core.
// Changing the number of voices rebuilds the voices and sources, which ends whatever is playing.
bool IsHandle(int32_t id) { return id >= BASE_SOUND_INDEX; }
bool Playing(const CNoise* voice) { return voice->active != 0 && voice->stopping == 0; }

int32_t SourceState(const CNoise* voice) {
    int32_t state = 0;
    zvalGetSourcei(g_pAudioSources[voice->sourceIndex], AL_SOURCE_STATE, &state);
    ZVAL_CHECK_AL("Getting source state");
    return state;
}

// Paused and waiting sources count as sounding as well as playing ones; a fading or stopped source
// does not.
bool Sounding(const CNoise* voice) {
    const int32_t state = SourceState(voice);
    return state == AL_PLAYING || state == AL_PAUSED || state == AL_WAITING;
}

void StopAllVoices(bool immediate) {
    for (const auto& voice : playingsounds) Audio_StopSoundNoise(voice.get(), immediate);
}

}  // namespace

zval_result_t ZVAL_AudioPlay(const ZVAL_PlaybackProperties* props, int32_t* handle) {
    // The result of Audio_SoundPlay goes to the caller as the handle, and the call itself returns
    // OK whatever that value is.
    if (props == nullptr || handle == nullptr) return zval::fail::NullArgument();
    *handle = Audio_SoundPlay(AudioPlaybackProperties(props));
    return ZVAL_RESULT_OK;
}

zval_result_t ZVAL_AudioStop(int32_t id) {
    if (IsHandle(id)) {
        // An unknown handle does not produce the NoVoice result here, unlike in pause and resume.
        Audio_StopSoundNoise(Audio_GetNoiseFromID(id), false);
        return ZVAL_RESULT_OK;
    }
    // A sound may have several voices at once, so the loop does not end at the first match. No
    // match is still OK.
    for (const auto& voice : playingsounds) {
        if (voice->assetIndex == id) Audio_StopSoundNoise(voice.get(), false);
    }
    return ZVAL_RESULT_OK;
}

zval_result_t ZVAL_AudioStopAll(bool immediate) {
    StopAllVoices(immediate);
    return ZVAL_RESULT_OK;
}

zval_result_t ZVAL_AudioPause(int32_t id) {
    if (IsHandle(id)) {
        CNoise* voice = Audio_GetNoiseFromID(id);
        if (voice == nullptr) return zval::fail::NoVoice();
        Audio_PauseSoundNoise(voice);
        return ZVAL_RESULT_OK;
    }
    for (const auto& voice : playingsounds) {
        if (voice->assetIndex == id) Audio_PauseSoundNoise(voice.get());
    }
    return ZVAL_RESULT_OK;
}

zval_result_t ZVAL_AudioPauseAll() {
    for (const auto& group : Engine::GetSyncGroups()) {
        // Sync groups are paused as groups before the single voices. A group in any other state is
        // left alone.
        if (group != nullptr && group->GetState() == SyncGroup::kPlaying) group->Pause();
    }
    for (const auto& voice : playingsounds) Audio_PauseSoundNoise(voice.get());
    return ZVAL_RESULT_OK;
}

zval_result_t ZVAL_AudioResume(int32_t id) {
    if (IsHandle(id)) {
        CNoise* voice = Audio_GetNoiseFromID(id);
        if (voice == nullptr) return zval::fail::NoVoice();
        Audio_ResumeSoundNoise(voice);
        return ZVAL_RESULT_OK;
    }
    for (const auto& voice : playingsounds) {
        if (voice->assetIndex == id) Audio_ResumeSoundNoise(voice.get());
    }
    return ZVAL_RESULT_OK;
}

zval_result_t ZVAL_AudioResumeAll() {
    for (const auto& group : Engine::GetSyncGroups()) {
        if (group != nullptr && group->GetState() == SyncGroup::kPaused) group->Resume();
    }
    // Resumes voices without regard to how they were paused, so one paused by ZVAL_AudioPause
    // starts again too.
    for (const auto& voice : playingsounds) Audio_ResumeSoundNoise(voice.get());
    return ZVAL_RESULT_OK;
}

// The question depends on the id: a sound exists if it has a record, playing or not, while a voice
// exists only as long as its source is playing, paused or waiting.
zval_result_t ZVAL_AudioExists(int32_t id, bool* exists) {
    if (exists == nullptr) return zval::fail::NullArgument();
    if (!IsHandle(id)) {
        *exists = Audio_GetSound(id) != nullptr;
        return ZVAL_RESULT_OK;
    }
    const CNoise* voice = Audio_GetNoiseFromID(id);
    *exists = voice != nullptr && Sounding(voice);
    return ZVAL_RESULT_OK;
}

zval_result_t ZVAL_AudioIsPlaying(int32_t id, bool* playing) {
    if (playing == nullptr) return zval::fail::NullArgument();
    if (IsHandle(id)) {
        // A voice that is gone simply is not playing, so the answer is false with OK. A paused
        // voice answers true, because Sounding includes that state.
        const CNoise* voice = Audio_GetNoiseFromID(id);
        *playing = voice != nullptr && Sounding(voice);
        return ZVAL_RESULT_OK;
    }
    *playing = false;
    for (const auto& voice : playingsounds) {
        // The flags are tested before the source, so inactive voices cost no query to the core. A
        // stopping voice does not count here, though the branch for handles does not look at that
        // flag.
        if (voice->assetIndex == id && Playing(voice.get()) && Sounding(voice.get())) *playing = true;
    }
    return ZVAL_RESULT_OK;
}

zval_result_t ZVAL_AudioIsPaused(int32_t id, bool* paused) {
    if (paused == nullptr) return zval::fail::NullArgument();
    if (IsHandle(id)) {
        const CNoise* voice = Audio_GetNoiseFromID(id);
        // Unlike ZVAL_AudioIsPlaying, a missing voice is an error here and the caller's flag stays
        // unwritten.
        if (voice == nullptr) return zval::fail::NoVoice();
        *paused = Audio_NoiseIsPaused(voice);
        return ZVAL_RESULT_OK;
    }
    *paused = false;
    for (const auto& voice : playingsounds) {
        if (voice->assetIndex == id && voice->stopping == 0 && Audio_NoiseIsPaused(voice.get())) *paused = true;
    }
    return ZVAL_RESULT_OK;
}

zval_result_t ZVAL_AudioGetIdFromVoice(int32_t handle, uint32_t* soundId) {
    if (soundId == nullptr) return zval::fail::NullArgument();
    const CNoise* voice = Audio_GetNoiseFromID(handle);
    if (voice == nullptr) return zval::fail::NoVoice();
    *soundId = uint32_t(voice->assetIndex);
    return ZVAL_RESULT_OK;
}

zval_result_t ZVAL_EngineSetNumVoices(int32_t count) {
    if (count < 0) count = 0;
    const int32_t old = int32_t(Engine::GetVoiceCount());
    // Asking for the present number returns early, which spares the playing voices from the
    // rebuild below.
    if (count == old) return ZVAL_RESULT_OK;
    zval::log::_prelog(zval::log::kNote, "Setting audio channel count to %d\n", int(count));
    StopAllVoices(true);
    Engine::SetVoiceCount(uint64_t(count));
    // The old count must be passed, because Engine::GetVoiceCount already gives the new one. Going
    // from 128 to 64 deletes 128 sources here and creates 64 at the end.
    Audio_DeleteSources(old);
    playingsounds.clear();
    for (const auto& queue : g_QueueSounds) {
        // Queues keep plain pointers to voice records that have just been cleared, so they are
        // reset before anything can follow them.
        if (queue != nullptr) queue->queueVoice = nullptr;
    }
    if (g_EndOfPlaybackManager != nullptr) g_EndOfPlaybackManager->Reset();
    Audio_CreateSources(count);
    return ZVAL_RESULT_OK;
}

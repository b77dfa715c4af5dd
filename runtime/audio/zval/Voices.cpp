/*
 * Chooses, starts and stops voices. Audio_SoundPlay checks the request, has
 * Audio_GetSoundSourceToPlay pick or create a voice, loads the request into it, starts its source
 * and then registers the playback. Voices stay in playingsounds and are reused, and a voice
 * created here gets its position in that list as its source index. A voice is idle, active, or
 * active and stopping while its source fades; Audio_SetNoiseInactive brings it back to idle.
 */
#include "runtime/audio/zval/Voices.h"

#include <cfloat>
#include <memory>

#include "runtime/audio/core/ALParams.h"
#include "runtime/audio/core/Context.h"
#include "runtime/audio/core/host/Log.h"
#include "runtime/audio/core/sources/Buffer.h"
#include "runtime/audio/core/sources/Source.h"
#include "runtime/audio/zval/AudioGroup.h"
#include "runtime/audio/zval/CheckAL.h"
#include "runtime/audio/zval/Emitter.h"
#include "runtime/audio/zval/EndOfPlayback.h"
#include "runtime/audio/zval/EngineState.h"
#include "runtime/audio/zval/Noise.h"
#include "runtime/audio/zval/PlayProps.h"
#include "runtime/audio/zval/Sound.h"
#include "runtime/audio/zval/decode/DecodingTask.h"
#include "runtime/audio/zval/engine/Engine.h"

namespace {

uint32_t SourceOf(const CNoise* voice) { return g_pAudioSources[voice->sourceIndex]; }

int32_t SourceInt(const CNoise* voice, int32_t parameter, const char* action) {
    int32_t value = 0;
    zvalGetSourcei(SourceOf(voice), parameter, &value);
    ZVAL_CHECK_AL(action);
    return value;
}

bool Sounding(int32_t state) { return state == AL_PLAYING || state == AL_PAUSED || state == AL_WAITING; }

void DetachFromEmitter(CNoise* voice) {
    if (voice->emitter != nullptr) voice->emitter->RemoveNoiseFromEmitter(voice);
    voice->emitter = nullptr;
}

// A play queue's own voice, or null when the queue has none yet; `refused`
// when that voice still plays.
CNoise* QueueVoice(int32_t queueId, bool& refused) {
    for (const auto& owned : playingsounds) {
        CNoise* voice = owned.get();
        if (voice->assetIndex != queueId || voice->stopping != 0) continue;
        // An idle voice is handed back without asking its source. For an active one the source
        // decides, because the flag can still be set after the source has run out.
        if (voice->active == 0) return voice;
        if (Sounding(SourceInt(voice, AL_SOURCE_STATE, "Getting source state"))) {
            zval::log::_prelog(zval::log::kError, "Error: Can only play one instance of each audio queue\n");
            // The flag separates this null from the one at the end: here the play must fail, there
            // the queue may take another voice.
            refused = true;
            return nullptr;
        }
        return voice;
    }
    return nullptr;
}

bool IsGroupSound(const CNoise* voice, int32_t groupId) {
    const cAudio_Sound* sound = Audio_GetSound(voice->assetIndex);
    return sound != nullptr && sound->groupId == groupId;
}

}  // namespace

// Tries in turn the queue's own voice, an idle voice, a new voice while the count is below the
// limit, and last a voice of lower priority, which is stopped to make room. Null means that the
// sound does not exist, its queue is already playing or no voice gives way.
CNoise* Audio_GetSoundSourceToPlay(int32_t soundId, float priority) {
    const size_t count = playingsounds.size();
    cAudio_Sound* sound = Audio_GetSound(soundId);
    if (sound == nullptr) return nullptr;
    const bool decoded = sound->IsDecodedWhilePlaying();
    if (sound->isQueue) {
        bool refused = false;
        if (CNoise* voice = QueueVoice(soundId, refused)) return voice;
        if (refused) return nullptr;
    }
    for (size_t slot = 0; slot < count; ++slot) {
        CNoise* voice = playingsounds[slot].get();
        // An idle voice of a play queue whose source still has buffers queued is kept for that
        // queue, so other sounds do not take it over.
        if (IsPlayQueueId(voice->assetIndex) && SourceInt(voice, AL_BUFFERS_QUEUED, "Getting buffers queued") > 0)
            continue;
        if (voice->active == 0 && voice->stopping == 0) return voice;
    }
    if (count < Engine::GetVoiceCount()) {
        auto voice = std::make_unique<CNoise>();
        // The count was read before the voice is added, so it equals the new voice's position:
        // with 5 voices, the sixth gets source 5.
        voice->sourceIndex = int32_t(count);
        playingsounds.push_back(std::move(voice));
        return playingsounds.back().get();
    }
    CNoise* candidate = nullptr;
    float bar = priority;
    for (size_t slot = 0; slot < count; ++slot) {
        CNoise* voice = playingsounds[slot].get();
        // Only a request that decodes too may take a voice fed by a decoding task.
        if (!decoded && voice->streamed != 0) continue;
        // The bar drops to each candidate's priority, so the lowest one wins and the first of
        // equals is kept. A request of 5 against 3, 1, 1 takes the second voice; against voices
        // all at 5 it gets none.
        if (voice->priority < bar) {
            candidate = voice;
            bar = voice->priority;
        }
    }
    // Stopped at once and not faded, because the caller loads the new sound into this voice
    // straight away.
    if (candidate != nullptr) Audio_StopSoundNoise(candidate, true);
    return candidate;
}

void Audio_StopSoundNoise(CNoise* voice, bool immediate) {
    if (voice == nullptr) return;
    const bool queue = IsPlayQueueId(voice->assetIndex);
    // An idle voice of a play queue goes on, so its source is stopped as well.
    if (voice->active == 0 && !queue) return;
    // A second gentle stop leaves the running fade alone, while an immediate one cuts it short.
    if (!immediate && voice->stopping != 0) return;
    // Cutting a fade short comes through here again with stopping set; the check keeps the
    // stoppage and the close message from being sent twice.
    if (voice->stopping == 0) {
        if (!queue && g_EndOfPlaybackManager != nullptr) g_EndOfPlaybackManager->RegisterStoppage(voice->sourceIndex);
        if (voice->streamed != 0) Engine::PushDecodingTaskMessage(voice->handle, DecodingTask::Message::kClose, 0.0);
    }
    if (g_pAudioSources != nullptr && voice->sourceIndex >= 0) {
        if (immediate) {
            zvalSourceStop(SourceOf(voice));
            ZVAL_CHECK_AL("Stopping source");
        } else {
            uint8_t done = 1;
            zvalSourceFade(SourceOf(voice), &done);
            ZVAL_CHECK_AL("Fading source");
            // The fade needs more time, so the voice stays active and keeps its emitter until it
            // is set inactive later.
            if (done == 0) {
                voice->stopping = 1;
                // The lowest possible priority makes a fading voice the first to give way when a
                // new sound needs one.
                voice->priority = -FLT_MAX;
                return;
            }
        }
    }
    Audio_SetNoiseInactive(voice);
}

void Audio_SetNoiseInactive(CNoise* voice) {
    voice->active = 0;
    voice->stopping = 0;
    DetachFromEmitter(voice);
}

void Audio_PrepareGroup(int32_t groupId) {
    if (!g_AudioGroups.GetGroup(groupId)) return;
    for (const auto& sound : g_AudioAssets) {
        // Asset slots can be null. Prepare itself passes over streamed sounds and those without
        // data.
        if (sound != nullptr && sound->groupId == groupId) sound->Prepare();
    }
}

bool Audio_AllGroupSoundsStopped(int32_t groupId) {
    for (const auto& voice : playingsounds) {
        // A fading voice is still active, so the group does not count as stopped until its fades
        // have ended.
        if (voice->active != 0 && IsGroupSound(voice.get(), groupId)) return false;
    }
    return true;
}

zval_result_t ZVAL_GroupStopAll(int32_t groupId) {
    for (const auto& voice : playingsounds) {
        // Stopping changes a voice's state but not the list, so the loop may go on. Because
        // sources may fade, Audio_AllGroupSoundsStopped can still be false right after this call.
        if (voice->active != 0 && IsGroupSound(voice.get(), groupId)) Audio_StopSoundNoise(voice.get(), false);
    }
    return ZVAL_RESULT_OK;
}

int32_t Audio_SoundPlay(const AudioPlaybackProperties& props) {
    if (props.Invalid()) return -1;
    CNoise* voice = Audio_GetSoundSourceToPlay(props.soundId, props.priority);
    if (voice == nullptr) return -1;
    // The voice may have belonged to another play queue. That queue must let go of it while
    // assetIndex still names the queue, or its queueVoice would point at a voice playing something
    // else.
    if (IsPlayQueueId(voice->assetIndex) && voice->assetIndex != props.soundId) {
        cAudio_Sound* queue = Audio_GetSound(voice->assetIndex);
        if (queue != nullptr && queue->queueVoice == voice) queue->queueVoice = nullptr;
    }
    // Known before the source is configured: the pitch limit depends on it.
    voice->streamed = props.sound->IsDecodedWhilePlaying() ? 1 : 0;
    voice->LoadProps(props);
    // A failed start returns before the registration below, so no playback is recorded that never
    // began.
    if (!Audio_StartSoundNoise(props.sound, voice)) return -1;
    // Play queues are left out here just as Audio_StopSoundNoise leaves them out when it registers
    // a stoppage; the two conditions have to agree.
    if (!IsPlayQueueId(props.soundId) && g_EndOfPlaybackManager != nullptr)
        g_EndOfPlaybackManager->RegisterPlayback(voice->sourceIndex, voice->handle, props.soundId);
    return voice->handle;
}

bool Audio_StartSoundNoise(cAudio_Sound* sound, CNoise* voice) {
    const uint32_t source = SourceOf(voice);
    if (sound->isQueue) {
        const int32_t queued = SourceInt(voice, AL_BUFFERS_QUEUED, "Getting buffers queued");
        const int32_t processed = SourceInt(voice, AL_BUFFERS_PROCESSED, "Getting buffers processed");
        // Processed buffers are still counted as queued: 3 queued and 2 processed leaves one to
        // play, 3 and 3 leaves none, and an empty queue with 0 and 0 is refused too.
        if (processed >= queued) {
            zval::log::_prelog(zval::log::kError, "Error: Audio queue has no queued buffers\n");
            DetachFromEmitter(voice);
            return false;
        }
        zvalcSetListenerMask(AudioPropsCalc::CalcListenerMask(voice));
    } else if (sound->IsDecodedWhilePlaying()) {
        // The task is handed over before the source is told to play, and it takes the place of a
        // core buffer, which such a sound does not need.
        Engine::DelegateDecodingTask(std::make_unique<DecodingTask>(*sound, *voice));
    } else {
        // Read as signed, kNoCoreBuffer becomes -1, so one test refuses both it and the 0 of a
        // sound that was not prepared or failed to decode.
        if (int32_t(sound->coreBuffer) <= 0) {
            DetachFromEmitter(voice);
            return false;
        }
        zvalBufferDebugName(sound->coreBuffer, sound->name.c_str());
        ZVAL_CHECK_AL("Setting source buffer name");
    }
    zvalSourcePlay(source);
    ZVAL_CHECK_AL("Playing source");
    voice->streamed = sound->IsDecodedWhilePlaying() ? 1 : 0;
    // Set only after the play call, so the refusals above leave the voice's active flag as it was.
    voice->active = 1;
    return true;
}

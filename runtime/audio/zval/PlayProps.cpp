/*
 * Turns a play call into a request and works out, for a voice, the numbers its source is given.
 * The constructors set type and position where they have them and leave the rest to Init, which
 * looks up the sound and emitter by index; Invalid then judges the pointers found. The
 * AudioPropsCalc half keeps no state: its Calc functions combine the voice's own values with what
 * the sound, emitter and group lookups answer at that moment. A sound, emitter or group that is
 * missing answers neutral values, so a product is left unchanged.
 */
#include "runtime/audio/zval/PlayProps.h"

#include <algorithm>

#include "runtime/audio/core/host/Log.h"
#include "runtime/audio/core/mixer/AudioMixer.h"
#include "runtime/audio/zval/AudioGroup.h"
#include "runtime/audio/zval/Emitter.h"
#include "runtime/audio/zval/EngineState.h"
#include "runtime/audio/zval/Noise.h"
#include "runtime/audio/zval/Sound.h"

namespace {

// The fallback of 1 matches the mask GetEmitterProps gives for a null emitter.
int32_t DefaultListenerMask(const CEmitter* emitter) { return emitter != nullptr ? emitter->listenerMask : 1; }

}  // namespace

AudioPlaybackProperties::AudioPlaybackProperties(int sound) { Init(sound, AudioPropsCalc::invalid_index, 0.0, false); }

AudioPlaybackProperties::AudioPlaybackProperties(int sound, double priority, bool loop) {
    Init(sound, AudioPropsCalc::invalid_index, priority, loop);
}

AudioPlaybackProperties::AudioPlaybackProperties(int emitterIndex, int sound, bool loop, double priority) {
    type = kOnEmitter;
    Init(sound, emitterIndex, priority, loop);
}

AudioPlaybackProperties::AudioPlaybackProperties(int sound, bool loop, double priority, AudioPosition& at) {
    type = kPositioned;
    position = at;
    Init(sound, AudioPropsCalc::invalid_index, priority, loop);
}

AudioPlaybackProperties::AudioPlaybackProperties(const ZVAL_PlaybackProperties* record) {
    type = record->type;
    // Init comes before the assignments below because it puts gain, offset, pitch and listener
    // mask back to their defaults; run later, it would wipe out the record's values.
    Init(record->sound, record->emitter, record->priority, record->loop != 0);
    gain = float(record->gain);
    offset = float(record->offset);
    pitch = float(record->pitch);
    listenerMask = int32_t(record->listenerMask);
    position =
        AudioPosition(record->x, record->y, record->z, record->falloffRef, record->falloffMax, record->falloffFactor);
}

void AudioPlaybackProperties::Init(int soundIndex, int emitter_, double priority_, bool loop_) {
    soundId = soundIndex;
    sound = Audio_GetSound(soundIndex);
    emitterIndex = emitter_;
    emitter = GetEmitter(emitter_);
    priority = float(priority_);
    loop = loop_;
    gain = 1.0f;
    offset = -1.0f;
    pitch = 1.0f;
    // Needs the emitter looked up above: an emitter request starts with its emitter's mask, any
    // other with 1.
    listenerMask = DefaultListenerMask(emitter);
}

bool AudioPlaybackProperties::Invalid() const {
    // Comes first because the checks below read the sound's group. In the same way the null
    // emitter is ruled out before its active flag is read.
    if (sound == nullptr) return true;
    if (!g_AudioGroups.IsGroupLoaded(sound->groupId)) {
        const char* name = Audio_Name(soundId);
        zval::log::_prelog(zval::log::kError, "Error: Audio group for %s (%d) is not loaded\n",
                           name != nullptr ? name : "", sound->groupId);
        return true;
    }
    if (type == kOnEmitter && emitter == nullptr) {
        zval::log::_prelog(zval::log::kError, "Error: No emitter found for index %d\n", emitterIndex);
        return true;
    }
    if (type == kOnEmitter && !emitter->active) {
        zval::log::_prelog(zval::log::kError, "Error: Emitter %d is inactive\n", emitterIndex);
        return true;
    }
    return false;
}

AudioPropsCalc::SoundProps AudioPropsCalc::GetAssetProps(int soundId) {
    cAudio_Sound* sound = Audio_GetSound(soundId);
    if (sound == nullptr) return {nullptr, 1.0f, 0.0f, 1.0f};
    return {sound, sound->gain.Get(), sound->startPosition, sound->pitch};
}

AudioPropsCalc::EmitterProps AudioPropsCalc::GetEmitterProps(CEmitter* emitter) {
    if (emitter == nullptr) {
        AudioMixer* mixer = g_pAudioMixer;
        AudioBus* main = mixer != nullptr ? mixer->GetMainBus() : nullptr;
        // The bus is null when there is no mixer yet, so users of CalcBus have to allow for that.
        return {nullptr, 1.0f, 1.0f, 1, main};
    }
    return {emitter, emitter->gain.Get(), emitter->pitch, emitter->listenerMask, emitter->GetBus()};
}

float AudioPropsCalc::GetGroupProps(int soundId) {
    const cAudio_Sound* sound = Audio_GetSound(soundId);
    if (sound == nullptr) return 1.0f;
    const CAudioGroup* group = g_AudioGroups.GetGroup(sound->groupId).get();
    return group != nullptr ? group->GetGain() : 1.0f;
}

// A voice at 0.5 playing a sound at 0.8, without an emitter, in a group at 0.5, gives 0.5 * 0.8 *
// 1 * 0.5 = 0.2.
float AudioPropsCalc::CalcGain(const CNoise* voice) {
    float gain = voice->gain.Get();
    gain *= GetAssetProps(voice->assetIndex).gain;
    gain *= GetEmitterProps(voice->emitter).gain;
    gain *= GetGroupProps(voice->assetIndex);
    return gain;
}

float AudioPropsCalc::CalcPitch(const CNoise* voice) {
    const float pitch = GetAssetProps(voice->assetIndex).pitch * voice->pitch * GetEmitterProps(voice->emitter).pitch;
    // The limit follows the voice's streamed flag, which must therefore be set before the pitch is
    // worked out. A product of 6 stays 6 for a plain voice and becomes 4 for a decoded one.
    const float limit = voice->streamed != 0 ? kMaxDecodedPitch : kMaxPitch;
    // A pitch that is not a number compares false and lands on the floor.
    const float clipped = std::min(limit, pitch > kMinPitch ? pitch : kMinPitch);
    // Written as a negated equality so that a pitch that is not a number, which equals nothing, is
    // logged as well.
    if (!(clipped == pitch)) {
        zval::log::_prelog(zval::log::kWarning, "Warning: Source pitch was clipped to %f\n", double(clipped));
        // Hitting the floor of 1/256 gets no note, since that bound is the same for both kinds of
        // voice.
        if (clipped == kMaxDecodedPitch && voice->streamed != 0)
            zval::log::_prelog(zval::log::kNote,
                               "Note: Compressed sounds have a lower pitch limit than uncompressed sounds\n");
    }
    return clipped;
}

float AudioPropsCalc::CalcOffset(const CNoise* voice) {
    // Exactly -1 means that no offset was given. An offset of 0 is a real request and starts at
    // the beginning even when the sound has a start position.
    if (voice->offset != -1.0f) return voice->offset;
    const cAudio_Sound* sound = Audio_GetSound(voice->assetIndex);
    return sound != nullptr ? sound->startPosition : 0.0f;
}

uint32_t AudioPropsCalc::CalcListenerMask(const CNoise* voice) { return voice->listenerMask; }

AudioBus* AudioPropsCalc::CalcBus(const CNoise* voice) { return GetEmitterProps(voice->emitter).bus; }

// The listener, the emitters and the falloff model through the flat
// interface. The engine has one listener (index 0); emitters live in the
// emitter table, whose entries are reused and never removed while the
// engine runs.
#include <cfloat>
#include <iterator>

#include "runtime/audio/core/ALParams.h"
#include "runtime/audio/core/Context.h"
#include "runtime/audio/core/mixer/AudioMixer.h"
#include "runtime/audio/core/sources/Source.h"
#include "runtime/audio/zval/CheckAL.h"
#include "runtime/audio/zval/Emitter.h"
#include "runtime/audio/zval/EndOfPlayback.h"
#include "runtime/audio/zval/EngineState.h"
#include "runtime/audio/zval/Listener.h"
#include "runtime/audio/zval/Noise.h"
#include "runtime/audio/zval/PlayProps.h"
#include "runtime/audio/zval/Voices.h"
#include "runtime/audio/zval/api/Errors.h"
#include "runtime/audio/zval/api/ZVAL.h"

namespace {

// The single listener has index 0 and mask 1, which is bit 0. Both values are fixed here and do
// not come from the listener object, so ZVAL_ListenerGetInfo can report them without one.
constexpr int32_t kOnlyListener = 0;
constexpr uint32_t kOnlyListenerMask = 1;
// Valid models run from 0 to 8; 9 is the first value that ZVAL_EngineSetFalloffModel refuses.
constexpr int32_t kFalloffModelCount = 9;

// Like the two helpers below, it returns what zval::error::set gives back, so a caller can report
// the failure and leave in one statement.
zval_result_t NoListener() {
    return zval::error::set(ZVAL_RESULT_NOT_INITIALISED, "Audio listener has not been initialised\n");
}
zval_result_t BadListener() {
    return zval::error::set(ZVAL_RESULT_NO_SUCH_OBJECT, "Index did not map to an existing audio listener\n");
}
zval_result_t BadEmitter() {
    return zval::error::set(ZVAL_RESULT_NO_SUCH_OBJECT, "Index did not map to an existing audio emitter\n");
}

// 0 when the listener exists and the index is its own.
zval_result_t CheckListener(int32_t index) {
    // Existence is tested before the index: without a listener, even index 3 gives "not
    // initialised" and not "no such object". The callers return on any non-zero code, so
    // ZVAL_RESULT_OK has to stay 0 for their tests to work.
    if (g_pAudioListener == nullptr) return NoListener();
    if (index != kOnlyListener) return BadListener();
    return ZVAL_RESULT_OK;
}

// The active emitter at the index, or null (-1, beyond the table, inactive).
CEmitter* ActiveEmitter(int32_t index) {
    if (index == AudioPropsCalc::invalid_index) return nullptr;
    CEmitter* emitter = GetEmitter(index);
    // A freed emitter keeps its table entry, so a non-null entry proves nothing by itself. The
    // active flag decides whether the index is in use.
    return emitter != nullptr && emitter->active ? emitter : nullptr;
}

// A sourceIndex of -1 means that the voice holds no source. It must be ruled out before the value
// is used to index g_pAudioSources.
bool Live(const CNoise* voice) { return voice->active != 0 && voice->stopping == 0 && voice->sourceIndex != -1; }

// Calls `apply` (voice, its source) for each voice of the emitter that plays
// and has a source.
template <typename Apply>
void ForEachLiveVoice(CEmitter* emitter, Apply apply) {
    // Without a source array there is nothing to update. The setters below store the new value in
    // the emitter before they come here, so it is kept even then.
    if (g_pAudioSources == nullptr) return;
    for (CNoise* voice : emitter->GetVoices()) {
        if (voice == nullptr || !Live(voice)) continue;
        // The callback gets the AL source name found in the array, not the voice's index into it.
        apply(voice, g_pAudioSources[voice->sourceIndex]);
    }
}

}  // namespace

zval_result_t ZVAL_ListenerSetPosition(int32_t index, double x, double y, double z) {
    if (const zval_result_t code = CheckListener(index)) return code;
    // The interface takes doubles but the listener works in floats, so the coordinates lose
    // precision beyond about seven significant digits.
    g_pAudioListener->SetPosition(float(x), float(y), float(z));
    return ZVAL_RESULT_OK;
}

zval_result_t ZVAL_ListenerSetVelocity(int32_t index, double x, double y, double z) {
    if (const zval_result_t code = CheckListener(index)) return code;
    g_pAudioListener->SetVelocity(float(x), float(y), float(z));
    return ZVAL_RESULT_OK;
}

zval_result_t ZVAL_ListenerSetOrientation(int32_t index, double atX, double atY, double atZ, double upX, double upY,
                                          double upZ) {
    if (const zval_result_t code = CheckListener(index)) return code;
    // The facing vector comes first and the up vector second, three components each.
    g_pAudioListener->SetOrientation(float(atX), float(atY), float(atZ), float(upX), float(upY), float(upZ));
    return ZVAL_RESULT_OK;
}

zval_result_t ZVAL_ListenerGetData(int32_t index, ZVAL_ListenerData* data) {
    // The pointer is checked first and the listener next, so on failure the caller's structure is
    // left untouched.
    if (data == nullptr) return zval::fail::NullArgument();
    if (const zval_result_t code = CheckListener(index)) return code;
    for (int i = 0; i < 3; ++i) {
        data->position[i] = g_pAudioListener->GetPosition()[i];
        data->velocity[i] = g_pAudioListener->GetVelocity()[i];
    }
    for (int i = 0; i < 6; ++i) data->orientation[i] = g_pAudioListener->GetOrientation()[i];
    return ZVAL_RESULT_OK;
}

zval_result_t ZVAL_ListenerSetGain(int32_t index, float gain) {
    if (const zval_result_t code = CheckListener(index)) return code;
    // A negative gain becomes silence: -0.5 is stored as 0. No upper limit is applied here, so 2.0
    // passes unchanged.
    g_pAudioListener->SetGain(gain < 0.0f ? 0.0f : gain);
    return ZVAL_RESULT_OK;
}

zval_result_t ZVAL_ListenerGetGain(int32_t index, float* gain) {
    if (gain == nullptr) return zval::fail::NullArgument();
    if (const zval_result_t code = CheckListener(index)) return code;
    *gain = g_pAudioListener->GetGain();
    return ZVAL_RESULT_OK;
}

zval_result_t ZVAL_ListenerGetGlobalMask(uint32_t* mask) {
    // The global mask is a plain engine variable, not part of the listener object, so reading or
    // writing it needs no listener.
    if (mask == nullptr) return zval::fail::NullArgument();
    *mask = g_GlobalListenerMask;
    return ZVAL_RESULT_OK;
}

zval_result_t ZVAL_ListenerSetGlobalMask(uint32_t mask) {
    // Only the variable changes; this call does not touch the sources.
    g_GlobalListenerMask = mask;
    return ZVAL_RESULT_OK;
}

zval_result_t ZVAL_ListenerGetInfo(int32_t index, ZVAL_ListenerInfo* info) {
    if (info == nullptr) return zval::fail::NullArgument();
    // Only the index is checked, not the listener object, so the call also succeeds before the
    // listener has been created.
    if (index != kOnlyListener) return BadListener();
    info->name = g_ListenerInfo;
    info->mask = kOnlyListenerMask;
    info->index = kOnlyListener;
    return ZVAL_RESULT_OK;
}

zval_result_t ZVAL_ListenerGetCount(uint32_t* count) {
    // The count is a constant 1, whether or not the listener object exists yet.
    if (count == nullptr) return zval::fail::NullArgument();
    *count = 1;
    return ZVAL_RESULT_OK;
}

// Takes the lowest inactive entry and grows the table only when there is none. With entries 0, 1
// and 2 of which 1 was freed, the result is 1; with all three active it is 3. An index can
// therefore come back for a new emitter after ZVAL_EmitterFree, and callers must drop an index
// once they free it.
zval_result_t ZVAL_EmitterCreate(uint32_t* index) {
    if (index == nullptr) return zval::fail::NullArgument();
    for (size_t i = 0; i < g_AudioEmitters.size(); ++i) {
        CEmitter* emitter = g_AudioEmitters[i].get();
        if (emitter->active) continue;
        // A reused entry still holds its former owner's state, so it is reset before it is marked
        // active again.
        emitter->Reset();
        emitter->active = true;
        *index = uint32_t(i);
        return ZVAL_RESULT_OK;
    }
    // The table holds owning pointers, so growing it may move the pointers but not the emitters. A
    // CEmitter* held elsewhere stays valid.
    g_AudioEmitters.push_back(std::make_unique<CEmitter>());
    g_AudioEmitters.back()->active = true;
    *index = uint32_t(g_AudioEmitters.size() - 1);
    return ZVAL_RESULT_OK;
}

zval_result_t ZVAL_EmitterFree(int32_t index) {
    CEmitter* emitter = ActiveEmitter(index);
    if (emitter == nullptr) return BadEmitter();
    // The voices are stopped while the emitter is still active. Those already stopping, or without
    // a source, are passed over.
    for (CNoise* voice : emitter->GetVoices()) {
        if (voice != nullptr && Live(voice)) Audio_StopSoundNoise(voice, true);
    }
    // Moves the emitter off whatever bus ZVAL_EmitterSetBus gave it, so the idle entry does not
    // stay linked there. Without a mixer there is no link to change.
    if (AudioMixer* mixer = g_pAudioMixer) mixer->LinkEmitterToMainBus(emitter);
    // Clearing the flag is what frees the emitter: from here ActiveEmitter gives null for this
    // index until ZVAL_EmitterCreate hands the entry out again.
    emitter->active = false;
    return ZVAL_RESULT_OK;
}

// An index that is invalid, beyond the table or freed is an answer here, not a failure: the result
// is OK with false.
zval_result_t ZVAL_EmitterExists(int32_t index, bool* exists) {
    if (exists == nullptr) return zval::fail::NullArgument();
    *exists = ActiveEmitter(index) != nullptr;
    return ZVAL_RESULT_OK;
}

zval_result_t ZVAL_EmitterSetPosition(int32_t index, double x, double y, double z) {
    CEmitter* emitter = ActiveEmitter(index);
    if (emitter == nullptr) return BadEmitter();
    // The position is only stored in the emitter. Unlike the gain, pitch and falloff setters, this
    // one writes nothing to the sources itself, and the same goes for the velocity below.
    emitter->x = float(x);
    emitter->y = float(y);
    emitter->z = float(z);
    return ZVAL_RESULT_OK;
}

zval_result_t ZVAL_EmitterSetVelocity(int32_t index, double x, double y, double z) {
    CEmitter* emitter = ActiveEmitter(index);
    if (emitter == nullptr) return BadEmitter();
    emitter->vx = float(x);
    emitter->vy = float(y);
    emitter->vz = float(z);
    return ZVAL_RESULT_OK;
}

zval_result_t ZVAL_EmitterGetPosition(int32_t index, float* xyz) {
    // The caller must provide room for three floats; they are written only once the emitter has
    // been found.
    if (xyz == nullptr) return zval::fail::NullArgument();
    CEmitter* emitter = ActiveEmitter(index);
    if (emitter == nullptr) return BadEmitter();
    xyz[0] = emitter->x;
    xyz[1] = emitter->y;
    xyz[2] = emitter->z;
    return ZVAL_RESULT_OK;
}

zval_result_t ZVAL_EmitterGetVelocity(int32_t index, float* xyz) {
    if (xyz == nullptr) return zval::fail::NullArgument();
    CEmitter* emitter = ActiveEmitter(index);
    if (emitter == nullptr) return BadEmitter();
    xyz[0] = emitter->vx;
    xyz[1] = emitter->vy;
    xyz[2] = emitter->vz;
    return ZVAL_RESULT_OK;
}

zval_result_t ZVAL_EmitterSetFalloff(int32_t index, double reference, double maximum, double factor) {
    CEmitter* emitter = ActiveEmitter(index);
    if (emitter == nullptr) return BadEmitter();
    // The emitter keeps the values as floats, and the loop below reads them back from it, so the
    // sources get exactly what was stored.
    emitter->falloffRef = float(reference);
    emitter->falloffMax = float(maximum);
    emitter->falloffFactor = float(factor);
    ForEachLiveVoice(emitter, [emitter](CNoise*, uint32_t source) {
        zvalSourcef(source, AL_REFERENCE_DISTANCE, emitter->falloffRef);
        // Checking after each parameter lets the message name the one that failed.
        ZVAL_CHECK_AL("Setting source reference distance");
        zvalSourcef(source, AL_MAX_DISTANCE, emitter->falloffMax);
        ZVAL_CHECK_AL("Setting source max distance");
        zvalSourcef(source, AL_ROLLOFF_FACTOR, emitter->falloffFactor);
        ZVAL_CHECK_AL("Setting source rolloff factor");
    });
    return ZVAL_RESULT_OK;
}

zval_result_t ZVAL_EmitterSetGain(int32_t index, int32_t milliseconds, double gain) {
    CEmitter* emitter = ActiveEmitter(index);
    if (emitter == nullptr) return BadEmitter();
    // Written as a negated comparison so that NaN is caught too: both -1 and NaN become 0.
    if (!(gain >= 0.0)) gain = 0.0;
    if (milliseconds < 0) milliseconds = 0;
    // The emitter's gain is set before the loop recomputes the voices. Each source then gets the
    // result of CalcGain for its voice, not the raw emitter gain.
    emitter->gain.Set(float(gain), milliseconds);
    ForEachLiveVoice(emitter, [](CNoise* voice, uint32_t source) {
        zvalSourcef(source, AL_GAIN, AudioPropsCalc::CalcGain(voice));
        ZVAL_CHECK_AL("Setting source gain");
    });
    return ZVAL_RESULT_OK;
}

zval_result_t ZVAL_EmitterGetGain(int32_t index, float* gain) {
    if (gain == nullptr) return zval::fail::NullArgument();
    CEmitter* emitter = ActiveEmitter(index);
    if (emitter == nullptr) return BadEmitter();
    *gain = emitter->gain.Get();
    return ZVAL_RESULT_OK;
}

zval_result_t ZVAL_EmitterSetPitch(int32_t index, double pitch) {
    CEmitter* emitter = ActiveEmitter(index);
    if (emitter == nullptr) return BadEmitter();
    if (!(pitch >= DBL_MIN)) pitch = DBL_MIN;
    emitter->pitch = float(pitch);
    // Sources take the pitch that CalcPitch works out for their voice, so it has to be recomputed
    // after the emitter's field has changed.
    ForEachLiveVoice(emitter, [](CNoise* voice, uint32_t source) {
        zvalSourcef(source, AL_PITCH, AudioPropsCalc::CalcPitch(voice));
        ZVAL_CHECK_AL("Setting source pitch");
    });
    return ZVAL_RESULT_OK;
}

zval_result_t ZVAL_EmitterGetPitch(int32_t index, float* pitch) {
    if (pitch == nullptr) return zval::fail::NullArgument();
    CEmitter* emitter = ActiveEmitter(index);
    if (emitter == nullptr) return BadEmitter();
    *pitch = emitter->pitch;
    return ZVAL_RESULT_OK;
}

zval_result_t ZVAL_EmitterSetListenerMask(int32_t index, uint32_t mask) {
    CEmitter* emitter = ActiveEmitter(index);
    if (emitter == nullptr) return BadEmitter();
    // The field is signed, but the bits survive the round trip: 0xFFFFFFFF is stored as -1 and
    // ZVAL_EmitterGetListenerMask casts it back to 0xFFFFFFFF.
    emitter->listenerMask = int32_t(mask);
    ForEachLiveVoice(emitter, [mask](CNoise* voice, uint32_t source) {
        // Replaces any mask the voice was given through ZVAL_AudioSetListenerMask. It is written
        // first because CalcListenerMask is then asked for this voice's effective mask.
        voice->listenerMask = mask;
        zvalSourceSetListenerMask(source, AudioPropsCalc::CalcListenerMask(voice));
        ZVAL_CHECK_AL("Setting source listener mask");
    });
    return ZVAL_RESULT_OK;
}

zval_result_t ZVAL_EmitterGetListenerMask(int32_t index, uint32_t* mask) {
    if (mask == nullptr) return zval::fail::NullArgument();
    CEmitter* emitter = ActiveEmitter(index);
    if (emitter == nullptr) return BadEmitter();
    *mask = uint32_t(emitter->listenerMask);
    return ZVAL_RESULT_OK;
}

zval_result_t ZVAL_EmitterSetBus(int32_t index, int32_t busHandle) {
    AudioMixer* mixer = g_pAudioMixer;
    // The mixer, the bus and the emitter are checked in that order, so when both the bus handle
    // and the emitter index are bad, the bus is the one reported.
    if (mixer == nullptr) return zval::fail::NoMixer();
    AudioBus* bus = mixer->GetBusWithHandle(busHandle);
    if (bus == nullptr) return zval::fail::NoBus();
    CEmitter* emitter = ActiveEmitter(index);
    if (emitter == nullptr) return BadEmitter();
    mixer->LinkEmitterToBus(emitter, bus);
    return ZVAL_RESULT_OK;
}

zval_result_t ZVAL_EmitterGetBus(int32_t index, int32_t* busHandle) {
    if (busHandle == nullptr) return zval::fail::NullArgument();
    CEmitter* emitter = ActiveEmitter(index);
    if (emitter == nullptr) return BadEmitter();
    // An active emitter may have no bus; that is reported as a failure and *busHandle is left as
    // it was.
    if (emitter->GetBus() == nullptr) return zval::fail::NoBus();
    *busHandle = emitter->GetBus()->GetHandle();
    return ZVAL_RESULT_OK;
}

zval_result_t ZVAL_EngineGetNumEmitters(int32_t* highestIndex, int32_t* slots, int32_t* active) {
    if (highestIndex == nullptr || slots == nullptr || active == nullptr) return zval::fail::NullArgument();
    // Stays -1 when the table is empty.
    int32_t highest = -1;
    int32_t count = 0;
    for (size_t i = 0; i < g_AudioEmitters.size(); ++i) {
        if (g_AudioEmitters[i] == nullptr) continue;
        // Inactive entries count towards the highest index and the slots, but not towards the
        // active number. Three entries with the middle one freed give 2, 3 and 2.
        highest = int32_t(i);
        if (g_AudioEmitters[i]->active) ++count;
    }
    *highestIndex = highest;
    *slots = int32_t(g_AudioEmitters.size());
    *active = count;
    return ZVAL_RESULT_OK;
}

zval_result_t ZVAL_EngineSetFalloffModel(int32_t model) {
    if (model < 0 || model >= kFalloffModelCount)
        return zval::error::set(ZVAL_RESULT_OUT_OF_RANGE, "Value does not map to an audio falloff model\n");
    // Audio_GetFallOffModel takes no argument, so the new model is stored in the global before the
    // call that turns it into the value for zvalDistanceModel.
    g_falloffmodel = model;
    zvalDistanceModel(Audio_GetFallOffModel());
    ZVAL_CHECK_AL("Setting distance model");
    return ZVAL_RESULT_OK;
}

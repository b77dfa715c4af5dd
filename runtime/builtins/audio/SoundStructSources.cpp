// What other modules read of the sound structs: the main bus behind the
// built-in variable "audio_bus_main", and the effect structs that the
// audio-effect tracks of sequences make and drive by parameter index.
#include "runtime/audio/AudioStructs.h"
#include "runtime/builtins/audio/AudioFunctions.h"
#include "runtime/core/gc/GCObjectContainer.h"
#include "runtime/core/gc/GarbageCollector.h"
#include "runtime/sequences/SequenceParameterTracks.h"

namespace {

bool ValidParam(AudioEffectStruct* effect, int32_t param) {
    return effect != nullptr && param >= 0 && size_t(param) < effect->GetParams().size();
}

// A track keeps its effect for as long as it lives and does not trace it
// for the collector: the effect is kept alive as a global object until the
// track goes (ReleaseEffect).
AudioEffectStruct* CreateEffect(int32_t effectType) {
    AudioEffectStruct* effect = Audio_EffectStructCreate(ZVAL_EffectType(effectType), nullptr);
    if (effect != nullptr) AddGlobalObject(effect);
    return effect;
}

// Out of the global objects: a bus that still holds it keeps it alive while
// collection is on; with collection off nothing else frees it.
void ReleaseEffect(AudioEffectStruct* effect) {
    if (effect == nullptr) return;
    RemoveGlobalObject(effect);
    if (!g_fGarbageCollection) ZVObjectBase::Free(effect, true);
}

int32_t ParamCount(AudioEffectStruct* effect) { return effect != nullptr ? int32_t(effect->GetParams().size()) : 0; }

float GetParam(AudioEffectStruct* effect, int32_t param) {
    return ValidParam(effect, param) ? float(effect->GetParam(param)) : 0.0f;
}

void SetParam(AudioEffectStruct* effect, int32_t param, float value) {
    if (ValidParam(effect, param)) effect->SetParam(param, value);
}

bool DescribeParam(AudioEffectStruct* effect, int32_t param, float* defaultValue, bool* integer) {
    if (!ValidParam(effect, param)) return false;
    const AudioParamDescriptor& d = effect->GetParamDescriptors()[size_t(param)];
    if (defaultValue != nullptr) *defaultValue = float(d.defaultValue);
    if (integer != nullptr) *integer = d.wholeNumber;
    return true;
}

}  // namespace

void AudioMainBusValue(RValue* out) {
    FREE_RValue(out);
    out->flags = 0;
    if (AudioBusStruct* bus = AudioBusStructManager::GetMainBusStruct()) {
        out->pObj = bus;
        out->kind = KIND_STRUCT;
        return;
    }
    out->v64 = 0;
    out->kind = KIND_UNDEFINED;
}

SequenceAudioEffectHooks SoundSequenceEffectHooks() {
    SequenceAudioEffectHooks hooks;
    hooks.createEffect = CreateEffect;
    hooks.paramCount = ParamCount;
    hooks.getParam = GetParam;
    hooks.setParam = SetParam;
    hooks.describeParam = DescribeParam;
    hooks.releaseEffect = ReleaseEffect;
    return hooks;
}

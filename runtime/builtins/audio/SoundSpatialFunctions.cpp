// The listener and emitter built-ins, the buses and effects scripts hold as
// structs, the engine settings and the decibel conversions. A built-in that
// finds no struct to hand out answers undefined (a null struct would fault
// at the script's first member read); a bus argument that is not a bus
// struct raises the type error.
#include "runtime/audio/AudioSpatial.h"
#include "runtime/audio/AudioStructs.h"
#include "runtime/builtins/assets/AssetResults.h"
#include "runtime/builtins/audio/AudioFunctions.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/ArgumentConverters.h"

using namespace soundargs;

namespace {

constexpr int32_t kDefaultListener = 0;

// A struct value, or undefined for none.
void SetStruct(RValue& result, ZVObjectBase* obj) {
    if (obj == nullptr) {
        SetUndefined(result);
        return;
    }
    FREE_RValue(&result);
    result.flags = 0;
    result.pObj = obj;
    result.kind = KIND_STRUCT;
}

// Argument i as a bus struct; null after the type error.
AudioBusStruct* BusArgument(RValue* args, int i) {
    ZVObjectBase* obj = ZVGetStruct(args, i);
    if (obj == nullptr) return nullptr;
    if (obj->m_kind != OBJECT_KIND_AUDIOBUS) {
        ZVError("%s argument %d incorrect type (%s) needs to be an AudioBus struct", GetFunctionName(), i + 1,
                obj->m_className != nullptr ? obj->m_className : "struct");
        return nullptr;
    }
    return static_cast<AudioBusStruct*>(obj);
}

}  // namespace

KESTOVA_SOUND_BUILTIN(F_AudioListenerPosition) {
    Audio_ListenerSetPosition(kDefaultListener, ZVGetReal(args, 0), ZVGetReal(args, 1), ZVGetReal(args, 2));
}

KESTOVA_SOUND_BUILTIN(F_AudioListenerVelocity) {
    Audio_ListenerSetVelocity(kDefaultListener, ZVGetReal(args, 0), ZVGetReal(args, 1), ZVGetReal(args, 2));
}

KESTOVA_SOUND_BUILTIN(F_AudioListenerOrientation) {
    Audio_ListenerSetOrientation(kDefaultListener, ZVGetReal(args, 0), ZVGetReal(args, 1), ZVGetReal(args, 2),
                                 ZVGetReal(args, 3), ZVGetReal(args, 4), ZVGetReal(args, 5));
}

KESTOVA_SOUND_BUILTIN(F_AudioListenerSetPosition) {
    Audio_ListenerSetPosition(ZVGetInt32(args, 0), ZVGetReal(args, 1), ZVGetReal(args, 2), ZVGetReal(args, 3));
}

KESTOVA_SOUND_BUILTIN(F_AudioListenerSetVelocity) {
    Audio_ListenerSetVelocity(ZVGetInt32(args, 0), ZVGetReal(args, 1), ZVGetReal(args, 2), ZVGetReal(args, 3));
}

KESTOVA_SOUND_BUILTIN(F_AudioListenerSetOrientation) {
    Audio_ListenerSetOrientation(ZVGetInt32(args, 0), ZVGetReal(args, 1), ZVGetReal(args, 2), ZVGetReal(args, 3),
                                 ZVGetReal(args, 4), ZVGetReal(args, 5), ZVGetReal(args, 6));
}

KESTOVA_SOUND_BUILTIN(F_AudioListenerGetData) { SetInt32(result, Audio_ListenerGetData(ZVGetInt32(args, 0))); }

KESTOVA_SOUND_BUILTIN(F_AudioMasterGain) { Audio_ListenerSetGain(kDefaultListener, ZVGetFloat(args, 0)); }

KESTOVA_SOUND_BUILTIN(F_AudioSetMasterGain) { Audio_ListenerSetGain(ZVGetInt32(args, 0), ZVGetFloat(args, 1)); }

KESTOVA_SOUND_BUILTIN(F_AudioGetMasterGain) { SetNumber(result, Audio_ListenerGetGain(ZVGetInt32(args, 0))); }

KESTOVA_SOUND_BUILTIN(F_AudioGetListenerMask) { SetInt32(result, int32_t(Audio_ListenerGetGlobalMask())); }

KESTOVA_SOUND_BUILTIN(F_AudioSetListenerMask) { Audio_ListenerSetGlobalMask(ZVGetUint32(args, 0)); }

KESTOVA_SOUND_BUILTIN(F_AudioGetListenerInfo) { SetNumber(result, Audio_ListenerGetInfo(ZVGetInt32(args, 0))); }

KESTOVA_SOUND_BUILTIN(F_AudioGetListenerCount) { SetNumber(result, Audio_ListenerGetCount()); }

KESTOVA_SOUND_BUILTIN(F_AudioEmitterCreate) { SetInt32(result, Audio_EmitterCreate()); }

KESTOVA_SOUND_BUILTIN(F_AudioEmitterFree) { Audio_EmitterFree(ZVGetInt32(args, 0)); }

KESTOVA_SOUND_BUILTIN(F_AudioEmitterExists) { SetBool(result, Audio_EmitterExists(ZVGetInt32(args, 0))); }

KESTOVA_SOUND_BUILTIN(F_AudioEmitterGetX) { SetNumber(result, Audio_EmitterGetPosition(ZVGetInt32(args, 0)).x); }
KESTOVA_SOUND_BUILTIN(F_AudioEmitterGetY) { SetNumber(result, Audio_EmitterGetPosition(ZVGetInt32(args, 0)).y); }
KESTOVA_SOUND_BUILTIN(F_AudioEmitterGetZ) { SetNumber(result, Audio_EmitterGetPosition(ZVGetInt32(args, 0)).z); }

KESTOVA_SOUND_BUILTIN(F_AudioEmitterPosition) {
    Audio_EmitterSetPosition(ZVGetInt32(args, 0), ZVGetReal(args, 1), ZVGetReal(args, 2), ZVGetReal(args, 3));
}

KESTOVA_SOUND_BUILTIN(F_AudioEmitterGetVx) { SetNumber(result, Audio_EmitterGetVelocity(ZVGetInt32(args, 0)).x); }
KESTOVA_SOUND_BUILTIN(F_AudioEmitterGetVy) { SetNumber(result, Audio_EmitterGetVelocity(ZVGetInt32(args, 0)).y); }
KESTOVA_SOUND_BUILTIN(F_AudioEmitterGetVz) { SetNumber(result, Audio_EmitterGetVelocity(ZVGetInt32(args, 0)).z); }

KESTOVA_SOUND_BUILTIN(F_AudioEmitterVelocity) {
    Audio_EmitterSetVelocity(ZVGetInt32(args, 0), ZVGetReal(args, 1), ZVGetReal(args, 2), ZVGetReal(args, 3));
}

KESTOVA_SOUND_BUILTIN(F_AudioEmitterFalloff) {
    Audio_EmitterSetFalloff(ZVGetInt32(args, 0), ZVGetReal(args, 1), ZVGetReal(args, 2), ZVGetReal(args, 3));
}

KESTOVA_SOUND_BUILTIN(F_AudioEmitterGetGain) { SetNumber(result, Audio_EmitterGetGain(ZVGetInt32(args, 0))); }

KESTOVA_SOUND_BUILTIN(F_AudioEmitterGain) {
    Audio_EmitterSetGain(ZVGetInt32(args, 0), ZVGetReal(args, 1), OptionalTime(argc, args, 2));
}

KESTOVA_SOUND_BUILTIN(F_AudioEmitterGetPitch) { SetNumber(result, Audio_EmitterGetPitch(ZVGetInt32(args, 0))); }

KESTOVA_SOUND_BUILTIN(F_AudioEmitterPitch) { Audio_EmitterSetPitch(ZVGetInt32(args, 0), ZVGetReal(args, 1)); }

KESTOVA_SOUND_BUILTIN(F_AudioEmitterGetListenerMask) {
    SetInt32(result, int32_t(Audio_EmitterGetListenerMask(ZVGetInt32(args, 0))));
}

KESTOVA_SOUND_BUILTIN(F_AudioEmitterSetListenerMask) {
    Audio_EmitterSetListenerMask(ZVGetInt32(args, 0), ZVGetUint32(args, 1));
}

KESTOVA_SOUND_BUILTIN(F_AudioEmitterGetBus) { SetStruct(result, Audio_EmitterGetBus(ZVGetInt32(args, 0))); }

KESTOVA_SOUND_BUILTIN(F_AudioEmitterBus) {
    const int32_t emitter = ZVGetInt32(args, 0);
    if (AudioBusStruct* bus = BusArgument(args, 1)) Audio_EmitterSetBus(emitter, bus);
    SetUndefined(result);
}

KESTOVA_SOUND_BUILTIN(F_AudioBusCreate) { SetStruct(result, Audio_BusCreate()); }

KESTOVA_SOUND_BUILTIN(F_AudioEffectCreate) {
    if (argc < 1) {
        ZVError("audio_effect_create requires at least 1 argument");
        return;
    }
    const auto type = ZVAL_EffectType(ZVGetInt32(args, 0));
    ZVObjectBase* options = nullptr;
    if (argc >= 2) {
        options = ZVGetStruct(args, 1);
        if (options == nullptr) return;
    }
    SetStruct(result, Audio_EffectStructCreate(type, options));
}

KESTOVA_SOUND_BUILTIN(F_AudioBusGetEmitters) {
    AudioBusStruct* bus = BusArgument(args, 0);
    if (bus == nullptr) return;
    const std::vector<int32_t> ids = Audio_BusGetEmitterIds(bus);
    RefDynamicArrayOfRValue* array = assetresults::SetNewArray(result, int32_t(ids.size()));
    for (size_t i = 0; i < ids.size(); ++i) SetNumber(array->m_items[i], ids[i]);
}

KESTOVA_SOUND_BUILTIN(F_AudioBusClearEmitters) {
    if (AudioBusStruct* bus = BusArgument(args, 0)) Audio_BusClearEmitters(bus);
    SetUndefined(result);
}

KESTOVA_SOUND_BUILTIN(F_AudioFalloffSetModel) { Audio_EngineSetFalloffModel(ZVGetInt32(args, 0)); }

KESTOVA_SOUND_BUILTIN(F_AudioChannelNum) { Audio_EngineSetNumVoices(ZVGetInt32(args, 0)); }

KESTOVA_SOUND_BUILTIN(F_LinToDb) { SetNumber(result, Audio_LinToDb(ZVGetReal(args, 0))); }

KESTOVA_SOUND_BUILTIN(F_DbToLin) { SetNumber(result, Audio_DbToLin(ZVGetReal(args, 0))); }

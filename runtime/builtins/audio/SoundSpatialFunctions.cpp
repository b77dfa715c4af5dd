// The listener and emitter built-ins, the engine settings and the decibel
// conversions. The bus and effect structs scripts hold are not made yet:
// the built-ins that hand out or take such a struct answer undefined.
#include "runtime/audio/AudioSpatial.h"
#include "runtime/builtins/assets/AssetResults.h"
#include "runtime/builtins/audio/AudioFunctions.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/ArgumentConverters.h"

using namespace soundargs;

namespace {

// Moves listeners and emitters, sets engine-wide sound options and converts between linear gain
// and decibels. Listener built-ins come in two forms: one works on the listener numbered by this
// constant, the other takes a listener index as its first argument, which shifts the remaining
// arguments by one. Emitters are made by F_AudioEmitterCreate, which returns an int32 id that the
// script passes to the other emitter built-ins until it frees it. The state lives in the engine;
// the code here converts arguments and results.
constexpr int32_t kDefaultListener = 0;

}  // namespace

KESTOVA_SOUND_BUILTIN(F_AudioListenerPosition) {
    // The short form has no index argument, so the coordinates start at args[0].
    Audio_ListenerSetPosition(kDefaultListener, ZVGetReal(args, 0), ZVGetReal(args, 1), ZVGetReal(args, 2));
}

KESTOVA_SOUND_BUILTIN(F_AudioListenerVelocity) {
    Audio_ListenerSetVelocity(kDefaultListener, ZVGetReal(args, 0), ZVGetReal(args, 1), ZVGetReal(args, 2));
}

KESTOVA_SOUND_BUILTIN(F_AudioListenerOrientation) {
    // Six numbers are passed on in the order the script gave them; the engine call takes them
    // after the listener index.
    Audio_ListenerSetOrientation(kDefaultListener, ZVGetReal(args, 0), ZVGetReal(args, 1), ZVGetReal(args, 2),
                                 ZVGetReal(args, 3), ZVGetReal(args, 4), ZVGetReal(args, 5));
}

KESTOVA_SOUND_BUILTIN(F_AudioListenerSetPosition) {
    // Here args[0] is the listener index and the coordinates are args[1] to args[3]. Mixing up the
    // two forms would take the index for x.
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

// Sets the gain of the default listener alone; the form with an index reaches the others.
KESTOVA_SOUND_BUILTIN(F_AudioMasterGain) { Audio_ListenerSetGain(kDefaultListener, ZVGetFloat(args, 0)); }

KESTOVA_SOUND_BUILTIN(F_AudioSetMasterGain) { Audio_ListenerSetGain(ZVGetInt32(args, 0), ZVGetFloat(args, 1)); }

KESTOVA_SOUND_BUILTIN(F_AudioGetMasterGain) { SetNumber(result, Audio_ListenerGetGain(ZVGetInt32(args, 0))); }

// The unsigned mask is returned as an int32, so all 32 bits set reads as -1 in a script.
// F_AudioSetListenerMask takes its argument through the uint32 converter.
KESTOVA_SOUND_BUILTIN(F_AudioGetListenerMask) { SetInt32(result, int32_t(Audio_ListenerGetGlobalMask())); }

KESTOVA_SOUND_BUILTIN(F_AudioSetListenerMask) { Audio_ListenerSetGlobalMask(ZVGetUint32(args, 0)); }

KESTOVA_SOUND_BUILTIN(F_AudioGetListenerInfo) { SetNumber(result, Audio_ListenerGetInfo(ZVGetInt32(args, 0))); }

KESTOVA_SOUND_BUILTIN(F_AudioGetListenerCount) { SetNumber(result, Audio_ListenerGetCount()); }

KESTOVA_SOUND_BUILTIN(F_AudioEmitterCreate) { SetInt32(result, Audio_EmitterCreate()); }

KESTOVA_SOUND_BUILTIN(F_AudioEmitterFree) { Audio_EmitterFree(ZVGetInt32(args, 0)); }

KESTOVA_SOUND_BUILTIN(F_AudioEmitterExists) { SetBool(result, Audio_EmitterExists(ZVGetInt32(args, 0))); }

// The three position getters each fetch the whole position and hand out one part, so a script that
// reads x, y and z makes three engine calls.
KESTOVA_SOUND_BUILTIN(F_AudioEmitterGetX) { SetNumber(result, Audio_EmitterGetPosition(ZVGetInt32(args, 0)).x); }
KESTOVA_SOUND_BUILTIN(F_AudioEmitterGetY) { SetNumber(result, Audio_EmitterGetPosition(ZVGetInt32(args, 0)).y); }
KESTOVA_SOUND_BUILTIN(F_AudioEmitterGetZ) { SetNumber(result, Audio_EmitterGetPosition(ZVGetInt32(args, 0)).z); }

KESTOVA_SOUND_BUILTIN(F_AudioEmitterPosition) {
    Audio_EmitterSetPosition(ZVGetInt32(args, 0), ZVGetReal(args, 1), ZVGetReal(args, 2), ZVGetReal(args, 3));
}

// Velocity is read in the same way as position, one part per call.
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
    // The gain change may be given a time as third argument; OptionalTime uses argc to tell
    // whether it is there.
    Audio_EmitterSetGain(ZVGetInt32(args, 0), ZVGetReal(args, 1), OptionalTime(argc, args, 2));
}

KESTOVA_SOUND_BUILTIN(F_AudioEmitterGetPitch) { SetNumber(result, Audio_EmitterGetPitch(ZVGetInt32(args, 0))); }

KESTOVA_SOUND_BUILTIN(F_AudioEmitterPitch) { Audio_EmitterSetPitch(ZVGetInt32(args, 0), ZVGetReal(args, 1)); }

KESTOVA_SOUND_BUILTIN(F_AudioEmitterGetListenerMask) {
    // Same conversion as for the global mask: the bits are kept, the sign may change.
    SetInt32(result, int32_t(Audio_EmitterGetListenerMask(ZVGetInt32(args, 0))));
}

KESTOVA_SOUND_BUILTIN(F_AudioEmitterSetListenerMask) {
    // F_AudioPlaySoundOn copies this mask into its play request, so a change made here applies to
    // sounds started on the emitter afterwards, unless the call names its own mask.
    Audio_EmitterSetListenerMask(ZVGetInt32(args, 0), ZVGetUint32(args, 1));
}

// The bus structs come with the script-visible buses; until then no struct is handed out.
KESTOVA_SOUND_BUILTIN(F_AudioEmitterGetBus) { SetUndefined(result); }
KESTOVA_SOUND_BUILTIN(F_AudioEmitterBus) { SetUndefined(result); }
KESTOVA_SOUND_BUILTIN(F_AudioBusCreate) { SetUndefined(result); }
KESTOVA_SOUND_BUILTIN(F_AudioEffectCreate) {
    // The argument count is still checked, so a call without an effect type raises an error and
    // leaves result untouched.
    if (argc < 1) {
        ZVError("audio_effect_create requires at least 1 argument");
        return;
    }
    SetUndefined(result);
}
// Answers an array of length 0, not undefined, so a script that loops over the emitters runs zero
// times.
KESTOVA_SOUND_BUILTIN(F_AudioBusGetEmitters) { assetresults::SetNewArray(result, 0); }
KESTOVA_SOUND_BUILTIN(F_AudioBusClearEmitters) { SetUndefined(result); }

KESTOVA_SOUND_BUILTIN(F_AudioFalloffSetModel) { Audio_EngineSetFalloffModel(ZVGetInt32(args, 0)); }

// Changes a setting of the whole engine, not of one sound, as the falloff model above does.
KESTOVA_SOUND_BUILTIN(F_AudioChannelNum) { Audio_EngineSetNumVoices(ZVGetInt32(args, 0)); }

// The value is converted as a double in both directions; no range is checked here, so what zero or
// a negative gain gives is decided by Audio_LinToDb.
KESTOVA_SOUND_BUILTIN(F_LinToDb) { SetNumber(result, Audio_LinToDb(ZVGetReal(args, 0))); }

KESTOVA_SOUND_BUILTIN(F_DbToLin) { SetNumber(result, Audio_DbToLin(ZVGetReal(args, 0))); }

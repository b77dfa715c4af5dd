// The system built-ins, and the built-ins of sound assets and audio groups.
#include <vector>

#include "runtime/audio/AudioAssets.h"
#include "runtime/audio/AudioInterface.h"
#include "runtime/builtins/assets/AssetResults.h"
#include "runtime/builtins/audio/AudioFunctions.h"
#include "runtime/core/values/ArgumentConverters.h"

using namespace soundargs;

// Answers script calls about the sound system, sound assets and audio groups by reading the
// arguments, calling the audio engine and writing its answer into result. A sound goes through
// Sound() where its data is wanted, and through a plain converter where the question is whether it
// exists at all; groups are named by an int32. Nothing is stored here, so what one call changes,
// such as a group's gain, reaches a later call through the engine.
KESTOVA_SOUND_BUILTIN(F_AudioSystem) { SetInt32(result, Audio_EngineGetVersion()); }

KESTOVA_SOUND_BUILTIN(F_AudioSystemIsAvailable) { SetBool(result, Audio_EngineIsAvailable()); }

// The real state: false with -noaudio, before start-up, after a failed start
// and after shut-down (never claims a sound system that is not running).
KESTOVA_SOUND_BUILTIN(F_AudioSystemIsInitialised) { SetBool(result, !g_fNoAudio && Audio_GetState() == kAudioRunning); }

KESTOVA_SOUND_BUILTIN(F_AudioDebug) { Audio_EngineSetDebugMode(ZVGetBool(args, 0)); }

KESTOVA_SOUND_BUILTIN(F_AudioThrowOnError) { Audio_ThrowOnError(ZVGetBool(args, 0)); }

// Any value is accepted: undefined or a struct is no sound.
KESTOVA_SOUND_BUILTIN(F_AudioExists) {
    const int32_t id = ZVGetRef(args, 0, kSoundRefTag, 0, nullptr, true, true);
    // The sign is tested first, so a negative id is answered with 0 without asking the engine.
    SetNumber(result, id >= 0 && Audio_SoundExists(id) ? 1.0 : 0.0);
}

// Unlike F_AudioExists, this reads the id with ZVGetInt32, so what happens to an undefined or
// struct argument is up to that converter.
KESTOVA_SOUND_BUILTIN(F_AudioSoundIsPlayable) { SetNumber(result, Audio_SoundExists(ZVGetInt32(args, 0)) ? 1 : 0); }

KESTOVA_SOUND_BUILTIN(F_AudioGetName) { SetText(result, Audio_SoundGetName(Sound(args, 0))); }

KESTOVA_SOUND_BUILTIN(F_AudioGetType) { SetNumber(result, Audio_SoundGetType(Sound(args, 0))); }

KESTOVA_SOUND_BUILTIN(F_AudioSoundLength) { SetNumber(result, Audio_SoundGetDuration(Sound(args, 0))); }

KESTOVA_SOUND_BUILTIN(F_AudioSoundGetAudioGroup) { SetInt32(result, Audio_SoundGetGroupId(Sound(args, 0))); }

KESTOVA_SOUND_BUILTIN(F_AudioGroupLoad) { SetBool(result, Audio_GroupLoad(ZVGetInt32(args, 0))); }

KESTOVA_SOUND_BUILTIN(F_AudioGroupUnload) { SetBool(result, Audio_GroupUnload(ZVGetInt32(args, 0))); }

KESTOVA_SOUND_BUILTIN(F_AudioGroupIsLoaded) { SetBool(result, Audio_GroupIsLoaded(ZVGetInt32(args, 0))); }

KESTOVA_SOUND_BUILTIN(F_AudioGroupLoadProgress) { SetNumber(result, Audio_GroupGetLoadProgress(ZVGetInt32(args, 0))); }

KESTOVA_SOUND_BUILTIN(F_AudioGroupName) { SetText(result, Audio_GroupGetName(ZVGetInt32(args, 0))); }

KESTOVA_SOUND_BUILTIN(F_AudioGroupStopAll) { Audio_GroupStopAll(ZVGetInt32(args, 0)); }

KESTOVA_SOUND_BUILTIN(F_AudioGroupSetGain) {
    // OptionalTime is given argc because the third argument may be left out.
    Audio_GroupSetGain(ZVGetInt32(args, 0), ZVGetFloat(args, 1), OptionalTime(argc, args, 2));
}

KESTOVA_SOUND_BUILTIN(F_AudioGroupGetGain) { SetNumber(result, Audio_GroupGetGain(ZVGetInt32(args, 0))); }

KESTOVA_SOUND_BUILTIN(F_AudioGroupGetAssets) {
    const std::vector<int32_t> ids = Audio_GroupGetAssetIds(ZVGetInt32(args, 0));
    // The array gets its full length first, so each index of the loop has an item to write to; a
    // group with no sounds gives an array of length 0.
    RefDynamicArrayOfRValue* array = assetresults::SetNewArray(result, int32_t(ids.size()));
    for (size_t i = 0; i < ids.size(); ++i) SetInt32(array->m_items[i], ids[i]);
}

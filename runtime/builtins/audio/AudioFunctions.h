// The sound built-ins: registration of all of them in their fixed order
// (InitSoundFunctions) and the shared reading of their arguments. The
// families live in their own units: the system built-ins and sound assets
// and audio groups (SoundAssetFunctions), playing and controlling sounds
// (SoundPlayFunctions), the listener, emitters, buses and effects
// (SoundSpatialFunctions), and buffer sounds, queues, streams, recording and
// sync groups (SoundStreamFunctions). Every handler reaches the engine only
// through the sound interface (runtime/audio).
#pragma once

#include <cstdint>

#include "runtime/core/values/RValue.h"
#include "runtime/core/values/ResultSetters.h"

class CInstance;

// Registers the 117 sound built-ins with their argument counts, then
// installs the sources below.
void InitSoundFunctions();
// What other modules read of sound: the main bus struct behind the built-in
// variable "audio_bus_main", and the effect structs sequences drive.
void InstallSoundSources();
// The main bus struct, or undefined while there is none.
void AudioMainBusValue(RValue* out);
struct SequenceAudioEffectHooks;
// How sequences' audio-effect tracks make and drive effect structs.
SequenceAudioEffectHooks SoundSequenceEffectHooks();

namespace soundargs {

// The typed-reference kind of sounds.
constexpr uint32_t kSoundRefTag = 0x1000002u;

// A sound argument: a number or a sound reference, never checked for existence.
int32_t Sound(RValue* args, int i);
// A fade time in milliseconds: argument i when given and not undefined, else 0.
int32_t OptionalTime(int argc, RValue* args, int i);

using resultset::SetBool;
using resultset::SetInt32;
using resultset::SetNumber;
void SetText(RValue& result, const char* text);
void SetUndefined(RValue& result);

}  // namespace soundargs

// A handler; not every handler reads every parameter.
#define KESTOVA_SOUND_BUILTIN(name)                                                                                 \
    void name([[maybe_unused]] RValue& result, [[maybe_unused]] CInstance* self, [[maybe_unused]] CInstance* other, \
              [[maybe_unused]] int argc, [[maybe_unused]] RValue* args)

// The families (each defined in its unit).
KESTOVA_SOUND_BUILTIN(F_AudioSystem);
KESTOVA_SOUND_BUILTIN(F_AudioSystemIsAvailable);
KESTOVA_SOUND_BUILTIN(F_AudioSystemIsInitialised);
KESTOVA_SOUND_BUILTIN(F_AudioDebug);
KESTOVA_SOUND_BUILTIN(F_AudioThrowOnError);
KESTOVA_SOUND_BUILTIN(F_AudioExists);
KESTOVA_SOUND_BUILTIN(F_AudioSoundIsPlayable);
KESTOVA_SOUND_BUILTIN(F_AudioGetName);
KESTOVA_SOUND_BUILTIN(F_AudioGetType);
KESTOVA_SOUND_BUILTIN(F_AudioSoundLength);
KESTOVA_SOUND_BUILTIN(F_AudioSoundGetAudioGroup);
KESTOVA_SOUND_BUILTIN(F_AudioGroupLoad);
KESTOVA_SOUND_BUILTIN(F_AudioGroupUnload);
KESTOVA_SOUND_BUILTIN(F_AudioGroupIsLoaded);
KESTOVA_SOUND_BUILTIN(F_AudioGroupLoadProgress);
KESTOVA_SOUND_BUILTIN(F_AudioGroupName);
KESTOVA_SOUND_BUILTIN(F_AudioGroupStopAll);
KESTOVA_SOUND_BUILTIN(F_AudioGroupSetGain);
KESTOVA_SOUND_BUILTIN(F_AudioGroupGetGain);
KESTOVA_SOUND_BUILTIN(F_AudioGroupGetAssets);

KESTOVA_SOUND_BUILTIN(F_AudioPlaySound);
KESTOVA_SOUND_BUILTIN(F_AudioPlaySoundOn);
KESTOVA_SOUND_BUILTIN(F_AudioPlaySoundAt);
KESTOVA_SOUND_BUILTIN(F_AudioPlaySoundExt);
KESTOVA_SOUND_BUILTIN(F_AudioStopSound);
KESTOVA_SOUND_BUILTIN(F_AudioPauseSound);
KESTOVA_SOUND_BUILTIN(F_AudioResumeSound);
KESTOVA_SOUND_BUILTIN(F_AudioPauseAll);
KESTOVA_SOUND_BUILTIN(F_AudioResumeAll);
KESTOVA_SOUND_BUILTIN(F_AudioStopAll);
KESTOVA_SOUND_BUILTIN(F_AudioIsPlaying);
KESTOVA_SOUND_BUILTIN(F_AudioIsPaused);
KESTOVA_SOUND_BUILTIN(F_AudioSoundGain);
KESTOVA_SOUND_BUILTIN(F_AudioSoundPitch);
KESTOVA_SOUND_BUILTIN(F_AudioSoundGetGain);
KESTOVA_SOUND_BUILTIN(F_AudioSoundGetPitch);
KESTOVA_SOUND_BUILTIN(F_AudioSoundSetTrackPosition);
KESTOVA_SOUND_BUILTIN(F_AudioSoundGetTrackPosition);
KESTOVA_SOUND_BUILTIN(F_AudioSoundLoop);
KESTOVA_SOUND_BUILTIN(F_AudioSoundGetLoop);
KESTOVA_SOUND_BUILTIN(F_AudioSoundLoopStart);
KESTOVA_SOUND_BUILTIN(F_AudioSoundGetLoopStart);
KESTOVA_SOUND_BUILTIN(F_AudioSoundLoopEnd);
KESTOVA_SOUND_BUILTIN(F_AudioSoundGetLoopEnd);
KESTOVA_SOUND_BUILTIN(F_AudioSoundGetListenerMask);
KESTOVA_SOUND_BUILTIN(F_AudioSoundSetListenerMask);
KESTOVA_SOUND_BUILTIN(F_AudioSoundGetAsset);
KESTOVA_SOUND_BUILTIN(F_AudioPlayMusic);
KESTOVA_SOUND_BUILTIN(F_AudioStopMusic);
KESTOVA_SOUND_BUILTIN(F_AudioPauseMusic);
KESTOVA_SOUND_BUILTIN(F_AudioResumeMusic);
KESTOVA_SOUND_BUILTIN(F_AudioMusicIsPlaying);
KESTOVA_SOUND_BUILTIN(F_AudioMusicGain);

KESTOVA_SOUND_BUILTIN(F_AudioListenerPosition);
KESTOVA_SOUND_BUILTIN(F_AudioListenerVelocity);
KESTOVA_SOUND_BUILTIN(F_AudioListenerOrientation);
KESTOVA_SOUND_BUILTIN(F_AudioListenerSetPosition);
KESTOVA_SOUND_BUILTIN(F_AudioListenerSetVelocity);
KESTOVA_SOUND_BUILTIN(F_AudioListenerSetOrientation);
KESTOVA_SOUND_BUILTIN(F_AudioListenerGetData);
KESTOVA_SOUND_BUILTIN(F_AudioMasterGain);
KESTOVA_SOUND_BUILTIN(F_AudioSetMasterGain);
KESTOVA_SOUND_BUILTIN(F_AudioGetMasterGain);
KESTOVA_SOUND_BUILTIN(F_AudioGetListenerMask);
KESTOVA_SOUND_BUILTIN(F_AudioSetListenerMask);
KESTOVA_SOUND_BUILTIN(F_AudioGetListenerInfo);
KESTOVA_SOUND_BUILTIN(F_AudioGetListenerCount);
KESTOVA_SOUND_BUILTIN(F_AudioEmitterCreate);
KESTOVA_SOUND_BUILTIN(F_AudioEmitterFree);
KESTOVA_SOUND_BUILTIN(F_AudioEmitterExists);
KESTOVA_SOUND_BUILTIN(F_AudioEmitterGetX);
KESTOVA_SOUND_BUILTIN(F_AudioEmitterGetY);
KESTOVA_SOUND_BUILTIN(F_AudioEmitterGetZ);
KESTOVA_SOUND_BUILTIN(F_AudioEmitterPosition);
KESTOVA_SOUND_BUILTIN(F_AudioEmitterGetVx);
KESTOVA_SOUND_BUILTIN(F_AudioEmitterGetVy);
KESTOVA_SOUND_BUILTIN(F_AudioEmitterGetVz);
KESTOVA_SOUND_BUILTIN(F_AudioEmitterVelocity);
KESTOVA_SOUND_BUILTIN(F_AudioEmitterFalloff);
KESTOVA_SOUND_BUILTIN(F_AudioEmitterGetGain);
KESTOVA_SOUND_BUILTIN(F_AudioEmitterGain);
KESTOVA_SOUND_BUILTIN(F_AudioEmitterGetPitch);
KESTOVA_SOUND_BUILTIN(F_AudioEmitterPitch);
KESTOVA_SOUND_BUILTIN(F_AudioEmitterGetListenerMask);
KESTOVA_SOUND_BUILTIN(F_AudioEmitterSetListenerMask);
KESTOVA_SOUND_BUILTIN(F_AudioEmitterGetBus);
KESTOVA_SOUND_BUILTIN(F_AudioEmitterBus);
KESTOVA_SOUND_BUILTIN(F_AudioFalloffSetModel);
KESTOVA_SOUND_BUILTIN(F_AudioChannelNum);
KESTOVA_SOUND_BUILTIN(F_AudioBusCreate);
KESTOVA_SOUND_BUILTIN(F_AudioEffectCreate);
KESTOVA_SOUND_BUILTIN(F_AudioBusGetEmitters);
KESTOVA_SOUND_BUILTIN(F_AudioBusClearEmitters);
KESTOVA_SOUND_BUILTIN(F_LinToDb);
KESTOVA_SOUND_BUILTIN(F_DbToLin);

KESTOVA_SOUND_BUILTIN(F_AudioCreateBufferSound);
KESTOVA_SOUND_BUILTIN(F_AudioFreeBufferSound);
KESTOVA_SOUND_BUILTIN(F_AudioCreatePlayQueue);
KESTOVA_SOUND_BUILTIN(F_AudioFreePlayQueue);
KESTOVA_SOUND_BUILTIN(F_AudioQueueSound);
KESTOVA_SOUND_BUILTIN(F_AudioStartRecording);
KESTOVA_SOUND_BUILTIN(F_AudioStopRecording);
KESTOVA_SOUND_BUILTIN(F_AudioGetRecorderCount);
KESTOVA_SOUND_BUILTIN(F_AudioGetRecorderInfo);
KESTOVA_SOUND_BUILTIN(F_AudioCreateSyncGroup);
KESTOVA_SOUND_BUILTIN(F_AudioDestroySyncGroup);
KESTOVA_SOUND_BUILTIN(F_AudioPlayInSyncGroup);
KESTOVA_SOUND_BUILTIN(F_AudioStartSyncGroup);
KESTOVA_SOUND_BUILTIN(F_AudioPauseSyncGroup);
KESTOVA_SOUND_BUILTIN(F_AudioResumeSyncGroup);
KESTOVA_SOUND_BUILTIN(F_AudioStopSyncGroup);
KESTOVA_SOUND_BUILTIN(F_AudioSyncGroupGetTrackPos);
KESTOVA_SOUND_BUILTIN(F_AudioSyncGroupDebug);
KESTOVA_SOUND_BUILTIN(F_AudioSyncGroupIsPlaying);
KESTOVA_SOUND_BUILTIN(F_AudioSyncGroupIsPaused);
KESTOVA_SOUND_BUILTIN(F_AudioCreateStream);
KESTOVA_SOUND_BUILTIN(F_AudioDestroyStream);

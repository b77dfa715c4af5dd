// Playing sounds and steering them by sound id or voice handle.
#include "runtime/audio/AudioPlayback.h"
#include "runtime/audio/AudioSpatial.h"
#include "runtime/builtins/assets/AssetResults.h"
#include "runtime/builtins/audio/AudioFunctions.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/ArgumentConverters.h"

using namespace soundargs;

namespace {

// The optional gain, offset, pitch and listener mask from `first` on, read
// only for argument counts first + 1 to first + 4 and when not undefined.
void ReadOptional(ZVAL_PlaybackProperties& request, int argc, RValue* args, int first) {
    // With first = 3, a call with 5 arguments gives optional = 2: the gain and the offset are
    // read, the pitch and the mask keep their values.
    const int optional = argc - first;
    // Outside 1 to 4 the request is left as the caller filled it. With first = 3, that is a call
    // with 3 arguments, or with 8 and more.
    if (optional < 1 || optional > 4) return;
    // An undefined argument is skipped, which lets a script set the pitch and leave the gain
    // before it at the request's default.
    auto given = [args](int i) { return KIND_OF(&args[i]) != KIND_UNDEFINED; };
    if (optional >= 1 && given(first)) request.gain = Audio_ClampGain(ZVGetReal(args, first));
    if (optional >= 2 && given(first + 1)) request.offset = Audio_ClampOffset(ZVGetReal(args, first + 1));
    if (optional >= 3 && given(first + 2)) request.pitch = Audio_ClampPitch(ZVGetReal(args, first + 2));
    if (optional >= 4 && given(first + 3)) request.listenerMask = ZVGetUint32(args, first + 3);
}

}  // namespace

KESTOVA_SOUND_BUILTIN(F_AudioPlaySound) {
    // The count is checked before args[0] to args[2] are read; on too few, result is left
    // untouched.
    if (argc < 3) {
        ZVError("audio_play_sound requires at least 3 arguments");
        return;
    }
    // The request starts from the engine's defaults, so a field not set below still has a usable
    // value when it reaches Audio_SoundPlay.
    ZVAL_PlaybackProperties request = Audio_PlaybackPropsCreate();
    request.sound = Sound(args, 0);
    request.priority = ZVGetReal(args, 1);
    request.loop = ZVGetBool(args, 2) ? 1 : 0;
    ReadOptional(request, argc, args, 3);
    // Whatever Audio_SoundPlay returns is the script's answer; a refused sound is not treated
    // apart here.
    SetNumber(result, Audio_SoundPlay(request));
}

// Same path as F_AudioPlaySound, but bound to an emitter. The argument order differs: the emitter
// comes first, and the loop flag comes before the priority.
KESTOVA_SOUND_BUILTIN(F_AudioPlaySoundOn) {
    if (argc < 4) {
        ZVError("audio_play_sound_on requires at least 4 arguments");
        return;
    }
    ZVAL_PlaybackProperties request = Audio_PlaybackPropsCreate();
    request.type = AudioPlaybackProperties::kOnEmitter;
    request.emitter = ZVGetInt32(args, 0);
    request.sound = Sound(args, 1);
    request.loop = ZVGetBool(args, 2) ? 1 : 0;
    request.priority = ZVGetReal(args, 3);
    // The emitter's own mask must be taken before ReadOptional runs, so that a mask given as the
    // eighth argument replaces it. For an emitter that does not exist the default mask stays.
    if (Audio_EmitterExists(request.emitter)) request.listenerMask = Audio_EmitterGetListenerMask(request.emitter);
    ReadOptional(request, argc, args, 4);
    SetNumber(result, Audio_SoundPlay(request));
}

KESTOVA_SOUND_BUILTIN(F_AudioPlaySoundAt) {
    if (argc < 9) {
        ZVError("audio_play_sound_at requires at least 9 arguments");
        return;
    }
    // The nine required arguments fill the position, the three falloff values, the loop flag and
    // the priority. The coordinates and falloff values are narrowed from double to float, so very
    // large coordinates lose their fine steps.
    ZVAL_PlaybackProperties request = Audio_PlaybackPropsCreate();
    request.type = AudioPlaybackProperties::kPositioned;
    request.sound = Sound(args, 0);
    request.x = float(ZVGetReal(args, 1));
    request.y = float(ZVGetReal(args, 2));
    request.z = float(ZVGetReal(args, 3));
    request.falloffRef = float(ZVGetReal(args, 4));
    request.falloffMax = float(ZVGetReal(args, 5));
    request.falloffFactor = float(ZVGetReal(args, 6));
    request.loop = ZVGetBool(args, 7) ? 1 : 0;
    request.priority = ZVGetReal(args, 8);
    // Optional arguments start at index 9 here: gain is args[9], and the listener mask is
    // args[12], read when all 13 arguments are given.
    ReadOptional(request, argc, args, 9);
    SetNumber(result, Audio_SoundPlay(request));
}

KESTOVA_SOUND_BUILTIN(F_AudioPlaySoundExt) {
    // The tests run in this order because args[0] may be looked at only once argc is known to be
    // at least 1; a struct value without an object is refused as well.
    if (argc < 1 || KIND_OF(&args[0]) != KIND_STRUCT || args[0].pObj == nullptr) {
        ZVError("Error: audio_play_sound_ext -> argument must be a struct");
        return;
    }
    // The whole request is built from the struct's fields by the engine side, so ReadOptional and
    // its clamping are not used on this path.
    SetNumber(result, Audio_SoundPlay(Audio_PlaybackPropsCreateFromObj(args[0].pObj)));
}

KESTOVA_SOUND_BUILTIN(F_AudioStopSound) { Audio_SoundStop(ZVGetInt32(args, 0)); }
KESTOVA_SOUND_BUILTIN(F_AudioPauseSound) { Audio_SoundPause(ZVGetInt32(args, 0)); }
KESTOVA_SOUND_BUILTIN(F_AudioResumeSound) { Audio_SoundResume(ZVGetInt32(args, 0)); }
KESTOVA_SOUND_BUILTIN(F_AudioPauseAll) { Audio_SoundPauseAll(); }
KESTOVA_SOUND_BUILTIN(F_AudioResumeAll) { Audio_SoundResumeAll(); }
// Every voice fades out.
KESTOVA_SOUND_BUILTIN(F_AudioStopAll) { Audio_SoundStopAll(false); }

// Answers the number 1 or 0, not a bool value as F_AudioSoundGetLoop does; a script that checks
// the type of the result can tell them apart.
KESTOVA_SOUND_BUILTIN(F_AudioIsPlaying) { SetNumber(result, Audio_SoundIsPlaying(ZVGetInt32(args, 0)) ? 1 : 0); }
KESTOVA_SOUND_BUILTIN(F_AudioIsPaused) { SetNumber(result, Audio_SoundIsPaused(ZVGetInt32(args, 0)) ? 1 : 0); }

KESTOVA_SOUND_BUILTIN(F_AudioSoundGain) {
    // As in the other gain built-ins, the third argument is an optional time and is found through
    // argc.
    Audio_SoundSetGain(ZVGetInt32(args, 0), ZVGetFloat(args, 1), OptionalTime(argc, args, 2));
}
KESTOVA_SOUND_BUILTIN(F_AudioSoundPitch) { Audio_SoundSetPitch(ZVGetInt32(args, 0), ZVGetFloat(args, 1)); }
KESTOVA_SOUND_BUILTIN(F_AudioSoundGetGain) { SetNumber(result, Audio_SoundGetGain(ZVGetInt32(args, 0))); }
KESTOVA_SOUND_BUILTIN(F_AudioSoundGetPitch) { SetNumber(result, Audio_SoundGetPitch(ZVGetInt32(args, 0))); }

KESTOVA_SOUND_BUILTIN(F_AudioSoundSetTrackPosition) {
    Audio_SoundSetPlaybackPosition(ZVGetInt32(args, 0), ZVGetFloat(args, 1));
}
KESTOVA_SOUND_BUILTIN(F_AudioSoundGetTrackPosition) {
    SetNumber(result, Audio_SoundGetPlaybackPosition(ZVGetInt32(args, 0)));
}

KESTOVA_SOUND_BUILTIN(F_AudioSoundLoop) { Audio_LoopSetState(ZVGetInt32(args, 0), ZVGetBool(args, 1)); }
KESTOVA_SOUND_BUILTIN(F_AudioSoundGetLoop) { SetBool(result, Audio_LoopGetState(ZVGetInt32(args, 0))); }
// Loop points are read as doubles, while the track position above is read as a float.
KESTOVA_SOUND_BUILTIN(F_AudioSoundLoopStart) { Audio_LoopSetStart(ZVGetInt32(args, 0), ZVGetReal(args, 1)); }
KESTOVA_SOUND_BUILTIN(F_AudioSoundGetLoopStart) { SetNumber(result, Audio_LoopGetStart(ZVGetInt32(args, 0))); }
KESTOVA_SOUND_BUILTIN(F_AudioSoundLoopEnd) { Audio_LoopSetEnd(ZVGetInt32(args, 0), ZVGetReal(args, 1)); }
KESTOVA_SOUND_BUILTIN(F_AudioSoundGetLoopEnd) { SetNumber(result, Audio_LoopGetEnd(ZVGetInt32(args, 0))); }

KESTOVA_SOUND_BUILTIN(F_AudioSoundGetListenerMask) {
    // The mask is unsigned in the engine but is handed out as an int32, so a mask with its top bit
    // set, 0x80000000, reaches the script as -2147483648.
    SetInt32(result, int32_t(Audio_SoundGetListenerMask(ZVGetInt32(args, 0))));
}
KESTOVA_SOUND_BUILTIN(F_AudioSoundSetListenerMask) {
    Audio_SoundSetListenerMask(ZVGetInt32(args, 0), ZVGetUint32(args, 1));
}

KESTOVA_SOUND_BUILTIN(F_AudioSoundGetAsset) {
    // The argument may be a voice handle; the engine maps it back to the id of the sound asset,
    // with -1 for none.
    const int32_t id = Audio_SoundGetIdFromVoice(ZVGetInt32(args, 0));
    if (id == -1)
        SetUndefined(result);
    else
        assetresults::SetRef(result, kSoundRefTag, id);
}

// The music built-ins are gone; each says so every time it is called.
KESTOVA_SOUND_BUILTIN(F_AudioPlayMusic) { dbg_csol.Output("audio_play_music :: deprecated function\n"); }
KESTOVA_SOUND_BUILTIN(F_AudioStopMusic) { dbg_csol.Output("audio_stop_music :: deprecated function\n"); }
KESTOVA_SOUND_BUILTIN(F_AudioPauseMusic) { dbg_csol.Output("audio_pause_music :: deprecated function\n"); }
KESTOVA_SOUND_BUILTIN(F_AudioResumeMusic) { dbg_csol.Output("audio_resume_music :: deprecated function\n"); }
KESTOVA_SOUND_BUILTIN(F_AudioMusicGain) { dbg_csol.Output("audio_music_gain :: deprecated function\n"); }
KESTOVA_SOUND_BUILTIN(F_AudioMusicIsPlaying) {
    // Unlike the other music built-ins this one has an answer to give, so it sets false after the
    // message.
    dbg_csol.Output("audio_music_is_playing :: deprecated function\n");
    SetBool(result, false);
}

/*
 * Registers the sound built-ins from one ordered table and supplies argument and result helpers
 * for sound handlers. InitSoundFunctions walks the table from top to bottom, giving each row to
 * the function table, and then calls InstallSoundSources. That second step stores the reader of
 * the main bus with the built-in variables and passes the audio effect hooks to the sequences, so
 * those modules reach sound through function pointers and hooks. The handlers named in the table
 * are only declared here through the header; the helpers in soundargs turn script values into
 * plain numbers and write text or undefined back.
 */
#include "runtime/builtins/audio/AudioFunctions.h"

#include "runtime/builtins/variables/BuiltinGlobalVariables.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/values/ArgumentConverters.h"
#include "runtime/core/values/String.h"
#include "runtime/sequences/SequenceParameterTracks.h"

namespace {

// Marks built-ins whose arguments may vary in number: the three audio_play_sound forms that take
// loose arguments, and audio_effect_create. Such a handler has to go by the argc it is given.
constexpr int kAnyCount = -1;

// One row of the table, holding what a single Function_Add call needs apart from its last flag.
// Rows are filled by position, so reordering these fields means rewriting every row.
struct SoundBuiltin {
    const char* name;
    BuiltinFn routine;
    // Either an exact number of arguments or kAnyCount. It has to agree with what the handler
    // reads from `args`: audio_emitter_get_x is entered with 1, audio_emitter_position with 4.
    int argc;
};

// The registration order is part of the function table's numbering.
const SoundBuiltin kSoundBuiltins[] = {
    {"audio_listener_position", F_AudioListenerPosition, 3},
    {"audio_listener_velocity", F_AudioListenerVelocity, 3},
    {"audio_listener_orientation", F_AudioListenerOrientation, 6},
    {"audio_emitter_create", F_AudioEmitterCreate, 0},
    {"audio_emitter_free", F_AudioEmitterFree, 1},
    {"audio_emitter_exists", F_AudioEmitterExists, 1},
    {"audio_emitter_get_x", F_AudioEmitterGetX, 1},
    {"audio_emitter_get_y", F_AudioEmitterGetY, 1},
    {"audio_emitter_get_z", F_AudioEmitterGetZ, 1},
    {"audio_emitter_position", F_AudioEmitterPosition, 4},
    {"audio_emitter_get_vx", F_AudioEmitterGetVx, 1},
    {"audio_emitter_get_vy", F_AudioEmitterGetVy, 1},
    {"audio_emitter_get_vz", F_AudioEmitterGetVz, 1},
    {"audio_emitter_velocity", F_AudioEmitterVelocity, 4},
    {"audio_emitter_falloff", F_AudioEmitterFalloff, 4},
    {"audio_emitter_get_gain", F_AudioEmitterGetGain, 1},
    {"audio_emitter_gain", F_AudioEmitterGain, 2},
    {"audio_emitter_get_pitch", F_AudioEmitterGetPitch, 1},
    {"audio_emitter_pitch", F_AudioEmitterPitch, 2},
    {"audio_emitter_get_listener_mask", F_AudioEmitterGetListenerMask, 1},
    {"audio_emitter_set_listener_mask", F_AudioEmitterSetListenerMask, 2},
    {"audio_emitter_get_bus", F_AudioEmitterGetBus, 1},
    {"audio_emitter_bus", F_AudioEmitterBus, 2},
    {"audio_system", F_AudioSystem, 0},
    {"audio_play_sound", F_AudioPlaySound, kAnyCount},
    {"audio_play_sound_on", F_AudioPlaySoundOn, kAnyCount},
    {"audio_play_sound_at", F_AudioPlaySoundAt, kAnyCount},
    {"audio_play_sound_ext", F_AudioPlaySoundExt, 1},
    {"audio_falloff_set_model", F_AudioFalloffSetModel, 1},
    {"audio_stop_sound", F_AudioStopSound, 1},
    {"audio_pause_sound", F_AudioPauseSound, 1},
    {"audio_resume_sound", F_AudioResumeSound, 1},
    {"audio_pause_all", F_AudioPauseAll, 0},
    {"audio_resume_all", F_AudioResumeAll, 0},
    {"audio_is_playing", F_AudioIsPlaying, 1},
    {"audio_is_paused", F_AudioIsPaused, 1},
    {"audio_exists", F_AudioExists, 1},
    {"audio_system_is_available", F_AudioSystemIsAvailable, 0},
    {"audio_system_is_initialised", F_AudioSystemIsInitialised, 0},
    {"audio_sound_is_playable", F_AudioSoundIsPlayable, 1},
    {"audio_master_gain", F_AudioMasterGain, 1},
    {"audio_get_type", F_AudioGetType, 1},
    {"audio_channel_num", F_AudioChannelNum, 1},
    {"audio_play_music", F_AudioPlayMusic, 2},
    {"audio_stop_music", F_AudioStopMusic, 0},
    {"audio_pause_music", F_AudioPauseMusic, 0},
    {"audio_resume_music", F_AudioResumeMusic, 0},
    {"audio_music_is_playing", F_AudioMusicIsPlaying, 0},
    {"audio_music_gain", F_AudioMusicGain, 2},
    {"audio_sound_gain", F_AudioSoundGain, 2},
    {"audio_sound_pitch", F_AudioSoundPitch, 2},
    {"audio_stop_all", F_AudioStopAll, 0},
    {"audio_sound_length", F_AudioSoundLength, 1},
    {"audio_listener_set_position", F_AudioListenerSetPosition, 4},
    {"audio_listener_set_velocity", F_AudioListenerSetVelocity, 4},
    {"audio_listener_set_orientation", F_AudioListenerSetOrientation, 7},
    {"audio_listener_get_data", F_AudioListenerGetData, 1},
    {"audio_set_master_gain", F_AudioSetMasterGain, 2},
    {"audio_get_master_gain", F_AudioGetMasterGain, 1},
    {"audio_sound_get_gain", F_AudioSoundGetGain, 1},
    {"audio_sound_get_pitch", F_AudioSoundGetPitch, 1},
    {"audio_get_name", F_AudioGetName, 1},
    {"audio_sound_get_asset", F_AudioSoundGetAsset, 1},
    {"audio_sound_set_track_position", F_AudioSoundSetTrackPosition, 2},
    {"audio_sound_get_track_position", F_AudioSoundGetTrackPosition, 1},
    {"audio_sound_loop", F_AudioSoundLoop, 2},
    {"audio_sound_get_loop", F_AudioSoundGetLoop, 1},
    {"audio_sound_loop_start", F_AudioSoundLoopStart, 2},
    {"audio_sound_get_loop_start", F_AudioSoundGetLoopStart, 1},
    {"audio_sound_loop_end", F_AudioSoundLoopEnd, 2},
    {"audio_sound_get_loop_end", F_AudioSoundGetLoopEnd, 1},
    {"audio_group_load", F_AudioGroupLoad, 1},
    {"audio_group_unload", F_AudioGroupUnload, 1},
    {"audio_group_is_loaded", F_AudioGroupIsLoaded, 1},
    {"audio_group_load_progress", F_AudioGroupLoadProgress, 1},
    {"audio_group_name", F_AudioGroupName, 1},
    {"audio_group_stop_all", F_AudioGroupStopAll, 1},
    {"audio_group_set_gain", F_AudioGroupSetGain, 2},
    {"audio_group_get_gain", F_AudioGroupGetGain, 1},
    {"audio_group_get_assets", F_AudioGroupGetAssets, 1},
    {"audio_sound_get_audio_group", F_AudioSoundGetAudioGroup, 1},
    {"audio_create_buffer_sound", F_AudioCreateBufferSound, 6},
    {"audio_free_buffer_sound", F_AudioFreeBufferSound, 1},
    {"audio_create_play_queue", F_AudioCreatePlayQueue, 3},
    {"audio_free_play_queue", F_AudioFreePlayQueue, 1},
    {"audio_queue_sound", F_AudioQueueSound, 4},
    {"audio_start_recording", F_AudioStartRecording, 1},
    {"audio_stop_recording", F_AudioStopRecording, 1},
    {"audio_get_recorder_count", F_AudioGetRecorderCount, 0},
    {"audio_get_recorder_info", F_AudioGetRecorderInfo, 1},
    {"audio_sound_get_listener_mask", F_AudioSoundGetListenerMask, 1},
    {"audio_sound_set_listener_mask", F_AudioSoundSetListenerMask, 2},
    {"audio_get_listener_mask", F_AudioGetListenerMask, 0},
    {"audio_set_listener_mask", F_AudioSetListenerMask, 1},
    {"audio_get_listener_info", F_AudioGetListenerInfo, 1},
    {"audio_get_listener_count", F_AudioGetListenerCount, 0},
    {"audio_create_sync_group", F_AudioCreateSyncGroup, 1},
    {"audio_destroy_sync_group", F_AudioDestroySyncGroup, 1},
    {"audio_play_in_sync_group", F_AudioPlayInSyncGroup, 4},
    {"audio_start_sync_group", F_AudioStartSyncGroup, 1},
    {"audio_pause_sync_group", F_AudioPauseSyncGroup, 1},
    {"audio_resume_sync_group", F_AudioResumeSyncGroup, 1},
    {"audio_stop_sync_group", F_AudioStopSyncGroup, 1},
    {"audio_sync_group_get_track_pos", F_AudioSyncGroupGetTrackPos, 1},
    {"audio_sync_group_debug", F_AudioSyncGroupDebug, 1},
    {"audio_sync_group_is_playing", F_AudioSyncGroupIsPlaying, 1},
    {"audio_sync_group_is_paused", F_AudioSyncGroupIsPaused, 1},
    {"audio_create_stream", F_AudioCreateStream, 1},
    {"audio_destroy_stream", F_AudioDestroyStream, 1},
    {"audio_bus_create", F_AudioBusCreate, 0},
    {"audio_effect_create", F_AudioEffectCreate, kAnyCount},
    {"audio_bus_get_emitters", F_AudioBusGetEmitters, 1},
    {"audio_bus_clear_emitters", F_AudioBusClearEmitters, 1},
    {"audio_debug", F_AudioDebug, 1},
    {"audio_throw_on_error", F_AudioThrowOnError, 1},
    {"lin_to_db", F_LinToDb, 1},
    {"db_to_lin", F_DbToLin, 1},
};

}  // namespace

void InitSoundFunctions() {
    // A row's position decides its number, so a row inserted in the middle renumbers all the sound
    // built-ins after it, and whatever is registered later.
    for (const SoundBuiltin& builtin : kSoundBuiltins) Function_Add(builtin.name, builtin.routine, builtin.argc, true);
    // Registers no built-in itself, so it does not take part in the numbering.
    InstallSoundSources();
}

// Declared in the header as well, so the sources can be installed without registering the
// built-ins again.
void InstallSoundSources() {
    // Stores the function, not the bus. The value is fetched when the variable is read, so a bus
    // made after this point is still found. The assignment has to happen before anything takes the
    // sources out of this structure.
    g_PendingVariableSources.audioMainBus = AudioMainBusValue;
    // The hooks are returned by value, and the header only forward-declares their type; the
    // include of SequenceParameterTracks.h is what lets this line compile.
    SetSequenceAudioEffectHooks(SoundSequenceEffectHooks());
}

namespace soundargs {

// Reads the argument with the same limit and flags as the script callables: 0 for the limit, then
// true and false. Since existence is not checked, the caller must be ready for an index that
// matches no sound.
int32_t Sound(RValue* args, int i) { return ZVGetRef(args, i, kSoundRefTag, 0, nullptr, true, false); }

// Lets a handler treat a left-out argument and an explicit undefined alike. Other values go
// through ZVGetInt32 and are returned as they come, with no clamping of negative times.
int32_t OptionalTime(int argc, RValue* args, int i) {
    // The count is tested first, because args[i] may not exist: with argc 2 and i 2 the answer is
    // 0 and args[2] is never read.
    if (argc <= i || KIND_OF(&args[i]) == KIND_UNDEFINED) return 0;
    return ZVGetInt32(args, i);
}

// Replaces whatever `result` held with a new string value. `text` must not point into the string
// that `result` currently holds, since that one is released before the new one is made.
void SetText(RValue& result, const char* text) {
    FREE_RValue(&result);
    // A null text still produces a string value, so a script that asks for a name can rely on the
    // type.
    ZVCreateString(&result, text != nullptr ? text : "");
}

// Turns `result` into a clean undefined value, whatever it held before.
void SetUndefined(RValue& result) {
    // Has to come before the fields are overwritten, as the old kind and pointer are needed to
    // release the old value.
    FREE_RValue(&result);
    result.flags = 0;
    result.kind = KIND_UNDEFINED;
    // Clears the whole 64-bit payload, so no stale pointer or number stays behind the undefined
    // kind.
    result.v64 = 0;
}

}  // namespace soundargs

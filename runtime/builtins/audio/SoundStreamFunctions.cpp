// Buffer sounds, play queues, streams, recording and sync groups: every
// number argument is read as an int32, and each built-in hands its request
// to the sound interface, which checks it before the engine sees it.
#include "runtime/audio/AudioBufferSounds.h"
#include "runtime/builtins/assets/AssetResults.h"
#include "runtime/builtins/audio/AudioFunctions.h"
#include "runtime/core/values/ArgumentConverters.h"
#include "runtime/core/values/RefKind.h"
#include "runtime/run/startup/CommandLine.h"

using namespace soundargs;

// Connects script calls to sounds made from buffers, to play queues, streams, recorders and sync
// groups. Buffer sounds and streams are handed out as sound references and are read back through
// Sound() when freed, while queues, recorders and sync groups are plain int32 numbers. Each kind
// is created or started first, and the number or reference returned is what the later calls take.
// A sync group is filled with sounds, then started, paused, resumed or stopped as one.
KESTOVA_SOUND_BUILTIN(F_AudioCreateBufferSound) {
    const int32_t id = Audio_BufferSoundCreate(ZVGetInt32(args, 0), ZVGetInt32(args, 1), ZVGetInt32(args, 2),
                                               ZVGetInt32(args, 3), ZVGetInt32(args, 4), ZVGetInt32(args, 5));
    // The id is wrapped with the sound tag whatever its value, so a failed creation also comes
    // back as a reference, holding the id the engine returned.
    assetresults::SetRef(result, kSoundRefTag, id);
}
KESTOVA_SOUND_BUILTIN(F_AudioFreeBufferSound) { SetBool(result, Audio_BufferSoundFree(Sound(args, 0))); }

KESTOVA_SOUND_BUILTIN(F_AudioCreatePlayQueue) {
    SetInt32(result, Audio_QueueCreate(ZVGetInt32(args, 0), ZVGetInt32(args, 1), ZVGetInt32(args, 2), true));
}
KESTOVA_SOUND_BUILTIN(F_AudioFreePlayQueue) { SetBool(result, Audio_QueueFree(ZVGetInt32(args, 0))); }
KESTOVA_SOUND_BUILTIN(F_AudioQueueSound) {
    SetInt32(result,
             Audio_QueueBuffer(ZVGetInt32(args, 0), ZVGetInt32(args, 1), ZVGetInt32(args, 2), ZVGetInt32(args, 3)));
}

KESTOVA_SOUND_BUILTIN(F_AudioCreateStream) {
    // The stream shares the sound tag, which lets the script pass it where a sound is expected.
    assetresults::SetRef(result, kSoundRefTag, Audio_StreamCreate(ZVGetString(args, 0)));
}
// Answers a number, while freeing a buffer sound or a queue answers a bool.
KESTOVA_SOUND_BUILTIN(F_AudioDestroyStream) { SetNumber(result, Audio_StreamFree(Sound(args, 0))); }

KESTOVA_SOUND_BUILTIN(F_AudioStartRecording) { SetInt32(result, Audio_InputStart(ZVGetInt32(args, 0))); }
KESTOVA_SOUND_BUILTIN(F_AudioStopRecording) { SetInt32(result, Audio_InputStop(ZVGetInt32(args, 0))); }
// A live wallpaper records nothing: no device is asked for.
KESTOVA_SOUND_BUILTIN(F_AudioGetRecorderCount) { SetInt32(result, g_fDoWallpaper ? 0 : Audio_InputGetCount()); }
KESTOVA_SOUND_BUILTIN(F_AudioGetRecorderInfo) {
    // The info comes back as a reference to a ds map, so the script reads it with the map
    // built-ins and not as a struct.
    assetresults::SetRef(result, reftag::kDsMap, Audio_InputGetInfo(ZVGetInt32(args, 0)));
}

// The loop argument is compared as a double: 0.5 and 1 make a looping group, 0 and -1 do not.
KESTOVA_SOUND_BUILTIN(F_AudioCreateSyncGroup) { SetInt32(result, Audio_SyncGroupCreate(ZVGetReal(args, 0) > 0.0)); }
KESTOVA_SOUND_BUILTIN(F_AudioDestroySyncGroup) { Audio_SyncGroupFree(ZVGetInt32(args, 0)); }
KESTOVA_SOUND_BUILTIN(F_AudioPlayInSyncGroup) {
    // The group is an int32 and the sound goes through Sound(); the result is what the engine
    // returns for the added sound.
    SetInt32(result, Audio_SyncGroupAddSound(ZVGetInt32(args, 0), Sound(args, 1)));
}
KESTOVA_SOUND_BUILTIN(F_AudioStartSyncGroup) { Audio_SyncGroupPlay(ZVGetInt32(args, 0)); }
KESTOVA_SOUND_BUILTIN(F_AudioPauseSyncGroup) { Audio_SyncGroupPause(ZVGetInt32(args, 0)); }
KESTOVA_SOUND_BUILTIN(F_AudioResumeSyncGroup) { Audio_SyncGroupResume(ZVGetInt32(args, 0)); }
KESTOVA_SOUND_BUILTIN(F_AudioStopSyncGroup) { Audio_SyncGroupStop(ZVGetInt32(args, 0)); }
KESTOVA_SOUND_BUILTIN(F_AudioSyncGroupGetTrackPos) {
    SetNumber(result, Audio_SyncGroupGetPlaybackPosition(ZVGetInt32(args, 0)));
}
// Nothing to show: the result is undefined.
KESTOVA_SOUND_BUILTIN(F_AudioSyncGroupDebug) { SetUndefined(result); }
KESTOVA_SOUND_BUILTIN(F_AudioSyncGroupIsPlaying) { SetBool(result, Audio_SyncGroupIsPlaying(ZVGetInt32(args, 0))); }
KESTOVA_SOUND_BUILTIN(F_AudioSyncGroupIsPaused) { SetBool(result, Audio_SyncGroupIsPaused(ZVGetInt32(args, 0))); }

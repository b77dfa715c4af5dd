// Buffer sounds, play queues, streams, recording and sync groups. The
// engine's side of these (sounds from buffers, queues and files, inputs) is
// not built yet: each built-in answers the default it gives when the sound
// system cannot do the work (-1 for no sound, group or recorder; 0; false).
#include "runtime/builtins/audio/AudioFunctions.h"

using namespace soundargs;

KESTOVA_SOUND_BUILTIN(F_AudioCreateBufferSound) { SetNumber(result, -1); }
KESTOVA_SOUND_BUILTIN(F_AudioFreeBufferSound) {}
KESTOVA_SOUND_BUILTIN(F_AudioCreatePlayQueue) { SetNumber(result, -1); }
KESTOVA_SOUND_BUILTIN(F_AudioFreePlayQueue) {}
KESTOVA_SOUND_BUILTIN(F_AudioQueueSound) {}
KESTOVA_SOUND_BUILTIN(F_AudioStartRecording) { SetNumber(result, -1); }
KESTOVA_SOUND_BUILTIN(F_AudioStopRecording) {}
KESTOVA_SOUND_BUILTIN(F_AudioGetRecorderCount) { SetNumber(result, 0); }
KESTOVA_SOUND_BUILTIN(F_AudioGetRecorderInfo) { SetNumber(result, -1); }
KESTOVA_SOUND_BUILTIN(F_AudioCreateSyncGroup) { SetNumber(result, -1); }
KESTOVA_SOUND_BUILTIN(F_AudioDestroySyncGroup) {}
KESTOVA_SOUND_BUILTIN(F_AudioPlayInSyncGroup) { SetNumber(result, -1); }
KESTOVA_SOUND_BUILTIN(F_AudioStartSyncGroup) {}
KESTOVA_SOUND_BUILTIN(F_AudioPauseSyncGroup) {}
KESTOVA_SOUND_BUILTIN(F_AudioResumeSyncGroup) {}
KESTOVA_SOUND_BUILTIN(F_AudioStopSyncGroup) {}
KESTOVA_SOUND_BUILTIN(F_AudioSyncGroupGetTrackPos) { SetNumber(result, 0); }
KESTOVA_SOUND_BUILTIN(F_AudioSyncGroupDebug) {}
KESTOVA_SOUND_BUILTIN(F_AudioSyncGroupIsPlaying) { SetBool(result, false); }
KESTOVA_SOUND_BUILTIN(F_AudioSyncGroupIsPaused) { SetBool(result, false); }
KESTOVA_SOUND_BUILTIN(F_AudioCreateStream) { SetNumber(result, -1); }
KESTOVA_SOUND_BUILTIN(F_AudioDestroyStream) {}

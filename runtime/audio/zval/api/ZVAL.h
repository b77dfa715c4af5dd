// The audio engine's flat interface: plain functions that start, tick and
// stop the engine, register sound assets and audio groups, and start, steer
// and stop voices. Every function returns a zval_result_t (Result.h) and
// hands its results through out pointers; a null out pointer is code 3
// before anything else is looked at; a failure leaves its text for
// ZVAL_GetErrorMsg, which later successes keep. Ids below 400000 are sound
// ids (assets, then buffer sounds, play queues and streams by 100000), the
// others voice handles, which match only a voice that plays (active, not
// stopping). Main thread only.
#pragma once

#include <cstdint>

#include "runtime/audio/core/mixer/AudioEffect.h"
#include "runtime/audio/zval/AudioGroup.h"
#include "runtime/audio/zval/PlayProps.h"
#include "runtime/audio/zval/QueueEvents.h"
#include "runtime/audio/zval/Result.h"
#include "runtime/audio/zval/Sound.h"

struct ALCdevice_struct;

// One ended playback.
struct ZVAL_EndOfPlaybackEvent {
    int32_t voiceHandle;
    int32_t assetId;
    bool wasStopped;
};

// The last mixed block, while debug mode is on.
struct ZVAL_DebugSignal {
    float* samples;
    int32_t numFrames;
    int32_t numChannels;
};

// What the debug view shows of one core source.
struct ZVAL_SourceDebugInfo {
    int32_t source;
    int32_t buffer;          // -1: none
    const char* bufferName;  // "none" without a buffer
    int32_t syncLeader;      // -1: none
    int32_t queued;
    int32_t gain;          // times 65535
    int32_t sampleOffset;  // frames into the current buffer
    float progress;        // of the current buffer, 0 to 1
    int32_t state;         // 0 initial, 1 waiting, 2 playing, 3 paused, 4 fading, 5 stopped
};

// The listener's place, motion and orientation (at-vector, then up-vector).
struct ZVAL_ListenerData {
    float position[3];
    float velocity[3];
    float orientation[6];
};

struct ZVAL_ListenerInfo {
    const char* name;
    uint32_t mask;
    int32_t index;
};

enum ZVAL_BusParameter : int32_t { ZVAL_BUS_BYPASS = 0, ZVAL_BUS_GAIN = 1 };

// Life cycle and the engine.

// Opens the output (the null device when none opens), makes the context, the
// singleton, mixer, listener and 128 sources, prepares group 0. A second
// call before ZVAL_Quit logs a warning and changes nothing.
zval_result_t ZVAL_Init();
// Stops every voice and releases everything ZVAL_Init and later calls made;
// only the voice-handle counter goes on.
zval_result_t ZVAL_Quit();
// The frame's update: ended voices, sync groups, audio groups, the
// listener, failed decoding tasks, gain ramps, emitters. Nothing while suspended.
zval_result_t ZVAL_Tick();
// Ticks the decoding threads in synchronous mode, unless suspended.
zval_result_t ZVAL_SubTick();
zval_result_t ZVAL_Suspend();
zval_result_t ZVAL_Unsuspend();
zval_result_t ZVAL_DevicePause();
zval_result_t ZVAL_DeviceResume();
// Re-opens the output device after a change of the default device.
void ZVAL_ReInit();
ALCdevice_struct* ZVAL_DeviceGetPtr();
const char* Audio_GetDeviceName();
zval_result_t ZVAL_EngineIsAvailable(bool* available);
zval_result_t ZVAL_EngineGetNumSources(int32_t* count);
zval_result_t ZVAL_EngineSetDebugMode(int32_t mode);
zval_result_t ZVAL_EngineAcquireDebugSignal(ZVAL_DebugSignal* signal);
zval_result_t ZVAL_EngineReleaseDebugSignal();
// One record per source of the context; sized by ZVAL_EngineGetNumSources.
zval_result_t ZVAL_EngineGetDebugInfo(ZVAL_SourceDebugInfo* records);
zval_result_t ZVAL_DeviceGetSampleRate(int32_t* rate);
// The device's channel count (not a result code); 0 without one.
int32_t ZVAL_DeviceGetNumChannels();
// The oldest end of playback; 8 (and nothing touched) when there is none.
zval_result_t ZVAL_PopEndOfPlaybackEvent(ZVAL_EndOfPlaybackEvent* event);
zval_result_t ZVAL_LinToDb(double* db, double linear);
zval_result_t ZVAL_DbToLin(double* linear, double db);

// Assets.

zval_result_t ZVAL_AudioCreate(const ZVAL_Asset* asset, uint32_t* id);
zval_result_t ZVAL_AudioFree(int32_t id);
// Gives the first asset of the group with the data index its audio data.
zval_result_t ZVAL_WADLoadAssetAudioData(int32_t groupId, int32_t dataIndex, const uint8_t* data);
zval_result_t ZVAL_AudioGetIdFromName(const char* name, uint32_t* id);
zval_result_t ZVAL_AudioGetName(int32_t id, const char** name);
zval_result_t ZVAL_AudioGetFilepath(int32_t id, const char** path);
zval_result_t ZVAL_AudioGetType(int32_t id, uint32_t* type);
zval_result_t ZVAL_AudioGetCount(int32_t* count);
// Sized by ZVAL_AudioGetCount.
zval_result_t ZVAL_AudioGetIds(int32_t* ids);
zval_result_t ZVAL_AudioGetDuration(int32_t id, float* seconds);
zval_result_t ZVAL_AudioGetGroupId(int32_t id, uint32_t* groupId);

// Audio groups.

zval_result_t ZVAL_GroupCreate(const char* name, const char* path, int32_t* id);
zval_result_t ZVAL_GroupDestroy(int32_t id);
zval_result_t ZVAL_GroupLoad(int32_t id, char* image);
zval_result_t ZVAL_GroupUnload(int32_t id);
zval_result_t ZVAL_GroupGetLoadState(int32_t id, zval_agrp_state_t* state);
zval_result_t ZVAL_GroupGetLoadProgress(int32_t id, double* progress);
zval_result_t ZVAL_GroupGetName(int32_t id, const char** name);
zval_result_t ZVAL_GroupGetPath(int32_t id, const char** path);
zval_result_t ZVAL_GroupGetCount(int32_t* count);
zval_result_t ZVAL_GroupGetNumAssets(int32_t id, int32_t* count);
// Sized by ZVAL_GroupGetNumAssets.
zval_result_t ZVAL_GroupGetAssetIds(int32_t id, int32_t* ids);
zval_result_t ZVAL_GroupSetGain(int32_t id, int32_t milliseconds, float gain);
zval_result_t ZVAL_GroupGetGain(int32_t id, float* gain);
// Every active voice of the group's sounds fades out.
zval_result_t ZVAL_GroupStopAll(int32_t groupId);
zval_result_t ZVAL_GroupPopLoadQueue(int32_t* id);
zval_result_t ZVAL_GroupPopUnloadQueue(void** image);

// Voices.

// The new voice's handle, or -1 when nothing started (still result 0).
zval_result_t ZVAL_AudioPlay(const ZVAL_PlaybackProperties* props, int32_t* handle);
zval_result_t ZVAL_AudioStop(int32_t id);
zval_result_t ZVAL_AudioStopAll(bool immediate);
zval_result_t ZVAL_AudioPause(int32_t id);
zval_result_t ZVAL_AudioPauseAll();
zval_result_t ZVAL_AudioResume(int32_t id);
zval_result_t ZVAL_AudioResumeAll();
zval_result_t ZVAL_AudioExists(int32_t id, bool* exists);
zval_result_t ZVAL_AudioIsPlaying(int32_t id, bool* playing);
zval_result_t ZVAL_AudioIsPaused(int32_t id, bool* paused);
zval_result_t ZVAL_AudioGetIdFromVoice(int32_t handle, uint32_t* soundId);
zval_result_t ZVAL_AudioSetGain(int32_t id, int32_t milliseconds, float gain);
zval_result_t ZVAL_AudioGetGain(int32_t id, float* gain);
zval_result_t ZVAL_AudioSetPitch(int32_t id, float pitch);
zval_result_t ZVAL_AudioGetPitch(int32_t id, float* pitch);
zval_result_t ZVAL_AudioSetPlaybackPosition(int32_t id, float seconds);
zval_result_t ZVAL_AudioGetPlaybackPosition(int32_t id, float* seconds);
zval_result_t ZVAL_AudioSetListenerMask(int32_t handle, uint32_t mask);
zval_result_t ZVAL_AudioGetListenerMask(int32_t handle, uint32_t* mask);
zval_result_t ZVAL_LoopSetState(int32_t handle, bool state);
zval_result_t ZVAL_LoopGetState(int32_t handle, bool* state);
zval_result_t ZVAL_LoopSetStart(int32_t id, double seconds);
zval_result_t ZVAL_LoopGetStart(int32_t id, double* seconds);
zval_result_t ZVAL_LoopSetEnd(int32_t id, double seconds);
zval_result_t ZVAL_LoopGetEnd(int32_t id, double* seconds);
// A negative count is 0; every voice stops and the voice records start over.
zval_result_t ZVAL_EngineSetNumVoices(int32_t count);

// Sync groups.

zval_result_t ZVAL_SyncGroupCreate(bool loop, int32_t* index);
zval_result_t ZVAL_SyncGroupFree(int32_t index);
zval_result_t ZVAL_SyncGroupAddSound(int32_t index, int32_t soundId, int32_t* track);
zval_result_t ZVAL_SyncGroupPlay(int32_t index);
zval_result_t ZVAL_SyncGroupStop(int32_t index);
zval_result_t ZVAL_SyncGroupPause(int32_t index);
zval_result_t ZVAL_SyncGroupResume(int32_t index);
zval_result_t ZVAL_SyncGroupGetPlaybackPosition(int32_t index, float* seconds);
zval_result_t ZVAL_SyncGroupIsPlaying(int32_t index, bool* playing);
zval_result_t ZVAL_SyncGroupIsPaused(int32_t index, bool* paused);

// The listener (only index 0 exists: 5 for any other; 2 before the engine
// starts, except ZVAL_ListenerGetInfo, which always answers).

zval_result_t ZVAL_ListenerSetPosition(int32_t index, double x, double y, double z);
zval_result_t ZVAL_ListenerSetVelocity(int32_t index, double x, double y, double z);
zval_result_t ZVAL_ListenerSetOrientation(int32_t index, double atX, double atY, double atZ, double upX, double upY,
                                          double upZ);
zval_result_t ZVAL_ListenerGetData(int32_t index, ZVAL_ListenerData* data);
// A negative gain is 0; the core's listener takes it at once.
zval_result_t ZVAL_ListenerSetGain(int32_t index, float gain);
zval_result_t ZVAL_ListenerGetGain(int32_t index, float* gain);
zval_result_t ZVAL_ListenerGetGlobalMask(uint32_t* mask);
// The mask new emitters and voice records take.
zval_result_t ZVAL_ListenerSetGlobalMask(uint32_t mask);
zval_result_t ZVAL_ListenerGetInfo(int32_t index, ZVAL_ListenerInfo* info);
zval_result_t ZVAL_ListenerGetCount(uint32_t* count);

// Emitters (an index is valid while its emitter is active; 5 otherwise).

// The first inactive emitter, reset, else a new one at the end.
zval_result_t ZVAL_EmitterCreate(uint32_t* index);
// Stops the emitter's voices at once and moves it back to the main bus.
zval_result_t ZVAL_EmitterFree(int32_t index);
// False (and 0) for -1 or an index beyond the table.
zval_result_t ZVAL_EmitterExists(int32_t index, bool* exists);
zval_result_t ZVAL_EmitterSetPosition(int32_t index, double x, double y, double z);
zval_result_t ZVAL_EmitterSetVelocity(int32_t index, double x, double y, double z);
zval_result_t ZVAL_EmitterGetPosition(int32_t index, float* xyz);
zval_result_t ZVAL_EmitterGetVelocity(int32_t index, float* xyz);
zval_result_t ZVAL_EmitterSetFalloff(int32_t index, double reference, double maximum, double factor);
// Gain and time below 0 count as 0; the gain ramps over the time.
zval_result_t ZVAL_EmitterSetGain(int32_t index, int32_t milliseconds, double gain);
zval_result_t ZVAL_EmitterGetGain(int32_t index, float* gain);
// The pitch is at least the smallest positive normal double, stored as a float.
zval_result_t ZVAL_EmitterSetPitch(int32_t index, double pitch);
zval_result_t ZVAL_EmitterGetPitch(int32_t index, float* pitch);
zval_result_t ZVAL_EmitterSetListenerMask(int32_t index, uint32_t mask);
zval_result_t ZVAL_EmitterGetListenerMask(int32_t index, uint32_t* mask);
zval_result_t ZVAL_EmitterSetBus(int32_t index, int32_t busHandle);
zval_result_t ZVAL_EmitterGetBus(int32_t index, int32_t* busHandle);
// The highest index holding an emitter (-1: none), the table's size and the active count.
zval_result_t ZVAL_EngineGetNumEmitters(int32_t* highestIndex, int32_t* slots, int32_t* active);
// Models 0 to 8 (7 for others): none, then the core's eight distance models.
zval_result_t ZVAL_EngineSetFalloffModel(int32_t model);

// Buses and effects (2 without the mixer).

zval_result_t ZVAL_BusCreate(int32_t* handle);
// 4 for the main bus (handle 0), even without the mixer.
zval_result_t ZVAL_BusFree(int32_t handle);
zval_result_t ZVAL_BusGetParameter(int32_t handle, ZVAL_BusParameter parameter, double* value);
zval_result_t ZVAL_BusSetParameter(int32_t handle, ZVAL_BusParameter parameter, double value);
// -1 for an empty slot.
zval_result_t ZVAL_BusGetEffect(int32_t handle, int32_t slot, int32_t* effectHandle);
zval_result_t ZVAL_BusSetEffect(int32_t handle, int32_t slot, int32_t effectHandle);
// 7 for a slot outside 0-7 (before the bus is looked up); 4 for an empty slot.
zval_result_t ZVAL_BusClearEffect(int32_t handle, int32_t slot);
zval_result_t ZVAL_BusGetNumEmitters(int32_t handle, int32_t* count);
// The active emitters on the bus in table order; sized by ZVAL_BusGetNumEmitters.
zval_result_t ZVAL_BusGetEmitterIds(int32_t handle, int32_t* ids);
// Every emitter on the bus (active or not) goes back to the main bus.
zval_result_t ZVAL_BusClearEmitters(int32_t handle);
zval_result_t ZVAL_EffectCreate(ZVAL_EffectType type, const double* params, int32_t* handle);
zval_result_t ZVAL_EffectFree(int32_t handle);
zval_result_t ZVAL_EffectSetParam(int32_t handle, int32_t index, double value);
// Band `band` of the equaliser `eqHandle` runs the effect `bandHandle` (none
// when that handle maps to no effect); 5 for an equaliser handle that maps to none.
zval_result_t ZVAL_EQRegisterBand(int32_t eqHandle, int32_t band, int32_t bandHandle);

// Buffer sounds, play queues and streams.

// A copy of `length` bytes at data + offset as a sound (format code 1:
// unsigned 8-bit, else 16-bit; channel code 1: stereo, else mono); a partial
// last frame is left out. The id is 100000 + slot.
zval_result_t ZVAL_BufferSoundCreate(const uint8_t* data, int32_t bufferId, int32_t format, int32_t rate,
                                     int32_t offset, int32_t length, int32_t channels, int32_t* id);
// Stops the sound's voices at once and hands back the runtime's buffer id.
zval_result_t ZVAL_BufferSoundFree(int32_t id, int32_t* bufferId);
// An empty queue (id 200000 + slot) that posts queue events when asked to.
zval_result_t ZVAL_QueueCreate(int32_t format, int32_t rate, int32_t channels, bool queueEvents, int32_t* id);
// Every buffer still queued comes back as an event (stopped) and the queue's voice stops.
zval_result_t ZVAL_QueueFree(int32_t queueId);
// Queues a copy of the bytes on the queue's voice (reserved by the first
// call); the handle is that voice's, the same for every call until it is played.
zval_result_t ZVAL_QueueBuffer(int32_t queueId, const uint8_t* data, int32_t bufferId, int32_t offset, int32_t length,
                               int32_t* handle);
zval_result_t ZVAL_QueueGetNumBuffers(int32_t queueId, int32_t* count);
// A new stream (id 300000 + slot) of the file, Ogg Vorbis when compressed, else WAV.
zval_result_t ZVAL_StreamCreate(const char* path, bool compressed, int32_t* id);
zval_result_t ZVAL_StreamFree(int32_t id);

// Audio input: 16-bit mono at 16000 Hz from the capture devices the core lists.

// Lists the devices again; a device keeps its index while the same set of names is listed.
zval_result_t ZVAL_InputEnumerateDevices(uint32_t* count);
// The length of the last listing.
zval_result_t ZVAL_InputGetCount(int32_t* count);
zval_result_t ZVAL_InputGetSlotCount(int32_t* count);
// Every slot's handle, lowest first; sized by ZVAL_InputGetSlotCount.
zval_result_t ZVAL_InputGetSlotHandles(int32_t* handles);
zval_result_t ZVAL_InputGetInfo(int32_t index, const char** name);
// Opens (once per name) and starts the device of the index; its slot's handle.
zval_result_t ZVAL_InputStart(int32_t index, uint32_t* handle);
zval_result_t ZVAL_InputStop(int32_t handle);
zval_result_t ZVAL_InputPause();
zval_result_t ZVAL_InputResume();
// Bytes waiting on a capturing slot (always even).
zval_result_t ZVAL_InputGetDataSize(int32_t handle, int32_t* bytes);
// Copies `bytes` (even, not negative) of a capturing slot's samples.
zval_result_t ZVAL_InputGetData(int32_t handle, void* destination, int32_t bytes);

// Play queues' events.

zval_result_t ZVAL_QueueGetNumEvents(int32_t* count);
// Every pending event, oldest first (sized by ZVAL_QueueGetNumEvents); the list is emptied.
zval_result_t ZVAL_QueueGetEvents(ZVAL_QueueEventData* events);

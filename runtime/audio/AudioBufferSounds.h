// Sounds that scripts make, on the runtime's side: buffer sounds and play
// queues made from the runtime's byte buffers, streams of sound files from
// the save area or the bundle, recording from input devices and sync groups.
// Every operation checks its request before the engine sees it (the first
// failing check is reported and the answer is -1) and keeps the reference
// count of each buffer that sounds are made from: raised when the engine
// takes a buffer sound or a queued buffer, lowered when it hands the buffer
// back (a freed buffer sound, or a play queue's event).
//
// Invariants: a refused request creates nothing and changes no reference
// count; a byte range is checked in 64 bits, so no offset and length can
// reach past a buffer's used size; a count never goes below 0. Main thread only.
#pragma once

#include <cstdint>

// Buffer data types that sounds are made of.
constexpr int32_t kSoundFormatU8 = 1;   // buffer_u8
constexpr int32_t kSoundFormatS16 = 4;  // buffer_s16
// What every input device is reported as delivering.
constexpr int32_t kRecordingFormat = kSoundFormatS16;
constexpr int32_t kRecordingRate = 16000;
constexpr int32_t kRecordingChannels = 0;  // audio_mono

int32_t Audio_BufferSoundCreate(int32_t buffer, int32_t format, int32_t rate, int32_t offset, int32_t length,
                                int32_t channels);
bool Audio_BufferSoundFree(int32_t sound);
int32_t Audio_QueueCreate(int32_t format, int32_t rate, int32_t channels, bool queueEvents);
// The queue's remaining buffers come back as events before this returns.
bool Audio_QueueFree(int32_t queue);
int32_t Audio_QueueBuffer(int32_t queue, int32_t buffer, int32_t offset, int32_t length);
int32_t Audio_QueueGetNumBuffers(int32_t queue);
// The save area's file before the bundle's; -1 when neither has it.
int32_t Audio_StreamCreate(const char* fileName);
// 1 when freed, else -1.
int32_t Audio_StreamFree(int32_t sound);

int32_t Audio_InputStart(int32_t deviceIndex);
// 0 when stopped, else -1.
int32_t Audio_InputStop(int32_t handle);
void Audio_InputPause();
void Audio_InputResume();
int32_t Audio_InputGetCount();
// A new ds_map {"name", "index", "data_format", "sample_rate", "channels"}; -1 for no device.
int32_t Audio_InputGetInfo(int32_t deviceIndex);

int32_t Audio_SyncGroupCreate(bool loop);
void Audio_SyncGroupFree(int32_t group);
int32_t Audio_SyncGroupAddSound(int32_t group, int32_t sound);
void Audio_SyncGroupPlay(int32_t group);
void Audio_SyncGroupStop(int32_t group);
void Audio_SyncGroupPause(int32_t group);
void Audio_SyncGroupResume(int32_t group);
float Audio_SyncGroupGetPlaybackPosition(int32_t group);
bool Audio_SyncGroupIsPlaying(int32_t group);
bool Audio_SyncGroupIsPaused(int32_t group);

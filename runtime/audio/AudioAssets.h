// Sound assets and audio groups on the runtime's side: the three sound
// chunks of the data file ("SOND" assets, "AGRP" groups, "AUDO" the audio
// data of group 0) handed to the engine, the audio group files of the
// bundle loaded and unloaded on request, and the asset and group queries.
//
// Invariants: every offset and count read from a chunk or a group file is
// checked against it before use (a damaged chunk throws DataFileError, a
// damaged group file is refused and freed); audio data is never copied, so
// the data file stays in memory for the run and a group file until the
// engine hands it back after unloading it. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The chunk loaders (data, length, start of the file that offsets count
// from). Each answers false with -noaudio and touches nothing then.
bool Audio_WADLoadAssets(uint8_t* data, uint32_t length, uint8_t* base);
bool Audio_WADLoadGroups(uint8_t* data, uint32_t length, uint8_t* base);
// The "AUDO" chunk: the audio data of group 0.
bool Audio_WADLoadAudioData(uint8_t* data, uint32_t length, uint8_t* base);
// An audio data list (a u32 count and count offsets from `base`, 0 for no
// entry) handed to the group's assets; `size` bytes from `base` hold every entry.
bool Audio_WADLoadAudioDataForGroup(const uint8_t* list, uint32_t listLength, const uint8_t* base, uint64_t size,
                                    int32_t group);

bool Audio_SoundExists(int32_t id);
// The id of a name, or -1, without any report.
int32_t Audio_Find(const char* name);
int32_t Audio_SoundGetIdFromName(const char* name);
void Audio_SoundList(std::vector<int32_t>& ids);
// "<undefined>" when the engine has no name for the id.
const char* Audio_SoundGetName(int32_t id);
int32_t Audio_SoundGetType(int32_t id);
float Audio_SoundGetDuration(int32_t id);
int32_t Audio_SoundGetGroupId(int32_t id);

// Reads the group's file from the bundle and hands it to the engine, which
// loads it on a thread of its own; event 72 follows in a later tick. False
// for group 0, an unknown group, a group not unloaded or a missing file.
bool Audio_GroupLoad(int32_t group);
bool Audio_GroupUnload(int32_t group);
bool Audio_GroupIsLoaded(int32_t group);
double Audio_GroupGetLoadProgress(int32_t group);
const char* Audio_GroupGetName(int32_t group);
void Audio_GroupStopAll(int32_t group);
float Audio_GroupGetGain(int32_t group);
void Audio_GroupSetGain(int32_t group, float gain, int32_t milliseconds);
std::vector<int32_t> Audio_GroupGetAssetIds(int32_t group);

// The requests whose file has been read go to the engine (or are refused
// when the file is no group file). Called by Audio_GroupLoad and each tick.
void Audio_ProcessGroupRequests();
// A group file image the engine gave back.
void Audio_FreeGroupImage(void* image);
// Drops every pending request and frees its image (shut-down, tests).
void Audio_ForgetGroupRequests();

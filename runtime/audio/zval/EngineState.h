// The engine-wide tables that the flat interface owns and the engine's
// objects consult: the voice records (slot n plays on source n), the sound
// tables by id space, the asset names, the emitters, and the settings every
// voice shares. All of it is main-thread state without a lock of its own;
// the tables are emptied when the engine quits.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class CNoise;
class CEmitter;
class cAudio_Sound;

// A sound id's table is its quotient by this; the remainder is the slot.
constexpr int32_t kSoundIdSpan = 100000;
enum SoundTable : int32_t { kAssetTable = 0, kBufferSoundTable = 1, kQueueTable = 2, kStreamTable = 3 };
// Sound ids of play queues.
constexpr bool IsPlayQueueId(int32_t id) {
    return id >= kQueueTable * kSoundIdSpan && id < (kQueueTable + 1) * kSoundIdSpan;
}

// The voice records in creation order; a record's index is its slot.
extern std::vector<std::unique_ptr<CNoise>> playingsounds;
// Audio assets by id (empty entries are free slots), with their names in a
// parallel array of the same length and the first id of each name.
extern std::vector<std::unique_ptr<cAudio_Sound>> g_AudioAssets;
extern std::vector<std::string> g_AudioAssetNames;
extern std::unordered_map<std::string, int32_t> g_AudioAssetIds;
// Buffer sounds (100000 + slot), play queues (200000 + slot), streams (300000 + slot).
extern std::vector<std::unique_ptr<cAudio_Sound>> g_BufferSounds;
extern std::vector<std::unique_ptr<cAudio_Sound>> g_QueueSounds;
extern std::vector<std::unique_ptr<cAudio_Sound>> mStreamSounds;
// Emitters by index; never shrinks while the engine runs.
extern std::vector<std::unique_ptr<CEmitter>> g_AudioEmitters;

// The falloff model number scripts chose (0: no distance attenuation).
extern int32_t g_falloffmodel;
// The maximum distance of voices that are not positioned.
constexpr float g_Audio_Max_Distance = 100000.0f;
// The one listener's name.
extern const char* const g_ListenerInfo;

// The sound record of a sound id, or null (a negative id, a slot past its
// table, or an empty slot).
cAudio_Sound* Audio_GetSound(int32_t id);
// The asset's name, or null for a negative id, one past the table or a free slot.
const char* Audio_Name(int32_t id);
// The emitter at the index, or null.
CEmitter* GetEmitter(int32_t index);
// The sound's duration in seconds (-1 when unknown), 0 for a missing sound.
float Audio_GetSoundDuration(int32_t id);
// The source table for `count` voices, its sources made ("Generating sources").
void Audio_CreateSources(int32_t count);
// Deletes the table's sources (`count` of them: the voice count they were
// made for) and the table.
void Audio_DeleteSources(int32_t count);
// The core distance model of g_falloffmodel; an unknown number logs and
// gives all ones.
int32_t Audio_GetFallOffModel();

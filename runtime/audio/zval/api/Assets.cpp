// Sound assets through the flat interface: creating and freeing them,
// giving them their audio data, and the queries by id, name and voice.
#include <memory>

#include "runtime/audio/core/sources/Buffer.h"
#include "runtime/audio/zval/AudioGroup.h"
#include "runtime/audio/zval/CheckAL.h"
#include "runtime/audio/zval/EngineState.h"
#include "runtime/audio/zval/Noise.h"
#include "runtime/audio/zval/Voices.h"
#include "runtime/audio/zval/api/Errors.h"
#include "runtime/audio/zval/api/ZVAL.h"
#include "runtime/audio/zval/engine/Engine.h"

namespace {

// Each table with its id base, in the order counts and lists go.
struct Table {
    // Points at the engine's own table, so a walk sees the records that are there at the time of
    // the call.
    std::vector<std::unique_ptr<cAudio_Sound>>* sounds;
    int32_t base;
};
// Only the addresses of the global tables are taken, so the array does not depend on the tables
// being constructed first. ZVAL_AudioGetCount and ZVAL_AudioGetIds both walk it.
const Table kTables[] = {{&g_AudioAssets, kAssetTable* kSoundIdSpan},
                         {&g_BufferSounds, kBufferSoundTable* kSoundIdSpan},
                         {&g_QueueSounds, kQueueTable* kSoundIdSpan},
                         {&mStreamSounds, kStreamTable* kSoundIdSpan}};

// Decides what the count and the id list show: empty slots are skipped, and `hidden` matters only
// in the asset table, so a hidden record of another table is still listed.
bool Listed(const Table& table, const std::unique_ptr<cAudio_Sound>& sound) {
    return sound != nullptr && !(table.sounds == &g_AudioAssets && sound->hidden);
}

// The sound of a sound id, or of the voice a handle names; the failure's
// result otherwise (6 for an unknown handle, then 1 or 5 for no sound).
zval_result_t SoundFor(int32_t id, cAudio_Sound*& sound) {
    // Ids from BASE_SOUND_INDEX up are voice handles, lower ones are sound ids. A voice that is
    // fading out is no longer found by its handle, so it counts as unknown.
    if (id >= BASE_SOUND_INDEX) {
        CNoise* voice = Audio_GetNoiseFromID(id);
        if (voice == nullptr) return zval::fail::NoVoice();
        sound = Audio_GetSound(voice->assetIndex);
        return sound != nullptr ? ZVAL_RESULT_OK : zval::fail::VoiceWithoutSound();
    }
    sound = Audio_GetSound(id);
    return sound != nullptr ? ZVAL_RESULT_OK : zval::fail::NoAsset();
}

}  // namespace

// Builds the record first, then gives it the first empty slot or a new one at the end; the slot
// number is the asset's id. Name table, name lookup, group and file manager are then brought in
// line with it.
zval_result_t ZVAL_AudioCreate(const ZVAL_Asset* asset, uint32_t* id) {
    if (asset == nullptr || id == nullptr) return zval::fail::NullArgument();
    auto sound = std::make_unique<cAudio_Sound>();
    sound->LoadFromChunk(*asset);
    // With slots 0 and 2 filled and 1 freed, the scan stops at 1. With no gap it ends at size(),
    // which is the index push_back fills below.
    size_t slot = 0;
    while (slot < g_AudioAssets.size() && g_AudioAssets[slot] != nullptr) ++slot;
    if (slot < g_AudioAssets.size()) {
        // A freed slot has its name cleared by ZVAL_AudioFree, so a name left on an empty slot
        // means the two tables disagree; the new record is dropped and both stay as they were.
        if (!g_AudioAssetNames[slot].empty())
            return zval::error::set(ZVAL_RESULT_FAILED, "Audio index already contains asset data\n");
        g_AudioAssets[slot] = std::move(sound);
        // `sound` is null after the move, so the name is read through the table.
        g_AudioAssetNames[slot] = g_AudioAssets[slot]->name;
    } else {
        // Both tables grow together: ZVAL_AudioFree refuses to work once their sizes differ.
        g_AudioAssets.push_back(std::move(sound));
        g_AudioAssetNames.push_back(g_AudioAssets.back()->name);
    }
    cAudio_Sound* created = g_AudioAssets[slot].get();
    // emplace leaves an existing entry alone, so of two assets with the same name the lookup keeps
    // giving the first.
    g_AudioAssetIds.emplace(created->name, int32_t(slot));
    // A missing group is no failure: ZVAL_GroupCreate collects the assets that were created before
    // their group.
    if (const auto& group = g_AudioGroups.GetGroup(created->groupId)) group->AddSound(created);
    if (!created->filePath.empty()) {
        // Without an engine instance the path is only queued with the file manager.
        if (Engine::HasInst()) {
            Engine::GetFileManager().Add(created->filePath.c_str(), int32_t(slot));
        } else {
            Engine::GetFileManager().QueuedAdd(created->filePath.c_str(), int32_t(slot));
        }
    }
    *id = uint32_t(slot);
    return ZVAL_RESULT_OK;
}

// Takes ids of the asset table only, not voice handles or run-time sounds. The slot stays in the
// table, emptied, so the ids of the other assets do not shift.
zval_result_t ZVAL_AudioFree(int32_t id) {
    if (g_AudioAssetNames.size() != g_AudioAssets.size())
        return zval::error::set(ZVAL_RESULT_FAILED, "Number of audio assets was not as expected\n");
    if (id < 0 || size_t(id) >= g_AudioAssets.size() || g_AudioAssets[size_t(id)] == nullptr)
        return zval::fail::NoAsset();
    // Voices refer to the asset by index, so they are stopped at once, without a fade, before the
    // record goes.
    for (const auto& voice : playingsounds) {
        if (voice->active != 0 && voice->assetIndex == id) Audio_StopSoundNoise(voice.get(), true);
    }
    std::unique_ptr<cAudio_Sound>& sound = g_AudioAssets[size_t(id)];
    const auto& group = g_AudioGroups.GetGroup(sound->groupId);
    // Unlike creation, freeing needs the group to exist. On this failure the asset stays in its
    // table, but its voices have already been stopped.
    if (!group) return zval::error::set(ZVAL_RESULT_FAILED, "Audio asset's audio group could not be found\n");
    // The group was given a raw pointer to the record and the file manager needs its path, so both
    // are told before the reset.
    group->RemoveSound(sound.get());
    if (!sound->filePath.empty()) Engine::GetFileManager().Remove(sound->filePath.c_str(), false);
    sound.reset();
    // The record is gone by now; its name survives in the name table, which is why that entry is
    // cleared last. The empty name lets ZVAL_AudioCreate use the slot again.
    g_AudioAssetIds.erase(g_AudioAssetNames[size_t(id)]);
    g_AudioAssetNames[size_t(id)].clear();
    return ZVAL_RESULT_OK;
}

// Finds the first asset with this group and data index and points it at the new data.
zval_result_t ZVAL_WADLoadAssetAudioData(int32_t groupId, int32_t dataIndex, const uint8_t* data) {
    for (const auto& sound : g_AudioAssets) {
        if (sound == nullptr || sound->groupId != groupId || sound->dataIndex != dataIndex) continue;
        // A core buffer made earlier would still hold the old samples.
        if (zvalIsBuffer(sound->coreBuffer)) {
            zvalDeleteBuffers(1, &sound->coreBuffer);
            ZVAL_CHECK_AL("Deleting buffer");
        }
        // The pointer is stored, not the bytes, so the block must outlive the sound's use of it.
        sound->audioData = data;
        return ZVAL_RESULT_OK;
    }
    return zval::error::set(ZVAL_RESULT_NO_SUCH_OBJECT,
                            "An audio asset from the given audio group with the given index could not be found\n");
}

zval_result_t ZVAL_AudioGetIdFromName(const char* name, uint32_t* id) {
    if (id == nullptr) return zval::fail::NullArgument();
    // A null name is treated as one that was not found and gives the out-of-range result, not the
    // null-argument one.
    auto found = name != nullptr ? g_AudioAssetIds.find(name) : g_AudioAssetIds.end();
    if (found == g_AudioAssetIds.end())
        return zval::error::set(ZVAL_RESULT_OUT_OF_RANGE, "Name did not map to an existing audio asset\n");
    *id = uint32_t(found->second);
    return ZVAL_RESULT_OK;
}

zval_result_t ZVAL_AudioGetName(int32_t id, const char** name) {
    if (name == nullptr) return zval::fail::NullArgument();
    // A voice handle is first turned into the id of the sound it plays. Whether that sound exists
    // is not checked here, so no missing-asset failure is reported.
    if (id >= BASE_SOUND_INDEX) {
        const CNoise* voice = Audio_GetNoiseFromID(id);
        if (voice == nullptr) return zval::fail::NoVoice();
        id = voice->assetIndex;
    }
    *name = Audio_Name(id);
    return ZVAL_RESULT_OK;
}

// A sound without a file succeeds with a null path. Otherwise the text belongs to the sound and is
// valid only until the sound is freed or its path changes.
zval_result_t ZVAL_AudioGetFilepath(int32_t id, const char** path) {
    if (path == nullptr) return zval::fail::NullArgument();
    const cAudio_Sound* sound = Audio_GetSound(id);
    if (sound == nullptr) return zval::fail::NoAsset();
    *path = sound->filePath.empty() ? nullptr : sound->filePath.c_str();
    return ZVAL_RESULT_OK;
}

zval_result_t ZVAL_AudioGetType(int32_t id, uint32_t* type) {
    if (type == nullptr) return zval::fail::NullArgument();
    const cAudio_Sound* sound = Audio_GetSound(id);
    if (sound == nullptr) return zval::fail::NoAsset();
    *type = sound->streamed ? 1u : 0u;
    return ZVAL_RESULT_OK;
}

// Uses the same filter as ZVAL_AudioGetIds, so the count is the number of entries that call
// writes, provided no sound is created, freed or hidden in between.
zval_result_t ZVAL_AudioGetCount(int32_t* count) {
    if (count == nullptr) return zval::fail::NullArgument();
    int32_t total = 0;
    for (const Table& table : kTables) {
        for (const auto& sound : *table.sounds) total += Listed(table, sound) ? 1 : 0;
    }
    *count = total;
    return ZVAL_RESULT_OK;
}

// The array's size is not passed, so the caller must make room for ZVAL_AudioGetCount entries
// beforehand. Slot 3 of the buffer sounds, for instance, is written as kBufferSoundTable *
// kSoundIdSpan + 3.
zval_result_t ZVAL_AudioGetIds(int32_t* ids) {
    if (ids == nullptr) return zval::fail::NullArgument();
    for (const Table& table : kTables) {
        for (size_t slot = 0; slot < table.sounds->size(); ++slot) {
            if (Listed(table, (*table.sounds)[slot])) *ids++ = table.base + int32_t(slot);
        }
    }
    return ZVAL_RESULT_OK;
}

zval_result_t ZVAL_AudioGetDuration(int32_t id, float* seconds) {
    if (seconds == nullptr) return zval::fail::NullArgument();
    cAudio_Sound* sound = nullptr;
    // On failure the output is left unwritten.
    if (const zval_result_t result = SoundFor(id, sound); result != ZVAL_RESULT_OK) return result;
    *seconds = float(sound->metadata.duration);
    return ZVAL_RESULT_OK;
}

zval_result_t ZVAL_AudioGetGroupId(int32_t id, uint32_t* groupId) {
    if (groupId == nullptr) return zval::fail::NullArgument();
    cAudio_Sound* sound = nullptr;
    if (const zval_result_t result = SoundFor(id, sound); result != ZVAL_RESULT_OK) return result;
    *groupId = uint32_t(sound->groupId);
    return ZVAL_RESULT_OK;
}

// Sync groups through the flat interface: forwards to the engine singleton.
#include "runtime/audio/zval/AudioGroup.h"
#include "runtime/audio/zval/EngineState.h"
#include "runtime/audio/zval/Sound.h"
#include "runtime/audio/zval/api/Errors.h"
#include "runtime/audio/zval/api/ZVAL.h"
#include "runtime/audio/zval/engine/Engine.h"

namespace {

// The group of the index, or null with the failure recorded in `result`.
SyncGroup* Find(int32_t index, zval_result_t& result) {
    // The engine keeps ownership; the raw pointer is used within one interface call and not
    // stored.
    SyncGroup* group = Engine::GetSyncGroup(index).get();
    result = group != nullptr ? ZVAL_RESULT_OK : zval::fail::NoSyncGroup();
    return group;
}

}  // namespace

zval_result_t ZVAL_SyncGroupCreate(bool loop, int32_t* index) {
    // Checked before creation, since a group whose index could not be returned would be out of the
    // caller's reach.
    if (index == nullptr) return zval::fail::NullArgument();
    *index = Engine::CreateSyncGroup(loop);
    return ZVAL_RESULT_OK;
}

zval_result_t ZVAL_SyncGroupFree(int32_t index) {
    // A false result from the engine is reported as an unknown sync group.
    return Engine::DestroySyncGroup(index) ? ZVAL_RESULT_OK : zval::fail::NoSyncGroup();
}

zval_result_t ZVAL_SyncGroupAddSound(int32_t index, int32_t soundId, int32_t* track) {
    if (track == nullptr) return zval::fail::NullArgument();
    const cAudio_Sound* sound = Audio_GetSound(soundId);
    if (sound == nullptr) return zval::fail::NoAsset();
    // This is the audio group that the sound's asset belongs to, unrelated to the sync group of
    // the index. It is tested before the sync group is looked up, so a sound that is not loaded is
    // reported first.
    if (!g_AudioGroups.IsGroupLoaded(sound->groupId))
        return zval::error::set(ZVAL_RESULT_NOT_ALLOWED, "Audio group for asset has not been loaded\n");
    zval_result_t result = ZVAL_RESULT_OK;
    SyncGroup* group = Find(index, result);
    if (group == nullptr) return result;
    // The track number is the size after adding, less one: the first sound gets track 0, and a
    // sound added to a group of two gets 3 - 1 = 2.
    group->Add(soundId);
    *track = int32_t(group->GetSize()) - 1;
    return ZVAL_RESULT_OK;
}

// Defines an interface function that runs one method of the group. Find sets the result, so an
// unknown index skips the action and returns the failure, while OK means only that the group was
// found: the action's own outcome is not reported.
#define ZVAL_SYNC_GROUP_ACTION(name, action)                         \
    zval_result_t name(int32_t index) {                              \
        zval_result_t result = ZVAL_RESULT_OK;                       \
        if (SyncGroup* group = Find(index, result)) group->action(); \
        return result;                                               \
    }

ZVAL_SYNC_GROUP_ACTION(ZVAL_SyncGroupPlay, Play)
ZVAL_SYNC_GROUP_ACTION(ZVAL_SyncGroupStop, Stop)
ZVAL_SYNC_GROUP_ACTION(ZVAL_SyncGroupPause, Pause)
ZVAL_SYNC_GROUP_ACTION(ZVAL_SyncGroupResume, Resume)

zval_result_t ZVAL_SyncGroupGetPlaybackPosition(int32_t index, float* seconds) {
    if (seconds == nullptr) return zval::fail::NullArgument();
    zval_result_t result = ZVAL_RESULT_OK;
    // *seconds is written only when the group exists; otherwise the caller's value stays.
    if (const SyncGroup* group = Find(index, result)) *seconds = group->GetPlaybackPosition();
    return result;
}

zval_result_t ZVAL_SyncGroupIsPlaying(int32_t index, bool* playing) {
    if (playing == nullptr) return zval::fail::NullArgument();
    zval_result_t result = ZVAL_RESULT_OK;
    // A paused group counts as playing too, so both queries give true for it. To tell a running
    // group from a paused one, callers need ZVAL_SyncGroupIsPaused as well.
    if (const SyncGroup* group = Find(index, result))
        *playing = group->GetState() == SyncGroup::kPlaying || group->GetState() == SyncGroup::kPaused;
    return result;
}

zval_result_t ZVAL_SyncGroupIsPaused(int32_t index, bool* paused) {
    if (paused == nullptr) return zval::fail::NullArgument();
    zval_result_t result = ZVAL_RESULT_OK;
    if (const SyncGroup* group = Find(index, result)) *paused = group->GetState() == SyncGroup::kPaused;
    return result;
}

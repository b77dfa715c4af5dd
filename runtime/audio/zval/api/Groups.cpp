// Audio groups through the flat interface: forwards to the group manager.
#include "runtime/audio/zval/AudioGroup.h"
#include "runtime/audio/zval/EngineState.h"
#include "runtime/audio/zval/api/Errors.h"
#include "runtime/audio/zval/api/ZVAL.h"

namespace {

// What PopLoadQueue gives when nothing is waiting.
constexpr int32_t kNoGroup = -1;

}  // namespace

zval_result_t ZVAL_GroupCreate(const char* name, const char* path, int32_t* id) {
    if (id == nullptr) return zval::fail::NullArgument();
    const auto& group = g_AudioGroups.CreateGroup(name, path);
    if (!group) return zval::error::set(ZVAL_RESULT_FAILED, "Failed to create audio group\n");
    // Assets may be created before their group; those already carrying its id are added now. Later
    // ones are added by ZVAL_AudioCreate, so either order fills the group.
    for (const auto& sound : g_AudioAssets) {
        if (sound != nullptr && sound->groupId == group->GetId()) group->AddSound(sound.get());
    }
    *id = group->GetId();
    return ZVAL_RESULT_OK;
}

zval_result_t ZVAL_GroupDestroy(int32_t id) {
    return g_AudioGroups.DestroyGroup(id) ? ZVAL_RESULT_OK : zval::fail::NoGroup();
}

// The manager's refusal is reported as not allowed whatever its cause; an unknown id gets no
// result of its own here.
zval_result_t ZVAL_GroupLoad(int32_t id, char* image) {
    if (!g_AudioGroups.LoadGroup(id, image))
        return zval::error::set(ZVAL_RESULT_NOT_ALLOWED, "Failed to load audio group\n");
    return ZVAL_RESULT_OK;
}

zval_result_t ZVAL_GroupUnload(int32_t id) {
    if (!g_AudioGroups.UnloadGroup(id))
        return zval::error::set(ZVAL_RESULT_NOT_ALLOWED, "Failed to unload audio group\n");
    return ZVAL_RESULT_OK;
}

zval_result_t ZVAL_GroupGetLoadState(int32_t id, zval_agrp_state_t* state) {
    if (state == nullptr) return zval::fail::NullArgument();
    const auto& group = g_AudioGroups.GetGroup(id);
    if (!group) return zval::fail::NoGroup();
    *state = group->GetLoadState();
    return ZVAL_RESULT_OK;
}

// The id is not checked: the manager's answer is passed on with an OK result even for an unknown
// group. The name and path queries below do the same.
zval_result_t ZVAL_GroupGetLoadProgress(int32_t id, double* progress) {
    if (progress == nullptr) return zval::fail::NullArgument();
    *progress = double(g_AudioGroups.GetLoadProgress(id));
    return ZVAL_RESULT_OK;
}

zval_result_t ZVAL_GroupGetName(int32_t id, const char** name) {
    if (name == nullptr) return zval::fail::NullArgument();
    *name = g_AudioGroups.GetGroupName(id).c_str();
    return ZVAL_RESULT_OK;
}

zval_result_t ZVAL_GroupGetPath(int32_t id, const char** path) {
    if (path == nullptr) return zval::fail::NullArgument();
    *path = g_AudioGroups.GetGroupPath(id).c_str();
    return ZVAL_RESULT_OK;
}

zval_result_t ZVAL_GroupGetCount(int32_t* count) {
    if (count == nullptr) return zval::fail::NullArgument();
    *count = int32_t(g_AudioGroups.GetGroupCount());
    return ZVAL_RESULT_OK;
}

// Counts the group's own list, hidden assets included, so the number can exceed what
// ZVAL_AudioGetIds shows for the group.
zval_result_t ZVAL_GroupGetNumAssets(int32_t id, int32_t* count) {
    if (count == nullptr) return zval::fail::NullArgument();
    const auto& group = g_AudioGroups.GetGroup(id);
    if (!group) return zval::fail::NoGroup();
    *count = int32_t(group->GetSounds().size());
    return ZVAL_RESULT_OK;
}

// Scans the asset table by group id instead of asking the group, so an unknown group is no
// failure. The caller provides the room, sized with ZVAL_GroupGetNumAssets.
zval_result_t ZVAL_GroupGetAssetIds(int32_t id, int32_t* ids) {
    if (ids == nullptr) return zval::fail::NullArgument();
    for (size_t slot = 0; slot < g_AudioAssets.size(); ++slot) {
        if (g_AudioAssets[slot] != nullptr && g_AudioAssets[slot]->groupId == id) *ids++ = int32_t(slot);
    }
    return ZVAL_RESULT_OK;
}

zval_result_t ZVAL_GroupSetGain(int32_t id, int32_t milliseconds, float gain) {
    const auto& group = g_AudioGroups.GetGroup(id);
    if (!group) return zval::fail::NoGroup();
    // The time comes before the gain in this function's parameters but after it in SetGain. Both
    // are numbers that convert silently, so a swap would still compile.
    group->SetGain(gain, milliseconds);
    return ZVAL_RESULT_OK;
}

zval_result_t ZVAL_GroupGetGain(int32_t id, float* gain) {
    if (gain == nullptr) return zval::fail::NullArgument();
    const auto& group = g_AudioGroups.GetGroup(id);
    if (!group) return zval::fail::NoGroup();
    *gain = group->GetGain();
    return ZVAL_RESULT_OK;
}

// Hands out one group id per call. An empty queue is an ordinary outcome: the result is
// ZVAL_RESULT_EMPTY, no error text is set and the output keeps its value.
zval_result_t ZVAL_GroupPopLoadQueue(int32_t* id) {
    if (id == nullptr) return zval::fail::NullArgument();
    const int32_t popped = g_AudioGroups.PopLoadQueue();
    if (popped == kNoGroup) return ZVAL_RESULT_EMPTY;
    *id = popped;
    return ZVAL_RESULT_OK;
}

zval_result_t ZVAL_GroupPopUnloadQueue(void** image) {
    // Checked before popping, since an entry taken off the queue with nowhere to put it would be
    // lost.
    if (image == nullptr) return zval::fail::NullArgument();
    void* popped = g_AudioGroups.PopUnloadQueue();
    // Null stands for an empty queue, so callers can repeat the call until ZVAL_RESULT_EMPTY to
    // collect every waiting image.
    if (popped == nullptr) return ZVAL_RESULT_EMPTY;
    *image = popped;
    return ZVAL_RESULT_OK;
}

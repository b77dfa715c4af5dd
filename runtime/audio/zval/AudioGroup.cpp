/*
 * Drives groups of sounds through loading and unloading. LoadGroup takes a file image and starts a
 * thread that runs Audio_PrepareGroup; the thread signals its end through an atomic flag, which
 * Update polls to complete the load. UnloadGroup stops the voices, and a later Update frees the
 * buffers and queues the image. Either change completes only while Update keeps being called, and
 * its result then waits in a queue for a Pop call.
 */
#include "runtime/audio/zval/AudioGroup.h"

#include <algorithm>

#include "runtime/audio/core/host/Log.h"
#include "runtime/audio/zval/Sound.h"
#include "runtime/audio/zval/Voices.h"

CAudioGroupMan g_AudioGroups;

int CAudioGroupMan::s_groupHandleSrc = 0;
// The empty owner that lookups return by reference for an unknown id, so callers test the result
// before they use it.
const std::unique_ptr<CAudioGroup> CAudioGroupMan::s_invalidGroup;
const std::string CAudioGroupMan::s_undefinedGroupName = "<undefined>";

namespace {

constexpr int kDefaultGroup = 0;
constexpr int kNoGroup = -1;

const char* StateName(zval_agrp_state_t state) {
    switch (state) {
        case ZVAL_AGRP_UNLOADED:
            return "Unloaded";
        case ZVAL_AGRP_LOADING:
            return "Loading...";
        case ZVAL_AGRP_LOADED:
            return "Loaded";
        case ZVAL_AGRP_UNLOADING:
            return "Unloading...";
    }
    return "";
}

}  // namespace

// The group.

CAudioGroup::CAudioGroup(int id, const char* name, const char* path)
    : m_id(id), m_name(name != nullptr ? name : ""), m_path(path != nullptr ? path : "") {}

CAudioGroup::~CAudioGroup() {
    // The preparation must not touch the sounds while their buffers go.
    m_decodeThread.join();
    if (m_data != nullptr) {
        FreeBuffers();
        g_AudioGroups.PushUnloadQueue(m_data);
        m_data = nullptr;
    }
}

void CAudioGroup::FreeBuffers() {
    for (cAudio_Sound* sound : m_sounds) sound->FreeALBuffer();
}

void CAudioGroup::AddSound(cAudio_Sound* sound) {
    if (sound == nullptr) return;
    if (m_state == ZVAL_AGRP_LOADING || m_state == ZVAL_AGRP_LOADED) sound->Prepare();
    m_sounds.push_back(sound);
}

void CAudioGroup::RemoveSound(cAudio_Sound* sound) {
    auto found = std::find(m_sounds.begin(), m_sounds.end(), sound);
    if (found != m_sounds.end()) m_sounds.erase(found);
}

void* CAudioGroup::DecodeThread(void* group) {
    auto* self = static_cast<CAudioGroup*>(group);
    Audio_PrepareGroup(self->m_id);
    // The release store pairs with the acquire load in DecodeFinished: once Update reads true, it
    // also sees all that the preparation wrote. It has to stay the last step of the thread's work.
    self->m_decodeFinished.store(true, std::memory_order_release);
    return nullptr;
}

void CAudioGroup::AsyncDecode() {
    m_decodeStarted = false;
    // Cleared before the new thread starts; a true left by an earlier load would let Update
    // complete this one at once.
    m_decodeFinished.store(false);
    m_decodeThread.join();
    m_decodeThread = zval::thread(&DecodeThread, this);
    m_decodeStarted = true;
}

void CAudioGroup::SetLoadState(zval_agrp_state_t state) {
    if (state == m_state) return;
    m_state = state;
    zval::log::_prelog(zval::log::kDebug, "Audio group %d -> %s\n", m_id, StateName(state));
    if (state == ZVAL_AGRP_LOADED) {
        // The early return above keeps a repeated Loaded from queueing the id twice. The join
        // comes first, so the id is queued only after the thread has ended.
        m_decodeThread.join();
        g_AudioGroups.PushLoadQueue(m_id);
    }
}

int CAudioGroup::GetLoadProgress() const {
    if (m_state == ZVAL_AGRP_LOADED) return kFullProgress;
    return m_state == ZVAL_AGRP_LOADING ? m_progress.load() : 0;
}

void CAudioGroup::IncLoadCount() {
    ++m_loadedCount;
    const int sounds = int(m_sounds.size());
    // Whole percent, rounded down: 3 of 8 sounds gives 300 / 8 = 37. A group without sounds stays
    // at 0 rather than dividing by zero.
    m_progress.store(sounds > 0 ? m_loadedCount * kFullProgress / sounds : 0);
}

void CAudioGroup::SetGain(float gain, int milliseconds) { m_gain.Set(std::max(gain, 0.0f), std::max(milliseconds, 0)); }

// The manager.

CAudioGroupMan::~CAudioGroupMan() { DestroyAll(); }

const std::unique_ptr<CAudioGroup>& CAudioGroupMan::CreateGroup(const char* name, const char* path) {
    const int id = s_groupHandleSrc;
    // The slot is claimed with an empty owner first, so a taken id builds no group and leaves the
    // counter alone. The reference returned below points into a map node and holds until that
    // group is erased.
    auto [at, inserted] = m_groups.try_emplace(id, nullptr);
    if (!inserted) return s_invalidGroup;
    at->second = std::make_unique<CAudioGroup>(id, name, path);
    ++s_groupHandleSrc;
    return at->second;
}

bool CAudioGroupMan::DestroyGroup(int id) {
    auto found = m_groups.find(id);
    if (found == m_groups.end()) return false;
    // The owner moves to a local, so the map entry is gone before the destructor runs at return.
    // That destructor joins the preparation, so the call can block.
    std::unique_ptr<CAudioGroup> doomed = std::move(found->second);
    m_groups.erase(found);
    return true;
}

void CAudioGroupMan::DestroyAll() {
    // Each group leaves the map before it goes: its destructor queues its image here.
    while (!m_groups.empty()) DestroyGroup(m_groups.begin()->first);
}

const std::unique_ptr<CAudioGroup>& CAudioGroupMan::GetGroup(int id) const {
    auto found = m_groups.find(id);
    return found != m_groups.end() ? found->second : s_invalidGroup;
}

const std::string& CAudioGroupMan::GetGroupName(int id) const {
    const auto& group = GetGroup(id);
    return group ? group->GetName() : s_undefinedGroupName;
}

const std::string& CAudioGroupMan::GetGroupPath(int id) const {
    const auto& group = GetGroup(id);
    return group ? group->GetPath() : s_undefinedGroupName;
}

bool CAudioGroupMan::LoadGroup(int id, char* data) {
    const auto& group = GetGroup(id);
    if (!group || group->m_sounds.empty() || group->m_state != ZVAL_AGRP_UNLOADED) return false;
    group->SetLoadState(ZVAL_AGRP_LOADING);
    // The image and the zeroed counters have to be in place before AsyncDecode, as the new thread
    // may start work at once.
    group->m_data = data;
    group->m_loadedCount = 0;
    group->m_progress.store(0);
    group->AsyncDecode();
    return true;
}

bool CAudioGroupMan::UnloadGroup(int id) {
    if (id == kDefaultGroup) return false;
    const auto& group = GetGroup(id);
    if (!group || group->m_state != ZVAL_AGRP_LOADED) return false;
    // Only the state changes here; the buffers and the image stay, because voices may still be
    // playing from them until Update finds them all stopped.
    group->SetLoadState(ZVAL_AGRP_UNLOADING);
    ZVAL_GroupStopAll(id);
    return true;
}

bool CAudioGroupMan::InState(int id, zval_agrp_state_t state) const {
    const auto& group = GetGroup(id);
    return group && group->m_state == state;
}

// The default group is answered without a lookup, so it counts as loaded even before a group with
// that id exists.
bool CAudioGroupMan::IsGroupLoaded(int id) const { return id == kDefaultGroup || InState(id, ZVAL_AGRP_LOADED); }
bool CAudioGroupMan::IsGroupLoading(int id) const { return id != kDefaultGroup && InState(id, ZVAL_AGRP_LOADING); }
bool CAudioGroupMan::IsGroupUnloading(int id) const { return id != kDefaultGroup && InState(id, ZVAL_AGRP_UNLOADING); }
bool CAudioGroupMan::IsGroupUnloaded(int id) const { return id != kDefaultGroup && InState(id, ZVAL_AGRP_UNLOADED); }

int CAudioGroupMan::GetLoadProgress(int id) const {
    if (id == kDefaultGroup) return CAudioGroup::kFullProgress;
    const auto& group = GetGroup(id);
    return group ? group->GetLoadProgress() : 0;
}

void CAudioGroupMan::Update() {
    for (auto& [id, group] : m_groups) {
        if (!group) continue;
        // Done ahead of the check for the default group, so that its gain ramps too.
        group->UpdateGain();
        if (id == kDefaultGroup) continue;
        if (group->m_state == ZVAL_AGRP_LOADING && group->DecodeFinished()) {
            group->SetLoadState(ZVAL_AGRP_LOADED);
        } else if (group->m_state == ZVAL_AGRP_UNLOADING && Audio_AllGroupSoundsStopped(id)) {
            // The buffers go before the image is queued, because whoever pops the image may
            // release it. Clearing m_data keeps the destructor from queueing it again.
            group->FreeBuffers();
            PushUnloadQueue(group->m_data);
            group->m_data = nullptr;
            group->SetLoadState(ZVAL_AGRP_UNLOADED);
        }
    }
}

int CAudioGroupMan::PopLoadQueue() {
    if (m_loadQueue.empty()) return kNoGroup;
    const int id = m_loadQueue.front();
    m_loadQueue.pop_front();
    return id;
}

void* CAudioGroupMan::PopUnloadQueue() {
    if (m_unloadQueue.empty()) return nullptr;
    void* image = m_unloadQueue.front();
    m_unloadQueue.pop_front();
    return image;
}

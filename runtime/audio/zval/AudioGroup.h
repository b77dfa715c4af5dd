// Audio groups: sets of sound assets loaded and unloaded together. A group
// moves Unloaded -> Loading -> Loaded -> Unloading -> Unloaded: a load hands
// the group its file image and prepares its sounds on a thread of the
// group's own; the main thread's Update sees the preparation finish and
// completes the load, and completes an unload once no voice of the group
// plays, freeing the sounds' buffers and handing the image back. Finished
// loads (group ids) and freed images wait in two queues for the runtime.
// Group ids come from a process-wide counter and are never reused; group 0
// is the default group and always counts as loaded. Everything runs on the
// main thread but the preparation; at most one preparation thread exists
// per group.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "runtime/audio/core/host/Thread.h"
#include "runtime/audio/zval/TimeRamp.h"

class cAudio_Sound;

enum zval_agrp_state_t : int32_t {
    ZVAL_AGRP_UNLOADED = 0,
    ZVAL_AGRP_LOADING = 1,
    ZVAL_AGRP_LOADED = 2,
    ZVAL_AGRP_UNLOADING = 3,
};

class CAudioGroup {
public:
    static constexpr int kFullProgress = 100;

    CAudioGroup(int id, const char* name, const char* path);
    // Joins the preparation; a group still holding its image frees its
    // sounds' buffers and queues the image for the runtime.
    ~CAudioGroup();
    CAudioGroup(const CAudioGroup&) = delete;
    CAudioGroup& operator=(const CAudioGroup&) = delete;

    void SetName(const char* name) { m_name = name != nullptr ? name : ""; }
    void FreeBuffers();
    // A sound joins the group, prepared at once while the group loads or is loaded.
    void AddSound(cAudio_Sound* sound);
    void RemoveSound(cAudio_Sound* sound);
    // Starts the preparation of the group's sounds on a new thread.
    void AsyncDecode();
    // Stores and logs a new state; Loaded also joins the preparation and
    // queues the id for the runtime.
    void SetLoadState(zval_agrp_state_t state);
    zval_agrp_state_t GetLoadState() const { return m_state; }
    // 100 when loaded, the progress while loading, else 0.
    int GetLoadProgress() const;
    void IncLoadCount();
    float GetGain() const { return m_gain.Get(); }
    // Ramps to max(gain, 0) over max(milliseconds, 0).
    void SetGain(float gain, int milliseconds);
    void UpdateGain() { m_gain.Update(); }

    int GetId() const { return m_id; }
    const std::string& GetName() const { return m_name; }
    const std::string& GetPath() const { return m_path; }
    const std::vector<cAudio_Sound*>& GetSounds() const { return m_sounds; }
    bool DecodeFinished() const { return m_decodeFinished.load(std::memory_order_acquire); }
    char* GetData() const { return m_data; }

private:
    friend class CAudioGroupMan;
    static void* DecodeThread(void* group);

    zval_agrp_state_t m_state = ZVAL_AGRP_UNLOADED;
    int32_t m_id;
    int32_t m_loadedCount = 0;
    std::atomic<int32_t> m_progress{0};
    bool m_decodeStarted = false;
    std::atomic<bool> m_decodeFinished{false};
    char* m_data = nullptr;
    std::string m_name;
    std::string m_path;
    zval::thread m_decodeThread;
    std::vector<cAudio_Sound*> m_sounds;
    TimeRampedParamLinear m_gain{1.0f};
};

class CAudioGroupMan {
public:
    CAudioGroupMan() = default;
    ~CAudioGroupMan();
    CAudioGroupMan(const CAudioGroupMan&) = delete;
    CAudioGroupMan& operator=(const CAudioGroupMan&) = delete;

    // A new group with the next id; the empty owner if the id were taken.
    const std::unique_ptr<CAudioGroup>& CreateGroup(const char* name, const char* path);
    bool DestroyGroup(int id);
    // Destroys every group (each still holding an image queues it).
    void DestroyAll();
    // The group's owner, or the empty owner for an unknown id.
    const std::unique_ptr<CAudioGroup>& GetGroup(int id) const;
    const std::string& GetGroupName(int id) const;
    const std::string& GetGroupPath(int id) const;
    size_t GetGroupCount() const { return m_groups.size(); }
    // Starts loading a group that has sounds and is unloaded.
    bool LoadGroup(int id, char* data);
    // Starts unloading a loaded group other than 0, stopping its voices.
    bool UnloadGroup(int id);
    bool IsGroupLoaded(int id) const;
    bool IsGroupLoading(int id) const;
    bool IsGroupUnloading(int id) const;
    bool IsGroupUnloaded(int id) const;
    int GetLoadProgress(int id) const;
    // Once per engine tick: gains advance; finished loads and silent unloads complete.
    void Update();
    void PushLoadQueue(int id) { m_loadQueue.push_back(id); }
    // The oldest id, or -1.
    int PopLoadQueue();
    void PushUnloadQueue(void* image) { m_unloadQueue.push_back(image); }
    // The oldest image, or null.
    void* PopUnloadQueue();

    static int s_groupHandleSrc;
    static const std::unique_ptr<CAudioGroup> s_invalidGroup;
    static const std::string s_undefinedGroupName;

private:
    bool InState(int id, zval_agrp_state_t state) const;

    std::map<int, std::unique_ptr<CAudioGroup>> m_groups;  // by id, so Update goes in id order
    std::deque<int> m_loadQueue;
    std::deque<void*> m_unloadQueue;
};

// The engine's group manager.
extern CAudioGroupMan g_AudioGroups;

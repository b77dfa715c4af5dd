// Engine: the audio engine's process-wide singleton. It owns the voice
// count, the suspend switch, the pool of buffer queues streamed voices
// borrow, the four decoding threads, the file manager, the sync groups and
// the debug signal. Every operation is static and does nothing (or answers
// 0, false or null) while there is no singleton. Main thread, but for the
// debug signal's store, which the mixing thread makes after each mix while
// debug mode is on.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "runtime/audio/core/sources/BufferQueue.h"
#include "runtime/audio/zval/Files.h"
#include "runtime/audio/zval/decode/DecodingThread.h"
#include "runtime/audio/zval/engine/DebugSignal.h"
#include "runtime/audio/zval/engine/SyncGroup.h"

class AudioBuffer;

class Engine {
public:
    static constexpr DecodingThreadPool::ThreadMode THREAD_MODE = DecodingThreadPool::ThreadMode::Threaded;
    static constexpr uint64_t kInitialVoiceCount = 128;
    // The queue pool keeps a queue for every voice up to this many voices,
    // then this many up to twice as many, then one for every two voices.
    static constexpr uint64_t kSmallVoiceCount = 32;

    // The singleton, made on first use (with its four threads running).
    static Engine* GetInst();
    static bool HasInst() { return s_self.load() != nullptr; }
    // Joins the threads, destroys queues and groups; no singleton afterwards.
    static void FreeInst();

    static uint64_t GetVoiceCount();
    // Stops the decoding threads (dropping their tasks), sizes the queue
    // pool for the new count and starts the threads again. The caller has
    // stopped every voice.
    static void SetVoiceCount(uint64_t count);
    // Parks the decoding threads (returns once all are parked) / lets them go.
    static void Suspend();
    static void Unsuspend();
    static bool IsSuspended();

    static BufferQueue* GetBufferQueue();
    static BufferQueuePool* GetBufferQueuePool();
    static DecodingThreadPool& GetDecodingThreadPool();
    static zval::FileManager& GetFileManager();
    static void DelegateDecodingTask(std::unique_ptr<DecodingTask> task);
    static void PushDecodingTaskMessage(int32_t voiceHandle, int32_t kind, double value);

    // The new group's id: the first free slot, else a new last one; -1
    // without a singleton.
    static int32_t CreateSyncGroup(bool loop);
    // False for a negative, unknown or free id; else the group is destroyed
    // (force-stopped first) and its slot freed.
    static bool DestroySyncGroup(int32_t id);
    // The group's slot; an always-empty slot for a negative or unknown id.
    static std::unique_ptr<SyncGroup>& GetSyncGroup(int32_t id);
    static std::vector<std::unique_ptr<SyncGroup>>& GetSyncGroups();
    static void TickSyncGroups();

    static bool GetDebugMode();
    // While on, the mixer hands each mixed block to the debug signal.
    static void SetDebugMode(bool on);
    static AudioBuffer& AcquireDebugSignal();
    static void ReleaseDebugSignal();
    static void StoreDebugSignal(const AudioBuffer& block);

private:
    Engine();
    ~Engine();

    uint64_t m_voiceCount = kInitialVoiceCount;
    std::unique_ptr<BufferQueuePool> m_queuePool;
    std::unique_ptr<DecodingThreadPool> m_decodingPool;
    zval::FileManager m_fileManager;
    std::vector<std::unique_ptr<SyncGroup>> m_syncGroups;  // null: a free slot
    std::atomic<int32_t> m_running{1};
    DebugSignal m_debugSignal;
    bool m_debugMode = false;

    static std::atomic<Engine*> s_self;
};

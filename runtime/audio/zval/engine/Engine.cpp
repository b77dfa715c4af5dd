/*
 * Routes static calls to the one engine object, which each call looks up afresh in s_self. Calls
 * that return a reference fall back to function-local empty objects when there is no engine, so
 * callers get something valid to refer to. The constructor and destructor also connect and
 * disconnect the file manager, and SetDebugMode connects the mixer's hook. Sync group ids are
 * indices into m_syncGroups, which is why slots are emptied and not erased.
 */
#include "runtime/audio/zval/engine/Engine.h"

#include "runtime/audio/core/mix/Mix.h"

// The mixing thread reads this too, through StoreDebugSignal, so it has to be atomic.
std::atomic<Engine*> Engine::s_self{nullptr};

namespace {

// What the operations answer without a singleton.
DecodingThreadPool& EmptyDecodingPool() {
    static DecodingThreadPool pool(DecodingThreadPool::ThreadMode::Synchronous);
    return pool;
}
zval::FileManager& EmptyFileManager() {
    static zval::FileManager manager;
    return manager;
}
std::vector<std::unique_ptr<SyncGroup>>& EmptySyncGroups() {
    static std::vector<std::unique_ptr<SyncGroup>> groups;
    return groups;
}
std::unique_ptr<SyncGroup>& EmptySyncGroupSlot() {
    static std::unique_ptr<SyncGroup> slot;
    // Callers get a mutable reference, so anything put here is dropped before the next lookup sees
    // it.
    slot.reset();
    return slot;
}
AudioBuffer& EmptyAudioBuffer() {
    static AudioBuffer buffer;
    return buffer;
}

// The mixer's hand-over of each mixed block while debug mode is on.
void StoreMixedBlock(AudioBuffer& block) { Engine::StoreDebugSignal(block); }

// Queues for a voice count: one each up to 32 voices, 32 up to 64, then one
// for every two voices.
int QueuesFor(uint64_t voices) {
    if (voices < Engine::kSmallVoiceCount) return int(voices);
    if (voices < 2 * Engine::kSmallVoiceCount) return int(Engine::kSmallVoiceCount);
    return int(voices / 2);
}

}  // namespace

Engine::Engine()
    : m_queuePool(std::make_unique<BufferQueuePool>()),
      m_decodingPool(std::make_unique<DecodingThreadPool>(THREAD_MODE)) {
    zval::SetEngineFileManager(&m_fileManager);
}

Engine::~Engine() {
    // The hook goes first, because the debug signal it writes to is destroyed with the members.
    aluSetDebugSignalStore(nullptr);
    zval::SetEngineFileManager(nullptr);
}

Engine* Engine::GetInst() {
    Engine* self = s_self.load();
    if (self == nullptr) {
        self = new Engine();
        s_self.store(self);
    }
    return self;
}

// The pointer is cleared before the destructor runs, so static calls made during teardown find no
// engine. Members then go in reverse order: the sync groups while both pools still exist, and the
// decoding pool before the queue pool.
void Engine::FreeInst() { delete s_self.exchange(nullptr); }

uint64_t Engine::GetVoiceCount() {
    Engine* self = s_self.load();
    return self != nullptr ? self->m_voiceCount : 0;
}

void Engine::SetVoiceCount(uint64_t count) {
    Engine* self = s_self.load();
    if (self == nullptr) return;
    self->m_decodingPool->Quit();
    // Resized between Quit and Init, so no decoding thread is running while the queues change.
    self->m_queuePool->Resize(QueuesFor(count));
    self->m_decodingPool->Init();
    self->m_voiceCount = count;
}

void Engine::Suspend() {
    Engine* self = s_self.load();
    if (self == nullptr) return;
    // The exchange lets only the call that flips the switch from 1 to 0 park the threads; a
    // repeated Suspend does nothing.
    if (self->m_running.exchange(0) == 1) self->m_decodingPool->SuspendAll();
}

void Engine::Unsuspend() {
    Engine* self = s_self.load();
    if (self == nullptr || self->m_running.load() != 0) return;
    self->m_decodingPool->ResumeAll();
    // Set after ResumeAll, so IsSuspended answers true until the threads have been let go.
    self->m_running.exchange(1);
}

bool Engine::IsSuspended() {
    Engine* self = s_self.load();
    return self != nullptr && self->m_running.load() == 0;
}

BufferQueue* Engine::GetBufferQueue() {
    Engine* self = s_self.load();
    return self != nullptr ? self->m_queuePool->GetQueue() : nullptr;
}

BufferQueuePool* Engine::GetBufferQueuePool() {
    Engine* self = s_self.load();
    return self != nullptr ? self->m_queuePool.get() : nullptr;
}

DecodingThreadPool& Engine::GetDecodingThreadPool() {
    Engine* self = s_self.load();
    return self != nullptr ? *self->m_decodingPool : EmptyDecodingPool();
}

zval::FileManager& Engine::GetFileManager() {
    Engine* self = s_self.load();
    return self != nullptr ? self->m_fileManager : EmptyFileManager();
}

void Engine::DelegateDecodingTask(std::unique_ptr<DecodingTask> task) {
    if (Engine* self = s_self.load()) self->m_decodingPool->DelegateTask(std::move(task));
}

void Engine::PushDecodingTaskMessage(int32_t voiceHandle, int32_t kind, double value) {
    if (Engine* self = s_self.load()) self->m_decodingPool->PushMessage(voiceHandle, {kind, value});
}

// Reuses freed ids: with groups 0, 1 and 2, destroying 1 makes the next new group 1 and the one
// after it 3.
int32_t Engine::CreateSyncGroup(bool loop) {
    Engine* self = s_self.load();
    if (self == nullptr) return -1;
    auto& groups = self->m_syncGroups;
    for (size_t id = 0; id < groups.size(); ++id) {
        if (groups[id] == nullptr) {
            groups[id] = std::make_unique<SyncGroup>(loop);
            return int32_t(id);
        }
    }
    groups.push_back(std::make_unique<SyncGroup>(loop));
    return int32_t(groups.size() - 1);
}

bool Engine::DestroySyncGroup(int32_t id) {
    Engine* self = s_self.load();
    if (self == nullptr || id < 0 || size_t(id) >= self->m_syncGroups.size()) return false;
    std::unique_ptr<SyncGroup>& slot = self->m_syncGroups[size_t(id)];
    if (slot == nullptr) return false;
    slot.reset();  // a group that is not stopped force-stops as it goes
    return true;
}

// The reference points into the vector, so do not keep it across CreateSyncGroup, which may grow
// and move the slots.
std::unique_ptr<SyncGroup>& Engine::GetSyncGroup(int32_t id) {
    Engine* self = s_self.load();
    if (self == nullptr || id < 0 || size_t(id) >= self->m_syncGroups.size()) return EmptySyncGroupSlot();
    return self->m_syncGroups[size_t(id)];
}

std::vector<std::unique_ptr<SyncGroup>>& Engine::GetSyncGroups() {
    Engine* self = s_self.load();
    return self != nullptr ? self->m_syncGroups : EmptySyncGroups();
}

void Engine::TickSyncGroups() {
    for (const auto& group : GetSyncGroups()) {
        if (group != nullptr) group->Tick();
    }
}

bool Engine::GetDebugMode() {
    Engine* self = s_self.load();
    return self != nullptr && self->m_debugMode;
}

void Engine::SetDebugMode(bool on) {
    Engine* self = s_self.load();
    if (self == nullptr) return;
    self->m_debugMode = on;
    aluSetDebugSignalStore(on ? &StoreMixedBlock : nullptr);
}

AudioBuffer& Engine::AcquireDebugSignal() {
    Engine* self = s_self.load();
    return self != nullptr ? self->m_debugSignal.Acquire() : EmptyAudioBuffer();
}

void Engine::ReleaseDebugSignal() {
    if (Engine* self = s_self.load()) self->m_debugSignal.Release();
}

void Engine::StoreDebugSignal(const AudioBuffer& block) {
    if (Engine* self = s_self.load()) self->m_debugSignal.Store(block);
}

#include "runtime/audio/zval/decode/DecodingThread.h"

#include <chrono>
#include <mutex>

#include "runtime/audio/core/host/Log.h"
#include "runtime/audio/core/host/SteadyClock.h"

// The thread.

DecodingThread::DecodingThread(DecodingThreadPool& pool) : m_pool(pool) {
    if (pool.GetMode() == DecodingThreadPool::ThreadMode::Threaded) m_thread = zval::thread(&ThreadFn, this);
}

DecodingThread::~DecodingThread() {
    m_thread.join();
    m_messages.clear();
    m_completed.clear();
    m_incoming.clear();
    m_active.clear();
}

void DecodingThread::QueueTask(std::unique_ptr<DecodingTask> task) {
    {
        std::lock_guard<zval::mutex> hold(m_lock);
        m_incoming.push_back(std::move(task));
    }
    WakeForWork();
}

void DecodingThread::WakeForWork() {
    // Taken after the thread's own lock is let go (the lock order), and
    // counted under the pool's, so that a thread about to wait sees it.
    std::lock_guard<zval::mutex> hold(m_pool.m_lock);
    ++m_arrivals;
    m_pool.m_condition.notify_all();
}

size_t DecodingThread::GetNumTasks() {
    std::lock_guard<zval::mutex> hold(m_lock);
    return m_active.size() + m_incoming.size();
}

int DecodingThread::PushMessage(int32_t id, const DecodingTask::Message& message) {
    int result = kNoTask;
    {
        std::lock_guard<zval::mutex> hold(m_lock);
        auto has = [id](const DecodingTaskList& tasks) {
            for (const auto& task : tasks) {
                if (task->GetId() == id) return true;
            }
            return false;
        };
        if (has(m_active) || has(m_incoming)) {
            m_messages.emplace_back(id, message);
            result = kDelivered;
        } else if (has(m_completed)) {
            result = kTaskCompleted;
        }
    }
    if (result == kDelivered) WakeForWork();
    return result;
}

void DecodingThread::GetCompletedTasks(DecodingTaskList& into) {
    if (!m_anyCompleted.load()) return;
    std::lock_guard<zval::mutex> hold(m_lock);
    into.splice(into.end(), m_completed);
    m_anyCompleted.store(false);
}

void DecodingThread::AddBufferedData() {
    std::lock_guard<zval::mutex> hold(m_lock);
    m_active.splice(m_active.end(), m_incoming);
    for (const auto& [id, message] : m_messages) {
        for (const auto& task : m_active) {
            if (task->GetId() == id) {
                task->PushMessage(message);
                break;
            }
        }
    }
    m_messages.clear();
}

void DecodingThread::Tick() {
    m_ticks.fetch_add(1, std::memory_order_relaxed);
    AddBufferedData();
    const bool threaded = m_pool.GetMode() == DecodingThreadPool::ThreadMode::Threaded;
    for (auto it = m_active.begin(); it != m_active.end();) {
        DecodingTask& task = **it;
        if (threaded) CheckSuspend();
        if (task.GetState() == DecodingTask::kCreated) task.Setup();
        if (task.GetState() == DecodingTask::kOpening) task.CheckSetup();
        if (task.GetState() == DecodingTask::kRunning) task.Run();
        if (task.Finished()) {
            std::lock_guard<zval::mutex> hold(m_lock);
            auto next = std::next(it);
            m_completed.splice(m_completed.end(), m_active, it);
            m_anyCompleted.store(true);
            it = next;
        } else {
            ++it;
        }
    }
}

void DecodingThread::CheckSuspend() {
    std::unique_lock<zval::mutex> hold(m_pool.m_lock);
    if (!m_pool.m_suspendRequest.load()) return;
    // Parked until the resume of this suspension: a new suspension that
    // follows at once must count this thread again, not find it still parked.
    const uint64_t suspension = m_pool.m_resumes;
    if (m_pool.m_suspendedCount.fetch_add(1) + 1 == m_pool.m_threadCount.load()) m_pool.m_condition.notify_all();
    m_pool.m_condition.wait(hold, [this, suspension] { return m_pool.m_resumes != suspension; });
}

void* DecodingThread::ThreadFn(void* arg) {
    auto* self = static_cast<DecodingThread*>(arg);
    DecodingThreadPool& pool = self->m_pool;
    while (!self->ShouldQuit() && !pool.m_quitting.load()) {
        self->CheckSuspend();
        uint64_t seen = 0;
        {
            std::lock_guard<zval::mutex> hold(pool.m_lock);
            seen = self->m_arrivals;
        }
        const int64_t deadline = zval::SteadyNow() + DecodingThreadPool::THREAD_PERIOD * zval::kNanosPerMilli;
        self->Tick();
        const auto stopping = [&] {
            return pool.m_suspendRequest.load() || pool.m_quitting.load() || self->ShouldQuit();
        };
        std::unique_lock<zval::mutex> hold(pool.m_lock);
        if (self->m_active.empty()) {
            // With no task to feed, the thread waits for one instead of
            // ticking every period: a resting program's four decoding
            // threads would otherwise wake some 250 times a second between
            // them. A task or message that arrived since the tick began (it
            // counted itself under the pool's lock) ends the wait at once, so
            // a new task starts sooner than the next period would take it up.
            // The long bound only keeps a stop that nobody signalled from
            // waiting for ever.
            pool.m_condition.wait_for(hold, std::chrono::milliseconds(DecodingThreadPool::kIdleWaitBound),
                                      [&] { return stopping() || self->m_arrivals != seen; });
            continue;
        }
        const int64_t remaining = deadline - zval::SteadyNow();
        if (remaining > 0) pool.m_condition.wait_for(hold, std::chrono::nanoseconds(remaining), stopping);
    }
    return nullptr;
}

// The pool.

DecodingThreadPool::DecodingThreadPool(ThreadMode mode) : m_mode(mode) { Init(); }

DecodingThreadPool::~DecodingThreadPool() { Quit(); }

void DecodingThreadPool::Init() {
    m_quitting.store(false);
    while (m_threads.size() < size_t(kThreadCount)) {
        // Counted before it starts: a running thread reads the count when it parks.
        m_threadCount.fetch_add(1);
        m_threads.push_back(std::make_unique<DecodingThread>(*this));
    }
}

void DecodingThreadPool::Quit() {
    ResumeAll();
    {
        // Every thread leaves its wait and its loop now, not a period later.
        std::lock_guard<zval::mutex> hold(m_lock);
        m_quitting.store(true);
        m_condition.notify_all();
    }
    m_threads.clear();
    m_threadCount.store(0);
}

void DecodingThreadPool::DelegateTask(std::unique_ptr<DecodingTask> task) {
    if (m_threads.empty()) return;
    DecodingThread* least = nullptr;
    size_t fewest = 0;
    for (const auto& thread : m_threads) {
        const size_t tasks = thread->GetNumTasks();
        if (least == nullptr || tasks < fewest) {
            least = thread.get();
            fewest = tasks;
        }
    }
    least->QueueTask(std::move(task));
}

void DecodingThreadPool::PushMessage(int32_t id, const DecodingTask::Message& message) {
    for (const auto& thread : m_threads) {
        const int result = thread->PushMessage(id, message);
        if (result == DecodingThread::kDelivered) return;
        if (result == DecodingThread::kTaskCompleted) {
            zval::log::_prelog(zval::log::kWarning,
                               "Warning: Message for sound with id %d was rejected as it has finished and is waiting "
                               "to deinitialise\n",
                               int(id));
            return;
        }
    }
    zval::log::_prelog(zval::log::kError, "Error: Could not find decoding task for sound with id %d\n", int(id));
}

DecodingTaskList DecodingThreadPool::GetCompletedTasks() {
    DecodingTaskList tasks;
    for (const auto& thread : m_threads) thread->GetCompletedTasks(tasks);
    return tasks;
}

void DecodingThreadPool::TickAll() {
    if (m_mode != ThreadMode::Synchronous || m_suspendRequest.load()) return;
    for (const auto& thread : m_threads) thread->Tick();
}

void DecodingThreadPool::SuspendAll() {
    std::unique_lock<zval::mutex> hold(m_lock);
    m_suspendRequest.store(true);
    m_condition.notify_all();
    if (m_mode != ThreadMode::Threaded) return;
    m_condition.wait(hold, [this] { return m_suspendedCount.load() >= m_threadCount.load(); });
}

void DecodingThreadPool::ResumeAll() {
    std::lock_guard<zval::mutex> hold(m_lock);
    m_suspendedCount.store(0);
    m_suspendRequest.store(false);
    ++m_resumes;
    m_condition.notify_all();
}

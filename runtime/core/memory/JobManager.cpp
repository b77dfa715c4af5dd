// The job manager: worker queues, worker threads and task tokens.
#include "runtime/core/memory/JobManager.h"

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <thread>

#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/support/FrameClock.h"
#include "runtime/core/support/Timing.h"

JobManager* g_pJobMan = nullptr;
std::atomic<int64_t> g_CurrJobID{0};
std::atomic<int64_t> DBG_threadstartuptime{0};
std::atomic<int64_t> DBG_jobaddtime{0};

namespace {

// A job's work or clean-up runs without locks; an exception escaping it would
// end the worker thread (and the program), so it is reported and dropped.
void RunGuarded(const char* what, JobFunction function, int64_t argument) {
    try {
        function(argument);
    } catch (const std::exception& e) {
        dbg_csol.Output("Job %s raised an error: %s\n", what, e.what());
    } catch (...) {
        dbg_csol.Output("Job %s raised an error\n", what);
    }
}

void ReleaseTokenGuarded(JobManager* manager, int32_t token) {
    if (token == -1) return;
    try {
        manager->ReleaseTaskToken(token);
    } catch (const std::exception& e) {
        dbg_csol.Output("%s", e.what());
    }
}

// The worker whose thread is the calling thread, if any.
thread_local JobWorker* t_currentWorker = nullptr;

// How long a worker that ran out of jobs keeps looking for more before it
// goes idle (and has to be woken).
constexpr int64_t kSpinBeforeIdleMicros = 50;

int64_t FrameNumber() { return g_GlobalGameFrame; }

}  // namespace

JobTask::JobTask(JobTask&& other) noexcept
    : m_id(other.m_id),
      m_pWork(other.m_pWork),
      m_pCleanup(other.m_pCleanup),
      m_argument(other.m_argument),
      m_token(other.m_token),
      m_pDependencies(other.m_pDependencies),
      m_numDependencies(other.m_numDependencies) {
    other.m_pDependencies = nullptr;
    other.m_numDependencies = 0;
}

JobTask& JobTask::operator=(JobTask&& other) noexcept {
    if (this != &other) {
        delete[] m_pDependencies;
        m_id = other.m_id;
        m_pWork = other.m_pWork;
        m_pCleanup = other.m_pCleanup;
        m_argument = other.m_argument;
        m_token = other.m_token;
        m_pDependencies = other.m_pDependencies;
        m_numDependencies = other.m_numDependencies;
        other.m_pDependencies = nullptr;
        other.m_numDependencies = 0;
    }
    return *this;
}

JobTask::~JobTask() { delete[] m_pDependencies; }

// ---------------------------------------------------------------- JobWorker

JobWorker::~JobWorker() { delete[] m_pQueue; }

void JobWorker::Setup(JobManager* manager, int index, bool threaded) {
    m_pManager = manager;
    m_index = index;
    m_threaded = threaded;
    m_capacity = 8;
    m_pQueue = new JobTask[m_capacity];
}

int64_t JobWorker::GetNextJobID() { return g_CurrJobID.fetch_add(1); }

void JobWorker::GrowQueueLocked() {
    const int capacity = m_capacity == 0 ? 2 : m_capacity * 2;
    auto* queue = new JobTask[capacity];
    for (int i = 0; i < m_count.load(); ++i) queue[i] = std::move(At(i));
    delete[] m_pQueue;
    m_pQueue = queue;
    m_head = 0;
    m_tail = m_count.load();
    m_capacity = capacity;
}

void JobWorker::PushLocked(JobTask&& job) {
    if (m_count.load() >= m_capacity - 1) GrowQueueLocked();
    m_pQueue[m_tail] = std::move(job);
    m_tail = (m_tail + 1) % m_capacity;
    m_maxCount = std::max(m_maxCount, m_count.fetch_add(1) + 1);
}

void JobWorker::JoinEndedThreadLocked() {
    CThread_Destroy(m_pThread);
    m_pThread = nullptr;
    m_state.store(kNoThread);
}

int64_t JobWorker::AddNewJob(JobFunction work, JobFunction cleanup, int64_t argument, int32_t token,
                             const int32_t* dependencies, int numDependencies) {
    if (!work) return -1;
    JobTask job;
    job.m_id = GetNextJobID();
    job.m_pWork = work;
    job.m_pCleanup = cleanup;
    job.m_argument = argument;
    if (token != -1) {
        // Only a token that was really acquired is released after the job.
        if (m_pManager->TryAcquireTaskToken(token))
            job.m_token = token;
        else
            ZVError("JobManager::AcquireTaskToken() - token %d doesn't exist\n", token);
    }
    if (dependencies && numDependencies > 0) {
        job.m_pDependencies = new int32_t[numDependencies];
        std::copy(dependencies, dependencies + numDependencies, job.m_pDependencies);
        job.m_numDependencies = numDependencies;
    }
    const int64_t id = job.m_id;

    if (t_currentWorker == this) {
        // A job queueing on its own worker: the thread is running and will take
        // the job (or Terminate disposes of it); waiting for a stop or the
        // thread lifetime lock here would wait for ourselves.
        m_lock.Lock();
        PushLocked(std::move(job));
        m_lock.Unlock();
        return id;
    }
    if (m_threaded) {
        // A worker that is running checks its queue under m_lock before it can
        // go idle, so a job queued while it runs needs neither a wake-up nor
        // the thread's own locks: the common case costs one lock.
        m_lock.Lock();
        if (m_state.load() == kRunning) {
            PushLocked(std::move(job));
            m_lock.Unlock();
            return id;
        }
        m_lock.Unlock();
    }
    std::unique_lock<std::mutex> owner(m_threadOwner, std::defer_lock);
    CThread* held = nullptr;
    if (m_threaded) {
        owner.lock();
        // A thread that is stopping ends without help; wait for it, holding its
        // wake mutex only once it can no longer start to stop.
        while (m_pThread) {
            while (m_state.load() == kStopping) std::this_thread::yield();
            m_pThread->LockConditionMutex();
            if (m_state.load() != kStopping) {
                held = m_pThread;
                break;
            }
            m_pThread->UnlockConditionMutex();
        }
    }
    m_lock.Lock();
    PushLocked(std::move(job));
    if (m_threaded) {
        if (m_state.load() == kEnded) {
            if (held) held->UnlockConditionMutex();
            held = nullptr;
            JoinEndedThreadLocked();
        }
        if (m_state.load() == kNoThread)
            Start();
        else if (m_state.load() == kIdle)
            m_pThread->WakeUp();
    }
    m_lock.Unlock();
    if (held) held->UnlockConditionMutex();
    return id;
}

void JobWorker::Start() {
    if (!m_threaded) return;
    const int64_t started = Timing_Time();
    if (m_pThread) {
        dbg_csol.Output("Job worker thread %d being restarted incorrectly\n", m_index);
        CThread_StopAndDestroy(m_pThread);
        m_pThread = nullptr;
    }
    CThread* thread = CThread_Create();
    m_pThread = thread;
    // Running before the thread exists: the thread may go idle at once, and a
    // later "running" would hide that from the next AddNewJob.
    m_state.store(kRunning);
    if (!thread->Start(&JobWorkerThreadFunc, this, "Job Worker Thread", 1)) {
        CThread_Destroy(thread);
        m_pThread = nullptr;
        m_state.store(kNoThread);
        return;
    }
    m_threadStarts.fetch_add(1);
    DBG_threadstartuptime = Timing_Time() - started;
}

void* JobWorkerThreadFunc(void* arg) {
    CThread* thread = static_cast<CThread*>(arg);
    JobWorker* worker = static_cast<JobWorker*>(thread->m_pUserData);
    t_currentWorker = worker;
    while (!thread->StopRequested()) worker->Process();
    t_currentWorker = nullptr;
    worker->m_state.store(JobWorker::kEnded);
    return nullptr;
}

void JobWorker::Process() {
    if (m_count.load() > 0) {
        m_state.store(kRunning);
        // A worker waits on the real clock, never on a test's fake one.
        if (!ExecuteJob() && m_threaded) Timing_RealClock()->SleepMicros(250);
        return;
    }
    CThread* thread = m_threaded ? m_pThread : nullptr;
    if (thread && m_state.load() == kRunning) {
        // Just out of work: stay running a moment before going idle, so that a
        // burst of small jobs is queued without waking the thread for each.
        const int64_t until = Timing_RealClock()->NowMicros() + kSpinBeforeIdleMicros;
        m_lookingForWork.store(true, std::memory_order_relaxed);
        while (m_count.load() == 0 && !thread->StopRequested() && Timing_RealClock()->NowMicros() < until)
            std::this_thread::yield();
        m_lookingForWork.store(false, std::memory_order_relaxed);
        if (m_count.load() != 0) return;
    }
    if (thread) thread->LockConditionMutex();
    m_lock.Lock();
    if (m_count.load() != 0 || (thread && thread->StopRequested())) {
        m_lock.Unlock();
        if (thread) thread->UnlockConditionMutex();
        return;
    }
    const int64_t now = Timing_RealClock()->NowMicros();
    if (m_state.load() != kIdle) {
        m_idleSince = now;
        m_state.store(kIdle);
    } else if (thread && now - m_idleSince >= m_pManager->GetIdleLimit()) {
        m_state.store(kStopping);
        thread->RequestStop();
        m_lock.Unlock();
        thread->UnlockConditionMutex();
        return;
    }
    m_lock.Unlock();
    if (thread) thread->SleepUntilWoken(m_pManager->GetIdleLimit());
}

bool JobWorker::ExecuteJob() {
    if (m_count.load() == 0) return true;
    m_lock.Lock();
    if (m_count.load() == 0) {
        m_lock.Unlock();
        return true;
    }
    auto blocked = [this](const JobTask& j) {
        return j.m_numDependencies > 0 && m_pManager->CheckTaskTokensExist(j.m_pDependencies, j.m_numDependencies);
    };
    if (blocked(At(0))) {
        int found = -1;
        for (int i = 1; i < m_count.load(); ++i)
            if (!blocked(At(i))) {
                found = i;
                break;
            }
        if (found < 0) {
            m_lock.Unlock();
            return false;
        }
        std::swap(At(0), At(found));
    }
    JobTask job = std::move(At(0));
    m_head = (m_head + 1) % m_capacity;
    // Running before it leaves the count: HasJobFinished reads the two
    // without the lock, and must never see the job in neither.
    m_runningJob.store(job.m_id);
    m_count.fetch_sub(1);
    m_lock.Unlock();

    RunGuarded("work", job.m_pWork, job.m_argument);
    ReleaseTokenGuarded(m_pManager, job.m_token);
    m_runningJob.store(-1);
    return true;
}

bool JobWorker::RemoveJob(int64_t id) {
    m_lock.Lock();
    const int count = m_count.load();
    int found = -1;
    for (int i = 0; i < count; ++i)
        if (At(i).m_id == id) {
            found = i;
            break;
        }
    if (found < 0) {
        m_lock.Unlock();
        return false;
    }
    JobTask job = std::move(At(found));
    for (int i = found; i < count - 1; ++i) At(i) = std::move(At(i + 1));
    m_tail = (m_tail + m_capacity - 1) % m_capacity;
    m_count.fetch_sub(1);
    m_lock.Unlock();
    if (job.m_pCleanup) RunGuarded("clean-up", job.m_pCleanup, job.m_argument);
    // The job's hold on its token goes with it, or jobs waiting for the token
    // would wait forever.
    ReleaseTokenGuarded(m_pManager, job.m_token);
    return true;
}

bool JobWorker::HasJobFinished(int64_t id) {
    if (m_runningJob.load() == id) return false;
    // Nothing queued: the job is not here, unless it is running, which it
    // became before it left the count (ExecuteJob). A job queued after the
    // count was read is one that the caller has not been given yet.
    if (m_count.load() == 0) return m_runningJob.load() != id;
    m_lock.Lock();
    bool queued = false;
    for (int i = 0; i < m_count.load() && !queued; ++i) queued = At(i).m_id == id;
    m_lock.Unlock();
    return !queued && m_runningJob.load() != id;
}

void JobWorker::CleanupFinishedThread() {
    if (!m_threaded) return;
    std::lock_guard<std::mutex> owner(m_threadOwner);
    if (m_state.load() != kEnded || !m_pThread) return;
    m_lock.Lock();
    JoinEndedThreadLocked();
    m_lock.Unlock();
}

void JobWorker::Terminate() {
    std::unique_lock<std::mutex> owner(m_threadOwner, std::defer_lock);
    if (m_threaded) owner.lock();
    CThread* thread = m_pThread;
    // Lock order: the thread's wake mutex, then the worker lock.
    if (thread) thread->LockConditionMutex();
    m_lock.Lock();
    const int state = m_state.load();
    if (thread && state != kStopping && state != kEnded) {
        m_state.store(kStopping);
        thread->RequestStop();
    }
    m_lock.Unlock();
    if (thread) thread->UnlockConditionMutex();
    if (thread) {
        CThread_Destroy(thread);
        m_pThread = nullptr;
    }
    m_state.store(kNoThread);
    if (owner.owns_lock()) owner.unlock();

    // Jobs still queued are disposed of one at a time in queue order, each
    // taken off the queue as the worker takes a job to run: it counts as
    // running until its function returns, so HasJobFinished never reports a
    // job finished before its clean-up ran. The functions run without any of
    // the worker's locks held.
    for (;;) {
        m_lock.Lock();
        if (m_count.load() == 0) {
            m_head = m_tail = 0;
            m_lock.Unlock();
            break;
        }
        JobTask job = std::move(At(0));
        m_head = (m_head + 1) % m_capacity;
        m_runningJob.store(job.m_id);
        m_count.fetch_sub(1);
        m_lock.Unlock();
        if (job.m_pCleanup)
            RunGuarded("clean-up", job.m_pCleanup, job.m_argument);
        else
            RunGuarded("work", job.m_pWork, job.m_argument);
        ReleaseTokenGuarded(m_pManager, job.m_token);
        m_runningJob.store(-1);
    }
}

// --------------------------------------------------------------- JobManager

JobManager::~JobManager() {
    Terminate();
    delete[] m_pWorkers;
}

void JobManager::Init() { Init(CThread::GetNumAvailableHardwareThreads()); }

void JobManager::Init(int hardwareThreads) {
    if (m_pWorkers) return;
    m_numWorkers = hardwareThreads >= 4 ? hardwareThreads - 2 : 1;
    m_pWorkers = new JobWorker[m_numWorkers];
    for (int i = 0; i < m_numWorkers; ++i) m_pWorkers[i].Setup(this, i, true);
    m_mainWorker.Setup(this, -1, false);
}

JobWorker* JobManager::ChooseWorker() {
    const int candidates = std::min(m_numWorkers, 8);
    // A worker that is awake and watching for work takes the job at once,
    // without the wake-up an idle one needs.
    for (int i = 0; i < candidates; ++i)
        if (m_pWorkers[i].IsLookingForWork() && m_pWorkers[i].GetNumTasks() == 0) return &m_pWorkers[i];
    JobWorker* best = nullptr;
    for (int i = 0; i < candidates; ++i) {
        int index = i;
        if (m_numWorkers > 8) {
            // Spread over all workers: a counter scrambled by a multiplicative hash.
            const uint32_t r = m_randomSeed.fetch_add(0x9E3779B9u) * 2654435761u;
            index = static_cast<int>((r >> 7) % static_cast<uint32_t>(m_numWorkers));
        }
        JobWorker* worker = &m_pWorkers[index];
        const int tasks = worker->GetNumTasks();
        if (tasks == 0 && worker->GetState() == JobWorker::kIdle) return worker;
        if (!best || tasks < best->GetNumTasks()) best = worker;
    }
    return best;
}

int64_t JobManager::AddNewJob(JobFunction work, JobFunction cleanup, int64_t argument, int32_t token,
                              const int32_t* dependencies, int numDependencies, bool onMainThread) {
    // After Terminate no job is accepted: a clean-up that queued more work
    // would otherwise start worker threads again during shut-down.
    if (!work || m_terminated.load()) return -1;
    const int64_t started = Timing_Time();
    JobWorker* worker = onMainThread || m_numWorkers == 0 ? &m_mainWorker : ChooseWorker();
    const int64_t id = worker->AddNewJob(work, cleanup, argument, token, dependencies, numDependencies);
    DBG_jobaddtime = Timing_Time() - started;
    return id;
}

bool JobManager::RemoveJob(int64_t id) {
    for (int i = 0; i < m_numWorkers; ++i)
        if (m_pWorkers[i].RemoveJob(id)) return true;
    return m_mainWorker.RemoveJob(id);
}

bool JobManager::HasJobFinished(int64_t id) {
    for (int i = 0; i < m_numWorkers; ++i)
        if (!m_pWorkers[i].HasJobFinished(id)) return false;
    return m_mainWorker.HasJobFinished(id);
}

int JobManager::GetNumTasks() {
    int total = m_mainWorker.GetNumTasks();
    for (int i = 0; i < m_numWorkers; ++i) total += m_pWorkers[i].GetNumTasks();
    return total;
}

int64_t JobManager::Process(int64_t microseconds) {
    int64_t now = Timing_Time();
    const int64_t deadline = now + microseconds;
    while (m_mainWorker.GetNumTasks() > 0 && now < deadline) {
        // Main-thread jobs that all wait for tokens cannot run this frame.
        if (!m_mainWorker.ExecuteJob()) break;
        now = Timing_Time();
    }
    if (m_numWorkers > 0) {
        const int64_t frame = FrameNumber();
        m_pWorkers[static_cast<int>(((frame % m_numWorkers) + m_numWorkers) % m_numWorkers)].CleanupFinishedThread();
    }
    return std::max<int64_t>(0, deadline - Timing_Time());
}

void JobManager::Terminate() {
    m_terminated.store(true);
    for (int i = 0; i < m_numWorkers; ++i) m_pWorkers[i].Terminate();
    m_mainWorker.Terminate();
}

int32_t JobManager::GenTaskToken() {
    int32_t token = m_nextToken.load();
    int32_t next;
    do {
        next = token == INT32_MAX ? 0 : token + 1;
    } while (!m_nextToken.compare_exchange_weak(token, next));
    m_lock.Lock();
    m_tokens[token] = 1;
    m_lock.Unlock();
    return token;
}

bool JobManager::TryAcquireTaskToken(int32_t token) {
    m_lock.Lock();
    auto it = m_tokens.find(token);
    const bool exists = it != m_tokens.end();
    if (exists) ++it->second;
    m_lock.Unlock();
    return exists;
}

void JobManager::AcquireTaskToken(int32_t token) {
    if (!TryAcquireTaskToken(token)) ZVError("JobManager::AcquireTaskToken() - token %d doesn't exist\n", token);
}

void JobManager::ReleaseTaskToken(int32_t token) {
    m_lock.Lock();
    auto it = m_tokens.find(token);
    if (it == m_tokens.end()) {
        m_lock.Unlock();
        ZVError("JobManager::ReleaseTaskToken() - token %d doesn't exist\n", token);
        return;
    }
    const int32_t count = --it->second;
    if (count <= 0) m_tokens.erase(it);
    m_lock.Unlock();
    if (count < 0)
        ZVError("JobManager::ReleaseTaskToken() - token %d has invalid refcount %d - have you missed an acquire?\n",
                token, count);
}

bool JobManager::CheckTaskTokenExists(int32_t token) {
    m_lock.Lock();
    const bool exists = m_tokens.count(token) != 0;
    m_lock.Unlock();
    return exists;
}

bool JobManager::CheckTaskTokensExist(const int32_t* tokens, int count) {
    m_lock.Lock();
    bool any = false;
    for (int i = 0; i < count && !any; ++i) any = m_tokens.count(tokens[i]) != 0;
    m_lock.Unlock();
    return any;
}

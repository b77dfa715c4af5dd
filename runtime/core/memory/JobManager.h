// The job manager: background work on worker threads that start on their
// first job and end when idle, task tokens, and main-thread jobs.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "runtime/core/memory/Locks.h"
#include "runtime/core/memory/Thread.h"

using JobFunction = void (*)(int64_t argument);

// One queued job. Jobs are held by value in their worker's ring, so that
// queueing one allocates nothing (only a job with dependencies owns a copy
// of their list); moving one hands that copy over.
struct JobTask {
    int64_t m_id = -1;
    JobFunction m_pWork = nullptr;
    JobFunction m_pCleanup = nullptr;
    int64_t m_argument = 0;
    int32_t m_token = -1;
    int32_t* m_pDependencies = nullptr;
    int32_t m_numDependencies = 0;

    JobTask() = default;
    JobTask(const JobTask&) = delete;
    JobTask& operator=(const JobTask&) = delete;
    JobTask(JobTask&& other) noexcept;
    JobTask& operator=(JobTask&& other) noexcept;
    ~JobTask();
};

class JobManager;

class JobWorker {
public:
    enum State : int { kNoThread = 0, kRunning = 1, kIdle = 2, kStopping = 3, kEnded = 4 };

    JobWorker() = default;
    ~JobWorker();
    JobWorker(const JobWorker&) = delete;
    JobWorker& operator=(const JobWorker&) = delete;

    void Setup(JobManager* manager, int index, bool threaded);
    int64_t AddNewJob(JobFunction work, JobFunction cleanup, int64_t argument, int32_t token,
                      const int32_t* dependencies, int numDependencies);
    // One pass of the worker's loop.
    void Process();
    // False when jobs are queued but none may run yet.
    bool ExecuteJob();
    void Start();
    bool RemoveJob(int64_t id);
    bool HasJobFinished(int64_t id);
    void CleanupFinishedThread();
    void Terminate();
    int GetNumTasks() const { return m_count.load(); }
    int GetState() const { return m_state.load(); }
    // Awake with nothing queued and watching for the next job: a job queued
    // now starts without a wake-up.
    bool IsLookingForWork() const { return m_lookingForWork.load(std::memory_order_relaxed); }
    int GetIndex() const { return m_index; }
    int GetMaxTasks() const { return m_maxCount; }
    // How many times a thread was started for this worker.
    int GetThreadStarts() const { return m_threadStarts.load(); }
    static int64_t GetNextJobID();

    bool m_threaded = false;
    CThread* m_pThread = nullptr;

private:
    friend void* JobWorkerThreadFunc(void* thread);
    // Under m_lock: the queued job at ring position `i` from the head.
    JobTask& At(int i) { return m_pQueue[(m_head + i) % m_capacity]; }
    void GrowQueueLocked();
    void JoinEndedThreadLocked();
    // Under m_lock: puts the job at the tail, growing the ring when full.
    void PushLocked(JobTask&& job);

    JobTask* m_pQueue = nullptr;
    int m_head = 0;
    int m_tail = 0;
    std::atomic<int> m_count{0};
    int m_capacity = 0;
    int m_maxCount = 0;
    int m_index = -1;
    std::atomic<int> m_state{kNoThread};
    std::atomic<int64_t> m_runningJob{-1};
    std::atomic<bool> m_lookingForWork{false};
    Mutex m_lock{"JobWorker"};
    int64_t m_idleSince = -1;
    JobManager* m_pManager = nullptr;
    std::atomic<int> m_threadStarts{0};
    // Serialises the owner side's use of m_pThread (queueing, clean-up and
    // termination from different threads) so that a thread object is never
    // freed while another caller holds its wake mutex.
    std::mutex m_threadOwner;
};

class JobManager {
public:
    JobManager() = default;
    ~JobManager();
    JobManager(const JobManager&) = delete;
    JobManager& operator=(const JobManager&) = delete;

    // Workers = hardware threads - 2, or 1 below 4 hardware threads. No thread starts here.
    void Init();
    void Init(int hardwareThreads);
    void Start() {}
    int64_t AddNewJob(JobFunction work, JobFunction cleanup, int64_t argument, int32_t token,
                      const int32_t* dependencies, int numDependencies, bool onMainThread);
    bool RemoveJob(int64_t id);
    bool HasJobFinished(int64_t id);
    int GetNumTasks();
    // Runs main-thread jobs for at most `microseconds`; returns the time left.
    int64_t Process(int64_t microseconds);
    // Stops every worker and disposes of the queued jobs; no job is accepted afterwards.
    void Terminate();

    int32_t GenTaskToken();
    void AcquireTaskToken(int32_t token);
    // The same without the error: false when the token does not exist.
    bool TryAcquireTaskToken(int32_t token);
    void ReleaseTaskToken(int32_t token);
    bool CheckTaskTokenExists(int32_t token);
    bool CheckTaskTokensExist(const int32_t* tokens, int count);

    // How long a worker stays idle before its thread ends (10 seconds; tests
    // shorten it). Time is read from the runtime clock (Timing_Time), which
    // tests replace with Timing_SetClock.
    void SetIdleLimit(int64_t microseconds) { m_idleLimit.store(microseconds); }
    int64_t GetIdleLimit() const { return m_idleLimit.load(); }

    int GetNumWorkers() const { return m_numWorkers; }
    JobWorker* GetWorker(int index) { return index >= 0 && index < m_numWorkers ? &m_pWorkers[index] : nullptr; }
    JobWorker* GetMainThreadWorker() { return &m_mainWorker; }

private:
    JobWorker* ChooseWorker();

    JobWorker* m_pWorkers = nullptr;
    int m_numWorkers = 0;
    JobWorker m_mainWorker;
    std::atomic<int32_t> m_nextToken{0};
    std::unordered_map<int32_t, int32_t> m_tokens;
    Mutex m_lock{"JobManager"};
    std::atomic<int64_t> m_idleLimit{10000000};
    std::atomic<bool> m_terminated{false};
    std::atomic<uint32_t> m_randomSeed{0};
};

void* JobWorkerThreadFunc(void* thread);

extern JobManager* g_pJobMan;
extern std::atomic<int64_t> g_CurrJobID;
extern std::atomic<int64_t> DBG_threadstartuptime;
extern std::atomic<int64_t> DBG_jobaddtime;

// The job manager: worker counts, running jobs exactly once, token
// dependencies, idle workers ending and restarting, and main-thread jobs.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "runtime/core/code/Exception.h"
#include "runtime/core/memory/JobManager.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/support/Timing.h"
#include "tests/runtime/core/memory/RunningCode.h"

namespace {

bool WaitFor(const std::function<bool()>& condition, int milliseconds = 20000) {
    for (int i = 0; i < milliseconds * 10 && !condition(); ++i)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    return condition();
}

// A clock that only moves when a job or the test moves it.
std::atomic<int64_t> g_fakeNow{1000000};
class FakeClock final : public TimingClock {
public:
    int64_t NowMicros() override { return g_fakeNow.load(); }
    void SleepMicros(int64_t) override { std::this_thread::yield(); }
};

using JobManagerTest = RunningCode;

TEST_F(JobManagerTest, WorkerCountFollowsTheHardwareThreads) {
    struct Case {
        int hardware, workers;
    } cases[] = {{1, 1}, {2, 1}, {3, 1}, {4, 2}, {8, 6}, {16, 14}};
    for (const Case& c : cases) {
        JobManager manager;
        manager.Init(c.hardware);
        EXPECT_EQ(manager.GetNumWorkers(), c.workers) << c.hardware;
        for (int i = 0; i < manager.GetNumWorkers(); ++i)
            EXPECT_EQ(manager.GetWorker(i)->GetState(), JobWorker::kNoThread) << "no thread starts at Init";
    }
}

std::vector<std::atomic<int>>* g_runs = nullptr;
std::atomic<int> g_done{0};

void CountRun(int64_t index) {
    (*g_runs)[static_cast<size_t>(index)].fetch_add(1);
    g_done.fetch_add(1);
}

TEST_F(JobManagerTest, TenThousandJobsRunExactlyOnce) {
    for (int hardware : {2, 8, 12}) {
        SCOPED_TRACE(hardware);
        constexpr int kJobs = 10000;
        std::vector<std::atomic<int>> runs(kJobs);
        g_runs = &runs;
        g_done = 0;
        JobManager manager;
        manager.Init(hardware);
        for (int i = 0; i < kJobs; ++i) ASSERT_GE(manager.AddNewJob(&CountRun, nullptr, i, -1, nullptr, 0, false), 0);
        ASSERT_TRUE(WaitFor([] { return g_done.load() == kJobs; })) << g_done.load();
        manager.Terminate();
        for (int i = 0; i < kJobs; ++i) ASSERT_EQ(runs[i].load(), 1) << i;
        g_runs = nullptr;
    }
}

// Groups of jobs sharing a token, each followed by a finishing job that depends on it.
constexpr int kGroups = 100;
constexpr int kPerGroup = 100;
std::atomic<int> g_groupRuns[kGroups];
std::atomic<int> g_finishSaw[kGroups];
std::atomic<int> g_finishes{0};

void GroupWork(int64_t group) {
    g_groupRuns[group].fetch_add(1);
    if ((group & 7) == 0) std::this_thread::yield();
}
void GroupFinish(int64_t group) {
    g_finishSaw[group].store(g_groupRuns[group].load());
    g_finishes.fetch_add(1);
}

TEST_F(JobManagerTest, DependentJobsRunAfterEveryJobOfTheirToken) {
    for (int i = 0; i < kGroups; ++i) g_groupRuns[i] = g_finishSaw[i] = 0;
    g_finishes = 0;
    JobManager manager;
    manager.Init(8);
    for (int g = 0; g < kGroups; ++g) {
        const int32_t token = manager.GenTaskToken();
        for (int j = 0; j < kPerGroup; ++j) manager.AddNewJob(&GroupWork, nullptr, g, token, nullptr, 0, false);
        manager.ReleaseTaskToken(token);
        manager.AddNewJob(&GroupFinish, nullptr, g, -1, &token, 1, false);
    }
    ASSERT_TRUE(WaitFor([] { return g_finishes.load() == kGroups; }));
    manager.Terminate();
    for (int g = 0; g < kGroups; ++g) {
        EXPECT_EQ(g_groupRuns[g].load(), kPerGroup) << g;
        EXPECT_EQ(g_finishSaw[g].load(), kPerGroup) << "finishing job of group " << g << " ran early";
    }
}

std::atomic<int> g_idleRuns{0};
void IdleRun(int64_t) { g_idleRuns.fetch_add(1); }

TEST_F(JobManagerTest, IdleWorkerEndsAndTheNextJobStartsItAgain) {
    g_idleRuns = 0;
    JobManager manager;
    manager.Init(2);
    manager.SetIdleLimit(20000);
    JobWorker* worker = manager.GetWorker(0);
    manager.AddNewJob(&IdleRun, nullptr, 0, -1, nullptr, 0, false);
    ASSERT_TRUE(WaitFor([&] { return worker->GetState() == JobWorker::kEnded; })) << worker->GetState();
    EXPECT_EQ(g_idleRuns.load(), 1);
    EXPECT_EQ(worker->GetThreadStarts(), 1);
    // The next job on the worker joins the ended thread and starts a new one.
    manager.AddNewJob(&IdleRun, nullptr, 0, -1, nullptr, 0, false);
    ASSERT_TRUE(WaitFor([] { return g_idleRuns.load() == 2; }));
    EXPECT_EQ(worker->GetThreadStarts(), 2);
    // An ended thread is also cleaned up by the frame's Process.
    ASSERT_TRUE(WaitFor([&] { return worker->GetState() == JobWorker::kEnded; }));
    manager.Process(0);
    EXPECT_EQ(worker->GetState(), JobWorker::kNoThread);
    EXPECT_EQ(worker->m_pThread, nullptr);
}

std::atomic<int> g_mainRuns{0};
void MainJob(int64_t) {
    g_mainRuns.fetch_add(1);
    g_fakeNow.fetch_add(1000);
}

TEST_F(JobManagerTest, MainThreadJobsRunInsideTheFrameBudget) {
    g_mainRuns = 0;
    FakeClock fake;
    TimingClock* real = Timing_SetClock(&fake);
    JobManager manager;
    manager.Init(4);
    for (int i = 0; i < 5; ++i) manager.AddNewJob(&MainJob, nullptr, i, -1, nullptr, 0, true);
    EXPECT_EQ(manager.GetNumTasks(), 5);
    EXPECT_EQ(g_mainRuns.load(), 0) << "main-thread jobs wait for Process";
    EXPECT_EQ(manager.Process(2500), 0);
    EXPECT_EQ(g_mainRuns.load(), 3);
    EXPECT_EQ(manager.Process(10000), 8000);
    EXPECT_EQ(g_mainRuns.load(), 5);
    EXPECT_EQ(manager.Process(1234), 1234);
    manager.Terminate();
    Timing_SetClock(real);
}

std::vector<std::string>* g_log = nullptr;
void LogWork(int64_t a) { g_log->push_back("work " + std::to_string(a)); }
void LogCleanup(int64_t a) { g_log->push_back("cleanup " + std::to_string(a)); }

TEST_F(JobManagerTest, RemovedJobsAreCleanedUpAndNeverRun) {
    std::vector<std::string> log;
    g_log = &log;
    JobManager manager;
    manager.Init(2);
    const int32_t token = manager.GenTaskToken();
    const int64_t kept = manager.AddNewJob(&LogWork, &LogCleanup, 1, -1, nullptr, 0, true);
    const int64_t removed = manager.AddNewJob(&LogWork, &LogCleanup, 2, token, nullptr, 0, true);
    EXPECT_FALSE(manager.HasJobFinished(removed));
    EXPECT_TRUE(manager.RemoveJob(removed));
    EXPECT_FALSE(manager.RemoveJob(removed));
    EXPECT_TRUE(manager.HasJobFinished(removed));
    // The removed job gave its hold on the token back.
    manager.ReleaseTaskToken(token);
    EXPECT_FALSE(manager.CheckTaskTokenExists(token));
    manager.Process(1000000);
    EXPECT_TRUE(manager.HasJobFinished(kept));
    EXPECT_FALSE(manager.RemoveJob(kept)) << "a finished job cannot be removed";
    EXPECT_TRUE(manager.HasJobFinished(987654321)) << "an id never issued";
    EXPECT_EQ(log, (std::vector<std::string>{"cleanup 2", "work 1"}));
    g_log = nullptr;
}

TEST_F(JobManagerTest, TerminateDisposesOfQueuedJobsInOrder) {
    std::vector<std::string> log;
    g_log = &log;
    JobManager manager;
    manager.Init(2);
    manager.AddNewJob(&LogWork, &LogCleanup, 1, -1, nullptr, 0, true);
    manager.AddNewJob(&LogWork, nullptr, 2, -1, nullptr, 0, true);
    manager.AddNewJob(&LogWork, &LogCleanup, 3, -1, nullptr, 0, true);
    manager.Terminate();
    EXPECT_EQ(log, (std::vector<std::string>{"cleanup 1", "work 2", "cleanup 3"}));
    EXPECT_EQ(manager.GetNumTasks(), 0);
    g_log = nullptr;
}

// While Terminate disposes of the queued jobs, each is unfinished until its
// clean-up returns and the ones after it are still unfinished too.
JobManager* g_terminating = nullptr;
std::vector<int64_t> g_disposedIds;
std::vector<std::string> g_finishedSeen;

void NoteFinishedJobs(int64_t) {
    std::string seen;
    for (int64_t id : g_disposedIds) seen += g_terminating->HasJobFinished(id) ? 'F' : '-';
    g_finishedSeen.push_back(seen);
}

TEST_F(JobManagerTest, TerminatedJobsCountAsUnfinishedUntilTheirCleanUpReturns) {
    for (bool mainThread : {true, false}) {
        SCOPED_TRACE(mainThread);
        JobManager manager;
        manager.Init(2);
        g_terminating = &manager;
        g_disposedIds.clear();
        g_finishedSeen.clear();
        // A job that holds the worker thread, so the rest stay queued.
        std::atomic<bool> release{false};
        static std::atomic<bool>* s_release;
        s_release = &release;
        static std::atomic<bool> s_started;
        s_started = false;
        if (!mainThread) {
            manager.AddNewJob(
                [](int64_t) {
                    s_started = true;
                    while (!s_release->load()) std::this_thread::yield();
                },
                nullptr, 0, -1, nullptr, 0, false);
            ASSERT_TRUE(WaitFor([] { return s_started.load(); }));
        }
        for (int i = 0; i < 3; ++i)
            g_disposedIds.push_back(manager.AddNewJob(&LogWork, &NoteFinishedJobs, i, -1, nullptr, 0, mainThread));
        std::thread releaser([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            release = true;
        });
        manager.Terminate();
        releaser.join();
        EXPECT_EQ(g_finishedSeen, (std::vector<std::string>{"---", "F--", "FF-"}));
        for (int64_t id : g_disposedIds) EXPECT_TRUE(manager.HasJobFinished(id));
        g_terminating = nullptr;
    }
}

TEST_F(JobManagerTest, JobWaitingForAHeldTokenLetsLaterJobsPass) {
    std::vector<std::string> log;
    g_log = &log;
    JobManager manager;
    manager.Init(2);
    const int32_t token = manager.GenTaskToken();
    manager.AddNewJob(&LogWork, nullptr, 1, -1, &token, 1, true);
    manager.AddNewJob(&LogWork, nullptr, 2, -1, nullptr, 0, true);
    manager.Process(1000000);
    EXPECT_EQ(log, (std::vector<std::string>{"work 2"}));
    EXPECT_EQ(manager.GetNumTasks(), 1);
    manager.ReleaseTaskToken(token);
    manager.Process(1000000);
    EXPECT_EQ(log, (std::vector<std::string>{"work 2", "work 1"}));
    g_log = nullptr;
}

TEST_F(JobManagerTest, RunningJobHasNotFinished) {
    static std::atomic<bool> release{false};
    static std::atomic<bool> started{false};
    release = false;
    started = false;
    JobManager manager;
    manager.Init(2);
    const int64_t id = manager.AddNewJob(
        [](int64_t) {
            started = true;
            while (!release.load()) std::this_thread::yield();
        },
        nullptr, 0, -1, nullptr, 0, false);
    ASSERT_TRUE(WaitFor([] { return started.load(); }));
    EXPECT_FALSE(manager.HasJobFinished(id));
    EXPECT_FALSE(manager.RemoveJob(id));
    release = true;
    EXPECT_TRUE(WaitFor([&] { return manager.HasJobFinished(id); }));
}

JobManager* g_chainManager = nullptr;
std::atomic<int> g_chainLeft{0};
void ChainJob(int64_t left) {
    g_chainLeft = static_cast<int>(left);
    if (left > 0) g_chainManager->AddNewJob(&ChainJob, nullptr, left - 1, -1, nullptr, 0, false);
}

TEST_F(JobManagerTest, JobsQueueJobsAndTerminateStillEnds) {
    JobManager manager;
    g_chainManager = &manager;
    manager.Init(2);  // one worker: every job queues on its own worker
    g_chainLeft = -1;
    manager.AddNewJob(&ChainJob, nullptr, 1000, -1, nullptr, 0, false);
    EXPECT_TRUE(WaitFor([] { return g_chainLeft.load() == 0; }));
    // Terminate while jobs keep queueing more: the chain is cut (the queued
    // job's work is its own disposal and queues nothing more), nothing hangs.
    manager.AddNewJob(&ChainJob, nullptr, 1000000000, -1, nullptr, 0, false);
    manager.Terminate();
    EXPECT_EQ(manager.GetNumTasks(), 0);
    EXPECT_EQ(manager.AddNewJob(&ChainJob, nullptr, 1, -1, nullptr, 0, false), -1) << "accepted after Terminate";
    g_chainManager = nullptr;
}

TEST_F(JobManagerTest, TokenCountsAndTheirErrors) {
    JobManager manager;
    manager.Init(2);
    const int32_t a = manager.GenTaskToken();
    const int32_t b = manager.GenTaskToken();
    EXPECT_NE(a, b);
    manager.AcquireTaskToken(a);
    manager.ReleaseTaskToken(a);
    EXPECT_TRUE(manager.CheckTaskTokenExists(a));
    const int32_t both[] = {a, b};
    manager.ReleaseTaskToken(a);
    EXPECT_FALSE(manager.CheckTaskTokenExists(a));
    EXPECT_TRUE(manager.CheckTaskTokensExist(both, 2));
    manager.ReleaseTaskToken(b);
    EXPECT_FALSE(manager.CheckTaskTokensExist(both, 2));
    try {
        manager.ReleaseTaskToken(a);
        ADD_FAILURE();
    } catch (const ZVKTLException& e) {
        EXPECT_EQ(std::string(e.what()),
                  "JobManager::ReleaseTaskToken() - token " + std::to_string(a) + " doesn't exist\n");
    }
    try {
        manager.AcquireTaskToken(b);
        ADD_FAILURE();
    } catch (const ZVKTLException& e) {
        EXPECT_EQ(std::string(e.what()),
                  "JobManager::AcquireTaskToken() - token " + std::to_string(b) + " doesn't exist\n");
    }
    EXPECT_EQ(manager.AddNewJob(nullptr, nullptr, 0, -1, nullptr, 0, false), -1);
}

TEST_F(JobManagerTest, AJobThatRaisesDoesNotStopTheOthers) {
    std::vector<std::string> log;
    g_log = &log;
    JobManager manager;
    manager.Init(2);
    manager.AddNewJob([](int64_t) { ZVError("job failed %d", 7); }, nullptr, 0, -1, nullptr, 0, true);
    manager.AddNewJob(&LogWork, nullptr, 5, -1, nullptr, 0, true);
    manager.Process(1000000);
    const std::string& out = Console();
    EXPECT_NE(out.find("job failed 7"), std::string::npos) << out;
    EXPECT_EQ(log, (std::vector<std::string>{"work 5"}));
    g_log = nullptr;
}

// Jobs are held by value in a ring that wraps and grows: jobs waiting for
// tokens (each with its own copy of its dependency list) stay queued while
// later jobs pass them, the ring wraps and doubles around them, and a job is
// removed from the middle; every job is then run or removed exactly once,
// and the waiting ones only once their tokens are gone.
TEST_F(JobManagerTest, QueuedJobsKeepTheirDependenciesWhileTheQueueWrapsAndGrows) {
    struct Case {
        int waiting;  // jobs queued first that wait for the tokens
        int passing;  // jobs queued after them that may run at once
        int rounds;   // Process calls with passing jobs queued in between
    } cases[] = {{1, 3, 1}, {3, 5, 4}, {7, 40, 3}, {20, 200, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.waiting);
        std::vector<std::string> log;
        g_log = &log;
        JobManager manager;
        manager.Init(2);
        const int32_t tokens[2] = {manager.GenTaskToken(), manager.GenTaskToken()};
        std::vector<int64_t> waitingIds;
        for (int i = 0; i < c.waiting; ++i)
            waitingIds.push_back(manager.AddNewJob(&LogWork, &LogCleanup, 1000 + i, -1, tokens, 2, true));
        int next = 0;
        for (int r = 0; r < c.rounds; ++r) {
            for (int i = 0; i < c.passing; ++i) manager.AddNewJob(&LogWork, nullptr, next++, -1, nullptr, 0, true);
            manager.Process(1000000000);
            EXPECT_EQ(manager.GetNumTasks(), c.waiting);
        }
        // One waiting job removed from the middle of the ring.
        const int removed = c.waiting / 2;
        EXPECT_TRUE(manager.RemoveJob(waitingIds[size_t(removed)]));
        manager.ReleaseTaskToken(tokens[0]);
        manager.Process(1000000000);
        EXPECT_EQ(manager.GetNumTasks(), c.waiting - 1) << "one token is still held";
        manager.ReleaseTaskToken(tokens[1]);
        manager.Process(1000000000);
        EXPECT_EQ(manager.GetNumTasks(), 0);
        // The passing jobs in the order queued, then the clean-up of the
        // removed one, then the released ones (a job taken from behind a
        // waiting head swaps places with it, so their order is not kept).
        std::vector<std::string> expected;
        for (int i = 0; i < c.passing * c.rounds; ++i) expected.push_back("work " + std::to_string(i));
        expected.push_back("cleanup " + std::to_string(1000 + removed));
        const size_t released = expected.size();
        for (int i = 0; i < c.waiting; ++i)
            if (i != removed) expected.push_back("work " + std::to_string(1000 + i));
        ASSERT_EQ(log.size(), expected.size());
        std::sort(log.begin() + long(released), log.end());
        std::sort(expected.begin() + long(released), expected.end());
        EXPECT_EQ(log, expected);
        for (int64_t id : waitingIds) EXPECT_TRUE(manager.HasJobFinished(id));
        g_log = nullptr;
    }
}

// Each job marks its slot as the very last thing it does.
std::vector<std::atomic<int>>* g_completed = nullptr;
void CompleteSlowly(int64_t index) {
    if ((index & 15) == 0) std::this_thread::yield();
    (*g_completed)[static_cast<size_t>(index)].store(1, std::memory_order_release);
}

// A job reported finished has run to its end: whoever waits for a job with
// HasJobFinished never sees it done early, whether the job is still queued,
// is being taken by its worker or is running, with workers busy or idle.
TEST_F(JobManagerTest, AFinishedJobHasRunToItsEnd) {
    for (int hardware : {2, 8}) {
        SCOPED_TRACE(hardware);
        constexpr int kJobs = 4000;
        std::vector<std::atomic<int>> completed(kJobs);
        g_completed = &completed;
        JobManager manager;
        manager.Init(hardware);
        std::vector<int64_t> ids;
        for (int i = 0; i < kJobs; ++i) {
            ids.push_back(manager.AddNewJob(&CompleteSlowly, nullptr, i, -1, nullptr, 0, false));
            // Poll the most recent jobs as they move from queued to running to done.
            for (int back = 0; back < 4 && back <= i; ++back) {
                const int j = i - back;
                if (manager.HasJobFinished(ids[size_t(j)])) {
                    ASSERT_EQ(completed[size_t(j)].load(std::memory_order_acquire), 1) << "job " << j;
                }
            }
        }
        for (int i = 0; i < kJobs; ++i) {
            ASSERT_TRUE(WaitFor([&] { return manager.HasJobFinished(ids[size_t(i)]); })) << i;
            ASSERT_EQ(completed[size_t(i)].load(std::memory_order_acquire), 1) << "job " << i;
        }
        manager.Terminate();
        g_completed = nullptr;
    }
}

// Terminate with jobs queued behind a running one on a worker thread: the
// running job ends, and every queued job is disposed of once (its clean-up,
// never its work) with its copy of its dependencies.
std::atomic<bool> g_holdRunning{false};
std::atomic<int> g_terminateWork{0};
std::atomic<int> g_terminateCleanups{0};
void HoldWhileAsked(int64_t) {
    while (g_holdRunning.load()) std::this_thread::yield();
}
void CountTerminateWork(int64_t) { g_terminateWork.fetch_add(1); }
void CountTerminateCleanup(int64_t) { g_terminateCleanups.fetch_add(1); }

TEST_F(JobManagerTest, TerminateWithJobsQueuedOnAWorkerDisposesOfEachOnce) {
    g_holdRunning = true;
    g_terminateWork = 0;
    g_terminateCleanups = 0;
    JobManager manager;
    manager.Init(2);  // one worker thread: everything queues behind the held job
    const int32_t token = manager.GenTaskToken();
    const int64_t held = manager.AddNewJob(&HoldWhileAsked, nullptr, 0, -1, nullptr, 0, false);
    ASSERT_TRUE(WaitFor([&] { return manager.GetWorker(0)->GetNumTasks() == 0; }));
    constexpr int kQueued = 300;
    for (int i = 0; i < kQueued; ++i)
        manager.AddNewJob(&CountTerminateWork, &CountTerminateCleanup, i, -1, (i & 1) ? &token : nullptr,
                          (i & 1) ? 1 : 0, false);
    EXPECT_EQ(manager.GetNumTasks(), kQueued);
    EXPECT_FALSE(manager.HasJobFinished(held));
    std::thread release([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        g_holdRunning = false;
    });
    manager.Terminate();
    release.join();
    EXPECT_TRUE(manager.HasJobFinished(held));
    EXPECT_EQ(g_terminateWork.load(), 0);
    EXPECT_EQ(g_terminateCleanups.load(), kQueued);
    EXPECT_EQ(manager.GetNumTasks(), 0);
}

}  // namespace

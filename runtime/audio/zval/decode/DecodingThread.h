// The decoding threads: a pool of four DecodingThreads that run the
// engine's decoding tasks. Each thread keeps its tasks in three lists
// (incoming, active, completed) and the messages addressed to them; a tick
// takes in the incoming tasks and messages, runs one pass of every active
// task and moves finished ones to the completed list, which the main
// thread collects. A thread with tasks ticks every 16 ms (at once when a
// tick ran longer); one without waits until a task or message is queued for
// it, which wakes it at once. The pool spreads new tasks by least load; tasks never move
// between threads. Suspending parks all four threads between tasks until
// the pool resumes. Lock order: a thread never holds its own lock while it
// takes the pool's.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <list>
#include <memory>
#include <utility>
#include <vector>

#include "runtime/audio/core/host/Mutex.h"
#include "runtime/audio/core/host/Thread.h"
#include "runtime/audio/zval/decode/DecodingTask.h"

class DecodingThreadPool;

using DecodingTaskList = std::list<std::unique_ptr<DecodingTask>>;

class DecodingThread {
public:
    // Where a message found its task.
    enum MessageResult : int { kNoTask = 0, kDelivered = 1, kTaskCompleted = 2 };

    // In threaded mode the thread starts here.
    explicit DecodingThread(DecodingThreadPool& pool);
    // Joins the thread, then drops its messages and tasks.
    ~DecodingThread();
    DecodingThread(const DecodingThread&) = delete;
    DecodingThread& operator=(const DecodingThread&) = delete;

    void QueueTask(std::unique_ptr<DecodingTask> task);
    // Active and incoming tasks.
    size_t GetNumTasks();
    int PushMessage(int32_t id, const DecodingTask::Message& message);
    // Moves the completed tasks to the end of the list.
    void GetCompletedTasks(DecodingTaskList& into);
    bool ShouldQuit() const { return m_thread.stop_requested(); }

    // Takes in tasks and messages, runs one pass of each active task.
    void Tick();
    void AddBufferedData();
    // Parks the thread while the pool is suspended.
    void CheckSuspend();

    static void* ThreadFn(void* thread);
    // Ticks the thread has run (tests: an idle thread runs none).
    uint64_t TicksRun() const { return m_ticks.load(); }

private:
    // A task or message was queued: counted, and the threads' waits end.
    void WakeForWork();

    zval::thread m_thread;
    zval::mutex m_lock;
    DecodingTaskList m_active;  // only this thread changes it outside the lock
    DecodingTaskList m_incoming;
    DecodingTaskList m_completed;
    // Whether m_completed may hold a task: set and cleared under the lock,
    // read without it, so that a frame with nothing completed takes no
    // lock. A task completing as it is read is collected the frame after.
    std::atomic<bool> m_anyCompleted{false};
    std::deque<std::pair<int32_t, DecodingTask::Message>> m_messages;
    uint64_t m_arrivals = 0;  // under the pool's lock: tasks and messages queued so far
    std::atomic<uint64_t> m_ticks{0};
    DecodingThreadPool& m_pool;
};

class DecodingThreadPool {
public:
    // Synchronous: no threads start; TickAll ticks them on the caller's
    // thread. Threaded: each thread runs on its own.
    enum class ThreadMode : int32_t { Synchronous = 0, Threaded = 1 };

    static constexpr int kThreadCount = 4;
    static constexpr int64_t THREAD_PERIOD = 16;  // milliseconds
    // The longest an idle thread waits before it looks again unasked.
    static constexpr int64_t kIdleWaitBound = 2000;  // milliseconds

    explicit DecodingThreadPool(ThreadMode mode);
    ~DecodingThreadPool();
    DecodingThreadPool(const DecodingThreadPool&) = delete;
    DecodingThreadPool& operator=(const DecodingThreadPool&) = delete;

    // Makes threads until there are four.
    void Init();
    // Stops and destroys every thread; their tasks are dropped. A suspended
    // pool is resumed first, so that no thread stays parked.
    void Quit();
    // To the thread with the fewest tasks (the earlier one on a tie).
    void DelegateTask(std::unique_ptr<DecodingTask> task);
    // To the thread that has the task with that id; logged when none has,
    // or when the task has finished.
    void PushMessage(int32_t id, const DecodingTask::Message& message);
    // The completed tasks of every thread, thread by thread.
    DecodingTaskList GetCompletedTasks();
    // Synchronous mode: ticks every thread, unless suspended.
    void TickAll();
    // Returns once every thread is parked (at once in synchronous mode,
    // where no thread runs by itself).
    void SuspendAll();
    void ResumeAll();
    ThreadMode GetMode() const { return m_mode; }

    size_t GetThreadCount() const { return m_threads.size(); }
    DecodingThread& GetThread(size_t index) { return *m_threads[index]; }
    int64_t GetSuspendedCount() const { return m_suspendedCount.load(); }

private:
    friend class DecodingThread;

    std::vector<std::unique_ptr<DecodingThread>> m_threads;
    zval::mutex m_lock;
    std::atomic<int64_t> m_threadCount{0};  // the threads made; the running threads read it
    std::atomic<int64_t> m_suspendedCount{0};
    std::atomic<bool> m_suspendRequest{false};
    std::atomic<bool> m_quitting{false};      // Quit under way: threads leave their loop
    uint64_t m_resumes = 0;                   // under m_lock: parked threads wait for it to change
    std::condition_variable_any m_condition;  // with m_lock
    ThreadMode m_mode;
};

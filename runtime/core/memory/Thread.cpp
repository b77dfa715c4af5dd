// Threads with stop requests and wake-ups.
#include "runtime/core/memory/Thread.h"

#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "runtime/core/support/Console.h"

namespace {

// Start makes each thread through this pointer. It has no lock or atomic, so replace it only while
// no Start is running.
ThreadCreateFunction g_createThread = &pthread_create;

// Absolute monotonic time `microseconds` from now. The wake condition runs on
// the monotonic clock so that a change of the wall clock cannot stall waits.
timespec DeadlineAfter(int64_t microseconds) {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Whole seconds and the rest are added apart, then the carry moves over, because a timed wait
    // rejects a tv_nsec of 1000000000 or more. At 10.9 s plus 1300000 microseconds, nsec is
    // 1200000000, giving 12 s and 200000000 ns.
    int64_t nsec = now.tv_nsec + (microseconds % 1000000) * 1000;
    int64_t sec = now.tv_sec + microseconds / 1000000 + nsec / 1000000000;
    now.tv_sec = static_cast<time_t>(sec);
    now.tv_nsec = static_cast<long>(nsec % 1000000000);
    return now;
}

}  // namespace

CThread::~CThread() { CleanPlatformSpecificData(); }

void CThread::SetCreateFunction(ThreadCreateFunction function) {
    g_createThread = function ? function : &pthread_create;
}

// Runs on the new thread. The running flag drops only after the thread function has returned, and
// the object must outlive that store.
void* CThread::Entry(void* arg) {
    CThread* self = static_cast<CThread*>(arg);
    self->m_pThreadFunc(self->m_bPassSelf ? self : self->m_pUserData);
    self->m_bRunning.store(0);
    return nullptr;
}

bool CThread::Start(ThreadFunction function, void* argument, const char*, int) {
    m_pUserData = argument;
    m_pThreadFunc = function;
    // Set before creation: a short thread may already have stored 0 in Entry, and a later 1 would
    // hide that it ended.
    m_bRunning.store(1);
    // The wake data must exist before the thread can sleep on it, so it is made
    // first and dropped again when creation fails.
    auto* wake = new CThreadWakeData;
    pthread_mutexattr_t mattr;
    pthread_mutexattr_init(&mattr);
    // Recursive, because SleepUntilWoken and WakeUp lock again when their caller already holds the
    // mutex.
    pthread_mutexattr_settype(&mattr, PTHREAD_MUTEX_RECURSIVE);
    if (pthread_mutex_init(&wake->mutex, &mattr) != 0) dbg_csol.Output("Error creating thread wake mutex\n");
    pthread_mutexattr_destroy(&mattr);
    pthread_condattr_t cattr;
    pthread_condattr_init(&cattr);
    pthread_condattr_setclock(&cattr, CLOCK_MONOTONIC);
    if (pthread_cond_init(&wake->condition, &cattr) != 0)
        dbg_csol.Output("Error creating thread wake condition variable\n");
    pthread_condattr_destroy(&cattr);
    wake->holdCount.store(0);
    m_pWakeData = wake;

    m_creationResult = g_createThread(&m_hThread, nullptr, &CThread::Entry, this);
    if (m_creationResult != 0) {
        m_bRunning.store(0);
        CleanPlatformSpecificData();
        return false;
    }
    m_joinable = true;
    return true;
}

void CThread::WaitForExit() {
    // Covers a thread never started, one whose creation failed and a second call; joining the same
    // thread twice is undefined.
    if (!m_joinable) return;
    pthread_join(m_hThread, nullptr);
    m_joinable = false;
}

void CThread::LockConditionMutex() {
    if (!m_pWakeData) return;
    pthread_mutex_lock(&m_pWakeData->mutex);
    m_pWakeData->holdCount.fetch_add(1);
}

void CThread::UnlockConditionMutex() {
    if (!m_pWakeData) return;
    // Lowered while the mutex is still held, so the count is always the current owner's depth.
    m_pWakeData->holdCount.fetch_sub(1);
    pthread_mutex_unlock(&m_pWakeData->mutex);
}

// Returns 0 when woken, 1 on timeout, -1 without wake data or on a wait error. A negative time
// waits without limit.
int CThread::SleepUntilWoken(int64_t microseconds) {
    if (!m_pWakeData) return -1;
    CThreadWakeData& wake = *m_pWakeData;
    LockConditionMutex();
    // Hold the mutex exactly once so that the wait really releases it.
    while (wake.holdCount.load() > 1) UnlockConditionMutex();
    // A WakeUp before this point is not remembered. A caller that holds the condition mutex from
    // its own check through this call cannot miss one, since the hold never drops below one before
    // the wait.
    m_bSleeping.store(1);
    int result = 0;
    // Computed once, so spurious wake-ups do not lengthen the wait.
    const timespec deadline = DeadlineAfter(microseconds < 0 ? 0 : microseconds);
    // WakeUp clears `sleeping`; anything else that ends the wait is spurious.
    while (m_bSleeping.load()) {
        const int rc = microseconds < 0 ? pthread_cond_wait(&wake.condition, &wake.mutex)
                                        : pthread_cond_timedwait(&wake.condition, &wake.mutex, &deadline);
        if (rc == ETIMEDOUT) {
            result = 1;
            break;
        }
        if (rc != 0) {
            result = -1;
            break;
        }
    }
    m_bSleeping.store(0);
    // Drops the last hold, the caller's included: entered with one hold, the count goes 2, then 1
    // in the loop above, then 0 here.
    UnlockConditionMutex();
    return result;
}

void CThread::WakeUp() {
    if (!m_pWakeData) return;
    LockConditionMutex();
    if (m_bSleeping.load()) {
        pthread_cond_signal(&m_pWakeData->condition);
        m_bSleeping.store(0);
    }
    UnlockConditionMutex();
}

// The thread must no longer use the wake data. Clearing the pointer makes the destructor's repeat
// call harmless.
void CThread::CleanPlatformSpecificData() {
    if (!m_pWakeData) return;
    pthread_cond_destroy(&m_pWakeData->condition);
    pthread_mutex_destroy(&m_pWakeData->mutex);
    delete m_pWakeData;
    m_pWakeData = nullptr;
}

void CThread::RequestStop() {
    if (m_pTermMutex) m_pTermMutex->Lock();
    // Set before WakeUp, so the woken thread finds the request.
    m_bTerminate = 1;
    if (m_pTermMutex) m_pTermMutex->Unlock();
    WakeUp();
}

bool CThread::StopRequested() {
    if (!m_pTermMutex) return m_bTerminate == 1;
    m_pTermMutex->Lock();
    const bool stop = m_bTerminate == 1;
    m_pTermMutex->Unlock();
    return stop;
}

void CThread::Sleep(int milliseconds) {
    if (milliseconds <= 0) return;
    timespec request{milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000L};
    // The remaining time is written back into the request, so a signal resumes the sleep instead
    // of restarting it.
    while (nanosleep(&request, &request) != 0 && errno == EINTR) {
    }
}

int CThread::GetNumAvailableHardwareThreads() {
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : static_cast<int>(n);
}

CThread* CThread_Create() {
    auto* thread = new CThread;
    // The thread function receives the CThread itself, through which it can call StopRequested;
    // Start's argument stays in m_pUserData.
    thread->m_bPassSelf = 1;
    thread->m_pTermMutex = new Mutex("TermMutex");
    return thread;
}

void CThread_Destroy(CThread* thread) {
    if (!thread) return;
    // Joins first, since the running thread may still use both mutexes. This blocks until the
    // function returns and does not ask it to stop.
    thread->WaitForExit();
    thread->CleanPlatformSpecificData();
    delete thread->m_pTermMutex;
    thread->m_pTermMutex = nullptr;
    delete thread;
}

void CThread_StopAndDestroy(CThread* thread) {
    if (!thread) return;
    thread->RequestStop();
    CThread_Destroy(thread);
}

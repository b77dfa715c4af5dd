// `CThread`: a thread with a stop request polled by its function and a
// wake-up condition on which it can sleep until another thread wakes it.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>

#include "runtime/core/memory/Locks.h"

class CThread;
using ThreadFunction = void* (*)(void*);
// How a CThread creates its platform thread; tests replace it to make creation fail.
using ThreadCreateFunction = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

// The wake-up condition of a started thread: a recursive mutex, a condition
// variable on the monotonic clock and the hold count of the mutex.
struct CThreadWakeData {
    pthread_mutex_t mutex;
    pthread_cond_t condition;
    std::atomic<int32_t> holdCount;
};

class CThread {
public:
    CThread() = default;
    ~CThread();
    CThread(const CThread&) = delete;
    CThread& operator=(const CThread&) = delete;

    // Starts `function`; it receives this CThread when pass-self is set, else
    // `argument`. The name and priority are accepted and not applied. False
    // when the thread could not be created (running is then 0).
    bool Start(ThreadFunction function, void* argument, const char* name, int priority);
    // Joins the thread (once).
    void WaitForExit();
    // Waits until woken by WakeUp (microseconds < 0: no limit). 0 when woken,
    // 1 on time-out, -1 on any other error. Releases every hold of the wake
    // mutex first; the caller does not hold it afterwards.
    int SleepUntilWoken(int64_t microseconds);
    void LockConditionMutex();
    void UnlockConditionMutex();
    // Wakes the thread when it sleeps in SleepUntilWoken; otherwise nothing.
    void WakeUp();
    void CleanPlatformSpecificData();

    // Asks the thread function to return: sets the stop request under the
    // termination mutex, then wakes the thread. The request is set first so
    // that a thread about to sleep sees it (see SleepUntilWoken's callers).
    void RequestStop();
    // Reads the stop request under the termination mutex (when there is one).
    bool StopRequested();

    static void Sleep(int milliseconds);
    static int GetNumAvailableHardwareThreads();
    // Replaces the platform's thread creation (null restores it).
    static void SetCreateFunction(ThreadCreateFunction function);

    pthread_t m_hThread{};
    int32_t m_creationResult = 0;
    volatile uint8_t m_bTerminate = 0;
    std::atomic<uint8_t> m_bRunning{0};
    uint8_t m_reserved = 0;
    uint8_t m_bPassSelf = 1;
    void* m_pUserData = nullptr;
    ThreadFunction m_pThreadFunc = nullptr;
    Mutex* m_pTermMutex = nullptr;
    std::atomic<uint8_t> m_bSleeping{0};
    CThreadWakeData* m_pWakeData = nullptr;

private:
    static void* Entry(void* self);
    bool m_joinable = false;
};

// The owner's side of a thread's life: allocate with pass-self and a
// "TermMutex", and the stop protocol (wake, request stop, join, free).
CThread* CThread_Create();
void CThread_StopAndDestroy(CThread* thread);
// Joins and frees a thread whose function has already returned.
void CThread_Destroy(CThread* thread);

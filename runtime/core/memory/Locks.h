// The runtime's two lock kinds: `Mutex`, a recursive lock that carries a name,
// and `SLock`, a light exclusive lock for short critical sections.
#pragma once

#include <pthread.h>

#include <atomic>

// A recursive mutex. The name only documents the lock ("JobManager",
// "TermMutex", ...); it is not stored. Constant-initialised, so a global one
// is usable before static constructors run.
class Mutex {
public:
    constexpr explicit Mutex(const char* = nullptr) noexcept {}
    ~Mutex();
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    // Re-creates the lock in place (it must not be held).
    void Init(const char* name);
    // True when the lock was taken.
    bool Lock();
    void Unlock();

private:
    pthread_mutex_t m_mutex = PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP;
};

// An exclusive, non-recursive lock for critical sections of a few
// instructions: one compare-and-swap to take it, a plain store to release it.
// A waiter spins briefly, then yields its processor, then naps, so a holder
// that was preempted is not starved. Zero-initialised state is "unlocked", so
// pools and allocator locks work before static constructors run.
class SLock {
public:
    constexpr SLock() noexcept = default;
    SLock(const SLock&) = delete;
    SLock& operator=(const SLock&) = delete;

    // Resets the lock to unlocked (it must not be held).
    void Init() { m_state.store(0, std::memory_order_relaxed); }
    void Lock() {
        int expected = 0;
        if (m_state.compare_exchange_strong(expected, 1, std::memory_order_acquire, std::memory_order_relaxed)) return;
        LockSlow();
    }
    void Unlock() { m_state.store(0, std::memory_order_release); }

private:
    void LockSlow();

    std::atomic<int> m_state{0};
};

// Holds an SLock for a scope.
class SLockGuard {
public:
    explicit SLockGuard(SLock& lock) : m_lock(lock) { m_lock.Lock(); }
    ~SLockGuard() { m_lock.Unlock(); }
    SLockGuard(const SLockGuard&) = delete;
    SLockGuard& operator=(const SLockGuard&) = delete;

private:
    SLock& m_lock;
};

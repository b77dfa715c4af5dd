// Recursive named mutexes and light exclusive locks.
#include "runtime/core/Locks.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <climits>

namespace {

long Futex(std::atomic<int>* address, int op, int value) {
    return syscall(SYS_futex, reinterpret_cast<int*>(address), op, value, nullptr, nullptr, 0);
}

inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

}  // namespace

Mutex::~Mutex() { pthread_mutex_destroy(&m_mutex); }

void Mutex::Init(const char*) {
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&m_mutex, &attr);
    pthread_mutexattr_destroy(&attr);
}

bool Mutex::Lock() { return pthread_mutex_lock(&m_mutex) == 0; }

void Mutex::Unlock() { pthread_mutex_unlock(&m_mutex); }

void SLock::LockSlow() {
    // A short spin first: the sections guarded by SLocks are a few instructions.
    for (int i = 0; i < 100; ++i) {
        CpuRelax();
        int expected = 0;
        if (m_state.load(std::memory_order_relaxed) == 0 &&
            m_state.compare_exchange_weak(expected, 1, std::memory_order_acquire,
                                          std::memory_order_relaxed))
            return;
    }
    // Mark the lock as contended and sleep until it is released.
    while (m_state.exchange(2, std::memory_order_acquire) != 0) Futex(&m_state, FUTEX_WAIT_PRIVATE, 2);
}

void SLock::WakeOne() { Futex(&m_state, FUTEX_WAKE_PRIVATE, 1); }

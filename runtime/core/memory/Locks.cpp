// Recursive named mutexes and light exclusive locks.
#include "runtime/core/memory/Locks.h"

#include <sched.h>
#include <time.h>

namespace {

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
    // Default attributes would not guarantee that a thread can lock again while already holding
    // the mutex.
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&m_mutex, &attr);
    pthread_mutexattr_destroy(&attr);
}

bool Mutex::Lock() { return pthread_mutex_lock(&m_mutex) == 0; }

void Mutex::Unlock() { pthread_mutex_unlock(&m_mutex); }

void SLock::LockSlow() {
    for (int attempt = 0;; ++attempt) {
        // Waiting on a plain read lets waiters share the cache line instead of contending for it
        // with failed swaps.
        if (m_state.load(std::memory_order_relaxed) == 0) {
            int expected = 0;
            // The weak form may fail even on a free lock; the loop simply retries.
            if (m_state.compare_exchange_weak(expected, 1, std::memory_order_acquire, std::memory_order_relaxed))
                return;
        }
        // Attempts 0 to 63 pause, 64 to 255 yield, later ones sleep at least 50 microseconds
        // unless interrupted.
        if (attempt < 64) {
            CpuRelax();
        } else if (attempt < 256) {
            sched_yield();
        } else {
            // The holder is probably not running (or adds a pool page): nap.
            timespec nap{0, 50000};
            nanosleep(&nap, nullptr);
        }
    }
}

// zval::mutex: one lock of the host (ZVAL_SetMutexFunctions). The host's
// mutexes are recursive: several engine locks are taken again by the thread
// that holds them. A moved-from mutex holds no handle.
#pragma once

#include "runtime/audio/core/host/HostTables.h"

namespace zval {

class mutex {
public:
    mutex();
    ~mutex();
    mutex(mutex&& other) noexcept;
    mutex& operator=(mutex&& other) noexcept;
    mutex(const mutex&) = delete;
    mutex& operator=(const mutex&) = delete;

    void lock();
    void unlock();

    // Copies the table into the holders without checks.
    static void init(const zval_mutex_fns_t* fns);

    static void* (*_create)();
    static void (*_destroy)(void* handle);
    static void (*_lock)(void* handle);
    static void (*_unlock)(void* handle);

private:
    void* m_handle = nullptr;
};

}  // namespace zval

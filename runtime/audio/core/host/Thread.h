// zval::thread: one thread of the host (ZVAL_SetThreadFunctions). Movable,
// not copyable; a thread without a handle joins as nothing and is never
// asked to stop. Joining means asking the thread to stop, then waiting.
// The handle is atomic: the running thread polls stop_requested through the
// object that owns it, which the starting thread may still be moving into.
#pragma once

#include <atomic>
#include <cstdint>

#include "runtime/audio/core/host/HostTables.h"

namespace zval {

class thread {
public:
    thread() = default;
    // Starts entry(arg) through the host; the host stores the handle.
    thread(zval_thread_entry_fn entry, void* arg);
    ~thread();
    thread(thread&& other) noexcept;
    // Swaps the two handles.
    thread& operator=(thread&& other) noexcept;
    thread(const thread&) = delete;
    thread& operator=(const thread&) = delete;

    void join();
    bool stop_requested() const;
    bool joinable() const { return m_handle.load() != nullptr; }

    static void sleep(uint64_t milliseconds);
    // Copies the table into the holders without checks.
    static void init(const zval_thrd_fns_t* fns);

    static void (*_create)(void** slot, zval_thread_entry_fn entry, void* arg);
    static void (*_join)(void* handle);
    static void (*_sleep)(uint64_t milliseconds);
    static bool (*_stop_requested)(void* handle);

private:
    std::atomic<void*> m_handle{nullptr};
};

}  // namespace zval

/*
 * Runs host threads through four static pointers, which init must set before a thread is started.
 * Each object owns at most one handle, and its destructor joins, so destroying it waits for the
 * thread.
 */
#include "runtime/audio/core/host/Thread.h"

namespace zval {

void (*thread::_create)(void** slot, zval_thread_entry_fn entry, void* arg) = nullptr;
void (*thread::_join)(void* handle) = nullptr;
void (*thread::_sleep)(uint64_t milliseconds) = nullptr;
bool (*thread::_stop_requested)(void* handle) = nullptr;

thread::thread(zval_thread_entry_fn entry, void* arg) {
    void* handle = nullptr;
    _create(&handle, entry, arg);
    m_handle.store(handle);
}

thread::~thread() { join(); }

thread::thread(thread&& other) noexcept : m_handle(other.m_handle.exchange(nullptr)) {}

thread& thread::operator=(thread&& other) noexcept {
    if (this != &other) m_handle.store(other.m_handle.exchange(m_handle.load()));
    return *this;
}

void thread::join() {
    void* handle = m_handle.load();
    if (handle == nullptr) return;
    _join(handle);
    // Cleared only after the wait, so that the running thread still finds its handle when it polls
    // stop_requested during the join.
    m_handle.store(nullptr);
}

bool thread::stop_requested() const {
    void* handle = m_handle.load();
    return handle != nullptr && _stop_requested(handle);
}

void thread::sleep(uint64_t milliseconds) { _sleep(milliseconds); }

void thread::init(const zval_thrd_fns_t* fns) {
    _create = fns->create;
    _join = fns->join;
    _sleep = fns->sleep;
    _stop_requested = fns->stop_requested;
}

}  // namespace zval

/*
 * Forwards every lock operation to the host through four static pointers. init must have set them
 * before the first mutex is constructed, because the constructor already calls _create.
 */
#include "runtime/audio/core/host/Mutex.h"

#include <utility>

namespace zval {

void* (*mutex::_create)() = nullptr;
void (*mutex::_destroy)(void* handle) = nullptr;
void (*mutex::_lock)(void* handle) = nullptr;
void (*mutex::_unlock)(void* handle) = nullptr;

mutex::mutex() : m_handle(_create()) {}

mutex::~mutex() { _destroy(m_handle); }

mutex::mutex(mutex&& other) noexcept : m_handle(std::exchange(other.m_handle, nullptr)) {}

mutex& mutex::operator=(mutex&& other) noexcept {
    // Without this test a self-assignment would destroy the handle it goes on using.
    if (this != &other) {
        _destroy(m_handle);
        m_handle = std::exchange(other.m_handle, nullptr);
    }
    return *this;
}

void mutex::lock() { _lock(m_handle); }

void mutex::unlock() { _unlock(m_handle); }

void mutex::init(const zval_mutex_fns_t* fns) {
    _create = fns->create;
    _destroy = fns->destroy;
    _lock = fns->lock;
    _unlock = fns->unlock;
}

}  // namespace zval

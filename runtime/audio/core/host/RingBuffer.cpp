/*
 * Copies bytes through a fixed block using two indices that wrap at its size. Write and Read
 * measure the room or the fill under the lock, then lock again to copy; with one thread on each
 * side, the other can only raise that figure in between, so the count stays valid.
 */
#include "runtime/audio/core/host/RingBuffer.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "runtime/audio/core/host/Log.h"
#include "runtime/audio/core/host/Memory.h"

std::unique_ptr<ZVRingBuffer> ZVRingBuffer::Create(uint64_t size) {
    if (size == 0) {
        zval::log::_prelog(zval::log::kError, "Error: A ring buffer cannot have a size of 0 bytes\n");
        return nullptr;
    }
    return std::unique_ptr<ZVRingBuffer>(new ZVRingBuffer(size));
}

ZVRingBuffer::ZVRingBuffer(uint64_t size) : m_data(static_cast<uint8_t*>(zval::malloc(size))), m_size(size) {}

ZVRingBuffer::~ZVRingBuffer() { zval::free(m_data); }

uint64_t ZVRingBuffer::LengthUsed() {
    std::lock_guard<zval::mutex> hold(m_lock);
    return (m_size + m_write - m_read) % m_size;
}

uint64_t ZVRingBuffer::LengthFree() {
    std::lock_guard<zval::mutex> hold(m_lock);
    // The 1 is the byte kept unused: with size 8, read 2 and write 6, 4 bytes are used and 3 are
    // free.
    return (m_size + m_read - m_write - 1) % m_size;
}

uint64_t ZVRingBuffer::Write(const void* source, uint64_t length) {
    const uint64_t n = std::min(LengthFree(), length);
    if (n == 0) return 0;
    std::lock_guard<zval::mutex> hold(m_lock);
    // A copy that crosses the end is split: size 8, write index 6 and n = 4 put 2 bytes at the end
    // and 2 at the start, leaving the index at 2.
    const uint64_t first = std::min(n, m_size - m_write);
    const auto* bytes = static_cast<const uint8_t*>(source);
    std::memcpy(m_data + m_write, bytes, first);
    std::memcpy(m_data, bytes + first, n - first);
    m_write = static_cast<uint32_t>((m_write + n) % m_size);
    return n;
}

uint64_t ZVRingBuffer::Read(void* destination, uint64_t length) {
    const uint64_t n = std::min(LengthUsed(), length);
    if (n == 0) return 0;
    std::lock_guard<zval::mutex> hold(m_lock);
    const uint64_t first = std::min(n, m_size - m_read);
    auto* bytes = static_cast<uint8_t*>(destination);
    std::memcpy(bytes, m_data + m_read, first);
    std::memcpy(bytes + first, m_data, n - first);
    m_read = static_cast<uint32_t>((m_read + n) % m_size);
    return n;
}

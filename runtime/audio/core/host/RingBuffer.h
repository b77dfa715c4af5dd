// ZVRingBuffer: a byte ring between one writing and one reading thread (the
// capture device fills one, the main thread drains it). Read index equal to
// write index means empty, so a ring of N bytes holds at most N - 1. Every
// index access and copy runs under the ring's lock. A ring has at least one
// byte: Create refuses size 0, whose index arithmetic would divide by zero.
#pragma once

#include <cstdint>
#include <memory>

#include "runtime/audio/core/host/Mutex.h"

class ZVRingBuffer {
public:
    // A ring of `size` bytes from zval::malloc; null (and a log line) for 0.
    static std::unique_ptr<ZVRingBuffer> Create(uint64_t size);
    ~ZVRingBuffer();
    ZVRingBuffer(const ZVRingBuffer&) = delete;
    ZVRingBuffer& operator=(const ZVRingBuffer&) = delete;

    uint64_t LengthUsed();
    uint64_t LengthFree();
    // Copies as much of `length` bytes as fits; returns the bytes written.
    uint64_t Write(const void* source, uint64_t length);
    // Copies up to `length` bytes out; returns the bytes read.
    uint64_t Read(void* destination, uint64_t length);

private:
    explicit ZVRingBuffer(uint64_t size);

    zval::mutex m_lock;
    uint8_t* m_data = nullptr;
    uint64_t m_size = 0;
    uint32_t m_read = 0;
    uint32_t m_write = 0;
};

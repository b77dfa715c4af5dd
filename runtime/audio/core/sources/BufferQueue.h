// The hand-over of decoded samples from a streamed voice's decoder to its
// source: a BufferQueue of two 16 KB DecodingBuffers, lent out by a
// BufferQueuePool. The decoder fills free buffers and returns them filled;
// the source queues filled buffers on the core (which reads their memory in
// place) and hands played ones back as free. Only free buffers reach the
// decoder, so a buffer's memory is never written while a source reads it.
// Every queue operation takes the queue's lock; a queue going back to its
// pool takes the pool's lock after its own.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "runtime/audio/core/host/Mutex.h"
#include "runtime/audio/core/sources/Buffer.h"

// One block of decoded samples, over memory it does not own, carrying the
// name of the core buffer that plays it and where its frames stand in the
// stream (its waypoints).
class DecodingBuffer {
public:
    DecodingBuffer(uint8_t* data, int64_t capacity, uint32_t id) : m_data(data), m_capacity(capacity), m_id(id) {}

    // Used bytes and waypoints emptied; capacity, id and format stay.
    void Reset();
    uint8_t* GetData() { return m_data; }
    uint8_t* GetWritePtr() { return m_data + m_used; }
    int64_t GetUsedSize() const { return m_used; }
    int64_t GetUnusedSize() const { return m_capacity - m_used; }
    void WroteBytes(int64_t bytes) { m_used += bytes; }
    const Waypoints& GetWaypoints() const { return m_waypoints; }
    void PushWaypoint(int64_t bufferFrame, int64_t streamFrame) { m_waypoints.emplace_back(bufferFrame, streamFrame); }
    uint32_t GetId() const { return m_id; }
    int GetSampleRate() const { return m_sampleRate; }
    int GetFormat() const { return m_format; }
    // The format code for the channels and sample width; a combination with
    // no code logs "Error: Failed to set buffer format\n" and leaves -1.
    void SetAttributes(int sampleRate, int channels, int bytesPerSample);

private:
    uint8_t* m_data;
    int64_t m_capacity;
    int64_t m_used = 0;
    Waypoints m_waypoints;
    uint32_t m_id;
    int m_sampleRate = 0;
    int m_format = -1;
};

class BufferQueuePool;

class BufferQueue {
public:
    static constexpr int64_t BUFFER_SIZE = 16384;  // bytes of each of the two buffers
    enum Flag : int {
        EndOfStream = 1,  // the decoder reached the end (cleared when it resumes)
        DecoderDone = 2,  // the decoder finished or failed and lets go
        SourceDone = 4,   // the source let go
    };

    // Makes the block and the two core buffers (the current context's).
    explicit BufferQueue(BufferQueuePool& pool);
    ~BufferQueue();
    BufferQueue(const BufferQueue&) = delete;
    BufferQueue& operator=(const BufferQueue&) = delete;

    // Both buffers free (buffer 0 first), flags 0.
    void Reset();
    // Null when dropped or when no buffer is free.
    DecodingBuffer* GetFreeBuffer();
    void ReturnFreeBuffer(DecodingBuffer* buffer);
    // By core buffer name; a name of neither buffer does nothing.
    void ReturnFreeBuffer(uint32_t id);
    DecodingBuffer* GetFilledBuffer();
    // The filled buffers the source has not taken yet.
    int GetFilledCount();
    // A dropped queue takes it back as free instead.
    void ReturnFilledBuffer(DecodingBuffer* buffer);
    void ReclaimFilledBuffers();
    int GetFlags();
    // DecoderDone or SourceDone is set: no free buffers out, no filled ones in.
    bool Dropped();
    void SourceResumed();
    // With both DecoderDone and SourceDone set, the queue goes back to its pool.
    void SetFlag(Flag flag);
    // Names both core buffers (without the queue's lock: their ids never change).
    void SetName(const char* name);

private:
    // Removes and returns the first buffer of a list, or null.
    static DecodingBuffer* PopFront(std::vector<DecodingBuffer*>& list);
    DecodingBuffer* ById(uint32_t id);

    BufferQueuePool& m_pool;
    uint8_t* m_block;
    std::vector<DecodingBuffer*> m_free;  // at most two: never reallocated
    std::vector<DecodingBuffer*> m_filled;
    std::unique_ptr<DecodingBuffer> m_buffers[2];
    zval::mutex m_lock;
    int m_flags = 0;
};

class BufferQueuePool {
public:
    static constexpr int kInitialQueues = 64;

    BufferQueuePool();
    ~BufferQueuePool();

    // An available queue, or a new one when none is (the pool grows).
    BufferQueue* GetQueue();
    // Resets the queue and makes it available again.
    void ReturnQueue(BufferQueue* queue);
    // Exactly `count` queues, all available; only while none is lent out.
    void Resize(int count);
    int GetQueueCount();
    int GetAvailableCount();

private:
    std::vector<BufferQueue*> m_available;  // front first
    std::vector<std::unique_ptr<BufferQueue>> m_queues;
    zval::mutex m_lock;
};

/*
 * Passes two fixed blocks of memory back and forth between a decoder and a source. A block goes
 * from the free list to the decoder, into the filled list, on to the source and back to the free
 * list. When both sides have set their done flags, SetFlag hands the queue back to its pool, which
 * resets it for the next user. Methods call one another with the queue's lock held, so that lock
 * must be one a thread can take again. Locks are taken queue first, then pool; the pool therefore
 * calls into no queue while it holds its own.
 */
#include "runtime/audio/core/sources/BufferQueue.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include "runtime/audio/core/Errors.h"
#include "runtime/audio/core/Formats.h"
#include "runtime/audio/core/host/Log.h"
#include "runtime/audio/core/host/Memory.h"

namespace {

// Format codes by channel count (rows) and bytes per sample 1, 2, 4, 8.
struct FormatRow {
    int channels;
    int32_t codes[4];
};
// A code of -1 means no format: 8-byte samples exist only for one and two channels.
constexpr FormatRow kFormatRows[] = {
    {1, {AL_FORMAT_MONO8, AL_FORMAT_MONO16, AL_FORMAT_MONO_FLOAT32, AL_FORMAT_MONO_DOUBLE_EXT}},
    {2, {AL_FORMAT_STEREO8, AL_FORMAT_STEREO16, AL_FORMAT_STEREO_FLOAT32, AL_FORMAT_STEREO_DOUBLE_EXT}},
    {4, {AL_FORMAT_QUAD8, AL_FORMAT_QUAD16, AL_FORMAT_QUAD32, -1}},
    {6, {AL_FORMAT_51CHN8, AL_FORMAT_51CHN16, AL_FORMAT_51CHN32, -1}},
    {7, {AL_FORMAT_61CHN8, AL_FORMAT_61CHN16, AL_FORMAT_61CHN32, -1}},
    {8, {AL_FORMAT_71CHN8, AL_FORMAT_71CHN16, AL_FORMAT_71CHN32, -1}},
};

// Two channels of 4 bytes select column 2 and give AL_FORMAT_STEREO_FLOAT32. Three channels, or 3
// bytes per sample, give -1.
int32_t FormatFor(int channels, int bytesPerSample) {
    int column = -1;
    switch (bytesPerSample) {
        case 1:
            column = 0;
            break;
        case 2:
            column = 1;
            break;
        case 4:
            column = 2;
            break;
        case 8:
            column = 3;
            break;
        default:
            return -1;
    }
    for (const FormatRow& row : kFormatRows) {
        if (row.channels == channels) return row.codes[column];
    }
    return -1;
}

}  // namespace

// The sample rate and format survive a reset; only the fill level and waypoints go.
void DecodingBuffer::Reset() {
    m_used = 0;
    m_waypoints.clear();
}

void DecodingBuffer::SetAttributes(int sampleRate, int channels, int bytesPerSample) {
    m_sampleRate = sampleRate;
    m_format = FormatFor(channels, bytesPerSample);
    if (m_format == -1) zval::log::_prelog(zval::log::kError, "Error: Failed to set buffer format\n");
}

BufferQueue::BufferQueue(BufferQueuePool& pool)
    : m_pool(pool), m_block(static_cast<uint8_t*>(zval::malloc(2 * BUFFER_SIZE))) {
    // Both stay 0 if there is no current context, as zvalGenBuffers then writes nothing.
    uint32_t ids[2] = {0, 0};
    zvalGenBuffers(2, ids);
    __CheckAL("Generating buffers", __FILE__, __func__, __LINE__);
    m_buffers[0] = std::make_unique<DecodingBuffer>(m_block, BUFFER_SIZE, ids[0]);
    m_buffers[1] = std::make_unique<DecodingBuffer>(m_block + BUFFER_SIZE, BUFFER_SIZE, ids[1]);
    // A list holds each buffer at most once, so with room for two, moving buffers between lists
    // never allocates.
    m_free.reserve(2);
    m_filled.reserve(2);
    m_free.push_back(m_buffers[0].get());
    m_free.push_back(m_buffers[1].get());
}

BufferQueue::~BufferQueue() {
    const uint32_t ids[2] = {m_buffers[0]->GetId(), m_buffers[1]->GetId()};
    // The core buffers may point into the block, so they are deleted before it is freed.
    zvalDeleteBuffers(2, ids);
    __CheckAL("Deleting buffers", __FILE__, __func__, __LINE__);
    zval::free(m_block);
}

// Takes the oldest entry, which keeps filled blocks in the order they were decoded.
DecodingBuffer* BufferQueue::PopFront(std::vector<DecodingBuffer*>& list) {
    if (list.empty()) return nullptr;
    DecodingBuffer* front = list.front();
    list.erase(list.begin());
    return front;
}

DecodingBuffer* BufferQueue::ById(uint32_t id) {
    for (auto& buffer : m_buffers) {
        if (buffer->GetId() == id) return buffer.get();
    }
    return nullptr;
}

// Lists both buffers as free, even one that was still handed out, so neither side may be using a
// buffer when this runs.
void BufferQueue::Reset() {
    std::lock_guard<zval::mutex> hold(m_lock);
    m_free.clear();
    m_filled.clear();
    for (auto& buffer : m_buffers) {
        buffer->Reset();
        m_free.push_back(buffer.get());
    }
    m_flags = 0;
}

DecodingBuffer* BufferQueue::GetFreeBuffer() {
    std::lock_guard<zval::mutex> hold(m_lock);
    // Once either side is done the decoder gets no more buffers, even if some are free.
    if (Dropped() || m_free.empty()) return nullptr;
    return PopFront(m_free);
}

void BufferQueue::ReturnFreeBuffer(DecodingBuffer* buffer) {
    std::lock_guard<zval::mutex> hold(m_lock);
    buffer->Reset();
    // The search makes a repeated return harmless; a buffer listed twice could be handed out
    // twice.
    if (std::find(m_free.begin(), m_free.end(), buffer) == m_free.end()) m_free.push_back(buffer);
}

void BufferQueue::ReturnFreeBuffer(uint32_t id) {
    std::lock_guard<zval::mutex> hold(m_lock);
    if (DecodingBuffer* buffer = ById(id)) ReturnFreeBuffer(buffer);
}

DecodingBuffer* BufferQueue::GetFilledBuffer() {
    std::lock_guard<zval::mutex> hold(m_lock);
    return PopFront(m_filled);
}

int BufferQueue::GetFilledCount() {
    std::lock_guard<zval::mutex> hold(m_lock);
    return int(m_filled.size());
}

void BufferQueue::ReturnFilledBuffer(DecodingBuffer* buffer) {
    std::lock_guard<zval::mutex> hold(m_lock);
    // A block finished after either side is done goes straight back to the free list and is never
    // offered to the source.
    if (Dropped()) {
        ReturnFreeBuffer(buffer);
    } else if (std::find(m_filled.begin(), m_filled.end(), buffer) == m_filled.end()) {
        m_filled.push_back(buffer);
    }
}

void BufferQueue::ReclaimFilledBuffers() {
    std::lock_guard<zval::mutex> hold(m_lock);
    while (DecodingBuffer* buffer = PopFront(m_filled)) ReturnFreeBuffer(buffer);
}

int BufferQueue::GetFlags() {
    std::lock_guard<zval::mutex> hold(m_lock);
    return m_flags;
}

// One done flag is enough here, whereas SetFlag needs both before it gives the queue back.
bool BufferQueue::Dropped() {
    std::lock_guard<zval::mutex> hold(m_lock);
    return (m_flags & (DecoderDone | SourceDone)) != 0;
}

void BufferQueue::SourceResumed() {
    std::lock_guard<zval::mutex> hold(m_lock);
    // Only the end-of-stream flag is cleared; the done flags last until Reset.
    m_flags &= ~EndOfStream;
}

void BufferQueue::SetFlag(Flag flag) {
    std::lock_guard<zval::mutex> hold(m_lock);
    // Remembering the earlier state makes the queue go back only on the call that completes the
    // pair. DecoderDone alone does nothing more; SourceDone after it returns the queue.
    const bool wasDone = (m_flags & (DecoderDone | SourceDone)) == (DecoderDone | SourceDone);
    m_flags |= flag;
    if (!wasDone && (m_flags & (DecoderDone | SourceDone)) == (DecoderDone | SourceDone)) m_pool.ReturnQueue(this);
}

void BufferQueue::SetName(const char* name) {
    // The buffers' ids never change, so the queue's lock is not needed, and
    // not taking it keeps the lock order context-then-queue of the mix.
    for (auto& buffer : m_buffers) zvalBufferDebugName(buffer->GetId(), name);
}

BufferQueuePool::BufferQueuePool() {
    for (int i = 0; i < kInitialQueues; ++i) {
        m_queues.push_back(std::make_unique<BufferQueue>(*this));
        m_available.push_back(m_queues.back().get());
    }
}

BufferQueuePool::~BufferQueuePool() = default;

BufferQueue* BufferQueuePool::GetQueue() {
    {
        std::lock_guard<zval::mutex> hold(m_lock);
        if (!m_available.empty()) {
            BufferQueue* queue = m_available.front();
            m_available.erase(m_available.begin());
            return queue;
        }
    }
    // A new queue makes its core buffers under the context's lock, which the
    // render thread holds while it hands a queue back to this pool: the new
    // queue is made outside the pool's lock so the two never wait on each
    // other.
    auto made = std::make_unique<BufferQueue>(*this);
    BufferQueue* queue = made.get();
    std::lock_guard<zval::mutex> hold(m_lock);
    // The new queue is owned by the pool but not listed as available, since the caller already has
    // it. ReturnQueue lists it later.
    m_queues.push_back(std::move(made));
    return queue;
}

void BufferQueuePool::ReturnQueue(BufferQueue* queue) {
    // Reset comes before the queue is listed, so that GetQueue cannot hand out one with old flags
    // or filled blocks.
    queue->Reset();
    std::lock_guard<zval::mutex> hold(m_lock);
    if (std::find(m_available.begin(), m_available.end(), queue) == m_available.end()) m_available.push_back(queue);
}

// Every remaining queue ends up listed as available and surplus ones are deleted, so no queue may
// be in use during the call. Going from 10 queues to 4 deletes the last 6; going from 4 to 10
// makes 6.
void BufferQueuePool::Resize(int count) {
    // Queues make and delete their core buffers under the context's lock,
    // which the render thread holds while it hands queues back to this pool:
    // they are made and deleted outside the pool's lock, as in GetQueue.
    std::vector<std::unique_ptr<BufferQueue>> surplus;
    int missing = 0;
    {
        std::lock_guard<zval::mutex> hold(m_lock);
        // Emptied first so that no pointer to a deleted queue stays behind; the list is rebuilt at
        // the end.
        m_available.clear();
        while (int(m_queues.size()) > std::max(count, 0)) {
            surplus.push_back(std::move(m_queues.back()));
            m_queues.pop_back();
        }
        // Zero or negative when nothing has to be made, in which case the loop below does not run.
        missing = count - int(m_queues.size());
    }
    surplus.clear();
    std::vector<std::unique_ptr<BufferQueue>> made;
    for (int i = 0; i < missing; ++i) made.push_back(std::make_unique<BufferQueue>(*this));
    std::lock_guard<zval::mutex> hold(m_lock);
    for (auto& queue : made) m_queues.push_back(std::move(queue));
    for (const auto& queue : m_queues) m_available.push_back(queue.get());
}

int BufferQueuePool::GetQueueCount() {
    std::lock_guard<zval::mutex> hold(m_lock);
    return int(m_queues.size());
}

// Counts the queues not handed out; the rest of GetQueueCount are in use.
int BufferQueuePool::GetAvailableCount() {
    std::lock_guard<zval::mutex> hold(m_lock);
    return int(m_available.size());
}

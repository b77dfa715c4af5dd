// Streaming buffer queues: the two buffers of a queue, its flags, and the
// pool that lends queues out and takes them back.
#include <gtest/gtest.h>

#include <cstring>

#include "runtime/audio/core/sources/BufferQueue.h"
#include "tests/runtime/audio/CoreFixture.h"

namespace {

// CoreTest supplies the device and the sources that the streaming case renders with. Each case
// makes its own pool, so counts and flags do not carry over.
class Queues : public audiotest::CoreTest {};

TEST_F(Queues, ANewQueueOffersItsTwoBuffersInOrderThenNone) {
    BufferQueuePool pool;
    BufferQueue* queue = pool.GetQueue();
    DecodingBuffer* first = queue->GetFreeBuffer();
    DecodingBuffer* second = queue->GetFreeBuffer();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Both buffers lie in one block, BUFFER_SIZE apart, so writing past the first would run into
    // the second.
    EXPECT_EQ(second->GetData(), first->GetData() + BufferQueue::BUFFER_SIZE) << "buffer 0, then buffer 1";
    EXPECT_EQ(first->GetUnusedSize(), BufferQueue::BUFFER_SIZE);
    EXPECT_TRUE(zvalIsBuffer(first->GetId()));
    EXPECT_EQ(queue->GetFreeBuffer(), nullptr);

    // Filled in order, handed out in order; reclaimed, free again.
    first->WroteBytes(100);
    queue->ReturnFilledBuffer(first);
    queue->ReturnFilledBuffer(second);
    EXPECT_EQ(queue->GetFilledBuffer(), first);
    // GetFilledBuffer took the buffer out of the filled list. It has to go back in before the
    // reclaim, which empties that list and resets what it finds.
    queue->ReturnFilledBuffer(first);
    queue->ReclaimFilledBuffers();
    EXPECT_EQ(queue->GetFilledBuffer(), nullptr);
    EXPECT_EQ(first->GetUsedSize(), 0) << "reclaimed buffers are reset";
    queue->ReturnFreeBuffer(999u);  // a name of neither buffer does nothing
    EXPECT_NE(queue->GetFreeBuffer(), nullptr);
}

TEST_F(Queues, The65thQueueIsMadeWhenAllAreLentOut) {
    BufferQueuePool pool;
    EXPECT_EQ(pool.GetQueueCount(), 64);
    // The queues are never handed back, which leaves the pool empty and forces the next request to
    // make a new one.
    for (int i = 0; i < 64; ++i) ASSERT_NE(pool.GetQueue(), nullptr);
    EXPECT_EQ(pool.GetAvailableCount(), 0);
    EXPECT_NE(pool.GetQueue(), nullptr);
    EXPECT_EQ(pool.GetQueueCount(), 65);
    // All 65 queues are still lent out, yet afterwards the pool holds 20 and counts them all as
    // available: Resize does not wait for queues to come back.
    pool.Resize(20);
    EXPECT_EQ(pool.GetQueueCount(), 20);
    EXPECT_EQ(pool.GetAvailableCount(), 20);
}

// Source and decoder each give up the queue with their own flag, and it goes back to the pool only
// when both are set. Either side may finish first.
TEST_F(Queues, BothDoneFlagsReturnAQueueToThePoolOnceInEitherOrder) {
    for (auto order : {std::pair{BufferQueue::SourceDone, BufferQueue::DecoderDone},
                       std::pair{BufferQueue::DecoderDone, BufferQueue::SourceDone}}) {
        BufferQueuePool pool;
        BufferQueue* queue = pool.GetQueue();
        // Counted after the queue was lent, so a return shows as exactly one more.
        const int available = pool.GetAvailableCount();
        DecodingBuffer* buffer = queue->GetFreeBuffer();
        buffer->WroteBytes(10);
        queue->SetFlag(order.first);
        EXPECT_TRUE(queue->Dropped());
        EXPECT_EQ(queue->GetFreeBuffer(), nullptr) << "a dropped queue lends nothing";
        // The buffer was lent before the drop, so this is a side handing in its work late; the
        // data is discarded.
        queue->ReturnFilledBuffer(buffer);
        EXPECT_EQ(queue->GetFilledBuffer(), nullptr) << "and takes nothing filled";
        EXPECT_EQ(pool.GetAvailableCount(), available);
        queue->SetFlag(order.second);
        EXPECT_EQ(pool.GetAvailableCount(), available + 1);
        EXPECT_EQ(queue->GetFlags(), 0);
        EXPECT_NE(queue->GetFreeBuffer(), nullptr);
        EXPECT_NE(queue->GetFreeBuffer(), nullptr) << "both buffers are free again";
        // The return cleared the flags, so this one stands alone and cannot complete the pair a
        // second time.
        queue->SetFlag(order.second);
        EXPECT_EQ(pool.GetAvailableCount(), available + 1) << "returned once";
    }
}

TEST_F(Queues, BufferFormatsComeFromChannelsAndWidth) {
    BufferQueuePool pool;
    DecodingBuffer* buffer = pool.GetQueue()->GetFreeBuffer();
    // The arguments are sample rate, channels and bytes per sample: 2 channels of 2 bytes make
    // stereo 16-bit. Three channels have no format, which gives -1 and an error in the log.
    buffer->SetAttributes(44100, 2, 2);
    EXPECT_EQ(buffer->GetFormat(), AL_FORMAT_STEREO16);
    EXPECT_EQ(buffer->GetSampleRate(), 44100);
    buffer->SetAttributes(44100, 6, 4);
    EXPECT_EQ(buffer->GetFormat(), AL_FORMAT_51CHN32);
    buffer->SetAttributes(44100, 3, 2);
    EXPECT_EQ(buffer->GetFormat(), -1);
    EXPECT_TRUE(audiotest::Logged("Error: Failed to set buffer format\n"));
}

TEST_F(Queues, AStreamedSourcePlaysWhatTheDecoderFillsAndEndsWithTheStream) {
    BufferQueuePool pool;
    BufferQueue* queue = pool.GetQueue();
    const uint32_t id = m_sources[0];
    zvalSourcei(id, AL_SOURCE_TYPE, AL_STREAMING);
    zvalSourcei(id, AL_NON_POSITIONAL, 1);
    zvalSourcePtr(id, AL_SOURCE_BUFFER_QUEUE, queue);
    // Playing on an empty queue does not end the source; it waits until the decoder delivers.
    zvalSourcePlay(id);
    m_device->Render(32);
    EXPECT_EQ(State(0), AL_WAITING) << "no data yet";

    // The decoder fills one buffer with 64 mono float frames of 0.5.
    DecodingBuffer* buffer = queue->GetFreeBuffer();
    buffer->SetAttributes(48000, 1, 4);
    buffer->PushWaypoint(0, 0);
    for (int i = 0; i < 64; ++i) {
        const float sample = 0.5f;
        // GetWritePtr follows the bytes reported by WroteBytes, so each sample must be reported
        // before the next is written. The loop fills 64 * 4 = 256 bytes.
        std::memcpy(buffer->GetWritePtr(), &sample, sizeof sample);
        buffer->WroteBytes(sizeof sample);
    }
    queue->ReturnFilledBuffer(buffer);
    // This plays 32 of the 64 frames and leaves 32 in the queue.
    m_device->Render(32);
    EXPECT_EQ(State(0), AL_PLAYING);
    EXPECT_EQ(m_device->Sample(0, 0), 0.5f);
    // The flag does not cut off queued data. The next render asks for 64 frames, uses up the 32
    // that remain and then stops the source, which sets SourceDone by itself.
    queue->SetFlag(BufferQueue::EndOfStream);
    m_device->Render(64);
    EXPECT_EQ(State(0), AL_STOPPED) << "the end of the stream ends the source";
    EXPECT_EQ(queue->GetFlags() & BufferQueue::SourceDone, BufferQueue::SourceDone);
    // No decoder runs here, so its half of the hand-back is done by hand.
    queue->SetFlag(BufferQueue::DecoderDone);
    EXPECT_EQ(pool.GetAvailableCount(), BufferQueuePool::kInitialQueues) << "the queue is back in the pool";
}

}  // namespace

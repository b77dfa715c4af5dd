// Decoding tasks on the pool's threads: tasks spread by least load, messages
// that wait for an opening file, an ended stream reopened by a seek, tasks
// that finish or fail, and suspending all four threads.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "runtime/audio/core/sources/BufferQueue.h"
#include "runtime/audio/zval/Files.h"
#include "runtime/audio/zval/decode/DecodingThread.h"
#include "runtime/audio/zval/decode/WavFileStream.h"
#include "tests/runtime/audio/CoreFixture.h"
#include "tests/runtime/audio/SoundFiles.h"

namespace {

using audiotest::MemoryFiles;
using Mode = DecodingThreadPool::ThreadMode;
using Message = DecodingTask::Message;

// These tests run the pool on CoreTest's host functions with an in-memory file host. In
// synchronous mode nothing moves until TickAll, so each step's effect can be checked exactly; in
// threaded mode the tests have to poll or sleep. The one sound is short enough that the tick which
// decodes it also reaches its end.
class DecodingThreads : public audiotest::CoreTest {
protected:
    // The base set-up comes first because the queue pool needs the host's locks. The file must be
    // in the memory host before a task is ticked, since its stream opens by name.
    void SetUp() override {
        CoreTest::SetUp();
        MemoryFiles::Install();
        zval::SetEngineFileManager(&m_files);
        audiotest::WavSpec spec;
        // With 16-bit mono samples this is 2000 bytes, the size the tests below expect from a full
        // decode.
        spec.frames = 1000;  // one buffer's worth
        MemoryFiles::Add("short.wav", audiotest::WavBytes(spec));
        m_pool = std::make_unique<BufferQueuePool>();
    }
    // Runs in the reverse order of SetUp: the queues go while the host functions are still
    // installed, and the engine's pointer to m_files is cleared before the fixture destroys that
    // member.
    void TearDown() override {
        m_pool.reset();
        zval::SetEngineFileManager(nullptr);
        CoreTest::TearDown();
    }

    // The stream is handed over unopened; opening happens when a tick runs the task. The queue may
    // be left out where a test counts tasks and does not tick them. The id is the key PushMessage
    // uses later to find the task.
    std::unique_ptr<DecodingTask> Task(int32_t id, BufferQueue* queue = nullptr) {
        return std::make_unique<DecodingTask>(std::make_unique<WavFileStream>("short.wav"), queue, id);
    }

    // Waits (a few seconds at most) until the condition holds.
    template <typename Condition>
    static bool Eventually(Condition condition) {
        // The condition is tested before the clock, so it runs at least once and a wait fails only
        // when the condition is found false past the deadline. The steady clock keeps a change of
        // the system time from cutting the wait short.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    zval::FileManager m_files;
    std::unique_ptr<BufferQueuePool> m_pool;  // made once the host's locks are installed
};

// No tick runs here, so the counts only grow. Tasks 1 to 4 each find an empty thread and fill
// threads 1 to 4; then every thread holds one task, and the tie sends task 5 to thread 1. Task 6
// finds loads 2, 1, 1, 1 and goes to thread 2.
TEST_F(DecodingThreads, TasksGoToTheLeastLoadedThreadTheEarlierOnATie) {
    DecodingThreadPool pool(Mode::Synchronous);
    ASSERT_EQ(pool.GetThreadCount(), 4u);
    std::vector<size_t> chosen;
    for (int32_t id = 1; id <= 6; ++id) {
        std::vector<size_t> before;
        // The pool does not report its choice, so the thread is found by comparing the counts
        // before and after delegation.
        for (size_t t = 0; t < 4; ++t) before.push_back(pool.GetThread(t).GetNumTasks());
        pool.DelegateTask(Task(id));
        for (size_t t = 0; t < 4; ++t) {
            if (pool.GetThread(t).GetNumTasks() > before[t]) chosen.push_back(t + 1);
        }
    }
    EXPECT_EQ(chosen, (std::vector<size_t>{1, 2, 3, 4, 1, 2}));
}

// The time 500 / 22050 s is frame 500 at the file's rate. If the seek were dropped while the file
// opens, decoding would start at frame 0 and fill 2000 bytes instead of 1000.
TEST_F(DecodingThreads, ASeekSentWhileTheFileOpensIsAppliedOnceItIsOpen) {
    DecodingThreadPool pool(Mode::Synchronous);
    BufferQueue* queue = m_pool->GetQueue();
    // Opens are held before the first tick; otherwise that tick would open and decode the file,
    // and the message would have nothing to wait for.
    MemoryFiles::HoldOpens(true);
    pool.DelegateTask(Task(7, queue));
    pool.PushMessage(7, {Message::kSeek, 500.0 / 22050.0});
    pool.TickAll();
    EXPECT_EQ(queue->GetFilledBuffer(), nullptr) << "the file is still opening";
    MemoryFiles::ReleaseOpens();
    pool.TickAll();
    DecodingBuffer* filled = queue->GetFilledBuffer();
    ASSERT_NE(filled, nullptr);
    // The waypoint ties position 0 of the buffer to frame 500 of the sound.
    EXPECT_EQ(filled->GetWaypoints().front(), std::make_pair(int64_t(0), int64_t(500)));
    EXPECT_EQ(filled->GetUsedSize(), 500 * 2) << "from the seek to the end";
    EXPECT_NE(queue->GetFlags() & BufferQueue::EndOfStream, 0);
}

// Reaching the end of a stream does not complete its task. The task stays with the pool so that a
// later seek can reopen the stream and feed the same queue.
TEST_F(DecodingThreads, ASeekBackOpensAnEndedStreamAndDecodingGoesOn) {
    DecodingThreadPool pool(Mode::Synchronous);
    BufferQueue* queue = m_pool->GetQueue();
    pool.DelegateTask(Task(7, queue));
    pool.TickAll();
    DecodingBuffer* first = queue->GetFilledBuffer();
    ASSERT_NE(first, nullptr);
    EXPECT_NE(queue->GetFlags() & BufferQueue::EndOfStream, 0);
    // Giving the buffer back rules out a full queue as the reason why the next tick yields
    // nothing.
    queue->ReturnFreeBuffer(first);  // played
    pool.TickAll();
    EXPECT_EQ(queue->GetFilledBuffer(), nullptr) << "an ended stream decodes nothing more";
    EXPECT_TRUE(pool.GetCompletedTasks().empty()) << "but its task keeps running";

    pool.PushMessage(7, {Message::kSeek, 0.0});
    pool.TickAll();
    DecodingBuffer* again = queue->GetFilledBuffer();
    ASSERT_NE(again, nullptr);
    // The waypoint starts at frame 0 again and the whole 1000 frames are decoded a second time, so
    // nothing is left over from the first pass.
    EXPECT_EQ(again->GetWaypoints().front(), std::make_pair(int64_t(0), int64_t(0)));
    EXPECT_EQ(again->GetUsedSize(), 1000 * 2);
}

// The collection skips its lock while nothing completed: a task that
// completes after collections that found none must still come, once.
TEST_F(DecodingThreads, ATaskCompletedAfterCollectionsThatFoundNoneIsCollectedAtTheNext) {
    // Ending the stream is not enough to complete the task, so the first two collections find
    // nothing. The close message then finishes it, and the next tick has to make it visible to a
    // collector that has just seen an empty list.
    DecodingThreadPool pool(Mode::Synchronous);
    BufferQueue* queue = m_pool->GetQueue();
    pool.DelegateTask(Task(3, queue));
    pool.TickAll();
    EXPECT_TRUE(pool.GetCompletedTasks().empty());
    EXPECT_TRUE(pool.GetCompletedTasks().empty());
    pool.PushMessage(3, {Message::kClose, 0.0});
    pool.TickAll();
    DecodingTaskList done = pool.GetCompletedTasks();
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done.front()->GetId(), 3);
    EXPECT_TRUE(pool.GetCompletedTasks().empty()) << "collected once";
    queue->SetFlag(BufferQueue::SourceDone);
}

// A queue is held from two sides, by its task and by its source. Finishing or failing lets go of
// the task's side, and SourceDone lets go of the other; the pool's count is back to its start
// after both.
TEST_F(DecodingThreads, ATaskFinishesWhenClosedOrFailedAndLetsGoOfItsQueue) {
    DecodingThreadPool pool(Mode::Synchronous);
    const int available = m_pool->GetAvailableCount();
    BufferQueue* closed = m_pool->GetQueue();
    BufferQueue* failed = m_pool->GetQueue();
    pool.DelegateTask(Task(1, closed));
    // This name was not added to the memory host, so the open fails and the task ends as failed
    // without a message. By least load the two tasks sit on different threads, so the collection
    // below gathers from more than one.
    pool.DelegateTask(std::make_unique<DecodingTask>(std::make_unique<WavFileStream>("missing.wav"), failed, 2));
    pool.TickAll();
    pool.PushMessage(1, {Message::kClose, 0.0});
    pool.TickAll();
    DecodingTaskList done = pool.GetCompletedTasks();
    ASSERT_EQ(done.size(), 2u);
    EXPECT_EQ(done.front()->GetId(), 1);
    EXPECT_EQ(done.front()->GetState(), DecodingTask::kFinished);
    EXPECT_EQ(done.back()->GetState(), DecodingTask::kFailed);
    EXPECT_EQ(done.back()->GetError(), "Failed to open file stream\n");
    closed->SetFlag(BufferQueue::SourceDone);
    failed->SetFlag(BufferQueue::SourceDone);
    EXPECT_EQ(m_pool->GetAvailableCount(), available) << "both queues are back once their sources let go";

    audiotest::ClearLog();
    DecodingThreadPool other(Mode::Synchronous);
    other.DelegateTask(Task(3, m_pool->GetQueue()));
    other.PushMessage(3, {Message::kClose, 0.0});
    other.TickAll();
    // Task 3 has finished but has not been collected, so the pool still knows its id and answers
    // with a warning. Id 99 was not delegated to this pool, which is an error.
    other.PushMessage(3, {Message::kSeek, 0.0});
    other.PushMessage(99, {Message::kSeek, 0.0});
    EXPECT_EQ(audiotest::LoggedLines(),
              (std::vector<std::pair<int, std::string>>{
                  {3,
                   "Warning: Message for sound with id 3 was rejected as it has finished and is waiting to "
                   "deinitialise\n"},
                  {2, "Error: Could not find decoding task for sound with id 99\n"}}));
}

// Delegating to a suspended pool is allowed: the task is kept, its file stays unopened, and it
// runs after the resume.
TEST_F(DecodingThreads, SuspendingParksAllFourThreadsUntilTheyResume) {
    DecodingThreadPool pool(Mode::Threaded);
    pool.SuspendAll();
    EXPECT_EQ(pool.GetSuspendedCount(), 4) << "SuspendAll returns once every thread is parked";
    pool.DelegateTask(Task(1, m_pool->GetQueue()));
    // A running thread would have opened the file well within this time.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(MemoryFiles::Opens(), 0) << "a parked thread takes up no task";
    pool.ResumeAll();
    EXPECT_TRUE(Eventually([] { return MemoryFiles::Opens() == 1; }));
    pool.SuspendAll();
    EXPECT_EQ(pool.GetSuspendedCount(), 4);
    pool.Quit();  // a suspended pool stops without waiting for ever
    EXPECT_EQ(pool.GetThreadCount(), 0u);
}

// An idle thread sleeps until it is woken and does not poll, so its tick count must stand still
// while it has no task.
TEST_F(DecodingThreads, AnIdleThreadWaitsForATaskAndTakesItUpAtOnce) {
    DecodingThreadPool pool(Mode::Threaded);
    // Each thread runs its first tick and parks: nothing to feed.
    for (size_t i = 0; i < pool.GetThreadCount(); ++i)
        EXPECT_TRUE(Eventually([&] { return pool.GetThread(i).TicksRun() >= 1; }));
    // The counts are taken after every thread has made its first tick, which lets the check after
    // the sleep demand equality.
    uint64_t before[DecodingThreadPool::kThreadCount];
    for (size_t i = 0; i < pool.GetThreadCount(); ++i) before[i] = pool.GetThread(i).TicksRun();
    // Many periods' worth of waiting: a thread that still ticked on a clock
    // would have run several ticks in it.
    std::this_thread::sleep_for(std::chrono::milliseconds(10 * DecodingThreadPool::THREAD_PERIOD));
    for (size_t i = 0; i < pool.GetThreadCount(); ++i)
        EXPECT_EQ(pool.GetThread(i).TicksRun(), before[i]) << "idle thread " << i << " ticked unasked";
    // A task wakes its thread, which opens the file and decodes it.
    BufferQueue* queue = m_pool->GetQueue();
    pool.DelegateTask(Task(1, queue));
    // The open and the filled buffer are awaited separately, because both happen on the pool's
    // thread and the buffer comes later.
    EXPECT_TRUE(Eventually([] { return MemoryFiles::Opens() == 1; }));
    EXPECT_TRUE(Eventually([&] { return queue->GetFilledBuffer() != nullptr; })) << "the woken thread feeds the queue";
    pool.Quit();  // parked threads leave their wait at once
    EXPECT_EQ(pool.GetThreadCount(), 0u);
}

}  // namespace

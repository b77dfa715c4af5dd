// Threads with wake-ups and stop requests, and the two lock kinds.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <functional>
#include <thread>
#include <vector>

#include "runtime/core/memory/Locks.h"
#include "runtime/core/memory/Thread.h"

namespace {

// Polls at most 20000 times with 100 microseconds between tries, so a condition that never comes
// true fails after two seconds or more instead of hanging. The condition is evaluated once more
// after the loop, so it has to stay true once reached. The assertion returns from this helper
// only; the calling test goes on.
void WaitUntil(const std::function<bool()>& condition) {
    for (int i = 0; i < 20000 && !condition(); ++i) std::this_thread::sleep_for(std::chrono::microseconds(100));
    ASSERT_TRUE(condition());
}

// Shared between a test and SleepOnce. The plain fields are set before Start and then only read by
// the thread; the atomics carry the answers back. The value -99 is none of the results the tests
// expect (0, 1 or -1), so a result never written shows up.
struct Sleeper {
    int64_t microseconds = -1;
    std::atomic<int> result{-99};
    std::atomic<bool> done{false};
    int holds = 1;  // how many times the thread holds the wake mutex before sleeping
};

// The argument is the CThread itself, which is what a thread function gets unless m_bPassSelf is
// 0; the Sleeper is reached through m_pUserData.
void* SleepOnce(void* arg) {
    auto* thread = static_cast<CThread*>(arg);
    auto* sleeper = static_cast<Sleeper*>(thread->m_pUserData);
    // There is no matching unlock in this function: the sleep has to give up each of these holds,
    // which the timed test checks by taking the mutex afterwards.
    for (int i = 0; i < sleeper->holds; ++i) thread->LockConditionMutex();
    sleeper->result = thread->SleepUntilWoken(sleeper->microseconds);
    // Set after the result, so a test that sees done can read the result.
    sleeper->done = true;
    return nullptr;
}

TEST(CThreadTest, SleepWithoutLimitReturnsZeroAfterWakeUp) {
    Sleeper sleeper;
    sleeper.holds = 2;  // a recursive hold must not keep the wake mutex locked while sleeping
    CThread* thread = CThread_Create();
    ASSERT_TRUE(thread->Start(&SleepOnce, &sleeper, "sleeper", 0));
    // A wake-up sent before the thread sleeps is lost, and this sleep has no limit, so the test
    // has to see the thread asleep before it calls WakeUp.
    WaitUntil([&] { return thread->m_bSleeping.load() == 1; });
    EXPECT_FALSE(sleeper.done.load());
    thread->WakeUp();
    WaitUntil([&] { return sleeper.done.load(); });
    EXPECT_EQ(sleeper.result.load(), 0);
    EXPECT_EQ(thread->m_bSleeping.load(), 0);
    CThread_Destroy(thread);
}

TEST(CThreadTest, TimedSleepReturnsOneWhenNobodyWakes) {
    Sleeper sleeper;
    // 20 milliseconds; with no WakeUp in this test, only the limit can end the sleep.
    sleeper.microseconds = 20000;
    CThread* thread = CThread_Create();
    ASSERT_TRUE(thread->Start(&SleepOnce, &sleeper, "sleeper", 0));
    // The result and the running flag are final only once the thread has ended.
    thread->WaitForExit();
    EXPECT_EQ(sleeper.result.load(), 1);
    EXPECT_EQ(thread->m_bRunning.load(), 0);
    // The wake mutex is free again: another thread can take it.
    thread->LockConditionMutex();
    thread->UnlockConditionMutex();
    CThread_Destroy(thread);
}

// The go flag holds the thread in a yield loop, which lets the test place its wake-up before the
// sleep begins.
struct LateSleeper {
    std::atomic<bool> go{false};
    std::atomic<int> result{-99};
};

TEST(CThreadTest, WakeUpOfAThreadThatIsNotSleepingIsNotRemembered) {
    LateSleeper state;
    CThread* thread = CThread_Create();
    thread->m_pUserData = &state;
    ASSERT_TRUE(thread->Start(
        [](void* self) -> void* {
            auto* t = static_cast<CThread*>(self);
            auto* s = static_cast<LateSleeper*>(t->m_pUserData);
            while (!s->go.load()) std::this_thread::yield();
            // The limit keeps the test from hanging: a forgotten wake-up gives 1 after 20
            // milliseconds, a remembered one would give 0.
            s->result = t->SleepUntilWoken(20000);
            return nullptr;
        },
        &state, "late sleeper", 0));
    thread->WakeUp();  // the thread is busy: nothing to wake
    // Raised only after WakeUp has returned, which fixes the order as wake-up first, sleep second.
    state.go = true;
    thread->WaitForExit();
    EXPECT_EQ(state.result.load(), 1) << "an early wake-up cut a later sleep short";
    CThread_Destroy(thread);
}

TEST(CThreadTest, PassSelfZeroHandsTheUserArgumentToTheFunction) {
    std::atomic<void*> received{nullptr};
    int argument = 0;
    struct Args {
        std::atomic<void*>* received;
        int* argument;
    } args{&received, &argument};
    CThread* thread = CThread_Create();
    // Has to be set before Start, as it decides which pointer the thread function is handed.
    thread->m_bPassSelf = 0;
    ASSERT_TRUE(thread->Start(
        [](void* a) -> void* {
            auto* args = static_cast<Args*>(a);
            // Stores the very pointer the function was given, so the test can compare it with the
            // address of args.
            args->received->store(a);
            return nullptr;
        },
        &args, "plain", 0));
    // args and received live on this stack frame, so the thread must be finished before the test
    // leaves it.
    thread->WaitForExit();
    EXPECT_EQ(received.load(), static_cast<void*>(&args));
    CThread_Destroy(thread);
}

TEST(CThreadTest, FailedStartLeavesTheThreadNotRunning) {
    // Stands in for pthread_create and reports failure the same way, through a returned error
    // number, so no thread comes into being.
    CThread::SetCreateFunction([](pthread_t*, const pthread_attr_t*, void* (*)(void*), void*) { return EAGAIN; });
    CThread* thread = CThread_Create();
    Sleeper sleeper;
    EXPECT_FALSE(thread->Start(&SleepOnce, &sleeper, "never", 0));
    // The create function is shared by the whole class; left in place, it would make later tests
    // of this process fail to start their threads.
    CThread::SetCreateFunction(nullptr);
    EXPECT_EQ(thread->m_bRunning.load(), 0);
    EXPECT_EQ(thread->m_creationResult, EAGAIN);
    EXPECT_EQ(thread->m_pWakeData, nullptr);
    // With no wake data there is nothing to wait on: -1 is the third outcome, beside 0 for woken
    // and 1 for timed out.
    EXPECT_EQ(thread->SleepUntilWoken(0), -1);
    CThread_Destroy(thread);  // joins nothing
}

TEST(CThreadTest, StopProtocolEndsAPollingThread) {
    std::atomic<int> passes{0};
    CThread* thread = CThread_Create();
    thread->m_pUserData = &passes;
    ASSERT_TRUE(thread->Start(
        [](void* self) -> void* {
            auto* t = static_cast<CThread*>(self);
            auto* counter = static_cast<std::atomic<int>*>(t->m_pUserData);
            while (!t->StopRequested()) {
                counter->fetch_add(1);
                // Sleeps without limit, so after the first pass the loop gets back to its
                // StopRequested check only when something ends the sleep.
                t->SleepUntilWoken(-1);
            }
            return nullptr;
        },
        &passes, "poller", 0));
    // Makes sure the loop has been entered, so the stop meets a thread that is polling or asleep
    // and not one still starting.
    WaitUntil([&] { return passes.load() >= 1; });
    CThread_StopAndDestroy(thread);  // would hang if the stop request and the wake-up raced
    SUCCEED();
}

TEST(MutexTest, IsRecursiveAndExcludesOtherThreads) {
    Mutex mutex("test");
    ASSERT_TRUE(mutex.Lock());
    ASSERT_TRUE(mutex.Lock());
    std::atomic<bool> entered{false};
    std::thread other([&] {
        mutex.Lock();
        entered = true;
        mutex.Unlock();
    });
    // Gives the other thread time to reach its Lock call. If it is slower than this, the check
    // below proves less but does not fail wrongly.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    mutex.Unlock();
    EXPECT_FALSE(entered.load()) << "still held once";
    // The second unlock matches the second lock and lets the other thread in; joining before it
    // would deadlock.
    mutex.Unlock();
    other.join();
    EXPECT_TRUE(entered.load());
}

TEST(SLockTest, SerialisesConcurrentIncrements) {
    SLock lock;
    // Deliberately not atomic: only the lock protects it, and a lost update would leave the sum
    // below 4 * 100000 = 400000.
    int64_t counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 100000; ++i) {
                lock.Lock();
                ++counter;
                lock.Unlock();
            }
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(counter, 400000);
}

}  // namespace

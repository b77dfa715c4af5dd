// The render thread's rest: a wake since the ticket ends it, from any
// thread and even when it came before the rest began; nothing else does.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "runtime/audio/core/MixerRest.h"

namespace {

// Far longer than any wait here: a lost wake shows as a rest that reached it.
constexpr std::chrono::milliseconds kLongRest{std::chrono::minutes(1)};
constexpr std::chrono::milliseconds kShortRest{1};

TEST(MixerRest, AWakeSinceTheTicketEndsTheRestAndAnEarlierOneDoesNot) {
    MixerRest rest;
    const MixerRest::Ticket ticket = rest.Take();
    rest.Wake();  // between the ticket and the rest, as a sound that starts mid-mix
    EXPECT_TRUE(rest.Rest(ticket, kLongRest)) << "the wake before the rest is not lost";
    EXPECT_FALSE(rest.Rest(rest.Take(), kShortRest)) << "a wake before the ticket does not end its rest";
    EXPECT_FALSE(rest.Resting());
}

TEST(MixerRest, AWakeFromAnotherThreadEndsARestInProgress) {
    MixerRest rest;
    std::atomic<bool> woken{false};
    std::thread resting([&] { woken = rest.Rest(rest.Take(), kLongRest); });
    while (!rest.Resting()) std::this_thread::yield();
    rest.Wake();
    resting.join();
    EXPECT_TRUE(woken);
    EXPECT_FALSE(rest.Resting());
}

}  // namespace

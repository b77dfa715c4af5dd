// End-of-playback records from natural ends and stops, in the order the ends
// were noted; and the device listener's change flag and resynchronisation.
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "runtime/audio/core/DeviceListener.h"
#include "runtime/audio/zval/EndOfPlayback.h"
#include "tests/runtime/audio/AudioFixture.h"

namespace {

// Voice slot 0 plays on core source 20, slot 1 on source 10.
uint32_t g_sources[] = {20, 10};

// One call on the manager. Which fields count depends on the kind. The members are filled in
// order, so a kFinished step writes two zeros for slot and handle before it can give its names.
struct Step {
    enum Kind { kPlay, kStop, kFinished, kTick, kReset } kind;
    int slot = 0;                      // kPlay, kStop
    int handle = 0;                    // kPlay; the asset is handle + 1000
    std::vector<uint32_t> names = {};  // kFinished
};

using Event = std::tuple<int, int, bool>;  // voice handle, asset, was stopped

// The events are what the queue must hold after the last step, in order. The name goes into
// failure messages, since all cases share one test.
struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<Event> events;
};

// The manager turns a voice slot into a core source name through g_pAudioSources. The table lists
// 20 before 10, so ordering by slot and ordering by source name give different results.
class EndOfPlayback : public audiotest::AudioTest {
protected:
    void SetUp() override {
        AudioTest::SetUp();
        g_pAudioSources = g_sources;
    }
    // The pointer is global and is cleared so that it does not carry over into other tests.
    void TearDown() override {
        g_pAudioSources = nullptr;
        AudioTest::TearDown();
    }
};

TEST_F(EndOfPlayback, EachEndedPlaybackYieldsOneRecordInTheOrderTheEndsWereNoted) {
    using S = Step;
    // A record belongs to a playback, not to its source. In the reuse case, source 20 ends
    // naturally for handle 1 and then plays handle 2, and the later stop marks handle 2 alone. In
    // the reset case, the end already noted for source 20 still comes out as stopped; source 10
    // comes first, so handle 2 precedes handle 1, and the reports after the reset add no records.
    const Case cases[] = {
        {"a natural end", {{S::kPlay, 0, 1}, {S::kFinished, 0, 0, {20}}, {S::kTick}}, {{1, 1001, false}}},
        {"a script stop", {{S::kPlay, 0, 1}, {S::kStop, 0}, {S::kTick}}, {{1, 1001, true}}},
        {"an end, then a stop before the tick",
         {{S::kPlay, 0, 1}, {S::kFinished, 0, 0, {20}}, {S::kStop, 0}, {S::kTick}},
         {{1, 1001, false}}},
        {"an end reported twice", {{S::kPlay, 0, 1}, {S::kFinished, 0, 0, {20, 20}}, {S::kTick}}, {{1, 1001, false}}},
        {"a report for a source with no playback", {{S::kFinished, 0, 0, {10}}, {S::kTick}}, {}},
        {"a source reused for a second voice before the tick",
         {{S::kPlay, 0, 1}, {S::kFinished, 0, 0, {20}}, {S::kPlay, 0, 2}, {S::kStop, 0}, {S::kTick}},
         {{1, 1001, false}, {2, 1002, true}}},
        {"ends across sources keep the order they were noted",
         {{S::kPlay, 0, 1}, {S::kPlay, 1, 2}, {S::kFinished, 0, 0, {10}}, {S::kStop, 0}, {S::kTick}},
         {{2, 1002, false}, {1, 1001, true}}},
        {"a reset with two pending sources: by source name, all stopped",
         {{S::kPlay, 0, 1},
          {S::kPlay, 1, 2},
          {S::kFinished, 0, 0, {20}},
          {S::kReset},
          {S::kFinished, 0, 0, {10, 20}},
          {S::kTick}},
         {{2, 1002, true}, {1, 1001, true}}},
        // A tick with no end noted takes no lock: later ends must still come.
        {"ends noted after ticks that found none",
         {{S::kPlay, 0, 1},
          {S::kTick},
          {S::kTick},
          {S::kFinished, 0, 0, {20}},
          {S::kTick},
          {S::kPlay, 0, 2},
          {S::kTick},
          {S::kStop, 0},
          {S::kTick}},
         {{1, 1001, false}, {2, 1002, true}}},
    };
    for (const Case& test : cases) {
        // Each case gets a fresh manager, so no pending playback or record carries over.
        EndOfPlaybackManager manager;
        for (const Step& step : test.steps) {
            // QueueFinishedSources empties the vector it is given, and the case table is const, so
            // it gets a copy.
            std::vector<uint32_t> names = step.names;
            switch (step.kind) {
                case Step::kPlay:
                    manager.RegisterPlayback(step.slot, step.handle, step.handle + 1000);
                    break;
                case Step::kStop:
                    manager.RegisterStoppage(step.slot);
                    break;
                case Step::kFinished:
                    manager.QueueFinishedSources(names);
                    EXPECT_TRUE(names.empty()) << test.name << ": the reported names are taken";
                    break;
                case Step::kTick:
                    manager.ProcessQueue();
                    break;
                case Step::kReset:
                    manager.Reset();
                    break;
            }
        }
        // The queue is read once, after all steps. In the last case its two records come from
        // different ticks, so a tick adds to the queue without clearing the earlier ones.
        std::vector<Event> events;
        for (const EndOfPlaybackData& data : manager.GetEventQueue())
            events.emplace_back(data.GetVoiceHandle(), data.GetAssetIndex(), data.WasStopped());
        EXPECT_EQ(events, test.events) << test.name;
    }
}

// Without the table a slot has no source name, so each call must return without reading through
// the null pointer or noting anything.
TEST_F(EndOfPlayback, WithoutTheEnginesSourceTableNothingIsRegistered) {
    g_pAudioSources = nullptr;
    EndOfPlaybackManager manager;
    manager.RegisterPlayback(0, 1, 1001);
    manager.RegisterStoppage(0);
    manager.ProcessQueue();
    manager.Reset();
    EXPECT_TRUE(manager.GetEventQueue().empty());
}

// The listener keeps its state in statics that outlive a test, so set-up puts the change flag, the
// due time and the frame fraction back to known values. The fake clock makes the elapsed times
// exact.
class DeviceChanges : public audiotest::AudioTest {
protected:
    void SetUp() override {
        AudioTest::SetUp();
        audiotest::UseFakeClock(kStart);
        DeviceListener::s_deviceUnchanged = true;
        DeviceListener::s_nextMixTime = 0;
        DeviceListener::s_frameFrac = 0.0;
    }
    static constexpr int64_t kStart = 5'000'000'000;
};

// The notifications set a flag and are not counted; reading the flag clears it.
TEST_F(DeviceChanges, SeveralNotificationsBetweenTwoTicksCountOnce) {
    DeviceListener::DeviceUpdated();
    DeviceListener::DeviceUpdated();
    DeviceListener::DeviceUpdated();
    EXPECT_TRUE(DeviceListener::DeviceWasUpdated());
    EXPECT_FALSE(DeviceListener::DeviceWasUpdated());
    EXPECT_FALSE(DeviceListener::DeviceIsInitial()) << "a device made from now on resynchronises";
}

// The due time is the mix time plus frames / rate: 1024 / 48000 s is 21,333,333 ns, rounded down.
// Dividing the frames by the rate in whole numbers first would give 0.
TEST_F(DeviceChanges, TheNextMixIsDueWhenTheMixedFramesRunOut) {
    DeviceListener::FinishedMix(kStart, 1024, 48000);
    EXPECT_EQ(DeviceListener::s_nextMixTime - kStart, 21'333'333) << "21.333 ms, not a whole second";
    DeviceListener::FinishedMix(kStart, 48000, 48000);
    EXPECT_EQ(DeviceListener::s_nextMixTime - kStart, 1'000'000'000);
}

// At 48 frames per millisecond, 100.01 ms is 4800.48 frames. The step takes the whole 4800 and
// subtracts the period: 4800 - 1024 = 3776. More than a period has already passed, so there is no
// wait.
TEST_F(DeviceChanges, LongAfterTheDueMixTheStepIsTheElapsedFramesLessThePeriod) {
    DeviceListener::s_nextMixTime = kStart;
    audiotest::g_now = kStart + 100'010'000;  // 4800.48 frames at 48 kHz
    EXPECT_EQ(DeviceListener::GetContextSyncStep(1024, 48000), 4800 - 1024);
    EXPECT_EQ(audiotest::g_sleeps.load(), 0);
    EXPECT_NEAR(DeviceListener::s_frameFrac, 0.48, 1e-6) << "the fraction is kept";

    // The kept fraction joins the next count: 0.48 + 0.6 frames make one more.
    audiotest::g_now = kStart + 100'012'500;  // 4800.6 frames
    // The count starts from the same due time as before: 4800.6 + 0.48 = 4801.08, which gives
    // 4801. Without the kept fraction it would be 4800, and frames would be lost over many syncs.
    EXPECT_EQ(DeviceListener::GetContextSyncStep(1024, 48000), 4801 - 1024);
}

// The step must not be negative, so the call sleeps until at least one period has passed. From 1
// ms, 20 sleeps reach 21 ms or 1008 frames, still short of 1024; the 21st reaches 22 ms or 1056
// frames, leaving a step of 32.
TEST_F(DeviceChanges, JustAfterTheDueMixItWaitsInMillisecondStepsUntilAPeriodHasPassed) {
    DeviceListener::s_nextMixTime = kStart;
    audiotest::g_now = kStart + 1'000'000;  // 48 frames of the 1024
    const int step = DeviceListener::GetContextSyncStep(1024, 48000);
    EXPECT_EQ(audiotest::g_sleeps.load(), 21) << "1 ms steps until 1024 frames (21.33 ms) have passed";
    EXPECT_GE(step, 0);
    // One sleep is 48 frames, so the overshoot past the period stays below that.
    EXPECT_LT(step, 48);
    EXPECT_GE(audiotest::g_now.load() - kStart, 21'333'333);
}

}  // namespace

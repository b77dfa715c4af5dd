// The time-source tree: counting in frames and seconds, expiry types,
// repetitions, state changes through the tree, deferred destruction and the
// frame passes.
#include <gtest/gtest.h>

#include <cmath>

#include "runtime/core/code/Exception.h"
#include "runtime/core/values/Array.h"
#include "runtime/run/loop/MainLoop.h"
#include "runtime/run/time/TimeSource.h"
#include "runtime/run/time/TimeSourceFunctions.h"
#include "tests/runtime/run/timesources/TimeSourceFixture.h"

using namespace tstest;

namespace {

// Checks the time-source tree below the script layer, mostly by creating sources directly, running
// frames and comparing the frame numbers in which the recording callback fired. Seconds are
// counted in whole microseconds and frames one by one, so the expected values are exact. Callbacks
// that change the tree while it is being updated go through g_onCall, a plain function pointer, so
// the ids those lambdas need are static locals. The roots are rebuilt for each test, which is why
// literal ids can be expected.
std::vector<int64_t> FiredFrames(const std::vector<CallRecord>& calls) {
    std::vector<int64_t> f;
    for (const CallRecord& c : calls) f.push_back(c.frame);
    return f;
}

// The cast is unchecked, so the id must be that of a registered source made by TimeSource_Create,
// neither a root nor a call_later id.
CConfigurableTimeSource* Source(int32_t id) { return static_cast<CConfigurableTimeSource*>(TimeSource_Find(id)); }

TEST_F(TimeSourceTest, FramePeriodThreeFiresEveryThirdFrame) {
    RValue cb = Index();
    const int32_t id = TimeSource_Create(eTimeSource_Game, 3, eTimeSourceUnits_Frames, cb, nullptr, -1, 1);
    TimeSource_Start(id);
    TimeSourceTest::Frames(9);
    // The first frame after the start already counts, so a period of 3 fires in frame 3 and not in
    // frame 4.
    EXPECT_EQ(FiredFrames(g_calls), (std::vector<int64_t>{3, 6, 9}));
    // At this level unlimited repetitions read as -1; the script getter turns that into undefined.
    // Completed repetitions are counted all the same.
    EXPECT_EQ(TimeSource_GetRepsRemaining(id), -1);
    EXPECT_EQ(TimeSource_GetRepsCompleted(id), 3);
}

TEST_F(TimeSourceTest, TwoRepetitionsFireTwiceThenStop) {
    RValue cb = Method();
    const int32_t id = TimeSource_Create(eTimeSource_Game, 3, eTimeSourceUnits_Frames, cb, nullptr, 2, 1);
    TimeSource_Start(id);
    TimeSourceTest::Frames(12);
    EXPECT_EQ(FiredFrames(g_calls), (std::vector<int64_t>{3, 6}));
    EXPECT_EQ(TimeSource_GetState(id), eTimeSourceState_Stopped);
    EXPECT_EQ(TimeSource_GetRepsRemaining(id), 0);
    EXPECT_EQ(TimeSource_GetRepsCompleted(id), 2);
    EXPECT_EQ(TimeSource_GetTimeRemaining(id), 0.0);

    // Starting a finished source restarts its repetitions; the completed count stays.
    TimeSource_Start(id);
    EXPECT_EQ(TimeSource_GetRepsRemaining(id), 2);
    TimeSourceTest::Frames(3);
    // The restart happens after frame 12, so the next expiry is 12 + 3 = 15. The idle frames 7 to
    // 12 do not count towards it.
    EXPECT_EQ(FiredFrames(g_calls), (std::vector<int64_t>{3, 6, 15}));
    EXPECT_EQ(TimeSource_GetRepsCompleted(id), 3);
}

TEST_F(TimeSourceTest, OneLongFrameFiresOnceAndKeepsTheOvershoot) {
    RValue cb = Index();
    const int32_t id = TimeSource_Create(eTimeSource_Global, 1.0, eTimeSourceUnits_Seconds, cb, nullptr, -1, 1);
    TimeSource_Start(id);
    TimeSourceTest::Frames(1, 2500000);
    EXPECT_EQ(g_calls.size(), 1u);
    // The frame of 2.5 s spans two whole periods, but only one call is made. The second period is
    // dropped and the remaining 500000 microseconds count towards the next expiry.
    EXPECT_EQ(Source(id)->GetElapsed(), 500000);
    EXPECT_DOUBLE_EQ(TimeSource_GetTimeRemaining(id), 0.5);
}

TEST_F(TimeSourceTest, SecondsUnderTheGameSourceCountGameTime) {
    RValue cb = Index();
    const int32_t id = TimeSource_Create(eTimeSource_Game, 1.0, eTimeSourceUnits_Seconds, cb, nullptr, -1, 1);
    TimeSource_Start(id);
    // Real time passes but the game's delta time is small.
    for (int i = 0; i < 3; ++i) {
        ++g_frame;
        m_clock += 1000000;
        TimeSources_FrameStart(m_clock);
        TimeSources_Update(100000);
    }
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(Source(id)->GetElapsed(), 300000);
}

// Expiry type 0 fires in the frame nearest to the exact expiry.
TEST_F(TimeSourceTest, NearestExpiryFiresEarlyOnlyWhenCloser) {
    struct Case {
        int64_t remainingAfter;  // remaining before the last 16 ms tick, minus 16 ms
        bool fires;
    };
    // The choice compares firing now with waiting for another tick of the same length. With 5000
    // left, firing is 5 ms early and waiting would be 11 ms late, so it fires. With 9000 left,
    // waiting is only 7 ms late, so it does not.
    for (const Case c : {Case{5000, true}, Case{9000, false}}) {
        SCOPED_TRACE(c.remainingAfter);
        g_calls.clear();
        RValue cb = Index();
        const int32_t id = TimeSource_Create(eTimeSource_Global, 1.0, eTimeSourceUnits_Seconds, cb, nullptr, -1, 0);
        TimeSource_Start(id);
        // Bring elapsed to 1 s - remaining - 16 ms in frames too short to
        // fire early, then tick 16 ms.
        const int64_t target = 1000000 - c.remainingAfter - 16000;
        TimeSourceTest::Frames(static_cast<int>(target / 10000), 10000);
        TimeSourceTest::Frames(1, target % 10000);
        ASSERT_TRUE(g_calls.empty());
        TimeSourceTest::Frames(1, 16000);
        EXPECT_EQ(g_calls.size(), c.fires ? 1u : 0u);
        if (c.fires) {
            // Firing early leaves elapsed negative, here -5000. The next period is longer by the
            // same amount, so early firing does not make the source drift.
            EXPECT_EQ(Source(id)->GetElapsed(), -c.remainingAfter);
        }
        // Each case creates its own source, and one left alive would go on ticking and add calls
        // to the next case.
        TimeSource_Destroy(id);
    }
}

TEST_F(TimeSourceTest, AfterExpiryWaitsForTheFullPeriod) {
    RValue cb = Index();
    const int32_t id = TimeSource_Create(eTimeSource_Global, 1.0, eTimeSourceUnits_Seconds, cb, nullptr, -1, 1);
    TimeSource_Start(id);
    TimeSourceTest::Frames(1, 984000);
    TimeSourceTest::Frames(1, 15000);
    // At 999000 only 1 ms is left. Nearest expiry would fire here, but expiry type 1 waits until
    // elapsed reaches the period, and reaching it exactly is enough.
    EXPECT_TRUE(g_calls.empty());
    TimeSourceTest::Frames(1, 1000);
    EXPECT_EQ(g_calls.size(), 1u);
}

TEST_F(TimeSourceTest, SourceDestroyingItselfInItsCallbackGoesInThatPass) {
    static int32_t s_id;
    RValue cb = Index();
    s_id = TimeSource_Create(eTimeSource_Game, 1, eTimeSourceUnits_Frames, cb, nullptr, -1, 1);
    TimeSource_Start(s_id);
    // The source is still running its callback when it is asked to go, so its removal has to wait
    // until the callback returns. It must be complete by the end of the same frame, as the child
    // count below shows.
    g_onCall = [] { TimeSource_Destroy(s_id); };
    TimeSourceTest::Frames(1);
    EXPECT_EQ(g_calls.size(), 1u);
    EXPECT_FALSE(TimeSource_Exists(s_id));
    EXPECT_EQ(g_pGameTimeSource->GetNumChildren(), 0);
    TimeSourceTest::Frames(3);
    EXPECT_EQ(g_calls.size(), 1u);
}

TEST_F(TimeSourceTest, CallbackDestroyingItsParentTreeDefersTheWholeSubtree) {
    static int32_t s_parent;
    RValue cb = Index();
    // A period of 100 frames keeps the parent from firing, so every recorded call comes from the
    // child or the sibling.
    s_parent = TimeSource_Create(eTimeSource_Game, 100, eTimeSourceUnits_Frames, cb, nullptr, -1, 1);
    const int32_t child = TimeSource_Create(s_parent, 1, eTimeSourceUnits_Frames, cb, nullptr, -1, 1);
    const int32_t sibling = TimeSource_Create(s_parent, 1, eTimeSourceUnits_Frames, cb, nullptr, -1, 1);
    // Starting the game source activates the whole tree below it, so the three sources need no
    // start of their own.
    TimeSource_Start(eTimeSource_Game);
    g_onCall = [] { TimeSource_DestroyTree(s_parent); };
    TimeSourceTest::Frames(1);
    // The child ran and asked for the tree to go; every id left at once, and
    // the marked sibling did not run.
    EXPECT_EQ(g_calls.size(), 1u);
    for (int32_t id : {s_parent, child, sibling}) EXPECT_FALSE(TimeSource_Exists(id));
    EXPECT_EQ(g_pGameTimeSource->GetNumChildren(), 0);
    TimeSourceTest::Frames(2);
    EXPECT_EQ(g_calls.size(), 1u);
}

TEST_F(TimeSourceTest, CallbackCreatingAndDestroyingSiblingsKeepsThePassSound) {
    static int32_t s_victim;
    static int32_t s_made = -1;
    RValue cb = Index();
    // A single repetition stops this source after frame 1, so a call in frame 2 can only come from
    // the source made in the callback.
    TimeSource_Create(eTimeSource_Game, 1, eTimeSourceUnits_Frames, cb, nullptr, 1, 1);
    s_victim = TimeSource_Create(eTimeSource_Game, 1, eTimeSourceUnits_Frames, cb, nullptr, -1, 1);
    TimeSource_Start(eTimeSource_Game);
    g_onCall = [] {
        // The new source's callback runs this same hook in frame 2. Without the guard it would
        // destroy the victim again and create yet another source.
        if (s_made >= 0) return;
        TimeSource_Destroy(s_victim);  // not running: goes at once
        RValue again = Index();
        s_made = TimeSource_Create(eTimeSource_Game, 1, eTimeSourceUnits_Frames, again, nullptr, -1, 1);
        TimeSource_Start(s_made);
    };
    TimeSourceTest::Frames(1);
    // Only the first source ran: the victim was gone before its turn and the
    // new source had counted no frame yet.
    EXPECT_EQ(g_calls.size(), 1u);
    EXPECT_FALSE(TimeSource_Exists(s_victim));
    TimeSourceTest::Frames(1);
    EXPECT_EQ(g_calls.size(), 2u);  // the new source
    // The static outlives the test, so it is put back for a repeated run in the same process;
    // otherwise the guard would skip the whole hook.
    s_made = -1;
}

TEST_F(TimeSourceTest, RaisingCallbackLeavesTheSourceUnlocked) {
    static int32_t s_id;
    RValue cb = Index();
    s_id = TimeSource_Create(eTimeSource_Game, 1, eTimeSourceUnits_Frames, cb, nullptr, -1, 1);
    TimeSource_Start(s_id);
    g_onCall = [] { throw ZVKTLException(std::string("boom")); };
    // The exception travels out through the update and Frames to the test, so the source must be
    // unlocked while the stack unwinds.
    EXPECT_THROW(TimeSourceTest::Frames(1), ZVKTLException);
    g_onCall = nullptr;
    EXPECT_FALSE(Source(s_id)->IsLocked());
    // No frame runs after this, so the removal has to happen at once. A lock left over from the
    // callback would put it off.
    TimeSource_Destroy(s_id);
    EXPECT_FALSE(TimeSource_Exists(s_id));
    EXPECT_EQ(g_pGameTimeSource->GetNumChildren(), 0);
}

TEST_F(TimeSourceTest, PausingTheGameSourcePausesEverythingBelowIt) {
    RValue cb = Index();
    const int32_t a = TimeSource_Create(eTimeSource_Game, 1, eTimeSourceUnits_Frames, cb, nullptr, -1, 1);
    const int32_t b = TimeSource_Create(a, 1, eTimeSourceUnits_Frames, cb, nullptr, -1, 1);
    const int32_t never = TimeSource_Create(eTimeSource_Game, 1, eTimeSourceUnits_Frames, cb, nullptr, -1, 1);
    TimeSource_Start(a);
    TimeSource_Start(b);
    TimeSource_Pause(b);  // paused on its own first
    TimeSource_Pause(eTimeSource_Game);
    EXPECT_EQ(TimeSource_GetState(eTimeSource_Game), eTimeSourceState_Paused);
    // Pausing reaches only sources that are active. The one that was never started stays in its
    // initial state.
    EXPECT_EQ(TimeSource_GetState(a), eTimeSourceState_Paused);
    EXPECT_EQ(TimeSource_GetState(never), eTimeSourceState_Initial);
    TimeSourceTest::Frames(2);
    EXPECT_TRUE(g_calls.empty());

    TimeSource_Resume(eTimeSource_Game);
    EXPECT_EQ(TimeSource_GetState(a), eTimeSourceState_Active);
    // Resuming does not remember who paused a source: `b` was paused on its own before the game
    // source was, yet it becomes active with the rest.
    EXPECT_EQ(TimeSource_GetState(b), eTimeSourceState_Active);
    EXPECT_EQ(TimeSource_GetState(never), eTimeSourceState_Initial);

    // Starting the game source makes every source below it active.
    TimeSource_Stop(a);
    EXPECT_EQ(TimeSource_GetState(a), eTimeSourceState_Stopped);
    TimeSource_Start(eTimeSource_Game);
    // Starting goes further than resuming, since it also activates the stopped source and the one
    // that had never run.
    for (int32_t id : {a, b, never}) EXPECT_EQ(TimeSource_GetState(id), eTimeSourceState_Active);
}

TEST_F(TimeSourceTest, APausedParentStillPassesTimeToItsChildren) {
    RValue cb = Index();
    const int32_t parent = TimeSource_Create(eTimeSource_Global, 1, eTimeSourceUnits_Frames, cb, nullptr, -1, 1);
    const int32_t child = TimeSource_Create(parent, 2, eTimeSourceUnits_Frames, cb, nullptr, -1, 1);
    TimeSource_Start(child);  // the parent never starts
    TimeSourceTest::Frames(4);
    // Parent and child share one callback and the parent's period is one frame, so a running
    // parent would show up here in all four frames. Only the child's frames 2 and 4 appear.
    EXPECT_EQ(FiredFrames(g_calls), (std::vector<int64_t>{2, 4}));
}

TEST_F(TimeSourceTest, ResetAndReconfigure) {
    RValue cb = Index();
    const int32_t id = TimeSource_Create(eTimeSource_Game, 2, eTimeSourceUnits_Frames, cb, nullptr, 3, 1);
    TimeSource_Start(id);
    // Three frames at a period of 2 give one firing and leave one frame counted, so the reset
    // below has a completed count and an elapsed value to clear.
    TimeSourceTest::Frames(3);
    EXPECT_EQ(TimeSource_GetRepsCompleted(id), 1);
    TimeSource_Reset(id);
    EXPECT_EQ(TimeSource_GetState(id), eTimeSourceState_Initial);
    EXPECT_EQ(TimeSource_GetRepsCompleted(id), 0);
    EXPECT_EQ(TimeSource_GetRepsRemaining(id), 3);
    EXPECT_EQ(Source(id)->GetElapsed(), 0);

    RValue args = Array({7, 8});
    // The units change from frames to seconds along with the period, repetitions, arguments and
    // expiry type. The source does not run on by itself and is started again below.
    TimeSource_Reconfigure(id, 0.25, eTimeSourceUnits_Seconds, cb, &args, -1, 0);
    FREE_RValue(&args);
    EXPECT_EQ(TimeSource_GetUnits(id), eTimeSourceUnits_Seconds);
    EXPECT_DOUBLE_EQ(TimeSource_GetPeriod(id), 0.25);
    EXPECT_EQ(TimeSource_GetRepsRemaining(id), -1);
    TimeSource_Start(id);
    g_calls.clear();
    // A frame of 250000 microseconds is exactly the new period of 0.25 s.
    TimeSourceTest::Frames(1, 250000);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].args, (std::vector<double>{7, 8}));
}

TEST_F(TimeSourceTest, CallbackArgumentsAreTheSourcesOwnCopy) {
    RValue args = Array({1, 2, 3});
    RValue cb = Method();
    const int32_t id = TimeSource_Create(eTimeSource_Game, 1, eTimeSourceUnits_Frames, cb, &args, -1, 1);
    // Changing and releasing the script's array leaves the source's copy alone.
    RValue nine = Num(9);
    SET_RValue_Array(&args, &nine, nullptr, 0);
    FREE_RValue(&args);
    TimeSource_Start(id);
    TimeSourceTest::Frames(2);
    ASSERT_EQ(g_calls.size(), 2u);
    // The second call is the one compared, which also shows that passing the arguments once does
    // not use up or change the stored copy.
    EXPECT_EQ(g_calls[1].args, (std::vector<double>{1, 2, 3}));
}

TEST_F(TimeSourceTest, CallLaterFiresOnceAndIsDeletedOrLoopsUntilCancelled) {
    RValue cb = Index();
    // These sources run without a start call. They hang below their own parent and take their ids
    // from the shared counter, so the second id follows the first.
    const int32_t once = CallLater(2, eTimeSourceUnits_Frames, cb, false);
    const int32_t loop = CallLater(3, eTimeSourceUnits_Frames, cb, true);
    EXPECT_GE(once, 3);
    EXPECT_EQ(loop, once + 1);
    EXPECT_EQ(CountTimeSources(), 2);
    TimeSourceTest::Frames(6);
    // once: frame 2; loop: frames 3 and 6.
    EXPECT_EQ(FiredFrames(g_calls), (std::vector<int64_t>{2, 3, 6}));
    // The single-shot source was deleted after it fired in frame 2, so only the looping one is
    // left.
    EXPECT_EQ(g_pSDTimeSourceParent->GetNumChildren(), 1);
    CallCancel(loop);
    EXPECT_EQ(g_pSDTimeSourceParent->GetNumChildren(), 0);
    TimeSourceTest::Frames(6);
    EXPECT_EQ(g_calls.size(), 3u);
}

TEST_F(TimeSourceTest, CallLaterCancellingItselfAndEndOfGame) {
    static int32_t s_id;
    RValue cb = Index();
    s_id = CallLater(1, eTimeSourceUnits_Frames, cb, true);
    // The cancel arrives while the source's own callback is running. It must neither break the
    // pass nor let the looping source fire in frames 2 and 3.
    g_onCall = [] { CallCancel(s_id); };
    TimeSourceTest::Frames(3);
    EXPECT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_pSDTimeSourceParent->GetNumChildren(), 0);

    g_onCall = nullptr;
    CallLater(1, eTimeSourceUnits_Seconds, cb, true);
    CallLater(5, eTimeSourceUnits_Frames, cb, false);
    // Ending the game drops both pending calls without firing them, but keeps the parent itself so
    // that later calls still have a place to go.
    TimeSources_EndGame();
    EXPECT_EQ(g_pSDTimeSourceParent->GetNumChildren(), 0);
    EXPECT_NE(g_pSDTimeSourceParent, nullptr);
}

TEST_F(TimeSourceTest, IdsComeFromOneCounterAndAreNeverReused) {
    RValue cb = Index();
    const int32_t a = TimeSource_Create(eTimeSource_Game, 1, eTimeSourceUnits_Frames, cb, nullptr, 1, 1);
    const int32_t b = CallLater(1, eTimeSourceUnits_Frames, cb, false);
    TimeSource_Destroy(a);
    const int32_t c = TimeSource_Create(eTimeSource_Global, 1, eTimeSourceUnits_Frames, cb, nullptr, 1, 1);
    EXPECT_EQ(a, 3);
    EXPECT_EQ(b, 4);
    // Source 3 was destroyed before this one was made, yet its id is not handed out again.
    EXPECT_EQ(c, 5);
}

TEST_F(TimeSourceTest, FrameStartTicksRealTimeIntoGlobalAndCallLaterParent) {
    TimeSources_FrameStart(m_clock + 40000);
    EXPECT_EQ(g_pGlobalTimeSource->GetPendingDelta(), 40000);
    EXPECT_EQ(g_pSDTimeSourceParent->GetPendingDelta(), 40000);
    // Time accumulates until the phase passes it on (a paused runner).
    TimeSources_FrameStart(m_clock + 50000);
    EXPECT_EQ(g_pGlobalTimeSource->GetPendingDelta(), 50000);
    TimeSources_Update(0);
    EXPECT_EQ(g_pGlobalTimeSource->GetPendingDelta(), 0);
    // A clock that went back adds nothing.
    TimeSources_FrameStart(m_clock);
    EXPECT_EQ(g_pGlobalTimeSource->GetPendingDelta(), 0);
}

TEST_F(TimeSourceTest, PeriodConversion) {
    struct Case {
        double period;
        eTimeSourceUnits units;
        int64_t ticks;
    };
    // Frame periods are truncated, so 2.7 gives 2, and anything below one tick, like NaN, becomes
    // 1. Seconds are scaled by a million. A huge period is capped at the largest double below
    // 2^63, because converting a larger one to int64_t would be undefined.
    const Case cases[] = {
        {2.7, eTimeSourceUnits_Frames, 2},
        {0, eTimeSourceUnits_Frames, 1},
        {-5, eTimeSourceUnits_Frames, 1},
        {0, eTimeSourceUnits_Seconds, 1},
        {1.5, eTimeSourceUnits_Seconds, 1500000},
        {1e30, eTimeSourceUnits_Seconds, 9223372036854774784},
        {std::nan(""), eTimeSourceUnits_Seconds, 1},
        {std::nan(""), eTimeSourceUnits_Frames, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.period);
        EXPECT_EQ(CConfigurableTimeSource::ConvertPeriod(c.period, c.units), c.ticks);
    }
}

}  // namespace

namespace {

// The frame loop's phase entry takes the game's delta from delta_time.
TEST_F(TimeSourceTest, PhaseEntryTicksTheGameSourceWithTheFrameDelta) {
    RValue cb = Index();
    const int32_t id = TimeSource_Create(eTimeSource_Game, 0.05, eTimeSourceUnits_Seconds, cb, nullptr, -1, 1);
    TimeSource_Start(id);
    const int64_t saved = g_KTL_DeltaTime;
    // The phase entry takes no argument and reads this global. At 0.05 s the period is 50000, so
    // two ticks of 30000 make 60000: one call, with 10000 carried over.
    g_KTL_DeltaTime = 30000;
    TimeSource_TickAll();
    EXPECT_EQ(Source(id)->GetElapsed(), 30000);
    TimeSource_TickAll();
    EXPECT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(Source(id)->GetElapsed(), 10000);
    // The delta is a process-wide value, so it is put back for the tests that run afterwards.
    g_KTL_DeltaTime = saved;
}

}  // namespace

// The least work of a step keeps the sweep ahead of the objects a program
// makes; the first step of a run counts every object made since the program
// started. It used to count none, so the first collection's sweep stopped at
// its budget and the next frame's objects were all made before its dead came
// back: a program making garbage at a steady pace kept a frame's worth more
// for the whole run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "tests/runtime/core/gc/GCFixture.h"

using namespace gctest;

namespace {

// Run in a fresh process: the step before is part of the collector's state
// that only a new program starts without.
TEST_F(CollectorTest, TheFirstStepFreesWhatWasMadeBeforeIt) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            constexpr int kDead = 2000;
            std::vector<ZVObjectBase*> dead;
            for (int i = 0; i < kDead; ++i) dead.push_back(NewStruct());
            // Every clock read costs half the budget: without the floor the
            // step stops after its first chunk of sweeping.
            g_GC_opt_targetframeexectime = 100;
            g_tick = 50;
            g_GenToCollect = 4;
            DoGenerationalGC(-1);
            int alive = 0;
            for (ZVObjectBase* o : dead) alive += Alive(o) ? 1 : 0;
            std::exit(g_GCstate == kGCStateIdle && alive == 0 ? 0 : 10 + (alive > 0 ? 1 : 0));
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace

// Counts of the re-plans that keep the days' free time (the time-left pass)
// and of the course saves, leaving both to the real routines.
#pragma once

#include "app/scheduler/ReplanEntry.h"
#include "tests/app/harness/Harness.h"

namespace eventscene {

struct Tally {
    int replans = 0, saves = 0;
};
inline Tally g_tally;

inline ZVRValue& CountTimeLeft(CInstance* self, CInstance* other, ZVRValue& result, int argc, ZVRValue** args) {
    ++g_tally.replans;
    return ktl_Script_sc_ai_time_left_in_schedule(self, other, result, argc, args);
}
inline ZVRValue& CountSave(CInstance* self, CInstance* other, ZVRValue& result, int argc, ZVRValue** args) {
    ++g_tally.saves;
    return ktl_Script_sc_save_courses(self, other, result, argc, args);
}

struct CountingScope {
    CountingScope() { g_tally = {}; }
    HarnessStartHook hook{[] {
        tovarin::replan::ReplanHooks hooks = tovarin::replan::GetReplanHooks();
        hooks.timeLeft = CountTimeLeft;
        hooks.saveCourses = CountSave;
        tovarin::replan::SetReplanHooks(hooks);
    }};
};

}  // namespace eventscene

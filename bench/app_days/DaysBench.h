// What the days view's benchmarks share: the running program's frames,
// handed over by the program's main once the days room is open, and the
// timed re-plan script.
#pragma once

#include <chrono>

#include "app/days/EventBoxScripts.h"
#include "tests/app/harness/Harness.h"

const HarnessFrames* CourseBlockBenchFrames();

// The re-plan script, timed: each run adds its seconds to g_replanSeconds,
// so that a benchmark can tell the re-plan's share from the rest.
inline double g_replanSeconds = 0;
inline ZVRValue& TimedReplan(CInstance* self, CInstance* other, ZVRValue& result, int argc, ZVRValue** args) {
    const auto start = std::chrono::steady_clock::now();
    ktl_Script_sc_ai_change(self, other, result, argc, args);
    g_replanSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return result;
}

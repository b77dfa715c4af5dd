// Re-planning in the running application: a full re-plan of every course on
// typical and stress data, with and without saving the courses, and the
// rebuild of the open view's objects alone in the week and month views.
// Typical: 8 courses of 30 rows over 120 days; stress: 30 courses of 200
// rows over a year; large: 50 courses of 200 rows over three years with
// 5,000 calendar events; a third of them planned by hand. A frame lasts
// 16.7 ms.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <filesystem>
#include <vector>

#include "app/core/Calls.h"
#include "app/scheduler/ReplanEntry.h"
#include "runtime/builtins/world/MiscFunctions.h"
#include "tests/app/harness/Harness.h"
#include "tests/app/scheduler/ReplanAccounts.h"

namespace {

using namespace tovarin::rt;
using replanaccounts::Account;
using replanaccounts::N;

long MinorFaults() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

// An edit made between two re-plans, untimed: n counts the re-plans so far.
using Edit = void (*)(int n);

void Replan(benchmark::State& state, double room, const Account& account, bool freeTime, bool redistribute, bool save,
            bool collect = false, Edit edit = nullptr) {
    std::filesystem::current_path(TOVARIN_BUILD_DIR);
    // The start installs the real passes; a run that measures without saving drops the save.
    HarnessStartHook hook([save] {
        if (save) return;
        tovarin::replan::ReplanHooks hooks = tovarin::replan::GetReplanHooks();
        hooks.saveCourses = nullptr;
        tovarin::replan::SetReplanHooks(hooks);
    });
    Harness_Run(replanaccounts::kFixture, [&](const HarnessFrames& frames) {
        Call(g_Func_room_goto, {N(room)});
        frames(2);
        replanaccounts::Build(account);
        if (CInstance* view = FirstInstance(room == 4 ? 29 : 51)) {
            const ZVRValue id = BuiltinVariable("id", view);
            SetInstanceVariable(id, "view_start_date", N(Number(Global("today")) - 3));
            SetInstanceVariable(id, "days", N(7));
        }
        // The plan the views show: the account's first plan, which makes
        // every day list, reported beside the re-plans.
        const auto firstStart = std::chrono::steady_clock::now();
        RunScript(ktl_Script_sc_ai_change, nullptr, {ZVRValue::Bool(true), ZVRValue::Bool(true)});
        state.counters["first_plan_ms"] =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - firstStart).count();
        // Page faults taken inside the timed re-plans (memory touched for the
        // first time, or handed back to the system and taken again).
        long faults = 0;
        int n = 0;
        for (auto _ : state) {
            const long faultsBefore = MinorFaults();
            RunScript(ktl_Script_sc_ai_change, nullptr, {ZVRValue::Bool(freeTime), ZVRValue::Bool(redistribute)});
            faults += MinorFaults() - faultsBefore;
            if (!collect && !edit) continue;
            // The running application collects at the end of each frame, and
            // an edit that re-plans comes frames apart; headless, the harness
            // never collects, so each re-plan would write fresh memory.
            state.PauseTiming();
            if (edit) edit(++n);
            if (collect) {
                ZVRValue ignored;
                F_GCCollect(ignored, nullptr, nullptr, 0, nullptr);
                frames(1);
            }
            state.ResumeTiming();
        }
        state.counters["faults"] = benchmark::Counter(double(faults), benchmark::Counter::kAvgIterations);
        state.counters["instances"] = Number(Call(g_Func_instance_number, {N(-3)}));
    });
}

using replanaccounts::kLarge;
using replanaccounts::kStress;
using replanaccounts::kTypical;
// "collect": 1 collects between re-plans (untimed), as the frames between
// two edits do.
void BM_FullReplanTypical(benchmark::State& s) { Replan(s, 6, kTypical, true, true, s.range(0) != 0, s.range(1) != 0); }
void BM_FullReplanStress(benchmark::State& s) { Replan(s, 6, kStress, true, true, s.range(0) != 0, s.range(1) != 0); }
void BM_FullReplanLarge(benchmark::State& s) { Replan(s, 6, kLarge, true, true, s.range(0) != 0, s.range(1) != 0); }
// Re-plans back to back with no frame and no collection between them, which
// the application never does: the chips and blocks each re-plan replaces
// are only removed at a frame's end, so the world grows with every re-plan
// (the typical account's to some 25,000 instances) and each writes fresh
// memory. Kept to show what the frame's end saves.
void BM_BackToBackReplanTypical(benchmark::State& s) { Replan(s, 6, kTypical, true, true, s.range(0) != 0, false); }
void BM_BackToBackReplanStress(benchmark::State& s) { Replan(s, 6, kStress, true, true, s.range(0) != 0, false); }
void BM_BackToBackReplanLarge(benchmark::State& s) { Replan(s, 6, kLarge, true, true, s.range(0) != 0, false); }
// The user edits one row of one automatic course between re-plans: its
// estimate goes from 60 to 61 minutes and back, as the course editor writes
// a row (the row read, its column written, the row stored back).
void EditOneRow(int n) {
    const ZVRValue selector = Call(g_Func_instance_find, {N(kObjectSidebar), N(0)});
    const ZVRValue course = Element(Element(InstanceVariable(selector, "list"), 1), 2);
    ZVRValue content = InstanceVariable(course, "course_content");
    ZVRValue row = Element(content, 5);
    SetElement(row, 2, N(60 + n % 2));
    SetElement(content, 5, row);
    SetInstanceVariable(course, "course_content", content);
}
void BM_ReplanAfterEditTypical(benchmark::State& s) { Replan(s, 6, kTypical, true, true, false, true, EditOneRow); }
void BM_ReplanAfterEditLarge(benchmark::State& s) { Replan(s, 6, kLarge, true, true, false, true, EditOneRow); }
// The free time alone (with the views it lays out), for the large account.
void BM_FreeTimeLarge(benchmark::State& s) { Replan(s, 6, kLarge, true, false, false, true); }
void BM_ViewObjectsWeek(benchmark::State& s) { Replan(s, 4, kStress, false, false, false); }
void BM_ViewObjectsMonth(benchmark::State& s) { Replan(s, 6, kStress, false, false, false); }

BENCHMARK(BM_FullReplanTypical)
    ->ArgNames({"save", "collect"})
    ->Args({0, 1})
    ->MinTime(0.1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BackToBackReplanTypical)
    ->ArgNames({"save"})
    ->Args({0})
    ->Args({1})
    ->MinTime(0.1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullReplanStress)->ArgNames({"save", "collect"})->Args({0, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BackToBackReplanStress)->ArgNames({"save"})->Args({0})->Args({1})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullReplanLarge)->ArgNames({"save", "collect"})->Args({0, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BackToBackReplanLarge)->ArgNames({"save"})->Args({0})->Args({1})->Unit(benchmark::kMillisecond);
// A re-plan that collects takes a frame after it, and a run may take at most
// 1,000 frames: the typical re-plans are fast enough that the default
// minimum time would ask for more.
BENCHMARK(BM_ReplanAfterEditTypical)->ArgNames({"collect"})->Args({1})->MinTime(0.1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplanAfterEditLarge)->ArgNames({"collect"})->Args({1})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FreeTimeLarge)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewObjectsWeek)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewObjectsMonth)->Unit(benchmark::kMillisecond);
// Fixed counts of re-plans, for instruction counts (callgrind): the
// difference between 21 re-plans and 1 is 20 steady re-plans, without the
// first plan and the room's start.
BENCHMARK(BM_FullReplanTypical)->Name("CgTypical1")->Args({0, 1})->Iterations(1);
BENCHMARK(BM_FullReplanTypical)->Name("CgTypical21")->Args({0, 1})->Iterations(21);
BENCHMARK(BM_ReplanAfterEditTypical)->Name("CgEdit1")->Args({1})->Iterations(1);
BENCHMARK(BM_ReplanAfterEditTypical)->Name("CgEdit21")->Args({1})->Iterations(21);

}  // namespace

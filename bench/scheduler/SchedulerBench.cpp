// The planning passes of a full re-plan, with no saving: the horizon, free
// time and weights, then every course's distribution, over a typical year
// and over a stress case, in a running Tovarin. Reports the ds lists made
// per run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/Scripts.h"
#include "app/scheduler/SchedulerData.h"
#include "runtime/driver/ModuleTable.h"
#include "tests/app/harness/Harness.h"

namespace {

using namespace tovarin::rt;

constexpr double kMonday = 45292;

ZVRValue N(double v) { return ZVRValue{v}; }

ZVRValue Create(int object, const char* layer) {
    return Call(g_Func_instance_create_layer, {N(0), N(0), Text(layer), N(object)});
}

// Courses of `rows` rows each over `days` days (every other one automatic,
// or all of them; every fifth row due, every seventh completed), and
// `events` events.
void Scene(int courses, int rows, int days, int events, bool allAutomatic) {
    const ZVRValue holder = Create(53, "la_9");
    SetInstanceVariable(holder, "earliest_course_date", N(-1));
    SetInstanceVariable(holder, "latest_course_date", N(-1));
    SetInstanceVariable(holder, "time_free_array", Array({}));
    ZVRValue rowsOfEvents = Array({});
    for (int e = 0; e < events; ++e) {
        const double day = kMonday + (e * 7919) % days;
        const double start = 480 + (e * 37) % 480;
        SetElement(rowsOfEvents, e,
                   Array({N(day), N(day + (e % 10 == 0 ? 1 : 0)), N(start), N(start + 30 + e % 90), Text("event"),
                          Text(""), Global("impactful_id"), N(0), N(0)}));
    }
    SetInstanceVariable(holder, "calendar_event", rowsOfEvents);
    SetGlobal("breaks", Array({N(720), N(750)}));
    for (int c = 0; c < courses; ++c) {
        const ZVRValue course = Create(kObjectCourse, "la_10");
        const bool automatic = allAutomatic || c % 2 == 0;
        SetInstanceVariable(course, "schedule_type", Text(automatic ? "automatic" : "manual"));
        SetInstanceVariable(course, "course_start", N(kMonday + c));
        SetInstanceVariable(course, "course_end", N(kMonday + days - 1));
        SetInstanceVariable(course, "course_end_time", N(960));
        SetInstanceVariable(course, "course_weekdays", Global("weekday_off_default"));
        SetInstanceVariable(course, "course_assignments_per_day", N(2));
        SetInstanceVariable(course, "time_free_array", Array({}));
        ZVRValue content = Array({});
        for (int r = 0; r < rows; ++r) {
            const double due = r % 5 == 4 ? kMonday + c + (r + 1) * (days - c - 1) / rows : -1;
            const double done = r % 7 == 6 ? kMonday + c + r * (days - c - 1) / rows : -1;
            SetElement(content, r,
                       Array({Text("work"), Text(""), N(30 + r % 4 * 15), N(due), N(1), Text(""), N(done), N(0), N(0),
                              N(-1), Text(""), N(-1), N(0), N(0)}));
        }
        SetInstanceVariable(course, "course_content", content);
    }
}

double g_freeTimeMs = 0, g_distributionMs = 0;

void Replan() {
    const auto started = std::chrono::steady_clock::now();
    RunScript(ktl_Script_sc_ai_free_time, nullptr);
    const auto freed = std::chrono::steady_clock::now();
    ForEachInstance(kObjectCourse, [](const ZVRValue& course) {
        CInstance* self = InstanceOf(course);
        const bool automatic = TextOf(InstanceVariable(course, "schedule_type")) == "automatic";
        RunScript(automatic ? ktl_Script_sc_ai_set_course_dates_automatic : ktl_Script_sc_ai_set_course_dates_manual,
                  self);
    });
    const auto done = std::chrono::steady_clock::now();
    g_freeTimeMs += std::chrono::duration<double, std::milli>(freed - started).count();
    g_distributionMs += std::chrono::duration<double, std::milli>(done - freed).count();
}

void Run(benchmark::State& state, int courses, int rows, int days, int events, bool allAutomatic = false) {
    ModuleTable_Install();
    std::filesystem::current_path(TOVARIN_BUILD_DIR);
    Harness_Run("{}", [&](const HarnessFrames&) {
        Scene(courses, rows, days, events, allAutomatic);
        // The first plan makes every list; a re-plan reuses them.
        const auto started = std::chrono::steady_clock::now();
        const long made = tovarin::scheduler::ListsMade();
        Replan();
        state.counters["first_plan_ms"] =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
        state.counters["ds_lists_first_plan"] = double(tovarin::scheduler::ListsMade() - made);
        state.counters["horizon_days"] =
            tovarin::rt::Number(InstanceVariable(Call(g_Func_instance_find, {N(53), N(0)}), "latest_course_date")) -
            kMonday + 1;
        long lists = 0, runs = 0;
        g_freeTimeMs = g_distributionMs = 0;
        for (auto _ : state) {
            const long before = tovarin::scheduler::ListsMade();
            Replan();
            lists += tovarin::scheduler::ListsMade() - before;
            ++runs;
        }
        state.counters["ds_lists_per_run"] = runs ? double(lists) / double(runs) : 0;
        state.counters["free_time_ms"] = runs ? g_freeTimeMs / double(runs) : 0;
        state.counters["distributions_ms"] = runs ? g_distributionMs / double(runs) : 0;
    });
}

void BM_TypicalYear(benchmark::State& state) { Run(state, int(state.range(0)), 60, 300, 3000); }
BENCHMARK(BM_TypicalYear)->Arg(10)->Arg(20)->Unit(benchmark::kMillisecond);

// Manual courses extend the horizon one after another by a working day per
// row, so half manual courses of 200 rows make it decades long; with every
// course automatic it stays the three years and the margin.
void BM_Stress(benchmark::State& state) { Run(state, 50, 200, 3 * 365, 5000); }
BENCHMARK(BM_Stress)->Unit(benchmark::kMillisecond);

void BM_StressAutomatic(benchmark::State& state) { Run(state, 50, 200, 3 * 365, 5000, true); }
BENCHMARK(BM_StressAutomatic)->Unit(benchmark::kMillisecond);

}  // namespace

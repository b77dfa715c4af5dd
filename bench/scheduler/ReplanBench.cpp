// Re-planning in the running application: a full re-plan of every course on
// typical and stress data, with and without saving the courses, and the
// rebuild of the open view's objects alone in the week and month views.
// Typical: 8 courses of 30 rows over 120 days; stress: 30 courses of 200
// rows over a year; a third of them planned by hand. A frame lasts 16.7 ms.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <vector>

#include "app/core/Calls.h"
#include "app/scheduler/ReplanEntry.h"
#include "tests/app/harness/Harness.h"

namespace {

using namespace tovarin::rt;

ZVRValue N(double v) { return ZVRValue{v}; }
ZVRValue Make(int object) { return Call(g_Func_instance_create_layer, {N(0), N(0), Text("la_9"), N(object)}); }
ZVRValue ListOf(std::initializer_list<double> values) {
    const ZVRValue list = Call(g_Func_ds_list_create, {});
    for (double v : values) Call(g_Func_ds_list_add, {list, N(v)});
    return list;
}

void World(int courses, int rows, int days) {
    const double today = Number(Global("today"));
    const double first = today - 30;
    const ZVRValue events = Make(53);
    SetInstanceVariable(events, "earliest_course_date", N(first));
    SetInstanceVariable(events, "latest_course_date", N(first + days - 1));
    ZVRValue combined = Array({});
    for (int d = 0; d < days; ++d) SetElement(combined, d, ListOf({540, 720, 750, 960}));
    SetInstanceVariable(events, "time_free_array", combined);
    SetInstanceVariable(events, "calendar_event", Array({}));
    const ZVRValue progress = Call(g_Func_ds_list_create, {});
    Call(g_Func_ds_list_add, {progress, ZVRValue::Bool(false), ZVRValue::Bool(true)});
    const ZVRValue progressText = Call(g_Func_ds_list_write, {progress});
    Call(g_Func_ds_list_destroy, {progress});
    ZVRValue sidebar = Array({});
    for (int c = 0; c < courses; ++c) {
        const ZVRValue course = Make(20);
        ZVRValue content = Array({}), free = Array({}), weights = Array({});
        for (int r = 0; r < rows; ++r)
            SetElement(content, r,
                       Array({Text("Item"), Text("Read the chapter"), N(60), N(-1), N(0), progressText, N(-1), N(0),
                              Text(""), N(-1), Text(""), N(-1), N(0), N(0)}));
        for (int d = 0; d < days; ++d) {
            SetElement(free, d, ListOf({540, 720, 750, 960}));
            SetElement(weights, d, N(1));
        }
        SetInstanceVariable(course, "course_content", content);
        SetInstanceVariable(course, "time_free_array", free);
        SetInstanceVariable(course, "time_free_array_skew", weights);
        SetInstanceVariable(course, "course_start", N(first + c));
        SetInstanceVariable(course, "course_end", N(first + days - 10));
        SetInstanceVariable(course, "schedule_type", Text(c % 3 ? "automatic" : "manual"));
        SetInstanceVariable(course, "days_to_get_back_on_track", N(c % 2 ? 3 : 0));
        SetInstanceVariable(course, "show", ZVRValue::Bool(true));
        SetInstanceVariable(course, "order", N(c));
        SetInstanceVariable(course, "course_name", Text("Course"));
        SetInstanceVariable(course, "course_weekdays", Global("weekday_off_default"));
        SetInstanceVariable(course, "course_end_time", N(960));
        SetInstanceVariable(course, "course_assignments_per_day", N(2));
        SetElement(sidebar, c, Array({N(1), Text("course"), course}));
    }
    ZVRValue selector = Call(g_Func_instance_find, {N(6), N(0)});
    if (Number(selector, -4) < 0) selector = Make(6);
    SetInstanceVariable(selector, "list", sidebar);
}

void Replan(benchmark::State& state, double room, int courses, int rows, int days, bool freeTime, bool redistribute,
            bool save) {
    std::filesystem::current_path(TOVARIN_BUILD_DIR);
    // The start installs the real passes; a run that measures without saving drops the save.
    HarnessStartHook hook([save] {
        if (save) return;
        tovarin::replan::ReplanHooks hooks = tovarin::replan::GetReplanHooks();
        hooks.saveCourses = nullptr;
        tovarin::replan::SetReplanHooks(hooks);
    });
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        Call(g_Func_room_goto, {N(room)});
        frames(2);
        World(courses, rows, days);
        if (CInstance* view = FirstInstance(room == 4 ? 29 : 51)) {
            const ZVRValue id = BuiltinVariable("id", view);
            SetInstanceVariable(id, "view_start_date", N(Number(Global("today")) - 3));
            SetInstanceVariable(id, "days", N(7));
        }
        // The plan the views show.
        RunScript(ktl_Script_sc_ai_change, nullptr, {ZVRValue::Bool(true), ZVRValue::Bool(true)});
        for (auto _ : state)
            RunScript(ktl_Script_sc_ai_change, nullptr, {ZVRValue::Bool(freeTime), ZVRValue::Bool(redistribute)});
        state.counters["instances"] = Number(Call(g_Func_instance_number, {N(-3)}));
    });
}

void BM_FullReplanTypical(benchmark::State& s) { Replan(s, 6, 8, 30, 120, true, true, s.range(0) != 0); }
void BM_FullReplanStress(benchmark::State& s) { Replan(s, 6, 30, 200, 365, true, true, s.range(0) != 0); }
void BM_ViewObjectsWeek(benchmark::State& s) { Replan(s, 4, 30, 200, 365, false, false, false); }
void BM_ViewObjectsMonth(benchmark::State& s) { Replan(s, 6, 30, 200, 365, false, false, false); }

BENCHMARK(BM_FullReplanTypical)->ArgName("save")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullReplanStress)->ArgName("save")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewObjectsWeek)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewObjectsMonth)->Unit(benchmark::kMillisecond);

}  // namespace

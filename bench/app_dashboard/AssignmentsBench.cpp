// The dashboard's marking view in a loaded Tovarin, for 30 shown students
// with 10 course files of 100 assignments each (30,000 rows, 60,000 row
// widgets):
// - gathering the rows again, widgets and all (`BM_AssignmentsRebuild`),
//   with the instances alive after the timed rebuilds and after one more as
//   counters (`instances_first`, `instances`: equal when no widget is left
//   behind);
// - one drawing of the panel's list under "all", which places the visible
//   rows' widgets and puts the others to sleep (`BM_AssignmentsRedraw`).
// No target is set.
#include <benchmark/benchmark.h>

#include <functional>
#include <string>

#include "app/core/Calls.h"
#include "app/core/Scripts.h"
#include "bench/app_dashboard/ClassOnFile.h"
#include "tests/app/harness/Harness.h"
#include "tests/app/harness/SaveArea.h"

namespace {

using namespace tovarin::rt;

constexpr int kSidebar = 6, kDashboard = 21, kStudent = 62, kPanel = 63;
constexpr int kStudents = 30, kCourses = 10, kAssignments = 100;
constexpr double kRoomDashboard = 9;

ZVRValue N(double v) { return ZVRValue{v}; }
ZVRValue First(int object) { return Call(g_Func_instance_find, {N(object), N(0)}); }
std::string Name(int i) { return "student" + std::to_string(i); }

// The marking panel over the students' files, its rows gathered once.
void InMarkingView(const std::function<void(CInstance* panel, const HarnessFrames& frames)>& body) {
    SaveArea area;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        Call(g_Func_room_goto, {N(kRoomDashboard)});
        frames(2);
        const std::string progress = dashboardbench::DoneThenOpenProgress();
        const double today = Number(Global("today"));
        std::vector<std::string> paths;
        ZVRValue rows = Array({});
        for (int i = 0; i < kStudents; ++i) {
            for (int c = 0; c < kCourses; ++c) {
                const std::string path = Name(i) + "/c" + std::to_string(c) + ".course";
                area.Write(path, dashboardbench::GradedCourseText(c, kAssignments, today, 50, progress));
                paths.push_back(path);
            }
            SetElement(rows, i, dashboardbench::StudentRow(kStudent, Name(i), 255 * (i + 1)));
        }
        dashboardbench::IndexFiles(paths);
        SetInstanceVariable(First(kSidebar), "list", rows);
        const ZVRValue panel = Call(g_Func_instance_create_layer, {N(0), N(0), Text("la_9"), N(kPanel)});
        for (const auto& [name, value] : {std::pair{"x", 240.0}, {"y", 130.0}, {"w", 700.0}, {"h", 420.0}})
            SetInstanceVariable(panel, name, N(value));
        SetInstanceVariable(panel, "version", Text("assignments"));
        const ZVRValue screen = First(kDashboard);
        SetInstanceVariable(screen, "surface_scrollable_id", panel);
        SetInstanceVariable(screen, "filter", Text("all"));
        RunScript(ktl_Script_sc_dashboard_assignments_data, InstanceOf(panel));
        RunScript(ktl_Script_sc_dashboard_assignments_button_titles, InstanceOf(screen));
        body(InstanceOf(panel), frames);
    });
}

constexpr int kTextLine = 64, kCheckbox = 10;

// The row widgets alive.
int LiveInstances() {
    return int(Number(Call(g_Func_instance_number, {N(kTextLine)}))) +
           int(Number(Call(g_Func_instance_number, {N(kCheckbox)})));
}

void Draw(CInstance* panel) { RunScript(ktl_Script_sc_draw_dashboard_assignments, panel, {Me(panel), N(0)}); }

// The row widgets once frames have taken in what was put to sleep, then
// what was woken (waking by object reaches only instances already asleep;
// the panel is not redrawn meanwhile, so none sleeps again).
int Settled(CInstance* panel, const HarnessFrames& frames) {
    SetInstanceVariable(Me(panel), "update", ZVRValue::Bool(false));
    frames(1);
    Call(g_Func_instance_activate_object, {N(kTextLine)});
    Call(g_Func_instance_activate_object, {N(kCheckbox)});
    SetInstanceVariable(Me(panel), "update", ZVRValue::Bool(false));
    frames(1);
    return LiveInstances();
}

void BM_AssignmentsRebuild(benchmark::State& state) {
    InMarkingView([&](CInstance* panel, const HarnessFrames& frames) {
        for (auto _ : state) {
            RunScript(ktl_Script_sc_dashboard_assignments_data, panel);
            // A drawing puts the widgets out of view to sleep, as the
            // screen does between two rebuilds.
            state.PauseTiming();
            RunScript(ktl_Script_sc_dashboard_assignments_button_titles, panel);
            Draw(panel);
            state.ResumeTiming();
        }
        state.counters["instances_first"] = Settled(panel, frames);
        RunScript(ktl_Script_sc_dashboard_assignments_data, panel);
        state.counters["instances"] = Settled(panel, frames);
        state.counters["rows"] = Length(InstanceVariable(Me(panel), "assignments_array"));
    });
}
BENCHMARK(BM_AssignmentsRebuild)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_AssignmentsRedraw(benchmark::State& state) {
    InMarkingView([&](CInstance* panel, const HarnessFrames&) {
        for (auto _ : state) Draw(panel);
        state.counters["rows"] = Length(InstanceVariable(Me(panel), "assignments_array_filtered"));
    });
}
BENCHMARK(BM_AssignmentsRedraw)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

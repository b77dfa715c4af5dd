// A teacher's dashboard in a loaded Tovarin, for a class of 30 shown
// students with 200 assignments each (4 course files of 50; 6,000 rows in
// the marking view), measured as a teacher meets it:
// - the dashboard entered from the week view, built once the students'
//   files are in place (its user event 0, as the end of their download runs
//   it) and its first view drawn (`BM_TeacherDashboardOpen`);
// - the marking view chosen and drawn (`BM_TeacherMarkingViewOpen`), the
//   dearest of the views;
// - the marking view gathered again while shown, as new files make the
//   dashboard do (`BM_TeacherMarkingViewRebuild`): the 12,000 widgets of the
//   rows go and come anew.
// The aim is 250 ms of CPU for each; the CPU column is the figure.
#include <benchmark/benchmark.h>

#include <functional>
#include <string>
#include <vector>

#include "app/core/Calls.h"
#include "app/core/Scripts.h"
#include "bench/app_dashboard/ClassOnFile.h"
#include "tests/app/harness/Harness.h"
#include "tests/app/harness/SaveArea.h"

namespace {

using namespace tovarin::rt;

constexpr int kSidebar = 6, kDashboard = 21, kStudent = 62;
constexpr int kStudents = 30, kCourses = 4, kAssignments = 50;
constexpr double kRoomDashboard = 9, kRoomWeek = 4;

ZVRValue N(double v) { return ZVRValue{v}; }
ZVRValue First(int object) { return Call(g_Func_instance_find, {N(object), N(0)}); }
std::string Name(int i) { return "student" + std::to_string(i); }

// The students' files and records, the sidebar listing them.
struct Class {
    std::vector<std::string> paths;
    ZVRValue rows = Array({});
};

Class WriteClass(const SaveArea& area) {
    Class c;
    const std::string progress = dashboardbench::DoneThenOpenProgress();
    const double today = Number(Global("today"));
    for (int i = 0; i < kStudents; ++i) {
        for (int k = 0; k < kCourses; ++k) {
            const std::string path = Name(i) + "/c" + std::to_string(k) + ".course";
            area.Write(path, dashboardbench::GradedCourseText(k, kAssignments, today, 25, progress));
            c.paths.push_back(path);
        }
        SetElement(c.rows, i, dashboardbench::StudentRow(kStudent, Name(i), 255 * (i + 1)));
    }
    dashboardbench::IndexFiles(c.paths);
    return c;
}

// The dashboard room entered and built, its first view drawn.
void OpenDashboard(const Class& c, const HarnessFrames& frames) {
    Call(g_Func_room_goto, {N(kRoomDashboard)});
    frames(1);
    SetInstanceVariable(First(kSidebar), "list", c.rows);
    CInstance* screen = InstanceOf(First(kDashboard));
    if (screen) Call(g_Func_event_user, {N(0)}, screen);
    frames(2);
}

void InClass(const std::function<void(const Class& c, const HarnessFrames& frames)>& body) {
    SaveArea area;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        Call(g_Func_room_goto, {N(kRoomWeek)});
        frames(2);
        const Class c = WriteClass(area);
        body(c, frames);
    });
}

void BM_TeacherDashboardOpen(benchmark::State& state) {
    InClass([&](const Class& c, const HarnessFrames& frames) {
        for (auto _ : state) {
            state.PauseTiming();
            Call(g_Func_room_goto, {N(kRoomWeek)});
            frames(1);
            state.ResumeTiming();
            OpenDashboard(c, frames);
        }
        state.counters["room"] = Number(BuiltinVariable("room"));
    });
}
BENCHMARK(BM_TeacherDashboardOpen)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_TeacherMarkingViewOpen(benchmark::State& state) {
    InClass([&](const Class& c, const HarnessFrames& frames) {
        OpenDashboard(c, frames);
        CInstance* screen = InstanceOf(First(kDashboard));
        for (auto _ : state) {
            state.PauseTiming();
            RunScript(ktl_Script_sc_change_dashboard_view, screen, {Text("today")});
            frames(1);
            state.ResumeTiming();
            RunScript(ktl_Script_sc_change_dashboard_view, screen, {Text("assignments")});
            frames(1);
        }
        const ZVRValue panel = InstanceVariable(Me(screen), "surface_scrollable_id");
        state.counters["rows"] = Length(InstanceVariable(panel, "assignments_array"));
    });
}
BENCHMARK(BM_TeacherMarkingViewOpen)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_TeacherMarkingViewRebuild(benchmark::State& state) {
    InClass([&](const Class& c, const HarnessFrames& frames) {
        OpenDashboard(c, frames);
        CInstance* screen = InstanceOf(First(kDashboard));
        RunScript(ktl_Script_sc_change_dashboard_view, screen, {Text("assignments")});
        frames(1);
        for (auto _ : state) {
            Call(g_Func_event_user, {N(0)}, screen);
            frames(1);
        }
        const ZVRValue panel = InstanceVariable(Me(screen), "surface_scrollable_id");
        state.counters["rows"] = Length(InstanceVariable(panel, "assignments_array"));
    });
}
BENCHMARK(BM_TeacherMarkingViewRebuild)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

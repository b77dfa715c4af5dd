// The dashboard's grades view of a loaded Tovarin over 100 shown students
// with 10 course files of 100 assignments each (half counted, most graded):
// - the grades data read from the 1,000 files (`BM_GradesData`);
// - one drawing of the grades panel's content from that data, 100 average
//   rings and 1,000 course rings, each through its own surface
//   (`BM_GradesDraw`);
// - one whole frame with the pointer resting over the panel
//   (`BM_GradesHoveredFrame`): /0 as it runs, the panel keeping its picture
//   while nothing it paints from changed; /1 with the panel asked to paint
//   in every frame, as every hovered frame painted it before it kept its
//   picture.
// No target is set.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "app/core/Calls.h"
#include "app/core/Scripts.h"
#include "bench/app_dashboard/ClassOnFile.h"
#include "tests/app/harness/Harness.h"
#include "tests/app/harness/SaveArea.h"

namespace {

using namespace tovarin::rt;

constexpr int kSidebar = 6, kStudent = 62, kPanel = 63;
constexpr int kStudents = 100, kCourses = 10, kAssignments = 100;
constexpr double kRoomDashboard = 9;
constexpr double kPanelW = 800, kPanelH = 600;

ZVRValue N(double v) { return ZVRValue{v}; }

std::string Student(int i) { return "grades" + std::to_string(i); }

// One course file: every second assignment counted, nine in ten graded.
std::string CourseText(int student, int course) {
    std::string content;
    for (int a = 0; a < kAssignments; ++a) {
        const int grade = (a % 10 == 9) ? -1 : (student * 7 + course * 13 + a) % 101;
        content += (a ? "," : "") + std::string("\"") + std::to_string(a) + "\":[\"A" + std::to_string(a) +
                   "\",\"\",60,46000," + std::to_string(a % 2) + ",\"\",0,0,0," + std::to_string(grade) +
                   ",\"\",46000]";
    }
    return "{\"settings\":{\"main\":[\"Course " + std::to_string(course) + "\"]},\"content\":{" + content + "}}";
}

std::vector<std::string> WriteStudents(const SaveArea& area) {
    std::vector<std::string> paths;
    for (int i = 0; i < kStudents; ++i)
        for (int c = 0; c < kCourses; ++c) {
            const std::string path = Student(i) + "/c" + std::to_string(c) + ".course";
            area.Write(path, CourseText(i, c));
            paths.push_back(path);
        }
    return paths;
}

// The dashboard room with the students shown and a grades panel.
template <typename F>
void WithGradesPanel(F body) {
    SaveArea area;
    const std::vector<std::string> paths = WriteStudents(area);
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        Call(g_Func_room_goto, {N(kRoomDashboard)});
        frames(2);
        dashboardbench::IndexFiles(paths);
        ZVRValue rows = Array({});
        for (int i = 0; i < kStudents; ++i) SetElement(rows, i, dashboardbench::StudentRow(kStudent, Student(i), 255));
        SetInstanceVariable(Call(g_Func_instance_find, {N(kSidebar), N(0)}), "list", rows);
        const ZVRValue panel = Call(g_Func_instance_create_layer, {N(0), N(0), Text("la_9"), N(kPanel)});
        SetInstanceVariable(panel, "w", N(kPanelW));
        SetInstanceVariable(panel, "h", N(kPanelH));
        SetInstanceVariable(panel, "version", Text("grades"));
        body(InstanceOf(panel), frames);
        Call(g_Func_instance_destroy, {panel});
    });
}

void BM_GradesData(benchmark::State& state) {
    WithGradesPanel([&](CInstance* panel, const HarnessFrames&) {
        for (auto _ : state) RunScript(ktl_Script_sc_dashboard_grades_data, panel);
        state.counters["courses"] = Length(InstanceVariable(Me(panel), "grades_array"));
    });
}
BENCHMARK(BM_GradesData)->Unit(benchmark::kMillisecond);

void BM_GradesDraw(benchmark::State& state) {
    WithGradesPanel([&](CInstance* panel, const HarnessFrames&) {
        RunScript(ktl_Script_sc_dashboard_grades_data, panel);
        const ZVRValue surface = Call(g_Func_surface_create, {N(kPanelW), N(kPanelH)});
        for (auto _ : state) {
            Call(g_Func_surface_set_target, {surface});
            const ZVRValue end = RunScript(ktl_Script_sc_draw_dashboard_grades, panel, {Me(panel), N(0)});
            Call(g_Func_surface_reset_target, {});
            benchmark::DoNotOptimize(end);
        }
        Call(g_Func_surface_free, {surface});
        state.counters["rings"] = Length(InstanceVariable(Me(panel), "area_drawn"));
    });
}
BENCHMARK(BM_GradesDraw)->Unit(benchmark::kMillisecond);

void BM_GradesHoveredFrame(benchmark::State& state) {
    const bool paintEveryFrame = state.range(0) != 0;
    WithGradesPanel([&](CInstance* panel, const HarnessFrames& frames) {
        RunScript(ktl_Script_sc_dashboard_grades_data, panel);
        SetInstanceVariable(Me(panel), "update", ZVRValue::Bool(true));
        Harness_Act("[{\"pointer\": [" + std::to_string(kPanelW / 2) + ", " + std::to_string(kPanelH / 2) +
                    "]}, {\"steps\": 3}]");
        if (!Truthy(InstanceVariable(Me(panel), "hover"))) state.SkipWithError("the pointer is not over the panel");
        for (auto _ : state) {
            if (paintEveryFrame) SetInstanceVariable(Me(panel), "update", ZVRValue::Bool(true));
            frames(1);
        }
    });
}
BENCHMARK(BM_GradesHoveredFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

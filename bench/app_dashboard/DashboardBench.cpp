// The dashboard screen of a loaded Tovarin, with 100 shown students whose
// sidebar colour files list 40 rows each (half of them courses on disk):
// - user event 0 once the screen is built: the course colours gathered
//   anew (4,000 pairs) and the shown view switched to again
//   (`BM_LayoutEventWith100Students`);
// - the course colours alone (`BM_KnownColours`);
// - one switch between two views, with the room laid out
//   (`BM_ViewSwitch`).
// No target is set; the view's data scripts are those the build holds.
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
constexpr int kStudents = 100, kRows = 40;
constexpr double kRoomDashboard = 9;

ZVRValue N(double v) { return ZVRValue{v}; }
ZVRValue First(int object) { return Call(g_Func_instance_find, {N(object), N(0)}); }

std::string Name(int i) { return "student" + std::to_string(i); }

// Each student's colour file and every second row's course file; their paths for the index.
std::vector<std::string> WriteStudents(const SaveArea& area) {
    std::vector<std::string> paths;
    for (int i = 0; i < kStudents; ++i) {
        std::string order, colours;
        for (int j = 0; j < kRows; ++j) {
            const std::string id = "c" + std::to_string(j);
            order += (j ? ",\"" : "\"") + id + "\"";
            colours += (j ? "," : "") + std::to_string(1000 * i + j);
            if (j % 2 == 0) {
                area.Write(Name(i) + "/" + id + ".course", "{}");
                paths.push_back(Name(i) + "/" + id + ".course");
            }
        }
        area.Write(Name(i) + "/ccs.info", "{\"order\":[" + order + "],\"colors\":[" + colours + "]}");
        paths.push_back(Name(i) + "/ccs.info");
    }
    return paths;
}

// The built dashboard with the students listed in the sidebar.
void InDashboard(const std::function<void(CInstance* screen, const HarnessFrames& frames)>& body) {
    SaveArea area;
    const std::vector<std::string> paths = WriteStudents(area);
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        Call(g_Func_room_goto, {N(kRoomDashboard)});
        frames(2);
        dashboardbench::IndexFiles(paths);
        ZVRValue rows = Array({});
        for (int i = 0; i < kStudents; ++i) SetElement(rows, i, dashboardbench::StudentRow(kStudent, Name(i)));
        SetInstanceVariable(First(kSidebar), "list", rows);
        CInstance* screen = InstanceOf(First(kDashboard));
        RunScript(ktl_Object_ob_dashboard_Other_10, screen);
        frames(1);
        body(screen, frames);
    });
}

void BM_LayoutEventWith100Students(benchmark::State& state) {
    InDashboard([&](CInstance* screen, const HarnessFrames&) {
        for (auto _ : state) RunScript(ktl_Object_ob_dashboard_Other_10, screen);
        state.counters["pairs"] = Length(InstanceVariable(Me(screen), "known_colors"));
    });
}
BENCHMARK(BM_LayoutEventWith100Students)->Unit(benchmark::kMillisecond);

void BM_KnownColours(benchmark::State& state) {
    InDashboard([&](CInstance* screen, const HarnessFrames&) {
        for (auto _ : state) RunScript(ktl_Script_sc_dashboard_known_colors, screen);
        state.counters["pairs"] = Length(InstanceVariable(Me(screen), "known_colors"));
    });
}
BENCHMARK(BM_KnownColours)->Unit(benchmark::kMillisecond);

void BM_ViewSwitch(benchmark::State& state) {
    InDashboard([&](CInstance* screen, const HarnessFrames&) {
        bool grades = false;
        for (auto _ : state) {
            grades = !grades;
            RunScript(ktl_Script_sc_change_dashboard_view, screen, {Text(grades ? "grades" : "today")});
        }
    });
}
BENCHMARK(BM_ViewSwitch)->Unit(benchmark::kMillisecond);

}  // namespace

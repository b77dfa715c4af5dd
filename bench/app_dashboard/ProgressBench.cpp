// The dashboard's progress view for a large class: 100 shown students with
// 10 course files each, every course of 100 assignments (some done, some
// not, planned over 60 days), the courses of a student overlapping so that
// their strips stack in several lanes:
// - the progress data read from all 1,000 files (`BM_ProgressData`);
// - one draw of the 1,000 strips into a surface of the panel's size, the
//   lane search walking every strip drawn before (`BM_ProgressDraw`);
// - one whole frame with the pointer resting over the panel
//   (`BM_ProgressHoveredFrame`): /0 as it runs, the panel keeping its
//   picture while nothing it paints from changed; /1 with the panel asked
//   to paint in every frame, as every hovered frame painted it before it
//   kept its picture.
// No target is set. Run from the build folder, where the packed data file lies.
#include <benchmark/benchmark.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/core/Calls.h"
#include "app/core/LocalDate.h"
#include "app/core/Scripts.h"
#include "tests/app/harness/Harness.h"
#include "tests/app/harness/SaveArea.h"

namespace {

using namespace tovarin::rt;
using json = nlohmann::json;

constexpr int kStudents = 100, kCourses = 10, kItems = 100, kDaysPlanned = 60;
constexpr double kSidebar = 6, kDashboard = 21, kStudent = 62, kPanel = 63, kRoomDashboard = 9;
constexpr double kPanelW = 700, kPanelH = 500;

ZVRValue Create(double object) {
    return Call(g_Func_instance_create_layer, {Num(0), Num(0), Text("la_9"), Num(object)});
}

std::string User(int s) { return "ann@x.org#s" + std::to_string(s); }

// The list texts of one task done and of one task open.
std::string Flags(bool done) {
    const ZVRValue list = Call(g_Func_ds_list_create, {});
    Call(g_Func_ds_list_add, {list, ZVRValue::Bool(done)});
    const std::string text = TextOf(Call(g_Func_ds_list_write, {list}));
    Call(g_Func_ds_list_destroy, {list});
    return text;
}

std::string Course(int c, const std::string& done, const std::string& open) {
    const double start = tovarin::core::LocalDayNumber({2026, 1, 5}) + 7 * c;
    json content = json::object();
    for (int i = 0; i < kItems; ++i) {
        const double day = start + i * kDaysPlanned / kItems;
        // The first third done, then a gap, then every fifth item done.
        const bool complete = i < kItems / 3 || (i > kItems / 2 && i % 5 == 0);
        content[std::to_string(i)] = {"Item", "", 30 + i % 4 * 15, day, 1, complete ? done : open, 0, 0, 0, -1,
                                      "",     day};
    }
    return json{{"settings", {{"main", {"Course " + std::to_string(c), "", start}}}}, {"content", content}}.dump();
}

// The dashboard room with the class in the sidebar and a progress panel.
void InClass(const std::function<void(const ZVRValue& panel, const HarnessFrames& frames)>& body) {
    SaveArea area;
    Harness_Run(R"({"tz": "UTC0"})", [&](const HarnessFrames& frames) {
        const std::string done = Flags(true), open = Flags(false);
        ZVRValue index = Array({});
        for (int s = 0; s < kStudents; ++s)
            for (int c = 0; c < kCourses; ++c) {
                const std::string path = User(s) + "/c" + std::to_string(c) + ".course";
                area.Write(path, Course(c, done, open));
                SetElement(index, Length(index), Text(path));
            }
        SetGlobal("accounts", Array({Array({ZVRValue::Bool(false), Text("Ann"), ZVRValue::Bool(false),
                                            Text("ann@x.org"), Text("pw"), ZVRValue::Bool(false)})}));
        Call(g_Func_room_goto, {Num(kRoomDashboard)});
        frames(3);
        SetGlobal("list_of_files", index);
        ZVRValue list = Array({});
        for (int s = 0; s < kStudents; ++s) {
            const ZVRValue st = Create(kStudent);
            SetInstanceVariable(st, "name", Text("Student " + std::to_string(s)));
            SetInstanceVariable(st, "username", Text(User(s)));
            SetInstanceVariable(st, "show", ZVRValue::Bool(true));
            SetInstanceVariable(st, "color", Num(255));
            SetElement(list, s, Array({Text("S"), Num(0), st}));
        }
        SetInstanceVariable(Call(g_Func_instance_find, {Num(kSidebar), Num(0)}), "list", list);
        SetInstanceVariable(Call(g_Func_instance_find, {Num(kDashboard), Num(0)}), "known_colors", Array({}));
        const ZVRValue panel = Create(kPanel);
        SetInstanceVariable(panel, "x", Num(Number(BuiltinVariable("room_width")) - kPanelW - 20));
        SetInstanceVariable(panel, "y", Num(120));
        SetInstanceVariable(panel, "w", Num(kPanelW));
        SetInstanceVariable(panel, "h", Num(kPanelH));
        SetInstanceVariable(panel, "version", Text("progress"));
        body(panel, frames);
    });
}

void BM_ProgressData(benchmark::State& state) {
    InClass([&](const ZVRValue& panel, const HarnessFrames&) {
        for (auto _ : state) RunScript(ktl_Script_sc_dashboard_progress_data, InstanceOf(panel));
        const int entries = Length(InstanceVariable(panel, "progress_array"));
        state.counters["courses"] = entries;
        if (entries != kStudents * kCourses) state.SkipWithError("not every course was read");
    });
}
BENCHMARK(BM_ProgressData)->Unit(benchmark::kMillisecond);

void BM_ProgressDraw(benchmark::State& state) {
    InClass([&](const ZVRValue& panel, const HarnessFrames&) {
        RunScript(ktl_Script_sc_dashboard_progress_data, InstanceOf(panel));
        const ZVRValue surface = Call(g_Func_surface_create, {Num(kPanelW), Num(kPanelH)});
        for (auto _ : state) {
            // The panel's redraw: its content script into its surface.
            Call(g_Func_surface_set_target, {surface});
            Call(g_Func_draw_clear, {Global("primary")});
            RunScript(ktl_Script_sc_draw_dashboard_progress, InstanceOf(panel), {panel, Num(0)});
            Call(g_Func_surface_reset_target, {});
        }
        const int strips = Length(InstanceVariable(panel, "area_drawn"));
        state.counters["strips"] = strips;
        if (strips != kStudents * (kCourses + 1)) state.SkipWithError("not every strip was drawn");
        Call(g_Func_surface_free, {surface});
    });
}
BENCHMARK(BM_ProgressDraw)->Unit(benchmark::kMillisecond);

void BM_ProgressHoveredFrame(benchmark::State& state) {
    const bool paintEveryFrame = state.range(0) != 0;
    InClass([&](const ZVRValue& panel, const HarnessFrames& frames) {
        RunScript(ktl_Script_sc_dashboard_progress_data, InstanceOf(panel));
        SetInstanceVariable(panel, "update", ZVRValue::Bool(true));
        const double x = Number(InstanceVariable(panel, "x")) + kPanelW / 2;
        const double y = Number(InstanceVariable(panel, "y")) + kPanelH / 2;
        Harness_Act(json::array({{{"pointer", {x, y}}}, {{"steps", 3}}}).dump());
        if (!Truthy(InstanceVariable(panel, "hover"))) state.SkipWithError("the pointer is not over the panel");
        for (auto _ : state) {
            if (paintEveryFrame) SetInstanceVariable(panel, "update", ZVRValue::Bool(true));
            frames(1);
        }
    });
}
BENCHMARK(BM_ProgressHoveredFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

// The course room's "Share with Students" page built for a large teacher's
// account: 150 and 300 students, each holding a 200-row copy of the course
// (every third one modified), so that every row runs a full comparison of
// two course files. Doubling the students should at most double the time.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "app/core/Calls.h"
#include "app/core/Scripts.h"
#include "bench/support/AppBench.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/memory/MemoryManager.h"
#include "tests/app/harness/Harness.h"
#include "tests/app/harness/SaveArea.h"

namespace {

using namespace tovarin::rt;
using kt::bench::Builtin;

constexpr int kRows = 200;
constexpr int kCourse = 20, kPersistent = 54, kStudent = 62, kViewPicker = 71;
constexpr int kRoomCourseEditor = 8;
constexpr double kPageShare = 3, kNoPage = -1;
constexpr const char* kAccount = "ann@example.org";

ZVRValue N(double v) { return ZVRValue{v}; }

const HarnessFrames* g_frames = nullptr;
SaveArea* g_area = nullptr;

// A course file of 200 rows; `minutes` is every row's estimated time.
std::string CourseFile(int minutes) {
    std::string content;
    for (int i = 0; i < kRows; ++i) {
        if (i) content += ",";
        content += "\"" + std::to_string(i) + "\":[\"Essay " + std::to_string(i) + "\",\"Write it\"," +
                   std::to_string(minutes) + "," + std::to_string(46010 + i) +
                   ",2,\"progress\",-1,0,\"carried\",-1,\"tasks\",0,0,0]";
    }
    return "{\"content\":{" + content +
           "},\"settings\":{\"main\":[\"Biology\",46000,46300,\"automatic\",\"1111100\",3,16711680,false,\"\",0]}}";
}

void SwitchTo(double page) {
    const ZVRValue tabs = Builtin("instance_find", {N(kViewPicker), N(0)});
    SetInstanceVariable(tabs, "selection_was", InstanceVariable(tabs, "selection"));
    SetInstanceVariable(tabs, "selection", N(page));
    Call(g_Func_event_user, {N(1)}, InstanceOf(tabs));
}

// `count` students in an order other than the sidebar's, each with a copy.
std::vector<ZVRValue> MakeStudents(int count) {
    std::vector<ZVRValue> students;
    const std::string same = CourseFile(30), modified = CourseFile(45);
    for (int i = 0; i < count; ++i) {
        const std::string name = "student" + std::to_string(i);
        g_area->Write(name + "/c1.course", i % 3 == 0 ? modified : same);
        const ZVRValue s = Builtin("instance_create_layer", {N(0), N(0), Text("la_9"), N(kStudent)});
        SetInstanceVariable(s, "username", Text(name));
        SetInstanceVariable(s, "order", N((i * 7919) % count));
        SetInstanceVariable(s, "courses", Array({Text("c1.course")}));
        students.push_back(s);
    }
    return students;
}

void BM_BuildSharePage(benchmark::State& state) {
    const std::vector<ZVRValue> students = MakeStudents(int(state.range(0)));
    (*g_frames)(1);
    for (auto _ : state) {
        SwitchTo(kPageShare);
        state.PauseTiming();
        SwitchTo(kNoPage);
        // The destroyed widgets leave the instance table at the frame's end.
        (*g_frames)(1);
        state.ResumeTiming();
    }
    for (const ZVRValue& s : students) Builtin("instance_destroy", {s});
    (*g_frames)(1);
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_BuildSharePage)->Arg(150)->Arg(300)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

}  // namespace

int main(int argc, char** argv) {
    MemoryManager::Init();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    SaveArea area;
    g_area = &area;
    area.Write(std::string(kAccount) + "/c1.course", CourseFile(30));
    Harness_Run(R"({"m_height": 16})", [](const HarnessFrames& frames) {
        g_frames = &frames;
        SetGlobal("accounts", Array({Array({ZVRValue::Bool(false), Text("Ann"), ZVRValue::Bool(false), Text(kAccount),
                                            Text("secret1"), ZVRValue::Bool(false)})}));
        const ZVRValue course = Builtin("instance_create_layer", {N(0), N(0), Text("la_10"), N(kCourse)});
        SetInstanceVariable(course, "unique_id", Text("c1"));
        SetInstanceVariable(BuiltinVariable("id", FirstInstance(kPersistent)), "course_id", course);
        Builtin("room_goto", {N(kRoomCourseEditor)});
        frames(2);
        // The page the room began on is not measured.
        SwitchTo(kNoPage);
        frames(2);
        benchmark::RunSpecifiedBenchmarks();
    });
    benchmark::Shutdown();
    return 0;
}

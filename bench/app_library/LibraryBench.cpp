// The course library's table on a list of 10,000 published courses, as the
// course room's Import page holds it: a "LIBRARY:CONTENTS:" reply decoded,
// put in the grid and sorted by name (aim: under 200 ms), and one search
// keystroke over the four searched columns (aim: under 16 ms, one frame).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "app/core/Calls.h"
#include "bench/support/AppBench.h"
#include "runtime/core/code/FunctionTable.h"
#include "tests/app/harness/Harness.h"

namespace {

using namespace tovarin::rt;
using kt::bench::Builtin;
using kt::bench::g_frames;

constexpr int kCourses = 10000;
constexpr int kDataViewer = 22, kViewPicker = 71;
constexpr int kRoomCourseEditor = 8;
constexpr double kEventStep = 3, kNoPage = -1;

ZVRValue N(double v) { return ZVRValue{v}; }

// The list reply's JSON: names in no order, escaped "&" in some.
std::string LibraryList() {
    std::string rows;
    for (int i = 0; i < kCourses; ++i) {
        const int k = (i * 7919) % kCourses;
        if (i) rows += ",";
        rows += "{\"course_name\":\"Course " + std::to_string(k) + (k % 10 == 0 ? " QwErTy[AND] more" : "") +
                "\",\"downloads\":" + std::to_string(k % 500) + ",\"user\":\"teacher" + std::to_string(k % 97) +
                "@school.org\",\"course_id\":\"" + std::to_string(46000 + k) + ".1.course\"," +
                "\"course_description\":\"Weekly readings and problem sets, unit " + std::to_string(k % 40) + "\"}";
    }
    return "{\"courses\":[" + rows + "]}";
}

CInstance* Table() { return FirstInstance(kDataViewer); }

void BM_LoadLibraryList(benchmark::State& state) {
    const ZVRValue reply = Text(LibraryList());
    for (auto _ : state) {
        SetInstanceVariable(BuiltinVariable("id", Table()), "raw_content", reply);
        Call(g_Func_event_user, {N(0)}, Table());
    }
}
BENCHMARK(BM_LoadLibraryList)->Unit(benchmark::kMillisecond);

// One keystroke: the search field's text changes and the next Step searches.
void BM_SearchKeystroke(benchmark::State& state) {
    SetInstanceVariable(BuiltinVariable("id", Table()), "raw_content", Text(LibraryList()));
    Call(g_Func_event_user, {N(0)}, Table());
    const ZVRValue search = InstanceVariable(BuiltinVariable("id", Table()), "search_id");
    const char* queries[] = {"un", "unit 1", "teacher4", "more"};
    int q = 0;
    for (auto _ : state) {
        SetInstanceVariable(search, "text_actual", Text(queries[q++ % 4]));
        SetInstanceVariable(search, "change", ZVRValue::Bool(true));
        Call(g_Func_event_perform, {N(kEventStep), N(0)}, Table());
    }
}
BENCHMARK(BM_SearchKeystroke)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return kt::bench::RunInTovarin(argc, argv, R"({"m_height": 16})", [](const HarnessFrames& frames) {
        Builtin("room_goto", {N(kRoomCourseEditor)});
        frames(2);
        // The page the room began on is not measured.
        const ZVRValue tabs = Builtin("instance_find", {N(kViewPicker), N(0)});
        SetInstanceVariable(tabs, "selection_was", InstanceVariable(tabs, "selection"));
        SetInstanceVariable(tabs, "selection", N(kNoPage));
        Call(g_Func_event_user, {N(1)}, InstanceOf(tabs));
        frames(2);
        Builtin("instance_create_layer", {N(0), N(0), Text("la_10"), N(kDataViewer)});
    });
}

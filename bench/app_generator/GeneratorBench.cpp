// The assignment generator in a loaded Tovarin: one build of a 500-item
// preview over three types, each with a coded name, a two-line description
// and five coded tasks (the type editor asks for a build on every
// keystroke, so one must fit in a 16.7 ms frame); and the smart-code
// expander on texts of 5 to 40 codes, which should grow linearly.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "app/core/Calls.h"
#include "app/core/Scripts.h"
#include "bench/support/AppBench.h"
#include "runtime/core/code/FunctionTable.h"
#include "tests/app/harness/Harness.h"

namespace {

using namespace tovarin::rt;
using kt::bench::Builtin;
using kt::bench::g_frames;

constexpr int kItems = 500, kTypes = 3, kTasks = 5;
constexpr int kPreview = 2;
constexpr double kPreviewWidth = 400;

ZVRValue N(double v) { return ZVRValue{v}; }

// Five coded tasks as the type editor stores them.
ZVRValue TaskList() {
    const ZVRValue list = Builtin("ds_list_create", {});
    for (int j = 0; j < kTasks; ++j)
        Builtin("ds_list_add", {list, Text("Read pages <range," + std::to_string(1 + 10 * j) +
                                           ",10> and answer question <basic,1,a,1> of part <loop,1,I,n,4>")});
    const ZVRValue text = Builtin("ds_list_write", {list});
    Builtin("ds_list_destroy", {list});
    return text;
}

ZVRValue NewPreview() {
    const ZVRValue preview = Builtin("instance_create_layer", {N(0), N(0), Text("la_10"), N(kPreview)});
    ZVRValue names = Array({}), descriptions = Array({}), tasks = Array({}), minutes = Array({}), weights = Array({});
    const ZVRValue taskList = TaskList();
    for (int t = 0; t < kTypes; ++t) {
        SetElement(names, t, Text("Type " + std::to_string(t) + " homework <basic,1,n,1>"));
        SetElement(descriptions, t,
                   Text("Week <loop,1,n,repeat,3>: read the chapter, take notes on each section and bring "
                        "questions to the seminar for discussion"));
        SetElement(tasks, t, taskList);
        SetElement(minutes, t, Text("45"));
        SetElement(weights, t, Text("2"));
    }
    ZVRValue indent = Array({});
    for (int i = 0; i < kItems; ++i) SetElement(indent, i, N(i % kTypes));
    SetInstanceVariable(preview, "w", N(kPreviewWidth));
    SetInstanceVariable(preview, "name", names);
    SetInstanceVariable(preview, "description", descriptions);
    SetInstanceVariable(preview, "tasks", tasks);
    SetInstanceVariable(preview, "time_weight", minutes);
    SetInstanceVariable(preview, "mark_weight", weights);
    SetInstanceVariable(preview, "tiers", N(kTypes));
    SetInstanceVariable(preview, "indent", indent);
    SetInstanceVariable(preview, "item_count", N(kItems));
    return preview;
}

void BM_BuildFiveHundredItems(benchmark::State& state) {
    const ZVRValue preview = NewPreview();
    CInstance* self = InstanceOf(preview);
    Call(g_Func_draw_set_font, {Global("font_main")});
    for (auto _ : state) {
        Call(g_Func_event_user, {N(0)}, self);
        state.PauseTiming();
        (*g_frames)(1);
        state.ResumeTiming();
    }
    state.counters["items"] = Length(Builtin("variable_instance_get", {preview, Text("list")}));
    Builtin("instance_destroy", {preview});
}
BENCHMARK(BM_BuildFiveHundredItems)->Unit(benchmark::kMillisecond);

// A text of n codes of the three kinds, expanded for item 7.
void BM_ExpandCodes(benchmark::State& state) {
    std::string text;
    const char* const kCodes[] = {"<basic,1,I,1>", "<loop,2,n,a,4>", "<range,11,5>", "<loop,1,n,repeat,3>"};
    for (int k = 0; k < state.range(0); ++k) text += std::string("part ") + kCodes[k % 4] + " ";
    const ZVRValue value = Text(text);
    for (auto _ : state)
        benchmark::DoNotOptimize(
            RunScript(ktl_Script_sc_assignment_generator_filter_text, nullptr, {value, N(7), ZVRValue::Bool(false)}));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ExpandCodes)->Arg(5)->Arg(10)->Arg(20)->Arg(40)->Complexity(benchmark::oN)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return kt::bench::RunInTovarin(argc, argv, "{}", [](const HarnessFrames& frames) {
        Builtin("room_goto", {N(8)});
        frames(2);
    });
}

// Per-frame work of the application's widgets in a loaded Tovarin: the
// controller's cursor step over a busy screen, where every rule must be
// tried before the last one holds, and the back-on-track panel's content
// over a long list of which only a few rows are in view.
#include <benchmark/benchmark.h>

#include <vector>

#include "app/core/Calls.h"
#include "app/core/CoreEvents.h"
#include "app/core/Scripts.h"
#include "bench/support/AppBench.h"
#include "runtime/core/code/FunctionTable.h"
#include "tests/app/harness/Harness.h"

namespace {

using namespace tovarin::rt;
using kt::bench::Builtin;
using kt::bench::g_frames;

ZVRValue N(double v) { return ZVRValue{v}; }

ZVRValue Make(int object, double x, double y, double w, double h) {
    const ZVRValue i = Builtin("instance_create_layer", {N(x), N(y), Text("la_10"), N(object)});
    SetInstanceVariable(i, "w", N(w));
    SetInstanceVariable(i, "h", N(h));
    return i;
}

void DestroyAll(std::initializer_list<int> objects) {
    for (int object : objects) Builtin("instance_destroy", {N(object)});
    (*g_frames)(1);
}

// 300 text fields away from the mouse and 500 days-view blocks of which
// only the last is dragged: the step walks every rule to the last.
void BM_CursorStep(benchmark::State& state) {
    DestroyAll({64, 24, 26, 41, 17, 63});
    for (int i = 0; i < 300; ++i) {
        const ZVRValue field = Make(64, 2000 + i, 2000, 100, 20);
        SetInstanceVariable(field, "readonly", ZVRValue::Bool(false));
        SetInstanceVariable(field, "disabled", ZVRValue::Bool(false));
    }
    for (int i = 0; i < 499; ++i) Make(24, i, 0, 10, 10);
    SetInstanceVariable(Make(26, 0, 0, 10, 10), "change", ZVRValue::Bool(true));
    CInstance* controller = FirstInstance(54);
    SetInstanceVariable(BuiltinVariable("id", controller), "url_link", Text(""));
    for (auto _ : state) {
        ZVRValue result;
        ktl_Object_ob_persistent_Step_0(controller, controller, result, 0, nullptr);
    }
    DestroyAll({64, 24, 26});
}
BENCHMARK(BM_CursorStep)->Unit(benchmark::kMicrosecond);

// 1,000 rows of 60 pixels in a 600 pixel panel: ten in view.
void BM_BackOnTrackList(benchmark::State& state) {
    DestroyAll({41, 17, 63});
    SetGlobal("height_mid", N(20));
    SetGlobal("event_height_max", N(16));
    const ZVRValue panel = Make(63, 0, 0, 400, 600);
    ZVRValue ids = Array({});
    for (int i = 0; i < 1000; ++i) {
        const ZVRValue row = Make(41, 0, 0, 400, 60);
        SetInstanceVariable(row, "h", N(59));
        SetElement(ids, i, row);
    }
    SetInstanceVariable(BuiltinVariable("id", FirstInstance(54)), "list_of_tasks_to_get_back_on_track_ids", ids);
    CInstance* self = InstanceOf(panel);
    RunScript(ktl_Script_sc_draw_back_on_track, self, {panel, N(0)});
    for (auto _ : state) benchmark::DoNotOptimize(RunScript(ktl_Script_sc_draw_back_on_track, self, {panel, N(0)}));
    DestroyAll({41, 17, 63});
}
BENCHMARK(BM_BackOnTrackList)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return kt::bench::RunInTovarin(argc, argv, "{}", [](const HarnessFrames& frames) {
        Builtin("room_goto", {N(10)});
        frames(2);
    });
}

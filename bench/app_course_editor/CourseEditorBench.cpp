// The course editor on a course of 200 rows in a loaded Tovarin: its
// creation with every row's widgets, a Step with nothing changed, a Step
// whose activation pass runs with one row open, a frame while a row is
// dragged (every row painted), and the save. A Step must
// stay well inside a 16.7 ms frame.
#include <benchmark/benchmark.h>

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

constexpr int kRows = 200;
constexpr int kCourseEditor = 16, kCourse = 20, kPersistent = 54;

ZVRValue N(double v) { return ZVRValue{v}; }

ZVRValue ListText(const ZVRValue& value) {
    const ZVRValue list = Builtin("ds_list_create", {});
    Builtin("ds_list_add", {list, value});
    const ZVRValue text = Builtin("ds_list_write", {list});
    Builtin("ds_list_destroy", {list});
    return text;
}

// The open course: 200 dated rows of one task each.
void OpenCourse() {
    const ZVRValue course = Builtin("instance_create_layer", {N(0), N(0), Text("la_10"), N(kCourse)});
    const ZVRValue progress = ListText(ZVRValue::Bool(false)), tasks = ListText(Text("Read"));
    ZVRValue rows = Array({});
    for (int i = 0; i < kRows; ++i)
        SetElement(rows, i,
                   Array({Text("Assignment"), Text("About it"), N(30), N(46000 + i / 10), N(1), progress, N(-1), N(0),
                          Text(""), N(-1), tasks, N(0), N(0), N(0)}));
    SetInstanceVariable(course, "unique_id", Text("bench"));
    SetInstanceVariable(course, "course_start", N(46000));
    SetInstanceVariable(course, "course_end", N(46100));
    SetInstanceVariable(course, "course_content", rows);
    SetInstanceVariable(BuiltinVariable("id", FirstInstance(kPersistent)), "course_id", course);
}

ZVRValue NewEditor() { return Builtin("instance_create_layer", {N(0), N(0), Text("la_10"), N(kCourseEditor)}); }

void Step(CInstance* editor) {
    ZVRValue result;
    ktl_Object_ob_course_editor_Step_0(editor, editor, result, 0, nullptr);
}

// Nothing changed since the last frame's Draw Begin cleared the request.
void BM_StepQuiet(benchmark::State& state) {
    const ZVRValue editor = NewEditor();
    (*g_frames)(2);
    CInstance* self = InstanceOf(editor);
    for (auto _ : state) {
        SetInstanceVariable(editor, "update", ZVRValue::Bool(false));
        Step(self);
    }
    Builtin("instance_destroy", {editor});
}
BENCHMARK(BM_StepQuiet)->Unit(benchmark::kMicrosecond);

// One row open near the top: every step the pass wakes it and puts the
// other 199 to sleep again.
void BM_StepOneRowOpen(benchmark::State& state) {
    const ZVRValue editor = NewEditor();
    (*g_frames)(2);
    ZVRValue dropdown = Builtin("variable_instance_get", {editor, Text("dropdown")});
    SetElement(dropdown, 3, ZVRValue::Bool(true));
    SetInstanceVariable(editor, "dropdown", dropdown);
    CInstance* self = InstanceOf(editor);
    for (auto _ : state) {
        SetInstanceVariable(editor, "update", ZVRValue::Bool(true));
        Step(self);
    }
    Builtin("instance_destroy", {editor});
}
BENCHMARK(BM_StepOneRowOpen)->Unit(benchmark::kMicrosecond);

// A whole frame while a row is dragged: Draw Begin paints every one of
// the 200 rows and the ghost into the editor's surface each frame.
void BM_FrameWhileDragging(benchmark::State& state) {
    const ZVRValue editor = NewEditor();
    (*g_frames)(2);
    SetInstanceVariable(editor, "selected", N(5));
    SetInstanceVariable(editor, "dragging", ZVRValue::Bool(true));
    for (auto _ : state) (*g_frames)(1);
    SetInstanceVariable(editor, "dragging", ZVRValue::Bool(false));
    Builtin("instance_destroy", {editor});
}
BENCHMARK(BM_FrameWhileDragging)->Unit(benchmark::kMillisecond);

// Last: destroyed instances stay in the runtime's instance table for the
// rest of the run, and every one of the 30-odd editors made here would slow
// the lookups the Steps above measure.
void BM_CreateWithWidgets(benchmark::State& state) {
    for (auto _ : state) {
        const ZVRValue editor = NewEditor();
        state.PauseTiming();
        Builtin("instance_destroy", {editor});
        // The destroyed widgets leave the instance table at the frame's end.
        (*g_frames)(1);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CreateWithWidgets)->Unit(benchmark::kMillisecond);

void BM_Save(benchmark::State& state) {
    const ZVRValue editor = NewEditor();
    (*g_frames)(2);
    CInstance* self = InstanceOf(editor);
    for (auto _ : state) Call(g_Func_event_user, {N(0)}, self);
    Builtin("instance_destroy", {editor});
}
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return kt::bench::RunInTovarin(argc, argv, "{}", [](const HarnessFrames& frames) {
        Builtin("room_goto", {N(8)});
        frames(2);
        SetGlobal("accounts", Array({Array({ZVRValue::Bool(false), Text("Ann"), ZVRValue::Bool(false),
                                            Text("ann@example.org"), Text("secret1"), ZVRValue::Bool(false)})}));
        OpenCourse();
    });
}

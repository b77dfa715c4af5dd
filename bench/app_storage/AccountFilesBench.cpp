// The account's stored files at the sizes an account reaches: every course
// saved and loaded (each re-plan saves all of them), and the cipher over a
// preferences-sized text, which must stay linear. Run from the build folder,
// where the packed data file lies.
#include <benchmark/benchmark.h>

#include <string>

#include "app/core/Calls.h"
#include "app/core/Scripts.h"
#include "bench/support/CourseRows.h"
#include "shared/TextCipher.h"
#include "tests/app/harness/Harness.h"
#include "tests/app/harness/SaveArea.h"

namespace {

using namespace tovarin::rt;

// Both course benchmarks report kCourses * kRows = 10,000 items per iteration, so their item rate
// is a rate of course rows.
constexpr int kCourses = 50, kRows = 200;
constexpr double kCourse = 20;

ZVRValue Num(double v) { return ZVRValue{v}; }

// The counter c is passed on to FillCourse, so it runs over the same 0 to 49 that
// BM_LoadEveryCourse uses for its ids; change the two together.
void MakeCourses() {
    for (int c = 0; c < kCourses; ++c) {
        const ZVRValue course = Call(g_Func_instance_create_layer, {Num(0), Num(0), Text("la_10"), Num(kCourse)});
        kt::bench::FillCourse(course, c, kRows);
    }
}

void SignIn() {
    SetGlobal("accounts", Array({Array({ZVRValue::Bool(true), Text("Ann"), ZVRValue::Bool(true), Text("ann@x.org"),
                                        Text("pw"), ZVRValue::Bool(true)})}));
}

// Swapping in an empty array drops whatever a save queued, so the next timed save does not start
// with a longer queue than the last.
void ClearQueue() {
    const ZVRValue controller = Call(g_Func_instance_find, {Num(54), Num(0)});
    SetInstanceVariable(controller, "upload_array", Array({}));
}

void BM_SaveEveryCourse(benchmark::State& state) {
    SaveArea area;
    Harness_Run("{}", [&](const HarnessFrames&) {
        SignIn();
        MakeCourses();
        for (auto _ : state) {
            RunScript(ktl_Script_sc_save_courses, nullptr);
            state.PauseTiming();
            ClearQueue();
            state.ResumeTiming();
        }
    });
    state.SetItemsProcessed(state.iterations() * kCourses * kRows);
}
BENCHMARK(BM_SaveEveryCourse)->Unit(benchmark::kMillisecond);

void BM_LoadEveryCourse(benchmark::State& state) {
    SaveArea area;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        SignIn();
        MakeCourses();
        // One untimed save puts the files in place that the timed loads read back.
        RunScript(ktl_Script_sc_save_courses, nullptr);
        const ZVRValue ids = Call(g_Func_ds_list_create, {});
        for (int c = 0; c < kCourses; ++c) Call(g_Func_ds_list_add, {ids, Text("course" + std::to_string(c))});
        for (auto _ : state) {
            state.PauseTiming();
            // Destroying by object index removes every course, whether from MakeCourses or from
            // the previous load. The frame after it runs while the clock is stopped, so the
            // clean-up is not charged to the load.
            Call(g_Func_instance_destroy, {Num(kCourse)});
            frames(1);
            state.ResumeTiming();
            RunScript(ktl_Script_sc_load_courses, nullptr, {ids});
        }
        // A ds_list is not garbage collected, so it is freed by hand.
        Call(g_Func_ds_list_destroy, {ids});
    });
    state.SetItemsProcessed(state.iterations() * kCourses * kRows);
}
BENCHMARK(BM_LoadEveryCourse)->Unit(benchmark::kMillisecond)->Iterations(20);

std::string Printable(size_t n) {
    std::string text;
    text.reserve(n);
    // 7 and 95 share no factor, so the text steps through all 95 printable ASCII characters before
    // it repeats: i = 1 gives 39, i = 13 gives 123 and i = 14 wraps round to 35.
    for (size_t i = 0; i < n; ++i) text += char(32 + (i * 7) % 95);
    return text;
}

void BM_Encipher(benchmark::State& state) {
    const std::string text = Printable(size_t(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(tovarin::shared::encipher(text));
    state.SetBytesProcessed(state.iterations() * state.range(0));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_Encipher)->Arg(5 << 10)->Arg(10 << 10)->Arg(20 << 10)->Complexity(benchmark::oN);

void BM_Decipher(benchmark::State& state) {
    // The text is enciphered once, outside the loop. The byte rate counts the plain length, which
    // keeps it comparable with BM_Encipher.
    const std::string text = tovarin::shared::encipher(Printable(size_t(state.range(0))));
    for (auto _ : state) benchmark::DoNotOptimize(tovarin::shared::decipher(text));
    state.SetBytesProcessed(state.iterations() * state.range(0));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_Decipher)->Arg(5 << 10)->Arg(10 << 10)->Arg(20 << 10)->Complexity(benchmark::oN);

}  // namespace

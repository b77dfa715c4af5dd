// The days view's course-work blocks in the week view of a loaded Tovarin:
// - 100 blocks whose descriptions are 5 KB with 20 links: a frame in which
//   nothing changed (`frame_ms`, under 1 ms of the blocks' own work), and a
//   frame in which the area asks every block to repaint (within 16.7 ms);
//   the resting frame also as a window runs it, where the frame's commands
//   are left out when they would draw the picture already shown;
// - one applied due-date drag move of a block over the scheduler's typical
//   world set up by the event box benchmarks: the re-plan (`ai_change_ms`,
//   the rebuild of the view's objects included) is reported beside the
//   block's own work (`block_ms`), which must stay under 1 ms.
// Each benchmark removes what it made, so the others see their own world.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/core/Calls.h"
#include "app/days/CourseWorkBlockFrame.h"
#include "bench/app_days/DaysBench.h"
#include "runtime/core/gc/GCGeneration.h"
#include "runtime/core/gc/GCThread.h"
#include "runtime/core/gc/GarbageCollector.h"
#include "runtime/core/support/ProcessFlags.h"
#include "runtime/graphics/opengl/GLCommandLog.h"

namespace {

using namespace tovarin::rt;
using Clock = std::chrono::steady_clock;

constexpr int kCourse = 20, kBlock = 26, kDaysBottom = 27, kDays = 29;
constexpr int kBlocks = 100, kLinks = 20, kDescriptionBytes = 5000;

ZVRValue N(double v) { return ZVRValue{v}; }
ZVRValue B(bool v) { return ZVRValue::Bool(v); }
ZVRValue Make(int object) { return Call(g_Func_instance_create_layer, {N(0), N(0), Text("la_10"), N(object)}); }
ZVRValue First(int object) { return Call(g_Func_instance_find, {N(object), N(0)}); }
int Count(int object) { return int(Number(Call(g_Func_instance_number, {N(object)}))); }

// About 5 KB of words with 20 web addresses among them.
std::string LongDescription() {
    std::string text;
    int links = 0;
    while (text.size() < kDescriptionBytes) {
        text += "Read the next section and write down the questions it raises. ";
        if (links < kLinks && text.size() > size_t(links + 1) * kDescriptionBytes / (kLinks + 1)) {
            text += "https://example.org/notes/" + std::to_string(links++) + " ";
        }
    }
    return text;
}

struct Week {
    ZVRValue course;
};

// A course of 100 rows shown as 100 blocks over the week.
Week MakeBlocks() {
    const double first = Number(InstanceVariable(First(kDays), "view_start_date"));
    const ZVRValue course = Make(kCourse);
    const std::string description = LongDescription();
    ZVRValue content = Array({});
    for (int r = 0; r < kBlocks; ++r)
        SetElement(content, r,
                   Array({Text("Item"), Text(description), N(60), N(first + r % 7), N(0), Text(""), N(-1), N(0),
                          Text(""), N(-1), Text(""), N(-1), N(0), N(0)}));
    SetInstanceVariable(course, "course_content", content);
    SetInstanceVariable(course, "color", N(0x40A0E0));
    SetInstanceVariable(course, "course_name", Text("Course"));
    SetInstanceVariable(course, "order", N(99));
    SetInstanceVariable(course, "start_times", Array({}));
    SetInstanceVariable(course, "end_times", Array({}));
    for (int r = 0; r < kBlocks; ++r) {
        const ZVRValue block = Make(kBlock);
        SetInstanceVariable(block, "course", course);
        SetInstanceVariable(block, "course_item", N(r));
        SetInstanceVariable(block, "start_date", N(first + r % 7));
        SetInstanceVariable(block, "title", Text("Item"));
        SetInstanceVariable(block, "description", Text(description));
    }
    return {course};
}

void RemoveBlocks(const Week& week) {
    std::vector<ZVRValue> mine;
    const int n = Count(kBlock);
    for (int i = 0; i < n; ++i) {
        const ZVRValue b = Call(g_Func_instance_find, {N(kBlock), N(i)});
        if (Number(InstanceVariable(b, "course")) == Number(week.course)) mine.push_back(b);
    }
    for (const ZVRValue& b : mine) Call(g_Func_instance_destroy, {b});
    Call(g_Func_instance_destroy, {week.course});
}

// Tells a profiler started with `perf record -D -1 --control=fifo:PATH` to
// sample only the timed frames (APP_DAYS_PERF_CTL=PATH): the blocks' set-up
// and first paint would otherwise fill the profile of a resting frame.
void ProfilerControl(const char* word) {
    const char* path = std::getenv("APP_DAYS_PERF_CTL");
    if (!path) return;
    if (FILE* fifo = std::fopen(path, "w")) {
        std::fprintf(fifo, "%s\n", word);
        std::fclose(fifo);
    }
}

// Collects everything once, as a window that has rested a while has done.
// A headless run makes the blocks with automatic collection off, so the
// blocks' tens of thousands of objects (and, from the second run of a
// benchmark on, the blocks the run before removed) would otherwise be
// marked and promoted generation by generation, and the removed ones found
// only by the oldest generation's collection, inside the timed frames: four
// collections of them each run, which a resting window never pays.
void SettleCollector() {
    DoGenerationalGC(GC_NUM_GENERATIONS - 1);
    if (g_UseMultithreadedGC) GC_ReclaimAll();
}

// How the timed frames reach OpenGL.
enum class Drawing {
    // As a headless run draws: every frame's commands run.
    kEveryFrame,
    // As the window's view brackets each frame: its commands are held until
    // its end and left out when they would draw the picture already shown
    // (the frame's events run all the same).
    kAsTheWindow,
};

// A frame per iteration; `repaint` asks the area to repaint every block.
void Frames(benchmark::State& state, bool repaint, Drawing drawing = Drawing::kEveryFrame) {
    const HarnessFrames& frames = *CourseBlockBenchFrames();
    const Week week = MakeBlocks();
    Harness_Act("[{\"pointer\": [0, 0]}]");
    frames(3);
    const ZVRValue area = First(kDaysBottom);
    const bool held = drawing == Drawing::kAsTheWindow;
    if (held) GLCommandLog::SetEnabled(true);
    const uint64_t drawnBefore = GLCommandLog::FramesDrawn(), leftOutBefore = GLCommandLog::FramesReused();
    // A headless run leaves automatic collection off, so without this the
    // frames would pay for fresh memory (page faults, a growing heap) and
    // never for the collector's steps; the window collects every frame.
    const bool collecting = g_fDoGC;
    g_fDoGC = true;
    SettleCollector();
    ProfilerControl("enable");
    for (auto _ : state) {
        if (repaint) SetInstanceVariable(area, "update", B(true));
        if (held) GLCommandLog::BeginFrame();
        frames(1);
        if (held) GLCommandLog::EndFrame(true);
    }
    ProfilerControl("disable");
    g_fDoGC = collecting;
    if (held) {
        state.counters["frames_drawn"] = double(GLCommandLog::FramesDrawn() - drawnBefore);
        state.counters["frames_left_out"] = double(GLCommandLog::FramesReused() - leftOutBefore);
        GLCommandLog::SetEnabled(false);
    }
    state.counters["blocks"] = Count(kBlock);
    // To compare builds pixel for pixel: the last frame as a PNG in the
    // temporary folder's "tovarin-frames".
    if (const char* name = std::getenv("APP_DAYS_FRAME_PNG"))
        Harness_Frame().SavePNG(std::string(name) + (repaint ? "-repaint" : "-idle"));
    RemoveBlocks(week);
    frames(1);
}

// The block that holds the drag now (the re-plan replaces it every move).
CInstance* Dragged() {
    const int n = Count(kBlock);
    for (int i = 0; i < n; ++i) {
        const ZVRValue b = Call(g_Func_instance_find, {N(kBlock), N(i)});
        if (Truthy(InstanceVariable(b, "change"))) return InstanceOf(b);
    }
    return nullptr;
}

// One drag move per iteration between the first two columns of the week.
void BM_CourseBlockDragMove(benchmark::State& state) {
    CInstance* first = nullptr;
    const int n = Count(kBlock);
    for (int i = 0; i < n && !first; ++i) {
        const ZVRValue b = Call(g_Func_instance_find, {N(kBlock), N(i)});
        if (Number(InstanceVariable(b, "object_index")) == kBlock) first = InstanceOf(b);
    }
    if (!first) {
        state.SkipWithError("no course-work block in the shown week");
        return;
    }
    SetInstanceVariable(BuiltinVariable("id", first), "change", B(true));
    const ZVRValue area = First(kDaysBottom);
    const double x = Number(InstanceVariable(area, "x")), dayW = Number(InstanceVariable(area, "day_w"));
    const double y = Number(InstanceVariable(area, "y")) + 5;
    tovarin::days::SetCourseBlockReplan(TimedReplan);
    g_replanSeconds = 0;
    double total = 0;
    int column = 1, applied = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CInstance* self = Dragged();
        // A user event no block handles, to place the pointer.
        Harness_Act("[{\"user_event\": {\"object\": \"ob_day_course_event\", \"event\": 0, \"mouse_x\": " +
                    std::to_string(int(x + dayW * (column + 0.5))) + ", \"mouse_y\": " + std::to_string(int(y)) +
                    "}}]");
        column = 1 - column;
        const double before = g_replanSeconds;
        state.ResumeTiming();
        const Clock::time_point start = Clock::now();
        ZVRValue result;
        if (self) ktl_Object_ob_day_course_event_Other_24(self, self, result, 0, nullptr);
        total += std::chrono::duration<double>(Clock::now() - start).count();
        applied += g_replanSeconds != before;
    }
    tovarin::days::SetCourseBlockReplan(nullptr);
    if (CInstance* self = Dragged()) SetInstanceVariable(BuiltinVariable("id", self), "change", B(false));
    const double moves = double(state.iterations());
    state.counters["ai_change_ms"] = applied ? 1000 * g_replanSeconds / applied : 0;
    state.counters["block_ms"] = 1000 * (total - g_replanSeconds) / moves;
    state.counters["applied_moves"] = applied;
}
BENCHMARK(BM_CourseBlockDragMove)->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_CourseBlocksIdleFrame(benchmark::State& state) { Frames(state, false); }
BENCHMARK(BM_CourseBlocksIdleFrame)->Unit(benchmark::kMillisecond);

// The resting frame as a window runs it: the frames whose commands would
// draw the picture already shown are left out after their events.
void BM_CourseBlocksIdleFrameInAWindow(benchmark::State& state) { Frames(state, false, Drawing::kAsTheWindow); }
BENCHMARK(BM_CourseBlocksIdleFrameInAWindow)->Unit(benchmark::kMillisecond);

void BM_CourseBlocksRepaintFrame(benchmark::State& state) { Frames(state, true); }
BENCHMARK(BM_CourseBlocksRepaintFrame)->Unit(benchmark::kMillisecond);

}  // namespace

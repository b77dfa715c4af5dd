// The days view at the reports' scale inside a loaded Tovarin: the strip's
// rebuild over a store of 5,000 events with 150 in the shown week, the
// area's ordering and placing of 300 course-work blocks, and a forward press
// (the rebuild, the re-layout and the day layout pass). Each must stay well
// inside a 16.7 ms frame. A row swap of the sidebar during a drag (two
// re-plans, the rows' widgets and the days view's rebuild) must stay within
// two frames (33 ms).
#include <benchmark/benchmark.h>

#include <vector>

#include "app/core/Calls.h"
#include "app/core/Scripts.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/memory/MemoryManager.h"
#include "runtime/world/RoomChangeCode.h"
#include "tests/app/harness/Harness.h"

namespace {

using namespace tovarin::rt;

constexpr int kStoreRows = 5000, kWeekRows = 150, kBlocks = 300;
constexpr int kCalendar = 8, kCourse = 20, kCourseBlock = 26, kDaysBottom = 27, kDaysTop = 28, kDays = 29;
constexpr int kEventsHolder = 53, kPersistent = 54, kRoomDays = 4, kSidebar = 6;

ZVRValue N(double v) { return ZVRValue{v}; }

ZVRValue Builtin(const char* name, std::vector<ZVRValue> args) {
    int id = -1;
    Code_Function_Find(name, &id);
    std::vector<ZVRValue*> pointers;
    for (ZVRValue& a : args) pointers.push_back(&a);
    ZVRValue result;
    ZVKTL_CallLegacyFunction(nullptr, nullptr, result, int(pointers.size()), id,
                             pointers.empty() ? nullptr : pointers.data());
    return result;
}

ZVRValue First(int object) { return Builtin("instance_find", {N(object), N(0)}); }
ZVRValue Make(int object) { return Builtin("instance_create_layer", {N(0), N(0), Text("la_10"), N(object)}); }

const HarnessFrames* g_frames = nullptr;
double g_firstDay = 0;

// 5,000 events spread over two years around the shown week, 150 of them in it.
void FillStore() {
    const ZVRValue holder = First(kEventsHolder);
    const ZVRValue calendar = Make(kCalendar);
    SetInstanceVariable(calendar, "show", ZVRValue::Bool(true));
    SetInstanceVariable(calendar, "unique_id", Text("neutral"));
    ZVRValue store = Array({});
    for (int i = 0; i < kStoreRows; ++i) {
        const double day = i < kWeekRows ? g_firstDay + i % 7 : g_firstDay - 365 + (i * 7) % 730;
        const double start = 480 + (i % 24) * 30;
        SetElement(store, i,
                   Array({N(day), N(day), N(start), N(start + 45), Text("Event"), Text(""), calendar,
                          ZVRValue::Bool(false), ZVRValue::Bool(true)}));
    }
    SetInstanceVariable(holder, "calendar_event", store);
    SetInstanceVariable(holder, "earliest_course_date", N(-1));
    SetInstanceVariable(holder, "latest_course_date", N(-1));
    SetInstanceVariable(holder, "uninitiated", ZVRValue::Bool(false));
}

void Run(ScriptFn event, int object) {
    CInstance* self = InstanceOf(First(object));
    ZVRValue result;
    event(self, self, result, 0, nullptr);
}

void BM_StripRebuild(benchmark::State& state) {
    for (auto _ : state) {
        Run(ktl_Object_ob_days_top_Other_10, kDaysTop);
        state.PauseTiming();
        (*g_frames)(1);  // the destroyed boxes leave the instance table
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StripRebuild)->Unit(benchmark::kMillisecond);

void BM_AreaPlacesBlocks(benchmark::State& state) {
    const ZVRValue course = Make(kCourse);
    SetInstanceVariable(course, "order", N(0));
    std::vector<ZVRValue> blocks;
    for (int i = 0; i < kBlocks; ++i) {
        const ZVRValue block = Make(kCourseBlock);
        SetInstanceVariable(block, "start_date", N(g_firstDay + i % 7));
        SetInstanceVariable(block, "course", course);
        SetInstanceVariable(block, "course_item", N(kBlocks - i));
        blocks.push_back(block);
    }
    const ZVRValue area = First(kDaysBottom);
    for (auto _ : state) {
        SetInstanceVariable(area, "update", ZVRValue::Bool(true));
        Run(ktl_Object_ob_days_bottom_Draw_72, kDaysBottom);
    }
    for (const ZVRValue& block : blocks) Builtin("instance_destroy", {block});
    (*g_frames)(1);
}
BENCHMARK(BM_AreaPlacesBlocks)->Unit(benchmark::kMillisecond);

// Forward and back in turn, so every press shows a week of the store.
void BM_ForwardPress(benchmark::State& state) {
    const ZVRValue days = First(kDays);
    bool forward = true;
    for (auto _ : state) {
        SetInstanceVariable(InstanceVariable(days, forward ? "forward_id" : "back_id"), "pressed",
                            ZVRValue::Bool(true));
        Run(ktl_Object_ob_days_Step_0, kDays);
        state.PauseTiming();
        forward = !forward;
        (*g_frames)(1);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ForwardPress)->Unit(benchmark::kMillisecond);

// The dragged row's centre over row 1, then over row 0: every step swaps.
void BM_SidebarRowSwap(benchmark::State& state) {
    const ZVRValue bar = First(kSidebar);
    CInstance* self = InstanceOf(bar);
    const double ih = Number(InstanceVariable(bar, "item_height"));
    const double mouseY = Number(BuiltinVariable("mouse_y", self));
    const double top = Number(InstanceVariable(bar, "y")) + Number(InstanceVariable(bar, "draw_y_offset"));
    SetInstanceVariable(bar, "dragging", ZVRValue::Bool(true));
    SetInstanceVariable(bar, "selected", N(0));
    int to = 1;
    for (auto _ : state) {
        SetInstanceVariable(bar, "y_offset", N(top + to * ih - mouseY));
        Run(ktl_Object_ob_calendar_course_selector_Other_24, kSidebar);
        to = 1 - to;
    }
    SetInstanceVariable(bar, "dragging", ZVRValue::Bool(false));
    SetInstanceVariable(bar, "selected", N(-1));
}
BENCHMARK(BM_SidebarRowSwap)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    MemoryManager::Init();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Harness_Run("{}", [](const HarnessFrames& frames) {
        g_frames = &frames;
        const ZVRValue persistent = First(kPersistent);
        SetInstanceVariable(persistent, "days", N(7));
        SetInstanceVariable(persistent, "view_date", Global("today"));
        Builtin("room_goto", {N(kRoomDays)});
        frames(2);
        if (Number(Builtin("instance_number", {N(kEventsHolder)})) == 0) {
            Make(kEventsHolder);
            New_Room = kRoomChangeNone;  // its Create asks for the room of its view file
        }
        g_firstDay = Number(InstanceVariable(First(kDays), "view_start_date"));
        FillStore();
        Run(ktl_Object_ob_days_top_Other_10, kDaysTop);
        frames(2);
        benchmark::RunSpecifiedBenchmarks();
    });
    benchmark::Shutdown();
    return 0;
}

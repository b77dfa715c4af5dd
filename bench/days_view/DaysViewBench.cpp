// The days view at the reports' scale inside a loaded Tovarin: the strip's
// rebuild over a store of 5,000 events with 150 in the shown week, the
// area's ordering and placing of 300 course-work blocks, and a forward press
// (the rebuild, the re-layout and the day layout pass). Each must stay well
// inside a 16.7 ms frame. With the typical courses (8 of 30 rows over 120
// days): 60 drag moves stretching a new impactful event over the week, each
// re-planning, every one within two frames (33 ms); and a wheel page step
// under 10 ms (on the store alone; with the courses' planned range the
// strip's rebuild, shared with the back and forward buttons, dominates). A
// row swap of the sidebar during a drag (two re-plans, the rows' widgets and
// the days view's rebuild) must stay within two frames (33 ms).
#include <benchmark/benchmark.h>

#include <optional>
#include <string>
#include <vector>

#include "app/core/Calls.h"
#include "app/core/Scripts.h"
#include "bench/app_days/PlannedCourses.h"
#include "bench/support/AppBench.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/world/RoomChangeCode.h"
#include "tests/app/harness/Harness.h"

namespace {

using namespace tovarin::rt;
using kt::bench::Builtin;
using kt::bench::g_frames;

constexpr int kStoreRows = 5000, kWeekRows = 150, kBlocks = 300;
constexpr int kCalendar = 8, kCourse = 20, kCourseBlock = 26, kDaysBottom = 27, kDaysTop = 28, kDays = 29;
constexpr int kEventsHolder = 53, kPersistent = 54, kRoomDays = 4;
constexpr int kEventDetails = 7, kSidebar = 6;
constexpr int kTypicalCourses = 8, kTypicalRows = 30, kTypicalDays = 120;

ZVRValue N(double v) { return ZVRValue{v}; }

ZVRValue First(int object) { return Builtin("instance_find", {N(object), N(0)}); }
ZVRValue Make(int object) { return Builtin("instance_create_layer", {N(0), N(0), Text("la_10"), N(object)}); }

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

// The typical courses around the shown week, listed in the sidebar; their
// records are destroyed and the sidebar's list restored by the destructor.
struct TypicalCourses {
    std::vector<ZVRValue> courses;
    ZVRValue sidebarList, earliest, latest;
    TypicalCourses() {
        const double first = g_firstDay - 30;
        const ZVRValue holder = First(kEventsHolder);
        earliest = InstanceVariable(holder, "earliest_course_date");
        latest = InstanceVariable(holder, "latest_course_date");
        SetInstanceVariable(holder, "earliest_course_date", N(first));
        SetInstanceVariable(holder, "latest_course_date", N(first + kTypicalDays - 1));
        ZVRValue combined = Array({});
        for (int d = 0; d < kTypicalDays; ++d) SetElement(combined, d, daysbench::NumberList({540, 720, 750, 960}));
        SetInstanceVariable(holder, "time_free_array", combined);
        const ZVRValue progressText = daysbench::OpenThenDoneProgress();
        ZVRValue list = Array({});
        for (int c = 0; c < kTypicalCourses; ++c) {
            const ZVRValue course = Make(kCourse);
            SetElement(list, c, daysbench::PlanCourse(course, c, first, kTypicalDays, kTypicalRows, progressText, 0));
            courses.push_back(course);
        }
        const ZVRValue sidebar = First(kSidebar);
        sidebarList = InstanceVariable(sidebar, "list");
        SetInstanceVariable(sidebar, "list", list);
    }
    ~TypicalCourses() {
        SetInstanceVariable(First(kSidebar), "list", sidebarList);
        SetInstanceVariable(First(kEventsHolder), "earliest_course_date", earliest);
        SetInstanceVariable(First(kEventsHolder), "latest_course_date", latest);
        for (const ZVRValue& course : courses) Builtin("instance_destroy", {course});
        (*g_frames)(1);
    }
};

void PointerAt(double x, double y) {
    Harness_Act(R"([{"pointer": [)" + std::to_string(int(x)) + ", " + std::to_string(int(y)) + R"(]}, {"steps": 1}])");
}

// A new impactful event made on the first shown day, then stretched by the
// strip's drag moves to every day of the week in turn; each move writes the
// event back and re-plans the courses.
void BM_StretchNewEvent(benchmark::State& state) {
    TypicalCourses courses;
    const ZVRValue strip = First(kDaysTop), panel = First(kEventDetails);
    const double x = Number(InstanceVariable(strip, "x")), y = Number(InstanceVariable(strip, "y")) + 10;
    const double column = Number(InstanceVariable(strip, "w")) / 7;
    // The forward press above may have left another week shown.
    const double first = Number(InstanceVariable(First(kDays), "view_start_date"));
    PointerAt(x + column / 2, y);
    RunScript(ktl_Script_sc_ob_calendar_add_new, InstanceOf(Global("impactful_id")), {N(first)});
    SetInstanceVariable(strip, "mouse_still_down", ZVRValue::Bool(true));
    SetInstanceVariable(strip, "original_date", N(first));
    const ZVRValue event = InstanceVariable(panel, "active_event");
    int move = 0;
    bool stretched = true;
    for (auto _ : state) {
        state.PauseTiming();
        const int day = 1 + move++ % 6;
        PointerAt(x + (day + 0.5) * column, y);
        state.ResumeTiming();
        Run(ktl_Object_ob_days_top_Other_24, kDaysTop);
        state.PauseTiming();
        stretched = stretched && Number(InstanceVariable(event, "end_date")) == first + day;
        state.ResumeTiming();
    }
    if (!stretched) state.SkipWithError("the drag did not stretch the event");
    SetInstanceVariable(strip, "mouse_still_down", ZVRValue::Bool(false));
    // Never edited: the close deletes it again.
    Run(ktl_Object_ob_calendar_event_details_Other_10, kEventDetails);
    SetInstanceVariable(panel, "active_event", N(-4));
    (*g_frames)(1);
}
BENCHMARK(BM_StretchNewEvent)->Iterations(60)->Unit(benchmark::kMillisecond);

// A wheel page down and up in turn, the pointer over the course-work area:
// on the store alone, and with the typical courses, whose planned range
// gives the strip's rebuild a box for every event inside it (about 970).
void BM_WheelPage(benchmark::State& state) {
    std::optional<TypicalCourses> courses;
    if (state.range(0)) courses.emplace();
    const ZVRValue area = First(kDaysBottom), days = First(kDays);
    PointerAt(Number(InstanceVariable(area, "x")) + Number(InstanceVariable(area, "w")) / 2,
              Number(InstanceVariable(area, "y")) + 20);
    bool down = true, paged = true;
    for (auto _ : state) {
        state.PauseTiming();
        // Each frame's drawing measures the content anew; the wheel acts
        // only while it fits.
        for (int strip : {kDaysTop, kDaysBottom})
            SetInstanceVariable(First(strip), "surface_total_h", InstanceVariable(First(strip), "h"));
        const double before = Number(InstanceVariable(days, "view_start_date"));
        state.ResumeTiming();
        Run(down ? ktl_Object_ob_days_Mouse_61 : ktl_Object_ob_days_Mouse_60, kDays);
        state.PauseTiming();
        paged = paged && Number(InstanceVariable(days, "view_start_date")) != before;
        down = !down;
        (*g_frames)(1);
        state.ResumeTiming();
    }
    if (!paged) state.SkipWithError("the wheel did not page");
}
// Each page takes a frame (the run has a budget of frames), so the count is fixed.
BENCHMARK(BM_WheelPage)->ArgName("courses")->Arg(0)->Arg(1)->Iterations(30)->Unit(benchmark::kMillisecond);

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
    return kt::bench::RunInTovarin(argc, argv, "{}", [](const HarnessFrames& frames) {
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
    });
}

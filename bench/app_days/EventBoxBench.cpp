// A calendar event box dragged in the week view of a loaded Tovarin, one
// applied move (a new day column) per iteration:
// - an event of an ordinary calendar over the scheduler's typical world (8
//   courses of 30 rows over 120 days, a third planned by hand) with 1,000
//   stored events: every move re-plans, so the re-plan (`ai_change_ms`) is
//   reported beside the box's own work (`box_ms`: the row's write-back, the
//   flags, the strip's repaint request), which must stay under 1 ms;
// - an event of the neutral calendar among 150 boxes of the shown week: the
//   move runs the day layout pass alone, under 5 ms.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "app/core/Calls.h"
#include "app/days/EventBoxScripts.h"
#include "bench/app_days/DaysBench.h"
#include "bench/app_days/PlannedCourses.h"
#include "bench/support/AppBench.h"
#include "runtime/world/RoomChangeCode.h"
#include "tests/app/harness/Harness.h"

namespace {

using namespace tovarin::rt;
using kt::bench::g_frames;
using Clock = std::chrono::steady_clock;

constexpr int kCalendar = 8, kCourse = 20, kDayEvent = 24, kDaysTop = 28, kDays = 29, kEventsHolder = 53;
constexpr int kPersistent = 54, kSidebar = 6, kRoomDays = 4;
constexpr int kCourses = 8, kRows = 30, kDaysPlanned = 120, kStoredEvents = 1000, kWeekEvents = 150;

ZVRValue N(double v) { return ZVRValue{v}; }
ZVRValue B(bool v) { return ZVRValue::Bool(v); }
ZVRValue Make(int object) { return Call(g_Func_instance_create_layer, {N(0), N(0), Text("la_10"), N(object)}); }
ZVRValue First(int object) { return Call(g_Func_instance_find, {N(object), N(0)}); }

double g_firstDay = 0;
ZVRValue& TimedLayout(CInstance* self, CInstance* other, ZVRValue& result, int argc, ZVRValue** args) {
    const Clock::time_point start = Clock::now();
    ktl_Script_sc_ob_day_process_drawing(self, other, result, argc, args);
    g_replanSeconds += std::chrono::duration<double>(Clock::now() - start).count();
    return result;
}

// The scheduler's typical world: courses with free time around today.
void Courses() {
    const double today = Number(Global("today")), first = today - 30;
    const ZVRValue holder = First(kEventsHolder);
    SetInstanceVariable(holder, "earliest_course_date", N(first));
    SetInstanceVariable(holder, "latest_course_date", N(first + kDaysPlanned - 1));
    ZVRValue combined = Array({});
    for (int d = 0; d < kDaysPlanned; ++d) SetElement(combined, d, daysbench::NumberList({540, 720, 750, 960}));
    SetInstanceVariable(holder, "time_free_array", combined);
    const ZVRValue progressText = daysbench::OpenThenDoneProgress();
    ZVRValue sidebar = Array({});
    for (int c = 0; c < kCourses; ++c)
        SetElement(sidebar, c,
                   daysbench::PlanCourse(Make(kCourse), c, first, kDaysPlanned, kRows, progressText, c % 2 ? 3 : 0));
    ZVRValue selector = First(kSidebar);
    if (Number(selector, -4) < 0) selector = Make(kSidebar);
    SetInstanceVariable(selector, "list", sidebar);
}

// `count` events of the calendar: the first `inWeek` in the shown week,
// the rest spread over two years around it. Row 0 is the one dragged.
void Store(const ZVRValue& calendar, int count, int inWeek) {
    // The strip's rebuild writes every box it finds back into the store
    // first: the boxes of the store this one replaces go beforehand, or
    // their rows would overwrite the new ones.
    std::vector<ZVRValue> boxes;
    const int shown = int(Number(Call(g_Func_instance_number, {N(kDayEvent)})));
    for (int i = 0; i < shown; ++i) boxes.push_back(Call(g_Func_instance_find, {N(kDayEvent), N(i)}));
    for (const ZVRValue& box : boxes) Call(g_Func_instance_destroy, {box});
    ZVRValue store = Array({});
    for (int i = 0; i < count; ++i) {
        const double day = i < inWeek ? g_firstDay + i % 7 : g_firstDay - 365 + (i * 7) % 730;
        const double start = 480 + (i % 24) * 30;
        SetElement(
            store, i,
            Array({N(day), N(day), N(start), N(start + 45), Text("Event"), Text(""), calendar, B(false), B(true)}));
    }
    SetInstanceVariable(First(kEventsHolder), "calendar_event", store);
    CInstance* strip = InstanceOf(First(kDaysTop));
    ZVRValue result;
    ktl_Object_ob_days_top_Other_10(strip, strip, result, 0, nullptr);
    (*g_frames)(2);
}

ZVRValue DraggedBox() {
    const int boxes = int(Number(Call(g_Func_instance_number, {N(kDayEvent)})));
    for (int i = 0; i < boxes; ++i) {
        const ZVRValue box = Call(g_Func_instance_find, {N(kDayEvent), N(i)});
        if (Number(InstanceVariable(box, "calendar_event_index")) == 0) return box;
    }
    return N(-4);
}

// One applied whole-event move per iteration, between the first two columns;
// the time of the re-plan or of the layout pass is told apart from the box's.
void Drag(benchmark::State& state, bool neutral) {
    const ZVRValue box = DraggedBox();
    CInstance* self = InstanceOf(box);
    if (!self || (Number(InstanceVariable(box, "calendar")) == Number(Global("neutral_id"))) != neutral) {
        state.SkipWithError(neutral ? "the dragged box is not of the neutral calendar" : "no ordinary box to drag");
        return;
    }
    const ZVRValue strip = First(kDaysTop);
    const double x = Number(InstanceVariable(strip, "x")), dayW = Number(InstanceVariable(strip, "day_w"));
    const double y = Number(InstanceVariable(strip, "y")) + 5;
    SetInstanceVariable(box, "change_middle", B(true));
    SetInstanceVariable(box, "change_from_date", N(g_firstDay));
    tovarin::days::EventBoxScripts scripts;
    scripts.replan = TimedReplan;
    scripts.layout = TimedLayout;
    tovarin::days::SetEventBoxScripts(scripts);
    g_replanSeconds = 0;
    double total = 0;
    int column = 1;
    for (auto _ : state) {
        state.PauseTiming();
        // A user event no box handles, to place the pointer.
        Harness_Act("[{\"user_event\": {\"object\": \"ob_day_calendar_event\", \"event\": 0, \"mouse_x\": " +
                    std::to_string(int(x + dayW * (column + 0.5))) + ", \"mouse_y\": " + std::to_string(int(y)) +
                    "}}]");
        column = 1 - column;
        state.ResumeTiming();
        const Clock::time_point start = Clock::now();
        ZVRValue result;
        ktl_Object_ob_day_calendar_event_Other_24(self, self, result, 0, nullptr);
        total += std::chrono::duration<double>(Clock::now() - start).count();
    }
    tovarin::days::SetEventBoxScripts({});
    SetInstanceVariable(box, "change_middle", B(false));
    const double moves = double(state.iterations());
    state.counters[neutral ? "layout_pass_ms" : "ai_change_ms"] = 1000 * g_replanSeconds / moves;
    state.counters["box_ms"] = 1000 * (total - g_replanSeconds) / moves;
    state.counters["boxes"] = Number(Call(g_Func_instance_number, {N(kDayEvent)}));
}

void BM_OrdinaryEventMove(benchmark::State& state) { Drag(state, false); }
BENCHMARK(BM_OrdinaryEventMove)->Iterations(60)->Unit(benchmark::kMillisecond);

void BM_NeutralEventMoveAmong150(benchmark::State& state) {
    Store(Global("neutral_id"), kWeekEvents, kWeekEvents);
    Drag(state, true);
}
BENCHMARK(BM_NeutralEventMoveAmong150)->Unit(benchmark::kMillisecond);

}  // namespace

const HarnessFrames* CourseBlockBenchFrames() { return g_frames; }

int main(int argc, char** argv) {
    std::filesystem::current_path(TOVARIN_BUILD_DIR);
    // Room for every frame the benchmarks may ask for: on a quiet machine a
    // frame bench runs a hundred frames or more per repetition, past the
    // thousand a run takes by default.
    return kt::bench::RunInTovarin(argc, argv, "{\"during_frames\": 100000}", [](const HarnessFrames& frames) {
        const ZVRValue persistent = First(kPersistent);
        SetInstanceVariable(persistent, "days", N(7));
        SetInstanceVariable(persistent, "view_date", Global("today"));
        Call(g_Func_room_goto, {N(kRoomDays)});
        frames(2);
        if (Number(Call(g_Func_instance_number, {N(kEventsHolder)})) == 0) {
            Make(kEventsHolder);
            New_Room = kRoomChangeNone;  // its Create asks for the room of its view file
        }
        g_firstDay = Number(InstanceVariable(First(kDays), "view_start_date"));
        Courses();
        const ZVRValue calendar = Make(kCalendar);
        SetInstanceVariable(calendar, "show", B(true));
        SetInstanceVariable(calendar, "unique_id", Text("mine"));
        Store(calendar, kStoredEvents, kWeekEvents);
        RunScript(ktl_Script_sc_ai_change, nullptr, {B(true), B(true)});
    });
}

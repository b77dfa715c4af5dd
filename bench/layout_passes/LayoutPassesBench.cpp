// The calendar views' layout work at the scale of a busy account: the days
// pass over 150 event boxes in the week and in the day view, 400 month chips
// in the 42 cells, and removing a 2,000-event calendar from a 5,000-row
// event store while 150 view objects follow their rows.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "app/core/Calls.h"
#include "app/core/Scripts.h"
#include "bench/support/AppBench.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/world/RoomChangeCode.h"
#include "tests/app/harness/Harness.h"

namespace {

using namespace tovarin::rt;
using kt::bench::Builtin;
using kt::bench::g_frames;

constexpr int kCalendar = 8, kCourse = 20, kDayEvent = 24, kDaysBottom = 27, kDaysTop = 28, kDays = 29, kMonthChip = 49,
              kMonth = 51, kHolder = 53;
constexpr double kStart = 46000;

ZVRValue N(double v) { return ZVRValue{v}; }

ZVRValue Make(int object) { return Builtin("instance_create_layer", {N(0), N(0), Text("la_10"), N(object)}); }
// Destroyed instances leave the runtime's lists at the end of a frame.
void DestroyAll(std::initializer_list<int> objects) {
    for (int object : objects) Builtin("instance_destroy", {N(object)});
    (*g_frames)(1);
}

// The days view showing `days` days from kStart, with 150 boxes of five
// calendars spread over them (a few running across several days).
void MakeDaysView(int days) {
    DestroyAll({kDayEvent, kDaysTop, kDaysBottom, kDays, kCalendar});
    const ZVRValue view = Make(kDays);
    SetInstanceVariable(view, "days", N(days));
    SetInstanceVariable(view, "view_start_date", N(kStart));
    SetInstanceVariable(view, "event_list", Builtin("ds_grid_create", {N(2), N(0)}));
    SetInstanceVariable(view, "calendar_fill", Array({}));
    const ZVRValue top = Make(kDaysTop);
    SetInstanceVariable(top, "w", N(1200));
    SetInstanceVariable(top, "minute_w", N(1200.0 / 420));
    Make(kDaysBottom);
    std::vector<ZVRValue> calendars;
    for (int c = 0; c < 5; ++c) {
        calendars.push_back(Make(kCalendar));
        SetInstanceVariable(calendars.back(), "order", N(c));
        SetInstanceVariable(calendars.back(), "bars_only", ZVRValue::Bool(c == 4));
    }
    for (int i = 0; i < 150; ++i) {
        const ZVRValue box = Make(kDayEvent);
        const double first = kStart + (days == 1 ? 0 : i % days);
        SetInstanceVariable(box, "start_date", N(first - (i % 17 == 0 ? 1 : 0)));
        SetInstanceVariable(box, "end_date", N(first + (i % 11 == 0 ? 2 : 0)));
        SetInstanceVariable(box, "start_time", N(480 + (i * 37) % 600));
        SetInstanceVariable(box, "end_time", N(540 + (i * 37) % 600));
        SetInstanceVariable(box, "title", Text(i % 2 ? "Lesson" : "Meeting"));
        SetInstanceVariable(box, "calendar", calendars[size_t(i % 5)]);
    }
}

void BM_DaysPassWeek(benchmark::State& state) {
    MakeDaysView(7);
    for (auto _ : state) RunScript(ktl_Script_sc_ob_day_process_drawing, nullptr);
}
BENCHMARK(BM_DaysPassWeek)->Unit(benchmark::kMicrosecond);

void BM_DaysPassDay(benchmark::State& state) {
    MakeDaysView(1);
    for (auto _ : state) RunScript(ktl_Script_sc_ob_day_process_drawing, nullptr);
}
BENCHMARK(BM_DaysPassDay)->Unit(benchmark::kMicrosecond);

// 400 chips of four courses over the 42 cells, placed as the month pass
// places them: every cell's mask and count cleared first.
void BM_MonthChips(benchmark::State& state) {
    DestroyAll({kMonthChip, kMonth, kCourse});
    const ZVRValue month = Make(kMonth);
    SetInstanceVariable(month, "w", N(1200));
    SetInstanceVariable(month, "h", N(700));
    SetInstanceVariable(month, "header_h", N(40));
    SetInstanceVariable(month, "items_max_shown", N(4));
    SetInstanceVariable(month, "view_start_date", N(kStart));
    std::vector<ZVRValue> courses;
    for (int c = 0; c < 4; ++c) {
        courses.push_back(Make(kCourse));
        SetInstanceVariable(courses.back(), "event_height", c % 2 ? Global("event_height_min") : N(1000));
        SetInstanceVariable(courses.back(), "bars_only", ZVRValue::Bool(c == 3));
    }
    std::vector<CInstance*> chips;
    for (int i = 0; i < 400; ++i) {
        const ZVRValue chip = Make(kMonthChip);
        SetInstanceVariable(chip, "course", courses[size_t(i % 4)]);
        SetInstanceVariable(chip, "start_date", N(kStart + (i * 7) % 42));
        chips.push_back(InstanceOf(chip));
    }
    for (auto _ : state) {
        ZVRValue fill = Array({}), overflow = Array({});
        for (int d = 0; d < 42; ++d) {
            SetElement(fill, d, ZVRValue::Int64(0));
            SetElement(overflow, d, N(0));
        }
        SetInstanceVariable(month, "calendar_fill", fill);
        SetInstanceVariable(month, "calendar_overflow_count", overflow);
        for (CInstance* chip : chips) RunScript(ktl_Script_sc_ob_month_course_process_drawing, chip);
    }
}
BENCHMARK(BM_MonthChips)->Unit(benchmark::kMicrosecond);

// The store holds 5,000 rows, 2,000 of them the removed calendar's (every
// fifth pair); 150 day boxes and month bars point at rows across it.
void BM_DeleteCalendarEvents(benchmark::State& state) {
    DestroyAll({kHolder, kCalendar, kDayEvent, 48});
    const ZVRValue events = Make(kHolder);
    New_Room = kRoomChangeNone;  // the holder asks for the account's view room; the bench stays
    const ZVRValue gone = Make(kCalendar), kept = Make(kCalendar);
    for (auto _ : state) {
        ZVRValue store = Array({});
        for (int r = 0; r < 5000; ++r)
            SetElement(store, r,
                       Array({N(kStart + r % 365), N(kStart + r % 365), N(600), N(660), Text("Event"), Text(""),
                              r % 5 < 2 ? gone : kept, ZVRValue::Bool(false), ZVRValue::Bool(true)}));
        SetInstanceVariable(events, "calendar_event", store);
        DestroyAll({kDayEvent, 48});
        for (int v = 0; v < 150; ++v) {
            const ZVRValue view = Make(v % 2 ? kDayEvent : 48);
            SetInstanceVariable(view, "calendar_event_index", N(v * 33));
        }
        store = ZVRValue{};  // the holder's reference is the only one
        const auto start = std::chrono::steady_clock::now();
        RunScript(ktl_Script_sc_delete_calendar_events, nullptr, {gone});
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}
// Timed by hand: the store and the view objects are made anew before each run.
BENCHMARK(BM_DeleteCalendarEvents)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return kt::bench::RunInTovarin(argc, argv, "{}", [](const HarnessFrames& frames) {
        Builtin("room_goto", {N(10)});
        frames(2);
    });
}

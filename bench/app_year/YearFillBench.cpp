// The year view's fill pass in a loaded Tovarin, over 50 shown courses in
// the sidebar (each with a year of skew weights and 40 planned dates) and a
// store of 5,000 calendar events of one to three days spread over two years;
// it must stay under 5 ms.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "app/core/Calls.h"
#include "app/scheduler/ReplanEntry.h"
#include "bench/support/AppBench.h"
#include "tests/app/harness/Harness.h"

namespace {

using namespace tovarin::rt;

constexpr int kSidebar = 6, kCalendar = 8, kCourse = 20, kEventsHolder = 53, kPersistent = 54, kYear = 75,
              kRoomYear = 7;
constexpr int kCourses = 50, kEvents = 5000, kPlannedDates = 40, kSkewDays = 800;

ZVRValue N(double v) { return ZVRValue{v}; }
ZVRValue B(bool v) { return ZVRValue::Bool(v); }
ZVRValue Make(int object) { return Call(g_Func_instance_create_layer, {N(0), N(0), Text("la_10"), N(object)}); }
ZVRValue First(int object) { return Call(g_Func_instance_find, {N(object), N(0)}); }

// Stands in for a re-plan hook: it has the signature a hook needs and hands the result back
// untouched.
ZVRValue& NoPass(CInstance*, CInstance*, ZVRValue& result, int, ZVRValue**) { return result; }

void Fill(double first) {
    SetInstanceVariable(First(kEventsHolder), "earliest_course_date", N(first - 100));
    ZVRValue list = Array({});
    // The arrays here are filled from the highest index down, so the first write already reaches
    // the full length.
    for (int c = kCourses - 1; c >= 0; --c) {
        const ZVRValue course = Make(kCourse);
        // Starts fall 0 to 299 days after first and courses last 20 to 69 days: c = 10 starts at
        // first + 70 and ends at first + 100.
        const double start = first + (c * 7) % 300;
        SetInstanceVariable(course, "course_start", N(start));
        SetInstanceVariable(course, "course_end", N(start + 20 + c % 60));
        SetInstanceVariable(course, "show", B(true));
        ZVRValue skew = Array({});
        // The weights cycle from 0.5 to 1.4 in steps of 0.1; d = 13 gives 0.8.
        for (int d = kSkewDays - 1; d >= 0; --d) SetElement(skew, d, N(0.5 + (d % 10) / 10.0));
        SetInstanceVariable(course, "time_free_array_skew", skew);
        ZVRValue dates = Array({});
        // The 40 dates cover 20 days, each twice (d = 3 and d = 23 match), and all lie before the
        // course's end.
        for (int d = kPlannedDates - 1; d >= 0; --d) SetElement(dates, d, N(start + d % 20));
        SetInstanceVariable(course, "course_ai_dates", dates);
        SetElement(list, c, Array({N(0), N(0), course}));
    }
    SetInstanceVariable(First(kSidebar), "list", list);
    const ZVRValue calendar = Make(kCalendar);
    SetInstanceVariable(calendar, "show", B(true));
    ZVRValue rows = Array({});
    for (int i = kEvents - 1; i >= 0; --i) {
        // 37 and 730 share no factor, so every day of the range gets 6 or 7 starting events. For i
        // = 20 the event starts at first - 170 and ends two days later.
        const double day = first - 180 + (i * 37) % 730;
        SetElement(rows, i,
                   Array({N(day), N(day + i % 3), N(600), N(660), Text("Event"), Text(""), calendar, N(0), B(true)}));
    }
    SetInstanceVariable(First(kEventsHolder), "calendar_event", rows);
}

void BM_YearFillPass(benchmark::State& state) {
    for (auto _ : state) RunScript(ktl_Script_sc_ob_year_process_drawing, nullptr);
}
BENCHMARK(BM_YearFillPass)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Done before the run starts, so the program can be launched from any folder.
    std::filesystem::current_path(TOVARIN_BUILD_DIR);
    return kt::bench::RunInTovarin(argc, argv, "{}", [](const HarnessFrames& frames) {
        // The lines below and Fill set variables on this instance, so one is made if the game has
        // none.
        if (Number(Call(g_Func_instance_number, {N(kEventsHolder)})) == 0) Make(kEventsHolder);
        SetInstanceVariable(First(kEventsHolder), "calendar_event", Array({}));
        SetInstanceVariable(First(kEventsHolder), "uninitiated", B(false));
        SetInstanceVariable(First(kPersistent), "view_date", Global("today"));
        Call(g_Func_room_goto, {N(kRoomYear)});
        frames(2);
        // Only the pass is measured: no re-plan runs between the calls.
        tovarin::replan::ReplanHooks hooks = tovarin::replan::GetReplanHooks();
        // The hooks are a copy of the current set with two replaced, so the others keep working.
        hooks.freeTime = NoPass;
        hooks.yearLayout = NoPass;
        tovarin::replan::SetReplanHooks(hooks);
        // Comes after the room change and its two frames, because the start date is read from the
        // year view's own instance.
        Fill(Number(InstanceVariable(First(kYear), "view_start_date")));
    });
}

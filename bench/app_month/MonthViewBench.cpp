// The month view of a loaded Tovarin:
// - user event 0 over a store of 5,000 events (a tenth of them in the 42
//   shown days): the write-back, the pruning and the refresh of the spans,
//   without the re-plan that follows it (`rebuild_ms`);
// - the row placement of 400 spans over the 42 cells (every span placed
//   once after the cells are reset), which must stay under 5 ms;
// - 60 applied whole-span moves of an event over the typical account of
//   bench/scheduler with 1,000 events: of an ordinary calendar with the
//   re-plan each move runs (`BM_SpanMoveWithReplan`), the same with the
//   re-plan's passes and the month's layout stubbed out, which leaves the
//   span's own work and the re-plan's chip rebuild (under 1 ms a move), the
//   re-plan alone for comparison, and a neutral event's move, which only
//   lays the month out (under 5 ms a move);
// - the whole layout pass over 200 spans and 200 course chips (listed,
//   keyed, ordered and placed), under 5 ms;
// - the controller's drawing in an idle frame (nothing asked to repaint):
//   the surface's upkeep and one surface draw.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <functional>

#include "app/core/Calls.h"
#include "app/scheduler/ReplanEntry.h"
#include "runtime/core/memory/MemoryManager.h"
#include "runtime/world/RoomChangeCode.h"
#include "tests/app/harness/Harness.h"
#include "tests/app/scheduler/ReplanAccounts.h"

namespace {

using namespace tovarin::rt;

constexpr int kCalendar = 8, kCourse = 20, kChip = 49, kSpan = 48, kEventsHolder = 53, kMonth = 51, kPersistent = 54,
              kRoomMonth = 6;
constexpr int kStoredEvents = 5000, kShownEvery = 10, kPlacedSpans = 400;
constexpr int kMoves = 60;

ZVRValue N(double v) { return ZVRValue{v}; }
ZVRValue B(bool v) { return ZVRValue::Bool(v); }
ZVRValue Make(int object) { return Call(g_Func_instance_create_layer, {N(0), N(0), Text("la_10"), N(object)}); }
ZVRValue First(int object) { return Call(g_Func_instance_find, {N(object), N(0)}); }

double g_first = 0;
ZVRValue g_calendar;

ZVRValue& NoReplan(CInstance*, CInstance*, ZVRValue& result, int, ZVRValue**) { return result; }

// `count` events; every `shownEvery`th in the shown days, the rest months later.
void Store(int count, int shownEvery) {
    Call(g_Func_instance_destroy, {N(kSpan)});
    ZVRValue rows = Array({});
    for (int i = count - 1; i >= 0; --i) {
        const double day = i % shownEvery == 0 ? g_first + (i / shownEvery) % 42 : g_first + 400 + i % 300;
        SetElement(rows, i,
                   Array({N(day), N(day + i % 3), N(600), N(660), Text("Event"), Text(""), g_calendar, N(0), B(true)}));
    }
    SetInstanceVariable(First(kEventsHolder), "calendar_event", rows);
}

void RunOn(CInstance* target, ScriptFn routine) { RunScript(routine, target); }

// The month room with an empty store and the re-plan after user event 0 left
// out: only the month's own work is measured.
void InMonth(const std::function<void()>& body) {
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        SetInstanceVariable(First(kPersistent), "view_date", Global("today"));
        Call(g_Func_room_goto, {N(kRoomMonth)});
        frames(2);
        if (Number(Call(g_Func_instance_number, {N(kEventsHolder)})) == 0) {
            Make(kEventsHolder);
            New_Room = kRoomChangeNone;  // its Create asks for the room of its view file
        }
        SetInstanceVariable(First(kEventsHolder), "uninitiated", B(false));
        tovarin::replan::ReplanHooks hooks = tovarin::replan::GetReplanHooks();
        hooks.freeTime = NoReplan;
        hooks.monthLayout = NoReplan;
        tovarin::replan::SetReplanHooks(hooks);
        g_first = Number(InstanceVariable(First(kMonth), "view_start_date"));
        g_calendar = Make(kCalendar);
        SetInstanceVariable(g_calendar, "show", B(true));
        SetInstanceVariable(g_calendar, "unique_id", Text("mine"));
        body();
    });
}

void BM_RebuildFrom5000Events(benchmark::State& state) {
    InMonth([&] {
        Store(kStoredEvents, kShownEvery);
        CInstance* month = InstanceOf(First(kMonth));
        for (auto _ : state) RunOn(month, ktl_Object_ob_month_Other_10);
        state.counters["spans"] = Number(Call(g_Func_instance_number, {N(kSpan)}));
    });
}
BENCHMARK(BM_RebuildFrom5000Events)->Unit(benchmark::kMillisecond);

void BM_Place400Spans(benchmark::State& state) {
    InMonth([&] {
        Store(kPlacedSpans, 1);
        CInstance* month = InstanceOf(First(kMonth));
        RunOn(month, ktl_Object_ob_month_Other_10);
        for (auto _ : state) RunScript(ktl_Script_sc_ob_month_process_drawing, month);
        state.counters["spans"] = Number(Call(g_Func_instance_number, {N(kSpan)}));
    });
}
BENCHMARK(BM_Place400Spans)->Unit(benchmark::kMillisecond);

void BM_LayoutPass400SpansAndChips(benchmark::State& state) {
    InMonth([&] {
        Store(kPlacedSpans / 2, 1);
        CInstance* month = InstanceOf(First(kMonth));
        RunOn(month, ktl_Object_ob_month_Other_10);
        Call(g_Func_instance_destroy, {N(kChip)});
        const ZVRValue course = Make(kCourse);
        SetInstanceVariable(course, "order", N(0));
        for (int i = 0; i < kPlacedSpans / 2; ++i) {
            const ZVRValue chip = Make(kChip);
            SetInstanceVariable(chip, "course", course);
            SetInstanceVariable(chip, "course_item", N(i));
            SetInstanceVariable(chip, "start_date", N(g_first + i % 42));
        }
        for (auto _ : state) RunScript(ktl_Script_sc_ob_month_process_drawing, month);
        state.counters["items"] = Number(InstanceVariable(First(kMonth), "event_counter"));
        Call(g_Func_instance_destroy, {N(kChip)});
    });
}
BENCHMARK(BM_LayoutPass400SpansAndChips)->Unit(benchmark::kMillisecond);

void BM_IdleFrameOfTheGrid(benchmark::State& state) {
    InMonth([&] {
        CInstance* month = InstanceOf(First(kMonth));
        SetInstanceVariable(First(kMonth), "update", B(true));
        RunOn(month, ktl_Object_ob_month_Draw_72);
        RunOn(month, ktl_Object_ob_month_Draw_0);
        for (auto _ : state) {
            RunOn(month, ktl_Object_ob_month_Draw_72);
            RunOn(month, ktl_Object_ob_month_Draw_0);
        }
    });
}
BENCHMARK(BM_IdleFrameOfTheGrid)->Unit(benchmark::kMicrosecond);

// What a whole-span move runs after the span's own work.
enum class Kind { WithReplan, OwnWork, ReplanAlone, Neutral };

// The typical account with 1,000 events in the month room, planned; the
// moved span lies in the shown weeks. Each timed move shifts it one day,
// back and forth, with the pointer held on one cell.
void SpanMoves(benchmark::State& state, Kind kind) {
    std::filesystem::current_path(TOVARIN_BUILD_DIR);
    HarnessStartHook hook([kind] {
        tovarin::replan::ReplanHooks hooks = tovarin::replan::GetReplanHooks();
        hooks.saveCourses = nullptr;  // an edit saves once, on the drop
        if (kind == Kind::OwnWork)
            hooks.freeTime = hooks.timeLeft = hooks.automatic = hooks.manual = hooks.monthLayout = NoReplan;
        tovarin::replan::SetReplanHooks(hooks);
    });
    Harness_Run(replanaccounts::kFixture, [&](const HarnessFrames& frames) {
        Call(g_Func_room_goto, {N(kRoomMonth)});
        frames(2);
        replanaccounts::Build({"typical", 8, 30, 120, 1000});
        New_Room = kRoomChangeNone;  // the holder's Create asks for its view file's room
        SetInstanceVariable(First(kEventsHolder), "uninitiated", B(false));
        CInstance* month = InstanceOf(First(kMonth));
        RunOn(month, ktl_Object_ob_month_Other_10);
        RunScript(ktl_Script_sc_ai_change, month, {B(true), B(true)});
        const double first = Number(InstanceVariable(First(kMonth), "view_start_date"));
        // A span of the shown weeks; the neutral move takes it to the neutral calendar.
        CInstance* span = nullptr;
        const int spans = int(Number(Call(g_Func_instance_number, {N(kSpan)})));
        for (int i = 0; i < spans && !span; ++i) {
            CInstance* s = InstanceOf(Call(g_Func_instance_find, {N(kSpan), N(i)}));
            const double start = Number(InstanceVariable(BuiltinVariable("id", s), "start_date"));
            if (start >= first + 7 && start < first + 28) span = s;
        }
        if (!span) {
            state.SkipWithError("no span in the shown weeks");
            return;
        }
        const ZVRValue id = BuiltinVariable("id", span);
        if (kind == Kind::Neutral) SetInstanceVariable(id, "calendar", Global("neutral_id"));
        SetInstanceVariable(id, "change_middle", B(true));
        // The pointer on the span's own first day.
        const double day = Number(InstanceVariable(id, "start_date"));
        const int cell = int(day - first);
        const double x = Number(InstanceVariable(First(kMonth), "x")) +
                         Number(InstanceVariable(First(kMonth), "w")) / 7 * (cell % 7 + 0.5);
        const double y = Number(InstanceVariable(First(kMonth), "y")) +
                         Number(InstanceVariable(First(kMonth), "h")) / 6 * (cell / 7 + 0.5);
        Harness_Act("[{\"pointer\": [" + std::to_string(int(x)) + ", " + std::to_string(int(y)) +
                    "]}, {\"steps\": 1}]");
        int direction = 1;
        for (auto _ : state) {
            state.PauseTiming();
            // The pointer's cell is one day from where the last move left off.
            SetInstanceVariable(id, "change_from", N(day - direction));
            direction = -direction;
            state.ResumeTiming();
            if (kind == Kind::ReplanAlone)
                RunScript(ktl_Script_sc_ai_change, span, {B(true), B(true)});
            else
                RunScript(ktl_Object_ob_month_calendar_event_Other_24, span);
        }
        state.counters["spans"] = spans;
    });
}

void BM_SpanMoveWithReplan(benchmark::State& state) { SpanMoves(state, Kind::WithReplan); }
void BM_SpanMoveOwnWork(benchmark::State& state) { SpanMoves(state, Kind::OwnWork); }
void BM_SpanMoveReplanAlone(benchmark::State& state) { SpanMoves(state, Kind::ReplanAlone); }
void BM_SpanMoveNeutral(benchmark::State& state) { SpanMoves(state, Kind::Neutral); }
BENCHMARK(BM_SpanMoveWithReplan)->Iterations(kMoves)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpanMoveOwnWork)->Iterations(kMoves)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpanMoveReplanAlone)->Iterations(kMoves)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpanMoveNeutral)->Iterations(kMoves)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    MemoryManager::Init();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    std::filesystem::current_path(TOVARIN_BUILD_DIR);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

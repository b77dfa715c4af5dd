// An account load at the sizes an account reaches: the account data holder's
// Create over 50 courses of 200 rows, 5,000 calendar events and 3 imported
// calendars; and the save of those 5,000 events, which every edit of an
// event makes. Run from the build folder, where the packed data file lies.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "app/core/Calls.h"
#include "app/core/Scripts.h"
#include "bench/support/CourseRows.h"
#include "tests/app/harness/Harness.h"
#include "tests/app/harness/SaveArea.h"

namespace {

using namespace tovarin::rt;

constexpr int kCourses = 50, kRows = 200, kEvents = 5000, kImported = 3, kImportedEvents = 40;
constexpr double kCalendar = 8, kCourse = 20, kHolder = 53;

ZVRValue Num(double v) { return ZVRValue{v}; }

ZVRValue Create(double object, const char* layer) {
    return Call(g_Func_instance_create_layer, {Num(0), Num(0), Text(layer), Num(object)});
}

void SignIn() {
    SetGlobal("accounts", Array({Array({ZVRValue::Bool(true), Text("Ann"), ZVRValue::Bool(true), Text("ann@x.org"),
                                        Text("pw"), ZVRValue::Bool(true)})}));
}

void ClearQueue() { SetInstanceVariable(Call(g_Func_instance_find, {Num(54), Num(0)}), "upload_array", Array({})); }

// The store of a busy account: events of both built-in calendars.
ZVRValue Events() {
    ZVRValue store = Array({});
    const ZVRValue impactful = Global("impactful_id"), neutral = Global("neutral_id");
    for (int i = 0; i < kEvents; ++i)
        SetElement(store, i,
                   Array({Num(46000 + i / 10), Num(46000 + i / 10), Num(540), Num(600),
                          Text("Event " + std::to_string(i)), Text("Room 4 & the lab"), i % 3 ? impactful : neutral,
                          ZVRValue::Bool(false), ZVRValue::Bool(true)}));
    return store;
}

void WriteCourses() {
    for (int c = 0; c < kCourses; ++c) {
        const ZVRValue course = Create(kCourse, "la_10");
        kt::bench::FillCourse(course, c, kRows);
    }
    RunScript(ktl_Script_sc_save_courses, nullptr);
    Call(g_Func_instance_destroy, {Num(kCourse)});
}

// Small calendars: the reader's cost is its own benchmark's business.
void WriteImportedCalendars(const SaveArea& area) {
    std::string list = R"({"icals":[)";
    for (int c = 0; c < kImported; ++c) {
        const std::string id = "g_" + std::to_string(c);
        list += (c ? ",\"" : "\"") + id + "\"";
        std::string text = "BEGIN:VCALENDAR\nX-WR-CALNAME:Imported\n";
        for (int e = 0; e < kImportedEvents; ++e)
            text += "BEGIN:VEVENT\nDTSTART:20260105T090000\nDTEND:20260105T100000\nSUMMARY:Holiday " +
                    std::to_string(e) + "\nEND:VEVENT\n";
        area.Write("ann@x.org/" + id + ".ics", text + "END:VCALENDAR\n");
    }
    area.Write("ann@x.org/icals.info", list + "]}");
}

void BM_AccountDataHolderCreate(benchmark::State& state) {
    SaveArea area;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        SignIn();
        WriteCourses();
        WriteImportedCalendars(area);
        const ZVRValue holder = Create(kHolder, "la_9");
        SetInstanceVariable(holder, "calendar_event", Events());
        RunScript(ktl_Script_sc_save_calendars, nullptr);
        for (auto _ : state) {
            state.PauseTiming();
            // What a load made goes again, and the room change it asked for
            // is carried out, before the next load.
            Call(g_Func_instance_destroy, {Num(kHolder)});
            Call(g_Func_instance_destroy, {Num(kCourse)});
            std::vector<ZVRValue> imported;
            ForEachInstance(int(kCalendar), [&](const ZVRValue& calendar) {
                if (Truthy(InstanceVariable(calendar, "google"))) imported.push_back(calendar);
            });
            for (const ZVRValue& calendar : imported) Call(g_Func_instance_destroy, {calendar});
            SetGlobal("google_id", Num(0));
            frames(1);
            ClearQueue();
            state.ResumeTiming();
            Create(kHolder, "la_9");
        }
        const ZVRValue loaded = InstanceVariable(Call(g_Func_instance_find, {Num(kHolder), Num(0)}), "calendar_event");
        if (Length(loaded) != kEvents + kImported * kImportedEvents)
            state.SkipWithError(("loaded " + std::to_string(Length(loaded)) + " events").c_str());
    });
}
BENCHMARK(BM_AccountDataHolderCreate)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_SaveCalendars(benchmark::State& state) {
    SaveArea area;
    Harness_Run("{}", [&](const HarnessFrames&) {
        SignIn();
        const ZVRValue holder = Create(kHolder, "la_9");
        SetInstanceVariable(holder, "calendar_event", Events());
        for (auto _ : state) {
            RunScript(ktl_Script_sc_save_calendars, nullptr);
            state.PauseTiming();
            ClearQueue();
            state.ResumeTiming();
        }
    });
    state.SetItemsProcessed(state.iterations() * kEvents);
}
BENCHMARK(BM_SaveCalendars)->Unit(benchmark::kMillisecond);

}  // namespace

// The calendar exchange at the sizes a busy account reaches: the import of a
// 5 MB feed of 10,000 events (as a calendar service writes it, and as a mail
// program does, with its own zone definitions and lengths), the published text of 2,000 events and 1,000
// planned course items, and one zone lookup (a hashed map: constant time
// whatever the name). Run from the build folder, where the packed data file
// lies.
#include <benchmark/benchmark.h>

#include <string>

#include "app/core/Calls.h"
#include "app/core/Scripts.h"
#include "app/sync/PublishedCalendar.h"
#include "app/sync/TimeZones.h"
#include "tests/app/harness/Harness.h"
#include "tests/app/harness/SaveArea.h"

namespace {

using namespace tovarin::rt;

constexpr int kFeedEvents = 10000, kSharedEvents = 2000, kCourses = 10, kItemsPerCourse = 100;
constexpr double kCalendar = 8, kCourse = 20, kHolder = 53;

ZVRValue Create(double object, const char* layer) {
    return Call(g_Func_instance_create_layer, {Num(0), Num(0), Text(layer), Num(object)});
}

void SignIn() {
    SetGlobal("accounts", Array({Array({ZVRValue::Bool(true), Text("Ann"), ZVRValue::Bool(true), Text("ann@x.org"),
                                        Text("pw"), ZVRValue::Bool(true)})}));
}

// About 500 bytes an event, as public feeds write them.
std::string Feed() {
    std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nX-WR-CALNAME:School\r\nX-WR-TIMEZONE:Europe/Berlin\r\n";
    const std::string description(300, 'd');
    for (int i = 0; i < kFeedEvents; ++i) {
        const std::string day = std::to_string(10 + i % 18);
        text += "BEGIN:VEVENT\r\nDTSTART:202601" + day + "T083000Z\r\nDTEND:202601" + day +
                "T101500Z\r\nDTSTAMP:20251201T000000Z\r\nUID:event-" + std::to_string(i) +
                "@school.example\r\nSUMMARY:Lesson " + std::to_string(i) + "\r\nDESCRIPTION:" + description +
                "\\nRoom 4\r\nEND:VEVENT\r\n";
    }
    return text + "END:VCALENDAR\r\n";
}

// Reads the feed, saved under the name, into a calendar, again and again.
void ImportFeed(benchmark::State& state, const std::string& feed, const std::string& name) {
    SaveArea area;
    area.Write("ann@x.org/" + name, feed);
    Harness_Run("{}", [&](const HarnessFrames&) {
        SignIn();
        const ZVRValue calendar = Create(kCalendar, "la_10");
        const ZVRValue holder = Create(kHolder, "la_9");
        for (auto _ : state) {
            SetInstanceVariable(holder, "calendar_event", Array({}));
            RunScript(ktl_Script_sc_ical_load, nullptr, {Text("ann@x.org/" + name), calendar});
        }
        if (Length(InstanceVariable(holder, "calendar_event")) != kFeedEvents)
            state.SkipWithError("the feed's events were not all read");
    });
    state.SetBytesProcessed(state.iterations() * int64_t(feed.size()));
}

void BM_ImportFeed(benchmark::State& state) { ImportFeed(state, Feed(), "g_feed.ics"); }
BENCHMARK(BM_ImportFeed)->Unit(benchmark::kMillisecond);

// A mail program's export of the same size: its zones named by Windows names
// and defined in the file (rules from 1601), the events spread over two
// years, half of them given a length instead of an end.
std::string ExportedFeed() {
    std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n";
    for (const char* zone : {"W. Europe Standard Time", "Eastern Standard Time"}) {
        const bool europe = zone[0] == 'W';
        text += std::string("BEGIN:VTIMEZONE\r\nTZID:") + zone +
                "\r\nBEGIN:STANDARD\r\nDTSTART:16010101T030000\r\nTZOFFSETFROM:" + (europe ? "+0200" : "-0400") +
                "\r\nTZOFFSETTO:" + (europe ? "+0100" : "-0500") +
                "\r\nRRULE:FREQ=YEARLY;INTERVAL=1;BYDAY=" + (europe ? "-1SU;BYMONTH=10" : "1SU;BYMONTH=11") +
                "\r\nEND:STANDARD\r\nBEGIN:DAYLIGHT\r\nDTSTART:16010101T020000\r\nTZOFFSETFROM:" +
                (europe ? "+0100" : "-0500") + "\r\nTZOFFSETTO:" + (europe ? "+0200" : "-0400") +
                "\r\nRRULE:FREQ=YEARLY;INTERVAL=1;BYDAY=" + (europe ? "-1SU" : "2SU") +
                ";BYMONTH=3\r\nEND:DAYLIGHT\r\nEND:VTIMEZONE\r\n";
    }
    const std::string description(300, 'd');
    for (int i = 0; i < kFeedEvents; ++i) {
        const std::string tzid = i % 2 ? "\"W. Europe Standard Time\"" : "\"Eastern Standard Time\"";
        const std::string day = std::string(i % 3 ? "2025" : "2026") + (i % 12 < 9 ? "0" : "") +
                                std::to_string(1 + i % 12) + std::to_string(10 + i % 18);
        text += "BEGIN:VEVENT\r\nDTSTART;TZID=" + tzid + ":" + day + "T083000\r\n" +
                (i % 2 ? "DURATION:PT1H45M\r\n" : "DTEND;TZID=" + tzid + ":" + day + "T101500\r\n") +
                "DTSTAMP:20251201T000000Z\r\nUID:event-" + std::to_string(i) + "@school.example\r\nSUMMARY:Lesson " +
                std::to_string(i) + "\r\nDESCRIPTION:" + description + "\\nRoom 4\r\nEND:VEVENT\r\n";
    }
    return text + "END:VCALENDAR\r\n";
}

void BM_ImportExportedFeed(benchmark::State& state) { ImportFeed(state, ExportedFeed(), "g_exported.ics"); }
BENCHMARK(BM_ImportExportedFeed)->Unit(benchmark::kMillisecond);

void BM_BuildPublishedCalendar(benchmark::State& state) {
    SaveArea area;
    Harness_Run("{}", [&](const HarnessFrames&) {
        SignIn();
        const ZVRValue calendar = Create(kCalendar, "la_10");
        SetInstanceVariable(calendar, "share", ZVRValue::Bool(true));
        SetInstanceVariable(calendar, "name", Text("School"));
        ZVRValue store = Array({});
        for (int i = 0; i < kSharedEvents; ++i)
            SetElement(
                store, i,
                Array({Num(46000 + i / 10), Num(46000 + i / 10), Num(540), Num(600), Text("Event " + std::to_string(i)),
                       Text("Room 4\nthe lab"), calendar, ZVRValue::Bool(false), ZVRValue::Bool(true)}));
        SetInstanceVariable(Create(kHolder, "la_9"), "calendar_event", store);
        const ZVRValue tasks = Call(g_Func_ds_list_create, {});
        Call(g_Func_ds_list_add, {tasks, Text("Read")});
        Call(g_Func_ds_list_add, {tasks, Text("Summarise")});
        const ZVRValue taskText = Call(g_Func_ds_list_write, {tasks});
        Call(g_Func_ds_list_destroy, {tasks});
        for (int c = 0; c < kCourses; ++c) {
            const ZVRValue course = Create(kCourse, "la_10");
            ZVRValue rows = Array({}), dates = Array({}), starts = Array({}), ends = Array({});
            for (int r = 0; r < kItemsPerCourse; ++r) {
                ZVRValue row = Array({});
                for (int k = 0; k < 12; ++k) SetElement(row, k, Num(0));
                SetElement(row, 0, Text("Assignment " + std::to_string(r)));
                SetElement(row, 1, Text("Chapter " + std::to_string(r)));
                SetElement(row, 10, taskText);
                SetElement(rows, r, row);
                SetElement(dates, r, Num(46000 + r));
                SetElement(starts, r, Num(600));
                SetElement(ends, r, Num(660));
            }
            SetInstanceVariable(course, "share", ZVRValue::Bool(true));
            SetInstanceVariable(course, "course_name", Text("Course " + std::to_string(c)));
            SetInstanceVariable(course, "course_content", rows);
            SetInstanceVariable(course, "course_ai_dates", dates);
            SetInstanceVariable(course, "start_times", starts);
            SetInstanceVariable(course, "end_times", ends);
        }
        std::string text;
        for (auto _ : state) {
            if (!tovarin::sync::BuildPublishedCalendar(&text)) state.SkipWithError("the export stopped");
            benchmark::DoNotOptimize(text.data());
        }
        state.counters["bytes"] = double(text.size());
    });
}
BENCHMARK(BM_BuildPublishedCalendar)->Unit(benchmark::kMillisecond);

void BM_ZoneLookup(benchmark::State& state) {
    const char* names[] = {"Africa/Abidjan", "America/Argentina/ComodRivadavia", "Europe/Berlin", "Zulu",
                           "Nowhere/Else"};
    int sum = 0;
    size_t i = 0;
    for (auto _ : state) sum += tovarin::sync::ZoneOffsetMinutes(names[i++ % 5]);
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_ZoneLookup);

}  // namespace

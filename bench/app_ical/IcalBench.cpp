// The calendar exchange at the sizes a busy account reaches: the import of a
// 5 MB feed of 10,000 events (as a calendar service writes it, and as a mail
// program does, with its own zone definitions and lengths), of a 1.6 MB file
// of 5,000 events, of a two-year weekly timetable of 30 series, and of a
// million events (its memory), the published text of 2,000 events and 1,000
// planned course items, and one zone lookup (a hashed map: constant time
// whatever the name). Run from the build folder, where the packed data file
// lies. The memory counters are the growth of the process's peak resident
// memory, from the kernel's high-water mark reset just before the imports,
// over what it held then, by the end of the first import (its rows held).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <ctime>
#include <fstream>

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

// The process's resident and peak resident memory now, in bytes.
double ResidentBytes() {
    std::ifstream status("/proc/self/statm");
    long pages = 0, resident = 0;
    status >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE));
}
// The peak since the last ResetPeak (the kernel's high-water mark).
double PeakBytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) * 1024.0;
    return 0;
}
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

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

// Imports `feed` once per iteration into an empty store and checks that at
// least `rows` rows came out; the peak's growth over the resident memory
// before the first import, per byte of the file, is a counter.
void ImportEach(benchmark::State& state, const std::string& feed, int rows) {
    SaveArea area;
    area.Write("ann@x.org/g_sized.ics", feed);
    double before = 0, peak = 0;
    int64_t got = 0;
    Harness_Run("{}", [&](const HarnessFrames&) {
        SignIn();
        const ZVRValue calendar = Create(kCalendar, "la_10");
        const ZVRValue holder = Create(kHolder, "la_9");
        ResetPeak();
        before = ResidentBytes();
        bool first = true;
        for (auto _ : state) {
            SetInstanceVariable(holder, "calendar_event", Array({}));
            RunScript(ktl_Script_sc_ical_load, nullptr, {Text("ann@x.org/g_sized.ics"), calendar});
            // The first import's: later ones add the rows the collector has
            // not taken back yet.
            if (first) peak = PeakBytes();
            first = false;
        }
        got = Length(InstanceVariable(holder, "calendar_event"));
    });
    if (got < rows) state.SkipWithError("the file's events were not all read");
    state.counters["rows"] = double(got);
    state.counters["file_MB"] = double(feed.size()) / 1e6;
    state.counters["peak_growth_MB"] = (peak - before) / 1e6;
    state.counters["peak_per_file_MB"] = (peak - before) / double(feed.size());
    state.SetBytesProcessed(state.iterations() * int64_t(feed.size()));
}

// About 330 bytes an event: a school's export of one term's lessons.
std::string SizedFeed(int events, size_t descriptionBytes) {
    std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nX-WR-CALNAME:School\r\nX-WR-TIMEZONE:Europe/Berlin\r\n";
    const std::string description(descriptionBytes, 'd');
    for (int i = 0; i < events; ++i) {
        const int day = 1 + i % 28;
        const std::string date = std::string("202603") + (day < 10 ? "0" : "") + std::to_string(day);
        text += "BEGIN:VEVENT\r\nDTSTART;TZID=Europe/Berlin:" + date + "T083000\r\nDTEND;TZID=Europe/Berlin:" + date +
                "T101500\r\nDTSTAMP:20251201T000000Z\r\nUID:event-" + std::to_string(i) +
                "@school.example\r\nSUMMARY:Lesson " + std::to_string(i) + "\r\nDESCRIPTION:" + description +
                "\\nRoom 4\r\nEND:VEVENT\r\n";
    }
    return text + "END:VCALENDAR\r\n";
}

void BM_ImportFiveThousand(benchmark::State& state) {
    constexpr int kEvents = 5000;
    ImportEach(state, SizedFeed(kEvents, 150), kEvents);
}
BENCHMARK(BM_ImportFiveThousand)->Unit(benchmark::kMillisecond);

// A two-year timetable: 30 weekly lessons, each a series of its own from
// last autumn on, in a zone with summer time, endless (a school's export
// before the year's end is set) or ending with the second year.
std::string Timetable() {
    std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nX-WR-CALNAME:Timetable\r\n";
    const std::time_t now = std::time(nullptr);
    std::tm today{};
    gmtime_r(&now, &today);
    const std::string year = std::to_string(today.tm_year + 1900 - 1);
    for (int i = 0; i < 30; ++i) {
        const std::string day = std::to_string(10 + i % 5), hour = std::to_string(10 + i / 5);
        text += "BEGIN:VEVENT\r\nUID:lesson-" + std::to_string(i) +
                "@school.example\r\nDTSTART;TZID=Europe/Berlin:" + year + "09" + day + "T" + hour +
                "0000\r\nDTEND;TZID=Europe/Berlin:" + year + "09" + day + "T" + hour + "4500\r\nRRULE:FREQ=WEEKLY" +
                (i % 2 ? "" : ";UNTIL=" + std::to_string(today.tm_year + 1901) + "0731T000000Z") +
                "\r\nSUMMARY:Lesson " + std::to_string(i) + "\r\nEND:VEVENT\r\n";
    }
    return text + "END:VCALENDAR\r\n";
}

void BM_ImportTimetable(benchmark::State& state) { ImportEach(state, Timetable(), 30); }
BENCHMARK(BM_ImportTimetable)->Unit(benchmark::kMillisecond);

// A file written to be slow: 300 series whose rules never or seldom match
// (every hour or day of a 30 February, every minute, every second of
// every day), which the reader's step budget keeps to its bound; each keeps
// at least its first occurrence in the span.
std::string HostileSeries() {
    std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n";
    const std::time_t now = std::time(nullptr);
    std::tm today{};
    gmtime_r(&now, &today);
    const std::string year = std::to_string(today.tm_year + 1900);
    const char* rules[] = {"FREQ=HOURLY;BYMONTH=2;BYMONTHDAY=30", "FREQ=DAILY;BYMONTH=2;BYMONTHDAY=30", "FREQ=MINUTELY",
                           "FREQ=DAILY;BYHOUR=0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23;"
                           "BYMINUTE=0,10,20,30,40,50"};
    for (int i = 0; i < 300; ++i)
        text += "BEGIN:VEVENT\r\nUID:slow-" + std::to_string(i) + "\r\nDTSTART:" + year +
                "0101T090000Z\r\nRRULE:" + rules[i % 4] + "\r\nSUMMARY:Slow\r\nEND:VEVENT\r\n";
    return text + "END:VCALENDAR\r\n";
}

void BM_ImportHostileSeries(benchmark::State& state) { ImportEach(state, HostileSeries(), 0); }
BENCHMARK(BM_ImportHostileSeries)->Unit(benchmark::kMillisecond);

// A million events, for the memory: read once.
void BM_ImportMillion(benchmark::State& state) {
    constexpr int kEvents = 1000000;
    ImportEach(state, SizedFeed(kEvents, 20), kEvents);
}
BENCHMARK(BM_ImportMillion)->Unit(benchmark::kMillisecond)->Iterations(1);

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

// One day step of the dashboard's day view for a large class: 30 students,
// each with a calendar file and two imported calendars of 2,000 events
// (spread over 200 days) and a course of 100 planned items; the step reads
// every file again (`sc_dashboard_today_data`: calendar files whose text is
// unchanged since the last step are not decoded again) and runs the panel's
// content script once into a surface of the panel's size.
// Run from the build folder, where the packed data file lies.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <string>

#include "app/core/Calls.h"
#include "app/core/LocalDate.h"
#include "app/core/Scripts.h"
#include "tests/app/harness/Harness.h"
#include "tests/app/harness/SaveArea.h"

namespace {

using namespace tovarin::rt;
using json = nlohmann::json;

// With 2,000 events over 200 days, each calendar puts ten events on every day it covers, while the
// 100 course items fill only the first 100 days, one a day.
constexpr int kStudents = 30, kEvents = 2000, kDays = 200, kItems = 100;
constexpr double kSidebar = 6, kDashboard = 21, kHolder = 53, kStudent = 62, kPanel = 63, kRoomDashboard = 9,
                 kPersistent = 54;

ZVRValue Create(double object, const char* layer) {
    return Call(g_Func_instance_create_layer, {Num(0), Num(0), Text(layer), Num(object)});
}

// Day number of 1 January 2026, the common origin of the planned days below and of the days shown
// in the timed loop, so the two stay in step.
double First() { return tovarin::core::LocalDayNumber({2026, 1, 1}); }

// Text of one calendar file: an object keyed by the event's index, each event an array.
std::string Events() {
    json impactful = json::object();
    for (int i = 0; i < kEvents; ++i) {
        const double day = First() + i % kDays;
        // As 200 is a multiple of 10, events that share a day also share their times: events 13,
        // 213, 413 and so on all run from 570 to 630, so the ten of a day overlap fully.
        impactful[std::to_string(i)] = {day, day, 480 + i % 10 * 30, 540 + i % 10 * 30, "Event", "", 0, false, false};
    }
    return json{{"impactful_events", impactful}, {"neutral_events", json::object()}}.dump();
}

// Text of one imported calendar in iCalendar form, with the CRLF line ends that format asks for.
std::string Feed() {
    std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nX-WR-CALNAME:Club\r\n";
    for (int i = 0; i < kEvents; ++i) {
        char day[16];
        // Months of 28 days keep every date valid: index 30 gives 20260203 and index 199 gives
        // 20260804. No event therefore falls on 29 or 30 January, and the steps that show those
        // days draw on the other two files alone.
        std::snprintf(day, sizeof day, "2026%02d%02d", 1 + i % kDays / 28, 1 + i % kDays % 28);
        text += std::string("BEGIN:VEVENT\r\nDTSTART:") + day + "T083000Z\r\nDTEND:" + day +
                "T093000Z\r\nSUMMARY:Practice " + std::to_string(i) + "\r\nDESCRIPTION:Bring kit\r\nEND:VEVENT\r\n";
    }
    return text + "END:VCALENDAR\r\n";
}

std::string Course() {
    json content = json::object();
    for (int i = 0; i < kItems; ++i) {
        // The 100 items never wrap round the 200 days, so item i lies on day i.
        const double day = First() + i % kDays;
        content[std::to_string(i)] = {"Item", "", 60, day, 1, "", 0, 0, 0, -1, "", day, 600, 660};
    }
    return json{{"settings", {{"main", {"Course"}}}}, {"content", content}}.dump();
}

// The library may call this more than once to settle its iteration count. Each call builds the
// whole world again, outside the timed loop.
void BM_DayStep(benchmark::State& state) {
    SaveArea area;
    const std::string events = Events(), feed = Feed(), course = Course();
    std::vector<std::string> paths;
    for (int s = 0; s < kStudents; ++s) {
        const std::string folder = "ann@x.org#s" + std::to_string(s) + "/";
        // All students get the same texts, and both imported calendars are one text under two
        // names, which makes 120 files in all.
        for (const auto& [name, text] : std::vector<std::pair<std::string, std::string>>{
                 {"a.course", course}, {"b.events", events}, {"c.ics", feed}, {"d.ics", feed}}) {
            area.Write(folder + name, text);
            paths.push_back(folder + name);
        }
    }
    Harness_Run(R"({"tz": "UTC0"})", [&](const HarnessFrames& frames) {
        SetGlobal("accounts", Array({Array({ZVRValue::Bool(false), Text("Ann"), ZVRValue::Bool(false),
                                            Text("ann@x.org"), Text("pw"), ZVRValue::Bool(false)})}));
        // The paths are listed inside the run, since scripts need the loaded runtime, and before
        // the room is entered.
        for (const std::string& p : paths) RunScript(ktl_Script_sc_add_to_list_of_files, nullptr, {Text(p)});
        SetInstanceVariable(Call(g_Func_instance_find, {Num(kPersistent), Num(0)}), "view_room", Num(kRoomDashboard));
        Call(g_Func_room_goto, {Num(kRoomDashboard)});
        frames(3);
        // Made only when the room has not brought one itself.
        if (!InstanceOf(Call(g_Func_instance_find, {Num(kHolder), Num(0)}))) Create(kHolder, "la_9");
        ZVRValue list = Array({});
        for (int s = 0; s < kStudents; ++s) {
            const ZVRValue st = Create(kStudent, "la_9");
            SetInstanceVariable(st, "name", Text("S" + std::to_string(s)));
            // Must equal the folder name used for this student's files above.
            SetInstanceVariable(st, "username", Text("ann@x.org#s" + std::to_string(s)));
            SetInstanceVariable(st, "show", ZVRValue::Bool(true));
            SetInstanceVariable(st, "color", Num(255));
            SetElement(list, s, Array({Text("S"), Num(0), st}));
        }
        // The sidebar keeps its rows in step with the teacher's students.
        SetInstanceVariable(Call(g_Func_instance_find, {Num(kSidebar), Num(0)}), "list", list);
        const ZVRValue dashboard = Call(g_Func_instance_find, {Num(kDashboard), Num(0)});
        SetInstanceVariable(dashboard, "known_colors", Array({}));
        const ZVRValue panel = Create(kPanel, "la_9");
        // A width of 700 leaves a margin of 20 at the room's right edge.
        SetInstanceVariable(panel, "x", Num(Number(BuiltinVariable("room_width")) - 720));
        SetInstanceVariable(panel, "y", Num(120));
        SetInstanceVariable(panel, "w", Num(700));
        SetInstanceVariable(panel, "h", Num(500));
        SetInstanceVariable(panel, "version", Text("today"));
        const ZVRValue surface = Call(g_Func_surface_create, {Num(700), Num(500)});
        int day = 0;
        for (auto _ : state) {
            // The shown day cycles through days 10 to 29 from the origin, a range in which every
            // student has calendar events and a course item, so each step has rows to lay out.
            SetInstanceVariable(dashboard, "date_showing", Num(First() + 10 + day++ % 20));
            RunScript(ktl_Script_sc_dashboard_today_data, InstanceOf(panel));
            // The panel's redraw: its content script into its surface.
            Call(g_Func_surface_set_target, {surface});
            Call(g_Func_draw_clear, {Global("primary")});
            RunScript(ktl_Script_sc_draw_dashboard_today, InstanceOf(panel), {panel, Num(0)});
            Call(g_Func_surface_reset_target, {});
        }
        // Looks at the last step's drawing only, and fails the run rather than report the time of
        // an empty panel.
        if (Length(InstanceVariable(panel, "area_drawn")) == 0) state.SkipWithError("no rows for the day");
        Call(g_Func_surface_free, {surface});
    });
}
BENCHMARK(BM_DayStep)->Unit(benchmark::kMillisecond);

}  // namespace

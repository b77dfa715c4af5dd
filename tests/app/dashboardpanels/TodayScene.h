// The dashboard room with a day panel of a test's own: students in the
// sidebar, the shown day, and the panel's today and settings rows made by
// hand in the form the day data gives them.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/LocalDate.h"
#include "tests/app/dashboardpanels/PanelScene.h"
#include "tests/app/harness/Harness.h"
#include "tests/app/storage/AccountFixture.h"

namespace todayscene {

using namespace accountfixture;
using tovarin::rt::Array;

constexpr int kSidebar = 6, kDashboard = 21, kStudent = 62, kPanel = 63;
constexpr double kPanelW = 600, kPanelH = 360;
// 4 March 2026 (a Wednesday), 10:30 UTC.
constexpr const char* kFixture = R"({"tz": "UTC0", "clock": 1772620200000000})";

inline double Day() { return tovarin::core::LocalDayNumber({2026, 3, 4}); }

inline ZVRValue List(const std::vector<ZVRValue>& values) {
    const ZVRValue list = apptest::Builtin("ds_list_create");
    for (const ZVRValue& v : values) apptest::Builtin("ds_list_add", {list, v});
    return list;
}

// A course-work row planned on the day from `from` to `to` (unplanned:
// from < 0, a record of 11 values), with its task flags.
inline ZVRValue Work(int person, const std::string& name, double from, double to, std::vector<bool> done,
                     double colour = 255, const std::string& course = "Art") {
    std::vector<ZVRValue> values = {Text(name), Text(""), N(60), N(Day()), N(1),    Text(""),
                                    N(0),       N(0),     N(0),  N(-1),    Text("")};
    if (from >= 0) {
        values.push_back(N(Day()));
        values.push_back(N(from));
        values.push_back(N(to));
    }
    ZVRValue names = Array({}), flags = Array({});
    for (size_t k = 0; k < done.size(); ++k) {
        tovarin::rt::SetElement(names, int(k), Text("Task " + std::to_string(k + 1)));
        tovarin::rt::SetElement(flags, int(k), B(done[k]));
    }
    return Array({N(person), Text("p/a.course"), Text(course), N(colour), N(0), List(values), names, flags});
}

// An event row: days relative to the shown day, minutes, group or calendar.
inline ZVRValue Event(int person, double fromDay, double toDay, double from, double to, const std::string& title,
                      const std::string& label = "neutral_events", int kind = 1, double colour = 16711680) {
    const ZVRValue record = List({N(Day() + fromDay), N(Day() + toDay), N(from), N(to), Text(title), Text("")});
    return Array({N(person), Text("p/a.events"), Text(label), N(colour), N(kind), record});
}

inline ZVRValue Settings(int person, double start, double end, std::vector<double> breaks = {}, bool dayOff = false) {
    ZVRValue b = Array({});
    for (size_t k = 0; k < breaks.size(); ++k) tovarin::rt::SetElement(b, int(k), N(breaks[k]));
    ZVRValue off = Array({});
    for (int k = 0; k < 7; ++k) tovarin::rt::SetElement(off, k, B(dayOff && k == 3));
    return Array({N(person), b, off, N(start), N(end)});
}

struct Scene {
    ZVRValue panel, dashboard;
    double x = 0, y = 0;
    double w = kPanelW;  // the panel's width, set before Make
    // Enters the dashboard room with the named students and a panel `w`
    // wide at the room's right, `rows` and `settings` on it, and draws it.
    void Make(const HarnessFrames& frames, const std::vector<std::string>& names, std::vector<ZVRValue> rows,
              std::vector<ZVRValue> settings) {
        EnterDashboardAsTeacher(frames);
        std::vector<SidebarStudent> listed;
        for (const std::string& name : names) listed.push_back({.name = name, .username = "ann@x.org#" + name});
        ListInSidebar(listed);
        dashboard = First(kDashboard);
        Set(dashboard, "date_showing", N(Day()));
        x = tovarin::rt::Number(tovarin::rt::BuiltinVariable("room_width")) - w - 20;
        y = 120;
        panel = panelscene::Panel("today", x, y, w, kPanelH);
        ZVRValue today = Array({}), set = Array({});
        for (size_t i = 0; i < rows.size(); ++i) tovarin::rt::SetElement(today, int(i), rows[i]);
        for (size_t i = 0; i < settings.size(); ++i) tovarin::rt::SetElement(set, int(i), settings[i]);
        Set(panel, "today_array", today);
        Set(panel, "settings_array", set);
        Redraw(frames);
    }
    void Redraw(const HarnessFrames& frames) const {
        Set(panel, "update", B(true));
        frames(2);
    }
    json Area() const { return ToJson(Get(panel, "area_drawn")); }
};

}  // namespace todayscene

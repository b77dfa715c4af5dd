// The dashboard room with a marking panel of a test's own: students in the
// sidebar, their course files in the save area and its index, and the
// panel gathered, filtered and drawn by the real scripts, as the view
// switch makes it (its header hidden, the dashboard pointing at it).
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/Scripts.h"
#include "tests/app/harness/Harness.h"
#include "tests/app/harness/SaveArea.h"
#include "tests/app/storage/AccountFixture.h"

namespace assignmentscene {

using namespace accountfixture;
using tovarin::rt::Array;
using tovarin::rt::Element;
using tovarin::rt::Length;
using tovarin::rt::Number;

constexpr int kButton = 4, kSidebar = 6, kCheckbox = 10, kDashboard = 21, kStudent = 62, kPanel = 63, kTextLine = 64;
// 4 March 2026 (a Wednesday), 10:30 UTC.
constexpr const char* kFixture = R"({"tz": "UTC0", "clock": 1772620200000000})";
// Right of the sidebar, below the screen's title.
constexpr double kPanelX = 240, kPanelY = 130, kPanelW = 700, kPanelH = 420;

// The written form of a list of values (inside a run).
inline std::string ListText(const std::vector<ZVRValue>& values) {
    const ZVRValue list = apptest::Builtin("ds_list_create");
    for (const ZVRValue& v : values) apptest::Builtin("ds_list_add", {list, v});
    const std::string text = tovarin::rt::TextOf(apptest::Builtin("ds_list_write", {list}));
    apptest::Builtin("ds_list_destroy", {list});
    return text;
}
inline std::string Flags(const std::vector<int>& flags) {
    std::vector<ZVRValue> values;
    for (int f : flags) values.push_back(N(f));
    return ListText(values);
}
inline std::string Tasks(const std::vector<std::string>& names) {
    std::vector<ZVRValue> values;
    for (const std::string& n : names) values.push_back(Text(n));
    return ListText(values);
}

// A stored assignment row; without a planned day it has 11 values.
inline json Row(const std::string& name, double weight, const std::string& progress, double grade,
                std::optional<double> planned, const std::string& tasks = "") {
    json row = {name, "", 60, 0, weight, progress, 0, 0, 0, grade, tasks};
    if (planned) row.push_back(*planned);
    return row;
}

inline std::string Course(const std::string& name, const std::vector<json>& rows) {
    json content = json::object();
    for (size_t i = 0; i < rows.size(); ++i) content[std::to_string(i)] = rows[i];
    const json main = {name, "", 46000, 46030, 2, "manual", 4, "weekdays", 0.5, 0.75};
    return json{{"sync_time", 0}, {"share", {true}}, {"settings", {{"main", main}}}, {"content", content}}.dump();
}

struct Person {
    std::string name, username;
    double colour;
    bool show = true;
};

struct Scene {
    SaveArea& area;
    ZVRValue panel, dashboard;
    double today = 0;

    // Writes the file into the save area and its index (inside a run).
    void File(const std::string& path, const std::string& text) const {
        area.Write(path, text);
        apptest::Script(ktl_Script_sc_add_to_list_of_files, {Text(path)});
    }
    // Enters the dashboard room (before the files are written).
    void Enter(const HarnessFrames& frames) {
        EnterDashboardAsTeacher(frames);
        today = Number(tovarin::rt::Global("today"));
        dashboard = First(kDashboard);
    }
    // The students in the sidebar and a marking panel for them.
    void Make(const std::vector<Person>& people, const ZVRValue& knownColours = Array({})) {
        std::vector<SidebarStudent> listed;
        for (const Person& p : people)
            listed.push_back(
                {.name = p.name, .username = p.username, .colour = p.colour, .show = p.show, .password = "pw"});
        ListInSidebar(listed);
        Set(dashboard, "known_colors", knownColours);
        panel = Create(kPanel, "la_9");
        Set(panel, "version", Text("assignments"));
        Set(panel, "header_visible", B(false));
        Set(panel, "border_visible", B(false));
        Set(dashboard, "surface_scrollable_id", panel);
        Set(dashboard, "filter", Text("all"));
        Place(kPanelX, kPanelY, kPanelW, kPanelH);
    }
    void Place(double x, double y, double w, double h) const {
        Set(panel, "x", N(x));
        Set(panel, "y", N(y));
        Set(panel, "w", N(w));
        Set(panel, "h", N(h));
    }
    void Gather() const {
        tovarin::rt::RunScript(ktl_Script_sc_dashboard_assignments_data, tovarin::rt::InstanceOf(panel));
    }
    void Filter(const std::string& filter) const {
        Set(dashboard, "filter", Text(filter));
        tovarin::rt::RunScript(ktl_Script_sc_dashboard_assignments_button_titles, tovarin::rt::InstanceOf(dashboard));
    }
    void Redraw(const HarnessFrames& frames) const {
        Set(panel, "update", B(true));
        frames(2);
    }
    ZVRValue Rows() const { return Get(panel, "assignments_array"); }
    ZVRValue Field(int r) const { return Element(Get(panel, "assignments_grade_id_array"), r); }
    ZVRValue Box(int r) const { return Element(Get(panel, "assignments_completed_id_array"), r); }
    bool Active(const ZVRValue& widget) const {
        return tovarin::rt::Truthy(apptest::Builtin("instance_exists", {widget}));
    }
    double E() const { return Number(tovarin::rt::Global("event_height_max")); }
    double Mid() const { return Number(tovarin::rt::Global("height_mid")); }
};

}  // namespace assignmentscene

// The dashboard room with students in the sidebar and panels fed by hand:
// an "insight" panel with its course and assignment entries, a "courses"
// panel with its course rows and one edit button per row.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/LocalDate.h"
#include "app/core/Scripts.h"
#include "tests/app/dashboardpanels/PanelScene.h"
#include "tests/app/harness/Harness.h"
#include "tests/app/storage/AccountFixture.h"

namespace insightscene {

using namespace accountfixture;
using tovarin::rt::Array;

constexpr int kButton = 4, kSidebar = 6, kStudent = 62, kPanel = 63;
// 4 March 2026 (a Wednesday), 06:00 UTC.
constexpr const char* kFixture = R"({"tz": "UTC0", "clock": 1772604000000000})";

inline double Day() { return tovarin::core::LocalDayNumber({2026, 3, 4}); }
inline double DayOf(int y, int m, int d) { return tovarin::core::LocalDayNumber({y, m, d}); }

inline ZVRValue Rows(const std::vector<ZVRValue>& rows) {
    ZVRValue out = Array({});
    for (size_t i = 0; i < rows.size(); ++i) tovarin::rt::SetElement(out, int(i), rows[i]);
    return out;
}

// The task flags in the written form a course file keeps.
inline ZVRValue Progress(const std::vector<bool>& done) {
    const ZVRValue list = apptest::Builtin("ds_list_create");
    for (bool d : done) apptest::Builtin("ds_list_add", {list, B(d)});
    const ZVRValue text = apptest::Builtin("ds_list_write", {list});
    apptest::Builtin("ds_list_destroy", {list});
    return text;
}

inline ZVRValue Course(int student, const std::string& name) { return Array({N(student), Text(name)}); }

inline ZVRValue Assignment(int student, const std::string& course, double grade, double planned,
                           const std::vector<bool>& done, double weight) {
    return Array({N(student), Text(course), N(grade), N(planned), Progress(done), N(weight)});
}

inline ZVRValue CourseRow(int student, const std::string& name, double start, double end) {
    return Array({N(0), N(student), Text(name), N(start), N(end)});
}

// Enters the dashboard room with the named students in the sidebar, each
// row [name, 0, record].
inline void Enter(const HarnessFrames& frames, const std::vector<std::string>& names) {
    EnterDashboardAsTeacher(frames);
    std::vector<SidebarStudent> listed;
    for (const std::string& name : names) listed.push_back({.name = name, .username = "ann@x.org#" + name});
    ListInSidebar(listed);
}

using panelscene::Panel;

// One edit button per course row, drawn into the panel's surface.
inline void EditButtons(const ZVRValue& panel, int count, double w) {
    ZVRValue buttons = Array({});
    for (int i = 0; i < count; ++i) {
        const ZVRValue b = Create(kButton, "la_9");
        Set(b, "w", N(w));
        Set(b, "h", tovarin::rt::Global("event_height_max"));
        Set(b, "text", Text("Edit"));
        Set(b, "color", tovarin::rt::Global("accent"));
        Set(b, "draw_to_surface", panel);
        tovarin::rt::SetElement(buttons, i, b);
    }
    Set(panel, "edit_id", buttons);
}

// Runs a content script on the panel into a scratch surface, as the
// panel's Draw Begin does; its result.
inline double Draw(tovarin::rt::ScriptFn script, const ZVRValue& panel, double y) {
    const ZVRValue surface = apptest::Builtin("surface_create", {Get(panel, "w"), Get(panel, "h")});
    apptest::Builtin("surface_set_target", {surface});
    const ZVRValue end = tovarin::rt::RunScript(script, tovarin::rt::InstanceOf(panel), {panel, N(y)});
    apptest::Builtin("surface_reset_target");
    apptest::Builtin("surface_free", {surface});
    return tovarin::rt::Number(end);
}

}  // namespace insightscene

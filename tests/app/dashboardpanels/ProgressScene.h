// The dashboard room with a progress panel of a test's own: students in the
// sidebar and the panel's four progress arrays made by hand in the form the
// progress data gives them, days counted from 1 March 2026.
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

namespace progressscene {

using namespace accountfixture;
using tovarin::rt::Array;

constexpr int kSidebar = 6, kSidebarSettings = 5, kStudent = 62, kPanel = 63;
// 610 px wide: the strips span 600 px, so 100 days give 6 px a day.
constexpr double kPanelW = 610, kPanelH = 420;
// 4 March 2026, 10:30 UTC.
constexpr const char* kFixture = R"({"tz": "UTC0", "clock": 1772620200000000})";

inline double Day(int n) { return tovarin::core::LocalDayNumber({2026, 3, 1}) + n; }

// One course entry: its student's sidebar row, the name, the done share,
// the done-through and furthest-done days (0: none, else a day offset),
// its span in day offsets and its colour.
struct Course {
    int person;
    std::string name;
    double share;
    double doneThrough, furthest;
    double start, end;
    double colour = 255;
};

struct Scene {
    ZVRValue panel;
    double x = 0, y = 0;
    // Enters the dashboard room with the named students (colours in order)
    // and a progress panel at the room's right holding the courses, and
    // draws it.
    void Make(const HarnessFrames& frames, const std::vector<std::string>& names, const std::vector<Course>& courses,
              const std::vector<double>& colours = {}) {
        EnterDashboardAsTeacher(frames);
        std::vector<SidebarStudent> listed;
        for (size_t i = 0; i < names.size(); ++i)
            listed.push_back({.name = names[i],
                              .username = "ann@x.org#" + names[i],
                              .colour = i < colours.size() ? colours[i] : 16711680});
        ListInSidebar(listed);
        x = tovarin::rt::Number(tovarin::rt::BuiltinVariable("room_width")) - kPanelW - 20;
        y = 120;
        panel = panelscene::Panel("progress", x, y, kPanelW, kPanelH);
        Set(panel, "header_text", Text("Progress Timeline"));
        Fill(courses);
        Redraw(frames);
    }
    void Fill(const std::vector<Course>& courses) const {
        ZVRValue rows = Array({}), start = Array({}), end = Array({}), colour = Array({});
        for (size_t k = 0; k < courses.size(); ++k) {
            const Course& c = courses[k];
            const auto day = [](double d) { return d == 0 ? 0.0 : Day(int(d)); };
            tovarin::rt::SetElement(
                rows, int(k),
                Array({Text(c.name), N(c.person), N(c.share), N(day(c.doneThrough)), N(day(c.furthest))}));
            tovarin::rt::SetElement(start, int(k), N(Day(int(c.start))));
            tovarin::rt::SetElement(end, int(k), N(Day(int(c.end))));
            tovarin::rt::SetElement(colour, int(k), N(c.colour));
        }
        Set(panel, "progress_array", rows);
        Set(panel, "progress_start", start);
        Set(panel, "progress_end", end);
        Set(panel, "progress_color", colour);
    }
    void Redraw(const HarnessFrames& frames) const {
        Set(panel, "update", B(true));
        frames(2);
    }
    // Runs the content script once into a surface of the panel's size, from
    // the y given; its result.
    double Draw(double from) const {
        const ZVRValue surface = apptest::Builtin("surface_create", {N(kPanelW), N(kPanelH)});
        apptest::Builtin("surface_set_target", {surface});
        const ZVRValue end = tovarin::rt::RunScript(ktl_Script_sc_draw_dashboard_progress,
                                                    tovarin::rt::InstanceOf(panel), {panel, N(from)});
        apptest::Builtin("surface_reset_target");
        apptest::Builtin("surface_free", {surface});
        return tovarin::rt::Number(end);
    }
    json Area() const { return ToJson(Get(panel, "area_drawn")); }
};

}  // namespace progressscene

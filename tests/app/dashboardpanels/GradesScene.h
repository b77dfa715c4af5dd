// The dashboard room with a grades panel of a test's own: students in the
// sidebar with their colours, and the panel's six grades arrays made by
// hand in the form the grades data gives them.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "tests/app/dashboardpanels/PanelScene.h"
#include "tests/app/harness/Harness.h"
#include "tests/app/storage/AccountFixture.h"

namespace gradesscene {

using namespace accountfixture;
using tovarin::rt::Array;

constexpr int kSidebar = 6, kStudent = 62, kPanel = 63;
constexpr double kPanelW = 600, kPanelH = 620;

// One course entry of the grades data.
struct Course {
    std::string user, name;
    double grade;
    double colour = 255;
    double graded = 0, counted = 0;
};

// A student of the sidebar: folder, display name, colour.
struct Student {
    std::string user, name;
    double colour;
};

// The layout units the panel reads.
struct Units {
    double hm = 0, E = 0, R = 0, r = 0, G = 0;
    static Units Now() {
        Units u;
        u.hm = tovarin::rt::Number(tovarin::rt::Global("height_mid"));
        u.E = tovarin::rt::Number(tovarin::rt::Global("event_height_max"));
        u.R = u.hm * 2.5;
        u.r = u.hm * 2;
        u.G = u.E * 2;
        return u;
    }
};

struct Scene {
    ZVRValue panel;
    double x = 0, y = 0;
    // Enters the dashboard room with the students listed and a grades panel
    // of width `w` at the room's right holding the courses, and draws it.
    void Make(const HarnessFrames& frames, const std::vector<Student>& students, const std::vector<Course>& courses,
              double w = kPanelW, double h = kPanelH) {
        EnterDashboardAsTeacher(frames);
        std::vector<SidebarStudent> listed;
        for (const Student& st : students)
            listed.push_back({.name = st.name, .username = st.user, .colour = st.colour});
        ListInSidebar(listed);
        x = tovarin::rt::Number(tovarin::rt::BuiltinVariable("room_width")) - w - 20;
        y = 110;
        panel = panelscene::Panel("grades", x, y, w, h);
        ZVRValue grades = Array({}), users = Array({}), names = Array({}), courseNames = Array({}), colours = Array({}),
                 counts = Array({});
        for (size_t i = 0; i < courses.size(); ++i) {
            const Course& c = courses[i];
            std::string name;
            for (const Student& st : students)
                if (st.user == c.user) name = st.name;
            const int k = int(i);
            tovarin::rt::SetElement(grades, k, N(c.grade));
            tovarin::rt::SetElement(users, k, Text(c.user));
            tovarin::rt::SetElement(names, k, Text(name));
            tovarin::rt::SetElement(courseNames, k, Text(c.name));
            tovarin::rt::SetElement(colours, k, N(c.colour));
            tovarin::rt::SetElement(counts, k, Array({N(c.graded), N(c.counted)}));
        }
        Set(panel, "grades_array", grades);
        Set(panel, "grades_username", users);
        Set(panel, "grades_name", names);
        Set(panel, "grades_course_name", courseNames);
        Set(panel, "grades_color", colours);
        Set(panel, "grades_count", counts);
        Redraw(frames);
    }
    void Redraw(const HarnessFrames& frames) const {
        Set(panel, "update", B(true));
        frames(2);
    }
    json Area() const { return ToJson(Get(panel, "area_drawn")); }
    double ContentHeight() const { return tovarin::rt::Number(Get(panel, "surface_total_h")); }
    // The room point of area entry k's centre, moved by (dx, dy).
    std::pair<double, double> AreaPoint(const json& area, int k, double dx = 0, double dy = 0) const {
        return {x + double(area[k][0]) + dx, y + double(area[k][1]) + dy};
    }
};

}  // namespace gradesscene

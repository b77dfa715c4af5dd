// The dashboard's grades data read from the students' course files: each
// course's plain mean of its graded counted assignments (or -1, -2), its
// [graded, counted], name and colour, students in sidebar order, and the
// files that add nothing or end the pass.
#include <gtest/gtest.h>

#include <exception>
#include <string>
#include <tuple>
#include <vector>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/Scripts.h"
#include "app/sync/SyncStamp.h"
#include "tests/app/harness/Harness.h"
#include "tests/app/harness/SaveArea.h"
#include "tests/app/storage/AccountFixture.h"

namespace {
namespace GradesDataTestLocal {

using namespace accountfixture;
using tovarin::rt::Array;

constexpr int kSidebar = 6, kDashboard = 21, kStudent = 62, kPanel = 63;
constexpr double kStudentColour = 255;

// A stored assignment row with its mark weight (value 4) and grade (value 9).
json Row(double weight, double grade) { return json{"A", "", 60, 46000, weight, "", 0, 0, 0, grade, "", 46000}; }

std::string Course(const std::string& name, const std::vector<json>& rows) {
    json content = json::object();
    for (size_t i = 0; i < rows.size(); ++i) content[std::to_string(i)] = rows[i];
    return json{{"settings", {{"main", {name}}}}, {"content", content}}.dump();
}

struct Scene {
    SaveArea& area;
    ZVRValue panel;
    void File(const std::string& path, const std::string& text) const {
        area.Write(path, text);
        apptest::Script(ktl_Script_sc_add_to_list_of_files, {Text(path)});
    }
    // Sidebar rows [name, username, show], then a grades panel.
    void Make(const HarnessFrames& frames, const std::vector<std::tuple<std::string, std::string, bool>>& people,
              ZVRValue knownColors = Array({})) {
        SignIn(false);
        apptest::Builtin("room_goto", {N(kRoomDashboard)});
        frames(3);
        ZVRValue list = Array({});
        for (const auto& [name, user, show] : people) {
            const ZVRValue s = Create(kStudent, "la_9");
            Set(s, "name", Text(name));
            Set(s, "username", Text(user));
            Set(s, "color", N(kStudentColour));
            Set(s, "show", B(show));
            tovarin::rt::SetElement(list, tovarin::rt::Length(list), Array({Text(name), N(0), s}));
        }
        Set(First(kSidebar), "list", list);
        Set(First(kDashboard), "known_colors", knownColors);
        panel = Create(kPanel, "la_9");
        Set(panel, "version", Text("grades"));
    }
    // The six arrays after a run, by name.
    json Run() const {
        tovarin::rt::RunScript(ktl_Script_sc_dashboard_grades_data, tovarin::rt::InstanceOf(panel));
        json out;
        for (const char* name :
             {"grades_array", "grades_username", "grades_name", "grades_course_name", "grades_color", "grades_count"})
            out[name] = ToJson(Get(panel, name));
        return out;
    }
};

TEST(GradesData, EachCourseGivesItsPlainMeanOfGradedCountedAssignments) {
    struct Case {
        const char* name;
        std::vector<json> rows;
        double average;
        json count;
    };
    const std::vector<Case> cases = {
        {"80 and 70 counted beside an uncounted 90", {Row(1, 80), Row(0, 90), Row(2, 70)}, 75, {2, 2}},
        {"weights decide only what counts", {Row(5, 100), Row(1, 50)}, 75, {2, 2}},
        {"a grade of 0 counts and lowers the mean", {Row(1, 100), Row(1, 0)}, 50, {2, 2}},
        {"ungraded rows count but do not enter the mean", {Row(1, 60), Row(1, -1)}, 60, {1, 2}},
        {"counted but none graded", {Row(1, -1), Row(3, -1), Row(0, 40)}, -1, {0, 2}},
        {"nothing counted", {Row(0, 90), Row(0, -1)}, -2, {0, 0}},
        {"no rows", {}, -2, {0, 0}},
    };
    SaveArea area;
    json got;
    Harness_Run(R"({"tz": "UTC0"})", [&](const HarnessFrames& frames) {
        Scene scene{area, {}};
        scene.Make(frames, {{"Bo", "bo", true}});
        for (size_t i = 0; i < cases.size(); ++i)
            scene.File("bo/c" + std::to_string(i) + ".course", Course("C" + std::to_string(i), cases[i].rows));
        got = scene.Run();
    });
    ASSERT_EQ(got["grades_array"].size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_DOUBLE_EQ(double(got["grades_array"][i]), cases[i].average);
        EXPECT_EQ(got["grades_count"][i], cases[i].count);
        EXPECT_EQ(got["grades_course_name"][i], "C" + std::to_string(i));
    }
}

TEST(GradesData, StudentsComeInSidebarOrderWithNamesAndColours) {
    SaveArea area;
    json got;
    Harness_Run(R"({"tz": "UTC0"})", [&](const HarnessFrames& frames) {
        Scene scene{area, {}};
        // cy is listed first; dee is hidden; eve has no folder.
        scene.File("bo/math.course", Course(tovarin::sync::SafeForServer("Math & Stats"), {Row(1, 90)}));
        scene.File("bo/art.course", Course("Art", {Row(1, 70)}));
        scene.File("cy/bio.course", Course("Bio", {Row(1, 50)}));
        scene.File("dee/x.course", Course("Hidden", {Row(1, 10)}));
        scene.File("bo/notes.info", "{}");
        scene.Make(frames, {{"Cy", "cy", true}, {"Dee", "dee", false}, {"Bo", "bo", true}, {"Eve", "eve", true}},
                   Array({Array({Text("bo/art.course"), N(65280)}), Array({Text("bo/art.course"), N(1)})}));
        got = scene.Run();
    });
    EXPECT_EQ(got["grades_username"], json({"cy", "bo", "bo"}));
    EXPECT_EQ(got["grades_name"], json({"Cy", "Bo", "Bo"}));
    EXPECT_EQ(got["grades_course_name"], json({"Bio", "Math & Stats", "Art"}));
    EXPECT_EQ(got["grades_array"], json({50, 90, 70}));
    // The first known pair for the path wins; the rest take the student's colour.
    EXPECT_EQ(got["grades_color"], json({kStudentColour, kStudentColour, 65280}));
}

TEST(GradesData, BadFilesAddNothingAndAFileWithoutSettingsEndsThePass) {
    SaveArea area;
    json got, none;
    Harness_Run(R"({"tz": "UTC0"})", [&](const HarnessFrames& frames) {
        Scene scene{area, {}};
        scene.File("bo/a.course", Course("A", {Row(1, 80)}));
        scene.File("bo/broken.course", "{\"settings\": ");
        scene.File("bo/b.course", json{{"settings", {{"main", {"B"}}}}}.dump());
        scene.File("bo/stop.course", json{{"content", {{"0", Row(1, 10)}}}}.dump());
        scene.File("bo/c.course", Course("C", {Row(1, 30)}));
        scene.File("cy/d.course", Course("D", {Row(1, 40)}));
        scene.Make(frames, {{"Bo", "bo", true}, {"Cy", "cy", true}});
        got = scene.Run();
        // No shown student: every array empty (and the old ones replaced).
        Set(tovarin::rt::Element(tovarin::rt::Element(Get(First(kSidebar), "list"), 0), 2), "show", B(false));
        Set(tovarin::rt::Element(tovarin::rt::Element(Get(First(kSidebar), "list"), 1), 2), "show", B(false));
        none = scene.Run();
    });
    // A file without content counts nothing; the pass stops at the file
    // without settings, keeping the entries before it whole.
    EXPECT_EQ(got["grades_course_name"], json({"A", "B"}));
    EXPECT_EQ(got["grades_array"], json({80, -2}));
    EXPECT_EQ(got["grades_count"], json({{1, 1}, {0, 0}}));
    for (const char* name : {"grades_username", "grades_name", "grades_color"}) EXPECT_EQ(got[name].size(), 2u) << name;
    for (const auto& [name, value] : none.items()) EXPECT_EQ(value, json::array()) << name;
}

// A student's file may be damaged: a settings "main" that is no list (a
// number there would name some live list of the teacher's) gives the
// course no name, and the course keeps its entry and the pass goes on.
TEST(GradesData, AMainThatIsNoListGivesTheCourseNoName) {
    const char* const mains[] = {"missing", R"("Bio")", "LIVE", R"({"0":"Bio"})"};
    for (const char* main : mains) {
        SCOPED_TRACE(main);
        SaveArea area;
        json got;
        bool ran = false;
        Harness_Run(R"({"tz": "UTC0"})", [&](const HarnessFrames& frames) {
            Scene scene{area, {}};
            const ZVRValue unrelated = apptest::Builtin("ds_list_create", {});
            apptest::Builtin("ds_list_add", {unrelated, Text("not this course")});
            json settings = json::object();
            if (std::string(main) == "LIVE")
                settings["main"] = int(tovarin::rt::Number(unrelated));
            else if (std::string(main) != "missing")
                settings["main"] = json::parse(main);
            scene.File("bo/a.course", json{{"settings", settings}, {"content", {{"0", Row(1, 80)}}}}.dump());
            scene.File("cy/b.course", Course("B", {Row(1, 40)}));
            scene.Make(frames, {{"Bo", "bo", true}, {"Cy", "cy", true}});
            // Caught here only so that every case reports.
            try {
                got = scene.Run();
                ran = true;
            } catch (const std::exception&) {
            }
        });
        EXPECT_TRUE(ran);
        if (!ran) continue;
        EXPECT_EQ(got["grades_course_name"], json({"", "B"}));
        EXPECT_EQ(got["grades_array"], json({80, 40}));
        EXPECT_EQ(got["grades_username"], json({"bo", "cy"}));
    }
}

TEST(GradesData, TheGradesViewGathersAndDrawsFromTheStudentsFiles) {
    SaveArea area;
    json grades, drawn;
    double height = 0;
    Harness_Run(R"({"tz": "UTC0"})", [&](const HarnessFrames& frames) {
        Scene scene{area, {}};
        scene.File("bo/bio.course", Course("Biology", {Row(1, 80), Row(1, 70)}));
        scene.Make(frames, {{"Bo", "bo", true}});
        apptest::Builtin("instance_destroy", {scene.panel});
        const ZVRValue screen = First(kDashboard);
        tovarin::rt::RunScript(ktl_Object_ob_dashboard_Other_10, tovarin::rt::InstanceOf(screen));
        frames(2);
        tovarin::rt::RunScript(ktl_Script_sc_change_dashboard_view, tovarin::rt::InstanceOf(screen), {Text("grades")});
        frames(3);
        const ZVRValue panel = First(kPanel);
        grades = ToJson(Get(panel, "grades_array"));
        drawn = ToJson(Get(panel, "area_drawn"));
        height = tovarin::rt::Number(Get(panel, "surface_total_h"));
    });
    EXPECT_EQ(grades, json({75}));
    // One counted course: one ring, the course's own.
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0][3], 0);
    EXPECT_GT(height, 0);
}

}  // namespace GradesDataTestLocal
}  // namespace

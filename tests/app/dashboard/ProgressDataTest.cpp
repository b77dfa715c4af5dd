// The dashboard's progress data read from the students' stored course
// files: the done share, done-through and furthest-done days, the span and
// the colour of each course, students in sidebar order, and what damaged
// files do to the pass.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/Scripts.h"
#include "tests/app/harness/Harness.h"
#include "tests/app/harness/SaveArea.h"
#include "tests/app/storage/AccountFixture.h"

namespace {
namespace ProgressDataTestLocal {

using namespace accountfixture;
using tovarin::rt::Array;

// Object indices that First looks instances up by and Create makes them from.
constexpr int kSidebar = 6, kDashboard = 21, kStudent = 62, kPanel = 63;
// The two colours must stay different: an entry's colour is what tells whether it came from a
// known pair or from the student.
constexpr double kStudentColour = 255, kKnownColour = 65280;

// The text comes from the runtime's own ds_list_write, so the flags reach the file in the form the
// runtime itself writes. An empty vector gives the text of an empty list, not an empty string. The
// list is destroyed by hand because ds_lists are not freed on their own.
std::string Flags(const std::vector<bool>& done) {
    const ZVRValue list = apptest::Builtin("ds_list_create");
    for (bool d : done) apptest::Builtin("ds_list_add", {list, B(d)});
    const std::string text = tovarin::rt::TextOf(apptest::Builtin("ds_list_write", {list}));
    apptest::Builtin("ds_list_destroy", {list});
    return text;
}

// A stored item: estimated time, task flags, planned day.
json Item(double time, const std::vector<bool>& done, double day) {
    // Positions matter here: 2 is the estimated time, 5 the flags and 11 the last field, the
    // planned day that the damaged-file test erases. The day also stands at 3.
    return json{"Work", "", time, day, 1, Flags(done), 0, 0, 0, -1, "", day};
}

// A course file starting on `start` with the items in stored order.
std::string CourseFile(const std::string& name, double start, const std::vector<json>& items) {
    json content = json::object();
    // The place in the vector becomes the key ("0", "1", ...), which is how the file carries the
    // stored order.
    for (size_t i = 0; i < items.size(); ++i) content[std::to_string(i)] = items[i];
    // The start day is the third value of "main", after the name and an empty text.
    return json{{"settings", {{"main", {name, "", start}}}}, {"content", content}}.dump();
}

// One sidebar row for Make. A student with show false is still listed and still takes up a row
// number, but adds no entries.
struct Student {
    std::string name, user;
    bool show;
};

struct Scene {
    SaveArea& area;
    ZVRValue panel;
    // Needs the save area but not the dashboard, so a test may call it before Make or between two
    // runs.
    void File(const std::string& path, const std::string& text) const {
        area.Write(path, text);
        apptest::Script(ktl_Script_sc_add_to_list_of_files, {Text(path)});
    }
    // Enters the dashboard before anything else, because the sidebar and dashboard instances are
    // looked up afterwards. `known` holds [path, colour] pairs. The panel is made by hand so that
    // Run can call the data script without switching views.
    void Make(const HarnessFrames& frames, const std::vector<Student>& students, const json& known = json::array()) {
        EnterDashboardAsTeacher(frames);
        std::vector<SidebarStudent> listed;
        for (const Student& st : students)
            listed.push_back({.name = st.name, .username = st.user, .colour = kStudentColour, .show = st.show});
        ListInSidebar(listed);
        ZVRValue pairs = Array({});
        // Writing at index Length appends, so the pairs keep the order of `known`.
        for (const json& p : known)
            tovarin::rt::SetElement(pairs, tovarin::rt::Length(pairs),
                                    Array({Text(p[0].get<std::string>()), N(p[1].get<double>())}));
        Set(First(kDashboard), "known_colors", pairs);
        panel = Create(kPanel, "la_9");
        Set(panel, "version", Text("progress"));
    }
    // The four arrays as one row per entry: [row, start, end, colour].
    json Run() const {
        // The script runs as the panel and leaves its results in the panel's own variables, so a
        // second Run reads what the second pass left there.
        tovarin::rt::RunScript(ktl_Script_sc_dashboard_progress_data, tovarin::rt::InstanceOf(panel));
        const json rows = ToJson(Get(panel, "progress_array")), start = ToJson(Get(panel, "progress_start"));
        const json end = ToJson(Get(panel, "progress_end")), colour = ToJson(Get(panel, "progress_color"));
        // EXPECT is used because ASSERT can't return from a function that gives a value. Unequal
        // lengths are therefore reported here, and the loop below stops at the shortest array.
        EXPECT_EQ(rows.size(), start.size());
        EXPECT_EQ(rows.size(), end.size());
        EXPECT_EQ(rows.size(), colour.size());
        json out = json::array();
        for (size_t k = 0; k < rows.size() && k < start.size() && k < end.size() && k < colour.size(); ++k)
            out.push_back({rows[k], start[k], end[k], colour[k]});
        return out;
    }
};

// An item as a case lists it: estimated time, task flags, planned day.
struct StoredItem {
    double time;
    // An item counts as complete when no flag is false, so an empty list is complete, and one
    // false among several makes the whole item not complete.
    std::vector<bool> done;
    double day;
};

struct CourseCase {
    // Also written as the course's name and used to find its entry again, so it must be unique
    // among the cases.
    const char* name;
    double start;
    std::vector<StoredItem> items;
    json row;    // [share, done-through, furthest]
    double end;  // progress_end
};

// All cases are files of one student and are read in a single pass, then matched to their entries
// by course name.
TEST(ProgressData, EachCoursesSharesAndDaysFollowItsItemsInStoredOrder) {
    // The share is complete time over all time, and a completion day is the planned day plus 1. In
    // the first case 40 + 40 of 100 gives 0.8; done-through stops before the open second item at 3
    // + 1 = 4, while furthest takes the later 8 + 1 = 9. In the second, day 9 comes after the
    // gap's day 7, so done-through is 5 + 1 = 6. The end is the later of the start and the last
    // planned day, plus 1: start 20 with an item on day 3 gives 21.
    const std::vector<CourseCase> cases = {
        {"a gap stops the done-through day",
         1,
         {StoredItem{40, {true}, 3}, StoredItem{20, {false}, 4}, StoredItem{40, {true}, 8}},
         {0.8, 4, 9},
         9},
        {"only completion days before the gap's day count",
         1,
         {StoredItem{60, {true, true}, 5}, StoredItem{30, {true}, 9}, StoredItem{10, {true, false}, 7}},
         {0.9, 6, 10},
         10},
        {"all complete", 1, {StoredItem{10, {true}, 5}, StoredItem{10, {true}, 7}}, {1, 8, 8}, 8},
        {"a first item not complete", 1, {StoredItem{10, {false}, 5}, StoredItem{10, {true}, 7}}, {0.5, 0, 8}, 8},
        {"all times 0", 1, {StoredItem{0, {true}, 5}, StoredItem{0, {false}, 12}}, {0, 0, 0}, 13},
        {"an empty progress list is complete", 1, {StoredItem{10, {}, 3}, StoredItem{30, {false}, 6}}, {0.25, 4, 4}, 7},
        {"items before the start", 20, {StoredItem{10, {true}, 3}}, {1, 4, 4}, 21},
        {"no content", 5, {}, {0, 0, 0}, 6},
    };
    SaveArea area;
    json got;
    Harness_Run(R"({"tz": "UTC0"})", [&](const HarnessFrames& frames) {
        Scene scene{area, {}};
        for (size_t i = 0; i < cases.size(); ++i) {
            std::vector<json> items;
            for (const StoredItem& it : cases[i].items) items.push_back(Item(it.time, it.done, it.day));
            // A case without items is written with no "content" key at all, not with an empty one.
            scene.File("bo/c" + std::to_string(i) + ".course",
                       items.empty() ? json{{"settings", {{"main", {cases[i].name, "", cases[i].start}}}}}.dump()
                                     : CourseFile(cases[i].name, cases[i].start, items));
        }
        scene.Make(frames, {{"Bo", "bo", true}});
        got = scene.Run();
    });
    // An entry is [row, start, end, colour], and its row is [name, sidebar row, share,
    // done-through, furthest]. Looking up by name keeps the test free of the order in which the
    // files are read.
    std::map<std::string, json> byName;
    for (const json& e : got) byName[e[0][0].get<std::string>()] = e;
    // Must hold before the lookups below, since operator[] on the map would quietly add a null for
    // a missing name.
    ASSERT_EQ(byName.size(), cases.size()) << got.dump();
    for (const CourseCase& c : cases) {
        const json& e = byName[c.name];
        EXPECT_EQ(e[0][1], 0) << c.name;
        // The share is a quotient of doubles, so it is compared with a tolerance; the days are
        // whole numbers and compared exactly.
        EXPECT_NEAR(e[0][2].get<double>(), c.row[0].get<double>(), 1e-12) << c.name;
        EXPECT_EQ(e[0][3], c.row[1]) << c.name;
        EXPECT_EQ(e[0][4], c.row[2]) << c.name;
        EXPECT_EQ(e[1], c.start) << c.name;
        EXPECT_EQ(e[2], c.end) << c.name;
        EXPECT_EQ(e[3], kStudentColour) << c.name;
    }
}

TEST(ProgressData, StudentsComeInSidebarOrderWithTheirKnownColoursAndEscapedNamesRead) {
    SaveArea area;
    json got;
    Harness_Run(R"({"tz": "UTC0"})", [&](const HarnessFrames& frames) {
        Scene scene{area, {}};
        // Cy's file is added before Bo's although Bo stands first in the sidebar, so the order of
        // the files can't pass for sidebar order. The name holds an escaped "&".
        scene.File("cy/art.course", CourseFile("Art QwErTy[AND] Craft", 1, {Item(10, {true}, 2)}));
        scene.File("bo/math.course", CourseFile("Math", 1, {Item(10, {false}, 2)}));
        // Not a course file, so it must add no entry for Bo.
        scene.File("bo/notes.events", "{}");
        scene.File("dee/hidden.course", CourseFile("Hidden", 1, {Item(10, {true}, 2)}));
        // Bo's path is known; Cy's is not (a pair of another student's file).
        scene.Make(frames, {{"Bo", "bo", true}, {"Nobody", "ghost", true}, {"Dee", "dee", false}, {"Cy", "cy", true}},
                   json::array({json::array({"cy/other.course", 1}), json::array({"bo/math.course", kKnownColour})}));
        got = scene.Run();
    });
    ASSERT_EQ(got.size(), 2u) << got.dump();
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(got[0][0], (json{"Math", 0, 0, 0, 0}));
    EXPECT_EQ(got[0][3], kKnownColour);
    // The second value is 3 because hidden students and those without files keep their place: Bo
    // 0, Nobody 1, Dee 2, Cy 3. The item of day 2 gives 3 for both days.
    EXPECT_EQ(got[1][0], (json{"Art & Craft", 3, 1, 3, 3}));
    EXPECT_EQ(got[1][3], kStudentColour);
}

TEST(ProgressData, DamagedFilesAreSkippedAndACourseWithoutSettingsEndsThePass) {
    SaveArea area;
    json skipped, ended, empty;
    Harness_Run(R"({"tz": "UTC0"})", [&](const HarnessFrames& frames) {
        Scene scene{area, {}};
        // bo: a text that is no JSON, and a course whose second item is
        // damaged (no planned day) beside a sound one.
        scene.File("bo/broken.course", "{\"settings\": [1, 2");
        json damaged = Item(10, {true}, 4);
        // Takes away the last field, which leaves eleven of the twelve.
        damaged.erase(11);
        scene.File("bo/sound.course", json{{"settings", {{"main", {"Sound", "", 1}}}},
                                           {"content", {{"0", Item(30, {true}, 2)}, {"1", damaged}, {"2", "no list"}}}}
                                          .dump());
        scene.File("cy/art.course", CourseFile("Art", 1, {Item(10, {true}, 2)}));
        scene.Make(frames, {{"Bo", "bo", true}, {"Cy", "cy", true}});
        skipped = scene.Run();
        // A course of bo's without settings: cy's course is no longer read.
        scene.File("bo/nosettings.course", json{{"content", json::object()}}.dump());
        // The same panel and sidebar are used again, so only the added file can change the
        // outcome.
        ended = scene.Run();
        // With no student shown the arrays come back empty.
        Set(First(kSidebar), "list", Array({}));
        empty = scene.Run();
    });
    std::map<std::string, json> byName;
    for (const json& e : skipped) byName[e[0][0].get<std::string>()] = e;
    ASSERT_EQ(skipped.size(), 2u) << skipped.dump();
    // Item "0" alone counts: its day 2 gives 3. Had the damaged item of day 4 been read, the
    // furthest day and the end would be 5.
    EXPECT_EQ(byName["Sound"][0], (json{"Sound", 0, 1, 3, 3}));
    EXPECT_EQ(byName["Sound"][2], 3);
    EXPECT_EQ(byName["Art"][0][1], 1);
    for (const json& e : ended) EXPECT_EQ(e[0][1], 0) << ended.dump();
    // The sound course may be read before or after the one that ends the pass, so one entry or
    // none is right. Cy's entry, with row 1, would fail the loop above.
    EXPECT_LE(ended.size(), 1u);
    EXPECT_EQ(empty, json::array());
}

// Goes through the dashboard's own event and view switch in place of Scene::Run, to show that the
// view gathers its data and draws it.
TEST(ProgressData, TheProgressViewGathersItsDataAndDrawsAStripPerCourse) {
    SaveArea area;
    json rows, drawn;
    std::string version;
    Harness_Run(R"({"tz": "UTC0"})", [&](const HarnessFrames& frames) {
        Scene scene{area, {}};
        scene.File("bo/art.course", CourseFile("Art", 1, {Item(10, {true}, 2), Item(10, {false}, 4)}));
        scene.File("bo/math.course", CourseFile("Math", 3, {Item(10, {true}, 5)}));
        scene.Make(frames, {{"Bo", "bo", true}});
        const ZVRValue screen = First(kDashboard);
        tovarin::rt::ForEachWith(screen,
                                 [](CInstance* i) { tovarin::rt::RunScript(ktl_Object_ob_dashboard_Other_10, i); });
        frames(1);
        tovarin::rt::RunScript(ktl_Script_sc_change_dashboard_view, tovarin::rt::InstanceOf(screen),
                               {Text("progress")});
        frames(2);
        // The panel the screen points at after the switch, which need not be the one Make created.
        const ZVRValue panel = Get(screen, "surface_scrollable_id");
        version = tovarin::rt::TextOf(Get(panel, "version"));
        rows = ToJson(Get(panel, "progress_array"));
        drawn = ToJson(Get(panel, "area_drawn"));
    });
    EXPECT_EQ(version, "progress");
    ASSERT_EQ(rows.size(), 2u) << rows.dump();
    // The overall strip, then one strip per course naming its entry.
    ASSERT_EQ(drawn.size(), 3u) << drawn.dump();
    // A course strip has one value more than the overall strip: the index of its entry, so the
    // second course's strip ends in 1.
    EXPECT_EQ(drawn[0].size(), 4u);
    EXPECT_EQ(drawn[1].size(), 5u);
    EXPECT_EQ(drawn[2][4], 1);
}

}  // namespace ProgressDataTestLocal
}  // namespace

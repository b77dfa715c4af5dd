// The grades panel's content: per student the name, the average ring (or
// the one course's ring), the rows of course rings with their rounded
// percentages and cut labels, the hover areas and the height returned;
// and the hover box over a course ring, where it shows and where not.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/app/core/scripts/ScriptCalls.h"
#include "tests/app/dashboardpanels/GradesScene.h"

namespace {

using namespace gradesscene;

// What one run of the content script drew: the texts (draw_text's third
// argument) in order, the separators, the areas and the y returned.
struct Content {
    std::vector<std::string> texts;
    int separators = 0;
    json area;
    double end = 0;
};

// The text of a draw_text call (x, y, text) or, with `trailing` 2, of a
// draw_text_ext call (x, y, text, separation, width).
std::string TextArgument(const std::string& call, int trailing = 0) {
    const size_t first = call.find(',');
    size_t end = call.size();
    for (int k = 0; k < trailing; ++k) end = call.rfind(',', end - 1);
    const size_t from = call.find(',', first + 1) + 1;
    return call.substr(from, end - from);
}

// Runs the content script on the panel into a scratch surface, from y.
Content RunContent(const Scene& scene, double y) {
    Content c;
    const ZVRValue scratch = apptest::Builtin("surface_create", {N(kPanelW), N(kPanelH)});
    apptest::Builtin("surface_set_target", {scratch});
    {
        apptest::BuiltinSpy texts("draw_text");
        apptest::BuiltinSpy lines("draw_line_width");
        c.end = tovarin::rt::Number(tovarin::rt::RunScript(ktl_Script_sc_draw_dashboard_grades,
                                                           tovarin::rt::InstanceOf(scene.panel), {scene.panel, N(y)}));
        for (const std::string& call : texts.Calls()) c.texts.push_back(TextArgument(call));
        c.separators = int(lines.Calls().size());
    }
    apptest::Builtin("surface_reset_target");
    apptest::Builtin("surface_free", {scratch});
    c.area = scene.Area();
    return c;
}

TEST(GradesPanel, StudentsGetAverageOrSingleRingsRoundedTextsAndAreas) {
    const std::vector<Student> students = {{"bo", "Bo", 255},   {"cy", "Cy", 65280}, {"dee", "Dee", 0},
                                           {"eve", "Eve", 255}, {"fay", "Fay", 255}, {"gus", "Gus", 255}};
    const std::vector<Course> courses = {
        {"bo", "Algebra", 72.5},   {"bo", "Art", 80},     {"bo", "Drama", -2},   // 0-2
        {"cy", "Latin", -2},       {"cy", "Biology", 90},                        // 3-4
        {"dee", "Music", -2},                                                    // 5
        {"eve", "Maths", -1},      {"eve", "Chess", -1},                         // 6-7
        {"fay", "Poetry", 87.25},  {"fay", "Prose", 90},  {"fay", "Plays", -1},  // 8-10
        {"gus", "Geology", 72.36},                                               // 11
    };
    Content c;
    Units u;
    const double start = 7;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        Scene scene;
        scene.Make(frames, students, courses);
        u = Units::Now();
        c = RunContent(scene, start);
    });
    const std::vector<std::string> want = {
        "Bo",
        "72.5%",
        "Algebra",
        "80%",
        "Art",
        "76.2%",
        "Average Grade",  // 76.25 ties to even
        "Cy",
        "90%",
        "Biology",  // one counted course
        "Dee",      // nothing counted: the name alone
        "Eve",
        "No\ngrades\nyet",
        "Maths",
        "No\ngrades\nyet",
        "Chess",
        "No grades\nyet",
        "Average Grade",
        "Fay",
        "87.2%",
        "Poetry",
        "90%",
        "Prose",
        "No\ngrades\nyet",
        "Plays",
        "88.6%",
        "Average Grade",
        "Gus",
        "72.4%",
        "Geology",
    };
    EXPECT_EQ(c.texts, want);
    EXPECT_EQ(c.separators, 5);  // above every student but the first

    std::vector<int> indices;
    for (const json& a : c.area) {
        indices.push_back(a[3]);
        EXPECT_EQ(double(a[2]), u.r);
    }
    EXPECT_EQ(indices, std::vector<int>({0, 1, 4, 6, 7, 8, 9, 10, 11}));

    // Bo's two course rings share the first row below the average ring.
    const double step = (kPanelW - 10 - 2 * 2 * u.r) / 3;
    const double y0 = start + u.E + 5;
    const double rowY = y0 + u.R * 2 + 5 + u.E + 5 + u.r;
    EXPECT_EQ(c.area[0], json({std::floor(step + u.r), rowY, u.r, 0}));
    EXPECT_EQ(c.area[1], json({std::floor(2 * step + 3 * u.r), rowY, u.r, 1}));
    // Cy's one ring sits where the average ring would, at the small size.
    const double large = u.R * 2 + 5 + u.E + 5, small = u.r * 2 + 5 + u.E + 5, opening = u.hm + u.E + 5;
    const double cyTop = y0 + large + small + opening;
    EXPECT_EQ(c.area[2], json({std::floor(kPanelW / 2), cyTop + u.r, u.r, 4}));

    // Bo, Eve and Fay: an average ring and one row; Cy and Gus: one small
    // ring; Dee: the separator and name alone.
    const double height = (u.E + 5) + 5 * opening + 3 * (large + small) + 2 * small;
    EXPECT_DOUBLE_EQ(c.end, start + height);
}

TEST(GradesPanel, NoEntriesDrawNothingAndReturnTheStart) {
    Content c;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        Scene scene;
        scene.Make(frames, {{"bo", "Bo", 255}}, {});
        c = RunContent(scene, -40);
    });
    EXPECT_TRUE(c.texts.empty());
    EXPECT_EQ(c.area, json::array());
    EXPECT_EQ(c.end, -40);
}

TEST(GradesPanel, ANarrowPanelStillHoldsOneRingPerRow) {
    Content c;
    Units u;
    double w = 0;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        Scene scene;
        u = Units::Now();
        w = u.r * 2;  // less than one ring and its gap
        scene.Make(frames, {{"bo", "Bo", 255}}, {{"bo", "A", 50}, {"bo", "B", 60}, {"bo", "C", 70}}, w);
        c = RunContent(scene, 0);
    });
    ASSERT_EQ(c.area.size(), 3u);
    const double row = u.r * 2 + 5 + u.E + 5;
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(double(c.area[k][0]), std::floor((w - 10 - 2 * u.r) / 2 + u.r)) << k;
        EXPECT_EQ(double(c.area[k][1]), double(c.area[0][1]) + k * row) << k;
    }
    EXPECT_DOUBLE_EQ(c.end, u.E + 5 + u.R * 2 + 5 + u.E + 5 + 3 * row);
}

TEST(GradesPanel, LongCourseNamesAreCutToFitAndEndWithDots) {
    const std::string longName = "Introduction to   Advanced Thermodynamics";
    Content c;
    double room = 0;
    std::vector<double> widths;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        Scene scene;
        const Units u = Units::Now();
        scene.Make(frames, {{"bo", "Bo", 255}}, {{"bo", longName, 50}, {"bo", "Art", 60}});
        c = RunContent(scene, 0);
        room = u.r * 2 + (kPanelW - 10 - 2 * 2 * u.r) / 3 - 10;
        apptest::Builtin("draw_set_font", {tovarin::rt::Global("font_main")});
        for (const std::string& t : c.texts)
            widths.push_back(tovarin::rt::Number(apptest::Builtin("string_width", {Text(t)})));
    });
    ASSERT_EQ(c.texts.size(), 7u);  // name, two rings with labels, average and its title
    const std::string cut = c.texts[2];
    ASSERT_GE(cut.size(), 4u);
    EXPECT_EQ(cut.substr(cut.size() - 3), "...");
    const std::string kept = cut.substr(0, cut.size() - 3);
    EXPECT_EQ(longName.rfind(kept, 0), 0u) << cut;
    EXPECT_NE(kept.back(), ' ') << "white space before the dots is trimmed";
    EXPECT_LE(widths[2], room);
    EXPECT_EQ(c.texts[4], "Art");
}

// A name cut inside a run of no-break or ideographic spaces loses them all
// before its dots, as it does plain spaces.
TEST(GradesPanel, EveryKindOfSpaceBeforeTheDotsIsTrimmed) {
    const std::vector<std::string> spaces = {"\u00A0", "\u3000"};
    std::vector<std::string> labels;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        Scene scene;
        std::vector<std::string> names;
        for (const std::string& space : spaces) {
            std::string name = "A";
            for (int k = 0; k < 200; ++k) name += space;
            names.push_back(name + "B");
        }
        scene.Make(frames, {{"bo", "Bo", 255}}, {{"bo", names[0], 50}, {"bo", names[1], 60}});
        const Content c = RunContent(scene, 0);
        labels = {c.texts.at(2), c.texts.at(4)};
    });
    EXPECT_EQ(labels[0], "A...") << "a no-break space is white space too";
    // A font without the ideographic space may draw it with no width, and
    // then the name fits whole.
    if (labels[1].size() < 200) {
        EXPECT_EQ(labels[1], "A...");
    }
}

// A name written in characters of two bytes is cut between characters:
// the label stays whole characters of the name, then "...".
TEST(GradesPanel, ALongNameOfWideCharactersIsCutBetweenCharacters) {
    std::string accented, mixed;
    for (int k = 0; k < 40; ++k) accented += "\u00e9";  // é
    for (int k = 0; k < 30; ++k) mixed += "a\u00fc";    // aü
    for (const std::string& name : {accented, mixed}) {
        Content c;
        Harness_Run("{}", [&](const HarnessFrames& frames) {
            Scene scene;
            scene.Make(frames, {{"bo", "Bo", 255}}, {{"bo", name, 50}, {"bo", "Art", 60}});
            c = RunContent(scene, 0);
        });
        ASSERT_EQ(c.texts.size(), 7u);
        const std::string cut = c.texts[2];
        ASSERT_GE(cut.size(), 4u);
        EXPECT_EQ(cut.substr(cut.size() - 3), "...");
        const std::string kept = cut.substr(0, cut.size() - 3);
        ASSERT_LT(kept.size(), name.size());
        EXPECT_EQ(name.rfind(kept, 0), 0u);
        // The name goes on with a character's first byte where the label stops.
        EXPECT_NE(static_cast<unsigned char>(name[kept.size()]) & 0xC0, 0x80) << "cut inside a character";
    }
}

// A course colour no other drawing of the room uses.
constexpr double kBoxCourseColour = 1193046;

// The hover box: its text and its rectangle, or nothing, at a pointer.
struct Box {
    std::string text;
    std::vector<double> rect;
};

std::optional<Box> BoxAt(double px, double py) {
    apptest::BuiltinSpy text("draw_text_ext", true);
    apptest::BuiltinSpy rect("draw_rectangle", true);
    Harness_Act(json::array({{{"pointer", {px, py}}}, {{"steps", 2}}}).dump());
    std::optional<Box> box;
    for (const std::string& call : text.Calls())
        if (call.find(" graded") != std::string::npos) box = Box{TextArgument(call, 2), {}};
    if (!box) return box;
    // The box's outline: the last rectangle drawn in the course's colour.
    const std::vector<std::string>& calls = rect.Calls();
    for (size_t i = calls.size(); i-- > 0;) {
        if (rect.States()[i].colour != kBoxCourseColour) continue;
        size_t at = 0;
        for (int k = 0; k < 4; ++k) {
            const size_t comma = calls[i].find(',', at);
            box->rect.push_back(std::stod(calls[i].substr(at, comma - at)));
            at = comma + 1;
        }
        break;
    }
    return box;
}

TEST(GradesPanelOverlay, ACourseRingShowsItsNameAndGradedCountElsewhereNothing) {
    struct Case {
        const char* name;
        std::function<std::pair<double, double>(const Scene&, const json&, const Units&)> at;
        std::function<void()> before;
        std::string want;  // empty: no box
    };
    const std::vector<Case> cases = {
        {"over a course ring", [](const Scene& s, const json& a, const Units&) { return s.AreaPoint(a, 0, 3, 3); },
         [] {}, "Biology\n2 out of 4 graded"},
        {"over the one ring of a one-course student",
         [](const Scene& s, const json& a, const Units&) { return s.AreaPoint(a, 2); }, [] {},
         "Latin\n0 out of 3 graded"},
        {"over the average ring",
         [](const Scene& s, const json&, const Units& u) {
             return std::pair{s.x + std::floor(kPanelW / 2), s.y + u.E + 5 + u.R};
         },
         [] {}, ""},
        {"over the gap between two course rings",
         [](const Scene& s, const json& a, const Units&) {
             return std::pair{s.x + (double(a[0][0]) + double(a[1][0])) / 2, s.y + double(a[0][1])};
         },
         [] {}, ""},
        {"outside the panel",
         [](const Scene& s, const json& a, const Units&) {
             return std::pair{s.x - 30, s.y + double(a[0][1])};
         },
         [] {}, ""},
        {"with the settings pop-up open", [](const Scene& s, const json& a, const Units&) { return s.AreaPoint(a, 0); },
         [] { Create(5, "la_10"); }, ""},
        {"with the sidebar over a narrow room",
         [](const Scene& s, const json& a, const Units&) { return s.AreaPoint(a, 0); },
         [] {
             tovarin::rt::SetGlobal("calendar_course_selector_show", B(true));
             tovarin::rt::SetGlobal("calendar_course_selector_show_room_width", N(100000));
         },
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<Box> box;
        Harness_Run("{}", [&](const HarnessFrames& frames) {
            Scene scene;
            scene.Make(frames, {{"bo", "Bo", 255}, {"cy", "Cy", 65280}},
                       {{"bo", "Biology", 50, 255, 2, 4},
                        {"bo", "Chemistry", 70, 16711680, 1, 1},
                        {"cy", "Latin", -1, 65280, 0, 3}});
            const json area = scene.Area();
            ASSERT_EQ(area.size(), 3u);
            const auto [px, py] = c.at(scene, area, Units::Now());
            c.before();
            box = BoxAt(px, py);
        });
        if (c.want.empty()) {
            EXPECT_FALSE(box.has_value()) << box->text;
        } else {
            ASSERT_TRUE(box.has_value());
            EXPECT_EQ(box->text, c.want);
        }
    }
}

TEST(GradesPanelOverlay, TheBoxSitsBesideThePointerAndStaysInsideTheRoom) {
    std::optional<Box> beside, pushed;
    double px = 0, py = 0, roomW = 0, roomH = 0, widest = 0;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        roomW = tovarin::rt::Number(tovarin::rt::BuiltinVariable("room_width"));
        roomH = tovarin::rt::Number(tovarin::rt::BuiltinVariable("room_height"));
        Scene scene;
        // A one-course student in a short panel at the room's bottom right.
        scene.Make(frames, {{"bo", "Bo", 255}},
                   {{"bo", "A course whose name runs on far past the widest box the overlay allows", 50,
                     kBoxCourseColour, 1, 1}},
                   kPanelW, 120);
        widest = Units::Now().E * 25;
        scene.y = roomH - 120;
        Set(scene.panel, "y", N(scene.y));
        scene.Redraw(frames);
        const auto [x, y] = scene.AreaPoint(scene.Area(), 0);
        px = x, py = y;
        pushed = BoxAt(px + 30, py + 20);
        // A short name in the middle of the room keeps the box at the pointer.
        scene.y = 110;
        Set(scene.panel, "y", N(scene.y));
        Set(scene.panel, "grades_course_name", tovarin::rt::Array({Text("Art")}));
        scene.Redraw(frames);
        const auto [x2, y2] = scene.AreaPoint(scene.Area(), 0);
        px = x2, py = y2;
        beside = BoxAt(px, py);
    });
    ASSERT_TRUE(pushed.has_value());
    ASSERT_TRUE(beside.has_value());
    // The wide text keeps the box at 25 rows wide, ending on the room's right and bottom edges.
    EXPECT_DOUBLE_EQ(pushed->rect[2] - pushed->rect[0], widest);
    EXPECT_DOUBLE_EQ(pushed->rect[2], roomW);
    EXPECT_DOUBLE_EQ(pushed->rect[3], roomH);
    EXPECT_GT(pushed->rect[3] - pushed->rect[1], 0);
    EXPECT_EQ(beside->text, "Art\n1 out of 1 graded");
    EXPECT_DOUBLE_EQ(beside->rect[0], std::floor(px) + 10);
    EXPECT_DOUBLE_EQ(beside->rect[1], std::floor(py) + 10);
    EXPECT_LT(beside->rect[2] - beside->rect[0], widest);
}

}  // namespace

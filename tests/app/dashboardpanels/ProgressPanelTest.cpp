// The progress panel's content: where strips go (lanes, touching edges,
// scrolling), what their labels and the overall text read, which fills are
// drawn, the markers between students, and the empty panel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tests/app/core/scripts/ScriptCalls.h"
#include "tests/app/dashboardpanels/ProgressScene.h"

namespace {
namespace ProgressPanelTestLocal {

using namespace progressscene;

double GlobalNumber(const char* name) { return tovarin::rt::Number(tovarin::rt::Global(name)); }

using apptest::CallNumbers;

// The text of a recorded draw_text call (x,y,text).
std::string TextOfCall(const std::string& call) {
    const size_t first = call.find(','), second = call.find(',', first + 1);
    return call.substr(second + 1);
}

TEST(ProgressPanel, StripsTakeTheFirstLaneWhereTheyMeetNothingBeforeThem) {
    // One student over days 0 to 100 (6 px a day): k1 overlaps k0; k2 begins
    // on k0's last pixel and overlaps k1; k3 meets neither.
    const std::vector<Course> courses = {{0, "A", 0.5, 0, 0, 0, 50},
                                         {0, "B", 0.5, 0, 0, 40, 90},
                                         {0, "C", 0.5, 0, 0, 50, 60},
                                         {0, "D", 0.5, 0, 0, 92, 100}};
    double e = 0, m = 0;
    std::vector<json> areas;
    std::vector<double> ends;
    const std::vector<double> starts = {0, -20};
    Harness_Run(kFixture, [&](const HarnessFrames& frames) {
        Scene scene;
        scene.Make(frames, {"Bo"}, courses);
        e = GlobalNumber("event_height_max"), m = GlobalNumber("height_mid");
        for (double from : starts) {
            ends.push_back(scene.Draw(from));
            areas.push_back(scene.Area());
        }
    });
    ASSERT_EQ(areas.size(), starts.size());
    for (size_t i = 0; i < starts.size(); ++i) {
        const double top = starts[i] + e + 5, lane = top + m + 5, s = e + 5;
        const json expected = {{5, top, 605, top + m},
                               {5, lane, 305, lane + e, 0},
                               {245, lane + s, 545, lane + s + e, 1},
                               {305, lane + 2 * s, 365, lane + 2 * s + e, 2},
                               {557, lane, 605, lane + e, 3}};
        EXPECT_EQ(areas[i], expected) << "from " << starts[i];
        // Three lanes, then one more step below them.
        EXPECT_EQ(ends[i], lane + 4 * s) << "from " << starts[i];
    }
}

TEST(ProgressPanel, LabelsAndTheOverallTextReadTheFlooredShares) {
    std::vector<std::string> texts;
    std::vector<double> widths;
    double longStrip = 0;
    Harness_Run(kFixture, [&](const HarnessFrames& frames) {
        Scene scene;
        // Bo: 0.75 and 0.5 (Overall 62%); a long name on a 10-day strip.
        // Cy: an empty name and a name on one-day strips.
        scene.Make(frames, {"Bo", "Cy"},
                   {{0, "Art", 0.75, 0, 0, 0, 50},
                    {0, "Introduction to Astrophysics", 0.5, 0, 0, 50, 60},
                    {1, "", 0.4, 0, 0, 0, 1},
                    {1, "Biology", 1, 0, 0, 99, 100}});
        apptest::BuiltinSpy text("draw_text");
        scene.Draw(0);
        for (const std::string& call : text.Calls()) texts.push_back(TextOfCall(call));
        apptest::Builtin("draw_set_font", {tovarin::rt::Global("font_main")});
        for (const std::string& t : texts)
            widths.push_back(tovarin::rt::Number(apptest::Builtin("string_width", {Text(t)})));
        longStrip = scene.Area()[2][2].get<double>() - scene.Area()[2][0].get<double>();
    });
    const auto count = [&](const std::string& t) { return std::count(texts.begin(), texts.end(), t); };
    // On the panel and again over the fill.
    EXPECT_EQ(count("Overall 62%"), 2);
    EXPECT_EQ(count("Overall 70%"), 2);
    EXPECT_EQ(count("Art 75%"), 2);
    EXPECT_EQ(count("40%"), 2);
    EXPECT_EQ(count("... 100%"), 2);
    EXPECT_EQ(count("Bo"), 1);
    EXPECT_EQ(count("March 1, 2026"), 2);   // both students' first day
    EXPECT_EQ(count("April 30, 2026"), 1);  // Bo's end, day 60
    EXPECT_EQ(count("June 9, 2026"), 1);    // Cy's end, day 100
    // The long name keeps as much of its start as fits, then "... 50%".
    bool shortened = false;
    for (size_t i = 0; i < texts.size(); ++i) {
        const std::string& t = texts[i];
        const size_t cut = t.find("... 50%");
        if (cut == std::string::npos || cut == 0) continue;
        shortened = true;
        EXPECT_EQ(cut + 7, t.size()) << t;
        EXPECT_EQ(std::string("Introduction to Astrophysics").rfind(t.substr(0, cut), 0), 0u) << t;
        EXPECT_LE(widths[i], longStrip - 10) << t;
    }
    EXPECT_TRUE(shortened);
    EXPECT_EQ(count("Introduction to Astrophysics 50%"), 0);
}

TEST(ProgressPanel, AShortenedNameLosesEveryKindOfSpaceBeforeItsDots) {
    // Names cut right after an ideographic or a no-break space, on strips
    // just long enough for the cut name with that space still on it.
    const std::vector<std::string> spaces = {"\u3000", "\u00A0"};
    std::vector<std::string> texts;
    bool stripsFit = false;
    Harness_Run(kFixture, [&](const HarnessFrames& frames) {
        Scene scene;
        scene.Make(frames, {"Bo"}, {{0, "Axis", 0.5, 0, 0, 0, 100}});
        apptest::Builtin("draw_set_font", {tovarin::rt::Global("font_main")});
        const auto width = [](const std::string& t) {
            return tovarin::rt::Number(apptest::Builtin("string_width", {Text(t)}));
        };
        double longestCut = 0, shortestLonger = 1e9;
        for (const std::string& space : spaces) {
            longestCut = std::max(longestCut, width("Art" + space + "... 40%"));
            shortestLonger = std::min(shortestLonger, width("Art" + space + "W... 40%"));
        }
        // 6 px a day; the label must fit in the strip less 10.
        const int days = int(std::ceil((longestCut + 10) / 6));
        stripsFit = days * 6 - 10 < shortestLonger;
        std::vector<Course> courses = {{0, "Axis", 0.5, 0, 0, 0, 100}};
        for (const std::string& space : spaces)
            courses.push_back({0, "Art" + space + "World", 0.4, 0, 0, 0, double(days)});
        scene.Fill(courses);
        apptest::BuiltinSpy text("draw_text");
        scene.Draw(0);
        for (const std::string& call : text.Calls()) texts.push_back(TextOfCall(call));
    });
    ASSERT_TRUE(stripsFit);
    // On the strip and again over its fill, for each name.
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Art... 40%"), 4);
    for (const std::string& t : texts)
        for (const std::string& space : spaces) EXPECT_EQ(t.find(space + "..."), std::string::npos) << t;
}

TEST(ProgressPanel, FillsShowTheDoneAndAheadPartsAndEverySurfaceIsFreed) {
    std::vector<std::string> drawn, rectangles, created, freed;
    json area;
    double e = 0;
    Harness_Run(kFixture, [&](const HarnessFrames& frames) {
        Scene scene;
        // k0: done through nothing (a gap first) but done ahead to day 30;
        // k1: done through day 20 of 0-50 on the next lane.
        scene.Make(frames, {"Bo"}, {{0, "Gap", 0.5, 0, 30, 0, 50}, {0, "Steady", 0.4, 20, 20, 0, 50}});
        e = GlobalNumber("event_height_max");
        apptest::BuiltinSpy surfaceDraw("draw_surface", true), rectangle("draw_rectangle", true);
        apptest::BuiltinSpy create("surface_create", true), free("surface_free", true);
        scene.Draw(0);
        drawn = surfaceDraw.Calls(), rectangles = rectangle.Calls();
        created = create.Calls(), freed = free.Calls();
        area = scene.Area();
    });
    ASSERT_EQ(area.size(), 3u);
    const double y0 = area[1][1], y1 = area[2][1];
    // The overall fill and Steady's fill: none for Gap.
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(CallNumbers(drawn[0])[1], 5);
    EXPECT_EQ(CallNumbers(drawn[1])[1], 5);
    EXPECT_EQ(CallNumbers(drawn[1])[2], y1);
    // After the test's own target: the overall fill, Gap's (one pixel) and
    // Steady's, 20/50 of its 600 px strip (the whole
    // span) plus one.
    ASSERT_EQ(created.size(), 4u);
    EXPECT_EQ(CallNumbers(created[2])[0], 1);
    EXPECT_EQ(CallNumbers(created[3]), (std::vector<double>{241, e + 1}));
    // Gap's ahead part reaches 30/50 of its strip.
    const std::vector<double> ahead = {5, y0, 5 + 600 * 0.6, y0 + e, 0};
    EXPECT_NE(std::find_if(rectangles.begin(), rectangles.end(),
                           [&](const std::string& c) { return CallNumbers(c) == ahead; }),
              rectangles.end());
    // Every surface made is freed.
    EXPECT_EQ(freed.size(), created.size());
}

TEST(ProgressPanel, StudentsAreSeparatedAndEachHasItsTodayMarker) {
    std::vector<std::string> lines, triangles;
    json area;
    double e = 0, m = 0, end = 0;
    Harness_Run(kFixture, [&](const HarnessFrames& frames) {
        Scene scene;
        scene.Make(frames, {"Bo", "Cy"},
                   {{0, "Art", 0.5, 0, 0, 0, 100}, {1, "Math", 0.5, 0, 0, 0, 50}, {1, "Bio", 0.5, 0, 0, 10, 60}});
        e = GlobalNumber("event_height_max"), m = GlobalNumber("height_mid");
        apptest::BuiltinSpy line("draw_line_width"), triangle("draw_triangle");
        end = scene.Draw(0);
        lines = line.Calls(), triangles = triangle.Calls();
        area = scene.Area();
    });
    const double s = e + 5;
    ASSERT_EQ(area.size(), 5u) << area.dump();
    // Bo: one lane; Cy's header comes below Bo's marker and separator.
    const double boTop = e + 5, boBottom = boTop + s;
    const double cyTop = boTop + m + 5 + (m - 5) + s + e + s;
    EXPECT_EQ(area[2], (json{5, cyTop, 605, cyTop + m}));
    EXPECT_EQ(area[4][1].get<double>(), cyTop + m + 5 + s);
    EXPECT_EQ(end, cyTop + m + 5 + 3 * s);
    // 4 March 10:30 is 3.4375 days after Bo's first day (6 px a day); Cy's
    // first day is the same, over 60 days (10 px a day).
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(CallNumbers(lines[0]), (std::vector<double>{25, boTop - 5, 25, boBottom + s + 1, 2}));
    EXPECT_EQ(CallNumbers(lines[1]), (std::vector<double>{2 * m, std::floor(boBottom + 2 * e + 5 + m / 2), 610 - 2 * m,
                                                          std::floor(boBottom + 2 * e + 5 + m / 2), 3}));
    EXPECT_EQ(CallNumbers(lines[2])[0], 39);
    ASSERT_EQ(triangles.size(), 2u);
    EXPECT_EQ(CallNumbers(triangles[0]),
              (std::vector<double>{25 - e / 2, boBottom + s + e, 25 + e / 2, boBottom + s + e, 25, boBottom + s, 0}));
}

TEST(ProgressPanel, NoEntriesDrawNothingAndReturnTheStartingY) {
    json area;
    double end = 0;
    size_t texts = 1;
    Harness_Run(kFixture, [&](const HarnessFrames& frames) {
        Scene scene;
        scene.Make(frames, {"Bo"}, {{0, "Art", 0.5, 0, 0, 0, 10}});
        scene.Fill({});
        apptest::BuiltinSpy text("draw_text");
        end = scene.Draw(-35);
        texts = text.Calls().size();
        area = scene.Area();
    });
    EXPECT_EQ(end, -35);
    EXPECT_EQ(area, json::array());
    EXPECT_EQ(texts, 0u);
}

}  // namespace ProgressPanelTestLocal
}  // namespace

// The marking list as the panel draws it: headings, separators and course
// bands, the widgets' places, the status text as the panel narrows, marks,
// which widgets wake, the hover record, and the list's own hover box.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/sync/SyncStamp.h"
#include "tests/app/dashboardpanels/AssignmentsScene.h"

namespace {

using namespace assignmentscene;
using tovarin::rt::TextOf;

struct Drawn {
    double x, y;
    std::string text;
    double halign;
};

// The draw_text calls a spy recorded, split into their parts.
std::vector<Drawn> Texts(const apptest::BuiltinSpy& spy) {
    std::vector<Drawn> out;
    for (size_t k = 0; k < spy.Calls().size(); ++k) {
        const std::string& c = spy.Calls()[k];
        const size_t a = c.find(','), b = c.find(',', a + 1);
        out.push_back({std::stod(c.substr(0, a)), std::stod(c.substr(a + 1, b - a - 1)), c.substr(b + 1),
                       spy.States()[k].halign});
    }
    return out;
}

double DrawOnce(const Scene& s, double start = 0) {
    return Number(tovarin::rt::RunScript(ktl_Script_sc_draw_dashboard_assignments, tovarin::rt::InstanceOf(s.panel),
                                         {s.panel, N(start)}));
}

double Width(const std::string& text) {
    apptest::Builtin("draw_set_font", {tovarin::rt::Global("font_main")});
    return Number(apptest::Builtin("string_width", {Text(text)}));
}

TEST(AssignmentsPanel, HeadingsSeparatorsAndCourseBandsFollowTheRows) {
    SaveArea area;
    std::vector<Drawn> texts;
    std::vector<std::string> lines;
    std::vector<double> fieldX, fieldY, boxX, boxY;
    double end = 0, E = 0, mid = 0, fieldW = 0, boxW = 0;
    Harness_Run(kFixture, [&](const HarnessFrames& frames) {
        Scene s{area, {}, {}};
        s.Enter(frames);
        const std::string none = Flags({});
        s.File("bo/math.course",
               Course("Math", {Row("Essay", 1, none, -1, s.today), Row("Quiz", 1, none, -1, s.today)}));
        s.File("cy/math.course", Course("Math", {Row("Lab", 1, none, -1, s.today)}));
        s.Make({{"Bo", "bo", 255}, {"Cy", "cy", 65280}});
        s.Gather();
        s.Filter("all");
        E = s.E(), mid = s.Mid();
        apptest::BuiltinSpy text("draw_text", true), line("draw_line_width", true);
        end = DrawOnce(s);
        texts = Texts(text);
        lines = line.Calls();
        for (int r = 0; r < 3; ++r) {
            fieldX.push_back(Number(Get(s.Field(r), "x")));
            fieldY.push_back(Number(Get(s.Field(r), "y")));
            boxX.push_back(Number(Get(s.Box(r), "x")));
            boxY.push_back(Number(Get(s.Box(r), "y")));
        }
        fieldW = Number(Get(s.Field(0), "w"));
        boxW = Number(Get(s.Box(0), "w"));
    });
    // Bo's heading, the Math band, two rows; a separator, Cy's heading and,
    // the course id being the same, no second band.
    const double step = E + 5;
    const double headingBo = 5, band = headingBo + step, essay = band + step, quiz = essay + step;
    const double separator = quiz + step, headingCy = separator + mid, lab = headingCy + step;
    std::vector<std::string> order;
    for (const Drawn& d : texts) order.push_back(d.text);
    ASSERT_GE(order.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(order.begin(), order.begin() + 3),
              (std::vector<std::string>{"Bo", "Math", "Essay"}));
    EXPECT_EQ(texts[0].x, std::floor(kPanelW / 2));
    EXPECT_EQ(texts[0].y, headingBo);
    EXPECT_EQ(texts[0].halign, 1);
    EXPECT_EQ(texts[1].y, band);
    int bands = 0, headings = 0;
    for (const Drawn& d : texts) {
        bands += d.text == "Math";
        headings += d.text == "Bo" || d.text == "Cy";
        if (d.text == "Cy") {
            EXPECT_EQ(d.y, headingCy);
        }
        if (d.text == "Lab") {
            EXPECT_EQ(d.y, lab);
        }
    }
    EXPECT_EQ(bands, 1);
    EXPECT_EQ(headings, 2);
    ASSERT_EQ(lines.size(), 1u);  // none above the first heading
    const std::string lineY = std::to_string(long(std::floor(separator + mid / 2)));
    EXPECT_EQ(lines[0], std::to_string(long(2 * mid)) + "," + lineY + "," + std::to_string(long(kPanelW - 2 * mid)) +
                            "," + lineY + ",3");
    EXPECT_EQ(end, lab + step);
    const double ys[] = {essay, quiz, lab};
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(fieldX[r], kPanelX + kPanelW - fieldW - 5 - boxW) << r;
        EXPECT_EQ(fieldY[r], kPanelY + std::floor(ys[r] + 2.5) - 2) << r;
        EXPECT_EQ(boxX[r], fieldX[r] + fieldW + 5) << r;
        EXPECT_EQ(boxY[r], fieldY[r]) << r;
    }
}

TEST(AssignmentsPanel, TheDueTextShortensAsThePanelNarrowsThenIsClipped) {
    struct Case {
        const char* what;
        double planned;    // days from today
        int fits;          // which form the width is made for: 0 full, 1 short, 2 no prefix, 3 less
        std::string want;  // "" : the clipped no-prefix form
    };
    // Today is 4 March 2026.
    const std::vector<Case> cases = {
        {"wide, planned yesterday", -1, 0, "was due March 3"},
        {"wide, planned today", 0, 0, "due on March 4"},
        {"short month", -1, 1, "was due Mar 3"},
        {"no prefix", -1, 2, "Mar 3"},
        {"clipped", -1, 3, ""},
    };
    for (const Case& c : cases) {
        SaveArea area;
        std::string status, clipped;
        Harness_Run(kFixture, [&](const HarnessFrames& frames) {
            Scene s{area, {}, {}};
            s.Enter(frames);
            s.File("bo/math.course", Course("Math", {Row("Essay", 1, Flags({0}), -1, s.today + c.planned)}));
            s.Make({{"Bo", "bo", 255}});
            s.Gather();
            s.Filter("all");
            DrawOnce(s);  // the row in view makes its widgets
            const std::string day = c.planned < 0 ? "3" : "4";
            const std::string prefix = c.planned < 0 ? "was due " : "due on ";
            const std::string forms[] = {prefix + "March " + day, prefix + "Mar " + day, "Mar " + day};
            const double needed = c.fits < 3 ? Width(forms[c.fits]) : Width(forms[2]) - 12;
            // The width left for the status is what the widgets, the name and a space leave.
            const double w = needed + Number(Get(s.Field(0), "w")) + Number(Get(s.Box(0), "w")) + 10 + s.E() +
                             Width("Essay") + Width(" ");
            s.Place(kPanelX, kPanelY, w, kPanelH);
            clipped = TextOf(apptest::Script(ktl_Script_sc_text_clip, {Text(forms[2]), N(needed)}));
            apptest::BuiltinSpy text("draw_text", true);
            DrawOnce(s);
            for (const Drawn& d : Texts(text))
                if (d.halign == 2) status = d.text;
        });
        EXPECT_EQ(status, c.want.empty() ? clipped : c.want) << c.what;
        if (c.want.empty()) {
            EXPECT_NE(clipped, "Mar 3");
        }
    }
}

TEST(AssignmentsPanel, MarkedRowsShowTheirLetterAndRowsWithoutMarksShowDone) {
    SaveArea area;
    std::vector<Drawn> statuses;
    double px = 0, fieldX = 0, boxX = 0;
    Harness_Run(kFixture, [&](const HarnessFrames& frames) {
        Scene s{area, {}, {}};
        s.Enter(frames);
        const std::string done = Flags({1});
        s.File("bo/math.course",
               Course("Math", {Row("Graded", 1, done, 88, s.today), Row("Ticked", 0, done, 100, s.today)}));
        s.Make({{"Bo", "bo", 255}});
        s.Gather();
        s.Filter("all");
        apptest::BuiltinSpy text("draw_text", true);
        DrawOnce(s);
        for (const Drawn& d : Texts(text))
            if (d.halign == 2) statuses.push_back(d);
        px = kPanelX;
        fieldX = Number(Get(s.Field(0), "x"));
        boxX = Number(Get(s.Box(1), "x"));
    });
    ASSERT_EQ(statuses.size(), 2u);
    EXPECT_EQ(statuses[0].text, "A");  // the default table: 88 is an A
    EXPECT_EQ(statuses[0].x, fieldX - px - 5);
    EXPECT_EQ(statuses[1].text, "Done");
    EXPECT_EQ(statuses[1].x, boxX - px - 5);  // a disabled field gives its place to the box
}

// A row gets its grade field and box when it is first drawn in view: the
// gathering makes none, a row filtered out or below the panel has none,
// and scrolling makes those of the rows coming into view.
TEST(AssignmentsPanel, OnlyBandsInsideTheSurfaceMakePlaceAndWakeTheirWidgets) {
    SaveArea area;
    std::vector<bool> top, scrolled;
    std::vector<double> xs;
    std::vector<bool> made;
    int widgetsGathered = -1;
    double noRows = -1;
    bool anyAwake = false;
    Harness_Run(kFixture, [&](const HarnessFrames& frames) {
        Scene s{area, {}, {}};
        s.Enter(frames);
        const std::string open = Flags({0});
        std::vector<json> rows;
        for (int k = 0; k < 8; ++k) rows.push_back(Row("Row " + std::to_string(k), 1, open, k == 1 ? 70 : -1, s.today));
        s.File("bo/math.course", Course("Math", rows));
        s.Make({{"Bo", "bo", 255}});
        s.Gather();
        widgetsGathered = int(Number(apptest::Builtin("instance_number", {N(kTextLine)}))) +
                          int(Number(apptest::Builtin("instance_number", {N(kCheckbox)})));
        s.Filter("not_marked");  // row 1 is marked and filtered out
        const double step = s.E() + 5;
        // Heading, band and three rows fit; the band of the fourth starts at h.
        s.Place(kPanelX, kPanelY, kPanelW, 5 + 5 * step);
        s.Redraw(frames);
        for (int r = 0; r < 8; ++r) {
            top.push_back(s.Active(s.Field(r)) && s.Active(s.Box(r)));
            made.push_back(Number(s.Field(r), -1) >= 0 && Number(s.Box(r), -1) >= 0);
            if (made.back()) xs.push_back(Number(Get(s.Field(r), "x")));
        }
        // Scrolled by four rows: the first three go to sleep, the last wake.
        Set(s.panel, "draw_y_offset", N(-4 * step));
        s.Redraw(frames);
        for (int r = 0; r < 8; ++r) scrolled.push_back(s.Active(s.Field(r)) && s.Active(s.Box(r)));
        s.Filter("");
        s.Redraw(frames);
        for (int r = 0; r < 8; ++r) anyAwake = anyAwake || s.Active(s.Field(r)) || s.Active(s.Box(r));
        noRows = DrawOnce(s, 0);
    });
    EXPECT_EQ(top, (std::vector<bool>{true, false, true, true, false, false, false, false}));
    EXPECT_EQ(widgetsGathered, 0);
    // Row 4's band starts where the panel ends: its widgets are made (the
    // text drawn beside them needs their places) but sleep.
    EXPECT_EQ(made, (std::vector<bool>{true, false, true, true, true, false, false, false}));
    ASSERT_FALSE(xs.empty());
    EXPECT_GT(xs[0], kPanelX);
    EXPECT_EQ(scrolled, (std::vector<bool>{false, false, false, true, true, true, true, true}));
    EXPECT_FALSE(anyAwake);  // with no rows every widget sleeps
    EXPECT_EQ(noRows, 5);
}

TEST(AssignmentsPanel, TheRowUnderThePointerLeavesItsHoverRecord) {
    SaveArea area;
    json plain, tasks, off;
    double colour = 0;
    Harness_Run(kFixture, [&](const HarnessFrames& frames) {
        Scene s{area, {}, {}};
        s.Enter(frames);
        s.File("bo/math.course", Course("Math", {Row("Plain", 1, Flags({1}), -1, s.today),
                                                 Row("Steps", 1, Flags({1, 0}), -1, s.today,
                                                     Tasks({tovarin::sync::SafeForServer("Read & note"), "Write"}))}));
        s.Make({{"Bo", "bo", 255}});
        s.Gather();
        s.Filter("all");
        s.Redraw(frames);
        const double step = s.E() + 5;
        auto hover = [&](double bandY) {
            Harness_Act(json::array({{{"pointer", {kPanelX + 40, kPanelY + bandY + 3}}}, {{"steps", 2}}}).dump());
            json record = ToJson(Get(s.panel, "tooltip_array"));
            if (record.is_array()) record[5] = nullptr;  // the row's list
            return record;
        };
        plain = hover(5 + 2 * step);
        tasks = hover(5 + 3 * step);
        off = hover(5);  // the heading is no row
        colour = Number(Element(Get(s.panel, "assignments_color"), 0));
    });
    EXPECT_EQ(plain, (json{-1, -1, "Math", colour, 0, nullptr, {"Completed"}, {true}}));
    EXPECT_EQ(tasks, (json{-1, -1, "Math", colour, 0, nullptr, {"Read & note", "Write"}, {true, false}}));
    EXPECT_EQ(off, -1);
}

TEST(AssignmentsHoverBox, DrawsNothingWithoutAnItemAndTheRowsTextInItsBox) {
    SaveArea area;
    size_t idleTexts = 99, idleRects = 99;
    std::vector<Drawn> texts;
    std::vector<std::string> rects;
    double E = 0, roomH = 0;
    Harness_Run(kFixture, [&](const HarnessFrames& frames) {
        Scene s{area, {}, {}};
        s.Enter(frames);
        s.Make({{"Bo", "bo", 255}});
        Harness_Act(json::array({{{"pointer", {kPanelX + 50, kPanelY + 50}}}, {{"steps", 1}}}).dump());
        E = s.E();
        roomH = Number(tovarin::rt::BuiltinVariable("room_height"));
        const ZVRValue wide = Create(kButton, "la_9");
        Set(wide, "w", N(600));
        Set(s.dashboard, "courses_id", wide);
        Set(s.dashboard, "assignments_array",
            Array({Array({Text("x"), N(0), Text("Math"), Text("Essay"), Text("Write it"),
                          Text(Tasks({"Read", "", "Write"})), N(0), N(0), Text(Flags({1, 0, 0}))})}));
        auto run = [&] {
            tovarin::rt::RunScript(ktl_Script_sc_draw_dashboard_assignments_end, tovarin::rt::InstanceOf(s.panel));
        };
        {
            apptest::BuiltinSpy text("draw_text", true), rect("draw_rectangle", true);
            run();  // item -1
            idleTexts = text.Calls().size();
            idleRects = rect.Calls().size();
        }
        Set(s.panel, "item", N(0));
        apptest::BuiltinSpy text("draw_text", true), rect("draw_rectangle", true);
        run();
        texts = Texts(text);
        rects = rect.Calls();
    });
    EXPECT_EQ(idleTexts, 0u);
    EXPECT_EQ(idleRects, 0u);
    const std::vector<std::string> want = {"Essay (Math, Bo)", "", "Write it", "- Read", "- Write"};
    ASSERT_EQ(texts.size(), want.size());
    const double height = std::floor(10 + 5 * E), left = std::floor(kPanelX + kPanelW - 5);
    const double top = roomH - height - 10;  // no grade field to line up with
    for (size_t k = 0; k < want.size(); ++k) {
        std::string line = texts[k].text;  // a wrapped line keeps the space it broke at
        while (!line.empty() && line.back() == ' ') line.pop_back();
        EXPECT_EQ(line, want[k]);
        EXPECT_EQ(texts[k].x, left + 5);
        EXPECT_EQ(texts[k].y, top + 5 + double(k) * E);
    }
    const std::string box = std::to_string(long(left)) + "," + std::to_string(long(top)) + "," +
                            std::to_string(long(left + 600)) + "," + std::to_string(long(top + height));
    EXPECT_EQ(rects, (std::vector<std::string>{box + ",0", box + ",0", box + ",1"}));
}

}  // namespace

namespace {

using namespace assignmentscene;

TEST(AssignmentsPanel, AnErrorInsideTheDrawingEndsItAtTheYReached) {
    SaveArea area;
    double end = 0, step = 0, halign = -1;
    Harness_Run(kFixture, [&](const HarnessFrames& frames) {
        Scene s{area, {}, {}};
        s.Enter(frames);
        const std::string done = Flags({1});
        s.File("bo/math.course", Course("Math", {Row("One", 1, done, 70, s.today), Row("Two", 1, done, 80, s.today)}));
        s.Make({{"Bo", "bo", 255}});
        s.Gather();
        s.Filter("all");
        step = s.E() + 5;
        DrawOnce(s);  // the rows in view make their widgets
        // A mark that is no number: reading it as one fails.
        Set(s.Field(0), "text_actual", Text("abc"));
        end = Number(tovarin::rt::RunScript(ktl_Script_sc_draw_dashboard_assignments, tovarin::rt::InstanceOf(s.panel),
                                            {s.panel, N(0)}));
        halign = Number(apptest::Builtin("draw_get_halign"));
        s.Redraw(frames);  // the program goes on
    });
    EXPECT_EQ(end, 5 + 2 * step);  // the heading and the course band were drawn
    EXPECT_EQ(halign, 0);
}

}  // namespace

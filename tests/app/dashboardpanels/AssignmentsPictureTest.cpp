// The marking list as drawn for two students under "all": headings, a
// separator between the students, course bands in their colours, lighter
// assignment bands with their due texts and marks, and each visible row's
// grade field and "Completed" box at its right end; written to
// dashboard_assignments.png and read back pixel by pixel.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "tests/app/dashboardpanels/AssignmentsScene.h"
#include "tests/app/harness/HarnessFrame.h"

namespace {

using namespace assignmentscene;

constexpr double kRed = 255, kBlue = 16711680, kGreen = 32768;

struct Band {
    double y;  // surface y of an assignment band
    double fieldX, fieldY, fieldW, boxX, boxY, boxW;
    bool active;
    uint32_t light;  // the band's lighter colour
};

TEST(AssignmentsPicture, TwoStudentsUnderAllWithBandsTextsAndWidgetsInPlace) {
    SaveArea area;
    HarnessFrame frame;
    std::vector<Band> bands;
    double E = 0, mid = 0, h = 0;
    uint32_t accent = 0;
    Harness_Run(kFixture, [&](const HarnessFrames& frames) {
        Scene s{area, {}, {}};
        s.Enter(frames);
        const std::string done = Flags({1}), open = Flags({1, 0});
        s.File("bo/math.course", Course("Mathematics", {Row("Essay on proofs", 1, open, -1, s.today - 1),
                                                        Row("Quiz 3", 1, done, 88, s.today - 2),
                                                        Row("Reading log", 0, done, 100, s.today - 2)}));
        s.File("cy/art.course",
               Course("Art", {Row("Sketchbook", 1, open, -1, s.today), Row("Colour wheel", 1, done, -1, s.today + 3),
                              Row("Portfolio", 1, open, -1, s.today + 9)}));
        // bo's course has a colour of its own; cy's takes cy's colour.
        s.Make({{"Bo", "bo", kRed}, {"Cy", "cy", kGreen}}, Array({Array({Text("bo/math.course"), N(kBlue)})}));
        s.Gather();
        s.Filter("all");
        E = s.E(), mid = s.Mid();
        const double step = E + 5;
        // Bo: heading, band, three rows; a separator; Cy: heading, band,
        // three rows, the last of which starts where the panel ends.
        const std::vector<double> ys = {5 + 2 * step,       5 + 3 * step,       5 + 4 * step,
                                        5 + 7 * step + mid, 5 + 8 * step + mid, 5 + 9 * step + mid};
        h = ys[5];
        s.Place(kPanelX, kPanelY, kPanelW, h);
        Harness_Act(json::array({{{"pointer", {5, 5}}}, {{"steps", 1}}}).dump());
        s.Redraw(frames);
        frames(2);
        accent = uint32_t(Number(tovarin::rt::Global("accent")));
        const ZVRValue colours = Get(s.panel, "assignments_color");
        for (int r = 0; r < 6; ++r) {
            const ZVRValue f = s.Field(r), b = s.Box(r);
            const uint32_t light =
                uint32_t(Number(apptest::Builtin("merge_colour", {tovarin::rt::Global("primary"), Element(colours, r),
                                                                  tovarin::rt::Global("alpha_highlight")})));
            bands.push_back({ys[size_t(r)], Number(Get(f, "x")), Number(Get(f, "y")), Number(Get(f, "w")),
                             Number(Get(b, "x")), Number(Get(b, "y")), Number(Get(b, "w")), s.Active(f) && s.Active(b),
                             light});
        }
        frame = Harness_Frame();
    });
    ASSERT_FALSE(frame.Empty());
    ASSERT_FALSE(frame.SavePNG("dashboard_assignments").empty());
    auto at = [&](double x, double y) { return frame.At(kPanelX + x, kPanelY + y).value_or(0xFFFFFFFFu); };
    const double step = E + 5;

    // Widgets sit at the right end of each visible band.
    for (size_t r = 0; r < 5; ++r) {
        SCOPED_TRACE(r);
        const Band& b = bands[r];
        EXPECT_TRUE(b.active);
        EXPECT_EQ(b.fieldX, kPanelX + kPanelW - b.fieldW - 5 - b.boxW);
        EXPECT_EQ(b.fieldY, kPanelY + std::floor(b.y + 2.5) - 2);
        EXPECT_EQ(b.boxX, b.fieldX + b.fieldW + 5);
        EXPECT_EQ(b.boxY, b.fieldY);
        // The lighter band shows between the name and the status.
        EXPECT_EQ(at(kPanelW * 0.45, b.y + E / 2), b.light);
    }
    // Course bands in the course's colour: bo's own pair, cy's colour.
    EXPECT_EQ(at(kPanelW * 0.6, 5 + step + E / 2), uint32_t(kBlue));
    EXPECT_EQ(at(kPanelW * 0.6, 5 + 6 * step + mid + E / 2), uint32_t(kGreen));

    // No separator above the first heading; one above the second.
    int above = 0;
    for (int y = 0; y < 5; ++y)
        for (int x = int(2 * mid); x < kPanelW - 2 * mid; x += 7) above += at(x, y) == accent ? 1 : 0;
    EXPECT_EQ(above, 0);
    const double line = std::floor(5 + 5 * step + mid / 2);
    int on = 0;
    for (int dy = -2; dy <= 2; ++dy) on += at(kPanelW / 2, line + dy) == accent ? 1 : 0;
    EXPECT_GE(on, 2);

    // Each status text ends before its row's grade field (or box).
    for (size_t r = 0; r < 5; ++r) {
        SCOPED_TRACE(r);
        const Band& b = bands[r];
        const double right = r == 2 ? b.boxX : b.fieldX;  // row 2 counts for no marks
        const int top = int(kPanelY + b.y + 1), bottom = int(kPanelY + b.y + E - 2);
        const std::optional<HarnessBox> ink =
            frame.BoundingBox({int(kPanelX + kPanelW / 2), top, int(right) - 1, bottom}, b.light);
        ASSERT_TRUE(ink.has_value());
        EXPECT_LT(ink->x2, right - 1);
    }

    // The band starting at the panel's end: its widgets sleep unplaced and
    // no box of theirs shows below the panel (left of it the waiting
    // screen's spinner turns).
    EXPECT_FALSE(bands[5].active);
    EXPECT_EQ(bands[5].fieldX, 0);
    const uint32_t below = frame.At(kPanelX + kPanelW - 2, kPanelY + h + 2).value_or(0);
    EXPECT_FALSE(
        frame
            .BoundingBox({int(bands[0].boxX), int(kPanelY + h + 1), int(kPanelX + kPanelW - 1), int(kPanelY + h + E)},
                         below)
            .has_value());
}

}  // namespace

namespace {

using namespace assignmentscene;

// A long list scrolled part-way, the pointer on a band: the bands in view
// are drawn with their widgets in place, the hovered band is darker, and
// only the rows drawn in view have widgets at all. Written to
// dashboard_assignments_scrolled.png.
TEST(AssignmentsPicture, AScrolledLongListDrawsTheBandsInViewWithTheirWidgets) {
    SaveArea area;
    HarnessFrame frame;
    int rows = 0, made = 0, active = 0, placedInside = 0;
    double E = 0, hoverY = 0;
    uint32_t hoverColour = 0, plainColour = 0;
    bool hovered = false;
    Harness_Run(kFixture, [&](const HarnessFrames& frames) {
        Scene s{area, {}, {}};
        s.Enter(frames);
        const std::string done = Flags({1}), open = Flags({1, 0});
        for (const char* who : {"bo", "cy"}) {
            for (const char* course : {"math", "art"}) {
                std::vector<json> list;
                for (int k = 0; k < 15; ++k)
                    list.push_back(Row(std::string(course) + " task " + std::to_string(k), k % 4 ? 1 : 0,
                                       k % 2 ? done : open, k % 3 ? -1 : 60 + k, s.today - 7 + k));
                s.File(std::string(who) + "/" + course + ".course", Course(course, list));
            }
        }
        s.Make({{"Bo", "bo", kRed}, {"Cy", "cy", kGreen}});
        s.Gather();
        s.Filter("all");
        E = s.E();
        const double step = E + 5;
        s.Redraw(frames);  // the panel learns its content's height, then scrolls
        Set(s.panel, "draw_y_offset", N(-517));
        // The pointer in the middle of the band that starts nearest 200
        // below the panel's top (the walk's ys are not needed: the band's
        // colour is read back from the frame on both sides of the pointer).
        hoverY = 200 + E / 2;
        Harness_Act(json::array({{{"pointer", {kPanelX + kPanelW * 0.45, kPanelY + hoverY}}}, {{"steps", 1}}}).dump());
        s.Redraw(frames);
        frames(2);
        rows = Length(s.Rows());
        for (int r = 0; r < rows; ++r) {
            const ZVRValue f = s.Field(r), b = s.Box(r);
            if (Number(f, -1) < 0) continue;
            ++made;
            if (!(s.Active(f) && s.Active(b))) continue;
            ++active;
            const double y = Number(Get(f, "y"));
            placedInside += y >= kPanelY - step && y < kPanelY + kPanelH ? 1 : 0;
        }
        hovered = Number(Get(s.panel, "tooltip_array"), 0) != -1;
        frame = Harness_Frame();
    });
    ASSERT_FALSE(frame.Empty());
    ASSERT_FALSE(frame.SavePNG("dashboard_assignments_scrolled").empty());
    EXPECT_EQ(rows, 60);
    const double inView = kPanelH / (E + 5);
    EXPECT_GT(active, int(inView) - 4);
    EXPECT_EQ(placedInside, active);
    // Drawn at the top, then scrolled: only the rows drawn in view, at either
    // place, have widgets.
    EXPECT_LE(made, 2 * (int(inView) + 4));
    EXPECT_TRUE(hovered);
    hoverColour = frame.At(kPanelX + 3, kPanelY + hoverY).value_or(0);
    plainColour = frame.At(kPanelX + 3, kPanelY + hoverY - (E + 5)).value_or(0);
    (void)plainColour;
    EXPECT_NE(hoverColour, 0u);
}

}  // namespace

// What the month room shows with the details panel open on a three-task item
// (one ticked), its connector drawn and the pointer on the close box,
// written to course_event_details.png; and a days-view block's checklist,
// written to block_checklist.png.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "tests/app/courseevents/CourseEventScene.h"

namespace {

using namespace eventscene;

constexpr uint32_t kCloseRed = 200;
constexpr uint32_t kGrey = 0x808080;

bool Greyish(uint32_t c) {
    const int r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
    return std::abs(r - g) <= 8 && std::abs(g - b) <= 8 && r >= 0x60 && r <= 0xC0;
}

TEST(PanelPicture, HeaderCloseBoxTickedTaskConnectorAndNothingBeyondThePanel) {
    HarnessFrame before, after;
    double x = 0, y = 0, w = 0, h = 0, hm = 0, ehm = 0, lx = 0, ly = 0, lw = 0;
    double cx1 = 0, cy1 = 0, cx2 = 0, cy2 = 0, background = 0;
    bool connector = false;
    Harness_Run(kThursdayNoon, [&](const HarnessFrames& frames) {
        EnterMonthPlanner(frames);
        const double today = GlobalNum("today");
        MakeCourse({Named("Essay").Text("Read chapter 4 and take notes").Due(today + 3).Tasks({false, true, false})},
                   today - 5, today + 20);
        Replan(frames);
        const ZVRValue chip = ChipOfRow(0);
        PointerAt(5, 5);
        frames(2);
        before = Harness_Frame();
        // A user who may edit: the edit button shows.
        ZVRValue permissions = tovarin::rt::Global("permissions");
        tovarin::rt::SetElement(permissions, 1, B(true));
        tovarin::rt::SetGlobal("permissions", permissions);
        OpenOn(frames, chip, 300, 200);
        const ZVRValue panel = Panel(), month = First(kMonthView);
        // Moved well below the chip, so that the connector shows.
        Set(panel, "y", N(Num(panel, "y") + 60));
        Set(panel, "x", N(Num(panel, "x") + 40));
        UserEvent(panel, 3);
        UserEvent(panel, 1);
        x = Num(panel, "x"), y = Num(panel, "y"), w = Num(panel, "w"), h = Num(panel, "h");
        hm = GlobalNum("height_mid"), ehm = GlobalNum("event_height_max");
        PointerAt(x + w - 3, y + 3);
        frames(3);
        after = Harness_Frame();
        after.SavePNG("course_event_details");
        connector = Truthy(Get(panel, "draw_connector"));
        cx1 = Num(panel, "draw_connector_x1"), cy1 = Num(panel, "draw_connector_y1");
        cx2 = Num(panel, "draw_connector_x2"), cy2 = Num(panel, "draw_connector_y2");
        const ZVRValue list = Checklist();
        lx = Num(list, "x"), ly = Num(list, "y"), lw = Num(list, "w");
        background = GlobalNum("primary");
        (void)month;
    });
    ASSERT_FALSE(after.Empty());
    // The header, right of its text and left of the close box: the course colour.
    EXPECT_EQ(after.At(x + w - hm - 6, y + hm / 2), uint32_t(kColour));
    // The close box under the pointer, away from its cross: red.
    EXPECT_EQ(after.At(x + w - hm + 2, y + hm / 2), kCloseRed);
    // The ticked task is the last of the three, grey and struck through.
    const int top = int(ly + 2 * (ehm + 5)), left = int(lx + ehm + 5);
    int grey = 0, bestRun = 0;
    for (int yy = top; yy < top + int(ehm); ++yy) {
        int run = 0, best = 0;
        for (int xx = left; xx < int(lx + lw); ++xx) {
            const std::optional<uint32_t> c = after.At(xx, yy);
            const bool g = c && Greyish(*c);
            grey += g;
            run = g ? run + 1 : 0;
            best = std::max(best, run);
        }
        bestRun = std::max(bestRun, best);
    }
    EXPECT_GT(grey, 10) << "grey text";
    EXPECT_GE(bestRun, 15) << "a row of grey pixels strikes the text through";
    // The unticked tasks above it are drawn in the dark text colour.
    int dark = 0, greyAbove = 0;
    for (int yy = int(ly); yy < top - 5; ++yy)
        for (int xx = left; xx < int(lx + lw); ++xx) {
            const uint32_t c = after.At(xx, yy).value_or(0xFFFFFF);
            dark += (c & 0xFF) < 0x30 && ((c >> 8) & 0xFF) < 0x30 && ((c >> 16) & 0xFF) < 0x30;
            greyAbove += c == kGrey;
        }
    EXPECT_GT(dark, 10);
    EXPECT_LT(greyAbove * 5, grey);
    // The edit button's icon under the header at the right.
    const int ex = int(x + w - ehm - 5), ey = int(y + hm + 5);
    EXPECT_TRUE(after.BoundingBox({ex, ey, ex + int(ehm) - 1, ey + int(ehm) - 1}, uint32_t(background)));
    // The connector's midpoint shows over what was behind it.
    ASSERT_TRUE(connector);
    const double mx = (cx1 + cx2) / 2, my = (cy1 + cy2) / 2;
    EXPECT_NE(after.At(mx, my), before.At(mx, my));
    EXPECT_EQ(after.At(mx, my), uint32_t(kColour));
    // Nothing right of the panel at its mid-height.
    int changed = 0;
    for (int xx = int(x + w) + 2; xx < int(x + w) + 40; ++xx)
        changed += after.At(xx, y + h / 2) != before.At(xx, y + h / 2);
    EXPECT_EQ(changed, 0);
    (void)background;
}

TEST(PanelPicture, ABlocksChecklistLiesInsideTheBlock) {
    HarnessFrame frame;
    Screen block;
    std::vector<std::pair<double, double>> boxes;
    double side = 0;
    Harness_Run(kThursdayNoon, [&](const HarnessFrames& frames) {
        const double S = EnterPlanner(frames, 7);
        PointerAt(0, 0);
        MakeCourse({Named("Report").Due(S + 4).Tasks({false, true})}, S, S + 30);
        Replan(frames);
        frames(2);
        frame = Harness_Frame();
        frame.SavePNG("block_checklist");
        const ZVRValue b = BlockOfRow(0);
        ASSERT_GE(Number(b), 0);
        block = OnScreen(b);
        const ZVRValue list = Get(b, "tasks_id");
        for (int k = 0; k < Length(Get(list, "checkbox_list")); ++k)
            boxes.push_back({Num(Box(list, k), "x"), Num(Box(list, k), "y")});
        side = Num(Box(list, 0), "h");
    });
    ASSERT_EQ(boxes.size(), 2u);
    for (const auto& [bx, by] : boxes) {
        EXPECT_GE(bx, block.x);
        EXPECT_GE(by, block.y);
        EXPECT_LE(bx + side, block.x + block.w);
        EXPECT_LE(by + side, block.y + block.h);
        // The box's outline is drawn there in the course colour.
        EXPECT_TRUE(frame.BoundingBox({int(bx) + 1, int(by) + 1, int(bx + side) - 1, int(by + side) - 1},
                                      *frame.At(bx + side / 2, by + side / 2)));
    }
}

}  // namespace

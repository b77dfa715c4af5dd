// The days room's week with a graded block planned yesterday (one of three
// tasks done), a completed block and the "Start" and "Continue" pieces of
// spread-out work, drawn headless and written to days_course_blocks.png;
// and the grade line's text read in the one-day view.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "tests/app/days/CourseBlockScene.h"

namespace {

using namespace blockscene;

constexpr uint32_t kRed = 0x0000FF;

uint32_t Merge(double a, double b, double t) {
    return uint32_t(Number(apptest::Builtin("merge_colour", {N(a), N(b), N(t)})));
}
// A pixel of the card at card row `y` (the surface starts at `surface_top`).
uint32_t SurfacePixel(const ZVRValue& block, double x, double y) {
    const double row = y - Num(block, "surface_top");
    return uint32_t(Number(apptest::Builtin("surface_getpixel", {Get(block, "surface"), N(x), N(row)}))) & 0xFFFFFF;
}
bool Near(uint32_t a, uint32_t b, int tolerance) {
    for (int shift : {0, 8, 16})
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance) return false;
    return true;
}

TEST(CourseBlockPicture, TheWeekShowsBandsFramesIconsGradeAndPiecesOnlyInsideTheBlocks) {
    HarnessFrame before, after;
    struct Placed {
        double x, y, w, h;
    };
    std::vector<Placed> placed;
    Placed graded{}, done{};
    double ax = 0, ay = 0, aw = 0, ah = 0, hm = 0, rowH = 0;
    uint32_t faded = 0;
    bool start = false, partialBlended = false;
    Harness_Run(kThursdayNoon, [&](const HarnessFrames& frames) {
        const double S = EnterPlanner(frames, 7);
        PointerAt(0, 0);
        Replan(frames);
        before = Harness_Frame();
        MakeCourse({Named("Report").Text("Read chapter 4").Due(S + 2).Tasks({true, false, false}).Grade(73, 5),
                    Named("Quiz").Due(S + 4).Tasks({true, true})},
                   S, S + 30);
        Replan(frames);
        after = Harness_Frame();
        after.SavePNG("days_course_blocks");

        const ZVRValue area = First(kDaysBottom);
        ax = std::round(Num(area, "x")), ay = std::round(Num(area, "y"));
        aw = Num(area, "w"), ah = Num(area, "h"), hm = GlobalNum("height_mid");
        rowH = GlobalNum("event_height_max");
        auto place = [&](const ZVRValue& b) {
            return Placed{ax + Num(b, "x"), ay + Num(b, "y"), Num(b, "w"), Num(b, "h")};
        };
        for (const ZVRValue& b : All(kBlock)) placed.push_back(place(b));
        ASSERT_GE(Number(BlockOfRow(0)), 0);
        ASSERT_GE(Number(BlockOfRow(1)), 0);
        graded = place(BlockOfRow(0)), done = place(BlockOfRow(1));
        faded = Merge(GlobalNum("primary"), kColour, GlobalNum("alpha_highlight") / 2);
        for (const ZVRValue& p : PartialsOfRow(0)) {
            if (!Truthy(Get(p, "first"))) continue;
            start = true;
            // The band half over the background.
            const uint32_t background = Merge(GlobalNum("primary"), kColour, GlobalNum("alpha_highlight"));
            const double w = std::floor(Num(p, "w"));
            partialBlended = Near(SurfacePixel(p, w - 3, 2), Merge(background, kColour, 0.5), 2);
        }
    });
    ASSERT_FALSE(after.Empty());
    EXPECT_TRUE(start) << "a \"Start\" piece on the first day of the work";
    EXPECT_TRUE(partialBlended);

    // The graded block: band in the course colour left of the corner button,
    // red frame, icon in the corner square.
    EXPECT_EQ(after.At(graded.x + graded.w - hm - 3, graded.y + 2), uint32_t(kColour));
    EXPECT_EQ(after.At(graded.x + 1, graded.y + graded.h / 2), kRed);
    const int cx = int(graded.x + graded.w - hm + 1), cy = int(graded.y + 2), side = int(hm - 4);
    EXPECT_TRUE(after.BoundingBox({cx, cy, cx + side - 1, cy + side - 1}, uint32_t(kColour)));
    // The grade line ends at w - 5 (text ends a few pixels inside its edge).
    const int gy = int(graded.y + hm + 5), gh = int(rowH);
    const uint32_t gradedBackground = *after.At(graded.x + 3, graded.y + graded.h - 4);
    const auto grade = after.BoundingBox({int(graded.x + graded.w / 2), gy, int(graded.x + graded.w - 3), gy + gh - 1},
                                         gradedBackground);
    ASSERT_TRUE(grade);
    EXPECT_LE(grade->x2, graded.x + graded.w - 5);
    EXPECT_GE(grade->x2, graded.x + graded.w - 10);

    // The completed block: faded background and no red anywhere.
    EXPECT_EQ(after.At(done.x + 3, done.y + done.h - 4), faded);
    int red = 0;
    for (int y = int(done.y); y <= int(done.y + done.h); ++y)
        for (int x = int(done.x); x <= int(done.x + done.w); ++x) red += after.At(x, y) == kRed;
    EXPECT_EQ(red, 0);

    // Nothing of the blocks lands outside their rectangles.
    int outside = 0, changed = 0;
    for (int y = int(ay) + 1; y < int(ay + ah); ++y)
        for (int x = int(ax); x < int(ax + aw); ++x) {
            if (before.At(x, y) == after.At(x, y)) continue;
            ++changed;
            bool on = false;
            // A block at a fraction of a pixel shows from the whole one left of it.
            for (const Placed& p : placed)
                on = on || (x >= std::floor(p.x) && x <= p.x + p.w + 1 && y >= std::floor(p.y) && y <= p.y + p.h + 1);
            outside += !on;
        }
    EXPECT_GT(changed, 0);
    EXPECT_EQ(outside, 0);
}

// In the one-day view the block is wide enough to read the grade line's
// width: "Verified as completed" for an unmarked item, else the grade.
TEST(CourseBlockPicture, TheGradeLineReadsVerifiedOrTheGrade) {
    struct Case {
        double weight;
        const char* text;
    };
    for (const Case& c : {Case{0, "Verified as completed"}, Case{5, "Your grade: 73%"}}) {
        SCOPED_TRACE(c.text);
        double inkWidth = -1, textWidth = 0, right = 0, w = 0;
        std::vector<double> list, expected;
        Harness_Run(kThursdayNoon, [&](const HarnessFrames& frames) {
            const double S = EnterPlanner(frames, 1);
            PointerAt(0, 0);
            MakeCourse({Named("Report").Due(S).Tasks({false}).Grade(73, c.weight)}, S - 7, S + 30);
            Replan(frames);
            const ZVRValue b = BlockOfRow(0);
            ASSERT_GE(Number(b), 0);
            w = std::floor(Num(b, "w"));
            const double hm = GlobalNum("height_mid"), row = GlobalNum("event_height_max");
            const uint32_t background = SurfacePixel(b, 3, hm + 6);
            double x1 = w, x2 = -1;
            for (double y = hm + 5; y < hm + 5 + row; ++y)
                for (double x = 2; x < w - 2; ++x)
                    if (SurfacePixel(b, x, y) != background) x1 = std::min(x1, x), x2 = std::max(x2, x);
            inkWidth = x2 - x1 + 1, right = x2;
            textWidth = Width("font_main", c.text);
            // The task list below the band, the grade line and the text.
            const ZVRValue tasks = Get(b, "tasks_id"), area = First(kDaysBottom);
            const double lines = tovarin::rt::Length(Get(b, "line"));
            list = {Num(tasks, "x"), Num(tasks, "y"), Num(tasks, "w")};
            expected = {Num(area, "x") + Num(b, "x") + 5, Num(area, "y") + Num(b, "y") + hm + 5 + row + lines * row + 5,
                        Num(b, "w") - 10};
        });
        EXPECT_NEAR(inkWidth, textWidth, 4);
        EXPECT_LE(right, w - 5);
        EXPECT_EQ(list, expected);
    }
}

}  // namespace

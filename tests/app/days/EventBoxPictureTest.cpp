// The days room's week with four calendar event boxes painted headless and
// written to days_event_boxes.png: an editable one-day piece, a piece
// continued on both sides, a read-only event and a hovered one.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "tests/app/days/EventBoxScene.h"

namespace {
namespace EventBoxPictureTestLocal {

using namespace boxscene;

constexpr uint32_t kGrey = 0x808080;
constexpr double kColour = 0xC08040;

struct Placed {
    double x = 0, y = 0, w = 0;  // surface pixels
};

TEST(EventBoxPicture, TheWeekShowsBarsArrowsTitlesAndGripsOnlyWhereThePiecesAre) {
    HarnessFrame before, after;
    double sx = 0, sy = 0, sw = 0, sh = 0, H = 0, background = 0, titleWidth = 0, lit = 0;
    Placed editable, continued, readOnly, hovered;
    Harness_Run(kThursdayNoon, [&](const HarnessFrames& frames) {
        tovarin::rt::SetGlobal("show_day_selection_time", N(1000));
        const double S = EnterDays(frames, 7);
        const ZVRValue calendar = ShownCalendar(kColour);
        // Thursday (today) to Sunday, one box a day, each in its day's column.
        Boxes(frames, Array({Row(S + 3, S + 3, 120, 1300, calendar, "Chemistry lab"),
                             Row(S + 2, S + 6, 0, 1439, calendar, "Field trip"),
                             Row(S + 5, S + 5, 120, 1300, calendar, "Shared"),
                             Row(S + 6, S + 6, 120, 1300, calendar, "Piano")}));
        const ZVRValue strip = Strip();
        sx = Num(strip, "x"), sy = Num(strip, "y"), sw = Num(strip, "w"), sh = Num(strip, "h");
        H = Num(calendar, "event_height");
        background = GlobalNum("primary");
        const double dayW = std::floor(Num(strip, "day_w"));
        const double y = Number(Element(Element(Get(BoxOfRow(0), "draw_array"), 0), 1));
        // Right of today's corner mark, and whole columns less a margin.
        editable = {3 * dayW + 50, y, dayW - 60};
        continued = {4 * dayW + 10, y, dayW - 20};
        readOnly = {5 * dayW + 10, y, dayW - 20};
        hovered = {6 * dayW + 10, y, dayW - 20};
        Set(BoxOfRow(2), "readonly", B(true));
        Harness_Act("[{\"pointer\": [" + std::to_string(sx + hovered.x + hovered.w / 2) + ", " +
                    std::to_string(sy + y + H / 2) + "]}]");

        // The same rows with every piece far left of the surface: the strip
        // keeps its height, and nothing of the boxes shows.
        for (int row = 0; row < 4; ++row) Set(BoxOfRow(row), "draw_array", Array({Piece(-10000, y, 60)}));
        Set(strip, "update", B(true));
        frames(2);
        before = Harness_Frame();

        Set(BoxOfRow(0), "draw_array", Array({Piece(editable.x, y, editable.w)}));
        Set(BoxOfRow(1), "draw_array", Array({Piece(continued.x, y, continued.w, true, true)}));
        Set(BoxOfRow(2), "draw_array", Array({Piece(readOnly.x, y, readOnly.w)}));
        Set(BoxOfRow(3), "draw_array", Array({Piece(hovered.x, y, hovered.w)}));
        Set(strip, "update", B(true));
        frames(2);
        after = Harness_Frame();
        after.SavePNG("days_event_boxes");
        // The room's layout places the strip again; a surface drawn at a
        // fraction of a pixel shows from the nearest whole one.
        sx = std::round(Num(strip, "x")), sy = std::round(Num(strip, "y"));

        apptest::Builtin("draw_set_font", {Global("font_main")});
        const ZVRValue clipped = apptest::Script(ktl_Script_sc_text_clip, {Text("Chemistry lab"), N(editable.w - 22)});
        titleWidth = Number(apptest::Builtin("string_width", {clipped}));
        lit = Number(apptest::Script(ktl_Script_sc_color_selected, {N(kColour)}));
    });
    ASSERT_FALSE(after.Empty());
    auto at = [&](const Placed& p, double dx, double dy) { return after.At(sx + p.x + dx, sy + p.y + dy); };
    const double middle = H / 2;

    // Right of the title, left of the end's grips.
    EXPECT_EQ(at(editable, editable.w - 10, 3), uint32_t(kColour));
    EXPECT_EQ(at(editable, 4, middle), kGrey);
    EXPECT_EQ(at(editable, 6, middle), kGrey);
    EXPECT_NE(at(editable, 5, middle), kGrey);

    EXPECT_EQ(at(continued, 1, middle), uint32_t(kColour));
    EXPECT_EQ(at(continued, 1, 1), uint32_t(background));
    EXPECT_EQ(at(continued, continued.w - 2, middle), uint32_t(kColour));
    EXPECT_EQ(at(continued, continued.w - 1, 1), uint32_t(background));

    int readOnlyGrey = 0;
    for (double dy = 0; dy <= H; ++dy)
        for (double dx = 0; dx <= readOnly.w; ++dx) readOnlyGrey += at(readOnly, dx, dy) == kGrey;
    EXPECT_EQ(readOnlyGrey, 0);
    EXPECT_EQ(at(readOnly, readOnly.w / 2, 4), uint32_t(kColour));
    EXPECT_EQ(at(hovered, hovered.w / 2, 4), uint32_t(lit));

    // The title: inked inside its box from x + 11, nothing of it left of that.
    ASSERT_GT(titleWidth, 0);
    const int left = int(sx + editable.x), top = int(sy + editable.y);
    const auto ink = after.BoundingBox({left + 11, top, int(left + 11 + titleWidth), top + int(middle)}, kColour);
    EXPECT_TRUE(ink);
    const auto beforeTitle = after.BoundingBox({left + 7, top, left + 10, top + int(H) - 4}, kColour);
    EXPECT_FALSE(beforeTitle);

    // Every pixel of the strip that the boxes changed lies on a piece.
    int outside = 0, changed = 0;
    for (int py = int(sy); py < int(sy + sh); ++py)
        for (int px = int(sx); px < int(sx + sw); ++px) {
            if (before.At(px, py) == after.At(px, py)) continue;
            ++changed;
            bool on = false;
            for (const Placed& p : {editable, continued, readOnly, hovered})
                on = on || (px >= sx + p.x && px <= sx + p.x + p.w && py >= sy + p.y && py <= sy + p.y + H);
            outside += !on;
        }
    EXPECT_GT(changed, 0);
    EXPECT_EQ(outside, 0);
}

}  // namespace EventBoxPictureTestLocal
}  // namespace

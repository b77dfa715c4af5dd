// The month room drawn headless: November 2026 with today the 11th, three
// chips on a past day (two of three tasks done; all done; completed) and a
// cell holding more items than it shows, read back and written as
// month_grid.png.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

#include "tests/app/harness/HarnessFrame.h"
#include "tests/app/month/MonthChipScene.h"

namespace {

using namespace chipscene;

TEST(MonthPicture, NovemberWithTodayChipsAndAFullCell) {
    HarnessFrame frame;
    double x = 0, y = 0, w = 0, h = 0, headerH = 0, e = 0, primary = 0, accent = 0, blue = 0, overlay = 0;
    double chipL = 0, chipT = 0, chipB = 0, chipH = 0;
    Harness_Run(kFixture, [&](const HarnessFrames& frames) {
        EnterNovember(frames);
        const double past = Day(11, 4), full = Day(11, 18);
        std::vector<Item> items = {
            {"A", past, {N(1), N(1), N(0)}, -1},
            {"B", past, {N(1), N(1)}, -1},
            {"C", past, {N(0)}, past},
        };
        for (int i = 0; i < 11; ++i) items.push_back({"Full", full, {}, -1});
        MakeCourse(frames, items);
        Pointer(5, 700);
        frames(2);
        const ZVRValue month = First(kMonth);
        x = Num(month, "x"), y = Num(month, "y"), w = Num(month, "w"), h = Num(month, "h");
        headerH = Num(month, "header_h"), e = Number(Global("event_height_max"));
        primary = Number(Global("primary")), accent = Number(Global("accent")), blue = Number(Global("blue"));
        overlay = Number(apptest::Builtin("merge_colour", {Global("primary"), N(kColour), Global("alpha_highlight")}));
        const ZVRValue first = ChipOfRow(0);
        const Rect r = ChipRect(first);
        chipL = r.x0, chipT = r.y0, chipB = r.x1 - r.x0, chipH = r.y1 - r.y0;
        frame = Harness_Frame();
        frame.SavePNG("month_grid");
    });
    ASSERT_FALSE(frame.Empty());
    const double cw = w / 7, ch = h / 6;
    const auto cellX = [&](int i) { return x + cw * (i % 7); };
    const auto cellY = [&](int i) { return y + ch * (i / 7); };

    // Today (the 11th, cell 10): the corner triangle.
    EXPECT_EQ(frame.At(cellX(10) + 1, cellY(10) + 1), uint32_t(accent));

    // 1 December (cell 30): its number is grey, never darker.
    const std::optional<HarnessBox> number = frame.BoundingBox(
        {int(cellX(30)) + 2, int(cellY(30)) + 2, int(cellX(30) + 3 * e), int(cellY(30) + e)}, uint32_t(primary));
    ASSERT_TRUE(number.has_value());
    int darkest = 255;
    for (int py = number->y1; py <= number->y2; ++py)
        for (int px = number->x1; px <= number->x2; ++px)
            if (auto c = frame.At(px, py)) darkest = std::min(darkest, Channel(*c, 0));
    EXPECT_EQ(darkest, 128);

    // The Saturday column of the fourth week: on a hatch line, and midway
    // between two of them. In surface terms the lines cross column c at
    // x = W c + a where y = top + 10 k - a.
    const int px = int(cellX(27) + cw / 2);
    const double a = px + 0.5 - (x + 6 * cw);
    double onLine = y + 10 * std::ceil((ch * 3 + e + 10 + a) / 10) - a;
    bool inked = false;
    for (int dy = -1; dy <= 1; ++dy) inked = inked || frame.At(px, onLine + dy) != uint32_t(primary);
    EXPECT_TRUE(inked) << "no hatch line near " << px << ", " << onLine;
    EXPECT_EQ(frame.At(px, onLine + 5), uint32_t(primary));

    // The first chip (two of three tasks done): the overlay over its left
    // two thirds, the course colour beyond.
    EXPECT_TRUE(Near(frame.At(chipL + chipB / 3, chipT + chipH / 2), overlay))
        << std::hex << frame.At(chipL + chipB / 3, chipT + chipH / 2).value_or(0) << " vs " << uint32_t(overlay);
    EXPECT_TRUE(Near(frame.At(chipL + chipB * 5 / 6, chipT + chipH / 2), kColour))
        << std::hex << frame.At(chipL + chipB * 5 / 6, chipT + chipH / 2).value_or(0);

    // The 18th (cell 17) holds more than it shows: its label is centred at
    // the cell's top, in blue.
    const std::optional<HarnessBox> label =
        frame.BoundingBox({int(cellX(17) + 2 * e), int(cellY(17)) + 2, int(cellX(17) + cw) - 2, int(cellY(17) + e) - 1},
                          uint32_t(primary));
    ASSERT_TRUE(label.has_value());
    EXPECT_NEAR((label->x1 + label->x2) / 2.0, cellX(17) + cw / 2, 3);
    bool blueInk = false;
    for (int py = label->y1; py <= label->y2; ++py)
        for (int qx = label->x1; qx <= label->x2; ++qx) blueInk = blueInk || Near(frame.At(qx, py), blue, 40);
    EXPECT_TRUE(blueInk);

    // The surface stands with its band above the grid: the weekday names
    // lie in the band's last text line, not above it.
    const std::optional<HarnessBox> names =
        frame.BoundingBox({int(cellX(3)) + 2, int(y - e) - 4, int(cellX(3) + cw) - 2, int(y) - 1}, uint32_t(primary));
    ASSERT_TRUE(names.has_value());
    EXPECT_GE(names->y1, int(y - e));
    EXPECT_GE(names->y1, int(y - headerH));
}

}  // namespace

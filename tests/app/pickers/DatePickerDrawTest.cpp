// The open date picker's picture, drawn headless and read back from the
// frame (written as PNG): June 2026 with 10 June chosen and nothing before
// 5 June. The picker has the round sizes of DatePickerTest: dropdown at
// (200, 130), 30 x 30 cells from y 180, the weekday row from y 160.
#include <gtest/gtest.h>

#include <optional>

#include "app/core/LocalDate.h"
#include "tests/app/pickers/PickerScene.h"

namespace {

using namespace pickertest;
using tovarin::core::LocalDayNumber;

constexpr uint32_t kWhite = 0xFFFFFF, kLightGrey = 12632256;

// The room box of grid cell i, one pixel in from its edges.
HarnessBox Cell(int i) {
    const int left = 200 + 30 * (i % 7), top = 180 + 30 * (i / 7);
    return {left + 2, top + 2, left + 28, top + 28};
}

TEST(DatePickerDraw, TheChosenDayTheLimitsAndTheOtherMonthsDaysShowAsTheirRulesSay) {
    HarnessFrame f;
    uint32_t accent = 0;
    Harness_Run(R"({"m_height": 20})", [&](const HarnessFrames& frames) {
        const ZVRValue p = DatePickerOn({2026, 6, 10});
        SetField(p, "date_min", Num(LocalDayNumber({2026, 6, 5})));
        accent = uint32_t(Number(Field(p, "color_accent")));
        Pointer pointer;
        pointer.Click(300, 110);
        pointer.MoveTo(230, 145);  // on the title, where nothing lights up
        frames(2);
        f = Shot("date_picker_june_2026");
    });
    // 10 June is cell 10 (the grid starts on Sunday 31 May): filled.
    const HarnessBox chosen = Cell(10);
    EXPECT_EQ(f.At(chosen.x1, chosen.y1), accent);
    EXPECT_EQ(f.At(chosen.x2, chosen.y2), accent);
    // 31 May to 4 June lie before the limit: no ink at all.
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(f.BoundingBox(Cell(i), kWhite).has_value()) << "cell " << i;
    // 5 June has its number in the text colour; 11 July (cell 41) in light grey.
    EXPECT_TRUE(f.BoundingBox(Cell(5), kWhite).has_value());
    const HarnessBox july = Cell(41);
    const std::optional<HarnessBox> ink = f.BoundingBox(july, kWhite);
    ASSERT_TRUE(ink.has_value());
    uint32_t darkest = kWhite;
    for (int y = ink->y1; y <= ink->y2; ++y)
        for (int x = ink->x1; x <= ink->x2; ++x) darkest = std::min(darkest, *f.At(x, y));
    EXPECT_TRUE(Near(darkest, kLightGrey, 8)) << std::hex << darkest;
    // The weekday letters stand in every column of the row between the
    // arrows and the grid.
    for (int c = 0; c < 7; ++c)
        EXPECT_TRUE(f.BoundingBox({200 + 30 * c + 3, 161, 200 + 30 * c + 27, 179}, kWhite).has_value()) << c;
}

}  // namespace

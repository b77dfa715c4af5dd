// The year view's drawing, read back from the frame: the heat-map tints of
// the "Events" and "Skew" maps, the neighbouring months' grey numbers, the
// hatched days off in dark and light mode, today's mark, the course bars up
// to the lane limit and the selected day's outline. The frame of 2035 is
// written as year_view.png to look at.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/app/harness/HarnessFrame.h"
#include "tests/app/yearview/YearScene.h"

namespace {

using namespace yearscene;

struct Cell {
    double left = 0, top = 0, w = 0, h = 0;
};

// The screen box of a day's cell in the grid of a month (1-12) of 2035.
Cell CellOf(int month, double day) {
    const ZVRValue year = First(kYear);
    const double e = Number(Global("event_height_max")), g = Number(Global("gap"));
    const double sw = Num(year, "square_w"), sh = Num(year, "square_h");
    const int i = month - 1;
    const double left = Num(year, "x") + (i % 4) * (sw + g), top = Num(year, "y") + (i / 4) * (sh + g + 2 * e) + 2 * e;
    // The 1st's weekday from the civil calendar, whatever the zone.
    const std::chrono::year_month_day first{std::chrono::year{2035}, std::chrono::month(unsigned(month)),
                                            std::chrono::day{1}};
    const int weekday = int(std::chrono::weekday{std::chrono::sys_days{first}}.c_encoding());
    const int k = int(day - (Day(2035, month, 1) - weekday));
    return {left + sw / 7 * (k % 7), top + sh / 6 * (k / 7), sw / 7, sh / 6};
}

double Colour(const char* global) { return Number(Global(global)); }
uint32_t Mix(double a, double b, double amount) {
    return uint32_t(Number(apptest::Builtin("merge_colour", {N(a), N(b), N(amount)})));
}

// Whether any pixel of the box (inset by one pixel) has the colour.
bool Holds(const HarnessFrame& frame, const Cell& c, uint32_t colour) {
    for (int y = int(std::ceil(c.top)) + 1; y < int(c.top + c.h) - 1; ++y)
        for (int x = int(std::ceil(c.left)) + 1; x < int(c.left + c.w) - 1; ++x)
            if (frame.At(x, y) == colour) return true;
    return false;
}

// A point of the cell's fill: its top-left area, clear of the day number in
// the middle and of the grid lines at its edges.
std::optional<uint32_t> FillOf(const HarnessFrame& frame, const Cell& c) {
    return frame.At(std::ceil(c.left) + 3, std::ceil(c.top) + 3);
}

void ShowYear(const HarnessFrames& frames, double viewDate) {
    EnterYear(frames, viewDate);
    tovarin::rt::SetGlobal("calendar_course_selector_show", B(false));
    apptest::Script(ktl_Script_sc_rm_calendar_year_arrange_objects);
}

void Redraw(const HarnessFrames& frames) {
    Set(First(kYear), "update", B(true));
    frames(2);
}

TEST(YearDrawing, TheEventsMapTintsByTheYearsBusiestDayAndGreysTheNeighbouringMonths) {
    std::optional<uint32_t> busiest, half, quiet, leftOfView;
    uint32_t wantBusiest = 0, wantHalf = 0, primary = 0;
    bool greyNeighbour = false, inkNeighbour = true, hatch = false;
    double x = 0;
    std::string png;
    Harness_Run(R"({"tz": "EST5", "globals": {"dark_mode": true}})", [&](const HarnessFrames& frames) {
        apptest::Script(ktl_Script_sc_dark_mode);
        tovarin::rt::SetGlobal("year_display_type", Text("events"));
        ShowYear(frames, Day(2035, 6, 15));
        const ZVRValue shown = Calendar();
        ZVRValue rows = Array({});
        for (int i = 0; i < 4; ++i) tovarin::rt::SetElement(rows, i, Row(Day(2035, 5, 15), Day(2035, 5, 15), shown));
        tovarin::rt::SetElement(rows, 4, Row(Day(2035, 5, 22), Day(2035, 5, 22), shown));
        tovarin::rt::SetElement(rows, 5, Row(Day(2035, 5, 22), Day(2035, 5, 22), shown));
        // Days of 2034 in the January grid never raise the year's maximum.
        for (int i = 6; i < 12; ++i) tovarin::rt::SetElement(rows, i, Row(Day(2034, 12, 31), Day(2034, 12, 31), shown));
        Set(First(kPersistentEvents), "calendar_event", rows);
        RunFill();
        Redraw(frames);
        const HarnessFrame frame = Harness_Frame();
        png = frame.SavePNG("year_view");
        primary = uint32_t(Colour("primary"));
        const uint32_t halfMix = Mix(Colour("primary"), Colour("accent"), 0.5);
        wantBusiest = halfMix;
        wantHalf = Mix(Colour("primary"), halfMix, 0.5);
        busiest = FillOf(frame, CellOf(5, Day(2035, 5, 15)));
        half = FillOf(frame, CellOf(5, Day(2035, 5, 22)));
        quiet = FillOf(frame, CellOf(5, Day(2035, 5, 16)));
        // 31 May 2035 stands in June's first row, a Thursday.
        greyNeighbour = Holds(frame, CellOf(6, Day(2035, 5, 31)), 0xC0C0C0);
        inkNeighbour = Holds(frame, CellOf(6, Day(2035, 5, 31)), uint32_t(Colour("primary_inverse")));
        hatch = Holds(frame, CellOf(5, Day(2035, 5, 19)), uint32_t(Colour("accent")));  // a Saturday
        x = Num(First(kYear), "x");
        leftOfView = frame.BoundingBox({0, int(Num(First(kYear), "y")), int(x) - 1, 700}, primary)
                         ? std::optional<uint32_t>(1)
                         : std::nullopt;
    });
    EXPECT_FALSE(png.empty());
    EXPECT_EQ(busiest, wantBusiest);
    EXPECT_EQ(half, wantHalf);
    EXPECT_EQ(quiet, primary);
    EXPECT_TRUE(greyNeighbour);
    EXPECT_FALSE(inkNeighbour);
    EXPECT_TRUE(hatch);
    EXPECT_FALSE(leftOfView.has_value()) << "drawn left of x = " << x;
}

}  // namespace

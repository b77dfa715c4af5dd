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
#include <utility>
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

// Whether the box holds a pixel of some hue (the accent's hatching, at any
// opacity), where the numbers and lines are grey.
bool Tinted(const HarnessFrame& frame, const Cell& c) {
    for (int y = int(std::ceil(c.top)) + 1; y < int(c.top + c.h) - 1; ++y)
        for (int x = int(std::ceil(c.left)) + 1; x < int(c.left + c.w) - 1; ++x) {
            const uint32_t v = frame.At(x, y).value_or(0);
            if ((v & 0xFF) != (v >> 8 & 0xFF) || (v >> 8 & 0xFF) != (v >> 16 & 0xFF)) return true;
        }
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

// A 372-slot array of zeros with the given days set.
ZVRValue Slots(const std::vector<std::pair<double, double>>& days) {
    ZVRValue values = Array({});
    for (int k = 371; k >= 0; --k) tovarin::rt::SetElement(values, k, N(0));
    for (const auto& [day, value] : days) tovarin::rt::SetElement(values, Slot(day), N(value));
    return values;
}

TEST(YearDrawing, TheSkewMapRunsFromPrimaryAtHalfToTheHalfMixAtOneAndAHalf) {
    std::optional<uint32_t> high, low, none, neutral;
    uint32_t halfMix = 0, quarter = 0, primary = 0;
    Harness_Run(R"({"tz": "UTC0"})", [&](const HarnessFrames& frames) {
        ShowYear(frames, Day(2035, 6, 15));
        tovarin::rt::SetGlobal("year_display_type", Text("skew"));
        Set(First(kYear), "calendar_fill_2",
            Slots({{Day(2035, 5, 15), 1.5}, {Day(2035, 5, 16), 0.5}, {Day(2035, 5, 17), 1.0}}));
        Redraw(frames);
        const HarnessFrame frame = Harness_Frame();
        primary = uint32_t(Colour("primary"));
        halfMix = Mix(Colour("primary"), Colour("accent"), 0.5);
        quarter = Mix(Colour("primary"), halfMix, 0.5);
        high = FillOf(frame, CellOf(5, Day(2035, 5, 15)));
        low = FillOf(frame, CellOf(5, Day(2035, 5, 16)));
        neutral = FillOf(frame, CellOf(5, Day(2035, 5, 17)));
        none = FillOf(frame, CellOf(5, Day(2035, 5, 21)));
    });
    EXPECT_EQ(high, halfMix);
    EXPECT_EQ(low, primary);
    EXPECT_EQ(neutral, quarter);  // an average day sits in the middle of the ramp
    EXPECT_EQ(none, primary);
}

TEST(YearDrawing, DaysOffAreHatchedOpaqueOnlyInDarkMode) {
    for (const bool dark : {true, false}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        bool opaque = false, hatched = false, weekday = true;
        Harness_Run(std::string(R"({"tz": "EST5", "globals": {"dark_mode": )") + (dark ? "true" : "false") + "}}",
                    [&](const HarnessFrames& frames) {
                        apptest::Script(ktl_Script_sc_dark_mode);
                        ShowYear(frames, Day(2035, 6, 15));
                        Redraw(frames);
                        const HarnessFrame frame = Harness_Frame();
                        const uint32_t accent = uint32_t(Colour("accent"));
                        const Cell saturday = CellOf(5, Day(2035, 5, 19));
                        opaque = Holds(frame, saturday, accent);
                        hatched = Tinted(frame, saturday);
                        weekday = Tinted(frame, CellOf(5, Day(2035, 5, 16)));
                    });
        EXPECT_EQ(opaque, dark);
        EXPECT_TRUE(hatched);  // light mode: present, never at full accent
        EXPECT_FALSE(weekday);
    }
}

TEST(YearDrawing, TodayIsMarkedOnlyInItsOwnMonth) {
    std::optional<uint32_t> own, neighbour;
    uint32_t accent = 0;
    // 30 April 2035 also stands in May's first row.
    Harness_Run(R"({"tz": "CET-1"})", [&](const HarnessFrames& frames) {
        ShowYear(frames, Day(2035, 6, 15));
        tovarin::rt::SetGlobal("today", N(Day(2035, 4, 30)));
        Redraw(frames);
        const HarnessFrame frame = Harness_Frame();
        accent = uint32_t(Colour("accent"));
        const Cell april = CellOf(4, Day(2035, 4, 30)), may = CellOf(5, Day(2035, 4, 30));
        own = frame.At(std::ceil(april.left) + 2, std::ceil(april.top) + 2);
        neighbour = frame.At(std::ceil(may.left) + 2, std::ceil(may.top) + 2);
    });
    EXPECT_EQ(own, accent);
    EXPECT_NE(neighbour, accent);
}

TEST(YearDrawing, CourseBarsStayWithinTheLaneLimitAndFollowShowCourses) {
    for (const bool shown : {true, false}) {
        SCOPED_TRACE(shown ? "shown" : "hidden");
        bool laneZero = false, pastLimit = true, selection = false;
        Harness_Run(R"({"tz": "EST5"})", [&](const HarnessFrames& frames) {
            ShowYear(frames, Day(2035, 6, 15));
            tovarin::rt::SetGlobal("show_year_courses", B(shown));
            const ZVRValue view = First(kYear);
            const ZVRValue inside = Course(Day(2035, 5, 1), Day(2035, 5, 31)),
                           beyond = Course(Day(2035, 5, 1), Day(2035, 5, 31));
            Set(inside, "color", N(0x00C000));
            Set(beyond, "color", N(0x0000FF));
            // Slot of 15 May: lane 0 the green course, the lane past the limit the red one.
            const int limit = int(std::floor(Num(view, "square_h") / Num(view, "course_h")));
            ZVRValue lanes = Array({});
            for (int j = limit; j >= 0; --j) tovarin::rt::SetElement(lanes, j, N(-1));
            tovarin::rt::SetElement(lanes, 0, inside);
            tovarin::rt::SetElement(lanes, limit, beyond);
            ZVRValue fill = Array({});
            for (int k = 371; k >= 0; --k) tovarin::rt::SetElement(fill, k, Array({}));
            tovarin::rt::SetElement(fill, Slot(Day(2035, 5, 15)), lanes);
            Set(view, "calendar_fill", fill);
            Redraw(frames);
            const HarnessFrame frame = Harness_Frame();
            laneZero = Holds(frame, CellOf(5, Day(2035, 5, 15)), 0x00C000);
            pastLimit = [&] {
                for (int y = 0; y < frame.roomHeight; ++y)
                    for (int x = 0; x < frame.roomWidth; ++x)
                        if (frame.At(x, y) == 0x0000FFu) return true;
                return false;
            }();
            // The selected day's outline: 15 June, three pixels on its border.
            const Cell june = CellOf(6, Day(2035, 6, 15));
            selection = frame.At(std::ceil(june.left), std::ceil(june.top + june.h / 2)) == uint32_t(Colour("accent"));
        });
        EXPECT_EQ(laneZero, shown);
        EXPECT_FALSE(pastLimit);
        EXPECT_TRUE(selection);
    }
}

}  // namespace

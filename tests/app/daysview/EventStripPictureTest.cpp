// The calendar event strip drawn headless and read back: the hatching of
// hours outside school and of days off, the current-time marker, "Zoom:",
// today's corner mark and the selected day's frame.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <utility>

#include "app/core/AppIndices.h"
#include "tests/app/daysview/DaysRoom.h"

namespace {

using namespace daysroom;

// 2026-01-01 18:00 UTC (a Thursday), and 2025-12-31 12:00 UTC (a Wednesday).
constexpr const char* kThursdayEvening = R"({"tz": "UTC0", "clock": 1767290400000000})";
constexpr const char* kWednesdayNoon = R"({"tz": "UTC0", "clock": 1767182400000000})";

struct Strip {
    HarnessFrame frame;
    double x = 0, y = 0, w = 0, h = 0, dayW = 0, row = 0, roomH = 0;
    double schoolX = 0, schoolY = 0, schoolH = 0;
    uint32_t accent = 0, background = 0;
};

Strip Read(const char* name) {
    Strip s;
    const ZVRValue strip = First(kDaysTop);
    s.frame = Harness_Frame();
    s.frame.SavePNG(name);
    s.x = Num(strip, "x"), s.y = Num(strip, "y"), s.w = Num(strip, "w"), s.h = Num(strip, "h");
    s.dayW = Num(strip, "day_w"), s.row = GlobalNum("event_height_max");
    s.roomH = Number(apptest::Builtin("variable_instance_get", {First(kDays), Text("room_height")}), 768);
    s.accent = uint32_t(GlobalNum("accent"));
    s.background = uint32_t(GlobalNum("primary"));
    return s;
}

// Pixels of the strip's inner rows between two x positions (room
// coordinates): whether any is the background and any is not.
struct Mix {
    bool background = false, other = false;
};
Mix MixOf(const Strip& s, double x1, double x2) {
    Mix mix;
    for (int y = int(s.y + 2); y <= int(s.y + s.h - 3); ++y)
        for (int x = int(std::ceil(x1)); x <= int(std::floor(x2)); ++x) {
            const std::optional<uint32_t> c = s.frame.At(x, y);
            if (!c) continue;
            (*c == s.background ? mix.background : mix.other) = true;
        }
    return mix;
}

bool AccentNear(const Strip& s, double x, double y, int spread) {
    for (int dx = -spread; dx <= spread; ++dx)
        if (s.frame.At(x + dx, y) == s.accent) return true;
    return false;
}

// One day in "24" at 18:00, school 9:00-16:00 with a break 10:00-10:15, the
// strip 720 wide (half a pixel a minute; the harness's room is 1024 wide).
TEST(EventStripPicture, TheDayViewHatchesOutsideSchoolAndMarksTheTime) {
    Strip s;
    double stripW = 0;
    Harness_Run(kThursdayEvening, [&](const HarnessFrames& frames) {
        tovarin::rt::SetGlobal("day_display_type", Text("24"));
        tovarin::rt::SetGlobal("school_start_time_default", N(540));
        tovarin::rt::SetGlobal("school_end_time_default", N(960));
        tovarin::rt::SetGlobal("breaks", Array({N(600), N(615)}));
        Enter(frames, kRoomDays, 1, GlobalNum("today") + 0.5);
        Set(First(kDaysTop), "w", N(720));
        Set(First(kDaysTop), "update", B(true));
        frames(2);
        stripW = Num(First(kDaysTop), "w");
        s = Read("days_strip_day");
        const ZVRValue school = Get(First(kDays), "toggle_school_id");
        s.schoolX = Num(school, "x"), s.schoolY = Num(school, "y"), s.schoolH = Num(school, "h");
    });
    ASSERT_FALSE(s.frame.Empty());
    ASSERT_EQ(stripW, 720);
    const double perMinute = s.w / 1440;
    // After school (16:00-24:00): lines and the background between them.
    const Mix evening = MixOf(s, s.x + 960 * perMinute + 2, s.x + 1440 * perMinute - 3);
    EXPECT_TRUE(evening.background);
    EXPECT_TRUE(evening.other);
    const Mix morning = MixOf(s, s.x + 2, s.x + 540 * perMinute - 2);
    EXPECT_TRUE(morning.other);
    // School hours from 11:00 to 15:00, away from the marker: plain.
    const Mix lessons = MixOf(s, s.x + 660 * perMinute, s.x + 900 * perMinute);
    EXPECT_TRUE(lessons.background);
    EXPECT_FALSE(lessons.other);
    // The current time, 18:00, three quarters across: a 2 px line and the
    // arrowhead above the strip.
    const double xn = std::floor(s.x + s.w * 0.75);
    EXPECT_TRUE(AccentNear(s, xn, s.y + s.h / 2, 1));
    EXPECT_NE(s.frame.At(xn - 4, s.y + s.h / 2), s.accent);
    EXPECT_TRUE(AccentNear(s, xn, s.y - 4, 1));
    // "Zoom:" ends 5 px before the "School" toggle.
    const auto zoom = s.frame.BoundingBox(
        {int(s.schoolX - 80), int(s.schoolY + 2), int(s.schoolX - 1), int(s.schoolY + s.schoolH - 2)}, s.background);
    ASSERT_TRUE(zoom);
    EXPECT_NEAR(zoom->x2, s.schoolX - 5, 3);
}

// A school day that ends before it starts (16:00 to 9:00) leaves no hour of
// school: in "24" the whole column is hatched, the hours that would be
// school in a sound day among them.
TEST(EventStripPicture, ASchoolDayEndingBeforeItStartsHatchesTheWholeDay) {
    Strip s;
    Harness_Run(kThursdayEvening, [&](const HarnessFrames& frames) {
        tovarin::rt::SetGlobal("day_display_type", Text("24"));
        tovarin::rt::SetGlobal("school_start_time_default", N(960));
        tovarin::rt::SetGlobal("school_end_time_default", N(540));
        tovarin::rt::SetGlobal("breaks", Array({}));
        Enter(frames, kRoomDays, 1, GlobalNum("today") + 0.5);
        Set(First(kDaysTop), "w", N(720));
        Set(First(kDaysTop), "update", B(true));
        frames(2);
        s = Read("days_strip_inverted_school");
    });
    ASSERT_FALSE(s.frame.Empty());
    const double perMinute = s.w / 1440;
    for (const auto& [from, to] : {std::pair{60.0, 480.0}, std::pair{660.0, 900.0}, std::pair{1000.0, 1060.0}}) {
        SCOPED_TRACE(from);
        EXPECT_TRUE(MixOf(s, s.x + from * perMinute, s.x + to * perMinute).other);
    }
}

// A week from Monday 29 December with today, Wednesday, selected: Saturday
// and Sunday hatched, six separators, today's corner mark and the frame.
TEST(EventStripPicture, TheWeekHatchesDaysOffAndMarksAndFramesToday) {
    Strip s;
    Harness_Run(kWednesdayNoon, [&](const HarnessFrames& frames) {
        tovarin::rt::SetGlobal("show_day_selection_time", N(300));
        ZVRValue week = Array({});
        for (int d = 0; d < 7; ++d) tovarin::rt::SetElement(week, d, B(d == 0 || d == 6));
        tovarin::rt::SetGlobal("weekday_off_default", week);
        Enter(frames, kRoomDays, 7, GlobalNum("today"));
        Set(First(kDaysTop), "update", B(true));
        frames(1);
        s = Read("days_strip_week");
    });
    ASSERT_FALSE(s.frame.Empty());
    for (int day = 0; day < 7; ++day) {
        SCOPED_TRACE(day);
        const double left = s.x + s.dayW * day + 3, right = s.x + s.dayW * (day + 1) - 3;
        const Mix column = MixOf(s, left, right);
        // Today's column holds the corner mark; the frame runs along its edges.
        if (day == 2) continue;
        EXPECT_EQ(column.other, day >= 5);
        if (day > 0) {
            EXPECT_TRUE(AccentNear(s, s.x + s.dayW * day, s.y + s.h - 5, 1)) << "separator";
        }
    }
    const double e = s.row;
    EXPECT_EQ(s.frame.At(s.x + 2 * s.dayW + 3, s.y + 3), s.accent);
    // Just past the mark's long side (its legs are 2e): clear, and clear of the
    // strip's bottom line.
    EXPECT_NE(s.frame.At(s.x + 2 * s.dayW + e + 3, s.y + e + 3), s.accent);
    EXPECT_NE(s.frame.At(s.x + 3 * s.dayW + 3, s.y + 3), s.accent);
    // The frame's three columns, from the strip down through the area.
    for (double y : {s.y + s.h + 40, s.roomH - 10}) {
        SCOPED_TRACE(y);
        for (double side : {2 * s.dayW, 3 * s.dayW}) {
            int accent = 0;
            for (int dx = -2; dx <= 2; ++dx) accent += s.frame.At(s.x + side + dx, y) == s.accent;
            EXPECT_GE(accent, 3);
        }
    }
}

}  // namespace

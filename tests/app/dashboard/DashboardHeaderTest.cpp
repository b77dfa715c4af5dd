// The dashboard's header: the room-header date in three lengths, the today
// view's title, and the screen drawn headless (the selected view button, the
// date between the sidebar and the view tabs, the waiting spinner).
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "app/core/LocalDate.h"
#include "tests/app/dashboard/DashboardScene.h"

namespace {

using namespace dashscene;
using tovarin::core::LocalDayNumber;

// The dashboard entered at a text size, laid out and drawn once.
void EnterLaidOutAtTextSize(const HarnessFrames& frames, int text) {
    frames(1);
    SetGlobal("font_size", N(text));
    apptest::Script(ktl_Script_sc_fonts_set);
    EnterDashboard(frames);
    Layout();
    frames(1);
}

double BoldWidth(const std::string& text) {
    apptest::Builtin("draw_set_font", {Global("font_button_bold")});
    const double w = Number(apptest::Builtin("string_width", {Text(text)}));
    apptest::Builtin("draw_set_font", {Global("font_main")});
    return w;
}

TEST(DashboardHeader, TheDateShortensAsTheRoomNarrowsAndGoesWhenNothingFits) {
    const std::string forms[] = {"Monday, January 5, 2026", "Mon, January 5, 2026", "Mon, Jan 5, 2026"};
    std::vector<std::string> chosen, expected;
    Harness_Run(R"({"tz": "UTC0"})", [&](const HarnessFrames&) {
        const double day = LocalDayNumber({2026, 1, 5}) + 0.5;
        for (const std::string& form : forms) {
            const double w = BoldWidth(form);
            chosen.push_back(tovarin::dashboard::FittingHeaderDate(day, w));  // an exact fit is drawn
            chosen.push_back(tovarin::dashboard::FittingHeaderDate(day, w - 1));
        }
        expected = {forms[0], forms[1], forms[1], forms[2], forms[2], ""};
    });
    EXPECT_EQ(chosen, expected);
}

TEST(DashboardHeader, TheScheduleTitleNamesOnlyTheThreeNearestDays) {
    std::vector<std::string> titles;
    Harness_Run(R"({"tz": "EST5"})", [&](const HarnessFrames&) {
        const double today = LocalDayNumber({2026, 1, 9});
        CInstance* self = tovarin::rt::InstanceOf(First(kPersistent));
        for (int offset : {0, 1, -1, 2, -2})
            titles.push_back(tovarin::dashboard::DayTitle(self, today + offset, today));
        // A day of the month before, across the month's end.
        titles.push_back(tovarin::dashboard::DayTitle(self, LocalDayNumber({2025, 12, 31}), today));
    });
    EXPECT_EQ(titles,
              (std::vector<std::string>{"Today's Schedule", "Tomorrow's Schedule", "Yesterday's Schedule",
                                        "Sunday, January 11", "Wednesday, January 7", "Wednesday, December 31"}));
}

constexpr uint32_t Rgb(double colour) { return uint32_t(colour) & 0xFFFFFFu; }

TEST(DashboardPicture, TheScheduleViewShowsItsSelectedButtonAndTheDate) {
    StandIns standIns;
    std::optional<uint32_t> selectedFill, otherFill;
    std::optional<HarnessBox> date;
    double accent = 0, primary = 0, left = 0, right = 0, dateY = 0, row = 0;
    Harness_Run(R"({"tz": "UTC0"})", [&](const HarnessFrames& frames) {
        EnterDashboard(frames);
        Layout();
        frames(2);
        const HarnessFrame frame = Harness_Frame();
        frame.SavePNG("dashboard_schedule");
        accent = Number(Global("accent")), primary = Number(Global("primary"));
        row = Number(Global("event_height_max"));
        const ZVRValue schedule = ViewButton(2), grades = ViewButton(1);
        selectedFill = frame.At(Num(schedule, "x") + 3, Num(schedule, "y") + 3);
        otherFill = frame.At(Num(grades, "x") + 3, Num(grades, "y") + 3);
        const ZVRValue menu = Get(First(kSidebar), "menu_id");
        left = Num(menu, "x") + Num(menu, "w") + 5;
        right = Num(First(kViewPicker), "x");
        dateY = 2 * row + Num(First(kViewPicker), "h_visual");
        date = frame.BoundingBox({int(left), int(dateY - row), int(right) - 1, int(dateY + row)}, Rgb(primary));
    });
    ASSERT_TRUE(selectedFill && otherFill);
    // The push button fills its box with its `color`: the selected one
    // (primary text colour, accent frame) shows the page colour inside its
    // frame, an unselected one (accent) a solid accent box.
    EXPECT_EQ(*selectedFill, Rgb(primary));
    EXPECT_EQ(*otherFill, Rgb(accent));
    ASSERT_TRUE(date.has_value());  // text pixels where the date goes
    EXPECT_GE(date->x1, left);
    EXPECT_LT(date->x2, right);
    EXPECT_GT(date->x2 - date->x1, 50);
}

// The room-header date and the refresh button after it keep clear of the
// view tabs at every window size and text size: the button ends before the
// tabs, and the date (drawn with the tabs and the button hidden) ends before
// the button. A long date (Wednesday, September 30, 2026) shows when the
// date must take a shorter form.
TEST(DashboardPicture, TheDateAndTheRefreshButtonKeepClearOfTheViewTabs) {
    struct Size {
        int w, h;
    };
    for (const Size size : {Size{800, 600}, Size{1024, 768}, Size{1920, 1080}}) {
        for (const int text : {10, 13, 16}) {
            const std::string name = "dashboard_header_" + std::to_string(size.w) + "x" + std::to_string(size.h) + "_" +
                                     std::to_string(text);
            SCOPED_TRACE(name);
            double tabs = 0, refreshX = 0, refreshRight = 0;
            std::optional<HarnessBox> date;
            const std::string fixture = R"({"tz": "UTC0", "clock": 1790769600000000, "window": [)" +
                                        std::to_string(size.w) + ", " + std::to_string(size.h) + "]}";
            Harness_Run(fixture, [&](const HarnessFrames& frames) {
                EnterLaidOutAtTextSize(frames, text);
                Harness_Frame().SavePNG(name);
                const ZVRValue picker = First(kViewPicker), refresh = Get(Screen(), "refresh_id");
                tabs = Num(picker, "x");
                refreshX = Num(refresh, "x"), refreshRight = refreshX + Num(refresh, "w");
                Set(picker, "visible", B(false));
                Set(refresh, "visible", B(false));
                frames(1);
                const double row = Number(Global("event_height_max"));
                const double dateY = 2 * row + Num(picker, "h_visual");
                date = Harness_Frame().BoundingBox(
                    {int(Number(Global("x_start")) - 5), int(dateY - row / 2), size.w - 1, int(dateY + row / 2)},
                    Rgb(Number(Global("primary"))));
            });
            EXPECT_LE(refreshRight, tabs) << "the refresh button reaches the view tabs";
            if (date) {
                EXPECT_LT(date->x2, refreshX) << "the date reaches the refresh button";
            }
        }
    }
}

// The pixels of the room-header date's row, from the window's left edge to
// `right`.
std::vector<uint32_t> DateRow(const HarnessFrame& frame, double right) {
    const double row = Number(Global("event_height_max"));
    const double y = 2 * row + Num(First(kViewPicker), "h_visual");
    std::vector<uint32_t> pixels;
    for (double py = std::floor(y - row / 2); py <= y + row / 2; ++py)
        for (double px = 0; px < right; ++px) pixels.push_back(frame.At(px, py).value_or(0));
    return pixels;
}

double RefreshX() { return Num(Get(Screen(), "refresh_id"), "x"); }

// The screen shows the date every frame: the first frame after midnight
// shows the new day's, as a screen started on that day does.
TEST(DashboardPicture, TheDateTurnsOverOnTheFirstFrameAfterMidnight) {
    const std::string evening = R"({"tz": "UTC0", "clock": 1790812740000000})";  // 2026-09-30 23:59
    const std::string actions = R"([{"clock": 1790812801000000}])";              // 2026-10-01 00:00:01
    const std::string morning = R"({"tz": "UTC0", "clock": 1790812801000000})";
    std::vector<uint32_t> before, after, fresh;
    std::string dateBefore, dateAfter;
    // The refresh button moves after the date when the screen lays itself
    // out; up to where it stands before midnight the rows must agree.
    double right = 0;
    Harness_Run(evening, [&](const HarnessFrames& frames) {
        EnterDashboard(frames);
        Layout();
        frames(1);
        right = RefreshX();
        before = DateRow(Harness_Frame(), right);
        dateBefore = tovarin::dashboard::RoomHeaderDate(tovarin::rt::InstanceOf(Screen()), 1e6);
        Harness_Act(actions);
        frames(1);
        after = DateRow(Harness_Frame(), right);
        dateAfter = tovarin::dashboard::RoomHeaderDate(tovarin::rt::InstanceOf(Screen()), 1e6);
    });
    Harness_Run(morning, [&](const HarnessFrames& frames) {
        EnterDashboard(frames);
        Layout();
        frames(1);
        fresh = DateRow(Harness_Frame(), right);
    });
    EXPECT_NE(dateBefore.find("September 30"), std::string::npos) << dateBefore;
    EXPECT_NE(dateAfter.find("October 1"), std::string::npos) << dateAfter;
    ASSERT_FALSE(after.empty());
    EXPECT_NE(before, after);
    EXPECT_TRUE(after == fresh) << "the date drawn after midnight is not the new day's";
}

// At midnight the date can take another length (a longer form fits the new
// day): the refresh button follows it in the next frame, where a screen
// started on the new day places it, so the two never overlap.
TEST(DashboardPicture, TheRefreshButtonFollowsTheNewDaysDate) {
    const std::string actions = R"([{"clock": 1790812801000000}])";  // 2026-10-01 00:00:01
    bool formChanged = false;
    for (const int width : {800, 900, 1024, 1280}) {
        for (const int text : {10, 13, 16}) {
            SCOPED_TRACE(std::to_string(width) + " wide, text " + std::to_string(text));
            const std::string window = R"(, "window": [)" + std::to_string(width) + ", 700]}";
            const std::string evening = R"({"tz": "UTC0", "clock": 1790812740000000)" + window;  // 23:59
            const std::string morning = R"({"tz": "UTC0", "clock": 1790812801000000)" + window;
            double afterX = 0, freshX = 0;
            std::string dateBefore, dateAfter;
            Harness_Run(evening, [&](const HarnessFrames& frames) {
                EnterLaidOutAtTextSize(frames, text);
                dateBefore = tovarin::dashboard::RoomHeaderDate(tovarin::rt::InstanceOf(Screen()), width);
                Harness_Act(actions);
                frames(1);
                afterX = RefreshX();
                dateAfter = tovarin::dashboard::RoomHeaderDate(tovarin::rt::InstanceOf(Screen()), width);
            });
            Harness_Run(morning, [&](const HarnessFrames& frames) {
                EnterLaidOutAtTextSize(frames, text);
                freshX = RefreshX();
            });
            formChanged = formChanged || (dateBefore.find("Wednesday") == std::string::npos) !=
                                             (dateAfter.find("Thursday") == std::string::npos);
            EXPECT_EQ(afterX, freshX) << dateBefore << " -> " << dateAfter;
        }
    }
    EXPECT_TRUE(formChanged) << "no case took another form of the date at midnight";
}

// The date is fitted to the room, the font and the names each time they
// change, not only to the day.
TEST(DashboardHeader, TheDateFollowsTheFontAndTheNamesAtOnce) {
    std::vector<std::string> seen;
    Harness_Run(R"({"tz": "UTC0"})", [&](const HarnessFrames& frames) {
        const double day = LocalDayNumber({2026, 1, 5}) + 0.5;
        const double room = BoldWidth("Monday, January 5, 2026");
        seen.push_back(tovarin::dashboard::FittingHeaderDate(day, room));
        // A larger text: the longest form no longer fits the same room.
        SetGlobal("font_size", N(16));
        apptest::Script(ktl_Script_sc_fonts_set);
        frames(1);
        seen.push_back(tovarin::dashboard::FittingHeaderDate(day, room) == "Monday, January 5, 2026" ? "long"
                                                                                                     : "shorter");
        SetGlobal("font_size", N(13));
        apptest::Script(ktl_Script_sc_fonts_set);
        frames(1);
        seen.push_back(tovarin::dashboard::FittingHeaderDate(day, 1e6));
        // Other names: a new table, then a table with one name changed.
        ZVRValue months = Global("month");
        ZVRValue shortMonths = tovarin::rt::Array({});
        for (const char* name :
             {"Jan.", "Feb.", "Mar.", "Apr.", "May", "Jun.", "Jul.", "Aug.", "Sep.", "Oct.", "Nov.", "Dec."})
            SetElement(shortMonths, tovarin::rt::Length(shortMonths), Text(name));
        SetGlobal("month", shortMonths);
        seen.push_back(tovarin::dashboard::FittingHeaderDate(day, 1e6));
        ZVRValue weekdays = Global("weekday");
        SetElement(weekdays, 1, Text("Moonday"));
        SetGlobal("weekday", weekdays);
        seen.push_back(tovarin::dashboard::FittingHeaderDate(day, 1e6));
        SetGlobal("month", months);
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"Monday, January 5, 2026", "shorter", "Monday, January 5, 2026",
                                              "Monday, Jan. 5, 2026", "Moonday, Jan. 5, 2026"}));
}

TEST(DashboardPicture, WhileWaitingOnlyTheSpinnerIsDrawnInThePanelArea) {
    struct Seen {
        std::optional<HarnessBox> ink;
        double cx = 0, cy = 0;
    };
    std::vector<Seen> seen;
    double top = 0, start = 0, width = 0, height = 0;
    for (bool empty : {false, true}) {
        Harness_Run(R"({"tz": "UTC0"})", [&](const HarnessFrames& frames) {
            EnterDashboard(frames);
            SetGlobal("angle", N(30));
            Set(Screen(), "calendar_course_selector_is_empty", B(empty));
            frames(1);
            const HarnessFrame frame = Harness_Frame();
            if (!empty) frame.SavePNG("dashboard_waiting");
            start = Number(Global("x_start"));
            width = Number(tovarin::rt::BuiltinVariable("room_width"));
            height = Number(tovarin::rt::BuiltinVariable("room_height"));
            // The panel area: below the view tabs, right of the sidebar.
            top = Num(First(kViewPicker), "y") + Number(Global("general_header_height")) + 5;
            Seen s;
            s.cx = start + (width - start) / 2, s.cy = height / 2;
            s.ink = frame.BoundingBox({int(start), int(top), int(width) - 1, int(height) - 1},
                                      Rgb(Number(Global("primary"))));
            seen.push_back(s);
        });
    }
    ASSERT_EQ(seen.size(), 2u);
    ASSERT_TRUE(seen[0].ink.has_value());
    const HarnessBox& ink = *seen[0].ink;
    EXPECT_GE(ink.x1, seen[0].cx - 128);
    EXPECT_LE(ink.x2, seen[0].cx + 128);
    EXPECT_GE(ink.y1, seen[0].cy - 128);
    EXPECT_LE(ink.y2, seen[0].cy + 128);
    EXPECT_FALSE(seen[1].ink.has_value());  // an empty student list: no spinner
}

}  // namespace

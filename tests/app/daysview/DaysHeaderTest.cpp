// The days view's header: the title in the longest form that fits beside the
// controls, the hour axis's labels, and the header as it is drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "app/core/AppIndices.h"
#include "app/daysview/DaysHeader.h"
#include "tests/app/daysview/DaysRoom.h"

namespace {

using namespace daysroom;
using tovarin::daysview::AxisAlign;
using tovarin::daysview::AxisLabel;

void UserEvent0(const ZVRValue& who) { tovarin::rt::Call(g_Func_event_user, {N(0)}, tovarin::rt::InstanceOf(who)); }

// What the controls right of the title take: the check box, and in the day
// view "Zoom:" + 5, both toggles and 15.
double Reserved(const ZVRValue& days) {
    double r = Num(Get(days, "only_due_dates_id"), "w");
    if (Num(days, "days") == 1)
        r += Width("font_button", "Zoom:") + 5 + Num(Get(days, "toggle_school_id"), "w") +
             Num(Get(days, "toggle_24_id"), "w") + 15;
    return r;
}

// Leaves exactly `available` pixels for the title, with the controls beside
// it on the navigation row, and builds it.
std::string TitleWith(const ZVRValue& days, double available) {
    const ZVRValue forward = Get(days, "forward_id");
    Set(Get(days, Num(days, "days") == 1 ? "toggle_school_id" : "only_due_dates_id"), "y", N(Num(forward, "y")));
    Set(First(kViewPicker), "x", N(Num(forward, "x") + Num(forward, "w") + Reserved(days) + available));
    UserEvent0(days);
    return TextOf(Get(days, "days_title"));
}

TEST(DaysTitle, TheLongestFormThatFitsIsChosenAndTheShortestStaysWhole) {
    struct Case {
        int days;
        int y, m, d;
        std::vector<std::string> forms;
    } const cases[] = {
        {1, 2026, 9, 10, {"Thursday, September 10, 2026", "Thursday, September 10", "Thursday, Sep 10", "Thu, Sep 10"}},
        {7, 2026, 9, 10, {"September 7 - 13, 2026", "Sep 7 - 13, 2026", "Sep 7 - 13"}},
        {7, 2026, 4, 27, {"April 27 - May 3, 2026", "Apr 27 - May 3, 2026", "Apr 27 - May 3"}},
        {7,
         2026,
         12,
         28,
         {"December 28 - January 3, 2027", "Dec 28 - January 3, 2027", "Dec 28 - January 3", "Dec 28 - Jan 3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.forms[0]);
        std::vector<std::string> exact, short1;
        std::string nothingFits, fontAfter;
        Harness_Run(R"({"tz": "EST5"})", [&](const HarnessFrames& frames) {
            Enter(frames, kRoomDays, c.days, LocalDate(c.y, c.m, c.d));
            const ZVRValue days = First(kDays);
            for (const std::string& form : c.forms) {
                const double fits = Width("font_button_bold", form) + 15;
                exact.push_back(TitleWith(days, fits));
                short1.push_back(TitleWith(days, fits - 1));
            }
            nothingFits = TitleWith(days, 0);
            apptest::Builtin("draw_set_font", {tovarin::rt::Global("font_button")});
            UserEvent0(days);
            fontAfter = Number(apptest::Builtin("draw_get_font", {})) == Number(tovarin::rt::Global("font_button"))
                            ? "font_button"
                            : "another";
        });
        // A width of exactly the text + 15 fits; one pixel less takes the next form.
        EXPECT_EQ(exact, c.forms);
        std::vector<std::string> next(c.forms.begin() + 1, c.forms.end());
        next.push_back(c.forms.back());
        EXPECT_EQ(short1, next);
        EXPECT_EQ(nothingFits, c.forms.back());
        EXPECT_EQ(fontAfter, "font_button");
    }
}

// A table of names as the name globals hold them.
ZVRValue Names(std::initializer_list<const char*> names) {
    ZVRValue table = tovarin::rt::Array({});
    for (const char* name : names) tovarin::rt::SetElement(table, tovarin::rt::Length(table), Text(name));
    return table;
}

// The title is asked for every frame and must follow, on the next frame,
// each thing it is built from: the names, the shown days, the font.
TEST(DaysTitle, TheTitleFollowsTheNamesTheDaysAndTheFontAtOnce) {
    std::vector<std::string> seen;
    std::string longest, atLargerText;
    Harness_Run(R"({"tz": "EST5"})", [&](const HarnessFrames& frames) {
        Enter(frames, kRoomDays, 7, LocalDate(2026, 9, 10));
        const ZVRValue days = First(kDays);
        frames(1);
        seen.push_back(TextOf(Get(days, "days_title")));
        // The short names: the harness's room takes the short form.
        const ZVRValue months = tovarin::rt::Global("month_3");
        tovarin::rt::SetGlobal("month_3", Names({"Janv", "Fevr", "Mars", "Avr", "Mai", "Juin", "Juil", "Aout", "Sept",
                                                 "Oct", "Nov", "Dec"}));
        frames(1);
        seen.push_back(TextOf(Get(days, "days_title")));
        tovarin::rt::SetGlobal("month_3", months);
        Set(Get(days, "forward_id"), "pressed", B(true));
        frames(1);
        seen.push_back(TextOf(Get(days, "days_title")));
        // The room that fits the longest form exactly at this text size
        // fits it no longer at a larger one.
        longest = tovarin::daysview::TitleForms(7, Num(days, "view_start_date"))[0];
        const double fits = Width("font_button_bold", longest) + 15;
        seen.push_back(TitleWith(days, fits) == longest ? "longest" : "shorter");
        tovarin::rt::SetGlobal("font_size", N(16));
        apptest::Script(ktl_Script_sc_fonts_set);
        atLargerText = TitleWith(days, fits);
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"Sep 7 - 13", "Sept 7 - 13", "Sep 14 - 20", "longest"}));
    EXPECT_NE(atLargerText, longest);
    EXPECT_FALSE(atLargerText.empty());
}

// The view keeps what it built while nothing it is built from changed; what
// was written over the header's own variables meanwhile is still put right
// on the next frame, whatever was written there.
TEST(DaysTitle, AnOverwrittenTitleIsPutBackOnTheNextFrame) {
    std::vector<std::string> titles;
    std::vector<bool> below;
    Harness_Run(R"({"tz": "EST5"})", [&](const HarnessFrames& frames) {
        Enter(frames, kRoomDays, 7, LocalDate(2026, 9, 10));
        const ZVRValue days = First(kDays);
        frames(1);
        for (const ZVRValue& written : {Text("Sep 7 - 1"), Text(""), N(3), Text("Sep 7 - 13 ")}) {
            Set(days, "days_title", written);
            Set(days, "title_below", B(true));
            frames(1);
            titles.push_back(TextOf(Get(days, "days_title")));
            below.push_back(Truthy(Get(days, "title_below")));
        }
    });
    EXPECT_EQ(titles, std::vector<std::string>(4, "Sep 7 - 13"));
    EXPECT_EQ(below, std::vector<bool>(4, false));
}

std::vector<int> Hours(const std::vector<AxisLabel>& labels) {
    std::vector<int> hours;
    for (const AxisLabel& l : labels) hours.push_back(l.hour);
    return hours;
}

TEST(DaysHeader, TheHourAxisLabelsTheHoursThatFit) {
    constexpr double L = 40;  // the width of "12PM"
    struct Case {
        const char* name;
        double start, end, width;
        std::vector<int> hours;
    } const cases[] = {
        {"whole day, wide", 0, 1440, 2400, {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,
                                            13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24}},
        // One hour (40) is narrower than L + 4, two are not: every second hour,
        // the ones next to the ends left out.
        {"7:00-17:00, every second hour", 420, 1020, 400, {7, 11, 13, 17}},
        {"whole day, every second hour", 0, 1440, 960, {0, 4, 6, 8, 10, 12, 14, 16, 18, 20, 24}},
        {"whole day, every third hour", 0, 1440, 480, {0, 6, 9, 12, 15, 18, 24}},
        {"8:00-15:00, every second hour", 480, 900, 210, {8, 12, 14}},
        {"8:30-15:30", 510, 930, 700, {9, 10, 11, 12, 13, 14, 15}},
        {"a school day ending as it starts", 540, 540, 2400, {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,
                                                              13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24}},
        {"a school day ending before it starts", 960, 540, 2400, {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,
                                                                  13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Hours(tovarin::daysview::HourAxis(c.start, c.end, c.width, L)), c.hours);
    }
}

TEST(DaysHeader, TheEndsAreAlignedInsideTheAxisAndTheRestCentred) {
    const std::vector<AxisLabel> whole = tovarin::daysview::HourAxis(0, 1440, 2400, 40);
    ASSERT_EQ(whole.size(), 25u);
    EXPECT_EQ(whole.front(), (AxisLabel{0, 0, AxisAlign::Left}));
    EXPECT_EQ(whole[12], (AxisLabel{12, 1200, AxisAlign::Centre}));
    EXPECT_EQ(whole.back(), (AxisLabel{24, 2400, AxisAlign::Right}));
    // 8:30 to 15:30: no hour lies on an end, so all are centred, the first
    // half an hour's width in.
    const std::vector<AxisLabel> half = tovarin::daysview::HourAxis(510, 930, 700, 40);
    ASSERT_FALSE(half.empty());
    EXPECT_EQ(half.front(), (AxisLabel{9, 50, AxisAlign::Centre}));
    for (const AxisLabel& l : half) EXPECT_EQ(l.align, AxisAlign::Centre) << l.hour;
}

TEST(DaysHeader, HourLabelsUseTheTwelveHourClock) {
    const std::vector<std::pair<int, std::string>> cases = {{0, "12AM"}, {1, "1AM"},   {11, "11AM"}, {12, "12PM"},
                                                            {13, "1PM"}, {23, "11PM"}, {24, "12AM"}};
    for (const auto& [hour, label] : cases) EXPECT_EQ(tovarin::daysview::HourLabel(hour), label);
}

TEST(DaysHeader, TheWeeksColumnHeadsRunAcrossAMonthsEndAsTheDaysCome) {
    std::vector<tovarin::daysview::ColumnHead> heads;
    Harness_Run(R"({"tz": "EST5"})", [&](const HarnessFrames& frames) {
        Enter(frames, kRoomDays, 7, LocalDate(2026, 9, 30));
        heads = tovarin::daysview::ColumnHeads(7, Num(First(kDays), "view_start_date"));
    });
    const std::vector<tovarin::daysview::ColumnHead> want = {{"Monday", "28"},  {"Tuesday", "29"}, {"Wednesday", "30"},
                                                             {"Thursday", "1"}, {"Friday", "2"},   {"Saturday", "3"},
                                                             {"Sunday", "4"}};
    EXPECT_EQ(heads, want);
}

struct Drawn {
    HarnessFrame frame;
    double x = 0, y = 0, w = 0, h = 0, row = 0;
    double fx = 0, fy = 0, fw = 0, fh = 0;
    double titleW = 0, labelW = 0;
    uint32_t background = 0, accent = 0, ink = 0;
};

// The header of the days room drawn at a width of 960, saved as PNG; the
// sidebar is hidden so that the header fits the harness's room.
Drawn DrawHeader(int days, const char* name) {
    Drawn d;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        tovarin::rt::SetGlobal("day_display_type", Text("24"));
        Enter(frames, kRoomDays, days, LocalDate(2026, 9, 10));
        tovarin::rt::SetGlobal("calendar_course_selector_show", B(false));
        apptest::Script(ktl_Script_sc_rm_calendar_days_arrange_objects);
        const ZVRValue view = First(kDays);
        Set(view, "w", N(960));
        // The header alone: the strips below it draw nothing into this frame.
        for (int panel : {kDaysTop, kDaysBottom}) Set(First(panel), "visible", B(false));
        frames(1);
        d.frame = Harness_Frame();
        d.frame.SavePNG(name);
        d.x = Num(view, "x"), d.y = Num(view, "y"), d.w = Num(view, "w"), d.h = Num(view, "h");
        d.row = GlobalNum("event_height_max");
        const ZVRValue forward = Get(view, "forward_id");
        d.fx = Num(forward, "x"), d.fy = Num(forward, "y"), d.fw = Num(forward, "w"), d.fh = Num(forward, "h");
        d.titleW = Width("font_button_bold", TextOf(Get(view, "days_title")));
        d.labelW = Width("font_main", "12AM");
        d.accent = uint32_t(GlobalNum("accent"));
        d.ink = uint32_t(GlobalNum("primary_inverse"));
    });
    d.background = d.frame.At(d.x + d.w / 2, d.y + 2).value_or(0);
    return d;
}

// The box of the pixels of exactly this colour (the cores of glyphs).
std::optional<HarnessBox> InkOf(const HarnessFrame& f, const HarnessBox& area, uint32_t colour) {
    std::optional<HarnessBox> box;
    for (int y = area.y1; y <= area.y2; ++y)
        for (int x = area.x1; x <= area.x2; ++x) {
            if (f.At(x, y) != colour) continue;
            if (!box) box = HarnessBox{x, y, x, y};
            box->x1 = std::min(box->x1, x), box->y1 = std::min(box->y1, y);
            box->x2 = std::max(box->x2, x), box->y2 = std::max(box->y2, y);
        }
    return box;
}

bool HasColour(const HarnessFrame& f, const HarnessBox& box, uint32_t colour) {
    for (int y = box.y1; y <= box.y2; ++y)
        for (int x = box.x1; x <= box.x2; ++x)
            if (f.At(x, y) == colour) return true;
    return false;
}

HarnessBox Area(double x1, double y1, double x2, double y2) { return {int(x1), int(y1), int(x2), int(y2)}; }

TEST(DaysHeaderPicture, TheDayViewShowsTheTitleAndTheWholeDaysAxis) {
    const Drawn d = DrawHeader(1, "days_header_day");
    ASSERT_FALSE(d.frame.Empty());
    // The title starts 5 px right of the forward button, in the accent colour.
    const auto title = InkOf(d.frame, Area(d.fx + d.fw + 1, d.fy, d.fx + d.fw + d.titleW + 8, d.fy + d.fh), d.accent);
    ASSERT_TRUE(title);
    EXPECT_NEAR(title->x1, d.fx + d.fw + 5, 2);
    // "12AM" starts at x and the last "12AM" ends at x + w, in the upper row.
    const double upper = d.y + d.h - 2 * d.row, lower = d.y + d.h - d.row;
    const auto first = d.frame.BoundingBox(Area(d.x - 4, upper, d.x + d.labelW + 4, lower - 1), d.background);
    const auto last =
        d.frame.BoundingBox(Area(d.x + d.w - d.labelW - 4, upper, d.x + d.w + 4, lower - 1), d.background);
    ASSERT_TRUE(first && last);
    EXPECT_NEAR(first->x1, d.x, 2);
    // The glyphs' side bearings keep the ink a pixel or three inside the
    // aligned edge.
    EXPECT_NEAR(last->x2, d.x + d.w, 4);
    // The tick of 12PM in the lower row, at the axis's middle.
    bool tick = false;
    for (double dx : {-1.0, 0.0, 1.0}) tick = tick || d.frame.At(d.x + 480 + dx, lower + d.row / 2) == d.ink;
    EXPECT_TRUE(tick);
}

TEST(DaysHeaderPicture, TheWeekViewCentresEachDaysNameAboveItsNumber) {
    const Drawn d = DrawHeader(7, "days_header_week");
    ASSERT_FALSE(d.frame.Empty());
    const double column = d.w / 7, upper = d.y + d.h - 2 * d.row, lower = d.y + d.h - d.row;
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        const double left = d.x + column * i + 2, right = d.x + column * (i + 1) - 2, centre = d.x + column * (i + 0.5);
        const auto name = d.frame.BoundingBox(Area(left, upper, right, lower - 1), d.background);
        const auto number = d.frame.BoundingBox(Area(left, lower, right, d.y + d.h - 1), d.background);
        ASSERT_TRUE(name && number);
        EXPECT_NEAR((name->x1 + name->x2) / 2.0, centre, 2);
        EXPECT_NEAR((number->x1 + number->x2) / 2.0, centre, 2);
        EXPECT_TRUE(HasColour(d.frame, *name, d.ink));
    }
    // Nothing of the header below its band.
    EXPECT_FALSE(d.frame.BoundingBox(Area(d.x, d.y + d.h + 1, d.x + d.w - 1, d.y + d.h + 30), d.background));
}

// The pixels of the header's two bottom rows (the column heads).
std::vector<uint32_t> HeadRows(const HarnessFrame& frame, const ZVRValue& view) {
    const double x = Num(view, "x"), y = Num(view, "y"), w = Num(view, "w"), h = Num(view, "h");
    const double row = GlobalNum("event_height_max");
    std::vector<uint32_t> pixels;
    for (double py = y + h - 2 * row; py < y + h; ++py)
        for (double px = x; px < x + w; ++px) pixels.push_back(frame.At(px, py).value_or(0));
    return pixels;
}

// The week view from `day` drawn as DrawHeader does: its column heads, and
// when `then` is given, the heads of the frame after it ran.
std::vector<uint32_t> WeekHeads(double day, const std::function<void(const ZVRValue&)>& before = {},
                                const std::function<void(const ZVRValue&)>& then = {},
                                std::vector<uint32_t>* after = nullptr) {
    std::vector<uint32_t> heads;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        tovarin::rt::SetGlobal("day_display_type", Text("24"));
        Enter(frames, kRoomDays, 7, day);
        tovarin::rt::SetGlobal("calendar_course_selector_show", B(false));
        apptest::Script(ktl_Script_sc_rm_calendar_days_arrange_objects);
        const ZVRValue view = First(kDays);
        Set(view, "w", N(960));
        for (int panel : {kDaysTop, kDaysBottom}) Set(First(panel), "visible", B(false));
        if (before) before(view);
        frames(1);
        heads = HeadRows(Harness_Frame(), view);
        if (then) {
            then(view);
            frames(1);
            *after = HeadRows(Harness_Frame(), view);
        }
    });
    return heads;
}

void FrenchWeekdays(const ZVRValue&) {
    tovarin::rt::SetGlobal("weekday", Names({"Dim", "Lun", "Mar", "Mer", "Jeu", "Ven", "Sam"}));
}

// The column heads are drawn every frame from the names and the shown
// days: other names, or the next week, show on the next frame exactly as a
// view drawn with them from its first frame shows them.
TEST(DaysHeaderPicture, TheColumnHeadsFollowTheNamesAndTheDaysOnTheNextFrame) {
    const double week = LocalDate(2026, 9, 10), next = LocalDate(2026, 9, 17);
    std::vector<uint32_t> renamed, paged;
    const std::vector<uint32_t> shown = WeekHeads(week, {}, FrenchWeekdays, &renamed);
    WeekHeads(
        week, {}, [](const ZVRValue& view) { Set(Get(view, "forward_id"), "pressed", B(true)); }, &paged);
    const std::vector<uint32_t> renamedAtOnce = WeekHeads(week, FrenchWeekdays);
    const std::vector<uint32_t> nextAtOnce = WeekHeads(next);
    ASSERT_FALSE(shown.empty());
    EXPECT_NE(shown, renamed);
    EXPECT_NE(shown, paged);
    EXPECT_TRUE(renamed == renamedAtOnce) << "the heads after the names changed are not the new names'";
    EXPECT_TRUE(paged == nextAtOnce) << "the next week's heads are not those of a view opened on it";
}

// The week's title keeps clear of the view tabs at every window size and
// text size: drawn with the tabs hidden, no accent ink of the navigation row
// reaches the tabs' left edge. A title that fits there in no form opens the
// second header row instead, ending before the check box that follows it.
// A week over New Year has the longest short form.
TEST(DaysHeaderPicture, TheWeekTitleKeepsClearOfTheViewTabs) {
    struct Size {
        int w, h;
    };
    for (const Size size : {Size{800, 600}, Size{1024, 768}, Size{1920, 1080}}) {
        for (const int text : {10, 13, 16}) {
            const std::string name =
                "days_title_" + std::to_string(size.w) + "x" + std::to_string(size.h) + "_" + std::to_string(text);
            SCOPED_TRACE(name);
            std::optional<HarnessBox> top, second;
            double tabs = 0, check = 0;
            bool below = false;
            std::string title;
            const std::string fixture =
                R"({"tz": "UTC0", "window": [)" + std::to_string(size.w) + ", " + std::to_string(size.h) + "]}";
            Harness_Run(fixture, [&](const HarnessFrames& frames) {
                frames(1);
                tovarin::rt::SetGlobal("font_size", N(text));
                apptest::Script(ktl_Script_sc_fonts_set);
                Enter(frames, kRoomDays, 7, LocalDate(2026, 1, 1));
                apptest::Script(ktl_Script_sc_rm_calendar_days_arrange_objects);
                const ZVRValue picker = First(kViewPicker);
                Set(picker, "visible", B(false));
                frames(1);
                const HarnessFrame frame = Harness_Frame();
                frame.SavePNG(name);
                const ZVRValue view = First(kDays);
                const ZVRValue forward = Get(view, "forward_id"), box = Get(view, "only_due_dates_id");
                tabs = Num(picker, "x");
                check = Num(box, "x");
                below = Truthy(Get(view, "title_below"));
                title = TextOf(Get(view, "days_title"));
                const uint32_t accent = uint32_t(GlobalNum("accent"));
                const double forwardEnd = Num(forward, "x") + Num(forward, "w");
                top = InkOf(
                    frame,
                    Area(forwardEnd + 1, Num(forward, "y"), size.w - 1, Num(forward, "y") + Num(forward, "h") - 1),
                    accent);
                second = InkOf(frame, Area(Num(view, "x"), Num(box, "y"), check - 1, Num(box, "y") + Num(box, "h") - 1),
                               accent);
            });
            if (top) {
                EXPECT_LT(top->x2, tabs) << "'" << title << "' reaches the view tabs at " << tabs;
            }
            if (below) {
                ASSERT_TRUE(second.has_value()) << "no title before the check box";
                EXPECT_LT(second->x2, check);
            } else {
                EXPECT_TRUE(top.has_value()) << "no title drawn";
            }
        }
    }
}

}  // namespace

// The dashboard room's layout: the view buttons' rows, the panel, the
// assignment filters in a wide and a narrow room, the scroll bar, the
// refresh button, and the window resize that reaches the layout through the
// room's installed layout hook.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "tests/app/core/layout/Stubs.h"
#include "tests/app/dashboard/DashboardScene.h"

namespace {

using namespace dashscene;
using apptest::BuiltinStub;
using apptest::WindowSizeStub;

double RoomWidth() { return Number(tovarin::rt::BuiltinVariable("room_width")); }
void Arrange() { apptest::Script(ktl_Script_sc_rm_dashboard_arrange_objects); }

// Plain numbers copied out of the run, so the checks after Harness_Run do not depend on instances
// of a room that has ended.
struct Box {
    double x, y, w, h;
};
Box BoxOf(const ZVRValue& who) { return {Num(who, "x"), Num(who, "y"), Num(who, "w"), Num(who, "h")}; }

// The screen built and showing the schedule, in a 1000 x 700 room.
void Built(const HarnessFrames& frames) {
    // Entering the room without an account leaves the screen unbuilt. Running the layout event by
    // hand builds it, and one frame then passes over the new instances.
    EnterDashboard(frames);
    Layout();
    frames(1);
}

// The widths come from a function because x_start, and with it the free width, is known only once
// the room runs. The rows must not decrease from one button to the next: the checks take the last
// entry as the highest row.
struct RowCase {
    const char* name;
    // Widths of the four view buttons from the free width (room width - x_start).
    std::vector<double> (*widths)(double free);
    std::vector<int> rows;  // the row of each button
};

TEST(DashboardLayout, TheViewButtonsFillCentredRows) {
    // A button takes its width plus 5 from the row, and the row breaks when the running edge
    // reaches the free width. With 900 free the first case gives buttons 295 wide: the edges are
    // 300, 600 and 900, so the third starts row 1. In the second case three buttons end at 899, so
    // only the fourth moves down.
    const RowCase cases[] = {
        {"an edge equal to the room width starts a new row",
         [](double f) { return std::vector<double>(4, f / 3 - 5); },
         {0, 0, 1, 1}},
        {"one pixel less still fits", [](double f) { return std::vector<double>(4, (f - 1) / 3 - 5); }, {0, 0, 0, 1}},
        {"a button wider than the room stands alone",
         [](double f) {
             return std::vector<double>{f + 40, 60, 60, 60};
         },
         {0, 1, 1, 1}},
        {"small buttons share one row",
         [](double) {
             return std::vector<double>{100, 80, 120, 90};
         },
         {0, 0, 0, 0}},
    };
    for (const RowCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Box> boxes;
        double start = 0, width = 0, row = 0, top = 0;
        Harness_Run(R"({"tz": "UTC0"})", [&](const HarnessFrames& frames) {
            WindowSizeStub window;
            Built(frames);
            start = Number(Global("x_start"));
            width = RoomWidth();
            row = Number(Global("event_height_max"));
            const std::vector<double> widths = c.widths(width - start);
            for (int i = 0; i < 4; ++i) Set(ViewButton(i), "w", N(widths[size_t(i)]));
            Arrange();
            for (int i = 0; i < 4; ++i) boxes.push_back(BoxOf(ViewButton(i)));
            top = std::floor(Num(First(kViewPicker), "y") + Number(Global("general_header_height")) + 5);
        });
        ASSERT_EQ(boxes.size(), 4u);
        // Rows lie two row heights plus 5 apart: with a row height of 20 the second row starts 45
        // below the first.
        for (int i = 0; i < 4; ++i) EXPECT_EQ(boxes[size_t(i)].y, std::floor(top + c.rows[size_t(i)] * (2 * row + 5)));
        // In every row the gaps left, between and right are equal (to a pixel of flooring).
        for (int r = 0; r <= c.rows.back(); ++r) {
            std::vector<Box> in;
            for (int i = 0; i < 4; ++i)
                if (c.rows[size_t(i)] == r) in.push_back(boxes[size_t(i)]);
            double widths = 0;
            for (const Box& b : in) widths += b.w;
            // n buttons leave n + 1 gaps, counting both ends. For the button 40 wider than the
            // free width the gap is -40 / 2 = -20, so it overhangs the free area by 20 on both
            // sides instead of being shrunk.
            const double gap = (width - start - widths) / double(in.size() + 1);
            EXPECT_NEAR(in.front().x, start + gap, 1);
            for (size_t k = 1; k < in.size(); ++k) EXPECT_NEAR(in[k].x - (in[k - 1].x + in[k - 1].w), gap, 1);
            EXPECT_NEAR(width - (in.back().x + in.back().w), gap, 1);
            if (in.size() == 1 && in[0].w > width) {
                EXPECT_LT(in[0].x, start);
            }
        }
    }
}

TEST(DashboardLayout, ThePanelTakesTheRestAndItsIconSitsInTheHeaderStrip) {
    Box panel{}, info{};
    double start = 0, width = 0, height = 0, row = 0, lastRowTop = 0, header = 0, mid = 0, side = 0;
    Box today{}, back{}, forward{};
    Harness_Run(R"({"tz": "UTC0"})", [&](const HarnessFrames& frames) {
        WindowSizeStub window;
        Built(frames);
        panel = BoxOf(Panel());
        info = BoxOf(Get(Screen(), "dashboard_info_id"));
        start = Number(Global("x_start"));
        width = RoomWidth();
        height = Number(tovarin::rt::BuiltinVariable("room_height"));
        row = Number(Global("event_height_max"));
        mid = Number(Global("height_mid"));
        header = Num(Panel(), "header_h");
        lastRowTop = Num(ViewButton(3), "y");
        side = Number(apptest::Builtin("sprite_get_width", {N(13)}));
        const ZVRValue nav = Get(Screen(), "navigation_buttons_array");
        today = BoxOf(Element(nav, 0)), back = BoxOf(Element(nav, 1)), forward = BoxOf(Element(nav, 2));
    });
    EXPECT_EQ(panel.x, start - 5);
    // The header strip lies between the last button row and the panel, so the strip's top is
    // panel.y - header. The icon and the day buttons are measured from there.
    EXPECT_EQ(panel.y, std::floor(lastRowTop + 2 * row + 5 + header));
    EXPECT_EQ(panel.w, std::floor(width - panel.x));  // no scroll bar: up to the room's edge
    EXPECT_EQ(panel.h, std::floor(height - panel.y));
    // Centres the icon in a square of side height_mid at the strip's left end: for a mid of 40 and
    // a sprite 25 wide the margin is floor(7.5) = 7, both from the left and from above.
    const double offset = std::floor((mid - side) / 2);
    EXPECT_EQ(info.x, panel.x + offset);
    EXPECT_EQ(info.y, panel.y - header + offset);
    // The day buttons touch one another along the header strip.
    EXPECT_EQ(today.x, panel.x);
    EXPECT_EQ(back.x, today.x + today.w);
    EXPECT_EQ(forward.x, back.x + back.w);
    for (const Box& b : {today, back, forward}) EXPECT_EQ(b.y, panel.y - header);
}

struct FilterLayout {
    Box panel{};
    std::vector<Box> filters;
    double row = 0, top = 0, header = 0, width = 0;
};

FilterLayout AssignmentsIn(double roomWidth) {
    StandIns standIns;
    FilterLayout out;
    Harness_Run(R"({"tz": "UTC0"})", [&](const HarnessFrames& frames) {
        WindowSizeStub window;
        window.Size(roomWidth, 700);
        EnterDashboard(frames);
        SetGlobal("event_height_max", N(20));  // 50 rows = 1000 px
        Layout();
        frames(1);
        Set(ViewButton(3), "pressed", B(true));
        frames(2);
        out.panel = BoxOf(Panel());
        const ZVRValue filters = Get(Screen(), "filter_buttons_array");
        for (int i = 0; i < Length(filters); ++i) out.filters.push_back(BoxOf(Element(filters, i)));
        out.row = Number(Global("event_height_max"));
        out.header = Num(Panel(), "header_h");
        out.top = Num(ViewButton(3), "y") + 2 * out.row + 5;
        out.width = RoomWidth();
    });
    return out;
}

TEST(DashboardLayout, FiltersStandInAColumnFromFiftyRowsOfWidthAndStackBelowIt) {
    const FilterLayout wide = AssignmentsIn(1000);
    ASSERT_EQ(wide.width, 1000);
    ASSERT_EQ(wide.filters.size(), 5u);
    // With rows of 20 the column is 200 wide and has 5 free on both sides: the panel gives up 210,
    // and the filters start 5 past its right edge and end 5 before the room's edge.
    EXPECT_EQ(wide.panel.w, std::floor(1000 - wide.panel.x - 10 * wide.row - 10));
    for (size_t i = 0; i < wide.filters.size(); ++i) {
        const Box& f = wide.filters[i];
        EXPECT_EQ(f.x, wide.panel.x + wide.panel.w + 5);
        EXPECT_EQ(f.w, 10 * wide.row);
        EXPECT_EQ(f.y, wide.panel.y + 5 + (f.h + 5) * double(i));
    }

    // One pixel under 50 * 20 = 1000 selects the stacked form, so the two calls pin the limit from
    // both sides: 1000 itself still belongs to the column.
    const FilterLayout narrow = AssignmentsIn(999);
    ASSERT_EQ(narrow.width, 999);
    ASSERT_EQ(narrow.filters.size(), 5u);
    EXPECT_EQ(narrow.panel.w, std::floor(999 - narrow.panel.x));
    const double step = narrow.filters[0].h + 5;
    for (size_t i = 0; i < narrow.filters.size(); ++i) {
        const Box& f = narrow.filters[i];
        EXPECT_EQ(f.x, narrow.panel.x + 5);
        EXPECT_EQ(f.w, narrow.panel.w - 10);
        EXPECT_EQ(f.y, std::floor(narrow.top) + step * double(i));
    }
    EXPECT_EQ(narrow.panel.y, std::floor(narrow.top + narrow.header + step * 5));
}

TEST(DashboardLayout, AScrollBarNarrowsThePanelByItsWidth) {
    Box before{}, after{}, bar{};
    Harness_Run(R"({"tz": "UTC0"})", [&](const HarnessFrames& frames) {
        WindowSizeStub window;
        Built(frames);
        Arrange();  // the surface has its size: the next layout redraws nothing
        before = BoxOf(Panel());
        const ZVRValue scrollbar = Make(kScrollbar);
        // The layout learns of the bar through the panel's scrollbar_id. It takes 20 from the
        // panel's width and starts the bar where the narrowed panel ends.
        Set(Panel(), "scrollbar_id", scrollbar);
        Set(Panel(), "update", B(false));
        Arrange();
        after = BoxOf(Panel());
        bar = BoxOf(scrollbar);
    });
    EXPECT_EQ(after.w, before.w - 20);
    EXPECT_EQ(bar.x, after.x + after.w);
    EXPECT_EQ(bar.y, after.y);
    EXPECT_EQ(bar.h, after.h);
}

TEST(DashboardLayout, TheRefreshButtonAloneMovesBeforeTheScreenIsBuilt) {
    struct Seen {
        Box refresh{};
        double menuRight = 0, dateRight = 0;
    };
    std::vector<Seen> seen;
    // The starting values differ from what the checks expect, so a run that stopped early cannot
    // pass as one with no panel and no new icons.
    int panels = -1, infos = -1, infosBefore = -2;
    Harness_Run(R"({"tz": "UTC0"})", [&](const HarnessFrames& frames) {
        WindowSizeStub window;
        EnterDashboard(frames);
        infosBefore = Count(kInfo);
        auto look = [&] {
            // Moved off the room first, so that a layout which leaves the button alone cannot pass
            // on the position it already had.
            Set(Get(Screen(), "refresh_id"), "x", N(-100));
            Arrange();
            const ZVRValue menu = Get(First(kSidebar), "menu_id");
            apptest::Builtin("draw_set_font", {Global("font_button_bold")});
            const double text = Number(apptest::Builtin("string_width", {Text("Thursday, January 1, 2026 ")}));
            apptest::Builtin("draw_set_font", {Global("font_main")});
            seen.push_back({BoxOf(Get(Screen(), "refresh_id")), Num(menu, "x") + Num(menu, "w"),
                            Number(Global("x_start")) + text});
        };
        look();
        {
            BuiltinStub noWidth("string_width", N(0));  // however short the date
            look();
        }
        panels = Count(kPanel);
        infos = Count(kInfo);
    });
    ASSERT_EQ(seen.size(), 2u);
    // The button stands at whichever is further right, the date's end or 5 past the sidebar menu.
    // With the menu ending at 200 and the date at 430 it goes to 430; with text measured as 0
    // wide, 205 is still the least it may be.
    EXPECT_EQ(seen[0].refresh.x, std::max(seen[0].dateRight, seen[0].menuRight + 5));
    for (const Seen& s : seen) EXPECT_GE(s.refresh.x, s.menuRight + 5);
    EXPECT_EQ(panels, 0);
    EXPECT_EQ(infos, infosBefore);
}

TEST(DashboardLayout, AWindowResizeInTheRoomReachesTheLayout) {
    double widthAfter = 0, start = 0;
    Box last{}, panel{};
    Harness_Run(R"({"tz": "UTC0"})", [&](const HarnessFrames& frames) {
        WindowSizeStub window;
        Built(frames);
        // Neither Arrange nor Layout is called after this, so the frames themselves have to carry
        // the new size to the room and on to the layout.
        window.Size(1300, 760);
        frames(2);
        widthAfter = RoomWidth();
        start = Number(Global("x_start"));
        last = BoxOf(ViewButton(3));
        panel = BoxOf(Panel());
    });
    EXPECT_EQ(widthAfter, 1300);
    EXPECT_EQ(panel.w, std::floor(1300 - (start - 5)));
    EXPECT_EQ(panel.h, std::floor(760 - panel.y));
    EXPECT_GT(last.x + last.w, 1000);  // spread over the wider room
}

}  // namespace

// The sidebar's drawing, read back from frames drawn headless: the current
// view, lit rows with their grip and settings button, the separator, the
// backdrop, an open row pop-up, the drag preview, the empty list and the
// scroll bar that comes and goes with the content.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/app/sidebar/SidebarScene.h"

namespace {

using namespace sidebartest;
using nlohmann::json;

uint32_t Colour(double c) { return uint32_t(c); }

// Colour a over colour b at the alpha, per channel, as blending draws it.
uint32_t Over(uint32_t base, uint32_t top, double alpha) {
    uint32_t out = 0;
    for (int shift : {0, 8, 16}) {
        const double b = (base >> shift) & 0xff, t = (top >> shift) & 0xff;
        out |= uint32_t(std::lround(b + (t - b) * alpha)) << shift;
    }
    return out;
}

bool Near(uint32_t a, uint32_t b, int tolerance = 3) {
    for (int shift : {0, 8, 16})
        if (std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)) > tolerance) return false;
    return true;
}

// The scene of the pictures: room 4, a narrow room (the view list shown),
// three rows, the pointer on row 1 and the pop-up of row 2 open.
struct Picture {
    HarnessFrame frame, dragFrame;
    double x = 0, y = 0, w = 0, h = 0, ih = 0, gap = 0, width = 0, lineHigh = 0;
    int current = -1, views = 0;
    uint32_t primary = 0, accent = 0, ink = 0, textAccent = 0;
    double alpha = 0;
    json settings, popUp, picker, box;
    std::vector<bool> disabled;
};

double RowTopOf(const Picture& p, int i) { return p.y + p.views * p.ih + p.gap + i * p.ih; }

Picture DrawScene() {
    Picture p;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        SignIn(false);
        Course("Art", "c-art");
        SetGlobal("calendar_view_picker_show_room_width", N(100000));
        Enter(frames, kDaysRoom, 7);
        const ZVRValue bar = Sidebar();
        p.x = Field(bar, "x"), p.y = Field(bar, "y"), p.w = Field(bar, "w"), p.h = Field(bar, "h");
        p.ih = Field(bar, "item_height"), p.gap = Field(bar, "section_gap");
        p.width = Number(Global("ob_calendar_course_selector_width"));
        p.lineHigh = Number(Global("event_height_max"));
        const ZVRValue views = Get(bar, "views");
        p.views = Length(views);
        for (int j = 0; j < p.views; ++j)
            if (TextOf(Element(views, j)) == "Week") p.current = j;
        p.primary = Colour(Number(Global("primary")));
        p.accent = Colour(Number(Global("accent")));
        p.ink = Colour(Number(Global("primary_inverse")));
        p.textAccent = Colour(Number(apptest::Script(ktl_Script_sc_text_color, {Global("accent")})));
        p.alpha = Number(Global("alpha_highlight"));

        const ZVRValue panel = tovarin::rt::Call(g_Func_instance_create_layer,
                                                 {N(p.x + p.w + 40), N(RowTop(2)), Text("la_10"), N(kSettings)});
        Set(bar, "selected", N(2));
        tovarin::rt::Call(g_Func_event_user, {N(0)}, tovarin::rt::InstanceOf(panel));
        PointerTo(p.x + p.w / 2, RowTop(1) + p.ih / 2, 3);
        p.frame = Harness_Frame();
        p.frame.SavePNG("sidebar_rows_popup");
        const ZVRValue buttons = Get(bar, "settings_id");
        for (int i = 0; i < 3; ++i) p.disabled.push_back(Truthy(Get(Element(buttons, i), "disabled")));
        const ZVRValue button1 = Element(buttons, 1);
        p.settings = {Field(button1, "x"), Field(button1, "y"), Field(button1, "w")};
        p.popUp = {Field(panel, "x"), Field(panel, "y"), Field(panel, "w"), Field(panel, "h")};
        const ZVRValue picker = Get(panel, "ob_color_picker_id"), check = Get(panel, "ob_checkbox_id");
        p.picker = {Field(picker, "x"), Field(picker, "y"), Field(picker, "w"), Field(picker, "h")};
        p.box = {Field(check, "x"), Field(check, "y"), Field(check, "w"), Field(check, "h")};

        // Close the pop-up, then drag row 0 down past the last row.
        apptest::Builtin("instance_destroy", {N(kSettings)});
        Set(bar, "selected", N(-1));
        const double gx = p.x + p.w / 2, gy = RowTop(0) + 5;
        Press(gx, gy);
        PointerTo(gx, gy + 10 * p.ih, 3);
        p.dragFrame = Harness_Frame();
        p.dragFrame.SavePNG("sidebar_drag");
        Release();
    });
    return p;
}

// How far a pixel lies from the base towards the accent, by its most
// changed channel (0 at the base, 1 at the accent).
double ShareTowards(uint32_t pixel, uint32_t base, uint32_t accent) {
    double best = 0, spread = 0;
    for (int shift : {0, 8, 16}) {
        const double b = (base >> shift) & 0xff, a = (accent >> shift) & 0xff, c = (pixel >> shift) & 0xff;
        if (std::abs(a - b) > spread) spread = std::abs(a - b), best = (c - b) / (a - b);
    }
    return best;
}

// Some pixel of the room rectangle is within the tolerance of the colour.
bool AnyNear(const HarnessFrame& frame, double x1, double y1, double x2, double y2, uint32_t colour, int tolerance) {
    for (double y = y1; y <= y2; ++y)
        for (double x = x1; x <= x2; ++x)
            if (const auto c = frame.At(x, y); c && Near(*c, colour, tolerance)) return true;
    return false;
}

constexpr uint32_t kGrey = 0x808080;
constexpr uint32_t kSilver = 0xC0C0C0;

TEST(SidebarDrawing, RowsViewsPopUpAndDragAsDrawn) {
    SaveArea area;
    const Picture p = DrawScene();
    ASSERT_FALSE(p.frame.Empty());
    ASSERT_GE(p.current, 0);
    const uint32_t base = Over(p.primary, p.accent, p.alpha);
    const double right = p.x + p.w - p.ih - 2;  // left of the settings buttons, right of any label

    // The current view's row is filled with the accent, its label inked in
    // the accent's text colour; another view row shows the base tint.
    const double currentMid = p.y + p.current * p.ih + p.ih / 2;
    EXPECT_EQ(*p.frame.At(right, currentMid), p.accent);
    EXPECT_TRUE(AnyNear(p.frame, p.x + p.ih, currentMid - 4, p.x + p.ih + 40, currentMid + 4, p.textAccent, 40));
    const int other = p.current == 0 ? 1 : 0;
    EXPECT_TRUE(Near(*p.frame.At(right, p.y + other * p.ih + 3), base));

    // Row 1 (under the pointer) and row 2 (its pop-up open) are lit, row 0 not.
    EXPECT_TRUE(Near(*p.frame.At(p.x + 2, RowTopOf(p, 0) + 3), base));
    for (const int row : {1, 2}) {
        const double share = ShareTowards(*p.frame.At(p.x + 2, RowTopOf(p, row) + 3), base, p.accent);
        EXPECT_GT(share, 1.2 * p.alpha) << row;
        EXPECT_LT(share, 2.5 * p.alpha) << row;
    }
    // Only the lit rows' settings buttons are enabled; row 1's is drawn at its row's right.
    EXPECT_EQ(p.disabled, (std::vector<bool>{true, false, false}));
    EXPECT_EQ(p.settings, json::array({std::floor(p.x + p.w - p.ih + 5), std::floor(RowTopOf(p, 1) + 5), p.ih - 10}));
    const double bx = p.settings[0], by = p.settings[1], side = p.settings[2];
    EXPECT_TRUE(AnyNear(p.frame, bx, by, bx + side, by + side, p.accent, 30)) << "the settings icon";
    // The grip: two grey lines centred, 2 and 4 pixels above row 1's bottom.
    const double bottom1 = RowTopOf(p, 1) + p.ih, middle = p.x + p.w / 2;
    for (const double lift : {2, 4})
        EXPECT_TRUE(AnyNear(p.frame, middle - 5, bottom1 - lift - 1, middle + 5, bottom1 - lift, kGrey, 24)) << lift;
    EXPECT_FALSE(
        AnyNear(p.frame, middle - 5, RowTopOf(p, 0) + p.ih - 5, middle + 5, RowTopOf(p, 0) + p.ih - 1, kGrey, 24))
        << "no grip on an unlit row";
    // The separator between the views and the rows.
    const double separator = std::floor(RowTopOf(p, 0) - p.gap / 2);
    EXPECT_TRUE(AnyNear(p.frame, p.x + 20, separator - 2, p.x + 20, separator + 1, kGrey, 24));
    // The backdrop reaches 5 pixels either side of the sidebar's width.
    EXPECT_TRUE(Near(*p.frame.At(p.x - 3, p.y + p.h - 5), base));
    EXPECT_TRUE(Near(*p.frame.At(p.x + p.width + 3, p.y + p.h - 5), base));
    EXPECT_FALSE(Near(*p.frame.At(p.x + p.width + 9, p.y + p.h - 5), base));

    // The pop-up: a primary rectangle with a silver outline, holding its
    // colour picker and check box.
    const double px = p.popUp[0], py = p.popUp[1], pw = p.popUp[2], ph = p.popUp[3];
    EXPECT_TRUE(AnyNear(p.frame, px, py + ph / 2, px + 3, py + ph / 2, kSilver, 10));
    EXPECT_EQ(*p.frame.At(px + pw - 8, py + ph - 4), p.primary);
    for (const json& inside : {p.picker, p.box}) {
        EXPECT_GE(inside[0].get<double>(), px);
        EXPECT_GE(inside[1].get<double>(), py);
        EXPECT_LE(inside[0].get<double>() + inside[2].get<double>(), px + pw);
        EXPECT_LE(inside[1].get<double>() + inside[3].get<double>(), py + ph);
    }
    EXPECT_TRUE(p.frame.BoundingBox(
        {int(p.picker[0]), int(p.picker[1]), int(p.picker[0]) + int(p.picker[2]), int(p.picker[1]) + int(p.picker[3])},
        p.primary))
        << "the picker is drawn";

    // During a drag past the last row the preview stays on the last row.
    const double last = ShareTowards(*p.dragFrame.At(p.x + 2, RowTopOf(p, 2) + p.ih / 2), base, p.accent);
    EXPECT_GT(last, 1.2 * p.alpha);
    EXPECT_TRUE(Near(*p.dragFrame.At(p.x + 2, RowTopOf(p, 3) + p.ih / 2), base)) << "nothing below the last row";
}

}  // namespace

namespace {

// Labels the last frames drew with draw_text, in order.
std::vector<std::string> Drawn(const apptest::BuiltinSpy& spy) {
    std::vector<std::string> texts;
    for (const std::string& call : spy.Calls()) {
        const size_t second = call.find(',', call.find(',') + 1);
        texts.push_back(second == std::string::npos ? call : call.substr(second + 1));
    }
    return texts;
}

bool Has(const std::vector<std::string>& texts, const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

std::vector<bool> SettingsDisabled() {
    std::vector<bool> disabled;
    const ZVRValue buttons = Get(Sidebar(), "settings_id");
    for (int i = 0; i < Length(buttons); ++i) disabled.push_back(Truthy(Get(Element(buttons, i), "disabled")));
    return disabled;
}

TEST(SidebarRepaint, OnlyAnUpdateAHoverOrADragRepaints) {
    SaveArea area;
    bool idle = true, asked = false, hovered = false;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        SignIn(false);
        Course("Art", "c-art");
        Enter(frames, kDaysRoom);
        PointerTo(900, 500, 2);
        ZVRValue list = Rows();
        ZVRValue row = Element(list, 2);
        tovarin::rt::SetElement(row, 0, Text("Renamed"));
        {
            apptest::BuiltinSpy text("draw_text", true);
            frames(2);
            idle = Has(Drawn(text), "Renamed");
        }
        {
            apptest::BuiltinSpy text("draw_text", true);
            Set(Sidebar(), "update", B(true));
            frames(1);
            asked = Has(Drawn(text), "Renamed");
        }
        tovarin::rt::SetElement(row, 0, Text("Again"));
        {
            apptest::BuiltinSpy text("draw_text", true);
            PointerTo(Field(Sidebar(), "x") + 30, RowTop(0) + 3, 2);
            hovered = Has(Drawn(text), "Again");
        }
    });
    EXPECT_FALSE(idle);
    EXPECT_TRUE(asked);
    EXPECT_TRUE(hovered);
}

// A label too long for its row ends with "..." (a cut name never passes for
// a whole one, "No School Even" for "No School Events"); a lit row leaves
// room for its settings button; a name that fits is drawn whole.
TEST(SidebarRepaint, LabelsAreCutToTheRowWithAnEllipsisAndShorterWhenLit) {
    SaveArea area;
    const std::string name = "A course with a name far too long for any sidebar";
    std::string unlit, lit, shortLabel;
    double unlitRoom = 0, litRoom = 0, unlitWidth = 0, litWidth = 0, oneMore = 0;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        SignIn(false);
        Course(name.c_str(), "c-long");
        Course("Art", "c-art");
        Enter(frames, kDaysRoom);
        const double w = Field(Sidebar(), "w"), ih = Field(Sidebar(), "item_height");
        unlitRoom = w - (ih - 10) - 10;
        litRoom = w - 2 * (ih - 10) - 10;
        auto labelOf = [&](const apptest::BuiltinSpy& spy, const std::string& whole) {
            for (const std::string& text : Drawn(spy)) {
                const size_t dots = text.size() >= 3 && text.compare(text.size() - 3, 3, "...") == 0 ? 3 : 0;
                if (text.size() > 3 && whole.rfind(text.substr(0, text.size() - dots), 0) == 0) return text;
            }
            return std::string();
        };
        {
            apptest::BuiltinSpy text("draw_text", true);
            Set(Sidebar(), "update", B(true));
            frames(1);
            unlit = labelOf(text, name);
            for (const std::string& drawn : Drawn(text))
                if (drawn == "Art") shortLabel = drawn;
        }
        {
            apptest::BuiltinSpy text("draw_text", true);
            PointerTo(Field(Sidebar(), "x") + 30, RowTop(2) + 3, 1);
            lit = labelOf(text, name);
        }
        apptest::Builtin("draw_set_font", {Global("font_button")});
        unlitWidth = Number(apptest::Builtin("string_width", {Text(unlit)}));
        litWidth = Number(apptest::Builtin("string_width", {Text(lit)}));
        // The next longer start of the name that would show more of it.
        const std::string body = unlit.size() > 3 ? unlit.substr(0, unlit.size() - 3) : "";
        size_t m = body.size() + 1;
        while (m < name.size() && name[m - 1] == ' ') ++m;
        oneMore = Number(apptest::Builtin("string_width", {Text(name.substr(0, m) + "...")}));
        apptest::Builtin("draw_set_font", {Global("font_main")});
    });
    ASSERT_GT(unlit.size(), 3u);
    ASSERT_GT(lit.size(), 3u);
    EXPECT_EQ(unlit.substr(unlit.size() - 3), "...");
    EXPECT_EQ(lit.substr(lit.size() - 3), "...");
    EXPECT_LT(lit.size(), unlit.size());
    EXPECT_LE(unlitWidth, unlitRoom);
    EXPECT_LE(litWidth, litRoom);
    EXPECT_GT(oneMore, unlitRoom) << "one more character would not fit";
    EXPECT_EQ(shortLabel, "Art");
}

TEST(SidebarRepaint, AnEmptyListShowsTheRoomsInvitationAndKeepsItsMeasuredHeight) {
    for (const double room : {kDaysRoom, kDashboardRoom}) {
        SCOPED_TRACE(room);
        SaveArea area;
        bool invited = false;
        double total = -1;
        Harness_Run(kFonts, [&](const HarnessFrames& frames) {
            SignIn(false);
            Enter(frames, room);
            Set(Sidebar(), "list", Array({}));
            Set(Sidebar(), "visible_id", Array({}));
            Set(Sidebar(), "settings_id", Array({}));
            Set(Sidebar(), "surface_total_h", N(123));
            Set(Sidebar(), "update", B(true));
            apptest::BuiltinSpy text("draw_text_ext", true);
            frames(1);
            const std::string expected = room == kDashboardRoom
                                             ? "Get started by adding a student by clicking the button below..."
                                             : "Get started by adding a course by clicking the button below...";
            for (const std::string& call : text.Calls()) invited = invited || call.find(expected) != std::string::npos;
            total = Field(Sidebar(), "surface_total_h");
        });
        EXPECT_TRUE(invited);
        EXPECT_EQ(total, 123);
    }
}

// The pointer exactly on a boundary: between rows the lower row lights,
// between views the upper one unless it is the current view.
TEST(SidebarRepaint, BoundariesLightTheLowerRowAndTheUpperViewUnlessCurrent) {
    SaveArea area;
    std::vector<bool> rowBoundary;
    double upper = 0, lower = 0, pastCurrentUpper = 0, pastCurrentLower = 0, alpha = 0;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        SignIn(false);
        Course("Art", "c-art");
        SetGlobal("calendar_view_picker_show_room_width", N(100000));
        Enter(frames, kDaysRoom, 7);  // "Week" (entry 1) is the current view
        const double x = Field(Sidebar(), "x") + 30, ih = Field(Sidebar(), "item_height"), y = Field(Sidebar(), "y");
        PointerTo(x, RowTop(2), 2);
        rowBoundary = SettingsDisabled();
        const uint32_t base = Over(Colour(Number(Global("primary"))), Colour(Number(Global("accent"))),
                                   Number(Global("alpha_highlight")));
        const uint32_t accent = Colour(Number(Global("accent")));
        alpha = Number(Global("alpha_highlight"));
        PointerTo(x, y + 3 * ih, 2);  // between "Month" (2) and "Year" (3)
        HarnessFrame frame = Harness_Frame();
        const double probe = Field(Sidebar(), "x") + Field(Sidebar(), "w") - 5;
        upper = ShareTowards(*frame.At(probe, y + 2 * ih + ih / 2), base, accent);
        lower = ShareTowards(*frame.At(probe, y + 3 * ih + ih / 2), base, accent);
        PointerTo(x, y + 2 * ih, 2);  // between "Week" (current) and "Month"
        frame = Harness_Frame();
        pastCurrentUpper = ShareTowards(*frame.At(probe, y + ih + ih / 2), base, accent);
        pastCurrentLower = ShareTowards(*frame.At(probe, y + 2 * ih + ih / 2), base, accent);
    });
    EXPECT_EQ(rowBoundary, (std::vector<bool>{true, true, false}));
    EXPECT_GT(upper, 1.2 * alpha);
    EXPECT_LT(lower, 0.5 * alpha);
    EXPECT_EQ(pastCurrentUpper, 1) << "the current view keeps its opaque fill";
    EXPECT_GT(pastCurrentLower, 1.2 * alpha);
}

TEST(SidebarRepaint, AnOpenMenuOrAccountDropDownLightsNoRowAndDisablesEverySettingsButton) {
    // The account header's drop-down may be wider than the header itself
    // (`dropdown_w`); the pointer over that part is covered too.
    for (const char* cover : {"toolbar", "drop-down", "drop-down wider than its header"}) {
        SCOPED_TRACE(cover);
        const bool toolbar = std::string(cover) == "toolbar";
        const bool wide = std::string(cover) == "drop-down wider than its header";
        SaveArea area;
        std::vector<bool> open, closed;
        bool hover = true;
        Harness_Run(kFonts, [&](const HarnessFrames& frames) {
            SignIn(false);
            Course("Art", "c-art");
            Enter(frames, kDaysRoom);
            const double x = Field(Sidebar(), "x") + 30, y = RowTop(1) + 5;
            PointerTo(x, y, 2);
            closed = SettingsDisabled();
            if (toolbar) {
                Set(First(69), "selected_1", N(0));
            } else {
                const ZVRValue selector = First(0);
                Set(selector, "dropdown", B(true));
                Set(selector, "x", N(0)), Set(selector, "y", N(0)), Set(selector, "w", N(wide ? 10 : 400));
                Set(selector, "dropdown_w", N(400));
                Set(selector, "h", N(20)), Set(selector, "dropdown_h", N(600));
            }
            frames(1);
            Set(Sidebar(), "hover", B(true));
            Set(Sidebar(), "update", B(true));
            frames(1);
            open = SettingsDisabled();
            hover = Truthy(Get(Sidebar(), "hover"));
            Set(First(69), "selected_1", N(-1));
        });
        EXPECT_EQ(closed, (std::vector<bool>{true, false, true}));
        EXPECT_EQ(open, (std::vector<bool>{true, true, true}));
        EXPECT_FALSE(hover) << "covered: the hover is dropped until the pointer moves";
    }
}

TEST(SidebarRepaint, OnlyUsersWhoMayReorderSeeTheGrip) {
    struct Case {
        const char* name;
        bool student, reorder;
        bool grip;
    } const cases[] = {
        {"a teacher", false, false, true},
        {"a student with permission 8", true, true, true},
        {"a student without it", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SaveArea area;
        int grey = -1;
        Harness_Run(kFonts, [&](const HarnessFrames& frames) {
            SignIn(c.student);
            if (c.reorder)
                Permissions({8});
            else
                Permissions({});
            Course("Art", "c-art");
            Enter(frames, kDaysRoom);
            apptest::BuiltinSpy lines("draw_line", true);
            PointerTo(Field(Sidebar(), "x") + 30, RowTop(1) + 5, 1);
            grey = 0;
            for (const apptest::DrawState& state : lines.States()) grey += state.colour == 0x808080;
        });
        EXPECT_EQ(grey, c.grip ? 2 : 0);
    }
}

// Content taller than the panel brings a scroll bar and re-lays the room
// (the sidebar narrows for it); content that fits takes it away again.
TEST(SidebarScrollbar, ComesWhenTheRowsOverflowAndGoesWhenTheyFit) {
    SaveArea area;
    json equal, over, fits;
    double wide = 0;
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        SignIn(false);
        Course("Art", "c-art");
        Enter(frames, kDaysRoom);
        const ZVRValue bar = Sidebar();
        wide = Field(bar, "w");
        const double ih = Field(bar, "item_height");
        Set(bar, "h", N(3 * ih));
        Set(bar, "update", B(true));
        frames(1);
        equal = {Truthy(apptest::Builtin("instance_exists", {Get(bar, "scrollbar_id")})),
                 Field(bar, "surface_total_h")};
        Set(bar, "h", N(3 * ih - 1));
        Set(bar, "update", B(true));
        frames(1);
        const ZVRValue scroll = Get(bar, "scrollbar_id");
        over = {Truthy(apptest::Builtin("instance_exists", {scroll})), Field(scroll, "parent_id") == Number(bar),
                ToJson(Get(scroll, "draw_end")), Field(bar, "w")};
        frames(2);  // the layout gave the panel its room's height back: the rows fit
        fits = {Truthy(apptest::Builtin("instance_exists", {scroll})), Field(bar, "scrollbar_id"), Field(bar, "w")};
    });
    ASSERT_EQ(equal.size(), 2u);
    EXPECT_EQ(equal[0], false) << "content exactly as tall as the panel";
    EXPECT_EQ(over, json::array({true, true, true, wide - 20}));
    EXPECT_EQ(fits, json::array({false, -4, wide}));
}

}  // namespace

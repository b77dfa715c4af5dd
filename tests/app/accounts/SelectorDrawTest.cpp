// The account selector's drawing, read back from real frames (written as
// PNG to look at) in the light and the dark theme: the closed header with
// its picture, name and hover tint, the open panel with its ring, badge and
// greeting, an account without a picture, and the two spinners of a loading
// picture. The days room's other widgets are set aside first, so that what
// is left on the frame is the selector's alone.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "app/core/AppIndices.h"
#include "tests/app/accounts/SelectorTestSupport.h"
#include "tests/app/harness/SaveArea.h"

namespace {

using namespace selectortest;
using apptest::Builtin;
using tovarin::rt::Global;
using tovarin::rt::Number;

constexpr const char* kRun = R"({"m_height": 16})";
constexpr uint32_t kPictureColour = 0xC08020;  // red 0x20, green 0x80, blue 0xC0

void Theme(bool dark) {
    tovarin::rt::SetGlobal("dark_mode", ZVRValue::Bool(dark));
    apptest::Script(ktl_Script_sc_dark_mode);
}
uint32_t Colour(const char* global) { return uint32_t(Number(Global(global))); }
const char* ThemeName(bool dark) { return dark ? "dark" : "light"; }

// Ann's picture: one colour, fully opaque.
void WritePicture(const SaveArea& area) {
    std::string raw;
    for (int i = 0; i < 100 * 100; ++i) raw += std::string("\x20\x80\xC0\xFF", 4);
    area.Write("ann@q.org/profile.png", raw);
}

// Enters the days room as Ann and takes away every other widget there.
void OnlyTheSelector(const std::string& row, const HarnessFrames& frames) {
    EnterDays("[" + row + "]", frames);
    for (const int object : {6, 68, 71, 29, 7, 18, 28, 27, 4, 10}) Builtin("instance_destroy", {Num(object)});
    // The text bar stays (its open menu holds the header's tint back) but
    // draws out of the way.
    if (CInstance* bar = tovarin::rt::FirstInstance(kObjectToolbarText)) {
        tovarin::rt::SetField(bar, "x", Num(700));
        tovarin::rt::SetField(bar, "y", Num(680));
    }
}

HarnessFrame Shot(const std::string& name) {
    HarnessFrame f = Harness_Frame();
    f.SavePNG(name);
    return f;
}

// The tinted strip's colour: the accent drawn at alpha 1 - 2 x highlight over the background.
uint32_t Blend(uint32_t over, uint32_t under, double alpha) {
    uint32_t out = 0;
    for (int s = 0; s < 24; s += 8) {
        const double a = (over >> s) & 0xFF, b = (under >> s) & 0xFF;
        out |= uint32_t(std::lround(a * alpha + b * (1 - alpha))) << s;
    }
    return out;
}
bool Near(uint32_t a, uint32_t b) {
    for (int s = 0; s < 24; s += 8)
        if (std::abs(int((a >> s) & 0xFF) - int((b >> s) & 0xFF)) > 2) return false;
    return true;
}

TEST(SelectorDraw, TheClosedHeaderItsPictureNameAndTint) {
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(ThemeName(dark));
        SaveArea area;
        WritePicture(area);
        const std::string longName = "Maximiliana Alexandrina Featherstonehaugh-Wolfeschlegel";
        Harness_Run(kRun, [&](const HarnessFrames& frames) {
            Theme(dark);
            OnlyTheSelector(Row(longName, "ann@q.org", true, true), frames);
            const double x = Field("x"), y = Field("y"), w = Field("w"), h = Field("h");
            const uint32_t accent = Colour("accent"), primary = Colour("primary");
            Input in;
            in.PointerAt(x + w + 300, y + 300);
            frames(1);
            HarnessFrame f = Shot(std::string("selector_header_") + ThemeName(dark));
            const double xTop = Field("x_top");
            EXPECT_EQ(xTop, x + 2 * Number(Global("event_height_max")) + 10);
            EXPECT_EQ(f.At(x + w - h / 2, y + h / 2), kPictureColour);  // the picture's centre
            EXPECT_EQ(f.At(xTop + 1, y + 1), accent);
            // The long name is cut to end inside its room before the picture.
            const double room = w - h - 10 - (xTop - x);
            const auto ink = f.BoundingBox({int(xTop + 1), int(y + 1), int(x + w - h - 2), int(y + h - 1)}, accent);
            ASSERT_TRUE(ink);
            EXPECT_LE(ink->x2, xTop + 5 + room);
            EXPECT_GT(ink->x2, xTop + 5 + room - 40);
            // Nothing left of the strip, above or below it, or right of the picture.
            EXPECT_FALSE(f.BoundingBox({int(x + w + 2), int(y), int(x + w + 60), int(y + h)}, primary));
            EXPECT_FALSE(f.BoundingBox({int(xTop), int(y + h + 3), int(x + w), int(y + h + 150)}, primary));

            // The pointer on the strip tints it; not while a text menu or a
            // statement window is open, nor in a student's account opened by
            // the teacher.
            const uint32_t tinted = Blend(accent, primary, 1 - 2 * Number(Global("alpha_highlight")));
            in.PointerAt(xTop + 3, y + 2);
            f = Shot(std::string("selector_header_hover_") + ThemeName(dark));
            EXPECT_TRUE(Near(*f.At(xTop + 1, y + 1), tinted)) << *f.At(xTop + 1, y + 1) << " " << tinted;
            CInstance* bar = tovarin::rt::FirstInstance(kObjectToolbarText);
            ASSERT_NE(bar, nullptr);
            tovarin::rt::SetField(bar, "selected_1", Num(0));
            frames(1);
            EXPECT_EQ(Shot("selector_header_menu").At(xTop + 1, y + 1), accent);
            tovarin::rt::SetField(bar, "selected_1", Num(-1));
            // Nor while a statement window is up, when screens take no clicks.
            // The window shades the screen, so the strip is compared with
            // itself under the window with the pointer away from it.
            Harness_Act(R"([{"create": {"object": "ob_window_statement", "layer": "la_11"}}, {"steps": 1}])");
            ASSERT_NE(tovarin::rt::FirstInstance(kObjectWindowStatement), nullptr);
            const auto underTheWindow = Shot("selector_header_statement").At(xTop + 1, y + 1);
            in.PointerAt(x + w + 300, y + 300);
            frames(1);
            EXPECT_EQ(underTheWindow, Shot("selector_header_statement_away").At(xTop + 1, y + 1));
            tovarin::rt::Call(g_Func_instance_destroy, {Num(kObjectWindowStatement)});
            in.PointerAt(xTop + 3, y + 2);
            frames(1);
            tovarin::rt::SetGlobal("loaded_student_from_teacher", ZVRValue::Bool(true));
            frames(1);
            EXPECT_EQ(Shot("selector_header_teacher").At(xTop + 1, y + 1), accent);
        });
    }
}

// A name changed between two frames is measured again: a short one drawn
// whole first, then a long one in its place is cut to end inside the room,
// and a short one again is drawn whole.
TEST(SelectorDraw, TheNameIsFittedAgainWhenItChanges) {
    SaveArea area;
    WritePicture(area);
    const std::string longName = "Maximiliana Alexandrina Featherstonehaugh-Wolfeschlegel";
    std::vector<std::optional<HarnessBox>> inks;
    double left = 0, room = 0;
    Harness_Run(kRun, [&](const HarnessFrames& frames) {
        Theme(false);
        OnlyTheSelector(Row("Ann", "ann@q.org", true, true), frames);
        const double x = Field("x"), y = Field("y"), w = Field("w"), h = Field("h");
        Input in;
        in.PointerAt(x + w + 300, y + 300);
        frames(1);
        const double xTop = Field("x_top");
        left = xTop + 5;
        room = w - h - 10 - (xTop - x);
        for (const std::string& name : {std::string("Ann"), longName, std::string("Bo")}) {
            ZVRValue list = Widget("list"), row = tovarin::rt::Element(list, 0);
            tovarin::rt::SetElement(row, 1, Text(name));
            tovarin::rt::SetElement(list, 0, row);
            tovarin::rt::SetField(Selector(), "list", list);
            frames(1);
            const HarnessFrame f = Shot("selector_header_name_" + std::to_string(inks.size()));
            inks.push_back(
                f.BoundingBox({int(xTop + 1), int(y + 1), int(x + w - h - 2), int(y + h - 1)}, Colour("accent")));
        }
    });
    ASSERT_EQ(inks.size(), 3u);
    for (const auto& ink : inks) ASSERT_TRUE(ink);
    EXPECT_LT(inks[0]->x2, left + 60);  // "Ann", whole
    EXPECT_LE(inks[1]->x2, left + room);
    EXPECT_GT(inks[1]->x2, left + room - 40);
    EXPECT_LT(inks[2]->x2, inks[0]->x2);  // "Bo", narrower than "Ann"
}

// The menu bar's open list drops over the header and stays readable above it.
TEST(SelectorDraw, AnOpenTextMenuLiesOverTheHeader) {
    SaveArea area;
    std::optional<uint32_t> closed, open;
    uint32_t accent = 0;
    Harness_Run(kRun, [&](const HarnessFrames& frames) {
        EnterDays("[" + Row("Ann", "ann@q.org") + "]", frames);
        Builtin("instance_destroy", {Num(68)});  // the icon bar shares the corner
        accent = Colour("accent");
        const double at = Field("x_top") + 3, y = Field("y") + 2;
        closed = Shot("selector_under_menu_closed").At(at, y);
        CInstance* bar = tovarin::rt::FirstInstance(kObjectToolbarText);
        ASSERT_NE(bar, nullptr);
        tovarin::rt::SetField(bar, "selected_1", Num(0));
        frames(1);
        open = Shot("selector_under_menu_open").At(at, y);
    });
    EXPECT_EQ(closed, accent);
    ASSERT_TRUE(open);
    EXPECT_NE(*open, accent);
}

TEST(SelectorDraw, TheOpenPanelRingBadgeAndGreeting) {
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(ThemeName(dark));
        SaveArea area;
        WritePicture(area);
        HarnessBox longGreeting{}, shortGreeting{};
        Harness_Run(kRun, [&](const HarnessFrames& frames) {
            Theme(dark);
            OnlyTheSelector(Row("Ann Lee", "ann@q.org", true, true), frames);
            const double x = Field("x"), y = Field("y"), w = Field("w"), h = Field("h");
            const double dh = Field("dropdown_h"), cx = x + Field("center_x"), cy = y + Field("center_y");
            const uint32_t accent = Colour("accent"), primary = Colour("primary");
            Input in;
            in.ClickHeader();
            in.PointerAt(x + w + 300, y + 300);
            HarnessFrame f = Shot(std::string("selector_open_") + ThemeName(dark));
            EXPECT_EQ(f.At(cx, cy), kPictureColour);  // the large picture
            EXPECT_EQ(f.At(cx + 51, cy), accent);     // its ring
            EXPECT_EQ(f.At(cx - 51, cy), accent);
            // The panel's outline: its bottom edge (or the row above it).
            EXPECT_TRUE(f.At(x + 20, y + h + dh) == accent || f.At(x + 20, y + h + dh - 1) == accent);
            // The rounded corner shows only its upper right quarter: no dot of
            // its circle is left at the circle's left end.
            const double panelW = Field("dropdown_w"), cornerY = y + h + h / 2 - 1;
            EXPECT_FALSE(f.BoundingBox(
                {int(x + panelW - h - 3), int(cornerY - 6), int(x + panelW - h + 2), int(cornerY + 6)}, primary));
            // Nothing outside the header and the panel.
            EXPECT_FALSE(f.BoundingBox({int(x + w + 3), int(y), int(x + w + 80), int(y + h + dh + 40)}, primary));
            EXPECT_FALSE(f.BoundingBox({int(x), int(y + h + dh + 3), int(x + w + 80), int(y + h + dh + 60)}, primary));
            // The greeting's band inside the panel's outline: its ink is centred there.
            const HarnessBox greetingArea{int(x) - 100, int(y + h + 116), int(x + w - 3),
                                          int(y + h + 100 + Number(Global("event_height_max")) + 26)};
            const auto greeting = f.BoundingBox(greetingArea, primary);
            ASSERT_TRUE(greeting);
            EXPECT_GT(greeting->x1, x + 2);
            EXPECT_NEAR((greeting->x1 + greeting->x2) / 2.0, x + w / 2, 3);
            longGreeting = *greeting;
            // The badge's box lights up under the pointer.
            const double E = Number(Global("event_height_max"));
            const double R = cx + 50, B = cy + 50;
            const uint32_t badgeIdle = *f.At(R - E - 1, B - 1);
            // The badge is a pencil on the box's colour: off its stroke the
            // box shows (a tinted disc covered it whole before), on it the ink.
            const auto badge = [&](double u, double v) { return f.At(R - E + u * E / 32, B - E + v * E / 32); };
            EXPECT_EQ(badge(10, 10), primary);
            EXPECT_NE(badge(19, 13), primary);
            in.PointerAt(R - 3, B - 3);
            f = Shot(std::string("selector_open_badge_") + ThemeName(dark));
            EXPECT_EQ(badgeIdle, primary);
            EXPECT_NE(*f.At(R - E - 1, B - 1), primary);

            // An empty name greets with "Hi, " alone, narrower.
            tovarin::rt::ForEachInstance(kObjectAccountSelector, [](const ZVRValue& s) {
                ZVRValue list = tovarin::rt::InstanceVariable(s, "list");
                ZVRValue first = tovarin::rt::Element(list, 0);
                tovarin::rt::SetElement(first, 1, Text(""));
                tovarin::rt::SetElement(list, 0, first);
                tovarin::rt::SetInstanceVariable(s, "list", list);
            });
            in.PointerAt(x + w + 300, y + 300);
            f = Shot(std::string("selector_open_no_name_") + ThemeName(dark));
            const auto alone = f.BoundingBox(greetingArea, primary);
            ASSERT_TRUE(alone);
            shortGreeting = *alone;
        });
        EXPECT_LT(shortGreeting.x2 - shortGreeting.x1, longGreeting.x2 - longGreeting.x1);
        EXPECT_GT(shortGreeting.x2 - shortGreeting.x1, 5);
    }
}

TEST(SelectorDraw, AnAccountWithoutAPictureShowsTheDefaultInBothPlaces) {
    SaveArea area;
    uint32_t header = 0, panel = 0, expected = 1;
    Harness_Run(kRun, [&](const HarnessFrames& frames) {
        OnlyTheSelector(Row("Ann", "ann@q.org"), frames);
        const double x = Field("x"), y = Field("y"), w = Field("w"), h = Field("h");
        Input in;
        in.ClickHeader();
        in.PointerAt(x + w + 300, y + 300);
        const HarnessFrame f = Shot("selector_default_picture");
        header = *f.At(x + w - h / 2, y + h / 2);
        panel = *f.At(x + Field("center_x"), y + Field("center_y"));
        // The default picture's own centre.
        const ZVRValue surface = Builtin("surface_create", {Num(100), Num(100)});
        Builtin("surface_set_target", {surface});
        Builtin("draw_clear_alpha", {Global("primary"), Num(1)});
        Builtin("draw_sprite_stretched", {Num(2), Num(0), Num(0), Num(0), Num(100), Num(100)});
        Builtin("surface_reset_target");
        expected = uint32_t(Number(Builtin("surface_getpixel", {surface, Num(50), Num(50)}))) & 0xFFFFFF;
        Builtin("surface_free", {surface});
    });
    EXPECT_EQ(panel, expected);
    EXPECT_EQ(header, expected);
}

// Both spinners turn while a picture loads with the panel open: the shared
// angle moves on twice a frame, once with the panel closed.
TEST(SelectorDraw, BothSpinnersTurnWhileAPictureLoads) {
    SaveArea area;
    double open = 0, closed = 0;
    Harness_Run(kRun, [&](const HarnessFrames& frames) {
        OnlyTheSelector(Row("Ann", "ann@q.org"), frames);
        tovarin::rt::Set(Selector(), "save_loading", ZVRValue::Bool(true));
        tovarin::rt::SetGlobal("angle", Num(10));
        frames(1);
        closed = Number(Global("angle")) - 10;
        Input in;
        in.ClickHeader();
        tovarin::rt::SetGlobal("angle", Num(10));
        frames(1);
        open = Number(Global("angle")) - 10;
        Shot("selector_spinners");
        tovarin::rt::SetGlobal("angle", Num(364));
        frames(1);
        EXPECT_EQ(Number(Global("angle")), 364 + 2 * Number(Global("angle_increment")) - 365);
    });
    EXPECT_EQ(closed, 4);
    EXPECT_EQ(open, 8);
}

}  // namespace

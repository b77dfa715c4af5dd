// The calendar event box's painting into the strip, read back from the
// frame: bars, arrowheads, grips, titles and colours by the box's state, the
// repaint requests, and the days room's picture with four boxes.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "tests/app/days/EventBoxScene.h"

namespace {
namespace EventBoxPaintingTestLocal {

using namespace boxscene;

constexpr uint32_t kGrey = 0x808080;
constexpr double kColour = 0xC08040;  // a mid blue: white titles

struct Shown {
    HarnessFrame frame;
    double x = 0, y = 0, w = 0, h = 0, H = 0, background = 0;
    // A strip surface point as the frame shows it.
    std::optional<uint32_t> At(double sx, double sy) const { return frame.At(x + sx, y + sy); }
};

Shown Read(const char* png = nullptr) {
    Shown s;
    s.frame = Harness_Frame();
    if (png) s.frame.SavePNG(png);
    const ZVRValue strip = Strip();
    s.x = Num(strip, "x"), s.y = Num(strip, "y"), s.w = Num(strip, "w"), s.h = Num(strip, "h");
    s.background = GlobalNum("primary");
    return s;
}

// The strip at a whole-pixel position, so surface pixels are frame pixels.
void WholePixels(const ZVRValue& strip) {
    Set(strip, "x", N(std::floor(Num(strip, "x"))));
    Set(strip, "y", N(std::floor(Num(strip, "y"))));
}

// Pixels of a surface rectangle (edges included) that are none of the colours.
int Others(const Shown& s, double x1, double y1, double x2, double y2, const std::vector<uint32_t>& colours) {
    int n = 0;
    for (int y = int(y1); y <= int(y2); ++y)
        for (int x = int(x1); x <= int(x2); ++x) {
            const std::optional<uint32_t> c = s.At(x, y);
            if (!c) continue;
            bool known = false;
            for (uint32_t k : colours) known = known || *c == k;
            n += !known;
        }
    return n;
}

int CountOf(const Shown& s, double x1, double y1, double x2, double y2, uint32_t colour) {
    int n = 0;
    for (int y = int(y1); y <= int(y2); ++y)
        for (int x = int(x1); x <= int(x2); ++x) n += s.At(x, y) == colour;
    return n;
}

struct PaintCase {
    const char* name;
    double x, w;
    bool before, after, readOnly, barsOnly, endedYesterday, hovered, panelOnOther;
    const char* title;
    // What the frame must show.
    const char* fill;  // "colour", "faded", "lit"
    bool grips, titled;
};

TEST(EventBoxPainting, APieceShowsItsBarArrowsGripsAndTitleByTheBoxsState) {
    const PaintCase cases[] = {
        {"editable one-day piece", 40, 160, false, false, false, false, false, false, false, "Maths", "colour", true,
         true},
        {"continued on both sides", 40, 160, true, true, false, false, false, false, false, "Maths", "colour", true,
         true},
        {"read-only event", 40, 160, false, false, true, false, false, false, false, "Maths", "colour", false, true},
        {"bars only", 40, 160, false, false, false, true, false, false, false, "Maths", "colour", true, false},
        {"ended yesterday", 40, 160, false, false, false, false, true, false, false, "Maths", "faded", true, true},
        {"hovered", 40, 160, false, false, false, false, false, true, false, "Maths", "lit", true, true},
        {"hovered while the panel shows another", 40, 160, false, false, false, false, false, true, true, "Maths",
         "colour", true, true},
        {"400 px from -150", -150, 400, false, false, false, false, false, false, false, "Ab", "colour", true, true},
        {"20 px wide", 40, 20, false, false, false, false, false, false, false, "Maths", "colour", true, false},
    };
    struct Seen {
        uint32_t centre = 0, expected = 0;
        int greyLeft = 0, greyBetween = 0, greyRight = 0, greyAll = 0, bottomGrey = 0;
        bool leftTip = false, leftCorner = false, rightTip = false, rightCorner = false;
        int titlePixels = 0;
        double titleLeft = 0, H = 0, x = 0, y = 0;
    };
    std::vector<Seen> seen;
    Harness_Run(kThursdayNoon, [&](const HarnessFrames& frames) {
        const double S = EnterDays(frames, 7), today = GlobalNum("today");
        // The sidebar stands aside: the reads below see the strip's pixels alone.
        constexpr int kSidebar = 6;
        apptest::Builtin("instance_destroy", {N(kSidebar)});
        for (const PaintCase& c : cases) {
            const ZVRValue calendar = ShownCalendar(kColour, 0, c.barsOnly);
            const double day = c.endedYesterday ? today - 1 : today;
            Boxes(frames, Array({Row(day, day, 600, 660, calendar, c.title), Row(S, S, 600, 660, calendar)}));
            const ZVRValue box = BoxOfRow(0), other = BoxOfRow(1), strip = Strip();
            WholePixels(strip);
            Set(other, "draw_array", Array({Array({N(-1)})}));
            const double y = Number(Element(Element(Get(box, "draw_array"), 0), 1));
            Set(box, "draw_array", Array({Piece(c.x, y, c.w, c.before, c.after)}));
            Set(box, "readonly", B(c.readOnly));
            Set(First(kPanel), "active_event", c.panelOnOther ? other : N(-4));
            const double H = Num(calendar, "event_height");
            const double stripX = Num(strip, "x"), stripY = Num(strip, "y");
            const double mx = c.hovered ? stripX + c.x + c.w / 2 : 2, my = c.hovered ? stripY + y + H / 2 : 2;
            Harness_Act("[{\"pointer\": [" + std::to_string(mx) + ", " + std::to_string(my) + "]}]");
            Set(strip, "update", B(true));
            frames(2);
            const Shown s = Read();
            Seen r;
            r.H = H, r.x = c.x, r.y = y;
            const ZVRValue base = N(kColour);
            const ZVRValue faded = apptest::Builtin("merge_colour", {base, Global("primary"), N(0.3)});
            r.expected =
                uint32_t(Number(std::string(c.fill) == "faded" ? faded
                                : std::string(c.fill) == "lit" ? apptest::Script(ktl_Script_sc_color_selected, {base})
                                                               : base));
            const double mid = y + H / 2, x = c.x, w = c.w;
            r.centre = s.At(x + w / 2, y + 4).value_or(0);
            r.greyLeft = (s.At(x + 4, mid) == kGrey) + (s.At(x + 6, mid) == kGrey);
            r.greyBetween = s.At(x + 5, mid) == kGrey;
            r.greyRight = (s.At(x + w - 4, mid) == kGrey) + (s.At(x + w - 6, mid) == kGrey);
            r.bottomGrey = (s.At(x + w / 2, y + H - 1) == kGrey) + (s.At(x + w / 2, y + H - 3) == kGrey);
            r.greyAll = CountOf(s, std::max(0.0, x), y, x + w, y + H, kGrey);
            r.leftTip = s.At(x + 1, mid) != uint32_t(s.background);
            r.leftCorner = s.At(x + 1, y + 1) != uint32_t(s.background);
            r.rightTip = s.At(x + w - 2, mid) != uint32_t(s.background);
            r.rightCorner = s.At(x + w - 1, y + 1) != uint32_t(s.background);
            // The title: what is neither the fill, the grips nor the background,
            // inside the body above the bottom grips.
            const std::vector<uint32_t> plain = {r.expected, kGrey, uint32_t(s.background)};
            r.titlePixels = Others(s, std::max(0.0, x), y, x + w - 1, y + H - 5, plain);
            // The leftmost column holding title pixels, and its clipped width.
            r.titleLeft = -1;
            for (int col = int(std::max(0.0, x)); col <= int(x + w) && r.titleLeft < 0; ++col)
                if (Others(s, col, y, col, y + H - 5, plain) > 0) r.titleLeft = col;
            seen.push_back(r);
        }
    });
    ASSERT_EQ(seen.size(), std::size(cases));
    for (size_t i = 0; i < seen.size(); ++i) {
        const PaintCase& c = cases[i];
        const auto& r = seen[i];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(r.centre, r.expected);
        const bool editable = !c.readOnly;
        if (c.x >= 0) {
            EXPECT_EQ(r.greyLeft, editable && !c.before ? 2 : 0);
            EXPECT_EQ(r.greyBetween, 0);
        }
        EXPECT_EQ(r.greyRight, editable && !c.after ? 2 : 0);
        EXPECT_EQ(r.bottomGrey, editable ? 2 : 0);
        if (!editable) {
            EXPECT_EQ(r.greyAll, 0);
        }
        if (c.x >= 0) {
            // An arrowhead's tip is filled, the corner beside it is not.
            EXPECT_TRUE(r.leftTip);
            EXPECT_EQ(r.leftCorner, !c.before);
            EXPECT_TRUE(r.rightTip);
            EXPECT_EQ(r.rightCorner, !c.after);
        }
        EXPECT_EQ(r.titlePixels > 0, c.titled) << r.titlePixels;
        // The title starts 11 px into the piece (the first glyph's bearing
        // aside), or 3 px into the surface when the piece starts left of it.
        if (c.titled) {
            const double from = std::max(3.0, c.x + 11);
            EXPECT_GE(r.titleLeft, from);
            EXPECT_LE(r.titleLeft, from + 2);
        }
    }
}

// A box paints only on request: its own, or the strip's repaint, which
// clears the surface and asks every box to paint again. A box without
// pieces keeps its request.
TEST(EventBoxPainting, ABoxPaintsOnRequestAndAfterEveryRepaintOfTheStrip) {
    bool unlaidKeeps = false, unlaidDrewNothing = false;
    std::optional<uint32_t> painted, unrequested, afterRepaint;
    uint32_t background = 0;
    Harness_Run(kThursdayNoon, [&](const HarnessFrames& frames) {
        const double S = EnterDays(frames, 7), today = GlobalNum("today");
        const ZVRValue calendar = ShownCalendar(kColour);
        Boxes(frames, Array({Row(today, today, 600, 660, calendar), Row(S, S, 600, 660, calendar)}));
        const ZVRValue box = BoxOfRow(0), unlaid = BoxOfRow(1), strip = Strip();
        WholePixels(strip);
        const double y = Number(Element(Element(Get(box, "draw_array"), 0), 1));
        Set(box, "draw_array", Array({Piece(40, y, 160)}));
        Set(unlaid, "draw_array", Array({Array({N(-1)})}));
        Set(unlaid, "update", B(true));
        Set(strip, "update", B(true));
        frames(2);
        painted = Read().At(40 + 150, y + 3);
        unlaidKeeps = Truthy(Get(unlaid, "update"));

        // The surface wiped behind the boxes' backs: nobody asked to paint.
        background = uint32_t(GlobalNum("primary"));
        apptest::Builtin("surface_set_target", {Get(strip, "surface")});
        apptest::Builtin("draw_clear", {N(background)});
        apptest::Builtin("surface_reset_target");
        frames(1);
        unrequested = Read().At(40 + 150, y + 3);
        unlaidDrewNothing = Read().At(10, y + 3) == background;

        // The strip (a deeper layer) repaints first, so the boxes paint over
        // its fresh background in the same frame: no frame shows it bare.
        Set(strip, "update", B(true));
        frames(1);
        afterRepaint = Read().At(40 + 150, y + 3);
    });
    EXPECT_EQ(painted, uint32_t(kColour));
    EXPECT_TRUE(unlaidKeeps);
    EXPECT_TRUE(unlaidDrewNothing);
    EXPECT_EQ(unrequested, background);
    EXPECT_EQ(afterRepaint, uint32_t(kColour));
}

// A box at rest asks the strip whether it repaints, and keeps the answer
// "no" while the strip stays as it was. After each change of the strip,
// made right after a resting draw, the box's next draw paints exactly when
// the strip then asks for it.
TEST(EventBoxPainting, ABoxAtRestPaintsAgainAfterEachChangeOfTheStripsRequest) {
    struct Change {
        const char* what;
        void (*make)(const ZVRValue& strip);
    };
    static const Change changes[] = {
        {"nothing", [](const ZVRValue&) {}},
        {"asks to paint", [](const ZVRValue& strip) { Set(strip, "update", B(true)); }},
        {"asks by a number", [](const ZVRValue& strip) { Set(strip, "update", N(1)); }},
        {"the same no written", [](const ZVRValue& strip) { Set(strip, "update", B(false)); }},
        {"no by a number", [](const ZVRValue& strip) { Set(strip, "update", N(0)); }},
        {"scrolled, no request", [](const ZVRValue& strip) { Set(strip, "draw_y_offset", N(-4)); }},
        {"asks after a scroll", [](const ZVRValue& strip) { Set(strip, "update", B(true)); }},
    };
    std::vector<std::string> wrong;
    Harness_Run(kThursdayNoon, [&](const HarnessFrames& frames) {
        const double today = GlobalNum("today");
        EnterDays(frames, 7);
        Boxes(frames, Array({Row(today, today, 600, 660, ShownCalendar(kColour))}));
        const ZVRValue box = BoxOfRow(0), strip = Strip();
        CInstance* self = tovarin::rt::InstanceOf(box);
        const double y = Number(Element(Element(Get(box, "draw_array"), 0), 1));
        Set(box, "draw_array", Array({Piece(40, y, 160)}));
        frames(2);
        const double background = GlobalNum("primary");
        const auto wipe = [&] {
            apptest::Builtin("surface_set_target", {Get(strip, "surface")});
            apptest::Builtin("draw_clear", {N(background)});
            apptest::Builtin("surface_reset_target");
        };
        const auto painted = [&] {
            const double at = y + Num(strip, "draw_y_offset") + 3;
            return Number(apptest::Builtin("surface_getpixel", {Get(strip, "surface"), N(40 + 150), N(at)})) == kColour;
        };
        for (const Change& change : changes) {
            Set(strip, "update", B(false));
            Set(strip, "draw_y_offset", N(0));
            Set(box, "update", B(false));
            wipe();
            tovarin::rt::RunScript(ktl_Object_ob_day_calendar_event_Draw_72, self);
            const bool early = painted();
            change.make(strip);
            const bool asks = Truthy(Get(strip, "update"));
            tovarin::rt::RunScript(ktl_Object_ob_day_calendar_event_Draw_72, self);
            if (early || painted() != asks)
                wrong.push_back(std::string(change.what) + (early ? ": painted unasked" : ": painted ") +
                                (painted() ? "yes" : "no"));
        }
    });
    EXPECT_TRUE(wrong.empty()) << ::testing::PrintToString(wrong);
}

}  // namespace EventBoxPaintingTestLocal
}  // namespace

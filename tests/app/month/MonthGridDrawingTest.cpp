// The month grid's painting and its overlay, read back from frames: days
// off hatched, today's mark in a neighbouring month, the overflow label's
// threshold and its three forms, the short weekday names, the title's
// forms, the surface kept within a whole pixel, the hovered label, the
// selected day's frame and the repaint request's end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/app/harness/HarnessFrame.h"
#include "tests/app/month/MonthChipScene.h"

namespace {
namespace MonthGridDrawingTestLocal {

using namespace chipscene;

// The drawing font is state shared with the running app, so font_main is set again once the text
// is measured. It calls the app's own text functions and so belongs inside a harness run.
double Width(const char* font, const std::string& text) {
    apptest::Builtin("draw_set_font", {Global(font)});
    const double w = Number(apptest::Builtin("string_width", {Text(text)}));
    apptest::Builtin("draw_set_font", {Global("font_main")});
    return w;
}
// The colour lies strictly between the two on one straight line: a line of
// the second drawn see-through over the first.
bool Blend(uint32_t c, uint32_t from, uint32_t to) {
    // t is how far the first channel has moved towards `to`. For 255 to 55, a value of 205 gives t
    // = 0.25; a channel going from 255 to 155 must then read 230, give or take 4.
    const double t = double(Channel(c, 0) - Channel(from, 0)) / (Channel(to, 0) - Channel(from, 0));
    // Written as a negated range so that NaN is refused too, which is what 0 / 0 gives when both
    // colours share the first channel. Pixels nearly equal to either end are refused as no blend
    // at all.
    if (!(t > 0.05 && t < 0.95)) return false;
    for (int i = 1; i < 3; ++i)
        if (std::abs(Channel(from, i) + t * (Channel(to, i) - Channel(from, i)) - Channel(c, i)) > 4) return false;
    return true;
}
// The box around the pixels near a colour.
std::optional<HarnessBox> InkOf(const HarnessFrame& f, const HarnessBox& area, double colour) {
    // Stays empty when no pixel is near the colour, which lets a caller tell missing text from a
    // box one pixel wide. Both edges of the area are included.
    std::optional<HarnessBox> box;
    for (int y = area.y1; y <= area.y2; ++y)
        for (int x = area.x1; x <= area.x2; ++x) {
            if (!Near(f.At(x, y), colour, 40)) continue;
            // The first hit seeds the box with its own pixel; the lines below then only ever widen
            // it.
            if (!box) box = HarnessBox{x, y, x, y};
            box->x1 = std::min(box->x1, x), box->y1 = std::min(box->y1, y);
            box->x2 = std::max(box->x2, x), box->y2 = std::max(box->y2, y);
        }
    return box;
}
// Both edges belong to the box, so 10 to 14 is 5 pixels wide; no box gives 0.
int BoxWidth(const std::optional<HarnessBox>& b) { return b ? b->x2 - b->x1 + 1 : 0; }

// The month's geometry and colours as plain numbers, so that they outlast the harness run and can
// be used on the saved frame. The month is seven columns by six rows, and e is the height of the
// number and label band at a cell's top.
struct Grid {
    double x = 0, y = 0, w = 0, h = 0, headerH = 0, e = 0, primary = 0, accent = 0;
    double cw() const { return w / 7; }
    double ch() const { return h / 6; }
    // The remainder gives the column and the whole division the row: cell 31 is column 3 of row 4,
    // counting from zero.
    double CellX(int i) const { return x + cw() * (i % 7); }
    double CellY(int i) const { return y + ch() * (i / 7); }
    // The ink of a cell's label band, right of a one-digit day number.
    std::optional<HarnessBox> Label(const HarnessFrame& f, int i) const {
        // The first 15 pixels are skipped to pass the day number, and the small insets keep the
        // grid lines out, so any ink found belongs to the label. A two-digit number would reach
        // into this area.
        return f.BoundingBox({int(CellX(i)) + 15, int(CellY(i)) + 2, int(CellX(i) + cw()) - 2, int(CellY(i) + e) - 1},
                             uint32_t(primary));
    }
};

// Takes the values as they are at the call, so it has to run inside the harness and after any
// change to the month's size.
Grid Read() {
    const ZVRValue m = First(kMonth);
    Grid g;
    g.x = Num(m, "x"), g.y = Num(m, "y"), g.w = Num(m, "w"), g.h = Num(m, "h"), g.headerH = Num(m, "header_h");
    g.e = Number(Global("event_height_max")), g.primary = Number(Global("primary")),
    g.accent = Number(Global("accent"));
    return g;
}

// November entered, then `change` run and the grid repainted.
HarnessFrame Picture(const std::function<void()>& change, Grid* grid, const char* name = nullptr) {
    HarnessFrame frame;
    Harness_Run(kFixture, [&](const HarnessFrames& frames) {
        EnterNovember(frames);
        // Parks the pointer below the grid, so that no label or day is drawn as hovered in the
        // picture.
        Pointer(2, 760);
        if (change) change();
        // The request follows `change`, because SetCell and the globals ask for no repaint
        // themselves. The frame after it paints, and the grid is read last so that it matches the
        // picture.
        Set(First(kMonth), "update", B(true));
        frames(1);
        *grid = Read();
        frame = Harness_Frame();
        if (name) frame.SavePNG(name);
    });
    return frame;
}

// Changes one element of a per-cell array and stores the array back. It does not ask for a
// repaint; the caller has to set the month's update flag.
void SetCell(const char* field, int cell, double value) {
    ZVRValue cells = Get(First(kMonth), field);
    tovarin::rt::SetElement(cells, cell, N(value));
    Set(First(kMonth), field, cells);
}

TEST(MonthGridDrawing, DaysOffAreHatchedAtFiveTimesTheHighlight) {
    for (bool allOff : {false, true}) {
        SCOPED_TRACE(allOff);
        Grid g;
        const HarnessFrame f = Picture(
            [&] {
                ZVRValue flags = Array({});
                // Running down from 6 makes the first write reach the full length of seven. All
                // days get the same value, so the test does not depend on which index stands for
                // Wednesday.
                for (int c = 6; c >= 0; --c) tovarin::rt::SetElement(flags, c, B(allOff));
                tovarin::rt::SetGlobal("weekday_off_default", flags);
            },
            &g);
        // Wednesday of the fifth week (the 25th), away from numbers and lines.
        int inked = 0;
        bool hatchColour = false;
        // One pixel column down the middle of cell 24 is sampled. It starts below the number band
        // and stops 4 pixels before the cell's end, so ink in it can only be hatching.
        const int px = int(g.CellX(24) + g.cw() / 2);
        for (int py = int(g.CellY(24) + g.e + 4); py < int(g.CellY(24) + g.ch()) - 4; ++py) {
            const std::optional<uint32_t> c = f.At(px, py);
            if (c != uint32_t(g.primary)) ++inked;
            // Blend accepts anything from 5 to 95 percent of the way to the accent, so this
            // confirms the hatching's hue rather than its exact strength.
            hatchColour = hatchColour || (c && Blend(*c, uint32_t(g.primary), uint32_t(g.accent)));
        }
        EXPECT_EQ(inked > 0, allOff);
        EXPECT_EQ(hatchColour, allOff);
    }
}

TEST(MonthGridDrawing, TodayInANeighbouringMonthKeepsItsMarkAndContrast) {
    Grid g;
    double contrast = 0;
    const HarnessFrame f = Picture(
        [&] {
            // The view starts on 1 November, so 2 December is 31 days on: column 3 of row 4, among
            // the days of the next month.
            tovarin::rt::SetGlobal("today", N(Day(12, 2)));  // cell 31
            // The app's own script picks the text colour for the accent, so the expectation holds
            // for whatever accent is set. It can run only while the app does.
            contrast = Number(apptest::Script(ktl_Script_sc_text_color, {Global("accent")}));
        },
        &g);
    // Inside the triangle, off the day number and the selected day's frame.
    const double in = 2 * g.e - 6;
    // The point lies 6 pixels short of twice the band height to the right and 3 down. The same
    // offset in cell 10, the selected day, must not show the accent, so a frame cannot be mistaken
    // for the mark.
    EXPECT_EQ(f.At(g.CellX(31) + in, g.CellY(31) + 3), uint32_t(g.accent));
    EXPECT_NE(f.At(g.CellX(10) + in, g.CellY(10) + 3), uint32_t(g.accent));
    // The number's ink in the triangle is the contrast colour, not grey.
    bool contrastInk = false;
    // An exact match on one pixel is enough, because the solid part of a digit keeps the pure
    // colour while its edges are mixed.
    for (int py = int(g.CellY(31)) + 2; py < int(g.CellY(31) + g.e); ++py)
        for (int px = int(g.CellX(31)) + 3; px < int(g.CellX(31) + g.e); ++px)
            contrastInk = contrastInk || f.At(px, py) == uint32_t(contrast);
    EXPECT_TRUE(contrastInk);
}

TEST(MonthGridDrawing, TheLabelShowsFromTheFirstHiddenRowInOneFormForAllCells) {
    struct Case {
        const char* name;
        double extra;  // column width beyond the form's template
        const char* shown;
    };
    for (const Case c : {Case{"words", 1, "+3 more"}, Case{"plus", 0, "+3"}, Case{"count", 0, "3"}}) {
        SCOPED_TRACE(c.name);
        Grid g;
        double expected = 0;
        const HarnessFrame f = Picture(
            [&] {
                const double e = Number(Global("event_height_max"));
                // The form depends on whether a two-digit template fits beside twice the band
                // height, not on the count itself. If "+00" is 24 wide and e is 18, the limit is
                // 60: a column of 61 shows "+3" and one of 59 shows "3".
                const double cw = c.shown == std::string("+3 more") ? Width("font_main", "+00 more") + 2 * e + c.extra
                                  : c.shown == std::string("+3")    ? Width("font_main", "+00") + 2 * e + 1
                                                                    : Width("font_main", "+00") + 2 * e - 1;
                // A column is a seventh of the month's width, so seven times the wanted column is
                // stored.
                Set(First(kMonth), "w", N(7 * cw));
                // calendar_fill is a bit mask with one bit per row. With 4 rows shown the limit is
                // 16, the bit of the first hidden row, while limit - 1 is 15: the four shown rows
                // full and nothing hidden.
                const double limit = std::pow(2, Num(First(kMonth), "items_max_shown"));
                for (int cell : {2, 5})
                    SetCell("calendar_fill", cell, limit), SetCell("calendar_overflow_count", cell, 3);
                // Cell 4 gets the same overflow count as the others but no hidden row, so a label
                // there would mean that the count and not the mask decides.
                SetCell("calendar_fill", 4, limit - 1);
                SetCell("calendar_overflow_count", 4, 3);
                expected = Width("font_main", c.shown);
            },
            &g);
        for (int cell : {2, 5}) {
            const std::optional<HarnessBox> label = g.Label(f, cell);
            ASSERT_TRUE(label.has_value()) << cell;
            // Text ink is a little narrower than the measured advance width, hence the margin. It
            // remains much smaller than the gap between the three forms.
            EXPECT_NEAR(BoxWidth(label), expected, 3) << cell;
            EXPECT_NEAR((label->x1 + label->x2) / 2.0, g.CellX(cell) + g.cw() / 2, 2) << cell;
        }
        EXPECT_FALSE(g.Label(f, 4).has_value());
    }
}

TEST(MonthGridDrawing, WeekdayNamesAndTitleShortenToFit) {
    struct Case {
        const char* name;
        bool narrow;        // "Wednesday" wider than a column
        const char* title;  // the title expected, "" for none
    };
    const Case cases[] = {{"full", false, "November 2026"},
                          {"short month", false, "Nov 2026"},
                          {"month alone", true, "Nov"},
                          {"none", true, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Grid g;
        double wednesday = 0, titleW = 0, titleX = 0, titleTop = 0, titleBottom = 0, room = 0;
        const HarnessFrame f = Picture(
            [&] {
                const ZVRValue m = First(kMonth);
                // Two pixels less than the full name needs forces the short "Wed". The other cases
                // keep the fixture's width, where the full name fits.
                if (c.narrow) Set(m, "w", N(7 * (Width("font_main", "Wednesday") - 2)));
                wednesday = Width("font_main", c.narrow ? "Wed" : "Wednesday");
                const ZVRValue forward = Get(m, "forward_id");
                // The title starts 5 pixels right of the forward button, with the offset from the
                // month's left cut to a whole pixel.
                titleX = Num(m, "x") + std::floor(Num(forward, "x") - Num(m, "x") + Num(forward, "w") + 5);
                titleTop = Num(forward, "y"), titleBottom = Num(forward, "y") + Num(forward, "h");
                const std::string fits = *c.title ? c.title : "Nov";
                // The room is one pixel more than the expected title, so it just fits and the next
                // longer form does not. With no title expected it is one pixel less than "Nov",
                // the shortest form.
                room = Width("font_button_bold", fits) + (*c.title ? 1 : -1);
                // The picker's left edge is what limits the title on the right, so moving it sets
                // the room exactly.
                tovarin::rt::ForEachInstance(71, [&](const ZVRValue& picker) { Set(picker, "x", N(titleX + room)); });
                titleW = *c.title ? Width("font_button_bold", c.title) : 0;
            },
            &g, c.name == std::string("none") ? "month_header_narrow" : nullptr);
        // The weekday names stand in the band just above the grid, and column 3 is Wednesday, the
        // longest of them. The one-pixel insets keep out the neighbouring columns.
        const std::optional<HarnessBox> name = f.BoundingBox(
            {int(g.CellX(3)) + 1, int(g.y - g.e), int(g.CellX(3) + g.cw()) - 1, int(g.y) - 1}, uint32_t(g.primary));
        ASSERT_TRUE(name.has_value());
        EXPECT_NEAR(BoxWidth(name), wednesday, 3);
        // The title is found by its accent colour, and the area ends one pixel before the picker
        // so that the picker's own ink is not measured.
        const std::optional<HarnessBox> title =
            InkOf(f, {int(titleX), int(titleTop), int(titleX + room) - 1, int(titleBottom)}, g.accent);
        if (titleW == 0)
            EXPECT_FALSE(title.has_value());
        else
            EXPECT_NEAR(BoxWidth(title), titleW, 6);  // the glyphs' bearings and their pale edges
    }
}

TEST(MonthGridDrawing, TheSurfaceFollowsWholePixelsOfTheWidthOnly) {
    bool withinRepaints = true, beyondRepaints = false;
    double widthWithin = 0, widthBeyond = 0, floorW = 0;
    Harness_Run(kFixture, [&](const HarnessFrames& frames) {
        EnterNovember(frames);
        const ZVRValue m = First(kMonth);
        floorW = std::floor(Num(m, "w"));
        // A fraction alone must change nothing: with 700 as the whole part, 700.4 still asks for a
        // surface 700 wide, while 701.2 below needs one of 701.
        Set(m, "w", N(floorW + 0.4));
        // The draw event is run by hand and raises this flag when it has to rebuild the surface,
        // so the flag must be down beforehand for the result to mean anything.
        Set(m, "update", B(false));
        RunEvent(ktl_Object_ob_month_Draw_72, m);
        withinRepaints = Number(Get(m, "update")) != 0;
        widthWithin = Number(apptest::Builtin("surface_get_width", {Get(m, "surface")}));
        Set(m, "w", N(floorW + 1.2));
        RunEvent(ktl_Object_ob_month_Draw_72, m);
        beyondRepaints = Number(Get(m, "update")) != 0;
        widthBeyond = Number(apptest::Builtin("surface_get_width", {Get(m, "surface")}));
        Set(m, "update", B(false));
    });
    EXPECT_FALSE(withinRepaints);
    EXPECT_EQ(widthWithin, floorW);
    EXPECT_TRUE(beyondRepaints);
    EXPECT_EQ(widthBeyond, floorW + 1);
}

// Cell 9 holds as many items as it shows and 12 more, and the grid paints again.
void OverflowCellNine() {
    const double limit = std::pow(2, Num(First(kMonth), "items_max_shown"));
    // Only the first bit beyond the shown rows is set, which is what makes the label appear; with
    // 4 rows shown that is 16.
    SetCell("calendar_fill", 9, limit);
    SetCell("calendar_overflow_count", 9, 12);
    Set(First(kMonth), "update", B(true));
}

TEST(MonthOverlayDrawing, TheHoveredLabelIsBoldOnAPatch) {
    int plain = 0, bold = 0;
    for (bool hover : {false, true}) {
        Grid g;
        double blue = 0;
        HarnessFrame f;
        Harness_Run(kFixture, [&](const HarnessFrames& frames) {
            EnterNovember(frames);
            OverflowCellNine();
            g = Read();
            blue = Number(Global("blue"));
            // A label's box reaches three band heights to either side of the cell's centre and one
            // band height down. With e = 18 the corner is 54 pixels right of the centre and 18
            // below the top, so the box's edge must still count as inside.
            Pointer(hover ? g.CellX(9) + g.cw() / 2 + 3 * g.e : 2, hover ? g.CellY(9) + g.e : 760);  // the box's corner
            frames(1);
            f = Harness_Frame();
        });
        int ink = 0;
        // Ink is counted over the cell's whole label band with a wide colour tolerance, so that
        // the soft edges of the letters count in both pictures alike.
        for (int py = int(g.CellY(9)); py <= int(g.CellY(9) + g.e); ++py)
            for (int px = int(g.CellX(9)); px < int(g.CellX(9) + g.cw()); ++px) ink += Near(f.At(px, py), blue, 60);
        (hover ? bold : plain) = ink;
    }
    EXPECT_GT(plain, 0);
    EXPECT_GT(bold, plain);
}

// The hovered label is drawn every frame from the pointer and the cell's
// count: it comes and goes with the pointer, and a new count shows at once.
TEST(MonthOverlayDrawing, TheHoveredLabelFollowsThePointerAndTheCountFrameByFrame) {
    std::vector<std::vector<uint32_t>> seen;  // away, on, away, on, on with another count
    Harness_Run(kFixture, [&](const HarnessFrames& frames) {
        EnterNovember(frames);
        OverflowCellNine();
        const Grid g = Read();
        // Keeps the band's exact pixels instead of a count, so that even a change which leaves the
        // amount of ink the same is noticed.
        const auto cell = [&] {
            std::vector<uint32_t> pixels;
            const HarnessFrame f = Harness_Frame();
            for (int py = int(g.CellY(9)); py <= int(g.CellY(9) + g.e); ++py)
                for (int px = int(g.CellX(9)); px < int(g.CellX(9) + g.cw()); ++px)
                    pixels.push_back(f.At(px, py).value_or(0));
            return pixels;
        };
        // Each state is visited twice: equal pictures on the second visit show that nothing
        // lingers from the state before.
        for (bool on : {false, true, false, true}) {
            Pointer(on ? g.CellX(9) + g.cw() / 2 : 2, on ? g.CellY(9) + g.e / 2 : 760);
            frames(1);
            seen.push_back(cell());
        }
        // The pointer has not moved since the last picture, so only the new count can make this
        // one differ.
        SetCell("calendar_overflow_count", 9, 47);
        Set(First(kMonth), "update", B(true));
        frames(1);
        seen.push_back(cell());
    });
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_NE(seen[0], seen[1]);
    // Compared inside EXPECT_TRUE so that a failure prints the message and not thousands of pixel
    // values.
    EXPECT_TRUE(seen[2] == seen[0]) << "the mark stayed after the pointer left";
    EXPECT_TRUE(seen[3] == seen[1]) << "the mark did not come back with the pointer";
    EXPECT_NE(seen[4], seen[3]);
}

// In columns narrower than a label's box the boxes of neighbours overlap:
// a pointer on the line between two full cells marks both labels, and a
// pointer in the row below marks neither.
TEST(MonthOverlayDrawing, APointerWhereTwoLabelBoxesOverlapMarksBoth) {
    std::vector<int> ink;  // cells 8 and 9: away, between them, a row below
    Harness_Run(kFixture, [&](const HarnessFrames& frames) {
        EnterNovember(frames);
        // Seven columns of four band heights each. A label's box is six wide, so with e = 18 the
        // boxes reach 54 pixels from centres 72 apart, and the line between the cells, 36 from
        // both, is inside the two of them.
        Set(First(kMonth), "w", N(28 * Number(Global("event_height_max"))));
        const double limit = std::pow(2, Num(First(kMonth), "items_max_shown"));
        for (int cell : {8, 9}) {
            SetCell("calendar_fill", cell, limit);
            SetCell("calendar_overflow_count", cell, 12);
        }
        Set(First(kMonth), "update", B(true));
        frames(1);
        const Grid g = Read();
        // The overlap is the premise of the test. If it fails, the callback ends here and the size
        // check after the run fails as well.
        ASSERT_LT(g.cw(), 2 * 3 * g.e);
        const double blue = Number(Global("blue"));
        const std::pair<double, double> at[] = {
            {2, 760}, {g.CellX(9), g.CellY(9) + g.e / 2}, {g.CellX(9), g.CellY(9) + g.ch() + g.e / 2}};
        for (const auto& [px, py] : at) {
            Pointer(px, py);
            frames(1);
            const HarnessFrame f = Harness_Frame();
            for (int cell : {8, 9}) {
                int n = 0;
                for (int y = int(g.CellY(cell)); y <= int(g.CellY(cell) + g.e); ++y)
                    for (int x = int(g.CellX(cell)); x < int(g.CellX(cell) + g.cw()); ++x)
                        n += Near(f.At(x, y), blue, 60);
                // Two numbers are added per pointer place, so the even positions belong to cell 8
                // and the odd ones to cell 9.
                ink.push_back(n);
            }
        }
    });
    ASSERT_EQ(ink.size(), 6u);
    EXPECT_GT(ink[0], 0);
    EXPECT_GT(ink[2], ink[0]) << "the left label was not marked";
    EXPECT_GT(ink[3], ink[1]) << "the right label was not marked";
    // In the row below, neither label may differ from the parked pointer's picture, so the counts
    // have to match exactly.
    EXPECT_EQ(ink[4], ink[0]);
    EXPECT_EQ(ink[5], ink[1]);
}

TEST(MonthOverlayDrawing, TheSelectedDayIsFramedThreeDeepUntilAPress) {
    int framed = 0, after = 0;
    bool cleared = false;
    Harness_Run(kFixture, [&](const HarnessFrames& frames) {
        EnterNovember(frames);
        Pointer(2, 760);
        const Grid g = Read();
        const auto count = [&](const HarnessFrame& f) {
            int n = 0;
            const double mid = g.CellY(10) + g.ch() / 2;
            // Scans seven pixels across the cell's left edge at half its height, away from the
            // number and the corners. Three of them in the pure accent colour mean a frame three
            // pixels deep.
            for (int px = int(g.CellX(10)) - 3; px <= int(g.CellX(10)) + 3; ++px)
                n += f.At(px, mid) == uint32_t(g.accent);
            return n;
        };
        framed = count(Harness_Frame());
        // Read after the grid has painted, so a flag still set here would mean that it repaints in
        // every frame.
        cleared = Number(Get(First(kMonth), "update")) == 0;
        // The flag is switched off directly instead of by a press, and the test asks for no
        // repaint: the frame has to vanish from the overlay in the very next frame.
        Set(First(kMonth), "show_day_selection", B(false));
        frames(1);
        after = count(Harness_Frame());
    });
    EXPECT_EQ(framed, 3);
    EXPECT_EQ(after, 0);
    EXPECT_TRUE(cleared);
}

}  // namespace MonthGridDrawingTestLocal
}  // namespace
